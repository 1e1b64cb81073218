// Sounds started through the instance set on the real system below it: the instance and its timed
// events, the memory player with its region stream and region queue, a voice of a real voice pool
// and the processing driver, whose two threads the test plays (the tick thread's wake, the
// processing thread's body per wake). The render side is the test too: it writes the voice's head
// word and plays the regions the voice took, as the render thread would. A manager clock the test
// sets stands in for the frame time; the set's waits sleep through a fake that lets the other
// threads run one round.
#include <algorithm>
#include <utility>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/unit_layout.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "game/sound_b_processing/testing/sound_tables.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kCoreOps = testing::kKitWindow + 0xA00;  // enter, leave, lock, unlock
constexpr uint32_t kScale = 1000;                           // clock units per delay unit
constexpr uint32_t kFrame = 16;                             // clock units per frame
constexpr uint32_t kBytesPerRound = 0x200;                  // what the render side plays per round

constexpr uint32_t kGone = 99;                              // no such object (any more)

// One frame as the test sees it after the game's update: the player's state, the instance's state,
// the voice's head word, the unit's counters of begun, sounding and waiting instances and the state
// the unit derives from them.
struct Row {
  uint32_t player, instance, head, begun, sounding, waiting, unit;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << "{" << r.player << "," << r.instance << "," << r.head << "," << r.begun << "," << r.sounding << ","
           << r.waiting << "," << r.unit << "}";
}

class InstanceRunTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    Call(ba::kSndBBaseInit);
    LaySingle(addr::kInstanceDelayScale, float(kScale));
    Set(be::kSndBStaticRecord, 0);
    Set(be::kSndBBlockPoolRef, 0);
    // The engine core: its lock pair counts how deep it is held.
    core_ = Alloc(engine_core::kDriver + 8);
    Set(core_, NewClass({{1, kCoreOps}, {2, kCoreOps + 4}, {3, kCoreOps + 8}, {4, kCoreOps + 12}}));
    FakeAt(kCoreOps).Does([this](PPCContext&, uint8_t*) { ++entered_; });
    FakeAt(kCoreOps + 4).Does([this](PPCContext&, uint8_t*) { --entered_; });
    FakeAt(kCoreOps + 8).Does([this](PPCContext&, uint8_t*) { ++locked_; });
    FakeAt(kCoreOps + 12).Does([this](PPCContext&, uint8_t*) { --locked_; });
    Set(core_ + engine_core::kAllocator, allocator());
    const uint32_t capacities = Alloc(8);
    LayWords(capacities, {2, 1});
    Call(addr::kSndBVoiceManagerCreate, {allocator(), 8, capacities, 2});
    voices_ = uint32_t(Result());
    ASSERT_NE(voices_, 0u);
    Set(core_ + engine_core::kVoiceManager, voices_);
    // The processing driver on a thread service whose threads the test plays.
    FakeAt(ba::kSndBEventCreate).Returns(Alloc(8));
    FakeAt(ba::kSndBEventDestroy);
    FakeAt(ba::kSndBThreadCreate).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(16); });
    FakeAt(ba::kSndBThreadStop);
    FakeAt(ba::kSndBThreadSetPriority);
    FakeAt(ba::kSndBThreadSetAffinity);
    FakeAt(ba::kSndBThreadWake).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), Word(driver_ + process_driver::kProcessThread));
      ++wakes_;
    });
    Call(addr::kSndBProcessDriverCreate, {allocator(), core_});
    driver_ = uint32_t(Result());
    ASSERT_NE(driver_, 0u);
    Set(core_ + engine_core::kDriver, driver_);
    // The set's waits: the other threads run while the set's thread sleeps its millisecond.
    FakeAt(ba::kSndBSleep).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3, 1u);
      ++sleeps_;
      OtherThreads(false);
    });
    // The manager with its clock, and its instance set.
    manager_ = Alloc(128);
    Set(manager_ + sound_manager::kAllocator, allocator());
    Set(manager_ + sound_manager::kCore, core_);
    Call(addr::kSndBManagerClockCreate, {allocator()});
    clock_ = uint32_t(Result());
    Set(manager_ + sound_manager::kClock, clock_);
    Call(addr::kSndBInstanceSetCreate, {manager_});
    set_ = uint32_t(Result());
    ASSERT_NE(set_, 0u);
    unit_ = Alloc(audio_b_modules::unit_layout::kSize);
    rex::FillGuest(base(), unit_, 0, audio_b_modules::unit_layout::kSize);
    LayWords(unit_ + audio_b_modules::unit_layout::kUnitSerial, {0x51, 0x52, 0x53});
    rex::StoreF32(base(), unit_ + audio_b_modules::unit_layout::kLevel, 0.5f);
  }
  void TearDown() override {
    if (set_ != 0) Call(addr::kSndBInstanceSetDestroy, {set_});
    Call(addr::kSndBProcessDriverDestroy, {driver_});
    Call(addr::kSndBVoiceManagerReleasePools, {voices_});
    Call(addr::kSndBVoiceManagerDelete, {voices_, 1});
    Call(addr::kSndBReleaseViaSlot1, {clock_});
    Call(ba::kSndBBaseFinish);
    EXPECT_EQ(entered_, 0);
    EXPECT_EQ(locked_, 0);
    ExpectNoLeaks();
    SndBTest::TearDown();
  }

  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  void Set(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }

  // Lays the written sound and its parameter record: a memory player of source kind 0 from any pool.
  bool LaySound(const char* which, float delay) {
    sound_ = testing::WriteSoundTables(which);
    if (sound_.image.empty()) return false;
    data_ = Alloc(uint32_t(sound_.image.size()) + 16);
    rex::CopyToGuest(base(), data_, sound_.image.data(), sound_.image.size());
    params_ = Alloc(instance_params::kSize);
    rex::FillGuest(base(), params_, 0, instance_params::kSize);
    Set(params_ + instance_params::kData64 + 4, data_);
    Set(params_ + instance_params::kDataSize, uint32_t(sound_.image.size()));
    rex::Store8(base(), params_ + instance_params::kChannels, 1);
    rex::StoreF32(base(), params_ + instance_params::kValue28, 1.0f);
    rex::StoreF32(base(), params_ + 32, 0.8f);  // the level
    Set(params_ + instance_params::kPriorityA, 10);
    Set(params_ + instance_params::kPriorityB, 2);
    Set(params_ + instance_fields::kMaximum, 4);
    const uint32_t name = Alloc(16);
    LayString(name, "engine");
    Set(params_ + instance_fields::kName, name);
    rex::StoreF32(base(), params_ + instance_fields::kStartDelay, delay);
    Set(params_ + instance_fields::kUnit, unit_);
    return true;
  }
  uint32_t Start() {
    Call(addr::kSndBInstanceSetStart, {set_, params_, 7});
    return uint32_t(Result());
  }
  // The newest active instance, else the newest pending one.
  uint32_t Newest() const {
    uint32_t link = Word(set_ + instance_set_record::kActive);
    if (link == 0) link = Word(set_ + instance_set_record::kPending);
    return link != 0 ? link - instance::kLink : 0;
  }
  // The instance under test is still in one of the set's lists (its memory is gone once retired).
  bool Live() const { return instance_ != 0 && Newest() == instance_; }
  uint32_t Player() const { return Live() ? Word(instance_ + instance::kPlayer) : 0; }
  uint32_t Voice() const { return Player() ? Word(Player() + player::kVoice) : 0; }
  uint32_t Queue() const { return Voice() ? Word(Voice() + voice::kQueue) : 0; }

  // The render side, for the voice of every player the driver runs: a voice told to run starts
  // (head 2) and sounds (3) from the next round; a sounding voice plays kBytesPerRound of the
  // regions it took per round and hands each played region back; once it knows its stream has ended
  // and holds nothing more it ends (1); a stop or halt brings it to rest (0).
  struct Playback {
    uint32_t slot = 0, consumed = 0;
    std::vector<std::pair<uint32_t, uint32_t>> played;  // {offset in the sound's data, bytes}
  };
  void Render() {
    for (uint32_t link = Word(driver_ + process_driver::kPlayers + list::kFirst); link != 0;
         link = Word(link + list::kNodeNext)) {
      const uint32_t player = link - player::kLink;
      if (const uint32_t voice = Word(player + player::kVoice); voice != 0) Render(Word(voice + voice::kQueue), playback_[player]);
    }
  }
  void Render(uint32_t queue, Playback& p) {
    const uint32_t control = Word(queue + voice_queue::kControl), head = Word(queue + voice_queue::kHead);
    if (control & (voice_queue::kStop | voice_queue::kHalt)) {
      Set(queue + voice_queue::kHead, 0);
      return;
    }
    if (!(control & voice_queue::kRun)) return;
    if (head == 0) {
      Set(queue + voice_queue::kHead, 2);
      return;
    }
    if (head == 2) Set(queue + voice_queue::kHead, 3);
    if (Word(queue + voice_queue::kHead) != 3) return;
    bool held = false;
    for (uint32_t budget = kBytesPerRound; budget > 0;) {
      uint32_t slot = voice_queue::kSlots;
      for (uint32_t n = 1; n <= voice_queue::kSlots && slot == voice_queue::kSlots; ++n) {
        const uint32_t s = (p.slot + n) % voice_queue::kSlots;
        if (Word(queue + voice_queue::kAcquiredLength + 4 * s) != 0) slot = s;
      }
      if (slot == voice_queue::kSlots) break;
      held = true;
      const uint32_t address = Word(queue + voice_queue::kAcquiredAddress + 4 * slot);
      const uint32_t length = Word(queue + voice_queue::kAcquiredLength + 4 * slot);
      const uint32_t take = std::min(budget, length - p.consumed);
      p.consumed += take;
      budget -= take;
      if (p.consumed < length) break;
      p.played.push_back({address - data_, length});
      Set(queue + voice_queue::kFinishedAddress + 4 * slot, address);
      Set(queue + voice_queue::kFinishedLength + 4 * slot, length);
      Set(queue + voice_queue::kAcquiredAddress + 4 * slot, 0);
      Set(queue + voice_queue::kAcquiredLength + 4 * slot, 0);
      Set(queue + voice_queue::kAcquiredInUse, Word(queue + voice_queue::kAcquiredInUse) - 1);
      p.slot = slot;
      p.consumed = 0;
    }
    if (!held && Word(queue + voice_queue::kEnded) == 1) Set(queue + voice_queue::kHead, 1);
  }
  // The render thread's round and the processing thread's: a step per wake, the lock pair free.
  void OtherThreads(bool tick) {
    Render();
    if (tick) Call(addr::kSndBProcessDriverTickBody, {driver_});
    for (; wakes_ > 0; --wakes_) {
      EXPECT_EQ(entered_, 0);
      EXPECT_EQ(locked_, 0);
      Call(addr::kSndBProcessDriverThreadBody, {driver_});
    }
  }
  // One frame: the other threads' round, then the game's update of the set under the lock pair.
  Row Frame() {
    OtherThreads(true);
    now_ += kFrame;
    Call(addr::kSndBManagerClockSetTime, {clock_, now_});
    ++entered_;
    ++locked_;
    Call(addr::kSndBInstanceSetUpdate, {set_});
    --locked_;
    --entered_;
    return Now();
  }
  Row Now() const {
    const uint32_t queue = Queue();
    return {Player() ? Word(Player() + player::kState) : kGone, Live() ? Word(instance_ + instance::kState) : kGone,
            queue ? Word(queue + voice_queue::kHead) : kGone, Word(unit_ + audio_b_modules::unit_layout::kKind1Count), Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count),
            Word(unit_ + audio_b_modules::unit_layout::kKind6Count), Word(unit_ + audio_b_modules::unit_layout::kState)};
  }
  // The regions as the writer placed them, relative to the sound's data.
  std::vector<std::pair<uint32_t, uint32_t>> Regions() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& r : sound_.All("REGION")) out.push_back({r[0], r[1]});
    return out;
  }
  uint32_t FreeVoices(uint32_t pool) {
    Call(addr::kSndBVoiceManagerFreeCount, {voices_, pool});
    return uint32_t(Result());
  }

  uint32_t core_ = 0, voices_ = 0, driver_ = 0, manager_ = 0, clock_ = 0, set_ = 0, unit_ = 0;
  uint32_t data_ = 0, params_ = 0, instance_ = 0;
  testing::WrittenTables sound_;
  int entered_ = 0, locked_ = 0, wakes_ = 0, sleeps_ = 0;
  uint64_t now_ = 0;
  std::map<uint32_t, Playback> playback_;  // by player
};

