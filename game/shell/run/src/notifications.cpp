// Notifications of the emulated run (mode 3): a ring of six sprites that stack upwards, the
// triggers that watch the emulated work RAM once per hook call, the per-run reset and the amount
// queries of the emulated program's hooks.
#include <algorithm>
#include <cstring>

#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/function_table.h"
#include "run_internal.h"

namespace game::shell::run {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Ring entry k is shown by sprite slot 202 + k, which is also how hud.cpp finds the entry that
// belongs to a sprite.
constexpr uint32_t kFirstRingSlot = 202;
constexpr uint32_t kShownBit = 0x200000;
constexpr uint32_t kPlayOnceFlags = 0x20000, kRingLayer = 6;
constexpr uint32_t kMaxRequired = burst_record::kSampleCount - 1;  // the shift writes sample number `count`

// The first guest argument. It has to be taken before any guest call, as calls pass their own
// arguments and results through r3.
uint32_t Arg(PPCContext& ctx) { return uint32_t(ctx.r3); }

// ---- Showing a notification ----

void PlaceSlot(PPCContext& ctx, uint8_t* base, uint32_t slot, float x, float y) {
  // The position is passed by address as three floats, x, y and a z of 0.
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t p = frame.Local();
  rex::StoreF32(base, p, x);
  rex::StoreF32(base, p + 4, y);
  rex::StoreF32(base, p + 8, 0.0f);
  rex::CallGuest(ctx, base, res::kSpriteSlotSetPos, {slot, p});
}

// An empty slot has id 0 and is not asked whether it has finished.
bool SlotLive(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return uint32_t(rex::CallGuest(ctx, base, res::kSpriteSlotGetId, {slot})) != 0 &&
         (rex::CallGuest(ctx, base, res::kSpriteSlotIsFinished, {slot}) & 0xFF) == 0;
}

// (index): indexes outside 0-16 are ignored, negative ones included.
void EmuSpriteShow(PPCContext& ctx, uint8_t* base) {
  const int32_t index = int32_t(ctx.r3);
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3 || index < 0 ||
      index >= int32_t(notify_state::kNotificationCount))
    return;
  const uint32_t record = RunRecord(ctx, base);
  // Read, changed and written back as one 4-byte word, so the other flags in it survive.
  EmuWrite(ctx, base, record + emu_run_record::kFlagsWord, EmuRead(ctx, base, record + emu_run_record::kFlagsWord, 4) | kShownBit, 4);

  // Clamped so that a stored position outside the ring can't index past it: 9 becomes 5 and -1
  // becomes 0.
  const int32_t k = std::clamp(rex::LoadS32(base, kNotify + notify_state::kRingPosition), 0, int32_t(notify_state::kRingSize) - 1);
  Store32(base, kNotify + notify_state::kRing + 4 * uint32_t(k), uint32_t(index));
  // Amounts are kept as 64 times the table entry: an entry of 5 is stored as 320.
  // EmuAmountClassValue relies on this scale.
  const uint32_t amount = Load32(base, addr::kEmuAmountTable + 4 * uint32_t(index)) << 6;
  Store32(base, kNotify + notify_state::kLastAmount, amount);
  Store32(base, kNotify + notify_state::kAmountTotal, Load32(base, kNotify + notify_state::kAmountTotal) + amount);

  const uint32_t slot = kFirstRingSlot + uint32_t(k);
  // Once the ring has gone round, this slot may still show the notification of six calls ago; the
  // reset ends that one before the slot is used again.
  rex::CallGuest(ctx, base, res::kSpriteSlotReset, {slot});
  rex::CallGuest(ctx, base, res::kSpriteSlotShow, {slot, kPlayOnceFlags, kRingLayer, 0});
  // The newest notification takes the base point, and the older ones are placed relative to it
  // below.
  const float x = rex::LoadF32(base, kNotify + notify_state::kBasePoint);
  float y = rex::LoadF32(base, kNotify + notify_state::kBasePoint + 4);
  PlaceSlot(ctx, base, slot, x, y);

