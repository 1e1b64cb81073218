/*
 * Calls the guest's allocation and throw routines and checks that a guest throw reaches host code
 * as a GuestThrow carrying the object's type name and message. Throws are raised by a failed
 * allocation, by an object laid out in guest memory, and by the library's own helpers. The last
 * test swaps the guest's operator new for a fake to show that GuestNew goes through it.
 */
#include <gtest/gtest.h>

#include "test_operators.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using rex::testing::GuestTest;

TEST_F(GuestTest, FailedOperatorNewThrowsTheAllocationFailureObject) {
  // The throw skips the guest frames' normal return, so the stack pointer has to be put back on
  // the way out. It is compared after the catch.
  const uint64_t r1 = ctx.r1;
  try {
    // A size of nearly the whole 32-bit address space cannot be met.
    Call(guest_tests::kTestOperatorNew, {0xFFFFFFF0u});
    FAIL() << "no throw";
  } catch (const GuestThrow& e) {
    EXPECT_EQ(e.type_name(), "GuestAllocationFailure");
    EXPECT_EQ(e.vtable(), 0x82000848u);
    EXPECT_EQ(e.message_address(), 0x82072DD8u);
    EXPECT_EQ(e.throw_info(), 0x821019A0u);
    EXPECT_EQ(e.message(), "bad allocation");
    EXPECT_STREQ(e.what(), "uncaught GuestAllocationFailure: bad allocation");
  }
  EXPECT_EQ(ctx.r1, r1) << "the thrower's frame is gone";
  Call(guest_tests::kTestOperatorNewNoThrow, {0xFFFFFFF0u});
  EXPECT_EQ(Result(), 0u);
  Call(guest_tests::kTestOperatorNew, {40});
  const uint32_t block = uint32_t(Result());
  EXPECT_NE(block, 0u);
  EXPECT_EQ(block % 16, 0u);
  Call(guest_tests::kTestOperatorDelete, {block});
  Call(guest_tests::kTestOperatorDelete, {0});
  EXPECT_TRUE(LogTexts().empty());
  // Deleting null logged nothing, but freeing the same block a second time is reported.
  Call(guest_tests::kTestOperatorDelete, {block});
  EXPECT_TRUE(Logged(fmt::format("free of {:08X}, which the run-time heap did not hand out", block)));
}

TEST_F(GuestTest, GuestCodeThrowsThroughTheRunTime) {
  // An object the way the game builds one: vtable and message pointer.
  const uint32_t object = Alloc(8);
  const uint32_t text = Alloc(32);
  LayString(text, "index 9 out of range");
  LayWords(object, {kGuestOutOfRangeVtable, text});
  try {
    Call(kCxxThrowException, {object, kOutOfRangeThrowInfo});
    FAIL() << "no throw";
  } catch (const GuestThrow& e) {
    EXPECT_EQ(e.type_name(), "GuestOutOfRange");
    EXPECT_EQ(e.message(), "index 9 out of range");
  }
  // The classes' tables answer the message through slot 1.
  ctx.r3 = object;
  // r3 carries the object, and slot 1 returns the message pointer stored in its second word.
  rex::CallVirtual(ctx, base(), object, 1);
  EXPECT_EQ(Result(), text);
  EXPECT_THROW(ThrowOutOfRange(ctx, base()), GuestThrow);
  try {
    ThrowLengthError(ctx, base());
  } catch (const GuestThrow& e) {
    EXPECT_EQ(e.type_name(), "GuestLengthError");
    EXPECT_EQ(e.message(), "string or vector too long");
  }
}

TEST_F(GuestTest, ReplacedOperatorNewIsWhatTheLibraryCalls) {
  auto& fake = FakeAt(guest_tests::kTestOperatorNew).Returns(0x40001230u);
  EXPECT_EQ(GuestNew(ctx, base(), 12), 0x40001230u);
  // The fake saw exactly one call, with the requested size of 12.
  EXPECT_EQ(fake.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{12, 0}}));
  fake.Returns(0);
  EXPECT_THROW(GuestNew(ctx, base(), 12), GuestThrow) << "a null block is an allocation failure";
}

}  // namespace
