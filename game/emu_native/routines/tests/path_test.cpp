// The path node checks and the lane mode's lateral routines against their host models on random
// entries, and the worked numbers: quarter-turn borders, wraps, spacing and side rules, the
// lateral move's speeds and column clamps.
#include "native_model.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

// Checks the steps that keep an entry on its path: advancing or retreating along the nodes,
// choosing a lateral target, and moving towards that target. Each routine runs on the guest and on
// a host model from the same start, with coprocessor answers fixed where a branch depends on them.
// Random rounds look for differences between the two, and worked cases pin the borders. The
// routines share the entry's fields: the choice writes the target and countdown that the move
// reads. A model that was run holds the end state, so further steps continue from it.
constexpr uint32_t kEntry = 0x520000;
// The entries lie 0x400 apart, more than the 0x250 bytes LayEntry fills, so filling one leaves the
// others alone.
constexpr uint32_t kReference = 0x520400;
constexpr uint32_t kNext = 0x520800;
constexpr uint32_t kShadow = 0x520C00;
constexpr uint32_t kNodes = 0x530000;
// A route record has 164 bytes: 4 leading bytes, then eight columns of 20 bytes each.
constexpr uint32_t kRouteNodes = 0x560000;

// A random path of `count` nodes (plus the record past the last) under an entry at a random place.
void LayPath(Model& m, std::mt19937& rng, uint32_t count) {
  // Runs up to and including count, because the checks can read the record past the last node and
  // need coordinates there too.
  for (uint32_t i = 0; i <= count; ++i) {
    const uint32_t node = kNodes + 28 * i;
    for (uint32_t o = 0; o < 28; o += 4) m.mem.Write(node + o, 4, rng());
    m.mem.WriteFloat(node + 0, RandomFloat(rng, -900.0f, 900.0f));
    m.mem.WriteFloat(node + 8, RandomFloat(rng, -900.0f, 900.0f));
  }
  m.mem.WriteFloat(kEntry + 0x1C, RandomFloat(rng, -900.0f, 900.0f));
  m.mem.WriteFloat(kEntry + 0x24, RandomFloat(rng, -900.0f, 900.0f));
  m.mem.Write(kEntry + 0x130, 2, count);
  m.mem.Write(kEntry + 0x134, 4, kNodes);
  // The position is a byte offset, 28 per node, not an index. The modulus count + 1 lets it land
  // on the record past the last and stays valid for a path of 0 nodes.
  m.mem.Write(kEntry + 0x138, 2, 28 * (rng() % (count + 1)));
  m.r[29] = kEntry;
}

class PathNodeTest : public NativeTest {
 protected:
  // One check with the direction result fixed; returns the offset it leaves.
  uint32_t Check(uint32_t routine, uint32_t offset, uint32_t count, uint32_t result, uint32_t node_direction) {
    Model m;
    std::mt19937 rng(offset + count);
    LayPath(m, rng, count);
    m.mem.Write(kEntry + 0x138, 2, offset);
    // All records get the same direction, so a case holds for whichever node the routine tests;
    // the retreat check tests a different one from the advance check.
    for (uint32_t i = 0; i < 8; ++i) m.mem.Write(kNodes + 28 * i + 0x12, 2, node_direction);
    // Command 15 supplies the direction to the node, so fixing its answer decides whether the node
    // counts as passed, whatever the random coordinates are.
    m.copro.Fix(15, {result});
    Load(m);
    Run(routine, 0);
    (routine == addr::kNodeAdvanceCheck ? ModelNodeAdvanceCheck : ModelNodeRetreatCheck)(m, 0);
    ExpectSameAs(m);
    return mem().Read(kEntry + 0x138, 2);
  }
};

