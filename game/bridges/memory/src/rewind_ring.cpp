// The rewind ring: 120 slots of snapshots of chosen emulated work-RAM records, one slot completed
// every tenth emulated frame of a race. The record and its five heap buffers, the steps the machine
// task runs around each emulated frame, and the entries through which the emulated program's hooks
// capture the present or put a chosen slot back.

#include <array>

#include "bridges_internal.h"
#include "rewind_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::bridges {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kRewindHeap = 6;
constexpr uint32_t kSlots = rewind_ring::kSlots;
// Byte +28 of options record 0: the profile's persistent allowance.
constexpr uint32_t kOptionsAllowance = 28;

// Per-slot bytes of the two count-dependent buffers, per entity and per object.
constexpr uint64_t kEntityBytesPerCount = uint64_t(kSlots) * entity_snapshot::kSize;  // 64,320
constexpr uint64_t kObjectBytesPerCount = uint64_t(kSlots) * object_snapshot::kSize;  // 4,320

constexpr SnapshotField kGlobalsFields[] = {
    {0, 0x5010CC, 4}, {4, 0x5010D0, 4}, {8, 0x5014B8, 1}, {9, 0x5014B9, 1}, {12, 0x501AC8, 4}, {16, 0x5010C4, 4},
};
constexpr SnapshotField kMiscFixedFields[] = {{0, 0x501747, 1}, {4, 0x50149C, 4}, {8, 0x5014A4, 4}, {12, 0x5014A0, 4}};
constexpr SnapshotField kMiscEntity0Field[] = {{16, misc_snapshot::kEntity0Offset, 4}};
constexpr SnapshotField kMiscRecordFields[] = {{20, misc_snapshot::kRecordWords[0], 4}, {24, misc_snapshot::kRecordWords[1], 4}};
constexpr uint32_t kMiscRecordSpan = 16;  // Q's words at +0 and +12
constexpr std::array<SnapshotField, block_snapshot::kWords> kBlockFields = [] {
  std::array<SnapshotField, block_snapshot::kWords> words{};
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = {uint16_t(4 * i), emu::kBlock + 4 * i, 4};
  return words;
}();
constexpr SnapshotField kObjectFields[] = {
    {0, 6, 2},   {4, 28, 4},  {8, 32, 4},  {12, 36, 4}, {16, 82, 2},  {18, 84, 2},
    {20, 86, 2}, {22, 88, 2}, {24, 90, 2}, {28, 92, 4}, {32, 108, 4},
};

constexpr auto State = RewindStateField;
constexpr auto Ring = RewindRingField;

uint32_t ReadWord(PPCContext& ctx, uint8_t* base, uint32_t address) { return AccessorRead(ctx, base, address, 4); }

// The slot a capture writes and the slot a restore reads.
uint32_t CaptureSlot(uint8_t* base, uint32_t ring) { return Load32(base, ring + rewind_ring::kPosition); }
uint32_t RestoreSlot(uint8_t* base, uint32_t ring) {
  return (Load32(base, ring + rewind_ring::kPosition) + kSlots - Load32(base, ring + rewind_ring::kDistance)) % kSlots;
}

// Makes sure the buffer at ring + field can hold `count` records of `bytes_per_count` bytes. A
// buffer that was allocated for fewer records is freed and allocated anew, so a later run with more
// entities or objects never writes past its end; a size past 32 bits or a failed allocation leaves
// the buffer absent. `sized` is the RewindBufferSizes pair that remembers what a buffer holds.
void EnsureCountBuffer(PPCContext& ctx, uint8_t* base, uint32_t ring, uint32_t field, uint32_t count,
                       uint64_t bytes_per_count, uint32_t tag, uint32_t sized) {
  const uint32_t held = Load32(base, ring + field);
  const bool fits = held != 0 && Load32(base, sized) == held && Load32(base, sized + 4) >= count;
  if (held != 0 && !fits) {
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kRewindHeap, held});
    Store32(base, ring + field, 0);
  }
  if (Load32(base, ring + field) == 0) {
    const uint64_t bytes = bytes_per_count * count;
    uint32_t block = 0;
    if (bytes <= 0xFFFFFFFFu) {
      block = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kRewindHeap, bytes, tag, 0}));
    } else if (TakeLogMark(base, log_mark::kBufferTooLarge)) {
      rex::LogWarn("core", "rewind: {} records need {} bytes; the buffer stays absent", count, bytes);
    }
    Store32(base, ring + field, block);
    Store32(base, sized, block);
    Store32(base, sized + 4, block != 0 ? count : 0);
  }
}

void EnsureFixedBuffer(PPCContext& ctx, uint8_t* base, uint32_t ring, uint32_t field, uint32_t bytes, uint32_t tag) {
  if (Load32(base, ring + field) != 0) return;
  Store32(base, ring + field, uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kRewindHeap, bytes, tag, 0})));
}

