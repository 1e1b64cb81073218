// The contact pass against its host models on random groups, and the worked numbers of each step.
#include <cmath>
#include <cstring>

#include "contact_fixture.h"
#include "native_model.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

// Holds one model that serves twice: first as the starting state for the native run, then, once
// the host model has worked on it, as the expected result.
class ContactTest : public NativeTest {
 protected:
  // Load has to come before the host model runs, because the model changes model_ in place;
  // loading afterwards would start the native routine from the finished state. The return value is
  // checked apart from the state comparison and must be 0.
  void RunBoth(uint32_t routine, void (*model)(Model&, uint32_t), uint32_t flag) {
    Load(model_);
    Run(routine, flag);
    model(model_, flag);
    ExpectSameAs(model_);
    EXPECT_EQ(Result(), 0u);
  }
  Model model_;
};

TEST_F(ContactTest, RandomGroupsMatchTheModel) {
  // The size 1 + seed % 17 passes through every group size from 1 (seed 17) to 17 (seed 16), each
  // at least three times in 60 seeds, while the flag alternates between 0 and 1.
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    model_ = Model();
    LayContactScene(model_, rng, 1 + seed % 17);
    RunBoth(addr::kNativeProcA, ModelNativeProcA, seed % 2);
  }
}

TEST_F(ContactTest, RandomPairsMatchTheModelInEachRoutine) {
  struct Routine {
    const char* name;
    uint32_t address;
    void (*model)(Model&, uint32_t);
  };
  // Routines whose host model takes an extra selector are wrapped in lambdas. These capture
  // nothing, so they convert to the plain function pointer that RunBoth expects.
  const Routine routines[] = {
      {"pair check", addr::kContactPairCheck, ModelContactPairCheck},
      {"choose axis", addr::kContactResolveChooseAxis, [](Model& m, uint32_t f) { ModelResolve(m, 0, f); }},
      {"axis one", addr::kContactResolveAxisOne, [](Model& m, uint32_t f) { ModelResolve(m, 1, f); }},
      {"axis two", addr::kContactResolveAxisTwo, [](Model& m, uint32_t f) { ModelResolve(m, 2, f); }},
      {"separate one", addr::kContactSeparateAxisOne, [](Model& m, uint32_t f) { ModelSeparate(m, false, f); }},
      {"separate two", addr::kContactSeparateAxisTwo, [](Model& m, uint32_t f) { ModelSeparate(m, true, f); }},
      {"reaction", addr::kContactReactionSelect, ModelReactionSelect},
      {"impact", addr::kContactImpactEffects, ModelImpactEffects},
      {"speed exchange", addr::kContactSpeedExchange, ModelSpeedExchange},
  };
  for (const Routine& routine : routines) {
    for (uint32_t seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(::testing::Message() << routine.name << " " << seed);
      std::mt19937 rng(seed * 77);
      // The previous round left its finished state in the model, so each seed starts from a fresh
      // one.
      model_ = Model();
      LayContactScene(model_, rng, 3);
      // The two registers are drawn independently from three entries, so they can also name the
      // same entry twice.
      model_.r[24] = ContactScene::Entry(rng() % 3);
      model_.r[25] = ContactScene::Entry(rng() % 3);
      model_.r[20] = rng() % 60;
      model_.r[22] = F(RandomFloat(rng, 0.0f, 3.0f));
      const uint32_t c = ContactScene::kWork;
      // Each routine runs alone here, so the work record fields that the steps pass to one another
      // (angles, edge codes, depths) are filled by hand. The codes stay within 0 to 3.
      for (uint32_t o : {0x38u, 0x4Cu}) model_.mem.Write(c + o, 4, rng());
      for (uint32_t o : {0x3Cu, 0x50u, 0x48u, 0x54u}) model_.mem.Write(c + o, 4, rng() % 4);
      for (uint32_t o : {0xA0u, 0xA4u}) model_.mem.WriteFloat(c + o, RandomFloat(rng, -2.0f, 2.0f));
      for (uint32_t i = 0; i < 3; ++i) {
        model_.mem.Set(ContactScene::Entry(i) + 0x281, uint8_t(rng() % 5));
        // Kept below 8, the number of route node records that LayContactTables lays.
        model_.mem.Write(ContactScene::Entry(i) + 0x12C, 2, rng() % 8);
      }
      RunBoth(routine.address, routine.model, seed % 3 == 0);
    }
  }
}

// ---- Native procedure A ----

