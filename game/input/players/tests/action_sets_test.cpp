// Per-player action sets over sequences of updates: double press, long hold, repeat, toggle, the
// queries and their range errors, analog words and the block selector.

#include <string>
#include <vector>

#include "guest/exceptions.h"
#include "players_test.h"

namespace game::input::testing {
namespace {

// Drives a player's input state through chosen sequences of updates and checks which action sets
// come out. Step writes the pressed, released and held words of player 0's record and runs one
// update; Where repeats that over a script and notes the updates at which the action was in a set.
// The record supplies the input, while the sets read back are the state's own. The state's
// counters live on from one update to the next, so a test that wants a clean start has to
// construct the state again. The other tests fill the record directly to reach the queries, range
// errors, analog words and masks.
class ActionSetsTest : public PlayersTest {
 protected:
  // One update of player 0's state with action n held (or not) in the player's block.
  void Step(bool held, uint32_t n = 5) {
    const uint64_t now = held ? uint64_t(1) << n : 0;
    // The record's held word still holds the last step's value, so the press and release edges
    // come from comparing it with the new one. It must be read before the stores below replace it.
    // Only the first word is written, so n has to stay below 64.
    const uint64_t before = rex::Load64(base(), Record(0) + player_record::kHeld);
    rex::Store64(base(), Record(0) + player_record::kPressed, now & ~before);
    rex::Store64(base(), Record(0) + player_record::kReleased, before & ~now);
    rex::Store64(base(), Record(0) + player_record::kHeld, now);
    Call(addr::kInputStateUpdate, {State(0), 0});
  }
  bool In(uint32_t set, uint32_t n = 5) { return SetAt(State(0) + set).Has(n); }
  // The updates (counted from 0) at which n was in the set, over a script of held flags.
  std::vector<int> Where(const std::vector<bool>& script, uint32_t set) {
    std::vector<int> at;
    for (size_t i = 0; i < script.size(); ++i) {
      // Updates carry on from whatever the state and the record hold, so a caller that counts from
      // a fresh press resets both first.
      Step(script[i]);
      if (In(set)) at.push_back(int(i));
    }
    return at;
  }
  // Expands run lengths into one flag per update: {true, 2}, {false, 1} becomes true, true, false.
  static std::vector<bool> Script(std::initializer_list<std::pair<bool, int>> runs) {
    std::vector<bool> out;
    for (const auto& [held, n] : runs) out.insert(out.end(), size_t(n), held);
    return out;
  }
  bool Query(uint32_t function, uint32_t player, uint32_t n) {
    Call(function, {State(player), n});
    return Result() != 0;
  }
};

TEST_F(ActionSetsTest, DerivedSetsOverUpdateSequences) {
  struct Case {
    const char* name;
    // A script index is an update number. With the hold threshold of 12, the twelfth held update
    // is number 11, and the set still has the action on update 12, the one that releases it. With
    // a repeat delay of 40 and an interval of 3, the press at 0 is followed by 41, then every
    // fourth update: 45, 49. The toggle flips at each press: on at 0, off at 3, on at 5.
    std::vector<bool> script;
    uint32_t set;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Released at update 1; pressed again 15 updates later is a double press, 16 is not.
      {"double press after 15", Script({{true, 1}, {false, 15}, {true, 2}}), input_state::kDouble, {16}},
      {"no double press after 16", Script({{true, 1}, {false, 16}, {true, 2}}), input_state::kDouble, {}},
      {"hold of 11", Script({{true, 11}, {false, 3}}), input_state::kLongHold, {}},
      {"hold of 12", Script({{true, 12}, {false, 3}}), input_state::kLongHold, {11, 12}},
      {"repeat", Script({{true, 50}}), input_state::kRepeat, {0, 41, 45, 49}},
      {"repeat restarts", Script({{true, 42}, {false, 1}, {true, 2}}), input_state::kRepeat, {0, 41, 43}},
      {"toggle", Script({{true, 2}, {false, 1}, {true, 1}, {false, 1}, {true, 1}}), input_state::kToggle, {0, 1, 2, 5}},
      {"pressed", Script({{false, 1}, {true, 3}}), input_state::kPressed, {1}},
      {"released", Script({{true, 2}, {false, 2}}), input_state::kReleased, {2}},
  };
  for (const Case& c : cases) {
    Call(addr::kInputStateConstruct, {State(0)});  // fresh counters
    // Step derives its edges from this word, so an action left held by the case before, as
    // "repeat" leaves it, would hide the first press of the next script.
    rex::Store64(base(), Record(0) + player_record::kHeld, 0);
    EXPECT_EQ(Where(c.script, c.set), c.expected) << c.name;
  }
}

TEST_F(ActionSetsTest, ReleasedAndHeldNeverShareAnAction) {
  // The block reports action 5 both released and held; the state keeps it held only.
  rex::Store64(base(), Record(0) + player_record::kReleased, 1u << 5 | 1u << 6);
  rex::Store64(base(), Record(0) + player_record::kHeld, 1u << 5);
  Call(addr::kInputStateUpdate, {State(0), 0});
  // Action 6, released and not held, passes through, which shows that only the overlap is removed
  // from the released set.
  EXPECT_EQ(SetAt(State(0) + input_state::kReleased), (Sets{1u << 6, 0}));
  EXPECT_EQ(SetAt(State(0) + input_state::kHeld), (Sets{1u << 5, 0}));
}

TEST_F(ActionSetsTest, ConsumeClearsThisFramesSetsOnly) {
  // Twelve held updates reach the hold threshold, so the long-hold set has action 5 in it and its
  // survival below means something.
  for (int i = 0; i < 12; ++i) Step(true);
  std::vector<Sets> kept;
  for (uint32_t set : {input_state::kPrevious, input_state::kDouble, input_state::kLongHold, input_state::kRepeat, input_state::kToggle}) kept.push_back(SetAt(State(0) + set));
  Call(addr::kInputActionConsume, {State(0), 5});
  EXPECT_FALSE(In(input_state::kPressed));
  EXPECT_FALSE(In(input_state::kReleased));
  EXPECT_FALSE(In(input_state::kHeld));
  std::vector<Sets> after;
  for (uint32_t set : {input_state::kPrevious, input_state::kDouble, input_state::kLongHold, input_state::kRepeat, input_state::kToggle}) after.push_back(SetAt(State(0) + set));
  EXPECT_EQ(after, kept);
  EXPECT_TRUE(SetAt(State(0) + input_state::kLongHold).Has(5));
  // Consuming changes the state and not the player's record, so the next update with the button
  // still down brings the action back into the held set.
  Step(true);
  EXPECT_TRUE(In(input_state::kHeld));
}

TEST_F(ActionSetsTest, QueriesAndTheirRanges) {
  // Action numbers run across two 64-bit words: 109 is bit 109 - 64 = 45 of the second word, 8
  // bytes on. It is the last valid action, and 110 throws below.
  rex::Store64(base(), Record(1) + player_record::kPressed + 8, uint64_t(1) << 45);  // action 109
  rex::Store64(base(), Record(1) + player_record::kHeld + 8, uint64_t(1) << 45);
  Call(addr::kInputStateUpdate, {State(1), 1});
  EXPECT_TRUE(Query(addr::kInputActionPressed, 1, 109));
  EXPECT_TRUE(Query(addr::kInputActionDown, 1, 109));
  EXPECT_FALSE(Query(addr::kInputActionPressed, 1, 108));
  for (uint32_t function : {addr::kInputActionPressed, addr::kInputActionDown, addr::kInputActionConsume}) {
    EXPECT_THROW(Call(function, {State(1), 110}), guest::GuestThrow);
  }

  Call(addr::kInputOverrideSet, {State(0), 21, 1});
  Call(addr::kInputOverrideSet, {State(0), 3, 7});
  // The value 7 sets the single bit 3, so a non-zero value counts as on and its other bits do not
  // spill into the neighbours. Index 21 is the last one accepted.
  EXPECT_EQ(rex::Load32(base(), State(0) + input_state::kPortBits), (1u << 21) | (1u << 3));
  Call(addr::kInputOverrideSet, {State(0), 21, 0});
  EXPECT_EQ(rex::Load32(base(), State(0) + input_state::kPortBits), 1u << 3);
  EXPECT_THROW(Call(addr::kInputOverrideSet, {State(0), 22, 1}), guest::GuestThrow);

  // A number that is not a player gets player 0's state instead of an error.
  for (const auto& [player, state] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, State(0)}, {1, State(1)}, {2, State(0)}, {0xFFFFFFFFu, State(0)}}) {
    Call(addr::kInputStateGet, {player});
    EXPECT_EQ(uint32_t(Result()), state) << player;
  }
}

