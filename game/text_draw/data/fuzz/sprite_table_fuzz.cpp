// A set's sprite table member over bytes the input chooses, ending at a no-access page: either every
// record the member names is copied, or the member is refused and nothing is copied.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
}  // namespace

// Runs the sprite copy on a zeroed entry, then checks the entry's sprite vector against the input
// by following the member's count and offset table on the host side.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  // Static, so the guarded allocator is installed once, on the first input, and stays for later
  // ones.
  static const bool allocator =
      (h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 26), true);
  (void)allocator;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  const uint32_t input = h.guarded().Place(std::string(reinterpret_cast<const char*>(data), size));
  // Zero bytes make the sprite vector start empty, so a refused member must leave the count at 0.
  const uint32_t entry = h.guarded().Place(std::string(game::text_draw::asset_entry::kSize, '\0'));
  const bool copied = h.Call(ctx, game::text_draw::addr::kAssetSetSpritesCopy, {entry, input, size}) == 1;
  const uint32_t sprites = entry + game::text_draw::asset_entry::kSprites;
  const uint32_t first = rex::Load32(base, sprites);
  const uint32_t n = (rex::Load32(base, sprites + 4) - first) / game::text_draw::asset_sprite::kSize;
  if (!copied) FUZZ_CHECK(n == 0);
  if (copied) {
    // The size test comes first because the count and table words lie in the first 12 bytes.
    FUZZ_CHECK(size >= 12 && n == rex::LoadBE32(data + 4));
    const uint32_t table = rex::LoadBE32(data + 8);
    for (uint32_t k = 0; k < n; ++k) {
      // Offsets count from the member's start: with the table at 12, record 1's offset is read at
      // 16.
      const uint32_t offset = rex::LoadBE32(data + table + 4 * k);
      FUZZ_CHECK(std::memcmp(base + first + k * game::text_draw::asset_sprite::kSize, data + offset, game::text_draw::asset_sprite::kSize) == 0);
    }
  }
  // A zero begin means no storage was allocated; otherwise it is released here, before the input
  // ends.
  if (first != 0) h.Call(ctx, game::top_level::addr::kOperatorDelete, {first});
  h.EndInput();
  return 0;
}