class ProcATest : public ContactTest {
 protected:
  // A head outside the group, six entries in group order e0..e5, the second chain running e5 back to
  // e0; the scan faked to see its budget.
  void LayGroup(const std::vector<uint32_t>& positions, uint32_t d, uint32_t h0) {
    std::mt19937 rng(1);
    LayContactTables(model_, rng);
    const uint32_t n = uint32_t(positions.size());
    const uint32_t c = ContactScene::kWork;
    model_.r[29] = c;
    model_.mem.Write(c + 0xAC, 4, n);
    model_.mem.Write(c + 0xB0, 4, 3);
    model_.mem.Write(c + 0xB4, 4, 0);
    model_.mem.Write(0x501220, 4, ContactScene::kHead);
    model_.mem.Write(ContactScene::kHead + 0x90, 4, ContactScene::Entry(0));
    model_.mem.Write(ContactScene::kHead + 0x12C, 2, h0);
    model_.mem.Write(0x501434, 4, d);
    model_.mem.Write(0x501224, 4, ContactScene::Entry(0));
    model_.mem.Write(0x501084, 4, n);
    // LayContactTables does not write this skip word, so it is cleared here to let the scan run; a
    // test that wants the skip sets it after this call.
    model_.mem.Write(0x501A8C, 4, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = ContactScene::Entry(i);
      model_.mem.Write(e + 8, 4, ContactScene::kStride);
      model_.mem.Write(e + 0x12C, 2, positions[i]);
      // This chain runs forward and ends on the address after the last entry, while the one at
      // +0x90 runs backwards: from e0 to the last entry, then down to e0 again.
      model_.mem.Write(e + 0x8C, 4, ContactScene::Entry(i + 1));
      model_.mem.Write(e + 0x90, 4, i == 0 ? ContactScene::Entry(n - 1) : ContactScene::Entry(i - 1));
    }
  }
  uint32_t Unwrapped(uint32_t i) { return mem().Read(ContactScene::Entry(i) + 0x25C, 2); }
  uint32_t Neighbours(uint32_t i) { return mem().Read(ContactScene::Entry(i) + 0x25E, 2); }
};

TEST_F(ProcATest, UnwrapsAgainstHalfARouteAheadOfTheHead) {
  // Positions below the reference 400 gain one wrap length, so 300 becomes 1300 and 399 becomes
  // 1399. An entry exactly at 400 stays, which pins the comparison as strict.
  LayGroup({300, 400, 399, 999}, 1000, 900);  // ref = (900 + 500) mod 1000 = 400
  Load(model_);
  auto& scan = FakeAt(addr::kContactScan);
  Run(addr::kNativeProcA, 0);
  EXPECT_EQ(Unwrapped(0), 1300u);
  EXPECT_EQ(Unwrapped(1), 400u);
  EXPECT_EQ(Unwrapped(2), 1399u);
  EXPECT_EQ(Unwrapped(3), 999u);
  ASSERT_EQ(scan.count(), 1u);
  for (uint32_t i = 0; i < 4; ++i) {
    // The group array starts at +0x5C in chain order, and the byte at +0x2A8 counts up from the 3
    // that LayGroup put at +0xB0.
    EXPECT_EQ(mem().Read(ContactScene::kWork + 0x5C + 4 * i, 4), ContactScene::Entry(i));
    EXPECT_EQ(mem().Get(ContactScene::Entry(i) + 0x2A8), 3 + i);
  }
}

TEST_F(ProcATest, NeighbourCountsAlongTheWalk) {
  // The walk starts at e5 and runs back to e0: positions 10, 10, 9, 9, 9, 7.
  LayGroup({7, 9, 9, 9, 10, 10}, 0x8000, 0x4000);  // ref 0: nothing unwraps
  Load(model_);
  FakeAt(addr::kContactScan);
  Run(addr::kNativeProcA, 0);
  // Indexed by entry, so it reads against the walk. e5 has nothing before it; e1 at 9 has four
  // entries before it, none more than 1 away; e0 at 7 is 2 away from the nearest and drops to 0.
  const uint32_t expected[6] = {0, 4, 3, 2, 1, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Neighbours(i), expected[i]) << i;
}

TEST_F(ProcATest, BudgetCooldownAndSkipWord) {
  struct Case {
    uint8_t slots;
    uint32_t cooldown, skip;
    uint32_t budget;  // 0: no scan
    uint32_t cooldown_after;
  };
  // A slots byte of 0 or 1 gives a budget of 1000 and 2 gives 5000. The cooldown falls by one a
  // pass and stops at 0: 5 becomes 4, 1 becomes 0, 0 stays. The last row sets the skip word, which
  // suppresses the scan.
  const Case cases[] = {{0, 0, 0, 1000, 0}, {1, 1, 0, 1000, 0}, {2, 5, 0, 5000, 4}, {3, 0, 1, 0, 0}};
  for (const Case& c : cases) {
    LayGroup({1, 2}, 1000, 0);
    model_.mem.Set(0x540027, c.slots);
    model_.mem.Write(0x5014EC, 4, c.cooldown);
    model_.mem.Write(0x501A8C, 4, c.skip);
    // Starting from all ones shows exactly which bits the reset clears: the expected 0xFBFFF7E3
    // lacks bits 2, 3, 4, 11 and 26.
    model_.mem.Write(ContactScene::Entry(0), 4, 0xFFFFFFFF);
    Load(model_);
    auto& scan = FakeAt(addr::kContactScan);
    Run(addr::kNativeProcA, 1);
    EXPECT_EQ(scan.count(), c.budget ? 1u : 0u);
    if (c.budget) { EXPECT_EQ(uint32_t(scan.calls()[0].r3), c.budget); }
    EXPECT_EQ(mem().Read(0x5014EC, 4), c.cooldown_after);
    EXPECT_EQ(mem().Read(ContactScene::Entry(0), 4), 0xFBFFF7E3u);  // reset runs either way
    EXPECT_EQ(mem().Get(ContactScene::Entry(0) + 0x281), 0xFFu);
    // With the skip word set the entry keeps the reset value 0x7F; otherwise the group pass
    // numbers it from 3.
    EXPECT_EQ(mem().Get(ContactScene::Entry(0) + 0x2A8), c.skip ? 0x7Fu : 3u);
    EXPECT_EQ(returns_, 1u);
  }
}

