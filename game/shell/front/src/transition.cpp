// The transition sequencer: intro, hold and outro of a panel as three display objects in turn, an
// optional companion marker, an anchor cache of the live panel and the menu highlight bar.
#include <cstring>

#include "front_internal.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// Runs a panel through its life as a small state machine held in a guest-memory record, whose
// address comes in r3. Show and Hide store a request or reset on the spot; Update advances at most
// one state per call and has StartPhase swap the main object for that of the next phase. HoldStep
// must run before each Update to keep the companion visible, and it also draws the bar between two
// anchors. Those anchors come from a cache that LookUp fills on demand and Reset empties. The
// functions reach each other partly by direct call and partly through the guest addresses
// registered at the end.
constexpr uint32_t kLoop = assets::id_object::kLoop;
constexpr uint32_t kStopAtEnd = assets::id_object::kHold;
constexpr uint32_t kBarLeftAnchor = 1113, kBarRightAnchor = 1114;

// One stretch of the panel's sequence: StartPhase hands the two labels to the new object as its
// start and end markers, and the flags say whether it loops or stops there.
struct Phase {
  int32_t start_label, end_label;
  uint32_t flags;
};
// Indexed by phase number, so the order must stay intro, hold, outro. Only the hold loops, which
// fits Update: it polls for an end in the intro and the outro but never in the hold.
constexpr Phase kPhases[3] = {{1119, 1120, kStopAtEnd}, {1100, 1101, kLoop}, {1070, 1071, kStopAtEnd}};

// Look of the companion marker: sequence to play, brightness, and whether the narrow scale
// applies.
struct CompanionStyle {
  int32_t sequence;
  float grey;
  bool narrow;
};
// Indexed by the style in the kind's row. HoldStep draws the highlight bar for styles 0 and 1 and
// stops before it from style 2 on, so moving a row also changes who gets a bar.
constexpr CompanionStyle kCompanionStyles[4] = {{1068, 1.0f, false}, {1068, 1.0f, true}, {1068, 0.0f, false}, {1069, 1.0f, false}};

// r3 brings the record in and carries the result out, so it has to be read before a result is
// written.
uint32_t Rec(PPCContext& ctx) { return uint32_t(ctx.r3); }
// StartPhase makes no companion for a negative style.
int32_t CompanionStyleOf(uint8_t* base, uint32_t rec) {
  return rex::LoadS32(base, KindRow(rex::LoadS32(base, rec + ui_transition::kKind)) + transition_kind::kCompanionStyle);
}

// An empty cache is what makes LookUp evaluate the panel again.
void ClearAnchors(PPCContext& ctx, uint8_t* base, uint32_t rec) { AnchorMap(ctx, base, rec + ui_transition::kAnchors).Clear(); }

// Zeroes both object ids without destroying the objects, unlike Reset, so it suits a record that
// owns none. It clears the anchor map but does not construct it; that is the owner's job.
void UiTransitionInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  Store32(base, rec + ui_transition::kState, ui_transition::kIdle);
  Store32(base, rec + ui_transition::kKind, uint32_t(ui_transition::kNoKind));
  Store8(base, rec + ui_transition::kVisible, 1);
  Store8(base, rec + ui_transition::kAuxFlag, 0);
  StoreF32(base, rec + ui_transition::kSpeed, 1.0f);
  StoreF32(base, rec + ui_transition::kReserved, 0.0f);
  Store32(base, rec + ui_transition::kMainObject, 0);
  Store32(base, rec + ui_transition::kCompanionObject, 0);
  Store8(base, rec + ui_transition::kCompanionShown, 0);
  ClearAnchors(ctx, base, rec);
  // With layer 10 the panel goes to slot 9, the bar to 10 and the companion to 11.
  Store32(base, rec + ui_transition::kDrawLayer, 10);
  StoreF32(base, rec + ui_transition::kX, 0.0f);
  StoreF32(base, rec + ui_transition::kY, 0.0f);
}

