// The round's draw on scripted streams (which draws it takes, in which order, and the choice each
// gives) and over 10^5 draws of std::mt19937 (never the previous class, the upper share near the
// game's chance); the countdown constant and the measurement cache through the lobby's own table.
#include <cmath>
#include <deque>
#include <random>

#include "game/text_draw/addresses.h"
#include "rounds_test.h"

namespace game::online::testing {
namespace {

// Byte offsets inside the round record at rec_: the seed is a 32-bit word, the choice and the
// fixed setting are single bytes.
constexpr uint32_t kSeed = 4, kChoice = 8, kFixed = 17;

// Replaces the two random stream functions with fakes that log each draw in draws_, 'n' for a
// number and 'c' for a chance. The answers come from next_ and chance_answer_, or from a real
// generator while mt_ is set.
class RoundChoiceTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    rec_ = L + lobby::kRoundRecord;
    FakeAt(td::kRandomStreamNext).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 0u) << "stream 0 only";
      draws_.push_back('n');
      if (mt_) {
        c.r3 = (*mt_)();
        return;
      }
      // A draw beyond the script fails here and leaves the fake, so front() is not called on an
      // empty deque.
      ASSERT_FALSE(next_.empty());
      c.r3 = next_.front();
      next_.pop_front();
    });
    FakeAt(td::kRandomStreamChance).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 0u);
      draws_.push_back('c');
      chance_seen_ = c.f1;
      if (mt_) {
        // One 32-bit output scaled into [0, 1) is compared with the chance, so chance 0 never
        // answers 1 and chance 1 always does.
        c.r3 = std::generate_canonical<double, 32>(*mt_) < c.f1 ? 1 : 0;
        return;
      }
      c.r3 = chance_answer_;
    });
  }
  // The previous choice goes into the same byte the call overwrites with the new one, so the
  // record itself carries the history between rounds.
  void Pick(uint8_t previous, uint8_t fixed) {
    rex::Store8(base(), rec_ + kChoice, previous);
    rex::Store8(base(), rec_ + kFixed, fixed);
    Call(addr::kSettingsPickRandomChoice, {L, rec_});
  }
  uint32_t rec_ = 0;
  std::deque<uint32_t> next_;
  std::string draws_;
  uint32_t chance_answer_ = 0;
  double chance_seen_ = -1;
  std::mt19937* mt_ = nullptr;
};

TEST_F(RoundChoiceTest, ScriptedStreamsGiveTheDrawsAndChoices) {
  rex::StoreF32(base(), addr::kUpperGroupChance, 0.25f);
  // A choice is its class (choice % 3) plus 3 for the upper group. Previous 4 is class 1: a second
  // draw with low bit 0 gives (1 + 1) % 3 = 2, low bit 1 gives (1 + 2) % 3 = 0, and a chance hit
  // turns 2 into 5. Fixed values below 6 are taken as they stand; 6, 7, 200 and 255 all lead to a
  // draw.
  struct Case {
    uint8_t previous, fixed;
    std::deque<uint32_t> next;
    uint32_t chance;
    const char* draws;
    uint8_t choice;
  } cases[] = {
      {4, 2, {0xAABB}, 0, "n", 2},       // fixed: only the seed is drawn
      {7, 5, {1}, 1, "n", 5},
      {4, 7, {9, 0}, 0, "nnc", 2},       // class 1, bit 0: class 2, lower
      {4, 6, {9, 1}, 0, "nnc", 0},       // bit 1: class 0, lower
      {4, 6, {9, 0}, 1, "nnc", 5},       // upper group
      {4, 255, {9, 3}, 1, "nnc", 3},     // only the low bit counts
      {0, 6, {9, 0}, 0, "nnc", 1},
      {5, 6, {9, 1}, 1, "nnc", 4},
      {7, 7, {9, 0xFFFFFFFFu}, 0, "nn", uint8_t(0xFFFFFFFFu % 6)},  // previous unset: modulo-6 draw
      {6, 200, {9, 10}, 0, "nn", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "previous " << int(k.previous) << " fixed " << int(k.fixed));
    next_ = k.next;
    const uint32_t seed = k.next.front();
    draws_.clear();
    chance_answer_ = k.chance;
    Pick(k.previous, k.fixed);
    EXPECT_EQ(draws_, k.draws);
    EXPECT_EQ(rex::Load32(base(), rec_ + kSeed), seed);
    EXPECT_EQ(rex::Load8(base(), rec_ + kChoice), k.choice);
    EXPECT_EQ(rex::Load8(base(), rec_ + kFixed), k.fixed) << "the settings stay";
    // chance_seen_ keeps its value from earlier cases, so it is checked where the chance was
    // really drawn.
    if (std::string(k.draws) == "nnc") {
      EXPECT_FLOAT_EQ(float(chance_seen_), 0.25f);
    }
  }
}

