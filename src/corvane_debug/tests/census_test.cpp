#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "corvane_debug/census.h"
#include "rex/testing/guest_test.h"

namespace {

class CensusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane_debug::testing::ResetCensus();
    unsetenv("KV_TRACE_D3D9");
    rex::AddLogSink(log_);
  }
  void TearDown() override {
    rex::RemoveLogSink(log_);
    unsetenv("KV_TRACE_D3D9");
  }
  std::vector<std::string> Report(const char* tag) {
    log_->Clear();
    corvane_debug::LogCensus(tag);
    return log_->Texts();
  }
  static PPCContext Regs(uint64_t r3, uint64_t r4 = 0, uint64_t r5 = 0, uint64_t lr = 0) {
    PPCContext c{};
    c.r3 = r3;
    c.r4 = r4;
    c.r5 = r5;
    c.lr = lr;
    return c;
  }
  std::shared_ptr<rex::testing::LogCapture> log_ = std::make_shared<rex::testing::LogCapture>();
};

TEST_F(CensusTest, RecordsHitNumbersAndLastRegistersPerId) {
  EXPECT_EQ(corvane_debug::RecordHookHit(10, Regs(0x1'11111111, 2, 3, 0x82000010)), 1u);
  EXPECT_EQ(corvane_debug::RecordHookHit(10, Regs(0xAAAA, 0xBBBB, 0xCCCC, 0x82000020)), 2u);
  EXPECT_EQ(corvane_debug::RecordHookHit(11, Regs(5)), 1u);
  const auto s = corvane_debug::Snapshot();
  EXPECT_EQ(s.entries[10].hits, 2u);
  EXPECT_EQ(s.entries[10].r3, 0xAAAAu);
  EXPECT_EQ(s.entries[10].r4, 0xBBBBu);
  EXPECT_EQ(s.entries[10].r5, 0xCCCCu);
  EXPECT_EQ(s.entries[10].lr, 0x82000020u);
  EXPECT_GE(s.entries[10].seconds_since, 0.0);
  EXPECT_EQ(s.entries[12].seconds_since, -1.0);
  EXPECT_STREQ(s.entries[10].label, "D3DDevice_Swap sub_82233C80");
}

TEST_F(CensusTest, TwentyFifthHitOverwritesTheSlotOfTheFirst) {
  for (uint32_t i = 1; i <= 25; ++i) corvane_debug::RecordHookHit(i % 3, Regs(i));
  const auto s = corvane_debug::Snapshot();
  EXPECT_EQ(s.recent[1].sequence, 25u);  // the first hit went to slot 1
  EXPECT_EQ(s.recent[1].r3, 25u);
  EXPECT_EQ(s.recent[0].sequence, 24u);
  EXPECT_EQ(s.recent[2].sequence, 2u);
  EXPECT_STREQ(s.recent[1].label, "D3D_CDevice_AddCallsToPrimaryBuffer sub_82234FA8");  // id 25 % 3 = 1
  EXPECT_EQ(s.recent[1].hit, 9u);  // id 1 was hit at 1, 4, 7, ..., 25
}

TEST_F(CensusTest, ConcurrentHitsAreAllCountedWithUniqueHitNumbers) {
  constexpr int kThreads = 8;
  constexpr uint32_t kHitsPerThread = 20000;
  std::vector<std::vector<uint32_t>> numbers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      numbers[t].reserve(kHitsPerThread);
      for (uint32_t i = 0; i < kHitsPerThread; ++i) {
        numbers[t].push_back(corvane_debug::RecordHookHit(10, Regs(uint64_t(t))));
        corvane_debug::RecordHookHit(uint32_t(20 + t), Regs(i));
      }
    });
  }
  for (auto& th : threads) th.join();

  const auto s = corvane_debug::Snapshot();
  EXPECT_EQ(s.entries[10].hits, kThreads * kHitsPerThread);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(s.entries[20 + t].hits, kHitsPerThread);
  // Every hit of id 10 got its own number, and together they are exactly 1..N.
  std::vector<uint32_t> all;
  for (auto& v : numbers) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i + 1);
  // Each ring slot holds a distinct sequence that belongs to it.
  std::set<uint64_t> sequences;
  for (uint32_t i = 0; i < corvane_debug::kRecentHitCount; ++i) {
    EXPECT_EQ(s.recent[i].sequence % corvane_debug::kRecentHitCount, i);
    EXPECT_LE(s.recent[i].sequence, 2ull * kThreads * kHitsPerThread);
    sequences.insert(s.recent[i].sequence);
  }
  EXPECT_EQ(sequences.size(), corvane_debug::kRecentHitCount);
}