TEST_F(PathNodeTest, BothChecksMatchTheModelOnRandomPaths) {
  std::mt19937 rng(13);
  for (uint32_t round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Model m;
    LayPath(m, rng, rng() % 9);
    if (round % 3 == 0) m.mem.Write(kEntry + 0x138, 2, rng());  // offsets off the grid, negative too
    const bool back = round & 1;
    // The flag changes every two rounds while the routine alternates every round, so both checks
    // see all three flags. 0x100 is non-zero as a word but has a zero low byte, which tells a word
    // test from a byte test.
    const uint32_t flag = (round / 2) % 3 == 1 ? 0x101 : (round / 2) % 3 == 2 ? 0x100 : 0;
    Load(m);
    Run(back ? addr::kNodeRetreatCheck : addr::kNodeAdvanceCheck, flag);
    (back ? ModelNodeRetreatCheck : ModelNodeAdvanceCheck)(m, flag);
    ExpectSameAs(m);
    ASSERT_EQ(Commands().size(), 1u);
    // The marker is the command number in both bytes, here 15 as 0x0F.
    EXPECT_EQ(Commands()[0].marker, 0x0F0Fu);
    EXPECT_TRUE(Commands()[0].marker_held);
    EXPECT_EQ(Reg(30), 0u);
  }
}

TEST_F(PathNodeTest, QuarterTurnBordersAndWraps) {
  // A node counts as passed when the answer minus four times the node direction, modulo 0x10000,
  // lies from 0x4000 to 0xBFFF. With 0x4000 to subtract, 0x7FFF leaves 0x3FFF and stays, while
  // 0x8000 leaves 0x4000 and moves from 28 to 56. Advancing from 112 reaches 140 = 28 * 5 and
  // wraps to 0. With 0 nodes the end is never met, so 56 becomes 84. Retreating from 0 lands on
  // 140, the record past the last.
  struct Case {
    const char* what;
    bool back;
    uint32_t offset, count, result, node_direction, expected;
  };
  // Node direction 0x1000 stands for a coprocessor direction of 0x4000.
  const Case cases[] = {
      {"just under a quarter turn", false, 28, 5, 0x7FFF, 0x1000, 28},
      {"exactly a quarter turn", false, 28, 5, 0x8000, 0x1000, 56},
      {"last passing direction", false, 28, 5, 0xFFFF, 0x1000, 56},  // 0xBFFF apart
      {"three quarters back", false, 28, 5, 0x0000, 0x1000, 28},     // 0xC000 apart
      {"last node wraps to the first", false, 28 * 4, 5, 0x8000, 0x1000, 0},
      {"no nodes: adds 28 each pass", false, 56, 0, 0x8000, 0x1000, 84},
      {"backwards one node", true, 56, 5, 0x8000, 0x1000, 28},
      {"backwards from the first", true, 0, 5, 0x8000, 0x1000, 140},
      {"backwards, not passed", true, 0, 5, 0x4000, 0x1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.back ? addr::kNodeRetreatCheck : addr::kNodeAdvanceCheck, c.offset, c.count, c.result,
                    c.node_direction),
              c.expected);
  }
}

