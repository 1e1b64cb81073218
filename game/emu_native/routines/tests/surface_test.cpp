// The surface grid cell, probe and probe-around, the settling's corner points and the surface
// settling against their host models, with a coprocessor double that answers the probe's result
// block, and the worked cells, hits, misses, tolerances and easings.
#include "game/cpu/addresses.h"
#include "native_model.h"
#include "native_test_support.h"

using game::coprocessor::testing::HashAnswer;

namespace game::emu_native::testing {
namespace {

constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kCells = 0x580000;
constexpr uint32_t kAttributes = 0x590000;
constexpr float kK1 = 1.0f;
constexpr float kK2 = 24.0f;

class SurfaceTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    FakeAt(machine::addr::kCoproBusParameter).Does([this](PPCContext& c, uint8_t*) {
      copro().Parameter(uint32_t(c.r3), Reg(30));
      const auto& last = copro().log().back();
      if (last.command == 54 && last.parameters.size() == 5) AnswerSurfaceProbe(mem(), last.parameters);
    });
    FakeAt(machine::addr::kBusRead32).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t a = uint32_t(c.r4);
      rex::Store32(b, uint32_t(c.r3), mem().Read(a, 4));
      status_reads_ += a == 0x91FFF0;
    });
  }
  uint32_t status_reads_ = 0;
  void LoadWithConstants(Model& m) {
    Load(m);
    rex::StoreF32(base(), addr::kSurfaceTolerance, kK1);
    rex::StoreF32(base(), addr::kSurfaceOffset, kK2);
  }
};

// A surface: cell entries 0-63, each answering a height near 0 (or nothing) and an index whose
// attribute byte gives a type.
Model SurfaceScene(std::mt19937& rng) {
  Model m;
  m.mem.Write(0x501428, 4, kCells);
  m.mem.Write(0x50142C, 4, kAttributes);
  for (uint32_t c = 0; c < 128 * 128; ++c) m.mem.Write(kCells + 2 * c, 2, rng() % 64);
  for (uint32_t i = 0; i < 64; ++i) {
    m.mem.Write(kAttributes + i, 1, rng() % 3 == 0 ? 0x31 : rng());
    m.mem.Write(kProbeAnswers + 8 * i, 4, rng() % 6 == 0 ? 0 : F(RandomFloat(rng, -3.0f, 3.0f)));
    m.mem.Write(kProbeAnswers + 8 * i + 4, 4, rng() % 64);
  }
  m.rounding_bias = 0.5f;
  return m;
}

void PlaceProbe(Model& m, std::mt19937& rng) {
  m.r[16] = F(RandomFloat(rng, 800.0f, 3300.0f));
  m.r[17] = F(RandomFloat(rng, -3.0f, 3.0f));
  m.r[18] = F(RandomFloat(rng, 800.0f, 3300.0f));
  m.r[19] = rng();
  m.r[20] = rng();
}

TEST_F(SurfaceTest, ProbeAroundMatchesTheModel) {
  std::mt19937 rng(142);
  for (uint32_t round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    Model m = SurfaceScene(rng);
    PlaceProbe(m, rng);
    LoadWithConstants(m);
    Run(addr::kSurfaceProbeAround, round % 2);
    ModelSurfaceProbeAround(m, round % 2, kK1, kK2);
    ExpectSameAs(m);
    EXPECT_EQ(Reg(30), 0u);
  }
}

TEST_F(SurfaceTest, GridCells) {
  struct Case {
    float x, z;
    uint32_t cell;
  };
  const Case cases[] = {
      {1024.0f, 1024.0f, 0},     {1039.4f, 1024.0f, 0},         {1040.0f, 1024.0f, 1},
      {1024.0f, 3071.0f, 127 * 128}, {1024.0f, 3072.0f, 0},     {1000.0f, 1024.0f, 126},
  };
  rex::StoreF32(base(), cpu::addr::kRoundingBias, 0.5f);
  SetRounding(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SetReg(21, F(c.x));
    SetReg(22, F(c.z));
    Run(addr::kSurfaceGridCell, 0);
    EXPECT_EQ(Reg(21), c.cell);
    EXPECT_EQ(Reg(22), c.cell & ~127u);
  }
}

// One probe of a cell with a chosen answer; the attribute type of index 9 is chosen too.
struct Probe {
  uint32_t value;
  uint32_t type;
};