TEST_F(ProcATest, ZeroWrapLengthReportsTheTrapAndKeepsTheHeadPosition) {
  // A wrap length of 0 cannot be used as a divisor, so the trap is reported and the reference
  // stays at the head position, 600. 5 lies below it and gains a wrap length of 0; 700 is not
  // below it.
  LayGroup({5, 700}, 0, 600);
  Load(model_);
  FakeAt(addr::kContactScan);
  Run(addr::kNativeProcA, 0);
  EXPECT_TRUE(Logged("tw/td trap hit (type 0)"));
  EXPECT_EQ(Unwrapped(0), 5u);  // 5 < 600: + 0
  EXPECT_EQ(Unwrapped(1), 700u);
}

// An empty group places, walks and scans nothing (rather than reading the word before the array as
// its last entry).
TEST_F(ProcATest, EmptyGroupSkipsTheGroupPassWalkAndScan) {
  LayGroup({1, 2}, 1000, 0);
  model_.mem.Write(ContactScene::kWork + 0xAC, 4, 0);
  // +0x58 is the word just before the group array at +0x5C. It gets the address of a real entry,
  // so a walk that wrongly began there would have an entry to work on.
  model_.mem.Write(ContactScene::kWork + 0x58, 4, ContactScene::Entry(1));
  Load(model_);
  auto& scan = FakeAt(addr::kContactScan);
  Run(addr::kNativeProcA, 0);
  EXPECT_EQ(scan.count(), 0u);
  EXPECT_EQ(mem().Read(ContactScene::kWork + 0x5C, 4), 0u);
  EXPECT_EQ(Neighbours(1), 0u);
  EXPECT_EQ(Unwrapped(0), 0u);
}

// ---- Contact scan ----

class ScanTest : public ContactTest {
 protected:
  // One entry Q with `partners` neighbours along +0x8C; command 65 answers `candidate`.
  void LayPairs(uint32_t partners, uint32_t candidate, float q_height, float p_height) {
    std::mt19937 rng(2);
    LayContactTables(model_, rng);
    // The tables draw mode 5 in about one case in three; the scan tests fix it at 0.
    model_.mode = 0;
    const uint32_t c = ContactScene::kWork;
    model_.r[29] = c;
    model_.mem.Write(c + 0xAC, 4, 1);
    model_.mem.Write(c + 0xB4, 4, 0);
    model_.mem.Write(c + 0x5C, 4, ContactScene::Entry(0));
    // Row 0, a first order byte of 0 and a link count of 0 together make the scan pick array
    // element 0, which is Q.
    model_.mem.Set(0x503692, 0);
    model_.mem.Set(0x149CC, 0);
    // No entry has slot 9 unless a test assigns it, whereas the number drawn by the tables could
    // match the 1 given to the entries below.
    model_.mem.Set(0x501088, 9);
    // Runs to partners inclusive: entry 0 is Q and entries 1 to partners are its neighbours, each
    // linked to the next.
    for (uint32_t i = 0; i <= partners; ++i) {
      const uint32_t e = ContactScene::Entry(i);
      model_.mem.Write(e + 0x8C, 4, ContactScene::Entry(i + 1));
      model_.mem.WriteFloat(e + 0x5C, i == 0 ? q_height : p_height);
      model_.mem.Set(e + 4, 1);
    }
    model_.mem.Write(ContactScene::Entry(0) + 0x25E, 2, partners);
    model_.copro.Fix(65, {candidate});
  }
  // Runs the scan with the pair check faked at the given cost; returns the pairs it saw.
  std::vector<std::pair<uint32_t, uint32_t>> Scan(int32_t budget, uint32_t cost) {
    Load(model_);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // The fake stands in for the pair check on both sides: it notes the two entries handed over in
    // registers 24 and 25, and leaves the price of the check in register 19, from which the scan
    // charges its budget.
    FakeAt(addr::kContactPairCheck).Does([&](PPCContext&, uint8_t*) {
      pairs.push_back({Reg(24), Reg(25)});
      SetReg(19, cost);
    });
    Call(addr::kContactScan, {uint32_t(budget)});
    return pairs;
  }
};

