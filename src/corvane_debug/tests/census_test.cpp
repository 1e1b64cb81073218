/*
 * Checks the census from the recording of a hit to the text of the report. Hits go in through
 * RecordHookHit with made-up registers, and results come back either as a snapshot or as the log
 * lines that LogCensus writes into a capturing sink. The census state is shared by the whole
 * process, so the fixture resets it before each test. The tests rely on fixed row positions, on
 * the count of 82 and on the exact label texts, and therefore follow the order of the table.
 */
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

using corvane_debug::CensusKey;
using corvane_debug::CensusPoint;
using corvane_debug::RecordHookHit;

// The entry at a place of the report, by its table row.
CensusKey KeyAt(uint32_t row) {
  // Goes through Find because the constructor that takes a bare index is private. The result needs
  // no check: the pair comes from the table, and the table's assertion guarantees that it leads
  // back to the same row, so KeyAt(20) has index 20.
  const corvane_debug::CensusEntry& e = corvane_debug::kCensusTable[row];
  return *CensusKey::Find(e.address, e.point);
}

// Gives each test an empty census, an unset report switch and a log capture of its own.
class CensusTest : public ::testing::Test {
 protected:
  // The reset also forgets the report switch that was read once, so a test may still set the
  // variable after this and before its first report. Without it, the first test that reports would
  // decide the format for the later ones.
  void SetUp() override {
    corvane_debug::testing::ResetCensus();
    unsetenv("KV_TRACE_D3D9");
    rex::AddLogSink(log_);
  }
  // Takes the sink out and clears the variable, so that neither reaches the next test.
  void TearDown() override {
    rex::RemoveLogSink(log_);
    unsetenv("KV_TRACE_D3D9");
  }
  // Clears the capture first, so the returned lines belong to this one report and tests can index
  // them from 0.
  std::vector<std::string> Report(const char* tag) {
    log_->Clear();
    corvane_debug::LogCensus(tag);
    return log_->Texts();
  }
  // Registers not named here are zero through the value initialisation. The parameters are 64 bits
  // wide like the guest registers, which lets tests pass values whose upper half the census drops.
  static PPCContext Regs(uint64_t r3, uint64_t r4 = 0, uint64_t r5 = 0, uint64_t lr = 0) {
    PPCContext c{};
    c.r3 = r3;
    c.r4 = r4;
    c.r5 = r5;
    c.lr = lr;
    return c;
  }
  // Created anew per test, since gtest builds a fresh fixture object for each; the same pointer
  // serves to add and to remove the sink.
  std::shared_ptr<rex::testing::LogCapture> log_ = std::make_shared<rex::testing::LogCapture>();
};

