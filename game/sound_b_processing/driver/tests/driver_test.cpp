// The processing driver: the step's order, player registration, its two threads on the thread service
// driven by explicit signals and a faked sleep, and a start that fails half-way.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "guest/imports.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Guest addresses of the fake owner's four operations.
constexpr uint32_t kOwnerOps = testing::kKitWindow + 0x200;

// Runs the real driver routines against a fake owner, selector and player update. Each fake
// appends a mark to one shared log, so a whole step reads as a string such as "ELGP0UV" and its
// order can be compared at once.
class DriverTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    Call(ba::kSndBBaseInit);
    // Create's failure path and Destroy delete the driver through its class word, so the class
    // needs a table whose delete slot leads to the real routine.
    LayClass(addr::kSndBProcessDriverClass, {{process_driver::kSlotDelete, addr::kSndBProcessDriverDelete}});
    const char names[] = {'?', 'E', 'V', 'L', 'U'};  // enter, leave, lock, unlock
    // Slot numbers start at 1, so the '?' only fills index 0. Slot 3, for example, is faked at
    // kOwnerOps + 12 and logs 'L'. The letter is copied into the lambda because the loop's
    // variables are gone when it runs.
    for (uint32_t slot = 1; slot <= 4; ++slot) {
      FakeAt(kOwnerOps + 4 * slot).Does([this, c = names[slot]](PPCContext&, uint8_t*) { Append(std::string(1, c)); });
    }
    owner_ = Alloc(16);
    rex::Store32(base(), owner_, NewClass({{1, kOwnerOps + 4}, {2, kOwnerOps + 8}, {3, kOwnerOps + 12}, {4, kOwnerOps + 16}}));
    FakeAt(sound_b_engine::addr::kSndBRunGlobalSelector).Does([this](PPCContext&, uint8_t*) { Append("G"); });
    // Goes through the virtual Update, so a derived fixture changes what a player update does
    // without laying another fake.
    FakeAt(addr::kSndBPlayerUpdate).Does([this](PPCContext& c, uint8_t* b) { Update(c, b); });
  }
  void TearDown() override {
    // The base services finish before the kit is torn down, the reverse of the set-up.
    Call(ba::kSndBBaseFinish);
    SndBTest::TearDown();
  }
  // Logs the player's index; an address that is neither of the first two counts as 2. The removal
  // happens inside the update, that is, in the middle of the step's walk over the list.
  virtual void Update(PPCContext& c, uint8_t*) {
    const uint32_t player = uint32_t(c.r3);
    Append("P" + std::to_string(player == players_[0] ? 0 : player == players_[1] ? 1 : 2));
    if (player == remove_on_update_) Call(addr::kSndBListRemoveInner, {driver_, player});
  }
  // The fakes also run on the driver's own threads in the derived fixture, so the log is changed
  // only under the mutex.
  void Append(const std::string& s) {
    std::lock_guard lock(mutex_);
    log_ += s;
    cv_.notify_all();
  }
  std::string Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // A driver record without threads, for the step alone.
  uint32_t BareDriver() {
    // The player list is not written here; the step over an empty list relies on its words reading
    // 0.
    const uint32_t driver = Alloc(process_driver::kSize);
    rex::Store32(base(), driver, addr::kSndBProcessDriverClass);
    rex::Store32(base(), driver + process_driver::kOwner, owner_);
    return driver;
  }
  void MakePlayers() {
    // The update is faked, so a player needs room for little more than its list link.
    for (uint32_t& p : players_) p = Alloc(64);
  }

  // Guards the log here and the step and tick counters of the derived fixture; the condition
  // variable announces changes to either.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string log_;
  uint32_t owner_ = 0, driver_ = 0;
  uint32_t players_[3] = {};
  // The player that unregisters itself during its update; 0 matches none.
  uint32_t remove_on_update_ = 0;
};