// Drops both objects at once with no outro. Kind, visibility, speed, position and draw layer
// survive for the next Show.
void Reset(PPCContext& ctx, uint8_t* base, uint32_t rec) {
  for (uint32_t field : {ui_transition::kMainObject, ui_transition::kCompanionObject}) {
    const uint32_t id = Load32(base, rec + field);
    if (id != 0) rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    // Zeroing the id keeps a second Reset from queueing the same object again.
    Store32(base, rec + field, 0);
  }
  Store32(base, rec + ui_transition::kState, ui_transition::kIdle);
  // The anchors were measured on the panel just dropped; kept, they would answer lookups for the
  // next one.
  ClearAnchors(ctx, base, rec);
}
void UiTransitionReset(PPCContext& ctx, uint8_t* base) { Reset(ctx, base, Rec(ctx)); }

// Creates nothing itself: the intro object appears on the next Update. A transition still in
// progress is cut off first.
void UiTransitionShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  const int32_t kind = int32_t(ctx.r4);
  if (rex::LoadS32(base, rec + ui_transition::kState) != ui_transition::kIdle) Reset(ctx, base, rec);
  Store32(base, rec + ui_transition::kKind, uint32_t(kind));
  // Has to follow the Reset above, which sets the state to idle and would wipe the request.
  Store32(base, rec + ui_transition::kState, ui_transition::kShowRequested);
  if (kind == 9) Store8(base, rec + ui_transition::kAuxFlag, 0);
}

// Only a panel in its hold gets an outro; in every other state it vanishes at once. A second Hide
// before the outro has ended therefore cuts the outro short.
void UiTransitionHide(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  if (rex::LoadS32(base, rec + ui_transition::kState) == ui_transition::kHolding) Store32(base, rec + ui_transition::kState, ui_transition::kHideRequested);
  else Reset(ctx, base, rec);
}

// Returns 1 while a transition is in progress and 0 when idle or on the call that ends the outro.
// After a Show, the first call starts the intro, and a later one starts the hold once the intro
// object reports its end.
void UiTransitionUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  uint32_t result = 1;
  switch (rex::LoadS32(base, rec + ui_transition::kState)) {
    case ui_transition::kShowRequested:
      rex::CallGuest(ctx, base, addr::kUiTransitionStartPhase, {rec, ui_transition::kPhaseIntro});
      Store32(base, rec + ui_transition::kState, ui_transition::kIntro);
      break;
    case ui_transition::kIntro:
      // A non-zero answer means the object has played to its end marker; until then the state
      // stays and the call is repeated on each Update.
      if (rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {Load32(base, rec + ui_transition::kMainObject)}) != 0) {
        rex::CallGuest(ctx, base, addr::kUiTransitionStartPhase, {rec, ui_transition::kPhaseHold});
        Store32(base, rec + ui_transition::kState, ui_transition::kHolding);
      }
      break;
    case ui_transition::kHolding:
      break;
    case ui_transition::kHideRequested:
      rex::CallGuest(ctx, base, addr::kUiTransitionStartPhase, {rec, ui_transition::kPhaseOutro});
      Store32(base, rec + ui_transition::kState, ui_transition::kOutro);
      break;
    case ui_transition::kOutro:
      if (rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {Load32(base, rec + ui_transition::kMainObject)}) != 0) {
        // Reset zeroes both ids, so the two visibility blocks below do nothing on this last call.
        Reset(ctx, base, rec);
        result = 0;
      }
      break;
    default:
      result = 0;
      break;
  }
  // The call takes 1 for hidden, hence the inversion. It comes after the switch so that an object
  // created in this very call gets its visibility too.
  if (const uint32_t main = Load32(base, rec + ui_transition::kMainObject)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16,
                   {main, (rex::Load8(base, rec + ui_transition::kVisible) == 0) ? 1u : 0u});
  }
  if (const uint32_t companion = Load32(base, rec + ui_transition::kCompanionObject)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16,
                   {companion, (rex::Load8(base, rec + ui_transition::kCompanionShown) == 0) ? 1u : 0u});
  }
  // The companion's flag lasts for one Update: unless HoldStep sets it again, the next call hides
  // the marker. The panel's own flag stays until changed.
  Store8(base, rec + ui_transition::kCompanionShown, 0);
  ctx.r3 = result;
}