// The second hit of an entry raises its count and replaces its registers, while another entry
// keeps a count of its own.
TEST_F(CensusTest, RecordsHitNumbersAndLastRegistersPerId) {
  EXPECT_EQ(RecordHookHit(guest::kD3DDevice_Swap, Regs(0x1'11111111, 2, 3, 0x82000010)), 1u);
  EXPECT_EQ(RecordHookHit(guest::kD3DDevice_Swap, Regs(0xAAAA, 0xBBBB, 0xCCCC, 0x82000020)), 2u);
  EXPECT_EQ(RecordHookHit(guest::kD3DDeviceInitialization, Regs(5)), 1u);
  const auto s = corvane_debug::Snapshot();
  const auto& swap = s[guest::kD3DDevice_Swap];
  EXPECT_EQ(swap.hits, 2u);
  EXPECT_EQ(swap.r3, 0xAAAAu);
  EXPECT_EQ(swap.r4, 0xBBBBu);
  EXPECT_EQ(swap.r5, 0xCCCCu);
  EXPECT_EQ(swap.lr, 0x82000020u);
  // Zero is allowed, because the snapshot may follow the hit within one tick of the clock.
  EXPECT_GE(swap.seconds_since, 0.0);
  EXPECT_EQ(s[guest::kD3DDeviceInitialization].hits, 1u);
  // An entry that was never hit holds exactly -1, so comparing a double for equality is sound
  // here.
  EXPECT_EQ(s[guest::kD3DDevice_SetRenderState_PresentInterval].seconds_since, -1.0);
  EXPECT_STREQ(swap.label, "D3DDevice_Swap sub_82233C80");
  EXPECT_STREQ(corvane_debug::NameOf(guest::kD3DDevice_Swap), "D3DDevice_Swap sub_82233C80");
}

// Entries are keyed by address and point: the two points of one wrapper are two entries, and an
// address the table does not list has none.
TEST_F(CensusTest, KeysNameTheirOwnEntry) {
  // The addresses are written as numbers so that Find does the lookup at run time and the table's
  // constants are checked too. 0x82242A30 has just the kEnter and kExit rows, so kCall finds
  // nothing; 0x82233C84 is four bytes past D3DDevice_Swap and shows that the match is exact.
  struct Case {
    uint32_t address;
    CensusPoint point;
    const char* label;  // nullptr: no entry
  } cases[] = {
      {0x82130870u, CensusPoint::kCall, "boot poll sub_82130870"},
      {0x82130870u, CensusPoint::kEnter, "boot poll in sub_82130870"},
      {0x82130870u, CensusPoint::kExit, "boot poll out sub_82130870"},
      {0x8212AD80u, CensusPoint::kExit, "boot ui E out sub_8212AD80"},
      {0x822105D8u, CensusPoint::kCall, "launch title LaunchTitle"},
      {0x82242A30u, CensusPoint::kCall, nullptr},
      {0x82233C84u, CensusPoint::kCall, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:08X} {}", c.address, int(c.point)));
    const auto key = CensusKey::Find(c.address, c.point);
    // An assertion rather than an expectation, because the lines after it dereference the key
    // whenever a label is expected.
    ASSERT_EQ(key.has_value(), c.label != nullptr);
    if (!key) continue;
    EXPECT_STREQ(corvane_debug::NameOf(*key), c.label);
    // The first three cases share one address. If their points shared a counter, the second case
    // would get 2 here instead of 1.
    EXPECT_EQ(RecordHookHit(*key, Regs(1)), 1u);
    EXPECT_EQ(corvane_debug::Snapshot()[*key].hits, 1u);
  }
}

// Sequences start at 1 and a hit goes to slot sequence % 24. Hit 24 therefore lands in slot 0, hit
// 25 in slot 1 over hit 1, and slot 2 still holds hit 2.
TEST_F(CensusTest, TwentyFifthHitOverwritesTheSlotOfTheFirst) {
  const CensusKey keys[3] = {KeyAt(0), KeyAt(1), KeyAt(2)};
  // r3 carries the loop number, which equals the sequence, so a slot's registers can be matched
  // with its hit.
  for (uint32_t i = 1; i <= 25; ++i) RecordHookHit(keys[i % 3], Regs(i));
  const auto s = corvane_debug::Snapshot();
  EXPECT_EQ(s.recent[1].sequence, 25u);  // the first hit went to slot 1
  EXPECT_EQ(s.recent[1].r3, 25u);
  EXPECT_EQ(s.recent[0].sequence, 24u);
  EXPECT_EQ(s.recent[2].sequence, 2u);
  EXPECT_STREQ(s.recent[1].label, "D3D_CDevice_AddCallsToPrimaryBuffer sub_82234FA8");  // id 25 % 3 = 1
  EXPECT_EQ(s.recent[1].hit, 9u);  // id 1 was hit at 1, 4, 7, ..., 25
}

// Eight threads hit one common entry 20000 times each and, in turn, an entry of their own. That
// makes 160000 hits on D3DDevice_Swap and 320000 sequences in all.
TEST_F(CensusTest, ConcurrentHitsAreAllCountedWithUniqueHitNumbers) {
  constexpr int kThreads = 8;
  constexpr uint32_t kHitsPerThread = 20000;
  std::vector<std::vector<uint32_t>> numbers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The outer vector has its full size before the threads start and each thread touches just
      // its own element, so the test's bookkeeping needs no lock.
      numbers[t].reserve(kHitsPerThread);
      for (uint32_t i = 0; i < kHitsPerThread; ++i) {
        numbers[t].push_back(RecordHookHit(guest::kD3DDevice_Swap, Regs(uint64_t(t))));
        // Threads 0 to 7 use rows 20 to 27, clear of row 10, which is D3DDevice_Swap.
        RecordHookHit(KeyAt(uint32_t(20 + t)), Regs(i));
      }
    });
  }
  // Everything below reads after the join, when no writer is left and the threads' vectors are
  // complete.
  for (auto& th : threads) th.join();

  const auto s = corvane_debug::Snapshot();
  EXPECT_EQ(s[guest::kD3DDevice_Swap].hits, kThreads * kHitsPerThread);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(s.entries[20 + t].hits, kHitsPerThread);
  // Every hit of id 10 got its own number, and together they are exactly 1..N.
  std::vector<uint32_t> all;
  for (auto& v : numbers) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  // After sorting, a number given twice or left out shifts the values, so some position no longer
  // holds i + 1. Asserting ends the test at the first mismatch instead of printing thousands.
  for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i + 1);
  // Each ring slot holds a distinct sequence that belongs to it.
  std::set<uint64_t> sequences;
  for (uint32_t i = 0; i < corvane_debug::kRecentHitCount; ++i) {
    // Asks that a slot hold a sequence of its own remainder within the total, not that the ring
    // hold exactly the last 24 hits.
    EXPECT_EQ(s.recent[i].sequence % corvane_debug::kRecentHitCount, i);
    EXPECT_LE(s.recent[i].sequence, 2ull * kThreads * kHitsPerThread);
    sequences.insert(s.recent[i].sequence);
  }
  EXPECT_EQ(sequences.size(), corvane_debug::kRecentHitCount);
}

