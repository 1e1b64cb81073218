// Awards: the pending bits and the numbers and users they ignore, the award table's order, and the
// award writer frame by frame: achievements and two pictures, nothing to write, a failed write whose
// awards come back, and an early end that cancels the request.
#include <string>
#include <tuple>
#include <vector>

#include "system_ui_test.h"

namespace game::services::testing {
namespace {

constexpr uint32_t kWriter = addr::kAwardWriter;
// The status a cancelled request block is left with, which the early-end test checks for.
constexpr uint32_t kAborted = 995;

// Users 0 and 1 are signed in before the services start, so both can earn awards in each test.
// Award() sets pending bits, Frame() lets the writer take them from the masks and step on, and the
// tests follow it through State(), the masks and the log.
class AwardsTest : public SystemUiTest {
 protected:
  void SetUp() override {
    SystemUiTest::SetUp();
    xam().SignIn(0, 1, 0xA0).SignIn(1, 1, 0xA1);
    Start();
  }
  void Award(uint32_t user, std::initializer_list<uint32_t> awards) {
    for (uint32_t a : awards) Call(addr::kSetPendingAwardBit, {user, a});
  }
  // Twelve words, three for each of four users: award a of user u is bit a % 32 of word 3 * u + a
  // / 32, so award 80 of user 1 is bit 16 of word 5.
  std::vector<uint32_t> Masks() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < 12; ++i) out.push_back(Word(addr::kAwardMasks + 4 * i));
    return out;
  }
  uint8_t Dirty() { return rex::Load8(base(), addr::kAwardsDirty); }
  // Tells something only while the writer is registered, so the frame tables put -1 in its place
  // once it is gone.
  int32_t State() { return int32_t(Word(kWriter + award_writer::kState)); }
  // With false, a request stays pending until FinishRequests() ends it with a status the test
  // picks, which holds the writer in state 1 or 3.
  void FinishAtOnce(bool at_once) {
    xam().Answer([&](rex::system::XamAnswers& a) { a.requests_finish_at_once = at_once; });
  }
};

TEST_F(AwardsTest, PendingBitsOfReadyUsersOnlyAndNoNumberPastNinetyFive) {
  struct Case {
    uint32_t user, award;
    int word;  // -1: ignored
    uint32_t bit;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 31, 0, 31}, {0, 32, 1, 0}, {0, 95, 2, 31}, {1, 40, 4, 8}, {1, 80, 5, 16},
      {0, 96, -1, 0},          // would be user 1's first bit
      {1, 0xFFFFFFFFu, -1, 0}, {3, 5, -1, 0},  // user 3 is not signed in
      {4, 5, -1, 0},           {0xFFFFFFFFu, 5, -1, 0},
  };
  for (const Case& c : cases) {
    // Masks and flag are reset for each case, since a bit left by an accepted award would hide
    // whether the next one was ignored.
    rex::FillGuest(base(), addr::kAwardMasks, 0, 48);
    rex::Store8(base(), addr::kAwardsDirty, 0);
    Award(c.user, {c.award});
    std::vector<uint32_t> expected(12, 0);
    if (c.word >= 0) expected[size_t(c.word)] = 1u << c.bit;
    EXPECT_EQ(Masks(), expected) << c.user << " " << c.award;
    EXPECT_EQ(Dirty(), c.word >= 0 ? 1 : 0) << c.user << " " << c.award;
  }
  // Enabled and excluded is not ready.
  Call(addr::kSetUserEnabled, {1, 1});
  SetSignin(signin_state::kExclusionMask, 2);
  rex::FillGuest(base(), addr::kAwardMasks, 0, 48);
  Award(1, {3});
  EXPECT_EQ(Masks(), std::vector<uint32_t>(12, 0));
}

TEST_F(AwardsTest, TheTableStaysSortedKeepsDuplicatesAndTheFirstOfThemIsWritten) {
  // Award numbers are signed: -1 must sort before 12, where an unsigned compare would put it last.
  // The two pairs for 30 must keep the order they were added in.
  const std::pair<int32_t, uint32_t> added[] = {{30, 0x301}, {12, 0x121}, {30, 0x302}, {20, 0x201}, {-1, 0x999}};
  for (auto [award, id] : added) Call(addr::kAwardTableAdd, {uint32_t(award), id});
  // The table's first two words hold the address of its first pair and the address just past its
  // last; a pair is 8 bytes, the award and then the id.
  const uint32_t first = Word(addr::kAwardTable), last = Word(addr::kAwardTable + 4);
  std::vector<std::pair<int32_t, uint32_t>> table;
  for (uint32_t at = first; at < last; at += 8) table.emplace_back(int32_t(Word(at)), Word(at + 4));
  EXPECT_EQ(table, (std::vector<std::pair<int32_t, uint32_t>>{{-1, 0x999}, {12, 0x121}, {20, 0x201}, {30, 0x301}, {30, 0x302}}));

  Award(0, {30, 12, 25});  // 25 has no pair: dropped
  Frame();
  // 289 is 0x121 for award 12, and 769 is 0x301, the pair added first for award 30.
  EXPECT_TRUE(Logged("achievements written: user 0 id 289, user 0 id 769"));

  Call(addr::kAwardTableClear);
  EXPECT_EQ(Word(addr::kAwardTable + 4), Word(addr::kAwardTable));
}