TEST_F(DriverTest, AStepTakesTheOwnerAroundTheSelectorAndEveryPlayerInOrder) {
  driver_ = BareDriver();
  // With no players the selector still runs, between the owner's lock and unlock.
  Call(addr::kSndBProcessDriverStep, {driver_});
  EXPECT_EQ(Log(), "ELGUV");
  EXPECT_EQ(Result(), 0u);

  MakePlayers();
  for (uint32_t p : players_) Call(addr::kSndBListAppendInner, {driver_, p});
  log_.clear();
  Call(addr::kSndBProcessDriverStep, {driver_});
  EXPECT_EQ(Log(), "ELGP0P1P2UV");

  // The next link is read after the update: a player that unregisters itself ends this step's walk.
  remove_on_update_ = players_[1];
  log_.clear();
  Call(addr::kSndBProcessDriverStep, {driver_});
  EXPECT_EQ(Log(), "ELGP0P1UV");
  log_.clear();
  // The removal lasted and cost player 2 only one step: it is reached again here, straight after
  // player 0.
  Call(addr::kSndBProcessDriverStep, {driver_});
  EXPECT_EQ(Log(), "ELGP0P2UV");
}

TEST_F(DriverTest, NullPlayersAreRefusedWithANotice) {
  driver_ = BareDriver();
  MakePlayers();
  Call(addr::kSndBListAppendInner, {driver_, players_[0]});
  Call(addr::kSndBListAppendInner, {driver_, 0});
  Call(addr::kSndBListRemoveInner, {driver_, 0});
  // The two refusals come from different places: the append notices the null player itself, the
  // removal leaves it to the list routine.
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgDriverNullPlayer, audio_b_modules::addr::kMsgListRemoveNull}));
  // The list's third word is its count. It still holds the one real player, so neither null call
  // changed the list.
  EXPECT_EQ(rex::Load32(base(), driver_ + process_driver::kPlayers + 8), 1u);
  Call(addr::kSndBProcessDriverStep, {driver_});
  EXPECT_EQ(Log(), "ELGP0UV");
}

