// The layer's routines that the host's hooks and the layer's own start-up reach before they are
// built.
#include "game/graphics/addresses.h"
#include "guest/standin.h"
#include "rex/guest_access.h"

namespace game::graphics {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kTextureCacheReset, TextureCacheReset)
// The display-mode record stays zero until the layer keeps it.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kDisplayModeState, DisplayModeState, addr::kDisplayModeRecord)

// Coordinate spaces: no record is filled, and a point keeps its coordinates.
GUEST_NEIGHBOUR_STANDIN(addr::kCoordSpaceGet, CoordSpaceGet)
void CoordSpaceMapPoint(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "CoordSpaceMapPoint", addr::kCoordSpaceMapPoint);
  const uint32_t out = uint32_t(ctx.r3), in = uint32_t(ctx.r5);
  if (out == 0) return;
  rex::Store64(base, out, rex::Load64(base, in));
}
REX_GUEST_STANDIN(addr::kCoordSpaceMapPoint, CoordSpaceMapPoint)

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
