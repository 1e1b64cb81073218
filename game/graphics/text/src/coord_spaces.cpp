// The reference coordinate spaces of 2D positions: the table of spaces, the primary and secondary
// records selected at start-up, and the mapping of lengths and points between spaces.

#include <cmath>

#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

bool TableIndex(int32_t index) { return index >= 0 && index < coord_space_entry::kCount; }

void FillRecord(uint8_t* base, uint32_t out, int32_t index) {
  // An index outside the table reads the primary record, as 16 does, rather than data past the table.
  if (!TableIndex(index)) {
    const uint32_t p = addr::kCoordSpacePrimaryRecord;
    const int32_t w = int32_t(rex::Load32(base, p + coord_space_record::kWidth));
    const int32_t h = int32_t(rex::Load32(base, p + coord_space_record::kHeight));
    const double aspect = rex::LoadF64(base, p + coord_space_record::kAspect);
    const uint8_t flag = rex::Load8(base, p + coord_space_record::kFlag);
    rex::Store32(base, out + coord_space_record::kIndex, uint32_t(index));
    rex::Store32(base, out + coord_space_record::kWidth, uint32_t(w));
    rex::Store32(base, out + coord_space_record::kHeight, uint32_t(h));
    rex::StoreF64(base, out + coord_space_record::kAspect, aspect);
    rex::Store8(base, out + coord_space_record::kFlag, flag);
    return;
  }
  const uint32_t e = addr::kCoordSpaceTable + uint32_t(index) * coord_space_entry::kSize;
  const int32_t w = int32_t(rex::Load32(base, e + coord_space_entry::kWidth));
  const int32_t h = int32_t(rex::Load32(base, e + coord_space_entry::kHeight));
  rex::Store32(base, out + coord_space_record::kIndex, uint32_t(index));
  rex::Store32(base, out + coord_space_record::kWidth, uint32_t(w));
  rex::Store32(base, out + coord_space_record::kHeight, uint32_t(h));
  rex::StoreF64(base, out + coord_space_record::kAspect, double(w) / double(h));
  rex::Store8(base, out + coord_space_record::kFlag, rex::Load8(base, e + coord_space_entry::kFlag));
}

float EntryWidth(const uint8_t* base, int32_t i) {
  return float(int32_t(rex::Load32(base, addr::kCoordSpaceTable + uint32_t(i) * coord_space_entry::kSize + coord_space_entry::kWidth)));
}
float EntryHeight(const uint8_t* base, int32_t i) {
  return float(int32_t(rex::Load32(base, addr::kCoordSpaceTable + uint32_t(i) * coord_space_entry::kSize + coord_space_entry::kHeight)));
}

// Spaces that map as themselves: the primary space (16) and anything outside the table.
bool Identity(int32_t a, int32_t b) { return !TableIndex(a) || !TableIndex(b); }

void CoordSpacePrimary(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kCoordSpacePrimaryRecord; }
void CoordSpaceSecondary(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kCoordSpaceSecondaryRecord; }

// (out record, index) -> out
void CoordSpaceGet(PPCContext& ctx, uint8_t* base) { FillRecord(base, uint32_t(ctx.r3), int32_t(ctx.r4)); }

// (primary index, secondary index)
void CoordSpaceSelect(PPCContext& ctx, uint8_t* base) {
  FillRecord(base, addr::kCoordSpacePrimaryRecord, int32_t(ctx.r3));
  FillRecord(base, addr::kCoordSpaceSecondaryRecord, int32_t(ctx.r4));
  if (const uint32_t source = rex::Load32(base, addr::kCoordSpaceWordSource)) {
    rex::Store32(base, addr::kCoordSpaceWord, rex::Load32(base, source));
  }
}

// (out 2 f32, a, b): the factor from lengths of space b to lengths of space a, both axes alike.
void CoordSpaceScale(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  if (!out) return;
  const int32_t a = int32_t(ctx.r4), b = int32_t(ctx.r5);
  const float s = Identity(a, b) ? 1.0f : EntryWidth(base, a) / EntryWidth(base, b);
  rex::StoreF32(base, out, s);
  rex::StoreF32(base, out + 4, s);
}

// (out 2 f32, a, in 2 f32, b): the point keeps its offset from its space's centre, scaled by the
// width ratio.
void CoordSpaceMapPoint(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  if (!out) return;
  const int32_t a = int32_t(ctx.r4), b = int32_t(ctx.r6);
  const uint32_t in = uint32_t(ctx.r5);
  const float x = rex::LoadF32(base, in), y = rex::LoadF32(base, in + 4);
  if (Identity(a, b)) {
    rex::StoreF32(base, out, x);
    rex::StoreF32(base, out + 4, y);
    return;
  }
  const float k = CentringFactor(base);
  const float s = EntryWidth(base, a) / EntryWidth(base, b);
  const float dx = std::fma(-k, EntryWidth(base, b), x) * s;
  const float dy = std::fma(-k, EntryHeight(base, b), y) * s;
  rex::StoreF32(base, out, std::fma(k, EntryWidth(base, a), dx));
  rex::StoreF32(base, out + 4, std::fma(k, EntryHeight(base, a), dy));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoordSpacePrimary, CoordSpacePrimary)
REX_GUEST_FUNCTION(addr::kCoordSpaceSecondary, CoordSpaceSecondary)
REX_GUEST_FUNCTION(addr::kCoordSpaceGet, CoordSpaceGet)
REX_GUEST_FUNCTION(addr::kCoordSpaceSelect, CoordSpaceSelect)
REX_GUEST_FUNCTION(addr::kCoordSpaceScale, CoordSpaceScale)
REX_GUEST_FUNCTION(addr::kCoordSpaceMapPoint, CoordSpaceMapPoint)

}  // namespace game::graphics::text
