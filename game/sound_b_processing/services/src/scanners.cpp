// Line and field scanners of library B's small text lists (one entry per line, two fields split at a
// colon) and the word accessor at +12 that many records share. The scanners take no buffer size:
// callers size their buffers from the text (its length plus one).
#include "game/sound_b_processing/addresses.h"
#include "guest/crt.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kColon = 58;

// SndBField12 (r3 record) -> r3 the word at +12.
void SndBField12(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 12); }

// SndBStrCountLines (r3 text or 0) -> r3 the number of lines; a last line without a line feed counts.
void SndBStrCountLines(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  if (text == 0 || rex::Load8(base, text) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t n = guest::Strlen(base, text);
  uint32_t feeds = 0;
  for (uint32_t i = 0; i < n; ++i) feeds += rex::Load8(base, text + i) == kLineFeed;
  ctx.r3 = rex::Load8(base, text + n - 1) == kLineFeed ? feeds : feeds + 1;
}

// Copies bytes from `from` up to a stop byte or the end (n) into `to`, then a zero byte; returns the
// position it stopped at.
uint32_t CopyUntil(uint8_t* base, uint32_t text, uint32_t from, uint32_t n, uint8_t stop, uint32_t to) {
  uint32_t i = from;
  for (; i < n; ++i) {
    const uint8_t c = rex::Load8(base, text + i);
    if (c == stop) break;
    rex::Store8(base, to++, c);
  }
  rex::Store8(base, to, 0);
  return i;
}

// SndBStrScan27 (r3 text, r4 line index k, r5 line buffer): copies line k without its line feed; an
// empty string when the text has no such line.
void SndBStrScan27(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3), k = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  const uint32_t n = guest::Strlen(base, text);
  uint32_t start = 0;
  if (n != 0 && k != 0) {
    uint32_t feeds = 0;
    while (start < n && feeds < k) feeds += rex::Load8(base, text + start++) == kLineFeed;
  }
  CopyUntil(base, text, start, n, kLineFeed, out);
}

// SndBStrScan25 (r3 line, r4 first-field buffer, r5 second-field buffer): splits at the first run of
// colons; anything after a further colon is dropped.
void SndBStrScan25(PPCContext& ctx, uint8_t* base) {
  const uint32_t line = uint32_t(ctx.r3), first = uint32_t(ctx.r4), second = uint32_t(ctx.r5);
  const uint32_t n = guest::Strlen(base, line);
  uint32_t i = CopyUntil(base, line, 0, n, kColon, first);
  while (i < n && rex::Load8(base, line + i) == kColon) ++i;
  CopyUntil(base, line, i, n, kColon, second);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBField12, SndBField12)
REX_GUEST_FUNCTION(addr::kSndBStrCountLines, SndBStrCountLines)
REX_GUEST_FUNCTION(addr::kSndBStrScan27, SndBStrScan27)
REX_GUEST_FUNCTION(addr::kSndBStrScan25, SndBStrScan25)
}  // namespace game::sound_b_processing
