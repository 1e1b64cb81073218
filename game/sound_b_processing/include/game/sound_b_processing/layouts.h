#pragma once
// Record layouts of audio library B's processing, first part: byte offsets and sizes of the records
// its routines read and write in guest memory (all big-endian).

#include <cstdint>

#include "game/audio_b_modules/object_slots.h"
#include "game/audio_b_modules/unit_layout.h"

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
constexpr uint32_t kBlockSamples = 128;  // the sample count of every set the library builds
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
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kLabel = 12;
constexpr uint32_t kValue = 16;
constexpr uint32_t kCurveCount = 20;
constexpr uint32_t kCurves = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kSlotApply = 1;
constexpr uint32_t kSlotQuery = 2;
constexpr uint32_t kSlotDelete = 3;
constexpr uint32_t kSlotLoad = 4;
constexpr uint32_t kSlotRelease = 5;
// Row counts read from sound data are capped here, far below what would overflow the arrays.
constexpr uint32_t kMaxCurves = 1024;
constexpr uint32_t kMaxPoints = 65536;
}  // namespace curve_control

// SndBCue (60 bytes).
namespace cue {
constexpr uint32_t kClass = 0, kAllocator = 4, kLink = 12, kRequest = 24, kUnit = 44, kData = 48, kRefs = 52,
                   kRegistered = 56, kSize = 60, kBaseSize = 12;
constexpr uint32_t kRequestWords = 5, kRequestName = 8;
// Set by a destroy that found the cue still referenced: the last reference dropped frees it.
constexpr uint32_t kFreeAtLastRef = 20;
// The cue is the source a unit plays: its table in the order the unit calls it, with the deleting
// destructor second. Its description is its sound (+48, read by the shared accessor of that word),
// its owner the sound data object it is made of (+44), its name text the request's parameter-set
// name in the copy it keeps.
constexpr uint32_t kSlotDestroy = 0, kSlotDelete = 1, kSlotDescription = 2, kSlotAddRef = 3, kSlotDropRef = 4,
                   kSlotOwner = 5;
constexpr uint32_t kNameText = kRequest + kRequestName;
constexpr uint32_t kUnitSlotAttached = 44, kUnitSlotDetached = 45;
// The cue's unit is the sound data object it is made of; the two slots keep that object's count of
// the sources made of it.
static_assert(kUnitSlotAttached == audio_b_modules::data_object_op::kAddSourceUse &&
              kUnitSlotDetached == audio_b_modules::data_object_op::kDropSourceUse);
// What the unit calls a source's operations and words are the cue's.
static_assert(audio_b_modules::source_op::kDestroy == kSlotDestroy &&
              audio_b_modules::source_op::kDescription == kSlotDescription &&
              audio_b_modules::source_op::kHold == kSlotAddRef && audio_b_modules::source_op::kSharedTest == kSlotDropRef &&
              audio_b_modules::source_op::kOwner == kSlotOwner && audio_b_modules::source_op::kNameText == kNameText);
static_assert(kData == 48 && kUnit == 44, "the description and owner slots read them with the shared accessors");
constexpr uint32_t kDataSlotRelease = 0, kDataSlotForward = 16;
// The lookup record the unit's table lookup fills: a parameter set of the sound data, which the
// sound creator then reads as its sound definition, so it holds the larger of the two.
constexpr uint32_t kLookupKind = 4, kLookupHasData = 12, kLookupSize = 364;
}  // namespace cue

// SndBBindingSet (16 bytes) and SndBBinding (12 bytes).
namespace binding_set {
constexpr uint32_t kClass = 0, kAllocator = 4, kArray = 8, kCount = 12, kSize = 16;
// Class slots; 2, 9, 10 and 11 are fixed by their call sites, the others chosen once.
constexpr uint32_t kSlotDestroy = 0, kSlotAddAt = 1, kSlotRemoveAt = 2, kSlotNameAt = 3, kSlotApply = 4,
                   kSlotHasName = 5, kSlotEvaluate = 6, kSlotCountName = 7, kSlotFindName = 8, kSlotDelete = 9,
                   kSlotStart = 10, kSlotClear = 11;
constexpr uint32_t kMaxCount = 4096;  // slot counts above this are capped
}  // namespace binding_set
namespace binding {
constexpr uint32_t kClass = 0, kControl = 4, kWord = 8, kSize = 12;
constexpr uint32_t kSlotDestroy = 0, kSlotApply = 1, kSlotQuery = 2, kSlotName = 3, kSlotValue = 4, kSlotDelete = 5,
                   kSlotStart = 6, kSlotRelease = 7;
}  // namespace binding
// The operations of a unit's named parameter the bindings call.
namespace unit_param {
constexpr uint32_t kLink = 4;
constexpr uint32_t kSlotMark = 3, kSlotOverride = 6, kSlotTakesPart = 8, kSlotSetName = 14, kSlotUpdate = 17;
constexpr uint32_t kSourceSlotInput = 10;  // the evaluation's source object: its input value
}  // namespace unit_param

