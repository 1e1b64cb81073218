// Image data of library B's sound objects: the class tables of the sound base, the waveform sound,
// the sound group and the unit binding record, the key counter, allocation tags and notices.
#include <cstdint>
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/sound_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_engine::addr;
namespace sd = game::sound_b_engine::sound;

// A class table of the sound objects: the given slots (from 0) with their routines, the others 0
// (nothing calls slots 7 and 8).
void LayTable(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  for (uint32_t i = 0; i < sd::kSlotCount; ++i) rex::Store32(base, table + 4 * i, 0);
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

void LaySoundBSoundsData(uint8_t* base) {
  // The base class: what every sound object shares. Finish releases the records and the controller.
  LayTable(base, addr::kSndBSoundClass,
           {{sd::kSlotClearOwner, addr::kSndBSoundClearOwner}, {sd::kSlotIsActive, addr::kSndBSoundIsActive},
            {sd::kSlotFindInner, addr::kSndBSoundFindInner}, {sd::kSlotGetValue, addr::kSndBSoundGetValue},
            {sd::kSlotFindByKey, addr::kSndBSoundFindByKey}, {sd::kSlotIsSimultaneous, addr::kSndBSoundIsSimultaneous},
            {sd::kSlotAcquire, addr::kSndBSoundAcquire}, {sd::kSlotRelease, addr::kSndBSoundRelease},
            {sd::kSlotBuildEntries, addr::kSndBSoundBuildEntries}, {sd::kSlotDelete, addr::kSndBSoundDelete},
            {sd::kSlotFinish, addr::kSndBSoundReleaseAll},
            {sd::kSlotReleaseNotice, addr::kSndBSoundRelease}});
  LayTable(base, addr::kSndBWaveSoundClass,
           {{sd::kSlotTeardown, addr::kSndBWaveSoundTeardown}, {sd::kSlotStart, addr::kSndBWaveSoundStart},
            {sd::kSlotStartOrUpdate, addr::kSndBWaveSoundStartOrUpdate}, {sd::kSlotClearOwner, addr::kSndBSoundClearOwner},
            {sd::kSlotIsActive, addr::kSndBSoundIsActive}, {sd::kSlotFindInner, addr::kSndBSoundFindInner},
            {sd::kSlotApply, addr::kSndBWaveSoundVoicesStateFour}, {sd::kSlotGetValue, addr::kSndBSoundGetValue},
            {sd::kSlotFindByKey, addr::kSndBSoundFindByKey}, {sd::kSlotIsSimultaneous, addr::kSndBSoundIsSimultaneous},
            {sd::kSlotSelectedValue, addr::kSndBWaveSoundDataId},
            {sd::kSlotSelectedPair, addr::kSndBWaveSoundGetInfo}, {sd::kSlotAcquire, addr::kSndBSoundAcquire},
            {sd::kSlotRelease, addr::kSndBSoundRelease}, {sd::kSlotBuildEntries, addr::kSndBSoundBuildEntries},
            {sd::kSlotDelete, addr::kSndBWaveSoundDelete}, {sd::kSlotInitialise, addr::kSndBWaveSoundInitialise},
            {sd::kSlotFinish, addr::kSndBSoundReleaseAll}, {sd::kSlotMerge, addr::kSndBWaveSoundMergeBase},
            {sd::kSlotReleaseNotice, addr::kSndBSoundRelease}});
  LayTable(base, addr::kSndBSoundGroupClass,
           {{sd::kSlotTeardown, addr::kSndBSoundGroupTeardown}, {sd::kSlotStart, addr::kSndBSoundGroupStart},
            {sd::kSlotStartOrUpdate, addr::kSndBSoundGroupStartOrUpdate},
            {sd::kSlotClearOwner, addr::kSndBSoundGroupClearOwner}, {sd::kSlotIsActive, addr::kSndBSoundGroupIsActive},
            {sd::kSlotFindInner, addr::kSndBSoundGroupFindInner}, {sd::kSlotApply, addr::kSndBSoundGroupApplyToChildren},
            {sd::kSlotGetValue, addr::kSndBSoundGroupGetValue}, {sd::kSlotFindByKey, addr::kSndBSoundGroupFindByKey},
            {sd::kSlotIsSimultaneous, addr::kSndBSoundGroupIsSimultaneous},
            {sd::kSlotSelectedValue, addr::kSndBSoundGroupSelectedValue},
            {sd::kSlotSelectedPair, addr::kSndBSoundGroupSelectedPair}, {sd::kSlotAcquire, addr::kSndBSoundGroupAcquire},
            {sd::kSlotRelease, addr::kSndBSoundGroupRelease}, {sd::kSlotBuildEntries, addr::kSndBSoundGroupBuildEntries},
            {sd::kSlotDelete, addr::kSndBSoundGroupDelete}, {sd::kSlotInitialise, addr::kSndBSoundGroupInitialise},
            {sd::kSlotFinish, addr::kSndBSoundGroupFinish}, {sd::kSlotMerge, addr::kSndBSoundGroupMergeBase},
            {sd::kSlotReleaseNotice, addr::kSndBSoundGroupRelease}});
  rex::Store32(base, addr::kSndBUnitBindingClass, addr::kSndBUnitBindingDelete);
  rex::Store32(base, addr::kSndBSoundKeyCounter, 0);

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kUnitBindingTag, "SndBUnitBinding"},
      {addr::kWaveSoundTag, "SndBWaveSound"},
      {addr::kSoundGroupTag, "SndBSoundGroup"},
      {addr::kMsgSoundControllerFailed, "SndBSound: could not create the inner controller"},
      {addr::kMsgSoundTooManyLines, "SndBSound: too many attachment lines (the limit and the count follow)"},
      {addr::kMsgSoundEntryNotFound, "SndBSound: no entry for the attachment line that follows"},
      {addr::kMsgSoundEntryRefused, "SndBSound: the controller refused the attachment line that follows"},
      {addr::kMsgUnitBindingNoMemory, "SndBUnitBinding: no memory for the record"},
      {addr::kMsgWaveDataNotFound, "SndBWaveSound: no sound data under the name that follows"},
      {addr::kMsgWaveZeroLength, "SndBWaveSound: the sound data's length (that follows) is 0"},
      {addr::kMsgWaveChannels, "SndBWaveSound: a channel count outside 1 to 8 (it follows)"},
      {addr::kMsgWaveKind, "SndBWaveSound: the sound data's kind is not playable"},
      {addr::kMsgWaveStartTrace, "SndBWaveSound: start (unit, key and definition follow)"},
      {addr::kMsgWaveSoundNoMemory, "SndBWaveSound: no memory for the sound"},
      {addr::kMsgSoundGroupNoMemory, "SndBSoundGroup: no memory for the group"},
      {addr::kMsgSoundBadKind, "SndBSound: the definition's kind is neither a waveform nor a group"},
      {addr::kMsgGroupHandleFailed, "SndBSoundGroup: no output group handle; the children start without one"},
      {addr::kMsgGroupHandleRelease, "SndBSoundGroup: the output group refused the handle back"},
      {addr::kMsgGroupTimerFailed, "SndBSoundGroup: could not create the sequence timer"},
      {addr::kMsgGroupChildNotFound, "SndBSoundGroup: no definition for the child named next"},
      {addr::kMsgGroupChildKind, "SndBSoundGroup: a child's kind is neither a waveform nor a group"},
      {addr::kMsgGroupChildFailed, "SndBSoundGroup: could not create a child"},
      {addr::kMsgGroupBadMode, "SndBSoundGroup: the selection mode is not 0 to 6"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_sounds", LaySoundBSoundsData)
