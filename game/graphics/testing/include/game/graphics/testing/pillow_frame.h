#pragma once
// A presented frame against Pillow's picture of the same rectangles: Pillow fills them in order over
// the background, and every seventh pixel of the frame in both directions must match it exactly,
// except pixels within one pixel of a rectangle's edge, which may fall either way.
// Tests that use it also depend on game_support_testing (python3 for the oracle).

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "game/support/oracle.h"
#include "kv_plume/testing/renderer_fixture.h"
#include "rex/testing/oracle.h"

namespace game::graphics::testing {

// A rectangle in frame pixels, half-open: [x0, x1) x [y0, y1), and its colour.
struct PixelRect {
  int x0, y0, x1, y1;
  uint8_t r, g, b;
};

inline bool HasPillow() { return rex::testing::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }

inline void ExpectFrameMatchesPillow(const kv_plume::testing::Image& frame, kv_plume::testing::Pixel background,
                                     const std::vector<PixelRect>& rects) {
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
  const uint32_t w = frame.width, h = frame.height;
  std::ostringstream in;
  in << w << " " << h << " " << int(background.r) << " " << int(background.g) << " " << int(background.b);
  for (const PixelRect& r : rects) {
    in << " " << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1 << " " << int(r.r) << " " << int(r.g) << " "
       << int(r.b);
  }
  const auto want = game::support::testing::RunPython(kPillow, in.str());
  ASSERT_TRUE(want.ok);
  ASSERT_EQ(want.out.size(), size_t(w) * h * 3);
  int mismatches = 0;
  for (uint32_t y = 2; y < h; y += 7) {
    for (uint32_t x = 2; x < w; x += 7) {
      bool edge = false;
      for (const PixelRect& r : rects) {
        for (int e : {r.x0, r.x1}) edge |= std::abs(int(x) - e) <= 1;
        for (int e : {r.y0, r.y1}) edge |= std::abs(int(y) - e) <= 1;
      }
      if (edge) continue;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(want.out.data()) + (size_t(y) * w + x) * 3;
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

}  // namespace game::graphics::testing
