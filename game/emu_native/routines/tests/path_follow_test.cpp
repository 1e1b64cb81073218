// The path following step against its host model on random scenes (lane and node-line mode, one
// and several slots, moving and stationary entries), and its worked numbers: step counts, the
// multi-slot node distance, the lane countdown's last steps and the node past the last.
#include "native_model.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kReference = 0x520400;
constexpr uint32_t kNext = 0x520800;
constexpr uint32_t kNodes = 0x530000;
constexpr uint32_t kRouteNodes = 0x560000;
constexpr uint32_t kBlendTable = 0x283BC50;

struct SceneOptions {
  uint32_t slots = 1;
  bool lane = true;
  bool moving = true;
  uint32_t nodes = 8;
};

Model FollowScene(std::mt19937& rng, const SceneOptions& o) {
  Model m;
  for (uint32_t e : {kEntry, kReference, kNext}) {
    for (uint32_t a = 0; a < 0x300; a += 4) m.mem.Write(e + a, 4, rng());
    for (uint32_t a : {0x1Cu, 0x20u, 0x24u}) m.mem.WriteFloat(e + a, RandomFloat(rng, -50.0f, 50.0f));
    m.mem.Write(e + 0x142, 2, rng() % 0x701);
    m.mem.Write(e + 0x18, 4, 60 + rng() % 300);
  }
  m.mem.Write(kEntry + 0x8C, 4, kNext);
  m.mem.Write(kEntry + 0x248, 4, 0);
  m.mem.Write(kEntry + 0x12C, 2, rng() % 4);
  m.mem.Write(kEntry + 0x130, 2, o.nodes);
  m.mem.Write(kEntry + 0x134, 4, kNodes);
  m.mem.Write(kEntry + 0x138, 2, 28 * (rng() % o.nodes));
  m.mem.Write(kEntry + 0x13A, 2, 28 * (rng() % o.nodes));
  m.mem.Write(kEntry + 0x146, 2, uint32_t(int32_t(rng() % 6) - 2) + (rng() % 2 ? 0 : 224));
  m.mem.Write(kEntry + 0x148, 2, uint32_t(int32_t(rng() % 33) - 16));
  m.mem.Write(kEntry + 0x211, 1, o.lane ? (rng() % 2 ? 0 : 0xFF) : 1);
  m.mem.Write(kEntry + 0x13C, 2, rng() & ~0x400u);
  m.mem.Write(kEntry + 0x1BC, 2, rng() % 2 ? 0 : rng());
  m.mem.WriteFloat(kEntry + 0x240, RandomFloat(rng, 0.0f, 2.0f));
  m.mem.Write(kEntry + 0x244, 4, rng() % 3 ? rng() : m.mem.Read(kEntry + 0x240, 4));
  m.mem.Write(kEntry + 0x34, 4, o.moving ? F(RandomFloat(rng, 0.5f, 8.0f)) : 0);
  m.mem.Write(kReference, 4, o.lane ? rng() & ~0x10000000u : rng() | 0x10000000u);
  m.mem.Write(0x501220, 4, kReference);
  for (uint32_t i = 0; i <= o.nodes; ++i) {
    const uint32_t node = kNodes + 28 * i;
    for (uint32_t a = 0; a < 28; a += 4) m.mem.Write(node + a, 4, rng());
    for (uint32_t a : {0u, 4u, 8u}) m.mem.WriteFloat(node + a, RandomFloat(rng, -60.0f, 60.0f));
  }
  m.mem.Write(0x501448, 4, kRouteNodes);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t x = kRouteNodes + 164 * i;
    for (uint32_t a = 0; a < 164; a += 4) m.mem.Write(x + a, 4, rng());
    m.mem.Write(x, 1, rng() % 4);
    m.mem.Write(x + 1, 1, 4 + rng() % 4);
  }
  for (uint32_t i = 0; i < 256; ++i) m.mem.WriteFloat(0x283DE60 + 4 * i, float(i) / 256.0f);
  m.mem.Write(0x14274, 4, rng());
  for (uint32_t i = 0; i < 16; ++i) m.mem.Write(0x231FE4 + 2 * i, 2, (rng() % 20) | ((20 + rng() % 40) << 8));
  for (uint32_t i = 0; i < 512; i += 4) m.mem.Write(0x231FB2 - 256 + i, 4, rng());
  m.mem.WriteFloat(0x283BC40, RandomFloat(rng, -0.2f, 0.2f));
  for (uint32_t i = 0; i < 128; ++i) m.mem.Write(kBlendTable + 4 * i, 4, rng());
  m.mem.Write(0x283BE50, 4, 2 * 63 * 4);
  m.wram[0x14F7] = uint8_t(rng() % 16);
  m.wram[0x14E0] = uint8_t(rng() % 2 ? 3 : 250);
  m.wram[0x40027] = uint8_t(o.slots);
  m.wram[0x40028] = uint8_t(rng() % 3);
  m.wram[0x40002] = uint8_t(rng() % 3);
  m.r[29] = kEntry;
  m.copro.Fix(3, {F(RandomFloat(rng, 0.0f, 40.0f))});
  m.copro.Fix(67, {F(RandomFloat(rng, 0.0f, 30.0f))});
  return m;
}

class PathFollowTest : public NativeTest {
 protected:
  void Step(Model& m, uint32_t flag = 0) {
    Load(m);
    Run(addr::kPathFollowStep, flag);
    ModelPathFollowStep(m, flag);
    ExpectSameAs(m);
  }
  // The parameters of the first command numbered `command` of the last run.
  std::vector<uint32_t> ParamsOf(uint32_t command) {
    for (const auto& c : Commands()) {
      if (c.command == command) return c.parameters;
    }
    return {};
  }
};

