/*
 * Runs the guest's request server, its queue and its event idle and wake functions, mostly against
 * a fake step that logs its runs and answers from a script per element. Unthreaded tests step or
 * kick the server on the test's own thread and compare the order of runs exactly. Threaded tests
 * share the log with the server's thread, so one mutex guards it, and a condition variable or a
 * gate tells the test how far that thread has got. Elements get their script before they are
 * submitted.
 */
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/testing/gate.h"

namespace game::audio_b_files {
namespace {

constexpr uint32_t kStep = addr::kTestHooks + 0x10;

// Each element's step answers its own script of results (2 once the script has run out) and records
// the element's argument, so a test reads the order in which the server ran them.
class ServerTest : public audio_b_base::AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    // Thread start-up and stop poll with sleeps; they yield instead, the tests wait on signals.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    FakeAt(kStep).Does([this](PPCContext& c, uint8_t*) {
      // r3 brings the argument in and takes the result out, so the id is saved first.
      const uint32_t id = uint32_t(c.r3);
      // The gate comes before the mutex: a step held here with the mutex taken would block Order()
      // and the other users of the log.
      if (gate_step_ && id == gated_id_) gate_.Pass();
      std::lock_guard lock(mutex_);
      order_.push_back(id);
      auto& script = scripts_[id];
      c.r3 = script.empty() ? 2 : script.front();
      if (!script.empty()) script.erase(script.begin());
      // Any result but 0 or 1 drops the element, so this counts completed elements, not runs.
      if (c.r3 != 0 && c.r3 != 1) ++finished_[id];
      cv_.notify_all();
    });
  }
  uint32_t Config(uint32_t mode) {
    const uint32_t config = Alloc(server::kConfigSize);
    const uint32_t area_size = audio_b_base::thread::kWorkAreaSize + 8;
    LayWords(config, {mode, 0, 0, 0, 0, 0, Alloc(area_size), area_size, 0});
    return config;
  }
  uint32_t Create(uint32_t mode) { return CallR(addr::kSndBServerCreate, {Alloc(server::kSize), Config(mode)}); }
  // The script is stored under the mutex because a threaded server may already be running other
  // elements.
  uint32_t Element(uint32_t id, int32_t priority, std::vector<uint32_t> script = {}) {
    const uint32_t element = Alloc(server::kElementSize);
    rex::FillGuest(base(), element, 0xEE, server::kElementSize);
    Call(addr::kSndBQueueElementInit, {element, uint32_t(priority), kStep, id});
    std::lock_guard lock(mutex_);
    scripts_[id] = std::move(script);
    return element;
  }
  std::vector<uint32_t> Order() {
    std::lock_guard lock(mutex_);
    return order_;
  }
  // Steps an unthreaded server until its queue is empty.
  void Drain(uint32_t server) {
    // Step answers 1 while there is work; the limit keeps an element that never finishes from
    // hanging the test.
    for (int i = 0; i < 1000 && CallR(addr::kSndBServerStep, {server}) == 1; ++i) {
    }
  }

  // Guards scripts_, finished_ and order_, which the step changes on the server's thread.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<uint32_t, std::vector<uint32_t>> scripts_;
  std::map<uint32_t, int> finished_;
  std::vector<uint32_t> order_;
  rex::testing::Gate gate_;
  // The step reads this and gated_id_ without the mutex, so they are set before the first submit.
  bool gate_step_ = false;
  uint32_t gated_id_ = 0;
};

TEST_F(ServerTest, ElementInitSetsEveryField) {
  const uint32_t e = Element(7, -3);
  EXPECT_EQ(Word(e + server::kEStep), kStep);
  EXPECT_EQ(Word(e + server::kEArgument), 7u);
  EXPECT_EQ(Word(e + server::kENext), 0u);
  EXPECT_EQ(SWord(e + server::kEPriority), -3);
  EXPECT_EQ(Word(e + server::kEOwner), e);
  EXPECT_EQ(Word(e + 20), 0u);
}

