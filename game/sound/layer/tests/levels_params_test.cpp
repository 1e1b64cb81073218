// Levels, category pause and the entries' parameter slots.
#include <cmath>
#include <limits>

#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

using Strings = std::vector<std::string>;

// Play3 leaves three entries playing, and the tests then steer them through status_ and read what
// reached each unit from unit_calls_, which is indexed like the entries.
class LevelsTest : public SoundLayerTest {
 protected:
  // Entries 0-2 playing "a" (category 2), "b" (category 3), "c" (category 3).
  void Play3() {
    Up();
    Request(2, "a");
    Request(3, "b");
    Request(3, "c");
    Call(addr::kSoundLayerUpdate);
    // Starting an entry already sends its unit a SetLevel, so both records are emptied here;
    // otherwise the exact call counts in the tests would include the start.
    ClearOrder();
    unit_calls_.clear();
  }
  // The handle is the address of a cell that leads to the entry, so a zeroed word from Alloc can
  // stand in for a handle that names nothing.
  uint32_t Handle(uint32_t i) { return Word(EntryAt(i) + entry::kHandle); }
  uint32_t SetLevel(uint32_t operation, uint32_t target, float level) {
    // The level is a floating-point argument and travels in f1, which Run's integer list does not
    // fill; it has to be set just before the call.
    ctx.f1 = double(level);
    return Run(operation, {target});
  }
};

TEST_F(LevelsTest, ApplyLevelClampsAndReachesEveryPlayingEntry) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Levels are held to 0 to 1, so 2.0 is applied as 1.0 and -0.25 as 0.0. NaN must come out as
  // 0.0, a result that can be compared, as NaN itself equals nothing.
  const struct {
    float given, applied;
  } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-0.25f, 0.0f}, {nan, 0.0f},
               {std::numeric_limits<float>::infinity(), 1.0f}};
  Play3();
  status_[2] = 3;  // entry 2 ended: neither re-levelled nor paused
  // One frame step makes the ended status known but does not yet reclaim entry 2, so its old
  // category level is still there to compare. Another step would reset the entry.
  Call(addr::kSoundLayerUpdate);
  ctx.f1 = 0.5;
  Call(addr::kSoundEntrySetLevel, {EntryAt(1)});  // base level 0.5 for entry 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    unit_calls_.clear();
    ctx.f1 = double(c.given);
    Call(addr::kSoundApplyLevel);
    // All four categories take the level, including 0 and 1, which have no entry playing here.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Float(addr::kSoundBlock + block::kCategoryLevels + 4 * k), c.applied);
    ASSERT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetLevel).size(), 1u);
    // The unit receives base level times category level. Entry 0 has the default base of 1.0 and
    // entry 1 has 0.5, so a given 2.0 is clamped to 1.0 and reaches them as 1.0 and 0.5.
    EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetLevel)[0].f1, 1.0f * c.applied);
    EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetLevel).at(0).f1, 0.5f * c.applied);
    EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kCommit).size(), 1u);
    EXPECT_EQ(Float(EntryAt(1) + entry::kCategoryLevel), c.applied);
    EXPECT_TRUE(CallsOf(2, audio_b_modules::unit_op::kSetLevel).empty());
    // The 1.0 was copied from the block into the request when it was placed, and from there into
    // the entry at its start.
    EXPECT_EQ(Float(EntryAt(2) + entry::kCategoryLevel), 1.0f) << "an ended entry keeps its old level";
  }
}

TEST_F(LevelsTest, ApplyLevelWorksOnTheCategoriesWhileTheLayerIsOff) {
  // Must be set before Up, which is where the layer asks for its manager; refused one, the layer
  // stays disabled.
  refuse_manager_ = true;
  Up();
  ctx.f1 = 0.75;
  Call(addr::kSoundApplyLevel);
  // Offset 12 is the float of category 3, the last of the four.
  EXPECT_EQ(Float(addr::kSoundBlock + block::kCategoryLevels + 12), 0.75f);
  EXPECT_TRUE(Order().empty());
}

