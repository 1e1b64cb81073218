// Named controls (made only for names a provider knows, set, bound, read and swept) and the data
// elements attached into a unit's bank slots with their use counts.
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class ControlsTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    m_ = NewManager();
    o_ = NewDataObject({{"hit", 1, "hit set"}}, {{"wind", "speed"}, {"rain", "Speed"}, {"fog", "thick"}});
    V(m_, manager_op::kAddItem, {o_, Status()});
    u_ = NewUnit(m_);
    V(u_, unit_op::kSelectByName, {Text("hit"), Status()});
    ASSERT_EQ(St(), 0);
  }
  void SetControl(const std::string& name, double value) {
    ctx.f1 = value;
    Call(L(L(u_) + 4 * unit_op::kSetControl), {u_, Text(name), 0, Status()});
  }
  float Value(const std::string& name, uint32_t mode) {
    V(u_, unit_op::kGetControlValue, {Text(name), mode, Status()});
    return float(ctx.f1);
  }
  uint32_t m_ = 0, o_ = 0, u_ = 0;
};

TEST_F(ControlsTest, SettingANameTheBankDefinesMakesOneControl) {
  V(u_, unit_op::kAttachRecord, {Text("wind"), 0, Status()});
  ASSERT_EQ(St(), 0);
  ASSERT_EQ(LiveControls(u_).size(), 1u);  // the attach made the element's control
  const uint32_t c = LiveControls(u_)[0];
  EXPECT_EQ(controls_[c].bank_index, 1);
  EXPECT_EQ(Str(controls_[c].definition), "speed");
  SetControl("speed", 0.25);
  EXPECT_EQ(St(), 0);
  SetControl("speed", 0.75);
  ASSERT_EQ(LiveControls(u_).size(), 1u);
  EXPECT_EQ(controls_[c].value, 0.75f);
  EXPECT_EQ(controls_[c].marks, 2u);
  EXPECT_EQ(controls_[c].last_mark, 1u);
  // The description does not know it: source flag 0 (the control takes its definition from the bank).
  EXPECT_EQ(controls_[c].source_flag, 0u);
  // Letter case matters: "Speed" is another name that nobody defines yet.
  ClearNotices();
  SetControl("Speed", 1.0);
  EXPECT_EQ(St(), -1);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].level, 1u);
  EXPECT_EQ(LiveControls(u_).size(), 1u);
  V(u_, unit_op::kAttachRecord, {Text("rain"), 1, Status()});
  EXPECT_EQ(LiveControls(u_).size(), 2u);
  EXPECT_EQ(Str(V(u_, unit_op::kControlName, {0, Status()})), "Speed");  // newest first
  EXPECT_EQ(Str(V(u_, unit_op::kControlName, {1, Status()})), "speed");
  EXPECT_EQ(V(u_, unit_op::kControlName, {2, Status()}), 0u);
  EXPECT_EQ(V(u_, unit_op::kControlCount, {Status()}), 2u);
}

TEST_F(ControlsTest, NamesTheDescriptionDefines) {
  desc_names_ = {"pitch"};
  SetControl("pitch", 2.0);
  ASSERT_EQ(St(), 0);
  const uint32_t c = LiveControls(u_).at(0);
  EXPECT_EQ(controls_[c].bank_index, 0);
  EXPECT_EQ(controls_[c].source_flag, 1u);
  EXPECT_EQ(Str(controls_[c].definition), "pitch");
  // Ramp and integer forms: no mark.
  ctx.f1 = 3;
  ctx.f2 = 4;
  Call(L(L(u_) + 4 * unit_op::kSetControlRamp), {u_, Text("pitch"), 0, 0, Status()});
  EXPECT_EQ(controls_[c].pair_a, 3.0f);
  EXPECT_EQ(controls_[c].pair_b, 4.0f);
  V(u_, unit_op::kSetControlInt, {Text("pitch"), 0xFFFFFFF0u, Status()});
  EXPECT_EQ(controls_[c].integer, 0xFFFFFFF0u);
  EXPECT_EQ(controls_[c].marks, 1u);
  // Flag of a control, and of a name without one.
  EXPECT_EQ(V(u_, unit_op::kGetControlFlag, {Text("pitch"), Status()}), 5u);
  EXPECT_EQ(V(u_, unit_op::kGetControlFlag, {Text("nothing"), Status()}), 1u);
  // A control whose definition does not come from the description keeps its source flag.
  controls_[c].second_test = 1;
  controls_[c].source_flag = 7;
  SetControl("pitch", 1.0);
  EXPECT_EQ(controls_[c].source_flag, 7u);
  // Out of memory for a control.
  desc_names_.insert("roll");
  fail_controls_ = true;
  SetControl("roll", 1.0);
  EXPECT_EQ(St(), -1);
}

