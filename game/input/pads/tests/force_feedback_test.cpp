// Wheel force feedback through the input library on a scripted back end: requests complete at the
// library's next call, as on the platform.

#include <algorithm>
#include <map>

#include "guest/kernel.h"
#include "pads_test.h"
#include "rex/input.h"

namespace game::input::testing {
namespace {

using Kind = rex::input::ForceRequest::Kind;

// Records each request and answers from a script. A kind with no scripted outcome is accepted as
// pending (997) and later completes with error 0, so a test names only the outcomes that should go
// wrong.
class ScriptedForceFeedback : public rex::input::ForceFeedbackBackend {
 public:
  bool Capabilities(uint32_t, std::array<uint32_t, 4>& words) override {
    // The words are filled in even when the result is false, so the library has to go by the
    // result.
    words = caps;
    return capable;
  }
  rex::input::ForceOutcome Start(const rex::input::ForceRequest& request) override {
    requests.push_back(request);
    // Looked up with find because indexing would insert an all-zero outcome in place of the
    // pending default.
    const auto it = outcomes.find(request.kind);
    return it == outcomes.end() ? rex::input::ForceOutcome{997, 0} : it->second;
  }
  std::vector<Kind> Kinds() const {
    std::vector<Kind> out;
    for (const auto& r : requests) out.push_back(r.kind);
    return out;
  }

  bool capable = true;
  // Both nonzero words are needed: NoCapabilityOrAnOverlayMeansNoRequests shows that either one
  // alone stops the requests.
  std::array<uint32_t, 4> caps{0, 0, 0x4, 0x1};
  std::map<Kind, rex::input::ForceOutcome> outcomes;
  std::vector<rex::input::ForceRequest> requests;
};

// Effect sets: {first, count, flag}.
struct SetEntry {
  // Index of the set's first effect. The device's effect ids are one higher, so a set {2, 3}
  // covers ids 3, 4 and 5.
  uint32_t first;
  int32_t count;
  uint8_t flag;
};

class ForceFeedbackTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    rex::input::SetForceFeedbackBackend(backend);
    // The gain is level times scale times this factor, so full level gives 40 and is clamped to
    // 31.
    rex::StoreF32(base(), addr::kForceGainScale, 40.0f);
    // Sets 8 and up are past the table: whatever follows it must never be read as a set.
    LaySets({{0, 2, 1}, {2, 3, 1}, {3, 3, 1}, {0, 0, 1}, {1, 2, 0}, {4, 3, 1}, {0, 0, 0}, {0, 0, 0},
             {0, 3, 1}, {0, 3, 1}, {0, 3, 1}, {0, 3, 1}, {0, 3, 1}});
  }
  // The back end is taken out before the base fixture goes down, so the library does not keep it
  // for the next test.
  void TearDown() override {
    rex::input::SetForceFeedbackBackend(nullptr);
    PadTest::TearDown();
  }
  // Writes the entries one after another from the start of the table, whatever its length. SetUp
  // passes thirteen, so the last five land behind the eight real sets as decoys.
  void LaySets(std::initializer_list<SetEntry> sets) {
    uint32_t at = addr::kForceEffectSets;
    for (const SetEntry& s : sets) {
      rex::Store32(base(), at + force_effect_set::kFirst, s.first);
      rex::Store32(base(), at + force_effect_set::kCount, uint32_t(s.count));
      rex::Store8(base(), at + force_effect_set::kFlag, s.flag);
      at += force_effect_set::kEntrySize;
    }
  }
  // One call of the update is one step of the state machine, and it also completes what earlier
  // steps started.
  void Step(uint32_t port = 0) { Call(addr::kForceFeedbackUpdate, {kDevices, port}); }
  uint32_t Word(uint32_t offset, uint32_t port = 0) { return rex::Load32(base(), WheelField(port, offset)); }
  void SetWord(uint32_t offset, uint32_t v) { rex::Store32(base(), WheelField(0, offset), v); }
  // Any call into the library finishes the requests started before it.
  void Drain() { Call(guest::kOverlappedExtendedError, {WheelField(0, wheel_record::kBlockA)}); }
  // Runs steps until the state machine is ready with nothing outstanding.
  void PowerUp() {
    // Four steps are what a fresh record needs: reset, upload, switch to set 0, switch completed.
    // The record must therefore be in state 0 on entry. The recorded requests are then dropped, so
    // a test sees only its own.
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_EQ(Word(wheel_record::kForceState), force_state::kReady);
    backend->requests.clear();
  }

