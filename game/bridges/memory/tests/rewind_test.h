#pragma once
// The rewind's test fixture: the bridges' flat work RAM with a small race laid in it (entity 0, an
// entity table, objects and the misc record), heap 6 on guard pages, and fakes for the options
// record, the profile-save request and the mode query. Race phase 22 of mode 0 with the rewind not
// held, and an allowance of 5.

#include <cstdint>

#include "bridges_test.h"
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {

class RewindTest : public BridgesTest {
 protected:
  // Where the race's records lie in emulated work RAM.
  static constexpr uint32_t kEntity0 = 0x520000;
  static constexpr uint32_t kEntityTable = 0x521000;  // T: entity i at T + (i - 1) x S
  static constexpr uint32_t kEntityStride = 0x300;     // S, laid at T + 8
  static constexpr uint32_t kObjects = 0x530000;       // O: object k at O + 128 x (k + 1)
  static constexpr uint32_t kMisc = 0x531000;          // Q

  void SetUp() override;

  uint32_t RingWord(uint32_t field) const { return rex::Load32(base(), addr::kRewindRing + field); }
  void SetRingWord(uint32_t field, uint32_t value) { rex::Store32(base(), addr::kRewindRing + field, value); }
  uint8_t StateByte(uint32_t field) const { return rex::Load8(base(), addr::kRewindState + field); }
  void SetStateByte(uint32_t field, uint8_t value) { rex::Store8(base(), addr::kRewindState + field, value); }

  // The address of entity i's emulated record.
  static uint32_t Entity(uint32_t i) { return i == 0 ? kEntity0 : kEntityTable + (i - 1) * kEntityStride; }

  // Sets up the ring at 0x82E1C148 for N entities and M objects.
  void RingSetup(uint32_t n, uint32_t m) { Call(addr::kRewindRingSetup, {addr::kRewindRing, n, m}); }

  // One machine frame as the machine task runs it, the emulated counter reading `counter` as it
  // starts: frame begin, the emulated frame (the three hooks, while a rewind may run), frame end.
  void Frame(uint32_t counter);

  uint32_t options_ = 0;  // options record 0
  rex::testing::Fake* save_pending_ = nullptr;
  rex::testing::Fake* mode_is_zero_ = nullptr;
};

}  // namespace game::bridges::testing
