/*
 * Runs the sound thread and event operations on real host threads and checks the order of the
 * calls a worker makes. Fakes at test-hook addresses serve as the worker's functions; under one
 * mutex they log a letter or count a wake and then notify, so a test waits on the log instead of
 * on time. A test that gets a worker waits for its first idle, wakes it if there is work, and
 * stops it before the fixture goes away, because the fakes hold a pointer to the fixture. The last
 * test drives an event directly, with a second host thread as the waiter.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/kernel.h"

namespace game::audio_b_base {
namespace {

// Guest addresses handed to the worker as function pointers; SetUp puts a fake behind each one
// before a worker can call it.
constexpr uint32_t kWork = addr::kTestHooks + 0x10;
constexpr uint32_t kIdle = addr::kTestHooks + 0x14;
constexpr uint32_t kWake = addr::kTestHooks + 0x18;
constexpr uint32_t kStart = addr::kTestHooks + 0x1C;
constexpr uint32_t kEnd = addr::kTestHooks + 0x20;

// The worker's functions record the order of their calls; the work function answers a script and,
// once the script has run out, blocks in the idle function until the test lets it go on.
class ThreadTest : public AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    // The 10 ms polls yield instead of sleeping: the tests wait on explicit signals only.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    FakeAt(kWork).Does([this](PPCContext& c, uint8_t*) {
      std::lock_guard lock(mutex_);
      log_ += 'W';
      // Past the end of the script the answer is 0, so an empty script means there is never any
      // work.
      c.r3 = next_ < script_.size() ? script_[next_++] : 0;
      cv_.notify_all();
    });
    FakeAt(kIdle).Does([this](PPCContext&, uint8_t*) {
      std::unique_lock lock(mutex_);
      log_ += 'I';
      cv_.notify_all();
      // The count carries the wake, not the notification: a wake that comes before this wait is
      // still seen, and each return uses up one. Waiting releases the mutex, so the wake function
      // can get in.
      cv_.wait(lock, [this] { return woken_ > 0; });
      --woken_;
    });
    FakeAt(kWake).Does([this](PPCContext&, uint8_t*) {
      std::lock_guard lock(mutex_);
      ++woken_;
      ++wakes_;
      cv_.notify_all();
    });
    FakeAt(kStart).Does([this](PPCContext&, uint8_t*) {
      // Stored before the letter is logged, so a test that has seen the S can read the id.
      worker_id_ = rex::system::XThread::GetCurrentThreadId();
      Append('S');
    });
    FakeAt(kEnd).Does([this](PPCContext&, uint8_t*) { Append('E'); });
  }
  void Append(char c) {
    std::lock_guard lock(mutex_);
    log_ += c;
    cv_.notify_all();
  }
  // Params by value, two words per register: work, idle, wake, name, start, end, stack.
  uint32_t Create(std::vector<int> script, bool with_work = true, uint32_t name = 0) {
    script_ = std::move(script);
    // The area starts 4 bytes into the allocation and the tests expect the record 4 bytes further
    // on, which leaves exactly kWorkAreaSize bytes for it.
    area_ = Alloc(thread::kWorkAreaSize + 8) + 4;
    auto pair = [](uint32_t hi, uint32_t lo) { return (uint64_t(hi) << 32) | lo; };
    // Each function is followed by its argument, so from the start function on a function and its
    // argument lie in different registers: 14 belongs to start, 15 to end, and the final 0 is the
    // stack.
    return CallR(addr::kSndBThreadCreate, {area_, thread::kWorkAreaSize + 4, pair(with_work ? kWork : 0, 11),
                                           pair(kIdle, 12), pair(kWake, 13), pair(name, kStart), pair(14, kEnd),
                                           pair(15, 0)});
  }
  // Waits until the log holds `n` characters.
  std::string WaitForLog(size_t n) {
    std::unique_lock lock(mutex_);
    // Blocks for good if the log never gets that long; while the worker is still running, the
    // result may hold more than n letters.
    cv_.wait(lock, [&] { return log_.size() >= n; });
    return log_;
  }
  std::string Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::string log_;
  std::vector<int> script_;
  size_t next_ = 0;
  int woken_ = 0, wakes_ = 0;
  uint32_t area_ = 0;
  std::atomic<uint32_t> worker_id_{0};
};

TEST_F(ThreadTest, IdlesBeforeTheFirstWorkAndAfterWorkThatFoundNothing) {
  const uint32_t th = Create({1, 1, 1, 0});
  ASSERT_EQ(th, area_ + 4);
  EXPECT_EQ(Word(th + thread::kWorkArg), 11u);
  EXPECT_EQ(Word(th + thread::kEndArg), 15u);
  WaitForLog(2);  // start, then the first idle
  Call(addr::kSndBThreadWake, {th});
  EXPECT_EQ(WaitForLog(7), "SIWWWWI");
  Call(addr::kSndBThreadStop, {th});
  EXPECT_EQ(Log(), "SIWWWWIE");
  for (uint32_t i = 0; i < thread::kRecordSize; i += 4) EXPECT_EQ(Word(th + i), 0u);
}

TEST_F(ThreadTest, StopBeforeAnyWorkRunsStartAndEndOnce) {
  const uint32_t th = Create({});
  WaitForLog(2);
  Call(addr::kSndBThreadStop, {th});
  EXPECT_EQ(Log(), "SIE");
  // The worker sits in the idle function, so the stop has to wake it to get it out.
  EXPECT_GE(wakes_, 1);
}

TEST_F(ThreadTest, StopWithWorkPendingEndsCleanly) {
  const uint32_t th = Create(std::vector<int>(100000, 1));
  WaitForLog(2);
  Call(addr::kSndBThreadWake, {th});
  WaitForLog(5);
  Call(addr::kSndBThreadStop, {th});
  const std::string log = Log();
  EXPECT_EQ(log.front(), 'S');
  EXPECT_EQ(log.back(), 'E');
  EXPECT_EQ(std::count(log.begin(), log.end(), 'E'), 1);
}

TEST_F(ThreadTest, PriorityAndProcessorReachThePlatformOnlyWhenTheyChange) {
  const uint32_t th = Create({});
  WaitForLog(2);
  const uint32_t raw = Word(th + thread::kRaw);
  Fake& set_priority = FakeAt(guest::kSetGuestThreadPriority).Returns(1);
  Fake& set_processor = FakeAt(guest::kSetGuestThreadProcessor).Returns(0);
  FakeAt(guest::kSuspendGuestThread);
  FakeAt(guest::kResumeGuestThread);
  // Asks for the values the record already holds. The priority is a signed word, hence the sign
  // extension to the 64-bit register.
  Call(addr::kSndBThreadSetPriority, {th, uint64_t(int64_t(SWord(raw + thread::kRawPriority)))});
  Call(addr::kSndBThreadSetAffinity, {th, Word(raw + thread::kRawProcessor)});
  EXPECT_EQ(set_priority.count(), 0u);
  EXPECT_EQ(set_processor.count(), 0u);
  Call(addr::kSndBThreadSetPriority, {th, 2});
  Call(addr::kSndBThreadSetAffinity, {th, 5});
  EXPECT_EQ(set_priority.count(), 1u);
  EXPECT_EQ(SWord(raw + thread::kRawPriority), 2);
  EXPECT_EQ(SWord(raw + thread::kRawProcessor), 5);
  // From here both platform calls report failure, 0 for the priority and all ones for the
  // processor, and the record must keep 2 and 5.
  set_priority.Returns(0);
  set_processor.Returns(0xFFFFFFFFu);
  Call(addr::kSndBThreadSetPriority, {th, 3});
  Call(addr::kSndBThreadSetAffinity, {th, 4});
  EXPECT_EQ(SWord(raw + thread::kRawPriority), 2);
  EXPECT_EQ(SWord(raw + thread::kRawProcessor), 5);
  Call(addr::kSndBThreadStop, {th});
}

TEST_F(ThreadTest, NamesTheThreadThroughTheDebuggerException) {
  const uint32_t name = Alloc(32);
  LayString(name, "sndb worker");
  const uint32_t th = Create({}, true, name);
  WaitForLog(2);
  EXPECT_EQ(guest::GuestThreadName(worker_id_.load()), "sndb worker");
  Call(addr::kSndBThreadStop, {th});
  Fake& raise = FakeAt(guest::kRaiseGuestException);
  Call(addr::kSndBSetThreadName, {77, 0});
  EXPECT_EQ(raise.count(), 0u);
  Call(addr::kSndBSetThreadName, {77, name});
  ASSERT_EQ(raise.count(), 1u);
  EXPECT_EQ(raise.calls()[0].r3, thread::kNameException);
  EXPECT_EQ(raise.calls()[0].r5, 4u);
}

TEST_F(ThreadTest, FailedCreationReportsAndClears) {
  FakeAt(guest::kCreateGuestThread).Returns(0);
  EXPECT_EQ(Create({}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgThreadFailed}));
  FakeAt(guest::kCreateEventObject).Returns(0);
  EXPECT_EQ(CallR(addr::kSndBEventCreate, {Alloc(16), 16}), 0u);
  EXPECT_EQ(Messages().back(), addr::text::kMsgEventFailed);
}

class EventTest : public AudioBTest {};

TEST_F(EventTest, ASignalBeforeTheWaitReturnsAtOnceAndLeavesItReset) {
  const uint32_t area = Alloc(16) + 4;
  const uint32_t event = CallR(addr::kSndBEventCreate, {area, 12});
  ASSERT_EQ(event, area + 4);
  EXPECT_EQ(CallR(addr::kSndBEventSignal, {event}), 1u);
  Call(addr::kSndBEventWait, {event});
  EXPECT_EQ(CallR(guest::kWaitForObject, {Word(event), 0}), 258u);  // not signalled any more
  std::thread waiter = OnHostThread([&](PPCContext& c) { rex::CallGuest(c, base(), addr::kSndBEventWait, {event}); });
  // Works whether or not the waiter has reached its wait, since the event keeps a signal until a
  // wait takes it. The join comes before the destroy so that nobody is still waiting on the event.
  Call(addr::kSndBEventSignal, {event});
  waiter.join();
  Call(addr::kSndBEventDestroy, {event});
  EXPECT_EQ(Word(event), 0u);
}

}  // namespace
}  // namespace game::audio_b_base
