// The link clock of a linked race and what the stations share through it: a microsecond clock that
// advances one frame period per frame and is pulled toward real time, every slot's clock gathered
// from its station, the master's countdown, the station flags and the ready scan.

#include <algorithm>
#include <cstdlib>

#include "game/graphics/addresses.h"
#include "game/services/addresses.h"
#include "linked_internal.h"
#include "rex/function_table.h"

namespace game::bridges {
namespace {

constexpr uint32_t kRaceFirstPhase = 19, kRaceLastPhase = 26;  // phases (mod 64) the clock runs in
constexpr int32_t kResyncError = 1000;  // microseconds off real time that make the clock jump
constexpr int32_t kPull = 10;           // microseconds per frame the clock is pulled by
constexpr int32_t kCountdownStart = 360;

uint32_t StationRecordByte(int32_t k, uint32_t field) {
  return link_table::kStationRecords + uint32_t(k) * link_table::kStationRecordSize + field;
}
uint32_t CommRecord(int32_t k) { return comm_record::kFirst + uint32_t(k) * comm_record::kSize; }

// BridgeClockUpdate (): the period steered toward the measured frame time and the clock advanced
void BridgeClockUpdate(PPCContext& ctx, uint8_t* base) {
  const uint64_t now = uint64_t(rex::CallGuest(ctx, base, services::addr::kElapsedMicroseconds));
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t delta = frame.Local();
    rex::Store32(base, delta, 0);
    if (uint32_t(rex::CallGuest(ctx, base, graphics::addr::kGlFrameDelta, {delta})) != 0 && rex::Load32(base, delta) != 0) {
      const uint32_t period = rex::Load32(base, BlockField(bridge_block::kPeriod));
      const int32_t diff = std::clamp(int32_t(rex::Load32(base, delta) - period), -1, 1);
      rex::Store32(base, BlockField(bridge_block::kPeriod), period + uint32_t(diff));
    }
  }
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  const uint8_t next = rex::Load8(base, ram + (emu::kPhaseNext - emu::kWorkRamStart));
  if (next % 64 >= kRaceFirstPhase && next % 64 <= kRaceLastPhase) {
    const uint8_t phase = rex::Load8(base, ram + (emu::kPhase - emu::kWorkRamStart));
    if (next != phase && (next == 19 || next == 20)) rex::Store64(base, BlockField(bridge_block::kClockOrigin), now);
    const uint32_t elapsed = uint32_t(now) - uint32_t(rex::Load64(base, BlockField(bridge_block::kClockOrigin)));
    const uint32_t expected = rex::Load32(base, BlockField(bridge_block::kClock)) + rex::Load32(base, BlockField(bridge_block::kPeriod));
    const int32_t err = int32_t(elapsed - expected);
    uint32_t clock;
    if (std::abs(int64_t(err)) >= kResyncError) {
      clock = elapsed;
    } else if (err < -kPull) {
      clock = expected - kPull;
    } else {
      clock = expected + uint32_t(std::min(err, kPull));
    }
    rex::Store32(base, BlockField(bridge_block::kClock), clock);
  }
  rex::CallGuest(ctx, base, addr::kBridgeGatherSlotClocks);
}

// BridgeGatherSlotClocks (): every counted slot's clock, latched clock and period from its station,
// and the earliest of the clocks
void BridgeGatherSlotClocks(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = LinkedSlotCount(ctx, base);
  const uint32_t n = Ram8(ctx, base, link_table::kStationCount), g = Ram8(ctx, base, link_table::kLocalStation);
  const uint32_t list = Ram32(ctx, base, emu::kEntity0);
  uint32_t earliest = 0xFFFFFFFF;
  for (uint32_t i = 0; i < c; ++i) {
    const uint32_t object = list + slot_object::kSize * i;
    if (Ram8(ctx, base, object + slot_object::kOutOfRace) != 0) continue;
    const uint32_t s = Ram8(ctx, base, object + slot_object::kSlot);
    if (s >= kSlots) continue;
    const uint32_t h = Ram8(ctx, base, link_table::kSlotStations + s);
    if (g < 1 || g > 8 || h < 1 || h > 8) continue;
    const uint32_t clock_at = BlockField(bridge_block::kSlotClocks) + 4 * s;
    if (h == g) {
      rex::Store32(base, clock_at, rex::Load32(base, BlockField(bridge_block::kClock)));
      rex::Store32(base, BlockField(bridge_block::kSlotLatched) + 4 * s, rex::Load32(base, BlockField(bridge_block::kLatchedClock)));
      rex::Store16(base, BlockField(bridge_block::kSlotPeriods) + 2 * s, uint16_t(rex::Load32(base, BlockField(bridge_block::kPeriod))));
    } else {
      int32_t k;
      if (!RelativeStationIndex(ctx, base, h, g, n, k)) continue;
      const uint32_t record = CommRecord(k);
      rex::Store32(base, clock_at, BusRead(ctx, base, record + comm_record::kClock, 4));
      rex::Store32(base, BlockField(bridge_block::kSlotLatched) + 4 * s, BusRead(ctx, base, record + comm_record::kLatchedClock, 4));
      rex::Store16(base, BlockField(bridge_block::kSlotPeriods) + 2 * s, uint16_t(BusRead(ctx, base, record + comm_record::kPeriod, 2)));
    }
    earliest = std::min(earliest, rex::Load32(base, clock_at));
  }
  rex::Store32(base, BlockField(bridge_block::kEarliestClock), earliest);
}

// BridgePublishClock (): the clock, the latched clock and the period into the local station record;
// the clock latched once when the emulated program raises its latch bit
void BridgePublishClock(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, BlockField(bridge_block::kLatchedClock)) == 0 && (Ram32(ctx, base, emu::kFlag5010D8) & 2) != 0) {
    rex::Store32(base, BlockField(bridge_block::kLatchedClock), rex::Load32(base, BlockField(bridge_block::kClock)));
  }
  SetRam32(ctx, base, link_table::kLocalRecord + station_record::kClock, rex::Load32(base, BlockField(bridge_block::kClock)));
  SetRam32(ctx, base, link_table::kLocalRecord + station_record::kLatchedClock, rex::Load32(base, BlockField(bridge_block::kLatchedClock)));
  SetRam16(ctx, base, link_table::kLocalRecord + station_record::kPeriod, rex::Load32(base, BlockField(bridge_block::kPeriod)) & 0xFFFF);
}

