#include <stdexcept>

#include "memory_test_support.h"
#include "rex/guest_access.h"
#include "guest/exceptions.h"
#include "guest/imports.h"

namespace game::testing {
namespace {

using rex::Load32;
namespace gh = general_heap;

class OperatorNewTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    LaySmallDescriptors();
  }
  uint32_t Heap6() { return Load32(base(), kHeapTable + 24); }
};

TEST_F(OperatorNewTest, FirstUseInstallsTheDefaultsThenAllocatesFromHeap7) {
  auto& gl_hooks = FakeAt(kGlSetAllocHooks);
  const uint32_t block = Run(kOperatorNew, {24});
  EXPECT_EQ(rex::Load8(base(), kAllocHooksInstalled), 1);
  EXPECT_EQ(Load32(base(), kAllocHookCell), kDefaultNewAligned);
  EXPECT_EQ(Load32(base(), kFreeHookCell), kDefaultDelete);
  EXPECT_EQ(gl_hooks.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{kDefaultNew, kDefaultDelete}}));
  // Heap index 7: the high end of heap 6, marked as placed through an odd index.
  EXPECT_EQ(Run(kHeapIndexOf, {block}), 6u);
  EXPECT_EQ(Load32(base(), block - 32 + gh::kFlags) & 0xC0000000u, 0xC0000000u);
  EXPECT_EQ(Load32(base(), block - 32 + gh::kTag), Load32(base(), kAlignedNewTagWord));
  EXPECT_EQ(Load32(base(), block - 32 + gh::kRequestedSize), 24u);

  const uint32_t second = Run(kOperatorNew, {24});
  EXPECT_LT(second, block);
  EXPECT_EQ(gl_hooks.count(), 1u);
  Call(kOperatorDelete, {block});
  EXPECT_EQ(Run(kGeneralHeapBlockSize, {Heap6(), block}), 0xFFFFFFFFu);
}

TEST_F(OperatorNewTest, FirstDeleteOfNullInstallsNothingOfABlockInstallsAndFrees) {
  auto& gl_hooks = FakeAt(kGlSetAllocHooks);
  Call(kOperatorDelete, {0});
  EXPECT_EQ(gl_hooks.count(), 0u);
  EXPECT_EQ(rex::Load8(base(), kAllocHooksInstalled), 0);
  const uint32_t block = Alloc6(40, 7);  // the heaps exist, the hooks are not installed yet
  Call(kOperatorDelete, {block});
  EXPECT_EQ(gl_hooks.count(), 1u);
  EXPECT_EQ(Load32(base(), kFreeHookCell), kDefaultDelete);
  EXPECT_EQ(Run(kGeneralHeapBlockSize, {Heap6(), block}), 0xFFFFFFFFu);
}

TEST_F(OperatorNewTest, InstalledHooksReceiveEveryCall) {
  constexpr uint32_t kMyAlloc = 0x82400100u, kMyFree = 0x82400110u;
  auto& my_alloc = FakeAt(kMyAlloc).Returns(0x40002000u);
  auto& my_free = FakeAt(kMyFree);
  EXPECT_EQ(Run(kSetAllocHook, {kMyAlloc}), kMyAlloc);
  EXPECT_EQ(Run(kSetFreeHook, {kMyFree}), kMyFree);
  EXPECT_EQ(Run(kOperatorNew, {40}), 0x40002000u);
  EXPECT_EQ(Run(kOperatorNewNoThrow, {8}), 0x40002000u);
  Call(kOperatorDelete, {0x40002000u});
  Call(kOperatorDelete, {0});
  EXPECT_EQ(my_alloc.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{40, 0}, {8, 0}}));
  EXPECT_EQ(my_free.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x40002000u, 0}}));
}

TEST_F(OperatorNewTest, ExhaustionThrowsTheAllocationFailureOrReturnsNullWithoutThrow) {
  FakeAt(kGlSetAllocHooks);
  EXPECT_EQ(Run(kOperatorNewNoThrow, {64u << 20}), 0u);
  try {
    Call(kOperatorNew, {64u << 20});
    ADD_FAILURE() << "operator new returned";
  } catch (const guest::GuestThrow& thrown) {
    EXPECT_EQ(thrown.vtable(), guest::kGuestAllocationFailureVtable);
    EXPECT_EQ(thrown.message_address(), guest::kAllocationFailureMessage);
    EXPECT_EQ(thrown.throw_info(), guest::kAllocationFailureThrowInfo);
  }
  // A throw routine that returns must not let a null block through.
  FakeAt(guest::kCxxThrowException);
  EXPECT_THROW(Call(kOperatorNew, {64u << 20}), std::runtime_error);
}

TEST_F(OperatorNewTest, DefaultCallbacksUseHeap7AndHonourLargeAlignments) {
  const uint32_t gl = Run(kDefaultNew, {100});
  EXPECT_EQ(Load32(base(), gl - 32 + gh::kTag), Load32(base(), kGlNewTagWord));
  EXPECT_EQ(Load32(base(), gl - 32 + gh::kFlags) & gh::kFlagOddIndex, gh::kFlagOddIndex);
  const uint32_t small = Run(kDefaultNewAligned, {100, 16});
  EXPECT_EQ(Load32(base(), small - 32 + gh::kFlags) & gh::kFlagOddIndex, gh::kFlagOddIndex);
  for (uint32_t alignment : {64u, 4096u}) {
    const uint32_t aligned = Run(kDefaultNewAligned, {100, alignment});
    EXPECT_EQ(aligned % alignment, 0u) << alignment;
    EXPECT_EQ(Load32(base(), aligned - 32 + gh::kTag), Load32(base(), kAlignedNewTagWord));
  }
  Call(kDefaultDelete, {gl});
  EXPECT_EQ(Run(kGeneralHeapBlockSize, {Heap6(), gl}), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace game::testing