TEST_F(InstanceRunTest, ASoundStartedAtOncePlaysItsRegionsToTheEndAndIsRetired) {
  if (!LaySound("regions", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  ASSERT_EQ(Start(), 1u);
  instance_ = Newest();
  ASSERT_NE(instance_, 0u);
  const uint32_t player = Player();
  EXPECT_EQ(entered_, 0);
  EXPECT_EQ(locked_, 0);
  // Begun in the start call: a voice of pool 0 (the one with the most free voices) runs for the
  // player registered with the driver; the configure's level and the unit's level reached the
  // voice's gain, the two priority parts its priority.
  EXPECT_EQ(Word(instance_ + instance::kKeyA), 0x51u);
  EXPECT_EQ(Word(instance_ + instance::kKeyB), 0x52u);
  EXPECT_EQ(Word(instance_ + instance::kKeyC), 7u);
  EXPECT_EQ(Word(instance_ + instance::kKeyD), 0x53u);
  EXPECT_EQ(rex::LoadString(base(), instance_ + instance::kName, 128), "engine");
  EXPECT_EQ(Now(), (Row{player::kStarted, instance::kBegun, 0, 1, 0, 0, 1}));
  EXPECT_EQ(FreeVoices(0), 1u);
  EXPECT_EQ(FreeVoices(1), 1u);
  EXPECT_EQ(Word(driver_ + process_driver::kPlayers + list::kCount), 1u);
  EXPECT_EQ(Word(Queue() + voice_queue::kControl) & voice_queue::kRun, voice_queue::kRun);
  EXPECT_EQ(rex::LoadF32(base(), Word(Voice() + voice::kParams) + voice_params::kParam08), 0.8f * 0.5f);
  Call(addr::kSndBInstancePriority, {instance_});
  EXPECT_EQ(Result(), 12u);

  // Frame by frame: the voice starts, sounds and the instance follows into playing (the unit's
  // count moves from begun to sounding); the sound's 0x600 bytes play in three rounds; the voice
  // ends, the player finishes and the update that sees it retires the instance with its player.
  const std::vector<Row> want = {
      {player::kStarted, instance::kBegun, 2, 1, 0, 0, 1},  {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2},
      {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2}, {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2},
      {kGone, kGone, kGone, 0, 0, 0, 3},
  };
  std::vector<Row> rows;
  for (size_t frame = 0; frame < want.size() + 5 && Live(); ++frame) rows.push_back(Frame());
  EXPECT_EQ(rows, want);
  // The three regions lie end to end, so the voice took them as one.
  const auto regions = Regions();
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[1].first, regions[0].first + regions[0].second);
  EXPECT_EQ(regions[2].first, regions[1].first + regions[1].second);
  EXPECT_EQ(playback_[player].played,
            (std::vector<std::pair<uint32_t, uint32_t>>{{regions[0].first, regions[0].second + regions[1].second + regions[2].second}}));
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind8Count), 0u);
  EXPECT_EQ(FreeVoices(0), 2u);
  EXPECT_EQ(Word(driver_ + process_driver::kPlayers + list::kCount), 0u);
  EXPECT_EQ(sleeps_, 0);
  EXPECT_TRUE(notices().empty());
}