  std::shared_ptr<ScriptedForceFeedback> backend = std::make_shared<ScriptedForceFeedback>();
};

TEST_F(ForceFeedbackTest, PowersUpThroughResetAndUploadToReady) {
  // The third step does two things: it finds the upload finished and, being ready, at once sends
  // the gain and the switch. That is why state 4 comes before the first visible 3. The fifth step
  // has nothing to do.
  const std::vector<uint32_t> states_after_each_step = {1, 2, 4, 3, 3};
  std::vector<uint32_t> states;
  for (size_t i = 0; i < states_after_each_step.size(); ++i) {
    Step();
    states.push_back(Word(wheel_record::kForceState));
  }
  EXPECT_EQ(states, states_after_each_step);
  // Reset, the six effects, then the level and the switch to the requested set 0 (effects 0 and 1).
  EXPECT_EQ(backend->Kinds(),
            (std::vector<Kind>{Kind::kReset, Kind::kDefineEffects, Kind::kSetGain, Kind::kPlayEffects}));
  // Each effect takes 29 words. Effect index 4 starts at word 4 * 29 with its identifier 5, and
  // its word 12 is byte offset 48, where the table holds -127.
  const auto& define = backend->requests[1];
  EXPECT_EQ(define.count, 6u);
  ASSERT_EQ(define.words.size(), 6u * 29);
  EXPECT_EQ(std::vector<uint32_t>(define.words.begin() + 4 * 29, define.words.begin() + 4 * 29 + 4),
            (std::vector<uint32_t>{5, 10, 4, 255}));
  EXPECT_EQ(define.words[4 * 29 + 12], uint32_t(-127));
  // Level 1 times scale 1 times 40 is 40, clamped to 31.
  EXPECT_EQ(backend->requests[2].value, 31u);
  // Pairs of effect id and operation, where 2 starts an effect: set 0 holds indices 0 and 1, so
  // ids 1 and 2.
  EXPECT_EQ(backend->requests[3].words, (std::vector<uint32_t>{1, 2, 2, 2}));
  // Sending the switch makes the requested set current and puts the request back to 7, none, so it
  // is not sent again.
  EXPECT_EQ(Word(wheel_record::kCurrentSet), 0u);
  EXPECT_EQ(Word(wheel_record::kRequestedSet), 7u);
}

// Each row puts the record in one state by hand and takes a single step. Failures and states with
// nothing outstanding fall back to 0 without sending anything; the new reset goes out with the
// following step.
TEST_F(ForceFeedbackTest, StepTable) {
  struct Row {
    const char* name;
    uint32_t state;
    uint8_t outstanding;
    uint32_t block_a_status;  // 997 pending, otherwise finished with extended error block_a_error
    uint32_t block_a_error;
    std::vector<Kind> requests;
    uint32_t next_state;
  };
  const Row rows[] = {
      {"reset starts", 0, 0, 0, 0, {Kind::kReset}, 1},
      {"pending reset waits", 1, 1, 997, 0, {}, 1},
      {"reset done: upload", 1, 1, 0, 0, {Kind::kDefineEffects}, 2},
      {"upload done: ready", 2, 1, 0, 0, {}, 3},
      {"switch done: ready", 4, 1, 0, 0, {}, 3},
      {"reset failed", 1, 1, 5, 5, {}, 0},
      {"upload failed", 2, 1, 5, 5, {}, 0},
      {"switch failed", 4, 1, 5, 5, {}, 0},
      {"ready done", 3, 1, 0, 0, {}, 0},
      {"nothing outstanding in 1", 1, 0, 0, 0, {}, 0},
      {"nothing outstanding in 4", 4, 0, 0, 0, {}, 0},
      {"unknown state", 9, 0, 0, 0, {}, 0},
      {"ready and nothing asked", 3, 0, 0, 0, {}, 3},
  };
  for (const Row& row : rows) {
    // Finishes requests left by the previous row, which could otherwise complete later and
    // overwrite the status written below.
    Drain();
    backend->requests.clear();
    Call(addr::kWheelRecordReset, {kDevices, 0});
    SetWord(wheel_record::kForceState, row.state);
    rex::Store8(base(), WheelField(0, wheel_record::kOutstanding), row.outstanding);
    // A record reset leaves the request blocks alone, so the row has to write the status and the
    // error itself.
    SetWord(wheel_record::kBlockA + guest::input::request_block::kStatus, row.block_a_status);
    SetWord(wheel_record::kBlockA + guest::input::request_block::kExtendedError, row.block_a_error);
    SetWord(wheel_record::kRequestedSet, 7);  // nothing asked once ready
    Step();
    EXPECT_EQ(backend->Kinds(), row.requests) << row.name;
    EXPECT_EQ(Word(wheel_record::kForceState), row.next_state) << row.name;
  }
}

