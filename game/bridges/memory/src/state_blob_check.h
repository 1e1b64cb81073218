#pragma once
// The state blob's pure check: walks a blob over its bytes alone, touching no guest state, and
// tells whether a load would transfer every item without exceeding the recording's capacities.

#include <cstddef>
#include <cstdint>
#include <span>

namespace game::bridges {

struct StateBlobCheck {
  bool ok = false;
  const char* reason = "";  // why the blob is refused
  size_t offset = 0;        // where in the blob the refusal was found
  uint32_t entities = 0, samples = 0;
  size_t size = 0;          // the bytes the items take (the blob may carry more)
};

StateBlobCheck CheckStateBlob(std::span<const uint8_t> blob);

}  // namespace game::bridges
