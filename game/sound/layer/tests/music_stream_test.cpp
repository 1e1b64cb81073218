// The music stream frame by frame over a scripted library A player.
#include <fstream>
#include <sstream>

#include "game/audio_a_core/addresses.h"
#include "guest/startup.h"
#include "rex/testing/oracle.h"
#include "sound_layer_test.h"

namespace game::sound::testing {
namespace {

using Strings = std::vector<std::string>;

// Declared ahead because the fixture's RunFrames takes a list of Frame, while Frame in turn holds
// functions that take the fixture.
struct Frame;

// Replaces library A's player with fakes that record their calls by name and keep a small state of
// their own: paused_ follows SetPaused, and state_ follows Prepare and Stop unless a test
// overrides it.
class MusicStreamTest : public SoundLayerTest {
 public:
  void SetUp() override {
    SoundLayerTest::SetUp();
    player_ = Alloc(64);
    FakeAt(bm::kSndBUpdateAll2);  // library B's flush is not part of these tables
    create_ = &FakeAt(ac::kSndACreatePlayer).Does([this](PPCContext& c, uint8_t*) {
      Note("Create");
      c.r3 = refuse_player_ ? 0 : player_;
    });
    FakeAt(ac::kSndASetPlayerPaused).Does([this](PPCContext& c, uint8_t*) {
      Player(c);
      paused_ = uint32_t(c.r4) != 0;
      Note("Paused(" + std::to_string(uint32_t(c.r4)) + ")");
    });
    FakeAt(ac::kSndAIsPlayerPaused).Does([this](PPCContext& c, uint8_t*) {
      Player(c);
      Note("IsPaused");
      c.r3 = paused_ ? 1 : 0;
    });
    FakeAt(ac::kSndAStopPlayback).Does([this](PPCContext& c, uint8_t*) {
      Player(c);
      Note("Stop");
      // Stop leaves state 0 and Prepare leaves state 1. A table row with state -1 relies on this,
      // as its update then sees what the previous row's calls left behind.
      state_ = 0;
    });
    // The state query is not noted, nor are those for length, rate and position, so polling does
    // not show up in the expected call lists.
    FakeAt(ac::kSndAGetPlayerState).Does([this](PPCContext& c, uint8_t*) {
      Player(c);
      c.r3 = state_;
    });
    timing_ = &FakeAt(ac::kSndASetPlayerPrefetch).Does([this](PPCContext& c, uint8_t*) { Player(c), Note("Timing"); });
    FakeAt(ac::kSndAPlayerPrepareNamed).Does([this](PPCContext& c, uint8_t* m) {
      Player(c);
      Note("Prepare " + rex::LoadString(m, uint32_t(c.r4)));
      state_ = 1;
    });
    // Printed as signed, since volumes run from 0 downwards.
    FakeAt(ac::kSndASetPlayerVolume).Does([this](PPCContext& c, uint8_t*) {
      Note("Volume(" + std::to_string(int32_t(uint32_t(c.r4))) + ")");
    });
    FakeAt(ac::kSndAGetPlayerLength).Does([this](PPCContext& c, uint8_t*) { c.r3 = length_; });
    FakeAt(ac::kSndAGetPlayerSampleRate).Does([this](PPCContext& c, uint8_t*) { c.r3 = rate_; });
    // The position has two results, written through the pointers in r4 (samples) and r5 (their
    // rate).
    FakeAt(ac::kSndAGetPlayerPosition).Does([this](PPCContext& c, uint8_t* m) {
      rex::Store32(m, uint32_t(c.r4), position_);
      rex::Store32(m, uint32_t(c.r5), position_rate_);
    });
    const uint32_t roots[2] = {Text("cache:"), Text("game:")};
    // The roots are captured by value because the fake is called long after SetUp has returned.
    // The expected "game:\m1" shows that tracks are prepared from root 1.
    FakeAt(resources::addr::kResourceSearchRoot).Does([roots](PPCContext& c, uint8_t*) {
      c.r3 = uint32_t(c.r3) < 2 ? roots[uint32_t(c.r3)] : 0;
    });
  }
  void Player(PPCContext& c) { EXPECT_EQ(uint32_t(c.r3), player_); }