TEST_F(ForceFeedbackTest, RefusedRequestsSendTheWheelBackToAFullReset) {
  // The states after each of four steps. A refused reset never leaves 0; a refused upload
  // alternates between 1 and 0; a refused gain or switch fails in the third step, and the fourth
  // starts the reset again.
  const std::pair<Kind, std::vector<uint32_t>> rows[] = {
      {Kind::kReset, {0, 0, 0, 0}},
      {Kind::kDefineEffects, {1, 0, 1, 0}},
      {Kind::kSetGain, {1, 2, 0, 1}},
      {Kind::kPlayEffects, {1, 2, 0, 1}},
  };
  for (const auto& [refused, expected_states] : rows) {
    Drain();
    Call(addr::kWheelRecordReset, {kDevices, 0});
    backend->requests.clear();
    // 1167 stands for a request refused at once, in contrast to 997, which is accepted and
    // completes later.
    backend->outcomes = {{refused, {1167, 0}}};
    std::vector<uint32_t> states;
    for (int i = 0; i < 4; ++i) {
      Step();
      states.push_back(Word(wheel_record::kForceState));
    }
    EXPECT_EQ(states, expected_states) << int(refused);
    // Confirms that the refused kind was really attempted, so the states cannot match for another
    // reason.
    const auto kinds = backend->Kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), refused), kinds.end()) << int(refused);
  }
  // A completion error anywhere: reset and upload all six effects again.
  backend->outcomes = {{Kind::kPlayEffects, {997, 31}}};
  Drain();
  Call(addr::kWheelRecordReset, {kDevices, 0});
  backend->requests.clear();
  // The play request is accepted and then completes with error 31. Steps 1 to 3 send four
  // requests, step 4 sees the error and drops to 0, and steps 5 to 7 send the same four again.
  for (int i = 0; i < 7; ++i) Step();
  EXPECT_EQ(backend->Kinds(), (std::vector<Kind>{Kind::kReset, Kind::kDefineEffects, Kind::kSetGain,
                                                 Kind::kPlayEffects, Kind::kReset, Kind::kDefineEffects,
                                                 Kind::kSetGain, Kind::kPlayEffects}));
}

