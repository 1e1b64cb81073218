// The player's run control and update, frame by frame against a scripted stream and voice head word.
#include <string>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Two guest addresses in the kit's window, one word apart so that their fakes stay distinct. SetUp
// puts them in the stream's class table, so a call through its pump or value slot lands on a fake.
constexpr uint32_t kPump = testing::kKitWindow + 0x400;
constexpr uint32_t kValue = testing::kKitWindow + 0x404;

// The player, stream and voice are bare blocks filled in word by word, while the player routines
// under test are called at their guest addresses. The voice routines they reach are fakes that add
// a letter to one shared log, so a string such as "SvSvSv" checks which calls were made and in
// what order.
class PlayerTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    player_ = Alloc(72);
    stream_ = Alloc(region_stream::kMemorySize);
    voice_ = Alloc(voice::kSize);
    Set(stream_, NewClass({{player::kSourceSlotValue, kValue}, {region_stream::kSlotPump, kPump}}));
    Set(player_ + player::kStream, stream_);
    Set(player_ + player::kVoice, voice_);
    // The stream pump logs 'S', reports a region count once and takes the scripted state.
    FakeAt(kPump).Does([this](PPCContext& c, uint8_t*) {
      log_ += 'S';
      // The count goes out through the address in r4 and is then zeroed, so a count scripted for
      // an update shows at its first pump and later pumps report 0.
      Set(uint32_t(c.r4), report_);
      report_ = 0;
      // One scripted state is used up per pump; once the list is empty the stream keeps its last
      // state.
      if (!states_.empty()) {
        Set(stream_ + region_stream::kState, states_.front());
        states_.erase(states_.begin());
      }
    });
    auto logs = [this](char c) { return [this, c](PPCContext&, uint8_t*) { log_ += c; }; };
    FakeAt(addr::kSndBVoicePump).Does(logs('v'));
    FakeAt(addr::kSndBVoiceSetEndPoll).Does(logs('e'));
    FakeAt(addr::kSndBVoiceRequestRun).Does(logs('R'));
    FakeAt(addr::kSndBVoiceRequestHalt).Does(logs('H'));
    FakeAt(addr::kSndBVoiceRequestStop).Does(logs('T'));
    FakeAt(addr::kSndBVoiceMarkChanged).Does(logs('c'));
    // The argument is logged with the letter, so "b3" is a call with 3 and "h1" a call with 1.
    FakeAt(addr::kSndBVoiceSetByte01).Does([this](PPCContext& c, uint8_t*) { log_ += "b" + std::to_string(c.r4); });
    FakeAt(addr::kSndBVoiceSetHeldFlag).Does([this](PPCContext& c, uint8_t*) { log_ += "h" + std::to_string(c.r4); });
    // Answers with the scripted head word and leaves no letter, so the logs don't show how often
    // the player asks for it.
    FakeAt(addr::kSndBVoiceQueueHead).Does([this](PPCContext& c, uint8_t*) { c.r3 = head_; });
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  void Set(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  uint32_t State() const { return Word(player_ + player::kState); }
  // Swapping empties the log, so an expectation sees just the calls made since the previous Take.
  std::string Take() {
    std::string out;
    out.swap(log_);
    return out;
  }

  uint32_t player_ = 0, stream_ = 0, voice_ = 0, head_ = 0, report_ = 0;
  std::vector<uint32_t> states_;
  std::string log_;
};

// Stream states 0 and 3 are set back to 1, with the run word set and the next region back at 0.
// States 1, 2 and 4 are left as they were, yet the voice is asked to run in all five cases.
TEST_F(PlayerTest, StartRearmsAFinishedOrIdleStreamAndRunsTheVoice) {
  const struct {
    uint32_t stream_state;
    bool rearmed;
  } cases[] = {{0, true}, {3, true}, {1, false}, {2, false}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream_state);
    Set(stream_ + region_stream::kState, c.stream_state);
    Set(stream_ + region_stream::kRun, 0);
    // Region 2 and a cleared run word are start values that differ from the re-armed ones, so both
    // outcomes can be told apart.
    rex::Store8(base(), stream_ + region_stream::kNext, 2);
    Set(player_ + player::kStopRequest, 1);
    Set(player_ + player::kHeld, 1);
    Call(addr::kSndBPlayerStart, {player_});
    EXPECT_EQ(Word(stream_ + region_stream::kState), c.rearmed ? 1u : c.stream_state);
    EXPECT_EQ(Word(stream_ + region_stream::kRun), c.rearmed ? 1u : 0u);
    EXPECT_EQ(rex::Load8(base(), stream_ + region_stream::kNext), c.rearmed ? 0 : 2);
    EXPECT_EQ(Take(), "Rh1");
    EXPECT_EQ(State(), player::kStarted);
    EXPECT_EQ(Word(player_ + player::kStopRequest), 0u);
  }
  // Without a voice nothing changes.
  Set(player_ + player::kVoice, 0);
  // The stream is in state 0, which a start with a voice would re-arm; the kept 4, 1 and 0 show
  // that the missing voice is noticed before anything is written.
  Set(player_ + player::kState, 4);
  Set(player_ + player::kStopRequest, 1);
  Set(stream_ + region_stream::kState, 0);
  Call(addr::kSndBPlayerStart, {player_});
  EXPECT_EQ(State(), 4u);
  EXPECT_EQ(Word(player_ + player::kStopRequest), 1u);
  EXPECT_EQ(Word(stream_ + region_stream::kState), 0u);
  EXPECT_EQ(Take(), "");
}

