// Curve controls: a control's curves loaded from its curve-set table and their point tables, and
// their release.
#include <algorithm>
#include <cmath>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kAllocMode = 2;
constexpr uint32_t kTableMode = 1;
constexpr uint32_t kAlignment = 4;
// Sign-extended to 64 bits. The same code accompanies each failure reported here, those of opening
// a table included, so only the message tells them apart.
constexpr uint64_t kOutOfMemory = uint64_t(int64_t(-3));

uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
uint32_t Rows(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t cap) {
  // Rows beyond the cap are ignored, not treated as an error: with a cap of 10, a table of 12 rows
  // loads the first 10.
  return std::min(rex::CallGuestU32(ctx, base, addr::kSndBField48, {table}), cap);
}
float Float(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t column) {
  // The getter leaves its result in f1; it is narrowed to single precision, the width in which the
  // fields are stored.
  rex::CallGuest(ctx, base, ba::kSndBUtfGetFloat, {table, row, column});
  return float(ctx.f1);
}

// Can be called in any state of a curve whose fields are set: a zero pointer skips the free, and
// zeroing it afterwards makes a second call harmless. The load's failure paths and the control's
// release both rely on that.
void FreePoints(PPCContext& ctx, uint8_t* base, uint32_t curve) {
  if (const uint32_t points = L(base, curve + curve::kPoints); points != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, curve + curve::kAllocator), points});
    S(base, curve + curve::kPoints, 0);
  }
  S(base, curve + curve::kPointCount, 0);
}

void SndBCurveFreePoints(PPCContext& ctx, uint8_t* base) { FreePoints(ctx, base, rex::Low32(ctx.r3)); }

// Turns the descriptor's table of 16-bit codes into an array of float pairs. It returns 1, or 0
// with the curve's point fields reset but the curve object kept. The points pointer is
// overwritten, so a curve must hold no points on entry.
void SndBCurveLoadPoints(PPCContext& ctx, uint8_t* base) {
  const uint32_t curve = rex::Low32(ctx.r3), desc = rex::Low32(ctx.r4);
  const uint32_t allocator = L(base, curve + curve::kAllocator);
  uint32_t table = rex::CallGuestU32(
      ctx, base, ba::kSndBUtfOpen,
      {allocator, kTableMode, uint32_t(L(base, desc + curve_descriptor::kPoints)), uint32_t(L(base, desc + curve_descriptor::kPointsSize))});
  if (table == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPointTableOpen, kOutOfMemory});
    FreePoints(ctx, base, curve);
    ctx.r3 = 0;
    return;
  }
  const uint32_t count = Rows(ctx, base, table, curve_control::kMaxPoints);
  S(base, curve + curve::kPointCount, count);
  // The first opening serves only to learn the row count. The table is closed before the array is
  // taken from the same allocator, and is then opened again to read the rows.
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  const uint32_t points = rex::CallGuestU32(
       ctx, base, ba::kSndBAllocByMode, {allocator, count * curve::kPointSize, addr::kSndBPointArrayTag, kAlignment, kAllocMode});
  S(base, curve + curve::kPoints, points);
  if (points == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPointArrayNoMemory, kOutOfMemory});
    FreePoints(ctx, base, curve);
    ctx.r3 = 0;
    return;
  }
  table = rex::CallGuestU32(
      ctx, base, ba::kSndBUtfOpen,
      {allocator, kTableMode, uint32_t(L(base, desc + curve_descriptor::kPoints)), uint32_t(L(base, desc + curve_descriptor::kPointsSize))});
  if (table == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPointTableReopen, kOutOfMemory});
    // The array already exists here, and this call gives it back.
    FreePoints(ctx, base, curve);
    ctx.r3 = 0;
    return;
  }
  const float k = rex::LoadF32(base, addr::kCurveCodeScale);
  const float xmax = rex::LoadF32(base, desc + curve_descriptor::kXMax), xmin = rex::LoadF32(base, desc + curve_descriptor::kXMin);
  const float ymax = rex::LoadF32(base, desc + curve_descriptor::kYMax), ymin = rex::LoadF32(base, desc + curve_descriptor::kYMin);
  for (uint32_t i = 0; i < count; ++i) {
    // Column 0 holds the x code and column 1 the y code; the mask keeps just the 16 bits that
    // belong to the value.
    const uint32_t a = rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU16, {table, i, 0}) & 0xFFFF;
    const uint32_t b = rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU16, {table, i, 1}) & 0xFFFF;
    // The scaled code is the position between minimum and maximum. With xmin -10, xmax 30 and a
    // scaled code of 0.25, x = 40 * 0.25 - 10 = 0. The fused form rounds once, so a separate
    // multiply and add could differ in the last bit.
    const float x = std::fmaf(xmax - xmin, float(a) * k, xmin);
    const float y = std::fmaf(ymax - ymin, float(b) * k, ymin);
    rex::StoreF32(base, points + curve::kPointSize * i, x);
    rex::StoreF32(base, points + curve::kPointSize * i + 4, y);
  }
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  ctx.r3 = 1;
}