// Operation 1 stops an effect and 2 starts one; stops of the current set come first. In the first
// row three stops leave room for two of the three starts, so id 6 is dropped. The mode is 1 for a
// set without the flag, 3 for an empty set with it and 2 otherwise.
TEST_F(ForceFeedbackTest, SwitchListsStopsThenStartsUpToFivePairs) {
  struct Row {
    const char* name;
    uint32_t current, requested;
    std::vector<uint32_t> pairs;  // id, operation, ...
    uint32_t mode;
  };
  // Effect ids are index + 1. Sets: 0 {0,2}, 1 {2,3}, 2 {3,3}, 3 {0,0,flag}, 4 {1,2,no flag}, 5 {4,3}.
  const Row rows[] = {
      {"three and three", 1, 2, {3, 1, 4, 1, 5, 1, 4, 2, 5, 2}, 2},
      {"empty set with a flag", 0, 3, {1, 1, 2, 1}, 3},
      {"set without a flag", 7, 4, {2, 2, 3, 2}, 1},
      {"index past the table skipped", 7, 5, {5, 2, 6, 2}, 2},
      {"current set out of range counts as none", 12, 0, {1, 2, 2, 2}, 2},
  };
  for (const Row& row : rows) {
    PowerUp();
    // PowerUp leaves set 0 current, so the row's own pair is written over it. Set 12 reads a decoy
    // entry if the range check is missing, and stops would then appear in the list.
    SetWord(wheel_record::kCurrentSet, row.current);
    SetWord(wheel_record::kRequestedSet, row.requested);
    Step();
    // The level goes out with every switch.
    ASSERT_EQ(backend->Kinds(), (std::vector<Kind>{Kind::kSetGain, Kind::kPlayEffects})) << row.name;
    const auto& play = backend->requests[1];
    EXPECT_EQ(play.words, row.pairs) << row.name;
    EXPECT_EQ(play.count, row.pairs.size() / 2) << row.name;
    EXPECT_EQ(play.value, row.mode) << row.name;
    EXPECT_EQ(Word(wheel_record::kForceState), force_state::kSwitchPending) << row.name;
    // The current set changes when the switch is sent, not when it completes.
    EXPECT_EQ(Word(wheel_record::kCurrentSet), row.requested) << row.name;
    EXPECT_EQ(Word(wheel_record::kRequestedSet), 7u) << row.name;
    // The switch is finished before the reset, so the next PowerUp starts from state 0 with
    // nothing pending.
    Step();  // completes
    Call(addr::kWheelRecordReset, {kDevices, 0});
  }
  // A requested set out of range counts as none: with the level unchanged, nothing is sent.
  PowerUp();
  // Index 12 is a decoy with three effects, so any request here would mean it was read as a set.
  SetWord(wheel_record::kRequestedSet, 12);
  Step();
  EXPECT_TRUE(backend->requests.empty());
}

TEST_F(ForceFeedbackTest, GainIsLevelTimesScaleTimesFactorClamped) {
  struct Row {
    float level, scale;
    uint32_t gain;
  };
  // The product is cut to a whole number, not rounded: 0.02 times 40 is 0.8 and gives 0. A
  // negative level is clamped to 0, and 0.3 times 2 times 40 gives 24.
  const Row rows[] = {{1.0f, 1.0f, 31}, {0.0f, 1.0f, 0}, {0.5f, 1.0f, 20}, {0.5f, 0.5f, 10},
                      {0.02f, 1.0f, 0}, {-1.0f, 1.0f, 0}, {0.3f, 2.0f, 24}};
  PowerUp();
  for (const Row& row : rows) {
    backend->requests.clear();
    rex::StoreF32(base(), WheelField(0, wheel_record::kForceScale), row.scale);
    // No row uses level 7, so every row counts as a change, even where two rows in succession
    // share the level 0.5.
    rex::StoreF32(base(), WheelField(0, wheel_record::kLevelSent), 7.0f);
    rex::StoreF32(base(), WheelField(0, wheel_record::kLevel), row.level);
    Step();
    ASSERT_EQ(backend->Kinds(), (std::vector<Kind>{Kind::kSetGain})) << row.level;
    EXPECT_EQ(backend->requests[0].value, row.gain) << row.level << " x " << row.scale;
    // What is remembered is the level itself, without scale or factor.
    EXPECT_EQ(rex::LoadF32(base(), WheelField(0, wheel_record::kLevelSent)), row.level);
    // After a level change with no set asked for, the current set is none.
    EXPECT_EQ(Word(wheel_record::kCurrentSet), 7u);
  }
  // A pending gain request only delays the next change.
  Drain();
  // Written after the drain, so that nothing completes it and the gain request still looks pending
  // at the step.
  SetWord(wheel_record::kBlockB + guest::input::request_block::kStatus, 997);
  rex::StoreF32(base(), WheelField(0, wheel_record::kLevel), 0.75f);
  backend->requests.clear();
  Step();
  EXPECT_TRUE(backend->requests.empty());
  EXPECT_EQ(Word(wheel_record::kForceState), force_state::kReady);
}