// An update makes three rounds of stream pump then voice pump. A reported region count goes to the
// voice before its first pump, hence "Sb3cvSvSv". The end poll 'e' follows the third round once
// the stream is at 2 or 3. Head word 3 moves the player from 1 to 2, and head word 1 moves it on
// to 3.
TEST_F(PlayerTest, UpdatesFollowTheStreamAndTheVoiceFrameByFrame) {
  struct Frame {
    const char* name;
    uint32_t head;
    std::vector<uint32_t> stream_states;  // after each pump
    uint32_t report;
    std::string log;
    uint32_t state;
  };
  Set(player_ + player::kState, player::kStarted);
  Set(stream_ + region_stream::kState, 1);
  const Frame frames[] = {
      {"regions known, voice not yet sounding", 2, {1, 1, 1}, 3, "Sb3cvSvSv", 1},
      {"voice sounds", 3, {1, 1, 1}, 0, "SvSvSv", 2},
      {"stream drains: end poll", 4, {2, 2, 2}, 0, "SvSvSve", 2},
      {"voice ends", 1, {3, 3, 3}, 0, "SvSvSve", 3},
      {"finished players are not updated", 1, {3, 3, 3}, 0, "", 3},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    head_ = f.head;
    // Three states match the three pumps of an update. The last frame pumps nothing, so its states
    // stay unused.
    states_ = f.stream_states;
    report_ = f.report;
    Call(addr::kSndBPlayerUpdate, {player_});
    EXPECT_EQ(Take(), f.log);
    EXPECT_EQ(State(), f.state);
  }
}

// Stopping is spread over updates: the request goes to the voice at once, but the player stays in
// its state until the head word reads 0.
TEST_F(PlayerTest, AStopWaitsForTheVoiceToRestThenEndsTheFeed) {
  Set(player_ + player::kSourceKind, 1);
  Set(player_ + player::kState, player::kPlaying);
  Set(stream_ + region_stream::kState, 1);
  Set(stream_ + region_stream::kRun, 1);
  Call(addr::kSndBPlayerStop, {player_});
  EXPECT_EQ(Take(), "T");
  EXPECT_EQ(State(), player::kPlaying);
  EXPECT_EQ(Word(stream_ + region_stream::kRun), 1u);  // a plain stop leaves the feed
  // A head word of 3 means the voice still sounds, so this update makes its three rounds and
  // leaves the player playing.
  head_ = 3;
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(Take(), "SvSvSv");
  EXPECT_EQ(State(), player::kPlaying);
  // At rest: the run word goes, one more pump, and the stream's idle state is taken over.
  head_ = 0;
  // The fourth entry is for the extra pump after the three rounds. The stream stays at 1 until
  // then, so the idle state can only come from that pump.
  states_ = {1, 1, 1, 0};
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(Take(), "SvSvSvS");
  EXPECT_EQ(Word(stream_ + region_stream::kRun), 0u);
  EXPECT_EQ(State(), player::kIdle);

  // A stream that fails on the last pump makes the player fail.
  Set(player_ + player::kState, player::kPlaying);
  // The head word is still 0, and the script differs from the one before in its fourth entry
  // alone.
  states_ = {1, 1, 1, 4};
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(State(), player::kFailed);
}