  // Every older live notification moves one step further up; finished or empty ones take no step.
  const float step = rex::LoadF32(base, kNotify + notify_state::kStackStep);
  // Goes back from newest to oldest over the five other entries; for k = 1 that is 0, 5, 4, 3, 2.
  // The slot just shown is never visited.
  int32_t j = k - 1;
  for (uint32_t n = 0; n < notify_state::kRingSize - 1; ++n, --j) {
    if (j < 0) j = int32_t(notify_state::kRingSize) - 1;
    const uint32_t older = kFirstRingSlot + uint32_t(j);
    if (SlotLive(ctx, base, older)) {
      // y falls only for live slots, so the stack closes up without gaps. With a base y of 300 and
      // a step of 20, the first live one goes to 280 and the next to 260.
      y -= step;
      PlaceSlot(ctx, base, older, x, y);
    }
  }
  // Points at the entry the next notification will take: 5 is followed by 0.
  Store32(base, kNotify + notify_state::kRingPosition, k + 1 > int32_t(notify_state::kRingSize) - 1 ? 0 : uint32_t(k + 1));
}

// ---- Count triggers ----

void CountTriggerStep(PPCContext& ctx, uint8_t* base, uint32_t trigger) {
  // Leaves the counter as it is, so suppression pauses a count rather than restarting it.
  if (Suppressed(ctx, base)) return;
  if ((rex::CallVirtual(ctx, base, trigger, count_trigger::kSlotCondition) & 0xFF) == 0) {
    // The condition has to hold in consecutive counted steps; a single miss starts the count from
    // zero.
    Store32(base, trigger + count_trigger::kCounter, 0);
    return;
  }
  const uint32_t counter = Load32(base, trigger + count_trigger::kCounter) + 1;
  Store32(base, trigger + count_trigger::kCounter, counter);
  // Compared after the increment, so a required count of 128 is met on the 128th step.
  if (counter >= uint32_t(rex::CallVirtual(ctx, base, trigger, count_trigger::kSlotRequired))) {
    rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {Load32(base, trigger + count_trigger::kIndex)});
    // Starting over lets a lasting condition report repeatedly: with 128 required, at steps 128,
    // 256 and so on.
    Store32(base, trigger + count_trigger::kCounter, 0);
  }
}
// Guest-callable form of the step. The wrappers further down follow the same pattern: they take
// the object from r3, while EmuNotifyTriggersStep calls the inner functions directly with known
// addresses.
void EmuCountTriggerStep(PPCContext& ctx, uint8_t* base) { CountTriggerStep(ctx, base, Arg(ctx)); }

// Bit 0 of the second argument decides whether the memory is released as well; the object's
// address is returned in both cases.
void EmuCountTriggerDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t trigger = Arg(ctx), flags = uint32_t(ctx.r4);
  Store32(base, trigger + count_trigger::kVtable, addr::kEmuCountTriggerBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {trigger});
  ctx.r3 = trigger;
}

uint32_t Flags1BC(PPCContext& ctx, uint8_t* base) { return RunField(ctx, base, emu_run_record::kFlags1BC, 2); }
// The conditions test the run value first, so the emulated flags are read only once it is high
// enough. The answer is 0 or 1 in r3, of which CountTriggerStep looks at the low byte.
void EmuCondValue100Bit5Clear(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = RunValue(ctx, base) >= 100 && (Flags1BC(ctx, base) & 0x20) == 0;
}
void EmuCondValue100WordZero(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = RunValue(ctx, base) >= 100 && RunField(ctx, base, emu_run_record::kWordB4, 4) == 0;
}
void EmuCondValue290(PPCContext& ctx, uint8_t* base) { ctx.r3 = RunValue(ctx, base) >= 290; }
void EmuCondValue200Bit8Set(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = RunValue(ctx, base) >= 200 && (Flags1BC(ctx, base) & 0x100) != 0;
}
// The counts are numbers of steps, not times; how long they last depends on how often the step
// hook is called.
void EmuTriggerCount960(PPCContext& ctx, uint8_t*) { ctx.r3 = 960; }
void EmuTriggerCount512(PPCContext& ctx, uint8_t*) { ctx.r3 = 512; }
void EmuTriggerCount640(PPCContext& ctx, uint8_t*) { ctx.r3 = 640; }
void EmuTriggerCount128(PPCContext& ctx, uint8_t*) { ctx.r3 = 128; }

// ---- Magnitude trigger: starts at |M| >= 0x1000 with B set, reports once, ends below 0x400 ----

