/*
 * Calls hooked guest addresses and checks what the hooks leave behind: census hits, log lines,
 * registers, notifications and, for the title launch, the end of the process. Fake bodies take the
 * place of the guest functions and can note the census and the log while they run, which is how
 * the tests tell work done before the body from work done after it. Each test starts from a
 * cleared census and cleared hook counters. The system-UI tests add real threads, a fake clock and
 * a notification listener.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corvane_debug/census.h"
#include "rex/testing/guest_test.h"
#include "stubs/hooks.h"

namespace {

using corvane_debug::CensusKey;
using corvane_debug::CensusPoint;
using rex::testing::Fake;

// What a fake body saw when it ran: the census hits of the entries the test watches and how many log
// lines were written before it.
struct BodyView {
  // One count for each watched key, in the order the keys were given; callers index it by
  // position.
  std::vector<uint32_t> hits;
  size_t log_lines = 0;
};

// Base fixture with the boot trace off. Many tests compare the whole log for equality, so a trace
// line switched on by an inherited KV_TRACE_BOOT would fail them.
class HooksTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    corvane_debug::testing::ResetCensus();
    stubs::testing::ResetHooks();
    unsetenv("KV_TRACE_BOOT");
  }
  void TearDown() override {
    unsetenv("KV_TRACE_BOOT");
    GuestTest::TearDown();
  }
  static uint32_t Hits(CensusKey key) { return corvane_debug::Snapshot()[key].hits; }
  // An address without a census entry fails the test here but does not stop it: a fixed key stands
  // in, so that the caller still gets a usable one.
  static CensusKey Key(uint32_t address, CensusPoint point = CensusPoint::kCall) {
    const auto key = CensusKey::Find(address, point);
    EXPECT_TRUE(key.has_value()) << std::hex << address;
    return key.value_or(CensusKey(0x822346A0u));
  }
  // A fake body that notes the census hits of `keys` and the log length, then answers `result`.
  Fake& WatchingBody(uint32_t address, std::vector<CensusKey> keys, uint64_t result, BodyView* view) {
    // The keys and the result are copied into the body, but the view is held by pointer, so it
    // must outlive the call.
    return FakeBodyAt(address).Does([this, keys, result, view](PPCContext& c, uint8_t*) {
      view->hits.clear();
      for (CensusKey key : keys) view->hits.push_back(Hits(key));
      view->log_lines = LogTexts().size();
      c.r3 = result;
    });
  }
  void SetRegs(uint64_t r3, uint64_t r4, uint64_t r5, uint64_t lr) {
    ctx.r3 = r3;
    ctx.r4 = r4;
    ctx.r5 = r5;
    ctx.lr = lr;
  }
  // Spells out the format of LogGuestCall a second time; a change to that format has to be made
  // here as well.
  static std::string CallLine(const std::string& label, uint32_t hit, uint32_t lr, uint32_t r3, uint32_t r4,
                              uint32_t r5) {
    return fmt::format("Corvane hook {} call #{} lr={:08X} r3={:08X} r4={:08X} r5={:08X}", label, hit, lr, r3,
                       r4, r5);
  }
};

// Census wrappers: one hit (before or after the body, or one of each), one call line with the
// registers as they stand at that moment, the body run once, its result left in r3.
TEST_F(HooksTest, CensusWrappersRecordLogAndRunTheBodyOnce) {
  // Before: one entry counted at entry; after: one counted after the body; around: the entry point
  // before the body and the exit point after it.
  enum When { kBefore, kAfter, kAround };
  struct Case {
    uint32_t address;
    When when;
    const char* label_in;
    const char* label_out;
  };
  const Case cases[] = {
      {0x824140B8u, kBefore, "sub_824140B8", ""},
      {0x82130D68u, kBefore, "sub_82130D68", ""},
      {0x8223CF68u, kBefore, "sub_8223CF68", ""},
      {0x82233C78u, kBefore, "sub_82233C78", ""},
      {0x82235D58u, kBefore, "sub_82235D58", ""},
      {0x822297D8u, kAfter, "", "sub_822297D8"},
      {0x8221E940u, kAfter, "", "sub_8221E940"},
      {0x8221E950u, kAfter, "", "sub_8221E950"},
      {0x8221E658u, kAfter, "", "sub_8221E658"},
      {0x822337E8u, kAfter, "", "sub_822337E8"},
      {0x8222C4C8u, kAfter, "", "sub_8222C4C8"},
      {0x8212F028u, kAfter, "", "sub_8212F028"},
      {0x82223F28u, kAfter, "", "sub_82223F28"},
      {0x824DC8A8u, kBefore, "sub_824DC8A8", ""},
      {0x824EB2B8u, kBefore, "sub_824EB2B8", ""},
      {0x82242A30u, kAround, "sub_82242A30 enter", "sub_82242A30 exit"},
      {0x8212C7A8u, kAround, "sub_8212C7A8 enter", "sub_8212C7A8 exit"},
      {0x82130870u, kAround, "sub_82130870 enter", "sub_82130870 exit"},
      {0x8212F000u, kAfter, "", "sub_8212F000"},
      {0x8222AF38u, kAfter, "", "sub_8222AF38"},
      {0x8222AE18u, kAfter, "", "sub_8222AE18"},
      {0x822203B8u, kAfter, "", "sub_822203B8"},
      {0x822200E0u, kAfter, "", "sub_822200E0"},
      {0x8212E068u, kAfter, "", "sub_8212E068"},
      {0x82220730u, kAfter, "", "sub_82220730"},
      {0x82221780u, kAfter, "", "sub_82221780"},
      {0x822207F8u, kAfter, "", "sub_822207F8"},
      {0x82220808u, kAfter, "", "sub_82220808"},
      {0x822217D0u, kAfter, "", "sub_822217D0"},
      {0x822208B8u, kAfter, "", "sub_822208B8"},
      {0x8212C408u, kAfter, "", "sub_8212C408"},
      {0x82129DE0u, kAfter, "", "sub_82129DE0"},
      {0x82126280u, kAfter, "", "sub_82126280"},
      {0x8212A850u, kAfter, "", "sub_8212A850"},
      {0x82128638u, kAfter, "", "sub_82128638"},
      {0x8212A928u, kAround, "sub_8212A928 enter", "sub_8212A928 exit"},
      {0x8212C7B8u, kAround, "sub_8212C7B8 enter", "sub_8212C7B8 exit"},
      {0x82241750u, kAfter, "", "sub_82241750"},
      {0x82241740u, kAfter, "", "sub_82241740"},
      {0x82210450u, kBefore, "sub_82210450", ""},
      {0x82210458u, kBefore, "sub_82210458", ""},
      {0x82210468u, kBefore, "sub_82210468", ""},
      {0x8245D500u, kBefore, "InputGetRawState", ""},
      {0x8245D348u, kBefore, "InputGetCapabilitiesEx", ""},
      {0x8220EC88u, kBefore, "UserGetSigninInfo", ""},
      {0x82461C58u, kBefore, "VoiceCheckHeadset", ""},
      {0x824F0110u, kBefore, "CryptoSha", ""},
      {0x8212B3C8u, kBefore, "SceneRender", ""},
      {0x8222CB88u, kBefore, "D3DDevice_EndTiling", ""},
      {0x8242E038u, kBefore, "AudioSubmitRenderFrame", ""},
      {0x82235B20u, kBefore, "sub_82235B20", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:08X}", c.address));
    ClearLog();
    BodyView view;
    const bool in = c.when != kAfter, out = c.when != kBefore;
    // An around wrapper counts entry and exit under two separate census points; the other two
    // kinds use the plain call point.
    const CensusPoint in_point = c.when == kAround ? CensusPoint::kEnter : CensusPoint::kCall;
    const CensusPoint out_point = c.when == kAround ? CensusPoint::kExit : CensusPoint::kCall;
    // Entry key first, then exit key: the index i below relies on this order.
    std::vector<CensusKey> keys;
    if (in) keys.push_back(Key(c.address, in_point));
    if (out) keys.push_back(Key(c.address, out_point));
    // The result differs from the r3 set at entry, so a logged r3 shows at which moment its line
    // was written. For 0x824140B8 it is 0xC0DE0000 + 0xB8 = 0xC0DE00B8.
    Fake& body = WatchingBody(c.address, keys, 0xC0DE0000u + c.address % 0x1000, &view);
    SetRegs(0x11111111u, 0x22222222u, 0x33333333u, 0x82400000u);
    Call(c.address);
    ASSERT_EQ(body.count(), 1u);
    const uint32_t result = 0xC0DE0000u + c.address % 0x1000;
    EXPECT_EQ(Result(), result);
    std::vector<std::string> expected;
    size_t i = 0;
    if (in) {
      EXPECT_EQ(view.hits[i++], 1u) << "recorded before the body";
      expected.push_back(CallLine(c.label_in, 1, 0x82400000u, 0x11111111u, 0x22222222u, 0x33333333u));
    }
    // At this point expected holds only the lines due before the body: one with an entry half,
    // none without.
    EXPECT_EQ(view.log_lines, expected.size());
    if (out) {
      EXPECT_EQ(view.hits[i], 0u) << "recorded after the body";
      EXPECT_EQ(Hits(Key(c.address, out_point)), 1u);
      expected.push_back(CallLine(c.label_out, 1, 0x82400000u, result, 0x22222222u, 0x33333333u));
    }
    EXPECT_EQ(LogTexts(), expected);
  }
}

// Entry/exit wrappers: enter line, body, exit line with the body's result.
TEST_F(HooksTest, EntryExitWrappersLogBothLinesAroundTheBody) {
  struct Case {
    uint32_t address;
    const char* name;
    // FrameRender is registered with an empty enter suffix, so its enter label is the bare name.
    const char* enter_label;
  };
  const Case cases[] = {
      {0x8242E438u, "AudioInitDriver", "AudioInitDriver enter"},
      {0x82237F18u, "D3D_VideoModeInitialize", "D3D_VideoModeInitialize enter"},
      {0x82238028u, "D3D_DriverInitialize", "D3D_DriverInitialize enter"},
      {0x82235EA0u, "D3DDevice_SetRingBufferParameters", "D3DDevice_SetRingBufferParameters enter"},
      {0x8240DA60u, "NetXNetStartup", "NetXNetStartup enter"},
      {0x8240DC38u, "NetWsaStartup", "NetWsaStartup enter"},
      {0x82210B78u, "UiShowMessageBoxEx", "UiShowMessageBoxEx enter"},
      {0x8220F1D0u, "UiShowSignin", "UiShowSignin enter"},
      {0x82459FD0u, "SessionCreate", "SessionCreate enter"},
      {0x82210CB0u, "SysPlatformInfo", "SysPlatformInfo enter"},
      {0x8212B828u, "FrameRender", "FrameRender"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    BodyView view;
    Fake& body = WatchingBody(c.address, {Key(c.address)}, 0x80070057u, &view);
    SetRegs(7, 8, 9, 0x82500000u);
    Call(c.address);
    ASSERT_EQ(body.count(), 1u);
    EXPECT_EQ(view.hits, std::vector<uint32_t>{1});
    // Just the enter line exists while the body runs; the exit line needs the result and comes
    // after it.
    EXPECT_EQ(view.log_lines, 1u);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{CallLine(c.enter_label, 1, 0x82500000u, 7, 8, 9),
                                                    fmt::format("Corvane {} exit #1 result=80070057", c.name)}));
  }
}

// The log rules: which hit numbers write a line (hits 1..5000 of each hook).
TEST_F(HooksTest, LogRulesLimitTheLinesOfHotEntryPoints) {
  struct Case {
    uint32_t address;
    std::set<uint32_t> logged;  // all logged hits in 1..5000
    // An entry/exit wrapper applies its rule once per hit, so the enter and exit lines come as a
    // pair or not at all.
    size_t lines_per_hit;
  };
  // Builds the set of hits 1 to n plus the listed later ones: first(8, {2000, 4000}) gives ten
  // numbers, 1 to 8, 2000 and 4000.
  auto first = [](uint32_t n, std::set<uint32_t> more) {
    for (uint32_t i = 1; i <= n; ++i) more.insert(i);
    return more;
  };
  const Case cases[] = {
      {0x82210458u, first(16, {1000, 2000, 3000, 4000, 5000}), 1},  // default rule
      {0x8245D500u, first(8, {2000, 4000}), 1},                      // InputGetRawState
      {0x8212B3C8u, first(5, {1000, 2000, 3000, 4000, 5000}), 1},   // SceneRender
      {0x8242E038u, first(8, {5000}), 1},                            // AudioSubmitRenderFrame
      {0x8212B828u, first(5, {1000, 2000, 3000, 4000, 5000}), 2},   // FrameRender, enter and exit
      {0x8242E438u, first(16, {1000, 2000, 3000, 4000, 5000}), 2},  // AudioInitDriver, enter and exit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:08X}", c.address));
    FakeBodyAt(c.address);
    std::set<uint32_t> logged;
    // The loop variable matches the hook's hit number because the census was reset and each row
    // has its own address. AudioSubmitRenderFrame also asks for a ring-cursor dump at hits 600,
    // 1200 and so on; with the trace off those hits stay silent.
    for (uint32_t hit = 1; hit <= 5000; ++hit) {
      ClearLog();
      Call(c.address);
      const size_t lines = LogTexts().size();
      if (lines != 0) {
        EXPECT_EQ(lines, c.lines_per_hit) << hit;
        logged.insert(hit);
      }
    }
    // Comparing whole sets catches a missing line as well as an extra one.
    EXPECT_EQ(logged, c.logged);
  }
}

TEST_F(HooksTest, AlwaysLoggingWrappersAndThePlainForward) {
  FakeBodyAt(0x82131088u).Returns(0x1234);
  SetRegs(1, 2, 3, 0x82177000u);
  Call(0x82131088u);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "Corvane boot present B enter #1 lr=82177000 r3=00000001 r4=00000002 r5=00000003",
                            "Corvane boot present B exit #1 result=00001234 lr=82177000"}));
  EXPECT_EQ(Hits(0x82131088u), 1u);

  // Swap notification: ENTER and EXIT for its first 8 calls only, no census, switch or not.
  ClearLog();
  Fake& notify = FakeBodyAt(0x82233568u);
  for (int i = 0; i < 9; ++i) Call(0x82233568u, {0xA, 0xB});
  EXPECT_EQ(notify.count(), 9u);
  const auto lines = LogTexts();
  // Nine calls give 8 x 2 = 16 lines, and the last index, 15, is the exit line of call 8.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "Corvane swap-notify ENTER #1 r3=0000000A r4=0000000B");
  EXPECT_EQ(lines[1], "Corvane swap-notify EXIT  #1");
  EXPECT_EQ(lines[15], "Corvane swap-notify EXIT  #8");

  // The plain forward runs its body and does nothing else.
  ClearLog();
  Fake& forward = FakeBodyAt(0x82234FA8u).Returns(5);
  Call(0x82234FA8u, {1});
  EXPECT_EQ(forward.count(), 1u);
  EXPECT_EQ(Result(), 5u);
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(Hits(0x82234FA8u), 0u);
}

TEST_F(HooksTest, ZeroImportStubsAnswerZeroAndLeaveTheOtherRegisters) {
  const uint32_t stubs[] = {0x824FF24Cu, 0x824FF25Cu, 0x824FF51Cu, 0x824FF67Cu, 0x824FF69Cu,
                            0x824FF6BCu, 0x824FF6ECu, 0x824FF6FCu, 0x824FF70Cu, 0x824FF71Cu};
  for (uint32_t address : stubs) {
    SCOPED_TRACE(fmt::format("{:08X}", address));
    // Ones in the upper half show up a stub that clears just the low 32 bits of r3; the register
    // number in the lower half makes each value distinct, such as 0xFFFFFFFF00000004 for r4.
    for (unsigned r = 3; r <= 10; ++r) ctx.gpr(r) = 0xFFFFFFFF00000000ull | r;
    ctx.lr = 0x82000010u;
    Call(address);
    EXPECT_EQ(ctx.r3, 0u);
    for (unsigned r = 4; r <= 10; ++r) EXPECT_EQ(ctx.gpr(r), 0xFFFFFFFF00000000ull | r);
    EXPECT_EQ(ctx.lr, 0x82000010u);
  }
  EXPECT_TRUE(LogTexts().empty());
  for (const auto& entry : corvane_debug::Snapshot().entries) EXPECT_EQ(entry.hits, 0u) << entry.label;
}

// The renderer learns of the incremental patch after the body, with the registers of entry.
struct PatchCall {
  uint32_t shader, declaration, microcode;
  stubs::GuestRangeReader reader;
  uint8_t* base;
  size_t body_calls;
};
// A global, because the handler is a plain function pointer and cannot capture a test's locals.
std::vector<PatchCall> g_patch_calls;
Fake* g_patch_body = nullptr;
void RecordPatch(uint32_t shader, uint32_t declaration, uint32_t microcode, stubs::GuestRangeReader reader,
                 uint8_t* base) {
  g_patch_calls.push_back({shader, declaration, microcode, reader, base, g_patch_body->count()});
}

TEST_F(HooksTest, IncrementalPatchFeedsTheRendererAfterTheBody) {
  constexpr uint32_t kPatch = 0x822324F8u;
  g_patch_calls.clear();
  // Wipes the registers the hook passes on, so nonzero values at the handler prove that they were
  // read before the body.
  Fake& body = FakeBodyAt(kPatch).Does([](PPCContext& c, uint8_t*) {
    c.r5 = c.r7 = c.r8 = 0;  // the body is free to change them
    c.r3 = 1;
  });
  g_patch_body = &body;
  // Without a handler the hook only runs the body.
  Call(kPatch, {0, 0, 0x40001000u, 0, 0x40002000u, 0x40003000u});
  EXPECT_EQ(body.count(), 1u);
  stubs::SetIncrementalPatchHandler(&RecordPatch);
  // The arguments fill r3 onwards, which puts the shader in r5, the declaration in r7 and the
  // microcode in r8.
  Call(kPatch, {0, 0, 0x40001000u, 0, 0x40002000u, 0x40003000u});
  // ResetSystemHooks leaves the handler in place, so the test takes it out itself, before an
  // ASSERT can end the test early.
  stubs::SetIncrementalPatchHandler(nullptr);
  ASSERT_EQ(g_patch_calls.size(), 1u);
  const PatchCall& p = g_patch_calls[0];
  // The call without a handler was the first run; a count of 2 means the body had already run for
  // this call.
  EXPECT_EQ(p.body_calls, 2u);
  EXPECT_EQ(p.shader, 0x40001000u);
  EXPECT_EQ(p.declaration, 0x40002000u);
  EXPECT_EQ(p.microcode, 0x40003000u);
  EXPECT_EQ(p.base, base());
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Hits(0x822346A0u), 0u);
  // The reader hands out only readable guest ranges.
  const uint32_t block = Alloc(0x10000);
  // The block was allocated with 0x10000 bytes; asking for one byte more makes the whole range
  // fail and gives null.
  EXPECT_EQ(p.reader(block, 0x10000, base()), base() + block);
  EXPECT_EQ(p.reader(block, 0x10001, base()), nullptr);
  EXPECT_EQ(p.reader(0x10000000u, 4, base()), nullptr);
}

// ---- system-UI stubs ----

class BladeTest : public HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    // The stubs broadcast from the worker threads that call them, so the list is written under the
    // mutex.
    token_ = kernel().AddNotificationListener([this](uint32_t id, uint32_t value) {
      std::lock_guard lock(mutex_);
      notes_.emplace_back(id, value);
    });
  }
  void TearDown() override {
    kernel().RemoveNotificationListener(token_);
    HooksTest::TearDown();
  }
  // Calls the stub on `threads` guest threads at once; each sleeps 100 ms on the fake clock.
  std::vector<uint64_t> CallOnThreads(uint32_t address, int threads) {
    std::vector<uint64_t> results(threads, 0xFFFF);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // t is captured by value because the loop goes on changing it; each thread writes only its
      // own element of results.
      workers.emplace_back([&, t] {
        PPCContext c{};
        // All ones, so that a stub clearing only half of r3 leaves bits that spoil the packed
        // result.
        c.r3 = 0xFFFFFFFFFFFFFFFFull;
        c.r4 = 0x44;
        dispatcher().Call(c, address);
        results[t] = c.r3 | (c.r4 << 32);
      });
    }
    // Time must not move until every thread is asleep; a late thread would otherwise start its
    // wait after the clock had advanced, and join could hang.
    rex::thread::WaitForFakeSleepers(threads);
    {
      std::lock_guard lock(mutex_);
      // Needs notes_ to be empty on entry, so a test that calls this again clears it first.
      EXPECT_EQ(notes_.size(), size_t(threads)) << "opened before the wait";
    }
    // 100 ms in nanoseconds, the stub's whole wait of 100,000 microseconds.
    AdvanceClock(100'000'000);
    for (auto& w : workers) w.join();
    return results;
  }
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, uint32_t>> notes_;
  int token_ = 0;
};

TEST_F(BladeTest, TwoThreadsInOneStubWarnOnceAndEachReportsTheUiOpenedAndClosed) {
  constexpr uint32_t kAchievements = 0x824FE95Cu;
  const auto results = CallOnThreads(kAchievements, 2);
  EXPECT_EQ(results, (std::vector<uint64_t>{0x44ull << 32, 0x44ull << 32}));
  EXPECT_EQ(stubs::testing::BladeCalls(kAchievements), 2u);
  const std::string warning =
      "__imp__XamShowAchievementsUI: this port has no such blade -- reporting it opened and closed "
      "immediately, so the title does not wait for one";
  // The counter's fetch_add returns 0 to just one of the threads, so one warning appears whichever
  // comes first.
  EXPECT_EQ(LogTexts(), std::vector<std::string>{warning});
  // Both opens come before both closes because the clock stays still until the two threads sleep.
  EXPECT_EQ(notes_, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {9, 1}, {9, 0}, {9, 0}}));

  // A later call still opens, waits and closes, silently.
  notes_.clear();
  ClearLog();
  CallOnThreads(kAchievements, 1);
  EXPECT_EQ(notes_, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {9, 0}}));
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(stubs::testing::BladeCalls(kAchievements), 3u);
}

TEST_F(BladeTest, EachStubHasItsOwnFirstCallWarning) {
  const std::pair<uint32_t, const char*> blades[] = {
      {0x824FE95Cu, "__imp__XamShowAchievementsUI"}, {0x824FE91Cu, "__imp__XamShowFriendsUI"},
      {0x824FE93Cu, "__imp__XamShowQuickChatUI"},     {0x824FE94Cu, "__imp__XamShowGamerCardUIForXUID"},
      {0x824FE96Cu, "__imp__XamShowPlayerReviewUI"},  {0x824FE9ACu, "__imp__XamShowGameInviteUI"},
  };
  for (auto [address, name] : blades) {
    ClearLog();
    notes_.clear();
    CallOnThreads(address, 1);
    ASSERT_EQ(LogTexts().size(), 1u) << name;
    EXPECT_EQ(LogTexts()[0].substr(0, LogTexts()[0].find(':')), name);
    EXPECT_EQ(stubs::testing::BladeCalls(address), 1u);
  }
}

// ---- title launch ----

using LaunchTitleDeathTest = HooksTest;

// EXPECT_EXIT runs the call in a child process and matches the pattern against its standard error,
// so the parent's census stays as it was.
TEST_F(LaunchTitleDeathTest, EndsTheProcessWithStatusZeroAfterLoggingThePrintablePath) {
  const uint32_t path = Alloc(0x100);
  // The tab and the byte 0x80 lie outside 0x20 to 0x7E and each show as a dot; the backslash is
  // printable and stays.
  LayString(path, "game:\\next\t\x80title.xex");
  ctx.r3 = path;
  EXPECT_EXIT(dispatcher().Call(ctx, 0x822105D8u), ::testing::ExitedWithCode(0),
              "Corvane requested title launch/exit path='game:\\\\next\\.\\.title\\.xex'; closing PC port");
  // A null address skips the reading loop and gives an empty path. The call is again #1, since the
  // earlier hit was counted in the child.
  ctx.r3 = 0;
  EXPECT_EXIT(dispatcher().Call(ctx, 0x822105D8u), ::testing::ExitedWithCode(0),
              "Corvane hook LaunchTitle call #1 .*\n.*path=''; closing PC port");
}

TEST_F(LaunchTitleDeathTest, ReadsThePathOnlyAsFarAsGuestMemoryIsReadable) {
  // A path that runs to the end of its allocation stops there; one longer than 255 bytes is cut.
  const uint32_t block = Alloc(0x10000);
  // No zero byte ends the text, so only the end of readable memory or the length limit can stop
  // the read.
  rex::FillGuest(base(), block, 'a', 0x10000);
  // Three readable bytes remain from here, and the readability check fails on the fourth.
  ctx.r3 = block + 0x10000 - 3;
  EXPECT_EXIT(dispatcher().Call(ctx, 0x822105D8u), ::testing::ExitedWithCode(0), "path='aaa'; closing");
  ctx.r3 = block;
  EXPECT_EXIT(dispatcher().Call(ctx, 0x822105D8u), ::testing::ExitedWithCode(0),
              "path='" + std::string(255, 'a') + "'; closing");
}

}  // namespace
