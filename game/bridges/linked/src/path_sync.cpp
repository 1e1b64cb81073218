// The objects after the listed slots follow paths of nodes; in a linked race their target node is
// the master station's, walked on along the path by the link-clock time since the master sent it.

#include <bit>
#include <cstdint>

#include "guest/crt.h"
#include "guest/numeric.h"
#include "linked_internal.h"
#include "rex/function_table.h"

namespace game::bridges {
namespace {

constexpr uint32_t kLinkedMode = 0x780000;  // bits 19-22 of the gate word
constexpr uint32_t kPathWalk = 0x80000000;  // state-word bit that lets an object walk its path
constexpr uint32_t kCopiedFlags = 0x1C;
constexpr int kMaxSteps = 20;
// Slot-object and path-node fields.
constexpr uint32_t kObjState = 0x00, kObjSpeed = 0x34, kObjNodeCount = 0x130, kObjPath = 0x134;
constexpr uint32_t kObjNode = 0x138, kObjTargetNode = 0x13A;
constexpr uint32_t kNodeSize = 28, kNodeX = 0x00, kNodeZ = 0x08, kNodeDirection = 0x12;
// The master's communication record: per-object flags and node, 4 bytes per object number.
constexpr uint32_t kCommObjects = 0x120;

struct Node {
  float x, z;
  int32_t direction;  // 16-bit angle
};

Node LoadNode(PPCContext& ctx, uint8_t* base, uint32_t path, uint32_t node) {
  const uint32_t at = path + node;
  return {std::bit_cast<float>(BusRead(ctx, base, at + kNodeX, 4)), std::bit_cast<float>(BusRead(ctx, base, at + kNodeZ, 4)),
          int16_t(uint16_t(BusRead(ctx, base, at + kNodeDirection, 2) * 4))};
}

// PathNodeAdvance (object, node, span, step) -> the node reached after walking span clock units at
// the object's speed, one step length per round, a node counting as passed once it lies behind
void PathNodeAdvance(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  uint32_t node = uint16_t(ctx.r4);
  int32_t span = int32_t(ctx.r5);
  const int32_t step = int32_t(uint16_t(ctx.r6));
  if ((Ram32(ctx, base, object + kObjState) & kPathWalk) == 0) {
    ctx.r3 = node;  // set last: the accessor calls return through r3
    return;
  }
  const uint32_t path = Ram32(ctx, base, object + kObjPath);
  const float v = RamFloat(ctx, base, object + kObjSpeed);
  const uint32_t wrap = (kNodeSize * Ram16(ctx, base, object + kObjNodeCount)) & 0xFFFF;
  const double to_radians = rex::LoadF64(base, addr::kAngleScale);
  const double to_angle = rex::LoadF64(base, addr::kRadiansToAngle);
  Node n = LoadNode(ctx, base, path, node);
  float px = n.x, pz = n.z;
  for (int round = 0; round < kMaxSteps && span != 0; ++round) {
    float f;
    if (span >= step) {
      span -= step;
      f = rex::LoadF32(base, coprocessor::addr::kOne);
    } else if (span <= -step) {
      span += step;
      f = rex::LoadF32(base, coprocessor::addr::kMinusOne);
    } else {
      f = float(span) / float(step);
      span = 0;
    }
    const float t = float(double(n.direction) * to_radians);
    const float s1 = float(guest::CallSin(ctx, base, t)), c1 = float(guest::CallCos(ctx, base, t));
    px = std::fmaf(-f, float(s1 * v), px);
    pz = std::fmaf(f, float(c1 * v), pz);
    const float e = float(guest::CallAtan2(ctx, base, float(px - n.x), float(n.z - pz)));
    const int32_t bearing = int16_t(guest::TruncateToInt32(double(e) * to_angle));
    if (((bearing - n.direction + 0x4000) & 0xFFFF) >= 0x8000) {
      node = (node + kNodeSize) & 0xFFFF;
      if (node >= wrap) node -= wrap;
      n = LoadNode(ctx, base, path, node);
    }
  }
  ctx.r3 = node;
}

// UnlistedObjectPathSync (): every unlisted object's target node, from its own node or, in a linked
// race, from the master station's record walked on to the present
void UnlistedObjectPathSync(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = Ram8(ctx, base, emu::kSlotCount);
  if (c <= 1) return;
  const uint32_t table = Ram32(ctx, base, emu::kEntity0);
  const int32_t m = int32_t(Ram32(ctx, base, emu::kObjectCount)) - int32_t(c);
  if (m <= 0) return;
  const uint32_t first = table + slot_object::kSize * c;
  if ((Ram32(ctx, base, emu::kGateWord) & kLinkedMode) == 0) {
    for (int32_t i = 0; i < m; ++i) {
      const uint32_t object = first + slot_object::kSize * uint32_t(i);
      SetRam16(ctx, base, object + kObjTargetNode, Ram16(ctx, base, object + kObjNode));
    }
    return;
  }
  const uint32_t master = Ram8(ctx, base, link_table::kSlotStations), n = Ram8(ctx, base, link_table::kStationCount);
  int32_t r;
  if (!RelativeStationIndex(ctx, base, master, Ram8(ctx, base, link_table::kLocalStation), n, r)) return;
  const uint32_t record = comm_record::kFirst + comm_record::kSize * uint32_t(r);
  const uint32_t sent = BusRead(ctx, base, record + comm_record::kClock, 4);
  if (sent == 0) return;
  const uint32_t step = BusRead(ctx, base, record + comm_record::kPeriod, 2);
  if (step == 0) return;
  const uint32_t span = rex::Load32(base, BlockField(bridge_block::kClock)) - sent;
  for (int32_t i = 0; i < m; ++i) {
    const uint32_t object = first + slot_object::kSize * uint32_t(i);
    const uint32_t j = Ram8(ctx, base, object + slot_object::kSlot);
    const uint32_t flags = BusRead(ctx, base, record + kCommObjects + 4 * j, 2);
    const uint32_t node = BusRead(ctx, base, record + kCommObjects + 2 + 4 * j, 2);
    if ((flags & kCopiedFlags) != 0) {
      SetRam16(ctx, base, object + kObjState, (Ram32(ctx, base, object + kObjState) | (flags & kCopiedFlags)) & 0xFFFF);
    }
    const uint32_t reached = uint32_t(rex::CallGuest(ctx, base, addr::kPathNodeAdvance, {object, node, span, step}));
    SetRam16(ctx, base, object + kObjTargetNode, reached & 0xFFFF);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPathNodeAdvance, PathNodeAdvance)
REX_GUEST_FUNCTION(addr::kUnlistedObjectPathSync, UnlistedObjectPathSync)

}  // namespace game::bridges