class SurfaceProbeTest : public SurfaceTest {
 protected:
  Model Scene(std::initializer_list<Probe> answers, float y) {
    Model m;
    m.mem.Write(0x501428, 4, kCells);
    m.mem.Write(0x50142C, 4, kAttributes);
    // The four probe points of (1100, 1100) fall in cells with entries 0, 1, 2, 3.
    m.rounding_bias = 0.5f;
    const float points[4][2] = {{1100, 1100}, {1100, 1100 - kK2}, {1100 - kK2, 1100 + kK2}, {1100 + kK2, 1100 + kK2}};
    uint32_t e = 0;
    for (const Probe& p : answers) {
      const uint32_t col = ((uint32_t(int32_t(points[e][0])) - 1024) >> 4) & 127;
      const uint32_t row = ((uint32_t(int32_t(points[e][1])) - 1024) >> 4) & 127;
      m.mem.Write(kCells + 2 * (col + 128 * row), 2, e);
      m.mem.Write(kProbeAnswers + 8 * e, 4, p.value);
      m.mem.Write(kProbeAnswers + 8 * e + 4, 4, 10 + e);
      m.mem.Write(kAttributes + 10 + e, 1, 0xF0 | p.type);
      ++e;
    }
    m.r[16] = F(1100.0f);
    m.r[17] = F(y);
    m.r[18] = F(1100.0f);
    m.r[19] = 0xAAAA;
    m.r[20] = 0xBBBB;
    return m;
  }
  // Runs the probe around and returns how many probes it made.
  size_t Around(Model& m) {
    LoadWithConstants(m);
    Run(addr::kSurfaceProbeAround, 0);
    ModelSurfaceProbeAround(m, 0, kK1, kK2);
    ExpectSameAs(m);
    size_t probes = 0;
    for (const auto& c : Commands()) probes += c.command == 54;
    return probes;
  }
};

TEST_F(SurfaceProbeTest, HitsMissesAndTolerance) {
  // A type-1 hit within the tolerance: one probe, the index in registers 17 and 18.
  Model m = Scene({{F(0.5f), 1}}, 0.0f);
  EXPECT_EQ(Around(m), 1u);
  EXPECT_EQ(Reg(16), F(0.5f));
  EXPECT_EQ(Reg(17), 10u);
  EXPECT_EQ(Reg(18), 10u);
  EXPECT_EQ(Reg(19), 2u);
  // Another type keeps the caller's index A in register 17.
  m = Scene({{F(0.5f), 3}}, 0.0f);
  EXPECT_EQ(Around(m), 1u);
  EXPECT_EQ(Reg(17), 0xAAAAu);
  EXPECT_EQ(Reg(18), 10u);
  // A difference of exactly K1 is accepted; a type-0 hit never is, however close.
  m = Scene({{F(1.5f), 3}}, 0.5f);
  EXPECT_EQ(Around(m), 1u);
  m = Scene({{F(0.5f), 0}, {F(0.5f), 0}, {F(0.5f), 0}, {F(0.5f), 0}}, 0.5f);
  EXPECT_EQ(Around(m), 4u);
  // A height of +0.0 is a miss: -0.1, type word 1, both kept indexes back.
  m = Scene({{0, 3}, {0, 3}, {0, 3}, {0, 3}}, 0.0f);
  EXPECT_EQ(Around(m), 4u);
  EXPECT_EQ(Reg(16), 0xBDCCCCCDu);
  EXPECT_EQ(Reg(17), 0xAAAAu);
  EXPECT_EQ(Reg(18), 0xBBBBu);
  EXPECT_EQ(Reg(19), 1u);
  // Too far on the first points; the fourth stands whatever it is.
  m = Scene({{F(3.0f), 3}, {F(-3.0f), 3}, {F(0.25f), 2}, {F(9.0f), 4}}, 0.0f);
  EXPECT_EQ(Around(m), 3u);
  EXPECT_EQ(Reg(16), F(0.25f));
  m = Scene({{F(3.0f), 3}, {F(-3.0f), 3}, {F(5.0f), 2}, {F(9.0f), 4}}, 0.0f);
  EXPECT_EQ(Around(m), 4u);
  EXPECT_EQ(Reg(16), F(9.0f));
  EXPECT_EQ(Reg(19), 16u);
  // The probe points in order: (x, z), (x, z - K2), (x - K2, z + K2), (x + K2, z + K2).
  std::vector<std::pair<uint32_t, uint32_t>> points;
  for (const auto& c : Commands()) {
    if (c.command == 54) points.push_back({c.parameters[3], c.parameters[4]});
  }
  EXPECT_EQ(points, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {F(1100), F(1100)}, {F(1100), F(1076)}, {F(1076), F(1124)}, {F(1124), F(1124)}}));
}

