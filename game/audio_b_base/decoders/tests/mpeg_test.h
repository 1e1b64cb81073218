#pragma once
// The Layer II decoder tests' fixture: the tables laid, an input adapter over a byte stream that is
// fed in pieces and holds at most `capacity` unconsumed bytes (a voice's ring), and an output adapter
// that collects delivered floats. Both stand at test fakes and check the regions they get back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/mpeg_layouts.h"
#include "game/audio_b_base/mpeg_tables.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::audio_b_base::mpeg {

class MpegTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kLockFn = ba::decoders::kTestHooks, kReturnFn = ba::decoders::kTestHooks + 4, kDeliverFn = ba::decoders::kTestHooks + 8,
                            kAvailableFn = ba::decoders::kTestHooks + 12;

  void SetUp() override {
    GuestTest::SetUp();
    LayMpegTables(base());
    table_ = Alloc(64);
    for (uint32_t s = 0; s < 10; ++s) rex::Store32(base(), table_ + 4 * s, ba::decoders::kTestHooks + 0x40);
    rex::Store32(base(), table_ + 4 * adapter::kLock, kLockFn);
    rex::Store32(base(), table_ + 4 * adapter::kReturn, kReturnFn);
    rex::Store32(base(), table_ + 4 * adapter::kDeliver, kDeliverFn);
    rex::Store32(base(), table_ + 4 * adapter::kAvailable, kAvailableFn);
    input_ = Alloc(16);
    output_ = Alloc(16);
    rex::Store32(base(), input_, table_);
    rex::Store32(base(), output_, table_);
    FakeAt(kLockFn).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t side = uint32_t(c.r4), wanted = uint32_t(c.r5), region = uint32_t(c.r6);
      uint32_t start = 0, size = 0;
      if (uint32_t(c.r3) == input_ && side == adapter::kSideRead) {
        EXPECT_FALSE(in_locked_) << "a second input lock before the first went back";
        // A region never runs past the ring's end: what lies after the wrap comes with the next lock.
        size = std::min({wanted, InReadable(), capacity_ - in_pos_ % capacity_});
        start = in_data_ + in_pos_;
        in_pos_ += size;
        in_locked_ = size != 0;
      } else if (uint32_t(c.r3) == output_ && side == adapter::kSideWrite) {
        size = std::min(wanted, out_room_);
        start = out_data_ + out_pos_;
      }
      rex::Store32(b, region, size ? start : 0);
      rex::Store32(b, region + 4, size);
    });
    FakeAt(kReturnFn).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t start = rex::Load32(b, uint32_t(c.r5)), size = rex::Load32(b, uint32_t(c.r5) + 4);
      if (uint32_t(c.r3) == input_) {
        in_locked_ = false;
        if (size != 0) {
          EXPECT_EQ(start + size, in_data_ + in_pos_) << "the unread tail is the end of the locked region";
          in_pos_ = start - in_data_;
        }
      }
    });
    FakeAt(kDeliverFn).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t start = rex::Load32(b, uint32_t(c.r5)), size = rex::Load32(b, uint32_t(c.r5) + 4);
      if (uint32_t(c.r3) == input_) {
        EXPECT_EQ(start, in_data_ + in_freed_) << "consumed bytes come back in order";
        in_freed_ += size;
      } else if (uint32_t(c.r3) == output_ && size != 0) {
        EXPECT_EQ(start, out_data_ + out_pos_);
        for (uint32_t i = 0; i < size / 4; ++i) pcm_.push_back(rex::LoadF32(b, start + 4 * i));
        out_pos_ += size;
        out_room_ -= size;
      }
    });
    FakeAt(kAvailableFn).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t side = uint32_t(c.r4);
      if (uint32_t(c.r3) == input_)
        c.r3 = side == adapter::kSideRead ? InReadable() : capacity_ - (std::min(fed_, in_freed_ + capacity_) - in_freed_);
      else
        c.r3 = side == adapter::kSideWrite ? out_room_ : 0;
    });
  }

  // The input stream: the bytes lie at the end of guarded memory; `fed` of them have been written.
  void SetInput(const std::vector<uint8_t>& bytes, uint32_t capacity, uint32_t fed = ~0u) {
    in_data_ = GuardedInput(std::span<const uint8_t>(bytes.data(), bytes.size()));
    in_size_ = uint32_t(bytes.size());
    capacity_ = capacity;
    fed_ = std::min(fed, in_size_);
    in_pos_ = in_freed_ = 0;
    in_locked_ = false;
  }
  // The producer writes only into free ring space.
  void Feed(uint32_t more) { fed_ = std::min(in_size_, fed_ + std::min(more, capacity_ - (fed_ - in_freed_))); }
  uint32_t InReadable() const {
    const uint32_t limit = std::min(fed_, in_freed_ + capacity_);
    return limit > in_pos_ ? limit - in_pos_ : 0;
  }
  void SetOutput(uint32_t floats) {
    out_data_ = Alloc(4 * floats + 16);
    out_room_ = 4 * floats;
    out_pos_ = 0;
    pcm_.clear();
  }
  uint32_t CallR3(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }

  uint32_t table_ = 0, input_ = 0, output_ = 0;
  uint32_t in_data_ = 0, in_size_ = 0, capacity_ = 0, fed_ = 0, in_pos_ = 0, in_freed_ = 0;
  bool in_locked_ = false;
  uint32_t out_data_ = 0, out_room_ = 0, out_pos_ = 0;
  std::vector<float> pcm_;
};

}  // namespace game::audio_b_base::mpeg
