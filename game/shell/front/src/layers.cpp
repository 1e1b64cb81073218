// Display layers (a caption and a transition as a registry object) and the menu base: two caption
// layers, two cursors and the shared input step that asks the derived class about every move.
#include "front_internal.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Each mask joins two button bits: 0x11000 is 0x10000 | 0x1000 and 0x88000 is 0x80000 | 0x8000.
// MoveCursor uses them to tell backward travel from forward, not to start a move.
constexpr uint32_t kUpButtons = 0x11000, kLeftButtons = 0x88000;
// Second chance for cancel and confirm: Pressing tests these bits when the dedicated pressed query
// finds no player.
constexpr uint32_t kCancelButton = 0x100, kConfirmButton = 0x200;

// r3 carries the first argument on entry and the result on return, so a body that returns
// something has to take the object address before it writes r3. Guest addresses are 32 bits wide,
// hence the cast.
uint32_t Obj(PPCContext& ctx) { return uint32_t(ctx.r3); }

// ---- Layers ----

void ResetLayer(uint8_t* base, uint32_t layer) {
  Store32(base, layer + ui_layer::kText, 0);
  Store32(base, layer + ui_layer::kDrawLayer, uint32_t(ui_layer::kResetDrawLayer));
  // Replaces the whole flag byte, including the visible, animated and outro bits. Anything a
  // caller wants set has to be stored after the reset, as StartLayers does.
  Store8(base, layer + ui_layer::kFlags, ui_layer::kResetFlags);
}
void UiLayerReset(PPCContext& ctx, uint8_t* base) { ResetLayer(base, Obj(ctx)); }

// Visibility is held twice, as bit 7 of the layer's flags and as a 0/1 byte in its transition.
// Both are written here and have to stay equal.
void UiLayerSetVisible(PPCContext& ctx, uint8_t* base) {
  const uint32_t layer = Obj(ctx);
  // Just the lowest bit of the argument counts: 1 and 3 show the layer, 0 and 2 hide it.
  const uint8_t on = uint8_t(ctx.r4 & 1);
  // The other flag bits survive: flags 0x40 with on = 1 become 0xC0.
  Store8(base, layer + ui_layer::kFlags, uint8_t((Load8(base, layer + ui_layer::kFlags) & ~ui_layer::kVisible) | (on << 7)));
  Store8(base, layer + ui_layer::kTransition + ui_transition::kVisible, on);
}

// Resets the transition first and then asks the registry to end the layer. UiMenuEndLayers makes
// the request alone and leaves the transitions as they are.
void EndLayer(PPCContext& ctx, uint8_t* base, uint32_t layer) {
  rex::CallGuest(ctx, base, addr::kUiTransitionReset, {layer + ui_layer::kTransition});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {layer});
}
void UiLayerEnd(PPCContext& ctx, uint8_t* base) { EndLayer(ctx, base, Obj(ctx)); }

// Prepares the transition for a new run, and shows it if the layer is animated. The caption text
// is left alone, so it can be set before or after the start.
void StartLayer(PPCContext& ctx, uint8_t* base, uint32_t layer, bool kind9) {
  const uint32_t transition = layer + ui_layer::kTransition;
  rex::CallGuest(ctx, base, addr::kUiTransitionInit, {transition});
  Store32(base, layer + ui_layer::kFrameCount, 0);
  // Clearing the outro bit lets UiLayerUpdateTransient ask for one hide in this run; a bit left
  // from the last run would keep the transition holding.
  const uint8_t flags = Load8(base, layer + ui_layer::kFlags) & uint8_t(~ui_layer::kOutroRequested);
  Store8(base, layer + ui_layer::kFlags, flags);
  if (flags & ui_layer::kAnimated) {
    // The draw layer goes in after the init call and before the show call, so the transition is
    // shown with the layer's own value.
    Store32(base, transition + ui_transition::kDrawLayer, Load32(base, layer + ui_layer::kDrawLayer));
    // The kind9 argument outranks the marker flag: a marked layer gives 11 through UiLayerStart
    // but 9 through UiLayerStartKind9.
    const uint32_t kind = kind9 ? 9 : (flags & ui_layer::kMarker) ? 11 : 10;
    rex::CallGuest(ctx, base, addr::kUiTransitionShow, {transition, kind});
  }
  ctx.r3 = 1;
}
void UiLayerStart(PPCContext& ctx, uint8_t* base) { StartLayer(ctx, base, Obj(ctx), false); }
void UiLayerStartKind9(PPCContext& ctx, uint8_t* base) { StartLayer(ctx, base, Obj(ctx), true); }