// A coprocessor whose status word never clears: each probe gives up after a bounded number of
// reads, logs it and answers as a miss.
TEST_F(SurfaceProbeTest, StuckStatusEndsAsAMiss) {
  Model m = Scene({{F(0.5f), 1}}, 0.0f);
  m.mem.Write(kProbeStuck, 4, 1);
  status_reads_ = 0;
  EXPECT_EQ(Around(m), 4u);
  EXPECT_EQ(Reg(16), 0xBDCCCCCDu);
  EXPECT_EQ(Reg(19), 1u);
  EXPECT_EQ(Reg(17), 0xAAAAu);
  EXPECT_EQ(Reg(18), 0xBBBBu);
  EXPECT_EQ(status_reads_, 4u * 1000);
  EXPECT_TRUE(Logged("SurfaceProbe: the coprocessor left the probe status set; taken as no surface"));
}

// ---- The settling's corner points and the settling ----

Model SettleScene(std::mt19937& rng) {
  Model m = SurfaceScene(rng);
  for (uint32_t a = 0; a < 0x200; a += 4) m.mem.Write(kEntry + a, 4, rng());
  for (uint32_t i = 0; i < 12; ++i) m.mem.WriteFloat(0x231F20 + 4 * i, RandomFloat(rng, -3.0f, 3.0f));
  m.mem.WriteFloat(kEntry + 0x1C, RandomFloat(rng, 900.0f, 3200.0f));
  m.mem.WriteFloat(kEntry + 0x20, RandomFloat(rng, -3.0f, 3.0f));
  m.mem.WriteFloat(kEntry + 0x24, RandomFloat(rng, 900.0f, 3200.0f));
  for (uint32_t a : {0x501100u, 0x501104u, 0x501108u, 0x50110Cu}) m.mem.WriteFloat(a, RandomFloat(rng, -3.0f, 3.0f));
  // Corner points land near the entry: the coprocessor double's transform is a hash, so the
  // corners take the answers of command 26 fixed near the entry's position.
  m.copro.Fix(26, {F(m.mem.ReadFloat(kEntry + 0x1C) + 2.0f), F(0.0f), F(m.mem.ReadFloat(kEntry + 0x24) - 2.0f)});
  m.r[29] = kEntry;
  return m;
}

TEST_F(SurfaceTest, SettlingMatchesTheModel) {
  std::mt19937 rng(140);
  for (uint32_t round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Model m = SettleScene(rng);
    const uint32_t flag = round % 3 == 0 ? 1 : round % 3 == 1 ? 0x100 : 0;
    LoadWithConstants(m);
    Run(addr::kNativeProcC, flag);
    ModelNativeProcC(m, flag, kK1, kK2);
    ExpectSameAs(m);
    EXPECT_EQ(Reg(30), 0u);
    for (const auto& c : Commands()) EXPECT_TRUE(c.marker_held) << c.command;
  }
}

TEST_F(SurfaceTest, CornerPointsAlwaysRecompute) {
  std::mt19937 rng(141);
  Model m = SettleScene(rng);
  m.copro = CoproEngine();
  m.mem.Write(kEntry + 0x58, 2, 0x8000);
  m.mem.Write(kEntry, 4, 0x800);  // the contact pass's cache bit: not looked at
  for (int run = 0; run < 2; ++run) {
    Load(m);
    Run(addr::kSlotCornerPointsCompute, 0);
    ModelSlotCornerPointsCompute(m, 0);
    ExpectSameAs(m);
    ASSERT_EQ(Commands().size(), 10u);
    EXPECT_EQ(Commands()[3].parameters, std::vector<uint32_t>{0xFFFF8000u});
    EXPECT_EQ(Reg(19), 0x231F20u);
    EXPECT_EQ(writes_.size(), 12u);
  }
}

TEST_F(SurfaceTest, EasingRoundsTowardsMinusInfinity) {
  struct Case {
    uint32_t start, direction, eased;
  };
  const Case cases[] = {{0x7FF0, 0x8010, 0x7FF8}, {0, uint32_t(-3), 0xFFFF}, {0, 3, 0}, {0x100, 0x104, 0x101}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Model m = SettleScene(rng);
    m.copro.Fix(10, {c.direction});
    m.mem.Write(kEntry + 0x2C, 2, c.start);
    m.mem.Write(kEntry + 0x28, 2, c.start);
    LoadWithConstants(m);
    Run(addr::kNativeProcC, 0);
    ModelNativeProcC(m, 0, kK1, kK2);
    ExpectSameAs(m);
    EXPECT_EQ(mem().Read(kEntry + 0x2C, 2), c.eased);
    EXPECT_EQ(mem().Read(kEntry + 0x28, 2), c.eased);
  }
}