// SndBControlRowRecord (24 bytes) and SndBCurveDescriptor (28 bytes).
namespace control_row {
constexpr uint32_t kName = 0, kLabel = 4, kKind = 8, kTable = 12, kTableSize = 16, kValue = 20, kSize = 24;
}  // namespace control_row
namespace curve_descriptor {
constexpr uint32_t kKind = 0, kPoints = 4, kPointsSize = 8, kXMax = 12, kXMin = 16, kYMax = 20, kYMin = 24, kSize = 28;
}  // namespace curve_descriptor

// SndBParamBlock: the fields the curve application writes, under its names for the unit's record.
namespace param_block {
constexpr uint32_t kKind0Offset = audio_b_modules::param_block::kPair0;
constexpr uint32_t kKind0Factor = audio_b_modules::param_block::kPair0 + 4;
constexpr uint32_t kKind1Value = audio_b_modules::param_block::kPair1;
constexpr uint32_t kKind1Depth = audio_b_modules::param_block::kPair1 + 4;
constexpr uint32_t kKind2Value = audio_b_modules::param_block::kPair2;
constexpr uint32_t kKind2Depth = audio_b_modules::param_block::kPair2 + 4;
constexpr uint32_t kKind3Value = audio_b_modules::param_block::kPair3;
constexpr uint32_t kKind3Depth = audio_b_modules::param_block::kPair3 + 4;
constexpr uint32_t kKind4Value = audio_b_modules::param_block::kPair4;
constexpr uint32_t kKind4Depth = audio_b_modules::param_block::kPair4 + 4;
constexpr uint32_t kKind24Integer = audio_b_modules::param_block::kReserved3 + 8;
constexpr uint32_t kKind23Marked = audio_b_modules::param_block::kClearedWord0;
constexpr uint32_t kKind26Marked = audio_b_modules::param_block::kClearedWord1;
constexpr uint32_t kLevels = audio_b_modules::param_block::kLanesA;
constexpr uint32_t kLevelScales = audio_b_modules::param_block::kLanesB;
constexpr uint32_t kKinds13To20Values = audio_b_modules::param_block::kLanesC;
constexpr uint32_t kKinds13To20Depths = audio_b_modules::param_block::kLanesD;
constexpr uint32_t kKind23Enable = audio_b_modules::param_block::kStartFlag;
constexpr uint32_t kKind25Offset = audio_b_modules::param_block::kPair6;
constexpr uint32_t kKind25Factor = audio_b_modules::param_block::kPair6 + 4;
constexpr uint32_t kKind21Value = audio_b_modules::param_block::kPair7;
constexpr uint32_t kKind21Depth = audio_b_modules::param_block::kPair7 + 4;
constexpr uint32_t kKind22Value = audio_b_modules::param_block::kPair8;
constexpr uint32_t kKind22Depth = audio_b_modules::param_block::kPair8 + 4;
constexpr uint32_t kKind23Value = audio_b_modules::param_block::kReservedFloats;
constexpr uint32_t kKind26Value = audio_b_modules::param_block::kReservedFloats + 4;
constexpr uint32_t kFlagWord = audio_b_modules::param_block::kTail;
constexpr uint32_t kFlagKind23 = 0x20000000;
constexpr uint32_t kFlagKind26 = 0x10000000;
constexpr uint32_t kLevelCount = audio_b_modules::param_block::kLaneCount;
}  // namespace param_block

// SndBSpeakerLayout (40 bytes).
namespace speaker_layout {
constexpr uint32_t kCount = 0;
constexpr uint32_t kAngles = 4;
constexpr uint32_t kFirst = 36;
constexpr uint32_t kSpeakers = 8;
constexpr uint32_t kSize = 40;
}  // namespace speaker_layout

// SndBVoiceBase (44 bytes): the leading record of a voice and of every render-side reader of one.
namespace voice_base {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kBuffer0Allocator = 8;
constexpr uint32_t kBuffer1Allocator = 12;
constexpr uint32_t kOwnsRecords = 16;
constexpr uint32_t kQueue = 20;
constexpr uint32_t kParams = 24;
constexpr uint32_t kBuffer0 = 28;
constexpr uint32_t kBuffer1 = 32;
constexpr uint32_t kBuffer0Size = 36;
constexpr uint32_t kBuffer1Size = 40;
constexpr uint32_t kSize = 44;
static_assert(kBuffer1Size + 4 == kSize);
// Class slots: 5 deleting destructor, 6 initialisation, 7 record release, 8 alignment.
constexpr uint32_t kSlotDelete = 5;
constexpr uint32_t kSlotInit = 6;
constexpr uint32_t kSlotReleaseRecords = 7;
constexpr uint32_t kSlotAlignment = 8;
}  // namespace voice_base