bool TransitionIdle(uint8_t* base, uint32_t layer) {
  return rex::LoadS32(base, layer + ui_layer::kTransition + ui_transition::kState) == ui_transition::kIdle;
}

// Returns 0 on every call, so the layer does not finish by itself and runs until its end is
// requested. The frame count goes up even while the transition is idle.
void UiLayerUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t layer = Obj(ctx);
  Store32(base, layer + ui_layer::kFrameCount, Load32(base, layer + ui_layer::kFrameCount) + 1);
  if (!TransitionIdle(base, layer)) rex::CallGuest(ctx, base, addr::kUiTransitionUpdate, {layer + ui_layer::kTransition});
  ctx.r3 = 0;
}

// Update for a layer that shows itself once and leaves: it plays in, is told to hide as soon as it
// holds, and reports 1 once the transition is idle.
void UiLayerUpdateTransient(PPCContext& ctx, uint8_t* base) {
  const uint32_t layer = Obj(ctx), transition = layer + ui_layer::kTransition;
  // Tested before the update, so the frame in which the transition becomes idle still returns 0
  // and the next one returns 1.
  if (TransitionIdle(base, layer)) {
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, addr::kUiTransitionUpdate, {transition});
  const uint8_t flags = Load8(base, layer + ui_layer::kFlags);
  // The state is read again because the update just above may have changed it. The outro bit
  // limits the hide request to one per start.
  if (!(flags & ui_layer::kOutroRequested) && rex::LoadS32(base, transition + ui_transition::kState) == ui_transition::kHolding) {
    Store32(base, transition + ui_transition::kState, ui_transition::kHideRequested);
    Store8(base, layer + ui_layer::kFlags, flags | ui_layer::kOutroRequested);
  }
  ctx.r3 = 0;
}

// Unused class-table slots and the layer's end step: nothing to do, finished at once.
void UiLayerNoOperation(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// ---- Menus ----

void UiMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {menu});
  // Stored after the base constructor has run, so this table replaces whatever that call left in
  // the field.
  Store32(base, menu + top_level::registry_object::kVtable, addr::kUiMenuVtable);
  ConstructLayer(ctx, base, menu + ui_menu::kLayerA, addr::kUiLayerVtableA);
  ConstructLayer(ctx, base, menu + ui_menu::kLayerB, addr::kUiLayerVtableB);
  Store32(base, menu + ui_menu::kCursorA, 0);
  Store32(base, menu + ui_menu::kCursorB, 0);
  Store8(base, menu + ui_menu::kChoiceTaken, 0);
  // With no caption id the input step leaves the layer's text pointer alone instead of looking a
  // text up.
  Store32(base, menu + ui_menu::kCaptionA, uint32_t(ui_menu::kNoCaption));
  Store32(base, menu + ui_menu::kCaptionB, uint32_t(ui_menu::kNoCaption));
  // A last index of 0 switches the axis off, since MoveCursor returns at once for it. The derived
  // class turns an axis on by storing a higher index.
  Store32(base, menu + ui_menu::kLastA, 0);
  Store8(base, menu + ui_menu::kWrapA, 0);
  Store32(base, menu + ui_menu::kLastB, 0);
  Store8(base, menu + ui_menu::kWrapB, 0);
  // These four are the menu's own copies of the layer settings. They outlive ResetLayer and reach
  // the layers in StartLayers.
  Store8(base, menu + ui_menu::kLayerAAnimated, 1);
  Store8(base, menu + ui_menu::kLayerBAnimated, 1);
  Store32(base, menu + ui_menu::kLayerADrawLayer, uint32_t(ui_layer::kResetDrawLayer));
  Store32(base, menu + ui_menu::kLayerBDrawLayer, uint32_t(ui_layer::kResetDrawLayer));
  Store8(base, menu + ui_menu::kSkipInput, 0);
  ctx.r3 = menu;
}

void UiMenuDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  // Bit 0 of the second argument decides whether the memory is released as well; without it the
  // object is just destructed.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {menu});
  ctx.r3 = menu;
}

