// The sound objects and the output group with the first part's and the units' own routines, as the
// program links them: a group's sequence timer on its manager's entry list, a binding's held playback
// found and let go by the instance's keys and client, the output group's handles from a voice manager,
// and a waveform's stop reaching the instances of its unit and key.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/second_part/player_layouts.h"
#include "sound_test.h"

namespace game::sound_b_processing::second_part {
namespace {

namespace in = ::game::sound_b_processing::instance;
namespace sm = ::game::sound_b_processing::sound_manager;
namespace vm = ::game::sound_b_processing::voice_manager;
namespace vh = ::game::sound_b_processing::voice_handle;
namespace vp = ::game::sound_b_processing::voice_pool;
namespace ism = ::game::sound_b_processing::instance_set_record;

constexpr uint32_t kOwnersWindow = kSoundTestWindow + 0x100;  // the test's own guest functions
constexpr uint32_t kTimerRelease = kOwnersWindow + 0x00;
constexpr uint32_t kClientForget = kOwnersWindow + 0x04;
constexpr uint32_t kCoreLock = kOwnersWindow + 0x08;
constexpr uint32_t kCoreUnlock = kOwnersWindow + 0x0C;
constexpr uint32_t kGroupLock = kOwnersWindow + 0x10;
constexpr uint32_t kGroupUnlock = kOwnersWindow + 0x14;
constexpr uint32_t kHandleAlignment = kOwnersWindow + 0x18;

class OwnerRoutinesTest : public SoundTest {};

TEST_F(OwnerRoutinesTest, ATimedSequenceKeepsItsTimerAsAnEntryOfItsUnitsManager) {
  for (uint32_t at : {pa::kSndBTimedEventCreate, pa::kSndBTimedEventSetRemaining, ma::kSndBManagerFindEntry,
                      ma::kSndBManagerRemoveEntryOfUnit}) {
    Unfake(at);
  }
  auto& release = FakeAt(kTimerRelease);
  LayWords(pa::kSndBTimedEventClass, {kTimerRelease});
  const uint32_t group = NewGroup(6, 3);
  SetU(group + sg::kWindow, 10);
  const uint32_t entries = manager_ + sound_manager::kEntries;
  Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
  std::vector<uint32_t> timers = ListRecords(entries, timer_record::kLink);
  ASSERT_EQ(timers.size(), 1u);
  const uint32_t timer = timers[0];
  EXPECT_EQ(U(timer), pa::kSndBTimedEventClass);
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
  for (uint32_t at : {pa::kSndBPlaybackUnitId, pa::kSndBPlaybackSecondKey, pa::kSndBReleaseHeld24}) Unfake(at);
  auto& forget = FakeAt(kClientForget);
  const uint32_t client = Alloc(16);
  SetU(client, NewClass({{in::kClientSlotForget, kClientForget}}));
  const uint32_t instance = Alloc(in::kSize);
  SetU(instance + in::kClient, client);
  SetU(instance + in::kKeyA, 7);
  SetU(instance + in::kKeyB, 70);
  SetU(instance + in::kKeyD, 9);
  const uint32_t sound = NewWave();
  SetU(sound + sd::kWorking + pr::kOwnerUnit, unit_);
  Call(addr::kSndBSoundAcquire, {sound, 7, 70, 0});
  Call(addr::kSndBSoundHoldPlayback, {sound, instance});
  const std::vector<uint32_t> bindings = ListRecords(sound + sd::kBindings, ub::kLink);
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(U(bindings[0] + ub::kHeld), instance);
  // The same unit with another key: the held playback lets go of its client.
  Call(addr::kSndBSoundAcquire, {sound, 7, 71, 0});
  ASSERT_EQ(forget.count(), 1u);
  const auto& c = forget.calls()[0];
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7)}),
            (std::vector<uint32_t>{client, 7, 0xFFFFFFFFu, 9, instance}));
  EXPECT_EQ(U(instance + in::kClient), 0u);
  EXPECT_EQ(U(bindings[0] + ub::kHeld), 0u);
}

TEST_F(OwnerRoutinesTest, TheOutputGroupsHandlesAreTheVoiceManagersAutomaticAndPinnedHandles) {
  FakeAt(kGroupLock);
  FakeAt(kGroupUnlock);
  FakeAt(kHandleAlignment).Returns(4);
  // A voice manager of two pools; pool 1 has more free voices, so a new handle goes there.
  const uint32_t manager = Alloc(vm::kSize), table = Alloc(8);
  SetU(manager, NewClass({{vm::kSlotHandleAlignment, kHandleAlignment}}));
  SetU(manager + vm::kAllocator, allocator());
  SetU(manager + vm::kPools, table);
  SetU(manager + vm::kPoolCount, 2);
  SetU(manager + vm::kSequence, vm::kSequenceStep);  // as a new manager starts
  uint32_t pools[2];
  for (uint32_t i = 0; i < 2; ++i) {
    pools[i] = Alloc(128);
    SetU(table + 4 * i, pools[i]);
    SetU(pools[i] + vp::kFreeCount, i == 0 ? 2 : 5);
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
  const std::vector<uint32_t> nodes = ListRecords(pools[1] + vp::kHandles, 0);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ((std::vector<uint32_t>{U(nodes[0] + vh::kKind), U(nodes[0] + vh::kValue), U(nodes[1] + vh::kKind),
                                   U(nodes[1] + vh::kValue)}),
            (std::vector<uint32_t>{vh::kAutomatic, key, vh::kPinned, key}));
  EXPECT_TRUE(ListRecords(pools[0] + vp::kHandles, 0).empty());
}

TEST_F(OwnerRoutinesTest, AWaveformsStopReachesTheInstancesOfItsUnitAndKeyInItsUnitsPlayback) {
  Unfake(ma::kSndBUnitGetPlayback);
  FakeAt(kCoreLock);
  FakeAt(kCoreUnlock);
  auto& move = FakeAt(ma::kSndBUnitMoveCategory);
  const uint32_t core = Alloc(16);
  SetU(core, NewClass({{sm::kSlotLock, kCoreLock}, {sm::kSlotUnlock, kCoreUnlock}}));
  SetU(manager_ + sm::kCore, core);
  const uint32_t set = Alloc(ism::kSize);
  SetU(unit_ + ul::kPlayback, set);
  const uint32_t sound = NewWave();
  const uint32_t key = U(sound + sd::kKey);
  // Two playing instances of the unit, one with the sound's key and one with another.
  uint32_t instances[2];
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t e = Alloc(in::kSize);
    instances[i] = e;
    SetU(e + in::kManager, manager_);
    SetU(e + in::kUnit, unit_);
    SetU(e + in::kState, in::kPlaying);
    SetU(e + in::kKeyA, U(unit_ + ul::kUnitSerial));
    SetU(e + in::kKeyB, U(unit_ + ul::kRequestSerial));
    SetU(e + in::kKeyC, key + i);
    Link(base(), set + ism::kActive, e + in::kLink, true);
  }
  Call(addr::kSndBWaveSoundVoicesStateFour, {sound, FreshBlock()});
  EXPECT_EQ(U(instances[0] + in::kState), in::kStopping);
  EXPECT_EQ(U(instances[1] + in::kState), in::kPlaying);
  ASSERT_EQ(move.count(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(move.calls()[0].r3), uint32_t(move.calls()[0].r4), uint32_t(move.calls()[0].r5)}),
            (std::vector<uint32_t>{unit_, in::kPlaying, in::kStopping}));
}

}  // namespace
}  // namespace game::sound_b_processing::second_part
