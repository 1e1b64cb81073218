// Request queues: the pool, the ring capacity and refill threshold, queueing with its limits and
// sequence numbers, and the service that starts, follows and retires requests on a recording source.
#include "players_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Exercises the request queues from creation to release against a recording source, so that no
// file is read. A test creates a queue over a real ring, pushes requests, sets the queue running
// and calls the service once per tick. Between ticks it changes the source state to play a read
// that runs, finishes or fails, then checks the request slots, the queue's counters and the
// recorded source calls. The source handle below is just a number to recognise in those calls, as
// the fakes never read through it.
constexpr uint32_t kSource = 0x4F000000u;

class RequestQueuesTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    FakeSource();
  }
  uint32_t NewQueue() {
    const uint32_t q = Run(addr::kSndACreateQueue, {NewRing(4096)});
    EXPECT_NE(q, 0u);
    Run(addr::kSndAQueueSetSource, {q, kSource});
    return q;
  }
  int32_t Push(uint32_t q, uint32_t name, int32_t start = 0, int32_t sectors = 3) {
    return RunS(addr::kSndAQueuePushLocked, {q, name, 0x10, uint32_t(start), uint32_t(sectors)});
  }
  // Puts a pushed queue in the running state, as a caller that starts queues would.
  void Running(uint32_t q) { rex::Store8(base(), q + request_queue::kState, request_queue::kRunning); }
  uint32_t Slot(uint32_t q, uint32_t i) { return q + request_queue::kRequests + i * request::kBytes; }
};

// The capacity is the free bytes plus the waiting ones, 10592 + 100000 = 110592, so a ring that
// already holds data is measured in full. Eight tenths of that is 88473.6, cut down to 88473.
TEST_F(RequestQueuesTest, AQueueMeasuresItsRingAndRefillsAtEightTenths) {
  const uint32_t ring = NewRing(110592, 100000);
  ASSERT_EQ(Query(ring, 0), 10592);
  const uint32_t q = Run(addr::kSndACreateQueue, {ring});
  ASSERT_EQ(q, addr::kRequestQueues);
  EXPECT_EQ(S32(q + request_queue::kRingBytes), 110592);
  EXPECT_EQ(S32(q + request_queue::kRefillBytes), 88473);
  EXPECT_EQ(U8(q + request_queue::kInUse), 1);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), 0);
}

TEST_F(RequestQueuesTest, The65thQueueAndANullRingAreRefusedWithAReport) {
  EXPECT_EQ(Run(addr::kSndACreateQueue, {0}), 0u);
  ASSERT_EQ(reports_.size(), 1u);
  const uint32_t ring = NewRing(2048);
  // One ring serves for all the queues, since creating a queue doesn't claim its ring.
  for (uint32_t i = 0; i < request_queue::kCount; ++i) ASSERT_EQ(Run(addr::kSndACreateQueue, {ring}), addr::kRequestQueues + i * request_queue::kBytes);
  EXPECT_EQ(Run(addr::kSndACreateQueue, {ring}), 0u);
  EXPECT_EQ(reports_.size(), 2u);
  // With every other slot taken, the next queue can only land in the slot released here.
  Run(addr::kSndAReleaseQueue, {addr::kRequestQueues + 5 * request_queue::kBytes});
  EXPECT_EQ(Run(addr::kSndACreateQueue, {ring}), addr::kRequestQueues + 5 * request_queue::kBytes);
}

TEST_F(RequestQueuesTest, SixteenRequestsFitTheSeventeenthIsRefusedSilently) {
  const uint32_t q = NewQueue();
  const uint32_t name = Text("music.wav");
  // The slots start zeroed, so the first number is 1. The sixteenth push fills the last slot and
  // takes the write index back to 0.
  for (int32_t i = 1; i <= 16; ++i) ASSERT_EQ(Push(q, name), i);
  reports_.clear();
  EXPECT_EQ(Push(q, name), -1);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(S32(q + request_queue::kQueued), 16);
  EXPECT_EQ(S32(q + request_queue::kWriteIndex), 0);
  // The request keeps the caller's pointer and the sum of the name's bytes.
  EXPECT_EQ(rex::Load32(base(), Slot(q, 0) + request::kName), name);
  uint32_t sum = 0;
  for (char c : std::string("music.wav")) sum += uint8_t(c);
  EXPECT_EQ(rex::Load32(base(), Slot(q, 0) + request::kNameSum), sum);
}