void MagnitudeTriggerStep(PPCContext& ctx, uint8_t* base, uint32_t state_word) {
  const uint32_t b = RunField(ctx, base, emu_run_record::kByteB, 1);
  // The field is a signed 16-bit value, widened before the sign is dropped: 0xF000 is -4096 and
  // gives 0x1000, just enough to start. Widening also lets -32768 become 32768.
  const int32_t m = int16_t(RunField(ctx, base, emu_run_record::kMagnitude, 2));
  const uint32_t a = uint32_t(m < 0 ? -m : m);
  uint32_t state = Load32(base, state_word);
  if (state == 0) {
    if (b != 0 && a >= 0x1000) Store32(base, state_word, 1);
    // The run value is first looked at on the step after the start.
    return;
  }
  if (state == 1) {
    const uint32_t v = RunValue(ctx, base);
    // 280 and above shows notification 7, 150 to 279 shows 6. Below 150 the state stays 1, so a
    // later step can still report if the value rises before the magnitude drops.
    const int32_t shown = v >= 0x118 ? 7 : v >= 0x96 ? 6 : -1;
    if (shown >= 0) {
      rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {uint32_t(shown)});
      state = 2;
      Store32(base, state_word, state);
    }
  }
  // Tested after the report, so one step can both report and end. Between 0x400 and 0x1000 nothing
  // starts or ends, which keeps a magnitude wavering around the start limit from reporting again
  // and again.
  if (b == 0 || a < 0x400) Store32(base, state_word, 0);
}
void EmuMagnitudeTriggerStep(PPCContext& ctx, uint8_t* base) { MagnitudeTriggerStep(ctx, base, Arg(ctx)); }

// ---- Key table: entries keyed by the progress counter ----

uint32_t Variant(PPCContext& ctx, uint8_t* base) {
  return uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuStateByte501460)) & 0xFF;
}

// The variant's entries; the table holds nine, so a longer list of the game data is cut there.
void KeyTableLoad(PPCContext&, uint8_t* base, uint32_t table, uint32_t variant) {
  // `variant` must name an existing header; KeyTableReset tests for this before it calls.
  const uint32_t header = addr::kEmuKeyTableHeaders + variant * key_table::kHeaderSize;
  const uint32_t count = std::min(Load32(base, header + key_table::kHeaderCount), key_table::kCapacity);
  const uint32_t entries = Load32(base, header + key_table::kHeaderEntries);
  Store32(base, table + key_table::kCount, count);
  // The bytes are copied unchanged because source and table are both in guest byte order, which
  // the guest loads expect.
  if (count != 0) std::memmove(rex::HostPtr(base, table + key_table::kEntries), rex::HostPtr(base, entries), count * key_table::kEntrySize);
}
void EmuKeyTableLoad(PPCContext& ctx, uint8_t* base) { KeyTableLoad(ctx, base, Arg(ctx), uint32_t(ctx.r4)); }

void KeyTableReset(PPCContext& ctx, uint8_t* base, uint32_t table) {
  const uint32_t variant = Variant(ctx, base);
  // An unknown variant gets an empty table, so no key ever matches.
  if (variant < 3) KeyTableLoad(ctx, base, table, variant);
  else Store32(base, table + key_table::kCount, 0);
  // No key counts as seen yet, so the next KeyTriggerStep takes the current progress as a change
  // and looks it up.
  rex::Store16(base, table + key_table::kLastKey, key_table::kNoKey);
}
void EmuKeyTableReset(PPCContext& ctx, uint8_t* base) { KeyTableReset(ctx, base, Arg(ctx)); }

void KeyTableCheck(PPCContext& ctx, uint8_t* base, uint32_t table, uint16_t key) {
  // The count is read back from guest memory, so it is limited to the capacity here too.
  const uint32_t count = std::min(Load32(base, table + key_table::kCount), key_table::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = table + key_table::kEntries + i * key_table::kEntrySize;
    // The first entry with this key decides; the search ends there even if the run value is too
    // low for it.
    if (rex::Load16(base, entry) != key) continue;
    if (RunValue(ctx, base) >= Load32(base, entry + key_table::kEntryValue))
      rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {2});
    return;
  }
}
void EmuKeyTableCheck(PPCContext& ctx, uint8_t* base) { KeyTableCheck(ctx, base, Arg(ctx), uint16_t(ctx.r4)); }

