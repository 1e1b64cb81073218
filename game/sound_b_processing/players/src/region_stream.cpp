// Region streams: the region table read from the data or from the stream interface, the split from the
// stream header's loop points, and the per-update step of the variant whose data lies in memory.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

constexpr uint32_t kTableColumnCount = 44;  // u16 of an opened table
constexpr uint32_t kValueWord = 8;          // value record: the data address or the 8-bit value
constexpr uint32_t kValueSize = 12;         // value record: the data size
constexpr uint32_t kValueRecordSize = 24;
constexpr uint32_t kUtfAllocationMode = 2;

void SetRegion(uint8_t* base, uint32_t stream, uint32_t i, uint32_t offset, uint32_t size) {
  S(base, stream + region_stream::kRegions + region_stream::kRegionStride * i, offset);
  S(base, stream + region_stream::kRegions + region_stream::kRegionStride * i + 4, size);
}
void SetLoop(uint8_t* base, uint32_t stream, uint8_t flag, uint16_t index) {
  rex::Store8(base, stream + region_stream::kLoopFlag, flag);
  rex::Store16(base, stream + region_stream::kLoopIndex, index);
}

// Reads the rows of an opened table into the stream's regions, relative to `start`. A row whose bytes
// do not lie within the `size` bytes at `start` makes the table unusable: answers false.
bool ReadRows(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t table, uint32_t start, uint32_t size) {
  uint32_t count = rex::CallGuestU32(ctx, base, addr::kSndBField48, {table});
  if (count > region_stream::kMaxRegions) count = region_stream::kMaxRegions;
  S(base, stream + region_stream::kCount, count);
  const bool has_loop_column = rex::Load16(base, table + kTableColumnCount) >= 2;
  rex::GuestStackFrame frame(ctx, base, kValueRecordSize);
  const uint32_t value = frame.Local();
  for (uint32_t i = 0; i < count; ++i) {
    rex::FillGuest(base, value, 0, kValueRecordSize);
    rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, i, 0, value});
    const uint32_t offset = L(base, value + kValueWord) - start, bytes = L(base, value + kValueSize);
    if (offset > size || bytes > size - offset) return false;
    SetRegion(base, stream, i, offset, bytes);
    if (!has_loop_column) continue;
    rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, i, 1, value});
    if (rex::Load8(base, value + kValueWord) == 1) {
      rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, i, 1, value});
      SetLoop(base, stream, 1, uint16_t(i));
    }
  }
  return true;
}

// SndBRegionTableFromData(stream, event word) -> 1 when the data starts with a usable region table.
void SndBRegionTableFromData(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), event = rex::Low32(ctx.r4);
  S(base, event, 0);
  const uint32_t data = L(base, stream + region_stream::kData), size = L(base, stream + region_stream::kDataSize);
  const uint32_t table = rex::CallGuestU32(ctx, base, ba::kSndBUtfOpen,
                                           {L(base, stream + region_stream::kAllocator), kUtfAllocationMode, data, size});
  if (table == 0) {
    ctx.r3 = 0;
    return;
  }
  SetLoop(base, stream, 0, 0);
  const bool usable = ReadRows(ctx, base, stream, table, data, size);
  if (usable && L(base, stream + region_stream::kSingleLoop) == 1 && rex::Load8(base, stream + region_stream::kLoopFlag) == 0) {
    S(base, stream + region_stream::kCount, 1);
    SetLoop(base, stream, 1, 0);
  }
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  if (!usable) {
    S(base, stream + region_stream::kCount, 0);
    SetLoop(base, stream, 0, 0);
    ctx.r3 = 0;
    return;
  }
  S(base, event, L(base, stream + region_stream::kCount));
  ctx.r3 = 1;
}

// SndBRegionTableFromStream(stream, event word) -> 1 when the stream's readable data held the table.
void SndBRegionTableFromStream(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), event = rex::Low32(ctx.r4);
  const uint32_t iface = L(base, stream + region_stream::kInterface);
  S(base, event, 0);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  S(base, region, 0);
  S(base, region + 4, 0);
  rex::CallGuest(ctx, base, ba::kSndBIfaceCall2Write, {iface, region});
  const uint32_t start = L(base, region), readable = L(base, region + 4);
  if (readable == 0) {
    ctx.r3 = 0;
    return;
  }
  // The table is the whole file, its data pool the regions' bytes, of which only the front is here: it
  // is opened from the readable bytes, nothing past them is read, and its cells give the file offsets.
  const uint32_t table = rex::CallGuestU32(ctx, base, ba::kSndBUtfOpenFront,
                                           {L(base, stream + region_stream::kAllocator), kUtfAllocationMode, start, readable});
  if (table == 0) {
    ctx.r3 = 0;
    return;
  }
  // The regions are offsets into the file, which reaches past what the stream holds now: only the
  // offset arithmetic must not wrap.
  const bool usable = ReadRows(ctx, base, stream, table, start, 0xFFFFFFFFu - start);
  if (usable && L(base, stream + region_stream::kSingleLoop) == 1) {
    S(base, stream + region_stream::kCount, 1);
    SetLoop(base, stream, 1, 0);
  }
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  if (!usable) {
    S(base, stream + region_stream::kCount, 0);
    SetLoop(base, stream, 0, 0);
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBIfaceRingWrite, {iface, region, readable});
  S(base, event, L(base, stream + region_stream::kCount));
  ctx.r3 = 1;
}