TEST_F(RequestQueuesTest, PushRefusesNullsWithAReportAndNumbersAfterTheLargestFromZero) {
  const uint32_t q = NewQueue();
  EXPECT_EQ(RunS(addr::kSndAQueuePushLocked, {0, Text("a"), 0, 0, 1}), -1);
  EXPECT_EQ(RunS(addr::kSndAQueuePushLocked, {q, 0, 0, 0, 1}), -1);
  EXPECT_EQ(reports_.size(), 2u);
  // The number after the largest int32 would overflow. It starts again from 0 instead, so a
  // sequence number stays distinct from the -1 of a refused push.
  rex::Store32(base(), Slot(q, 15) + request::kSequence, 0x7FFFFFFF);
  EXPECT_EQ(Push(q, Text("a")), 0);
  EXPECT_EQ(Push(q, Text("b")), 1);
}

TEST_F(RequestQueuesTest, AStoppedQueueTakesPushesButItsServiceDoesNothing) {
  const uint32_t q = NewQueue();
  Push(q, Text("a"));
  // The request is queued, but the service passes over a stopped queue and makes no source call.
  Run(addr::kSndAServeQueues);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kStopped);
  EXPECT_TRUE(source_calls_.empty());
  // A drained queue runs again on a push.
  rex::Store8(base(), q + request_queue::kState, request_queue::kDrained);
  Push(q, Text("b"));
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kRunning);
}

TEST_F(RequestQueuesTest, TheHeadRequestIsStartedFollowedAndRetired) {
  const uint32_t q = NewQueue();
  const uint32_t name = Text("track");
  Push(q, name, 7, 3);
  Running(q);
  Run(addr::kSndAServeQueues);
  const auto files = CallsTo(ac::kSndASourceSetFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].a, kSource);
  EXPECT_EQ(uint32_t(files[0].b), name);
  EXPECT_EQ(uint32_t(files[0].c), 0x10u);
  EXPECT_EQ(int32_t(files[0].d), 7);
  // The length is passed to the source in bytes, 3 sectors of 2048 or 6144, while the end below is
  // given in sectors.
  EXPECT_EQ(int64_t(files[0].e), 3 * 2048);
  EXPECT_EQ(int32_t(CallsTo(ac::kSndASourceSetEndLocked).at(0).b), 3);
  const auto fill = CallsTo(ac::kSndASourceSetFill).at(0);
  EXPECT_EQ(int32_t(fill.b), S32(q + request_queue::kRefillBytes));
  EXPECT_EQ(int32_t(fill.c), S32(q + request_queue::kRingBytes));
  EXPECT_EQ(CallsTo(ac::kSndASourceStart).size(), 1u);
  EXPECT_EQ(S32(Slot(q, 0) + request::kStatus), request::kReading);
  EXPECT_EQ(U8(q + request_queue::kSourceBusy), 1);

  // While the source runs, each tick copies its position into the request.
  source_state_ = 2, source_position_ = 2;
  Run(addr::kSndAServeQueues);
  EXPECT_EQ(S32(Slot(q, 0) + request::kEndPosition), 2);
  source_state_ = 3;
  Run(addr::kSndAServeQueues);
  // The fake source still answers position 2, so the 3 comes from the request's own sector count:
  // a finished read counts as complete.
  EXPECT_EQ(S32(Slot(q, 0) + request::kEndPosition), 3);
  EXPECT_EQ(S32(q + request_queue::kQueued), 0);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kDrained);
  EXPECT_EQ(CallsTo(ac::kSndASourceStart).size(), 1u);
}

