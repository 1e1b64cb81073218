// The accept routine of every load over a file the input chooses, with a small destination: a file
// is accepted only when it is sound and its payload fits, then exactly the payload its header
// announces lands in the destination and nothing past it (a file may hold bytes after that
// payload); a refused file leaves the destination and its length untouched.
// The file ends at a no-access page, so nothing is read past it.

#include <cstdint>
#include <cstring>
#include <string>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
constexpr uint32_t kCapacity = 64;
constexpr uint8_t kFill = 0xEE;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  static const bool table = (h.Call(ctx, game::sv::kCrc32BuildTable, {}), true);
  (void)table;
  const uint32_t file = h.guarded().Place(std::string(reinterpret_cast<const char*>(data), size));
  const uint32_t destination = h.guarded().Allocate(kCapacity);
  rex::FillGuest(base, destination, kFill, kCapacity);
  rex::Store32(base, game::sv::kContentTask + game::services::content_task::kVersion, game::services::content_task::kVersionWord);
  rex::Store32(base, game::sv::kContentTask + game::services::content_task::kPayload, destination);
  rex::Store32(base, game::sv::kContentTask + game::services::content_task::kPayloadLength, kCapacity);
  const bool accepted = h.Call(ctx, game::sv::kContentAcceptLoadedData, {file, size}) != 0;
  const uint32_t length = rex::Load32(base, game::sv::kContentTask + game::services::content_task::kPayloadLength);
  if (accepted) {
    FUZZ_CHECK(size >= 16 && length <= size - 16 && length <= kCapacity);
    FUZZ_CHECK(length == (uint32_t(data[12]) << 24 | uint32_t(data[13]) << 16 | uint32_t(data[14]) << 8 | data[15]));
    FUZZ_CHECK(std::memcmp(rex::HostPtr(base, destination), data + 16, length) == 0);
    for (uint32_t i = length; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  } else {
    FUZZ_CHECK(length == kCapacity);
    for (uint32_t i = 0; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  }
  h.guarded().Free(destination);
  h.EndInput();
  return 0;
}