// SndBVoice (88 bytes) on its base record.
namespace voice {
constexpr uint32_t kQueue = 0x14;
constexpr uint32_t kParams = 0x18;
constexpr uint32_t kOwnFirst = 0x2C;  // first word the constructor clears
constexpr uint32_t kLink = 0x2C;      // {previous, next} on the pool's free or busy list
constexpr uint32_t kStream = 0x38;
constexpr uint32_t kOwner = 0x3C;
constexpr uint32_t kPriority = 0x40;
constexpr uint32_t kAcquiredSlot = 0x44;
constexpr uint32_t kFinishedSlot = 0x48;
constexpr uint32_t kClientKey = 0x4C;
constexpr uint32_t kEndPoll = 0x50;
constexpr uint32_t kPoolNumber = 0x54;
constexpr uint32_t kSize = 0x58;
static_assert(kOwnFirst == voice_base::kSize && kPoolNumber + 4 == kSize);
}  // namespace voice

// SndBVoiceQueue (108 bytes used, 112 allocated).
namespace voice_queue {
constexpr uint32_t kHead = 0x00;
constexpr uint32_t kControl = 0x04;
constexpr uint32_t kAcquiredAddress = 0x08;
constexpr uint32_t kAcquiredLength = 0x18;
constexpr uint32_t kFinishedAddress = 0x28;
constexpr uint32_t kFinishedLength = 0x38;
constexpr uint32_t kAcquiredInUse = 0x48;
constexpr uint32_t kFinishedInUse = 0x4C;
constexpr uint32_t kWord50 = 0x50;
constexpr uint32_t kKept = 0x54;  // four words kept across resets (the buffer words)
constexpr uint32_t kBuffer0 = 0x54;
constexpr uint32_t kBuffer0Size = 0x58;
constexpr uint32_t kBuffer1 = 0x5C;
constexpr uint32_t kBuffer1Size = 0x60;
constexpr uint32_t kWord64 = 0x64;
constexpr uint32_t kEnded = 0x68;
constexpr uint32_t kSlots = 4;
constexpr uint32_t kUsed = 108;
constexpr uint32_t kAllocated = 112;
static_assert(kAcquiredLength == kAcquiredAddress + 4 * kSlots && kFinishedLength + 4 * kSlots == kAcquiredInUse);
static_assert(kBuffer1Size + 4 == kWord64 && kEnded + 4 == kUsed);
// Control word bits.
constexpr uint32_t kRun = 0x01;
constexpr uint32_t kHalt = 0x02;
constexpr uint32_t kStop = 0x04;
constexpr uint32_t kHeld = 0x08;
constexpr uint32_t kNotHeld = 0x10;
constexpr uint32_t kChanged = 0x20;
constexpr uint32_t kRestarted = 0x80;
}  // namespace voice_queue

// SndBVoiceParams (416 bytes).
namespace voice_params {
constexpr uint32_t kByte00 = 0x000;
constexpr uint32_t kByte01 = 0x001;
constexpr uint32_t kParam04 = 0x004;
constexpr uint32_t kParam08 = 0x008;
constexpr uint32_t kParam0C = 0x00C;
constexpr uint32_t kParam10 = 0x010;
constexpr uint32_t kLevels6 = 0x014;
constexpr uint32_t kParam30 = 0x030;
constexpr uint32_t kParam38 = 0x038;
constexpr uint32_t kArray4C = 0x04C;
constexpr uint32_t kMatrix = 0x06C;
constexpr uint32_t kArray16C = 0x16C;
constexpr uint32_t kWord18C = 0x18C;
constexpr uint32_t kWord190 = 0x190;
constexpr uint32_t kWord194 = 0x194;
constexpr uint32_t kWord198 = 0x198;
constexpr uint32_t kWord19C = 0x19C;
constexpr uint32_t kSize = 0x1A0;
constexpr uint32_t kIndexCount = 8;
static_assert(kLevels6 + 6 * 4 <= kParam30 && kArray4C + 4 * kIndexCount == kMatrix);
static_assert(kMatrix + 4 * kIndexCount * kIndexCount == kArray16C && kArray16C + 4 * kIndexCount == kWord18C);
static_assert(kWord19C + 4 == kSize && kSize == 416);
}  // namespace voice_params

// SndBVoiceRecord (16 bytes): a snapshot of a voice's records for the render side.
namespace voice_record {
constexpr uint32_t kQueue = 0;
constexpr uint32_t kParams = 4;
constexpr uint32_t kBuffer0 = 8;
constexpr uint32_t kBuffer1 = 12;
constexpr uint32_t kSize = 16;
}  // namespace voice_record

// SndBVoicePool (148 bytes with its lock's work area).
namespace voice_pool {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kCapacity = 8;
constexpr uint32_t kRecords = 12;
constexpr uint32_t kHandles = 16;
constexpr uint32_t kHandleCursor = 28;
constexpr uint32_t kVoices = 32;
constexpr uint32_t kWorkArea = 36;
constexpr uint32_t kHeap = 40;
constexpr uint32_t kFree = 44;
constexpr uint32_t kFreeCount = 52;
constexpr uint32_t kBusy = 56;
constexpr uint32_t kCallback = 68;
constexpr uint32_t kLock = 72;
constexpr uint32_t kLockArea = 76;
constexpr uint32_t kLockAreaSize = 72;
constexpr uint32_t kSize = 148;
static_assert(kHandles + 12 == kHandleCursor && kFree + 8 == kFreeCount && kBusy + 12 == kCallback);
static_assert(kLockArea + kLockAreaSize == kSize);
// Class slots.
constexpr uint32_t kSlotDelete = 0;
constexpr uint32_t kSlotMakeVoice = 1;
constexpr uint32_t kSlotDestroyVoice = 2;
constexpr uint32_t kSlotFinish = 3;
constexpr uint32_t kSlotUnfinish = 4;
constexpr uint32_t kSlotRecordAlignment = 5;
constexpr uint32_t kSlotWorkSize = 6;
constexpr uint32_t kSlotBuffer0Size = 7;
constexpr uint32_t kSlotBuffer1Size = 8;
}  // namespace voice_pool

