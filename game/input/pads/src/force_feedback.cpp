// Wheel force feedback: a per-port state machine over the input library's asynchronous requests
// (reset, effect upload, effect switch, gain), and the events of the request blocks.

#include <algorithm>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "guest/imports.h"
#include "guest/input.h"
#include "guest/numeric.h"
#include "pads_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load32;
using rex::Load8;
using rex::LoadF32;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// Moves each wheel from reset through effect upload to a ready state, where level changes and
// effect set switches go out. Block A carries the reset, upload and switch, one at a time, and the
// record's outstanding byte tells that one of them is under way; block B carries the gain alone.
// ForceFeedbackUpdate advances the state on later calls, and SendChanges acts only in the ready
// state. A failed block A request, or a gain request that does not start as pending, leads back to
// the reset state. The events must be created before updates, since PrepareBlock copies their
// handles into the blocks.
constexpr uint32_t kPending = guest::input::kErrorIoPending;
constexpr uint32_t kCapsDeviceWord = 8, kCapsDeviceBit = 0x4;
constexpr uint32_t kCapsEffectWord = 12, kCapsEffectBit = 0x1;
constexpr int32_t kMaxGain = 31;

// A block counts as busy while its status word holds the pending code; PrepareBlock zeroes that
// word, so ask before preparing.
bool Pending(const uint8_t* base, uint32_t request_block) {
  return Load32(base, request_block + guest::input::request_block::kStatus) == kPending;
}

// Clears a request block and names its event in it, before a request starts on it.
void PrepareBlock(uint8_t* base, uint32_t request_block, uint32_t event) {
  // The clear also wipes the event field, so the handle has to be written after it.
  rex::FillGuest(base, request_block, 0, guest::input::request_block::kSize);
  Store32(base, request_block + guest::input::request_block::kEvent, event);
}

// Host copy of one 12-byte set entry: a run of count effects in the effect table, starting at
// index first.
struct EffectSet {
  uint32_t first;
  int32_t count;
  uint8_t flag;
};

// Sets outside 0-7 count as 7, none.
uint32_t BoundSet(uint32_t set) { return set > force_effect_set::kNone ? force_effect_set::kNone : set; }

EffectSet ReadSet(const uint8_t* base, uint32_t set) {
  const uint32_t entry = addr::kForceEffectSets + force_effect_set::kEntrySize * set;
  return {Load32(base, entry + force_effect_set::kFirst), int32_t(Load32(base, entry + force_effect_set::kCount)),
          Load8(base, entry + force_effect_set::kFlag)};
}

// Appends {identifier, operation} pairs of a set's effects while the list has room. An effect index
// outside the table is skipped.
void AddPairs(uint8_t* base, uint32_t list, uint32_t& pairs, const EffectSet& set, uint32_t operation) {
  // The count is signed, so a negative one adds nothing, and a large one is cut to the table's six
  // effects.
  const int32_t count = std::min<int32_t>(set.count, int32_t(force_effect::kCount));
  for (int32_t i = 0; i < count && pairs < force_effect_set::kMaxPairs; ++i) {
    // The 64-bit sum cannot wrap: a first index of 0xFFFFFFFF plus 1 stays outside the table
    // instead of becoming effect 0.
    const uint64_t index = uint64_t(set.first) + uint64_t(i);
    if (index >= force_effect::kCount) continue;
    const uint32_t id = Load32(base, addr::kForceEffectTable + force_effect::kRecordSize * uint32_t(index));
    Store32(base, list + 8 * pairs, id);
    Store32(base, list + 8 * pairs + 4, operation);
    ++pairs;
  }
}

uint32_t GainOf(float level, float scale, float factor) {
  // The product is truncated, then held to 0-31: 15.9 gives 15, 40 gives 31 and a negative product
  // gives 0.
  const float product = (level * scale) * factor;
  return uint32_t(std::clamp(guest::TruncateToInt32(product), 0, kMaxGain));
}

