// Requests, their placement on entries by the per-frame step, reclaiming, and the category stops.
#include <cmath>

#include "game/audio_a_core/addresses.h"
#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

using Strings = std::vector<std::string>;

// Drives the sound layer against fake units that log their calls. A request takes one of 20 slots
// and returns its serial, or 0 when refused; the next update moves it to an entry, starts that
// entry's unit and clears the slot. Ending a sound takes two updates, one that reads the unit's
// status and a later one that stops, resets and frees the entry. Up() comes first in each test,
// after any refusal flags, and SetEntry then rewrites names and serials in guest memory to lay out
// placement cases.
class RequestsTest : public SoundLayerTest {
 public:
  void SetEntry(uint32_t i, const std::string& name, uint32_t serial) {
    guest::GuestString(ctx, base(), EntryAt(i) + entry::kName).Assign(name);
    rex::Store32(base(), EntryAt(i) + entry::kSerial, serial);
  }
};

TEST_F(RequestsTest, StartingAndReclaimingAnEntryCallTheUnitInOrder) {
  Up();
  EXPECT_EQ(Request(1, "bell"), 1u);
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Order(), (Strings{"u0.SelectByName", "u0.SetLevel", "u0.Start", "u0.GetStatus", "SndBUpdateAll"}));
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSelectByName).at(0).text, "bell");
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetLevel).at(0).f1, 1.0f);
  EXPECT_EQ(EntryName(0), "bell");
  // Category 4 marks an empty slot or entry; the requests here use 0 to 3.
  EXPECT_EQ(Word(RequestAt(0) + request::kCategory), 4u) << "the slot is cleared once placed";

  status_[0] = 3;  // the unit reports its sound ended
  // This update only reads the status. Clearing the log after it leaves just the reclaiming done
  // by the next one.
  Call(addr::kSoundLayerUpdate);
  ClearOrder();
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Order(), (Strings{"u0.Stop(1)", "SndBUpdateAll", "u0.ResetStep1", "u0.ResetStep2", "SndBUpdateAll",
                              "u0.GetStatus", "SndBUpdateAll"}));
  EXPECT_EQ(EntryName(0), "");
  EXPECT_EQ(Word(EntryAt(0) + entry::kCategory), 4u);
  EXPECT_EQ(EntrySerial(0), 0u);
}

