// A unit's source as the program links it: the processing side's cue, made of an entry of a data
// object loaded from a bank the python writer made. The cue's sound, which the second processing part
// would create from the entry's parameter set, is a probe whose table holds a sound object's slots and
// records what reaches them.
#include <string>
#include <vector>

#include "game/audio_b_modules/data/layouts.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

// The second part's sound creator, which a cue calls with its creation record.
constexpr uint32_t kSoundCreate = sound_b_engine::addr::kSndBSoundCreate;

struct Made {
  uint32_t allocator, context;
  std::string definition;
  uint32_t observer;
};
// What reached a probe sound: the operation, the sound and its first argument (the bound unit, the
// started block; 0 for the operations that take none).
struct SoundCall {
  std::string what;
  uint32_t sound, argument;
  bool operator==(const SoundCall&) const = default;
};

class CueSourcesTest : public UnitsTest {
 protected:
  void SetUp() override {
    real_data_ = true;
    UnitsTest::SetUp();
    Unfake(bp::kSndBCreateSource);
    Unfake(bp::kSndBSourceBindUnit);
    for (uint32_t off = 0; off < 12; off += 4) S(sound_b_processing::addr::kSndBCueList + off, 0);
    probe_class_ = NewClass({{sound_b_processing::cue::kDataSlotRelease, Fn(60)}, {source_desc_op::kStart, Fn(61)}, {source_desc_op::kRelease, Fn(62)},
                             {source_desc_op::kFlagQuery, Fn(63)}, {sound_b_processing::cue::kDataSlotForward, Fn(64)}});
    FakeAt(kSoundCreate).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t r = uint32_t(c.r3);
      made_.push_back({L(r), L(r + 4), Str(L(L(r + 8))), L(r + 12)});
      c.r3 = 0;
      if (fail_sound_) return;
      const uint32_t sound = Alloc(16);
      S(sound, probe_class_);
      c.r3 = sound;
    });
    const auto note = [this](const char* what, bool argument) {
      return [this, what, argument](PPCContext& c, uint8_t*) {
        sound_calls_.push_back({what, uint32_t(c.r3), argument ? uint32_t(c.r4) : 0});
      };
    };
    FakeAt(Fn(60)).Does(note("teardown", false));
    FakeAt(Fn(61)).Does(note("start", true));
    FakeAt(Fn(62)).Does(note("release", false));
    FakeAt(Fn(63)).Does([this](PPCContext& c, uint8_t*) { c.r3 = flag_; });
    FakeAt(Fn(64)).Does(note("bind", true));
    bank_ = sound_b_processing::testing::RunBankWriter(BANK_ORACLE, "sections-15");
    ASSERT_FALSE(bank_.bytes.empty()) << "the bank writer did not run";
    object_ = LoadBank(bank_, Status());
    ASSERT_NE(object_, 0u);
    manager_ = NewManager();
    V(manager_, manager_op::kAddItem, {object_, Status()});
    ASSERT_EQ(St(), 0);
    u_ = NewUnit(manager_);
    w_ = NewUnit(manager_);
  }
  void TearDown() override {
    if (manager_ != 0) {
      for (uint32_t unit : {u_, w_}) V(unit, unit_op::kRelease, {Status()});
      V(manager_, manager_op::kRemoveAllItems, {Status()});
      V(manager_, manager_op::kDestroy, {Status()});
      V(object_, data_object_op::kDestroy, {Status()});
      EXPECT_EQ(St(), 0);
      ExpectNoLeaks();
    }
    UnitsTest::TearDown();
  }
  int32_t SourceUses() { return I(object_ + data::data_object::kSourceUses); }
  uint32_t Select(uint32_t unit, const std::string& entry) {
    V(unit, unit_op::kSelectByName, {Text(entry), Status()});
    return L(unit + unit_layout::kSource);
  }

  sound_b_processing::testing::OracleBank bank_;
  uint32_t object_ = 0, manager_ = 0, u_ = 0, w_ = 0, probe_class_ = 0, flag_ = 0;
  bool fail_sound_ = false;
  std::vector<Made> made_;
  std::vector<SoundCall> sound_calls_;
};