TEST_F(PathNodeTest, SectionComesFromTheNodeCurrentAtTheCall) {
  Model m;
  std::mt19937 rng(7);
  LayPath(m, rng, 6);
  m.mem.Write(kEntry + 0x138, 2, 28 * 2);
  m.mem.Write(kNodes + 28 * 2 + 0x1A, 2, 0xBEEF);
  // A different section in the following node, so that reading it after the advance instead of
  // before would show up.
  m.mem.Write(kNodes + 28 * 3 + 0x1A, 2, 0x1234);
  m.mem.Write(kNodes + 28 * 2 + 0x12, 2, 0);
  m.copro.Fix(15, {0x4000});
  Load(m);
  Run(addr::kNodeAdvanceCheck, 0);
  EXPECT_EQ(mem().Read(kEntry + 0x138, 2), 28u * 3);
  // The section is zero-extended into the word at +0x30: 0xBEEF has its top bit set and must not
  // turn negative.
  EXPECT_EQ(mem().Read(kEntry + 0x30, 4), 0xBEEFu);
  // Register 16 too keeps the node that was current at the call, although the offset already
  // points at node 3.
  EXPECT_EQ(Reg(16), kNodes + 28 * 2);

  // Backwards from the first node the record past the last is tested; from there the node before.
  Model back;
  LayPath(back, rng, 5);
  back.mem.Write(kEntry + 0x138, 2, 0);
  back.copro.Fix(15, {0x8000});
  for (uint32_t i = 0; i <= 5; ++i) back.mem.Write(kNodes + 28 * i + 0x12, 2, 0x1000);
  Load(back);
  Run(addr::kNodeRetreatCheck, 0);
  ASSERT_EQ(mem().Read(kEntry + 0x138, 2), 140u);
  EXPECT_EQ(Commands()[0].parameters[1], back.mem.Read(kNodes + 140, 4));
  // There is no second Load, so the guest still has the offset 140 left by the first retreat. The
  // log would also still hold the first command, and index 0 has to be the second one: it tests
  // the record at 112, one before 140.
  copro().ClearLog();
  Run(addr::kNodeRetreatCheck, 0);
  EXPECT_EQ(Commands()[0].parameters[1], back.mem.Read(kNodes + 112, 4));
  EXPECT_EQ(mem().Read(kEntry + 0x138, 2), 112u);
}

// ---- Lateral target choice ----

void LayEntry(Model& m, std::mt19937& rng, uint32_t e) {
  // Random bytes come first and the fields with a meaningful range are written over them; the
  // other way round they would be lost.
  for (uint32_t o = 0; o < 0x250; o += 4) m.mem.Write(e + o, 4, rng());
  m.mem.WriteFloat(e + 0x1C, RandomFloat(rng, -40.0f, 40.0f));
  m.mem.WriteFloat(e + 0x24, RandomFloat(rng, -40.0f, 40.0f));
  m.mem.Write(e + 0x142, 2, rng() % 0x800);
  m.mem.Write(e + 0x14A, 2, uint32_t(int32_t(rng() % 7) - 3));
  // The countdown of 200 to 249 lies on both sides of the limit 224, and the speed of 90 to 129
  // below on both sides of 100.
  m.mem.Write(e + 0x146, 2, 200 + rng() % 50);
  m.mem.Write(e + 0x18, 4, 90 + rng() % 40);
}

// Entries close to each other, rule bits and distances spread so that every branch is taken.
Model ChoiceScene(std::mt19937& rng) {
  Model m;
  for (uint32_t e : {kEntry, kReference, kNext, kShadow}) LayEntry(m, rng, e);
  m.mem.Write(kEntry + 0x8C, 4, kNext);
  m.mem.Write(kEntry + 0x248, 4, rng() % 3 ? kShadow : 0);
  m.mem.Write(kEntry + 0x23A, 1, rng() % 3 ? 1 : 0);
  // Clears bits 6 to 8 and sets them anew: bit 8, which enables the choice, in three of four
  // scenes, and a rule value of 0 to 2 in bits 6 and 7.
  m.mem.Write(kEntry, 4, (rng() & ~0x1C0u) | (rng() % 4 ? 0x100 : 0) | ((rng() % 3) << 6));
  // In one of eight scenes both entries have the same byte at +4, the case in which the choice
  // changes nothing.
  m.mem.Write(kReference + 4, 1, rng() % 8 ? m.mem.Read(kEntry + 4, 1) + 1 : m.mem.Read(kEntry + 4, 1));
  m.mem.Write(0x5014E0, 1, rng() % 5 ? 16 : 17);
  m.mem.Write(0x14274, 4, rng());
  m.mem.Write(kNodes + 0x18, 2, rng());
  // The routine takes its inputs in registers: 29 the entry, 25 the reference and 16 the current
  // node.
  m.r[29] = kEntry;
  m.r[25] = kReference;
  m.r[16] = kNodes;
  m.r[30] = 0x77;
  // Distances as singles below and above the three limits.
  const float distances[] = {2.0f, 6.0f, 8.0f, 10.0f, 15.0f, 20.0f, 30.0f};
  // Every distance asked for in a scene gets this one answer. The list holds the limits 6, 10 and
  // 20 themselves as well, so the comparisons are tried at equality.
  m.copro.Fix(67, {F(distances[rng() % 7])});
  return m;
}