TEST_F(RoundChoiceTest, OverMt19937NeverRepeatsTheClassAndHitsTheUpperShare) {
  for (float p : {0.0f, 0.3f, 1.0f}) {
    SCOPED_TRACE(p);
    rex::StoreF32(base(), addr::kUpperGroupChance, p);
    std::mt19937 mt(12345);
    // The fakes borrow this local generator, so mt_ is set back to null before mt goes out of
    // scope.
    mt_ = &mt;
    uint8_t previous = 7;  // right after creation with setting value 7: the first draw is modulo 6
    rex::Store8(base(), rec_ + kChoice, previous);
    rex::Store8(base(), rec_ + kFixed, 7);
    constexpr int kDraws = 100000;
    int upper = 0, counted = 0;
    int per_class[3] = {};
    for (int i = 0; i < kDraws; ++i) {
      Call(addr::kSettingsPickRandomChoice, {L, rec_});
      const uint8_t choice = rex::Load8(base(), rec_ + kChoice);
      ASSERT_LT(choice, 6);
      if (previous < 6) {
        ASSERT_NE(choice % 3, previous % 3) << "draw " << i;
        ++counted;
        upper += choice >= 3;
        // Counts how far the class moved: from 4 (class 1) to 2 is (2 + 3 - 1) % 3 = 1, and to 0
        // is 2. Index 0 would be a repeat.
        ++per_class[(choice % 3 + 3 - previous % 3) % 3];
      }
      previous = choice;
    }
    mt_ = nullptr;
    // The first draw has no previous class to compare with, so it is not counted.
    EXPECT_EQ(counted, kDraws - 1);
    EXPECT_NEAR(double(upper) / counted, p, 0.01);
    // Each of the two other classes takes about half.
    EXPECT_EQ(per_class[0], 0);
    // Index 0 is empty, so this share settles that of index 2 as well.
    EXPECT_NEAR(double(per_class[1]) / counted, 0.5, 0.01);
  }
}

TEST_F(RoundChoiceTest, TheLobbyTableAnswersTheCountdownAndDrawsTheRecord) {
  // Swaps the recording fakes for the game's own table, so the virtual calls below reach the real
  // slots.
  rex::Store32(base(), L + lobby::kVtable, addr::kOnlineLobbyVtable);
  EXPECT_EQ(uint32_t(rex::CallVirtual(ctx, base(), L, 21)), 3600u);
  next_ = {0x1234};
  rex::Store8(base(), rec_ + kFixed, 3);
  rex::CallVirtual(ctx, base(), L, 26, {rec_});
  EXPECT_EQ(rex::Load32(base(), rec_ + kSeed), 0x1234u);
  EXPECT_EQ(rex::Load8(base(), rec_ + kChoice), 3);
}

TEST_F(RoundChoiceTest, MeasurementCacheAnswersStoredFiguresAndReplacesTheOldest) {
  rex::Store32(base(), L + lobby::kVtable, addr::kOnlineLobbyVtable);
  const uint32_t figures = Alloc(4);
  auto store = [&](uint64_t key, uint16_t a, uint16_t b) {
    rex::Store16(base(), figures, a);
    rex::Store16(base(), figures + 2, b);
    rex::CallVirtual(ctx, base(), L, 32, {key, figures});
  };
  // The figures are filled with ones first, so a lookup that writes nothing can be told from one
  // that answers.
  auto known = [&](uint64_t key) {
    rex::Store32(base(), figures, 0xFFFFFFFFu);
    return (rex::CallVirtual(ctx, base(), L, 33, {key, figures}) & 0xFF) != 0;
  };
  EXPECT_FALSE(known(0x1122334455667788ull));
  EXPECT_EQ(rex::Load32(base(), figures), 0xFFFFFFFFu) << "an unknown session leaves the figures";
  store(0x1122334455667788ull, 7, 40);
  store(0x1122334455667788ull, 8, 41);  // a second measurement renews the record
  ASSERT_TRUE(known(0x1122334455667788ull));
  EXPECT_EQ(rex::Load16(base(), figures), 8);
  EXPECT_EQ(rex::Load16(base(), figures + 2), 41);
  EXPECT_FALSE(known(0x1122334455667789ull)) << "all 64 bits of the key count";
  // Eight new keys push out the one already held and are all still found, so the cache holds eight
  // records.
  for (uint64_t k = 1; k <= 8; ++k) store(k, uint16_t(k), uint16_t(k));
  EXPECT_FALSE(known(0x1122334455667788ull)) << "the oldest record went first";
  for (uint64_t k = 1; k <= 8; ++k) EXPECT_TRUE(known(k)) << k;
}

}  // namespace
}  // namespace game::online::testing