// A start delay of 0.05 (50 clock units) and a priority step of +3 after 0.01: the instance waits in
// the pending list without a player until the update whose step finds the start event due, which
// creates the player and begins it. The priority step fell due long before; it waits for the player
// and raises the voice's priority in the update after.
TEST_F(InstanceRunTest, ADelayedSoundWaitsWithoutAPlayerThenPlaysAndIsRetired) {
  if (!LaySound("regions", 0.05f)) GTEST_SKIP() << "no python3 with numpy";
  rex::StoreF32(base(), params_ + instance_fields::kStepDelay, 0.01f);
  rex::Store8(base(), params_ + instance_fields::kStep, 3);
  const auto before = live_blocks();
  ASSERT_EQ(Start(), 1u);
  instance_ = Newest();
  ASSERT_NE(instance_, 0u);
  EXPECT_EQ(Word(set_ + instance_set_record::kPending + list::kCount), 1u);
  EXPECT_EQ(Word(instance_ + instance::kEvents + list::kCount), 2u);
  EXPECT_EQ(Now(), (Row{kGone, instance::kWaiting, kGone, 0, 0, 1, 0}));
  EXPECT_EQ(FreeVoices(0), 2u);
  const std::vector<Row> want = {
      {kGone, instance::kWaiting, kGone, 0, 0, 1, 0},   {kGone, instance::kWaiting, kGone, 0, 0, 1, 0},
      {kGone, instance::kWaiting, kGone, 0, 0, 1, 0},   {kGone, instance::kWaiting, kGone, 0, 0, 1, 0},  // t = 16 .. 48
      {player::kStarted, instance::kBegun, 0, 1, 0, 0, 1},  // t = 64: due, begun, active
      {player::kStarted, instance::kBegun, 2, 1, 0, 0, 1},  {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2},
      {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2}, {player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2},
      {kGone, kGone, kGone, 0, 0, 0, 3},
  };
  std::vector<Row> rows;
  std::vector<uint32_t> priorities;
  for (size_t frame = 0; frame < want.size() + 5 && Live(); ++frame) {
    rows.push_back(Frame());
    if (Voice() != 0) priorities.push_back(Word(Voice() + voice::kPriority));
  }
  EXPECT_EQ(rows, want);
  EXPECT_EQ(priorities, (std::vector<uint32_t>{12, 15, 15, 15, 15}));
  EXPECT_EQ(FreeVoices(0), 2u);
  EXPECT_EQ(live_blocks(), before);  // the copy, both events, the player, its stream and queue
  EXPECT_TRUE(notices().empty());
}

