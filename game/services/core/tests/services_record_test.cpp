// The services record and its start-up: CRC-32 against zlib, the microsecond clock against exact
// integers, region and language classes, the network start-up's stages, the guarded game entry, the
// title exit and the file search root.
#include <zlib.h>

#include <random>
#include <stdexcept>

#include "game/assets/addresses.h"
#include "guest/exceptions.h"
#include "services_test.h"

namespace game::services::testing {
namespace {

using RecordTest = ServicesTest;

TEST_F(RecordTest, Crc32MatchesZlibOnSeededBuffers) {
  // The fixed seed gives the same bytes in each run, so a failing length can be repeated.
  std::mt19937 random(20110812);
  const uint32_t buffer = Alloc(70000);
  // The lengths sit around the edges of a byte and of 16 bits: 255 and 256, then 65537, which
  // would shrink to 1 if the length were cut to 16 bits.
  for (uint32_t length : {1u, 2u, 3u, 15u, 255u, 256u, 4096u, 65537u}) {
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) b = uint8_t(random());
    rex::CopyToGuest(base(), buffer, bytes.data(), length);
    EXPECT_EQ(uint32_t(CallResult(addr::kCrc32, {buffer, length})), uint32_t(crc32(0, bytes.data(), length)))
        << length;
  }
  // The table is built on first use; lengths of 0 and below give 0.
  EXPECT_EQ(rex::Load8(base(), addr::kCrcTableReady), 1);
  EXPECT_EQ(CallResult(addr::kCrc32, {buffer, 0}), 0u);
  // The length is signed. Read as unsigned, -1 would be 4294967295 bytes, far past the buffer.
  EXPECT_EQ(CallResult(addr::kCrc32, {buffer, uint64_t(int64_t(-1))}), 0u);
}

// The expected value is counter * 1000000 / frequency, rounded down: 123456789 ticks at 50 MHz are
// 2469135.78 microseconds and give 2469135. For the counters near 2^62 and at 2^50 that product
// does not fit in 64 bits, so the calculation has to avoid forming it there. A frequency of 0 must
// give 0 and not divide.
TEST_F(RecordTest, ElapsedMicrosecondsIsExactForEveryFrequency) {
  struct Case {
    uint64_t frequency, counter;
    int64_t micros;
  };
  // Truncating the ticks per microsecond made 49.875 MHz run 1.8 % fast and stopped any clock
  // below 1 MHz at 0.
  const Case cases[] = {
      {50'000'000, 123'456'789, 2'469'135},
      {50'000'000, (1ull << 62) + 7, 92'233'720'368'547'758},
      {49'875'000, 149'674'875, 3'001'000},
      {49'875'000, 1ull << 40, 22'045'345'920},
      {999'999, 999'999, 1'000'000},
      {999'999, 1ull << 50, 1'125'901'032'743'656},
      {999'999, 5, 5},
      {0, 123, 0},
  };
  // Both fakes capture these by reference, so each case changes what the platform reports without
  // installing them again.
  uint64_t frequency = 0, counter = 0;
  FakeAt(guest::kKeQueryPerformanceFrequency).Does([&](PPCContext& c, uint8_t*) { c.r3 = frequency; });
  // The counter goes out through the guest address in r3 as a 64-bit value, and r3 then carries
  // the return value 1.
  FakeAt(guest::kReadPerformanceCounter).Does([&](PPCContext& c, uint8_t* b) {
    rex::Store64(b, uint32_t(c.r3), counter);
    c.r3 = 1;
  });
  for (const Case& c : cases) {
    frequency = c.frequency;
    counter = c.counter;
    // Frequency and counter are set before the record is initialised, so both this call and the
    // one being measured see the values of the same case.
    Call(addr::kSystemServicesInit, {addr::kSystemServices});
    EXPECT_EQ(int64_t(CallResult(addr::kElapsedMicroseconds)), c.micros) << c.frequency << " " << c.counter;
  }
}

// Region and language share a row but are checked separately. Regions 0 and 0x1234 both fall into
// class 2, and of the languages tried 2 is the one that clears the flag.
TEST_F(RecordTest, StartUpClassesRegionAndLanguage) {
  struct Case {
    uint32_t region, language;
    int32_t region_class, language_flag;
  };
  const Case cases[] = {
      {0x00FF, 2, 1, 0}, {0x0101, 1, 0, 1}, {0, 0, 2, 1}, {0x1234, 12, 2, 1}, {0x0101, 13, 0, 1},
  };
  for (const Case& c : cases) {
    // The answers must be in place before the start-up, and each round starts the services again
    // to have them classified anew.
    xam().Answer([&](rex::system::XamAnswers& a) {
      a.game_region = c.region;
      a.language = c.language;
    });
    Start();
    EXPECT_EQ(CallInt(addr::kGameRegionClass), c.region_class) << c.region;
    EXPECT_EQ(CallInt(addr::kLanguageFlag), c.language_flag) << c.language;
  }
  EXPECT_EQ(CallInt(addr::kConfigurationWord), 13);
  EXPECT_EQ(CallResult(addr::kNetworkLinkUp), 1u);
  EXPECT_EQ(CallResult(addr::kTextVariantFlag), 0u);
  EXPECT_EQ(CallResult(addr::kSystemMusicPlaying), 0u);
  EXPECT_EQ(Services8(services_record::kProfileState), 1);
}

TEST_F(RecordTest, AFailedNetworkStageEndsTheStartUpBeforeTheListeners) {
  struct Case {
    const char* stage;
    int32_t online;
    uint32_t xnet, sockets;
  };
  // Each row fails one stage and lets the other two answer 0. The failing values differ in kind:
  // -1 for online, and positive numbers for the other two.
  const Case cases[] = {{"online", -1, 0, 0}, {"xnet", 0, 1, 0}, {"sockets", 0, 0, 10091}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    xam().SignIn(0, 1, 0x1111);
    xam().Answer([&](rex::system::XamAnswers& a) {
      a.online_startup = c.online;
      a.xnet_startup = c.xnet;
      a.socket_startup = c.sockets;
    });
    // The fake would hand out a usable handle, so a count of 0 means that creation was not
    // attempted, not that it failed.
    auto& listeners = FakeAt(guest::kXamNotifyCreateListener).Returns(0xF9000001u);
    // A marker value: running the sign-in listener's set-up would replace it, and would also put
    // the signed-in user 0 into the mask.
    rex::Store32(base(), addr::kActiveUser, 2);
    Start();
    EXPECT_EQ(rex::Load8(base(), addr::kNetworkStartFailed), 1);
    EXPECT_EQ(listeners.count(), 0u);
    EXPECT_EQ(ActiveUser(), 2) << "the sign-in listener never ran";
    EXPECT_EQ(Signin(signin_state::kSignedInMask), 0u);
    EXPECT_EQ(Services32(services_record::kOnlineListener), 0xFFFFFFFFu);
    // Cleared by hand so that the next row cannot pass on the flag left by this one.
    rex::Store8(base(), addr::kNetworkStartFailed, 0);
  }
}

// Unlike a failed stage, an unexpected version sets the failure flag but lets the start-up
// continue: user 0 reaches the signed-in mask and the online listener gets a handle.
TEST_F(RecordTest, AnotherSocketVersionFailsTheNetworkButTheStartUpGoesOn) {
  xam().SignIn(0, 1, 0x1111).Answer([](rex::system::XamAnswers& a) { a.socket_version = 0x0101; });
  Start();
  EXPECT_EQ(rex::Load8(base(), addr::kNetworkStartFailed), 1);
  EXPECT_EQ(Signin(signin_state::kSignedInMask), 1u);
  EXPECT_NE(Services32(services_record::kOnlineListener), 0xFFFFFFFFu);
}

TEST_F(RecordTest, AListenerThatCouldNotBeCreatedIsNeverPolled) {
  // Both 0 and 0xFFFFFFFF count as no listener. Testing for one of them alone would let the poll
  // use the other as a handle.
  for (uint32_t failed : {0u, 0xFFFFFFFFu}) {
    FakeAt(guest::kXamNotifyCreateListener).Returns(failed);
    auto& next = FakeAt(guest::kXNotifyGetNext);
    Start();
    EXPECT_EQ(rex::Load8(base(), addr::kNetworkStartFailed), 1);
    Frame();
    Frame();
    EXPECT_EQ(next.count(), 0u) << std::hex << failed;
    rex::Store8(base(), addr::kNetworkStartFailed, 0);
  }
}

TEST_F(RecordTest, StartUpEndsWithPresenceAndTheMemberList) {
  xam().SignIn(0, 1, 0x1111);
  // These fakes go in before the start-up because the calls they record are made during it. The
  // count assertions below stop the test before calls()[0] could read an empty list.
  auto& position = FakeAt(guest::kXNotifyPositionUI);
  auto& members = FakeAt(guest::kSystemExport2815).Returns(0);
  Start();
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(uint32_t(position.calls()[0].r3), 2u);
  ASSERT_EQ(members.count(), 1u);
  EXPECT_EQ(uint32_t(members.calls()[0].r3), 1u);
  EXPECT_EQ(uint32_t(members.calls()[0].r4), addr::kSystemServices + services_record::kMemberList);
  // User 0 is signed in but not the active user: presence 0.
  ASSERT_EQ(set_context_->count(), 1u);
  EXPECT_EQ(uint32_t(set_context_->calls()[0].r5), 0u);
}

// The entry returns normally here, which is what sets the started flag; no exit is requested and
// the update callback is left as it was.
TEST_F(RecordTest, GameEntryRunMarksTheGameStarted) {
  auto& entry = FakeAt(shell::addr::kAppForwardArgs);
  auto& exit = FakeAt(guest::kExit);
  Call(addr::kGameEntryRun);
  EXPECT_EQ(entry.count(), 1u);
  EXPECT_EQ(rex::Load8(base(), addr::kGameStarted), 1);
  EXPECT_EQ(exit.count(), 0u);
  EXPECT_EQ(update_callback_->count(), 0u);
}

TEST_F(RecordTest, AnExceptionOutOfTheGameEntryIsLoggedAndEndsTheTitleWithAFailure) {
  // The exception leaves the faked entry as a guest throw, so the handling around the entry is
  // exercised without running the game.
  FakeAt(shell::addr::kAppForwardArgs).Does([](PPCContext&, uint8_t*) {
    throw guest::GuestThrow(guest::kGuestAllocationFailureVtable, 0, 0, "GuestAllocationFailure", "bad allocation");
  });
  auto& exit = FakeAt(guest::kExit);
  Call(addr::kGameEntryRun);
  EXPECT_EQ(rex::Load8(base(), addr::kGameStarted), 0);
  // The failure path replaces the update callback and clears the render callback before the title
  // ends, and the started flag stays 0.
  EXPECT_EQ(update_callback_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{assets::addr::kEmptyDebugMessage, 0}}));
  ASSERT_EQ(render_callback_->count(), 1u);
  EXPECT_EQ(uint32_t(render_callback_->calls()[0].r3), 0u);
  ASSERT_EQ(exit.count(), 1u);
  EXPECT_NE(uint32_t(exit.calls()[0].r3), 0u) << "the title ends with a failure status";
  bool logged = false;
  for (const auto& line : LogLines()) {
    // One line at error level has to carry both the exception's type name and its message; finding
    // them on two separate lines is not enough.
    logged = logged || (line.level == spdlog::level::err && line.text.find("GuestAllocationFailure") != std::string::npos &&
                        line.text.find("bad allocation") != std::string::npos);
  }
  EXPECT_TRUE(logged);
}

TEST_F(RecordTest, TitleExitShutsTheNetworkDownAndLaunchesTheExitPath) {
  std::vector<std::string> order;
  // Each fake appends its name to one shared list and returns 0, so the list shows the order
  // across the four calls: sockets first, then the layers beneath, and the launch last.
  auto record = [&](const char* name) { return [&order, name](PPCContext& c, uint8_t*) { order.push_back(name); c.r3 = 0; }; };
  FakeAt(guest::kNetWsaCleanup).Does(record("sockets"));
  FakeAt(guest::kNetXNetCleanup).Does(record("xnet"));
  FakeAt(guest::kXOnlineCleanup).Does(record("online"));
  std::string path;
  // Starts at 1 so that the 0 expected below must come from the launch call.
  uint32_t flags = 1;
  FakeAt(addr::kLaunchTitle).Does([&](PPCContext& c, uint8_t* b) {
    order.push_back("launch");
    path = rex::LoadString(b, uint32_t(c.r3));
    flags = uint32_t(c.r4);
  });
  Call(addr::kTitleExit);
  EXPECT_EQ(order, (std::vector<std::string>{"sockets", "xnet", "online", "launch"}));
  EXPECT_EQ(path, "game:\\default.xex");
  EXPECT_EQ(flags, 0u);
}

TEST_F(RecordTest, OneFileSearchRoot) {
  EXPECT_EQ(TextAt(uint32_t(CallResult(addr::kFileSearchRoot, {0}))), "game:\\");
  // Index 0 gives the single root; 0 for index 1 tells a caller that there are no more.
  EXPECT_EQ(CallResult(addr::kFileSearchRoot, {1}), 0u);
}

}  // namespace
}  // namespace game::services::testing
