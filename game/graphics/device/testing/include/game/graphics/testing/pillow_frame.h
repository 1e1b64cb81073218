#pragma once
// A presented frame against a picture Pillow draws of it: every seventh pixel of the frame in both
// directions must match the picture, except pixels within one pixel of an edge, which may fall either
// way. The picture is Pillow's fill of rectangles in order over the background, or one that a test's
// own script composes.
// Tests that use it also depend on game_support_routines_testing (python3 for the oracle).

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/support/testing/oracle.h"
#include "kv_plume/testing/renderer_fixture.h"
#include "rex/testing/oracle.h"

namespace game::graphics::testing {

// A rectangle in frame pixels, half-open: [x0, x1) x [y0, y1), and its colour.
struct PixelRect {
  int x0, y0, x1, y1;
  uint8_t r, g, b;
};

// What the frame stages' clear stage clears to for a background word (its three high bytes as red,
// green and blue, at the colour scale of 1/255 the frame tests lay; alpha 0): the frame's background
// where nothing is drawn.
inline kv_plume::testing::Pixel ClearStageColour(uint32_t word) {
  return {uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24), 0};
}

inline bool HasPillow() { return rex::testing::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }

// The frame against a picture of its size (RGB bytes, rows from the top), each channel within
// `tolerance`; pixels within one pixel of the listed columns or rows are not compared.
inline void ExpectFrameMatchesPicture(const kv_plume::testing::Image& frame, const std::string& rgb,
                                      const std::vector<int>& edgeColumns, const std::vector<int>& edgeRows,
                                      int tolerance = 0) {
  const uint32_t w = frame.width, h = frame.height;
  ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
  auto nearEdge = [](const std::vector<int>& edges, uint32_t at) {
    for (int e : edges) {
      if (std::abs(int(at) - e) <= 1) return true;
    }
    return false;
  };
  int mismatches = 0;
  for (uint32_t y = 2; y < h; y += 7) {
    for (uint32_t x = 2; x < w; x += 7) {
      if (nearEdge(edgeColumns, x) || nearEdge(edgeRows, y)) continue;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(y) * w + x) * 3;
      const auto got = frame.at(x, y);
      if (std::abs(int(got.r) - p[0]) > tolerance || std::abs(int(got.g) - p[1]) > tolerance ||
          std::abs(int(got.b) - p[2]) > tolerance) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "(" << x << ", " << y << "): got " << got << ", want r" << int(p[0]) << " g" << int(p[1])
                        << " b" << int(p[2]);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The frame against Pillow's fill of the rectangles in order over the background, exactly.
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
  std::ostringstream in;
  in << frame.width << " " << frame.height << " " << int(background.r) << " " << int(background.g) << " "
     << int(background.b);
  std::vector<int> columns, rows;
  for (const PixelRect& r : rects) {
    in << " " << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1 << " " << int(r.r) << " " << int(r.g) << " "
       << int(r.b);
    columns.insert(columns.end(), {r.x0, r.x1});
    rows.insert(rows.end(), {r.y0, r.y1});
  }
  const auto want = game::support::testing::RunPython(kPillow, in.str());
  ASSERT_TRUE(want.ok);
  ExpectFrameMatchesPicture(frame, want.out, columns, rows);
}

}  // namespace game::graphics::testing
