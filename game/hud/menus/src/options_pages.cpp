// The options page screens: a short run of full-screen pages, one transition kind each. A turns to
// the next page once the current one holds, and closes after the last; B closes at once; input
// during a page's intro or outro is ignored. The asset-backed screen waits for its two asset loads
// (posting the loading overlay meanwhile), shows its caption on a layer of its own, starts on the
// last page in some regions and releases its assets when it ends.
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// Runs two full-screen page sequences through one set of helpers, with a Pages record selecting
// the menu fields, the kind table and where the caption goes. ShowFirst sets the page and shows
// its transition, and Step then runs each frame. Confirm stores the next page and hides the
// transition, and Step shows the stored page once the transition is idle. Close only starts the
// ending and sets the done byte, which stops further input. Step reports the finish when the
// layers and the transition have run out.
constexpr int32_t kLastPage = 2, kPageCount = 3;
// Draw orders that ShowFirst gives the transition, one for each screen.
constexpr int32_t kPagesParam = 14, kAssetPagesParam = 25;
// Caption text ids. The plain screen stores the id itself in the menu, the asset screen the text
// looked up from it.
constexpr int32_t kCaptionNext = 29, kCaptionLast = 8;
constexpr int32_t kCaptionLayerStyle = 27;

// What differs between the two screens.
struct Pages {
  // The first two are byte offsets in the menu. `kinds` is the address of a table with one 32-bit
  // transition kind per page.
  uint32_t done, player_mode, kinds;
  bool caption_layer;
};
constexpr Pages kPages{option_pages::kPagesDone, option_pages::kPagesPlayerMode, addr::kOptionsPageKinds, false};
constexpr Pages kAssetPages{option_pages::kAssetDone, option_pages::kAssetPlayerMode, addr::kOptionsAssetPageKinds, true};

uint32_t Transition(uint32_t menu) { return menu + option_pages::kTransition; }
// Read as signed, so that ShowPage can reject a negative page before it becomes a table index.
int32_t Page(uint8_t* base, uint32_t menu) { return rex::LoadS32(base, menu + option_pages::kPage); }

// Shows the page's transition; a page outside the kind table (the words are the image's) shows none.
void ShowPage(PPCContext& ctx, uint8_t* base, uint32_t menu, const Pages& p) {
  const int32_t page = Page(base, menu);
  if (page < 0 || page >= kPageCount) return;
  // Page 2, for example, takes the word at `kinds` + 8.
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {Transition(menu), rex::Load32(base, p.kinds + 4 * uint32_t(page))});
}

// Starts the ending without waiting for it: Step keeps running until the layers, the transition
// and, on the asset screen, the caption layer are gone.
void Close(PPCContext& ctx, uint8_t* base, uint32_t menu, const Pages& p) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  if (p.caption_layer) rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {menu + option_pages::kCaptionLayer});
  rex::Store8(base, menu + p.done, 1);
}

void Cancel(PPCContext& ctx, uint8_t* base, const Pages& p) {
  // The guest calls below reuse the same registers, so both arguments are taken out first.
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {Transition(menu)}) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  Close(ctx, base, menu, p);
}

// Turns the page; after the last page the closing byte is cleared again before the screen leaves.
void Confirm(PPCContext& ctx, uint8_t* base, const Pages& p) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  // Once a page has been hidden this test fails until the next one holds, so a second press cannot
  // skip a page.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {Transition(menu)}) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  // With last page 2, page 0 becomes 1 and only the transition is hidden. Page 2 becomes 3, which
  // closes the screen; 3 then stays stored, and ShowPage shows nothing for it.
  const int32_t page = Page(base, menu) + 1;
  SetS32(base, menu + option_pages::kPage, page);
  if (page > rex::LoadS32(base, menu + option_pages::kLastPage)) {
    // To Step this byte means that the stored page is waiting to be shown, and a closing screen
    // has none.
    rex::Store8(base, menu + shell::ui_menu::kChoiceTaken, 0);
    Close(ctx, base, menu, p);
  } else {
    // The choice byte stays set here, which is what makes Step show the new page after the outro.
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  }
}

// The shared frame: returns whether the screen has finished.
bool Step(PPCContext& ctx, uint8_t* base, uint32_t menu, const Pages& p) {
  // The transition advances before it is tested, so the idle state below belongs to this frame.
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, menu + p.player_mode)});
  // Cleared each frame and set again only while the screen takes input, so the caption goes away
  // once the done byte is set.
  if (!p.caption_layer) {
    SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
    SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  }
  // Sampled once, so the finish test and the page turn below judge the same state.
  const bool idle = rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  bool finished = rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && idle;
  // The caption layer was only asked to end, so the screen must outlast its entry in the registry.
  if (p.caption_layer) finished = finished && rex::CallGuestU8(ctx, base, tl::kRegistryContains, {menu + option_pages::kCaptionLayer}) == 0;
  // The second half of a page turn: the old page has run out, so the byte is consumed and the new
  // page shown once.
  if (!finished && rex::Load8(base, menu + shell::ui_menu::kChoiceTaken) != 0 && idle) {
    rex::Store8(base, menu + shell::ui_menu::kChoiceTaken, 0);
    ShowPage(ctx, base, menu, p);
  }
  if (rex::Load8(base, menu + p.done) == 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Chosen after the input, so a turn takes effect in the same frame: going from page 1 to 2
    // changes the caption from 29 to 8.
    const int32_t caption = Page(base, menu) < rex::LoadS32(base, menu + option_pages::kLastPage) ? kCaptionNext : kCaptionLast;
    if (p.caption_layer) {
      rex::Store32(base, menu + option_pages::kCaptionLayer + shell::ui_layer::kText, rex::CallGuestU32(ctx, base, td::kTextGet, {uint32_t(caption)}));
    } else {
      SetS32(base, menu + shell::ui_menu::kCaptionB, caption);
    }
  }
  // Step has no early return, so the mode set for this screen's input is replaced on every path.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  return finished;
}

