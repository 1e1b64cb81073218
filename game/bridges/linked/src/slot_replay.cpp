// The linked race's replay of the remote slots: each frame, every listed slot's newest sample is
// carried to the present and the frames it lags are run again through the emulated program's step,
// from each slot's history; then every remote slot's sample is committed. The emulated register file
// and two work-RAM halfwords come out of a frame as they went in.

#include <algorithm>
#include <array>
#include <cstring>

#include "game/emu_native/addresses.h"
#include "game/online/addresses.h"
#include "guest/numeric.h"
#include "linked_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::bridges {
namespace {

constexpr uint32_t kReplayGate = 0x07F80000;   // bits 19-26 of the gate word
constexpr int32_t kFallbackPeriod = 16667;     // microseconds, when the block's period is not usable
constexpr int32_t kDepthCap = 48;              // frames replayed at most
constexpr int32_t kStaleFrames = 20;           // a sample older than this is not replayed

uint32_t Sample(uint32_t samples, uint32_t slot) { return samples + slot_sample::kSize * slot; }

// How many frames a slot is replayed: its sample's age in frame periods, capped, and none for a
// stale sample.
int32_t ReplayDepth(uint8_t* base, uint32_t sample) {
  const int32_t age = int32_t(rex::Load32(base, sample + slot_sample::kAge));
  const int32_t frames = int32_t(rex::Load32(base, sample + slot_sample::kFrames));
  const int32_t d = int32_t(rex::Load32(base, BlockField(bridge_block::kPeriod)));
  int32_t n = age <= 0 ? 0 : age / (d > 0 ? d : kFallbackPeriod);
  if (n > kDepthCap) n = kDepthCap;
  if (frames > kStaleFrames) n = 0;
  return n;
}

// Slot objects of the list whose slot byte picks one of the eight records; a larger slot byte from
// emulated memory leaves its object out.
struct Listed {
  uint32_t object, slot;
};

bool replaying = false;  // guest main thread only

// SlotReplayFrame (): the mode-5 replay of the lagging slots
void SlotReplayFrame(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(rex::CallGuest(ctx, base, online::addr::kOnlineLobbyStateIs10)) == 0) return;
  if ((Ram32(ctx, base, emu::kGateWord) & kReplayGate) == 0) return;
  const uint32_t c = Ram8(ctx, base, emu::kSlotCount);
  if (c < 2) return;
  if (replaying) {
    rex::LogWarn("core", "slot replay: entered again from a replayed step; the inner call is skipped");
    return;
  }
  replaying = true;
  const uint32_t count = std::min(c, kSlots);

  const uint32_t regs = rex::CallGuestU32(ctx, base, cpu::addr::kEmuRegisters);
  std::array<uint8_t, kRegisterBytes> saved;
  std::memcpy(saved.data(), rex::HostPtr(base, regs), kRegisterBytes);