// Numbers outside the known stages, above or below, give "Unknown" instead of reading past the
// names.
TEST_F(CensusTest, StageNames) {
  const std::pair<int32_t, const char*> cases[] = {{0, "Starting"},        {1, "PreSetup"},
                                                   {2, "PostSetup"},       {3, "PreLaunchModule"},
                                                   {4, "PostLaunchModule"}, {5, "GuestThreadExit"},
                                                   {9, "Unknown"},         {-1, "Unknown"}};
  for (auto [stage, name] : cases) EXPECT_STREQ(corvane_debug::StageName(stage), name) << stage;
}

// The value "0" counts as off, and the choice made at the first report holds until the census is
// reset.
TEST_F(CensusTest, OneLineReportUnlessTheSwitchIsOnAtTheFirstReport) {
  setenv("KV_TRACE_D3D9", "0", 1);
  corvane_debug::SetStage(3);
  auto lines = Report("shutdown");
  ASSERT_EQ(lines.size(), 1u);
  // The whole line must match; only the uptime is left open, as digits with one decimal.
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(Corvane hook census \(shutdown\): stage=PreLaunchModule uptime=\d+\.\ds, 0 of 82 hooks )"
                           R"(fired \(set KV_TRACE_D3D9=1 for the full table\))")))
      << lines[0];
  // The switch was read at the first report; turning it on later changes nothing.
  setenv("KV_TRACE_D3D9", "1", 1);
  RecordHookHit(corvane_debug::game::kGraphicsDeviceSetup, Regs(1));
  lines = Report("periodic");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("(periodic): stage=PreLaunchModule"), std::string::npos);
  // The leading comma and space pin the number, so that 11 or 21 fired hooks would not pass as 1.
  EXPECT_NE(lines[0].find(", 1 of 82 hooks fired"), std::string::npos);
}

