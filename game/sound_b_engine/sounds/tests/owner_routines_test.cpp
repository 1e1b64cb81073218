// The sound objects and the output group with the first part's, the units' and the sound data's own
// routines, as the program links them: a group's sequence timer on its manager's entry list, a
// binding's held playback found and let go by the instance's keys and client, the output group's
// handles from a voice manager and the output group itself from the unit's manager, a waveform's stop
// reaching the instances of its unit and key, and the base block's end word from the named values of
// a bank the python writer made.
#include "game/audio_b_modules/object_slots.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/player_layouts.h"
#include "game/sound_b_processing/testing/bank_writer.h"
#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kOwnersWindow = kSoundTestWindow + 0x100;  // the test's own guest functions
constexpr uint32_t kTimerRelease = kOwnersWindow + 0x00;
constexpr uint32_t kClientForget = kOwnersWindow + 0x04;
constexpr uint32_t kCoreLock = kOwnersWindow + 0x08;
constexpr uint32_t kCoreUnlock = kOwnersWindow + 0x0C;
constexpr uint32_t kGroupLock = kOwnersWindow + 0x10;
constexpr uint32_t kGroupUnlock = kOwnersWindow + 0x14;
constexpr uint32_t kHandleAlignment = kOwnersWindow + 0x18;

class OwnerRoutinesTest : public SoundTest {
 protected:
  // The unit's playback as an instance set of its own, owned by the unit's manager, whose core's
  // enter, lock, unlock and leave do nothing; the unit answers it through its own routine.
  uint32_t UnitPlayback() {
    Unfake(bm::kSndBUnitGetPlayback);
    FakeAt(kCoreLock);
    FakeAt(kCoreUnlock);
    const uint32_t core = Alloc(16);
    SetU(core, NewClass({{sound_b_processing::sound_manager::kSlotEnter, kCoreLock}, {sound_b_processing::sound_manager::kSlotLock, kCoreLock}, {sound_b_processing::sound_manager::kSlotUnlock, kCoreUnlock},
                         {sound_b_processing::sound_manager::kSlotLeave, kCoreUnlock}}));
    SetU(manager_ + sound_b_processing::sound_manager::kCore, core);
    const uint32_t set = Alloc(sound_b_processing::instance_set_record::kSize);
    SetU(set + sound_b_processing::instance_set_record::kOwner, manager_);
    SetU(unit_ + audio_b_modules::unit_layout::kPlayback, set);
    return set;
  }
};

TEST_F(OwnerRoutinesTest, ATimedSequenceKeepsItsTimerAsAnEntryOfItsUnitsManager) {
  for (uint32_t at : {bp::kSndBTimedEventCreate, bp::kSndBTimedEventSetRemaining, bm::kSndBManagerFindEntry,
                      bm::kSndBManagerRemoveEntryOfUnit}) {
    Unfake(at);
  }
  auto& release = FakeAt(kTimerRelease);
  LayWords(bp::kSndBTimedEventClass, {kTimerRelease});
  const uint32_t group = NewGroup(6, 3);
  SetU(group + sound_group::kWindow, 10);
  const uint32_t entries = manager_ + sound_manager::kEntries;
  Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
  std::vector<uint32_t> timers = ListRecords(entries, timer_record::kLink);
  ASSERT_EQ(timers.size(), 1u);
  const uint32_t timer = timers[0];
  EXPECT_EQ(U(timer), bp::kSndBTimedEventClass);
  EXPECT_EQ(U(timer + timer_record::kOwner), group);
  EXPECT_EQ(U(timer + audio_b_modules::playback_entry::kState), timer_record::kSequenceKind);
  EXPECT_EQ(U(timer + audio_b_modules::playback_entry::kRemaining), 480u);
  // The next start finds the same timer and sets it again.
  SetU(timer + audio_b_modules::playback_entry::kRemaining, 5);
  Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
  EXPECT_EQ(ListRecords(entries, timer_record::kLink), timers);
  EXPECT_EQ(U(timer + audio_b_modules::playback_entry::kRemaining), 480u);
  // The group's teardown takes it off the list and releases it.
  Call(addr::kSndBSoundGroupTeardown, {group});
  EXPECT_TRUE(ListRecords(entries, timer_record::kLink).empty());
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(uint32_t(release.calls()[0].r3), timer);
}