TEST_F(LevelsTest, EntryAndHandleLevels) {
  Play3();
  ctx.f1 = 0.5;
  // Brings the category level to 0.5 first, so that the product 0.5 * 0.5 = 0.25 differs from
  // either factor.
  Call(addr::kSoundApplyLevel);
  unit_calls_.clear();
  EXPECT_EQ(SetLevel(addr::kSoundSetLevel, Handle(1), 0.5f), 1u);
  EXPECT_EQ(Float(EntryAt(1) + entry::kBaseLevel), 0.5f);
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetLevel).at(0).f1, 0.25f) << "base level times category level";
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kCommit).size(), 1u);
  // An empty cell, and an entry without a unit, change nothing.
  const uint32_t empty_cell = Alloc(4);
  EXPECT_EQ(SetLevel(addr::kSoundSetLevel, empty_cell, 0.1f), 0u);
  rex::Store32(base(), EntryAt(4) + entry::kUnit, 0);
  // A value planted to show that the refused call writes nothing, not even the base level.
  rex::StoreF32(base(), EntryAt(4) + entry::kBaseLevel, 0.3f);
  EXPECT_EQ(SetLevel(addr::kSoundEntrySetLevel, EntryAt(4), 0.9f), 0u);
  EXPECT_EQ(Float(EntryAt(4) + entry::kBaseLevel), 0.3f);
}

TEST_F(LevelsTest, CategoryPauseActsOnTheActiveEntriesOfTheCategory) {
  Play3();
  status_[2] = 3;
  Call(addr::kSoundLayerUpdate);
  ClearOrder();
  Call(addr::kSoundCategorySetPaused, {3, 1});
  // Entry 2 is in category 3 as well, but it has ended, so unit 1 alone is paused.
  EXPECT_EQ(Order(), (Strings{"u1.SetPaused", "u1.Commit"}));
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetPaused).at(0).r4, 1u);
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetPaused).at(0).r5, addr::kSoundResultWord);
  ClearOrder();
  Call(addr::kSoundCategorySetPaused, {3, 0x100});  // the flag is a byte
  // The low byte of 0x100 is 0, so this call resumes. It is read at index 1 because ClearOrder
  // empties the order list and leaves unit_calls_ as it was.
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetPaused).at(1).r4, 0u);
  ClearOrder();
  Call(addr::kSoundCategorySetPaused, {1, 1});
  EXPECT_TRUE(Order().empty()) << "no active entry of category 1";
}

TEST_F(LevelsTest, PredicatesAndTheMusicLevel) {
  Play3();
  const struct {
    // Just 0 and 3 count as inactive; every other status tried, -1 included, counts as active.
    int32_t status;
    uint32_t active;
  } statuses[] = {{0, 0}, {3, 0}, {1, 1}, {2, 1}, {4, 1}, {-1, 1}};
  for (const auto& s : statuses) {
    rex::Store32(base(), EntryAt(7) + entry::kStatus, uint32_t(s.status));
    EXPECT_EQ(Run(addr::kSoundEntryIsActive, {EntryAt(7)}), s.active) << s.status;
  }
  // The update in Play3 turned its requests into entries and emptied their slots, so slot 0 is
  // free again and "x" takes it.
  EXPECT_EQ(Run(addr::kSoundRequestIsFree, {RequestAt(0)}), 1u);
  Request(1, "x");
  EXPECT_EQ(Run(addr::kSoundRequestIsFree, {RequestAt(0)}), 0u);

  EXPECT_EQ(int32_t(Run(addr::kSoundVolumeFloor)), -960);
  // The rows share one stored level, so their order matters: 5 is cut to 0 and -2000 raised to
  // -960, and the refused indexes 1 and -1 then leave that -960 in place.
  const struct {
    uint32_t index;
    int32_t level;
    uint32_t result;
    int32_t stored;
  } music[] = {{0, -300, 1, -300}, {0, 5, 1, 0}, {0, -2000, 1, -960}, {0, -960, 1, -960}, {1, -10, 0, -960},
               {uint32_t(-1), -10, 0, -960}};
  for (const auto& m : music) {
    EXPECT_EQ(Run(addr::kSoundStreamApplyIfReady, {m.index, uint32_t(m.level)}), m.result);
    EXPECT_EQ(int32_t(Word(addr::kSoundStream + stream::kLevel)), m.stored);
  }
  // Index 0 was accepted above, so the 0 below comes from the layer being switched off.
  rex::Store8(base(), addr::kSoundBlock + block::kEnabled, 0);
  EXPECT_EQ(Run(addr::kSoundStreamApplyIfReady, {0, 0}), 0u);
}

