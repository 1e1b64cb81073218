// A DDS file as an archive or a loader hands it over: its bytes end at a no-access page and the cache
// acquires a texture for it. A refused file leaves the cache untouched; an accepted one uploads
// levels that all lie inside the file's bytes, one level only on the single-level target.

#include <cstdint>
#include <span>

#include "../src/texture_cache_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

uint32_t g_file = 0, g_size = 0, g_levels = 0, g_names = 0;
bool g_outside = false;
void Nothing(PPCContext&, uint8_t*) {}
void GenTextures(PPCContext& ctx, uint8_t* base) { rex::Store32(base, uint32_t(ctx.r4), ++g_names); }
void Note(uint32_t data, uint64_t bytes) {
  ++g_levels;
  if (data < g_file || uint64_t(data) + bytes > uint64_t(g_file) + g_size) g_outside = true;
}
void TexImage(PPCContext& ctx, uint8_t* base) {
  const uint32_t format = uint32_t(ctx.r5), w = uint32_t(ctx.r6), h = uint32_t(ctx.r7);
  Note(rex::GuestArgument(ctx, base, 8), game::graphics::texture_cache_impl::LevelBytes(format, w, h));
}
void CompressedTexImage(PPCContext& ctx, uint8_t*) { Note(uint32_t(ctx.r10), uint32_t(ctx.r9)); }

uint32_t SetUp(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
  auto& d = h.dispatcher();
  for (uint32_t a : {game::gfx::kGlBindTexture, game::gfx::kGlTexParameteri, game::gfx::kGlTexParameterf, game::gfx::kGlDeleteTextures}) {
    d.SetFunction(a, &Nothing);
  }
  d.SetFunction(game::gfx::kGlGenTextures, &GenTextures);
  d.SetFunction(game::gfx::kGlTexImage2D, &TexImage);
  d.SetFunction(game::gfx::kGlCompressedTexImage2D, &CompressedTexImage);
  PPCContext ctx = h.Context();
  h.Call(ctx, game::gfx::kTextureCacheInit, {});
  return rex::Load32(h.base(), game::gfx::kTextureCachePointer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const uint32_t cache = SetUp(h);
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  g_size = uint32_t(size);
  g_file = size ? h.guarded().Place(std::span(data, size)) : 0;
  g_levels = 0;
  g_outside = false;
  const uint32_t names = g_names;
  const uint32_t entry = uint32_t(h.Call(ctx, game::gfx::kTexCacheAcquireDds, {cache, 1, g_file, g_size}));
  if (entry == 0) {
    FUZZ_CHECK(g_names == names && g_levels == 0);
  } else {
    FUZZ_CHECK(!g_outside);
    FUZZ_CHECK(g_levels == rex::Load32(base, entry + game::graphics::texture_cache_entry::kMaxLevel) + 1);
    if (rex::Load32(base, entry + game::graphics::texture_cache_entry::kTarget) == game::graphics::texture_cache::kTargetSingleLevel) {
      FUZZ_CHECK(g_levels == 1);
    }
    h.Call(ctx, game::gfx::kTexCacheRelease, {entry});
  }
  h.EndInput();
  return 0;
}
