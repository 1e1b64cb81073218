/*
 * Sets up what the recognition and header-reader tests share for calling guest functions. SetUp
 * puts a collecting fake in place of the platform's error log and then takes the library's global
 * lock, which each test body holds until TearDown gives it back. A test lays its input with Bytes
 * or Info, calls through Run, RunS or RunStack, and reads guest memory back with W, S, H and B.
 * Reported texts gather in a vector that TakeSink empties.
 */
#pragma once
// The fixture of the formats' tests: the library's constant data laid, reports captured, guest bytes
// and descriptions laid on demand, and the block decoder and the other readers faked.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {

using rex::testing::Fake;
using rex::testing::FakeCall;

class FormatsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(addr::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      // The text is the second argument, in r4; r3 carries the user word.
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
    // Taken after the fake is in place, so a report made by the acquire itself would be caught
    // too.
    Run(audio_a_core::addr::kSndAGlobalLockAcquire);
  }
  void TearDown() override {
    // The release is a guest call, so it must run before the base fixture is torn down.
    Run(audio_a_core::addr::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // Same call, low word read as signed: 0xFFFFFFFF comes back as -1.
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  // Calls with arguments past r10.
  int32_t RunStack(uint32_t address, std::initializer_list<uint64_t> args) {
    return int32_t(uint32_t(rex::CallGuestWithStack(ctx, base(), address, args)));
  }
  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    // The 16 spare bytes keep the request above zero for an empty vector, whose copy is skipped
    // below.
    const uint32_t a = Alloc(uint32_t(bytes.size() + 16));
    if (!bytes.empty()) rex::CopyToGuest(base(), a, bytes.data(), bytes.size());
    return a;
  }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  // A zeroed description record.
  uint32_t Info() {
    const uint32_t info = Alloc(audio_a_core::sound_info::kBytes);
    rex::FillGuest(base(), info, 0, audio_a_core::sound_info::kBytes);
    return info;
  }
  // python3's struct.pack, each distinct header packed once per test program.
  static std::vector<uint8_t> Pack(const std::string& format, const std::string& values) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> packed;
    std::lock_guard lock(mutex);
    // try_emplace reports fresh only for a new pair, so Python runs once per pair; the lock is
    // held meanwhile, and a second caller waits for the finished bytes.
    auto [it, fresh] = packed.try_emplace({format, values});
    if (fresh) it->second = rex::testing::PythonStructPack(format, values);
    // Returned by value, so a caller may resize its bytes without changing the cached ones.
    return it->second;
  }
  uint32_t W(uint32_t a) { return rex::Load32(base(), a); }
  int32_t S(uint32_t a) { return int32_t(W(a)); }
  uint16_t H(uint32_t a) { return rex::Load16(base(), a); }
  uint8_t B(uint32_t a) { return rex::Load8(base(), a); }

 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_platform::testing