// Copies the menu's settings into both layers and adds each to the registry. The copy comes first,
// so a layer already has its flags and draw layer when it is added.
void StartLayers(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  struct Side {
    uint32_t layer, animated, draw_layer, name;
  };
  for (const Side& s : {Side{ui_menu::kLayerA, ui_menu::kLayerAAnimated, ui_menu::kLayerADrawLayer, addr::kLayerAName},
                        Side{ui_menu::kLayerB, ui_menu::kLayerBAnimated, ui_menu::kLayerBDrawLayer, addr::kLayerBName}}) {
    const uint32_t layer = menu + s.layer;
    // Moves the setting's lowest bit to the animated bit's place: 1 becomes 0x40, while 2 becomes
    // 0.
    const uint8_t animated = uint8_t((Load8(base, menu + s.animated) & 1) << 6);
    Store8(base, layer + ui_layer::kFlags, uint8_t((Load8(base, layer + ui_layer::kFlags) & ~ui_layer::kAnimated) | animated));
    Store32(base, layer + ui_layer::kDrawLayer, Load32(base, menu + s.draw_layer));
    rex::CallGuest(ctx, base, tl::kRegistryAddChild, {layer, s.name});
  }
}
void UiMenuStartLayers(PPCContext& ctx, uint8_t* base) { StartLayers(ctx, base, Obj(ctx)); }

// The layers are reset before StartLayers, which would otherwise have its settings wiped. Both
// last indices go to 0, so a derived class has to set its list sizes after this call; cursors,
// wrap flags and caption ids keep their values.
void UiMenuOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  ResetLayer(base, menu + ui_menu::kLayerA);
  ResetLayer(base, menu + ui_menu::kLayerB);
  StartLayers(ctx, base, menu);
  Store32(base, menu + ui_menu::kLastA, 0);
  Store32(base, menu + ui_menu::kLastB, 0);
  Store8(base, menu + ui_menu::kChoiceTaken, 0);
  // Makes the first input step ignore the buttons, so a press that is still new in the opening
  // frame cannot move or choose.
  Store8(base, menu + ui_menu::kSkipInput, 1);
  ctx.r3 = 1;
}

void UiMenuEndLayers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Obj(ctx) + ui_menu::kLayerA});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Obj(ctx) + ui_menu::kLayerB});
}

// Gives 1 while at least one layer is still in the registry. Polling it after UiMenuEndLayers
// tells when both are gone; the second lookup is skipped if the first succeeds.
void UiMenuLayersAlive(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  ctx.r3 = Low(rex::CallGuest(ctx, base, tl::kRegistryContains, {menu + ui_menu::kLayerA})) ||
           Low(rex::CallGuest(ctx, base, tl::kRegistryContains, {menu + ui_menu::kLayerB}));
}

// Besides ending the layers it drops the caption ids and switches both axes off. The cursors stay,
// so the chosen position can still be read after closing.
void UiMenuClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  EndLayer(ctx, base, menu + ui_menu::kLayerA);
  EndLayer(ctx, base, menu + ui_menu::kLayerB);
  Store32(base, menu + ui_menu::kCaptionA, uint32_t(ui_menu::kNoCaption));
  Store32(base, menu + ui_menu::kCaptionB, uint32_t(ui_menu::kNoCaption));
  Store32(base, menu + ui_menu::kLastA, 0);
  Store32(base, menu + ui_menu::kLastB, 0);
  ctx.r3 = 1;
}

// Stores the id as well as the text found for it: the text serves at once, and the id lets
// UiMenuHandleInput repeat the lookup.
void SetCaption(PPCContext& ctx, uint8_t* base, uint32_t caption, uint32_t layer) {
  const uint32_t menu = Obj(ctx), id = uint32_t(ctx.r4);
  Store32(base, menu + caption, id);
  Store32(base, menu + layer + ui_layer::kText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(id)}));
}
void UiMenuSetCaptionA(PPCContext& ctx, uint8_t* base) { SetCaption(ctx, base, ui_menu::kCaptionA, ui_menu::kLayerA); }
void UiMenuSetCaptionB(PPCContext& ctx, uint8_t* base) { SetCaption(ctx, base, ui_menu::kCaptionB, ui_menu::kLayerB); }
// The four setters below write to the menu, not to its layers, so a change takes effect at the
// next StartLayers call.
void UiMenuSetLayerAAnimated(PPCContext& ctx, uint8_t* base) { Store8(base, Obj(ctx) + ui_menu::kLayerAAnimated, uint8_t(ctx.r4)); }
void UiMenuSetLayerBAnimated(PPCContext& ctx, uint8_t* base) { Store8(base, Obj(ctx) + ui_menu::kLayerBAnimated, uint8_t(ctx.r4)); }
void UiMenuSetLayerADrawOrder(PPCContext& ctx, uint8_t* base) { Store32(base, Obj(ctx) + ui_menu::kLayerADrawLayer, uint32_t(ctx.r4)); }
void UiMenuSetLayerBDrawOrder(PPCContext& ctx, uint8_t* base) { Store32(base, Obj(ctx) + ui_menu::kLayerBDrawLayer, uint32_t(ctx.r4)); }

