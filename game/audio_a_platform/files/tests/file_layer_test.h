#pragma once
// The fixture of the file layer's tests: temporary game and user data folders behind the real file
// wrappers, the error sink's texts captured, and the layer started with its two real workers. The
// waits for a worker to begin or end return once it has, and the passes are run until a slot's job
// is collected: no time passes and nothing sleeps.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/file_records.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/testing/gate.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_platform::testing {

class FileLayerTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const std::string id = std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    game_ = std::filesystem::temp_directory_path() / ("corvane_sound_game_" + id);
    user_ = std::filesystem::temp_directory_path() / ("corvane_sound_user_" + id);
    std::filesystem::create_directories(game_ / "dir");
    std::filesystem::create_directories(user_);
    guest::files::SetGameDataRoot(game_);
    guest::files::SetUserDataRoot(user_);
    FakeAt(addr::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 400));
    });
    FakeAt(guest::kSleepMs).Does([this](PPCContext&, uint8_t* b) {
      for (int i = 0; i < 10'000'000 && !WorkersSettled(b); ++i) std::this_thread::yield();
    });
    if (start_layer_) {
      Run(addr::kSndAPlatformInitOnce);
      Run(addr::kSndASetBasePath, {0});
    }
  }
  void TearDown() override {
    gate_.Open();
    guest::files::SetIoHooks({});
    if (start_layer_) Run(addr::kSndAPlatformFinish);
    GuestTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(game_, ec);
    std::filesystem::remove_all(user_, ec);
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  std::string ReportText(FileReport r) { return rex::LoadString(base(), FileReportText(r)); }
  void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
  }
  std::string Bytes(uint32_t address, uint32_t n) {
    std::string s(n, '\0');
    rex::CopyFromGuest(base(), address, s.data(), n);
    return s;
  }
  uint32_t SlotWord(uint32_t slot, uint32_t field) { return rex::Load32(base(), slot + field); }
  // Runs the dispatch and completion passes until the slot has no job left.
  void Settle(uint32_t slot) {
    for (int i = 0; i < 10'000'000; ++i) {
      Run(addr::kSndAPlatDispatch);
      Run(addr::kSndAPlatService);
      if (SlotWord(slot, plat_file::kPendingKind) == job_kind::kNone) return;
      std::this_thread::yield();
    }
    ADD_FAILURE() << "the slot's job never finished";
  }
  uint32_t OpenRead(const std::string& name) { return Run(addr::kSndAPlatOpen, {Text(name), 0, 0}); }
  uint32_t OpenWrite(const std::string& name) { return Run(addr::kSndAPlatOpen, {Text(name), 0, 1}); }

  bool start_layer_ = true;
  std::filesystem::path game_, user_;
  rex::testing::Gate gate_;  // where a test holds a worker

 private:
  // Started when not stopping; ended when stopping.
  bool WorkersSettled(uint8_t* b) {
    for (const uint32_t area : {addr::kTitleWorkerArea, addr::kStorageWorkerArea}) {
      const uint32_t record = (area + 3) & ~3u;
      if (rex::AtomicWord32(b, record + plat_thread::kThread).Load() == 0) continue;
      if (rex::AtomicWord32(b, record + plat_thread::kStarted).Load() == 0) return false;
      if (rex::AtomicWord32(b, record + plat_thread::kStop).Load() == 0) continue;
      uint32_t code = 0;
      if (guest::GetGuestThreadExitCode(rex::AtomicWord32(b, record + plat_thread::kThread).Load(), &code) &&
          code == guest::kStillActive) {
        return false;
      }
    }
    return true;
  }

  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_platform::testing
