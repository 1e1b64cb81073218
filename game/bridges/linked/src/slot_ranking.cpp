// The linked race's order on the master station: slots placed by their order bytes, sorted by
// finish time and progress with finished slots kept in place, ranked and published; and the two
// factors a slot's gap to the leader gives.

#include <algorithm>
#include <array>
#include <cmath>

#include "linked_internal.h"
#include "rex/function_table.h"

namespace game::bridges {
namespace {

constexpr int16_t kFinishedProgress = 0x7FFF;
constexpr uint32_t kRacing = 0xFFFFFFFF;
constexpr uint32_t kSortOffBit = 1;  // bit 0 of the status word: ranks follow the placement unsorted

struct RankEntry {
  uint8_t slot = 0;
  uint8_t done = 0;
  int16_t progress = 0;
  uint32_t time = kRacing;
};

bool MaskHas(uint8_t mask, uint32_t slot) { return slot < kSlots && ((mask >> slot) & 1) != 0; }

// BridgeRankSlots (): on the master, every slot's rank into its object, the station record and the
// bridge block
void BridgeRankSlots(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = LinkedSlotCount(ctx, base);
  if (c < 2 || !IsMasterStation(ctx, base)) return;
  const uint32_t phase = Ram8(ctx, base, emu::kPhaseNext) % 64;
  const int32_t countdown = int32_t(Ram32(ctx, base, emu::kCountdown));
  const uint32_t list = Ram32(ctx, base, emu::kEntity0);
  const uint8_t mask = rex::Load8(base, BlockField(bridge_block::kSlotMask));
  const uint32_t earliest = rex::Load32(base, BlockField(bridge_block::kEarliestClock));

  std::array<RankEntry, kSlots> entries{};
  std::array<int, kSlots> position;
  position.fill(-1);
  bool fallback = false;
  for (uint32_t i = 0; i < c && !fallback; ++i) {
    const uint32_t object = list + slot_object::kSize * i;
    const uint32_t s = Ram8(ctx, base, object + slot_object::kSlot);
    if (s >= kSlots) continue;  // no entry to build for it
    const int8_t highest = int8_t(Ram8(ctx, base, object + slot_object::kHighestLap));
    const int8_t lap = int8_t(Ram8(ctx, base, object + slot_object::kLap));
    const int16_t progress = int16_t(Ram16(ctx, base, object + slot_object::kProgress));
    const uint32_t latched = rex::Load32(base, BlockField(bridge_block::kSlotLatched) + 4 * s);
    RankEntry e{uint8_t(s), 0, progress, kRacing};
    if (MaskHas(mask, s)) {
      e = {uint8_t(s), 1, kFinishedProgress, 0};
    } else if (latched != 0 && highest == lap) {
      if (latched <= earliest) e = {uint8_t(s), 1, kFinishedProgress, latched};
    } else if (latched != 0) {
      e.done = 1;
    } else {
      e.done = (phase == 25 || phase == 26 || countdown < 0) ? 1 : 0;
    }
    entries[s] = e;
    const uint32_t at = rex::Load8(base, BlockField(bridge_block::kOrder) + s) % c;
    if (position[at] < 0) {
      position[at] = int(s);
    } else {
      fallback = true;  // two slots claim one place: this pass goes by slot order
    }
  }
  if (fallback) {
    for (uint32_t k = 0; k < kSlots; ++k) {
      entries[k] = {uint8_t(k), 0, 0, kRacing};
      position[k] = int(k);
    }
  }

  // Bubble passes; a slot already finished stays where it is and is stepped over.
  auto fixed = [&](uint32_t j) { return position[j] < 0 || MaskHas(mask, uint32_t(position[j])); };
  if ((Ram32(ctx, base, emu::kStatusWord501854) & kSortOffBit) == 0) {
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (uint32_t j = 0; j + 1 < c; ++j) {
        if (fixed(j)) continue;
        uint32_t r = j + 1;
        while (r < c && fixed(r)) ++r;
        if (r >= c) break;
        const RankEntry& left = entries[uint32_t(position[j])];
        const RankEntry& right = entries[uint32_t(position[r])];
        if (left.time > right.time || (left.time == right.time && left.progress < right.progress)) {
          std::swap(position[j], position[r]);
          swapped = true;
        }
      }
    }
  }

  uint8_t finished = 0;
  for (uint32_t j = 0; j < c; ++j) {
    if (position[j] < 0) continue;
    const uint32_t s = uint32_t(position[j]);
    rex::Store8(base, BlockField(bridge_block::kOrder) + s, uint8_t(j));
    if (entries[s].done == 1) finished = uint8_t(finished | (1u << s));
  }
  rex::Store8(base, BlockField(bridge_block::kSlotMask), finished);
  for (uint32_t i = 0; i < c; ++i) {
    const uint32_t object = list + slot_object::kSize * i;
    const uint32_t s = Ram8(ctx, base, object + slot_object::kSlot);
    if (s < kSlots) SetRam8(ctx, base, object + slot_object::kRank, rex::Load8(base, BlockField(bridge_block::kOrder) + s));
  }
  for (uint32_t s = 0; s < c; ++s) SetRam8(ctx, base, link_table::kLocalRecord + s, rex::Load8(base, BlockField(bridge_block::kOrder) + s));
  SetRam8(ctx, base, link_table::kLocalRecord + station_record::kFinishedMask, finished);
}

// BridgeGapFactors (): factors A and B from how far the handled slot trails the leader
void BridgeGapFactors(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Load32(base, Register(rex::CallGuestU32(ctx, base, cpu::addr::kEmuRegisters), 29));
  const uint32_t n = LinkedSlotCount(ctx, base);
  int32_t enable = int8_t(Ram8(ctx, base, object + slot_object::kGapEnable));
  const int32_t highest = int8_t(Ram8(ctx, base, object + slot_object::kHighestLap));
  const int32_t lap = int8_t(Ram8(ctx, base, object + slot_object::kLap));
  const int32_t reached = lap ^ (lap >> 31);
  if (!(highest == reached && lap >= -1)) {
    SetRam8(ctx, base, object + slot_object::kGapEnable, 0);
    SetRamFloat(ctx, base, object + slot_object::kGapFactor, 1.0f);
    enable = 0;
  }
  float a = 0.0f, b = 0.0f;
  if (n >= 2 && Ram32(ctx, base, emu::kStatus501AB8) != 1 && enable > 0) {
    const float d = float(int16_t(Ram16(ctx, base, link_table::kMaxProgress) - Ram16(ctx, base, object + slot_object::kProgress)));
    const float gap_base = rex::LoadF32(base, addr::kGapFactorScale) * rex::LoadF32(base, addr::kGapFactorTable + 4 * n);
    const float eps = rex::LoadF32(base, addr::kGapFactorEpsilon);
    const float span_a = rex::LoadF32(base, addr::kGapFactorTopA) - gap_base;
    if (span_a > eps) a = std::clamp((d - gap_base) / span_a, 0.0f, 1.0f);
    const float span_b = rex::LoadF32(base, addr::kGapFactorTopB) - gap_base;
    if (std::fabs(span_b) > eps) b = std::clamp((d - gap_base) / span_b, 0.0f, 1.0f);
  }
  rex::StoreF32(base, BlockField(bridge_block::kFactorA), a);
  rex::StoreF32(base, BlockField(bridge_block::kFactorB), b);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBridgeRankSlots, BridgeRankSlots)
REX_GUEST_FUNCTION(addr::kBridgeGapFactors, BridgeGapFactors)

}  // namespace game::bridges
