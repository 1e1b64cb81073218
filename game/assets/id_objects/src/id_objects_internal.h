#pragma once
// Helpers the identifier-object routines share: the image's float constants, curve evaluation by
// address, and the by-value matrix argument of the per-element draw step.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "game/core/addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::assets::internal {

inline float F32(const uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }
inline double F64(const uint8_t* base, uint32_t address) { return rex::LoadF64(base, address); }

// CurveEvaluate(the curve record at `offset` of a curve set, t) -> value, through the table. Package
// data may leave an element's curve set out (0): a missing set reads as one whose curves are all
// empty, so each gives 0.0 as CurveEvaluate does for a curve without points.
inline float Curve(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t offset, float t) {
  if (set == 0) return F32(base, addr::kFloatZero);
  ctx.f1 = t;
  rex::CallGuest(ctx, base, addr::kCurveEvaluate, {set + offset});
  return float(ctx.f1);
}
// A word or byte of a curve set, such as its 3D set (+68): 0 for a missing set.
inline uint32_t CurveSetWord(const uint8_t* base, uint32_t set, uint32_t offset) {
  return set == 0 ? 0 : rex::Load32(base, set + offset);
}
inline uint8_t CurveSetByte(const uint8_t* base, uint32_t set, uint32_t offset) {
  return set == 0 ? 0 : rex::Load8(base, set + offset);
}

// The C run time's floor, sine and cosine of the image, on doubles.
inline double GuestMath(PPCContext& ctx, uint8_t* base, uint32_t function, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, function);
  return ctx.f1;
}

// A curve value rounded down after the offset C, as anchors and positions use it.
inline float FloorCurve(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t offset, float t) {
  const float v = Curve(ctx, base, set, offset, t) + F32(base, addr::kCentreFactor);
  return float(GuestMath(ctx, base, guest::kFloor, v));
}

// A layout point's anchor: the curve set's anchor (z from the 3D block, 0.0 without one) at time u,
// rounded down after C, stored at the record's +64 and carried through its matrix at +0.
inline void StoreAnchorPoint(PPCContext& ctx, uint8_t* base, uint32_t set, float u, uint32_t point) {
  const uint32_t set3d = CurveSetWord(base, set, id_curves::kSet3D);
  const float z = set3d != 0 ? FloorCurve(ctx, base, set3d, id_curves::kAnchorZ, u) : F32(base, addr::kFloatZero);
  const float y = FloorCurve(ctx, base, set, id_curves::kAnchorY, u);
  const float x = FloorCurve(ctx, base, set, id_curves::kAnchorX, u);
  const uint32_t anchor = point + layout_point::kPoint;
  rex::StoreF32(base, anchor, x);
  rex::StoreF32(base, anchor + 4, y);
  rex::StoreF32(base, anchor + 8, z);
  rex::CallGuest(ctx, base, core::addr::kMat4TransformPoint, {point, anchor, anchor});
}

// Opacity from a curve value: 0.0 unless above 0.0 (so NaN gives 0.0), at most 1.0.
inline float ClampOpacity(const uint8_t* base, float v) {
  float a = v > F32(base, addr::kFloatZero) ? v : F32(base, addr::kFloatZero);
  if (a > F32(base, addr::kFloatOne)) a = F32(base, addr::kFloatOne);
  return a;
}

// An element's local time: the rounded difference, then one fused multiply-add.
inline float LocalTime(const uint8_t* base, uint32_t element, float t) {
  const float d = t - F32(base, element + id_element::kStart);
  return std::fmaf(d, F32(base, element + id_element::kRate), F32(base, element + id_element::kBase));
}

// The walks over an element tree follow list pointers and counts from package data. A list is read
// only when its 8 bytes and its whole element array lie in readable guest memory; answers the
// index of its last element (with `elements` set), or -1 for nothing to walk: an empty list, a
// count whose index is negative as a signed number (as the walk's loop reads it), or a list or
// array that cannot be read.
inline int32_t ListLast(const uint8_t* base, uint32_t list, uint32_t& elements) {
  if (!rex::GuestRangeAccessible(list, element_list::kSize)) return -1;
  const int32_t last = int32_t(rex::Load32(base, list + element_list::kCount) - 1u);
  if (last < 0) return -1;
  elements = rex::Load32(base, list + element_list::kElements);
  const uint64_t bytes = uint64_t(id_element::kSize) * (uint64_t(uint32_t(last)) + 1);
  if (bytes > 0xFFFFFFFFu || !rex::GuestRangeAccessible(elements, uint32_t(bytes))) return -1;
  return last;
}