// SndBVoiceManager (28 bytes).
namespace voice_manager {
constexpr uint32_t kClass = 0;
constexpr uint32_t kTotal = 4;
constexpr uint32_t kChannelLimit = 8;
constexpr uint32_t kAllocator = 12;
constexpr uint32_t kPools = 16;
constexpr uint32_t kPoolCount = 20;
constexpr uint32_t kSequence = 24;
constexpr uint32_t kSize = 28;
static_assert(kSequence + 4 == kSize);
constexpr uint32_t kSequenceStep = 256;
constexpr uint32_t kSequenceWrap = 0xFFFFFF00;
// Class slots.
constexpr uint32_t kSlotDelete = 0;
constexpr uint32_t kSlotBuild = 2;
constexpr uint32_t kSlotCleanUp = 3;
constexpr uint32_t kSlotFactory = 4;
constexpr uint32_t kSlotHandleAlignment = 5;
}  // namespace voice_manager

// SndBVoiceHandle (28 bytes): a node of a pool's handle list.
namespace voice_handle {
constexpr uint32_t kPurge = 12;
constexpr uint32_t kKind = 16;
constexpr uint32_t kValue = 20;
constexpr uint32_t kWord24 = 24;
constexpr uint32_t kSize = 28;
static_assert(kWord24 + 4 == kSize);
constexpr uint32_t kAutomatic = 0;
constexpr uint32_t kPinned = 2;
}  // namespace voice_handle

// SndBProcessDriver (392 bytes).
namespace process_driver {
constexpr uint32_t kClass = 0;
constexpr uint32_t kOwner = 4;
constexpr uint32_t kPlayers = 8;
constexpr uint32_t kEvent = 20;
constexpr uint32_t kEventArea = 24;
constexpr uint32_t kEventAreaSize = 72;
constexpr uint32_t kProcessThread = 96;
constexpr uint32_t kProcessArea = 100;
constexpr uint32_t kThreadAreaSize = 144;
constexpr uint32_t kTickThread = 244;
constexpr uint32_t kTickArea = 248;
constexpr uint32_t kSize = 392;
static_assert(kEventArea + kEventAreaSize == kProcessThread && kProcessArea + kThreadAreaSize == kTickThread);
static_assert(kTickArea + kThreadAreaSize == kSize);
constexpr uint32_t kPlayerLink = 4;  // a player's {previous, next} on the list
constexpr uint32_t kSlotDelete = 0;
constexpr uint32_t kStepPriority = 2;
constexpr uint32_t kStepProcessor = 5;
constexpr uint32_t kTickMilliseconds = 16;
}  // namespace process_driver

// SndBPlayer: the words the voices read.
namespace player {
constexpr uint32_t kLink = 4;    // {previous, next} on the processing driver's list
constexpr uint32_t kOwner = 16;  // the engine core
constexpr uint32_t kSlotRelease = 1;
constexpr uint32_t kClientKey = 20;
constexpr uint32_t kChannels = 24;
constexpr uint32_t kValue28 = 28;  // a single handed to the voice with the channel count
constexpr uint32_t kState = 32;
constexpr uint32_t kQueue = 36;   // the region queue, or 0
constexpr uint32_t kStream = 40;  // the region stream, or 0
constexpr uint32_t kVoice = 44;   // the voice it feeds, or 0
constexpr uint32_t kStopRequest = 48;
constexpr uint32_t kHeld = 52;
constexpr uint32_t kSourceKind = 56;
constexpr uint32_t kKind = 60;  // 0 memory player, 1 file player
constexpr uint32_t kData = 64;      // memory: data address; file: binder word
constexpr uint32_t kDataSize = 68;  // memory: data size; file: directory text
constexpr uint32_t kFileName = 72;  // file: file name text
constexpr uint32_t kRate = 76;      // file: rate single
constexpr uint32_t kBaseSize = 64, kMemorySize = 72, kFileSize = 80;
constexpr uint32_t kSlotMakeSource = 3;
constexpr uint32_t kSlotTeardown = 2;
// Teardown's updates before a voice that does not come to rest is forced to.
constexpr uint32_t kTeardownUpdates = 64;
// States.
constexpr uint32_t kIdle = 0, kStarted = 1, kPlaying = 2, kFinished = 3, kFailed = 4;
// The voice's head word: 1 ended, 3 and 4 sounding, below 2 at rest.
constexpr uint32_t kHeadEnded = 1;
constexpr uint32_t kPumpsPerUpdate = 3;
constexpr uint32_t kSourceSlotValue = 2;
}  // namespace player

