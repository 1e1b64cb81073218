// Image data of the text and data components: the random streams' virtual tables and the JIS X 0208
// to Unicode table of the Shift-JIS conversion (the standard mapping, generated once from glibc's
// iconv by tools/gen_sjis_table.py). The file names, known sprite keys, bindings and the key-0
// sprite's position are the game image's own and stay zero here.
#include <cstdint>

#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::text_draw::addr;

#include "text_draw_sjis_table.inc"

void LayTextDrawData(uint8_t* base) {
  rex::Store32(base, addr::kRandomStreamVtable, addr::kRandomStreamDeleteArray);
  rex::Store32(base, addr::kMtGeneratorVtable, addr::kMtGeneratorDelete);
  for (uint32_t i = 0; i < sizeof(kSjisUnicodeValues) / sizeof(kSjisUnicodeValues[0]); ++i) {
    rex::Store16(base, addr::kSjisUnicodeTable + 2 * i, kSjisUnicodeValues[i]);
  }
}

}  // namespace

REX_IMAGE_DATA("text_draw", LayTextDrawData)