// Makes one curve from a descriptor, which is only read during this call and may be reused by the
// caller afterwards.
void SndBCurveCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), desc = rex::Low32(ctx.r4);
  const uint32_t curve = rex::CallGuestU32(ctx, base, ba::kSndBNew, {curve::kSize, allocator, kAllocMode, addr::kSndBCurveTag, kAlignment});
  if (curve == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgCurveNoMemory, kOutOfMemory});
    ctx.r3 = 0;
    return;
  }
  S(base, curve + curve::kAllocator, allocator);
  S(base, curve + curve::kKind, L(base, desc + curve_descriptor::kKind));
  // Both point fields must be zero before loading, because a load that fails early frees whatever
  // the pointer holds.
  S(base, curve + curve::kPointCount, 0);
  S(base, curve + curve::kPoints, 0);
  if (rex::CallGuest(ctx, base, addr::kSndBCurveLoadPoints, {curve, desc}) == 0) {
    // The failed load has already given back the points, so only the curve object is left to free.
    rex::CallGuest(ctx, base, ba::kSndBDelete, {curve, curve::kSize});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = curve;
}

// Shared exit for a failed load: release drops whatever curves were built and resets the fields,
// but the control itself stays for its creator to delete. Release is found through the class word,
// which must therefore be set before loading starts.
void Fail(PPCContext& ctx, uint8_t* base, uint32_t control, uint32_t message) {
  rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kOutOfMemory});
  rex::CallVirtual(ctx, base, control, curve_control::kSlotRelease);
  ctx.r3 = 0;
}

// Opens the control's curve table once for the count and again for the rows, building one curve
// per row. It returns 1 on success and 0 after a full release.
void SndBCurveControlLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = rex::Low32(ctx.r3), row = rex::Low32(ctx.r4);
  const uint32_t allocator = L(base, control + curve_control::kAllocator);
  const uint32_t image = L(base, row + control_row::kTable), size = L(base, row + control_row::kTableSize);
  uint32_t table = rex::CallGuestU32(ctx, base, ba::kSndBUtfOpen, {allocator, kTableMode, image, size});
  if (table == 0) return Fail(ctx, base, control, addr::kMsgCurveSetOpen);
  const uint32_t count = Rows(ctx, base, table, curve_control::kMaxCurves);
  S(base, control + curve_control::kCurveCount, count);
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  // A table without rows is a success: the control simply has no curve array, and release copes
  // with that.
  if (count == 0) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t curves = rex::CallGuestU32(
       ctx, base, ba::kSndBAllocByMode, {allocator, count * 4, addr::kSndBCurveArrayTag, kAlignment, kAllocMode});
  S(base, control + curve_control::kCurves, curves);
  if (curves == 0) return Fail(ctx, base, control, addr::kMsgCurveArrayNoMemory);
  // Release walks all count slots even after a partial load. If the third of five curves fails, it
  // frees the first two and skips the three zero slots.
  for (uint32_t i = 0; i < count; ++i) S(base, curves + 4 * i, 0);
  table = rex::CallGuestU32(ctx, base, ba::kSndBUtfOpen, {allocator, kTableMode, image, size});
  if (table == 0) return Fail(ctx, base, control, addr::kMsgCurveSetReopen);
  // The descriptor and the value record lie in guest memory because the called functions receive
  // them as guest addresses. One descriptor is refilled for each row.
  rex::GuestStackFrame frame(ctx, base, curve_descriptor::kSize + 16);
  const uint32_t desc = frame.Local(), value = frame.Local(curve_descriptor::kSize);
  for (uint32_t i = 0; i < count; ++i) {
    S(base, desc + curve_descriptor::kKind, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU8, {table, i, 0}) & 0xFF);
    // In both ranges the maximum comes before the minimum: columns 1 and 2 for x, 3 and 4 for y.
    rex::StoreF32(base, desc + curve_descriptor::kXMax, Float(ctx, base, table, i, 1));
    rex::StoreF32(base, desc + curve_descriptor::kXMin, Float(ctx, base, table, i, 2));
    rex::StoreF32(base, desc + curve_descriptor::kYMax, Float(ctx, base, table, i, 3));
    rex::StoreF32(base, desc + curve_descriptor::kYMin, Float(ctx, base, table, i, 4));
    // Cleared for every row, so a getter that writes nothing yields address 0 and size 0 instead
    // of the previous row's point table.
    for (uint32_t off = 0; off < 16; off += 4) S(base, value + off, 0);
    rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, i, 5, value});
    // Within the 16-byte record, the data address is at offset 8 and its size at offset 12.
    S(base, desc + curve_descriptor::kPoints, L(base, value + 8));
    S(base, desc + curve_descriptor::kPointsSize, L(base, value + 12));
    const uint32_t curve = rex::CallGuestU32(ctx, base, addr::kSndBCurveCreate, {allocator, desc});
    S(base, curves + 4 * i, curve);
    if (curve == 0) {
      // The shared failure exit knows nothing of the open table, so it is closed here first.
      rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
      return Fail(ctx, base, control, addr::kMsgCurveNoCurve);
    }
  }
  rex::CallGuest(ctx, base, ba::kSndBUtfClose, {table});
  ctx.r3 = 1;
}

void SndBCurveControlRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = rex::Low32(ctx.r3);
  if (const uint32_t curves = L(base, control + curve_control::kCurves); curves != 0) {
    const uint32_t count = L(base, control + curve_control::kCurveCount);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t curve = L(base, curves + 4 * i);
      if (curve == 0) continue;
      // Must come before the delete, since the curve itself holds the points' address and
      // allocator.
      FreePoints(ctx, base, curve);
      rex::CallGuest(ctx, base, ba::kSndBDelete, {curve, curve::kSize});
    }
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, control + curve_control::kAllocator), curves});
    // Zeroing the pointer and the count lets release run again without freeing anything twice.
    S(base, control + curve_control::kCurves, 0);
  }
  S(base, control + curve_control::kCurveCount, 0);
}

// Resets the class word and, if bit 0 of the flags is set, frees the control. It does not touch
// the curves, so a loaded control has to be released first.
void SndBCurveControlDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t control = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, control + curve_control::kClass, addr::kSndBCurveControlBaseClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {control, curve_control::kSize});
  ctx.r3 = control;
}

void SndBCurveControlCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), row = rex::Low32(ctx.r4);
  const uint32_t control = rex::CallGuestU32(
       ctx, base, ba::kSndBNew, {curve_control::kSize, allocator, kAllocMode, addr::kSndBCurveControlTag, kAlignment});
  if (control == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgCurveControlNoMemory, kOutOfMemory});
    ctx.r3 = 0;
    return;
  }
  S(base, control + curve_control::kAllocator, allocator);
  S(base, control + curve_control::kClass, addr::kSndBCurveControlBaseClass);
  // Name and label are kept as addresses, so the strings behind them must stay in memory as long
  // as the control does. The value, by contrast, is copied.
  S(base, control + curve_control::kName, L(base, row + control_row::kName));
  S(base, control + curve_control::kLabel, L(base, row + control_row::kLabel));
  S(base, control + curve_control::kCurveCount, 0);
  S(base, control + curve_control::kCurves, 0);
  rex::StoreF32(base, control + curve_control::kValue, rex::LoadF32(base, row + control_row::kValue));
  // The final class must be in place before loading, because a failing load dispatches release
  // through it.
  S(base, control + curve_control::kClass, addr::kSndBCurveControlClass);
  const uint32_t load = L(base, addr::kSndBCurveControlClass + 4 * curve_control::kSlotLoad);
  if (rex::CallGuest(ctx, base, load, {control, row}) == 0) {
    // A failed load has already released the curves, so deleting the object is all that remains.
    rex::CallVirtual(ctx, base, control, curve_control::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = control;
}

}  // namespace
// Create reaches load, and load reaches curve creation, through these addresses; only the shared
// helpers, such as the one that frees points, are called directly.
REX_GUEST_FUNCTION(addr::kSndBCurveControlCreate, SndBCurveControlCreate)
REX_GUEST_FUNCTION(addr::kSndBCurveControlDelete, SndBCurveControlDelete)
REX_GUEST_FUNCTION(addr::kSndBCurveControlLoad, SndBCurveControlLoad)
REX_GUEST_FUNCTION(addr::kSndBCurveControlRelease, SndBCurveControlRelease)
REX_GUEST_FUNCTION(addr::kSndBCurveCreate, SndBCurveCreate)
REX_GUEST_FUNCTION(addr::kSndBCurveLoadPoints, SndBCurveLoadPoints)
REX_GUEST_FUNCTION(addr::kSndBCurveFreePoints, SndBCurveFreePoints)
}  // namespace game::sound_b_processing