// A looping sound never ends by itself: the stop that waits stops it and sleeps, with the lock pair
// given back, while the processing thread (woken by it) and the render side bring the voice to rest;
// the instance is retired before the call returns.
TEST_F(InstanceRunTest, AStopThatWaitsEndsALoopingSound) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  const auto before = live_blocks();
  ASSERT_EQ(Start(), 1u);
  instance_ = Newest();
  const uint32_t player = Player();
  for (int frame = 0; frame < 12; ++frame) Frame();
  EXPECT_EQ(Now(), (Row{player::kPlaying, instance::kPlaying, 3, 0, 1, 0, 2}));
  // Regions 0 and 1 as one, then the loop region again and again.
  const auto regions = Regions();
  const auto& played = playback_[player].played;
  ASSERT_GE(played.size(), 3u);
  EXPECT_EQ(played[0], std::make_pair(regions[0].first, regions[0].second + regions[1].second));
  for (size_t i = 1; i < played.size(); ++i) EXPECT_EQ(played[i], regions[1]);
  wakes_ = 0;
  Call(addr::kSndBInstanceSetStopWaitByKeyA, {set_, 0x51});
  EXPECT_FALSE(Live());
  // Two sleeps: the first attempt stopped a sounding voice; during the first sleep the render side
  // brought it to rest and the processing thread's step made the player idle; the second attempt's
  // step moved the instance to idle, and the third retired it.
  EXPECT_EQ(sleeps_, 2);
  EXPECT_EQ(Now(), (Row{kGone, kGone, kGone, 0, 0, 0, 3}));
  EXPECT_EQ(FreeVoices(0), 2u);
  EXPECT_EQ(Word(driver_ + process_driver::kPlayers + list::kCount), 0u);
  EXPECT_EQ(live_blocks(), before);
  EXPECT_TRUE(notices().empty());
}

// At the limit of one instance of the name, a sound of higher priority takes over: in mode 1 the
// victim is stopped and retired before the start returns (the set's thread sleeping while the other
// threads bring its voice to rest); in mode 0 it is only stopped, and a later update retires it.
TEST_F(InstanceRunTest, ATakeOverRetiresTheVictimAtOnceInMode1AndLaterInMode0) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  Set(params_ + instance_fields::kMaximum, 1);
  const uint32_t stronger = Alloc(instance_params::kSize);
  for (uint32_t off = 0; off < instance_params::kSize; off += 4) Set(stronger + off, Word(params_ + off));
  Set(stronger + instance_params::kPriorityA, 18);  // 20 against the victim's 12
  const auto before = live_blocks();
  for (const int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    Set(set_ + instance_set_record::kMode, uint32_t(mode));
    sleeps_ = 0;
    ASSERT_EQ(Start(), 1u);
    const uint32_t victim = Newest();
    for (int frame = 0; frame < 4; ++frame) Frame();
    ASSERT_EQ(Word(victim + instance::kState), instance::kPlaying);
    // A sound of the same priority as the victim with the equal-priority flag set is refused.
    Set(params_ + instance_fields::kEqualPriorityFlag, 1);
    EXPECT_EQ(Start(), 0u);
    Set(params_ + instance_fields::kEqualPriorityFlag, 0);
    Call(addr::kSndBInstanceSetStart, {set_, stronger, 8});
    ASSERT_EQ(Result(), 1u);
    EXPECT_EQ(entered_, 0);
    EXPECT_EQ(locked_, 0);
    instance_ = Newest();  // the newest
    EXPECT_NE(instance_, victim);
    EXPECT_EQ(Word(instance_ + instance::kKeyC), 8u);
    Call(addr::kSndBInstancePriority, {instance_});
    EXPECT_EQ(Result(), 20u);
    if (mode == 1) {
      EXPECT_EQ(sleeps_, 2);
      EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 1u);
      EXPECT_EQ(FreeVoices(0), 1u);  // the victim's voice went back before the new one was taken
    } else {
      EXPECT_EQ(sleeps_, 0);
      EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 2u);
      EXPECT_EQ(Word(victim + instance::kState), instance::kStopping);
      EXPECT_EQ(FreeVoices(0), 0u);
      Frame();  // the render side brings the victim's voice to rest; the update retires it
      EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 1u);
      EXPECT_EQ(FreeVoices(0), 1u);
    }
    EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind1Count) + Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 1u);
    Call(addr::kSndBInstanceSetStopWaitByKeyA, {set_, 0x51});
    EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 0u);
    EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind1Count) + Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 0u);
    EXPECT_EQ(live_blocks(), before);
  }
  EXPECT_TRUE(notices().empty());
}

