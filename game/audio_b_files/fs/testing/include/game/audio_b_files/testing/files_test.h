#pragma once
// The fixture of the file system's and loaders' tests: the base started with a recording notifier,
// sleeps that yield instead, a temporary game data folder, and helpers that start the file system,
// create loaders and poll them.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/files.h"
#include "guest/imports.h"

namespace game::audio_b_files::testing {

class FilesTest : public audio_b_base::AudioBTest {
 protected:
  using Config = std::array<int32_t, 9>;
  static constexpr Config kGameConfig = {0, 16, 16, 2, 16, 0, 16, 16, 256};
  static constexpr Config kKickedConfig = {1, 16, 16, 2, 16, 0, 16, 16, 256};

  void SetUp() override {
    AudioBTest::SetUp();
    // Waits for threads and loads poll with sleeps; they yield instead.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    root_ = std::filesystem::temp_directory_path() /
            ("corvane_sndb_fs_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "game");
    std::filesystem::create_directories(root_ / "user");
    guest::files::SetGameDataRoot(root_ / "game");
    guest::files::SetUserDataRoot(root_ / "user");
  }
  void TearDown() override {
    if (Word(addr::kFsStarted) != 0) Call(addr::kSndBFsFinish);
    AudioBTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  // The texts of the notices so far (a code report's text is its message with the code's text).
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& s : SeenNotices()) out.push_back(s.text);
    return out;
  }
  bool Saw(const std::string& part) {
    for (const auto& t : Texts()) {
      if (t.find(part) != std::string::npos) return true;
    }
    return false;
  }

  uint32_t LayConfig(const Config& c) {
    const uint32_t at = Alloc(fs_config::kSize);
    for (uint32_t i = 0; i < 9; ++i) rex::Store32(base(), at + 4 * i, uint32_t(c[i]));
    return at;
  }
  int32_t WorkSize(const Config& c) {
    const uint32_t out = Alloc(4);
    const int32_t r = int32_t(CallR(addr::kSndBFsWorkSize, {LayConfig(c), out}));
    return r != 0 ? r : int32_t(Word(out));
  }
  // Starts the file system in an area of the size it asks for (64 bytes when it refuses to size it);
  // returns SndBFsInit's result.
  int32_t StartFs(const Config& c) {
    const uint32_t config = LayConfig(c);
    const int32_t asked = WorkSize(c);
    const uint32_t size = asked < 0 ? 64 : uint32_t(asked);
    return int32_t(CallR(addr::kSndBFsInit, {config, Alloc(size + 8), size}));
  }

  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  void HostWrite(const std::filesystem::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string HostRead(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Seeded bytes, the same for the same size and seed.
  static std::string Bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
  }
  std::string GuestBytes(uint32_t at, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(rex::Load8(base(), at + uint32_t(i)));
    return s;
  }

  uint32_t NewLoader() {
    const uint32_t out = Alloc(4);
    EXPECT_EQ(CallR(addr::kSndBLoaderCreateUser, {out}), 0u);
    return Word(out);
  }
  int32_t Status(uint32_t loader) {
    const uint32_t out = Alloc(4);
    Call(addr::kSndBLoaderGetStatus, {loader, out});
    return int32_t(Word(out));
  }
  int32_t LoaderResult(uint32_t loader) {
    const uint32_t out = Alloc(4);
    Call(addr::kSndBLoaderGetResult, {loader, out});
    return int32_t(Word(out));
  }
  // Kicks unthreaded servers until the loader leaves status 1; answers the final status.
  int32_t KickUntilDone(uint32_t loader, int rounds = 10000) {
    for (int i = 0; i < rounds && Status(loader) == loader::kLoading; ++i) Call(addr::kSndBFsKickAllServers);
    return Status(loader);
  }
  int32_t Read(uint32_t loader, const std::string& path, int64_t offset, int64_t size, uint32_t buffer,
               int64_t capacity) {
    return int32_t(CallR(addr::kSndBLoaderRead,
                         {loader, 0, Text(path), uint64_t(offset), uint64_t(size), buffer, uint64_t(capacity)}));
  }

  std::filesystem::path root_;
};

}  // namespace game::audio_b_files::testing
