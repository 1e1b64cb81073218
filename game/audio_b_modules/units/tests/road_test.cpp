// The game's road through the manager and its units over recording fakes: a manager of 16 items,
// twenty units, a registered data object, select, level, play, the per-frame update until the fake
// playback has ended, stop, release and shutdown; and the same road over the real system object and
// a data object loaded from a python-written bank.
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class RoadTest : public UnitsTest {};

TEST_F(RoadTest, SelectPlayUpdateUntilEndedThenShutDown) {
  const uint32_t error = Alloc(4), result = Alloc(4);
  const uint32_t m = G(bm::kSndBCreateManager2, {allocator(), system_, name_, 16, error});
  ASSERT_NE(m, 0u);
  ASSERT_EQ(L(error), 0u);
  std::vector<uint32_t> units;
  for (int i = 0; i < 20; ++i) {
    units.push_back(G(bm::kSndBCreateUnit2, {m, error}));
    ASSERT_NE(units.back(), 0u);
    ASSERT_EQ(L(error), 0u);
  }
  const uint32_t bank = NewDataObject({{"engine", 3, "engine set"}, {"horn", 4, "horn set"}});
  V(m, manager_op::kAddItem, {bank, result});
  ASSERT_EQ(L(result), 0u);

  const uint32_t u = units[7];
  V(u, unit_op::kSelectByName, {Text("horn"), result});
  ASSERT_EQ(L(result), 0u);
  ctx.f1 = 0.8 * 0.5;  // the record's level times the master level
  Call(L(L(u) + 4 * unit_op::kSetLevel), {u, 0, result});

  // The fake playback: the description's start makes one instance (kind 1); the service moves it to
  // kind 2 on the first processing and ends it (kind 0) on the third.
  int processed = 0;
  FakeAt(Fn(50)).Does([&](PPCContext&, uint8_t*) {
    events_.push_back("description start");
    Move(u, 0, 1);
  });
  on_process_ = [&] {
    ++processed;
    if (processed == 1) Move(u, 1, 2);
    if (processed == 3) Move(u, 2, 0);
  };
  FakeAt(bp::kSndBPlaybackStartResults).Does([this](PPCContext&, uint8_t*) { events_.push_back("start results"); });
  events_.clear();
  V(u, unit_op::kPlay, {result});
  ASSERT_EQ(L(result), 0u);
  EXPECT_EQ(events_, (std::vector<std::string>{"description start", "start results"}));
  EXPECT_EQ(State(u), 1);

  std::vector<int32_t> states;
  for (int frame = 0; frame < 10 && V(u, unit_op::kGetState, {result}) != 3; ++frame) {
    Call(bm::kSndBUpdateAll2, {result});
    states.push_back(State(u));
  }
  EXPECT_EQ(states, (std::vector<int32_t>{2, 2, 3}));
  EXPECT_EQ(levels_.size(), 1u);
  EXPECT_FLOAT_EQ(levels_[0].second, 0.4f);

  V(u, unit_op::kStop, {1, error});
  EXPECT_EQ(State(u), 0);
  for (uint32_t unit : units) V(unit, unit_op::kRelease, {error});
  EXPECT_EQ(L(m + manager_layout::kUnits + 8), 1u);  // the own unit
  V(m, manager_op::kRemoveAllItems, {error});
  V(m, manager_op::kDestroy, {error});
  EXPECT_EQ(L(error), 0u);
  EXPECT_EQ(L(bm::kSndBUpdateList), 0u);
  ExpectNoLeaks();
}

TEST_F(RoadTest, TheGameEntryUpdatesEveryManager) {
  const uint32_t m1 = NewManager(), m2 = NewManager();
  const uint32_t u1 = NewUnit(m1), u2 = NewUnit(m2);
  S(u1 + unit_layout::kState, 2);
  S(u2 + unit_layout::kState, 1);
  const uint32_t result = Alloc(4);
  S(result, 9);
  events_.clear();
  Call(bm::kSndBUpdateAll2, {result});
  EXPECT_EQ(L(result), 0u);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "process"), 2);
  EXPECT_EQ(State(u1), 3);
  EXPECT_EQ(State(u2), 3);
}

// The road over the system object the game creates and a data object loaded from a bank the python
// writer made; the playback service, sources and slot banks stay the recording fakes.
class RealRoadTest : public UnitsTest {
 protected:
  void SetUp() override {
    real_system_ = real_data_ = true;
    UnitsTest::SetUp();
    Call(ba::kSndBBaseInit);  // the global lock the voices' heaps take
    // The renderer's processing driver would start two threads: a record of its size instead.
    FakeAt(bp::kSndBProcessDriverCreate).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::CallGuest(c, b, ba::kSndBNewMode1, {16, c.r3, 0, 4});
    });
    FakeAt(bp::kSndBProcessDriverDestroy).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 16}); });
    name_ = Text("sound");
  }
  void TearDown() override {
    Call(ba::kSndBBaseFinish);
    UnitsTest::TearDown();
  }
};

