// The draw queue's clear on the game's real heaps: commands allocated from heap 7 are deleted between
// the heap's deferral and flush of frees, outside its lock (which is not re-entrant), and are free
// once the clear returns.
#include <gtest/gtest.h>

#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::text_draw::testing {
namespace {

class ClearOnRealHeapsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Heaps 0, 2, 4 and 6 (6 serves index 7 too), 1 MiB each.
    const uint32_t names = Alloc(0x100);
    const char* labels[4] = {"HeapZero", "HeapTwo", "HeapFour", "HeapSix"};
    for (uint32_t i = 0; i < 4; ++i) {
      LayString(names + 64 * i, labels[i]);
      LayWords(tl::kHeapDescriptors + 16 * i, {2 * i, 1u << 20, 32, names + 64 * i});
    }
    FakeAt(tl::kOperatorNew).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::CallGuest(c, b, tl::kHeapAlloc, {7, uint32_t(c.r3), 0, 0});
    });
    FakeAt(tl::kOperatorDelete).Does([](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r3) != 0) rex::CallGuest(c, b, tl::kHeapFree, {7, uint32_t(c.r3)});
    });
  }
};

TEST_F(ClearOnRealHeapsTest, CommandsAreFreedOnceTheClearReturns) {
  const uint32_t record = Alloc(quad::kRecordSize);
  LayWords(record + quad::kLayout, {16});
  std::vector<uint32_t> commands;
  for (uint32_t i = 0; i < 20; ++i) {
    Call(addr::kDrawQueueAddQuad, {record, i % 3, 0, 0});
    const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * (i % 3);
    commands.push_back(rex::Load32(base(), rex::Load32(base(), list + 4) - 4));
  }
  const uint32_t heap = rex::Load32(base(), tl::kHeapTable + 4 * 6);
  ASSERT_NE(heap, 0u);
  for (uint32_t c : commands) {
    Call(tl::kGeneralHeapBlockSize, {heap, c});
    ASSERT_EQ(uint32_t(Result()), 32u);
  }
  Call(addr::kDrawQueueClearAll);
  for (uint32_t c : commands) {
    Call(tl::kGeneralHeapBlockSize, {heap, c});
    EXPECT_EQ(uint32_t(Result()), 0xFFFFFFFFu) << std::hex << c;
  }
  for (uint32_t slot = 0; slot < 3; ++slot) {
    const uint32_t list = addr::kDrawQueueLists + draw_queue::kListSize * slot;
    EXPECT_EQ(rex::Load32(base(), list), rex::Load32(base(), list + 4));
  }
}

}  // namespace
}  // namespace game::text_draw::testing
