// The game's road through the manager and its units over recording fakes: a manager of 16 items,
// twenty units, a registered data object, select, level, play, the per-frame update until the fake
// playback has ended, stop, release and shutdown.
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class RoadTest : public UnitsTest {};

TEST_F(RoadTest, SelectPlayUpdateUntilEndedThenShutDown) {
  const uint32_t error = Alloc(4), result = Alloc(4);
  const uint32_t m = G(ma::kSndBCreateManager2, {allocator(), system_, name_, 16, error});
  ASSERT_NE(m, 0u);
  ASSERT_EQ(L(error), 0u);
  std::vector<uint32_t> units;
  for (int i = 0; i < 20; ++i) {
    units.push_back(G(ma::kSndBCreateUnit2, {m, error}));
    ASSERT_NE(units.back(), 0u);
    ASSERT_EQ(L(error), 0u);
  }
  const uint32_t bank = NewDataObject({{"engine", 3, "engine set"}, {"horn", 4, "horn set"}});
  V(m, mo::kAddItem, {bank, result});
  ASSERT_EQ(L(result), 0u);

  const uint32_t u = units[7];
  V(u, uo::kSelectByName, {Text("horn"), result});
  ASSERT_EQ(L(result), 0u);
  ctx.f1 = 0.8 * 0.5;  // the record's level times the master level
  Call(L(L(u) + 4 * uo::kSetLevel), {u, 0, result});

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
  FakeAt(pa::kSndBPlaybackStartResults).Does([this](PPCContext&, uint8_t*) { events_.push_back("start results"); });
  events_.clear();
  V(u, uo::kPlay, {result});
  ASSERT_EQ(L(result), 0u);
  EXPECT_EQ(events_, (std::vector<std::string>{"description start", "start results"}));
  EXPECT_EQ(State(u), 1);

  std::vector<int32_t> states;
  for (int frame = 0; frame < 10 && V(u, uo::kGetState, {result}) != 3; ++frame) {
    Call(ma::kSndBUpdateAll2, {result});
    states.push_back(State(u));
  }
  EXPECT_EQ(states, (std::vector<int32_t>{2, 2, 3}));
  EXPECT_EQ(levels_.size(), 1u);
  EXPECT_FLOAT_EQ(levels_[0].second, 0.4f);

  V(u, uo::kStop, {1, error});
  EXPECT_EQ(State(u), 0);
  for (uint32_t unit : units) V(unit, uo::kRelease, {error});
  EXPECT_EQ(L(m + ml::kUnits + 8), 1u);  // the own unit
  V(m, mo::kRemoveAllItems, {error});
  V(m, mo::kDestroy, {error});
  EXPECT_EQ(L(error), 0u);
  EXPECT_EQ(L(ma::kSndBUpdateList), 0u);
  ExpectNoLeaks();
}

TEST_F(RoadTest, TheGameEntryUpdatesEveryManager) {
  const uint32_t m1 = NewManager(), m2 = NewManager();
  const uint32_t u1 = NewUnit(m1), u2 = NewUnit(m2);
  S(u1 + ul::kState, 2);
  S(u2 + ul::kState, 1);
  const uint32_t result = Alloc(4);
  S(result, 9);
  events_.clear();
  Call(ma::kSndBUpdateAll2, {result});
  EXPECT_EQ(L(result), 0u);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "process"), 2);
  EXPECT_EQ(State(u1), 3);
  EXPECT_EQ(State(u2), 3);
}

}  // namespace
}  // namespace game::audio_b_modules::units