// BridgeAnyStationFlagged () -> 1 on the master when some slot's station raised its request byte
void BridgeAnyStationFlagged(PPCContext& ctx, uint8_t* base) {
  // r3 is set last: every accessor call in between returns through it.
  uint32_t flagged = 0;
  const uint32_t c = LinkedSlotCount(ctx, base);
  if (c >= 2 && IsMasterStation(ctx, base)) {
    const uint32_t n = Ram8(ctx, base, link_table::kStationCount), g = Ram8(ctx, base, link_table::kLocalStation);
    for (uint32_t s = 0; s < c && flagged == 0; ++s) {
      int32_t k;
      if (!RelativeStationIndex(ctx, base, Ram8(ctx, base, link_table::kSlotStations + s), g, n, k)) continue;
      if (Ram8(ctx, base, StationRecordByte(k, station_record::kCountdownRequest)) != 0) flagged = 1;
    }
  }
  ctx.r3 = flagged;
}

// BridgeRaiseStationFlag (): the local station's request byte raised
void BridgeRaiseStationFlag(PPCContext& ctx, uint8_t* base) {
  if (Ram8(ctx, base, emu::kSlotCount) >= 2) SetRam8(ctx, base, link_table::kLocalRecord + station_record::kCountdownRequest, 1);
}

