// In-place unpacking of any bytes taken as a packed blob: the buffer holds the blob at its start and
// is as large as the blob or its declared expanded size (bounded), ending directly before a no-access
// page. The result is 0 or the expanded size, and nothing below the buffer or around the scratch
// area changes.

#include <algorithm>

#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
constexpr uint32_t kMaxExpanded = 1u << 20;
constexpr uint32_t kCanary = 64;
constexpr uint8_t kCanaryByte = 0x5C;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxExpanded) return 0;
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  const uint32_t n = uint32_t(size);
  const uint32_t blob = harness.guarded().Allocate(n);
  rex::CopyToGuest(base, blob, data, size);
  const uint32_t out = harness.guarded().Allocate(4);
  int32_t total = int32_t(harness.Call(ctx, game::bf::kSndBUnpackedSize, {blob, n, out}));
  if (total < 0 || uint32_t(total) > kMaxExpanded) total = int32_t(std::min<uint32_t>(n, kMaxExpanded));
  const uint32_t room = std::max(n, uint32_t(total));
  const uint32_t area = harness.guarded().Allocate(kCanary + room);
  rex::FillGuest(base, area, kCanaryByte, kCanary);
  const uint32_t buffer = area + kCanary;
  rex::CopyToGuest(base, buffer, data, size);
  const uint32_t scratch_area = harness.guarded().Allocate(kCanary + game::audio_b_files::packed::kScratchSize);
  rex::FillGuest(base, scratch_area, kCanaryByte, kCanary);
  const uint32_t result = uint32_t(
      harness.Call(ctx, game::bf::kSndBUnpackInPlace, {scratch_area + kCanary, buffer, n, buffer, uint32_t(total)}));
  FUZZ_CHECK(result == 0 || result == uint32_t(total));
  for (uint32_t i = 0; i < kCanary; ++i) {
    FUZZ_CHECK(rex::Load8(base, area + i) == kCanaryByte);
    FUZZ_CHECK(rex::Load8(base, scratch_area + i) == kCanaryByte);
  }
  harness.EndInput();
  return 0;
}