// Destroying the set with a sounding instance and a pending one: the sounding one is retired (its
// voice, which no render round can bring to rest meanwhile, is forced to with the player's notice),
// the pending one released with its copy and events; the unit's counts are back at 0.
TEST_F(InstanceRunTest, DestroyingTheSetReleasesSoundingAndPendingInstances) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  const auto before = live_blocks();
  ASSERT_EQ(Start(), 1u);
  for (int frame = 0; frame < 3; ++frame) Frame();
  rex::StoreF32(base(), params_ + instance_fields::kStartDelay, 10.0f);
  ASSERT_EQ(Start(), 1u);
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 1u);
  EXPECT_EQ(Word(set_ + instance_set_record::kPending + list::kCount), 1u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 1u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind6Count), 1u);
  Call(addr::kSndBInstanceSetDestroy, {set_});
  auto had = before;
  EXPECT_EQ(had.erase(set_), 1u);
  set_ = 0;
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgPlayerTeardownForced});
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 0u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind6Count), 0u);
  EXPECT_EQ(FreeVoices(0), 2u);
  EXPECT_EQ(Word(driver_ + process_driver::kPlayers + list::kCount), 0u);
  EXPECT_EQ(live_blocks(), had);  // what the set's owner had before, less the set
}

// Three voices in two pools and a fourth sound of higher priority: its player takes over a sounding
// voice of pool 0. The player that loses it ends, its instance is retired by the next update, and the
// new sound plays on the voice it took.
TEST_F(InstanceRunTest, AFourthSoundTakesOverAVoiceAndTheLosingInstanceIsRetired) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  const auto before = live_blocks();
  std::vector<uint32_t> started;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Start(), 1u);
    started.push_back(Newest());
    Frame();
  }
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(FreeVoices(0) + FreeVoices(1), 0u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 3u);
  std::vector<uint32_t> voices;
  for (uint32_t e : started) voices.push_back(Word(Word(e + instance::kPlayer) + player::kVoice));
  Set(params_ + instance_params::kPriorityA, 30);
  ASSERT_EQ(Start(), 1u);
  instance_ = Newest();
  const uint32_t voice = Voice();
  ASSERT_NE(voice, 0u);
  const auto lost = std::find(voices.begin(), voices.end(), voice);
  ASSERT_NE(lost, voices.end());
  const uint32_t loser = started[size_t(lost - voices.begin())];
  EXPECT_EQ(Word(voice + voice::kPoolNumber), 0u);
  EXPECT_EQ(Word(Word(loser + instance::kPlayer) + player::kVoice), 0u);
  EXPECT_EQ(Word(voice + voice::kOwner), Player());
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 4u);
  Frame();
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 3u);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(Word(instance_ + instance::kState), instance::kPlaying);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 3u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind1Count), 0u);
  Call(addr::kSndBInstanceSetStopWaitByKeyA, {set_, 0x51});
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 0u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count), 0u);
  EXPECT_EQ(FreeVoices(0), 2u);
  EXPECT_EQ(FreeVoices(1), 1u);
  EXPECT_EQ(live_blocks(), before);
  EXPECT_TRUE(notices().empty());
}