class LateralTest : public NativeTest {};

TEST_F(LateralTest, ChoiceMatchesTheModelOnRandomScenes) {
  std::mt19937 rng(48);
  for (uint32_t round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Model m = ChoiceScene(rng);
    const uint32_t flag = round % 5 == 0 ? 1 : 0;
    Load(m);
    Run(addr::kLateralTargetChoice, flag);
    ModelLateralTargetChoice(m, flag);
    ExpectSameAs(m);
    for (const auto& c : Commands()) EXPECT_TRUE(c.marker_held && c.marker == 0x4343);
  }
}

// The choice from a fixed scene: the entry faster than the reference, choice enabled, countdown
// running.
struct ChoiceSetup {
  // Bit 8 enables the choice; with 0 here no rule would run.
  uint32_t flags = 0x100;
  // 0 selects the spacing rule, so the default of 1 leaves the field open for the other rules.
  uint32_t spacing_rule = 1;
  int32_t k = 0;
  uint32_t reference_lateral = 0, own_lateral = 0, next_lateral = 0, shadow_lateral = 0;
  uint32_t shadowed = 0;
  uint32_t mask = 0;
  uint32_t next_speed = 0;
  // Beyond 20, so by default neither the next entry nor a shadowed one affects the target.
  float distance = 30.0f;
};

class LateralChoiceTest : public NativeTest {
 protected:
  void Choose(const ChoiceSetup& s) {
    Model m;
    m.mem.Write(kEntry, 4, s.flags);
    m.mem.Write(kEntry + 4, 1, 1);
    m.mem.Write(kReference + 4, 1, 2);
    // Speeds of 500 against 400 make the entry the faster one, which the choice needs.
    m.mem.Write(kEntry + 0x18, 4, 500);
    m.mem.Write(kReference + 0x18, 4, 400);
    m.mem.Write(kNext + 0x18, 4, s.next_speed);
    // A countdown of 300 is above 224, so no reset disturbs the target. 300 and 0x5555 together
    // are the marks of "no choice made", since a choice writes 224 and a target of at most 0x700.
    m.mem.Write(kEntry + 0x146, 2, 300);
    m.mem.Write(kEntry + 0x144, 2, 0x5555);
    m.mem.Write(kEntry + 0x23A, 1, s.spacing_rule);
    m.mem.Write(kEntry + 0x14A, 2, uint32_t(s.k));
    m.mem.Write(kReference + 0x142, 2, s.reference_lateral);
    m.mem.Write(kEntry + 0x142, 2, s.own_lateral);
    m.mem.Write(kNext + 0x142, 2, s.next_lateral);
    m.mem.Write(kShadow + 0x142, 2, s.shadow_lateral);
    m.mem.Write(kEntry + 0x8C, 4, kNext);
    m.mem.Write(kEntry + 0x248, 4, s.shadowed);
    m.mem.Write(0x14274, 4, s.mask);
    m.r[29] = kEntry;
    m.r[25] = kReference;
    m.r[16] = kNodes;
    m.copro.Fix(67, {F(s.distance)});
    Load(m);
    Run(addr::kLateralTargetChoice, 0);
    ModelLateralTargetChoice(m, 0);
    ExpectSameAs(m);
  }
  uint32_t Target() { return mem().Read(kEntry + 0x144, 2); }
  uint32_t Countdown() { return mem().Read(kEntry + 0x146, 2); }
};

