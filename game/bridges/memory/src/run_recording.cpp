// Run recording and playback. While a run is recorded, the per-step bridges copy chosen fields of
// the emulated entity records into the Recording's two arrays (one sample of entity 0 and one entry
// per entity for every step) and log one or two values per step into the pair log or the word log;
// while a loaded run plays back, the same bridges write the stored fields back step by step.
//
// Nothing here reads or writes outside the two logs and the two arrays: the log cursors stop at
// their last entry, a step never addresses an entity entry at or past the array's capacity (the
// entity count comes from emulated memory in mode 2), and a step with an array missing does nothing
// but mark the recording as overflowed.

#include <algorithm>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;
using rex::Store16;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kRecordingHeap = 6;
constexpr uint32_t kSampleBytes = recording::kSampleCapacity * sample_entry::kSize;  // 696,320
constexpr uint32_t kEntityBytes = recording::kEntityCapacity * entity_entry::kSize;  // 17,408,000

constexpr uint32_t kLogByteWord = 0x14C;           // entity 0's word whose low byte both logs keep
constexpr uint32_t kWordLogHalfWord = 0x158;       // entity 0's word whose low half the word log keeps
constexpr uint8_t kPhaseWordLog = 20;

// One field copied between a recording entry and an emulated record: its offset and width in the
// entry, and its offset and width in the emulated record (a narrower entry field keeps the low
// part, and is written back zero-extended).
struct EntryField {
  uint8_t entry, entry_width;
  uint16_t emulated;
  uint8_t emulated_width;
};

constexpr EntryField kSampleFields[] = {
    {4, 2, 0x18, 4},   {6, 2, 0x28, 2},   {8, 2, 0x2A, 2},   {10, 2, 0x2C, 2},  {0, 4, 0x34, 4},
    {20, 2, 0x52, 2},  {22, 2, 0x56, 2},  {16, 1, 0x99, 1},  {17, 1, 0x9A, 1},  {12, 2, 0xA4, 2},
    {18, 1, 0xD2, 2},  {24, 1, 0xD8, 1},  {25, 1, 0xD9, 1},  {14, 2, 0xF2, 2},  {19, 1, 0x14C, 4},
};
constexpr EntryField kExtraFieldA = {sample_entry::kExtraA, 2, 0x48, 2};
constexpr EntryField kExtraFieldB = {sample_entry::kExtraB, 2, 0x12C, 2};
constexpr EntryField kEntityFields[] = {
    {0, 4, 0x1C, 4}, {4, 4, 0x24, 4}, {8, 2, 0x48, 2}, {10, 2, 0x4C, 2}, {12, 2, 0x4E, 2}, {14, 2, 0x50, 2},
    {16, 2, 0x58, 2},
};

void CopyEntry(PPCContext& ctx, uint8_t* base, bool capture, uint32_t entry, uint32_t record,
               std::span<const EntryField> fields) {
  for (const EntryField& f : fields) {
    if (capture) {
      StoreWidth(base, entry + f.entry, AccessorRead(ctx, base, record + f.emulated, f.emulated_width), f.entry_width);
    } else {
      WriteThrough(ctx, base, WorkRamWriter(f.emulated_width), record + f.emulated,
                   LoadWidth(base, entry + f.entry, f.entry_width), f.emulated_width);
    }
  }
}

void WorkRamWrite(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t value, uint32_t width) {
  WriteThrough(ctx, base, WorkRamWriter(width), address, value, width);
}

uint32_t Rec(uint32_t field) { return addr::kRecording + field; }
// Every operation takes the Recording by its entity-count field.
uint32_t Field(uint32_t recording, uint32_t field) { return recording - recording::kEntityCount + field; }

bool Recording(const uint8_t* base) { return Load8(base, addr::kStateFlags + state_flags::kRecording) != 0; }
uint32_t Entity0(PPCContext& ctx, uint8_t* base) { return AccessorRead(ctx, base, emu::kEntity0, 4); }

// Both arrays present; otherwise the step is refused and the recording marked as overflowed.
bool ArraysPresent(uint8_t* base, uint32_t recording) {
  if (Load32(base, Field(recording, recording::kSamples)) != 0 && Load32(base, Field(recording, recording::kEntities)) != 0) {
    return true;
  }
  Store8(base, Field(recording, recording::kOverflow), 1);
  return false;
}

