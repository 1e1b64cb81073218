// Routines of this subsystem that are not built yet, reached by their neighbours: each says so once
// and answers neutrally. The screens' job query: not alive.
#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::hud {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenJobAlive, ScreenJobAlive, 0)

// No result table to write.
GUEST_NEIGHBOUR_STANDIN(addr::kModeStoreResult, ModeStoreResult)


// The options members whose classes are not built yet: each is an empty menu under its own class
// table, which the image data points at an operation that closes it at once, so that choosing its
// row brings the top menu back.
void MemberBase(PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, shell::addr::kUiMenuConstruct, {menu});
  rex::Store32(base, menu, vtable);
  ctx.r3 = menu;
}
void MemberBaseDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}
#define OPTIONS_MEMBER_STANDIN(address, Name, vtable) \
  void Name(PPCContext& ctx, uint8_t* base) {          \
    static std::atomic<bool> noted{false};             \
    ::guest::NoteStandIn(noted, #Name, address);       \
    MemberBase(ctx, base, vtable);                     \
  }                                                    \
  REX_GUEST_STANDIN(address, Name)
#define OPTIONS_MEMBER_DESTRUCT_STANDIN(address, Name) \
  void Name(PPCContext& ctx, uint8_t* base) {           \
    static std::atomic<bool> noted{false};              \
    ::guest::NoteStandIn(noted, #Name, address);        \
    MemberBaseDestruct(ctx, base);                      \
  }                                                     \
  REX_GUEST_STANDIN(address, Name)

OPTIONS_MEMBER_STANDIN(addr::kControlConfigMenuConstruct, ControlConfigMenuConstruct, addr::kControlConfigMenuVtable)
OPTIONS_MEMBER_DESTRUCT_STANDIN(addr::kControlConfigMenuDestruct, ControlConfigMenuDestruct)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsMemberClosesAtOnce, OptionsMemberClosesAtOnce, 1)

}  // namespace
}  // namespace game::hud
