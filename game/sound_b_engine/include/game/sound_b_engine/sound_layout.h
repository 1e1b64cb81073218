#pragma once
// Record layouts of library B's sound objects: the sound base (1944 bytes), the waveform sound
// (1952), the sound group (2008), the unit binding record (32), the creation record, the parts of a
// sound definition they read, and the places in the parameter block the merge and the start rules
// use (the block's layout is the unit's, in game/audio_b_modules/unit_layout.h). All big-endian.

#include <cstdint>

#include "game/audio_b_modules/data/layouts.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_processing/layouts.h"

namespace game::sound_b_engine {

// The roles the sound objects give the parameter block's fields. The named fields come from the
// block's own header; the fields it keeps as reserved words are placed here, within those words.
namespace param_roles {
// The header: source kind, data format code, region word (64-bit), data word 2, data reference,
// channel count (a byte and three more), length (single). 32 bytes in the block's first reserved run.
constexpr uint32_t kSourceKind = audio_b_modules::param_block::kReserved0 + 0;
constexpr uint32_t kFormatCode = audio_b_modules::param_block::kReserved0 + 4;
constexpr uint32_t kRegionWord = audio_b_modules::param_block::kReserved0 + 8;
constexpr uint32_t kDataWord2 = audio_b_modules::param_block::kReserved0 + 16;
constexpr uint32_t kDataReference = audio_b_modules::param_block::kReserved0 + 20;
constexpr uint32_t kChannelCount = audio_b_modules::param_block::kReserved0 + 24;
constexpr uint32_t kLength = audio_b_modules::param_block::kReserved0 + 28;
constexpr uint32_t kHeaderSize = 32;
static_assert(kHeaderSize == audio_b_modules::param_block::kPair0);
// Continuous pairs {offset, scale}; pair 4 is {value, scale}; pairs 5 to 7 are the block's last three.
constexpr uint32_t kPair0 = audio_b_modules::param_block::kPair0, kPair1 = audio_b_modules::param_block::kPair1, kPair2 = audio_b_modules::param_block::kPair2, kPair3 = audio_b_modules::param_block::kPair3,
                   kPair4 = audio_b_modules::param_block::kPair4, kPair5 = audio_b_modules::param_block::kPair6, kPair6 = audio_b_modules::param_block::kPair7, kPair7 = audio_b_modules::param_block::kPair8;
constexpr uint32_t kScale = 4;  // within a pair
constexpr uint32_t kHeaderWords = audio_b_modules::param_block::kReserved1;  // six words
constexpr uint32_t kHeaderWordCount = 6;
// The run of words a definition carries from the first carried word to the end word (22 words).
constexpr uint32_t kRun = audio_b_modules::param_block::kWordC;
constexpr uint32_t kRunWords = 22;
// Set-once and merged words in the block's third reserved run.
constexpr uint32_t kOnceWord = audio_b_modules::param_block::kReserved3 + 0;
constexpr uint32_t kCopiedWord = audio_b_modules::param_block::kReserved3 + 4;
constexpr uint32_t kAdditiveCount = audio_b_modules::param_block::kReserved3 + 8;
constexpr uint32_t kOnceFloat = audio_b_modules::param_block::kReserved3 + 12;
constexpr uint32_t kOnceByte = audio_b_modules::param_block::kReserved3 + 16;
constexpr uint32_t kEndWord = audio_b_modules::param_block::kReserved3 + 20;
static_assert(kEndWord + 4 == audio_b_modules::param_block::kWordA && kRun + 4 * kRunWords == audio_b_modules::param_block::kWordA);
// The two gates' modes (the words a unit clears before each copy).
constexpr uint32_t kGateBMode = audio_b_modules::param_block::kClearedWord0;
constexpr uint32_t kGateAMode = audio_b_modules::param_block::kClearedWord1;
// The eight table pairs and the eight bank pairs: offsets and scales as two arrays each.
constexpr uint32_t kTableOffsets = audio_b_modules::param_block::kLanesA, kTableScales = audio_b_modules::param_block::kLanesB;
constexpr uint32_t kBankOffsets = audio_b_modules::param_block::kLanesC, kBankScales = audio_b_modules::param_block::kLanesD;
constexpr uint32_t kPairCount = 8;
constexpr uint32_t kOnceWord1 = audio_b_modules::param_block::kReserved4 + 0;
constexpr uint32_t kOnceWord2 = audio_b_modules::param_block::kReserved4 + 4;
constexpr uint32_t kOnceWord3 = audio_b_modules::param_block::kReserved5 + 0;
constexpr uint32_t kSlotWords = audio_b_modules::param_block::kReserved5 + 4;  // eight words
static_assert(kSlotWords + 4 * 8 == audio_b_modules::param_block::kReservedFloat);
constexpr uint32_t kAccumulator = audio_b_modules::param_block::kReservedFloat;
constexpr uint32_t kAccumulateSwitch = audio_b_modules::param_block::kDescriptionFlag;  // the second of the four bytes
constexpr uint32_t kGateBLevel = audio_b_modules::param_block::kReservedFloats + 0;
constexpr uint32_t kGateALevel = audio_b_modules::param_block::kReservedFloats + 4;
constexpr uint32_t kStartChance = audio_b_modules::param_block::kByteE;
constexpr uint32_t kOwningSound = audio_b_modules::param_block::kReserved6 + 0;
constexpr uint32_t kGroupHandle = audio_b_modules::param_block::kReserved6 + 4;
constexpr uint32_t kOwnerUnit = audio_b_modules::param_block::kOwnerUnit;
// The working block's flags and markers in the block's tail.
constexpr uint32_t kFlagsA = audio_b_modules::param_block::kTail + 0;
constexpr uint32_t kOnceMarker = audio_b_modules::param_block::kTail + 4;
constexpr uint32_t kMergedMarker = audio_b_modules::param_block::kTail + 8;
constexpr uint32_t kFlagsB = audio_b_modules::param_block::kTail + 12;
constexpr uint32_t kSetBytes = audio_b_modules::param_block::kTail + 16;  // eight bytes
static_assert(kSetBytes + 8 == audio_b_modules::param_block::kSize);
constexpr uint32_t kFlagAHeader = 1u << 31, kFlagAHeaderWords = 1u << 30, kFlagAGateBMode = 1u << 29;
constexpr uint32_t kFlagBOnceFloat = 1u << 31, kFlagBOnceByte = 1u << 30, kFlagBOnceWord1 = 1u << 27,
                   kFlagBOnceWord2 = 1u << 26, kFlagBOnceWord3 = 1u << 25;
constexpr uint32_t kSize = audio_b_modules::param_block::kSize;
constexpr uint32_t kBaseSize = audio_b_modules::param_block::kClearSize;
}  // namespace param_roles

// SndBSound: the fields every sound object has. The working block is 8-aligned and the base block
// follows it, so that the binding list lies at +1932 where the first part reads it.
namespace sound {
constexpr uint32_t kClass = 0;
constexpr uint32_t kGroupLink = 4;  // {previous, next} in the parent group's child list
constexpr uint32_t kAllocator = 12;
constexpr uint32_t kDefinitionWord = 16;
constexpr uint32_t kBindWord = 20;
constexpr uint32_t kStartState = 24;
constexpr uint32_t kWorking = 40;
constexpr uint32_t kBase = kWorking + param_roles::kSize;
constexpr uint32_t kKey = kBase + param_roles::kBaseSize;
constexpr uint32_t kInner = kKey + 4;
constexpr uint32_t kObserver = kInner + 4;
constexpr uint32_t kBindings = kObserver + 4;  // list header {first, last, count}
constexpr uint32_t kSize = kBindings + 12;
static_assert(kWorking % 8 == 0 && kBase == 992 && kBindings == 1932 && kSize == 1944);
// Class-table slots (from 0).
constexpr uint32_t kSlotTeardown = 0, kSlotStart = 1, kSlotStartOrUpdate = 2, kSlotClearOwner = 3,
                   kSlotIsActive = 4, kSlotFindInner = 5, kSlotApply = 6, kSlotGetValue = 9,
                   kSlotFindByKey = 10, kSlotSelectedValue = 12, kSlotSelectedPair = 13, kSlotAcquire = 14,
                   kSlotRelease = 15, kSlotBuildEntries = 16, kSlotDelete = 17, kSlotInitialise = 18,
                   kSlotFinish = 19, kSlotMerge = 20, kSlotReleaseNotice = 21;
// 1 when the sound starts its children all at once (a group in mode 4): the unit sets its block's
// accumulate switch from it.
constexpr uint32_t kSlotIsSimultaneous = 11;
constexpr uint32_t kSlotCount = 22;
// A unit's source description is a sound: the slots the unit calls are the sound's.
static_assert(audio_b_modules::source_desc_op::kStart == kSlotStart && audio_b_modules::source_desc_op::kUpdate == kSlotStartOrUpdate &&
              audio_b_modules::source_desc_op::kRelease == kSlotClearOwner && audio_b_modules::source_desc_op::kNameTest == kSlotIsActive &&
              audio_b_modules::source_desc_op::kDefinition == kSlotFindInner && audio_b_modules::source_desc_op::kValue == kSlotGetValue &&
              audio_b_modules::source_desc_op::kFlagQuery == kSlotIsSimultaneous && audio_b_modules::source_desc_op::kPosition == kSlotSelectedValue &&
              audio_b_modules::source_desc_op::kProgress == kSlotSelectedPair);
// Start states.
constexpr uint32_t kSilenced = 0, kPlaying = 1, kSkipped = 2;
}  // namespace sound

// SndBWaveSound: the sound, its waveform's data id and one further word.
namespace wave_sound {
constexpr uint32_t kDataId = sound::kSize;
constexpr uint32_t kSize = 1952;
}  // namespace wave_sound

// SndBSoundGroup: the sound, then its selection fields.
namespace sound_group {
constexpr uint32_t kMode = sound::kSize;
constexpr uint32_t kChildCount = kMode + 4;        // u16
constexpr uint32_t kShuffleRemaining = kMode + 6;  // u16
constexpr uint32_t kChildren = kMode + 8;          // list header
constexpr uint32_t kInstances = kChildren + 12;    // list header
constexpr uint32_t kCurrent = kInstances + 12;
constexpr uint32_t kLastStarted = kCurrent + 4;
constexpr uint32_t kLargestValue = kLastStarted + 4;
constexpr uint32_t kRatioFirst = kLargestValue + 4;
constexpr uint32_t kRatioSecond = kRatioFirst + 4;
constexpr uint32_t kInstanceLimit = kRatioSecond + 4;  // u8
constexpr uint32_t kShuffleRepeat = kInstanceLimit + 1;
constexpr uint32_t kLoopBack = kInstanceLimit + 2;
constexpr uint32_t kWindow = kInstanceLimit + 4;
constexpr uint32_t kSize = 2008;
static_assert(kWindow + 8 == kSize);
constexpr uint32_t kModeCount = 7;  // 0 to 6
constexpr uint16_t kShuffleDone = 0xFFFF;
}  // namespace sound_group

// SndBUnitBinding (32 bytes). The word after the link is not used.
namespace unit_binding {
constexpr uint32_t kClass = 0;
constexpr uint32_t kLink = 4;
constexpr uint32_t kHeld = 16;
constexpr uint32_t kUseCount = 20;
constexpr uint32_t kUnitId = 24;
constexpr uint32_t kSecondKey = 28;
constexpr uint32_t kSize = 32;
constexpr uint32_t kSlotDelete = 0;
}  // namespace unit_binding

// SndBSoundCreation: four words on the caller's stack.
namespace sound_creation {
constexpr uint32_t kAllocator = 0, kContext = 4, kDefinition = 8, kObserver = 12, kSize = 16;
}  // namespace sound_creation

// SndBSoundDefinition as the lookup fills it: the leading words, the fields the base set-up copies in
// their order, then the group's configuration and the waveform's data name.
namespace sound_definition {
constexpr uint32_t kWord = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kMode = 8;
constexpr uint32_t kChildText = 12;
constexpr uint32_t kAttachmentText = 16;
constexpr uint32_t kDefaultValue = 20;
constexpr uint32_t kPair1Value = 24;
constexpr uint32_t kPair2Value = 28;
constexpr uint32_t kHeaderWords = 32;                  // 6 words
constexpr uint32_t kRun = kHeaderWords + 24;           // 22 words
constexpr uint32_t kTableOffsets = kRun + 88;          // 8 singles
constexpr uint32_t kTableScales = kTableOffsets + 32;  // 8 singles
constexpr uint32_t kOnceWord1 = kTableScales + 32;
constexpr uint32_t kOnceWord2 = kOnceWord1 + 4;
constexpr uint32_t kBankOffsets = kOnceWord2 + 4;
constexpr uint32_t kBankScales = kBankOffsets + 32;
constexpr uint32_t kOnceWord3 = kBankScales + 32;
constexpr uint32_t kSlotWords = kOnceWord3 + 4;     // 8 words
constexpr uint32_t kPairs5To7 = kSlotWords + 32;    // offset, scale of pairs 5, 6, 7
constexpr uint32_t kStartChance = kPairs5To7 + 24;  // u8
constexpr uint32_t kGroupFloat = kStartChance + 4;
constexpr uint32_t kInstanceLimit = kGroupFloat + 4;  // u8
constexpr uint32_t kShuffleRepeat = kInstanceLimit + 1;
constexpr uint32_t kLoopBack = kInstanceLimit + 2;
constexpr uint32_t kWindow = kInstanceLimit + 4;
constexpr uint32_t kDataName = kWindow + 4;        // the waveform's name in the sound data
constexpr uint32_t kNameReference = kDataName + 4;  // its reference word (data named by reference)
constexpr uint32_t kSize = kNameReference + 4;
static_assert(kStartChance == 340 && kSize == 364);
// A cue reads the parameter set into its lookup record and hands that record on as the definition.
static_assert(::game::sound_b_processing::cue::kLookupSize >= kSize &&
              ::game::sound_b_processing::cue::kLookupSize >= ::game::audio_b_modules::data::param_set::kSize);
}  // namespace sound_definition

// What the sound objects read of a manager (the manager's own layout).
namespace sound_manager {
constexpr uint32_t kAllocator = audio_b_modules::manager_layout::kAllocator;
constexpr uint32_t kEntries = audio_b_modules::manager_layout::kEntries;  // list header of its timed entries
}  // namespace sound_manager
// A group's sequence timer is a timed event of the first part on its manager's entry list: linked
// and found there as the manager's playback entries are, the group as the entry's owner unit. Kind 3
// is the entry state the manager retires once its time has run out.
namespace timer_record {
constexpr uint32_t kLink = audio_b_modules::playback_entry::kLink;
constexpr uint32_t kOwner = audio_b_modules::playback_entry::kUnit;
constexpr uint32_t kSequenceKind = audio_b_modules::playback_entry::kFinished;
constexpr uint32_t kCountPerWindow = 48;
}  // namespace timer_record

}  // namespace game::sound_b_engine
