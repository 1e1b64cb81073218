#pragma once
// Helpers the pause controller's files share: calls by address, the controller's fields and
// sub-objects, the caption layer and the question dialog, and the image's constants.

#include <cstdint>
#include <initializer_list>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/bridges/pause_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::bridges::pause {

// Cells of the image's constant pool the pause controller reads.
constexpr uint32_t kZeroCell = assets::addr::kFloatZero;        // 0.0
constexpr uint32_t kOpacityFactor = assets::addr::kColourFactor;  // opacity to a colour byte
constexpr uint32_t kLineGap = assets::addr::kHermiteA;           // added to a line's height
constexpr uint32_t kShadowOffset = assets::addr::kHermiteB;      // the result word's shadow
constexpr uint32_t kUploadCentring = addr::kBridgeBlendFactor;     // where the upload text sits in its box

inline bool Low(uint64_t r3) { return (r3 & 0xFF) != 0; }

inline void SetS32(uint8_t* base, uint32_t address, int32_t v) { rex::Store32(base, address, uint32_t(v)); }
inline float F32(uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }
// An opacity as a colour byte: scaled by the image's factor, truncated, its low byte.
inline uint8_t OpacityByte(uint8_t* base, float opacity) {
  return uint8_t(guest::TruncateToInt32(float(opacity * F32(base, kOpacityFactor))));
}

inline uint32_t Menu(uint32_t controller) { return controller + pause_controller::kMenu; }
inline uint32_t Dialog(uint32_t controller) { return controller + pause_controller::kDialog; }
inline uint32_t Layer(uint32_t controller) { return controller + pause_controller::kLayer; }
inline uint32_t DialogTransition(uint32_t controller) { return Dialog(controller) + shell::result_task::kTransition; }
inline uint32_t LayerTransition(uint32_t controller) { return Layer(controller) + shell::ui_layer::kTransition; }

inline void SetLayerText(uint8_t* base, uint32_t controller, uint32_t text) {
  rex::Store32(base, Layer(controller) + shell::ui_layer::kText, text);
}

// A question dialog with a text and the pausing player; when the registry takes it, the caption strip
// shows text 0 under it. True when the dialog was added.
bool OpenDialog(PPCContext& ctx, uint8_t* base, uint32_t controller, uint32_t text_id, uint32_t dialog_name,
                uint32_t layer_name);
// While a dialog is open: ends the caption strip once the dialog's own transition has left its shown
// phase.
void LayerStep(PPCContext& ctx, uint8_t* base, uint32_t controller);
// Frees the held state stream, when there is one.
void FreeStateStream(PPCContext& ctx, uint8_t* base, uint32_t controller);

}  // namespace game::bridges::pause