// Moves one cursor until the derived class accepts a position: true when it did. Refused items are
// skipped in the direction of travel. A list can refuse every item, and a cursor can start outside
// 0..last, where it never comes back to its start: after last + 1 moves every reachable position has
// been offered, so the walk stops there and the cursor goes back to where it was.
bool MoveCursor(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t cursor, uint32_t last_field,
                uint32_t wrap_field, uint32_t navigate, uint32_t back_buttons, uint32_t accept_slot) {
  // This is the highest index, not the number of items: four items give 3. Zero or less leaves
  // nothing to move between.
  const int32_t last = rex::LoadS32(base, menu + last_field);
  if (last <= 0) return false;
  // Kept both to notice a full circle and to put the cursor back after a failed walk.
  const uint32_t old = Load32(base, menu + cursor);
  const uint32_t wrap = Load8(base, menu + wrap_field);
  // The counter is 64 bits wide so that the largest 32-bit last index cannot overflow it. With
  // last = 3 there are at most four moves: from 1, going forward with 2 refused and 3 accepted,
  // the second pass returns true.
  for (int64_t moves = 0; moves <= int64_t(last); ++moves) {
    if (!Low(rex::CallGuest(ctx, base, navigate, {menu + cursor, uint32_t(last), wrap}))) break;
    if (Load32(base, menu + cursor) == old) break;
    // A player index of 0 or more means someone holds a back button. Everything else counts as
    // forward, whatever made the cursor move.
    const bool back = int32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerHolding, {back_buttons})) >= 0;
    // The cursor already stands on the new position when the derived class is asked, and the
    // argument gives the direction as -1 or 1. A nonzero answer accepts it.
    if (Low(rex::CallVirtual(ctx, base, menu, accept_slot, {back ? 0xFFFFFFFFu : 1u}))) return true;
  }
  Store32(base, menu + cursor, old);
  return false;
}

// Returns the player who pressed, or a negative number for nobody. Player 0 is valid, so callers
// compare with >= 0 and not with zero.
int32_t Pressing(PPCContext& ctx, uint8_t* base, uint32_t pressed, uint32_t button) {
  int32_t player = int32_t(rex::CallGuest(ctx, base, pressed));
  if (player < 0) player = int32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerPressing, {button, 0}));
  return player;
}

void UiMenuHandleInput(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  // Skips the buttons for one call; the captions below are still refreshed. In other frames one
  // action at most is taken: a vertical move, then a horizontal one, then cancel, then confirm.
  if (Load8(base, menu + ui_menu::kSkipInput) != 0) {
    Store8(base, menu + ui_menu::kSkipInput, 0);
  } else if (!MoveCursor(ctx, base, menu, ui_menu::kCursorA, ui_menu::kLastA, ui_menu::kWrapA, input::addr::kMenuNavigateVertical,
                         kUpButtons, ui_menu::kSlotAcceptVertical) &&
             !MoveCursor(ctx, base, menu, ui_menu::kCursorB, ui_menu::kLastB, ui_menu::kWrapB, input::addr::kMenuNavigateHorizontal,
                         kLeftButtons, ui_menu::kSlotAcceptHorizontal)) {
    // Cancel is asked first, so it wins when both buttons go down in the same frame.
    const int32_t cancel = Pressing(ctx, base, input::addr::kInputPlayerPressedB, kCancelButton);
    if (cancel >= 0) {
      rex::CallVirtual(ctx, base, menu, ui_menu::kSlotCancel, {uint32_t(cancel)});
    } else {
      const int32_t confirm = Pressing(ctx, base, input::addr::kInputPlayerPressedA, kConfirmButton);
      if (confirm >= 0) rex::CallVirtual(ctx, base, menu, ui_menu::kSlotConfirm, {uint32_t(confirm)});
    }
  }
  // The captions are read again every frame, so a change of language shows at once.
  for (auto [caption, layer] : {std::pair{ui_menu::kCaptionA, ui_menu::kLayerA}, std::pair{ui_menu::kCaptionB, ui_menu::kLayerB}}) {
    const int32_t id = rex::LoadS32(base, menu + caption);
    if (id != ui_menu::kNoCaption)
      Store32(base, menu + layer + ui_layer::kText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(id)}));
  }
  ctx.r3 = 0;
}

