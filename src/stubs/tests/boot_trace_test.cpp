/*
 * Checks the log lines that the boot-trace hooks write while KV_TRACE_BOOT is on. The hook tests
 * lay the guest words a hook reads at fixed offsets from a device block, put a fake body at the
 * hooked address, call that address and compare the collected log texts. The fixture clears the
 * census and the hook counters first, because the lines carry call numbers that must start at 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane_debug/census.h"
#include "rex/testing/guest_test.h"
#include "stubs/hooks.h"

namespace {

constexpr uint32_t kInterrupt = 0x822346A0u;
constexpr uint32_t kRingRange = 0x82234418u;
constexpr uint32_t kPresentWait = 0x822337C0u;
constexpr uint32_t kKickOff = 0x82235B20u;
constexpr uint32_t kLatch = 0xB0090044u;

class BootTraceTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    corvane_debug::testing::ResetCensus();
    // Also drops the remembered KV_TRACE_BOOT, so the value set on the next line is the one that
    // counts.
    stubs::testing::ResetHooks();
    setenv("KV_TRACE_BOOT", "yes", 1);
    // The fixed words the trace reads: ring cursors and fence slots, and the interrupt latch.
    for (uint32_t page : {0xA5700000u, 0xB0090000u}) {
      // The addresses are absolute, so the pages must stand exactly there: the fence word
      // 0xA5707920 lies in the first 64 KB block and kLatch in the second.
      ASSERT_TRUE(memory().LookupHeap(page)->AllocFixed(page, 0x10000, 0, rex::memory::kAllocationReserve |
                                                                             rex::memory::kAllocationCommit,
                                                         rex::memory::kProtectRead | rex::memory::kProtectWrite));
    }
    device_ = Alloc(0x5000);
  }
  void TearDown() override {
    unsetenv("KV_TRACE_BOOT");
    GuestTest::TearDown();
  }
  uint32_t device_ = 0;
};

TEST_F(BootTraceTest, SwitchReadOnceByItsFirstCharacter) {
  const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (auto [value, on] : cases) {
    // Without this the first case's answer would hold for all five.
    stubs::testing::ResetHooks();
    if (value) setenv("KV_TRACE_BOOT", value, 1); else unsetenv("KV_TRACE_BOOT");
    EXPECT_EQ(stubs::BootTraceOn(), on) << (value ? value : "unset");
    // Flips the variable to the opposite answer; a second read would show it.
    setenv("KV_TRACE_BOOT", on ? "0" : "1", 1);
    EXPECT_EQ(stubs::BootTraceOn(), on) << "read once";
  }
}

TEST_F(BootTraceTest, CommandStreamInterruptLines) {
  const uint32_t pending = Alloc(0x100);
  const uint32_t xps = Alloc(0x100);
  // The hook reaches the pending word through this pointer, and the callback and its context at 16
  // and 20 bytes past it.
  rex::Store32(base(), device_ + 11028, pending);
  LayWords(pending, {5});
  rex::Store32(base(), pending + 16, 0x8223C150u);
  rex::Store32(base(), pending + 20, xps);
  int calls = 0;
  FakeBodyAt(kInterrupt).Does([&](PPCContext&, uint8_t* b) {
    ++calls;
    if (calls == 1) rex::Store32(b, pending, 0);          // the body clears the pending word
    if (calls == 8) rex::Store32(b, kLatch, 0x100);       // the eighth changes the latch
  });
  for (int i = 0; i < 8; ++i) Call(kInterrupt, {1, device_});
  const auto lines = LogTexts();
  ASSERT_EQ(lines.size(), 14u);  // calls 1-6 and 8, each with its xps-ctx line
  EXPECT_EQ(lines[0], "Corvane ISR source-1 #1: callback=8223C150 ctx=" + fmt::format("{:08X}", xps) +
                          " pending 00000005->00000000 latch 00000000->00000000");
  EXPECT_EQ(lines[1], fmt::format("Corvane xps-ctx @{:08X}: ", xps) + [] {
    std::string s;
    for (int i = 0; i < 24; ++i) s += "00000000 ";
    return s;
  }());
  // The word was already 0 when call 2 began, which earns the no-op mark.
  EXPECT_EQ(lines[2], fmt::format("Corvane ISR source-1 #2: callback=8223C150 ctx={:08X} pending 00000000->00000000  "
                                  "<< NO-OP CLEAR latch 00000000->00000000", xps));
  // Call 7 is silent, so index 12 is the first line of call 8, logged for its latch change.
  EXPECT_EQ(lines[12].substr(0, 27), "Corvane ISR source-1 #8: ca");
  EXPECT_EQ(corvane_debug::Snapshot()[kInterrupt].hits, 8u);

  // Vertical blanks log only a latch change.
  ClearLog();
  Call(kInterrupt, {0, device_});
  EXPECT_TRUE(LogTexts().empty());
  // Makes the next call the body's eighth, which writes 0x100; the latch goes back to 0 first, or
  // there would be no change to see.
  calls = 7;
  rex::Store32(base(), kLatch, 0);
  Call(kInterrupt, {0, device_});
  // Number 2 shows that source 0 has its own count and that the silent blank took number 1.
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"Corvane ISR source-0 #2: latch 00000000->00000100  << VBLANK PATH CLEARED"});
}

TEST_F(BootTraceTest, RingRangeWaitsLogWhenTheReaderLiesInTheRange) {
  const uint32_t reader = Alloc(0x100);
  rex::Store32(base(), device_ + 11024, reader);
  // Wraps ring offsets: in the third case 0xFE0 + 0x40 = 0x1020 becomes 0x20, and the reader at
  // 0x10 lies in the wrapped part.
  rex::Store32(base(), device_ + 15176, 0xFFF);
  struct Case {
    uint32_t start, size, reader;
    const char* line;  // nullptr: no line
    uint32_t number;   // of the logged wait
  };
  const Case cases[] = {
      {0x100, 0x40, 0x120, "Corvane ring-range WAITING #1: start=00000100 size=00000040 end=00000140 reader=00000120", 1},
      {0x100, 0x40, 0x200, nullptr, 0},
      {0xFE0, 0x40, 0x10,
       "Corvane ring-range WAITING #2: start=00000FE0 size=00000040 end=00000020 reader=00000010 (WRAPPED)", 2},
  };
  rex::testing::Fake& body = FakeBodyAt(kRingRange);
  for (const Case& c : cases) {
    ClearLog();
    rex::Store32(base(), reader + 60, c.reader);
    Call(kRingRange, {device_, c.start, c.size});
    if (c.line) {
      ASSERT_EQ(LogTexts().size(), 2u);
      EXPECT_EQ(LogTexts()[0], c.line);
      EXPECT_EQ(LogTexts()[1], fmt::format("Corvane ring-range WAITING #{} satisfied, reader now {:08X}",
                                           c.number, c.reader));
    } else {
      EXPECT_TRUE(LogTexts().empty());
    }
  }
  // The body also runs for the wait that logs nothing, though that wait takes no number: the third
  // case is #2.
  EXPECT_EQ(body.count(), 3u);
}

TEST_F(BootTraceTest, PresentWaitLogsOnChangeOfOutstandingOrVblankGroup) {
  const uint32_t queue = Alloc(0x10);
  LayWords(queue, {0, 7, 2});
  FakeBodyAt(kPresentWait);
  // Blanks group by 60: 10 and 59 fall in group 0, 60 and 119 in group 1, so the second of each
  // pair is silent.
  const std::pair<uint32_t, bool> vblanks[] = {{10, true}, {59, false}, {60, true}, {119, false}};
  for (auto [v, logs] : vblanks) {
    ClearLog();
    rex::Store32(base(), device_ + 16824, v);
    Call(kPresentWait, {device_, queue});
    EXPECT_EQ(!LogTexts().empty(), logs) << v;
  }
  ClearLog();
  rex::Store32(base(), queue + 8, 3);
  Call(kPresentWait, {device_, queue});
  EXPECT_EQ(LogTexts(), std::vector<std::string>{fmt::format(
                            "Corvane present-wait: submitted=7 outstanding=3 guest-vblanks=119 queue head=0 tail=0 "
                            "(device {:08X})", device_)});
}

TEST_F(BootTraceTest, KickOffTracesItsFirst39Hits) {
  const uint32_t block = Alloc(0x40);
  rex::Store32(base(), device_ + 11024, block);
  rex::Store32(base(), 0xA5707920u, 0x33);
  FakeBodyAt(kKickOff).Does([](PPCContext&, uint8_t* b) { rex::Store32(b, 0xA5707920u, 0x34); });
  Call(kKickOff, {device_, 0x7});
  const auto lines = LogTexts();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "Corvane KickOff enter #1 r4=07 fence=00000033");
  EXPECT_EQ(lines[2], "Corvane KickOff exit #1 fence=00000034");
  EXPECT_EQ(lines[3], "Corvane ring-cursors[kickoff]: wb_ptr=00000000 *wb=DEADDEAD cursor=00000000 +11040=00000000 +11032=00000000");
  EXPECT_EQ(lines[4].substr(0, 39), "Corvane fence-slots @A5707920: 00000034");
  EXPECT_EQ(lines[5], fmt::format("Corvane kick-block #1: [dev+11024]={:08X} -> ", block) + [] { std::string s; for (int i = 0; i < 16; ++i) s += "00000000 "; return s; }());
  for (int hit = 2; hit <= 40; ++hit) {
    // Leaves only hit 40's lines for the check after the loop.
    ClearLog();
    Call(kKickOff, {device_, 0x7});
  }
  EXPECT_TRUE(LogTexts().empty()) << "hit 40: no trace, and the census rule passed only hits 1 to 16";
}

}  // namespace