// The step that playback shows for cursor n: n itself while recorded, else the last recorded step.
// False when nothing was recorded.
bool PlaybackIndex(const uint8_t* base, uint32_t recording, uint32_t n, uint32_t& index) {
  const uint32_t count = Load32(base, Field(recording, recording::kSampleCount));
  if (count == 0) return false;
  index = n < count ? n : count - 1;
  return index < recording::kSampleCapacity;
}

// Copies one step's entity entries: entity 0 at E0, entity i at T + (i - 1) x S, T and S read after
// entity 0. Entries at or past the array's capacity are never addressed.
void CopyEntities(PPCContext& ctx, uint8_t* base, bool capture, uint32_t recording, uint32_t step) {
  const uint32_t entities = Load32(base, Field(recording, recording::kEntities));
  const uint64_t first = uint64_t(Load32(base, Field(recording, recording::kEntityCount))) * step;
  auto entry = [&](uint64_t index) { return entities + uint32_t(index) * entity_entry::kSize; };
  if (first < recording::kEntityCapacity) CopyEntry(ctx, base, capture, entry(first), Entity0(ctx, base), kEntityFields);
  const uint32_t table = AccessorRead(ctx, base, emu::kEntityTable, 4);
  const uint32_t stride = AccessorRead(ctx, base, table + emu::kEntityStrideOffset, 4);
  for (uint32_t i = 1; i < Load32(base, Field(recording, recording::kEntityCount)); ++i) {
    const uint64_t index = uint64_t(Load32(base, Field(recording, recording::kEntityCount))) * step + i;
    if (index >= recording::kEntityCapacity) break;
    CopyEntry(ctx, base, capture, entry(index), table + (i - 1) * stride, kEntityFields);
  }
}

void AllocateIfAbsent(PPCContext& ctx, uint8_t* base, uint32_t pointer, uint32_t bytes, uint32_t tag) {
  if (Load32(base, pointer) != 0) return;
  Store32(base, pointer, uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kRecordingHeap, bytes, tag, 0})));
}

void RecordingEnsureBuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t recording = uint32_t(ctx.r3);
  AllocateIfAbsent(ctx, base, Field(recording, recording::kSamples), kSampleBytes, addr::kRecordingSampleTag);
  AllocateIfAbsent(ctx, base, Field(recording, recording::kEntities), kEntityBytes, addr::kRecordingEntityTag);
}

void EnsureBuffers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kRecordingEnsureBuffers, {Rec(recording::kEntityCount)});
}

void RecordingSetupBuffers(PPCContext& ctx, uint8_t* base) { EnsureBuffers(ctx, base); }

void RecordingCaptureStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t recording = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  const uint64_t count = Load32(base, Field(recording, recording::kEntityCount));
  if (n >= recording::kSampleCapacity || count * n + count >= recording::kEntityCapacity) {
    Store8(base, Field(recording, recording::kOverflow), 1);
    return;
  }
  if (!ArraysPresent(base, recording)) return;
  const uint32_t sample = Load32(base, Field(recording, recording::kSamples)) + sample_entry::kSize * n;
  CopyEntry(ctx, base, true, sample, Entity0(ctx, base), kSampleFields);
  CopyEntities(ctx, base, true, recording, n);
  Store32(base, Field(recording, recording::kSampleCount), Load32(base, Field(recording, recording::kSampleCount)) + 1);
}

void RecordingPlayStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t recording = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  uint32_t index = 0;
  if (!PlaybackIndex(base, recording, n, index) || !ArraysPresent(base, recording)) return;
  const uint32_t sample = Load32(base, Field(recording, recording::kSamples)) + sample_entry::kSize * index;
  CopyEntry(ctx, base, false, sample, Entity0(ctx, base), kSampleFields);
  CopyEntities(ctx, base, false, recording, index);
}

