#pragma once
// The shared store's test fixture: heap 6 and operator new over test memory, a recording texture
// cache whose records carry a name and a target, and the shared buffer created through its own
// entry point.

#include <cstdint>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::shared_store::testing {

// One TexCacheAcquire call as the cache saw it, with the texels it was handed.
struct Acquired {
  uint32_t key, format, width, height, pixels, byte_count, record;
  std::vector<uint16_t> texels;  // the first byte_count 16-bit texels at pixels (luminance-alpha calls)
};

class SharedStoreTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 16u << 20);
    heap_alloc_ = &FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t* b) {
      if (fail_heap_) {
        c.r3 = 0;
        return;
      }
      const uint32_t block = Alloc(uint32_t(c.r4));
      // A block arrives dirty, so construction has to set every byte it promises.
      rex::FillGuest(b, block, 0xCD, uint32_t(c.r4));
      c.r3 = block;
    });
    acquire_ = &FakeAt(gfx::kTexCacheAcquire).Does([this](PPCContext& c, uint8_t* b) {
      Acquired a{uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8), 0, {}};
      if (a.format == 0x8045) {
        for (uint32_t i = 0; i < a.byte_count; ++i) a.texels.push_back(rex::Load16(b, a.pixels + 2 * i));
      }
      if (!fail_cache_) {
        a.record = Alloc(graphics::texture_cache_entry::kSize);
        rex::Store32(b, a.record + graphics::texture_cache_entry::kName, next_name_++);
        rex::Store32(b, a.record + graphics::texture_cache_entry::kTarget, graphics::texture_cache::kTargetMipmapped);
      }
      acquired_.push_back(std::move(a));
      c.r3 = acquired_.back().record;
    });
    release_ = &FakeAt(gfx::kTexCacheRelease);
    upload_ = &FakeAt(gfx::kTexUploadImage);
    bind_ = &FakeAt(gfx::kGlBindTexture);
    parameter_ = &FakeAt(gfx::kGlTexParameteri);
  }

  // Creates the shared buffer; returns its address.
  uint32_t CreateBuffer() {
    Call(addr::kSharedBufferCreate);
    buffer_ = rex::Load32(base(), addr::kSharedBufferAddress);
    return buffer_;
  }

  uint32_t Set(uint32_t i) const { return buffer_ + buffer::kEntrySets + entry_set::kSize * i; }
  uint32_t SetCount(uint32_t i) const { return rex::Load32(base(), Set(i) + entry_set::kCount); }
  uint32_t SetSize(uint32_t i) const {
    return (rex::Load32(base(), Set(i) + entry_set::kEntries + 4) - rex::Load32(base(), Set(i) + entry_set::kEntries)) /
           store_entry::kSize;
  }

  uint32_t buffer_ = 0;
  bool fail_heap_ = false;
  bool fail_cache_ = false;
  uint32_t next_name_ = 100;
  std::vector<Acquired> acquired_;
  rex::testing::FakeHeap* heap_ = nullptr;  // OperatorNew and OperatorDelete
  rex::testing::Fake* heap_alloc_ = nullptr;
  rex::testing::Fake* acquire_ = nullptr;
  rex::testing::Fake* release_ = nullptr;
  rex::testing::Fake* upload_ = nullptr;
  rex::testing::Fake* bind_ = nullptr;
  rex::testing::Fake* parameter_ = nullptr;
};

}  // namespace game::shared_store::testing
