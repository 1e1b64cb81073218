/*
 * Tests a byte stream in guest memory that either collects values or hands them back, with the
 * same transfer functions serving both directions. Opening the stream for writing or reading
 * decides which way a transfer copies, and a transfer returns 1 on success and 0 on failure. A
 * fake heap supplies the storage, records requests and tracks live blocks, so the tests can also
 * check ownership and a failed allocation.
 */
#include <gmock/gmock.h>

#include <bit>
#include <set>

#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::emu_hooks {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::Contains;
using ::testing::HasSubstr;

class StateStreamTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stream_ = Alloc(state_stream::kSize);
    vars_ = Alloc(64);
    // Takes the heap number in r3 and the size in r4 and returns the block in r3, or 0 while
    // heap_full_ is set.
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      heap_calls_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
      c.r3 = heap_full_ ? 0 : Alloc(uint32_t(c.r4));
      if (c.r3) live_.insert(uint32_t(c.r3));
    });
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3, 7u);
      // Erasing must find the block, so freeing one twice or freeing a pointer the heap did not
      // hand out fails the test.
      EXPECT_EQ(live_.erase(uint32_t(c.r4)), 1u);
    });
  }
  uint32_t Transfer(uint32_t function, uint32_t variable) {
    Call(function, {stream_, variable});
    return uint32_t(Result());
  }
  // Length of the stream's content, not what is left to read: it keeps its value after the bytes
  // have been consumed.
  uint32_t Size() {
    Call(addr::kStateStreamSize, {stream_});
    return uint32_t(Result());
  }
  Bytes Data() {
    const uint32_t n = Size();
    Call(addr::kStateStreamData, {stream_});
    Bytes out(n);
    if (n) rex::CopyFromGuest(base(), uint32_t(Result()), out.data(), n);
    return out;
  }
  void OpenRead(const Bytes& bytes) {
    // The extra byte keeps the allocation nonzero for an empty input.
    const uint32_t data = Alloc(uint32_t(bytes.size()) + 1);
    rex::CopyToGuest(base(), data, bytes.data(), bytes.size());
    Call(addr::kStateStreamOpenRead, {stream_, bytes.size(), data});
    rex::FillGuest(base(), data, 0xEE, uint32_t(bytes.size()));  // the stream keeps its own copy
  }
  uint32_t ReadPos() { return rex::Load32(base(), stream_ + state_stream::kReadPos); }

  uint32_t stream_ = 0, vars_ = 0;
  bool heap_full_ = false;
  std::vector<std::pair<uint32_t, uint32_t>> heap_calls_;
  std::set<uint32_t> live_;
};


TEST_F(StateStreamTest, WritesMatchPythonStructPack) {
  // Little-endian without padding: 1 + 1 + 1 + 2 + 4 + 4 + 4 = 17 bytes. The transfers below must
  // follow the same order.
  const Bytes expected = rex::testing::PythonStructPack("<BBBHIfI", "0xAB, 1, 1, 0xABCD, 0x11223344, -2.5, 0xFFFFFFFF");
  if (expected.empty()) GTEST_SKIP() << "python3 is not available";
  Call(addr::kStateStreamInitWrite, {stream_});
  EXPECT_EQ(Result(), stream_);
  // Guest words are big-endian, so the second word puts 0x02 at offset 4, a nonzero flag, and
  // 0xABCD at offset 6. The stream must therefore swap the bytes of the wider values.
  LayWords(vars_, {0xAB000000u, 0x0200ABCD, 0x11223344, std::bit_cast<uint32_t>(-2.5f), 0xFFFFFFFF});
  rex::Store8(base(), vars_ + 32, 1);
  EXPECT_EQ(Transfer(addr::kStateStreamU8, vars_), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamBool, vars_ + 32), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamBool, vars_ + 4), 1u) << "a nonzero byte writes 1";
  EXPECT_EQ(Transfer(addr::kStateStreamU16, vars_ + 6), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamU32, vars_ + 8), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamF32, vars_ + 12), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamU32, vars_ + 16), 1u);
  EXPECT_EQ(Data(), expected);

  // And the same bytes read back into fresh variables.
  OpenRead(expected);
  const uint32_t in = Alloc(64);
  EXPECT_EQ(Transfer(addr::kStateStreamU8, in + 40), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamBool, in + 41), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamBool, in + 42), 1u);
  EXPECT_EQ(rex::Load8(base(), in + 40), 0xAB);
  EXPECT_EQ(rex::Load8(base(), in + 41), 1);
  EXPECT_EQ(rex::Load8(base(), in + 42), 1);
  EXPECT_EQ(Transfer(addr::kStateStreamU16, in), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamU32, in + 4), 1u);
  EXPECT_EQ(Transfer(addr::kStateStreamF32, in + 8), 1u);
  EXPECT_EQ(rex::Load16(base(), in), 0xABCD);
  EXPECT_EQ(rex::Load32(base(), in + 4), 0x11223344u);
  EXPECT_EQ(std::bit_cast<float>(rex::Load32(base(), in + 8)), -2.5f);
  EXPECT_EQ(Size(), expected.size());
  // Counts requests since SetUp, so the write phase made none through this heap function; the one
  // call is the copy made on opening for reading.
  EXPECT_EQ(heap_calls_.size(), 1u);
  EXPECT_EQ(heap_calls_[0].first, 7u);
}