TEST_F(ActionSetsTest, AnalogWordsComeFromATakenBlockOnly) {
  for (uint32_t n = 0; n < 18; ++n) rex::Store32(base(), Record(1) + player_record::kAnalog + 4 * n, 100 + n);
  rex::Store32(base(), Record(1) + player_record::kSteering, uint32_t(-5));
  Call(addr::kInputStateUpdate, {State(1), 1});
  auto analog = [&](uint32_t n) {
    Call(addr::kInputAnalogValue, {State(1), n});
    return int32_t(Result());
  };
  EXPECT_EQ(rex::Load8(base(), State(1) + input_state::kBlockTaken), 1);
  // Index 0 answers with the steering value. Word 7 comes through as 100 + 7 = 107, while 8 and 17
  // answer 0 although the loop above stored 108 and 117 for them.
  EXPECT_EQ(analog(0), -5);
  EXPECT_EQ(analog(7), 107);
  EXPECT_EQ(analog(8), 0);
  EXPECT_EQ(analog(17), 0);
  // Past the eighteen words the answer is 0, logged once.
  rex::Store32(base(), State(1) + input_state::kPortBits, 0x1234);
  EXPECT_EQ(analog(18), 0);
  EXPECT_EQ(analog(0xFFFFFFFFu), 0);
  EXPECT_TRUE(Logged("InputAnalogValue: analog word 18 out of range, answering 0"));

  // A selector that is not a player: nothing is copied, the analog words stay, held actions release.
  rex::Store64(base(), Record(1) + player_record::kHeld, 1u << 4);
  // This update takes action 4 into the state's held set, so the next one has something to let go
  // and something to keep as previous.
  Call(addr::kInputStateUpdate, {State(1), 1});
  rex::Store32(base(), Record(1) + player_record::kBlockSelector, 2);
  rex::Store32(base(), Record(1) + player_record::kSteering, 99);
  Call(addr::kInputStateUpdate, {State(1), 1});
  EXPECT_EQ(rex::Load8(base(), State(1) + input_state::kBlockTaken), 0);
  EXPECT_EQ(analog(0), -5);
  EXPECT_EQ(SetAt(State(1) + input_state::kHeld), Sets{});
  EXPECT_TRUE(SetAt(State(1) + input_state::kPrevious).Has(4));
}