TEST_F(LateralChoiceTest, SpacingAndMaskRules) {
  struct Case {
    const char* what;
    ChoiceSetup s;
    uint32_t target;
  };
  const auto spacing = [](uint32_t a, uint32_t b, int32_t k) {
    ChoiceSetup s;
    s.spacing_rule = 0;
    s.reference_lateral = a;
    s.own_lateral = b;
    s.k = k;
    return s;
  };
  const auto masked = [](uint32_t g, uint32_t b, uint32_t mask) {
    ChoiceSetup s;
    s.flags = 0x140;
    s.reference_lateral = g;
    s.own_lateral = b;
    s.mask = mask;
    return s;
  };
  // Spacing moves away from the reference: up to 0x600 when it is below the entry, down to 0x200
  // when it is above. In the masked rows the reference's column, its position >> 8, picks the bit.
  // If it is clear, the target is the entry's own position 0x200 to one side: 0x300 becomes 0x100
  // or 0x500. If it is set, the target is fixed at 0x180 or 0x500. Position 0x2000 is column 32
  // and counts as clear.
  const Case cases[] = {
      {"spacing behind the reference", spacing(0x300, 0x380, 2), 0x600},
      {"spacing ahead of the reference", spacing(0x400, 0x380, 2), 0x200},
      {"spacing below 0 stored as 0", spacing(0x100, 0x080, 2), 0},
      {"spacing above 0x700 stored as 0x700", spacing(0x600, 0x700, 2), 0x700},
      {"mask clear, reference further across", masked(0x500, 0x300, 0), 0x100},
      {"mask clear, reference level", masked(0x300, 0x300, 0), 0x500},
      {"mask bit 5 set, reference past 0x380", masked(0x500, 0x300, 1u << 5), 0x180},
      {"mask bit 3 set", masked(0x300, 0x600, 1u << 3), 0x500},
      {"column 32 and up have no mask bit", masked(0x2000, 0x300, 0xFFFFFFFF), 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.s);
    EXPECT_EQ(Target(), c.target);
    EXPECT_EQ(Countdown(), 224u);
  }
  // A spacing factor of 0 makes no choice.
  Choose(spacing(0x300, 0x380, 0));
  EXPECT_EQ(Target(), 0x5555u);
  EXPECT_EQ(Countdown(), 300u);
}