TEST_F(ScanTest, BudgetAndCosts) {
  struct Case {
    uint32_t partners;
    uint32_t candidate;
    int32_t budget;
    uint32_t cost;
    size_t pairs;
  };
  // An entry costs 5 and a neighbour 10 plus the cost of its check. The budget only has to be
  // above 0 before a pair, so it may be overdrawn: 6 - 5 leaves 1, and the pair still runs. The
  // last row spends 5 + 3 x 310 = 935 of 1000. A candidate is told by its sign bit alone, which is
  // why -0.0 counts.
  const Case cases[] = {
      {3, 0x3F800000, 1000, 150, 0},  // no candidate: 5 + 3 x 10
      {3, 0x80000000, 1000, 150, 3},  // -0.0 is a candidate
      {3, 0xBF800000, 6, 150, 1},     // 1 left before the first pair: examined, then the scan stops
      {3, 0xBF800000, 5, 150, 0},     // nothing left after the entry's own cost
      {3, 0xBF800000, 170, 150, 2},   // 165 - 160 = 5 left: the second pair runs
      {3, 0xBF800000, 1000, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    LayPairs(c.partners, c.candidate, 0.0f, 0.0f);
    EXPECT_EQ(Scan(c.budget, c.cost).size(), c.pairs);
  }
  // A neighbour count of 0 costs nothing and issues no command.
  LayPairs(0, 0xBF800000, 0.0f, 0.0f);
  // The candidate answer is negative here, so it is the neighbour count alone that keeps the scan
  // from doing anything.
  EXPECT_TRUE(Scan(1000, 150).empty());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ScanTest, HeightDifferenceLimit) {
  struct Case {
    float q, p;
    bool pair;
  };
  // The limit of 1.7 is inclusive and applies to the difference in either direction. A NaN height
  // compares false with everything and must end up rejected.
  const Case cases[] = {{1.7f, 0.0f, true}, {0.0f, 1.7f, true}, {1.7001f, 0.0f, false}, {NAN, 0.0f, false}};
  for (const Case& c : cases) {
    LayPairs(1, 0xBF800000, c.q, c.p);
    EXPECT_EQ(Scan(1000, 150).size(), c.pair ? 1u : 0u) << c.q;
  }
}

TEST_F(ScanTest, OwnPartnerTakesTheSecondRegister) {
  LayPairs(1, 0xBF800000, 0.0f, 0.0f);
  // Gives the partner the own slot number. The check then sees Q in register 24 and the partner in
  // 25, while after the scan the two stand the other way round, so that order holds for the check
  // only.
  model_.mem.Set(ContactScene::Entry(1) + 4, 9);
  const auto pairs = Scan(1000, 150);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], std::make_pair(ContactScene::Entry(0), ContactScene::Entry(1)));
  EXPECT_EQ(Reg(24), ContactScene::Entry(1));
  EXPECT_EQ(Reg(25), ContactScene::Entry(0));
}

// ---- Contact test ----

class PairCheckTest : public ContactTest {
 protected:
  void SetUp() override {
    // The base class is set up first; afterwards P is entry 0 and Q is entry 1 in all the pair
    // check tests.
    ContactTest::SetUp();
    std::mt19937 rng(3);
    LayContactScene(model_, rng, 2);
    model_.r[24] = ContactScene::Entry(0);
    model_.r[25] = ContactScene::Entry(1);
  }
  // Command 50 answers inside for the first pass only (P's corners) or for neither.
  void Run(uint32_t p_heading, uint32_t q_heading, bool p_inside, bool q_inside) {
    // Hides the base class Run, which is why the call at the end names NativeTest. The coprocessor
    // is faked at its bus, so the answers depend on the pass alone and not on where the random
    // entries lie.
    model_.mem.Write(ContactScene::Entry(0) + 0x58, 2, p_heading);
    model_.mem.Write(ContactScene::Entry(1) + 0x58, 2, q_heading);
    Load(model_);
    bool second = false;
    uint32_t outlines = 0;
    FakeAt(addr::kContactResolveChooseAxis);
    auto& one = FakeAt(addr::kContactResolveAxisOne);
    auto& two = FakeAt(addr::kContactResolveAxisTwo);
    (void)one, (void)two;
    FakeAt(machine::addr::kCoproBusCommand).Does([&](PPCContext& c, uint8_t*) {
      // Bits 4 to 11 of r3 hold the command number. Command 49 opens an outline: the first one
      // finds the counter at 0 and leaves second false, the next finds it at 1 and switches the
      // answers over to the second pass.
      if (((c.r3 >> 4) & 0xFF) == 49) second = outlines++ == 1;
      current_ = (c.r3 >> 4) & 0xFF;
    });
    FakeAt(machine::addr::kCoproBusParameter);
    FakeAt(machine::addr::kCoproBusReadResult).Does([&](PPCContext& c, uint8_t*) {
      // Only the sign bit matters for an inside answer. Results of all commands other than 50 read
      // as 0.
      c.r3 = current_ == 50 && (second ? q_inside : p_inside) ? 0x80000000 : 0;
    });
    NativeTest::Run(addr::kContactPairCheck, 0);
  }
  uint32_t current_ = 0;
};