// True in the hold alone: false during the intro and already false once a Hide is requested.
void UiTransitionIsShown(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::LoadS32(base, Rec(ctx) + ui_transition::kState) == ui_transition::kHolding; }
// A requested Show already counts as not idle, although no object exists yet.
void UiTransitionIsIdle(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::LoadS32(base, Rec(ctx) + ui_transition::kState) == ui_transition::kIdle; }
// The panel and companion take the layer when they are created, so a change reaches them with
// their next creation; the bar reads it on each HoldStep.
void UiTransitionSetDrawOrder(PPCContext& ctx, uint8_t* base) { Store32(base, Rec(ctx) + ui_transition::kDrawLayer, uint32_t(ctx.r4)); }
// Takes effect at the next Update, which passes the flag on to the panel.
void UiTransitionSetVisible(PPCContext& ctx, uint8_t* base) { Store8(base, Rec(ctx) + ui_transition::kVisible, uint8_t(ctx.r4)); }
void UiTransitionSetAuxFlag(PPCContext& ctx, uint8_t* base) { Store8(base, Rec(ctx) + ui_transition::kAuxFlag, uint8_t(ctx.r4)); }

// The anchor record of `key` in the cache, filling the cache first when it is empty (or a rebuild is
// asked for); 0 when there is none. A cache can only be filled from a live main object: without one
// (or when the object is gone) there is no time to evaluate the panel at, and nothing is built.
uint32_t LookUp(PPCContext& ctx, uint8_t* base, uint32_t rec, uint32_t key, bool rebuild) {
  const int32_t kind = rex::LoadS32(base, rec + ui_transition::kKind);
  if (kind == ui_transition::kNoKind) return 0;
  const uint32_t map = rec + ui_transition::kAnchors;
  guest::GuestMap cache = AnchorMap(ctx, base, map);
  if (cache.head() == 0) return 0;  // an owner that never made the cache has nothing to look in
  // Emptying the cache sends a rebuild through the same fill path as a first lookup.
  if (rebuild) cache.Clear();
  // A filled cache answers without a live panel, and a key it lacks does not trigger another fill.
  // StartPhase leaves the cache alone, so anchors read during the intro stay until a rebuild or a
  // Reset.
  if (cache.size() == 0) {
    const uint32_t main = Load32(base, rec + ui_transition::kMainObject);
    if (main == 0) return 0;
    // The result is the guest address of a float, not the time itself; it is dereferenced below.
    const uint32_t time = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall24, {main}));
    if (time == 0) return 0;
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    // Same asset and sequence as the panel on screen, evaluated at that panel's current time, so
    // the anchors match what is displayed.
    Store32(base, desc + assets::id_desc::kKey, Load32(base, KindRow(kind) + transition_kind::kAssetKey));
    Store32(base, desc + assets::id_desc::kElementKey, Load32(base, KindRow(kind) + transition_kind::kSequence));
    Store32(base, desc + assets::id_desc::kSpace, kCodeWord);
    StoreF32(base, desc + assets::id_desc::kStartOverride, F32(base, time));
    // Writes the evaluated anchors into the map; no display object id comes out of it.
    rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc, map});
    DescFree(ctx, base, desc);
  }
  return FindAnchor(ctx, base, map, key);
}

// Takes the output address in r4, the key in r5 and a rebuild flag in the low byte of r6. Writes
// x, y and opacity as three floats. On a miss it returns 0 and leaves the output untouched, so
// callers must preset it.
void UiTransitionRefresh(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx), out = uint32_t(ctx.r4);
  const uint32_t anchor = LookUp(ctx, base, rec, uint32_t(ctx.r5), (ctx.r6 & 0xFF) != 0);
  if (anchor == 0) {
    ctx.r3 = 0;
    return;
  }
  StoreF32(base, out, AnchorX(base, anchor));
  StoreF32(base, out + 4, AnchorY(base, anchor));
  StoreF32(base, out + 8, AnchorOpacity(base, anchor));
  ctx.r3 = 1;
}

// As Refresh, but hands out the whole record: the output needs room for kAnchorRecordSize bytes,
// and the values keep their guest byte order.
void UiTransitionRefreshCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx), out = uint32_t(ctx.r4);
  const uint32_t anchor = LookUp(ctx, base, rec, uint32_t(ctx.r5), (ctx.r6 & 0xFF) != 0);
  if (anchor == 0) {
    ctx.r3 = 0;
    return;
  }
  std::memmove(rex::HostPtr(base, out), rex::HostPtr(base, anchor), kAnchorRecordSize);
  ctx.r3 = 1;
}