  rex::GuestStackFrame frame(ctx, base, slot_sample::kSize * kSlots);
  const uint32_t samples = frame.Local();
  std::memset(rex::HostPtr(base, samples), 0, slot_sample::kSize * kSlots);
  const uint32_t zero = rex::Load32(base, coprocessor::addr::kZero);
  for (uint32_t s = 0; s < kSlots; ++s) {
    for (uint32_t at : {slot_sample::kX, slot_sample::kY, slot_sample::kZ}) rex::Store32(base, Sample(samples, s) + at, zero);
  }
  const uint32_t list = Ram32(ctx, base, emu::kEntity0);
  const uint32_t local = Ram8(ctx, base, emu::kLocalSlot);
  std::array<Listed, kSlots> listed;
  uint32_t listed_count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t object = list + slot_object::kSize * i;
    const uint32_t slot = Ram8(ctx, base, object + slot_object::kSlot);
    if (slot < kSlots) listed[listed_count++] = {object, slot};
  }

  // A: every listed slot's ring opens the coming frame.
  for (uint32_t i = 0; i < listed_count; ++i) {
    rex::CallGuest(ctx, base, addr::kSlotHistoryAdvance, {SlotRecord(listed[i].slot), listed[i].object});
  }
  // B: every slot's sample carried to each frame it lags, and that frame captured.
  for (uint32_t i = 0; i < listed_count; ++i) {
    const auto [object, slot] = listed[i];
    const uint32_t sample = Sample(samples, slot), record = SlotRecord(slot);
    rex::CallGuest(ctx, base, addr::kSlotSampleRead, {sample, object, slot});
    rex::CallGuest(ctx, base, addr::kSlotSampleExtrapolate, {sample});
    const int32_t n = ReplayDepth(base, sample);
    if (int32_t(rex::Load32(base, record + slot_record::kDepth)) > n) rex::Store32(base, record + slot_record::kDepth, uint32_t(n));
    const uint32_t d = rex::Load32(base, BlockField(bridge_block::kPeriod));
    for (int32_t k = n; k >= -1; --k) {
      if (!(slot == local && k >= 0)) {
        const uint32_t target = rex::Load32(base, BlockField(bridge_block::kClock)) - d * uint32_t(k);
        const uint32_t entry = SlotHistoryEntryAt(base, record, k);
        rex::CallGuest(ctx, base, addr::kSlotSampleStep, {sample, target, entry != 0 ? entry + 4 : 0});
      }
      rex::CallGuest(ctx, base, addr::kSlotHistoryCapture, {record, uint64_t(int64_t(k))});
    }
  }
  // C: the deepest history among the records in use sets the replay's length.
  const uint32_t step_argument = Ram32(ctx, base, emu::kStepArgument);
  int32_t m = 0;
  for (uint32_t i = 0; i < count; ++i) m = std::max(m, int32_t(rex::Load32(base, SlotRecord(i) + slot_record::kDepth)));
  const uint32_t half_a = Ram16(ctx, base, emu::kReplayHalfA), half_b = Ram16(ctx, base, emu::kReplayHalfB);
  // D: the emulated step run again for every frame from the deepest up to the coming one.
  for (int32_t k = m; k >= -1; --k) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t record = SlotRecord(i);
      const uint32_t entry = SlotHistoryEntryAt(base, record, k);
      rex::Store32(base, record + slot_record::kStep, uint32_t(k));
      rex::Store8(base, record + slot_record::kReplayActive, 1);
      rex::Store32(base, record + slot_record::kCurrentEntry, entry);
      rex::CallGuest(ctx, base, addr::kSlotHistoryRestore, {record, entry});
    }
    for (uint32_t i = 0; i < count; ++i) rex::CallGuest(ctx, base, addr::kSlotLinkOffsetsApply, {SlotRecord(i)});
    rex::Store32(base, Register(regs, 29), step_argument);
    rex::CallGuest(ctx, base, emu_native::addr::kNativeProcA, {0});
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t record = SlotRecord(i);
      rex::CallGuest(ctx, base, addr::kSlotLinkOffsetsSave, {record});
      rex::Store8(base, record + slot_record::kReplayActive, 0);
      rex::Store32(base, record + slot_record::kStep, 0);
      rex::Store32(base, record + slot_record::kCurrentEntry, 0);
    }
  }
  // E: the halfwords back, every remote slot's sample committed by its slot number.
  SetRam16(ctx, base, emu::kReplayHalfA, half_a);
  SetRam16(ctx, base, emu::kReplayHalfB, half_b);
  for (uint32_t i = 0; i < listed_count; ++i) {
    if (listed[i].slot != local) rex::CallGuest(ctx, base, addr::kSlotSampleCommit, {Sample(samples, listed[i].slot)});
  }
  std::memcpy(rex::HostPtr(base, regs), saved.data(), kRegisterBytes);
  replaying = false;
}