// Ready: send a changed force level and a requested effect set.
void SendChanges(PPCContext& ctx, uint8_t* base, uint32_t port, uint32_t r, uint32_t list) {
  const uint32_t requested = BoundSet(Load32(base, r + wheel_record::kRequestedSet));
  const uint32_t current = BoundSet(Load32(base, r + wheel_record::kCurrentSet));
  const float level = LoadF32(base, r + wheel_record::kLevel);
  // Nothing to do without a requested set and with the level equal to the one last sent, so an
  // idle wheel costs no requests.
  if (requested == force_effect_set::kNone && level == LoadF32(base, r + wheel_record::kLevelSent)) return;

  const uint32_t b = r + wheel_record::kBlockB;
  // While an earlier gain request is still under way the level is left unsent. kLevelSent then
  // keeps its old value, so a later ready step sees the difference and tries again.
  if (!Pending(base, b)) {
    PrepareBlock(base, b, Load32(base, r + wheel_record::kEventB));
    StoreF32(base, r + wheel_record::kLevelSent, level);
    const uint32_t gain = GainOf(level, LoadF32(base, r + wheel_record::kForceScale), LoadF32(base, addr::kForceGainScale));
    if (rex::CallGuest(ctx, base, guest::kForceFeedbackSetGain, {port, gain, b}) != kPending) {
      Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
      return;
    }
  }
  if (requested != force_effect_set::kNone) {
    const EffectSet from = ReadSet(base, current), to = ReadSet(base, requested);
    uint32_t pairs = 0;
    // Stops go in before starts and both share the five places: three stops and three starts leave
    // out the last start.
    AddPairs(base, list, pairs, from, guest::input::kForceOperationStop);
    AddPairs(base, list, pairs, to, guest::input::kForceOperationStart);
    // A set with flag 0 gives mode 1. With the flag set, a set that has effects gives 2 and an
    // empty one gives 3.
    const uint32_t mode = to.flag == 0 ? 1 : to.count > 0 ? 2 : 3;
    const uint32_t a = r + wheel_record::kBlockA;
    PrepareBlock(base, a, Load32(base, r + wheel_record::kEventA));
    if (rex::CallGuest(ctx, base, guest::kForceFeedbackPlayEffects, {port, list, pairs, mode, a}) == kPending) {
      // State and outstanding byte change together; the next update then checks block A before it
      // sends anything more.
      Store32(base, r + wheel_record::kForceState, force_state::kSwitchPending);
      Store8(base, r + wheel_record::kOutstanding, 1);
    } else {
      Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
    }
  }
  Store32(base, r + wheel_record::kCurrentSet, requested);
  // The request is used up here, so the same switch is not sent again on the next step.
  Store32(base, r + wheel_record::kRequestedSet, force_effect_set::kNone);
}