// Retiring the head pushes it again as a new request, so it moves from slot 0 to slot 1 and gets
// sequence number 2.
TEST_F(RequestQueuesTest, WithRepeatARetiredRequestIsQueuedAndStartedAgainInTheSameTick) {
  const uint32_t q = NewQueue();
  Push(q, Text("loop"));
  Running(q);
  rex::Store8(base(), q + request_queue::kRepeat, 1);
  Run(addr::kSndAServeQueues);
  source_state_ = 3;
  Run(addr::kSndAServeQueues);
  EXPECT_EQ(CallsTo(ac::kSndASourceStart).size(), 2u);
  EXPECT_EQ(S32(q + request_queue::kQueued), 1);
  EXPECT_EQ(S32(q + request_queue::kReadIndex), 1);
  EXPECT_EQ(S32(Slot(q, 1) + request::kSequence), 2);
  // The source still answers 3 here, yet the restarted request is left reading: one service call
  // retires the head and starts the next, without checking that one as well.
  EXPECT_EQ(S32(Slot(q, 1) + request::kStatus), request::kReading);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kRunning);
}

TEST_F(RequestQueuesTest, ARequestWhoseNameChangedIsNeverStartedAndReportedEveryTick) {
  const uint32_t q = NewQueue();
  const uint32_t name = Text("abc");
  Push(q, name);
  Running(q);
  // Overwrites the text in place. The queue holds only the pointer and the byte sum taken at the
  // push, 97 + 98 + 99 = 294; the sum is now 295, so the mismatch shows when the request is about
  // to start.
  LayString(name, "abd");
  for (int tick = 0; tick < 3; ++tick) Run(addr::kSndAServeQueues);
  EXPECT_EQ(reports_.size(), 3u);
  EXPECT_TRUE(CallsTo(ac::kSndASourceStart).empty());
  // The request is neither dropped nor skipped. It stays waiting at the head, so every tick meets
  // the same mismatch and reports it again.
  EXPECT_EQ(S32(Slot(q, 0) + request::kStatus), request::kWaiting);
}

TEST_F(RequestQueuesTest, AFailedReadFailsTheQueueUntilItIsStopped) {
  const uint32_t q = NewQueue();
  Push(q, Text("x"));
  // A second request waits behind the first, to show that a failed queue doesn't move on to it.
  Push(q, Text("y"));
  Running(q);
  Run(addr::kSndAServeQueues);
  source_state_ = 4;
  Run(addr::kSndAServeQueues);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kFailed);
  Run(addr::kSndAServeQueues);
  EXPECT_EQ(CallsTo(ac::kSndASourceStart).size(), 1u);
  // Stopping waits for the source, discards both requests and resets the indexes, after which the
  // queue is stopped and no longer failed.
  Run(addr::kSndAStopQueue, {q});
  EXPECT_EQ(CallsTo(ac::kSndASourceStopWait).size(), 1u);
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {q}), request_queue::kStopped);
  EXPECT_EQ(S32(q + request_queue::kQueued), 0);
  EXPECT_EQ(S32(q + request_queue::kReadIndex), 0);
  EXPECT_EQ(U8(q + request_queue::kSourceBusy), 0);
}

TEST_F(RequestQueuesTest, NullQueuesAreReportedAndReleaseClearsTheRecord) {
  EXPECT_EQ(RunS(addr::kSndAGetQueueState, {0}), -1);
  Run(addr::kSndAStopQueue, {0});
  Run(addr::kSndAQueueReset, {0});
  EXPECT_EQ(reports_.size(), 3u);
  // Releasing a null queue is accepted silently, unlike the three calls above, so the report count
  // stays at 3.
  Run(addr::kSndAReleaseQueue, {0});
  EXPECT_EQ(reports_.size(), 3u);
  const uint32_t q = NewQueue();
  Push(q, Text("a"));
  Run(addr::kSndAReleaseQueue, {q});
  // The whole record is zeroed even with a request still queued. That includes the in-use flag,
  // which returns the slot to the pool.
  for (uint32_t i = 0; i < request_queue::kBytes; ++i) ASSERT_EQ(U8(q + i), 0) << i;
}

}  // namespace
}  // namespace game::audio_a_platform::testing
