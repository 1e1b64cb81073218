#pragma once
// Record layouts of the front end's building blocks: the transition sequencer, the display layer,
// the menu base, the kind table and the arrow pairs. (The message box is in shell_layout.h.)

#include <cstdint>

namespace game::shell {

// UiTransition, 60 bytes, embedded by value in its owner.
namespace ui_transition {
constexpr uint32_t kState = 0;            // 0 idle, 1 show requested, 2 intro, 3 holding, 4 hide requested, 5 outro
constexpr uint32_t kKind = 4;             // row of the kind table; kNoKind: none
constexpr uint32_t kVisible = 8;          // u8
constexpr uint32_t kAuxFlag = 9;          // u8
constexpr uint32_t kSpeed = 12;           // f32
constexpr uint32_t kReserved = 16;        // f32
constexpr uint32_t kMainObject = 20;      // display object id, 0 none
constexpr uint32_t kCompanionObject = 24; // display object id, 0 none
constexpr uint32_t kCompanionShown = 28;  // u8, one frame
constexpr uint32_t kAnchors = 32;         // ordered map part id -> anchor record (head node at +36)
constexpr uint32_t kDrawLayer = 48;
constexpr uint32_t kX = 52, kY = 56;      // f32
constexpr uint32_t kSize = 60;

constexpr int32_t kIdle = 0, kShowRequested = 1, kIntro = 2, kHolding = 3, kHideRequested = 4, kOutro = 5;
constexpr int32_t kNoKind = 54;
constexpr int32_t kPhaseIntro = 0, kPhaseHold = 1, kPhaseOutro = 2;
}  // namespace ui_transition

// A row of the transition kind table, 12 bytes.
namespace transition_kind {
constexpr uint32_t kAssetKey = 0, kSequence = 4, kCompanionStyle = 8;  // style: negative none
constexpr uint32_t kSize = 12;
}  // namespace transition_kind

// UiLayer, 152 bytes: a RegistryObject (76 bytes), then these.
namespace ui_layer {
constexpr uint32_t kText = 76;         // guest text or 0
constexpr uint32_t kTransition = 80;   // UiTransition
constexpr uint32_t kDrawLayer = 140;
constexpr uint32_t kFrameCount = 144;
constexpr uint32_t kFlags = 148;       // u8
constexpr uint32_t kSize = 152;

constexpr uint8_t kVisible = 0x80, kAnimated = 0x40, kOutroRequested = 0x20, kBar = 0x10, kMarker = 0x08;
constexpr uint8_t kResetFlags = 0xC0;
constexpr int32_t kResetDrawLayer = 19;
constexpr uint32_t kSlotCount = 7;
}  // namespace ui_layer

// UiMenu, 428 bytes: a RegistryObject (76 bytes), then these.
namespace ui_menu {
constexpr uint32_t kCursorA = 76, kCursorB = 80;
constexpr uint32_t kChoiceTaken = 84;  // u8
constexpr uint32_t kLayerA = 88, kLayerB = 240;  // UiLayer each
constexpr uint32_t kLayerAAnimated = 392, kLayerBAnimated = 393;  // u8
constexpr uint32_t kLayerADrawLayer = 396, kLayerBDrawLayer = 400;
constexpr uint32_t kCaptionA = 404, kCaptionB = 408;  // text ids, kNoCaption none
constexpr uint32_t kLastA = 412, kWrapA = 416;  // wrap: u8
constexpr uint32_t kLastB = 420, kWrapB = 424;  // wrap: u8
constexpr uint32_t kSkipInput = 425;  // u8
constexpr uint32_t kSize = 428;

constexpr int32_t kNoCaption = 729;
// Virtual slots after the six of the registry object.
constexpr uint32_t kSlotAcceptVertical = 6, kSlotAcceptHorizontal = 7, kSlotCancel = 8, kSlotConfirm = 9;
constexpr uint32_t kSlotOpen = 10, kSlotCount = 11;
}  // namespace ui_menu

// SpriteTrio, 40 bytes; SpriteTrioPoints, 44 bytes, shares the first eight fields.
namespace sprite_trio {
constexpr uint32_t kLeftArrow = 0, kRightArrow = 4, kThirdObject = 8;
constexpr uint32_t kLeftShown = 12, kRightShown = 13;  // u8
constexpr uint32_t kLastMove = 16;
constexpr uint32_t kLeftState = 20, kRightState = 24;
constexpr uint32_t kX = 28, kY = 32, kWidth = 36;  // f32
constexpr uint32_t kSize = 40;
constexpr uint32_t kPointX1 = 28, kPointY1 = 32, kPointX2 = 36, kPointY2 = 40;  // f32
constexpr uint32_t kPointsSize = 44;
}  // namespace sprite_trio

}  // namespace game::shell