TEST_F(RequestsTest, PlacementTakesAFreeEntryThenTheOldestOfTheNameThenTheOldestOfAll) {
  struct Case {
    const char* what;
    std::function<void(RequestsTest&)> lay;  // over 20 entries "s0".."s19" with serials 1..20
    const char* name;
    uint32_t expected;
  };
  // On equal serials the later entry wins among same names, but the earlier one among all. In the
  // last case 0x80000000 would be the lowest serial if signed; unsigned it is the highest, so
  // entry 1 with serial 2 is taken.
  const std::vector<Case> cases = {
      {"a free entry first", [](RequestsTest& t) { t.SetEntry(13, "", 0); }, "s2", 13},
      {"the oldest of the same name", [](RequestsTest& t) { t.SetEntry(4, "x", 7); t.SetEntry(9, "x", 9); }, "x", 4},
      {"the later entry on equal serials of the name",
       [](RequestsTest& t) { t.SetEntry(4, "x", 7); t.SetEntry(9, "x", 7); }, "x", 9},
      {"the oldest of all without the name", [](RequestsTest&) {}, "new", 0},
      {"the earlier entry on equal serials of all",
       [](RequestsTest& t) { t.SetEntry(0, "s0", 5); t.SetEntry(3, "s3", 0); t.SetEntry(8, "s8", 0); }, "new", 3},
      {"serials compare unsigned", [](RequestsTest& t) { t.SetEntry(0, "s0", 0x80000000u); }, "new", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh layer, so the fixture is rebuilt by hand inside googletest's own
    // SetUp and TearDown pair.
    TearDown();
    SetUp();
    Up();
    ASSERT_NO_FATAL_FAILURE(FillEntries());
    c.lay(*this);
    unit_calls_.clear();
    ASSERT_NE(Request(1, c.name), 0u);
    Call(addr::kSoundLayerUpdate);
    EXPECT_EQ(EntryName(c.expected), c.name);
    EXPECT_EQ(CallsOf(c.expected, audio_b_modules::unit_op::kStart).size(), 1u);
    for (uint32_t i = 0; i < 20; ++i) {
      if (i != c.expected) {
        EXPECT_TRUE(CallsOf(i, audio_b_modules::unit_op::kStart).empty()) << i;
      }
    }
    // Taking over a playing entry stops its unit once; a free one has nothing to stop. The case is
    // recognised by its label, so rewording that label changes the count expected here.
    const bool was_free = std::string(c.what) == "a free entry first";
    EXPECT_EQ(CallsOf(c.expected, audio_b_modules::unit_op::kStop).size(), was_free ? 0u : 1u);
  }
}

TEST_F(RequestsTest, ThreeRequestsOfOneFrameTakeTheFirstThreeEntriesInSlotOrder) {
  Up();
  Request(0, "a");
  Request(1, "b");
  Request(3, "c");
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(EntryName(0), "a");
  EXPECT_EQ(EntryName(1), "b");
  EXPECT_EQ(EntryName(2), "c");
  EXPECT_EQ(Word(EntryAt(2) + entry::kCategory), 3u);
  EXPECT_EQ(EntryName(3), "");
}

TEST_F(RequestsTest, AnEntryEndedAtTheLastStepTakesARequestOfThisStep) {
  Up();
  ASSERT_NO_FATAL_FAILURE(FillEntries());
  // Status 0 counts as ended, like the 3 used above. Entry 0 holds the oldest serial and would be
  // taken over if entry 6 had not been freed first.
  status_[6] = 0;
  Call(addr::kSoundLayerUpdate);  // reads the status
  Request(1, "late");
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(EntryName(6), "late");
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kStop).size(), 0u) << "no entry taken over";
}

TEST_F(RequestsTest, RequestRules) {
  Up();
  // The same category and name once while pending; another category takes a second slot.
  EXPECT_EQ(Request(1, "a"), 1u);
  EXPECT_EQ(Request(1, "a"), 0u);
  EXPECT_EQ(Request(2, "a"), 2u);
  // Names compare whole: a prefix is another name.
  EXPECT_EQ(Request(1, "ab"), 3u);
  for (uint32_t i = 3; i < 20; ++i) ASSERT_NE(Request(0, "n" + std::to_string(i)), 0u);
  EXPECT_EQ(Request(0, "full"), 0u) << "all 20 slots pending";
  Call(addr::kSoundLayerUpdate);
  // Once started the same request can be queued again, and plays on a second entry; the lookup
  // finds the first.
  EXPECT_NE(Request(1, "a"), 0u);
  EXPECT_EQ(Run(addr::kSoundIsPlaying, {1, Text("a")}), 1u);
  EXPECT_EQ(Run(addr::kSoundLookupByName, {1, Text("a")}), Word(EntryAt(0) + entry::kHandle));
  EXPECT_EQ(Word(Word(EntryAt(0) + entry::kHandle)), EntryAt(0)) << "the handle cell holds the entry";
  EXPECT_EQ(Run(addr::kSoundLookupByName, {0, Text("a")}), 0u) << "another category";
  EXPECT_EQ(Run(addr::kSoundIsPlaying, {1, Text("zz")}), 0u);

  // A disabled category refuses.
  rex::Store8(base(), addr::kSoundBlock + block::kCategoryEnabled + 2, 0);
  EXPECT_EQ(Request(2, "b"), 0u);
  // Kind 1 is category 1.
  EXPECT_NE(Run(addr::kSoundRequestByNameKind1, {Text("k")}), 0u);
  bool found = false;
  for (uint32_t i = 0; i < 20; ++i) {
    found |= String(RequestAt(i) + request::kName) == "k" && Word(RequestAt(i) + request::kCategory) == 1;
  }
  EXPECT_TRUE(found);
}