class ParamsTest : public LevelsTest {
 protected:
  uint32_t Bind(uint32_t e, const std::string& name) { return Run(addr::kSoundEntryBindParam, {e, Text(name)}); }
  uint32_t Set(uint32_t e, const std::string& name, float value) {
    ctx.f1 = double(value);
    return Run(addr::kSoundEntrySetParam, {e, Text(name)});
  }
  std::string Slot(uint32_t e, uint32_t k) { return String(e + entry::kParams + k * kStringField); }
};

TEST_F(ParamsTest, BindingSettingAndForgetting) {
  Play3();
  const uint32_t e = EntryAt(0);
  EXPECT_EQ(Set(e, "pitch", 2.0f), 0u) << "not bound: no call";
  EXPECT_TRUE(unit_calls_[0].empty());
  EXPECT_EQ(Bind(e, "pitch"), 1u);
  EXPECT_EQ(Bind(e, "pitch"), 0u) << "already bound";
  ASSERT_EQ(CallsOf(0, audio_b_modules::unit_op::kBindParam).size(), 1u);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kBindParam)[0].text, "pitch");
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kBindParam)[0].r5, 0u) << "slot index";
  EXPECT_EQ(Set(e, "pitch", 2.0f), 1u);
  ASSERT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetParamByName).size(), 1u);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetParamByName)[0].f1, 2.0f);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetParamByName)[0].text, "pitch");
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kCommit).size(), 1u);

  // Slot 0 already holds "pitch", so p1 to p7 land in slots 1 to 7, which is why p5 is found at
  // index 5.
  for (uint32_t k = 1; k < 8; ++k) EXPECT_EQ(Bind(e, "p" + std::to_string(k)), 1u);
  EXPECT_EQ(Bind(e, "ninth"), 0u) << "all eight slots bound";
  EXPECT_EQ(Run(addr::kSoundEntryFindName, {e, Text("p5")}), 5u);
  EXPECT_EQ(int32_t(Run(addr::kSoundEntryFindName, {e, 0})), -1);
  EXPECT_EQ(int32_t(Run(addr::kSoundEntryFindName, {e, Text("P5")})), -1) << "byte for byte";

  // Forgetting empties the slot without telling the unit; binding again takes the first free slot.
  EXPECT_EQ(Run(addr::kSoundEntryForgetParam, {e, Text("pitch")}), 1u);
  EXPECT_EQ(Run(addr::kSoundEntryForgetParam, {e, Text("pitch")}), 0u);
  EXPECT_TRUE(CallsOf(0, audio_b_modules::unit_op::kUnbindParam).empty());
  EXPECT_EQ(Bind(e, "pitch"), 1u);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kBindParam).back().r5, 0u);
  EXPECT_EQ(Slot(e, 0), "pitch");
}

TEST_F(ParamsTest, HandleFormsActOnTheCellsEntry) {
  Play3();
  const uint32_t h = Handle(1);
  EXPECT_EQ(Run(addr::kSoundBindParam, {h, Text("v")}), 1u);
  ctx.f1 = 0.5;
  EXPECT_EQ(Run(addr::kSoundSetParam, {h, Text("v"), 0}), 1u);
  EXPECT_EQ(CallsOf(1, audio_b_modules::unit_op::kSetParamByName).at(0).f1, 0.5f);
  EXPECT_EQ(Run(addr::kSoundForgetParam, {h, Text("v")}), 1u);
  const uint32_t empty_cell = Alloc(4);
  for (uint32_t op : {addr::kSoundBindParam, addr::kSoundSetParam, addr::kSoundForgetParam}) {
    EXPECT_EQ(Run(op, {empty_cell, Text("v")}), 0u) << std::hex << op;
  }
}

TEST_F(ParamsTest, AResetEmptiesTheSlotsWithoutUnbinding) {
  Play3();
  Bind(EntryAt(0), "a");
  Bind(EntryAt(0), "b");
  status_[0] = 0;
  // The first update picks up the ended status and the second reclaims the entry, which resets it
  // and empties its slots.
  Call(addr::kSoundLayerUpdate);
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Slot(EntryAt(0), 0), "");
  EXPECT_EQ(Slot(EntryAt(0), 1), "");
  EXPECT_TRUE(CallsOf(0, audio_b_modules::unit_op::kUnbindParam).empty());
}

}  // namespace
}  // namespace game::sound::testing
