// Selecting a unit's source by name, id and row over 0 to 3 items or one data object, handing in a
// source, releasing it; and starting, updating and querying the playback of what was selected.
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class SourcesTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    m_ = NewManager();
    u_ = NewUnit(m_);
  }
  // Items added in the order given: index 0 is the last.
  std::vector<uint32_t> AddItems(uint32_t n) {
    std::vector<uint32_t> objects;
    for (uint32_t i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      objects.push_back(NewDataObject({{"only" + k, 100 + i, "set" + k}, {"both", 200, "both" + k}}));
      V(m_, manager_op::kAddItem, {objects.back(), Status()});
    }
    return objects;
  }
  uint32_t Owner() { return L(u_ + unit_layout::kSource) ? sources_[L(u_ + unit_layout::kSource)].owner : 0; }
  uint32_t m_ = 0, u_ = 0;
};

TEST_F(SourcesTest, SelectionOverZeroToThreeItems) {
  for (uint32_t n = 0; n <= 3; ++n) {
    m_ = NewManager();  // a fresh manager each round
    u_ = NewUnit(m_);
    const auto objects = AddItems(n);
    // By name found in the first added item only (index n-1).
    V(u_, unit_op::kSelectByName, {Text("only0"), Status()});
    EXPECT_EQ(St(), n == 0 ? -1 : 0) << n;
    EXPECT_EQ(Owner(), n == 0 ? 0 : objects[0]) << n;
    // A name in every item: the newest item (index 0) wins.
    V(u_, unit_op::kSelectByName, {Text("both"), Status()});
    EXPECT_EQ(Owner(), n == 0 ? 0 : objects.back()) << n;
    // By id.
    V(u_, unit_op::kSelectById, {100, Status()});
    EXPECT_EQ(St(), n == 0 ? -1 : 0) << n;
    // By row: the first registered item only (index 0, the newest).
    V(u_, unit_op::kSelectByIndex, {0, Status()});
    EXPECT_EQ(St(), 0) << n;  // no item at index 0 ends quietly
    EXPECT_EQ(Owner(), n == 0 ? 0 : objects.back()) << n;
    lookups_.clear();
    V(u_, unit_op::kSelectByIndex, {5, Status()});
    EXPECT_EQ(St(), n == 0 ? 0 : -1) << n;
    EXPECT_EQ(lookups_.size(), n == 0 ? 0u : 1u) << n;
    // A name nobody has.
    ClearNotices();
    V(u_, unit_op::kSelectByName, {Text("missing"), Status()});
    EXPECT_EQ(St(), -1) << n;
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices().back().message, bm::units_text::kMsgNameMissing);
  }
}