void KeyTriggerStep(PPCContext& ctx, uint8_t* base, uint32_t table) {
  // Keys are 16 bits wide, so only the low half of the progress counter takes part.
  const uint16_t c = uint16_t(Progress(ctx, base));
  if (c == rex::Load16(base, table + key_table::kLastKey)) return;
  // Stored before the check, so each progress value is tried once. If the run value is too low at
  // that moment, the entry isn't tried again until progress changes and comes back.
  rex::Store16(base, table + key_table::kLastKey, c);
  KeyTableCheck(ctx, base, table, c);
}
void EmuKeyTriggerStep(PPCContext& ctx, uint8_t* base) { KeyTriggerStep(ctx, base, Arg(ctx)); }

// ---- Marker: armed at progress t by the marker flags, shown at t + 1 ----

void MarkTriggerStep(PPCContext& ctx, uint8_t* base, uint32_t marker) {
  // The progress t for variants 0, 1 and 2. For variant 0 the marker is armed at 5 and shown at 6.
  static constexpr uint32_t kMarkAt[3] = {5, 136, 479};
  const uint32_t variant = Variant(ctx, base);
  const uint32_t c = Progress(ctx, base);
  // The marker is two adjacent bytes, armed and then pending, so the pending byte in the
  // notification state must directly follow the armed one.
  const uint32_t armed = marker, pending = marker + 1;
  // Variants past the table have no marker point; only progress 0 disarms there.
  const bool known = variant < 3;
  const uint32_t t = known ? kMarkAt[variant] : 0;
  if (known && c == t) {
    // Either of the two bits is enough, and it need be set in only one of the steps taken at
    // progress t.
    if ((RunField(ctx, base, emu_run_record::kMarkerFlags, 2) & 0xC0) != 0) Store8(base, armed, 1);
  } else if (known && c == t + 1) {
    if (Load8(base, armed) != 0 && Load8(base, pending) != 0 && !Suppressed(ctx, base)) {
      rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {11});
      // Pending goes to 1 again in EmuRunFlagsClear and EmuRunNotifyReset; until then the marker
      // is not shown a second time.
      Store8(base, pending, 0);
    }
    // Disarmed on the first step at t + 1 whether or not it was shown, so a marker suppressed on
    // that step is dropped, not delayed.
    Store8(base, armed, 0);
  } else if (c == 0) {
    Store8(base, armed, 0);
  }
}
void EmuMarkTriggerStep(PPCContext& ctx, uint8_t* base) { MarkTriggerStep(ctx, base, Arg(ctx)); }

// ---- Burst detector: `required` clock samples within 320 of now ----

// The shift writes sample number `count`, so a count past four is held at four.
void BurstPush(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t samples = record + burst_record::kSamples;
  uint32_t count = std::min(Load32(base, record + burst_record::kCount), kMaxRequired);
  // Runs from the back so no sample is overwritten before it has moved; the newest always ends up
  // at index 0.
  for (uint32_t i = count; i > 0; --i) Store32(base, samples + 4 * i, Load32(base, samples + 4 * (i - 1)));
  // The count stops at the required number. With 3 required, a fourth push keeps the count at 3
  // and the oldest sample no longer counts.
  if (count < std::min(Load32(base, record + burst_record::kRequired), kMaxRequired + 1)) ++count;
  Store32(base, record + burst_record::kCount, count);
  Store32(base, samples, EmuRead(ctx, base, kEmuClockWord, 4));
}
void EmuBurstPush(PPCContext& ctx, uint8_t* base) { BurstPush(ctx, base, Arg(ctx)); }

uint32_t BurstCountRecent(PPCContext& ctx, uint8_t* base, uint32_t record) {
  // A sample counts while it is at most 320 above the present clock, which suits a clock that runs
  // down. With the clock at 1000, a sample of 1300 counts and one of 1321 does not; counting stops
  // at the first that fails.
  const uint32_t limit = EmuRead(ctx, base, kEmuClockWord, 4) + 320;
  const uint32_t count = std::min(Load32(base, record + burst_record::kCount), burst_record::kSampleCount);
  uint32_t n = 0;
  while (n < count && Load32(base, record + burst_record::kSamples + 4 * n) <= limit) ++n;
  return n;
}
void EmuBurstCountRecent(PPCContext& ctx, uint8_t* base) { ctx.r3 = BurstCountRecent(ctx, base, Arg(ctx)); }