// RewindRingSetup (ring, entity count N, object count M)
void RewindRingSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t ring = uint32_t(ctx.r3), n = uint32_t(ctx.r4), m = uint32_t(ctx.r5);
  Store32(base, ring + rewind_ring::kEntityCount, n);
  EnsureCountBuffer(ctx, base, ring, rewind_ring::kEntityBuffer, n, kEntityBytesPerCount, addr::kRewindEntityBufferTag,
                    addr::kRewindBufferSizes + rewind_buffer_sizes::kEntityBuffer);
  EnsureFixedBuffer(ctx, base, ring, rewind_ring::kGlobalsBuffer, kSlots * globals_snapshot::kSize, addr::kRewindGlobalsBufferTag);
  EnsureFixedBuffer(ctx, base, ring, rewind_ring::kMiscBuffer, kSlots * misc_snapshot::kSize, addr::kRewindMiscBufferTag);
  EnsureFixedBuffer(ctx, base, ring, rewind_ring::kBlockBuffer, kSlots * block_snapshot::kSize, addr::kRewindBlockBufferTag);
  Store32(base, ring + rewind_ring::kObjectCount, m);
  EnsureCountBuffer(ctx, base, ring, rewind_ring::kObjectBuffer, m, kObjectBytesPerCount, addr::kRewindObjectBufferTag,
                    addr::kRewindBufferSizes + rewind_buffer_sizes::kObjectBuffer);
  EmptyRing(base, ring);
}

// RewindRingRelease (ring): frees the five buffers; counts, position and flags stay
void RewindRingRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t ring = uint32_t(ctx.r3);
  for (uint32_t field : {rewind_ring::kEntityBuffer, rewind_ring::kGlobalsBuffer, rewind_ring::kMiscBuffer, rewind_ring::kBlockBuffer, rewind_ring::kObjectBuffer}) {
    const uint32_t block = Load32(base, ring + field);
    if (block == 0) continue;
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kRewindHeap, block});
    Store32(base, ring + field, 0);
  }
}

// RewindPrepare (): before a mode-0 run; counts from the course, buffers, allowance from the profile
void RewindPrepare(PPCContext& ctx, uint8_t* base) {
  for (uint32_t field : {rewind_state::kBrowsing, rewind_state::kStepForward, rewind_state::kAdvance, rewind_state::kStepBack}) Store8(base, State(field), 0);
  const uint32_t m = uint32_t(rex::CallGuest(ctx, base, addr::kRewindObjectCount));
  const uint32_t n = uint32_t(rex::CallGuest(ctx, base, addr::kRewindEntityCount));
  rex::CallGuest(ctx, base, addr::kRewindRingSetup, {addr::kRewindRing, n, m});
  const uint32_t options = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsRecord0));
  Store8(base, State(rewind_state::kAllowance), Load8(base, options + kOptionsAllowance));
}

// RewindFinish (): a finished run earns the profile one more rewind, up to the unlimited 20
void RewindFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t options = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsRecord0));
  const uint8_t allowance = Load8(base, options + kOptionsAllowance);
  if (allowance < rewind_state::kUnlimited) {
    Store8(base, options + kOptionsAllowance, uint8_t(allowance + 1));
    rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
  }
  rex::CallGuest(ctx, base, addr::kRewindRingRelease, {addr::kRewindRing});
}

// RewindReleaseBuffers ()
void RewindReleaseBuffers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kRewindRingRelease, {addr::kRewindRing});
}

// RewindFrameBegin (): before an emulated frame. Empties the ring while the emulated program holds
// it, applies a pending step of a browse, or asks for an advance on every tenth frame.
void RewindFrameBegin(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuest(ctx, base, addr::kBridgeTestPhase21Or22) == 0) return;
  uint32_t distance = Load32(base, Ring(rewind_ring::kDistance));
  if (ReadWord(ctx, base, emu::kRewindHold) != 0) {
    EmptyRing(base, addr::kRewindRing);
    distance = 0;
  }
  if (RewindBrowsing(base)) {
    if (Load8(base, State(rewind_state::kStepBack)) != 0) {
      distance += 1;
      Store32(base, Ring(rewind_ring::kDistance), distance);
    }
    if (Load8(base, State(rewind_state::kStepForward)) != 0) Store32(base, Ring(rewind_ring::kDistance), distance - 1);
    return;
  }
  if (ReadWord(ctx, base, emu::kCounter) % 10 == 0) Store8(base, State(rewind_state::kAdvance), 1);
}

