/*
 * Runs guest cache code against recording fakes, so a test can check which texture calls were made
 * without a driver. SetUp installs the heap and the texture fakes first, then runs the init call
 * and keeps the pointer it stored. The helpers call the guest functions, and the fakes append to
 * vectors that tests compare or clear between steps. Those records and the name counter grow over
 * a whole test, so expected names depend on how many textures came before.
 */
#pragma once
// The texture cache tests' fixture: the layer's texture entry points faked and recorded, a cache made
// by TextureCacheInit over a fake heap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::graphics::testing {

struct LevelUpload {
  uint32_t target, level, format, width, height, upload_format, upload_type, data, size;
  bool compressed;
};

class CacheTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 8u << 20);
    FakeAt(addr::kGlGenTextures).Does([this](PPCContext& c, uint8_t* b) {
      // One name is stored per call, counting from 1, so 0 never stands for a made texture.
      rex::Store32(b, uint32_t(c.r4), ++names_made);
    });
    FakeAt(addr::kGlDeleteTextures).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3, 1u);
      deleted.push_back(rex::Load32(b, uint32_t(c.r4)));
    });
    FakeAt(addr::kGlBindTexture).Does([this](PPCContext& c, uint8_t*) { binds.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });
    FakeAt(addr::kGlTexParameteri).Does([this](PPCContext& c, uint8_t*) {
      params.push_back({uint32_t(c.r4), uint32_t(c.r5)});
    });
    FakeAt(addr::kGlTexParameterf).Does([this](PPCContext& c, uint8_t*) {
      // Scaled by 1000 to share the integer list: 1.0 is recorded as 1000.
      params.push_back({uint32_t(c.r4), uint32_t(float(c.f1) * 1000)});
    });
    FakeAt(addr::kGlTexImage2D).Does([this](PPCContext& c, uint8_t* b) {
      // r8 is skipped, and the ninth argument, the pixel address, is fetched through GuestArgument
      // because the registers end at r10.
      uploads.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r9),
                         uint32_t(c.r10), rex::GuestArgument(c, b, 8), 0, false});
    });
    FakeAt(addr::kGlCompressedTexImage2D).Does([this](PPCContext& c, uint8_t*) {
      // Here r9 is the byte count and r10 the data address.
      uploads.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), 0, 0,
                         uint32_t(c.r10), uint32_t(c.r9), true});
    });
    Call(addr::kTextureCacheInit);
    cache = rex::Load32(base(), addr::kTextureCachePointer);
  }

  uint32_t Acquire(uint32_t key, uint32_t format, int32_t w, int32_t h, uint32_t pixels = 0) {
    Call(addr::kTexCacheAcquire, {key, format, uint32_t(w), uint32_t(h), pixels, 0});
    return uint32_t(Result());
  }
  void Release(uint32_t entry) { Call(addr::kTexCacheRelease, {entry}); }
  uint32_t Field(uint32_t entry, uint32_t field) { return rex::Load32(base(), entry + field); }
  // Whole division drops whatever lies before the entries, as long as that is smaller than one
  // entry.
  uint32_t Slot(uint32_t entry) { return (entry - cache) / texture_cache_entry::kSize; }

  uint32_t cache = 0;
  uint32_t names_made = 0;
  std::vector<uint32_t> deleted;
  std::vector<std::pair<uint32_t, uint32_t>> binds, params;
  std::vector<LevelUpload> uploads;
  rex::testing::FakeHeap* heap_ = nullptr;
};

}  // namespace game::graphics::testing