// 85 lines are the heading, the "never fired" line, 82 labels and the closing line.
TEST_F(CensusTest, FullReportBeforeAnyHookListsEveryLabelAsNeverFired) {
  setenv("KV_TRACE_D3D9", "1", 1);
  const auto lines = Report("shutdown");
  ASSERT_EQ(lines.size(), 85u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(===== CORVANE HOOK CENSUS \(shutdown\) stage=Starting uptime=\d+\.\ds =====)")))
      << lines[0];
  EXPECT_EQ(lines[1], "  -- never fired --");
  // Every label, in the report's order.
  const char* const labels[] = {
      "D3D_InterruptCallback sub_822346A0",
      "D3D_CDevice_AddCallsToPrimaryBuffer sub_82234FA8",
      "GPU/cache sub_824140B8",
      "boot present sub_82130D68",
      "boot present sub_82131088",
      "D3D_WorkerThread sub_8223CF68",
      "D3DDevice_SynchronizeToPresentationInterval sub_82233C78",
      "frame wait sub_822337C0",
      "D3D_CDevice_KickOff sub_82235B20",
      "D3D_CDevice_BeginRingBig sub_82235D58",
      "D3DDevice_Swap sub_82233C80",
      "device/init sub_822297D8",
      "D3DDevice_SetRenderState_PresentInterval sub_8221E940",
      "state B sub_8221E950",
      "D3DDevice_SetRenderState_HalfPixelOffset sub_8221E658",
      "boot poll sub_82130870",
      "backbuffer sub_822337E8",
      "scene setup sub_8222C4C8",
      "D3DDevice_Resolve sub_8222EBC0",
      "begin scene sub_8212F028",
      "D3DDevice_SetShaderGPRAllocation sub_82223F28",
      "copy/hash sub_824DC8A8",
      "copy/hash sub_824EB2B8",
      "gate in sub_82242A30",
      "gate out sub_82242A30",
      "logo setup in sub_8212C7A8",
      "logo setup out sub_8212C7A8",
      "boot poll in sub_82130870",
      "boot poll out sub_82130870",
      "end scene sub_8212F000",
      "D3DDevice_CreateSurface sub_8222AF38",
      "D3DDevice_CreateTexture sub_8222AE18",
      "boot bind sub_822203B8",
      "D3DDevice_SetDepthStencilSurface sub_822200E0",
      "boot shader path sub_8212E068",
      "boot alloc A sub_82220730",
      "boot clear A sub_82221780",
      "boot unlock A sub_822207F8",
      "boot draw sub_82223EA8",
      "boot alloc B sub_82220808",
      "boot clear B sub_822217D0",
      "boot unlock B sub_822208B8",
      "boot object sub_8212C408",
      "boot ui A sub_82129DE0",
      "boot ui B sub_82126280",
      "boot ui C sub_8212A850",
      "boot ui D sub_82128638",
      "boot ui E in sub_8212AD80",
      "boot ui E out sub_8212AD80",
      "boot ui F in sub_8212A928",
      "boot ui F out sub_8212A928",
      "boot ui G in sub_8212C7B8",
      "boot ui G out sub_8212C7B8",
      "ui tex size A sub_82241750",
      "ui tex load sub_822429C8",
      "D3DDevice_CreateVertexShader sub_82225658",
      "ui tex size B sub_82241740",
      "D3DDevice_CreatePixelShader sub_82225470",
      "main shader setup sub_8212F990",
      "audio init driver AudioInitDriver",
      "audio submit frame AudioSubmitRenderFrame",
      "input raw state InputGetRawState",
      "input caps ex InputGetCapabilitiesEx",
      "D3D_VideoModeInitialize sub_82237F18",
      "D3D_DriverInitialize sub_82238028",
      "D3DDevice_SetRingBufferParameters sub_82235EA0",
      "net xnet startup NetXNetStartup",
      "net wsa startup NetWsaStartup",
      "ui msgbox ex UiShowMessageBoxEx",
      "ui signin UiShowSignin",
      "user signin info UserGetSigninInfo",
      "voice headset VoiceCheckHeadset",
      "session create SessionCreate",
      "sys platform info SysPlatformInfo",
      "launch title LaunchTitle",
      "crypto sha CryptoSha",
      "frame render sub_8212B828",
      "scene render sub_8212B3C8",
      "D3DDevice_EndTiling sub_8222CB88",
      "input caps InputGetCapabilities sub_82210450",
      "input state InputGetState sub_82210458",
      "input setstate InputSetState sub_82210468",
  };
  // Keeps the loop below from reading past this list, and stops the build when a row is added to
  // the table but not here.
  static_assert(std::size(labels) == corvane_debug::kCensusCount);
  for (uint32_t i = 0; i < corvane_debug::kCensusCount; ++i) EXPECT_EQ(lines[2 + i], std::string("     ") + labels[i]);
  EXPECT_EQ(lines[84], "===== end census (0 of 82 fired) =====");
}

// "7" switches the full table on just as "1" does. The hits are recorded in the order of rows 10,
// 6 and 1, yet the report lists 1, 6 and 10: table order, sorted neither by time nor by count.
TEST_F(CensusTest, FullReportRowsInIdOrderWithMinimumWidths) {
  setenv("KV_TRACE_D3D9", "7", 1);
  // The upper half of r4 is set on purpose; the report prints the low 32 bits, 00000005.
  RecordHookHit(guest::kD3DDevice_Swap, Regs(0x12AB, 0xFFFFFFFF'00000005));
  for (int i = 0; i < 1234; ++i) RecordHookHit(guest::kD3DDevice_SynchronizeToPresentationInterval, Regs(0xDEADBEEF, 1));
  RecordHookHit(guest::kD3D_CDevice_AddCallsToPrimaryBuffer, Regs(0));  // an entry no hook records, counted all the same
  const auto lines = Report("periodic");
  // Heading, three fired rows, the "never fired" line, the remaining 82 - 3 = 79 labels and the
  // closing line.
  ASSERT_EQ(lines.size(), 1u + 3u + 1u + 79u + 1u);
  EXPECT_EQ(lines[1], "          1  D3D_CDevice_AddCallsToPrimaryBuffer sub_82234FA8 last=0.0s r3=00000000 r4=00000000");
  // A label longer than the 44-character column pushes the rest of its line right.
  EXPECT_EQ(lines[2], "       1234  D3DDevice_SynchronizeToPresentationInterval sub_82233C78 last=0.0s r3=DEADBEEF r4=00000001");
  // This label has 27 characters and is padded to 44, which puts "last=" in its column.
  EXPECT_EQ(lines[3], "          1  D3DDevice_Swap sub_82233C80                  last=0.0s r3=000012AB r4=00000005");
  EXPECT_EQ(lines[4], "  -- never fired --");
  EXPECT_EQ(lines[5], "     D3D_InterruptCallback sub_822346A0");
  EXPECT_EQ(lines.back(), "===== end census (3 of 82 fired) =====");
}

}  // namespace
