/*
 * Drives the guest's operator new, its no-throw form, operator delete and the default allocation
 * callbacks over small real heaps. Calls go through two hook cells, which the first use that needs
 * them fills with the defaults. That same step hands a pair of callbacks to the graphics layer, so
 * a fake at kGlSetAllocHooks shows whether and how often it ran. Results are checked by reading
 * the header 32 bytes below a block, and by asking heap 6 for the size of a freed block.
 */
#include <stdexcept>

#include "game/graphics/addresses.h"
#include "memory_test_support.h"
#include "rex/guest_access.h"
#include "guest/exceptions.h"
#include "guest/imports.h"

namespace game::top_level::testing {
namespace {

using rex::Load32;

class OperatorNewTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    LaySmallDescriptors();
  }
  // The heap table holds 32-bit pointers, so entry 6 sits at byte 6 * 4 = 24.
  uint32_t Heap6() { return Load32(base(), addr::kHeapTable + 24); }
};

TEST_F(OperatorNewTest, FirstUseInstallsTheDefaultsThenAllocatesFromHeap7) {
  auto& gl_hooks = FakeAt(graphics::addr::kGlSetAllocHooks);
  const uint32_t block = Run(addr::kOperatorNew, {24});
  EXPECT_EQ(rex::Load8(base(), addr::kAllocHooksInstalled), 1);
  // The cell gets the aligned default, while the graphics layer below gets the plain one; the two
  // write different tag words into the block header.
  EXPECT_EQ(Load32(base(), addr::kAllocHookCell), addr::kDefaultNewAligned);
  EXPECT_EQ(Load32(base(), addr::kFreeHookCell), addr::kDefaultDelete);
  EXPECT_EQ(gl_hooks.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{addr::kDefaultNew, addr::kDefaultDelete}}));
  // Heap index 7: the high end of heap 6, marked as placed through an odd index.
  EXPECT_EQ(Run(addr::kHeapIndexOf, {block}), 6u);
  EXPECT_EQ(Load32(base(), block - 32 + general_heap::kFlags) & 0xC0000000u, 0xC0000000u);
  EXPECT_EQ(Load32(base(), block - 32 + general_heap::kTag), Load32(base(), addr::kAlignedNewTagWord));
  EXPECT_EQ(Load32(base(), block - 32 + general_heap::kRequestedSize), 24u);

  const uint32_t second = Run(addr::kOperatorNew, {24});
  // An odd index places from the high end downward, so a later block has the lower address.
  EXPECT_LT(second, block);
  EXPECT_EQ(gl_hooks.count(), 1u);
  Call(addr::kOperatorDelete, {block});
  // 0xFFFFFFFF is the heap's answer for an address that is no longer an allocated block, which
  // proves the delete reached heap 6.
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap6(), block}), 0xFFFFFFFFu);
}

TEST_F(OperatorNewTest, FirstDeleteOfNullInstallsNothingOfABlockInstallsAndFrees) {
  auto& gl_hooks = FakeAt(graphics::addr::kGlSetAllocHooks);
  // Null has to return before the install step, so neither the flag nor the graphics hooks may
  // change here.
  Call(addr::kOperatorDelete, {0});
  EXPECT_EQ(gl_hooks.count(), 0u);
  EXPECT_EQ(rex::Load8(base(), addr::kAllocHooksInstalled), 0);
  const uint32_t block = Alloc6(40, 7);  // the heaps exist, the hooks are not installed yet
  Call(addr::kOperatorDelete, {block});
  EXPECT_EQ(gl_hooks.count(), 1u);
  EXPECT_EQ(Load32(base(), addr::kFreeHookCell), addr::kDefaultDelete);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap6(), block}), 0xFFFFFFFFu);
}

TEST_F(OperatorNewTest, InstalledHooksReceiveEveryCall) {
  constexpr uint32_t kMyAlloc = 0x82400100u, kMyFree = 0x82400110u;
  auto& my_alloc = FakeAt(kMyAlloc).Returns(0x40002000u);
  auto& my_free = FakeAt(kMyFree);
  EXPECT_EQ(Run(addr::kSetAllocHook, {kMyAlloc}), kMyAlloc);
  EXPECT_EQ(Run(addr::kSetFreeHook, {kMyFree}), kMyFree);
  EXPECT_EQ(Run(addr::kOperatorNew, {40}), 0x40002000u);
  EXPECT_EQ(Run(addr::kOperatorNewNoThrow, {8}), 0x40002000u);
  Call(addr::kOperatorDelete, {0x40002000u});
  Call(addr::kOperatorDelete, {0});
  // Each pair is the first two argument registers: the size, then 0. The no-throw form goes
  // through the same hook as the throwing one.
  EXPECT_EQ(my_alloc.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{40, 0}, {8, 0}}));
  // Two deletes were made but one arrives, because null is dropped before the hook is called.
  EXPECT_EQ(my_free.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x40002000u, 0}}));
}

TEST_F(OperatorNewTest, ExhaustionThrowsTheAllocationFailureOrReturnsNullWithoutThrow) {
  FakeAt(graphics::addr::kGlSetAllocHooks);
  // The heaps are 1 MiB each, so a 64 MiB request cannot be met and takes the failure path.
  EXPECT_EQ(Run(addr::kOperatorNewNoThrow, {64u << 20}), 0u);
  try {
    Call(addr::kOperatorNew, {64u << 20});
    ADD_FAILURE() << "operator new returned";
  } catch (const guest::GuestThrow& thrown) {
    EXPECT_EQ(thrown.vtable(), guest::kGuestAllocationFailureVtable);
    EXPECT_EQ(thrown.message_address(), guest::kAllocationFailureMessage);
    EXPECT_EQ(thrown.throw_info(), guest::kAllocationFailureThrowInfo);
  }
  // A throw routine that returns must not let a null block through.
  FakeAt(guest::kCxxThrowException);
  // The faked throw routine comes back to its caller, so the failure has to surface as a host
  // std::runtime_error instead.
  EXPECT_THROW(Call(addr::kOperatorNew, {64u << 20}), std::runtime_error);
}

TEST_F(OperatorNewTest, DefaultCallbacksUseHeap7AndHonourLargeAlignments) {
  const uint32_t gl = Run(addr::kDefaultNew, {100});
  EXPECT_EQ(Load32(base(), gl - 32 + general_heap::kTag), Load32(base(), addr::kGlNewTagWord));
  EXPECT_EQ(Load32(base(), gl - 32 + general_heap::kFlags) & general_heap::kFlagOddIndex, general_heap::kFlagOddIndex);
  const uint32_t small = Run(addr::kDefaultNewAligned, {100, 16});
  EXPECT_EQ(Load32(base(), small - 32 + general_heap::kFlags) & general_heap::kFlagOddIndex, general_heap::kFlagOddIndex);
  // Both alignments are larger than the 32-byte header, yet the header must still lie directly
  // below the aligned block for the tag read to work.
  for (uint32_t alignment : {64u, 4096u}) {
    const uint32_t aligned = Run(addr::kDefaultNewAligned, {100, alignment});
    EXPECT_EQ(aligned % alignment, 0u) << alignment;
    EXPECT_EQ(Load32(base(), aligned - 32 + general_heap::kTag), Load32(base(), addr::kAlignedNewTagWord));
  }
  Call(addr::kDefaultDelete, {gl});
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap6(), gl}), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace game::top_level::testing