TEST_F(LateralChoiceTest, SideRuleAndShadowedEntry) {
  struct Case {
    const char* what;
    uint32_t own, other;
    bool taken;
    uint32_t target;
  };
  // The rule applies up to and including 0x200 of lateral distance, on both sides. Its target is
  // the other entry's position plus 0x200, so 0x300 gives 0x500. For 0x390, which is past 0x380,
  // it is the fixed 0x180.
  const Case cases[] = {
      {"exactly 0x200 to the right", 0x100, 0x300, true, 0x500},
      {"exactly 0x200 to the left", 0x500, 0x300, true, 0x500},
      {"0x201 to the right", 0x100, 0x301, false, 0},
      {"past 0x380 goes to 0x180", 0x400, 0x390, true, 0x180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceSetup s;
    s.own_lateral = c.own;
    s.next_lateral = c.other;
    s.distance = 15.0f;  // within 20, past 10: the next entry is close but not followed
    Choose(s);
    EXPECT_EQ(Target(), c.taken ? c.target : 0x5555u);
    // The entry that was picked is remembered at +0x248, where the next call finds it as the
    // shadowed one.
    EXPECT_EQ(mem().Read(kEntry + 0x248, 4), c.taken ? kNext : 0u);
  }

  // A shadowed entry 6.0 or more away is dropped; the next entry within 20.0 takes its place.
  ChoiceSetup s;
  // The fixed distance serves for both entries. At exactly 6.0 the shadowed one is dropped and the
  // next one leads to 0x200 + 0x200 = 0x400; at 5.5 the shadowed one stays and leads to 0x180 +
  // 0x200 = 0x380.
  s.shadowed = kShadow;
  s.own_lateral = 0x100;
  s.next_lateral = 0x200;
  s.shadow_lateral = 0x180;
  s.distance = 6.0f;
  Choose(s);
  EXPECT_EQ(mem().Read(kEntry + 0x248, 4), kNext);
  EXPECT_EQ(Target(), 0x400u);
  // Closer than 6.0 it is kept and followed.
  s.distance = 5.5f;
  Choose(s);
  EXPECT_EQ(mem().Read(kEntry + 0x248, 4), kShadow);
  EXPECT_EQ(Target(), 0x380u);
}

TEST_F(LateralChoiceTest, CountdownResetsTheTargetBeforeTheLaterChecks) {
  Model m;
  m.mem.Write(kEntry + 4, 1, 1);
  m.mem.Write(kReference + 4, 1, 2);
  m.mem.Write(kEntry + 0x18, 4, 101);
  m.mem.Write(kEntry + 0x144, 2, 0x5555);
  m.mem.Write(kNodes + 0x18, 2, 0x0345);
  m.mem.Write(kEntry, 4, 0);  // choice disabled
  m.r[29] = kEntry;
  m.r[25] = kReference;
  m.r[16] = kNodes;
  // No model runs here, so m keeps its 0x5555 for both rounds. At 224 the target goes back to the
  // node's own lateral position, 0x345; 0xFFFF is -1, a countdown that has run out, and resets
  // nothing.
  for (uint32_t countdown : {224u, 0xFFFFu}) {
    m.mem.Write(kEntry + 0x146, 2, countdown);
    Load(m);
    Run(addr::kLateralTargetChoice, 0);
    EXPECT_EQ(mem().Read(kEntry + 0x144, 2), countdown == 224 ? 0x345u : 0x5555u) << countdown;
  }
  // At a speed of 100 nothing is touched.
  m.mem.Write(kEntry + 0x18, 4, 100);
  m.mem.Write(kEntry + 0x146, 2, 0);
  Load(m);
  Run(addr::kLateralTargetChoice, 0);
  EXPECT_EQ(mem().Read(kEntry + 0x144, 2), 0x5555u);
}

// ---- Lateral move ----

class LateralMoveTest : public NativeTest {
 protected:
  // A route node with random columns; the entry on route node 2.
  Model Scene(std::mt19937& rng, int32_t lo, int32_t hi) {
    Model m;
    m.mem.Write(0x501448, 4, kRouteNodes);
    // The entry's halfword at +0x12C is the index of its route record, so index 2 lies 2 * 164
    // bytes into the array.
    const uint32_t x = kRouteNodes + 164 * 2;
    for (uint32_t o = 0; o < 164; o += 4) m.mem.Write(x + o, 4, rng());
    // The first two bytes are the lowest and highest usable column. They are signed, so the -1
    // used by the random rounds is stored as 0xFF.
    m.mem.Write(x, 1, uint32_t(lo));
    m.mem.Write(x + 1, 1, uint32_t(hi));
    // Entry i holds i / 256, the way across a column for the low byte i of a position.
    for (uint32_t i = 0; i < 256; ++i) m.mem.WriteFloat(0x283DE60 + 4 * i, float(i) / 256.0f);
    m.mem.Write(kEntry + 0x12C, 2, 2);
    m.r[29] = kEntry;
    return m;
  }
  void Step(Model& m) {
    Load(m);
    Run(addr::kLateralMoveStep, 0);
    ModelLateralMoveStep(m, 0);
    ExpectSameAs(m);
  }
};

TEST_F(LateralMoveTest, MatchesTheModelOnRandomEntries) {
  std::mt19937 rng(34);
  for (uint32_t round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Drawn independently, so ranges with the low end above the high end occur as well, and guest
    // and model have to agree on those too.
    const int32_t lo = int32_t(rng() % 9) - 1, hi = int32_t(rng() % 9) - 1;
    Model m = Scene(rng, lo, hi);
    m.mem.Write(kEntry + 0x142, 2, rng() % 0x780);
    // The subtraction may wrap below 0; the halfword then holds a negative target down to -0x80,
    // and the upper end goes past 0x700.
    m.mem.Write(kEntry + 0x144, 2, rng() % 0x900 - 0x80);
    m.mem.Write(kEntry + 0x146, 2, 200 + rng() % 50);
    m.mem.Write(kEntry + 0x148, 2, uint32_t(int32_t(rng() % 33) - 16));
    Step(m);
    EXPECT_EQ(Commands().size(), 15u);
  }
}

TEST_F(LateralMoveTest, FortyUnitsAccelerateThenLand) {
  std::mt19937 rng(1);
  Model m = Scene(rng, 0, 7);
  m.mem.Write(kEntry + 0x142, 2, 0x100);
  m.mem.Write(kEntry + 0x144, 2, 0x100 + 40);
  m.mem.Write(kEntry + 0x146, 2, 100);
  // The speed grows by 1 a step: 1 + 2 + ... + 7 = 28 brings the position to 0x11C. The eighth
  // step covers the remaining 12 at once and clears the velocity.
  const uint32_t expected[] = {0x101, 0x103, 0x106, 0x10A, 0x10F, 0x115, 0x11C, 0x128};
  for (uint32_t p : expected) {
    Step(m);
    EXPECT_EQ(mem().Read(kEntry + 0x142, 2), p);
  }
  EXPECT_EQ(mem().Read(kEntry + 0x148, 2), 0u);

  // Above 224 the countdown halves every step, the landing step too: 9 left moves 4.
  m.mem.Write(kEntry + 0x146, 2, 225);
  m.mem.Write(kEntry + 0x144, 2, 0x128 + 9);
  Step(m);
  EXPECT_EQ(mem().Read(kEntry + 0x142, 2), 0x12Cu);
  m.mem.Write(kEntry + 0x144, 2, 0x12C - 40);
  // The countdown is still 225, as the move does not count it down, so this step is halved as
  // well.
  m.mem.Write(kEntry + 0x148, 2, uint32_t(-5));
  Step(m);
  EXPECT_EQ(mem().Read(kEntry + 0x142, 2), 0x12Cu - 3);  // velocity -6 halved
}

TEST_F(LateralMoveTest, ColumnsClampToTheUsableRange) {
  std::mt19937 rng(2);
  struct Case {
    const char* what;
    int32_t lo, hi;
    uint32_t position;
    uint32_t near, far;
  };
  // The near column is position >> 8 and the far one is the next, each clamped to the usable
  // range. 0x700 gives 7 and 8, clamped to 7 and 7; 0x280 gives 2 and 3.
  const Case cases[] = {
      {"at 0x700 both columns are 7", 0, 7, 0x700, 7, 7},
      {"middle of column 2", 0, 7, 0x280, 2, 3},
      {"single usable column 3, low", 3, 3, 0x000, 3, 3},
      {"single usable column 3, high", 3, 3, 0x650, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = Scene(rng, c.lo, c.hi);
    m.mem.Write(kEntry + 0x142, 2, c.position);
    // The target equals the position, so the step leaves the entry in place and the columns follow
    // from the position in the table.
    m.mem.Write(kEntry + 0x144, 2, c.position);
    Step(m);
    const uint32_t x = kRouteNodes + 164 * 2 + 4;
    const uint32_t near = x + 20 * c.near, far = x + 20 * c.far;
    ASSERT_EQ(Commands().size(), 15u);
    EXPECT_EQ(Commands()[0].parameters[0], m.mem.Read(far, 4));
    EXPECT_EQ(Commands()[1].parameters[0], m.mem.Read(near, 4));
    // The fraction comes from the unclamped position even when both columns were clamped: 0x650
    // gives 0x50 / 256 = 0.3125.
    EXPECT_EQ(Commands()[2].parameters[0], F(float(c.position & 0xFF) / 256.0f));
    // Both halfwords of the far column are sign-extended; the second one is also multiplied by 4.
    EXPECT_EQ(Reg(19), S16(m.mem.Read(far + 0x0C, 2)));
    EXPECT_EQ(Reg(22), 4 * S16(m.mem.Read(far + 0x0E, 2)));
  }
}

}  // namespace
}  // namespace game::emu_native::testing
