/*
 * Prepares guest memory so that the voice routines can run by address: it starts the base services
 * and its lock, then writes class tables whose slots lead to the routines under test. Tests call
 * routines through the kit and inspect the outcome with the word helpers, which follow a voice to
 * its separate queue record and parameter block. The voice classes are laid for every test, while
 * the pool and manager classes are laid only on request. SetUp must run before a voice is made,
 * and TearDown closes the base before the kit itself goes.
 */
#pragma once
// The fixture of the voice tests: the kit with the base services, the voice classes laid as the game
// image lays them, and a voice built on fresh records.
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {

class VoicesTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    // The base services have to be in place before the init routine runs, because that routine is
    // itself called in the guest.
    UseBaseServices();
    // The base's global lock, which the library's own heap takes.
    Call(audio_b_base::addr::kSndBBaseInit);
    // Virtual calls go through these slots, so a voice created without them would jump to whatever
    // the table held.
    LayClass(addr::kSndBVoiceClass, {{voice_base::kSlotDelete, addr::kSndBVoiceDelete},
                                     {voice_base::kSlotInit, addr::kSndBVoiceInit},
                                     {voice_base::kSlotReleaseRecords, addr::kSndBVoiceReleaseRecords},
                                     {voice_base::kSlotAlignment, addr::kSndBVoiceBaseAlignment}});
    // The base class gets no init entry here, unlike the voice class, and its delete entry is its
    // own.
    LayClass(addr::kSndBVoiceBaseClass, {{voice_base::kSlotDelete, addr::kSndBVoiceBaseDelete},
                                         {voice_base::kSlotReleaseRecords, addr::kSndBVoiceReleaseRecords},
                                         {voice_base::kSlotAlignment, addr::kSndBVoiceBaseAlignment}});
  }
  // The pool's and the manager's classes.
  void LayPoolClasses() {
    // The finish and unfinish slots create and destroy the pool's lock. The two buffer size slots
    // decide how much an acquisition allocates, 512 bytes per channel for buffer 1.
    LayClass(addr::kSndBVoicePoolClass, {{voice_pool::kSlotDelete, addr::kSndBVoicePoolDelete},
                                         {voice_pool::kSlotMakeVoice, addr::kSndBVoicePoolMakeVoice},
                                         {voice_pool::kSlotDestroyVoice, addr::kSndBVoicePoolDestroyVoice},
                                         {voice_pool::kSlotFinish, addr::kSndBObjLockCreate},
                                         {voice_pool::kSlotUnfinish, addr::kSndBObjLockDestroy},
                                         {voice_pool::kSlotRecordAlignment, addr::kSndBAlignment8},
                                         {voice_pool::kSlotWorkSize, addr::kSndBVoiceWorkSize},
                                         {voice_pool::kSlotBuffer0Size, addr::kSndBVoicePoolBuffer0Size},
                                         {voice_pool::kSlotBuffer1Size, addr::kSndBVoicePoolBuffer1Size}});
    LayClass(addr::kSndBVoiceManagerClass, {{voice_manager::kSlotDelete, addr::kSndBVoiceManagerDelete},
                                            {voice_manager::kSlotBuild, addr::kSndBTableBuild},
                                            {voice_manager::kSlotCleanUp, addr::kSndBVoiceManagerReleasePools},
                                            {voice_manager::kSlotFactory, addr::kSndBVoicePoolFactory},
                                            {voice_manager::kSlotHandleAlignment, addr::kSndBAlignment8}});
  }
  void TearDown() override {
    // Undoes the init call of SetUp, and has to come first because the kit's TearDown ends the
    // environment the call runs in.
    Call(audio_b_base::addr::kSndBBaseFinish);
    SndBTest::TearDown();
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  void Set(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  // Read afresh on each use, so the address stays right if a test changes the voice.
  uint32_t Queue(uint32_t voice) const { return Word(voice + voice::kQueue); }
  uint32_t Params(uint32_t voice) const { return Word(voice + voice::kParams); }
  // A voice made by the creation routine from the kit's allocator.
  uint32_t NewVoice(uint32_t pool_number = 0) {
    // The result is 0 when an allocation fails, so tests that provoke failures compare it before
    // using it as an address.
    Call(addr::kSndBVoiceCreate, {allocator(), pool_number});
    return uint32_t(Result());
  }
};

}  // namespace game::sound_b_processing
