// The draw queue end to end on the software Vulkan driver: commands filed into the queue, flushed by
// the frame stage list through the GL-style layer, and the presented frame compared with the same
// rectangles drawn by Pillow.
#include <sstream>

#include "game/bridges/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/models/addresses.h"
#include "game/support/oracle.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "rex/testing/oracle.h"

namespace game::text_draw::testing {
namespace {

namespace gx = graphics::addr;
using game::support::testing::RunPython;

constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;

bool HasPillow() { return rex::testing::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }

struct Rect {
  float x, y, w, h;  // in clip space, y = -1 the top row
  uint8_t r, g, b;
  uint32_t slot;
};

// Pillow's picture of the rectangles, drawn in order over the background; raw RGB rows.
constexpr const char* kPillow = R"(
import sys
from PIL import Image, ImageDraw
v = sys.stdin.read().split()
w, h = int(v[0]), int(v[1])
img = Image.new('RGB', (w, h), (int(v[2]), int(v[3]), int(v[4])))
d = ImageDraw.Draw(img)
i = 5
while i < len(v):
    x0, y0, x1, y1, r, g, b = [int(x) for x in v[i:i + 7]]
    d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=(r, g, b))
    i += 7
sys.stdout.buffer.write(img.tobytes())
)";

class DrawFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame}) {
      FakeAt(a);
    }
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
    FakeAt(top_level::addr::kHeapDeferFrees);
    FakeAt(top_level::addr::kHeapFlushFrees);
    LayWords(addr::kDrawBlendTable, {1, 0, 1, 0});  // row 0: the source replaces
    rex::StoreF32(base(), addr::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), addr::kClearColourScale, 1.0f / 255.0f);
  }

  void File(const Rect& r) {
    const uint32_t record = Alloc(quad::kRecordSize);
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base(), record + 4 * i, (&r.x)[i]);
    LayWords(record + quad::kBlend, {0, uint32_t(r.r) << 24 | uint32_t(r.g) << 16 | uint32_t(r.b) << 8 | 0xFF, 16});
    Call(addr::kDrawQueueAddQuad, {record, r.slot, 0, 0});
  }

  static int Px(float v, uint32_t size) { return int(std::lround((v + 1.0f) * 0.5f * float(size))); }
};

TEST_F(DrawFrameTest, QuadsFlushedByTheStageListMatchPillow) {
  if (!HasPillow()) GTEST_SKIP() << "Pillow is not installed";
  StartLayer();
  Call(gx::kSharedWordSet, {0x20406000});
  Call(addr::kFrameStageListInit);
  // Slot order decides the overlap: the red quad of slot 9 lies over the green one of slot 4 filed after it.
  const std::vector<Rect> rects = {{-0.5f, -0.5f, 1.0f, 0.5f, 200, 30, 40, 9},
                                   {-0.75f, -0.75f, 0.75f, 1.25f, 20, 180, 60, 4},
                                   {0.25f, 0.25f, 0.5f, 0.5f, 250, 240, 10, 12}};
  const Image frame = TwoFrames([&] {
    Call(addr::kDrawQueueClearAll);
    for (const Rect& r : rects) File(r);
    Call(addr::kFrameStageListRun);
  });
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);

  std::ostringstream in;
  // The renderer opens its frame at the first draw, so the clear stage's clear (before any draw) does
  // not reach it: the background is the renderer's own frame-begin colour.
  const auto bg = kv_plume::testing::kClearColor;
  in << kW << " " << kH << " " << int(bg.r) << " " << int(bg.g) << " " << int(bg.b);
  for (uint32_t slot : {4u, 9u, 12u}) {
    for (const Rect& r : rects) {
      if (r.slot != slot) continue;
      in << " " << Px(r.x, kW) << " " << Px(r.y, kH) << " " << Px(r.x + r.w, kW) << " " << Px(r.y + r.h, kH) << " "
         << int(r.r) << " " << int(r.g) << " " << int(r.b);
    }
  }
  const auto want = RunPython(kPillow, in.str());
  ASSERT_TRUE(want.ok);
  ASSERT_EQ(want.out.size(), size_t(kW) * kH * 3);
  int mismatches = 0;
  for (uint32_t y = 2; y < kH; y += 7) {
    for (uint32_t x = 2; x < kW; x += 7) {
      // Pixels next to an edge may fall either way.
      bool edge = false;
      for (const Rect& r : rects) {
        for (int e : {Px(r.x, kW), Px(r.x + r.w, kW)}) edge |= std::abs(int(x) - e) <= 1;
        for (int e : {Px(r.y, kH), Px(r.y + r.h, kH)}) edge |= std::abs(int(y) - e) <= 1;
      }
      if (edge) continue;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(want.out.data()) + (size_t(y) * kW + x) * 3;
      const auto got = frame.at(x, y);
      if (got.r != p[0] || got.g != p[1] || got.b != p[2]) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "(" << x << ", " << y << "): got " << got << ", want r" << int(p[0]) << " g" << int(p[1])
                        << " b" << int(p[2]);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace game::text_draw::testing