// Splits the data at the stream header's loop points: start, loop and end, the loop repeating. Loop
// points that do not satisfy 0 <= start <= end <= size are not trusted: the data plays once, whole.
bool RegionsFromHeader(PPCContext& ctx, uint8_t* base, uint32_t stream) {
  const uint32_t data = L(base, stream + region_stream::kData), size = L(base, stream + region_stream::kDataSize);
  if (rex::CallGuestU32(ctx, base, ba::kSndBParseStreamHeader, {data, size, stream + region_stream::kHeader}) == 0) return false;
  const uint32_t start = L(base, stream + region_stream::kHeaderLoopStart), end = L(base, stream + region_stream::kHeaderLoopEnd);
  if (rex::Load16(base, stream + region_stream::kHeaderLoopPresent) != 0 && start <= end && end <= size) {
    SetRegion(base, stream, 0, 0, start);
    SetRegion(base, stream, 1, start, end - start);
    SetRegion(base, stream, 2, end, size - end);
    S(base, stream + region_stream::kCount, 3);
    SetLoop(base, stream, 1, 1);
  } else {
    SetRegion(base, stream, 0, 0, size);
    S(base, stream + region_stream::kCount, 1);
    SetLoop(base, stream, 0, 0);
  }
  return true;
}

// SndBRegionStreamUpdate(stream, event word): the in-memory variant's pump.
void SndBRegionStreamUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), event = rex::Low32(ctx.r4);
  const uint32_t iface = L(base, stream + region_stream::kInterface);
  if (iface == 0) return;
  if (L(base, stream + region_stream::kRun) == 0) S(base, stream + region_stream::kState, region_stream::kIdle);
  if (L(base, stream + region_stream::kState) == region_stream::kRunning) {
    if (L(base, stream + region_stream::kPreparation) == 0) {
      if (rex::CallGuestU32(ctx, base, addr::kSndBRegionTableFromData, {stream, event}) == 1 ||
          RegionsFromHeader(ctx, base, stream)) {
        S(base, stream + region_stream::kPreparation, region_stream::kPrepared);
      }
    }
    if (L(base, stream + region_stream::kPreparation) == region_stream::kPrepared) {
      rex::GuestStackFrame frame(ctx, base, 8);
      const uint32_t region = frame.Local();
      do {
        S(base, region, 0);
        S(base, region + 4, 0);
        rex::CallGuest(ctx, base, ba::kSndBIfaceCall2, {iface, 0, uint64_t(int64_t(-1)), region});
      } while (L(base, region) != 0);
      if (rex::CallGuestU32(ctx, base, ba::kSndBListCountLocked, {iface}) > 4) {
        const uint32_t data = L(base, stream + region_stream::kData);
        for (int handover = 0; handover < 2; ++handover) {
          const uint32_t k = rex::Load8(base, stream + region_stream::kNext);
          if (k >= L(base, stream + region_stream::kCount) || k > 2) continue;
          const uint32_t at = stream + region_stream::kRegions + region_stream::kRegionStride * k;
          S(base, region, data + L(base, at));
          S(base, region + 4, L(base, at + 4));
          rex::CallGuest(ctx, base, ba::kSndBIfaceCall4, {iface, 1, region});
          const bool repeats = rex::Load8(base, stream + region_stream::kLoopFlag) == 1 && rex::Load16(base, stream + region_stream::kLoopIndex) == k;
          if (!repeats) rex::Store8(base, stream + region_stream::kNext, uint8_t(k + 1));
        }
      }
      if (rex::Load8(base, stream + region_stream::kNext) == L(base, stream + region_stream::kCount)) S(base, stream + region_stream::kState, region_stream::kDraining);
    }
  }
  if (L(base, stream + region_stream::kState) == region_stream::kDraining && rex::CallGuestU32(ctx, base, ba::kSndBIfaceCall5On, {iface}) == 0) {
    S(base, stream + region_stream::kState, region_stream::kFinished);
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBRegionTableFromData, SndBRegionTableFromData)
REX_GUEST_FUNCTION(addr::kSndBRegionTableFromStream, SndBRegionTableFromStream)
REX_GUEST_FUNCTION(addr::kSndBRegionStreamUpdate, SndBRegionStreamUpdate)
}  // namespace game::sound_b_processing