TEST_F(DriverTest, AStartThatFailsStopsWhatItMadeAndLeavesNoDriver) {
  std::vector<uint64_t> created;  // the parameter words of each thread
  std::vector<std::pair<uint32_t, uint32_t>> settings;
  std::vector<uint32_t> stopped, destroyed;
  const uint32_t kThread = Alloc(64), kEvent = Alloc(8);
  // The second creation is the tick thread's, so the start fails with the event and the processing
  // thread already made.
  int creations = 0, fail_at = 2;
  FakeAt(ba::kSndBEventCreate).Returns(kEvent);
  FakeAt(ba::kSndBEventDestroy).Does([&](PPCContext& c, uint8_t*) { destroyed.push_back(uint32_t(c.r3)); });
  FakeAt(ba::kSndBThreadCreate).Does([&](PPCContext& c, uint8_t*) {
    // Registers 3 and 4 carry the work area and its size; 5 to 10 carry the six packed parameter
    // pairs.
    for (int i = 5; i <= 10; ++i) created.push_back(c.gpr(i));
    // The count goes up before the comparison: the first call returns kThread + 1, the second
    // returns 0.
    c.r3 = ++creations == fail_at ? 0 : kThread + creations;
  });
  FakeAt(ba::kSndBThreadStop).Does([&](PPCContext& c, uint8_t*) { stopped.push_back(uint32_t(c.r3)); });
  FakeAt(ba::kSndBThreadSetPriority).Does([&](PPCContext& c, uint8_t*) { settings.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });
  FakeAt(ba::kSndBThreadSetAffinity).Does([&](PPCContext& c, uint8_t*) { settings.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });

  Call(addr::kSndBProcessDriverCreate, {allocator(), owner_});
  EXPECT_EQ(Result(), 0u);
  // Only the processing thread was made, so it alone is stopped; the tick thread's handle is 0 and
  // is skipped.
  EXPECT_EQ(stopped, std::vector<uint32_t>{kThread + 1});
  EXPECT_EQ(destroyed, std::vector<uint32_t>{kEvent});
  // Priority 2, then processor 5, for the processing thread only: the failed creation sets
  // neither.
  EXPECT_EQ(settings, (std::vector<std::pair<uint32_t, uint32_t>>{{kThread + 1, 2}, {kThread + 1, 5}}));
  ExpectNoLeaks();
  // Two creations of six pairs each, so the tick thread's pairs start at index 6.
  ASSERT_EQ(created.size(), 12u);
  auto hi = [](uint64_t v) { return uint32_t(v >> 32); };
  auto lo = [](uint64_t v) { return uint32_t(v); };
  // processing: body, wait and wake with the driver, its name; tick: body and wait, no wake.
  EXPECT_EQ(hi(created[0]), addr::kSndBProcessDriverThreadBody);
  EXPECT_EQ(hi(created[1]), addr::kSndBProcessDriverWait);
  EXPECT_EQ(hi(created[2]), addr::kSndBProcessDriverSignal);
  EXPECT_EQ(hi(created[3]), addr::kProcessThreadName);
  // The driver is already gone and the test never saw its address, so the two callback arguments
  // are compared with each other.
  EXPECT_EQ(lo(created[0]), lo(created[1]));
  EXPECT_EQ(hi(created[6]), addr::kSndBProcessDriverTickBody);
  EXPECT_EQ(hi(created[7]), addr::kSndBProcessDriverTickWait);
  // The full 64 bits are 0: neither a wake callback nor an argument for it.
  EXPECT_EQ(created[8], 0u);
  EXPECT_EQ(hi(created[9]), addr::kTickThreadName);
  // The last two pairs of each thread hold parameters the driver does not set.
  for (int i : {4, 5, 10, 11}) EXPECT_EQ(created[i], 0u);

  // Out of memory for the driver itself.
  FailNthAllocation(1);
  // The failing allocation is now the driver record itself, so the faked event and threads are not
  // reached again.
  Call(addr::kSndBProcessDriverCreate, {allocator(), owner_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgProcessDriverNoMemory);
}

TEST_F(DriverTest, StopEndsTheTickThreadThenTheProcessingThreadThenTheEvent) {
  // Threads and event share one list, so their relative order shows.
  std::vector<uint32_t> order;
  const uint32_t kThread = Alloc(64), kEvent = Alloc(8);
  int creations = 0;
  FakeAt(ba::kSndBEventCreate).Returns(kEvent);
  FakeAt(ba::kSndBEventDestroy).Does([&](PPCContext& c, uint8_t*) { order.push_back(uint32_t(c.r3)); });
  // Creation order gives the handles: kThread + 1 is the processing thread, kThread + 2 the tick
  // thread.
  FakeAt(ba::kSndBThreadCreate).Does([&](PPCContext& c, uint8_t*) { c.r3 = kThread + ++creations; });
  FakeAt(ba::kSndBThreadStop).Does([&](PPCContext& c, uint8_t*) { order.push_back(uint32_t(c.r3)); });
  // These two fakes do nothing but keep the made-up handles away from the real thread service.
  FakeAt(ba::kSndBThreadSetPriority);
  FakeAt(ba::kSndBThreadSetAffinity);
  auto& wake = FakeAt(ba::kSndBThreadWake);
  Call(addr::kSndBProcessDriverCreate, {allocator(), owner_});
  const uint32_t driver = uint32_t(Result());
  ASSERT_NE(driver, 0u);
  Call(addr::kSndBProcessDriverWake, {driver});
  Call(addr::kSndBProcessDriverTickBody, {driver});
  ASSERT_EQ(wake.count(), 2u);  // both wake the processing thread
  for (const auto& [thread, unused] : wake.Args()) EXPECT_EQ(thread, kThread + 1);
  Call(addr::kSndBProcessDriverDestroy, {driver});
  EXPECT_EQ(order, (std::vector<uint32_t>{kThread + 2, kThread + 1, kEvent}));
  ExpectNoLeaks();
}

// The driver on the real thread service: the tick thread's 16 ms sleep waits for the test's tick, and
// the processing thread's first update blocks until the test lets it go on.
class DriverThreadsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The thread service's start-up polls yield instead of sleeping.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    // The sleeps are told apart by length. The tick thread's 16 ms one blocks until the test
    // grants a tick. Any other length is a poll of the stop routine, and the first such poll
    // releases the tick thread, which would otherwise stay blocked while the stop waits for it.
    FakeAt(ba::kSndBSleep).Does([this](PPCContext& c, uint8_t*) {
      if (uint32_t(c.r3) != process_driver::kTickMilliseconds) {  // the stop routine's polls
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cv_.notify_all();
        return;
      }
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return ticks_ > 0 || stopping_; });
      // A sleep released by the stop has no tick to use up, so the count cannot fall below 0.
      if (ticks_ > 0) --ticks_;
    });
    MakePlayers();
  }
  // The step is counted before it blocks, so the test can wait for a step that is still inside its
  // update. Waiting on the condition gives up the mutex, which lets the test change hold_
  // meanwhile.
  void Update(PPCContext&, uint8_t*) override {
    std::unique_lock lock(mutex_);
    ++steps_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !hold_; });
  }
  void WaitForSteps(int n) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return steps_ >= n; });
  }
  int steps_ = 0, ticks_ = 0;
  bool hold_ = false, stopping_ = false;
};