TEST_F(RealRoadTest, TheRoadOverTheGamesSystemObjectAndABankFromTheWriter) {
  using sound_b_processing::testing::Unhex;
  const uint32_t error = Alloc(4), result = Alloc(4);
  ctx.f1 = 48000.0;
  system_ = G(bm::kSndBCreateSystem, {allocator(), error, 0, 128});
  ASSERT_NE(system_, 0u);
  ASSERT_EQ(L(error), 0u);
  const uint32_t m = G(bm::kSndBCreateManager2, {allocator(), system_, name_, 16, error});
  ASSERT_NE(m, 0u);
  ASSERT_EQ(L(error), 0u);
  renderer_ = V(system_, 12);
  ASSERT_NE(renderer_, 0u);
  EXPECT_EQ(L(m + manager_layout::kRenderer), renderer_);
  std::vector<uint32_t> units;
  for (int i = 0; i < 20; ++i) {
    units.push_back(G(bm::kSndBCreateUnit2, {m, error}));
    ASSERT_NE(units.back(), 0u);
  }

  // A bank of every section but the elements (their curve controls are not the road's).
  const auto bank = sound_b_processing::testing::RunBankWriter(BANK_ORACLE, "sections-15");
  ASSERT_FALSE(bank.bytes.empty());
  const uint32_t object = LoadBank(bank, error);
  ASSERT_NE(object, 0u);
  V(m, manager_op::kAddItem, {object, result});
  ASSERT_EQ(L(result), 0u);
  // ENTRY row name id parameter-set text2 flags: the unit's source is made from the entry's
  // parameter set, owned by the data object; a second unit selects an entry by its id.
  const auto entries = bank.All("ENTRY");
  ASSERT_GT(entries.size(), 6u);
  const uint32_t u = units[7], w = units[8];
  V(u, unit_op::kSelectByName, {Text(Unhex(entries[5][1])), result});
  ASSERT_EQ(L(result), 0u);
  const uint32_t source = L(u + unit_layout::kSource);
  ASSERT_NE(source, 0u);
  EXPECT_EQ(Str(L(source + source_op::kNameText)), Unhex(entries[5][3]));
  EXPECT_EQ(sources_[source].owner, object);
  V(w, unit_op::kSelectById, {std::stoul(entries[6][2]), result});
  ASSERT_EQ(L(result), 0u);
  EXPECT_EQ(Str(L(L(w + unit_layout::kSource) + source_op::kNameText)), Unhex(entries[6][3]));
  ClearNotices();
  V(w, unit_op::kSelectByName, {Text("no such entry"), result});
  EXPECT_EQ(I(result), -1);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{bm::units_text::kMsgNameMissing});
  ClearNotices();

  ctx.f1 = 0.5;
  Call(L(L(u) + 4 * unit_op::kSetLevel), {u, 0, result});
  int processed = 0;
  FakeAt(Fn(50)).Does([&](PPCContext&, uint8_t*) { Move(u, 0, 1); });
  on_process_ = [&] {
    ++processed;
    if (processed == 1) Move(u, 1, 2);
    if (processed == 3) Move(u, 2, 0);
  };
  V(u, unit_op::kPlay, {result});
  ASSERT_EQ(L(result), 0u);
  EXPECT_EQ(State(u), 1);
  std::vector<int32_t> states;
  for (int frame = 0; frame < 10 && V(u, unit_op::kGetState, {result}) != 3; ++frame) {
    Call(bm::kSndBUpdateAll2, {result});
    states.push_back(State(u));
  }
  EXPECT_EQ(states, (std::vector<int32_t>{2, 2, 3}));
  ASSERT_EQ(levels_.size(), 1u);
  EXPECT_FLOAT_EQ(levels_[0].second, 0.5f);

  V(u, unit_op::kStop, {1, error});
  for (uint32_t unit : units) V(unit, unit_op::kRelease, {error});
  V(m, manager_op::kRemoveAllItems, {error});
  V(m, manager_op::kDestroy, {error});
  EXPECT_EQ(L(error), 0u);
  V(object, data_object_op::kDestroy, {error});
  V(system_, 0, {error});
  EXPECT_EQ(L(error), 0u);
  EXPECT_EQ(L(bm::kSndBUpdateList), 0u);
  for (const auto& n : notices()) ADD_FAILURE() << std::hex << n.message << " " << (n.words.empty() ? 0 : n.words[0]);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::audio_b_modules::units
