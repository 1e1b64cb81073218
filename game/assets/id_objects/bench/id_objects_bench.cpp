// One drawn frame of 300 identifier objects of 20 frame-sequence elements each (IdObjectDrawAll, into
// a counting draw queue) beside a host model of the same walk on host arrays (goal: at least 0.2x its
// speed). Both sides are checked to file the same frames at the same places first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
// ItemOfKey answers kItemKey and no other key. 300 objects of 20 elements make 6000 filed frames
// per drawn frame, the count the setup check demands.
constexpr uint32_t kObjects = 300, kElements = 20, kItemKey = 0x00010002;
// kTime lies inside every element's span of 0 to 100, so no element is skipped. kCentre turns the
// floor of a curve value into rounding: 0.79 + 0.5 floors to 1.
constexpr float kCentre = 0.5f, kTime = 5.0f;

// What the counting queue keeps of every filed descriptor: the count and a sum of keys and places.
struct Tally {
  uint64_t count = 0;
  double sum = 0;
};
// A guest function receives just the context and the memory base, so the tally and the item
// address it needs are globals.
Tally g_queue;
uint32_t g_item = 0;

// Stands in for the draw queue's add function. The descriptor's matrix starts at +40 and is stored
// row by row, so +12 and +28 inside it are elements 3 and 7, the x and y translation. HostFrame
// sums the same three terms.
void CountingQueue(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  ++g_queue.count;
  g_queue.sum += double(rex::Load32(base, d)) + rex::LoadF32(base, d + 40 + 12) + rex::LoadF32(base, d + 40 + 28);
}
void ItemOfKey(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) == kItemKey ? g_item : 0; }

