#pragma once
// Record layouts of audio library B's processing, first part: byte offsets and sizes of the records
// its routines read and write in guest memory (all big-endian).

#include <cstdint>

namespace game::sound_b_processing {

// Leading words of a tree object.
namespace tree_object {
constexpr uint32_t kClass = 0x00;
constexpr uint32_t kReceivedHead = 0x08;
constexpr uint32_t kOwnedHead = 0x0C;
constexpr uint32_t kReceiverChain = 0x10;
constexpr uint32_t kOwnerChain = 0x14;
constexpr uint32_t kAllocator = 0x18;
}  // namespace tree_object

// SndBTreeLink: one attachment of an owner to a receiver.
namespace tree_link {
constexpr uint32_t kOwnerTop = 0x00;
constexpr uint32_t kNextReceived = 0x04;
constexpr uint32_t kNextOwned = 0x08;
constexpr uint32_t kSize = 12;
}  // namespace tree_link

// Counted list header {first, last, count} and its two-word node {previous, next}.
namespace list {
constexpr uint32_t kFirst = 0x00;
constexpr uint32_t kLast = 0x04;
constexpr uint32_t kCount = 0x08;
constexpr uint32_t kNodePrevious = 0x00;
constexpr uint32_t kNodeNext = 0x04;
}  // namespace list

// SndBComplex (16 bytes) and SndBZpk (288 bytes).
namespace zpk {
constexpr uint32_t kComplexSize = 16;
constexpr uint32_t kClass = 0x00;
constexpr uint32_t kGain = 0x08;
constexpr uint32_t kZeroCount = 0x10;
constexpr uint32_t kZeros = 0x18;
constexpr uint32_t kPoleCount = 0x98;
constexpr uint32_t kPoles = 0xA0;
constexpr uint32_t kMaxRoots = 8;
constexpr uint32_t kSize = 288;
}  // namespace zpk

// SndBFilterDesign (448 bytes): a ZPK set at +8, then the transfer function.
namespace filter_design {
constexpr uint32_t kZpk = 0x08;
constexpr uint32_t kGain = 0x128;
constexpr uint32_t kDenCount = 0x130;
constexpr uint32_t kDen = 0x138;
constexpr uint32_t kNumCount = 0x178;
constexpr uint32_t kNum = 0x180;
constexpr uint32_t kCoefficients = 8;  // doubles per side
constexpr uint32_t kSize = 448;
}  // namespace filter_design

// SndBIirFilter (148 bytes).
namespace iir_filter {
constexpr uint32_t kClass = 0;
constexpr uint32_t kWord4 = 4;
constexpr uint32_t kGain = 8;
constexpr uint32_t kDenCount = 12;
constexpr uint32_t kDen = 16;
constexpr uint32_t kOutputHistory = 48;
constexpr uint32_t kNumCount = 80;
constexpr uint32_t kNum = 84;
constexpr uint32_t kInputHistory = 116;
constexpr uint32_t kSize = 148;
}  // namespace iir_filter

// SndBBiquadBlockState (304 bytes; the scalar history at the filter record's offsets).
namespace biquad_block {
constexpr uint32_t kYp1 = 52;
constexpr uint32_t kYp2 = 56;
constexpr uint32_t kXp1 = 120;
constexpr uint32_t kXp2 = 124;
constexpr uint32_t kGain = 160;
constexpr uint32_t kColumnIn3 = 176;
constexpr uint32_t kColumnIn2 = 192;
constexpr uint32_t kColumnIn1 = 208;
constexpr uint32_t kColumnIn0 = 224;
constexpr uint32_t kColumnXp1 = 240;
constexpr uint32_t kColumnXp2 = 256;
constexpr uint32_t kColumnYp1 = 272;
constexpr uint32_t kColumnYp2 = 288;
constexpr uint32_t kSize = 304;
}  // namespace biquad_block

// SndBDelayLineHeader, at the start of every delay record.
namespace delay_line {
constexpr uint32_t kRing = 4;
constexpr uint32_t kDelay = 12;
constexpr uint32_t kWriteIndex = 16;
constexpr uint32_t kMask = 20;
}  // namespace delay_line

// SndBFilteredComb (352 bytes) and SndBAllpassStage (96 bytes).
namespace filtered_comb {
constexpr uint32_t kFeedback = 32;
constexpr uint32_t kBiquad = 48;
constexpr uint32_t kSize = 352;
}  // namespace filtered_comb
namespace allpass_stage {
constexpr uint32_t kFeedback = 32;  // g
constexpr uint32_t kDelayedGain = 64;  // a
constexpr uint32_t kInputGain = 80;  // b
constexpr uint32_t kSize = 96;
}  // namespace allpass_stage

// SndBReverbState: the part of the reverb object the block step uses.
namespace reverb {
constexpr uint32_t kInputGain = 32;  // vector V
constexpr uint32_t kCombs = 48;      // nine filtered combs, 352 bytes apart
constexpr uint32_t kCombCount = 9;
constexpr uint32_t kAllpasses = 3216;  // five all-pass stages, 96 bytes apart
constexpr uint32_t kAllpassCount = 5;
constexpr uint32_t kPreDelay = 3696;
constexpr uint32_t kInputLevel = 3728;
}  // namespace reverb

// SndBChannelBufferSet: what render nodes pass to one another.
namespace channel_set {
constexpr uint32_t kBuffers = 0;  // sixteen buffer addresses
constexpr uint32_t kBufferCount = 64;
constexpr uint32_t kChannelCount = 68;
constexpr uint32_t kSampleCount = 72;
constexpr uint32_t kSingle76 = 76;
constexpr uint32_t kPresence = 80;  // sixteen bytes
constexpr uint32_t kMaxBuffers = 16;
constexpr uint32_t kSize = 96;
}  // namespace channel_set

// SndBRandomParam (52 bytes).
namespace random_param {
constexpr uint32_t kClass = 0;
constexpr uint32_t kNode = 4;
constexpr uint32_t kWord12 = 12;
constexpr uint32_t kOwner16 = 16;
constexpr uint32_t kOwner20 = 20;
constexpr uint32_t kSpreadOffset = 24;
constexpr uint32_t kSpreadSlope = 28;
constexpr uint32_t kCentre = 32;
constexpr uint32_t kCurrent = 36;
constexpr uint32_t kOwner40 = 40;
constexpr uint32_t kReroll = 44;
constexpr uint32_t kFlags = 48;
constexpr uint32_t kSize = 52;
constexpr uint32_t kAlignment = 4;
constexpr uint32_t kAllocationMode = 2;
// Class-table slots (the class table is laid by the image data).
constexpr uint32_t kSlotDelete = 0;
constexpr uint32_t kSlotRoll = 16;
constexpr uint32_t kSlotUpdate = 17;
constexpr uint32_t kSlotMark = 18;  // what SndBCallSlot18On calls with 1
}  // namespace random_param

// The random source record {function, limit}.
namespace random_source {
constexpr uint32_t kFunction = 0;
constexpr uint32_t kLimit = 4;
}  // namespace random_source

// SndBCurve (16 bytes) and SndBCurveControl (28 bytes).
namespace curve {
constexpr uint32_t kAllocator = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kPointCount = 8;
constexpr uint32_t kPoints = 12;
constexpr uint32_t kPointSize = 8;  // f32 x, f32 y
constexpr uint32_t kSize = 16;
constexpr uint32_t kLastKind = 26;
}  // namespace curve
namespace curve_control {
constexpr uint32_t kClass = 0;
constexpr uint32_t kLabel = 12;
constexpr uint32_t kCurveCount = 20;
constexpr uint32_t kCurves = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kSlotApply = 1;
constexpr uint32_t kSlotQuery = 2;
constexpr uint32_t kSlotDelete = 3;
constexpr uint32_t kSlotRelease = 5;
}  // namespace curve_control

// SndBParamBlock: the fields the curve application writes.
namespace param_block {
constexpr uint32_t kKind0Offset = 32;
constexpr uint32_t kKind0Factor = 36;
constexpr uint32_t kKind1Value = 40;
constexpr uint32_t kKind1Depth = 44;
constexpr uint32_t kKind2Value = 48;
constexpr uint32_t kKind2Depth = 52;
constexpr uint32_t kKind3Value = 116;
constexpr uint32_t kKind3Depth = 120;
constexpr uint32_t kKind4Value = 124;
constexpr uint32_t kKind4Depth = 128;
constexpr uint32_t kKind24Integer = 152;
constexpr uint32_t kKind23Marked = 172;
constexpr uint32_t kKind26Marked = 176;
constexpr uint32_t kLevels = 180;
constexpr uint32_t kLevelScales = 212;
constexpr uint32_t kKinds13To20Values = 764;
constexpr uint32_t kKinds13To20Depths = 796;
constexpr uint32_t kKind23Enable = 870;
constexpr uint32_t kKind25Offset = 872;
constexpr uint32_t kKind25Factor = 876;
constexpr uint32_t kKind21Value = 880;
constexpr uint32_t kKind21Depth = 884;
constexpr uint32_t kKind22Value = 888;
constexpr uint32_t kKind22Depth = 892;
constexpr uint32_t kKind23Value = 896;
constexpr uint32_t kKind26Value = 900;
constexpr uint32_t kFlagWord = 928;
constexpr uint32_t kFlagKind23 = 0x20000000;
constexpr uint32_t kFlagKind26 = 0x10000000;
constexpr uint32_t kLevelCount = 8;
}  // namespace param_block

// SndBSpeakerLayout (40 bytes).
namespace speaker_layout {
constexpr uint32_t kCount = 0;
constexpr uint32_t kAngles = 4;
constexpr uint32_t kFirst = 36;
constexpr uint32_t kSpeakers = 8;
constexpr uint32_t kSize = 40;
}  // namespace speaker_layout

}  // namespace game::sound_b_processing