// (transition; f1 x, f2 y, f3 height)
void UiTransitionHoldStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  const float x = float(ctx.f1), y = float(ctx.f2), height = float(ctx.f3);
  const uint32_t companion = Load32(base, rec + ui_transition::kCompanionObject);
  // Leaving before the shown flag is set keeps the companion hidden outside the hold.
  if (rex::LoadS32(base, rec + ui_transition::kState) != ui_transition::kHolding || companion == 0) return;
  const float offset = height * F32(base, addr::kCursorFactor);
  SetObjectPosition(ctx, base, companion, x - F32(base, addr::kCursorOffset), y + offset);
  // Set before the early returns below, so a marker without a bar is still shown.
  Store8(base, rec + ui_transition::kCompanionShown, 1);
  if (CompanionStyleOf(base, rec) >= 2) return;
  // Written as a negated comparison so that NaN leaves here as well as zero and negative heights.
  if (!(height > 0.0f)) return;

  rex::GuestStackFrame frame(ctx, base, 2 * kOutFloats + graphics::quad_record::kSize);
  const uint32_t left = frame.Local(), right = left + kOutFloats, quad = right + kOutFloats;
  // Refresh writes nothing when an anchor is missing; with both missing the zeros give a bar of
  // width 0 rather than stack leftovers.
  rex::FillGuest(base, left, 0, 2 * kOutFloats);
  rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {rec, left, kBarLeftAnchor, 0});
  rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {rec, right, kBarRightAnchor, 0});
  const float lx = F32(base, left), rx = F32(base, right);
  StoreF32(base, quad + graphics::quad_record::kX, lx);
  StoreF32(base, quad + graphics::quad_record::kY, y);
  // Anchors at x 100 and 340, for example, give a bar 240 wide starting at 100.
  StoreF32(base, quad + graphics::quad_record::kWidth, rx - lx);
  StoreF32(base, quad + graphics::quad_record::kHeight, height + F32(base, addr::kBarMargin));
  Store32(base, quad + graphics::quad_record::kBlendMode, 0);
  // The fixed address holds a pointer to the colour, so there are two loads; a null pointer gives
  // colour 0.
  const uint32_t colour = Load32(base, addr::kHighlightColourPointer);
  Store32(base, quad + graphics::quad_record::kColour, colour ? Load32(base, colour) : 0);
  Store32(base, quad + graphics::quad_record::kSpace, kCodeWord);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddQuad,
                 {quad, Load32(base, rec + ui_transition::kDrawLayer), 0, 0xFFFFFFFFu});
}

