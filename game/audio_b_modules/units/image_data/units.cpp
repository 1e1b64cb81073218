// Image data of audio library B's manager and units: the two class tables of each and of their base
// parts, the serial counters (0 at start), the log range's default upper bound and the texts.
#include <cstdint>
#include <utility>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Fills guest memory with the constants that the manager and unit code reads at run time. Each
// class table starts as a list of slot and function pairs and is then stored word by word at class
// address + 4 * slot, so a virtual call finds its function by slot number. Build-time checks tie
// the slot lists and the texts to their counts. The stores must be done before the first manager
// is made, since SndBManagerConstruct only writes the class address into the object and the next
// virtual call reads the table.
void LayAudioBUnitsData(uint8_t* base) {
  // Each pair is a slot number and the guest address of its function; both are 32-bit words, not
  // host pointers. The slot constants are the ones callers hand to rex::CallVirtual, for example
  // kStopAll and kIsBusy in SndBManagerFinish, so table and callers stay in step as long as both
  // use the names. The order of the rows has no effect, because the slot in the pair decides the
  // place.
  const std::pair<uint32_t, uint32_t> manager[] = {
      {game::audio_b_modules::manager_op::kDestroy, game::bm::kSndBManagerDestroy},       {game::audio_b_modules::manager_op::kAddItem, game::bm::kSndBManagerAddItem},
      {game::audio_b_modules::manager_op::kRemoveItem, game::bm::kSndBManagerRemoveItem}, {game::audio_b_modules::manager_op::kRemoveAllItems, game::bm::kSndBManagerRemoveAllItems},
      {game::audio_b_modules::manager_op::kGetItem, game::bm::kSndBManagerGetItem},       {game::audio_b_modules::manager_op::kItemCount, game::bm::kSndBManagerItemCount},
      {game::audio_b_modules::manager_op::kOwnUnitStartA, game::bm::kSndBManagerOwnUnitStartA}, {game::audio_b_modules::manager_op::kOwnUnitStartB, game::bm::kSndBManagerOwnUnitStartB},
      {game::audio_b_modules::manager_op::kStopAll, game::bm::kSndBManagerStopAll},       {game::audio_b_modules::manager_op::kStop, game::bm::kSndBManagerStop},
      {game::audio_b_modules::manager_op::kIsBusy, game::bm::kSndBManagerIsBusy},         {game::audio_b_modules::manager_op::kCountActive, game::bm::kSndBManagerCountActive},
      {game::audio_b_modules::manager_op::kApplyToUnits, game::bm::kSndBManagerApplyToUnits}, {game::audio_b_modules::manager_op::kUpdate, game::bm::kSndBManagerUpdate},
      {game::audio_b_modules::manager_op::kDelete, game::bm::kSndBManagerDelete},
  };
  // The list has 15 pairs, so the build stops when kSlots grows and no function is given here. The
  // check compares counts only, which is why each slot constant must stand in the list once: with
  // one named twice, another slot's word would not be written.
  static_assert(std::size(manager) == game::audio_b_modules::manager_op::kSlots);
  // A table entry is one 4-byte word: slot 3 lands 12 bytes past the class address, and the 15
  // slots take 60 bytes.
  for (const auto& [slot, fn] : manager) rex::Store32(base, game::bm::kSndBManagerClass + 4 * slot, fn);
  // The base part's table gets a single word, the base delete at slot 0. DeleteAs in manager.cpp
  // points an object at this table before it frees the storage.
  rex::Store32(base, game::bm::kSndBManagerBaseClass, game::bm::kSndBManagerBaseDelete);

  // The unit's list works like the manager's, with 67 pairs. SndBManagerOwnUnitStartA and
  // SndBManagerOwnUnitStartB call kSelectByName and kSelectById by slot number and then kPlay, so
  // the function beside a name must take the arguments the callers pass for that slot; nothing
  // compares the two.
  const std::pair<uint32_t, uint32_t> unit[] = {
      {game::audio_b_modules::unit_op::kRelease, game::bm::kSndBUnitRelease},         {game::audio_b_modules::unit_op::kGetState, game::bm::kSndBUnitGetState},
      {game::audio_b_modules::unit_op::kSelectByName, game::bm::kSndBUnitSelectByName}, {game::audio_b_modules::unit_op::kSelectById, game::bm::kSndBUnitSelectById},
      {game::audio_b_modules::unit_op::kReleaseSource, game::bm::kSndBUnitReleaseSource}, {game::audio_b_modules::unit_op::kResetParams, game::bm::kSndBUnitResetParams},
      {game::audio_b_modules::unit_op::kPlay, game::bm::kSndBUnitPlay},               {game::audio_b_modules::unit_op::kUpdate, game::bm::kSndBUnitUpdate},
      {game::audio_b_modules::unit_op::kStop, game::bm::kSndBUnitStop},               {game::audio_b_modules::unit_op::kSetByteA, game::bm::kSndBUnitSetByteA},
      {game::audio_b_modules::unit_op::kSetLevel, game::bm::kSndBUnitSetLevel},       {game::audio_b_modules::unit_op::kSetControl, game::bm::kSndBUnitSetControl},
      {game::audio_b_modules::unit_op::kAttachRecord, game::bm::kSndBUnitAttachRecord}, {game::audio_b_modules::unit_op::kDetachSlot, game::bm::kSndBUnitDetachSlot},
      {game::audio_b_modules::unit_op::kDelete, game::bm::kSndBUnitDelete},           {game::audio_b_modules::unit_op::kStartUnit, game::bm::kSndBUnitStart},
      {game::audio_b_modules::unit_op::kFinish, game::bm::kSndBUnitFinish},           {game::audio_b_modules::unit_op::kStopMode0, game::bm::kSndBUnitStopMode0},
      {game::audio_b_modules::unit_op::kSourceOwner, game::bm::kSndBUnitSourceOwner}, {game::audio_b_modules::unit_op::kGetSourceInfoA, game::bm::kSndBUnitGetSourceInfoA},
      {game::audio_b_modules::unit_op::kGetSourceInfoB, game::bm::kSndBUnitGetSourceInfoB}, {game::audio_b_modules::unit_op::kGetSourceInfoC, game::bm::kSndBUnitGetSourceInfoC},
      {game::audio_b_modules::unit_op::kGetSourceInfoD, game::bm::kSndBUnitGetSourceInfoD}, {game::audio_b_modules::unit_op::kQueryDescription, game::bm::kSndBUnitQueryDescription},
      {game::audio_b_modules::unit_op::kQueryPosition, game::bm::kSndBUnitQueryPosition}, {game::audio_b_modules::unit_op::kGetPlaybackValue, game::bm::kSndBUnitGetPlaybackValue},
      {game::audio_b_modules::unit_op::kControlCount, game::bm::kSndBUnitControlCount}, {game::audio_b_modules::unit_op::kControlName, game::bm::kSndBUnitControlName},
      {game::audio_b_modules::unit_op::kNoOp1, game::bm::kSndBUnitNoOp1},             {game::audio_b_modules::unit_op::kNoOp2, game::bm::kSndBUnitNoOp2},
      {game::audio_b_modules::unit_op::kSelectByNameIn, game::bm::kSndBUnitSelectByNameIn}, {game::audio_b_modules::unit_op::kSelectByIdIn, game::bm::kSndBUnitSelectByIdIn},
      {game::audio_b_modules::unit_op::kSelectByIndex, game::bm::kSndBUnitSelectByIndex}, {game::audio_b_modules::unit_op::kSelectByIndexIn, game::bm::kSndBUnitSelectByIndexIn},
      {game::audio_b_modules::unit_op::kSelectSource, game::bm::kSndBUnitSelectSource}, {game::audio_b_modules::unit_op::kSetControlRamp, game::bm::kSndBUnitSetControlRamp},
      {game::audio_b_modules::unit_op::kSetControlInt, game::bm::kSndBUnitSetControlInt}, {game::audio_b_modules::unit_op::kGetControlFlag, game::bm::kSndBUnitGetControlFlag},
      {game::audio_b_modules::unit_op::kGetControlValue, game::bm::kSndBUnitGetControlValue}, {game::audio_b_modules::unit_op::kAttachRecordFrom, game::bm::kSndBUnitAttachRecordFrom},
      {game::audio_b_modules::unit_op::kQueryPlayback, game::bm::kSndBUnitQueryPlayback}, {game::audio_b_modules::unit_op::kQueryProgress, game::bm::kSndBUnitQueryProgress},
      {game::audio_b_modules::unit_op::kGetStartResult, game::bm::kSndBUnitGetStartResult}, {game::audio_b_modules::unit_op::kSetPair0, game::bm::kSndBUnitSetPair0},
      {game::audio_b_modules::unit_op::kSetPair0Second, game::bm::kSndBUnitSetPair0Second}, {game::audio_b_modules::unit_op::kSetPair1, game::bm::kSndBUnitSetPair1},
      {game::audio_b_modules::unit_op::kSetPair1First, game::bm::kSndBUnitSetPair1First}, {game::audio_b_modules::unit_op::kSetPairs012, game::bm::kSndBUnitSetPairs012},
      {game::audio_b_modules::unit_op::kSetLogRange, game::bm::kSndBUnitSetLogRange}, {game::audio_b_modules::unit_op::kSetPair3, game::bm::kSndBUnitSetPair3},
      {game::audio_b_modules::unit_op::kSetPair4, game::bm::kSndBUnitSetPair4},       {game::audio_b_modules::unit_op::kSetPair6, game::bm::kSndBUnitSetPair6},
      {game::audio_b_modules::unit_op::kSetPair7, game::bm::kSndBUnitSetPair7},       {game::audio_b_modules::unit_op::kSetPair8, game::bm::kSndBUnitSetPair8},
      {game::audio_b_modules::unit_op::kSetLanesA, game::bm::kSndBUnitSetLanesA},     {game::audio_b_modules::unit_op::kSetLanesAB, game::bm::kSndBUnitSetLanesAB},
      {game::audio_b_modules::unit_op::kSetLaneA, game::bm::kSndBUnitSetLaneA},       {game::audio_b_modules::unit_op::kSetLaneAB, game::bm::kSndBUnitSetLaneAB},
      {game::audio_b_modules::unit_op::kSetLaneC, game::bm::kSndBUnitSetLaneC},       {game::audio_b_modules::unit_op::kSetLaneCD, game::bm::kSndBUnitSetLaneCD},
      {game::audio_b_modules::unit_op::kSetMixRow, game::bm::kSndBUnitSetMixRow},     {game::audio_b_modules::unit_op::kSetMixCell, game::bm::kSndBUnitSetMixCell},
      {game::audio_b_modules::unit_op::kSetWordA, game::bm::kSndBUnitSetWordA},       {game::audio_b_modules::unit_op::kSetWordB, game::bm::kSndBUnitSetWordB},
      {game::audio_b_modules::unit_op::kGetByteA, game::bm::kSndBUnitGetByteA},       {game::audio_b_modules::unit_op::kSetByteB, game::bm::kSndBUnitSetByteB},
      {game::audio_b_modules::unit_op::kGetByteB, game::bm::kSndBUnitGetByteB},
  };
  // A new constant in unit_op that raises kSlots needs its pair in the list before the program
  // builds.
  static_assert(std::size(unit) == game::audio_b_modules::unit_op::kSlots);
  // 67 words of 4 bytes make a table of 268 bytes, so the space at kSndBUnitClass must hold that
  // much before the next item begins.
  for (const auto& [slot, fn] : unit) rex::Store32(base, game::bm::kSndBUnitClass + 4 * slot, fn);
  // As with the manager, the base table is written with its delete function alone, so slot 0 is
  // the one entry set up here.
  rex::Store32(base, game::bm::kSndBUnitBaseClass, game::bm::kSndBUnitBaseDelete);

  // Values of ours: the upper bound the log range takes when both ends are 0 (the top of the
  // audible range at the output rate of 48 kHz).
  rex::StoreF32(base, game::bm::kLogRangeDefaultHigh, 24000.0f);
  // Tags go along with allocations as the address of a text: SndBCreateManager passes kTagManager
  // with the manager's storage, and SndBManagerStart passes kTagItems with the item array. They
  // have to be in guest memory because the call gets only a 32-bit guest address.
  rex::StoreString(base, game::bm::kTagManager, "SndB manager");
  rex::StoreString(base, game::bm::kTagItems, "SndB items");
  rex::StoreString(base, game::bm::kTagUnit, "SndB unit");
  // Callers pass the address of a message, not its text. A placeholder is part of the contract
  // with the caller: texts with %d or %s go out through kSndBNotify1 with one more argument, such
  // as the slot number for kMsgSlotRange or the guest address of the name for kMsgElementMissing.
  // Texts sent through kSndBNotify0 get no such argument, so a placeholder added to one of them
  // would have no value to show.
  const std::pair<uint32_t, const char*> texts[] = {
      {game::bm::units_text::kMsgManagerNoMemory, "SndBManager: no memory for the manager"},
      {game::bm::units_text::kMsgPlaybackNoMemory, "SndBManager: no memory for the playback service"},
      {game::bm::units_text::kMsgItemsNoMemory, "SndBManager: no memory for the item array"},
      {game::bm::units_text::kMsgClockNoMemory, "SndBManager: no memory for the clock"},
      {game::bm::units_text::kMsgItemsFull, "SndBManager: all %d item places are taken"},
      {game::bm::units_text::kMsgItemDuplicate, "SndBManager: the item is registered already"},
      {game::bm::units_text::kMsgItemStillPlaying, "SndBManager: an item leaves while units play from it"},
      {game::bm::units_text::kMsgItemNotRegistered, "SndBManager: the item is not registered"},
      {game::bm::units_text::kMsgItemIndex, "SndBManager: no item at index %d"},
      {game::bm::units_text::kMsgUnitNoMemory, "SndBUnit: no memory for the unit"},
      {game::bm::units_text::kMsgSlotBankFailed, "SndBUnit: the slot bank could not be made"},
      {game::bm::units_text::kMsgWaitBound, "SndB: a playback did not drain in time; stopped by force"},
      {game::bm::units_text::kMsgInfoA, "SndBUnit: no source for source word A"},
      {game::bm::units_text::kMsgInfoB, "SndBUnit: no source for source word B"},
      {game::bm::units_text::kMsgInfoC, "SndBUnit: no source for source word C"},
      {game::bm::units_text::kMsgInfoD, "SndBUnit: no source for source word D"},
      {game::bm::units_text::kMsgDescriptionNoSource, "SndBUnit: no source to query"},
      {game::bm::units_text::kMsgIndexRange, "SndBUnit: index %d is past 7; nothing set"},
      {game::bm::units_text::kMsgPlayNoSource, "SndBUnit: play without a source"},
      {game::bm::units_text::kMsgUpdateNoSource, "SndBUnit: update without a source"},
      {game::bm::units_text::kMsgControlUnknown, "SndBUnit: no provider defines the control %s"},
      {game::bm::units_text::kMsgControlNoMemory, "SndBUnit: no memory for a control"},
      {game::bm::units_text::kMsgValueNoSource, "SndBUnit: control value without a source"},
      {game::bm::units_text::kMsgValueUnknown, "SndBUnit: no provider knows the control %s"},
      {game::bm::units_text::kMsgSlotRange, "SndBUnit: slot %d is out of range"},
      {game::bm::units_text::kMsgAttachNullObject, "SndBUnit: attach from a null data object"},
      {game::bm::units_text::kMsgElementMissing, "SndBUnit: no element named %s"},
      {game::bm::units_text::kMsgAttachRefused, "SndBUnit: the bank refused the element %s"},
      {game::bm::units_text::kMsgNameMissing, "SndBUnit: no entry named %s"},
      {game::bm::units_text::kMsgIdMissing, "SndBUnit: no entry with id %d"},
      {game::bm::units_text::kMsgRowMissing, "SndBUnit: no entry at row %d"},
      {game::bm::units_text::kMsgSelectNullObject, "SndBUnit: select from a null data object"},
      {game::bm::units_text::kMsgSourceNotMade, "SndBUnit: the source could not be made"},
      {game::bm::units_text::kMsgNullSource, "SndBUnit: select of a null source"},
      {game::bm::units_text::kMsgSourceNoOwner, "SndBUnit: the source has no data object"},
      {game::bm::units_text::kMsgSlotEmpty, "SndBUnit: slot %d holds nothing to detach"},
  };
  // There are 36 texts; a message counted in kCount but left out here stops the build instead of
  // leaving its address unwritten.
  static_assert(std::size(texts) == game::bm::units_text::kCount);
  // The address of a text comes from units_text and not from the length of the text before it, so
  // a reworded message must still fit in front of the next address.
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

// The function has internal linkage, so this line, which hands it over under the name
// audio_b_units, is what lets code elsewhere run it.
REX_IMAGE_DATA("audio_b_units", LayAudioBUnitsData)
