// The slope and limit routine, the scale factors and the counter re-arms against their host
// models, and their worked numbers: strict comparisons, the re-arm window, shifts and decays,
// clamps and the count-down.
#include <limits>

#include "native_model.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

// Each test builds a random entry and coprocessor answers with SlopeScene, pins the fields it is
// about, and runs the emulated routine and its host model from the same start. RunE and RunScale
// copy the model to the guest side first, because the host model then changes that same object in
// place. ExpectSameAs compares everything the two leave behind, and the literal expectations that
// follow hold the edges which a mistake shared by both sides would hide. CounterRearms skips the
// scene and starts from an empty model, so its one expected bus write stands alone.
constexpr uint32_t kEntry = 0x520000;

// Random words fill the whole entry first, and the fields that steer branches are then overwritten
// with small ranges, so that both sides of each branch come up often. The order of the rng calls
// is part of the scene: adding or moving one changes every later value for the same seed.
Model SlopeScene(std::mt19937& rng) {
  Model m;
  for (uint32_t a = 0; a < 0x300; a += 4) m.mem.Write(kEntry + a, 4, rng());
  for (uint32_t off : {0x164u, 0x16Cu, 0x178u, 0x17Cu, 0x184u, 0x198u, 0x19Cu, 0x264u, 0x2A0u}) {
    m.mem.WriteFloat(kEntry + off, RandomFloat(rng, -2.0f, 2.0f));
  }
  m.mem.Write(kEntry + 0x9D, 1, rng() % 2);
  m.mem.Write(kEntry + 0xF0, 1, rng() % 3 == 0);
  m.mem.Write(kEntry + 0x160, 1, rng() % 2 ? 0 : 1);
  m.mem.Write(kEntry + 0x99, 1, rng() % 8);
  m.mem.Write(kEntry + 0x9A, 1, rng() % 8);
  // The subtraction wraps in unsigned arithmetic, so the stored word runs from -10 to 49 in two's
  // complement and falls on both sides of the speed limit of 20.
  m.mem.Write(kEntry + 0x18, 4, rng() % 60 - 10);
  m.mem.Write(kEntry + 0x14C, 4, rng() % 8);
  // One scene in three takes a full 32-bit value, which reaches counts with the top bit set; the
  // others stay below 9000.
  m.mem.Write(kEntry + 0x154, 4, rng() % 3 == 0 ? rng() : rng() % 9000);
  m.mem.Write(kEntry + 0x269, 1, rng() % 2 ? 0 : 5);
  for (uint32_t i = 0; i < 8; ++i) m.mem.WriteFloat(0x10504 + 4 * i, RandomFloat(rng, 0.0f, 2.0f));
  m.mem.WriteFloat(0x283B934, RandomFloat(rng, 0.0f, 2.0f));
  // Values just inside and exactly on the +-0x2000 window, where a purely random word would almost
  // never land.
  const uint32_t sides[] = {0x1FFF, 0x2000, uint32_t(-0x1FFF), uint32_t(-0x2000), 0, uint32_t(rng())};
  m.copro.Fix(70, {sides[rng() % 6], F(RandomFloat(rng, -2.0f, 2.0f))});
  m.copro.Fix(3, {F(RandomFloat(rng, 0.0f, 2.0f))});
  m.copro.Fix(2, {F(RandomFloat(rng, 0.0f, 2.0f))});
  m.r[29] = kEntry;
  return m;
}

class SlopeTest : public NativeTest {
 protected:
  void RunE(Model& m, uint32_t flag = 0) {
    Load(m);
    Run(addr::kNativeProcE, flag);
    ModelNativeProcE(m, flag);
    ExpectSameAs(m);
  }
  void RunScale(Model& m) {
    Load(m);
    Run(addr::kScaleFactorsUpdate, 0);
    ModelScaleFactorsUpdate(m, 0);
    ExpectSameAs(m);
  }
  // Counts bus writes to the counter byte rather than looking at its value, so a write that stores
  // the same value again is still seen.
  uint32_t Rearms() {
    uint32_t n = 0;
    for (const auto& w : writes_) n += w.address == kEntry + 0x99;
    return n;
  }
};

TEST_F(SlopeTest, NativeProcEMatchesTheModel) {
  std::mt19937 rng(143);
  for (uint32_t round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Model m = SlopeScene(rng);
    // Every fourth round passes a nonzero flag, for which the model counts an emulated return.
    RunE(m, round % 4 == 0 ? 1 : 0);
    EXPECT_EQ(Reg(30), 0u);
    for (const auto& c : Commands()) EXPECT_TRUE(c.marker_held) << c.command;
    EXPECT_EQ(Commands()[3].command, 36u);
    EXPECT_EQ(Commands()[3].marker, 0u);
    EXPECT_EQ(Commands()[4].marker, 0x2828u);
  }
}