// RewindFrameEnd (): after the emulated frame. Completes the slot when an advance was asked for;
// the count stops at 119. Step requests last one frame.
void RewindFrameEnd(PPCContext&, uint8_t* base) {
  if (!RewindBrowsing(base)) {
    const uint32_t position = Load32(base, Ring(rewind_ring::kPosition));
    Store32(base, Ring(rewind_ring::kLastPosition), position);
    if (Load8(base, State(rewind_state::kAdvance)) != 0) {
      const uint32_t count = Load32(base, Ring(rewind_ring::kCount));
      if (count + 1 < kSlots) Store32(base, Ring(rewind_ring::kCount), count + 1);
      Store32(base, Ring(rewind_ring::kPosition), NextRingPosition(position));
    }
    Store8(base, State(rewind_state::kAdvance), 0);
  }
  RewindClearStepRequests(base);
}

// Entities 0 .. N-1 of the slot and its globals. Entity 0 is the record at E0; entity i the record
// at T + (i - 1) x S. N = 0 copies no entity.
void SyncEntities(PPCContext& ctx, uint8_t* base, uint32_t ring, bool capture) {
  const uint32_t entities = Load32(base, ring + rewind_ring::kEntityBuffer);
  const uint32_t globals = Load32(base, ring + rewind_ring::kGlobalsBuffer);
  if (entities == 0 || globals == 0) return;
  const uint32_t slot = capture ? CaptureSlot(base, ring) : RestoreSlot(base, ring);
  const uint32_t copy = capture ? addr::kEntitySnapshotCapture : addr::kEntitySnapshotRestore;
  const uint32_t n = Load32(base, ring + rewind_ring::kEntityCount);
  const uint32_t first = entities + n * slot * entity_snapshot::kSize;
  if (n != 0) {
    rex::CallGuest(ctx, base, copy, {first, ReadWord(ctx, base, emu::kEntity0)});
  }
  if (n >= 2) {
    const uint32_t table = ReadWord(ctx, base, emu::kEntityTable);
    if (SnapshotSourceInWorkRam(base, table + emu::kEntityStrideOffset, 4)) {
      const uint32_t stride = ReadWord(ctx, base, table + emu::kEntityStrideOffset);
      for (uint32_t i = 1; i < Load32(base, ring + rewind_ring::kEntityCount); ++i) {
        rex::CallGuest(ctx, base, copy, {first + entity_snapshot::kSize * i, table + (i - 1) * stride});
      }
    }
  }
  rex::CallGuest(ctx, base, capture ? addr::kGlobalsSnapshotCapture : addr::kGlobalsSnapshotRestore,
                 {globals + globals_snapshot::kSize * slot});
}

// The slot's block words and its M object records (object k at O + 128 x (k + 1)).
void SyncObjects(PPCContext& ctx, uint8_t* base, uint32_t ring, bool capture) {
  const uint32_t slot = capture ? CaptureSlot(base, ring) : RestoreSlot(base, ring);
  if (const uint32_t block = Load32(base, ring + rewind_ring::kBlockBuffer); block != 0) {
    CopyFields(ctx, base, capture, block + block_snapshot::kSize * slot, 0, kBlockFields);
  }
  const uint32_t objects_at = ReadWord(ctx, base, emu::kObjectTable);
  const uint32_t m = Load32(base, ring + rewind_ring::kObjectCount);
  const uint32_t objects = Load32(base, ring + rewind_ring::kObjectBuffer);
  if (m == 0 || objects == 0) return;
  for (uint32_t k = 0; k < Load32(base, ring + rewind_ring::kObjectCount); ++k) {
    const uint32_t record = objects_at + object_snapshot::kRecordSize * (k + 1);
    if (!SnapshotSourceInWorkRam(base, record, object_snapshot::kRecordSize)) continue;
    CopyFields(ctx, base, capture, objects + (m * slot + k) * object_snapshot::kSize, record, kObjectFields);
  }
}

// The misc snapshot: four fixed fields, a word of entity 0 and two words of the record at Q.
void CopyMisc(PPCContext& ctx, uint8_t* base, uint32_t record, bool capture) {
  const uint32_t entity0 = ReadWord(ctx, base, emu::kEntity0);
  const uint32_t misc = ReadWord(ctx, base, emu::kMiscRecord);
  if (!SnapshotSourceInWorkRam(base, entity0 + misc_snapshot::kEntity0Offset, 4) ||
      !SnapshotSourceInWorkRam(base, misc, kMiscRecordSpan)) {
    return;
  }
  CopyFields(ctx, base, capture, record, 0, kMiscFixedFields);
  CopyFields(ctx, base, capture, record, entity0, kMiscEntity0Field);
  CopyFields(ctx, base, capture, record, misc, kMiscRecordFields);
}