TEST_F(ServerTest, SchedulingTable) {
  // An element runs once more than its script is long if the script holds only 0 and 1, because
  // the fake then answers 2. In the first row {0, 0} gives 1, 1, 1 before 2 gets its turn.
  const struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> elements;  // priority and script, by id 1..
    std::vector<uint32_t> order;
  } cases[] = {
      {"ties run front first; 0 keeps its place ahead of younger equals",
       {{0, {0, 0}}, {0, {}}},
       {1, 1, 1, 2}},
      {"signed priority: 0 before -1", {{-1, {}}, {0, {}}}, {2, 1}},
      {"higher priority first, then submission order", {{1, {}}, {5, {}}, {1, {}}, {5, {}}}, {2, 4, 1, 3}},
      {"1 runs the element again at once", {{0, {1, 1}}, {0, {}}}, {1, 1, 1, 2}},
      {"results 2, 3 and negatives drop", {{3, {3}}, {2, {0xFFFFFFFFu}}, {1, {0x80000000u}}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order_.clear();
    const uint32_t server = Create(server::kModeUnthreaded);
    ASSERT_NE(server, 0u);
    for (uint32_t id = 1; id <= c.elements.size(); ++id) {
      Call(addr::kSndBServerSubmit, {server, Element(id, c.elements[id - 1].first, c.elements[id - 1].second)});
    }
    Drain(server);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(CallR(addr::kSndBServerStep, {server}), 0u);
    Call(addr::kSndBServerDestroy, {server});
  }
}

TEST_F(ServerTest, TheHeldLinkComesFirstAndAnOccupiedSlotSendsTheNextToTheFront) {
  const uint32_t server = Create(server::kModeUnthreaded);
  const uint32_t queue = Word(server + server::kQueuePtr);
  const uint32_t a = Element(1, 0), b = Element(2, 0), c = Element(3, 9);
  // The queue chains elements through a link inside them, so its functions take and answer element
  // + kLinkOffset, not the element's address.
  Call(addr::kSndBRequestQueuePut, {queue, a + server::kLinkOffset});
  EXPECT_EQ(CallR(addr::kSndBRequestQueueTake, {queue}), a + server::kLinkOffset);
  Call(addr::kSndBRequestQueuePut, {queue, c + server::kLinkOffset});
  // With 1 as the last argument the link goes to the single held slot, which take looks at before
  // the list, whatever the priorities.
  Call(addr::kSndBRequestQueueReturn, {queue, a + server::kLinkOffset, 1});
  EXPECT_EQ(CallR(addr::kSndBRequestQueueTake, {queue}), a + server::kLinkOffset) << "held, ahead of priority 9";
  EXPECT_EQ(CallR(addr::kSndBRequestQueueTake, {queue}), c + server::kLinkOffset);
  EXPECT_EQ(CallR(addr::kSndBRequestQueueTake, {queue}), 0u);

  Call(addr::kSndBRequestQueuePut, {queue, a + server::kLinkOffset});
  Call(addr::kSndBRequestQueuePut, {queue, c + server::kLinkOffset});
  EXPECT_EQ(CallR(addr::kSndBRequestQueueTake, {queue}), c + server::kLinkOffset);
  Call(addr::kSndBRequestQueueReturn, {queue, c + server::kLinkOffset, 1});
  // The slot already holds c, so b goes to the front of the list instead; the takes below then
  // answer c, b, a.
  Call(addr::kSndBRequestQueueReturn, {queue, b + server::kLinkOffset, 1});
  EXPECT_EQ(Word(queue + server::kQHeld), c + server::kLinkOffset);
  // Held first, then the list: b went to its front ahead of a (equal priority).
  std::vector<uint32_t> taken;
  while (const uint32_t link = CallR(addr::kSndBRequestQueueTake, {queue})) taken.push_back(link - server::kLinkOffset);
  EXPECT_EQ(taken, (std::vector<uint32_t>{c, b, a}));
  for (uint32_t e : {a, b, c}) EXPECT_EQ(Word(e + server::kENext), 0u) << "taken links leave with their next word clear";
  // An append after a take walks to the end (the last word was dropped).
  Call(addr::kSndBRequestQueuePut, {queue, a + server::kLinkOffset});
  Call(addr::kSndBRequestQueuePut, {queue, b + server::kLinkOffset});
  EXPECT_EQ(Word(queue + server::kQFirst), a + server::kLinkOffset);
  EXPECT_EQ(Word(a + server::kENext), b + server::kLinkOffset);
  Call(addr::kSndBServerDestroy, {server});
}

TEST_F(ServerTest, UnthreadedServerBuildsOnlyTheQueueAndKicksStepInline) {
  Fake& priority = FakeAt(audio_b_base::addr::kSndBThreadSetPriority);
  Fake& affinity = FakeAt(audio_b_base::addr::kSndBThreadSetAffinity);
  Fake& signal = FakeAt(audio_b_base::addr::kSndBEventSignal);
  const uint32_t server = Create(server::kModeUnthreaded);
  EXPECT_EQ(Word(server + server::kQueuePtr), server);
  EXPECT_NE(Word(server + server::kQLock), 0u);
  EXPECT_EQ(Word(server + server::kEvent), 0u);
  EXPECT_EQ(Word(server + server::kThread), 0u);
  Call(addr::kSndBServerSetPriority, {server, 2});
  Call(addr::kSndBServerSetProcessor, {server, 5});
  // The script {0} gives two runs: the first kick keeps the element queued, the second gets 2 and
  // drops it, the third finds nothing.
  Call(addr::kSndBServerSubmit, {server, Element(1, 0, {0})});
  Call(addr::kSndBServerKick, {server});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1}));
  Call(addr::kSndBServerKick, {server});
  Call(addr::kSndBServerKick, {server});  // empty queue: nothing runs
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(priority.count() + affinity.count() + signal.count(), 0u);
  Call(addr::kSndBServerDestroy, {server});
  for (uint32_t i = 0; i < server::kSize; i += 4) EXPECT_EQ(Word(server + i), 0u);
}

