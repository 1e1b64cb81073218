#pragma once
// Records of the output path, by offset (subsystem 29's kernels and the system object read them).
#include <cstdint>

#include "game/sound_b_processing/layouts.h"

namespace game::audio_b_modules::output {

// SndBBlockNode (32 bytes) and SndBBufferNode (4224 bytes, 16-byte aligned).
namespace block_node {
constexpr uint32_t kBlock = 28;
constexpr uint32_t kSize = 32;
constexpr uint32_t kOwnBlock = 32;
constexpr uint32_t kStorage = 128;
constexpr uint32_t kBufferSize = kStorage + 8 * 512;
}  // namespace block_node

// SndBGainNode (132 bytes).
namespace gain_node {
constexpr uint32_t kMode = 28;
constexpr uint32_t kSourceCount = 32;
constexpr uint32_t kCustomMap = 36;
constexpr uint32_t kMap = 68;
constexpr uint32_t kGains = 100;
constexpr uint32_t kSize = 132;
}  // namespace gain_node

// SndBMapNode (4272 bytes, 16-byte aligned).
namespace map_node {
constexpr uint32_t kCached = 28;
constexpr uint32_t kServed = 32;
constexpr uint32_t kMap = 36;
constexpr uint32_t kOwnBlock = 80;
constexpr uint32_t kStorage = 176;
constexpr uint32_t kSize = kStorage + 8 * 512;
}  // namespace map_node

// SndBRing (28 bytes), embedded; the kernels' delay-line header names the same words.
namespace ring {
constexpr uint32_t kClass = 0;
constexpr uint32_t kBuffer = 4;
constexpr uint32_t kCapacity = 8;
constexpr uint32_t kLength = 12;
constexpr uint32_t kPosition = 16;
constexpr uint32_t kMask = 20;
constexpr uint32_t kGranule = 24;
constexpr uint32_t kSize = 28;
}  // namespace ring

// SndBDelayNode (76 bytes).
namespace delay_node {
constexpr uint32_t kLine = 28;
constexpr uint32_t kWorkingFeedback = 56;
constexpr uint32_t kRate = 60;
constexpr uint32_t kTime = 64;
constexpr uint32_t kFeedback = 68;
constexpr uint32_t kReady = 72;
constexpr uint32_t kSize = 76;
}  // namespace delay_node

// SndBReverbNode (3936 bytes, 16-byte aligned), with its comb and all-pass sections.
namespace reverb_node {
constexpr uint32_t kGainLanes = sound_b_processing::reverb::kInputGain;  // 32
constexpr uint32_t kCombs = sound_b_processing::reverb::kCombs;          // 48, 352 bytes apart
constexpr uint32_t kCombSize = sound_b_processing::filtered_comb::kSize;
constexpr uint32_t kCombGain = 28;
constexpr uint32_t kCombGainLanes = sound_b_processing::filtered_comb::kFeedback;  // 32
constexpr uint32_t kCombFilter = sound_b_processing::filtered_comb::kBiquad;      // 48
constexpr uint32_t kAllpasses = sound_b_processing::reverb::kAllpasses;  // 3216, 96 bytes apart
constexpr uint32_t kAllpassSize = sound_b_processing::allpass_stage::kSize;
constexpr uint32_t kApCoef = 28;
constexpr uint32_t kApCoefLanes = 32;
constexpr uint32_t kApTransfer = 48;
constexpr uint32_t kApTransferLanes = 64;
constexpr uint32_t kApNegTransferLanes = 80;
constexpr uint32_t kPreDelay = sound_b_processing::reverb::kPreDelay;  // 3696
constexpr uint32_t kExtra = 3724;
constexpr uint32_t kOutputGain = sound_b_processing::reverb::kInputLevel;  // 3728
constexpr uint32_t kRate = 3732;
constexpr uint32_t kPreDelayTime = 3736;
constexpr uint32_t kFilterA = 3740;
constexpr uint32_t kFilterB = 3776;
constexpr uint32_t kCombGains = 3812;
constexpr uint32_t kCombTimes = 3848;
constexpr uint32_t kApCoefs = 3884;
constexpr uint32_t kApTimes = 3904;
constexpr uint32_t kDecayTime = 3924;
constexpr uint32_t kReady = 3928;
constexpr uint32_t kSize = 3936;
static_assert(kCombs + 9 * kCombSize == kAllpasses && kAllpasses + 5 * kAllpassSize == kPreDelay);
}  // namespace reverb_node

// SndBFilterCoefs: the 148-byte filter record, then the block form's vectors.
namespace coefs {
constexpr uint32_t kGainVector = sound_b_processing::biquad_block::kGain;  // 160, then the eight response vectors 16 apart
}  // namespace coefs

// SndBEffectGraph (84 bytes): node base, then nodes and links.
namespace graph {
constexpr uint32_t kInput = 28;
constexpr uint32_t kLink1 = 32;
constexpr uint32_t kMap1 = 36;
constexpr uint32_t kLink2 = 40;
constexpr uint32_t kLink3 = 44;
constexpr uint32_t kMap2 = 48;
constexpr uint32_t kLink4 = 52;
constexpr uint32_t kReverb = 56;
constexpr uint32_t kLink7 = 60;
constexpr uint32_t kDelay = 64;
constexpr uint32_t kLink5 = 68;
constexpr uint32_t kReverbBuffer = 72;
constexpr uint32_t kLink6 = 76;
constexpr uint32_t kGain = 80;
constexpr uint32_t kSize = 84;
}  // namespace graph

// SndBRenderer (184 bytes; the engine core).
namespace renderer {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kLockA = 12;
constexpr uint32_t kLockAArea = 16;
constexpr uint32_t kLockB = 88;
constexpr uint32_t kLockBArea = 92;
constexpr uint32_t kLockAreaSize = 72;
constexpr uint32_t kMixer = 164;
constexpr uint32_t kGraph = 168;
constexpr uint32_t kPortTable = 172;
constexpr uint32_t kWorker = 176;
constexpr uint32_t kPortCount = 180;
constexpr uint32_t kSize = 184;
// Class-table slots.
constexpr uint32_t kSlotDestroy = 0;
constexpr uint32_t kSlotLock = 1;
constexpr uint32_t kSlotUnlock = 2;
constexpr uint32_t kSlotLockAll = 3;
constexpr uint32_t kSlotUnlockAll = 4;
constexpr uint32_t kSlotDelete = 5;
constexpr uint32_t kSlotOpenPortTable = 6;
}  // namespace renderer

}  // namespace game::audio_b_modules::output
