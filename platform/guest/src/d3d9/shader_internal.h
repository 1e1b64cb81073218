#pragma once
// What the compiler stand-in and the Direct3D 9 shader routines share: reading a compiled container
// in guest memory, within its bounds.

#include <cstdint>

namespace guest::shaders {

// A container in guest memory. Any container has its header and microcode sizes in words +4 and +8;
// one of this platform's compiler also has its input and constant tables (`ours`).
struct ContainerView {
  uint32_t address = 0;
  uint32_t header_bytes = 0;
  uint32_t microcode_bytes = 0;
  bool ours = false;
  uint32_t inputs = 0;     // count; the table at address + kInputsOffset
  uint32_t constants = 0;  // count; the table follows the inputs
  uint32_t Total() const { return header_bytes + microcode_bytes; }
  uint32_t Input(uint32_t k) const;
  uint32_t Constant(uint32_t k) const;
};

// Reads the container at the address: false when its sizes are implausible (past the compiler's
// bound, or smaller than the three header words) or its bytes are not readable guest memory. Its
// tables count as ours only when the magic matches, the counts are within bounds and the tables lie
// within the header.
bool ReadContainer(uint8_t* base, uint32_t address, ContainerView* out);

}  // namespace guest::shaders