// The three routines differ in what they ask of the voice and whether they end the feed. In state
// 0 or 3 no voice call is made, and 3 drops to 0. In the other cases the state is kept and the
// stop request set. StopFeed clears the run word for kind 5 but not for kind 3.
TEST_F(PlayerTest, StopRequestsByStateAndKind) {
  struct Case {
    const char* name;
    uint32_t routine, state, kind;
    std::string log;
    uint32_t state_after, stop_request, run_after;
  };
  const Case cases[] = {
      {"idle ignores", addr::kSndBPlayerStop, 0, 0, "", 0, 0, 1},
      {"finished becomes idle", addr::kSndBPlayerHalt, 3, 0, "", 0, 0, 1},
      {"halt", addr::kSndBPlayerHalt, 2, 0, "H", 2, 1, 1},
      {"stop feed of a pumped kind", addr::kSndBPlayerStopFeed, 1, 5, "T", 1, 1, 0},
      {"stop feed of another kind", addr::kSndBPlayerStopFeed, 4, 3, "T", 4, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(player_ + player::kState, c.state);
    Set(player_ + player::kSourceKind, c.kind);
    Set(player_ + player::kStopRequest, 0);
    // The run word starts at 1 for each case, so a 0 afterwards is the routine's own doing.
    Set(stream_ + region_stream::kRun, 1);
    Call(c.routine, {player_});
    EXPECT_EQ(Take(), c.log);
    EXPECT_EQ(State(), c.state_after);
    EXPECT_EQ(Word(player_ + player::kStopRequest), c.stop_request);
    EXPECT_EQ(Word(stream_ + region_stream::kRun), c.run_after);
  }
}

// Kind 3 leaves the stream unpumped even though the player holds one, as the empty log shows. Head
// word 1 finishes the player even from the failed state.
TEST_F(PlayerTest, UnpumpedKindsAndMissingVoicesFollowTheHeadWordOnly) {
  Set(player_ + player::kSourceKind, 3);
  Set(player_ + player::kState, player::kFailed);
  head_ = 2;  // changes nothing
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(State(), player::kFailed);
  head_ = 1;
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(State(), player::kFinished);
  // Without a voice: finished, or at rest during a stop.
  Set(player_ + player::kVoice, 0);
  Set(player_ + player::kState, player::kStarted);
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(State(), player::kFinished);
  // The same state as before, but with a stop request pending: the missing voice now counts as at
  // rest, so the player goes idle instead of finished. The stream word is 0 too, so this path must
  // not need a stream.
  Set(player_ + player::kState, player::kStarted);
  Set(player_ + player::kStream, 0);
  Set(player_ + player::kStopRequest, 1);
  Call(addr::kSndBPlayerUpdate, {player_});
  EXPECT_EQ(State(), player::kIdle);
}

// The voice gets a stop request before the player drops its pointer. The run word is cleared as
// well, which a plain stop leaves set.
TEST_F(PlayerTest, ReleasingTheVoiceEndsTheFeedAndForgetsIt) {
  Set(player_ + player::kState, player::kPlaying);
  Set(stream_ + region_stream::kRun, 1);
  Call(addr::kSndBPlayerReleaseVoice, {player_});
  EXPECT_EQ(Take(), "T");
  EXPECT_EQ(Word(player_ + player::kVoice), 0u);
  EXPECT_EQ(Word(stream_ + region_stream::kRun), 0u);
}

TEST_F(PlayerTest, ForwardersWithoutAVoiceAnswerZeroAndKeepTheHeldFlag) {
  FakeAt(addr::kSndBVoiceGetWord40).Returns(7);
  Call(addr::kSndBPlayerGetPriority, {player_});
  EXPECT_EQ(Result(), 7u);
  // The fake would still answer 7, so the zeros below show that the player answers without asking
  // the voice.
  Set(player_ + player::kVoice, 0);
  for (uint32_t routine : {addr::kSndBPlayerGetPriority, addr::kSndBPlayerQueueWord50, addr::kSndBPlayerQueueWord64,
                           addr::kSndBPlayerHasVoice}) {
    Call(routine, {player_});
    EXPECT_EQ(Result(), 0u);
  }
  Call(addr::kSndBPlayerSetPriority, {player_, 5});
  Call(addr::kSndBPlayerMarkChanged, {player_});
  // The flag is stored in the player although there is no voice to pass it to; the start further
  // down relies on that stored word.
  Call(addr::kSndBPlayerSetHeldFlag, {player_, 1});
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(Word(player_ + player::kHeld), 1u);
  // A later start with a voice applies the remembered held flag.
  Set(player_ + player::kVoice, voice_);
  Call(addr::kSndBPlayerStart, {player_});
  EXPECT_EQ(Take(), "Rh1");
  Call(addr::kSndBPlayerSetSingleLoop, {player_, 1});
  EXPECT_EQ(Word(stream_ + region_stream::kSingleLoop), 1u);
  // The source value: the stream's slot 2, or 0.0 without a stream.
  FakeAt(kValue).Does([](PPCContext& c, uint8_t*) { c.f1 = 2.5; });
  Call(addr::kSndBPlayerSourceValue, {player_});
  EXPECT_EQ(ctx.f1, 2.5);
  rex::StoreF32(base(), addr::kZeroF, 0.0f);
  Set(player_ + player::kStream, 0);
  Call(addr::kSndBPlayerSourceValue, {player_});
  EXPECT_EQ(ctx.f1, 0.0);
}

}  // namespace
}  // namespace game::sound_b_processing