TEST_F(AwardsTest, AchievementsThenTwoPicturesOneRequestAtATime) {
  // Award 12 takes its id 85 (0x55) from the table, while awards 0, 5 and 11 are written as their
  // number plus one.
  Call(addr::kAwardTableAdd, {12, 0x55});
  Award(0, {0, 5, 12, 13, 80, 81, 86, 90, 95});
  Award(1, {11, 80});
  // frame: the writer's state after the frame (-1: gone)
  const int32_t states[] = {1, 2, 3, 2, 3, 2, 4, 6, 6, -1};
  // States 1 and 3 have a request in flight, the achievements and one picture. State 2 picks the
  // next picture, so 3 comes up once for each of the two users with award 80.
  for (int32_t state : states) {
    Frame();
    EXPECT_EQ(Registered(kWriter) ? State() : -1, state);
  }
  EXPECT_TRUE(Logged("achievements written: user 0 id 1, user 0 id 6, user 0 id 85, user 1 id 12"));
  EXPECT_TRUE(Logged("gamer picture written for user 0: ids 00020001 00010001"));
  EXPECT_TRUE(Logged("gamer picture written for user 1: ids 00020001 00010001"));
  // One write covers the achievements of both users and each picture has its own, which makes
  // three.
  size_t writes = 0;
  for (const std::string& line : LogTexts()) writes += line.find("written") != std::string::npos;
  EXPECT_EQ(writes, 3u) << "awards 13 and 81-95 never reach the platform";
  EXPECT_EQ(Masks(), std::vector<uint32_t>(12, 0));
  EXPECT_EQ(Dirty(), 0);
}

TEST_F(AwardsTest, AWriterWithNothingToWriteTakesFourFrames) {
  Award(0, {81, 86});
  Award(1, {90});
  // States 1 and 3 are missing here, as there is no request to wait for.
  const int32_t states[] = {2, 4, 6, 6, -1};
  for (int32_t state : states) {
    Frame();
    EXPECT_EQ(Registered(kWriter) ? State() : -1, state);
  }
}

TEST_F(AwardsTest, AFailedWriteReturnsItsAwardsAndTheNextFlushTriesAgain) {
  Call(addr::kAwardTableAdd, {12, 0x55});
  FinishAtOnce(false);
  Award(0, {3, 12, 80});
  Frame();
  ASSERT_EQ(State(), 1);
  Award(0, {7});  // earned while the writer runs: waits in the masks
  ASSERT_EQ(xam().FinishRequests(1627), 1u);
  Frame();
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(Masks()[0], 1u << 3 | 1u << 7 | 1u << 12) << "the failed achievements are pending again";
  EXPECT_EQ(Dirty(), 1);
  Frame();
  ASSERT_EQ(State(), 3);
  ASSERT_EQ(xam().FinishRequests(1627), 1u);
  Frame();
  EXPECT_EQ(Masks()[2], 1u << 16) << "and so is the failed picture";
  // From state 2 the writer still passes 4, 6 and 6 before it is gone; the returned awards wait
  // for the next run.
  EXPECT_EQ(FramesUntilGone(kWriter), 4);

  // The next run writes them all again.
  FinishAtOnce(true);
  ClearLog();
  EXPECT_GT(FramesUntilGone(kWriter), 0) << "the writer starts again and ends";
  EXPECT_TRUE(Logged("achievements written: user 0 id 4, user 0 id 8, user 0 id 85"));
  EXPECT_TRUE(Logged("gamer picture written for user 0: ids 00020001 00010001"));
}

TEST_F(AwardsTest, EndingTheWriterEarlyCancelsItsRequestAndKeepsItsAwards) {
  FinishAtOnce(false);
  const std::tuple<const char*, std::vector<uint32_t>, int32_t, uint32_t, uint32_t> cases[] = {
      // name, awards of user 0, the state to end in, mask word, bits returned
      {"achievements", {2, 4}, 1, 0, 1u << 2 | 1u << 4},
      {"picture", {80}, 3, 2, 1u << 16},
  };
  for (const auto& [name, awards, state, word, bits] : cases) {
    for (uint32_t a : awards) Award(0, {a});
    while (!Registered(kWriter) || State() != state) Frame();
    const uint32_t block = kWriter + award_writer::kRequest;
    ASSERT_EQ(Word(block + request_block::kStatus), request_block::kPending) << name;
    // The end is asked for while the request is pending. The first registry update runs the end
    // step, which cancels the request and gives the bits back; the second finds the writer gone.
    ASSERT_TRUE(CallBool(top_level::addr::kRegistryRequestEnd, {kWriter}));
    Call(top_level::addr::kRegistryUpdateAll);
    EXPECT_EQ(Word(block + request_block::kStatus), kAborted) << name << ": cancelled, and over when the end step returned";
    EXPECT_EQ(Masks()[word], bits) << name;
    Call(top_level::addr::kRegistryUpdateAll);
    EXPECT_FALSE(Registered(kWriter)) << name;
    EXPECT_EQ(xam().FinishRequests(0), 0u) << name << ": the cancelled request is not finished again";
    // Bits 2 and 4 left in the masks would start the picture case with an achievement write that
    // stays pending, and its loop would wait for state 3 for ever.
    rex::FillGuest(base(), addr::kAwardMasks, 0, 48);
    rex::Store8(base(), addr::kAwardsDirty, 0);
  }
}

}  // namespace
}  // namespace game::services::testing