TEST_F(CensusTest, StageNames) {
  const std::pair<int32_t, const char*> cases[] = {{0, "Starting"},        {1, "PreSetup"},
                                                   {2, "PostSetup"},       {3, "PreLaunchModule"},
                                                   {4, "PostLaunchModule"}, {5, "GuestThreadExit"},
                                                   {9, "Unknown"},         {-1, "Unknown"}};
  for (auto [stage, name] : cases) EXPECT_STREQ(corvane_debug::StageName(stage), name) << stage;
}

TEST_F(CensusTest, OneLineReportUnlessTheSwitchIsOnAtTheFirstReport) {
  setenv("KV_TRACE_D3D9", "0", 1);
  corvane_debug::SetStage(3);
  auto lines = Report("shutdown");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(Corvane hook census \(shutdown\): stage=PreLaunchModule uptime=\d+\.\ds, 0 of 82 hooks )"
                           R"(fired \(set KV_TRACE_D3D9=1 for the full table\))")))
      << lines[0];
  // The switch was read at the first report; turning it on later changes nothing.
  setenv("KV_TRACE_D3D9", "1", 1);
  corvane_debug::RecordHookHit(4, Regs(1));
  lines = Report("periodic");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("(periodic): stage=PreLaunchModule"), std::string::npos);
  EXPECT_NE(lines[0].find(", 1 of 82 hooks fired"), std::string::npos);
}

TEST_F(CensusTest, FullReportBeforeAnyHookListsEveryLabelAsNeverFired) {
  setenv("KV_TRACE_D3D9", "1", 1);
  const auto lines = Report("shutdown");
  ASSERT_EQ(lines.size(), 85u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(===== CORVANE HOOK CENSUS \(shutdown\) stage=Starting uptime=\d+\.\ds =====)")))
      << lines[0];
  EXPECT_EQ(lines[1], "  -- never fired --");
  EXPECT_EQ(lines[2], "     D3D_InterruptCallback sub_822346A0");
  EXPECT_EQ(lines[83], "     input setstate InputSetState sub_82210468");
  EXPECT_EQ(lines[84], "===== end census (0 of 82 fired) =====");
}

TEST_F(CensusTest, FullReportRowsInIdOrderWithMinimumWidths) {
  setenv("KV_TRACE_D3D9", "7", 1);
  corvane_debug::RecordHookHit(10, Regs(0x12AB, 0xFFFFFFFF'00000005));
  for (int i = 0; i < 1234; ++i) corvane_debug::RecordHookHit(6, Regs(0xDEADBEEF, 1));
  corvane_debug::RecordHookHit(1, Regs(0));  // a label no hook records, counted all the same
  const auto lines = Report("periodic");
  ASSERT_EQ(lines.size(), 1u + 3u + 1u + 79u + 1u);
  EXPECT_EQ(lines[1], "          1  D3D_CDevice_AddCallsToPrimaryBuffer sub_82234FA8 last=0.0s r3=00000000 r4=00000000");
  // A label longer than the 44-character column pushes the rest of its line right.
  EXPECT_EQ(lines[2], "       1234  D3DDevice_SynchronizeToPresentationInterval sub_82233C78 last=0.0s r3=DEADBEEF r4=00000001");
  EXPECT_EQ(lines[3], "          1  D3DDevice_Swap sub_82233C80                  last=0.0s r3=000012AB r4=00000005");
  EXPECT_EQ(lines[4], "  -- never fired --");
  EXPECT_EQ(lines[5], "     D3D_InterruptCallback sub_822346A0");
  EXPECT_EQ(lines.back(), "===== end census (3 of 82 fired) =====");
}

}  // namespace