TEST_F(OwnerRoutinesTest, AHeldPlaybackIsMatchedByTheInstancesKeysAndLetGoThroughItsClient) {
  for (uint32_t at : {bp::kSndBPlaybackUnitId, bp::kSndBPlaybackSecondKey, bp::kSndBReleaseHeld24}) Unfake(at);
  auto& forget = FakeAt(kClientForget);
  const uint32_t client = Alloc(16);
  SetU(client, NewClass({{sound_b_processing::instance::kClientSlotForget, kClientForget}}));
  const uint32_t instance = Alloc(sound_b_processing::instance::kSize);
  SetU(instance + sound_b_processing::instance::kClient, client);
  SetU(instance + sound_b_processing::instance::kKeyA, 7);
  SetU(instance + sound_b_processing::instance::kKeyB, 70);
  SetU(instance + sound_b_processing::instance::kKeyD, 9);
  const uint32_t sound = NewWave();
  SetU(sound + sound::kWorking + param_roles::kOwnerUnit, unit_);
  Call(addr::kSndBSoundAcquire, {sound, 7, 70, 0});
  Call(addr::kSndBSoundHoldPlayback, {sound, instance});
  const std::vector<uint32_t> bindings = ListRecords(sound + sound::kBindings, unit_binding::kLink);
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(U(bindings[0] + unit_binding::kHeld), instance);
  // The same unit with another key: the held playback lets go of its client.
  Call(addr::kSndBSoundAcquire, {sound, 7, 71, 0});
  ASSERT_EQ(forget.count(), 1u);
  const auto& c = forget.calls()[0];
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7)}),
            (std::vector<uint32_t>{client, 7, 0xFFFFFFFFu, 9, instance}));
  EXPECT_EQ(U(instance + sound_b_processing::instance::kClient), 0u);
  EXPECT_EQ(U(bindings[0] + unit_binding::kHeld), 0u);
}

TEST_F(OwnerRoutinesTest, TheOutputGroupsHandlesAreTheVoiceManagersAutomaticAndPinnedHandles) {
  FakeAt(kGroupLock);
  FakeAt(kGroupUnlock);
  FakeAt(kHandleAlignment).Returns(4);
  // A voice manager of two pools; pool 1 has more free voices, so a new handle goes there.
  const uint32_t manager = Alloc(sound_b_processing::voice_manager::kSize), table = Alloc(8);
  SetU(manager, NewClass({{sound_b_processing::voice_manager::kSlotHandleAlignment, kHandleAlignment}}));
  SetU(manager + sound_b_processing::voice_manager::kAllocator, allocator());
  SetU(manager + sound_b_processing::voice_manager::kPools, table);
  SetU(manager + sound_b_processing::voice_manager::kPoolCount, 2);
  SetU(manager + sound_b_processing::voice_manager::kSequence, sound_b_processing::voice_manager::kSequenceStep);  // as a new manager starts
  uint32_t pools[2];
  for (uint32_t i = 0; i < 2; ++i) {
    pools[i] = Alloc(128);
    SetU(table + 4 * i, pools[i]);
    SetU(pools[i] + sound_b_processing::voice_pool::kFreeCount, i == 0 ? 2 : 5);
  }
  const uint32_t group = Alloc(256);
  SetU(group, NewClass({{output_group::kSlotLock, kGroupLock}, {output_group::kSlotUnlock, kGroupUnlock}}));
  SetU(group + output_group::kCommandQueue, manager);

  Call(addr::kSndBOutputGroupAcquireHandle, {group});
  const uint32_t key = uint32_t(Result());
  EXPECT_EQ(key, 256u + 1);
  Call(addr::kSndBOutputGroupReleaseHandle, {group, key});
  EXPECT_EQ(Result(), 1u);
  // Both commands wait in pool 1's handle list with the whole key: make the link group, then start it.
  const std::vector<uint32_t> nodes = ListRecords(pools[1] + sound_b_processing::voice_pool::kHandles, 0);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ((std::vector<uint32_t>{U(nodes[0] + sound_b_processing::voice_handle::kKind), U(nodes[0] + sound_b_processing::voice_handle::kValue), U(nodes[1] + sound_b_processing::voice_handle::kKind),
                                   U(nodes[1] + sound_b_processing::voice_handle::kValue)}),
            (std::vector<uint32_t>{sound_b_processing::voice_handle::kAutomatic, key, sound_b_processing::voice_handle::kPinned, key}));
  EXPECT_TRUE(ListRecords(pools[0] + sound_b_processing::voice_pool::kHandles, 0).empty());
}