// Control by key on a sounding instance reaches its real player and voice: a reconfigure and a gain
// factor land in the voice's parameter block and mark it changed, the queries read the voice's queue
// words as the render side wrote them, and a halt brings it to rest, after which the update retires it.
TEST_F(InstanceRunTest, ControlByKeyReachesThePlayerAndTheVoice) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  const auto before = live_blocks();
  ASSERT_EQ(Start(), 1u);
  instance_ = Newest();
  for (int frame = 0; frame < 3; ++frame) Frame();
  Call(addr::kSndBInstanceSetCountSounding, {set_});
  EXPECT_EQ(Result(), 1u);
  const uint32_t vparams = Word(Voice() + voice::kParams);
  const uint32_t queue = Queue();
  Set(queue + voice_queue::kControl, Word(queue + voice_queue::kControl) & ~voice_queue::kChanged);
  rex::StoreF32(base(), params_ + 32, 0.25f);
  Call(addr::kSndBInstanceSetReconfigure, {set_, params_, 0x52, 7});
  EXPECT_EQ(rex::LoadF32(base(), vparams + voice_params::kParam08), 0.25f * 0.5f);
  EXPECT_EQ(Word(queue + voice_queue::kControl) & voice_queue::kChanged, voice_queue::kChanged);
  ctx.f1 = 2.0;
  Call(addr::kSndBInstanceSetApplyGainFactor, {set_, 0x51});
  EXPECT_EQ(rex::LoadF32(base(), vparams + voice_params::kParam08), 0.25f * 2.0f);
  EXPECT_EQ(entered_, 0);
  EXPECT_EQ(locked_, 0);
  // The render side's queue word +0x50.
  Set(queue + voice_queue::kWord50, 4321);
  const uint32_t out = Alloc(8);
  Call(addr::kSndBInstanceSetNewestQueueWord50, {set_, 0x51, 0x52, out});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(out), 4321u);
  Call(addr::kSndBInstanceSetNewestQueueWord50, {set_, 0x99, 0x52, out});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Word(out), 0u);
  Call(addr::kSndBInstanceSetHaltByKeyA, {set_, 0x51});
  EXPECT_EQ(Now(), (Row{player::kPlaying, instance::kHalted, 3, 0, 1, 0, 2}));
  EXPECT_EQ(Word(queue + voice_queue::kControl) & (voice_queue::kRun | voice_queue::kHalt), voice_queue::kHalt);
  EXPECT_EQ(locked_, 0);
  EXPECT_EQ(Frame(), (Row{kGone, kGone, kGone, 0, 0, 0, 3}));
  EXPECT_EQ(live_blocks(), before);
  EXPECT_TRUE(notices().empty());
}

// Every voice sounds at a higher priority: a sound without delay gets no player and is not started;
// a delayed one waits, finds no player when its start falls due, gives notice and is retired.
TEST_F(InstanceRunTest, WithoutAVoiceToTakeNoInstanceSoundsAndNothingIsKept) {
  if (!LaySound("regions-loop", 0.0f)) GTEST_SKIP() << "no python3 with numpy";
  Set(params_ + instance_params::kPriorityA, 30);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Start(), 1u);
  Frame();
  const auto before = live_blocks();
  Set(params_ + instance_params::kPriorityA, 10);
  EXPECT_EQ(Start(), 0u);
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 3u);
  EXPECT_EQ(live_blocks(), before);
  rex::StoreF32(base(), params_ + instance_fields::kStartDelay, 0.01f);
  ASSERT_EQ(Start(), 1u);
  instance_ = Word(set_ + instance_set_record::kPending) - instance::kLink;
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind6Count), 1u);
  Frame();  // the event's first advance takes the time it counts from
  EXPECT_EQ(Word(set_ + instance_set_record::kPending + list::kCount), 1u);
  Frame();
  EXPECT_EQ(Word(set_ + instance_set_record::kPending + list::kCount), 0u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKind6Count), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgInstanceNoPlayer});
  EXPECT_EQ(live_blocks(), before);
  Call(addr::kSndBInstanceSetStopWaitByKeyA, {set_, 0xFFFFFFFFu});
  EXPECT_EQ(Word(set_ + instance_set_record::kActive + list::kCount), 0u);
  EXPECT_EQ(Word(unit_ + audio_b_modules::unit_layout::kKinds2To4Count) + Word(unit_ + audio_b_modules::unit_layout::kKind1Count), 0u);
}

}  // namespace
}  // namespace game::sound_b_processing
