// The font data file as the resource manager hands it over: its bytes end at a no-access page and
// the poll parses them into the font set. Whatever the bytes, the poll finishes (result 0, the set
// processed) and each refinable font keeps either its 256 grid glyphs or a table of 65536.

#include <cstdint>
#include <span>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/startup.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

uint32_t g_data = 0, g_size = 0;
void Data(PPCContext& ctx, uint8_t*) { ctx.r3 = g_data; }
void Size(PPCContext& ctx, uint8_t*) { ctx.r3 = g_size; }

bool SetUp(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
  auto& d = h.dispatcher();
  d.SetFunction(game::res::kResourceHandleInit, &rex::fuzzing::DoesNothing);
  d.SetFunction(game::res::kResourceReleaseEx, &rex::fuzzing::DoesNothing);
  d.SetFunction(game::res::kResourceIsBusy, &rex::fuzzing::Answers<0>);
  d.SetFunction(game::res::kResourceGetData, &Data);
  d.SetFunction(game::res::kResourceGetSize, &Size);
  d.SetFunction(guest::kRegisterAtExit, &rex::fuzzing::Answers<0>);
  return true;
}

uint32_t GlyphCount(const uint8_t* base, uint32_t font) {
  return (rex::Load32(base, font + game::graphics::font_record::kGlyphs + 4) - rex::Load32(base, font + game::graphics::font_record::kGlyphs)) / 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool ready = SetUp(h);
  (void)ready;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  g_size = uint32_t(size);
  g_data = size ? h.guarded().Place(std::span(data, size)) : 0;
  h.Call(ctx, game::gfx::kFontSetRelease, {});
  FUZZ_CHECK(h.Call(ctx, game::gfx::kFontSetPoll, {}) == 0);
  FUZZ_CHECK(rex::Load8(base, game::gfx::kFontSet + game::graphics::font_set::kProcessed) == 1);
  for (uint32_t k : {1u, 6u}) {
    const uint32_t n = GlyphCount(base, game::gfx::kFontSet + game::graphics::font_set::Font(k));
    FUZZ_CHECK(n == game::graphics::font_record::kGridGlyphs || n == game::graphics::font_record::kFullGlyphs);
  }
  h.EndInput();
  return 0;
}
