// Player input records: their start state, the per-frame rebuild from the bound pad through the
// twelve bindings, the gear and shift codes and the analog shaping, and the start-up routines of the
// records around them.

#include <algorithm>
#include <vector>

#include "game/input/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load16;
using rex::Load32;
using rex::Store16;
using rex::Store32;
using rex::Store8;

// Action codes of a binding.
constexpr uint16_t kGearFour = 111, kGearThree = 112, kGearTwo = 113, kGearOne = 114;
constexpr uint16_t kShiftUp = 115, kShiftDown = 116;
// These codes serve directly as action numbers in the held set, while gear and shift codes are
// translated into bits first.
bool HoldsItsAction(uint16_t code) { return (code >= 2 && code <= 6) || code == 109; }

// Bits of held word 0 for gear positions 1-4 and for the shift directions.
constexpr uint64_t kGearBits[5] = {0, 0x2800, 0x3000, 0x0800, 0x1000};
// These two bits lie above the ones used by the gear patterns, so a shift cannot be mistaken for
// part of a gear.
constexpr uint64_t kShiftUpBit = 0x4000, kShiftDownBit = 0x8000;

// The argument and the result both travel in f1, and the result is rounded to single precision.
float CallFloat(PPCContext& ctx, uint8_t* base, uint32_t function, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, function);
  return float(ctx.f1);
}

// The codes of the bindings whose buttons are held, in a list from the game's allocator, ascending.
uint32_t CollectCodes(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t buttons, uint32_t& count) {
  // The list has room for every binding at two bytes each, so it cannot overflow. The caller owns
  // it and must release it with the game's operator delete.
  const uint32_t list = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {2 * binding_entry::kCount}));
  std::vector<uint16_t> codes;
  for (uint32_t i = 0; i < binding_entry::kCount; ++i) {
    const uint32_t entry = record + player_record::kBindings + binding_entry::kSize * i;
    // One shared bit is enough, so a mask with several buttons fires on any of them, and an empty
    // mask never does.
    if ((Load32(base, entry + binding_entry::kButtonMask) & buttons) != 0) codes.push_back(Load16(base, entry + binding_entry::kActionCode));
  }
  // The order matters because the caller lets later codes override earlier ones.
  std::sort(codes.begin(), codes.end());
  for (uint32_t i = 0; i < codes.size(); ++i) Store16(base, list + 2 * i, codes[i]);
  count = uint32_t(codes.size());
  return list;
}

// InputUpdatePlayer (player 0-1)
void InputUpdatePlayer(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // Only two records exist; an index past them would rebuild memory that is not a record.
  if (!IsPlayer(player)) return;
  const uint32_t record = PlayerRecord(player);
  // The old set must be read before the record is cleared below, or the pressed and released sets
  // would have nothing to compare with.
  const Actions previous = Actions::Load(base, record + player_record::kHeld);
  Actions held;
  rex::FillGuest(base, record + player_record::kAnalog, 0, 4 * kAnalogWordCount);
  // This follows the fill so that the no-pad steering value remains when no connected pad replaces
  // it.
  Store32(base, record + player_record::kSteering, uint32_t(player_record::kSteeringNoPad));
  held.Store(base, record + player_record::kHeld);

  const uint32_t forced = Load32(base, record + player_record::kForcedAction);
  // A forced action is added before the pad is examined, so it works without one. A value equal to
  // kNoForcedAction means none and a larger one is out of range.
  if (forced != kNoForcedAction) {
    if (forced > kNoForcedAction) guest::ThrowOutOfRange(ctx, base);
    held.Add(forced);
  }

  const int32_t pad = BoundPad(base, record);
  const uint32_t block = PadBlockAddress(base);
  // Without a connected pad only a forced action can be held, so whatever else was held last time
  // comes out as released.
  if (pad >= 0 && rex::Load8(base, PadRecordAt(base, pad) + pad_record::kConnected) != 0) {
    const bool wheel = PadIsWheel(base, pad);
    uint32_t buttons = Load32(base, PadRecordAt(base, pad) + pad_record::kHeld);
    if (wheel) buttons &= ~0xC0u;  // a wheel's LB and RB bind to nothing

    uint32_t gear = 0;
    int32_t shift = 0;
    uint32_t count = 0;
    const uint32_t list = CollectCodes(ctx, base, record, buttons, count);
    // Codes arrive in ascending order and the last match wins. Holding the buttons for gear four
    // (111) and gear one (114) gives gear 1, and holding both shifts gives a downshift.
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t code = Load16(base, list + 2 * i);
      if (HoldsItsAction(code)) held.Add(code);
      else if (code == kGearFour) gear = 4;
      else if (code == kGearThree) gear = 3;
      else if (code == kGearTwo) gear = 2;
      else if (code == kGearOne) gear = 1;
      else if (code == kShiftUp) shift = 1;
      else if (code == kShiftDown) shift = -1;
    }

    // This also advances the filtered steering kept in the record, so a second call in the same
    // update would move a gamepad's steering twice.
    const AnalogResult analog = ShapeAnalog(ctx, base, record, block, pad, wheel);
    if (wheel) {
      const int32_t event = int32_t(rex::CallGuest(ctx, base, addr::kWheelShiftEvent, {block, uint32_t(pad)}));
      if (event != 0) {
        // A nonzero wheel event replaces any shift from the bindings, and only the event is
        // subject to the inversion setting.
        shift = rex::Load8(base, record + player_record::kControls + control_block::kShiftInverted) != 0 ? -event : event;
      }
      const int32_t selector = int32_t(rex::CallGuest(ctx, base, addr::kWheelSelector, {block, uint32_t(pad)}));
      // Positions 1 to 4 are taken as they are, 5 becomes gear 3 and 6 becomes gear 4. Any other
      // value keeps the gear chosen by the bindings.
      if (selector > 0 && selector < 7) gear = selector <= 4 ? uint32_t(selector) : selector == 5 ? 3 : 4;
    }

    // Adding 1 moves the signed range to start at zero: -1 gives 0 and a centred 0 gives the scale
    // itself, rounded up. The pedals below are only truncated.
    const float steering = CallFloat(ctx, base, guest::kCeil,
                                     (analog.steering + 1.0f) * rex::LoadF32(base, addr::kSteeringIntScale));
    const float k2 = rex::LoadF32(base, addr::kPedalIntScale);
    Store32(base, record + player_record::kSteering, uint32_t(guest::TruncateToInt32(steering)));
    Store32(base, record + player_record::kPedalOne, uint32_t(guest::TruncateToInt32(analog.pedal_one * k2)));
    Store32(base, record + player_record::kPedalTwo, uint32_t(guest::TruncateToInt32(analog.pedal_two * k2)));

    // A gear takes precedence, so a shift found in the same update is dropped.
    if (gear != 0) held.w0 |= kGearBits[gear];
    else if (shift > 0) held.w0 |= kShiftUpBit;
    else if (shift < 0) held.w0 |= kShiftDownBit;
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {list});
  }

  // If actions 2 and 3 were held and now 3 and 4 are, then 4 is pressed, 2 is released and 3
  // appears in neither set.
  held.Store(base, record + player_record::kHeld);
  (held & ~previous).Store(base, record + player_record::kPressed);
  (previous & ~held).Store(base, record + player_record::kReleased);
}