// SndBInstanceParams: the words the player's creation reads.
namespace instance_params {
constexpr uint32_t kPlayerKind = 0;
constexpr uint32_t kSourceKind = 4;
constexpr uint32_t kData64 = 8;  // 64-bit; its low word at +12
constexpr uint32_t kDataSize = 16;
constexpr uint32_t kOffset = 20;  // memory: added to the data address; file: the file name text
constexpr uint32_t kChannels = 24;  // byte
constexpr uint32_t kValue28 = 28;   // single
constexpr uint32_t kPriorityA = 152;
constexpr uint32_t kPriorityB = 168;
constexpr uint32_t kGroup = 912;
constexpr uint32_t kClient = 916;  // client record; its word +24 is the client key
constexpr uint32_t kPool = 920;
constexpr uint32_t kSize = 952;
static_assert(kSize == audio_b_modules::param_block::kSize);  // the same record as a unit's block
}  // namespace instance_params

// SndBPlayerDesc (40 bytes for a memory player, 48 for a file player).
namespace player_desc {
constexpr uint32_t kCore = 0;
constexpr uint32_t kClientKey = 4;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kValue12 = 12;
constexpr uint32_t kPriority = 16;
constexpr uint32_t kSourceKind = 20;
constexpr uint32_t kPool = 24;
constexpr uint32_t kKind = 28;
constexpr uint32_t kRate = 32;       // file: rate single
constexpr uint32_t kBinder = 36;     // file: binder word
constexpr uint32_t kDirectory = 40;  // file: directory text
constexpr uint32_t kFileName = 44;   // file: file name text
constexpr uint32_t kMemorySize = 40, kFileSize = 48;
}  // namespace player_desc

// SndBRegionStream: 180 bytes of base record, 188 for the in-memory variant.
namespace region_stream {
constexpr uint32_t kClass = 0;
constexpr uint32_t kInterface = 4;
constexpr uint32_t kCount = 8;
constexpr uint32_t kRegions = 12;  // {offset, size} x 3
constexpr uint32_t kRegionStride = 8;
constexpr uint32_t kMaxRegions = 3;
constexpr uint32_t kLoopFlag = 36;   // byte
constexpr uint32_t kLoopIndex = 38;  // u16
constexpr uint32_t kState = 40;
constexpr uint32_t kRun = 44;
constexpr uint32_t kByte48 = 48;
constexpr uint32_t kNext = 49;  // byte
constexpr uint32_t kPreparation = 52;
constexpr uint32_t kSingleLoop = 56;
constexpr uint32_t kAllocator = 60;
constexpr uint32_t kHeader = 64;  // the stream-header information record
constexpr uint32_t kHeaderLoopPresent = kHeader + 60;  // u16
constexpr uint32_t kHeaderLoopStart = kHeader + 68;
constexpr uint32_t kHeaderLoopEnd = kHeader + 76;
constexpr uint32_t kBaseSize = 180;
constexpr uint32_t kData = 180;
constexpr uint32_t kDataSize = 184;
constexpr uint32_t kMemorySize = 188;
static_assert(kRegions + kRegionStride * kMaxRegions == kLoopFlag && kHeaderLoopEnd + 4 <= kBaseSize);
// States.
constexpr uint32_t kIdle = 0, kRunning = 1, kDraining = 2, kFinished = 3, kFailed = 4;
constexpr uint32_t kPrepared = 2;
// The file variant (456 bytes).
constexpr uint32_t kLoader = 180;
constexpr uint32_t kBinder = 192;
constexpr uint32_t kPath = 196;
constexpr uint32_t kPathSize = 256;
constexpr uint32_t kGate = 452;
constexpr uint32_t kFileSize = 456;
static_assert(kPath + kPathSize == kGate && kGate + 4 == kFileSize);
constexpr uint32_t kFirstRead = 2048;  // bytes read for the region table
// Loader states.
constexpr uint32_t kLoaderIdle = 0, kLoaderEnd = 2, kLoaderFinished = 3, kLoaderFailed = 4;
constexpr uint32_t kLoaderQueue = 608;  // the loader's measuring object
// Class slots.
constexpr uint32_t kSlotRelease = 0;
constexpr uint32_t kSlotSetRate = 1;
constexpr uint32_t kSlotPump = 3;
constexpr uint32_t kSlotDelete = 4;
}  // namespace region_stream

// SndBFileAdapter (8 bytes) and its creation record {allocator, allocation mode}.
namespace file_adapter {
constexpr uint32_t kClass = 0;
constexpr uint32_t kLoader = 4;
constexpr uint32_t kSize = 8;
constexpr uint32_t kRecordAllocator = 0;
constexpr uint32_t kRecordMode = 4;
// Class slots: the five operations, then the deleting destructor.
constexpr uint32_t kSlotGetSize = 0;
constexpr uint32_t kSlotRead = 1;
constexpr uint32_t kSlotStop = 2;
constexpr uint32_t kSlotStatus = 3;
constexpr uint32_t kSlotRelease = 4;
constexpr uint32_t kSlotDelete = 5;
}  // namespace file_adapter