void BurstTriggerStep(PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (Load8(base, record + burst_record::kPending) == 0) return;
  // The mark is a flag, not a number: several marks between two steps add a single sample.
  Store8(base, record + burst_record::kPending, 0);
  // The push comes first so that the present event is part of the count.
  BurstPush(ctx, base, record);
  if (BurstCountRecent(ctx, base, record) >= Load32(base, record + burst_record::kRequired)) {
    rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {9});
    // Emptying the list makes the next report need a full set of new samples.
    Store32(base, record + burst_record::kCount, 0);
  }
}
void EmuBurstTriggerStep(PPCContext& ctx, uint8_t* base) { BurstTriggerStep(ctx, base, Arg(ctx)); }

void EmuBurstMarkPending(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) == 3 && !Suppressed(ctx, base))
    Store8(base, kNotify + notify_state::kBurst + burst_record::kPending, 1);
}

// ---- The hooks' entry points ----

void EmuNotifyTriggersStep(PPCContext& ctx, uint8_t* base) {
  // The phase test has to answer exactly 1; any other byte skips every trigger for this call, and
  // counters and states stay as they are.
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3 ||
      (rex::CallGuest(ctx, base, bridges::addr::kBridgeTestPhase21Or22) & 0xFF) != 1)
    return;
  // Several triggers may fire in one call. Each takes the base point and pushes earlier ones up,
  // so the last to fire in this order ends up lowest.
  for (uint32_t k = 0; k < addr::kEmuCountTriggerCount; ++k)
    CountTriggerStep(ctx, base, addr::kEmuCountTriggers + k * count_trigger::kSize);
  MagnitudeTriggerStep(ctx, base, kNotify + notify_state::kMagnitudeState);
  KeyTriggerStep(ctx, base, kNotify + notify_state::kKeyTable);
  MarkTriggerStep(ctx, base, kNotify + notify_state::kMarkerArmed);
  BurstTriggerStep(ctx, base, kNotify + notify_state::kBurst);
}

// Clears the flag byte of the run record and of each further record. N and the stride come from the
// emulated program, so the walk stops at the first record outside work RAM.
void EmuRunFlagsClear(PPCContext& ctx, uint8_t* base) {
  // Acts only while progress is 0.
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3 || Progress(ctx, base) != 0) return;
  EmuWrite(ctx, base, RunRecord(ctx, base) + emu_run_record::kFlagByte, 0, 1);
  const uint32_t n = EmuRead(ctx, base, kEmuFurtherCount, 4);
  uint32_t record = EmuRead(ctx, base, kEmuFurtherRecords, 4);
  if (n != 0) {
    // The stride is read once, from the first further record, and used for the whole walk. With n
    // = 0 the record address is not used at all.
    const uint32_t stride = EmuRead(ctx, base, record + emu_run_record::kStride, 4);
    for (uint32_t i = 0; i < n && InWorkRam(record + emu_run_record::kFlagByte, 1); ++i, record += stride)
      EmuWrite(ctx, base, record + emu_run_record::kFlagByte, 0, 1);
  }
  EmuWrite(ctx, base, kEmuClearedByte, 0, 1);
  // Puts the marker back in the state EmuRunNotifyReset gives it, so it can be shown again.
  Store8(base, kNotify + notify_state::kMarkerArmed, 0);
  Store8(base, kNotify + notify_state::kMarkerPending, 1);
}

// The lists end in zeros, so E = 0 shows the variant's notification too.
void EmuNotifyByVariantTable(PPCContext& ctx, uint8_t* base) {
  struct Row {
    uint32_t list[5];
    uint32_t index;
  };
  // One row for each variant: 8 or 16 shows 14 for variant 0, 2 or 4 shows 16 for variant 1, and 4
  // or 8 shows 15 for variant 2.
  static constexpr Row kRows[3] = {{{8, 16, 0, 0, 0}, 14}, {{2, 4, 0, 0, 0}, 16}, {{4, 8, 0, 0, 0}, 15}};
  if (Progress(ctx, base) != 0) return;
  const uint32_t e = EmuRead(ctx, base, kEmuVariantListByte, 1);
  const uint32_t variant = EmuRead(ctx, base, kEmuVariantByte, 1);
  // Must come before the row is picked, since the byte is used as the index into kRows.
  if (variant >= 3) return;
  const Row& row = kRows[variant];
  if (std::find(std::begin(row.list), std::end(row.list), e) != std::end(row.list))
    rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {uint32_t(row.index)});
}