// The host model: the same walk on plain arrays, with the same curves, matrix steps and descriptor.
struct HostCurve {
  std::vector<float> keys, values, slopes;
};
// Cubic Hermite interpolation, held at the first and last values outside the keys. A curve without
// keys gives 0, which is how the anchor and second Z curves left empty by Build evaluate.
float Hermite(const HostCurve& c, float t) {
  const size_t n = c.keys.size();
  if (n == 0) return 0.0f;
  // The negated comparison also sends a NaN time to the first value, so the search below never
  // sees one.
  if (n == 1 || !(t > c.keys[0])) return c.values[0];
  if (!(t < c.keys[n - 1])) return c.values[n - 1];
  // Here keys[0] < t < keys[n - 1], so the last key not above t has a successor, and delta is
  // above zero for ascending keys.
  size_t i = size_t(std::upper_bound(c.keys.begin(), c.keys.end(), t) - c.keys.begin()) - 1;
  const float delta = c.keys[i + 1] - c.keys[i], s = (t - c.keys[i]) / delta, s2 = s * s, s3 = s2 * s;
  const float h01 = std::fmaf(3.0f, s2, -(2.0f * s3));
  const float h00 = std::fmaf(2.0f, s3, -(3.0f * s2)) + 1.0f;
  const float h10 = std::fmaf(-2.0f, s2, s3) + s;
  const float h11 = s3 - s2;
  return std::fmaf(c.values[i], h00,
                   std::fmaf(delta, std::fmaf(h10, c.slopes[i], h11 * c.slopes[i + 1]), h01 * c.values[i + 1]));
}
struct HostElement {
  float start, end, base, rate;
  HostCurve anchor_x, anchor_y, x, y, second_z, scale_x, scale_y, opacity;
  float per_unit;
  std::vector<uint32_t> frame_keys;
};
struct HostObject {
  float x, y, opacity;
};
// Row-major: elements 3, 7 and 11 hold the translation.
struct Mat {
  float m[16];
};
// Multiplies a translation in from the right: the offset passes through the rotation and scale
// already in the matrix before it reaches column 3. With a scale of 2 and x = 5, the x translation
// grows by 10.
void Translate(Mat& m, float x, float y, float z) {
  for (int i = 0; i < 4; ++i) {
    float* r = &m.m[4 * i];
    r[3] = std::fmaf(r[2], z, std::fmaf(r[0], x, r[1] * y)) + r[3];
  }
}
// Scales the first three columns and leaves the translation alone, so it affects later Translate
// offsets but not earlier ones.
void ScaleAxes(Mat& m, float x, float y, float z) {
  for (int i = 0; i < 3; ++i) {
    m.m[4 * i] *= x;
    m.m[4 * i + 1] *= y;
    m.m[4 * i + 2] *= z;
  }
}
// Laid out like the 168-byte guest descriptor: 40 bytes of words, the matrix at +40, the floats at
// +104, the colour at +152 and the spaces from +156.
struct HostDesc {
  uint32_t key, words[9];
  Mat matrix;
  float floats[12];
  uint8_t colour[4];
  uint32_t space[3];
};

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  std::vector<HostElement> host_elements;
  std::vector<HostObject> host_objects;
  Tally host_queue;

  // The order matters: memory, replaced functions and constants first, then the item tree and the
  // id map, and the objects last, since creating them uses all of these. Any failure aborts, so no
  // timing is taken from a broken setup.
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The first megabyte of the arena is the guest stack, which grows down from r1. Bytes hands
    // out memory from the second megabyte up, so the two start apart.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    runtime.dispatcher()->SetFunction(game::text_draw::addr::kDrawQueueAddDesc, CountingQueue);
    runtime.dispatcher()->SetFunction(game::as::kAssetCatalogGetItem, ItemOfKey);
    // The image data leaves these three factors at zero. They must equal the 0.5, 255 and 0.01
    // that HostFrame uses, or the two sides no longer do the same work.
    rex::StoreF32(base(), game::as::kCentreFactor, kCentre);
    rex::StoreF32(base(), game::as::kColourFactor, 255.0f);
    rex::StoreF32(base(), game::as::kAngleThreshold, 0.01f);
    Build();
    guest::GuestMap(ctx, base(), game::as::kIdMap, game::assets::kKeyMapNodeSize).Construct();
    const uint32_t desc = Bytes(game::assets::id_desc::kSize);
    for (uint32_t i = 0; i < kObjects; ++i) {
      // One descriptor serves all objects, so it is reset to the defaults before each creation.
      rex::CallGuest(ctx, base(), game::as::kIdObjectDescInit, {desc});
      rex::Store32(base(), desc, kItemKey);
      const HostObject h{100.0f + float(i), 50.0f, 1.0f};
      rex::StoreF32(base(), desc + game::assets::id_desc::kPosition, h.x);
      rex::StoreF32(base(), desc + game::assets::id_desc::kPosition + 4, h.y);
      rex::CallGuest(ctx, base(), game::as::kIdObjectCreate, {desc});
      // The creation leaves the new object's id in ctx.r3, and the look-up turns that id into the
      // object's address.
      const uint32_t obj = uint32_t(rex::CallGuest(ctx, base(), game::as::kIdObjectFind, {uint32_t(ctx.r3)}));
      // Construction leaves the time at the range start, 0 here, so it is moved to the time the
      // host model evaluates.
      rex::StoreF32(base(), obj + game::assets::id_object::kTime, kTime);
      host_objects.push_back(h);
    }
    // Both sides file the same frames at the same places.
    GuestFrame();
    HostFrame();
    // The sum catches a wrong key or place that equal counts would hide. Its tolerance is
    // relative, one part in a million, to allow for float rounding.
    if (g_queue.count != uint64_t(kObjects) * kElements || g_queue.count != host_queue.count ||
        std::fabs(g_queue.sum - host_queue.sum) > 1e-6 * std::fabs(host_queue.sum)) {
      std::abort();
    }
  }
  uint8_t* base() { return runtime.base(); }
  // Hands out zeroed memory in steps of 16 bytes, so a request for 20 takes 32. Build relies on
  // the zeros: a field it does not write reads as 0, and an untouched curve record as a curve
  // without keys. Nothing is given back.
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    for (uint32_t k = 0; k < ((n + 15) & ~15u); k += 4) rex::Store32(base(), a + k, 0);
    next += (n + 15) & ~15u;
    return a;
  }
  // The table holds all keys first, then a value and slope pair per key. With two keys the keys
  // sit at +0 and +4 and the pairs at +8 and +16, 24 bytes in all.
  void SetCurve(uint32_t record, const HostCurve& c) {
    const uint32_t n = uint32_t(c.keys.size()), table = Bytes(12 * n);
    for (uint32_t i = 0; i < n; ++i) {
      rex::StoreF32(base(), table + 4 * i, c.keys[i]);
      rex::StoreF32(base(), table + 4 * n + 8 * i, c.values[i]);
      rex::StoreF32(base(), table + 4 * n + 8 * i + 4, c.slopes[i]);
    }
    rex::Store32(base(), record, n);
    rex::Store32(base(), record + 4, table);
  }

  // One item: a root list of 20 frame-sequence elements of 4 frames, each moved by its own curves.
  void Build() {
    g_item = Bytes(52);
    rex::StoreF32(base(), g_item + 4, 100.0f);
    rex::Store32(base(), g_item + 16, 64);
    rex::Store32(base(), g_item + 20, 64);
    const uint32_t list = Bytes(8), elements = Bytes(game::assets::id_element::kSize * kElements);
    rex::Store32(base(), g_item + 28, 1);
    rex::Store32(base(), g_item + 32, list);
    rex::Store32(base(), list, kElements);
    rex::Store32(base(), list + 4, elements);
    for (uint32_t i = 0; i < kElements; ++i) {
      const uint32_t el = elements + game::assets::id_element::kSize * i;
      HostElement h{};
      h.start = 0.0f;
      h.end = 100.0f;
      h.base = 0.0f;
      h.rate = 1.0f;
      // At time 5 the curve of element i gives 2i + 0.79, which rounds to 2i + 1. The fractional
      // part makes the rounding step count in the comparison.
      h.x = {{0.0f, 100.0f}, {2.0f * float(i), 2.0f * float(i) + 50.0f}, {0.1f, 0.1f}};
      h.y = {{0.0f, 100.0f}, {float(i), float(i)}, {0.0f, 0.0f}};
      h.opacity = h.scale_x = h.scale_y = {{0.0f}, {1.0f}, {0.0f}};
      h.per_unit = 0.1f;
      // Keys are unique across elements (1000 to 1003 for the first, 1076 to 1079 for the last),
      // so picking a wrong frame changes the sum.
      for (uint32_t f = 0; f < 4; ++f) h.frame_keys.push_back(1000 + 4 * i + f);
      rex::Store32(base(), el + game::assets::id_element::kKey, i);
      rex::StoreF32(base(), el + game::assets::id_element::kStart, h.start);
      rex::StoreF32(base(), el + game::assets::id_element::kEnd, h.end);
      rex::StoreF32(base(), el + game::assets::id_element::kRate, 1.0f);
      rex::Store16(base(), el + game::assets::id_element::kFlags, game::assets::id_element::kDrawn);
      rex::Store8(base(), el + game::assets::id_element::kKind, game::assets::id_element::kKindFrames);
      const uint32_t seq = Bytes(20), frames = Bytes(80);
      for (uint32_t f = 0; f < 4; ++f) rex::Store32(base(), frames + 20 * f, h.frame_keys[f]);
      rex::StoreF32(base(), seq + 8, 0.1f);
      rex::Store32(base(), seq + 12, 4);
      rex::Store32(base(), seq + 16, frames);
      rex::Store32(base(), el + game::assets::id_element::kChild, seq);
      // The anchor and second Z records and the 3D set at +68 stay zero, matching the empty curves
      // of the host element.
      const uint32_t set = Bytes(72);
      SetCurve(set + game::assets::id_curves::kPositionX, h.x);
      SetCurve(set + game::assets::id_curves::kPositionY, h.y);
      SetCurve(set + game::assets::id_curves::kOpacity, h.opacity);
      SetCurve(set + game::assets::id_curves::kScaleX, h.scale_x);
      SetCurve(set + game::assets::id_curves::kScaleY, h.scale_y);
      rex::Store32(base(), el + game::assets::id_element::kCurveSet, set);
      host_elements.push_back(h);
    }
  }

  void GuestFrame() {
    g_queue = {};
    rex::CallGuest(ctx, base(), game::as::kIdObjectDrawAll);
  }

  void HostFrame() {
    host_queue = {};
    for (const HostObject& obj : host_objects) {
      Mat m{};
      for (int k = 0; k < 4; ++k) m.m[5 * k] = 1.0f;
      Translate(m, obj.x, obj.y, 0.0f);
      ScaleAxes(m, 1.0f, 1.0f, 1.0f);
      Translate(m, -0.0f, -0.0f, -0.0f);
      // Walks from the last element to the first. The span test below includes the start and
      // excludes the end.
      for (size_t i = host_elements.size(); i-- > 0;) {
        const HostElement& el = host_elements[i];
        if (kTime < el.start || !(kTime < el.end)) continue;
        // Each element works on its own copy, so its moves do not carry over to the next one.
        Mat em = m;
        auto floored = [&](const HostCurve& c) { return float(std::floor(double(Hermite(c, kTime) + kCentre))); };
        const float ax = floored(el.anchor_x), ay = floored(el.anchor_y);
        const float px = floored(el.x), py = floored(el.y);
        // The angle factor D is the image's (zero here), so the model's angles never pass E.
        const float second_z = Hermite(el.second_z, kTime) * 0.0f;
        // Position, then scale, then the negated anchor: this order scales the element about its
        // anchor point.
        Translate(em, px, py, -0.0f);
        if (std::fabs(second_z) > 0.01f) std::abort();
        ScaleAxes(em, Hermite(el.scale_x, kTime), Hermite(el.scale_y, kTime), 1.0f);
        Translate(em, -ax, -ay, -0.0f);
        float out[3] = {em.m[3] + ax, em.m[7] + ay, em.m[11]};
        benchmark::DoNotOptimize(out);
        float a = Hermite(el.opacity, kTime);
        // The comparison is false for NaN, so a NaN opacity becomes 0 instead of passing through
        // the clamp.
        a = a > 0.0f ? a : 0.0f;
        if (a > 1.0f) a = 1.0f;
        const float weight = a * obj.opacity;
        // With start 0, rate 1 and base 0 the local time is 5, and 0.1 * 5 = 0.5 truncates to
        // frame 0. A frame outside the sequence files nothing.
        const float local = std::fmaf(kTime - el.start, el.rate, el.base);
        const int32_t frame = int32_t(int64_t(double(el.per_unit * local)));
        if (frame < 0 || size_t(frame) >= el.frame_keys.size()) continue;
        HostDesc d{};
        d.key = el.frame_keys[size_t(frame)];
        d.words[4] = d.words[5] = 1;
        d.matrix = em;
        for (int k = 0; k < 3; ++k) d.floats[6 + k] = 1.0f;
        for (int c = 0; c < 3; ++c) d.colour[c] = uint8_t(int64_t(1.0f * 255.0f));
        d.colour[3] = uint8_t(int64_t(obj.opacity * weight * 255.0f));
        d.space[0] = d.space[1] = 13;
        // Makes the whole descriptor count as used. Without it the compiler could drop the fields
        // the sum does not read and make the model look faster.
        benchmark::DoNotOptimize(d);
        ++host_queue.count;
        host_queue.sum += double(d.key) + d.matrix.m[3] + d.matrix.m[7];
      }
    }
  }
};

// Built and checked once, on first use. Both benchmarks call it before their timed loop, so the
// setup is not measured.
Guest& G() {
  static Guest g;
  return g;
}

void BM_IdObjectDrawAll(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) g.GuestFrame();
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects * kElements);
}
BENCHMARK(BM_IdObjectDrawAll);

void BM_HostModelFrame(benchmark::State& state) {
  Guest& g = G();
  for (auto _ : state) g.HostFrame();
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects * kElements);
}
BENCHMARK(BM_HostModelFrame);

}  // namespace

// The two strings must match the registered benchmark names above.
int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv, {{"BM_HostModelFrame", "BM_IdObjectDrawAll", "identifier objects' frame: speed vs host model"}});
}
