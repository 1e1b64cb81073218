#pragma once
// The machine's test fixture: the shared guest fixture plus bus accesses by width through the
// dispatchers, byte helpers and guard patterns around a store.

#include <cstdint>
#include <vector>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/testing/guest_test.h"

namespace game::machine::testing {

constexpr uint32_t kBusRead[6] = {addr::kBusRead8,  addr::kBusRead16,  addr::kBusRead32,
                                  addr::kBusRead64, addr::kBusRead96, addr::kBusRead128};
constexpr uint32_t kBusWrite[6] = {addr::kBusWrite8,  addr::kBusWrite16,  addr::kBusWrite32,
                                   addr::kBusWrite64, addr::kBusWrite96, addr::kBusWrite128};

// Index 0-5 of a width of 1, 2, 4, 8, 12 or 16 bytes.
uint32_t WidthIndex(uint32_t width);

using Bytes = std::vector<uint8_t>;

class MachineTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;

  Bytes Read(uint32_t address, uint32_t n);
  void Put(uint32_t address, const Bytes& bytes);
  void Fill(uint32_t address, uint8_t value, uint32_t n);

  // A bus read of `width` bytes into a destination first filled with `fill`; the destination's bytes.
  Bytes BusRead(uint32_t width, uint32_t address, uint8_t fill = 0x11);
  void BusWrite(uint32_t address, const Bytes& bytes);
  // Calls a handler or routine with (address, buffer holding bytes[, width]).
  void CallWithBuffer(uint32_t function, uint32_t address, const Bytes& bytes, bool pass_width = false);

  uint32_t scratch_ = 0;  // 4 KB of guest memory for buffers
};

}  // namespace game::machine::testing