TEST_F(OwnerRoutinesTest, AGroupStartingAllItsChildrenTakesItsHandleFromItsUnitsManagersRenderer) {
  Unfake(bm::kSndBUnitOutputGroup);
  auto& take = FakeAt(addr::kSndBOutputGroupAcquireHandle).Returns(0x5100);
  auto& give = FakeAt(addr::kSndBOutputGroupReleaseHandle).Returns(1);
  const uint32_t renderer = Alloc(16);
  SetU(manager_ + audio_b_modules::manager_layout::kRenderer, renderer);
  Call(addr::kSndBSoundGroupStart, {NewGroup(0, 2), FreshBlock()});
  EXPECT_EQ(StartedPositions(), (std::vector<int>{0, 1}));
  ASSERT_EQ(take.count(), 1u);
  EXPECT_EQ(uint32_t(take.calls()[0].r3), renderer);
  ASSERT_EQ(give.count(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(give.calls()[0].r3), uint32_t(give.calls()[0].r4)}),
            (std::vector<uint32_t>{renderer, 0x5100u}));
}

TEST_F(OwnerRoutinesTest, AWaveformsStopReachesTheInstancesOfItsUnitAndKeyInItsUnitsPlayback) {
  auto& move = FakeAt(bm::kSndBUnitMoveCategory);
  const uint32_t set = UnitPlayback();
  const uint32_t sound = NewWave();
  const uint32_t key = U(sound + sound::kKey);
  // Two playing instances of the unit, one with the sound's key and one with another.
  uint32_t instances[2];
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t e = Alloc(sound_b_processing::instance::kSize);
    instances[i] = e;
    SetU(e + sound_b_processing::instance::kManager, manager_);
    SetU(e + sound_b_processing::instance::kUnit, unit_);
    SetU(e + sound_b_processing::instance::kState, sound_b_processing::instance::kPlaying);
    SetU(e + sound_b_processing::instance::kKeyA, U(unit_ + audio_b_modules::unit_layout::kUnitSerial));
    SetU(e + sound_b_processing::instance::kKeyB, U(unit_ + audio_b_modules::unit_layout::kRequestSerial));
    SetU(e + sound_b_processing::instance::kKeyC, key + i);
    Link(base(), set + sound_b_processing::instance_set_record::kActive, e + sound_b_processing::instance::kLink, true);
  }
  Call(addr::kSndBWaveSoundVoicesStateFour, {sound, FreshBlock()});
  EXPECT_EQ(U(instances[0] + sound_b_processing::instance::kState), sound_b_processing::instance::kStopping);
  EXPECT_EQ(U(instances[1] + sound_b_processing::instance::kState), sound_b_processing::instance::kPlaying);
  ASSERT_EQ(move.count(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(move.calls()[0].r3), uint32_t(move.calls()[0].r4), uint32_t(move.calls()[0].r5)}),
            (std::vector<uint32_t>{unit_, sound_b_processing::instance::kPlaying, sound_b_processing::instance::kStopping}));
}