  uint32_t Play(int32_t index, const std::string& name, uint32_t hold) {
    return Run(addr::kSoundStreamPlay, {uint32_t(index), Text(name), hold});
  }
  uint32_t Field(uint32_t f) { return Word(addr::kSoundStream + f); }
  uint32_t Active() { return Run(addr::kSoundStreamIsActive, {0}); }
  // Public forwards, so that the lambdas in the Frame tables can make guest calls through the
  // fixture reference they are given.
  void CallAt(uint32_t address, std::initializer_list<uint64_t> args) { Call(address, args); }
  uint32_t RunAt(uint32_t address, std::initializer_list<uint64_t> args) { return Run(address, args); }
  void RunFrames(const std::vector<Frame>& frames);

  rex::testing::Fake* create_ = nullptr;
  rex::testing::Fake* timing_ = nullptr;
  uint32_t player_ = 0;
  bool refuse_player_ = false, paused_ = false;
  uint32_t state_ = 0, length_ = 0, rate_ = 0, position_ = 0, position_rate_ = 0;
};

// One row of a frame table: a wish, the player state the update meets, and then the exact calls
// and stream fields expected after it.
struct Frame {
  const char* what;
  std::function<void(MusicStreamTest&)> action;  // before the update; its calls count in `calls`
  int32_t state;                                 // the player's state at the update; -1 leaves it
  Strings calls;
  // In the tables a request of 0 means nothing is pending, 1 a pending play and 2 a pending stop.
  int32_t request, playing;
  // Active covers a pending play too: in the row with state 9 nothing is playing, yet the waiting
  // request makes the stream active.
  uint32_t active, hold;
};


TEST_F(MusicStreamTest, RequestsAgainstThePlayersStates) {
  Up();
  // The rows run in order on one stream. The change to m2 shows the path of a request: it waits
  // while the player is at state 1, state 2 brings a Stop with the request still pending, and the
  // following update, finding state 0, prepares m2 and clears the request. A stop on a running
  // stream likewise needs a second update to complete.
  const std::vector<Frame> frames = {
      {"play", [](MusicStreamTest& t) { EXPECT_EQ(t.Play(0, "m1", 0), 1u); }, -1,
       {"Create", "Paused(0)", "Timing", "Prepare game:\\m1", "Volume(0)"}, 0, 1, 1, 0},
      {"prepared", nullptr, 1, {"Volume(0)"}, 0, 1, 1, 0},
      {"a new track waits while the player is just prepared",
       [](MusicStreamTest& t) { t.Play(0, "m2", 0); }, 1, {"IsPaused", "Volume(0)"}, 1, 1, 1, 0},
      {"running: the wish halts the player", nullptr, 2, {"Volume(0)", "Stop", "Paused(0)"}, 1, 1, 1, 0},
      {"halted: the new track starts a frame later", nullptr, -1,
       {"Paused(0)", "Timing", "Prepare game:\\m2", "Volume(0)"}, 0, 1, 1, 0},
      {"running", nullptr, 3, {"Volume(0)"}, 0, 1, 1, 0},
      {"the same track again, not paused: restarted",
       [](MusicStreamTest& t) { t.Play(0, "m2", 0); }, 4, {"IsPaused", "Volume(0)", "Stop", "Paused(0)"}, 1, 1, 1, 0},
      {"from the beginning", nullptr, -1, {"Paused(0)", "Timing", "Prepare game:\\m2", "Volume(0)"}, 0, 1, 1, 0},
      {"an end state: idle", nullptr, 5, {"Stop", "Paused(0)"}, 0, 0, 0, 0},
      {"idle stays idle", nullptr, 6, {"Stop", "Paused(0)"}, 0, 0, 0, 0},
      {"a stop on an idle stream is cleared at the next update",
       [](MusicStreamTest& t) { EXPECT_EQ(t.RunAt(addr::kSoundStreamStop, {0}), 1u); }, 0, {"Stop", "Paused(0)"}, 0,
       0, 0, 0},
      {"a state past 6 is ignored for the frame", [](MusicStreamTest& t) { t.Play(0, "m3", 0); }, 9, {"IsPaused"}, 1,
       0, 1, 0},
      {"a stop request on a running stream", [](MusicStreamTest& t) { t.RunAt(addr::kSoundStreamStop, {0}); }, 2,
       {"Volume(0)", "Stop", "Paused(0)"}, 2, 1, 1, 0},
      {"completes a frame later", nullptr, -1, {"Stop", "Paused(0)"}, 0, 0, 0, 0},
  };
  RunFrames(frames);
  // Both tracks and each restart went through the same player; Stop does not give it up.
  EXPECT_EQ(create_->count(), 1u) << "the player is kept";
  EXPECT_EQ(create_->calls()[0].r3, 2u);
  EXPECT_EQ(create_->calls()[0].r4, addr::kSoundStream);
  EXPECT_EQ(create_->calls()[0].r5, 143844u);
  const auto& timing = timing_->calls()[0];
  EXPECT_EQ(timing.r5, 2u);
  EXPECT_EQ(timing.r6, 48000u);
  // The factor is read from guest memory as a float; widening it to double is exact, so plain
  // equality holds.
  EXPECT_EQ(timing.f1, double(rex::LoadF32(base(), addr::kSoundStreamRateFactor)));
}

TEST_F(MusicStreamTest, AHeldTrackIgnoresPausesUntilPlayedUnheld) {
  Up();
  ctx.r3 = 0;
  // Set before a player exists, the level is kept by the stream and applied in each update below
  // as Volume(-200).
  Call(addr::kSoundStreamApplyIfReady, {0, uint32_t(-200)});
  // A held track is prepared paused and a pause wish does not even query the player. Playing the
  // same track unheld finds it paused and resumes it without a new Prepare. Playing it held once
  // more stops it and prepares it again, paused, one update later.
  const std::vector<Frame> frames = {
      {"held", [](MusicStreamTest& t) { t.Play(0, "m1", 1); }, -1,
       {"Create", "Paused(1)", "Timing", "Prepare game:\\m1", "Volume(-200)"}, 0, 1, 1, 1},
      {"a pause wish is ignored", [](MusicStreamTest& t) { t.CallAt(addr::kSoundStreamSetPaused, {0, 0}); }, 2,
       {"Volume(-200)"}, 0, 1, 1, 1},
      {"played unheld: resumed in place", [](MusicStreamTest& t) { t.Play(0, "m1", 0); }, 2,
       {"IsPaused", "Paused(0)", "Volume(-200)"}, 0, 1, 1, 0},
      {"paused by the game", [](MusicStreamTest& t) { t.CallAt(addr::kSoundStreamSetPaused, {0, 1}); }, 2,
       {"IsPaused", "Paused(1)", "Volume(-200)"}, 0, 1, 1, 0},
      {"a pause wish while paused does nothing", [](MusicStreamTest& t) { t.CallAt(addr::kSoundStreamSetPaused, {0, 1}); },
       2, {"IsPaused", "Volume(-200)"}, 0, 1, 1, 0},
      {"the same track resumes it", [](MusicStreamTest& t) { t.Play(0, "m1", 0); }, 2,
       {"IsPaused", "Paused(0)", "Volume(-200)"}, 0, 1, 1, 0},
      {"held again: restarted paused", [](MusicStreamTest& t) { t.Play(0, "m1", 1); }, 3,
       {"Volume(-200)", "Stop", "Paused(0)"}, 1, 1, 1, 1},
      {"", nullptr, -1, {"Paused(1)", "Timing", "Prepare game:\\m1", "Volume(-200)"}, 0, 1, 1, 1},
  };
  RunFrames(frames);
}

TEST_F(MusicStreamTest, RefusedIndexesAndAMissingPlayer) {
  Up();
  // There is one stream, at index 0; any of these must be refused by every operation taking an
  // index.
  for (int32_t index : {1, -1, 7}) {
    EXPECT_EQ(Play(index, "m", 0), 0u) << index;
    EXPECT_EQ(Run(addr::kSoundStreamStop, {uint32_t(index)}), 0u);
    EXPECT_EQ(Run(addr::kSoundStreamIsActive, {uint32_t(index)}), 0u);
    EXPECT_EQ(Run(addr::kSoundStreamInstance, {uint32_t(index)}), 0u);
    Call(addr::kSoundStreamSetPaused, {uint32_t(index), 1});
    const uint32_t info = Alloc(stream_info::kSize);
    // The 77 is a marker in the record's first word, showing that a refused query leaves the
    // record untouched.
    rex::Store32(base(), info, 77);
    EXPECT_EQ(Run(addr::kSoundStreamQueryInfo, {info, uint32_t(index)}), 0u);
    EXPECT_EQ(Word(info), 77u);
  }
  // After all the refused plays and stops, neither a request nor a track name was left on the
  // stream.
  EXPECT_EQ(Field(stream::kRequest), 0u);
  EXPECT_EQ(String(addr::kSoundStream + stream::kName), "");
  // The stream has a flag of its own beside the layer's, and a play needs both.
  rex::Store8(base(), addr::kSoundBlock + block::kStreamEnabled, 0);
  EXPECT_EQ(Play(0, "m", 0), 0u) << "the stream's flag";
  EXPECT_EQ(Run(addr::kSoundStreamStop, {0}), 1u) << "stop tests only the layer";
  rex::Store8(base(), addr::kSoundBlock + block::kStreamEnabled, 1);

  // No player from library A: the start counts as done for one frame, and the stream is idle after.
  refuse_player_ = true;
  ASSERT_EQ(Play(0, "m", 0), 1u);
  ClearOrder();
  Call(addr::kSoundLayerUpdate);
  // With no player to work on, neither pausing nor preparing nor a volume call follows the Create.
  EXPECT_EQ(Order(), (Strings{"Create"}));
  EXPECT_EQ(Active(), 1u);
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Active(), 0u);
  EXPECT_EQ(create_->count(), 1u) << "not retried";
}

// Length and position from library A's sample counts, checked against python3's integers.
TEST_F(MusicStreamTest, LengthAndPositionInSixtiethsWithLooping) {
  // The fields are unsigned as they go into the registers, but the rates are read as signed, so
  // uint32_t(-48000) is a negative rate.
  struct Case {
    uint32_t length, rate, position, position_rate;
  };
  // The fifth row shows looping with large counts: 0x7FFFFFFF * 60 / 48000 is 2684354 and
  // 0x7FFFFFF0 * 60 / 32000 is 4026531, which lies past the length and becomes the remainder
  // 1342177. The products do not fit in 32 bits.
  const std::vector<Case> cases = {
      {48000 * 10, 48000, 48000 * 3, 48000},           // 600 and 180
      {48000 * 10, 48000, 48000 * 25, 48000},          // 1500 past 600: loops to 300
      {44100 * 13 + 7, 44100, 44100 * 5 + 3, 44100},  // truncated quotients
      {48000 * 60 * 20, 48000, 48000 * 60 * 15, 48000},  // 20 minutes: past the 32-bit product
      {0x7FFFFFFF, 48000, 0x7FFFFFF0, 32000},
      {48000 * 5, 0, 48000, 48000},                      // no rate: no length, no looping
      {48000 * 5, 48000, 48000, 0},                      // no position rate
      {48000 * 5, uint32_t(-48000), 48000, uint32_t(-1)},  // negative rates count as none
      {48000 * 2, 48000, 48000 * 2 + 1, 48000},        // just past the end: the remainder
  };
  std::ostringstream program;
  program << "c=[";
  for (const Case& c : cases) {
    program << "(" << c.length << "," << int32_t(c.rate) << "," << c.position << "," << int32_t(c.position_rate)
            << "),";
  }
  // For the positive values that reach it, // truncates just as the integer division under test
  // does. A position equal to the length is kept: 96001 samples at 48000 give 120 against a length
  // of 120.
  program << "]\n"
             "for L,R,P,Q in c:\n"
             "  l=L*60//R if R>0 else 0\n"
             "  p=P*60//Q if Q>0 else 0\n"
             "  if l and p>l: p%=l\n"
             "  print(l%2**32,p%2**32)\n";
  rex::testing::OracleFiles files;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before python3 reads it.
  std::ofstream(files.Path("ticks.py")) << program.str();
  ASSERT_TRUE(rex::testing::RunCommand("python3 " + files.Path("ticks.py") + " > " + files.Path("out.txt")));
  std::istringstream expected(files.ReadText("out.txt"));

  Up();
  Play(0, "m1", 0);
  Call(addr::kSoundLayerUpdate);
  for (const Case& c : cases) {
    uint64_t length = 0, position = 0;
    // The script prints one pair for each case in table order, so the results are read in step
    // with the loop.
    expected >> length >> position;
    // The ticks are taken from a running player, so the state is forced past the 1 that Prepare
    // left.
    state_ = 3;
    length_ = c.length;
    rate_ = c.rate;
    position_ = c.position;
    position_rate_ = c.position_rate;
    Call(addr::kSoundLayerUpdate);
    EXPECT_EQ(Field(stream::kLengthTicks), length) << c.length << " " << c.rate;
    EXPECT_EQ(Field(stream::kPositionTicks), position) << c.position << " " << c.position_rate;
    const uint32_t info = Alloc(stream_info::kSize);
    // The query assigns into the record's name, so the string there has to be constructed first.
    guest::GuestString(ctx, base(), info + stream_info::kName).Construct();
    ASSERT_EQ(Run(addr::kSoundStreamQueryInfo, {info, 0}), 1u);
    EXPECT_EQ(Word(info + stream_info::kLength), length);
    EXPECT_EQ(Word(info + stream_info::kPosition), position);
    EXPECT_EQ(String(info + stream_info::kName), "m1");
  }
  // A stream that is not running reports zeros.
  state_ = 0;
  Call(addr::kSoundLayerUpdate);
  EXPECT_EQ(Field(stream::kLengthTicks), 0u);
  EXPECT_EQ(Field(stream::kPositionTicks), 0u);
}

TEST_F(MusicStreamTest, TheStorageIsClearedAtStartUpAndItsNameReleasedAtExit) {
  rex::FillGuest(base(), addr::kSoundStream, 0xAB, 64);
  // Dirtying both ends of the work area shows that the clearing covers its full size and not just
  // the leading fields.
  rex::FillGuest(base(), addr::kSoundStream + stream::kWorkAreaSize - 64, 0xAB, 64);
  // The fake records the registered exit function without running it; the test calls that function
  // itself below.
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  Call(addr::kSoundStreamInitialiser);
  for (uint32_t off : {0u, 63u, stream::kWorkAreaSize - 1}) {
    EXPECT_EQ(rex::Load8(base(), addr::kSoundStream + off), 0u) << off;
  }
  ASSERT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(at_exit.calls()[0].r3, addr::kSoundStreamExit);
  EXPECT_EQ(Word(addr::kSoundStream + stream::kName + 20), 15u) << "an empty inline name from the image";
  Up();
  // This name is longer than the 15 characters that fit inline, so the string needs separate
  // storage and the exit has something to release. The length at +16 and the capacity at +20 then
  // return to 0 and 15.
  Play(0, "a long music track name past the inline room", 0);
  Call(addr::kSoundStreamExit);
  EXPECT_EQ(Word(addr::kSoundStream + stream::kName + 16), 0u);
  EXPECT_EQ(Word(addr::kSoundStream + stream::kName + 20), 15u);
}

void MusicStreamTest::RunFrames(const std::vector<Frame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    SCOPED_TRACE(std::to_string(i) + ": " + f.what);
    // Cleared before the action, so that calls made by the wish itself, such as IsPaused, count
    // towards the row.
    ClearOrder();
    if (f.action) f.action(*this);
    // Set after the action: the wish meets the state left by the previous row, and the update
    // meets this one.
    if (f.state >= 0) state_ = uint32_t(f.state);
    Call(addr::kSoundLayerUpdate);
    EXPECT_EQ(Order(), f.calls);
    EXPECT_EQ(int32_t(Field(stream::kRequest)), f.request);
    EXPECT_EQ(int32_t(Field(stream::kPlaying)), f.playing);
    EXPECT_EQ(Active(), f.active);
    EXPECT_EQ(rex::Load8(base(), addr::kSoundStream + stream::kHold), f.hold);
  }
}

}  // namespace
}  // namespace game::sound::testing
