#pragma once
// Shared set-up of the renderer tests. The renderer is one per process and reads its switches once, so
// every test runs in a process of its own (CTest runs each discovered test separately) and sets its
// environment before the first renderer call.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kv_plume/internal.h"
#include "plume/lavapipe.h"
#include "rex/logging.h"
#include "rex/testing/guest_test.h"

namespace kv_plume::testing {

struct Pixel {
  uint8_t b, g, r, a;
  bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(b" << int(p.b) << " g" << int(p.g) << " r" << int(p.r) << " a" << int(p.a) << ")";
}

// The frame-begin clear colour (16, 16, 24) as stored, blue first.
inline constexpr Pixel kClearColor{24, 16, 16, 255};
inline constexpr Pixel kBlack{0, 0, 0, 255};

// An image of B8G8R8A8 rows, top row first.
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  Pixel at(uint32_t x, uint32_t y) const {
    const uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plume::testing::UseLavapipe();
    log_ = std::make_shared<rex::testing::LogCapture>();
    rex::AddLogSink(log_);
  }
  void TearDown() override {
    Shutdown();
    rex::RemoveLogSink(log_);
  }

  bool Logged(const std::string& text) {
    const auto texts = log_->Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  size_t CountLogged(const std::string& prefix) {
    size_t n = 0;
    for (const auto& t : log_->Texts()) n += t.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> LogTexts() { return log_->Texts(); }
  void ClearLog() { log_->Clear(); }

  // A frame with nothing drawn: opened as the first draw would open it, closed as a Swap closes it.
  void EmptyFrame() {
    {
      std::lock_guard lock(RendererMutex());
      ASSERT_TRUE(BeginFrame());
    }
    OnSwap();
  }

  Image Presented() {
    Image image;
    std::lock_guard lock(RendererMutex());
    if (state().swap.chain) state().swap.chain->readPresented(image.bytes, &image.width, &image.height);
    return image;
  }

  // A window of the given size on SDL's offscreen driver, handed to the renderer as the application's.
  SDL_Window* AppWindow(int width, int height) {
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("app", 0, 0, width, height, SDL_WINDOW_SHOWN);
    EXPECT_TRUE(window) << SDL_GetError();
    SetHostWindow(window);
    return window;
  }

  std::shared_ptr<rex::testing::LogCapture> log_;
};

// Reads a 32-bit uncompressed bitmap written top row first (negative height), independently of the
// writer: every header field is checked against the format, then the pixels are returned.
inline Image ReadTopDownBmp32(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Image image;
  auto u32 = [&](size_t o) { return uint32_t(f[o]) | uint32_t(f[o + 1]) << 8 | uint32_t(f[o + 2]) << 16 | uint32_t(f[o + 3]) << 24; };
  auto u16 = [&](size_t o) { return uint32_t(f[o]) | uint32_t(f[o + 1]) << 8; };
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return image;
  EXPECT_EQ(u32(2), f.size()) << "file size field";
  EXPECT_EQ(u32(6), 0u);
  const uint32_t offset = u32(10);
  EXPECT_EQ(u32(14), 40u) << "info header size";
  const int32_t width = int32_t(u32(18)), height = int32_t(u32(22));
  EXPECT_EQ(u16(26), 1u) << "planes";
  EXPECT_EQ(u16(28), 32u) << "bits per pixel";
  EXPECT_EQ(u32(30), 0u) << "compression";
  EXPECT_LT(height, 0) << "rows top first";
  if (width <= 0 || height >= 0) return image;
  image.width = uint32_t(width);
  image.height = uint32_t(-height);
  EXPECT_EQ(u32(34), image.width * image.height * 4) << "image size";
  if (f.size() != offset + size_t(image.width) * image.height * 4) return {};
  image.bytes.assign(f.begin() + offset, f.end());
  return image;
}

}  // namespace kv_plume::testing
