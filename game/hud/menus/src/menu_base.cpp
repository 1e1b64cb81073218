// The base destructors every options menu and dialog ends with: the menu base (both layers' anchor
// caches, the layers and the registry base) and the prompt window's deleting destructor.
#include "game/hud/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

constexpr uint32_t kDialogTransition = 120;  // the prompt window's UiTransition
constexpr uint32_t kAnchorNodeSize = 116;    // a node of a transition's anchor cache

void ReleaseAnchors(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, kAnchorNodeSize).Release();
}

// UiMenuDestruct (menu): layer B's then layer A's anchor cache, then the registry bases of layer B,
// layer A and the menu.
void UiMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  ReleaseAnchors(ctx, base, menu + shell::ui_menu::kLayerB + shell::ui_layer::kTransition);
  ReleaseAnchors(ctx, base, menu + shell::ui_menu::kLayerA + shell::ui_layer::kTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {menu + shell::ui_menu::kLayerB});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {menu + shell::ui_menu::kLayerA});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {menu});
  ctx.r3 = menu;
}

// ResultDialogDelete (dialog, flags) -> dialog: its transition's anchor cache, the registry base,
// and the memory when bit 0 of the flags is set.
void ResultDialogDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t dialog = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  ReleaseAnchors(ctx, base, dialog + kDialogTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {dialog});
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {dialog});
  ctx.r3 = dialog;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kUiMenuDestruct, UiMenuDestruct)
REX_GUEST_FUNCTION(addr::kResultDialogDelete, ResultDialogDelete)

}  // namespace game::hud
