#pragma once
// The fixture of the players' and the library frame's tests: the library started as the resource
// manager starts it (SndAInit), and every report that reaches the platform error sink captured.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/queue_records.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {

// The file workers and the library threads, for tests that run them on their own threads.
inline constexpr uint64_t kTickNs = 17'000'000;
inline constexpr uint32_t kWorkerAreas[] = {ap::kTitleWorkerArea, ap::kStorageWorkerArea};

inline uint32_t WorkerRecord(uint32_t area) { return (area + 3) & ~3u; }

// Every file worker that exists has begun, and every one told to stop has ended.
inline bool WorkersStarted(uint8_t* b) {
  for (const uint32_t area : kWorkerAreas) {
    const uint32_t record = WorkerRecord(area);
    const uint32_t thread = rex::AtomicWord32(b, record + audio_a_platform::plat_thread::kThread).Load();
    if (thread == 0) continue;
    if (rex::AtomicWord32(b, record + audio_a_platform::plat_thread::kStarted).Load() == 0) return false;
    uint32_t code = 0;
    if (rex::AtomicWord32(b, record + audio_a_platform::plat_thread::kStop).Load() != 0 && guest::GetGuestThreadExitCode(thread, &code) &&
        code == guest::kStillActive) {
      return false;
    }
  }
  return true;
}

// No file worker has a request waiting or running.
inline bool WorkersIdle(uint8_t* b) {
  for (const uint32_t area : kWorkerAreas) {
    const uint32_t record = WorkerRecord(area);
    if (rex::AtomicWord32(b, record + audio_a_platform::plat_thread::kThread).Load() != 0 &&
        rex::AtomicWord32(b, record + audio_a_platform::plat_thread::kPending).Load() != 0) {
      return false;
    }
  }
  return true;
}

// Both library threads sleep until the clock moves again, and the file workers have done what was
// asked of them: nothing moves until the clock does.
inline void WaitForIdleLibrary(uint8_t* b) {
  rex::thread::WaitForFakeSleepers(2);
  while (!WorkersIdle(b)) std::this_thread::yield();
}

// The game's frames in lock step with the library. While the game is in its frames the clock moves
// only at a frame's end: the game waits there while the clock moves one tick, the library threads
// run that tick and sleep again, and the file workers finish what the tick asked of them. Every
// frame so sees exactly one more tick, however the host schedules the threads. Outside the frames
// (the starts and the shutdown) the clock moves freely.
class FrameClock {
 public:
  // The game's thread, with the library threads running: the frames begin once the library is idle.
  void Begin(uint8_t* b) {
    {
      std::lock_guard lock(mutex_);
      in_frames_ = true;
    }
    WaitForIdleLibrary(b);
  }
  // The game's thread: ends a frame and waits until the next tick has run.
  void EndFrame() {
    std::unique_lock lock(mutex_);
    at_frame_end_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !at_frame_end_; });
  }
  void End() {
    std::lock_guard lock(mutex_);
    in_frames_ = false;
    changed_.notify_all();
  }

  // The test's thread: moves the clock a tick, freely outside the frames, else at the game's next
  // frame end; `settled` then runs, with the library idle, before the game's next frame.
  void Step(uint8_t* b, const std::function<void()>& settled = {}) {
    std::unique_lock lock(mutex_);
    if (!in_frames_) {
      rex::chrono::Clock::AdvanceFake(kTickNs);
      lock.unlock();
      std::this_thread::yield();
      return;
    }
    changed_.wait(lock, [&] { return at_frame_end_ || !in_frames_; });
    if (!at_frame_end_) return;
    lock.unlock();
    WaitForIdleLibrary(b);
    rex::chrono::Clock::AdvanceFake(kTickNs);
    WaitForIdleLibrary(b);
    if (settled) settled();
    lock.lock();
    at_frame_end_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool in_frames_ = false, at_frame_end_ = false;
};

class LibraryTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(ap::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
    if (start_library_) Run(addr::kSndAInit);
  }
  void TearDown() override {
    if (start_library_) {
      while (rex::Load32(base(), addr::kInitCount) != 0) Run(addr::kSndAFinish);
    }
    GuestTest::TearDown();
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  uint32_t Text(std::string_view s) {
    const uint32_t a = Alloc(uint32_t(s.size() + 1));
    LayString(a, s);
    return a;
  }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  // A work area of `size` bytes starting `offset` bytes past a 64-byte boundary.
  uint32_t Area(uint32_t size, uint32_t offset = 0) { return Alloc(size + 64, 64) + offset; }
  uint32_t NewPlayer(int32_t channels = 2, uint32_t size = 143844) {
    return Run(addr::kSndACreatePlayer, {uint32_t(channels), Area(size), size});
  }
  void Prefetch(uint32_t player, float seconds, int32_t channels, int32_t rate) {
    ctx.f1 = double(seconds);
    Run(addr::kSndASetPlayerPrefetch, {player, 0, uint32_t(channels), uint32_t(rate)});
  }
  int32_t S32(uint32_t a) { return int32_t(rex::Load32(base(), a)); }
  int16_t S16(uint32_t a) { return int16_t(rex::Load16(base(), a)); }
  uint8_t U8(uint32_t a) { return rex::Load8(base(), a); }
  // Whether every byte of the range is zero.
  bool Cleared(uint32_t address, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
      if (U8(address + i) != 0) return false;
    }
    return true;
  }

  bool start_library_ = true;

 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_core::testing
