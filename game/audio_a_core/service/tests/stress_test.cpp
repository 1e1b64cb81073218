// Several host threads register and remove steps, report, take the group and global locks nested and
// contend for one test-and-set word, while the library threads tick and run those groups. Run it in
// the ThreadSanitizer build (CORVANE_TSAN) to check the library's shared words.
#include <atomic>
#include <regex>

#include "rex/atomic_word.h"
#include "service_test.h"

namespace game::audio_a_core::testing {
namespace {

constexpr uint32_t kStep = 0x8FFF0000u;       // the standing steps of groups 2, 4 and 6, 4 apart
constexpr uint32_t kPassingStep = 0x8FFF0100u;  // the steps the host threads add and remove
constexpr uint64_t kTickNs = 17'000'000;

class StressTest : public ServiceTest {};

TEST_F(StressTest, StepsReportsAndNestedLocksFromSeveralThreadsWhileLibraryThreadsTick) {
  constexpr int kThreads = 3, kRounds = 400;
  Call(addr::kSndARegistryInit);
  std::atomic<int> standing_runs{0};
  for (uint32_t g : {2u, 4u, 6u}) {
    FakeAt(kStep + 4 * g).Does([&](PPCContext& c, uint8_t* b) {
      rex::CallGuest(c, b, addr::kSndALock);
      rex::CallGuest(c, b, addr::kSndALock);
      rex::CallGuest(c, b, addr::kSndAUnlock);
      rex::CallGuest(c, b, addr::kSndAUnlock);
      ++standing_runs;
      c.r3 = 1;
    });
    Call(addr::kSndARegisterStep, {g, kStep + 4 * g, 0, 0});
  }
  FakeAt(kPassingStep).Returns(0);
  const uint32_t format = Text("thread %d round %d"), word = Alloc(8), counter = word + 4;
  ASSERT_EQ(Run(addr::kSndAStartThreads, {2, 0}), 1u);

  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(OnHostThread([&, t](PPCContext& c) {
      // The rounds begin once the library threads tick, so they run beside them however the host
      // schedules the threads.
      while (standing_runs.load() == 0) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        const uint32_t group = 2 + 2 * uint32_t((t + i) % 3);
        const int32_t slot = int32_t(rex::CallGuest(c, base(), addr::kSndARegisterStep, {group, kPassingStep, 0, 0}));
        // The order the library keeps: a group lock before the global lock.
        rex::CallGuest(c, base(), addr::kSndAGroupLock, {group});
        rex::CallGuest(c, base(), addr::kSndALock);
        rex::CallGuest(c, base(), addr::kSndALock);
        rex::CallGuest(c, base(), addr::kSndAReportNoticeF, {format, uint32_t(t), uint32_t(i)});
        rex::CallGuest(c, base(), addr::kSndAUnlock);
        rex::CallGuest(c, base(), addr::kSndAUnlock);
        rex::CallGuest(c, base(), addr::kSndAGroupUnlock, {group});
        while (rex::CallGuest(c, base(), addr::kSndATestAndSet, {word}) != 1) std::this_thread::yield();
        rex::Store32(base(), counter, rex::Load32(base(), counter) + 1);
        rex::AtomicWord32(base(), word).Store(0);
        if (slot >= 0) rex::CallGuest(c, base(), addr::kSndAUnregisterStep, {group, uint32_t(slot)});
      }
      ++done;
    }));
  }
  while (done < kThreads) {
    AdvanceClock(kTickNs);
    std::this_thread::yield();
  }
  for (auto& th : threads) th.join();

  std::atomic<bool> stopped{false};
  std::thread stopper = OnHostThread([&](PPCContext& c) {
    EXPECT_EQ(rex::CallGuest(c, base(), addr::kSndAStopThreads), 1u);
    stopped = true;
  });
  while (!stopped) {
    AdvanceClock(kTickNs);
    std::this_thread::yield();
  }
  stopper.join();

  EXPECT_EQ(rex::Load32(base(), counter), uint32_t(kThreads * kRounds)) << "the test-and-set word kept them apart";
  EXPECT_GT(standing_runs.load(), 0);
  const std::vector<std::string> texts = TakeSink();
  EXPECT_EQ(texts.size(), size_t(kThreads * kRounds));
  const std::regex pattern("thread [0-2] round [0-9]+");
  for (const std::string& text : texts) ASSERT_TRUE(std::regex_match(text, pattern)) << text;
  for (uint32_t g : {2u, 4u, 6u}) {
    for (uint32_t s = 1; s < 6; ++s) {
      EXPECT_EQ(rex::Load32(base(), addr::kSteps + (g * 6 + s) * 12), 0u) << "every passing step was removed";
    }
  }
}

}  // namespace
}  // namespace game::audio_a_core::testing