TEST_F(StateStreamTest, ShortReadsFailWithoutConsumingOrTouchingTheVariable) {
  OpenRead({0x01, 0x02, 0x03});
  LayWords(vars_, {0xCAFEBABE});
  EXPECT_EQ(Transfer(addr::kStateStreamU32, vars_), 0u);
  EXPECT_EQ(Transfer(addr::kStateStreamF32, vars_), 0u);
  EXPECT_EQ(rex::Load32(base(), vars_), 0xCAFEBABEu);
  // The failed four-byte reads leave the position at 0, which is why the three single-byte reads
  // that follow still get 1, 2 and 3.
  EXPECT_EQ(ReadPos(), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Transfer(addr::kStateStreamU8, vars_ + 8 + i), 1u);
  rex::Store8(base(), vars_ + 16, 1);
  EXPECT_EQ(Transfer(addr::kStateStreamU8, vars_), 0u);
  EXPECT_EQ(Transfer(addr::kStateStreamBool, vars_ + 16), 0u);
  EXPECT_EQ(rex::Load8(base(), vars_ + 16), 1) << "a failed read leaves the flag";
  EXPECT_EQ(rex::Load8(base(), vars_ + 10), 0x03);

  OpenRead({});
  for (uint32_t f : {addr::kStateStreamU8, addr::kStateStreamBool, addr::kStateStreamU16, addr::kStateStreamU32,
                     addr::kStateStreamF32}) {
    EXPECT_EQ(Transfer(f, vars_), 0u) << std::hex << f;
  }
}

TEST_F(StateStreamTest, ABoolReadsTrueOnlyFromAStoredOne) {
  OpenRead({2, 1, 0});
  const uint8_t expected[] = {0, 1, 0};
  for (uint8_t e : expected) {
    // Neither 0 nor 1, so a false result has to be an actual write. A stored 2 reads as false,
    // although writing a variable that holds 2 stores 1.
    rex::Store8(base(), vars_, 0x55);
    EXPECT_EQ(Transfer(addr::kStateStreamBool, vars_), 1u);
    EXPECT_EQ(rex::Load8(base(), vars_), e);
  }
}

TEST_F(StateStreamTest, ResetEmptiesEitherModeAndFreesItsStorage) {
  Call(addr::kStateStreamInitWrite, {stream_});
  LayWords(vars_, {0x01020304});
  // Twenty words of four bytes make the 80 checked next.
  for (int i = 0; i < 20; ++i) Transfer(addr::kStateStreamU32, vars_);
  EXPECT_EQ(Size(), 80u);
  Call(addr::kStateStreamReset, {stream_});
  EXPECT_EQ(Size(), 0u);
  EXPECT_EQ(rex::Load32(base(), stream_ + state_stream::kBuffer), 0u);

  OpenRead({1, 2, 3, 4});
  // One live block, the read copy; the reset below must free it and clear the pointer to it.
  EXPECT_EQ(live_.size(), 1u);
  Call(addr::kStateStreamReset, {stream_});
  EXPECT_EQ(Size(), 0u);
  EXPECT_TRUE(live_.empty());
  EXPECT_EQ(rex::Load32(base(), stream_ + state_stream::kReadBuffer), 0u);
}

TEST_F(StateStreamTest, ACopyTheHeapCannotSupplyGivesAnEmptyStream) {
  // With no block for the copy, opening logs the failure and leaves a stream of size 0, so later
  // reads return 0 as at the end of data.
  heap_full_ = true;
  OpenRead({1, 2, 3, 4});
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("heap 7 has no room")));
  EXPECT_EQ(Size(), 0u);
  EXPECT_EQ(Transfer(addr::kStateStreamU8, vars_), 0u);

  heap_full_ = false;
  // Sixteen bytes from 0xFFFFFFF8 run past the 32-bit address range. The heap has room again, so
  // this rejection comes from the range and not from the allocation.
  Call(addr::kStateStreamOpenRead, {stream_, 16, 0xFFFFFFF8});
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("do not lie in guest memory")));
  EXPECT_EQ(Size(), 0u);
}

}  // namespace
}  // namespace game::emu_hooks
