#pragma once
// The harnesses' input as a name: the bytes up to the first zero, terminated, in guarded guest
// memory (a read past the terminator faults).

#include <algorithm>
#include <cstring>

#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace fuzz_name {

constexpr size_t kMaxName = 4096;

inline uint32_t Lay(rex::fuzzing::Harness& harness, const uint8_t* data, size_t size) {
  const size_t n = std::min({size, kMaxName, size_t(std::find(data, data + size, 0) - data)});
  const uint32_t name = harness.guarded().Allocate(uint32_t(n) + 1);
  rex::CopyToGuest(harness.base(), name, data, n);
  rex::Store8(harness.base(), name + uint32_t(n), 0);
  return name;
}

}  // namespace fuzz_name