TEST_F(OwnerRoutinesTest, AWavesStartOrUpdateReconfiguresItsLiveInstancesAndStartsWhenNoneIs) {
  const uint32_t set = UnitPlayback();
  const uint32_t sound = NewWave();
  rex::Store8(base(), sound + sound::kBase + param_roles::kStartChance, 100);
  const uint32_t key = U(sound + sound::kKey), extra = U(unit_ + audio_b_modules::unit_layout::kRequestSerial);
  constexpr uint32_t kConfigure = kOwnersWindow + 0x40;
  auto& configure = FakeAt(kConfigure);
  const uint32_t e = Alloc(sound_b_processing::instance::kSize);
  SetU(e + sound_b_processing::instance::kClass, NewClass({{sound_b_processing::instance::kSlotConfigure, kConfigure}}));
  SetU(e + sound_b_processing::instance::kManager, manager_);
  SetU(e + sound_b_processing::instance::kUnit, unit_);
  SetU(e + sound_b_processing::instance::kKeyA, U(unit_ + audio_b_modules::unit_layout::kUnitSerial));
  SetU(e + sound_b_processing::instance::kKeyB, extra);
  SetU(e + sound_b_processing::instance::kKeyC, key);
  Link(base(), set + sound_b_processing::instance_set_record::kActive, e + sound_b_processing::instance::kLink, true);
  // A block of start class 1: the sound asks the set whether one of its instances is live.
  const auto block = [&] {
    const uint32_t b = FreshBlock();
    SetU(b + param_roles::kGateBMode, 1);
    SetF(b + param_roles::kGateBLevel, 0.5f);
    SetU(b + param_roles::kFlagsA, param_roles::kFlagAGateBMode);
    return b;
  };
  const struct {
    uint32_t state;
    size_t configured, started;
  } cases[] = {{sound_b_processing::instance::kPlaying, 1, 0}, {sound_b_processing::instance::kStopping, 1, 0}, {sound_b_processing::instance::kFinished, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    SetU(e + sound_b_processing::instance::kState, c.state);
    const size_t configured = configure.count(), started = voices_start_->count();
    const uint32_t w = sound + sound::kWorking;
    Call(addr::kSndBWaveSoundStartOrUpdate, {sound, block(), extra});
    EXPECT_EQ(configure.count() - configured, c.configured);
    if (c.configured != 0) EXPECT_EQ(uint32_t(configure.calls().back().r4), w);
    EXPECT_EQ(voices_start_->count() - started, c.started);
  }
}

TEST_F(OwnerRoutinesTest, AWavesStartPutsTheInstanceItsUnitsPlaybackMakesAtTheHeadOfTheSet) {
  Unfake(bp::kSndBInstanceSetStart);
  const uint32_t set = UnitPlayback();
  const uint32_t sound = NewWave();
  rex::Store8(base(), sound + sound::kBase + param_roles::kStartChance, 100);
  FakeAt(bp::kSndBInstanceSetAdmit).Returns(1);
  FakeAt(bp::kSndBInstanceSetGainFactor);
  const uint32_t made = Alloc(sound_b_processing::instance::kSize);
  SetU(made + sound_b_processing::instance::kState, sound_b_processing::instance::kWaiting);  // a delayed sound waits in the pending list
  auto& create = FakeAt(bp::kSndBInstanceCreate).Returns(made);
  FakeAt(addr::kSndNoOp);
  Call(addr::kSndBWaveSoundStart, {sound, FreshBlock()});
  EXPECT_EQ(Result(), 1u);
  ASSERT_EQ(create.count(), 1u);
  const rex::testing::FakeCall& c = create.calls()[0];
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(c.r3), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8)}),
            (std::vector<uint32_t>{manager_, sound + sound::kWorking, U(unit_ + audio_b_modules::unit_layout::kUnitSerial),
                                   U(unit_ + audio_b_modules::unit_layout::kRequestSerial), U(sound + sound::kKey)}));
  EXPECT_EQ(U(set + sound_b_processing::instance_set_record::kPending), made + sound_b_processing::instance::kLink);
}

TEST_F(OwnerRoutinesTest, WhatAUnitAsksOfItsSourcesDescriptionTheSoundsTableAnswers) {
  // A unit's source is a cue whose description is its sound: the unit calls the sound's table at the
  // slots it knows the description's operations by.
  const auto ask = [this](uint32_t sound, uint32_t slot, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallVirtual(ctx, base(), sound, slot, args));
  };
  const uint32_t wave = NewWave();
  SetU(wave + wave_sound::kDataId, 42);
  SetF(wave + sound::kBase + param_roles::kLength, 9.0f);
  rex::Store8(base(), wave + sound::kBase + param_roles::kStartChance, 100);
  const uint32_t simultaneous = NewGroup(4, 0), sequential = NewGroup(2, 0);
  // The flag query: 1 only for a group that starts its children together.
  EXPECT_EQ(ask(wave, audio_b_modules::source_desc_op::kFlagQuery), 0u);
  EXPECT_EQ(ask(simultaneous, audio_b_modules::source_desc_op::kFlagQuery), 1u);
  EXPECT_EQ(ask(sequential, audio_b_modules::source_desc_op::kFlagQuery), 0u);
  // Position and progress: the waveform's data id, and its id with its length; an empty group 0 and
  // (0, 1).
  const uint32_t out = Alloc(8);
  EXPECT_EQ(ask(wave, audio_b_modules::source_desc_op::kPosition), 42u);
  ask(wave, audio_b_modules::source_desc_op::kProgress, {out, out + 4});
  EXPECT_EQ((std::vector<uint32_t>{U(out), U(out + 4)}), (std::vector<uint32_t>{42, 9}));
  EXPECT_EQ(ask(sequential, audio_b_modules::source_desc_op::kPosition), 0u);
  ask(sequential, audio_b_modules::source_desc_op::kProgress, {out, out + 4});
  EXPECT_EQ((std::vector<uint32_t>{U(out), U(out + 4)}), (std::vector<uint32_t>{0, 1}));
  // The name test reaches the inner controller's.
  inner_active_ = 1;
  EXPECT_EQ(ask(wave, audio_b_modules::source_desc_op::kNameTest, {0x1234}), 1u);
  // Start plays a voice of the block's unit; release forgets the unit.
  ask(wave, audio_b_modules::source_desc_op::kStart, {FreshBlock()});
  EXPECT_EQ(voices_start_->count(), 1u);
  EXPECT_EQ(U(wave + sound::kWorking + param_roles::kOwnerUnit), unit_);
  ask(wave, audio_b_modules::source_desc_op::kRelease);
  EXPECT_EQ(U(wave + sound::kWorking + param_roles::kOwnerUnit), 0u);
}