// BridgeSyncWord5010D0 (): the master runs the countdown, started once when a station asks; the
// others take the master's value from the newest message
void BridgeSyncWord5010D0(PPCContext& ctx, uint8_t* base) {
  if (Ram8(ctx, base, emu::kSlotCount) < 2) return;
  if (IsMasterStation(ctx, base)) {
    int32_t t = int32_t(Ram32(ctx, base, emu::kCountdown));
    if (rex::Load8(base, BlockField(bridge_block::kCountdownStarted)) == 0 &&
        uint32_t(rex::CallGuest(ctx, base, addr::kBridgeAnyStationFlagged)) != 0 && t >= 0) {
      t = kCountdownStart;
      rex::CallGuest(ctx, base, addr::kBridgeRaiseStationFlag);
      rex::Store8(base, BlockField(bridge_block::kCountdownStarted), 1);
    }
    SetRam32(ctx, base, emu::kCountdown, uint32_t(t - 1));
  } else {
    const uint32_t message = Ram32(ctx, base, link_table::kNewestMessage);
    SetRam32(ctx, base, emu::kCountdown, Ram32(ctx, base, message + 40));
  }
}

// BridgeScanSlotTable (flag) -> 1 when every slot is ready or out of the race
void BridgeScanSlotTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  const uint32_t c = LinkedSlotCount(ctx, base);
  if (c < 2) {
    ctx.r3 = 1;
    return;
  }
  SetRam8(ctx, base, link_table::kLocalRecord + station_record::kReady, flag & 0xFF);
  const uint32_t n = Ram8(ctx, base, link_table::kStationCount), g = Ram8(ctx, base, link_table::kLocalStation);
  const uint32_t list = Ram32(ctx, base, emu::kEntity0);
  uint32_t ready = 0;
  for (uint32_t i = 0; i < c; ++i) {
    const uint32_t object = list + slot_object::kSize * i;
    if (Ram8(ctx, base, object + slot_object::kOutOfRace) != 0) {
      ++ready;
      continue;
    }
    const uint32_t s = Ram8(ctx, base, object + slot_object::kSlot);
    int32_t k;
    if (s >= kSlots || !RelativeStationIndex(ctx, base, Ram8(ctx, base, link_table::kSlotStations + s), g, n, k)) continue;
    if (Ram8(ctx, base, StationRecordByte(k, station_record::kReady)) != 0) ++ready;
  }
  ctx.r3 = ready == c ? 1 : 0;
}

// BridgeTakeSlotMask (): the slot mask of a newer message taken over
void BridgeTakeSlotMask(PPCContext& ctx, uint8_t* base) {
  if (Ram8(ctx, base, emu::kSlotCount) < 2) return;
  const uint32_t newest = Ram32(ctx, base, link_table::kNewestMessage);
  if (newest != Ram32(ctx, base, link_table::kLastMessage)) {
    rex::Store8(base, BlockField(bridge_block::kSlotMask), uint8_t(Ram8(ctx, base, newest + 10)));
  }
}

// BridgeMaxProgress () -> the furthest progress of any slot, less one, published for the stations
void BridgeMaxProgress(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = LinkedSlotCount(ctx, base);
  int32_t r = 0;
  if (Ram8(ctx, base, emu::kSlotCount) >= 2) {
    const uint32_t list = Ram32(ctx, base, emu::kEntity0);
    for (uint32_t i = 0; i < c; ++i) {
      r = std::max(r, int32_t(Ram16(ctx, base, list + slot_object::kSize * i + slot_object::kProgress)) - 1);
    }
    SetRam16(ctx, base, link_table::kMaxProgress, uint32_t(r) & 0xFFFF);
  }
  ctx.r3 = uint32_t(r);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBridgeClockUpdate, BridgeClockUpdate)
REX_GUEST_FUNCTION(addr::kBridgeGatherSlotClocks, BridgeGatherSlotClocks)
REX_GUEST_FUNCTION(addr::kBridgePublishClock, BridgePublishClock)
REX_GUEST_FUNCTION(addr::kBridgeAnyStationFlagged, BridgeAnyStationFlagged)
REX_GUEST_FUNCTION(addr::kBridgeRaiseStationFlag, BridgeRaiseStationFlag)
REX_GUEST_FUNCTION(addr::kBridgeSyncWord5010D0, BridgeSyncWord5010D0)
REX_GUEST_FUNCTION(addr::kBridgeScanSlotTable, BridgeScanSlotTable)
REX_GUEST_FUNCTION(addr::kBridgeTakeSlotMask, BridgeTakeSlotMask)
REX_GUEST_FUNCTION(addr::kBridgeMaxProgress, BridgeMaxProgress)

}  // namespace game::bridges