// The limit comparisons are strict, and the re-arm takes a side strictly inside +-0x2000.
TEST_F(SlopeTest, LimitsAndRearmWindow) {
  // In the first case the side is inside the window but 1.0 is not above 1.0, so there is no
  // re-arm either: the window matters only once the limit is passed.
  std::mt19937 rng(1);
  struct Case {
    uint32_t side;
    float turned, limit;
    bool taken, rearmed;
  };
  const Case cases[] = {
      {0x1FFF, 1.0f, 1.0f, false, false}, {0x1FFF, 1.5f, 1.0f, true, true},
      {uint32_t(-0x1FFF), 1.5f, 1.0f, true, true}, {0x2000, 1.5f, 1.0f, true, false},
      {uint32_t(-0x2000), 1.5f, 1.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.side << " " << c.turned);
    Model m = SlopeScene(rng);
    m.copro.Fix(70, {c.side, F(c.turned)});
    m.copro.Fix(3, {F(0.5f)});
    m.mem.WriteFloat(kEntry + 0x198, c.limit);
    m.mem.WriteFloat(kEntry + 0x19C, c.limit);
    m.mem.WriteFloat(0x283B934, 0.5f);  // D = 0.5 is not greater
    m.mem.Write(kEntry + 0x160, 1, 0);
    // A counter of 0 is below the re-arm's threshold of 5, so only the window and the limit
    // decide.
    m.mem.Write(kEntry + 0x99, 1, 0);
    m.mem.Write(kEntry + 0x18, 4, 0x8000);  // speed above 20, scale factors skipped (16-bit -32768)
    RunE(m);
    EXPECT_EQ(mem().Read(kEntry + 0x180, 4), c.taken ? F(0.5f) : F(1.0f));
    EXPECT_EQ(Rearms(), c.rearmed ? 1u : 0u);
    if (c.rearmed) { EXPECT_EQ(mem().Read(kEntry + 0x99, 1), 0x18u); }
  }
}

TEST_F(SlopeTest, ShiftsDecayAndReset) {
  std::mt19937 rng(2);
  struct Case {
    uint32_t source, shifted;
  };
  // The source is negated as a wide signed number and then shifted right by three, rounding down.
  // 0x8000 is -32768, giving 32768 >> 3 = 0x1000, where a 16-bit negation would overflow; 1 gives
  // -1 >> 3 = -1, or 0xFFFF; 0xFFF8 is -8 and gives 1.
  for (const Case& c : {Case{0x8000, 0x1000}, Case{1, 0xFFFF}, Case{0xFFF8, 1}}) {
    Model m = SlopeScene(rng);
    m.mem.Write(kEntry + 0xBC, 2, c.source);
    m.mem.Write(kEntry + 0xF0, 1, 0);
    RunE(m);
    EXPECT_EQ(mem().Read(kEntry + 0x128, 2), c.shifted) << c.source;
    EXPECT_EQ(Reg(16), S16(c.shifted));
  }
  struct Decay {
    int32_t q;
    uint32_t pair_a, pair_b;
  };
  // Both halves gain (-q) >> 2, rounded down. For q = 3 that is -1, so 100 becomes 99 and 3
  // becomes 2; for q = -3 it is 0 and nothing moves; for q = -4 it is 1, giving 101 and -3
  // (0xFFFD).
  for (const Decay& c : {Decay{3, 99, 2}, Decay{-3, 100, 0xFFFD}, Decay{-4, 101, 0xFFFD}}) {
    Model m = SlopeScene(rng);
    m.mem.Write(kEntry + 0x9D, 1, 1);
    // The reset must stay off here, as it would clear the pair this loop checks.
    m.mem.Write(kEntry + 0xF0, 1, 0);
    m.mem.Write(kEntry + 0x18C, 2, 100);
    m.mem.Write(kEntry + 0x18E, 2, uint32_t(c.q));
    RunE(m);
    EXPECT_EQ(mem().Read(kEntry + 0x18C, 2), c.pair_a) << c.q;
    EXPECT_EQ(mem().Read(kEntry + 0x18E, 2), c.pair_b) << c.q;
    EXPECT_EQ(mem().Read(kEntry + 0x170, 4), 0u);
  }
  // Both switches: the reset clears what the decay wrote.
  Model m = SlopeScene(rng);
  m.mem.Write(kEntry + 0x9D, 1, 1);
  m.mem.Write(kEntry + 0xF0, 1, 1);
  m.mem.Write(kEntry + 0x18, 4, 0);  // scale factors: only the clamp and count-down
  RunE(m);
  EXPECT_EQ(mem().Read(kEntry + 0x128, 2), 0u);
  // One four-byte read covers both 16-bit halves, 0x18C and 0x18E.
  EXPECT_EQ(mem().Read(kEntry + 0x18C, 4), 0u);
  EXPECT_EQ(mem().Read(kEntry + 0x174, 4), 0u);
  EXPECT_EQ(mem().ReadFloat(kEntry + 0x264), -1.0f);  // -1.0 is negative: not counted down
}