// `param` is the draw order and `first` the opening page. Both page fields are written before
// ShowPage, which reads the page back from the menu.
void ShowFirst(PPCContext& ctx, uint8_t* base, uint32_t menu, const Pages& p, int32_t param, int32_t first) {
  SetS32(base, menu + option_pages::kLastPage, kLastPage);
  SetS32(base, menu + option_pages::kPage, first);
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {Transition(menu)});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {Transition(menu), uint32_t(param)});
  ShowPage(ctx, base, menu, p);
}

void OptionsPagesMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // The first layer opens without animation, the second with it except in scene 3.
  OpenMenu(ctx, base, menu, 0, SceneThree(base) ? 0u : 1u);
  ShowFirst(ctx, base, menu, kPages, kPagesParam, 0);
  rex::Store8(base, menu + kPages.done, 0);
  ctx.r3 = 1;
}
void OptionsPagesMenuUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Step(ctx, base, uint32_t(ctx.r3), kPages) ? 1 : 0;
}
void OptionsPagesMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  ctx.r3 = 1;
}
void OptionsPagesMenuOnCancel(PPCContext& ctx, uint8_t* base) { Cancel(ctx, base, kPages); }
void OptionsPagesMenuOnConfirm(PPCContext& ctx, uint8_t* base) { Confirm(ctx, base, kPages); }
void OptionsPagesMenuDelete(PPCContext& ctx, uint8_t* base) { DeleteTransitionMenu(ctx, base, option_pages::kTransition); }

// Waits, posting the loading overlay each frame, until both asset loads are in.
void OptionsAssetPagesMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), layer = menu + option_pages::kCaptionLayer;
  rex::CallGuest(ctx, base, tl::kOverlayPostKind2);
  // A nonzero poll means still loading. The second poll is made only once the first answers 0, and
  // returning 0 before anything is opened lets the start be repeated.
  if (rex::CallGuestU32(ctx, base, td::kAssetSetPoll, {uint32_t(option_pages::kAssetSet)}) != 0 ||
      rex::CallGuestU32(ctx, base, assets::addr::kAssetCatalogPoll, {uint32_t(option_pages::kAssetPackage)}) != 0) {
    ctx.r3 = 0;
    return;
  }
  OpenMenu(ctx, base, menu, 0, 0);
  // A nonzero region class opens on page 2, so the first accepted A already closes the screen.
  const bool last_only = rex::CallGuestU32(ctx, base, services::addr::kGameRegionClass) != 0;
  ShowFirst(ctx, base, menu, kAssetPages, kAssetPagesParam, last_only ? kLastPage : 0);
  // The layer is reset before its draw layer and marker flag are set, so the reset cannot undo
  // them.
  rex::CallGuest(ctx, base, sh::kUiLayerReset, {layer});
  SetS32(base, layer + shell::ui_layer::kDrawLayer, kCaptionLayerStyle);
  rex::Store8(base, layer + shell::ui_layer::kFlags, rex::Load8(base, layer + shell::ui_layer::kFlags) | shell::ui_layer::kMarker);
  // This registration is what Step looks for and what Close asks to end.
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {layer, addr::kOptionsAssetPagesMenuName});
  rex::Store8(base, menu + kAssetPages.done, 0);
  ctx.r3 = 1;
}
void OptionsAssetPagesMenuUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Step(ctx, base, uint32_t(ctx.r3), kAssetPages) ? 1 : 0;
}
// Releases what the opener requested, also when the screen was ended from outside.
void OptionsAssetPagesMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  // Ends the layer directly instead of by request, since Close may not have run.
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {menu + option_pages::kCaptionLayer});
  // These two releases match the asset set and the package that the start polled.
  rex::CallGuest(ctx, base, td::kAssetSetRelease, {uint32_t(option_pages::kAssetSet)});
  rex::CallGuest(ctx, base, assets::addr::kAssetCatalogRelease, {uint32_t(option_pages::kAssetPackage)});
  rex::CallGuest(ctx, base, tl::kOverlayPostKind0);
  ctx.r3 = 1;
}
void OptionsAssetPagesMenuOnCancel(PPCContext& ctx, uint8_t* base) { Cancel(ctx, base, kAssetPages); }
void OptionsAssetPagesMenuOnConfirm(PPCContext& ctx, uint8_t* base) { Confirm(ctx, base, kAssetPages); }
void OptionsAssetPagesMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteMenu(ctx, base, addr::kOptionsAssetPagesMenuDestruct);
}

}  // namespace

// Handlers get the menu in r3 and a second argument, where they have one, in r4. Start, Update and
// End also answer in r3.
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuStart, OptionsPagesMenuStart)
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuUpdate, OptionsPagesMenuUpdate)
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuEnd, OptionsPagesMenuEnd)
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuOnCancel, OptionsPagesMenuOnCancel)
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuOnConfirm, OptionsPagesMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kOptionsPagesMenuDelete, OptionsPagesMenuDelete)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuStart, OptionsAssetPagesMenuStart)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuUpdate, OptionsAssetPagesMenuUpdate)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuEnd, OptionsAssetPagesMenuEnd)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuOnCancel, OptionsAssetPagesMenuOnCancel)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuOnConfirm, OptionsAssetPagesMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuDelete, OptionsAssetPagesMenuDelete)

}  // namespace game::hud
