#pragma once
// Helpers the bridges share: reads and writes of one emulated value through an accessor or a bus
// dispatcher (both take the guest address of a big-endian variable), work-RAM range tests and the
// once-only log marks.

#include <cstdint>
#include <span>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/bridges/emulated_access.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::bridges {

// One field of a snapshot record: its offset in the record, its emulated address (or offset from the
// emulated record's start) and its width of 1, 2 or 4 bytes.
struct SnapshotField {
  uint16_t snapshot;
  uint32_t emulated;
  uint8_t width;
};

// Copies fields in table order between a snapshot and emulated memory: a capture reads each field
// with the accessor of its width into the snapshot, a restore writes it back from there.
inline void CopyFields(PPCContext& ctx, uint8_t* base, bool capture, uint32_t snapshot, uint32_t emulated,
                       std::span<const SnapshotField> fields) {
  for (const SnapshotField& f : fields) {
    if (capture) {
      rex::CallGuest(ctx, base, WorkRamReader(f.width), {snapshot + f.snapshot, emulated + f.emulated});
    } else {
      rex::CallGuest(ctx, base, WorkRamWriter(f.width), {emulated + f.emulated, snapshot + f.snapshot});
    }
  }
}

// Whether [address, address + size) lies wholly in work RAM (no wrap past 2^32).
constexpr bool InWorkRam(uint32_t address, uint32_t size) {
  return address >= emu::kWorkRamStart && uint64_t(address) + size <= emu::kWorkRamEnd;
}

// True the first time a mark is taken in this run of the program (the marks are guest data, so a
// fresh guest memory starts with none taken).
inline bool TakeLogMark(uint8_t* base, uint32_t mark) {
  const uint32_t at = addr::kBridgeLogMarks + mark;
  if (rex::Load8(base, at) != 0) return false;
  rex::Store8(base, at, 1);
  return true;
}

// Whether a rewind snapshot's emulated record [address, address + size) lies wholly in work RAM. One
// that does not is skipped whole rather than copied in part (the accessors would reach past the
// game's copy of work RAM); the first such record of a run is logged.
inline bool SnapshotSourceInWorkRam(uint8_t* base, uint32_t address, uint32_t size) {
  if (InWorkRam(address, size)) return true;
  if (TakeLogMark(base, log_mark::kOutsideWorkRam)) {
    rex::LogWarn("core", "rewind: emulated record {:08X} ({} bytes) lies outside work RAM; its snapshot is skipped",
                 address, size);
  }
  return false;
}

}  // namespace game::bridges
