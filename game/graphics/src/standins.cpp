// The layer's routines that the host's hooks and the layer's own start-up reach before they are
// built.
#include "game/graphics/addresses.h"
#include "guest/standin.h"

namespace game::graphics {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kTextureCacheReset, TextureCacheReset)
// The display-mode record stays zero until the layer keeps it.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kDisplayModeState, DisplayModeState, addr::kDisplayModeRecord)


// Fonts and text records: nothing is measured or drawn.
GUEST_NEIGHBOUR_STANDIN(addr::kTextDrawRecordInit, TextDrawRecordInit)
GUEST_NEIGHBOUR_STANDIN(addr::kFontRefInit, FontRefInit)
GUEST_NEIGHBOUR_STANDIN(addr::kFontRefBind, FontRefBind)
GUEST_NEIGHBOUR_STANDIN(addr::kFontRefSelectVariant, FontRefSelectVariant)
GUEST_NEIGHBOUR_STANDIN(addr::kFontRefSetSizeLocalized, FontRefSetSizeLocalized)
GUEST_NEIGHBOUR_STANDIN(addr::kTextMeasure, TextMeasure)
GUEST_NEIGHBOUR_STANDIN(addr::kTextRecordSetPosition, TextRecordSetPosition)
GUEST_NEIGHBOUR_STANDIN(addr::kTextPrintfFlags, TextPrintfFlags)
}  // namespace
}  // namespace game::graphics
