// The entity snapshot: 184 chosen fields of a 704-byte emulated entity record copied into a
// 536-byte snapshot and back, through the work-RAM accessors of each field's width. One field map
// serves both directions; bytes no field names are never touched on either side.

#include <array>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::bridges {
namespace {

enum class Kind : uint8_t { kInteger, kFloat };

// A run of like fields: `count` fields of `width` bytes, the n-th at snapshot + first + n x width
// and at record + emulated + n x stride.
struct Run {
  uint16_t snapshot;
  uint16_t emulated;
  uint8_t stride;
  uint8_t width;
  uint8_t count;
  Kind kind = Kind::kInteger;
};

constexpr Kind F = Kind::kFloat;

// In copy order. Floats are copied as their 32-bit patterns, so every value (a NaN's payload
// included) comes back bit for bit.
constexpr Run kRuns[] = {
    {0, 0, 24, 4, 2},        {8, 28, 4, 4, 3, F},     {20, 40, 2, 2, 4},       {28, 48, 4, 4, 1},
    {32, 52, 8, 4, 3, F},    {44, 72, 2, 2, 6},       {56, 86, 2, 2, 3},       {64, 92, 4, 4, 1, F},
    {68, 96, 4, 4, 2},       {76, 104, 2, 2, 2},      {80, 108, 2, 1, 2},      {82, 111, 1, 1, 3},
    {88, 116, 4, 4, 5},      {108, 140, 4, 4, 2},     {116, 149, 1, 1, 2},     {118, 153, 1, 1, 2},
    {120, 156, 1, 1, 2},     {122, 158, 2, 2, 4},     {132, 168, 4, 4, 3, F},  {144, 180, 8, 4, 2},
    {152, 204, 4, 4, 1},     {156, 208, 1, 1, 2},     {158, 210, 2, 2, 1},     {160, 216, 1, 1, 2},
    {164, 224, 4, 4, 1, F},  {168, 236, 2, 2, 2},     {172, 240, 1, 1, 2},     {174, 242, 2, 2, 1},
    {176, 244, 4, 4, 13, F}, {228, 296, 4, 2, 2},     {232, 302, 4, 2, 2},     {236, 312, 4, 2, 2},
    {240, 318, 4, 2, 2},     {244, 324, 2, 2, 4},     {252, 332, 4, 4, 5},     {272, 352, 2, 1, 2},
    {274, 355, 1, 1, 1},     {276, 356, 4, 4, 9, F},  {312, 396, 2, 2, 2},     {316, 408, 4, 4, 1},
    {320, 412, 8, 4, 2, F},  {328, 424, 4, 4, 5},     {348, 444, 2, 2, 6},     {360, 456, 4, 4, 6, F},
    {384, 500, 24, 4, 2},    {392, 529, 1, 1, 1},     {394, 534, 2, 2, 1},     {396, 536, 1, 1, 2},
    {398, 538, 2, 2, 1},     {400, 540, 4, 4, 2, F},  {408, 560, 2, 2, 1},     {412, 576, 4, 4, 3, F},
    {424, 588, 2, 2, 2},     {428, 592, 4, 4, 1},     {432, 596, 2, 2, 1},     {436, 600, 4, 4, 1},
    {440, 604, 2, 2, 2},     {444, 608, 4, 4, 2},     {452, 617, 2, 1, 2},     {454, 620, 1, 1, 2},
    {456, 624, 2, 2, 2},     {460, 628, 4, 4, 1},     {464, 632, 2, 2, 2},     {468, 636, 4, 4, 1},
    {472, 640, 1, 1, 2},     {474, 642, 2, 2, 1},     {476, 644, 4, 4, 7},     {504, 672, 4, 4, 2, F},
    {512, 680, 1, 1, 2},     {514, 682, 2, 2, 1},     {516, 684, 4, 4, 1, F},  {520, 688, 1, 1, 3},
    {524, 692, 4, 4, 1},     {528, 696, 4, 4, 2, F},
};

constexpr uint32_t CountFields(Kind kind, uint32_t width) {
  uint32_t n = 0;
  for (const Run& r : kRuns) n += (r.kind == kind && r.width == width) ? r.count : 0;
  return n;
}

constexpr std::array<SnapshotField, entity_snapshot::kFields> ExpandRuns() {
  std::array<SnapshotField, entity_snapshot::kFields> fields{};
  uint32_t i = 0;
  for (const Run& r : kRuns) {
    for (uint32_t n = 0; n < r.count; ++n) {
      fields[i++] = {uint16_t(r.snapshot + n * r.width), uint32_t(r.emulated + n * r.stride), r.width};
    }
  }
  return fields;
}

constexpr std::array<SnapshotField, entity_snapshot::kFields> kFieldMap = ExpandRuns();

// Fields ascend on both sides without overlapping and stay inside the snapshot and the record.
constexpr bool FieldsAscend() {
  for (uint32_t i = 1; i < kFieldMap.size(); ++i) {
    const SnapshotField& a = kFieldMap[i - 1];
    const SnapshotField& b = kFieldMap[i];
    if (a.snapshot + a.width > b.snapshot || a.emulated + a.width > b.emulated) return false;
  }
  const SnapshotField& last = kFieldMap.back();
  return last.snapshot + last.width <= entity_snapshot::kSize && last.emulated + last.width <= entity_snapshot::kRecordSize;
}

constexpr uint32_t BytesWritten() {
  uint32_t n = 0;
  for (const SnapshotField& f : kFieldMap) n += f.width;
  return n;
}

static_assert(CountFields(Kind::kInteger, 1) == 34 && CountFields(Kind::kInteger, 2) == 57 &&
              CountFields(Kind::kInteger, 4) == 42 && CountFields(F, 4) == 51);
static_assert(CountFields(Kind::kInteger, 1) + CountFields(Kind::kInteger, 2) + CountFields(Kind::kInteger, 4) +
                  CountFields(F, 4) == entity_snapshot::kFields);
static_assert(FieldsAscend());
static_assert(BytesWritten() == entity_snapshot::kBytesWritten);

// EntitySnapshotCapture (snapshot, emulated record)
void EntitySnapshotCapture(PPCContext& ctx, uint8_t* base) {
  const uint32_t snapshot = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  if (SnapshotSourceInWorkRam(base, record, entity_snapshot::kRecordSize)) CopyFields(ctx, base, true, snapshot, record, kFieldMap);
}

// EntitySnapshotRestore (snapshot, emulated record)
void EntitySnapshotRestore(PPCContext& ctx, uint8_t* base) {
  const uint32_t snapshot = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  if (SnapshotSourceInWorkRam(base, record, entity_snapshot::kRecordSize)) CopyFields(ctx, base, false, snapshot, record, kFieldMap);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEntitySnapshotCapture, EntitySnapshotCapture)
REX_GUEST_FUNCTION(addr::kEntitySnapshotRestore, EntitySnapshotRestore)

}  // namespace game::bridges