// SndBEngineCore: the words the players read.
namespace engine_core {
constexpr uint32_t kManagerCore = 60;   // a sound manager's word that holds its engine core
constexpr uint32_t kInstanceManager = 16;  // an instance's word that holds its manager
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kVoiceManager = 172;
constexpr uint32_t kDriver = 176;
}  // namespace engine_core

// SndBThreadParams (48 bytes), handed to the thread service by value in r5 to r10.
namespace thread_params {
constexpr uint32_t kBody = 0;
constexpr uint32_t kBodyArg = 4;
constexpr uint32_t kWait = 8;
constexpr uint32_t kWaitArg = 12;
constexpr uint32_t kWake = 16;
constexpr uint32_t kWakeArg = 20;
constexpr uint32_t kName = 24;
constexpr uint32_t kSize = 48;
}  // namespace thread_params

// SndBMixBus (16752 bytes; tree header first) and its SndBBusPort (36 bytes).
namespace mix_bus {
constexpr uint32_t kInputSet = 48;
constexpr uint32_t kInputBuffers = 144;
constexpr uint32_t kSendSet = 8336;
constexpr uint32_t kSendBuffers = 8432;
constexpr uint32_t kReturnSet = 12528;
constexpr uint32_t kReturnBuffers = 12624;
constexpr uint32_t kPortLink = 16720;
constexpr uint32_t kReturnLink = 16724;
constexpr uint32_t kPort = 16728;
constexpr uint32_t kAttached = 16732;
constexpr uint32_t kSendReturn = 16736;
constexpr uint32_t kSources = 16740;
constexpr uint32_t kSize = 16752;
constexpr uint32_t kBufferBytes = 512;
constexpr uint32_t kSlotProcess = 0;
constexpr uint32_t kSlotDelete = 1;
}  // namespace mix_bus
namespace bus_port {
constexpr uint32_t kAllocator2 = 28;
constexpr uint32_t kSet = 32;
constexpr uint32_t kSize = 36;
}  // namespace bus_port

// SndBClockSet (20 bytes) and SndBClock (32 bytes): 64-bit sample clocks on a counted list.
namespace clock_set {
constexpr uint32_t kClass = 0x00;
constexpr uint32_t kList = 0x04;
constexpr uint32_t kAllocator = 0x10;
constexpr uint32_t kSize = 20;
constexpr uint32_t kSlotRelease = 0;
constexpr uint32_t kSlotDelete = 1;
}  // namespace clock_set
namespace sample_clock {
constexpr uint32_t kClass = 0x00;
constexpr uint32_t kLink = 0x08;
constexpr uint32_t kCount = 0x18;
constexpr uint32_t kSize = 32;
constexpr uint32_t kSlotDelete = 0;
}  // namespace sample_clock

// SndBInsertPoint (44 bytes; tree header first) and its SndBPassNode (28 bytes).
namespace insert_point {
constexpr uint32_t kInput = 0x1C;
constexpr uint32_t kOutput = 0x20;
constexpr uint32_t kBypass = 0x24;
constexpr uint32_t kEffect = 0x28;
constexpr uint32_t kSize = 44;
constexpr uint32_t kSlotDelete = 1;
// The inserted effect's class slots: its input link and its output link.
constexpr uint32_t kEffectSlotInputLink = 1;
constexpr uint32_t kEffectSlotOutputLink = 2;
}  // namespace insert_point
namespace pass_node {
constexpr uint32_t kSize = 28;
constexpr uint32_t kSlotProcess = 0;
constexpr uint32_t kSlotDelete = 1;
}  // namespace pass_node

// SndBDownmixRouter (1336 bytes; tree header first) and its route table (116 bytes at +1220).
namespace downmix {
constexpr uint32_t kMode = 28;
constexpr uint32_t kOutputChannels = 32;
constexpr uint32_t kFilters = 36;  // eight SndBIirFilter records
constexpr uint32_t kLfeChannel = 5;
constexpr uint32_t kRoutes = 1220;
constexpr uint32_t kSize = 1336;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kMaxMode = 9;
constexpr uint32_t kSlotProcess = 0;
// Offsets within the route table.
constexpr uint32_t kRouteGain = 64;  // f32 gain[8]
constexpr uint32_t kMainLevel = 96;
constexpr uint32_t kPairLevel = 100;
constexpr uint32_t kBackLevel = 104;
constexpr uint32_t kCentreLevel = 108;
constexpr uint32_t kLfeLevel = 112;
constexpr uint32_t kTableSize = 116;
constexpr uint32_t kNone = 0xFFFFFFFF;
// Notices of present channels 8 and above that one router raises before it falls silent.
constexpr uint32_t kChannelNoticeLimit = 4;
static_assert(kFilters + 8 * iir_filter::kSize == kRoutes && kRoutes + kTableSize == kSize);
}  // namespace downmix

