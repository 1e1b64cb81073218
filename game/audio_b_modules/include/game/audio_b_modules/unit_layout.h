#pragma once
// Record layouts of audio library B's units: the parameter block a unit holds twice and the unit
// object itself (byte offsets and sizes, all big-endian). Every module that reads a unit or a
// parameter block takes its offsets from here.
//
// The unit follows its own field order: the state word sits at +1924 and the object is 1996 bytes.
// Readers that count the unit one word longer (state at +1928, 2000 bytes) are one word off from
// +1924 on; the offsets below hold.

#include <cstdint>

namespace game::audio_b_modules {

// SndBParamBlock: a unit's playback parameters (952 bytes). Pairs are two singles (first, second);
// lanes eight singles; the mixing matrices 8 x 8 singles, row-major.
namespace param_block {
constexpr uint32_t kReserved0 = 0;  // 8 words
constexpr uint32_t kPair0 = 32;
constexpr uint32_t kPair1 = 40;
constexpr uint32_t kPair2 = 48;
constexpr uint32_t kReserved1 = 56;  // 6 words
constexpr uint32_t kWordC = 80;      // s32, default 5
constexpr uint32_t kScalesA = 84;    // 4 singles, default 1.0
constexpr uint32_t kFloatA = 100;
constexpr uint32_t kFloatB = 104;    // default 1.0
constexpr uint32_t kByteC = 108;     // byte, then 3 reserved; default 2
constexpr uint32_t kReserved2 = 112;
constexpr uint32_t kPair3 = 116;
constexpr uint32_t kPair4 = 124;     // default (1.0, 1.0)
constexpr uint32_t kPair5 = 132;
constexpr uint32_t kByteD = 140;     // byte, then 3 reserved; default 2
constexpr uint32_t kReserved3 = 144;  // 6 words
constexpr uint32_t kWordA = 168;
// The two words the unit clears in the pending set before every copy.
constexpr uint32_t kClearedWord0 = 172;
constexpr uint32_t kClearedWord1 = 176;
constexpr uint32_t kLanesA = 180;
constexpr uint32_t kLanesB = 212;  // default 1.0 each
constexpr uint32_t kMixA = 244;
constexpr uint32_t kMixB = 500;
constexpr uint32_t kReserved4 = 756;  // 2 words
constexpr uint32_t kLanesC = 764;
constexpr uint32_t kLanesD = 796;  // default 1.0 each
constexpr uint32_t kReserved5 = 828;  // 9 words
constexpr uint32_t kReservedFloat = 864;
constexpr uint32_t kByteA = 868;
constexpr uint32_t kDescriptionFlag = 869;
constexpr uint32_t kStartFlag = 870;
constexpr uint32_t kByteB = 871;
constexpr uint32_t kPair6 = 872;
constexpr uint32_t kPair7 = 880;
constexpr uint32_t kPair8 = 888;
constexpr uint32_t kReservedFloats = 896;  // 2 singles
constexpr uint32_t kWordB = 904;
constexpr uint32_t kByteE = 908;  // byte, then 3 reserved; default 100
constexpr uint32_t kOwnerDataObject = 912;
constexpr uint32_t kReserved6 = 916;  // 2 words
constexpr uint32_t kOwnerUnit = 924;
constexpr uint32_t kStartClearedWord = 920;  // the applied set's word every start clears
constexpr uint32_t kTail = 928;       // 6 words only the defaults clear
constexpr uint32_t kClearSize = 928;  // what the clear zero-fills: up to and including the owner unit
constexpr uint32_t kSize = 952;
// Shapes.
constexpr uint32_t kPairSize = 8;
constexpr uint32_t kLaneCount = 8;
constexpr uint32_t kMixRows = 8;
constexpr uint32_t kMixColumns = 8;
constexpr uint32_t kMixRowSize = kMixColumns * 4;
static_assert(kMixB == kMixA + kMixRows * kMixRowSize);
static_assert(kOwnerUnit + 4 == kClearSize && kTail + 6 * 4 == kSize);
}  // namespace param_block

// SndBUnit (1996 bytes): one independently controllable player of library B.
namespace unit_layout {
constexpr uint32_t kTable = 0;
constexpr uint32_t kManagerLink = 4;  // SndBListNode {next, prev} on the manager's unit list
constexpr uint32_t kManager = 12;
constexpr uint32_t kSource = 16;
constexpr uint32_t kPending = 20;                          // SndBParamBlock: the set the setters edit
constexpr uint32_t kApplied = kPending + param_block::kSize;  // SndBParamBlock: the copy handed on
constexpr uint32_t kState = kApplied + param_block::kSize;    // s32 0-4
constexpr uint32_t kPlayback = 1928;
constexpr uint32_t kUnitSerial = 1932;
constexpr uint32_t kRequestSerial = 1936;
constexpr uint32_t kStartSerial = 1940;
constexpr uint32_t kBank = 1944;
constexpr uint32_t kStopRequested = 1948;
constexpr uint32_t kPlaying = 1952;
constexpr uint32_t kStartResultA = 1956;
constexpr uint32_t kStartResultB = 1960;
constexpr uint32_t kKind1Count = 1964;
constexpr uint32_t kKinds2To4Count = 1968;
constexpr uint32_t kKind8Count = 1972;
constexpr uint32_t kKind6Count = 1976;
constexpr uint32_t kControls = 1980;  // SndBList {last, first, count}
constexpr uint32_t kLevel = 1992;     // single, 1.0 at construction
constexpr uint32_t kSize = 1996;
static_assert(kApplied == 972 && kState == 1924);
static_assert(kPlayback == kState + 4 && kLevel == kControls + 12 && kSize == kLevel + 4);
}  // namespace unit_layout

// SndBManager (80 bytes).
namespace manager_layout {
constexpr uint32_t kTable = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kSystem = 8;
constexpr uint32_t kName = 12;
constexpr uint32_t kUpdateLink = 16;  // SndBListNode on the update list
constexpr uint32_t kReserved = 24;
constexpr uint32_t kUnits = 28;       // SndBList of units, through each unit's manager link
constexpr uint32_t kItemCapacity = 40;
constexpr uint32_t kItemCount = 44;
constexpr uint32_t kItems = 48;
constexpr uint32_t kPlayback = 52;
constexpr uint32_t kOwnUnit = 56;
constexpr uint32_t kRenderer = 60;
constexpr uint32_t kClock = 64;
constexpr uint32_t kEntries = 68;     // SndBList of playback entries
constexpr uint32_t kSize = 80;
constexpr uint32_t kBaseSize = 16;    // the base part: table, allocator, system, name
}  // namespace manager_layout

// A playback entry on a manager's entry list (a timed event of the processing side): the words the
// manager reads.
namespace playback_entry {
constexpr uint32_t kTable = 0;      // slot 0 releases the entry
constexpr uint32_t kLink = 8;
constexpr uint32_t kUnit = 16;
constexpr uint32_t kState = 20;     // 3: finished
constexpr uint32_t kRemaining = 24;  // s32
constexpr uint32_t kStamp = 32;     // 64-bit
constexpr uint32_t kFinished = 3;
}  // namespace playback_entry

// What a unit uses of the processing side's objects: the operation slots of a control, a source, a
// source description and the slot bank, and the words it reads of them.
namespace control_op {
constexpr uint32_t kLink = 4;  // SndBListNode on the unit's control list
constexpr uint32_t kDestroy = 0;
constexpr uint32_t kSetBankIndex = 1;
constexpr uint32_t kFirstTest = 2;
constexpr uint32_t kSetSourceFlag = 3;
constexpr uint32_t kSecondTest = 4;
constexpr uint32_t kMark = 5;
constexpr uint32_t kSetInteger = 7;
constexpr uint32_t kFlagQuery = 8;
constexpr uint32_t kSetValue = 9;       // (f1)
constexpr uint32_t kSetValuePair = 10;  // (f1, f2)
constexpr uint32_t kSetDefinition = 14;
constexpr uint32_t kName = 15;
}  // namespace control_op
// A source is the processing side's cue (deleting destructor in slot 1); its seventh to tenth words
// are the entry record it was made of (name, id, text, second text), the text its name text.
namespace source_op {
constexpr uint32_t kDestroy = 0;  // (status)
constexpr uint32_t kDescription = 2;
constexpr uint32_t kHold = 3;
constexpr uint32_t kSharedTest = 4;  // -> non-zero while others hold it
constexpr uint32_t kOwner = 5;
constexpr uint32_t kInfoA = 24;    // the seventh to tenth words
constexpr uint32_t kInfoB = 28;
constexpr uint32_t kInfoC = 32;
constexpr uint32_t kInfoD = 36;
constexpr uint32_t kNameText = kInfoC;  // the word that holds the entry's text
}  // namespace source_op
// A source's description is a sound object of the processing side: the slots of its table the unit
// calls. The description's query is its flag query.
namespace source_desc_op {
constexpr uint32_t kStart = 1;      // (applied block)
constexpr uint32_t kUpdate = 2;     // (applied block, request serial)
constexpr uint32_t kRelease = 3;
constexpr uint32_t kNameTest = 4;   // (name) -> 1/0
constexpr uint32_t kDefinition = 5;  // (name) -> word
constexpr uint32_t kValue = 9;      // (name, mode, control or 0, found word) -> f1
constexpr uint32_t kFlagQuery = 11;  // -> integer
constexpr uint32_t kPosition = 12;  // -> word
constexpr uint32_t kProgress = 13;  // (out a, out b)
constexpr uint32_t kQuery = kFlagQuery;
}  // namespace source_desc_op
namespace slot_bank_op {
constexpr uint32_t kArray = 8;      // the slot array
constexpr uint32_t kSlotCount = 12;
constexpr uint32_t kDestroy = 0;
constexpr uint32_t kAttach = 1;     // (element, slot, data object) -> 1/0
constexpr uint32_t kDetach = 2;     // (slot)
constexpr uint32_t kSlotName = 3;   // (slot) -> text
constexpr uint32_t kParameters = 4;  // (applied block)
constexpr uint32_t kNameTest = 5;   // (name) -> 1/0
constexpr uint32_t kValue = 6;      // (name, mode, control or 0, found word) -> f1
constexpr uint32_t kIndex = 7;      // (name) -> s32
constexpr uint32_t kDefinition = 8;  // (name) -> word
}  // namespace slot_bank_op

}  // namespace game::audio_b_modules