TEST_F(PairCheckTest, HeadingDifferenceDecidesTheResolution) {
  struct Case {
    uint32_t hp, hq;
    uint32_t r16;
    bool resolved;
  };
  // dd is the heading difference as a signed 16-bit value, and register 16 holds dd + 64. Compared
  // unsigned with the 0x80 in register 17, one test covers -64 to 64: 64 gives 0x80 and is left
  // alone, 65 gives 0x81, and -128 gives 0xFFFFFFC0, far above the limit.
  const Case cases[] = {
      {0x1000, 0x0FC0, 0x80, false},        // dd = 64
      {0x1041, 0x1000, 0x81, true},         // dd = 65
      {0x7FF0, 0x8010, 0x20, false},        // dd wraps to -32
      {0x0F80, 0x1000, 0xFFFFFFC0, true},   // dd = -128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    Run(c.hp, c.hq, true, false);
    // State 1 means that only P's corners were found inside Q; a hit in the second pass adds 2.
    EXPECT_EQ(mem().Read(ContactScene::kWork + 0x34, 4), 1u);
    EXPECT_EQ(Reg(16), c.r16);
    EXPECT_EQ(Reg(17), 0x80u);
    // A check that goes on to the resolution reports twice the cost, which the scan then takes
    // from its budget.
    EXPECT_EQ(Reg(19), c.resolved ? 300u : 150u);
    EXPECT_EQ(Reg(23), 0u);  // the second pass found nothing
    EXPECT_EQ(mem().Get(ContactScene::Entry(1) + 0xF1), 0xFFu);
  }
}

TEST_F(PairCheckTest, NoContactCostsTheLeast) {
  Run(0, 0, false, false);
  EXPECT_EQ(mem().Read(ContactScene::kWork + 0x34, 4), 0u);
  EXPECT_EQ(Reg(19), 150u);
  EXPECT_EQ(Reg(23), 0u);
  EXPECT_EQ(Reg(30), 0u);
}

TEST_F(PairCheckTest, BothWaysIsStateThree) {
  // The headings differ by 0x1000, well outside the band that is left unresolved, so the full cost
  // of 300 applies.
  Run(0x1000, 0x2000, true, true);
  EXPECT_EQ(mem().Read(ContactScene::kWork + 0x34, 4), 3u);
  EXPECT_EQ(Reg(19), 300u);
  EXPECT_EQ(Reg(23), 4u);  // corner 0 hit first in the second pass
  EXPECT_EQ(mem().Read(ContactScene::kWork + 0x58, 4), 4u);
  const uint32_t quad = mem().Read(ContactScene::kWork + 0x44, 4);
  const uint32_t ci = mem().Read(ContactScene::kWork + 0x54, 4);
  // The mask keeps the result among the four edges even when the sum goes negative: ci = 1 and
  // quad = 3 give 1 + 0 - 2 = -1, which becomes 3.
  EXPECT_EQ(mem().Read(ContactScene::kWork + 0x50, 4), (ci + (3 - quad) - 2) & 3);
  EXPECT_EQ(mem().Get(ContactScene::Entry(1) + 0xF1), ci & 0xFF);
}

// ---- Resolution, separation, reaction, impact, exchange ----