// RewindCaptureEntities (ring) and the three other ring copies
void RewindCaptureEntities(PPCContext& ctx, uint8_t* base) { SyncEntities(ctx, base, uint32_t(ctx.r3), true); }
void RewindRestoreEntities(PPCContext& ctx, uint8_t* base) { SyncEntities(ctx, base, uint32_t(ctx.r3), false); }
void RewindCaptureObjects(PPCContext& ctx, uint8_t* base) { SyncObjects(ctx, base, uint32_t(ctx.r3), true); }
void RewindRestoreObjects(PPCContext& ctx, uint8_t* base) { SyncObjects(ctx, base, uint32_t(ctx.r3), false); }

// GlobalsSnapshotCapture (record) and the three other snapshot copies at a slot's record
void GlobalsSnapshotCapture(PPCContext& ctx, uint8_t* base) {
  CopyFields(ctx, base, true, uint32_t(ctx.r3), 0, kGlobalsFields);
}
void GlobalsSnapshotRestore(PPCContext& ctx, uint8_t* base) {
  CopyFields(ctx, base, false, uint32_t(ctx.r3), 0, kGlobalsFields);
}
void MiscSnapshotCapture(PPCContext& ctx, uint8_t* base) { CopyMisc(ctx, base, uint32_t(ctx.r3), true); }
void MiscSnapshotRestore(PPCContext& ctx, uint8_t* base) { CopyMisc(ctx, base, uint32_t(ctx.r3), false); }

// The three hook entries: in a race phase, capture while not browsing; while browsing, restore only
// in a frame that applies a step.
template <uint32_t Capture, uint32_t Restore>
void RewindSync(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuest(ctx, base, addr::kBridgeTestPhase21Or22) == 0) return;
  if (!RewindBrowsing(base)) {
    rex::CallGuest(ctx, base, Capture, {addr::kRewindRing});
  } else if (RewindStepRequested(base)) {
    rex::CallGuest(ctx, base, Restore, {addr::kRewindRing});
  }
}

void RewindSyncEntities(PPCContext& ctx, uint8_t* base) {
  RewindSync<addr::kRewindCaptureEntities, addr::kRewindRestoreEntities>(ctx, base);
}
void RewindSyncObjects(PPCContext& ctx, uint8_t* base) {
  RewindSync<addr::kRewindCaptureObjects, addr::kRewindRestoreObjects>(ctx, base);
}

// RewindSyncMisc (): as the other two, on the misc snapshot of the capture or restore slot
void RewindSyncMisc(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuest(ctx, base, addr::kBridgeTestPhase21Or22) == 0) return;
  const uint32_t misc = Load32(base, Ring(rewind_ring::kMiscBuffer));
  if (!RewindBrowsing(base)) {
    if (misc != 0) {
      rex::CallGuest(ctx, base, addr::kMiscSnapshotCapture,
                     {misc + misc_snapshot::kSize * CaptureSlot(base, addr::kRewindRing)});
    }
  } else if (RewindStepRequested(base) && misc != 0) {
    rex::CallGuest(ctx, base, addr::kMiscSnapshotRestore,
                   {misc + misc_snapshot::kSize * RestoreSlot(base, addr::kRewindRing)});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRewindPrepare, RewindPrepare)
REX_GUEST_FUNCTION(addr::kRewindFinish, RewindFinish)
REX_GUEST_FUNCTION(addr::kRewindReleaseBuffers, RewindReleaseBuffers)
REX_GUEST_FUNCTION(addr::kRewindFrameBegin, RewindFrameBegin)
REX_GUEST_FUNCTION(addr::kRewindFrameEnd, RewindFrameEnd)
REX_GUEST_FUNCTION(addr::kRewindSyncEntities, RewindSyncEntities)
REX_GUEST_FUNCTION(addr::kRewindSyncObjects, RewindSyncObjects)
REX_GUEST_FUNCTION(addr::kRewindSyncMisc, RewindSyncMisc)
REX_GUEST_FUNCTION(addr::kRewindRingSetup, RewindRingSetup)
REX_GUEST_FUNCTION(addr::kRewindRingRelease, RewindRingRelease)
REX_GUEST_FUNCTION(addr::kRewindCaptureEntities, RewindCaptureEntities)
REX_GUEST_FUNCTION(addr::kRewindRestoreEntities, RewindRestoreEntities)
REX_GUEST_FUNCTION(addr::kRewindCaptureObjects, RewindCaptureObjects)
REX_GUEST_FUNCTION(addr::kRewindRestoreObjects, RewindRestoreObjects)
REX_GUEST_FUNCTION(addr::kGlobalsSnapshotCapture, GlobalsSnapshotCapture)
REX_GUEST_FUNCTION(addr::kGlobalsSnapshotRestore, GlobalsSnapshotRestore)
REX_GUEST_FUNCTION(addr::kMiscSnapshotCapture, MiscSnapshotCapture)
REX_GUEST_FUNCTION(addr::kMiscSnapshotRestore, MiscSnapshotRestore)

}  // namespace game::bridges