TEST_F(SlopeTest, ScaleFactorClampAndCountDown) {
  std::mt19937 rng(3);
  struct Case {
    float factor, countdown;
    float clamped;
    uint32_t countdown_after;
  };
  // The count-down looks at the sign bit, not at a comparison with zero, which is why the two
  // zeros differ; each step takes off 0.01. A NaN factor ends at the lower bound 0.1 instead of
  // spreading.
  const Case cases[] = {
      {0.55f, 0.5f, 0.1f, F(0.49f)},   // d about 0.05
      {2.0f, 0.5f, 1.0f, F(0.49f)},    // d 1.5
      {0.1f, 0.0f, 0.1f, F(-0.01f)},   // +0.0 counts down
      {1.0f, -0.0f, 1.0f, F(-0.0f)},   // -0.0 does not
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.1f, F(-0.01f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    Model m = SlopeScene(rng);
    m.mem.Write(kEntry + 0x18, 2, 0);  // gate closed
    // Any nonzero value will do: it makes the expected clearing to 0 visible.
    m.mem.Write(kEntry + 0x250, 4, 0x1234);
    m.mem.WriteFloat(kEntry + 0x184, c.factor);
    m.mem.WriteFloat(kEntry + 0x264, c.countdown);
    const uint32_t scale = m.mem.Read(kEntry + 0x2A4, 4);
    RunScale(m);
    EXPECT_EQ(mem().ReadFloat(kEntry + 0x184), c.clamped);
    // Compared as raw bits, because a float comparison would treat -0.0 and +0.0 as equal.
    EXPECT_EQ(mem().Read(kEntry + 0x264, 4), c.countdown_after);
    EXPECT_EQ(mem().Read(kEntry + 0x250, 4), 0u);
    EXPECT_EQ(mem().Read(kEntry + 0x2A4, 4), scale);
    EXPECT_TRUE(Commands().empty());
  }
}

TEST_F(SlopeTest, ScaleFactorsRearmAtTheTableValue) {
  std::mt19937 rng(4);
  struct Case {
    float level, table;
    bool rearmed;
  };
  for (const Case& c : {Case{1.0f, 1.0f, true}, Case{0.999f, 1.0f, false}, Case{1.5f, 1.0f, true}}) {
    SCOPED_TRACE(c.level);
    Model m = SlopeScene(rng);
    m.mem.Write(kEntry + 0x18, 4, 30);
    m.mem.Write(kEntry + 0x14C, 4, 2);
    // Index 2 at 0x14C selects the third float of the table, 8 bytes in. Equality with it is
    // enough to re-arm, unlike the strict limits of the slope routine.
    m.mem.WriteFloat(0x10504 + 8, c.table);
    m.mem.Write(kEntry + 0x154, 4, 0x80000000);
    m.mem.Write(kEntry + 0x269, 1, 0);
    m.mem.Write(kEntry + 0x9A, 1, 0);
    m.copro.Fix(3, {F(c.level)});
    RunScale(m);
    EXPECT_EQ(mem().Read(kEntry + 0x9A, 1), c.rearmed ? 0x20u : 0u);
    EXPECT_EQ(mem().Read(kEntry + 0x250, 4), 0u);  // 2N wraps to 0 for N = 2^31
    // N = 0x80000000 is 2147483648.0, not negative: 8500 - N reaches the first command 3.
    EXPECT_EQ(Commands()[0].parameters[0], F(8500.0f - 2147483648.0f));
    if (c.rearmed) { EXPECT_EQ(Commands().back().parameters, (std::vector<uint32_t>{F(2147483648.0f), F(9000.0f)})); }
  }
}

TEST_F(SlopeTest, CounterRearms) {
  struct Case {
    bool second;
    uint32_t counter, speed, written;  // 0xFF: nothing written
  };
  // The counter is a signed byte and re-arms below 5, so 0xFF (-1) and 0x80 (-128) do so as well.
  // The second routine writes 0x20 for a counter of exactly 0 and 0x18 otherwise, whatever the
  // speed; the first always writes 0x18 but needs a speed above 20.
  const Case cases[] = {
      {true, 0, 0, 0x20},    {true, 4, 0, 0x18},    {true, 5, 0, 0xFF},    {true, 0xFF, 0, 0x18},
      {false, 0, 21, 0x18},  {false, 4, 21, 0x18},  {false, 5, 21, 0xFF},  {false, 0, 20, 0xFF},
      {false, 0x80, 100, 0x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.second << " " << c.counter << " " << c.speed);
    Model m;
    m.r[29] = kEntry;
    m.mem.Write(kEntry + (c.second ? 0x9A : 0x99), 1, c.counter);
    m.mem.Write(kEntry + 0x18, 4, c.speed);
    Load(m);
    Run(c.second ? addr::kCounterRearmB : addr::kCounterRearmA, 1);
    ModelCounterRearm(m, c.second, 1);
    ExpectSameAs(m);
    if (c.written == 0xFF) {
      EXPECT_TRUE(writes_.empty());
    } else {
      ASSERT_EQ(writes_.size(), 1u);
      EXPECT_EQ(writes_[0].value, c.written);
    }
  }
}

}  // namespace
}  // namespace game::emu_native::testing