// The end word is what the definition context, the sound data object, gives the copied word in its
// named values; the writer's bank names volume 80, pitch 0xFFFFFFFF and zero 0.
class NamedValuesTest : public OwnerRoutinesTest {
 protected:
  uint32_t LoadBank(const std::string& which) {
    const auto bank = sound_b_processing::testing::RunBankWriter(BANK_ORACLE, which);
    if (bank.bytes.empty()) return 0;
    const uint32_t data = Alloc(uint32_t(bank.bytes.size()), 16), error = Alloc(4);
    rex::CopyToGuest(base(), data, bank.bytes.data(), bank.bytes.size());
    Call(bm::kSndBCreateDataObject, {allocator(), error});
    const uint32_t object = uint32_t(Result());
    if (object == 0 ||
        rex::CallVirtual(ctx, base(), object, audio_b_modules::data_object_op::kLoadInPlace, {data, bank.bytes.size(), error}) != 1) {
      return 0;
    }
    return object;
  }
  // The base block's end word after the base set-up of a sound whose copied word is `name`.
  uint32_t EndWord(uint32_t object, const char* name) {
    const uint32_t creation = NewCreation(0, object);
    uint32_t text = 0;
    if (name != nullptr) {
      text = Alloc(64);
      LayString(text, name);
    }
    SetU(Definition(creation) + sound_definition::kRun + (param_roles::kCopiedWord - param_roles::kRun), text);
    const uint32_t sound = Alloc(wave_sound::kSize);
    Call(addr::kSndBSoundConstruct, {sound, creation});
    Call(addr::kSndBSoundBaseInit, {sound, creation});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(U(sound + sound::kBase + param_roles::kCopiedWord), text);
    const uint32_t end = U(sound + sound::kBase + param_roles::kEndWord);
    Call(addr::kSndBSoundReleaseAll, {sound});
    return end;
  }
  void Unload(uint32_t object) {
    const uint32_t error = Alloc(4);
    rex::CallVirtual(ctx, base(), object, audio_b_modules::data_object_op::kDestroy, {error});
    EXPECT_EQ(U(error), 0u);
  }
};

TEST_F(NamedValuesTest, TheCopiedNamesValueInTheSoundDataIsTheEndWord) {
  const uint32_t object = LoadBank("sections-15");
  ASSERT_NE(object, 0u) << "the bank writer did not run or its bank did not load";
  struct Case {
    const char* name;
    uint32_t end;
  };
  for (const Case c : {Case{"volume", 80}, Case{"pitch", 0xFFFFFFFFu}, Case{"zero", 0}, Case{"nowhere", 0},
                       Case{nullptr, 0xFFFF}}) {
    SCOPED_TRACE(c.name ? c.name : "no name");
    EXPECT_EQ(EndWord(object, c.name), c.end);
  }
  EXPECT_TRUE(notices().empty());
  Unload(object);
  ExpectNoLeaks();
}

TEST_F(NamedValuesTest, SoundDataWithoutNamedValuesGivesZeroWithANoticeOfTheName) {
  const uint32_t object = LoadBank("sections-7");
  ASSERT_NE(object, 0u) << "the bank writer did not run or its bank did not load";
  EXPECT_EQ(EndWord(object, "volume"), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, bm::data_text::kMsgNamedValueNoTable);
  EXPECT_EQ(rex::LoadString(base(), notices()[0].words.at(0)), "volume");
  Unload(object);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
