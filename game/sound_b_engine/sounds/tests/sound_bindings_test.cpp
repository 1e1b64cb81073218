// Unit bindings: acquire and release sequences against a small model, held playbacks released
// through recording fakes, the observer's calls in order, the owner test, and teardown.
#include <map>
#include <random>
#include <tuple>

#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

// Drives the acquire, release, hold and teardown calls of one wave sound and reads its binding
// list back from memory. Records() turns the list into comparable tuples, and ReleasedSources()
// lists what the faked source release was given. The observer's side is read from the acquired_
// and released_ fakes, which hear a call even when no record changes. Fakes keep their calls for
// the whole test, so expected lists and counts are cumulative, not per step.
constexpr uint32_t kNoKey = 0xFFFFFFFF;

class SoundBindingsTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sound_ = NewWave();
    SetU(sound_ + sound::kWorking + param_roles::kOwnerUnit, unit_);
    observer_ = Alloc(16);
    SetU(observer_, observer_class_);
    SetU(sound_ + sound::kObserver, observer_);
    // A playback here is just two words, unit id at 0 and second key at 4, so both getters are
    // plain loads from the pointer in r3. Playback() must lay its words in the same order.
    FakeAt(bp::kSndBPlaybackUnitId).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3)); });
    FakeAt(bp::kSndBPlaybackSecondKey).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + 4); });
    released_sources_ = &FakeAt(bp::kSndBReleaseHeld24);
  }
  void Acquire(uint32_t id, uint32_t key, uint32_t extra = 0) { Call(addr::kSndBSoundAcquire, {sound_, id, key, extra}); }
  void Release(uint32_t id, uint32_t key, uint32_t extra = 0, uint32_t playback = 0) {
    Call(addr::kSndBSoundRelease, {sound_, id, key, extra, playback});
  }
  uint32_t Playback(uint32_t id, uint32_t key) {
    const uint32_t p = Alloc(16);
    LayWords(p, {id, key});
    return p;
  }
  // (unit id, second key, use count, held playback) of every record, first to last.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> Records() {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> out;
    for (const uint32_t r : ListRecords(sound_ + sound::kBindings, unit_binding::kLink)) {
      out.emplace_back(U(r + unit_binding::kUnitId), U(r + unit_binding::kSecondKey), U(r + unit_binding::kUseCount), U(r + unit_binding::kHeld));
    }
    return out;
  }
  std::vector<uint32_t> ReleasedSources() {
    std::vector<uint32_t> out;
    for (const auto& c : released_sources_->calls()) out.push_back(uint32_t(c.r3));
    return out;
  }
  uint32_t sound_ = 0, observer_ = 0;
  rex::testing::Fake* released_sources_ = nullptr;
};

TEST_F(SoundBindingsTest, CountsFollowAcquiresAndReleases) {
  // Taken before the first acquire, so the comparison at the end covers the record allocated in
  // between.
  const size_t live = live_blocks().size();
  Acquire(7, 70);
  Acquire(7, 70);
  Release(7, 70);
  using R = std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>>;
  EXPECT_EQ(Records(), (R{{7, 70, 1, 0}}));
  Release(7, 71);  // another second key: nothing changes
  EXPECT_EQ(Records(), (R{{7, 70, 1, 0}}));
  Release(7, 70);
  EXPECT_EQ(Records(), R{});
  EXPECT_EQ(live_blocks().size(), live);  // the record went back
  EXPECT_EQ(acquired_->count(), 2u);
  EXPECT_EQ(released_->count(), 3u);  // every release is heard
}

TEST_F(SoundBindingsTest, KeyMinusOneMatchesNoRecord) {
  Acquire(7, kNoKey);
  Release(7, kNoKey);
  using R = std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>>;
  EXPECT_EQ(Records(), (R{{7, kNoKey, 1, 0}}));
  EXPECT_EQ(released_->count(), 1u);
}

