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

namespace addr = game::graphics::addr;
namespace res = game::resources::addr;
namespace fo = game::graphics::font_record;

uint32_t g_data = 0, g_size = 0;
void Data(PPCContext& ctx, uint8_t*) { ctx.r3 = g_data; }
void Size(PPCContext& ctx, uint8_t*) { ctx.r3 = g_size; }

bool SetUp(rex::fuzzing::Harness& h) {
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
  auto& d = h.dispatcher();
  d.SetFunction(res::kResourceHandleInit, &rex::fuzzing::DoesNothing);
  d.SetFunction(res::kResourceReleaseEx, &rex::fuzzing::DoesNothing);
  d.SetFunction(res::kResourceIsBusy, &rex::fuzzing::Answers<0>);
  d.SetFunction(res::kResourceGetData, &Data);
  d.SetFunction(res::kResourceGetSize, &Size);
  d.SetFunction(guest::kRegisterAtExit, &rex::fuzzing::Answers<0>);
  return true;
}

uint32_t GlyphCount(const uint8_t* base, uint32_t font) {
  return (rex::Load32(base, font + fo::kGlyphs + 4) - rex::Load32(base, font + fo::kGlyphs)) / 6;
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
  h.Call(ctx, addr::kFontSetRelease, {});
  FUZZ_CHECK(h.Call(ctx, addr::kFontSetPoll, {}) == 0);
  FUZZ_CHECK(rex::Load8(base, addr::kFontSet + game::graphics::font_set::kProcessed) == 1);
  for (uint32_t k : {1u, 6u}) {
    const uint32_t n = GlyphCount(base, addr::kFontSet + game::graphics::font_set::Font(k));
    FUZZ_CHECK(n == fo::kGridGlyphs || n == fo::kFullGlyphs);
  }
  h.EndInput();
  return 0;
}