TEST_F(CueSourcesTest, AnEntrysCueIsTheSourceAUnitPlaysHoldsAndLetsGo) {
  // The writer's entry e_leaf0 names the parameter set leaf0, whose row carries its block's name.
  const uint32_t s = Select(u_, "e_leaf0");
  ASSERT_EQ(St(), 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(L(s), sound_b_processing::addr::kSndBCueClass);
  EXPECT_EQ(L(s + sound_b_processing::cue::kUnit), object_);
  EXPECT_EQ(Str(L(s + source_op::kNameText)), "leaf0");
  EXPECT_EQ(V(u_, unit_op::kSourceOwner, {Status()}), object_);
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0].allocator, allocator());
  EXPECT_EQ(made_[0].context, object_);
  EXPECT_EQ(made_[0].definition, "leaf0");
  EXPECT_EQ(made_[0].observer, 0u);
  const uint32_t sound = L(s + sound_b_processing::cue::kData);
  EXPECT_EQ(sound_calls_, (std::vector<SoundCall>{{"bind", sound, u_}}));
  EXPECT_EQ(SourceUses(), 1);
  // The same entry again keeps the cue.
  EXPECT_EQ(Select(u_, "e_leaf0"), s);
  EXPECT_EQ(made_.size(), 1u);

  // Play: the unit's applied block goes to the cue's sound, whose flag query sets the block's flag.
  flag_ = 1;
  sound_calls_.clear();
  V(u_, unit_op::kPlay, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(sound_calls_, (std::vector<SoundCall>{{"start", sound, u_ + unit_layout::kApplied}}));
  EXPECT_EQ(rex::Load8(base(), u_ + unit_layout::kApplied + param_block::kDescriptionFlag), 1);
  EXPECT_EQ(L(u_ + unit_layout::kApplied + param_block::kOwnerDataObject), object_);

  // A second unit holds the cue; the first one's next selection drops it without destroying it.
  sound_calls_.clear();
  V(w_, unit_op::kSelectSource, {s, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(I(s + sound_b_processing::cue::kRefs), 2);
  const uint32_t s2 = Select(u_, "e_sum3");
  ASSERT_NE(s2, 0u);
  EXPECT_NE(s2, s);
  EXPECT_EQ(L(w_ + unit_layout::kSource), s);
  EXPECT_EQ(I(s + sound_b_processing::cue::kRefs), 1);
  EXPECT_EQ(made_.back().definition, "sum3");
  EXPECT_EQ(sound_calls_, (std::vector<SoundCall>{{"bind", sound, w_}, {"release", sound, 0},
                                                  {"bind", L(s2 + sound_b_processing::cue::kData), u_}}));
  EXPECT_EQ(SourceUses(), 2);
  // The last holder's release destroys the cue: its sound is released and the data object counts one
  // source less.
  const size_t live = live_blocks().size();
  sound_calls_.clear();
  V(w_, unit_op::kReleaseSource, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(w_ + unit_layout::kSource), 0u);
  EXPECT_EQ(sound_calls_, (std::vector<SoundCall>{{"teardown", sound, 0}}));
  EXPECT_EQ(live_blocks().size(), live - 1) << "the cue's block";
  EXPECT_EQ(SourceUses(), 1);
  V(u_, unit_op::kReleaseSource, {Status()});
  EXPECT_EQ(SourceUses(), 0);
  EXPECT_TRUE(notices().empty());
}

TEST_F(CueSourcesTest, ACueThatCannotBeMadeLeavesTheUnitWithoutASource) {
  struct Case {
    const char* what;
    std::string entry;
    bool sound_fails;
    uint32_t allocation_fails;  // the nth allocation from the selection on, or 0
    uint32_t cue_message;
  };
  const Case cases[] = {
      {"parameter set missing", "e_nowhere", false, 0, sound_b_processing::addr::kMsgCueNameUnknown},
      {"sound not made", "e_leaf0", true, 0, sound_b_processing::addr::kMsgCueDataNotMade},
      {"no memory for the cue", "e_leaf0", false, 1, sound_b_processing::addr::kMsgCueNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fail_sound_ = c.sound_fails;
    if (c.allocation_fails != 0) FailNthAllocation(c.allocation_fails);
    ClearNotices();
    const size_t live = live_blocks().size();
    EXPECT_EQ(Select(u_, c.entry), 0u);
    EXPECT_EQ(St(), -1);
    EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{c.cue_message, bm::units_text::kMsgSourceNotMade}));
    EXPECT_EQ(live_blocks().size(), live);
    EXPECT_EQ(SourceUses(), 0);
    EXPECT_EQ(L(sound_b_processing::addr::kSndBCueList + 8), 0u);
    V(u_, unit_op::kPlay, {Status()});
    EXPECT_EQ(St(), -1) << "nothing to play";
  }
}

}  // namespace
}  // namespace game::audio_b_modules::units
