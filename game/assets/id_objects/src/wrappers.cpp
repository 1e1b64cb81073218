// Calls by id: each wrapper finds the object of an id, makes sure it is an identifier object and
// calls one of its virtual operations with its own arguments passed on. An id that names no object
// (0, never handed out, already deleted) does nothing and answers 0.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "guest/imports.h"
#include "guest/rtti.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using rex::CallGuest;

// The object of the id as an IdObject, or 0.
uint32_t FindIdObject(PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t obj = uint32_t(CallGuest(ctx, base, addr::kIdObjectFind, {id}));
  return uint32_t(CallGuest(ctx, base, guest::kDynamicCast, {obj, 0, guest::kIdObjectBaseType, guest::kIdObjectType, 0}));
}

// r3 = id, r4 (and r5) passed on -> r3 = the operation's r3, or 0 for no object.
template <uint32_t kSlot>
void Vcall(PPCContext& ctx, uint8_t* base) {
  const uint64_t r4 = ctx.r4, r5 = ctx.r5;
  const uint32_t obj = FindIdObject(ctx, base, uint32_t(ctx.r3));
  if (obj == 0) {
    ctx.r3 = 0;
    return;
  }
  ctx.r4 = r4;
  ctx.r5 = r5;
  rex::CallVirtual(ctx, base, obj, kSlot);
}

void IdObjectVcall13(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotIsFinished>(ctx, base); }
void IdObjectVcall15(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetPaused>(ctx, base); }
void IdObjectVcall16(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetHidden>(ctx, base); }
void IdObjectVcall17(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetLooping>(ctx, base); }
void IdObjectVcall18(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetRangeByMarkers>(ctx, base); }
void IdObjectVcall24(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotGetTime>(ctx, base); }
void IdObjectVcall27(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetPosition>(ctx, base); }
void IdObjectVcall29(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetRotation>(ctx, base); }
void IdObjectVcall32(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotSetTime>(ctx, base); }
void IdObjectVcall34(PPCContext& ctx, uint8_t* base) { Vcall<id_object::kSlotRestart>(ctx, base); }

// r3 = id, r4 = LayoutPoint -> r3 = 1 when a record was given, else 0. Without a record nothing is
// called: the operation would write its 96 bytes at address 0.
void IdObjectVcall35(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r4);
  if (point == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t obj = FindIdObject(ctx, base, uint32_t(ctx.r3));
  if (obj == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallVirtual(ctx, base, obj, id_object::kSlotGetLayoutPoint, {point});
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectVcall13, IdObjectVcall13)
REX_GUEST_FUNCTION(addr::kIdObjectVcall15, IdObjectVcall15)
REX_GUEST_FUNCTION(addr::kIdObjectVcall16, IdObjectVcall16)
REX_GUEST_FUNCTION(addr::kIdObjectVcall17, IdObjectVcall17)
REX_GUEST_FUNCTION(addr::kIdObjectVcall18, IdObjectVcall18)
REX_GUEST_FUNCTION(addr::kIdObjectVcall24, IdObjectVcall24)
REX_GUEST_FUNCTION(addr::kIdObjectVcall27, IdObjectVcall27)
REX_GUEST_FUNCTION(addr::kIdObjectVcall29, IdObjectVcall29)
REX_GUEST_FUNCTION(addr::kIdObjectVcall32, IdObjectVcall32)
REX_GUEST_FUNCTION(addr::kIdObjectVcall34, IdObjectVcall34)
REX_GUEST_FUNCTION(addr::kIdObjectVcall35, IdObjectVcall35)

}  // namespace game::assets