TEST_F(ContactTest, ChooseAxisByDepthsAndDirection) {
  struct Case {
    float pq_depth, qp_depth;  // +0xA4, +0xA0
    uint32_t moved;            // command 67's answer
    uint32_t d10, d15;         // answers of commands 10 and 15 (direction test)
    uint32_t pq_angle;
    bool second;               // the Q-in-P contact (axis two) is resolved
  };
  // With a at +0xA4, b at +0xA0 and R from command 67, the second axis wins outright when |a|
  // exceeds both |b| and R. If a only beats b, the directions decide; v is command 10's answer
  // less 0x4000, so 0xD000 gives 0x9000 and 0xBFFF gives 0x7FFF.
  const Case cases[] = {
      {-3.0f, 2.0f, F(1.0f), 0, 0, 0, true},          // |a| > |b| and above R
      {2.0f, 2.0f, F(1.0f), 0, 0, 0, false},          // equal depths: the second branch
      {2.0f, 1.0f, F(2.0f), 0x5000, 0, 0x1000, false}, // a equals R: direction test, u 0x1000, v 0x1000
      {2.0f, 1.0f, 0xBF800000, 0, 0, 0, true},        // a negative R is below every depth
      {2.0f, 1.0f, F(9.0f), 0xD000, 0, 0x1000, true}, // u 0x1000, v 0x9000
      {2.0f, 1.0f, F(9.0f), 0xBFFF, 0, 0x1000, false}, // u 0x1000, v 0x7FFF
  };
  for (const Case& c : cases) {
    std::mt19937 rng(4);
    model_ = Model();
    LayContactScene(model_, rng, 2);
    model_.r[24] = ContactScene::Entry(0);
    model_.r[25] = ContactScene::Entry(1);
    model_.mem.WriteFloat(ContactScene::kWork + 0xA4, c.pq_depth);
    model_.mem.WriteFloat(ContactScene::kWork + 0xA0, c.qp_depth);
    model_.mem.Write(ContactScene::kWork + 0x38, 4, c.pq_angle);
    model_.copro.Fix(67, {c.moved});
    model_.copro.Fix(10, {c.d10});
    model_.copro.Fix(15, {c.d15});
    Load(model_);
    auto& one = FakeAt(addr::kContactSeparateAxisOne);
    auto& two = FakeAt(addr::kContactSeparateAxisTwo);
    auto& reaction = FakeAt(addr::kContactReactionSelect);
    auto& impact = FakeAt(addr::kContactImpactEffects);
    auto& exchange = FakeAt(addr::kContactSpeedExchange);
    Run(addr::kContactResolveChooseAxis, 0);
    EXPECT_EQ(two.count(), c.second ? 1u : 0u) << c.pq_depth << " " << c.moved;
    EXPECT_EQ(one.count(), c.second ? 0u : 1u);
    // Reaction, impact and speed exchange follow on either axis, so their calls add up to three in
    // every case.
    EXPECT_EQ(reaction.count() + impact.count() + exchange.count(), 3u);
  }
}

TEST_F(ContactTest, SeparationMovesEquallyAndOppositely) {
  struct Case {
    uint32_t code;
    uint8_t n_code, m_code;
    uint32_t mode;
  };
  // One entry stores the code as given and the other the opposite edge, (code + 2) & 3: 1 gives 3,
  // 3 gives 1, and 6 is stored unmasked on one side but gives 0 on the other.
  const Case cases[] = {{1, 1, 3, 0}, {0, 0, 2, 0}, {6, 6, 0, 0}, {3, 3, 1, 5}};
  for (const Case& c : cases) {
    // The second axis swaps the roles of P and Q; the amounts stay the same.
    for (bool two : {false, true}) {
      std::mt19937 rng(5);
      model_ = Model();
      LayContactScene(model_, rng, 2);
      model_.mode = c.mode;
      const uint32_t p = ContactScene::Entry(0), q = ContactScene::Entry(1);
      model_.r[24] = p;
      model_.r[25] = q;
      model_.mem.Write(ContactScene::kWork + (two ? 0x50 : 0x3C), 4, c.code);
      model_.copro.Fix(29, {F(0.25f)});
      model_.copro.Fix(30, {F(0.5f)});
      for (uint32_t e : {p, q}) {
        model_.mem.WriteFloat(e + 0x1C, 10.0f);
        model_.mem.WriteFloat(e + 0x24, 20.0f);
      }
      // The unary plus turns each lambda into a function pointer. Without it the two arms of the
      // conditional would have unrelated closure types.
      RunBoth(two ? addr::kContactSeparateAxisTwo : addr::kContactSeparateAxisOne,
              two ? +[](Model& m, uint32_t f) { ModelSeparate(m, true, f); }
                  : +[](Model& m, uint32_t f) { ModelSeparate(m, false, f); },
              0);
      const uint32_t moved_minus = two ? q : p, moved_plus = two ? p : q;
      // Commands 29 and 30 answer 0.25 and 0.5. The two coordinates move with opposite signs: one
      // entry goes to 10 - 0.25 and 20 + 0.5, the other to 10 + 0.25 and 20 - 0.5.
      EXPECT_EQ(mem().ReadFloat(moved_minus + 0x1C), 9.75f);
      EXPECT_EQ(mem().ReadFloat(moved_minus + 0x24), 20.5f);
      EXPECT_EQ(mem().ReadFloat(moved_plus + 0x1C), 10.25f);
      EXPECT_EQ(mem().ReadFloat(moved_plus + 0x24), 19.5f);
      EXPECT_EQ(mem().Get(moved_plus + 0x281), c.n_code);
      EXPECT_EQ(mem().Get(moved_minus + 0x281), c.m_code);
      // Mode 5 uses a fixed 1.0; otherwise the value comes from the four-float table, indexed by
      // the byte at 0x503691.
      EXPECT_EQ(Reg(16), c.mode == 5 ? 0x3F800000u : model_.Read(0x156B4 + 4 * model_.mem.Get(0x503691), 4));
      EXPECT_EQ(linked_.size(), c.mode == 5 ? 1u : 0u);
    }
  }
}