// SlotSampleCommit (sample): the remote slot's frame finished on its object and its sample kept for
// the next frame's rates
void SlotSampleCommit(PPCContext& ctx, uint8_t* base) {
  const uint32_t sample = uint32_t(ctx.r3);
  if (rex::Load8(base, sample + slot_sample::kValid) == 0) return;
  const uint32_t regs = rex::CallGuestU32(ctx, base, cpu::addr::kEmuRegisters);
  const uint32_t object = rex::Load32(base, sample + slot_sample::kObject);
  const uint32_t prev = rex::Load32(base, sample + slot_sample::kPrev);
  if (prev != 0) {
    SetRam16(ctx, base, object + 0x28, rex::Load16(base, prev + prev_sample::kHalf28));
    SetRam16(ctx, base, object + 0x2C, rex::Load16(base, prev + prev_sample::kHalf2C));
  }
  // The settling routine reads its height from the four parameter words: the sample's y for it.
  std::array<uint32_t, 4> kept;
  for (uint32_t i = 0; i < 4; ++i) kept[i] = Ram32(ctx, base, emu::kCommitParams + 4 * i);
  for (uint32_t i = 0; i < 4; ++i) SetRam32(ctx, base, emu::kCommitParams + 4 * i, rex::Load32(base, sample + slot_sample::kY));
  rex::Store32(base, Register(regs, 29), object);
  rex::CallGuest(ctx, base, emu_native::addr::kNativeProcC, {0});
  for (uint32_t i = 0; i < 4; ++i) SetRam32(ctx, base, emu::kCommitParams + 4 * i, kept[i]);
  rex::CallGuest(ctx, base, emu_native::addr::kNativeProcB, {0});

  const uint32_t a = Ram16(ctx, base, object + 0x28), b = Ram16(ctx, base, object + 0x2C);
  SetRam16(ctx, base, object + 0x4C, (a + Ram16(ctx, base, object + 0x52)) & 0xFFFF);
  SetRam16(ctx, base, object + 0x50, (b + Ram16(ctx, base, object + 0x56)) & 0xFFFF);

  std::array<uint8_t, prev_sample::kSize> record{};
  const uint32_t stamp = rex::Load32(base, sample + slot_sample::kClock);
  const bool keep_prev = prev != 0 && stamp <= rex::Load32(base, prev + prev_sample::kClock);
  record[prev_sample::kValid] = keep_prev ? rex::Load8(base, prev + prev_sample::kValid) : 1;
  const uint32_t frames = keep_prev ? rex::Load32(base, sample + slot_sample::kFrames) : 0;
  const uint32_t words[2] = {keep_prev ? rex::Load32(base, prev + prev_sample::kClock) : stamp, frames};
  for (uint32_t w = 0; w < 2; ++w) {
    for (uint32_t i = 0; i < 4; ++i) record[prev_sample::kClock + 4 * w + i] = uint8_t(words[w] >> (24 - 8 * i));
  }
  std::memcpy(&record[prev_sample::kRates], rex::HostPtr(base, sample + slot_sample::kSpeedRate), slot_sample::kRatesEnd - slot_sample::kSpeedRate);
  record[prev_sample::kHalf28] = uint8_t(a >> 8);
  record[prev_sample::kHalf28 + 1] = uint8_t(a);
  record[prev_sample::kHalf2C] = uint8_t(b >> 8);
  record[prev_sample::kHalf2C + 1] = uint8_t(b);
  const uint32_t slot = rex::Load8(base, sample + slot_sample::kSlot);
  if (slot < kSlots) std::memcpy(rex::HostPtr(base, PrevSample(slot)), record.data(), prev_sample::kSize);

  rex::CallGuest(ctx, base, addr::kSlotLapUpdate, {object});
  const float scaled = RamFloat(ctx, base, object + 0x34) * rex::LoadF32(base, addr::kSlotSpeedScale);
  SetRam32(ctx, base, object + 0x18, uint32_t(guest::TruncateToInt32(scaled)));
  rex::Store32(base, Register(regs, 29), object);
  rex::CallGuest(ctx, base, cpu::addr::kEmuCallAndRun, {emu::kSlotCommitProcedure});
}

// SlotLapUpdate (object): the lap count moved across the lap line, the highest lap kept, and the
// progress rewritten from lap and position
void SlotLapUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const int32_t a = int16_t(Ram16(ctx, base, emu::kLapLength));
  const int32_t v = int32_t(Ram16(ctx, base, object + slot_object::kProgress));
  int32_t b = int8_t(Ram8(ctx, base, object + slot_object::kLap));
  const int32_t w = int16_t(Ram16(ctx, base, object + slot_object::kLapPosition));
  const int32_t r = int16_t(uint32_t(v - a * b));
  const int32_t q1 = int16_t(a / 4), q3 = int16_t((3 * a) / 4);
  if (r > q3 && w < q1) {
    ++b;
  } else if (r < q1 && w > q3) {
    --b;
  }
  SetRam8(ctx, base, object + slot_object::kLap, uint32_t(b) & 0xFF);
  const int32_t reached = b >= 0 ? b : ~b;
  if (int8_t(Ram8(ctx, base, object + slot_object::kHighestLap)) < reached) {
    SetRam8(ctx, base, object + slot_object::kHighestLap, uint32_t(reached) & 0xFF);
  }
  SetRam16(ctx, base, object + slot_object::kProgress, uint32_t(a * b + w) & 0xFFFF);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSlotReplayFrame, SlotReplayFrame)
REX_GUEST_FUNCTION(addr::kSlotSampleCommit, SlotSampleCommit)
REX_GUEST_FUNCTION(addr::kSlotLapUpdate, SlotLapUpdate)

}  // namespace game::bridges
