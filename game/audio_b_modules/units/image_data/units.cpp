// Image data of audio library B's manager and units: the two class tables of each and of their base
// parts, the serial counters (0 at start), the log range's default upper bound and the texts.
#include <cstdint>
#include <utility>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace ma = game::audio_b_modules::addr;
namespace uo = game::audio_b_modules::unit_op;
namespace mo = game::audio_b_modules::manager_op;
namespace tx = game::audio_b_modules::addr::units_text;

void LayAudioBUnitsData(uint8_t* base) {
  const std::pair<uint32_t, uint32_t> manager[] = {
      {mo::kDestroy, ma::kSndBManagerDestroy},       {mo::kAddItem, ma::kSndBManagerAddItem},
      {mo::kRemoveItem, ma::kSndBManagerRemoveItem}, {mo::kRemoveAllItems, ma::kSndBManagerRemoveAllItems},
      {mo::kGetItem, ma::kSndBManagerGetItem},       {mo::kItemCount, ma::kSndBManagerItemCount},
      {mo::kOwnUnitStartA, ma::kSndBManagerOwnUnitStartA}, {mo::kOwnUnitStartB, ma::kSndBManagerOwnUnitStartB},
      {mo::kStopAll, ma::kSndBManagerStopAll},       {mo::kStop, ma::kSndBManagerStop},
      {mo::kIsBusy, ma::kSndBManagerIsBusy},         {mo::kCountActive, ma::kSndBManagerCountActive},
      {mo::kApplyToUnits, ma::kSndBManagerApplyToUnits}, {mo::kUpdate, ma::kSndBManagerUpdate},
      {mo::kDelete, ma::kSndBManagerDelete},
  };
  static_assert(std::size(manager) == mo::kSlots);
  for (const auto& [slot, fn] : manager) rex::Store32(base, ma::kSndBManagerClass + 4 * slot, fn);
  rex::Store32(base, ma::kSndBManagerBaseClass, ma::kSndBManagerBaseDelete);

  const std::pair<uint32_t, uint32_t> unit[] = {
      {uo::kRelease, ma::kSndBUnitRelease},         {uo::kGetState, ma::kSndBUnitGetState},
      {uo::kSelectByName, ma::kSndBUnitSelectByName}, {uo::kSelectById, ma::kSndBUnitSelectById},
      {uo::kReleaseSource, ma::kSndBUnitReleaseSource}, {uo::kResetParams, ma::kSndBUnitResetParams},
      {uo::kPlay, ma::kSndBUnitPlay},               {uo::kUpdate, ma::kSndBUnitUpdate},
      {uo::kStop, ma::kSndBUnitStop},               {uo::kSetByteA, ma::kSndBUnitSetByteA},
      {uo::kSetLevel, ma::kSndBUnitSetLevel},       {uo::kSetControl, ma::kSndBUnitSetControl},
      {uo::kAttachRecord, ma::kSndBUnitAttachRecord}, {uo::kDetachSlot, ma::kSndBUnitDetachSlot},
      {uo::kDelete, ma::kSndBUnitDelete},           {uo::kStartUnit, ma::kSndBUnitStart},
      {uo::kFinish, ma::kSndBUnitFinish},           {uo::kStopMode0, ma::kSndBUnitStopMode0},
      {uo::kSourceOwner, ma::kSndBUnitSourceOwner}, {uo::kGetSourceInfoA, ma::kSndBUnitGetSourceInfoA},
      {uo::kGetSourceInfoB, ma::kSndBUnitGetSourceInfoB}, {uo::kGetSourceInfoC, ma::kSndBUnitGetSourceInfoC},
      {uo::kGetSourceInfoD, ma::kSndBUnitGetSourceInfoD}, {uo::kQueryDescription, ma::kSndBUnitQueryDescription},
      {uo::kQueryPosition, ma::kSndBUnitQueryPosition}, {uo::kGetPlaybackValue, ma::kSndBUnitGetPlaybackValue},
      {uo::kControlCount, ma::kSndBUnitControlCount}, {uo::kControlName, ma::kSndBUnitControlName},
      {uo::kNoOp1, ma::kSndBUnitNoOp1},             {uo::kNoOp2, ma::kSndBUnitNoOp2},
      {uo::kSelectByNameIn, ma::kSndBUnitSelectByNameIn}, {uo::kSelectByIdIn, ma::kSndBUnitSelectByIdIn},
      {uo::kSelectByIndex, ma::kSndBUnitSelectByIndex}, {uo::kSelectByIndexIn, ma::kSndBUnitSelectByIndexIn},
      {uo::kSelectSource, ma::kSndBUnitSelectSource}, {uo::kSetControlRamp, ma::kSndBUnitSetControlRamp},
      {uo::kSetControlInt, ma::kSndBUnitSetControlInt}, {uo::kGetControlFlag, ma::kSndBUnitGetControlFlag},
      {uo::kGetControlValue, ma::kSndBUnitGetControlValue}, {uo::kAttachRecordFrom, ma::kSndBUnitAttachRecordFrom},
      {uo::kQueryPlayback, ma::kSndBUnitQueryPlayback}, {uo::kQueryProgress, ma::kSndBUnitQueryProgress},
      {uo::kGetStartResult, ma::kSndBUnitGetStartResult}, {uo::kSetPair0, ma::kSndBUnitSetPair0},
      {uo::kSetPair0Second, ma::kSndBUnitSetPair0Second}, {uo::kSetPair1, ma::kSndBUnitSetPair1},
      {uo::kSetPair1First, ma::kSndBUnitSetPair1First}, {uo::kSetPairs012, ma::kSndBUnitSetPairs012},
      {uo::kSetLogRange, ma::kSndBUnitSetLogRange}, {uo::kSetPair3, ma::kSndBUnitSetPair3},
      {uo::kSetPair4, ma::kSndBUnitSetPair4},       {uo::kSetPair6, ma::kSndBUnitSetPair6},
      {uo::kSetPair7, ma::kSndBUnitSetPair7},       {uo::kSetPair8, ma::kSndBUnitSetPair8},
      {uo::kSetLanesA, ma::kSndBUnitSetLanesA},     {uo::kSetLanesAB, ma::kSndBUnitSetLanesAB},
      {uo::kSetLaneA, ma::kSndBUnitSetLaneA},       {uo::kSetLaneAB, ma::kSndBUnitSetLaneAB},
      {uo::kSetLaneC, ma::kSndBUnitSetLaneC},       {uo::kSetLaneCD, ma::kSndBUnitSetLaneCD},
      {uo::kSetMixRow, ma::kSndBUnitSetMixRow},     {uo::kSetMixCell, ma::kSndBUnitSetMixCell},
      {uo::kSetWordA, ma::kSndBUnitSetWordA},       {uo::kSetWordB, ma::kSndBUnitSetWordB},
      {uo::kGetByteA, ma::kSndBUnitGetByteA},       {uo::kSetByteB, ma::kSndBUnitSetByteB},
      {uo::kGetByteB, ma::kSndBUnitGetByteB},
  };
  static_assert(std::size(unit) == uo::kSlots);
  for (const auto& [slot, fn] : unit) rex::Store32(base, ma::kSndBUnitClass + 4 * slot, fn);
  rex::Store32(base, ma::kSndBUnitBaseClass, ma::kSndBUnitBaseDelete);

  // Values of ours: the upper bound the log range takes when both ends are 0 (the top of the
  // audible range at the output rate of 48 kHz).
  rex::StoreF32(base, ma::kLogRangeDefaultHigh, 24000.0f);
  rex::StoreString(base, ma::kTagManager, "SndB manager");
  rex::StoreString(base, ma::kTagItems, "SndB items");
  rex::StoreString(base, ma::kTagUnit, "SndB unit");
  const std::pair<uint32_t, const char*> texts[] = {
      {tx::kMsgManagerNoMemory, "SndBManager: no memory for the manager"},
      {tx::kMsgPlaybackNoMemory, "SndBManager: no memory for the playback service"},
      {tx::kMsgItemsNoMemory, "SndBManager: no memory for the item array"},
      {tx::kMsgClockNoMemory, "SndBManager: no memory for the clock"},
      {tx::kMsgItemsFull, "SndBManager: all %d item places are taken"},
      {tx::kMsgItemDuplicate, "SndBManager: the item is registered already"},
      {tx::kMsgItemStillPlaying, "SndBManager: an item leaves while units play from it"},
      {tx::kMsgItemNotRegistered, "SndBManager: the item is not registered"},
      {tx::kMsgItemIndex, "SndBManager: no item at index %d"},
      {tx::kMsgUnitNoMemory, "SndBUnit: no memory for the unit"},
      {tx::kMsgSlotBankFailed, "SndBUnit: the slot bank could not be made"},
      {tx::kMsgWaitBound, "SndB: a playback did not drain in time; stopped by force"},
      {tx::kMsgInfoA, "SndBUnit: no source for source word A"},
      {tx::kMsgInfoB, "SndBUnit: no source for source word B"},
      {tx::kMsgInfoC, "SndBUnit: no source for source word C"},
      {tx::kMsgInfoD, "SndBUnit: no source for source word D"},
      {tx::kMsgDescriptionNoSource, "SndBUnit: no source to query"},
      {tx::kMsgIndexRange, "SndBUnit: index %d is past 7; nothing set"},
      {tx::kMsgPlayNoSource, "SndBUnit: play without a source"},
      {tx::kMsgUpdateNoSource, "SndBUnit: update without a source"},
      {tx::kMsgControlUnknown, "SndBUnit: no provider defines the control %s"},
      {tx::kMsgControlNoMemory, "SndBUnit: no memory for a control"},
      {tx::kMsgValueNoSource, "SndBUnit: control value without a source"},
      {tx::kMsgValueUnknown, "SndBUnit: no provider knows the control %s"},
      {tx::kMsgSlotRange, "SndBUnit: slot %d is out of range"},
      {tx::kMsgAttachNullObject, "SndBUnit: attach from a null data object"},
      {tx::kMsgElementMissing, "SndBUnit: no element named %s"},
      {tx::kMsgAttachRefused, "SndBUnit: the bank refused the element %s"},
      {tx::kMsgNameMissing, "SndBUnit: no entry named %s"},
      {tx::kMsgIdMissing, "SndBUnit: no entry with id %d"},
      {tx::kMsgRowMissing, "SndBUnit: no entry at row %d"},
      {tx::kMsgSelectNullObject, "SndBUnit: select from a null data object"},
      {tx::kMsgSourceNotMade, "SndBUnit: the source could not be made"},
      {tx::kMsgNullSource, "SndBUnit: select of a null source"},
      {tx::kMsgSourceNoOwner, "SndBUnit: the source has no data object"},
      {tx::kMsgSlotEmpty, "SndBUnit: slot %d holds nothing to detach"},
  };
  static_assert(std::size(texts) == tx::kCount);
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("audio_b_units", LayAudioBUnitsData)