// SndBMixNode16 (8320 bytes): a mixing node with a 16-buffer scratch set inside it.
namespace mix_node16 {
constexpr uint32_t kSetAddress = 28;
constexpr uint32_t kSet = 32;
constexpr uint32_t kBuffers = 128;
constexpr uint32_t kBufferBytes = 512;
constexpr uint32_t kSize = 8320;
constexpr uint32_t kSlotDelete = 1;
constexpr uint32_t kSlotRelease = 2;
static_assert(kSet + channel_set::kSize == kBuffers && kBuffers + 16 * kBufferBytes == kSize);
}  // namespace mix_node16

// The render base (28 bytes) and SndBSourceGroup (40 bytes) with its group configuration record and
// 28-byte child record.
namespace render_base {
constexpr uint32_t kSize = 28;
}  // namespace render_base
namespace source_group {
constexpr uint32_t kNode = 28;
constexpr uint32_t kPairs = 32;  // {link, child} per child
constexpr uint32_t kCount = 36;
constexpr uint32_t kSize = 40;
constexpr uint32_t kPairLink = 0;
constexpr uint32_t kPairChild = 4;
constexpr uint32_t kPairSize = 8;
constexpr uint32_t kSlotDelete = 1;
constexpr uint32_t kSlotMakeChild = 3;
constexpr uint32_t kSlotReleaseChild = 4;
// Group configuration record.
constexpr uint32_t kConfigWord0 = 0;
constexpr uint32_t kConfigWord4 = 4;
constexpr uint32_t kConfigValue = 8;  // f32
constexpr uint32_t kConfigWord12 = 12;
constexpr uint32_t kConfigCount = 16;
constexpr uint32_t kConfigChildWords = 20;
constexpr uint32_t kConfigChildPairs = 24;
constexpr uint32_t kConfigSize = 28;
// Child record.
constexpr uint32_t kChildWord = 0;
constexpr uint32_t kChildWord4 = 4;
constexpr uint32_t kChildWord8 = 8;
constexpr uint32_t kChildValue = 12;  // f32
constexpr uint32_t kChildIndex = 16;
constexpr uint32_t kChildBlocks = 24;  // configuration +12 / 128
constexpr uint32_t kChildRecordSize = 28;
// Children one group or engine accepts: far more than any configuration asks, and small enough that
// the 8-byte arrays never overflow 32 bits.
constexpr uint32_t kMaxChildren = 4096;
}  // namespace source_group

// SndBSourcePort (36 bytes) with its four-word configuration, and SndBSourceHolder (100 bytes).
namespace source_port {
constexpr uint32_t kHolder = 28;
constexpr uint32_t kLink = 32;
constexpr uint32_t kSize = 36;
constexpr uint32_t kSlotProcess = 0;
constexpr uint32_t kSlotDelete = 1;
constexpr uint32_t kConfigA = 0;
constexpr uint32_t kConfigB = 4;
constexpr uint32_t kConfigEntries = 8;  // the object X whose entry table gives c, d and e
constexpr uint32_t kConfigValue = 12;   // f32
constexpr uint32_t kConfigSize = 16;
// X: a word +16 naming its entry table; entry 0 gives c (+12), d (its address + 28).
constexpr uint32_t kEntryTable = 16;
constexpr uint32_t kEntryWordC = 12;
constexpr uint32_t kEntryRecordD = 28;
// The holder's stream object: slots 9 and 10 bracket a render, slot 2 releases it.
constexpr uint32_t kStreamSlotRelease = 2;
constexpr uint32_t kStreamSlotEnter = 9;
constexpr uint32_t kStreamSlotLeave = 10;
}  // namespace source_port
namespace source_holder {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kValue = 12;  // f32
constexpr uint32_t kStream = 92;
constexpr uint32_t kOutput = 96;
constexpr uint32_t kSize = 100;
constexpr uint32_t kSlotDestroy = 0;
constexpr uint32_t kSlotDelete = 1;
}  // namespace source_holder

// The engine part of the system object (at +8) and the configuration record its creator fills.
namespace engine {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kCore = 8;
constexpr uint32_t kConfigValue = 12;  // f32 configuration word 0
constexpr uint32_t kConfigWord1 = 16;
constexpr uint32_t kChildWord = 20;    // configuration word 2: the default per-child word
constexpr uint32_t kConfigWord3 = 24;
constexpr uint32_t kRenderLink = 28;
constexpr uint32_t kSources = 36;
constexpr uint32_t kRouter = 40;
constexpr uint32_t kInsertPoint = 52;
constexpr uint32_t kClocks = 56;
constexpr uint32_t kWord60 = 60;
constexpr uint32_t kConfig = 64;  // the configuration record's address (cleared after the start)
constexpr uint32_t kSize = 68;
// Class-table slots the system object and the start call.
constexpr uint32_t kSlotDelete = 2;
constexpr uint32_t kSlotStart = 20;
constexpr uint32_t kSlotShutdown = 21;
constexpr uint32_t kSlotCreateCore = 22;
constexpr uint32_t kSlotCreateSources = 24;
// Configuration record: +16 child count, +20 per-child records {a, b, c} or 0, +24 a group word.
constexpr uint32_t kConfigCount = 16;
constexpr uint32_t kConfigRecords = 20;
constexpr uint32_t kConfigGroupWord = 24;
constexpr uint32_t kConfigSize = 28;
constexpr uint32_t kChildRecordSize = 12;
// Core words.
constexpr uint32_t kCoreEntries = 172;
constexpr uint32_t kCoreDriver = 176;
}  // namespace engine
namespace system_object {
constexpr uint32_t kClass = 0;
constexpr uint32_t kEngine = 8;
constexpr uint32_t kConfig = kEngine + engine::kConfig;  // 72
constexpr uint32_t kSize = 76;
constexpr uint32_t kSlotDelete = 2;
static_assert(kConfig + 4 == kSize);
}  // namespace system_object
namespace instance_set_record {
constexpr uint32_t kOwner = 0;
constexpr uint32_t kActive = 4;    // list {first (newest), last (oldest), count}
constexpr uint32_t kPending = 16;  // list
constexpr uint32_t kStatic = 28;   // callback record {function, user word}
constexpr uint32_t kMode = 32;     // 1: synchronous take-over, stopping instances occupy
constexpr uint32_t kSize = 36;
}  // namespace instance_set_record