void SampleExtra(PPCContext& ctx, uint8_t* base, const EntryField& field) {
  if (rex::CallGuest(ctx, base, addr::kBridgeTestPhase21Or22) == 0) return;
  const uint32_t recording = Rec(recording::kEntityCount);
  const uint32_t n = Load32(base, Rec(recording::kCursor));
  uint32_t index = n;
  if (Recording(base)) {
    if (n >= recording::kSampleCapacity) {
      Store8(base, Rec(recording::kOverflow), 1);
      return;
    }
  } else if (!PlaybackIndex(base, recording, n, index)) {
    return;
  }
  if (!ArraysPresent(base, recording)) return;
  const uint32_t sample = Load32(base, Rec(recording::kSamples)) + sample_entry::kSize * index;
  CopyEntry(ctx, base, Recording(base), sample, Entity0(ctx, base), {&field, 1});
}

void SampleExtraBridgeA(PPCContext& ctx, uint8_t* base) { SampleExtra(ctx, base, kExtraFieldA); }
void SampleExtraBridgeB(PPCContext& ctx, uint8_t* base) { SampleExtra(ctx, base, kExtraFieldB); }

// One step of the pair log: the cursor stops after the last entry; playback past it holds the last.
void PairLogStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t cursor = Load32(base, addr::kPairLog + pair_log::kCursor);
  auto entry = [&](uint32_t i) { return addr::kPairLog + pair_log::kEntries + pair_log::kEntrySize * i; };
  if (Recording(base)) {
    if (cursor >= pair_log::kCount) return;
    const uint32_t e0 = Entity0(ctx, base);
    Store8(base, entry(cursor) + pair_log::kFlag, AccessorRead(ctx, base, emu::kSpeedUnit, 2) >= 16 ? 16 : 0);
    Store8(base, entry(cursor) + pair_log::kByte, uint8_t(AccessorRead(ctx, base, e0 + kLogByteWord, 4)));
  } else {
    const uint32_t shown = std::min(cursor, pair_log::kCount - 1);
    WorkRamWrite(ctx, base, Entity0(ctx, base) + kLogByteWord, Load8(base, entry(shown) + pair_log::kByte), 4);
  }
  Store32(base, addr::kPairLog + pair_log::kCursor, std::min(cursor + 1, pair_log::kCount));
}

void WordLogStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t cursor = Load32(base, addr::kWordLog + word_log::kCursor);
  auto entry = [&](uint32_t i) { return addr::kWordLog + word_log::kEntries + word_log::kEntrySize * i; };
  const uint32_t e0 = Entity0(ctx, base);
  if (Recording(base)) {
    if (cursor >= word_log::kCount) return;
    Store8(base, entry(cursor) + word_log::kByte, uint8_t(AccessorRead(ctx, base, e0 + kLogByteWord, 4)));
    Store16(base, entry(cursor) + word_log::kHalf, uint16_t(AccessorRead(ctx, base, e0 + kWordLogHalfWord, 4)));
  } else {
    const uint32_t shown = std::min(cursor, word_log::kCount - 1);
    WorkRamWrite(ctx, base, e0 + kLogByteWord, Load8(base, entry(shown) + word_log::kByte), 4);
    WorkRamWrite(ctx, base, e0 + kWordLogHalfWord, Load16(base, entry(shown) + word_log::kHalf), 4);
  }
  Store32(base, addr::kWordLog + word_log::kCursor, std::min(cursor + 1, word_log::kCount));
}

void RecordingStepBridge(PPCContext& ctx, uint8_t* base) {
  if (AccessorRead(ctx, base, emu::kStatusWord501854, 4) & 1) {
    PairLogStep(ctx, base);
    return;
  }
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  const uint8_t phase = Load8(base, ram + (emu::kPhase - emu::kWorkRamStart));
  if (phase == kPhaseWordLog) {
    WordLogStep(ctx, base);
  } else if (rex::CallGuest(ctx, base, addr::kBridgeTestPhase21Or22) != 0) {
    const uint32_t cursor = Load32(base, Rec(recording::kCursor));
    rex::CallGuest(ctx, base, Recording(base) ? addr::kRecordingCaptureStep : addr::kRecordingPlayStep,
                   {Rec(recording::kEntityCount), cursor});
    Store32(base, Rec(recording::kCursor), cursor + 1);
  }
}