TEST_F(ControlsTest, ValuesMultiplyInModeZeroAndAddOtherwise) {
  V(u_, unit_op::kAttachRecord, {Text("wind"), 0, Status()});
  bank_value_ = 2.0f;
  desc_value_ = 3.0f;
  readings_.clear();
  EXPECT_EQ(Value("speed", 0), 6.0f);
  EXPECT_EQ(St(), 0);
  ASSERT_EQ(readings_.size(), 2u);
  EXPECT_EQ(readings_[0], (std::pair<std::string, uint32_t>{"bank", 0}));  // the bank first
  EXPECT_EQ(readings_[1], (std::pair<std::string, uint32_t>{"description", 0}));
  readings_.clear();
  EXPECT_EQ(Value("speed", 2), 5.0f);
  EXPECT_EQ(readings_[0].second, 2u);  // the mode is passed on
  bank_value_ = 1e30f;
  desc_value_ = 1e30f;
  EXPECT_TRUE(std::isinf(Value("speed", 0)));  // the product is a single
  // Neither provider knows the name: 0.0 with a level-1 notice.
  ClearNotices();
  EXPECT_EQ(Value("nobody", 0), 0.0f);
  EXPECT_EQ(St(), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, bm::units_text::kMsgValueUnknown);
  // Without a source: 0.0.
  V(u_, unit_op::kReleaseSource, {Status()});
  EXPECT_EQ(Value("speed", 0), 0.0f);
}

TEST_F(ControlsTest, Sweeps) {
  desc_names_ = {"a", "b", "c", "d"};
  for (const char* n : {"a", "b", "c", "d"}) SetControl(n, 1.0);
  auto controls = LiveControls(u_);  // d, c, b, a
  ASSERT_EQ(controls.size(), 4u);
  const uint32_t d = controls[0], c = controls[1], b = controls[2], a = controls[3];
  controls_[a].first_test = 1;
  controls_[b].second_test = 1;
  Call(bm::kSndBUnitSweepControls, {u_, 7});
  EXPECT_EQ(LiveControls(u_).size(), 4u);
  Call(bm::kSndBUnitSweepControls, {u_, 3});
  for (uint32_t k : {a, b, c, d}) EXPECT_EQ(controls_[k].source_flag, 0u);
  Call(bm::kSndBUnitSweepControls, {u_, 1});  // both tests 0: c and d go
  EXPECT_EQ(LiveControls(u_), (std::vector<uint32_t>{b, a}));
  EXPECT_TRUE(controls_[c].destroyed && controls_[d].destroyed);
  controls_[a].source_flag = 1;
  Call(bm::kSndBUnitSweepControls, {u_, 0});  // first test 0: b goes; a keeps, its source flag 0
  EXPECT_EQ(LiveControls(u_), (std::vector<uint32_t>{a}));
  EXPECT_EQ(controls_[a].source_flag, 0u);
  Call(bm::kSndBUnitSweepControls, {u_, 2});
  EXPECT_TRUE(LiveControls(u_).empty());
  EXPECT_EQ(V(u_, unit_op::kControlCount, {Status()}), 0u);
}