TEST_F(SoundBindingsTest, ObserverHearsEveryCallInOrder) {
  Acquire(7, 70, 900);
  Release(8, 80, 901);
  Acquire(9, 90, 902);
  std::vector<std::tuple<char, uint32_t, uint32_t, uint32_t, uint32_t>> heard;
  // The two fakes record separately, so the acquires are listed first: the release of 8, 80 was
  // the second call but stands last. It finds no record and is heard all the same.
  for (const auto& c : acquired_->calls()) heard.emplace_back('a', uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
  for (const auto& c : released_->calls()) heard.emplace_back('r', uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
  EXPECT_EQ(heard, (std::vector<std::tuple<char, uint32_t, uint32_t, uint32_t, uint32_t>>{
                       {'a', observer_, 7, 70, 900}, {'a', observer_, 9, 90, 902}, {'r', observer_, 8, 80, 901}}));
}

// A random sequence against a model: per unit id one record {key, count}, reset by a new key,
// dropped at count 0; key -1 never releases.
TEST_F(SoundBindingsTest, RandomSequenceMatchesTheModel) {
  std::mt19937 rng(101);
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> model;  // id -> (key, count)
  const uint32_t keys[] = {10, 11, kNoKey};
  for (int step = 0; step < 400; ++step) {
    const uint32_t id = 1 + rng() % 3, key = keys[rng() % 3];
    if (rng() % 2 == 0) {
      Acquire(id, key);
      auto it = model.find(id);
      if (it == model.end()) {
        model[id] = {key, 1};
      } else if (it->second.first == key) {
        // An acquire counts up on kNoKey as on the other keys. Just the release side excludes it,
        // so such a record stays until another key takes its place.
        ++it->second.second;
      } else {
        it->second = {key, 1};
      }
    } else {
      Release(id, key);
      auto it = model.find(id);
      // The conditions run left to right, so the count goes down only when the key matches. A
      // count of 2 becomes 1 and stays; a count of 1 becomes 0 and the entry is erased.
      if (key != kNoKey && it != model.end() && it->second.first == key && --it->second.second == 0) model.erase(it);
    }
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> seen;
    for (const auto& [rid, rkey, count, held] : Records()) {
      // emplace refuses an id that is already there, so a second record for one unit fails here
      // instead of being hidden by the map.
      EXPECT_TRUE(seen.emplace(rid, std::make_pair(rkey, count)).second) << "two records for unit " << rid;
    }
    // Comparing maps ignores the order of the records. ASSERT stops at the first difference, since
    // later steps would build on diverged state.
    ASSERT_EQ(seen, model) << "step " << step;
  }
}

TEST_F(SoundBindingsTest, HeldPlaybacksAndTheirSources) {
  // p1 and p2 carry the same unit and key but differ in address, so the checks can tell which
  // pointer was held or released.
  const uint32_t p1 = Playback(7, 70), p2 = Playback(7, 70), stray = Playback(8, 80);
  Acquire(7, 70);
  Acquire(7, 70);
  Call(addr::kSndBSoundHoldPlayback, {sound_, stray});  // no record: nothing
  Call(addr::kSndBSoundHoldPlayback, {sound_, p1});
  EXPECT_EQ(std::get<3>(Records()[0]), p1);
  EXPECT_EQ(ReleasedSources(), std::vector<uint32_t>{});
  Call(addr::kSndBSoundHoldPlayback, {sound_, p2});  // the old one's source goes
  EXPECT_EQ(std::get<3>(Records()[0]), p2);
  EXPECT_EQ(ReleasedSources(), std::vector<uint32_t>{p1});
  Release(7, 70, 0, p2);  // count stays above 0: the hold is forgotten, not released
  EXPECT_EQ(std::get<3>(Records()[0]), 0u);
  EXPECT_EQ(ReleasedSources(), std::vector<uint32_t>{p1});
  Call(addr::kSndBSoundHoldPlayback, {sound_, p1});
  // The playback passed, p2, is not the one held. The last release still gives up the held p1,
  // which is why p1 is listed twice.
  Release(7, 70, 0, p2);  // count 0: the held source is released, the record goes
  EXPECT_EQ(ReleasedSources(), (std::vector<uint32_t>{p1, p1}));
  EXPECT_TRUE(Records().empty());
  // A new second key resets the count and releases the held source.
  Acquire(7, 70);
  Acquire(7, 70);
  Call(addr::kSndBSoundHoldPlayback, {sound_, p2});
  Acquire(7, 71);
  using R = std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>>;
  EXPECT_EQ(Records(), (R{{7, 71, 1, 0}}));
  EXPECT_EQ(ReleasedSources(), (std::vector<uint32_t>{p1, p1, p2}));
}

TEST_F(SoundBindingsTest, BoundToOwner) {
  const auto bound = [&] {
    Call(addr::kSndBSoundIsBoundToOwner, {sound_});
    return Result();
  };
  EXPECT_EQ(bound(), 0u);
  Acquire(7, 71);  // the owner's id, another key
  EXPECT_EQ(bound(), 0u);
  // Key 70 replaces 71 in the record of unit 7, and now both id and key match the owner.
  Acquire(7, 70);
  EXPECT_EQ(bound(), 1u);
  // The count is forced to 0 in memory because a release would remove the record. A matching
  // record without uses does not make the sound bound.
  SetU(ListRecords(sound_ + sound::kBindings, unit_binding::kLink)[0] + unit_binding::kUseCount, 0);
  EXPECT_EQ(bound(), 0u);
}

TEST_F(SoundBindingsTest, OutOfMemoryIsReportedAndTheObserverStillHears) {
  // Armed after SetUp has made its own allocations, so the failure hits the record of the acquire.
  FailNthAllocation(1);
  Acquire(7, 70);
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(notices()[0].report);
  EXPECT_EQ(notices()[0].message, addr::kMsgUnitBindingNoMemory);
  EXPECT_EQ(int32_t(notices()[0].words[0]), -3);
  EXPECT_EQ(acquired_->count(), 1u);
}

TEST_F(SoundBindingsTest, TeardownReleasesHeldSourcesThenEverything) {
  auto& drop = FakeAt(bm::kSndBManagersApplyKey);
  const uint32_t p = Playback(8, 80);
  Acquire(7, 70);
  Acquire(8, 80);
  Call(addr::kSndBSoundHoldPlayback, {sound_, p});
  Call(addr::kSndBWaveSoundTeardown, {sound_});
  EXPECT_EQ(ReleasedSources(), std::vector<uint32_t>{p});
  ASSERT_EQ(drop.count(), 1u);
  EXPECT_EQ(uint32_t(drop.calls()[0].r3), U(sound_ + sound::kKey));
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(U(sound_ + sound::kBindings + 8), 0u);
  // Teardown leaves the sound without an inner controller, which is why GiveInner comes before the
  // sound is used again.
  EXPECT_EQ(U(sound_ + sound::kInner), 0u);
  // Release-all alone forgets held playbacks without releasing them.
  GiveInner(sound_);
  Acquire(8, 80);
  Call(addr::kSndBSoundHoldPlayback, {sound_, p});
  Call(addr::kSndBSoundReleaseAll, {sound_});
  EXPECT_EQ(ReleasedSources(), std::vector<uint32_t>{p});
  EXPECT_TRUE(Records().empty());
}

TEST_F(SoundBindingsTest, TeardownTellsEveryManagersPlaybackToLetGoOfTheSoundsKey) {
  // Lets the manager call run for real, so that it walks the update list; the recording fake sits
  // one level down, at the playback.
  Unfake(bm::kSndBManagersApplyKey);
  auto& applied = FakeAt(bp::kSndBPlaybackApplyKey);
  uint32_t playbacks[2];
  for (uint32_t i = 0; i < 2; ++i) {  // the newer manager goes to the head of the update list
    const uint32_t m = Alloc(audio_b_modules::manager_layout::kSize);
    playbacks[i] = Alloc(16);
    SetU(m + audio_b_modules::manager_layout::kPlayback, playbacks[i]);
    Link(base(), bm::kSndBUpdateList, m + audio_b_modules::manager_layout::kUpdateLink, true);
  }
  Call(addr::kSndBWaveSoundTeardown, {sound_});
  ASSERT_EQ(applied.count(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    // Manager 1 was linked last and so stands first: call 0 gets playbacks[1] and call 1 gets
    // playbacks[0].
    EXPECT_EQ(uint32_t(applied.calls()[i].r3), playbacks[1 - i]);
    EXPECT_EQ(uint32_t(applied.calls()[i].r4), U(sound_ + sound::kKey));
  }
}

}  // namespace
}  // namespace game::sound_b_engine