TEST_F(ServerTest, FailedPartsTearDownWhatWasBuilt) {
  FakeAt(guest::kCreateGuestThread).Returns(0);
  const uint32_t area = Alloc(server::kSize);
  EXPECT_EQ(CallR(addr::kSndBServerCreate, {area, Config(server::kModeThreaded)}), 0u);
  for (uint32_t i = 0; i < server::kSize; i += 4) EXPECT_EQ(Word(area + i), 0u);
  FakeAt(guest::kCreateEventObject).Returns(0);
  // Thread creation still fails here, yet the event's message is the one that follows: the event
  // is made first, and its failure ends the create before a thread is tried.
  EXPECT_EQ(CallR(addr::kSndBServerCreate, {area, Config(server::kModeThreaded)}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{audio_b_base::addr::text::kMsgThreadFailed,
                                                audio_b_base::addr::text::kMsgEventFailed}));
}

TEST_F(ServerTest, ThreadedServerWakesForEachSubmitAndRunsEverything) {
  const uint32_t server = Create(server::kModeThreaded);
  ASSERT_NE(server, 0u);
  EXPECT_NE(Word(server + server::kEvent), 0u);
  EXPECT_NE(Word(server + server::kThread), 0u);
  for (uint32_t round = 0; round < 3; ++round) {
    const uint32_t id = 10 + round;
    Call(addr::kSndBServerSubmit, {server, Element(id, 0, {1, 0, 1})});
    std::unique_lock lock(mutex_);
    // The predicate is checked under the mutex before the first sleep, so a step that finished
    // already is not missed. Waiting for each round lets the queue run empty before the next
    // submit.
    cv_.wait(lock, [&] { return finished_[id] == 1; });
  }
  EXPECT_EQ(Order(), (std::vector<uint32_t>{10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12}));
  Call(addr::kSndBServerDestroy, {server});
  EXPECT_EQ(Word(server + server::kThread), 0u);
}

// The workers' idle and wake: a wake finds the worker awake and leaves the platform event alone; a
// worker that found no wake sleeps on the event and the next wake sets it.
TEST_F(ServerTest, AWakeSetsTheEventOnlyForASleepingWorker) {
  std::atomic<int> signals{0};
  // The fake counts the call and then sets the platform event itself, whose handle is the first
  // word of the event block; without that the sleeping worker would not wake.
  FakeAt(audio_b_base::addr::kSndBEventSignal).Does([&](PPCContext& c, uint8_t* b) {
    ++signals;
    c.r3 = rex::CallGuest(c, b, guest::kSetEventObject, {rex::Load32(b, uint32_t(c.r3))});
  });
  const uint32_t event =
      CallR(audio_b_base::addr::kSndBEventCreate, {Alloc(server::kEventAreaSize) + 4, server::kEventAreaSize});
  ASSERT_NE(event, 0u);
  EXPECT_EQ(CallR(addr::kSndBEventWakeFn, {event}), 1u);
  Call(addr::kSndBEventIdleFn, {event});  // takes the wake at once
  EXPECT_EQ(signals.load(), 0);
  EXPECT_EQ(Word(event + server::kEventPending), 0u);
  for (int round = 1; round <= 3; ++round) {
    std::thread worker = OnHostThread([&](PPCContext& c) { rex::CallGuest(c, base(), addr::kSndBEventIdleFn, {event}); });
    while (rex::AtomicWord32(base(), event + server::kEventSleeping).Load() == 0) std::this_thread::yield();
    // The loop above waits for the sleeping mark, so this wake must take the path that sets the
    // event.
    EXPECT_EQ(CallR(addr::kSndBEventWakeFn, {event}), 1u);
    worker.join();
    EXPECT_EQ(signals.load(), round);
    EXPECT_EQ(Word(event + server::kEventSleeping), 0u);
    EXPECT_EQ(Word(event + server::kEventPending), 0u) << "the wake was taken";
    EXPECT_EQ(CallR(guest::kWaitForObject, {Word(event), 0}), 258u) << "and the event reset";
  }
  Call(audio_b_base::addr::kSndBEventDestroy, {event});
}

