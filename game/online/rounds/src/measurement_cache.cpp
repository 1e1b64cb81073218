// The lobby's cache of link measurements: each measured session's figures are kept under its lookup
// key, so a later search answers them without probing the session again. Eight records, the oldest
// replaced first.
#include "game/online/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

constexpr uint32_t kKey = 0, kFigure1 = 8, kFigure2 = 10, kUsed = 12;

uint32_t Record(uint32_t i) { return addr::kMeasurementCache + i * addr::kMeasurementCacheRecord; }

int32_t Find(const uint8_t* base, uint64_t key) {
  for (uint32_t i = 0; i < addr::kMeasurementCacheCount; ++i)
    if (rex::Load32(base, Record(i) + kUsed) != 0 && rex::Load64(base, Record(i) + kKey) == key) return int32_t(i);
  return -1;
}

// (lobby, lookup key, address of the entry's two figures)
void MeasurementCacheStore(PPCContext& ctx, uint8_t* base) {
  const uint64_t key = ctx.r4;
  const uint32_t figures = uint32_t(ctx.r5);
  int32_t i = Find(base, key);
  if (i < 0) {
    const uint32_t next = rex::Load32(base, addr::kMeasurementCacheNext) % addr::kMeasurementCacheCount;
    rex::Store32(base, addr::kMeasurementCacheNext, (next + 1) % addr::kMeasurementCacheCount);
    i = int32_t(next);
  }
  const uint32_t r = Record(uint32_t(i));
  rex::Store64(base, r + kKey, key);
  rex::Store16(base, r + kFigure1, rex::Load16(base, figures));
  rex::Store16(base, r + kFigure2, rex::Load16(base, figures + 2));
  rex::Store32(base, r + kUsed, 1);
}

// (lobby, lookup key, address of the entry's two figures) -> 1 with both figures written when known
void MeasurementCacheLookup(PPCContext& ctx, uint8_t* base) {
  const int32_t i = Find(base, ctx.r4);
  if (i < 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t figures = uint32_t(ctx.r5), r = Record(uint32_t(i));
  rex::Store16(base, figures, rex::Load16(base, r + kFigure1));
  rex::Store16(base, figures + 2, rex::Load16(base, r + kFigure2));
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMeasurementCacheStore, MeasurementCacheStore)
REX_GUEST_FUNCTION(addr::kMeasurementCacheLookup, MeasurementCacheLookup)

}  // namespace game::online