TEST_F(RequestsTest, SerialsSkipZeroWhenTheCounterWraps) {
  Up();
  rex::Store32(base(), addr::kSoundBlock + block::kSerialCounter, 0xFFFFFFFFu);
  // The counter holds the next serial to give out. Zero is passed over because it means a refused
  // request, so after 0xFFFFFFFF comes 1 and the counter ends at 2.
  EXPECT_EQ(Request(1, "a"), 0xFFFFFFFFu);
  EXPECT_EQ(Request(1, "b"), 1u);
  EXPECT_EQ(Word(addr::kSoundBlock + block::kSerialCounter), 2u);
}

TEST_F(RequestsTest, ARequestKeepsTheCategoryLevelOfItsMoment) {
  Up();
  ctx.f1 = 0.5;
  Call(addr::kSoundApplyLevel);
  Request(1, "a");
  ctx.f1 = 0.25;
  Call(addr::kSoundApplyLevel);
  // The level is copied into the request, so the change to 0.25 made while it waits doesn't reach
  // the entry.
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Float(EntryAt(0) + entry::kCategoryLevel), 0.5f);
  EXPECT_EQ(CallsOf(0, audio_b_modules::unit_op::kSetLevel).at(0).f1, 0.5f);
}

TEST_F(RequestsTest, CategoryStops) {
  Up();
  Request(0, "keep");
  Request(1, "one");
  Request(3, "three");
  Call(addr::kSoundLayerUpdate);
  // These two stay in slots 0 and 1; only the one outside category 0 may be dropped by the stop.
  Request(0, "pending0");
  Request(2, "pending2");
  ClearOrder();
  Call(addr::kSoundStopAllExceptCategory0);
  EXPECT_EQ(Order(), (Strings{"u1.Stop(0)", "SndBUpdateAll", "u2.Stop(0)", "SndBUpdateAll"}));
  // Stopped entries keep their names until their units report the end.
  EXPECT_EQ(Run(addr::kSoundIsPlaying, {3, Text("three")}), 1u);
  EXPECT_EQ(String(RequestAt(0) + request::kName), "pending0");
  EXPECT_EQ(String(RequestAt(1) + request::kName), "");
  EXPECT_EQ(Word(RequestAt(1) + request::kCategory), 4u);

  ClearOrder();
  Call(addr::kSoundStopCategory, {3});
  // A stopped entry still belongs to its category until reclaimed, so a second stop reaches its
  // unit again.
  EXPECT_EQ(Order(), (Strings{"u2.Stop(0)", "SndBUpdateAll"}));
  status_[2] = 0;
  Call(addr::kSoundLayerUpdate);
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Run(addr::kSoundIsPlaying, {3, Text("three")}), 0u);
}

TEST_F(RequestsTest, AnEntryWithoutAUnitIsNeverChosen) {
  // Must be set before Up(), which creates the units.
  refused_units_[0] = true;
  refused_units_[5] = true;
  Up();
  EXPECT_EQ(Word(EntryAt(0) + entry::kUnit), 0u);
  Request(1, "a");
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(EntryName(0), "");
  EXPECT_EQ(EntryName(1), "a");
  // With every other entry playing, the takeover passes over the unit-less ones too.
  for (uint32_t i = 0; i < 17; ++i) Request(1, "f" + std::to_string(i));
  Call(addr::kSoundLayerUpdate);
  Request(1, "over");
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(EntryName(0), "");
  EXPECT_EQ(EntryName(5), "");
  EXPECT_EQ(EntryName(1), "over") << "entry 1 holds the oldest serial among entries with units";
}

TEST_F(RequestsTest, WithoutAManagerTheLayerStaysOffAndCallsNothing) {
  refuse_manager_ = true;
  Up();
  EXPECT_FALSE(Enabled());
  EXPECT_EQ(units_.size(), 0u);
  EXPECT_EQ(Request(1, "a"), 0u);
  EXPECT_EQ(Run(addr::kSoundStreamPlay, {0, Text("track"), 0}), 0u);
  // Watched to show that the update leaves this player alone too when the layer is off.
  auto& state = FakeAt(audio_a_core::addr::kSndAGetPlayerState);
  Call(addr::kSoundLayerUpdate);
  EXPECT_TRUE(Order().empty());
  EXPECT_EQ(state.count(), 0u);
}

}  // namespace
}  // namespace game::sound::testing