// Accepts every position: the 1 is what MoveCursor reads as yes. An override that refuses an item
// has to return 0, and the walk then goes on to the next one.
void UiMenuOnMoveDefault(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, input::addr::kUiSoundMove);
  ctx.r3 = 1;
}
// Plays the sound and nothing more; closing the menu is left to an override or the owner.
void UiMenuOnCancelDefault(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, input::addr::kUiSoundCancel); }
void UiMenuOnConfirmDefault(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
  // Records that a choice was made without closing the menu. The mark stays until the menu is
  // opened again.
  Store8(base, menu + ui_menu::kChoiceTaken, 1);
}
void UiMenuNoOperation(PPCContext&, uint8_t*) {}

}  // namespace

// Ties each guest address to its body here, so calls by address and through the class tables reach
// these functions.
REX_GUEST_FUNCTION(addr::kUiLayerReset, UiLayerReset)
REX_GUEST_FUNCTION(addr::kUiLayerSetVisible, UiLayerSetVisible)
REX_GUEST_FUNCTION(addr::kUiLayerEnd, UiLayerEnd)
REX_GUEST_FUNCTION(addr::kUiLayerStart, UiLayerStart)
REX_GUEST_FUNCTION(addr::kUiLayerStartKind9, UiLayerStartKind9)
REX_GUEST_FUNCTION(addr::kUiLayerUpdate, UiLayerUpdate)
REX_GUEST_FUNCTION(addr::kUiLayerUpdateTransient, UiLayerUpdateTransient)
REX_GUEST_FUNCTION(addr::kUiLayerNoOperation, UiLayerNoOperation)
REX_GUEST_FUNCTION(addr::kUiMenuConstruct, UiMenuConstruct)
REX_GUEST_FUNCTION(addr::kUiMenuDeletingDestruct, UiMenuDeletingDestruct)
REX_GUEST_FUNCTION(addr::kUiMenuOpen, UiMenuOpen)
REX_GUEST_FUNCTION(addr::kUiMenuStartLayers, UiMenuStartLayers)
REX_GUEST_FUNCTION(addr::kUiMenuEndLayers, UiMenuEndLayers)
REX_GUEST_FUNCTION(addr::kUiMenuLayersAlive, UiMenuLayersAlive)
REX_GUEST_FUNCTION(addr::kUiMenuClose, UiMenuClose)
REX_GUEST_FUNCTION(addr::kUiMenuSetCaptionA, UiMenuSetCaptionA)
REX_GUEST_FUNCTION(addr::kUiMenuSetCaptionB, UiMenuSetCaptionB)
REX_GUEST_FUNCTION(addr::kUiMenuSetLayerAAnimated, UiMenuSetLayerAAnimated)
REX_GUEST_FUNCTION(addr::kUiMenuSetLayerBAnimated, UiMenuSetLayerBAnimated)
REX_GUEST_FUNCTION(addr::kUiMenuSetLayerADrawOrder, UiMenuSetLayerADrawOrder)
REX_GUEST_FUNCTION(addr::kUiMenuSetLayerBDrawOrder, UiMenuSetLayerBDrawOrder)
REX_GUEST_FUNCTION(addr::kUiMenuHandleInput, UiMenuHandleInput)
REX_GUEST_FUNCTION(addr::kUiMenuOnMoveDefault, UiMenuOnMoveDefault)
REX_GUEST_FUNCTION(addr::kUiMenuOnCancelDefault, UiMenuOnCancelDefault)
REX_GUEST_FUNCTION(addr::kUiMenuOnConfirmDefault, UiMenuOnConfirmDefault)
REX_GUEST_FUNCTION(addr::kUiMenuNoOperation, UiMenuNoOperation)

}  // namespace game::shell::front
