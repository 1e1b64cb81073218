// The animated pieces frame by frame: the gauge, the state sprite and both selector figures over a
// slot layer whose objects report finished k frames after their last pair change.
#include <map>
#include <utility>
#include <vector>

#include "hud_fixture.h"

namespace game::resources {
namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class SequencesTest : public testing::HudTest {
 protected:
  struct Object {
    int32_t first = -1, second = -1;
    uint32_t age = 0;
  };

  void SetUp() override {
    HudTest::SetUp();
    FakeAt(addr::kSpriteSlotShow).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t slot = uint32_t(c.r3);
      if (!objects_.count(slot)) objects_[slot] = Object{};
      ++created_[slot];
    });
    FakeAt(addr::kSpriteSlotReset).Does([this](PPCContext& c, uint8_t*) { objects_.erase(uint32_t(c.r3)); });
    FakeAt(addr::kSpriteSlotSetPair).Does([this](PPCContext& c, uint8_t*) {
      auto it = objects_.find(uint32_t(c.r3));
      if (it == objects_.end()) return;
      const int32_t a = int32_t(uint32_t(c.r4)), b = int32_t(uint32_t(c.r5));
      if (it->second.first == a && it->second.second == b) return;
      it->second = Object{a, b, 0};
    });
    FakeAt(addr::kSpriteSlotGetPairFirst).Does([this](PPCContext& c, uint8_t*) {
      auto it = objects_.find(uint32_t(c.r3));
      c.r3 = uint32_t(it == objects_.end() ? -1 : it->second.first);
    });
    FakeAt(addr::kSpriteSlotIsFinished).Does([this](PPCContext& c, uint8_t*) {
      auto it = objects_.find(uint32_t(c.r3));
      c.r3 = it == objects_.end() || it->second.age >= k_ ? 1 : 0;
    });
    FakeAt(addr::kSpriteSlotGetId).Does([this](PPCContext& c, uint8_t*) { c.r3 = objects_.count(uint32_t(c.r3)) ? 1 : 0; });
    FakeAt(addr::kSpriteSlotSetFlagByte).Returns(0);
  }

  // One frame: the handler runs, then every object ages by a frame. The slot's pair afterwards.
  std::pair<int32_t, int32_t> Frame(uint32_t handler, uint32_t slot) {
    Hook(handler);
    for (auto& [s, o] : objects_) ++o.age;
    auto it = objects_.find(slot);
    return it == objects_.end() ? std::pair{-1, -1} : std::pair{it->second.first, it->second.second};
  }
  void Place(uint32_t slot, int32_t a, int32_t b) { objects_[slot] = Object{a, b, 0}; }

  uint32_t k_ = 2;
  std::map<uint32_t, Object> objects_;
  std::map<uint32_t, uint32_t> created_;
};

TEST_F(SequencesTest, GaugeRestartsEachStepAndChainsOnceFinished) {
  SetFlag32(hook_flags::kGaugeLastStep, 0xFFFFFFFF);
  Pairs seen;
  for (uint32_t step : {0u, 0u, 0u, 1u, 1u, 1u}) {
    PutEmulated(0x50139C, step, 4);
    seen.push_back(Frame(addr::kHookGaugeUpdate, 219));
  }
  // The first step after "nothing shown" runs the down table; a finished object moves on to the
  // pair that leads into the next step.
  EXPECT_EQ(seen, (Pairs{{352, 417}, {352, 417}, {416, 355}, {355, 420}, {355, 420}, {420, 357}}));
  EXPECT_EQ(Flag32(hook_flags::kGaugeLastStep), 1u);
}

TEST_F(SequencesTest, GaugeWaitsForTheHeldAnimation) {
  Place(219, 22, 21);  // as the position display leaves it
  SetFlag32(hook_flags::kGaugeLastStep, 0xFFFFFFFF);
  PutEmulated(0x50139C, 3, 4);
  Pairs seen;
  for (int f = 0; f < 4; ++f) seen.push_back(Frame(addr::kHookGaugeUpdate, 219));
  EXPECT_EQ(seen, (Pairs{{22, 21}, {22, 21}, {424, 363}, {424, 363}}));
  EXPECT_EQ(Flag32(hook_flags::kGaugeLastStep), 3u);
  EXPECT_EQ(created_[219], 1u);  // one restart, with its object flags 0x10000
}

TEST_F(SequencesTest, StateSpriteTransitionsThenSettles) {
  SetReg(6, 0x600000);
  Pairs seen;
  for (const auto& [a, b] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 3}}) {
    PutEmulated(0x600000 + 332, a, 4);
    PutEmulated(0x600000 + 336, b, 4);
    seen.push_back(Frame(addr::kHookStateSpriteUpdate, 169));
    EXPECT_EQ(Reg(11), b);
  }
  EXPECT_EQ(seen, (Pairs{{252, 251}, {137, 136}, {137, 136}, {254, 253}, {254, 253}, {147, 146}}));
}

TEST_F(SequencesTest, SelectorFigureMovesBetweenChoices) {
  k_ = 3;
  for (uint32_t s : {67u, 68u}) Place(s, 119, 475);
  for (uint32_t s = 85; s <= 90; ++s) Place(s, 20, 532);
  std::vector<int32_t> figure, twin;
  for (uint32_t c : {1u, 1u, 1u, 1u, 1u, 2u, 2u, 2u, 2u, 0u}) {
    PutEmulated(0x501468, c, 2);
    figure.push_back(Frame(addr::kHookSelectorAnimateEntry, 68).first);
    twin.push_back(objects_[67].first);
  }
  EXPECT_EQ(figure, (std::vector<int32_t>{476, 476, 476, 477, 477, 478, 478, 478, 479, 482}));
  EXPECT_EQ(twin, figure);
  // The chosen pair is lit, the others dimmed.
  EXPECT_EQ(std::pair(objects_[85].first, objects_[85].second), std::pair(539, 430));
  EXPECT_EQ(std::pair(objects_[89].first, objects_[89].second), std::pair(539, 539));
}

TEST_F(SequencesTest, SubSelectorFigureMovesBetweenChoices) {
  Place(78, 119, 762);
  std::vector<int32_t> figure;
  for (uint32_t c : {0u, 0u, 0u, 0u, 1u, 1u, 1u, 0u}) {
    PutEmulated(0x501464, c, 1);
    figure.push_back(Frame(addr::kHookSubSelectorAnimateEntry, 78).first);
  }
  EXPECT_EQ(figure, (std::vector<int32_t>{119, 119, 762, 762, 763, 763, 764, 765}));
}

}  // namespace
}  // namespace game::resources