void RunStartBridge(PPCContext& ctx, uint8_t* base) {
  const bool recording = Recording(base);
  rex::CallGuest(ctx, base, recording ? addr::kRunSettingsCapture : addr::kAuxRecordFromSettings, {addr::kRunSettings});
  Store32(base, addr::kPairLog + pair_log::kCursor, 0);
  Store32(base, addr::kWordLog + word_log::kCursor, 0);
  const uint32_t count = rex::CallGuest(ctx, base, emu_hooks::addr::kModeIsTwo) != 0
                             ? uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kParamRecordCountPlusOne))
                             : uint32_t(rex::CallGuest(ctx, base, addr::kRewindEntityCount));
  Store32(base, Rec(recording::kEntityCount), count);
  Store32(base, Rec(recording::kCursor), 0);
  if (recording) {
    Store32(base, Rec(recording::kSampleCount), 0);
    Store8(base, Rec(recording::kOverflow), 0);
    EnsureBuffers(ctx, base);
  }
  WorkRamWrite(ctx, base, emu::kRunStartWord, 0, 4);
  WorkRamWrite(ctx, base, emu::kRunStartByte, 0, 1);
  Store8(base, addr::kStateBlobSaveWantedByte, 0);
}

void PairLogCurrentFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t cursor = Load32(base, addr::kPairLog + pair_log::kCursor);
  uint32_t result = 0;
  if (!Recording(base) && (AccessorRead(ctx, base, emu::kStatusWord501854, 4) & 1) && cursor < pair_log::kCount) {
    result = Load8(base, addr::kPairLog + pair_log::kEntries + pair_log::kEntrySize * cursor + pair_log::kFlag);
  }
  ctx.r3 = result;
}

void RecordingCancel(PPCContext& ctx, uint8_t* base) {
  if (Recording(base)) {
    Store32(base, Rec(recording::kSampleCount), 0);
    Store8(base, Rec(recording::kOverflow), 0);
    EnsureBuffers(ctx, base);
  }
  Store8(base, addr::kStateFlags + state_flags::kActive, 0);
  Store8(base, addr::kStateFlags + state_flags::kRecording, 0);
}

void RecordingRestart(PPCContext& ctx, uint8_t* base) {
  if (Recording(base)) rex::CallGuest(ctx, base, addr::kRecordingCancel);
  Store8(base, addr::kStateFlags + state_flags::kActive, 1);
  Store8(base, addr::kStateFlags + state_flags::kRecording, 1);
}

void RecordingPresent(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Load32(base, Rec(recording::kEntities)) != 0 && Load32(base, Rec(recording::kSamples)) != 0 &&
           Load32(base, Rec(recording::kSampleCount)) != 0;
}

void PlaybackAtEnd(PPCContext& ctx, uint8_t* base) {
  const bool playback = Load8(base, addr::kStateFlags + state_flags::kActive) != 0 && !Recording(base);
  ctx.r3 = playback && Load32(base, Rec(recording::kCursor)) >= Load32(base, Rec(recording::kSampleCount));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRecordingEnsureBuffers, RecordingEnsureBuffers)
REX_GUEST_FUNCTION(addr::kRecordingSetupBuffers, RecordingSetupBuffers)
REX_GUEST_FUNCTION(addr::kRecordingCaptureStep, RecordingCaptureStep)
REX_GUEST_FUNCTION(addr::kRecordingPlayStep, RecordingPlayStep)
REX_GUEST_FUNCTION(addr::kSampleExtraBridgeA, SampleExtraBridgeA)
REX_GUEST_FUNCTION(addr::kSampleExtraBridgeB, SampleExtraBridgeB)
REX_GUEST_FUNCTION(addr::kRecordingStepBridge, RecordingStepBridge)
REX_GUEST_FUNCTION(addr::kRunStartBridge, RunStartBridge)
REX_GUEST_FUNCTION(addr::kPairLogCurrentFlag, PairLogCurrentFlag)
REX_GUEST_FUNCTION(addr::kRecordingCancel, RecordingCancel)
REX_GUEST_FUNCTION(addr::kRecordingRestart, RecordingRestart)
REX_GUEST_FUNCTION(addr::kRecordingPresent, RecordingPresent)
REX_GUEST_FUNCTION(addr::kPlaybackAtEnd, PlaybackAtEnd)

}  // namespace game::bridges
