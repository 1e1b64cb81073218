/*
 * Runs the random parameter's routines on records in guest memory and checks both the returned
 * value and the stored words. Arguments and results pass through the context: floats in f1 and f2,
 * words from r3 on. The random source is scripted, so each draw has a known result and the
 * recorded limits tell whether a draw took place at all. The last two tests cover accessors and a
 * slot call that work on records of other kinds too.
 */
#include <cmath>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

class RandomParamTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayUnitCells();
    // Only the roll slot is filled, since update gets to roll through the class; the tests call
    // the other routines by their address.
    LayClass(addr::kSndBRandomParamClass, {{random_param::kSlotRoll, addr::kSndBRandomParamRoll}});
  }
  // Answers 0 when the allocation fails, so callers that expect a record must check it first.
  uint32_t Create(float centre) {
    ctx.f1 = centre;
    Call(addr::kSndBCreateObj52, {allocator()});
    return uint32_t(Result());
  }
  float Roll(uint32_t p, float x) {
    ctx.f1 = x;
    Call(addr::kSndBRandomParamRoll, {p});
    return float(ctx.f1);
  }
  float Update(uint32_t p, float x, uint32_t force) {
    ctx.f1 = x;
    Call(addr::kSndBRandomParamUpdate, {p, 0, force});
    return float(ctx.f1);
  }
  float F(uint32_t p, uint32_t off) { return rex::LoadF32(base(), p + off); }
  uint32_t W(uint32_t p, uint32_t off) { return rex::Load32(base(), p + off); }
};

