// Image data of library B's sound objects: the class tables of the sound base, the waveform sound,
// the sound group and the unit binding record, the key counter, allocation tags and notices.
#include <cstdint>
#include <utility>

#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/sound_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// A class table of the sound objects: the given slots (from 0) with their routines, the others 0
// (nothing calls slots 7 and 8).
void LayTable(uint8_t* base, uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  // Clearing comes before the fills because both write the same words: run the other way round, it
  // would wipe the routines just stored. Each slot is one 4-byte word, so the table takes 4 *
  // kSlotCount bytes. The three sound tables start 0x60 bytes apart, which leaves room for 24
  // slots; a larger count would run into the next table.
  for (uint32_t i = 0; i < game::sound_b_engine::sound::kSlotCount; ++i) rex::Store32(base, table + 4 * i, 0);
  // The slot number is an index, not a byte offset: slot 3 lands at table + 12. Nothing here
  // checks it against kSlotCount, so a slot past the end would write beyond the table, and if a
  // slot is listed twice the later pair wins.
  for (const auto& [slot, fn] : slots) rex::Store32(base, table + 4 * slot, fn);
}

// Writes class tables first, then the counter and texts, all at fixed guest addresses reached
// through base. The routines are stored as guest address values and none is called here. In the
// base table the slots for teardown, start, start-or-update, apply, the selected value and pair,
// initialise and merge are not listed and so stay 0; the two derived tables supply them.
void LaySoundBSoundsData(uint8_t* base) {
  // The base class: what every sound object shares. Finish releases the records and the controller.
  LayTable(base, game::be::kSndBSoundClass,
           {{game::sound_b_engine::sound::kSlotClearOwner, game::be::kSndBSoundClearOwner}, {game::sound_b_engine::sound::kSlotIsActive, game::be::kSndBSoundIsActive},
            {game::sound_b_engine::sound::kSlotFindInner, game::be::kSndBSoundFindInner}, {game::sound_b_engine::sound::kSlotGetValue, game::be::kSndBSoundGetValue},
            {game::sound_b_engine::sound::kSlotFindByKey, game::be::kSndBSoundFindByKey}, {game::sound_b_engine::sound::kSlotIsSimultaneous, game::be::kSndBSoundIsSimultaneous},
            {game::sound_b_engine::sound::kSlotAcquire, game::be::kSndBSoundAcquire}, {game::sound_b_engine::sound::kSlotRelease, game::be::kSndBSoundRelease},
            {game::sound_b_engine::sound::kSlotBuildEntries, game::be::kSndBSoundBuildEntries}, {game::sound_b_engine::sound::kSlotDelete, game::be::kSndBSoundDelete},
            {game::sound_b_engine::sound::kSlotFinish, game::be::kSndBSoundReleaseAll},
            {game::sound_b_engine::sound::kSlotReleaseNotice, game::be::kSndBSoundRelease}});
  // Tables don't inherit from one another, so the base routines this class shares are listed
  // again. Eleven entries repeat the base table's and nine are its own, among them the deleting
  // destructor. A routine changed in the base table must be changed here too, or waveform sounds
  // keep the old one.
  LayTable(base, game::be::kSndBWaveSoundClass,
           {{game::sound_b_engine::sound::kSlotTeardown, game::be::kSndBWaveSoundTeardown}, {game::sound_b_engine::sound::kSlotStart, game::be::kSndBWaveSoundStart},
            {game::sound_b_engine::sound::kSlotStartOrUpdate, game::be::kSndBWaveSoundStartOrUpdate}, {game::sound_b_engine::sound::kSlotClearOwner, game::be::kSndBSoundClearOwner},
            {game::sound_b_engine::sound::kSlotIsActive, game::be::kSndBSoundIsActive}, {game::sound_b_engine::sound::kSlotFindInner, game::be::kSndBSoundFindInner},
            {game::sound_b_engine::sound::kSlotApply, game::be::kSndBWaveSoundVoicesStateFour}, {game::sound_b_engine::sound::kSlotGetValue, game::be::kSndBSoundGetValue},
            {game::sound_b_engine::sound::kSlotFindByKey, game::be::kSndBSoundFindByKey}, {game::sound_b_engine::sound::kSlotIsSimultaneous, game::be::kSndBSoundIsSimultaneous},
            {game::sound_b_engine::sound::kSlotSelectedValue, game::be::kSndBWaveSoundDataId},
            {game::sound_b_engine::sound::kSlotSelectedPair, game::be::kSndBWaveSoundGetInfo}, {game::sound_b_engine::sound::kSlotAcquire, game::be::kSndBSoundAcquire},
            {game::sound_b_engine::sound::kSlotRelease, game::be::kSndBSoundRelease}, {game::sound_b_engine::sound::kSlotBuildEntries, game::be::kSndBSoundBuildEntries},
            {game::sound_b_engine::sound::kSlotDelete, game::be::kSndBWaveSoundDelete}, {game::sound_b_engine::sound::kSlotInitialise, game::be::kSndBWaveSoundInitialise},
            {game::sound_b_engine::sound::kSlotFinish, game::be::kSndBSoundReleaseAll}, {game::sound_b_engine::sound::kSlotMerge, game::be::kSndBWaveSoundMergeBase},
            {game::sound_b_engine::sound::kSlotReleaseNotice, game::be::kSndBSoundRelease}});
  // The group fills the same slots as the waveform sound but takes no routine from the base class,
  // so a change to the base table never reaches it. As in the other two tables, the release and
  // release-notice slots hold one and the same routine and should be changed together.
  LayTable(base, game::be::kSndBSoundGroupClass,
           {{game::sound_b_engine::sound::kSlotTeardown, game::be::kSndBSoundGroupTeardown}, {game::sound_b_engine::sound::kSlotStart, game::be::kSndBSoundGroupStart},
            {game::sound_b_engine::sound::kSlotStartOrUpdate, game::be::kSndBSoundGroupStartOrUpdate},
            {game::sound_b_engine::sound::kSlotClearOwner, game::be::kSndBSoundGroupClearOwner}, {game::sound_b_engine::sound::kSlotIsActive, game::be::kSndBSoundGroupIsActive},
            {game::sound_b_engine::sound::kSlotFindInner, game::be::kSndBSoundGroupFindInner}, {game::sound_b_engine::sound::kSlotApply, game::be::kSndBSoundGroupApplyToChildren},
            {game::sound_b_engine::sound::kSlotGetValue, game::be::kSndBSoundGroupGetValue}, {game::sound_b_engine::sound::kSlotFindByKey, game::be::kSndBSoundGroupFindByKey},
            {game::sound_b_engine::sound::kSlotIsSimultaneous, game::be::kSndBSoundGroupIsSimultaneous},
            {game::sound_b_engine::sound::kSlotSelectedValue, game::be::kSndBSoundGroupSelectedValue},
            {game::sound_b_engine::sound::kSlotSelectedPair, game::be::kSndBSoundGroupSelectedPair}, {game::sound_b_engine::sound::kSlotAcquire, game::be::kSndBSoundGroupAcquire},
            {game::sound_b_engine::sound::kSlotRelease, game::be::kSndBSoundGroupRelease}, {game::sound_b_engine::sound::kSlotBuildEntries, game::be::kSndBSoundGroupBuildEntries},
            {game::sound_b_engine::sound::kSlotDelete, game::be::kSndBSoundGroupDelete}, {game::sound_b_engine::sound::kSlotInitialise, game::be::kSndBSoundGroupInitialise},
            {game::sound_b_engine::sound::kSlotFinish, game::be::kSndBSoundGroupFinish}, {game::sound_b_engine::sound::kSlotMerge, game::be::kSndBSoundGroupMergeBase},
            {game::sound_b_engine::sound::kSlotReleaseNotice, game::be::kSndBSoundGroupRelease}});
  // This table has a single slot, the deleting destructor, so it is stored directly; LayTable
  // would clear kSlotCount words from this address.
  rex::Store32(base, game::be::kSndBUnitBindingClass, game::be::kSndBUnitBindingDelete);
  // One counter serves the whole library. Laying this data again while sounds exist would set it
  // back to 0.
  rex::Store32(base, game::be::kSndBSoundKeyCounter, 0);

  // Every row carries its own address. Tags have 32 bytes each and notices 96, terminator
  // included: the longest notice here, the one about the missing output group handle, has 70
  // characters and would not fit a 64-byte place. Where a text says that values follow, it names
  // them in order, so keep the wording in step with the code that reports them.
  const std::pair<uint32_t, const char*> texts[] = {
      {game::be::kUnitBindingTag, "SndBUnitBinding"},
      {game::be::kWaveSoundTag, "SndBWaveSound"},
      {game::be::kSoundGroupTag, "SndBSoundGroup"},
      {game::be::kMsgSoundControllerFailed, "SndBSound: could not create the inner controller"},
      {game::be::kMsgSoundTooManyLines, "SndBSound: too many attachment lines (the limit and the count follow)"},
      {game::be::kMsgSoundEntryNotFound, "SndBSound: no entry for the attachment line that follows"},
      {game::be::kMsgSoundEntryRefused, "SndBSound: the controller refused the attachment line that follows"},
      {game::be::kMsgUnitBindingNoMemory, "SndBUnitBinding: no memory for the record"},
      {game::be::kMsgWaveDataNotFound, "SndBWaveSound: no sound data under the name that follows"},
      {game::be::kMsgWaveZeroLength, "SndBWaveSound: the sound data's length (that follows) is 0"},
      {game::be::kMsgWaveChannels, "SndBWaveSound: a channel count outside 1 to 8 (it follows)"},
      {game::be::kMsgWaveKind, "SndBWaveSound: the sound data's kind is not playable"},
      {game::be::kMsgWaveStartTrace, "SndBWaveSound: start (unit, key and definition follow)"},
      {game::be::kMsgWaveSoundNoMemory, "SndBWaveSound: no memory for the sound"},
      {game::be::kMsgSoundGroupNoMemory, "SndBSoundGroup: no memory for the group"},
      {game::be::kMsgSoundBadKind, "SndBSound: the definition's kind is neither a waveform nor a group"},
      {game::be::kMsgGroupHandleFailed, "SndBSoundGroup: no output group handle; the children start without one"},
      {game::be::kMsgGroupHandleRelease, "SndBSoundGroup: the output group refused the handle back"},
      {game::be::kMsgGroupTimerFailed, "SndBSoundGroup: could not create the sequence timer"},
      {game::be::kMsgGroupChildNotFound, "SndBSoundGroup: no definition for the child named next"},
      {game::be::kMsgGroupChildKind, "SndBSoundGroup: a child's kind is neither a waveform nor a group"},
      {game::be::kMsgGroupChildFailed, "SndBSoundGroup: could not create a child"},
      {game::be::kMsgGroupBadMode, "SndBSoundGroup: the selection mode is not 0 to 6"},
  };
  // No length is compared with the room available. The rows run in ascending address order, so a
  // 40-character tag at +0x400 would reach past +0x420, where the next tag would then overwrite
  // its tail and the two would read as one text.
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

// The routine has internal linkage and nothing else in the file refers to it, so this line is its
// only way out, under the given name.
REX_IMAGE_DATA("sound_b_sounds", LaySoundBSoundsData)