TEST_F(SourcesTest, TheSameEntryKeepsItsSourceAndSerial) {
  const auto objects = AddItems(2);
  V(u_, unit_op::kSelectByNameIn, {Text("both"), objects[0], Status()});
  const uint32_t source = L(u_ + unit_layout::kSource), serial = L(u_ + unit_layout::kRequestSerial);
  EXPECT_NE(serial, 0u);
  EXPECT_EQ(sources_[source].bound_unit, u_);
  V(u_, unit_op::kPlay, {Status()});
  V(u_, unit_op::kSelectByNameIn, {Text("both"), objects[0], Status()});
  EXPECT_EQ(L(u_ + unit_layout::kSource), source);
  EXPECT_EQ(L(u_ + unit_layout::kRequestSerial), serial);
  EXPECT_EQ(L(u_ + unit_layout::kPlaying), 1u);  // nothing changed
  // The same entry name in another data object (its text differs too): a new source.
  V(u_, unit_op::kSelectByNameIn, {Text("both"), objects[1], Status()});
  EXPECT_NE(L(u_ + unit_layout::kSource), source);
  EXPECT_EQ(L(u_ + unit_layout::kRequestSerial), serial + 1);
  EXPECT_TRUE(sources_[source].destroyed);
  EXPECT_EQ(L(u_ + unit_layout::kPlaying), 0u);
  // The given-object forms: null object -2, key missing -1.
  V(u_, unit_op::kSelectByIdIn, {200, 0, Status()});
  EXPECT_EQ(St(), -2);
  V(u_, unit_op::kSelectByIndexIn, {9, objects[0], Status()});
  EXPECT_EQ(St(), -1);
  V(u_, unit_op::kSelectByIndexIn, {1, objects[0], Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(Str(L(L(u_ + unit_layout::kSource) + source_op::kNameText)), "both0");
}

TEST_F(SourcesTest, AFailedSourceLeavesTheUnitWithout) {
  AddItems(1);
  fail_sources_ = true;
  V(u_, unit_op::kSelectByName, {Text("only0"), Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(L(u_ + unit_layout::kSource), 0u);
  EXPECT_EQ(L(u_ + unit_layout::kRequestSerial), 1u);  // drawn before the creation
  V(u_, unit_op::kPlay, {Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(State(u_), 0);
}

TEST_F(SourcesTest, HandingInASource) {
  const uint32_t o = NewDataObject({});
  const uint32_t s = MakeSource(o, Text("x"), allocator());
  V(u_, unit_op::kSelectSource, {0, Status()});
  EXPECT_EQ(St(), -1);
  const uint32_t orphan = MakeSource(0, Text("y"), allocator());
  V(u_, unit_op::kSelectSource, {orphan, Status()});
  EXPECT_EQ(St(), -1);
  V(u_, unit_op::kSelectSource, {s, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(sources_[s].holds, 1u);
  const uint32_t serial = L(u_ + unit_layout::kRequestSerial);
  V(u_, unit_op::kSelectSource, {s, Status()});
  EXPECT_EQ(sources_[s].holds, 1u);
  EXPECT_EQ(L(u_ + unit_layout::kRequestSerial), serial);
  EXPECT_EQ(G(bm::kSndBUnitHasSource, {u_, s}), 1u);
  EXPECT_EQ(G(bm::kSndBUnitSourceOwnedBy, {u_, o}), 1u);
  EXPECT_EQ(V(u_, unit_op::kGetSourceInfoB, {Status()}), 101u);
  EXPECT_EQ(Str(V(u_, unit_op::kGetSourceInfoC, {Status()})), "x");  // the entry's text, the name text
  desc_flag_ = 77;
  EXPECT_EQ(V(u_, unit_op::kQueryDescription, {Status()}), 77u);  // the description's flag query
  desc_flag_ = 0;
  // Release: a shared source is not destroyed, only its description let go.
  sources_[s].shared = 1;
  desc_calls_.clear();
  V(u_, unit_op::kReleaseSource, {Status()});
  EXPECT_EQ(L(u_ + unit_layout::kSource), 0u);
  EXPECT_FALSE(sources_[s].destroyed);
  ASSERT_EQ(desc_calls_.size(), 1u);
  EXPECT_EQ(desc_calls_[0].what, "release");
  // Release without a source only sweeps the controls.
  V(u_, unit_op::kReleaseSource, {Status()});
  EXPECT_EQ(St(), 0);
}

TEST_F(SourcesTest, PlayCopiesThePendingSetAndStarts) {
  AddItems(1);
  V(u_, unit_op::kSelectByName, {Text("only0"), Status()});
  const uint32_t source = L(u_ + unit_layout::kSource), desc = sources_[source].desc;
  const uint32_t p = u_ + unit_layout::kPending, a = u_ + unit_layout::kApplied;
  S(p + param_block::kClearedWord0, 5);
  S(p + param_block::kClearedWord1, 6);
  rex::StoreF32(base(), p + param_block::kPair2, 0.5f);
  S(a + param_block::kStartClearedWord, 9);
  desc_flag_ = 1;
  desc_names_ = {"k"};
  ctx.f1 = 1;
  Call(L(L(u_) + 4 * unit_op::kSetControl), {u_, Text("k"), 0, Status()});
  const uint32_t c = LiveControls(u_).at(0);
  desc_calls_.clear();
  V(u_, unit_op::kPlay, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(p + param_block::kClearedWord0), 0u);
  EXPECT_EQ(L(a + param_block::kClearedWord1), 0u);
  EXPECT_EQ(F(a + param_block::kPair2), 0.5f);
  EXPECT_EQ(rex::Load8(base(), a + param_block::kStartFlag), 1);
  EXPECT_EQ(rex::Load8(base(), a + param_block::kDescriptionFlag), 1);
  EXPECT_EQ(rex::Load8(base(), p + param_block::kStartFlag), 0);
  EXPECT_EQ(L(a + param_block::kOwnerDataObject), sources_[source].owner);
  EXPECT_EQ(L(a + param_block::kStartClearedWord), 0u);
  EXPECT_EQ(banks_[BankOf(u_)].parameters, a);
  ASSERT_EQ(desc_calls_.size(), 1u);
  EXPECT_EQ(desc_calls_[0].what, "start");
  EXPECT_EQ(desc_calls_[0].desc, desc);
  EXPECT_EQ(desc_calls_[0].a, a);
  EXPECT_EQ(controls_[c].last_mark, 0u);
  EXPECT_EQ(L(u_ + unit_layout::kStartResultA), 41u);
  EXPECT_EQ(L(u_ + unit_layout::kStartResultB), 42u);
  EXPECT_EQ(State(u_), 1);
  EXPECT_EQ(L(u_ + unit_layout::kPlaying), 1u);
  const uint32_t serial = L(u_ + unit_layout::kStartSerial);
  V(u_, unit_op::kPlay, {Status()});
  EXPECT_EQ(L(u_ + unit_layout::kStartSerial), serial + 1);
  EXPECT_EQ(State(u_), 1);
  // Start results, as the service gave them, for a playing unit.
  const uint32_t out = Alloc(8);
  V(u_, unit_op::kGetStartResult, {out, out + 4, Status()});
  EXPECT_EQ(L(out), 41u);
  EXPECT_EQ(L(out + 4), 42u);
  // An update: the start flag goes back to 0, the description is updated with the request serial.
  desc_calls_.clear();
  desc_flag_ = 0;
  V(u_, unit_op::kUpdate, {Status()});
  EXPECT_EQ(rex::Load8(base(), a + param_block::kStartFlag), 0);
  EXPECT_EQ(rex::Load8(base(), a + param_block::kDescriptionFlag), 0);  // the copy brought 0
  ASSERT_EQ(desc_calls_.size(), 1u);
  EXPECT_EQ(desc_calls_[0].what, "update");
  EXPECT_EQ(desc_calls_[0].b, L(u_ + unit_layout::kRequestSerial));
}

TEST_F(SourcesTest, ProgressWhileAStopIsPending) {
  AddItems(1);
  V(u_, unit_op::kSelectByName, {Text("only0"), Status()});
  V(u_, unit_op::kPlay, {Status()});
  FakeAt(bp::kSndBPlaybackQueryB).Returns(0);
  const uint32_t out = Alloc(8);
  V(u_, unit_op::kQueryProgress, {out, out + 4, Status()});
  EXPECT_EQ(L(out), 7u);  // the description's progress
  EXPECT_EQ(L(out + 4), 9u);
  S(u_ + unit_layout::kStopRequested, 1);
  V(u_, unit_op::kQueryProgress, {out, out + 4, Status()});
  EXPECT_EQ(L(out), 0u);
  EXPECT_EQ(L(out + 4), 1u);
  // Position: the service does not know the request and a stop is pending.
  FakeAt(bp::kSndBPlaybackUnitPosition).Returns(0);
  EXPECT_EQ(V(u_, unit_op::kQueryPosition, {Status()}), 0u);
  S(u_ + unit_layout::kStopRequested, 0);
  EXPECT_EQ(V(u_, unit_op::kQueryPosition, {Status()}), 808u);
  FakeAt(bp::kSndBPlaybackUnitPosition).Does([](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r6), 55);
    c.r3 = 1;
  });
  EXPECT_EQ(V(u_, unit_op::kQueryPosition, {Status()}), 55u);
}

TEST_F(SourcesTest, LevelGoesToTheServiceAtOnce) {
  ctx.f1 = 0.25;
  Call(L(L(u_) + 4 * unit_op::kSetLevel), {u_, 0, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(F(u_ + unit_layout::kLevel), 0.25f);
  ASSERT_EQ(levels_.size(), 1u);
  EXPECT_EQ(levels_[0], (std::pair<uint32_t, float>{L(u_ + unit_layout::kUnitSerial), 0.25f}));
  FakeAt(bp::kSndBPlaybackUnitValue).Does([](PPCContext& c, uint8_t*) { c.f1 = 0.125; });
  V(u_, unit_op::kGetPlaybackValue, {Status()});
  EXPECT_EQ(ctx.f1, 0.125);
  ClearNotices();
  V(u_, unit_op::kUpdate, {Status()});  // no source: a level-1 notice, status 0
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(notices().at(0).level, 1u);
}

}  // namespace
}  // namespace game::audio_b_modules::units