// ForceFeedbackUpdate (device base, port): one step of the port's state machine. Requests are never
// waited on: a step only looks at block A's status.
void ForceFeedbackUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t devices = uint32_t(ctx.r3), port = uint32_t(ctx.r4);
  // The port indexes the wheel records, so a port above 3 must leave before any address is formed
  // from it.
  if (port >= kPortCount) return;
  const uint32_t r = WheelRecordOf(devices, port);
  const uint32_t a = r + wheel_record::kBlockA;
  // One frame holds the capabilities and, behind them, the pair list of 8 * 5 = 40 bytes.
  rex::GuestStackFrame frame(ctx, base, guest::input::kForceCapabilitiesSize + 8 * force_effect_set::kMaxPairs);
  const uint32_t caps = frame.Local(), list = frame.Local(guest::input::kForceCapabilitiesSize);

  // Checked on each call, and the two words are read only if the call succeeded. A device that is
  // gone or lacks either bit falls back to the reset state, so it starts from the beginning when
  // it returns.
  if (rex::CallGuest(ctx, base, guest::kForceFeedbackGetCaps, {port, caps}) != 0 ||
      (Load32(base, caps + kCapsDeviceWord) & kCapsDeviceBit) == 0 ||
      (Load32(base, caps + kCapsEffectWord) & kCapsEffectBit) == 0) {
    Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
    return;
  }
  // The overlay holds the machine where it is. The check comes after the capabilities, so a lost
  // device is still noted while the overlay shows.
  if (SystemOverlayShowing(base)) return;

  uint32_t state = Load32(base, r + wheel_record::kForceState);
  // Tested before the outstanding byte, so a byte left at 1 by an abandoned request has no effect
  // here.
  if (state == force_state::kResetNeeded) {
    if (Pending(base, a)) rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {a});
    if (Pending(base, r + wheel_record::kBlockB)) rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {r + wheel_record::kBlockB});
    Store32(base, r + wheel_record::kCurrentSet, force_effect_set::kNone);
    // Set 0 is queued here, so the first ready step after the upload switches to it.
    Store32(base, r + wheel_record::kRequestedSet, 0);
    PrepareBlock(base, a, Load32(base, r + wheel_record::kEventA));
    // If the reset does not start as pending, the state stays at reset needed and the next update
    // tries again.
    if (rex::CallGuest(ctx, base, guest::kForceFeedbackReset, {port, a}) == kPending) {
      Store32(base, r + wheel_record::kForceState, force_state::kResetPending);
      Store8(base, r + wheel_record::kOutstanding, 1);
    }
    return;
  }

  // A finished request moves the state on, and the same call then acts on the new state: a
  // completed reset sends the upload at once, and a completed upload goes straight to SendChanges.
  if (Load8(base, r + wheel_record::kOutstanding) == 1) {
    if (Pending(base, a)) return;
    const uint32_t error = uint32_t(rex::CallGuest(ctx, base, guest::kOverlappedExtendedError, {a}));
    Store8(base, r + wheel_record::kOutstanding, 0);
    if (error != 0) {
      state = force_state::kResetNeeded;
    } else if (state == force_state::kResetPending) {
      state = force_state::kUploading;
    } else if (state == force_state::kUploading || state == force_state::kSwitchPending) {
      state = force_state::kReady;
    } else {
      state = force_state::kResetNeeded;
    }
    Store32(base, r + wheel_record::kForceState, state);
    if (state == force_state::kResetNeeded) return;
  }

  // Reached only with no request outstanding, so the upload has yet to be sent. The state stays at
  // uploading, and the outstanding byte tells sent from unsent.
  if (state == force_state::kUploading) {
    PrepareBlock(base, a, Load32(base, r + wheel_record::kEventA));
    const uint32_t effects = addr::kForceEffectTable;
    if (rex::CallGuest(ctx, base, guest::kForceFeedbackDefineEffects, {port, effects, force_effect::kCount, a}) ==
        kPending) {
      Store8(base, r + wheel_record::kOutstanding, 1);
    } else {
      Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
    }
  } else if (state == force_state::kReady) {
    SendChanges(ctx, base, port, r, list);
  } else {
    // A pending state with nothing outstanding, or an unknown value, cannot move on by itself and
    // starts over with a reset.
    Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
  }
}

// ForceFeedbackEventsCreate (block) -> 1: two events per wheel record, named in its request blocks.
void ForceFeedbackEventsCreate(PPCContext& ctx, uint8_t* base) {
  // Takes the whole pad block, unlike ForceFeedbackUpdate, which is given the device base at +360.
  const uint32_t devices = uint32_t(ctx.r3) + pad_block::kWheels;
  for (uint32_t port = 0; port < kPortCount; ++port) {
    const uint32_t r = WheelRecordOf(devices, port);
    const uint32_t event_a = uint32_t(rex::CallGuest(ctx, base, guest::kCreateEventObject, {0, 0, 0, 0}));
    Store32(base, r + wheel_record::kEventA, event_a);
    const uint32_t event_b = uint32_t(rex::CallGuest(ctx, base, guest::kCreateEventObject, {0, 0, 0, 0}));
    Store32(base, r + wheel_record::kEventB, event_b);
    PrepareBlock(base, r + wheel_record::kBlockA, event_a);
    PrepareBlock(base, r + wheel_record::kBlockB, event_b);
  }
  ctx.r3 = 1;
}

// ForceFeedbackEventsClose (block) -> 1
void ForceFeedbackEventsClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t devices = uint32_t(ctx.r3) + pad_block::kWheels;
  for (uint32_t port = 0; port < kPortCount; ++port) {
    const uint32_t r = WheelRecordOf(devices, port);
    for (uint32_t field : {wheel_record::kEventA, wheel_record::kEventB}) {
      // A zero handle is skipped and a closed one is zeroed, so a second call closes nothing
      // twice.
      if (const uint32_t event = Load32(base, r + field)) {
        rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {event});
        Store32(base, r + field, 0);
      }
    }
  }
  ctx.r3 = 1;
}

}  // namespace

// Ties each function to its guest address; PadPollAll reaches the update through that address.
REX_GUEST_FUNCTION(addr::kForceFeedbackUpdate, ForceFeedbackUpdate)
REX_GUEST_FUNCTION(addr::kForceFeedbackEventsCreate, ForceFeedbackEventsCreate)
REX_GUEST_FUNCTION(addr::kForceFeedbackEventsClose, ForceFeedbackEventsClose)

}  // namespace game::input