void EmuNotifyOnValue(PPCContext& ctx, uint8_t* base) {
  if (RunValue(ctx, base) != 0) rex::CallGuest(ctx, base, addr::kEmuSpriteShow, {10});
}

// The sum is in the units of 64 that EmuSpriteShow adds. Reading it doesn't clear it; that takes
// EmuAmountTotalClear or a reset.
void EmuAmountTotalGet(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, kNotify + notify_state::kAmountTotal); }
void EmuAmountTotalClear(PPCContext&, uint8_t* base) { Store32(base, kNotify + notify_state::kAmountTotal, 0); }
void EmuAmountClassValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t last = Load32(base, kNotify + notify_state::kLastAmount);
  // The last amount is a multiple of 64, so in table units 5 and more gives the first value, 3 and
  // 4 the second, and 0 to 2 the third; an amount of 2 is 128, just under the limit.
  ctx.r3 = last >= 320 ? 0xAE2138 : last >= 129 ? 0xAE2137 : 0xAE2136;
}

// ---- The per-run reset ----

constexpr uint32_t kAnchorAsset = 0x110044, kAnchorSequence = 0x58A;
// The label and value parts have the same numbers in the HUD's group two, which looks them up in a
// different asset and sequence.
constexpr uint32_t kLabelAnchor = 0x589, kValueAnchor = 0x588, kBaseAnchor = 0x586, kStepAnchor = 0x587;

void LoadAnchors(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, AnchorPose::kBytes);
  // Posed at time 0, so the points come from the start of the sequence.
  AnchorPose pose(ctx, base, frame.Local(), kAnchorAsset, kAnchorSequence, 0.0f);
  auto point = [&](uint32_t part, uint32_t field) {
    const uint32_t anchor = pose.Find(part);
    // A part that isn't found leaves its stored point unchanged.
    if (anchor == 0) return;
    rex::StoreF32(base, kNotify + field, AnchorX(base, anchor));
    rex::StoreF32(base, kNotify + field + 4, AnchorY(base, anchor));
  };
  point(kLabelAnchor, notify_state::kLabelPoint);
  point(kValueAnchor, notify_state::kValuePoint);
  if (const uint32_t anchor = pose.Find(kBaseAnchor)) {
    rex::StoreF32(base, kNotify + notify_state::kBasePoint, AnchorX(base, anchor));
    rex::StoreF32(base, kNotify + notify_state::kBasePoint + 4, AnchorY(base, anchor));
    // Holds the base y for now; the step anchor's y is taken off below. A base of 300 and a step
    // anchor at 280 leave a step of 20.
    rex::StoreF32(base, kNotify + notify_state::kStackStep, AnchorY(base, anchor));
  }
  if (const uint32_t anchor = pose.Find(kStepAnchor)) {
    rex::StoreF32(base, kNotify + notify_state::kStackStep, rex::LoadF32(base, kNotify + notify_state::kStackStep) - AnchorY(base, anchor));
  }
}

// Brings the notification state back to its start for a new run; outside mode 3 it changes
// nothing.
void EmuRunNotifyReset(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3) return;
  Store32(base, kNotify + notify_state::kAmountTotal, 0);
  for (uint32_t k = 0; k < addr::kEmuCountTriggerCount; ++k)
    Store32(base, addr::kEmuCountTriggers + k * count_trigger::kSize + count_trigger::kCounter, 0);
  Store32(base, kNotify + notify_state::kLastAmount, 0);
  Store32(base, kNotify + notify_state::kMagnitudeState, 0);
  KeyTableReset(ctx, base, kNotify + notify_state::kKeyTable);
  const uint32_t burst = kNotify + notify_state::kBurst;
  // Clears the pending mark, the count and the samples, and the required number too, which is why
  // that is written afterwards.
  rex::FillGuest(base, burst, 0, burst_record::kSize);
  Store32(base, burst + burst_record::kRequired, 3);
  Store8(base, kNotify + notify_state::kMarkerArmed, 0);
  Store8(base, kNotify + notify_state::kMarkerPending, 1);
  // Empty entries lie outside the valid indexes, so the HUD draws no caption for them.
  for (uint32_t k = 0; k < notify_state::kRingSize; ++k) Store32(base, kNotify + notify_state::kRing + 4 * k, uint32_t(notify_state::kEmpty));
  Store32(base, kNotify + notify_state::kRingPosition, 0);
  if (Load8(base, kNotify + notify_state::kAnchorsLoaded) == 0) {
    // The anchor points are read on the first reset only; later resets find this byte set and keep
    // them.
    Store8(base, kNotify + notify_state::kAnchorsLoaded, 1);
    LoadAnchors(ctx, base);
  }
  // Slot 208 carries the HUD's second label-and-value group, so that group stays away until the
  // slot is shown again.
  for (uint32_t slot : {209u, 208u, 187u}) rex::CallGuest(ctx, base, res::kSpriteSlotReset, {slot});
}

}  // namespace

