#pragma once
// Operation slots of audio library B's objects that the game's sound layer calls through their
// tables. Every operation takes the object in r3 and, last, the address of a word that receives
// library B's error or result code.

#include <cstdint>

namespace game::audio_b_modules {

// SndBUnit: one sound at a time.
namespace unit_op {
constexpr uint32_t kDestroy = 0;         // (error word)
constexpr uint32_t kGetStatus = 1;       // (result word) -> s32 status; 0 and 3 inactive
constexpr uint32_t kSelectByName = 2;    // (name text, result word)
constexpr uint32_t kResetStep1 = 4;      // (error word)
constexpr uint32_t kResetStep2 = 5;      // (error word)
constexpr uint32_t kStart = 6;           // (result word)
constexpr uint32_t kCommit = 7;          // (out word)
constexpr uint32_t kStop = 8;            // (mode, error word)
constexpr uint32_t kSetPaused = 9;       // (flag byte, result word)
constexpr uint32_t kSetLevel = 10;       // (f1 level, out word)
constexpr uint32_t kSetParamByName = 11; // (name text, f1 value, out word)
constexpr uint32_t kBindParam = 12;      // (name text, index 0-7, out word)
constexpr uint32_t kUnbindParam = 13;    // (index 0-7, out word)
// The same slots under the library's names, and the rest of the table.
constexpr uint32_t kRelease = kDestroy, kGetState = kGetStatus, kSelectById = 3, kReleaseSource = kResetStep1,
                   kResetParams = kResetStep2, kPlay = kStart, kUpdate = kCommit, kSetByteA = kSetPaused,
                   kSetControl = kSetParamByName, kAttachRecord = kBindParam, kDetachSlot = kUnbindParam;
constexpr uint32_t kDelete = 14;  // (flags)
constexpr uint32_t kStartUnit = 15;  // (slot count) -> 1/0
constexpr uint32_t kFinish = 16;
constexpr uint32_t kStopMode0 = 17, kSourceOwner = 18, kGetSourceInfoA = 19, kGetSourceInfoB = 20,
                   kGetSourceInfoC = 21, kGetSourceInfoD = 22, kQueryDescription = 23, kQueryPosition = 24,
                   kGetPlaybackValue = 25, kControlCount = 26, kControlName = 27, kNoOp1 = 28, kNoOp2 = 29;
constexpr uint32_t kSelectByNameIn = 30, kSelectByIdIn = 31, kSelectByIndex = 32, kSelectByIndexIn = 33,
                   kSelectSource = 34, kSetControlRamp = 35, kSetControlInt = 36, kGetControlFlag = 37,
                   kGetControlValue = 38, kAttachRecordFrom = 39, kQueryPlayback = 40, kQueryProgress = 41,
                   kGetStartResult = 42;
constexpr uint32_t kSetPair0 = 43, kSetPair0Second = 44, kSetPair1 = 45, kSetPair1First = 46, kSetPairs012 = 47,
                   kSetLogRange = 48, kSetPair3 = 49, kSetPair4 = 50, kSetPair6 = 51, kSetPair7 = 52,
                   kSetPair8 = 53, kSetLanesA = 54, kSetLanesAB = 55, kSetLaneA = 56, kSetLaneAB = 57,
                   kSetLaneC = 58, kSetLaneCD = 59, kSetMixRow = 60, kSetMixCell = 61, kSetWordA = 62,
                   kSetWordB = 63, kGetByteA = 64, kSetByteB = 65, kGetByteB = 66;
constexpr uint32_t kSlots = 67;
}  // namespace unit_op

// SndBManager.
namespace manager_op {
constexpr uint32_t kDestroy = 0;     // (error word)
constexpr uint32_t kAttachData = 1;  // (data object, result word)
constexpr uint32_t kDetachData = 2;  // (data object, error word)
constexpr uint32_t kShutdown = 3;    // (error word)
// The same slots under the library's names, and the rest of the table.
constexpr uint32_t kAddItem = kAttachData, kRemoveItem = kDetachData, kRemoveAllItems = kShutdown;
constexpr uint32_t kGetItem = 4;       // (index, status) -> item or 0
constexpr uint32_t kItemCount = 5;     // (status) -> count
constexpr uint32_t kOwnUnitStartA = 6;  // (argument, status)
constexpr uint32_t kOwnUnitStartB = 7;
constexpr uint32_t kStopAll = 8;       // (mode, status)
constexpr uint32_t kStop = 9;          // (status)
constexpr uint32_t kIsBusy = 10;       // (status) -> 1/0
constexpr uint32_t kCountActive = 11;  // (status)
constexpr uint32_t kApplyToUnits = 12;  // (value, status)
constexpr uint32_t kUpdate = 13;       // (status)
constexpr uint32_t kDelete = 14;       // (flags) -> manager
constexpr uint32_t kSlots = 15;
}  // namespace manager_op

// SndBDataObject: one sound bank. The game's sound layer uses destroy (release: unload and free),
// load from memory (set data: tag = the file's name, in place) and release (the in-place unload).
namespace data_object_op {
constexpr uint32_t kDestroy = 0;         // (error word): SndBDataObjectRelease
constexpr uint32_t kEntryCount = 1;      // (status) -> rows of the entry table
constexpr uint32_t kElementCount = 2;    // (status)
constexpr uint32_t kSetDataCopy = 3;     // (tag, data, size, status) -> 1/0
constexpr uint32_t kLoadFromMemory = 4;  // (name text, data, size, error word): SndBDataObjectSetData
constexpr uint32_t kSetData = kLoadFromMemory;
constexpr uint32_t kLoadInPlace = 5;     // (data, size, status) -> 1/0
constexpr uint32_t kUnloadCopy = 6;      // (status)
constexpr uint32_t kPoll = 7;            // (status) -> state 0-3
constexpr uint32_t kLoadCopy = 8;        // (data, size, status) -> 1/0
constexpr uint32_t kUnloadInPlace = 9;   // (status)
constexpr uint32_t kRelease = kUnloadInPlace;  // the game's release before destroy (error word)
constexpr uint32_t kLoadFile = 10;       // (binder, path, status)
constexpr uint32_t kLoadFileFromSource = 11;
constexpr uint32_t kLoadFile2 = 12;
constexpr uint32_t kFindEntry = 13;      // (name, status) -> row or -1
constexpr uint32_t kFindEntryById = 14;  // (id, status)
constexpr uint32_t kFindElement = 15;    // (name, status) -> index or -1
constexpr uint32_t kEntryText = 16;      // (name, status) -> parameter-set name
constexpr uint32_t kFindEntryParamSet = 17;  // (entry name, status) -> parameter row
constexpr uint32_t kFindParamSet = 18;       // (parameter-set name, status) -> row
constexpr uint32_t kParamIsGroup = 19;       // (row, status)
constexpr uint32_t kParamGroupMode = 20;
constexpr uint32_t kParamChildCount = 21;
constexpr uint32_t kParamChildName = 22;     // (row, index, status) -> name
constexpr uint32_t kParamLevel5 = 23;        // (row, status) -> f1
constexpr uint32_t kParamLevel6 = 24;
constexpr uint32_t kParamBlockInfo = 25;     // (row, three words out, status)
constexpr uint32_t kParamLeafCount = 26;     // (row, status)
constexpr uint32_t kParamLeafCountByName = 27;  // (entry name, status)
constexpr uint32_t kSetName = 28;            // (path, status)
constexpr uint32_t kSetSource = 29;          // (source, path, status)
constexpr uint32_t kSetBinder = 30;          // (binder, path, status)
constexpr uint32_t kGetSource = 31;          // (path out, status) -> source
constexpr uint32_t kGetBinder = 32;          // (path out, status) -> binder
constexpr uint32_t kRecordFlagById = 33;
constexpr uint32_t kRecordCollectNamesAt = 34;  // (row, array, capacity, status) -> count
constexpr uint32_t kRecordNameAt = 35;       // (row, status)
constexpr uint32_t kRecordIdAt = 36;
constexpr uint32_t kRecordIdByName = 37;     // (name, status)
constexpr uint32_t kRecordNameById = 38;     // (id, status)
constexpr uint32_t kRecordText2ByName = 39;
constexpr uint32_t kRecordText2ById = 40;
constexpr uint32_t kRecordFlagByName = 41;
constexpr uint32_t kDelete = 42;             // (flags) -> object
constexpr uint32_t kParamCollectNames = 43;  // (name, array, capacity, count, status) -> count
// The source-use count: a source (the processing side's cue) made of the object's entries raises it
// as it is made and lowers it as it goes, through these two slots.
constexpr uint32_t kAddSourceUse = 44;
constexpr uint32_t kDropSourceUse = 45;      // -> the new count
constexpr uint32_t kElementLabelAt = 46;     // (index, status)
constexpr uint32_t kElementNameAt = 47;
constexpr uint32_t kElementRangeAt = 48;     // (index, end out, start out, status)
constexpr uint32_t kSlots = 49;
}  // namespace data_object_op

}  // namespace game::audio_b_modules