TEST_F(ForceFeedbackTest, NoCapabilityOrAnOverlayMeansNoRequests) {
  backend->capable = false;
  // Starting from ready shows that a missing capability also throws away a state already reached.
  SetWord(wheel_record::kForceState, 3);
  Step();
  EXPECT_EQ(Word(wheel_record::kForceState), 0u);
  backend->capable = true;
  for (auto caps : {std::array<uint32_t, 4>{0, 0, 0x4, 0}, std::array<uint32_t, 4>{0, 0, 0, 0x1}}) {
    backend->caps = caps;
    Step();
    EXPECT_EQ(Word(wheel_record::kForceState), 0u);
  }
  // The capabilities are made good again first, leaving the overlay as the only reason to send
  // nothing.
  backend->caps = {0, 0, 0x4, 0x1};
  SetOverlay(0, 1);
  Step();
  EXPECT_TRUE(backend->requests.empty());
  EXPECT_EQ(Word(wheel_record::kForceState), 0u);
}

TEST_F(ForceFeedbackTest, AResetCancelsWhatIsPendingAtOnce) {
  PowerUp();
  Drain();
  SetWord(wheel_record::kBlockB + guest::input::request_block::kStatus, 997);  // a gain request nobody will finish
  // State 0 must not wait for the pending gain: the same step marks it aborted and sends the
  // reset.
  SetWord(wheel_record::kForceState, 0);
  Step();
  EXPECT_EQ(Word(wheel_record::kBlockB + guest::input::request_block::kStatus), guest::input::kErrorOperationAborted);
  EXPECT_EQ(backend->Kinds(), (std::vector<Kind>{Kind::kReset}));
  EXPECT_EQ(Word(wheel_record::kForceState), 1u);
}

TEST_F(ForceFeedbackTest, EventsAreCreatedPerBlockAndClosed) {
  // The events are created from the pad block's address, while the update takes the device base.
  Call(addr::kForceFeedbackEventsCreate, {kBlock});
  EXPECT_EQ(Result(), 1u);
  std::vector<uint32_t> handles;
  for (uint32_t port = 0; port < kPortCount; ++port) {
    for (auto [event, request_block] : {std::pair{wheel_record::kEventA, wheel_record::kBlockA}, std::pair{wheel_record::kEventB, wheel_record::kBlockB}}) {
      const uint32_t h = Word(event, port);
      EXPECT_NE(h, 0u);
      // The handle is kept twice, in the record and in the request block, and the two must agree
      // for completion to signal the right event.
      EXPECT_EQ(Word(request_block + guest::input::request_block::kEvent, port), h);
      handles.push_back(h);
    }
  }
  // Sorting puts equal handles side by side, so unique removes nothing only if all of them differ.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  // A finished request sets its block's event.
  PowerUp();
  const uint32_t event_a = Word(wheel_record::kEventA);
  // A timeout of 0 does not wait, so this passes only if the event is already set.
  EXPECT_EQ(guest::WaitForObject(event_a, 0), guest::kWaitObject0);

  Call(addr::kForceFeedbackEventsClose, {kBlock});
  EXPECT_EQ(Result(), 1u);
  // A closed handle no longer resolves to an object, which shows that the events were closed and
  // not just forgotten.
  for (uint32_t h : handles) EXPECT_EQ(guest::ReferenceHandle(h), nullptr);
  for (uint32_t port = 0; port < kPortCount; ++port) {
    EXPECT_EQ(Word(wheel_record::kEventA, port), 0u);
    EXPECT_EQ(Word(wheel_record::kEventB, port), 0u);
  }
}

}  // namespace
}  // namespace game::input::testing
