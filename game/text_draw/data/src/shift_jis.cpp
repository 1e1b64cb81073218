// Shift-JIS: one character to JIS X 0208 row and cell by the standard arithmetic, to a code point
// through the 94 x 94 table, and to UTF-8. Bytes that do not lead a two-byte character pass through.
#include <cstdint>

#include "game/core/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

constexpr uint32_t kRowCellFirst = 0x21, kRowCellLast = 0x7E, kCells = 94;

uint32_t SjisToJis(uint32_t code) {
  const uint32_t lead = (code >> 8) & 0xFF, trail = code & 0xFF;
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF))) return 0;
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
  const uint32_t adjust = lead < 0xA0 ? 0xE1 : 0x161;
  uint32_t row, cell;
  if (trail >= 0x9F) {
    row = 2 * lead - adjust + 1;
    cell = trail - 0x7E;
  } else {
    row = 2 * lead - adjust;
    cell = trail - 0x1F - (trail >= 0x80 ? 1 : 0);
  }
  return row << 8 | cell;
}

uint32_t SjisToUnicode(const uint8_t* base, uint32_t code) {
  const uint32_t jis = SjisToJis(code);
  const uint32_t row = jis >> 8, cell = jis & 0xFF;
  if (row < kRowCellFirst || row > kRowCellLast || cell < kRowCellFirst || cell > kRowCellLast) return 0;
  return rex::Load16(base, addr::kSjisUnicodeTable + 2 * ((row - kRowCellFirst) * kCells + (cell - kRowCellFirst)));
}

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void SjisToJisEntry(PPCContext& ctx, uint8_t*) { ctx.r3 = SjisToJis(uint32_t(ctx.r3)); }
void SjisToUnicodeEntry(PPCContext& ctx, uint8_t* base) { ctx.r3 = SjisToUnicode(base, uint32_t(ctx.r3)); }

// (out, in) -> the UTF-8 bytes written to out: 2 or 3 for a mapped two-byte character, 0 for an
// unmapped one (or one whose code point is below 0x80), 1 (the byte itself) for any other byte.
void ConvertShiftJisText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), in = uint32_t(ctx.r4);
  const uint8_t b = rex::Load8(base, in);
  if (!IsLead(b)) {
    rex::Store8(base, out, b);
    ctx.r3 = 1;
    return;
  }
  const uint32_t u = SjisToUnicode(base, uint32_t(b) << 8 | rex::Load8(base, in + 1));
  ctx.r3 = u < 0x80 ? 0 : rex::CallGuest(ctx, base, core::addr::kUtf8EncodeUnit, {out, u});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSjisToJis, SjisToJisEntry)
REX_GUEST_FUNCTION(addr::kSjisToUnicode, SjisToUnicodeEntry)
REX_GUEST_FUNCTION(addr::kConvertShiftJisText, ConvertShiftJisText)

}  // namespace game::text_draw