TEST_F(RandomParamTest, CreationLaysTheRecordAndReportsAShortage) {
  const uint32_t p = Create(0.7f);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(W(p, random_param::kClass), addr::kSndBRandomParamClass);
  for (uint32_t off : {random_param::kNode, random_param::kNode + 4, random_param::kWord12, random_param::kOwner16, random_param::kOwner20, random_param::kOwner40}) EXPECT_EQ(W(p, off), 0u) << off;
  EXPECT_EQ(F(p, random_param::kSpreadOffset), 0.0f);
  EXPECT_EQ(F(p, random_param::kSpreadSlope), 1.0f);
  EXPECT_EQ(F(p, random_param::kCentre), 0.7f);
  EXPECT_EQ(F(p, random_param::kCurrent), 0.7f);
  EXPECT_EQ(W(p, random_param::kReroll), 1u);
  EXPECT_EQ(W(p, random_param::kFlags), 1u);
  EXPECT_EQ(W(p, random_param::kSize), allocator());  // the allocation keeps its allocator behind the record

  // The next creation finds no memory: it must answer 0 and leave exactly one notice, whose first
  // word is the code -3.
  FailNthAllocation(1);
  EXPECT_EQ(Create(0.5f), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(notices()[0].report);
  EXPECT_EQ(notices()[0].message, addr::kMsgRandomParamNoMemory);
  EXPECT_EQ(int32_t(notices()[0].words.at(0)), -3);

  // The record from the first creation is still alive and has to go before the leak check.
  Call(addr::kSndBRandomParamDelete, {p, 1});
  EXPECT_EQ(Result(), p);
  ExpectNoLeaks();
}

TEST_F(RandomParamTest, RollDrawsInsideTheClampedSpread) {
  struct Case {
    float centre, offset, slope, x;
    int32_t random;
    float lo, hi;  // the draw is lo + random / 32767 * (hi - lo); lo == hi with no draw means the centre
    bool draws;
  };
  // In the second case the spread is 1 * 0.8 + 0 = 0.8, so the ends -0.3 and 1.3 become 0 and 1.
  // The lower end is held only at 0 and the upper only at 1: centre 2 with spread 0.5 gives 1.5
  // and 1, and the draw 8000 lands at about 1.378.
  const Case cases[] = {
      {0.5f, 0.0f, 1.0f, 0.0f, 1000, 0, 0, false},       // spread 0: the centre
      {0.5f, 0.0f, 1.0f, 0.8f, 16000, 0.0f, 1.0f, true},  // both ends clamped
      {0.9f, 0.0f, 1.0f, 0.5f, 32767, 0.4f, 1.0f, true},  // not symmetric around the centre
      {2.0f, 0.0f, 1.0f, 0.0f, 5, 0, 0, false},           // outside [0, 1] without spread: kept
      {2.0f, 0.0f, 1.0f, 0.5f, 8000, 1.5f, 1.0f, true},   // lo above hi: same formula
      {0.5f, 0.1f, -1.0f, 0.5f, 9, 0, 0, false},          // a negative spread keeps the centre
      {0.5f, 0.2f, 0.5f, 0.2f, 0, 0.2f, 0.8f, true},      // spread = slope x + offset = 0.3
  };
  for (const Case& c : cases) {
    const uint32_t p = Create(c.centre);
    ctx.f1 = c.offset;
    ctx.f2 = c.slope;
    Call(addr::kSndBSetFloat24Pair, {p});
    // Scripted anew for each case; the count of limits below is per case and relies on that record
    // starting afresh here.
    ScriptRandom({c.random});
    const float got = Roll(p, c.x);
    const float t = float(c.random) / 32767.0f;
    // A draw of 0 gives lo and 32767 gives hi exactly, so both ends can be reached.
    const float want = c.draws ? std::fmaf(t, c.hi - c.lo, c.lo) : c.centre;
    EXPECT_NEAR(got, want, 2e-7f) << c.centre << " " << c.x;
    EXPECT_EQ(F(p, random_param::kCurrent), got);
    EXPECT_EQ(random_limits().size(), c.draws ? 1u : 0u) << c.centre << " " << c.x;
    if (c.draws) {
      EXPECT_EQ(random_limits()[0], 32767u);
    }
  }
}

TEST_F(RandomParamTest, UpdateDrawsWhenForcedOrWhenTheRerollWordIsSet) {
  const uint32_t p = Create(0.5f);
  // With x = 0.8 the range is the whole of 0 to 1, so the two scripted draws show up as 1.0 and
  // 0.0 and tell which of them was used.
  ScriptRandom({32767, 0});
  EXPECT_EQ(Update(p, 0.8f, 0), 1.0f);  // re-roll word 1
  Call(addr::kSndBSetField44, {p, 0});
  EXPECT_EQ(Update(p, 0.8f, 0), 1.0f);  // no draw: the stored value
  EXPECT_EQ(random_limits().size(), 1u);
  EXPECT_EQ(Update(p, 0.8f, 1), 0.0f);  // forced
  EXPECT_EQ(random_limits().size(), 2u);
  ctx.f1 = 0.875;
  Call(addr::kSndBSetFloat32, {p});  // the centre changes, the current value does not
  EXPECT_EQ(F(p, random_param::kCentre), 0.875f);
  EXPECT_EQ(F(p, random_param::kCurrent), 0.0f);
}

TEST_F(RandomParamTest, WithoutARandomSourceTheValueStaysAtTheCentre) {
  // With centre 0.25 and spread 0.5 the range starts at 0, so a roll that took this 0 for a drawn
  // number would answer 0.0 and not 0.25.
  FakeAt(sound_b_engine::addr::kSndBRandomSource).Returns(0);
  const uint32_t p = Create(0.25f);
  EXPECT_EQ(Roll(p, 0.5f), 0.25f);
}

TEST_F(RandomParamTest, AccessorsReadAndWriteTheirOffsetsOfAnyRecord) {
  const uint32_t r = Alloc(64);
  struct Word {
    uint32_t set, get, offset;
  };
  // A zero getter means that only the setter is tested. Each field gets its own value, 0x1014 for
  // offset 20, so a routine that touches a neighbouring field is noticed.
  const Word words[] = {{addr::kSndBSetField16, 0, 16}, {addr::kSndBSetField20, addr::kSndBField20, 20},
                        {addr::kSndBSetField40, addr::kSndBField40, 40}, {addr::kSndBSetField44, addr::kSndBField44, 44},
                        {addr::kSndBSetField48, addr::kSndBField48, 48}};
  for (const Word& w : words) {
    Call(w.set, {r, 0x1000 + w.offset});
    EXPECT_EQ(Result(), r);
    EXPECT_EQ(rex::Load32(base(), r + w.offset), 0x1000 + w.offset);
    if (w.get) {
      Call(w.get, {r});
      EXPECT_EQ(Result(), 0x1000 + w.offset);
    }
  }
  // Neither 1/3 nor 0.1 is exact in binary, so a value kept at double precision would fail the
  // comparison below.
  ctx.f1 = 1.0 / 3.0;
  ctx.f2 = 2.5;
  Call(addr::kSndBSetFloat24Pair, {r});
  ctx.f1 = 0.1;
  Call(addr::kSndBSetFloat32, {r});
  const std::pair<uint32_t, float> floats[] = {
      {addr::kSndBFloat24, float(1.0 / 3.0)}, {addr::kSndBFieldFloat28, 2.5f}, {addr::kSndBFloat32, 0.1f}};
  for (auto [routine, want] : floats) {
    Call(routine, {r});
    EXPECT_EQ(ctx.f1, double(want));  // narrowed on the way in, widened on the way out
  }
}

TEST_F(RandomParamTest, SlotEighteenIsCalledWithOneOnlyForAnObject) {
  auto& mark = FakeAt(testing::kKitWindow + 0x200).Returns(77);
  const uint32_t object = Alloc(16);
  LayWords(object, {NewClass({{random_param::kSlotMark, testing::kKitWindow + 0x200}})});
  // A null object must be passed over without reading its class word.
  Call(addr::kSndBCallSlot18On, {0});
  EXPECT_EQ(mark.count(), 0u);
  Call(addr::kSndBCallSlot18On, {object});
  ASSERT_EQ(mark.count(), 1u);
  EXPECT_EQ(mark.calls()[0].r3, object);
  EXPECT_EQ(mark.calls()[0].r4, 1u);
  EXPECT_EQ(Result(), 77u);
}

}  // namespace
}  // namespace game::sound_b_processing