TEST_F(ControlsTest, AttachAndDetachWithUseCounts) {
  const uint32_t bank = BankOf(u_);
  V(u_, unit_op::kAttachRecord, {Text("wind"), 0, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(o_ + kUnitUses), 1u);
  EXPECT_EQ(banks_[bank].slots.at(0).second, o_);
  V(u_, unit_op::kDetachSlot, {0, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(o_ + kUnitUses), 0u);
  EXPECT_TRUE(banks_[bank].slots.empty());
  // The element's control is known to neither provider any more: it goes.
  EXPECT_TRUE(LiveControls(u_).empty());

  // A control the description knows stays, with its source flag set.
  desc_names_ = {"thick"};
  V(u_, unit_op::kAttachRecord, {Text("fog"), 4, Status()});
  const uint32_t c = LiveControls(u_).at(0);
  controls_[c].source_flag = 0;
  V(u_, unit_op::kDetachSlot, {4, Status()});
  EXPECT_EQ(LiveControls(u_), (std::vector<uint32_t>{c}));
  EXPECT_EQ(controls_[c].source_flag, 1u);
  EXPECT_EQ(controls_[c].bank_index, 0);

  // The bank refuses a second element in a taken slot and slot 8; slot 9 is refused before anything.
  V(u_, unit_op::kAttachRecord, {Text("wind"), 2, Status()});
  V(u_, unit_op::kAttachRecord, {Text("rain"), 2, Status()});
  EXPECT_EQ(St(), -1);
  V(u_, unit_op::kAttachRecord, {Text("rain"), 8, Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(L(o_ + kUnitUses), 1u);
  const auto lookups = lookups_.size();
  ClearNotices();
  V(u_, unit_op::kAttachRecord, {Text("rain"), 9, Status()});
  EXPECT_EQ(St(), -1);
  EXPECT_EQ(notices().at(0).message, bm::units_text::kMsgSlotRange);
  EXPECT_EQ(lookups_.size(), lookups);
  // Unknown element, and the form with a given data object.
  V(u_, unit_op::kAttachRecord, {Text("hail"), 3, Status()});
  EXPECT_EQ(St(), -1);
  V(u_, unit_op::kAttachRecordFrom, {Text("rain"), 3, 0, Status()});
  EXPECT_EQ(St(), -1);
  V(u_, unit_op::kAttachRecordFrom, {Text("rain"), 3, o_, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(o_ + kUnitUses), 2u);
}

TEST_F(ControlsTest, DetachOfAnEmptyOrMissingSlotChangesNoCount) {
  V(u_, unit_op::kAttachRecord, {Text("wind"), 1, Status()});
  ASSERT_EQ(L(o_ + kUnitUses), 1u);
  for (uint32_t slot : {0u, 7u, 8u, 9u}) {
    ClearNotices();
    V(u_, unit_op::kDetachSlot, {slot, Status()});
    EXPECT_EQ(St(), -1) << slot;
    EXPECT_EQ(notices().size(), 1u) << slot;
  }
  EXPECT_EQ(L(o_ + kUnitUses), 1u);
  EXPECT_EQ(reads_past_bank_, 0u);  // slot 8 never reads past the bank's eight slots
  EXPECT_EQ(banks_[BankOf(u_)].slots.size(), 1u);
}

TEST_F(ControlsTest, AttachWithoutItemsOrWithANullItem) {
  const uint32_t m = NewManager();
  const uint32_t u = NewUnit(m);
  V(u, unit_op::kAttachRecord, {Text("wind"), 0, Status()});
  EXPECT_EQ(St(), -1);
  // A null item ends the search quietly.
  V(m, manager_op::kAddItem, {0, Status()});
  ClearNotices();
  V(u, unit_op::kAttachRecord, {Text("wind"), 0, Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_TRUE(notices().empty());
}

}  // namespace
}  // namespace game::audio_b_modules::units
