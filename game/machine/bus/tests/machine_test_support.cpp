/*
 * Moves bytes between a test and guest memory and drives the bus entry points through one scratch
 * buffer, which SetUp must allocate first. A write places its bytes there and passes address then
 * buffer; a read passes buffer then address and copies the result back. The byte count picks the
 * entry point, and an unsupported count throws.
 */
#include "machine_test_support.h"

#include <stdexcept>

namespace game::machine::testing {

uint32_t WidthIndex(uint32_t width) {
  for (uint32_t i = 0; i < 6; ++i) {
    if (bus::kWidths[i] == width) return i;
  }
  throw std::invalid_argument("no bus access has that width");
}

void MachineTest::SetUp() {
  GuestTest::SetUp();
  scratch_ = Alloc(0x1000);
}

Bytes MachineTest::Read(uint32_t address, uint32_t n) {
  Bytes out(n);
  rex::CopyFromGuest(base(), address, out.data(), n);
  return out;
}

void MachineTest::Put(uint32_t address, const Bytes& bytes) { rex::CopyToGuest(base(), address, bytes.data(), bytes.size()); }

void MachineTest::Fill(uint32_t address, uint8_t value, uint32_t n) { rex::FillGuest(base(), address, value, n); }

Bytes MachineTest::BusRead(uint32_t width, uint32_t address, uint8_t fill) {
  // Bytes that the handler does not store keep this value, which lets a test tell them from stored
  // ones.
  Fill(scratch_, fill, width);
  Call(kBusRead[WidthIndex(width)], {scratch_, address});
  return Read(scratch_, width);
}

void MachineTest::BusWrite(uint32_t address, const Bytes& bytes) {
  Put(scratch_, bytes);
  Call(kBusWrite[WidthIndex(uint32_t(bytes.size()))], {address, scratch_});
}

void MachineTest::CallWithBuffer(uint32_t function, uint32_t address, const Bytes& bytes, bool pass_width) {
  Put(scratch_, bytes);
  if (pass_width) {
    Call(function, {address, scratch_, bytes.size()});
  } else {
    Call(function, {address, scratch_});
  }
}

}  // namespace game::machine::testing