// InputFrameUpdate ()
void InputFrameUpdate(PPCContext& ctx, uint8_t* base) {
  // Polling must come first, because both player updates read the pad records it refreshes.
  rex::CallGuest(ctx, base, addr::kPadPollAll, {PadBlockAddress(base)});
  rex::CallGuest(ctx, base, addr::kInputUpdatePlayer, {0});
  rex::CallGuest(ctx, base, addr::kInputUpdatePlayer, {1});
}

// InputPlayersReset ()
void InputPlayersReset(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kForceFeedbackEventsCreate, {PadBlockAddress(base)});
  for (uint32_t p = 0; p < kPlayerCount; ++p) Store8(base, addr::kPlayerEnable + p, 1);
  for (uint32_t p = 0; p < kPlayerCount; ++p) {
    const uint32_t record = PlayerRecord(p);
    Store32(base, record + player_record::kPreset, 0);
    // Each player starts on the pad of the same number; InputBindPadsToPlayers can change this
    // later.
    Store32(base, record + player_record::kPad, p);
    Store32(base, record + player_record::kBlockSelector, p);
    Store32(base, record + player_record::kForcedAction, kNoForcedAction);
    rex::CallGuest(ctx, base, addr::kOptionsControlDefaults, {record + player_record::kControls});
    rex::StoreF32(base, record + player_record::kFilteredSteering, 0.0f);
    // Whole entries are copied here, button masks included. PadApplyControlConfig later replaces
    // only action codes, so the masks set here stay in force.
    for (uint32_t i = 0; i < binding_entry::kSize * binding_entry::kCount; i += 4) {
      Store32(base, record + player_record::kBindings + i, Load32(base, addr::kControlPresetTable + i));
    }
  }
}

// ActionSetAnd (out, a, b)
void ActionSetAnd(PPCContext& ctx, uint8_t* base) {
  // Both sets are loaded before the result is stored, so the output may be the same address as
  // either input.
  const Actions a = Actions::Load(base, uint32_t(ctx.r4)), b = Actions::Load(base, uint32_t(ctx.r5));
  (a & b).Store(base, uint32_t(ctx.r3));
}

// InputHeaderInit (header)
void InputHeaderInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t header = uint32_t(ctx.r3);
  Store32(base, header + input_header::kWordA, 0);
  Store32(base, header + input_header::kWordB, 0);
  Store32(base, header + input_header::kWordC, 0xFFFFFFFFu);
  Store32(base, header + input_header::kWordD, 0xFFFFFFFFu);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kInputUpdatePlayer, InputUpdatePlayer)
REX_GUEST_FUNCTION(addr::kInputFrameUpdate, InputFrameUpdate)
REX_GUEST_FUNCTION(addr::kInputPlayersReset, InputPlayersReset)
REX_GUEST_FUNCTION(addr::kActionSetAnd, ActionSetAnd)
REX_GUEST_FUNCTION(addr::kInputHeaderInit, InputHeaderInit)

}  // namespace game::input
