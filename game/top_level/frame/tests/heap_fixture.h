#pragma once
// A test fixture whose OperatorNew and OperatorDelete are fakes over an arena of guest memory. New
// blocks are filled with 0xCD and freed ones with 0xDD, so a read through a stale pointer shows.

#include <map>

#include "guest/allocation.h"
#include "rex/testing/guest_test.h"

namespace game::testing {

class HeapFixture : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kArenaSize = 1 << 20;

  void SetUp() override {
    GuestTest::SetUp();
    arena_ = Alloc(kArenaSize);
    next_ = arena_;
    FakeAt(guest::kOperatorNew).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t size = uint32_t(c.r3);
      const uint32_t block = next_;
      next_ += (size + 15) & ~15u;
      if (next_ > arena_ + kArenaSize) throw std::runtime_error("test arena exhausted");
      rex::FillGuest(b, block, 0xCD, size);
      live_[block] = size;
      c.r3 = block;
    });
    FakeAt(guest::kOperatorDelete).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t block = uint32_t(c.r3);
      if (block == 0) return;
      auto it = live_.find(block);
      if (it == live_.end()) {
        ADD_FAILURE() << "free of a block that is not allocated: " << std::hex << block;
        return;
      }
      rex::FillGuest(b, block, 0xDD, it->second);
      live_.erase(it);
    });
  }

  // Blocks allocated and not yet freed, by address, with their sizes.
  const std::map<uint32_t, uint32_t>& live_blocks() const { return live_; }

 private:
  uint32_t arena_ = 0;
  uint32_t next_ = 0;
  std::map<uint32_t, uint32_t> live_;
};

}  // namespace game::testing