// The manager words the instances read (the manager is subsystem 28's).
namespace sound_manager {
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kCore = 60;   // SndBEngineCore: slots 1 enter, 2 leave, 3 lock, 4 unlock
constexpr uint32_t kClock = 64;  // SndBManagerClock
constexpr uint32_t kSlotEnter = 1, kSlotLeave = 2, kSlotLock = 3, kSlotUnlock = 4;
}  // namespace sound_manager

// SndBTimedEvent (40 bytes).
namespace timed_event {
constexpr uint32_t kClass = 0;
constexpr uint32_t kLink = 8;  // {previous, next} on the instance's event list
constexpr uint32_t kKind = 20;
constexpr uint32_t kRemaining = 24;  // s32; due when negative
constexpr uint32_t kLast = 32;       // 64-bit time of the last advance
constexpr uint32_t kSize = 40;
constexpr uint32_t kPriorityStep = 1, kDelayedStart = 2;
constexpr uint32_t kSlotRelease = 0, kSlotDelete = 1;
}  // namespace timed_event

// SndBManagerClock (24 bytes).
namespace manager_clock {
constexpr uint32_t kClass = 0;
constexpr uint32_t kTime = 8;  // 64-bit
constexpr uint32_t kCountLow = 16;
constexpr uint32_t kCountHigh = 20;
constexpr uint32_t kSize = 24;
}  // namespace manager_clock

// SndBInstance (216 bytes).
namespace instance {
constexpr uint32_t kClass = 0;
constexpr uint32_t kLink = 4;  // {previous, next} on one list of the set
constexpr uint32_t kReserved = 12;
constexpr uint32_t kManager = 16;
constexpr uint32_t kTag = 20;
constexpr uint32_t kClient = 24;
constexpr uint32_t kPlayer = 28;
constexpr uint32_t kState = 32;
constexpr uint32_t kKeyA = 36, kKeyB = 40, kKeyC = 44, kKeyD = 48;
constexpr uint32_t kEvents = 52;  // list of the second kind {first, last, count}
constexpr uint32_t kGroup = 64;
constexpr uint32_t kPriorityStep = 68;
constexpr uint32_t kName = 72;
constexpr uint32_t kNameSize = 128;
constexpr uint32_t kUnit = 200;
constexpr uint32_t kParamsCopy = 204;
constexpr uint32_t kGainA = 208;
constexpr uint32_t kGainB = 212;
constexpr uint32_t kSize = 216;
static_assert(kName + kNameSize == kUnit && kGainB + 4 == kSize);
// Class slots.
constexpr uint32_t kSlotRetire = 0, kSlotConfigure = 1, kSlotUpdatePending = 2, kSlotDelete = 3, kSlotInit = 4,
                   kSlotUndoInit = 5, kSlotCreatePlayer = 6, kSlotReleasePlayer = 7;
// States.
constexpr uint32_t kIdle = 0, kBegun = 1, kPlaying = 2, kHalted = 3, kStopping = 4, kFinished = 5, kWaiting = 6,
                   kReady = 7, kFailed = 8;
// The client record's slots: 12 value query, 14 told of a start, 15 forgets an instance.
constexpr uint32_t kClientSlotValue = 12, kClientSlotStarted = 14, kClientSlotForget = 15;
constexpr uint32_t kClientKey = 24;  // the client record's key word
}  // namespace instance

// SndBInstanceParams: the words the instances and their set read (the rest in instance_params).
namespace instance_fields {
constexpr uint32_t kEqualPriorityFlag = 144;
constexpr uint32_t kName = 148;
constexpr uint32_t kStepDelay = 156;  // single
constexpr uint32_t kStep = 160;       // signed byte
constexpr uint32_t kMaximum = 164;
constexpr uint32_t kStartDelay = 864;  // single
constexpr uint32_t kHeld = 871;        // byte
constexpr uint32_t kClearedInCopy = 920;
constexpr uint32_t kUnit = 924;
}  // namespace instance_fields

}  // namespace game::sound_b_processing
