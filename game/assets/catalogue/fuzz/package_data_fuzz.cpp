// Package data relocation over bytes the input chooses, in a block that ends at a no-access page:
// either every converted field now points inside the block (or was 0), or the input is refused and
// the block holds the input unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/assets/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool allocator =
      (h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 24), true);
  (void)allocator;
  if (size == 0) return 0;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  const uint32_t block = h.guarded().Allocate(uint32_t(size));
  rex::CopyToGuest(base, block, data, size);
  const uint32_t name = h.guarded().Place(std::string("fuzz\0", 5));
  const bool relocated = h.Call(ctx, game::as::kAssetPackageRelocate, {block, size, name}) == 1;
  if (!relocated) {
    FUZZ_CHECK(std::memcmp(base + block, data, size) == 0);
  } else {
    // The item table pointer lies inside, with room for its entries.
    const uint32_t n = rex::Load32(base, block);
    const uint32_t table = rex::Load32(base, block + 4);
    FUZZ_CHECK(table >= block && uint64_t(table - block) + 4ull * n <= size);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t item = rex::Load32(base, table + 4 * k);
      FUZZ_CHECK(item >= block && uint64_t(item - block) + 52 <= size);
    }
  }
  h.guarded().Free(block);
  h.EndInput();
  return 0;
}
