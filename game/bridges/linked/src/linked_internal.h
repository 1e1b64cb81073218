#pragma once
// What the linked race's routines share: the slot records and bridge block by slot, the emulated
// work RAM through its accessors, the emulated register file, the geometry coprocessor's angle of an
// area word, and the console's single-precision steps.

#include <bit>
#include <cstdint>

#include "game/bridges/addresses.h"
#include "game/bridges/emulated_access.h"
#include "game/bridges/slot_records.h"
#include "game/coprocessor/addresses.h"
#include "game/cpu/addresses.h"
#include "game/machine/addresses.h"
#include "guest/crt.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/trap.h"

namespace game::bridges {

constexpr uint32_t SlotRecord(uint32_t slot) { return addr::kBridgeSlotRecords + slot_record::kSize * slot; }
constexpr uint32_t BlockField(uint32_t offset) { return addr::kBridgeBlock + offset; }
constexpr uint32_t PrevSample(uint32_t slot) { return addr::kSlotPrevSamples + prev_sample::kSize * slot; }

// Emulated work RAM, little-endian, through the accessors of each width.
inline uint32_t Ram8(PPCContext& ctx, uint8_t* base, uint32_t a) { return AccessorRead(ctx, base, a, 1); }
inline uint32_t Ram16(PPCContext& ctx, uint8_t* base, uint32_t a) { return AccessorRead(ctx, base, a, 2); }
inline uint32_t Ram32(PPCContext& ctx, uint8_t* base, uint32_t a) { return AccessorRead(ctx, base, a, 4); }
inline float RamFloat(PPCContext& ctx, uint8_t* base, uint32_t a) { return std::bit_cast<float>(Ram32(ctx, base, a)); }
inline void SetRam8(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t v) { WriteThrough(ctx, base, WorkRamWriter(1), a, v, 1); }
inline void SetRam16(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t v) { WriteThrough(ctx, base, WorkRamWriter(2), a, v, 2); }
inline void SetRam32(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t v) { WriteThrough(ctx, base, WorkRamWriter(4), a, v, 4); }
inline void SetRamFloat(PPCContext& ctx, uint8_t* base, uint32_t a, float v) { SetRam32(ctx, base, a, std::bit_cast<uint32_t>(v)); }

// The slot count of the link table, never more than the eight slot records.
inline uint32_t LinkedSlotCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = Ram8(ctx, base, emu::kSlotCount);
  return c < kSlots ? c : kSlots;
}

// The index of a station's record relative to the local station, into k. A station count of 0 has
// no such index: the division's trap is reported and no record is to be read.
inline bool RelativeStationIndex(PPCContext& ctx, uint8_t* base, uint32_t station, uint32_t local, uint32_t count,
                                 int32_t& k) {
  if (count == 0) {
    rex::ppc_trap(ctx, base, 0);
    return false;
  }
  k = RelativeStation(int32_t(station), int32_t(local), int32_t(count));
  return true;
}

// Whether the local station is the master, the station of slot 0.
inline bool IsMasterStation(PPCContext& ctx, uint8_t* base) {
  return Ram8(ctx, base, link_table::kLocalStation) == Ram8(ctx, base, link_table::kSlotStations);
}

constexpr uint32_t kRegisterBytes = 72 * 4;
constexpr uint32_t Register(uint32_t file, uint32_t n) { return file + 4 * n; }

// Coprocessor command 48: the heading of an area word, the low 16 bits of its one answer.
inline uint16_t AreaHeading(PPCContext& ctx, uint8_t* base, uint32_t area) {
  rex::CallGuest(ctx, base, machine::addr::kCoproBusCommand, {48 * 16});
  rex::CallGuest(ctx, base, machine::addr::kCoproBusParameter, {area});
  return uint16_t(rex::CallGuest(ctx, base, machine::addr::kCoproBusReadResult));
}

// Sine and cosine of a 16-bit angle: the angle scaled to radians by the image's factor and rounded
// to single precision, the run time's double result rounded to single precision again.
inline float AngleRadians(uint8_t* base, int32_t angle) {
  return float(double(angle) * rex::LoadF64(base, addr::kAngleScale));
}
inline float AngleSin(PPCContext& ctx, uint8_t* base, int32_t angle) {
  return float(guest::CallSin(ctx, base, AngleRadians(base, angle)));
}
inline float AngleCos(PPCContext& ctx, uint8_t* base, int32_t angle) {
  return float(guest::CallCos(ctx, base, AngleRadians(base, angle)));
}

}  // namespace game::bridges
