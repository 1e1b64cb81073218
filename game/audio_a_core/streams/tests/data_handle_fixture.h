#pragma once
// Data handles over the real file layer: a temporary game data folder behind the platform file
// device, which is the file module's default device. Scenarios run on a host thread of their own
// while the test's thread moves the fake clock, so every tick wait and worker poll ends.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "streams_test.h"

namespace game::audio_a_core::testing {

class DataHandleFixture : public StreamsTest {
 protected:
  static constexpr uint64_t kTickNs = 17'000'000;

  void SetUp() override {
    StreamsTest::SetUp();
    const std::string id = std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    game_ = std::filesystem::temp_directory_path() / ("corvane_handles_game_" + id);
    user_ = std::filesystem::temp_directory_path() / ("corvane_handles_user_" + id);
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(user_);
    guest::files::SetGameDataRoot(game_);
    guest::files::SetUserDataRoot(user_);
    // The players' service is not linked: a wait's service step serves nothing.
    FakeAt(addr::kSndAServiceStep);
    // Sleeps are on the fake clock, except a file worker's start, which is waited for until it has
    // begun: that needs the thread to run, not time to pass.
    FakeAt(guest::kSleepMs).Does([](PPCContext& c, uint8_t* b) {
      if (!WorkersStarted(b)) {
        for (int i = 0; i < 10'000'000 && !WorkersStarted(b); ++i) std::this_thread::yield();
        return;
      }
      rex::thread::Sleep(uint64_t(uint32_t(c.r3)) * 1000);
    });
    Drive([this](PPCContext& c) {
      Guest(c, addr::kSndARegistryInit);  // as the library's start does
      Guest(c, ap::kSndAPlatformInitOnce);
      Guest(c, ap::kSndASetBasePath, {0});
      Guest(c, ap::kSndAFileTablesInit);
      Guest(c, ap::kSndAFileModuleStart);
      Guest(c, ap::kSndAFileAddDevice, {Text("platform"), ap::kSndAPlatformDeviceDescriptor});
      Guest(c, ap::kSndAFileSetDefaultDevice, {Text("platform")});
    });
  }
  void TearDown() override {
    Drive([this](PPCContext& c) {
      Guest(c, addr::kSndAHandleDestroyAll);
      Guest(c, ap::kSndAFileModuleStop);
      Guest(c, ap::kSndAFileTablesFinish);
      Guest(c, ap::kSndAPlatformFinish);
      Guest(c, addr::kSndARegistryFinish);
    });
    StreamsTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(game_, ec);
    std::filesystem::remove_all(user_, ec);
  }

  // Runs the body on a host thread while this thread moves the fake clock a tick whenever a thread
  // sleeps on it. The body's last act is a sleep of its own, so the clock moves once it is done.
  void Drive(std::function<void(PPCContext&)> body) {
    std::atomic<bool> done{false}, ended{false};
    std::thread t = OnHostThread([&](PPCContext& c) {
      body(c);
      done = true;
      rex::thread::Sleep(1000);
      ended = true;
    });
    for (;;) {
      rex::thread::WaitForFakeSleepers(1);
      if (done) break;
      AdvanceClock(kTickNs);
    }
    while (!ended) {
      AdvanceClock(kTickNs);
      std::this_thread::yield();
    }
    t.join();
  }
  uint32_t Guest(PPCContext& c, uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(c, base(), address, args));
  }
  int32_t GuestS(PPCContext& c, uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return int32_t(Guest(c, address, args));
  }
  // Polls the handle's state (each poll runs a service pass) until the read has ended.
  int32_t WaitRead(PPCContext& c, uint32_t h) {
    int32_t state = 2;
    for (int i = 0; i < 50'000'000 && state == 2; ++i) {
      state = GuestS(c, addr::kSndAGetHandleState, {h});
      if (state == 2) std::this_thread::yield();
    }
    return state;
  }

  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(game_ / name, std::ios::binary) << content;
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
  // Whether the first bytes of the guest range equal the file, as cmp sees them.
  bool SameAsFile(uint32_t address, uint32_t n, const std::string& name) {
    const std::filesystem::path dump = user_ / "dump.bin";
    std::ofstream(dump, std::ios::binary) << Bytes(address, n);
    const std::string command = "cmp -s -n " + std::to_string(n) + " '" + dump.string() + "' '" + (game_ / name).string() + "'";
    return std::system(command.c_str()) == 0;
  }

  std::filesystem::path game_, user_;

 private:
  // Every file worker that exists has begun, and every one told to stop has ended.
  static bool WorkersStarted(uint8_t* b) {
    for (const uint32_t area : {ap::kTitleWorkerArea, ap::kStorageWorkerArea}) {
      const uint32_t record = (area + 3) & ~3u;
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
};

}  // namespace game::audio_a_core::testing