// (transition, phase 0 intro, 1 hold, 2 outro)
void UiTransitionStartPhase(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = Rec(ctx);
  // The unsigned remainder keeps the index inside the table, for example 4 picks row 1. The intro
  // test below uses the unreduced value.
  const Phase& phase = kPhases[uint32_t(ctx.r4) % 3];
  const bool intro = int32_t(ctx.r4) == ui_transition::kPhaseIntro;
  // Only the panel is replaced on each phase; the companion lives on from the intro to the Reset.
  if (const uint32_t main = Load32(base, rec + ui_transition::kMainObject))
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {main});
  const int32_t kind = rex::LoadS32(base, rec + ui_transition::kKind), layer = rex::LoadS32(base, rec + ui_transition::kDrawLayer);

  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, Load32(base, KindRow(kind) + transition_kind::kAssetKey));
  Store32(base, desc + assets::id_desc::kElementKey, Load32(base, KindRow(kind) + transition_kind::kSequence));
  Store32(base, desc + assets::id_desc::kStartMarker, uint32_t(phase.start_label));
  Store32(base, desc + assets::id_desc::kEndMarker, uint32_t(phase.end_label));
  Store32(base, desc + assets::id_desc::kFlags, phase.flags);
  Store32(base, desc + assets::id_desc::kQueueSlot, uint32_t(layer - 1));
  Store32(base, desc + assets::id_desc::kSpace, kCodeWord);
  StoreF32(base, desc + assets::id_desc::kSpeed, F32(base, rec + ui_transition::kSpeed));
  const uint32_t main = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc}));
  Store32(base, rec + ui_transition::kMainObject, main);
  SetObjectPosition(ctx, base, main, F32(base, rec + ui_transition::kX), F32(base, rec + ui_transition::kY));

  const int32_t style = rex::LoadS32(base, KindRow(kind) + transition_kind::kCompanionStyle);
  // A companion is made once per transition, with the intro.
  if (intro && style >= 0) {
    if (const uint32_t old = Load32(base, rec + ui_transition::kCompanionObject))
      rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {old});
    // Styles above 3 use the last row.
    const CompanionStyle& s = kCompanionStyles[style > 3 ? 3 : style];
    const float scale = s.narrow ? F32(base, addr::kNarrowCompanionScale) : 1.0f;
    // The panel's descriptor is reused, so what must differ is overwritten here: the intro labels,
    // flags, slot and speed would otherwise carry over. The space setting is kept.
    Store32(base, desc + assets::id_desc::kKey, kAnchorAsset);
    Store32(base, desc + assets::id_desc::kElementKey, uint32_t(s.sequence));
    Store32(base, desc + assets::id_desc::kStartMarker, 0xFFFFFFFFu);
    Store32(base, desc + assets::id_desc::kEndMarker, 0xFFFFFFFFu);
    Store32(base, desc + assets::id_desc::kFlags, kLoop);
    Store32(base, desc + assets::id_desc::kQueueSlot, uint32_t(layer + 1));
    StoreF32(base, desc + assets::id_desc::kScale, scale);
    StoreF32(base, desc + assets::id_desc::kScale + 4, scale);
    StoreF32(base, desc + assets::id_desc::kScale + 8, 1.0f);
    StoreF32(base, desc + assets::id_desc::kSpeed, 1.0f);
    // The grey fills the first three colour components and the fourth stays 1, so style 2 gives 0,
    // 0, 0, 1.
    for (uint32_t c = 0; c < 3; ++c) StoreF32(base, desc + assets::id_desc::kColour + 4 * c, s.grey);
    StoreF32(base, desc + assets::id_desc::kColour + 12, 1.0f);
    const uint32_t companion = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc}));
    Store32(base, rec + ui_transition::kCompanionObject, companion);
    // Starts hidden; it appears only after HoldStep has given it a position.
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {companion, 1u});
  }
  DescFree(ctx, base, desc);
}

}  // namespace

// Binds each function to its guest address, which is how the CallGuest calls above reach
// StartPhase and Refresh.
REX_GUEST_FUNCTION(addr::kUiTransitionInit, UiTransitionInit)
REX_GUEST_FUNCTION(addr::kUiTransitionReset, UiTransitionReset)
REX_GUEST_FUNCTION(addr::kUiTransitionShow, UiTransitionShow)
REX_GUEST_FUNCTION(addr::kUiTransitionHide, UiTransitionHide)
REX_GUEST_FUNCTION(addr::kUiTransitionUpdate, UiTransitionUpdate)
REX_GUEST_FUNCTION(addr::kUiTransitionIsShown, UiTransitionIsShown)
REX_GUEST_FUNCTION(addr::kUiTransitionIsIdle, UiTransitionIsIdle)
REX_GUEST_FUNCTION(addr::kUiTransitionSetDrawOrder, UiTransitionSetDrawOrder)
REX_GUEST_FUNCTION(addr::kUiTransitionSetVisible, UiTransitionSetVisible)
REX_GUEST_FUNCTION(addr::kUiTransitionSetAuxFlag, UiTransitionSetAuxFlag)
REX_GUEST_FUNCTION(addr::kUiTransitionRefresh, UiTransitionRefresh)
REX_GUEST_FUNCTION(addr::kUiTransitionRefreshCopy, UiTransitionRefreshCopy)
REX_GUEST_FUNCTION(addr::kUiTransitionHoldStep, UiTransitionHoldStep)
REX_GUEST_FUNCTION(addr::kUiTransitionStartPhase, UiTransitionStartPhase)

}  // namespace game::shell::front
