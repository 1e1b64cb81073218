// The archive reader over an image the input chooses, as the resource manager and the archives'
// other users call it: open the bytes (all of them loaded), then extract every member into a
// destination of exactly the size the directory states. The image, the destinations and the
// directory's storage each end at a no-access page, so nothing is read or written past one. An open
// that fails leaves the archive closed and empty; one that succeeds never hands out an address
// outside the image.

#include <cstdint>
#include <string>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
constexpr uint32_t kLargestMember = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool allocator =
      (h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 24), true);
  (void)allocator;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint32_t image = h.guarded().Place(bytes);
  const uint32_t archive = h.guarded().Allocate(game::resources::archive::kSize);
  h.Call(ctx, game::res::kArchiveInit, {archive});
  const bool opened = h.Call(ctx, game::res::kArchiveOpen, {archive, image, size}) == 1;
  const uint32_t count = uint32_t(h.Call(ctx, game::res::kArchiveEntryCount, {archive}));
  FUZZ_CHECK(h.Call(ctx, game::res::kArchiveIsOpen, {archive}) == (opened ? 1u : 0u));
  if (!opened) FUZZ_CHECK(count == 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = uint32_t(h.Call(ctx, game::res::kArchiveEntryData, {archive, i}));
    const uint32_t stored = uint32_t(h.Call(ctx, game::res::kArchiveEntrySize, {archive, i}));
    FUZZ_CHECK(at == 0 || (at >= image && uint64_t(at - image) + stored <= size));
    const uint32_t unpacked = uint32_t(h.Call(ctx, game::res::kArchiveEntryUnpackedSize, {archive, i}));
    const uint32_t needed = unpacked ? unpacked : stored;
    if (needed == 0 || needed > kLargestMember) continue;
    const uint32_t destination = h.guarded().Allocate(needed);
    FUZZ_CHECK(h.Call(ctx, game::res::kArchiveEntryExtract, {archive, destination, i, needed}) <= 1);
    h.guarded().Free(destination);
  }
  h.Call(ctx, game::res::kArchiveClose, {archive});
  FUZZ_CHECK(rex::Load32(base, archive + game::resources::archive::kImage) == 0);
  h.EndInput();
  return 0;
}