TEST_F(ContactTest, RouteOffsetFromTheScaledSplit) {
  struct Case {
    float w;
    uint32_t stored;
  };
  // The stored offset is 0x400 plus w with its fraction dropped, held within 0 to 0x700: 1024 -
  // 1000 = 24 is 0x18, 1024 + 767 = 1791 is 0x6FF, and -0.9 adds nothing.
  const Case cases[] = {{0.0f, 0x400},   {-1000.0f, 0x18}, {1000.0f, 0x700}, {-2000.0f, 0},
                        {2000.0f, 0x700}, {768.0f, 0x700}, {767.0f, 0x6FF}, {-0.9f, 0x400},
                        {3e9f, 0},        {-3e9f, 0}};  // saturated: the sum wraps (or stays) below 0
  for (const Case& c : cases) {
    std::mt19937 rng(6);
    model_ = Model();
    LayContactScene(model_, rng, 1);
    // In this routine register 29 names the entry itself, not the contact work record.
    model_.r[29] = ContactScene::Entry(0);
    model_.copro.Fix(2, {F(c.w)});
    RunBoth(addr::kObjectRouteOffsetUpdate, ModelRouteOffset, 0);
    EXPECT_EQ(mem().Read(ContactScene::Entry(0) + 0x142, 2), c.stored) << c.w;
    EXPECT_EQ(Reg(30), 0u);
  }
}

TEST_F(ContactTest, ReactionIndexFromTheNodeSideAndOffsets) {
  struct Case {
    int16_t side;
    int16_t q_offset, p_offset;  // what the offset update stores (fixed split answers)
    uint32_t index;
  };
  // With command 2 answering w, both entries get 0x400 + w; the cases move one with its node.
  const Case cases[] = {{0, 0, 0, 4}, {-1, 0, 0, 3}, {1, 0, 0, 4}};
  // The node's side alone moves the index here: -1 gives 3, while 0 and 1 both give 4. Command 2
  // answers 0, so both entries get the same offset of 0x400 and neither pulls the index away.
  for (const Case& c : cases) {
    std::mt19937 rng(7);
    model_ = Model();
    LayContactScene(model_, rng, 2);
    model_.r[24] = ContactScene::Entry(0);
    model_.r[25] = ContactScene::Entry(1);
    model_.mem.Write(0, 4, 4);  // the word at emulated 0
    // Points both entries at route node 0, the one whose side is written next.
    for (uint32_t i = 0; i < 2; ++i) model_.mem.Write(ContactScene::Entry(i) + 0x12C, 2, 0);
    model_.mem.Write(ContactScene::kRouteNodes + 2, 2, uint16_t(c.side));
    model_.copro.Fix(2, {0});
    model_.copro.Fix(15, {0x0010});
    model_.mem.Write(ContactScene::Entry(1) + 0x48, 2, 0x7FF0);
    // Only the expected table word gets known bytes, so a wrong index would pick up a random word.
    // Its low byte, 0xFF, goes to entry 1 and the byte at bits 16 to 23, 0xAB, to entry 0.
    model_.mem.Write(0x233968 + 4 * c.index, 4, 0x00AB01FF);
    RunBoth(addr::kContactReactionSelect, ModelReactionSelect, 0);
    EXPECT_EQ(Reg(23), c.index);
    // 0x8020 is beyond the signed 16-bit range, so it appears sign-extended in the register.
    EXPECT_EQ(Reg(19), 0xFFFF8020u);
    EXPECT_EQ(mem().Get(ContactScene::Entry(1) + 0x218), 0xFFu);
    EXPECT_EQ(mem().Get(ContactScene::Entry(0) + 0x218), 0xABu);
  }
}

