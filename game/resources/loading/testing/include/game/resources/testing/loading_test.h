#pragma once
// The fixture the file slot tests share: a temporary game data folder that the platform's "game:"
// device resolves to, files laid into it, guest texts, and the slots started.

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::resources::testing {

// Bytes from the hexadecimal text python3's bytes.hex() prints.
inline std::string FromHex(const std::string& hex) {
  std::string s(hex.size() / 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return s;
}

class LoadingTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("corvane_loading_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root_ / "data");
    guest::files::SetGameDataRoot(root_);
    Call(addr::kFileSlotsInit);
  }
  void TearDown() override {
    guest::files::SetIoHooks({});
    GuestTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  // A file below the game data folder, by its path there ("data/a.bin").
  std::filesystem::path HostPath(std::string_view relative) const { return root_ / relative; }
  void WriteFile(std::string_view relative, std::string_view content) {
    std::ofstream(HostPath(relative), std::ios::binary).write(content.data(), std::streamsize(content.size()));
  }
  std::string ReadHostFile(std::string_view relative) const {
    std::ifstream f(HostPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // A pattern no two offsets of a file share in their low bytes.
  static std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
  }

  uint32_t Text(std::string_view text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  std::string GuestBytes(uint32_t address, uint32_t n) {
    std::string s(n, '\0');
    rex::CopyFromGuest(base(), address, s.data(), n);
    return s;
  }

  uint32_t Slot(uint32_t id) const { return addr::kFileSlots + (id - 1) * file_slot::kSize; }
  int32_t SlotState(uint32_t id) { return int32_t(rex::Load32(base(), Slot(id) + file_slot::kState)); }
  uint64_t SlotPosition(uint32_t id) { return rex::Load64(base(), Slot(id) + file_slot::kPosition); }
  uint32_t SlotHandle(uint32_t id) { return rex::Load32(base(), Slot(id) + file_slot::kHandle); }

  uint32_t Open(std::string_view path, bool read = true, bool unbuffered = false) {
    Call(addr::kFileSlotOpen, {Text(path), read, unbuffered});
    return uint32_t(Result());
  }
  int32_t Poll(uint32_t id) {
    Call(addr::kFileSlotPoll, {id});
    return int32_t(Result());
  }
  // Waits for the read in flight on the slot to finish (its event), then polls it.
  int32_t WaitAndPoll(uint32_t id) {
    Call(guest::kWaitForObject, {rex::Load32(base(), Slot(id) + file_slot::kEvent), guest::kInfinite});
    return Poll(id);
  }

  std::filesystem::path root_;
};

// Holds the I/O thread's reads at a gate until it opens; a read may be failed with an error instead.
class ReadGate {
 public:
  uint32_t Hold() {
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    return error_;
  }
  void WaitHeld(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void FailWith(uint32_t error) { error_ = error; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool open_ = false;
  uint32_t error_ = 0;
};

}  // namespace game::resources::testing