// The slope pairs follow the corner probes' types: corners are placed in cells of their own
// (the corner transform faked), each answering its own height with a chosen type.
TEST_F(SurfaceTest, SlopePairsFollowTheCornerTypes) {
  struct Case {
    const char* what;
    uint32_t types[4];  // 16: no surface
    bool first_pair_a, first_pair_b;
    uint32_t union_flags;
  };
  const Case cases[] = {
      {"all usable", {2, 3, 4, 6}, true, true, 0x5C},
      {"all miss", {16, 16, 16, 16}, false, false, 1},
      {"corner 1 type 5, corner 2 type 2", {5, 2, 3, 3}, false, true, 0x2C},
      {"corner 4 type 0", {2, 2, 2, 0}, true, false, 0x5},
  };
  const float kCornerX[4] = {1500.0f, 1800.0f, 2100.0f, 2400.0f};
  constexpr float kCornerZ = 1500.0f;
  FakeAt(addr::kSlotCornerPointsCompute).Does([&](PPCContext&, uint8_t*) {
    for (uint32_t k = 0; k < 4; ++k) {
      mem().WriteFloat(kEntry + 0xF8 + 12 * k, kCornerX[k]);
      mem().WriteFloat(kEntry + 0x100 + 12 * k, kCornerZ);
    }
    SetReg(19, 0x231F20);
  });
  std::mt19937 rng(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = SurfaceScene(rng);
    for (uint32_t i = 0; i < 12; ++i) m.mem.WriteFloat(0x231F20 + 4 * i, RandomFloat(rng, -3.0f, 3.0f));
    for (uint32_t cell = 0; cell < 128 * 128; ++cell) m.mem.Write(kCells + 2 * cell, 2, 0);
    m.mem.Write(kProbeAnswers, 4, 0);  // everywhere else: no surface
    m.mem.WriteFloat(kEntry + 0x1C, 1100.0f);
    m.mem.WriteFloat(kEntry + 0x24, 2500.0f);
    const uint32_t words[4] = {0x501104, 0x501100, 0x50110C, 0x501108};
    for (uint32_t k = 0; k < 4; ++k) {
      const float h = 0.25f * float(k + 1);
      m.mem.WriteFloat(words[k], h);
      const uint32_t col = ((uint32_t(int32_t(kCornerX[k])) - 1024) >> 4) & 127;
      const uint32_t row = ((uint32_t(int32_t(kCornerZ)) - 1024) >> 4) & 127;
      m.mem.Write(kCells + 2 * (col + 128 * row), 2, 40 + k);
      m.mem.Write(kProbeAnswers + 8 * (40 + k), 4, c.types[k] == 16 ? 0 : F(h));
      m.mem.Write(kProbeAnswers + 8 * (40 + k) + 4, 4, 50 + k);
      m.mem.Write(kAttributes + 50 + k, 1, c.types[k] & 15);
    }
    m.r[29] = kEntry;
    LoadWithConstants(m);
    Run(addr::kNativeProcC, 0);
    const auto p = [&](uint32_t k, uint32_t axis) { return mem().ReadFloat(0x231F20 + 12 * (k - 1) + 4 * axis); };
    const auto h = [&](uint32_t k) { return mem().ReadFloat(words[k - 1]); };
    std::vector<std::vector<uint32_t>> slopes;
    for (const auto& command : Commands()) {
      if (command.command == 10) slopes.push_back(command.parameters);
    }
    ASSERT_EQ(slopes.size(), 2u);
    EXPECT_EQ(slopes[0], c.first_pair_a ? (std::vector<uint32_t>{F(p(2, 0) - p(1, 0)), F(h(1) - h(2))})
                                        : (std::vector<uint32_t>{F(p(4, 0) - p(3, 0)), F(h(3) - h(4))}));
    EXPECT_EQ(slopes[1], c.first_pair_b ? (std::vector<uint32_t>{F(p(2, 2) - p(4, 2)), F(h(2) - h(4))})
                                        : (std::vector<uint32_t>{F(p(1, 2) - p(3, 2)), F(h(1) - h(3))}));
    EXPECT_EQ(mem().Read(kEntry + 0x1BC, 2), c.union_flags);
    if (c.union_flags == 1) { EXPECT_EQ(h(1), -0.1f); }  // a miss leaves -0.1 as the corner's height
    // The height is command 37's answer, not the own probe's.
    EXPECT_EQ(mem().Read(kEntry + 0x20, 4), HashAnswer(37, {}, 0));
  }
}

}  // namespace
}  // namespace game::emu_native::testing
