// The Shift-JIS conversion that the UTF-8 decoders reach before this subsystem is built. Its neutral
// answer, no bytes written, makes the decoders treat the character as invalid. The text lookup
// answers as without a loaded table: no text.
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::text_draw {
namespace {

void ConvertShiftJisText(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "ConvertShiftJisText", addr::kConvertShiftJisText);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kConvertShiftJisText, ConvertShiftJisText)

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kTextGet, TextGet, 0)
// The mode sprites that follow the emulated display device.
GUEST_NEIGHBOUR_STANDIN(addr::kModeAssetsReset, ModeAssetsReset)
GUEST_NEIGHBOUR_STANDIN(addr::kModeSpritesFollow, ModeSpritesFollow)
// The draw queue: rectangles and text commands filed with it are dropped until it exists.
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddQuad, DrawQueueAddQuad)
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddText, DrawQueueAddText)

// Random streams: every draw 0.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kRandomStreamNext, RandomStreamNext, 0)

// The random streams' start and end.
GUEST_NEIGHBOUR_STANDIN(addr::kRandomStreamsInit, RandomStreamsInit)
GUEST_NEIGHBOUR_STANDIN(addr::kRandomStreamsShutdown, RandomStreamsShutdown)

// Display descriptors: nothing is filed, and no persistent command is made.
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddDesc, DrawQueueAddDesc)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kObject252Create, Object252Create, 0)

// The mode sprites and the key lists: nothing shown, nothing listed.
GUEST_NEIGHBOUR_STANDIN(addr::kModeSpritesUpdate, ModeSpritesUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kListOwnerCompact, ListOwnerCompact)
GUEST_NEIGHBOUR_STANDIN(addr::kListOwnerCompactBoth, ListOwnerCompactBoth)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kListOwnerRemoveKey, ListOwnerRemoveKey, 0)
}  // namespace
}  // namespace game::text_draw
