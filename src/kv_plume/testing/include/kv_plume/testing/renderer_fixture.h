#pragma once
// Shared set-up of the renderer tests: a guest runtime (the shared fixture), the renderer on Mesa's
// software Vulkan driver, and SDL without a display. Every test starts from a renderer as at program
// start and an environment without KV_PLUME switches, sets the switches it needs before its first
// renderer call, and ends with the renderer reset and the environment restored, so any number of tests
// run in one process.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv_plume/internal.h"
#include "plume/lavapipe.h"
#include "rex/testing/guest_test.h"
#include "texture_fixture.h"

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

class RendererTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    SaveAndClearSwitches();
    plume::testing::UseLavapipe();
    GuestTest::SetUp();
  }
  void TearDown() override {
    Reset();
    for (SDL_Window* window : windows_) SDL_DestroyWindow(window);
    windows_.clear();
    GuestTest::TearDown();
    RestoreSwitches();
  }

  // Log lines that begin with the prefix.
  size_t CountLogged(const std::string& prefix) {
    size_t n = 0;
    for (const auto& t : LogTexts()) n += t.rfind(prefix, 0) == 0;
    return n;
  }

  // A frame with nothing drawn: opened as the first draw would open it, closed as a Swap closes it.
  void EmptyFrame() {
    {
      std::lock_guard lock(RendererMutex());
      ASSERT_TRUE(BeginFrame());
    }
    OnSwap();
  }

  // What the swap chain last presented, B8G8R8A8 rows, top row first; empty without a swap chain.
  Image Presented() {
    Image image;
    std::lock_guard lock(RendererMutex());
    if (state().swap.chain) state().swap.chain->readPresented(image.bytes, &image.width, &image.height);
    return image;
  }

  uint8_t* At(uint32_t address) { return rex::HostPtr(base(), address); }

  // A texture fetch constant's six words at a guest address.
  void LayFetch(uint32_t address, const FetchFields& fields) {
    const std::array<uint32_t, 6> w = EncodeFetch(fields);
    LayWords(address, {w[0], w[1], w[2], w[3], w[4], w[5]});
  }

  // A window of the given size on SDL's offscreen driver, handed to the renderer as the application's;
  // it lives to the end of the test.
  SDL_Window* AppWindow(int width = int(kFrameWidth), int height = int(kFrameHeight)) {
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("app", 0, 0, width, height, SDL_WINDOW_SHOWN);
    EXPECT_TRUE(window) << SDL_GetError();
    if (window) windows_.push_back(window);
    SetHostWindow(window);
    return window;
  }

 private:
  static bool IsSwitch(const char* entry) { return std::string_view(entry).rfind("KV_PLUME", 0) == 0; }

  static std::vector<std::string> SwitchNames() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
      if (IsSwitch(*e)) names.emplace_back(*e, std::strcspn(*e, "="));
    }
    return names;
  }

  void SaveAndClearSwitches() {
    for (const std::string& name : SwitchNames()) {
      saved_.emplace_back(name, std::getenv(name.c_str()));
      unsetenv(name.c_str());
    }
  }

  void RestoreSwitches() {
    for (const std::string& name : SwitchNames()) unsetenv(name.c_str());
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    saved_.clear();
  }

  std::vector<SDL_Window*> windows_;
  std::vector<std::pair<std::string, std::string>> saved_;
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