TEST_F(PathFollowTest, MatchesTheModelOnRandomScenes) {
  std::mt19937 rng(132);
  for (uint32_t round = 0; round < 240; ++round) {
    SCOPED_TRACE(round);
    SceneOptions o;
    o.slots = round % 4;
    o.lane = round % 3 != 0;
    o.moving = round % 7 != 0;
    o.nodes = 1 + rng() % 12;
    Model m = FollowScene(rng, o);
    Step(m, round % 2);
    EXPECT_EQ(Reg(30), 0u);
    for (const auto& c : Commands()) EXPECT_TRUE(c.marker_held) << c.command;
  }
}

TEST_F(PathFollowTest, StepCounts) {
  struct Case {
    float steps;
    bool moving;
    float s;  // the float the height blend takes
  };
  const Case cases[] = {{4.7f, true, 4.0f}, {5.2f, true, 5.2f}, {2.0f, true, 4.0f}, {9.0f, false, 32767.0f}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    SceneOptions o;
    o.lane = false;
    o.moving = c.moving;
    Model m = FollowScene(rng, o);
    m.mem.Write(kEntry + 0x1BC, 2, 0);
    m.copro.Fix(3, {F(c.steps)});
    Step(m);
    EXPECT_EQ(ParamsOf(41), std::vector<uint32_t>{F(c.s)});
  }
}

// With m = 10 nodes the offset difference becomes the shorter way round: +6 nodes is -4, -5 is
// +5; the table index is 16 q clamped to -63..63.
TEST_F(PathFollowTest, MultiSlotNodeDistance) {
  struct Case {
    int32_t apart;
    int32_t index;
  };
  const Case cases[] = {{6, -63}, {-5, 63}, {5, 63}, {-6, 63}, {2, 32}, {-1, -16}, {0, 0}};
  std::mt19937 rng(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart);
    SceneOptions o;
    o.slots = 2;
    o.nodes = 10;
    Model m = FollowScene(rng, o);
    m.wram[0x40028] = 1;
    m.wram[0x40002] = 2;
    m.mem.Write(kEntry + 0x138, 2, 28 * 2);
    m.mem.Write(kEntry + 0x13A, 2, uint32_t(28 * (2 + c.apart)));
    m.copro.Fix(15, {0});  // no node passed
    m.mem.Write(kNodes + 28 * 2 + 0x12, 2, 0);
    Step(m);
    EXPECT_EQ(ParamsOf(2), (std::vector<uint32_t>{0x42000000, m.mem.Read(kBlendTable + 4 * (63 + c.index), 4)}));
  }
}

TEST_F(PathFollowTest, LaneCountdownRunsOutIntoNodeLineMode) {
  std::mt19937 rng(7);
  SceneOptions o;
  Model m = FollowScene(rng, o);
  m.mem.Write(kReference + 4, 1, m.mem.Read(kEntry + 4, 1));  // the choice changes nothing
  // Countdown 1: still a lane step, leaves 0.
  m.mem.Write(kEntry + 0x146, 2, 1);
  Step(m);
  EXPECT_EQ(mem().Read(kEntry + 0x146, 2), 0u);
  EXPECT_EQ(ParamsOf(39).size(), 1u);  // the lateral move's chain ran
  EXPECT_EQ(Commands()[1].command, 36u);
  // Countdown 0: writes -1 and falls back to the node's own lateral position and no velocity.
  Step(m);
  EXPECT_EQ(mem().Read(kEntry + 0x146, 2), 0xFFFFu);
  const uint32_t next = Reg(16);
  EXPECT_EQ(mem().Read(kEntry + 0x142, 2), mem().Read(next + 0x18, 2));
  EXPECT_EQ(mem().Read(kEntry + 0x148, 2), 0u);
  EXPECT_EQ(Reg(17), mem().Read(next, 4));
}

TEST_F(PathFollowTest, NextNodeOfTheLastIsTheRecordPastTheArray) {
  std::mt19937 rng(8);
  SceneOptions o;
  o.lane = false;
  o.nodes = 5;
  Model m = FollowScene(rng, o);
  m.mem.Write(kEntry + 0x138, 2, 28 * 4);
  m.copro.Fix(15, {0});
  m.mem.Write(kNodes + 28 * 4 + 0x12, 2, 0);
  Step(m);
  EXPECT_EQ(Reg(16), kNodes + 28 * 5);
  EXPECT_EQ(Reg(18), mem().Read(kNodes + 28 * 5 + 8, 4));
}

// One slot with the blended value at its target picks a new target and leaves the value; the next
// call moves it by at most the limit.
TEST_F(PathFollowTest, OneSlotBlendPicksThenMoves) {
  std::mt19937 rng(9);
  SceneOptions o;
  Model m = FollowScene(rng, o);
  m.mem.WriteFloat(kEntry + 0x240, 1.0f);
  m.mem.WriteFloat(kEntry + 0x244, 1.0f);
  m.mem.WriteFloat(0x283BC40, 0.125f);
  m.mem.WriteFloat(kBlendTable + 4 * 63, 3.0f);
  m.mem.Write(kBlendTable + 4 * 63 - 4, 4, F(-3.0f));
  for (uint32_t i = 0; i < 128; ++i) m.mem.WriteFloat(kBlendTable + 4 * i, float(int32_t(i) - 63));
  Step(m);
  EXPECT_EQ(mem().Read(kEntry + 0x244, 4), F(1.0f));
  const float target = mem().ReadFloat(kEntry + 0x240);
  EXPECT_NE(target, 1.0f);
  m.mem.CopyFrom(mem());
  Step(m);
  EXPECT_EQ(mem().ReadFloat(kEntry + 0x244), target > 1.0f ? 1.125f : 0.875f);
}

}  // namespace
}  // namespace game::emu_native::testing
