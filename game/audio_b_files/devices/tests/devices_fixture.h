#pragma once
// The device tests' fixture: the base started with a recording notifier, the handle pool started
// with a few handles, and a temporary game data folder and user data folder for the platform's real
// file calls.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/files.h"

namespace game::audio_b_files {

class DevicesTest : public audio_b_base::AudioBTest {
 protected:
  static constexpr uint32_t kHandles = 4;

  void SetUp() override {
    AudioBTest::SetUp();
    root_ = std::filesystem::temp_directory_path() /
            ("corvane_sndb_files_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "game");
    std::filesystem::create_directories(root_ / "user");
    guest::files::SetGameDataRoot(root_ / "game");
    guest::files::SetUserDataRoot(root_ / "user");
    const uint32_t bytes = CallR(addr::kSndBHandlePoolWorkSize, {kHandles});
    Call(addr::kSndBHandlePoolInit, {kHandles, Alloc(bytes), bytes});
    ClearSeen();
  }
  void TearDown() override {
    AudioBTest::TearDown();
    std::filesystem::remove_all(root_);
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
  uint32_t InUse() { return Word(Word(addr::kHandlePool) + fixed_pool::kInUse); }
  int64_t Field64(uint32_t handle, uint32_t field) { return int64_t(rex::Load64(base(), handle + field)); }

  std::filesystem::path root_;
};

}  // namespace game::audio_b_files