// The lists one walk is inside on one thread, outermost first. A nested list may lead back to one
// being walked, which is then not walked again; nesting is capped too, which keeps the host stack
// bounded on a long chain of distinct lists. A list reached twice without a cycle is walked twice,
// so lists sharing lists could multiply the work: one walk, from its outermost list, visits at most
// kMaxElementVisits elements (a package of 1 MiB holds about 20,000) and skips the rest.
constexpr uint32_t kMaxListDepth = 256;
constexpr uint32_t kMaxElementVisits = 65536;
struct ListPath {
  std::array<uint32_t, kMaxListDepth> lists{};
  uint32_t depth = 0;
  uint32_t visits_left = 0;
};
class ListOnPath {
 public:
  ListOnPath(ListPath& path, uint32_t list) : path_(path) {
    const auto walked = path.lists.begin() + path.depth;
    entered_ = path.depth < kMaxListDepth && std::find(path.lists.begin(), walked, list) == walked;
    if (!entered_) return;
    if (path.depth == 0) path.visits_left = kMaxElementVisits;
    path.lists[path.depth++] = list;
  }
  ~ListOnPath() {
    if (entered_) --path_.depth;
  }
  ListOnPath(const ListOnPath&) = delete;
  ListOnPath& operator=(const ListOnPath&) = delete;
  bool entered() const { return entered_; }
  // Takes one element visit of the walk's budget; false once it is spent.
  bool Visit() {
    if (path_.visits_left == 0) return false;
    --path_.visits_left;
    return true;
  }

 private:
  ListPath& path_;
  bool entered_;
};

// The Mat4 routines, multiplying the matrix on the right in place.
inline void MatTranslate(PPCContext& ctx, uint8_t* base, uint32_t m, float x, float y, float z) {
  ctx.f1 = x;
  ctx.f2 = y;
  ctx.f3 = z;
  rex::CallGuest(ctx, base, core::addr::kMat4Translate, {m});
}
inline void MatScaleAxes(PPCContext& ctx, uint8_t* base, uint32_t m, float x, float y, float z) {
  ctx.f1 = x;
  ctx.f2 = y;
  ctx.f3 = z;
  rex::CallGuest(ctx, base, core::addr::kMat4ScaleAxes, {m});
}
// A rotation is left out unless the angle's magnitude exceeds E (a NaN angle is left out).
inline void MatRotate(PPCContext& ctx, uint8_t* base, uint32_t rotate, uint32_t m, float angle, float check) {
  if (!(std::fabs(check) > F32(base, addr::kAngleThreshold))) return;
  ctx.f1 = angle;
  rex::CallGuest(ctx, base, rotate, {m});
}

// The per-element draw step (slot 6) takes its parent matrix by value: bytes 0-47 as big-endian
// doublewords in r5-r10, bytes 48-63 in the caller's parameter doublewords 8 and 9, the time in f1,
// the opacity in f2 and the sign-pair pointer in parameter doubleword 12. A caller lays this frame
// below its r1 for the one call.
class Mat4ArgumentFrame {
 public:
  static constexpr uint32_t kLinkArea = 16;
  static constexpr uint32_t kSignDoubleword = 12;
  static constexpr uint32_t kBytes = (kLinkArea + 8 * (kSignDoubleword + 1) + 15) & ~15u;

  Mat4ArgumentFrame(PPCContext& ctx, uint8_t* base) : ctx_(ctx), saved_r1_(ctx.r1) {
    ctx.r1 = uint32_t(saved_r1_) - kBytes;
    rex::Store32(base, uint32_t(ctx.r1), uint32_t(saved_r1_));
  }
  ~Mat4ArgumentFrame() { ctx_.r1 = saved_r1_; }
  Mat4ArgumentFrame(const Mat4ArgumentFrame&) = delete;
  Mat4ArgumentFrame& operator=(const Mat4ArgumentFrame&) = delete;

  // Loads r5-r10, the parameter area, f1 and f2 for one call of the per-element draw step.
  void Pack(uint8_t* base, uint32_t matrix, float t, float opacity, uint32_t signs) {
    rex::CallGuest(ctx_, base, guest::kMemcpy, {Doubleword(8), matrix + 48, 16});
    for (uint32_t k = 0; k < 6; ++k) ctx_.gpr(5 + k) = rex::Load64(base, matrix + 8 * k);
    rex::Store32(base, Doubleword(kSignDoubleword), 0);
    rex::Store32(base, Doubleword(kSignDoubleword) + 4, signs);
    ctx_.f1 = t;
    ctx_.f2 = opacity;
  }
  uint32_t Doubleword(uint32_t k) const { return uint32_t(ctx_.r1) + kLinkArea + 8 * k; }

 private:
  PPCContext& ctx_;
  uint64_t saved_r1_;
};

// The callee's side: homes r5-r10 into parameter doublewords 2-7 of its caller's frame, beside the
// two that already hold bytes 48-63, and answers the address of the now whole 64-byte copy.
inline uint32_t UnpackMat4Argument(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r1) + Mat4ArgumentFrame::kLinkArea;
  for (uint32_t k = 0; k < 6; ++k) rex::Store64(base, area + 8 * (2 + k), ctx.gpr(5 + k));
  return area + 16;
}
inline uint32_t Mat4ArgumentSigns(const PPCContext& ctx, const uint8_t* base) {
  return rex::Load32(base, uint32_t(ctx.r1) + Mat4ArgumentFrame::kLinkArea + 8 * Mat4ArgumentFrame::kSignDoubleword + 4);
}

}  // namespace game::assets::internal