TEST_F(ActionSetsTest, StartUpTuningAndMasks) {
  const uint32_t s = addr::kInputSystem;
  EXPECT_EQ(rex::Load8(base(), s + input_system::kReady), 1);
  EXPECT_EQ(Word(s + input_system::kRepeatDelay), 40);
  EXPECT_EQ(Word(s + input_system::kRepeatInterval), 3);
  EXPECT_EQ(Word(s + input_system::kDoubleWindow), 15);
  EXPECT_EQ(Word(s + input_system::kHoldThreshold), 12);
  // The 110 actions fill the first word and 46 bits of the second, so the bits past action 109
  // stay clear.
  EXPECT_EQ(SetAt(s + input_system::kRepeatMask), (Sets{~uint64_t(0), (uint64_t(1) << 46) - 1}));
  EXPECT_EQ(SetAt(s + input_system::kHoldMask), (Sets{~uint64_t(0), (uint64_t(1) << 46) - 1}));
  // An action outside the hold mask never counts as a long hold.
  rex::Store64(base(), s + input_system::kHoldMask, ~(uint64_t(1) << 5));
  // Thirteen updates are one more than the threshold, so the mask alone keeps action 5 out of the
  // set.
  for (int i = 0; i < 13; ++i) Step(true);
  EXPECT_FALSE(In(input_state::kLongHold));
}

}  // namespace
}  // namespace game::input::testing