TEST_F(ContactTest, ImpactBoundsAndClasses) {
  struct Case {
    int32_t value;  // the rounded impact value (command 2 answers it, truncation mode)
    bool own;
    uint8_t player_byte;
    uint32_t klass;
    uint32_t p_flag_bit4;  // heavy
    uint8_t effect;        // P +0x163
  };
  // Thresholds of every class: 10 (lower), 20 (strong), 30 (heavy).
  const Case cases[] = {
      {9, false, 0, 1, 0, 0},   {10, false, 1, 3, 0, 0},  {20, false, 0, 1, 0, 0},
      {21, false, 0, 1, 0, 0x20}, {30, false, 0, 1, 0x10, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::mt19937 rng(8);
    model_ = Model();
    LayContactScene(model_, rng, 2);
    // Selects truncation, so that the float answered by command 2 becomes exactly the integer
    // listed in the case.
    model_.r[68] = 1u << 30;
    const uint32_t p = ContactScene::Entry(0), q = ContactScene::Entry(1);
    model_.r[24] = p;
    model_.r[25] = q;
    model_.mem.Set(0x501088, 7);
    model_.mem.Set(q + 4, c.own ? 7 : 2);
    model_.mem.Write(0x501220, 4, ContactScene::kHead);
    model_.mem.Set(ContactScene::kHead + 0x6F, c.player_byte);
    // All four classes share the same thresholds, which leaves the impact value alone to decide
    // the outcome whatever class is chosen.
    for (uint32_t k = 0; k < 4; ++k) {
      model_.mem.Write(0x159B0 + 2 * k, 2, 10);
      model_.mem.Write(0x159B8 + 2 * k, 2, 20);
      model_.mem.Write(0x159C0 + 2 * k, 2, 30);
    }
    model_.mem.Set(q + 0xD8, 1);
    model_.mem.Write(q + 0xD2, 2, 1);
    // Bit 26 starts set and is missing from every expected value, which shows that the routine
    // clears it.
    model_.mem.Write(p, 4, 0x04000000);
    model_.mem.Set(p + 0x163, 0);
    for (uint32_t j = 0; j < 4; ++j) {
      model_.mem.Write(0x232E50 + 4 * j, 4, 1);   // bit 1 of P
      model_.mem.Write(0x232E60 + 4 * j, 4, 40);  // no bit of Q
    }
    model_.copro.Fix(2, {F(float(c.value))});
    RunBoth(addr::kContactImpactEffects, ModelImpactEffects, 0);
    EXPECT_EQ(int32_t(Reg(20)), c.value);
    EXPECT_EQ(Reg(21), c.klass);
    EXPECT_EQ(mem().Read(p, 4) & 0x04000010, c.p_flag_bit4);
    EXPECT_EQ(mem().Get(p + 0x163), c.effect);
  }
}

TEST_F(ContactTest, SpeedExchangeThresholdsAndCooldown) {
  struct Case {
    uint8_t edge;
    uint32_t impact;
    bool own;
    uint32_t cooldown;
    int8_t window;
    bool speeds_change;
    bool record;  // headings and velocity record written
  };
  // Speeds change from an impact of 30 upwards, compared unsigned, so 0x80000000 counts as huge
  // and not as negative. Edge 1 needs no impact at all. When Q is the own entry, a running
  // cooldown or a window of 49 blocks the exchange and the record; -48 still passes.
  const Case cases[] = {
      {0, 29, false, 0, 0, false, true},         {0, 30, false, 0, 0, true, true},
      {2, 0x80000000, false, 0, 0, true, true},  {1, 0, false, 0, 0, true, true},
      {0, 50, true, 1, 0, false, false},         {0, 50, true, 0, 49, false, false},
      {0, 50, true, 0, -48, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.impact);
    std::mt19937 rng(9);
    model_ = Model();
    LayContactScene(model_, rng, 2);
    const uint32_t p = ContactScene::Entry(0), q = ContactScene::Entry(1);
    model_.r[24] = p;
    model_.r[25] = q;
    model_.r[20] = c.impact;
    model_.mem.Set(0x501088, 7);
    model_.mem.Set(q + 4, c.own ? 7 : 2);
    model_.mem.Set(p + 4, 40);  // beyond the mask: threshold 30
    model_.mem.Set(q + 0x281, c.edge);
    model_.mem.Write(0x5014EC, 4, c.cooldown);
    // Read as a signed byte, so -48 is stored as 0xD0.
    model_.mem.Set(p + 0xD8, uint8_t(c.window));
    model_.mem.Write(p, 4, 0);
    model_.mem.WriteFloat(p + 0x34, 5.0f);
    model_.mem.WriteFloat(q + 0x34, 5.0f);
    // A marker that the record would overwrite, which shows whether one was written.
    model_.mem.Write(q + 0x21C, 4, 0x12345678);
    model_.copro.Fix(2, {F(1.0f)});
    RunBoth(addr::kContactSpeedExchange, ModelSpeedExchange, 0);
    EXPECT_EQ(mem().ReadFloat(q + 0x34) != 5.0f, c.speeds_change);
    EXPECT_EQ(mem().Read(q + 0x21C, 4) != 0x12345678, c.record);
    // An own contact leaves the cooldown at 1 in all three rows, whether it was already 1 or
    // started at 0, and even when the window blocks the exchange.
    if (c.own) { EXPECT_EQ(mem().Read(0x5014EC, 4), 1u); }
    if (c.speeds_change && c.edge != 1) {
      // Equal speeds: the sign is -1.0, so the command's parameters end with it.
      EXPECT_EQ(Commands().back().parameters[1], 0xBF800000u);
    }
  }
}

}  // namespace
}  // namespace game::emu_native::testing