// Ties each function to its guest address. The triggers show notifications through this address
// too, not by calling EmuSpriteShow directly.
REX_GUEST_FUNCTION(addr::kEmuSpriteShow, EmuSpriteShow)
REX_GUEST_FUNCTION(addr::kEmuCountTriggerStep, EmuCountTriggerStep)
REX_GUEST_FUNCTION(addr::kEmuCountTriggerDestruct, EmuCountTriggerDestruct)
REX_GUEST_FUNCTION(addr::kEmuCondValue100Bit5Clear, EmuCondValue100Bit5Clear)
REX_GUEST_FUNCTION(addr::kEmuCondValue100WordZero, EmuCondValue100WordZero)
REX_GUEST_FUNCTION(addr::kEmuCondValue290, EmuCondValue290)
REX_GUEST_FUNCTION(addr::kEmuCondValue200Bit8Set, EmuCondValue200Bit8Set)
REX_GUEST_FUNCTION(addr::kEmuTriggerCount960, EmuTriggerCount960)
REX_GUEST_FUNCTION(addr::kEmuTriggerCount512, EmuTriggerCount512)
REX_GUEST_FUNCTION(addr::kEmuTriggerCount640, EmuTriggerCount640)
REX_GUEST_FUNCTION(addr::kEmuTriggerCount128, EmuTriggerCount128)
REX_GUEST_FUNCTION(addr::kEmuMagnitudeTriggerStep, EmuMagnitudeTriggerStep)
REX_GUEST_FUNCTION(addr::kEmuKeyTableLoad, EmuKeyTableLoad)
REX_GUEST_FUNCTION(addr::kEmuKeyTableReset, EmuKeyTableReset)
REX_GUEST_FUNCTION(addr::kEmuKeyTableCheck, EmuKeyTableCheck)
REX_GUEST_FUNCTION(addr::kEmuKeyTriggerStep, EmuKeyTriggerStep)
REX_GUEST_FUNCTION(addr::kEmuMarkTriggerStep, EmuMarkTriggerStep)
REX_GUEST_FUNCTION(addr::kEmuBurstPush, EmuBurstPush)
REX_GUEST_FUNCTION(addr::kEmuBurstCountRecent, EmuBurstCountRecent)
REX_GUEST_FUNCTION(addr::kEmuBurstTriggerStep, EmuBurstTriggerStep)
REX_GUEST_FUNCTION(addr::kEmuBurstMarkPending, EmuBurstMarkPending)
REX_GUEST_FUNCTION(addr::kEmuNotifyTriggersStep, EmuNotifyTriggersStep)
REX_GUEST_FUNCTION(addr::kEmuRunFlagsClear, EmuRunFlagsClear)
REX_GUEST_FUNCTION(addr::kEmuNotifyByVariantTable, EmuNotifyByVariantTable)
REX_GUEST_FUNCTION(addr::kEmuNotifyOnValue, EmuNotifyOnValue)
REX_GUEST_FUNCTION(addr::kEmuAmountTotalGet, EmuAmountTotalGet)
REX_GUEST_FUNCTION(addr::kEmuAmountTotalClear, EmuAmountTotalClear)
REX_GUEST_FUNCTION(addr::kEmuAmountClassValue, EmuAmountClassValue)
REX_GUEST_FUNCTION(addr::kEmuRunNotifyReset, EmuRunNotifyReset)

}  // namespace game::shell::run
