#pragma once
// Record layouts of the emulated 3-D frame: the vertex and polygon records the scene object
// receives, the display list's lighting and window records, the device's frame record, device B's
// frame block, the layer store, the light set, and the prompt and channel-set registry objects.

#include <cstdint>

namespace game::shared_store {

// The scene object's virtual slots that the display-list code calls.
namespace scene_slot {
constexpr uint32_t kListBegin = 2;       // (scene, f1, f2)
constexpr uint32_t kLayerBind = 3;       // (scene, layer index, texture record)
constexpr uint32_t kPolygonSubmit = 6;   // (scene, PolygonDrawRecord, u16 depth key)
constexpr uint32_t kWindowSet = 7;       // (scene, twelve f32)
constexpr uint32_t kListFlush = 8;       // (scene, DlVertex data, used count)
constexpr uint32_t kSetLogValue = 9;     // (scene, f1)
constexpr uint32_t kSetFloatPair = 10;   // (scene, f1, f2)
}  // namespace scene_slot

// DlVertex, 36 bytes.
namespace dl_vertex {
constexpr uint32_t kPosition = 0;  // 3 f32
constexpr uint32_t kColour = 12;   // (alpha << 24) | (blue << 16) | (green << 8) | red
constexpr uint32_t kDepth = 16;
constexpr uint32_t kUv = 20;       // 2 f32, textured polygons only
constexpr uint32_t kZero = 28;
constexpr uint32_t kPalette = 32;
constexpr uint32_t kSize = 36;
}  // namespace dl_vertex

// PolygonDrawRecord, 12 bytes.
namespace draw_record {
constexpr uint32_t kFlags0 = 0;
constexpr uint32_t kFlags1 = 2;
constexpr uint32_t kFlags2 = 4;
constexpr uint32_t kFirstVertex = 6;
constexpr uint32_t kTextureId = 8;
constexpr uint32_t kSize = 12;
}  // namespace draw_record

// LightingRecord, 20 bytes.
namespace lighting_record {
constexpr uint32_t kDiffuse = 0;
constexpr uint32_t kAmbient = 4;
constexpr uint32_t kSpecular = 8;
constexpr uint32_t kPowerCode = 12;
constexpr uint32_t kExtra = 16;
constexpr uint32_t kSize = 20;
}  // namespace lighting_record

// WindowRecord, 24 bytes: for word k (1-6) its low half at 4(k - 1), its high half at 4(k - 1) + 2.
namespace window_record {
constexpr uint32_t kSize = 24;
constexpr uint32_t kCapacity = 8;
}  // namespace window_record

// The display list: word indices 0 to kWords - 1 of the list RAM.
namespace display_list {
constexpr uint32_t kWords = 0x8000;
constexpr uint32_t kRamBytes = 4 * kWords;
constexpr uint32_t kLinkBit = 0x80000000u;
constexpr uint32_t kLastCode = 22;
// Words a single walk may visit (commands, their parameters and link hops) before it is stopped.
constexpr uint32_t kWalkBudget = 4 * kWords;
// A process logs a few walks' ends at most; this lets the next walks log theirs again.
void ResetNoticesForTest();
}  // namespace display_list

// DlFrameRecord (64-byte aligned).
namespace dl_frame {
constexpr uint32_t kListStart = 0;
constexpr uint32_t kListAddress = 4;
constexpr uint32_t kDeviceWord = 8;
constexpr uint32_t kResultA = 12;
constexpr uint32_t kResultB = 16;
constexpr uint32_t kDrawEnable = 20;  // u8
constexpr uint32_t kStartMask = 0x7FFFC;
constexpr uint32_t kAlignment = 64;
constexpr uint32_t kBlock32Size = 0x8000;
}  // namespace dl_frame

// DeviceBFrameState (device B's frame block) and its 32-byte register slots.
namespace device_b {
constexpr uint32_t kSlots = 0x9000;
constexpr uint32_t kSlotSize = 32;
constexpr uint32_t kSlotCount = 3;
constexpr uint32_t kWriteSlot = 0x9060;   // u8
constexpr uint32_t kReadSlot = 0x9061;    // u8
constexpr uint32_t kFramesSeen = 0x9062;  // u16, 0-3
constexpr uint32_t kOffset = 0x9064;      // s16
constexpr uint32_t kDeviceWord = 0x9066;  // u16
constexpr uint32_t kVideoData = 0xA868;
constexpr uint32_t kSize = 0x8C8D0;
// Slot words.
constexpr uint32_t kSlotOffset = 0;    // bits 0-8: a 9-bit two's-complement offset
constexpr uint32_t kSlotEmuWord = 16;  // the emulated halfword at kEmuOffsetHalfword >> 4
constexpr uint32_t kSlotDeviceWord = 18;
constexpr uint32_t kEmuOffsetHalfword = 0x5FE13A;
constexpr uint32_t kGameModeOffset = 0x10A0;  // in the work-RAM copy
constexpr uint32_t kFirstSprite = 92, kLastSprite = 196;
}  // namespace device_b

// LayerStore.
namespace layer_store {
constexpr uint32_t kMinSize = 0x6B401C;
constexpr uint32_t kAlignment = 16;
constexpr uint32_t kHalfSize = 0xB8000;
constexpr uint32_t kTextures = 0x6B4004;  // 4 texture records
constexpr uint32_t kEnable02 = 0x6B4014;
constexpr uint32_t kEnable13 = 0x6B4015;
constexpr uint32_t kHalfSelector = 0x6B4018;
constexpr uint32_t kTextureKey = 0x26000000;
constexpr uint32_t kFormatRgb5A1 = 0x8057;
constexpr uint32_t kWidth = 512, kHeight = 384;
}  // namespace layer_store

// LightRecord, 128 bytes, and LightSet, 1232 bytes.
namespace light_record {
constexpr uint32_t kKind = 0;
constexpr uint32_t kAmbient = 4;
constexpr uint32_t kDiffuse = 20;
constexpr uint32_t kSpecular = 36;
constexpr uint32_t kPosition = 52;
constexpr uint32_t kSpotDirection = 64;
constexpr uint32_t kSpotExponent = 76;
constexpr uint32_t kSpotCutoff = 80;
constexpr uint32_t kConstantAttenuation = 84;
constexpr uint32_t kLinearAttenuation = 88;
constexpr uint32_t kQuadraticAttenuation = 92;
constexpr uint32_t kReserved = 96;  // 8 f32
constexpr uint32_t kSize = 128;
enum Kind : int32_t { kOff = 0, kDirectional = 1, kSpot = 3 };
}  // namespace light_record
namespace light_set {
constexpr uint32_t kLights = 0;
constexpr uint32_t kLightCount = 8;
constexpr uint32_t kAmbient = 1024;
constexpr uint32_t kReserved = 1040;  // 16 x 3 f32
constexpr uint32_t kSize = 1232;
}  // namespace light_set

// BlinkingPrompt: the registry object's 76 bytes, then its own fields; its blink state elsewhere.
namespace prompt {
constexpr uint32_t kPostedMode = 76;
constexpr uint32_t kEnable = 80;  // u8
constexpr uint32_t kSize = 84;
constexpr uint32_t kCountdown = 0;  // in PromptBlinkState
constexpr uint32_t kPhase = 4;
constexpr uint32_t kBlinkStateSize = 8;
constexpr int32_t kCountdownStart = 30;
constexpr int32_t kShownFrom = 10;
constexpr uint32_t kFont = 2;
constexpr uint32_t kTextFlags = 8;
constexpr uint32_t kTextFirstWord = 27;
constexpr uint32_t kLayoutFrom = 12, kLayoutTo = 13;
constexpr uint32_t kImageId = 0x4000C;
constexpr uint32_t kImageFlag = 0x400000;
constexpr uint32_t kImageQueueLayer = 27;
}  // namespace prompt

// The identifier objects' 3-D draw descriptor, the fields the prompt's image sets (the identifier
// objects' module uses this one's, so their layout header cannot be included here; a test holds the
// two equal).
namespace image_desc {
constexpr uint32_t kKey = 0;
constexpr uint32_t kDrawFlags = 36;  // the fifth flag word
constexpr uint32_t kPosition = 104;  // the two floats after the matrix
constexpr uint32_t kSpace = 156;     // the first layout space field
constexpr uint32_t kSize = 168;
}  // namespace image_desc

// StubChannelSet: the registry object's 76 bytes, then seven 20-byte channel records.
namespace channel_set {
constexpr uint32_t kChannels = 76;
constexpr uint32_t kChannelCount = 7;
constexpr uint32_t kChannelSize = 20;
constexpr uint32_t kSize = 76 + 7 * 20;
constexpr uint32_t kPriority = 4;
}  // namespace channel_set

}  // namespace game::shared_store