// Whether the worker watches or sleeps when a wake comes, it sees every wake: a lost one would leave
// it idle for ever.
TEST_F(ServerTest, NoWakeIsLostWhileTheWorkerGoesIdle) {
  const uint32_t event =
      CallR(audio_b_base::addr::kSndBEventCreate, {Alloc(server::kEventAreaSize), server::kEventAreaSize});
  ASSERT_NE(event, 0u);
  constexpr int kRounds = 3000;
  std::atomic<int> posted{0}, seen{0};
  std::thread worker = OnHostThread([&](PPCContext& c) {
    while (seen.load() < kRounds) {
      rex::CallGuest(c, base(), addr::kSndBEventIdleFn, {event});
      seen.store(posted.load());
    }
  });
  for (int i = 1; i <= kRounds; ++i) {
    // The number is stored before the wake. The other way round, the worker could return from
    // idle, read the old number and go idle again with no wake left to come.
    posted.store(i);
    Call(addr::kSndBEventWakeFn, {event});
    // Three rounds in four post without waiting, so wakes may merge into one; the fourth waits
    // until the worker has caught up. 3000 is a multiple of 4, so the last round waits too.
    if (i % 4 == 0) {
      while (seen.load() < i) std::this_thread::yield();
    }
  }
  worker.join();
  EXPECT_EQ(seen.load(), kRounds);
  Call(audio_b_base::addr::kSndBEventDestroy, {event});
}

TEST_F(ServerTest, DestroyWithElementsQueuedStopsAfterTheRunningStep) {
  const uint32_t server = Create(server::kModeThreaded);
  gate_.Close();
  gate_step_ = true;
  gated_id_ = 1;
  // The stop's poll opens the gate: by then the stop flag is set, so the worker ends after this step.
  FakeAt(guest::kSleepMs).Does([this](PPCContext&, uint8_t*) {
    gate_.Open();
    std::this_thread::yield();
  });
  // The script {0} would run element 1 a second time if the server went on, and 2 and 3 are still
  // queued, so a single entry in the log shows that it stopped.
  for (uint32_t id = 1; id <= 3; ++id) Call(addr::kSndBServerSubmit, {server, Element(id, 0, {0})});
  // Destroy may start only once the worker is inside the gated step; earlier, the stop could come
  // before any element ran.
  gate_.WaitArrived(1);
  Call(addr::kSndBServerDestroy, {server});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1}));
  for (uint32_t i = 0; i < server::kSize; i += 4) EXPECT_EQ(Word(server + i), 0u);
}

// Four submitters on one threaded server: every element runs to its end exactly once.
TEST_F(ServerTest, ConcurrentSubmittersEachElementFinishesOnce) {
  const uint32_t server = Create(server::kModeThreaded);
  constexpr uint32_t kPerThread = 25;
  std::vector<uint32_t> elements;
  // The priorities spread over -1, 0 and 1: ids 1, 2, 3 get 0, 1, -1. Three scripted results and
  // the final 2 make four steps each.
  for (uint32_t id = 1; id <= 4 * kPerThread; ++id) elements.push_back(Element(id, int32_t(id % 3) - 1, {0, 1, 0}));
  std::vector<std::thread> submitters;
  for (uint32_t t = 0; t < 4; ++t) {
    submitters.push_back(OnHostThread([&, t](PPCContext& c) {
      for (uint32_t i = 0; i < kPerThread; ++i) {
        rex::CallGuest(c, base(), addr::kSndBServerSubmit, {server, elements[t * kPerThread + i]});
      }
    }));
  }
  for (auto& s : submitters) s.join();
  {
    std::unique_lock lock(mutex_);
    // Counting the map's entries works because only a finished element adds one; a lookup with []
    // in this predicate would add empty ones.
    cv_.wait(lock, [&] { return finished_.size() == elements.size(); });
  }
  Call(addr::kSndBServerDestroy, {server});
  std::map<uint32_t, int> steps;
  for (uint32_t id : Order()) ++steps[id];
  for (uint32_t id = 1; id <= elements.size(); ++id) {
    EXPECT_EQ(finished_[id], 1) << id;
    EXPECT_EQ(steps[id], 4) << id;
  }
}

TEST_F(ServerTest, AtomicExchangeAnswersThePreviousWord) {
  const uint32_t word = Alloc(4);
  EXPECT_EQ(CallR(addr::kSndBAtomicExchange, {word, 1}), 0u);
  // Storing the value already there still answers 1, the old word, and not whether something
  // changed.
  EXPECT_EQ(CallR(addr::kSndBAtomicExchange, {word, 1}), 1u);
  EXPECT_EQ(Word(word), 1u);
  EXPECT_EQ(CallR(addr::kSndBAtomicExchange, {word, 0}), 1u);
  EXPECT_EQ(Word(word), 0u);
}

}  // namespace
}  // namespace game::audio_b_files