TEST_F(DriverThreadsTest, WakesDuringABlockedStepGiveExactlyOneMoreStep) {
  Call(addr::kSndBProcessDriverCreate, {allocator(), owner_});
  driver_ = uint32_t(Result());
  ASSERT_NE(driver_, 0u);
  // Steps are counted in the player update, so without a registered player none would be seen.
  Call(addr::kSndBListAppendInner, {driver_, players_[0]});
  {
    std::lock_guard lock(mutex_);
    // Set before the first wake, so that step cannot get past its update early.
    hold_ = true;
  }
  Call(addr::kSndBProcessDriverWake, {driver_});
  WaitForSteps(1);
  // The first step is still blocked, so these five wakes find the event's wait not running and
  // merge into a single pending signal: one further step, not five.
  for (int i = 0; i < 5; ++i) Call(addr::kSndBProcessDriverWake, {driver_});
  {
    std::lock_guard lock(mutex_);
    hold_ = false;
    cv_.notify_all();
  }
  WaitForSteps(2);
  // A tick wakes one step more.
  {
    std::lock_guard lock(mutex_);
    // One tick lets one sleep return; the tick body then wakes the processing thread for step
    // three.
    ++ticks_;
    cv_.notify_all();
  }
  WaitForSteps(3);
  Call(addr::kSndBProcessDriverDestroy, {driver_});
  // Both threads have ended: no step ran after the last wake was served.
  EXPECT_EQ(steps_, 3);
  ExpectNoLeaks();
}

TEST_F(DriverThreadsTest, StoppingAWaitingDriverRunsNoFurtherStep) {
  Call(addr::kSndBProcessDriverCreate, {allocator(), owner_});
  driver_ = uint32_t(Result());
  ASSERT_NE(driver_, 0u);
  Call(addr::kSndBListAppendInner, {driver_, players_[0]});
  // Both settings are changed on live threads while they wait, which must not cause a step either.
  Call(addr::kSndBProcessDriverSetPriority, {driver_, 3});
  Call(addr::kSndBProcessDriverSetProcessor, {driver_, 4});
  // No tick was granted and no wake sent, so both threads are still waiting. The stop has to get
  // the processing thread out of its event wait without its body running a step.
  Call(addr::kSndBProcessDriverDestroy, {driver_});
  EXPECT_EQ(steps_, 0);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
