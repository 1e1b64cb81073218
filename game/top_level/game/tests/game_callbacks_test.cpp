#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game_fixture.h"

namespace game::top_level {
namespace {

using Events = std::vector<std::string>;

uint32_t UpdateCell(const uint8_t* base) {
  return rex::Load32(base, shell::addr::kShellGlobals + shell::shell_globals::kUpdateCallback);
}
uint32_t RenderCell(const uint8_t* base) {
  return rex::Load32(base, shell::addr::kShellGlobals + shell::shell_globals::kRenderCallback);
}

class GamePreInitTest : public GameFixture {};

// The command line may choose either size index; a second index left at 16 follows the first.
TEST_F(GamePreInitTest, PreInitRunsItsStepsAndPicksTheSizePair) {
  struct Case {
    int32_t parsed_a, parsed_b;  // what the parser leaves (0: sizeIndexA untouched)
    uint32_t selected_a, selected_b;
  };
  const Case cases[] = {{0, 16, 13, 13}, {0, 3, 13, 3}, {9, 9, 9, 9}, {4, 16, 4, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "parsed " << k.parsed_a << ", " << k.parsed_b);
    events_.clear();
    rex::Store32(base(), addr::kGameContext + game_context::kSizeIndexA, 1);
    rex::Store32(base(), addr::kGameContext + game_context::kSizeIndexB, 16);
    Record(addr::kHeapsInit, "HeapsInit");
    Record(addr::kFrameClockInit, "FrameClockInit");
    Record(services::addr::kConfigurationWord, "ServicesWord16", 13);
    auto& parse = FakeAt(addr::kGameParseCommandLine).Does([this, k](PPCContext&, uint8_t* b) {
      events_.push_back("Parse A=" + std::to_string(rex::Load32(b, addr::kGameContext + game_context::kSizeIndexA)));
      if (k.parsed_a) rex::Store32(b, addr::kGameContext + game_context::kSizeIndexA, uint32_t(k.parsed_a));
      rex::Store32(b, addr::kGameContext + game_context::kSizeIndexB, uint32_t(k.parsed_b));
    });
    auto& select = Record(graphics::addr::kCoordSpaceSelect, "SizeTableSelectPair");
    auto& set_update = Record(shell::addr::kSetUpdateCallback, "SetUpdateCallback");

    const uint32_t argv = Alloc(8);
    Call(addr::kGamePreInitCallback, {2, argv});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(events_, (Events{"HeapsInit", "FrameClockInit", "ServicesWord16", "Parse A=13", "SizeTableSelectPair",
                               "SetUpdateCallback"}));
    EXPECT_EQ(rex::Load32(base(), addr::kGameContext + game_context::kArgc), 2u);
    EXPECT_EQ(rex::Load32(base(), addr::kGameContext + game_context::kArgv), argv);
    ASSERT_EQ(parse.count(), 1u);
    EXPECT_EQ(parse.Args()[0], (std::pair<uint32_t, uint32_t>{2, argv}));
    ASSERT_EQ(select.count(), 1u);
    EXPECT_EQ(select.Args()[0], (std::pair<uint32_t, uint32_t>{k.selected_a, k.selected_b}));
    EXPECT_EQ(rex::Load32(base(), addr::kGameContext + game_context::kSizeIndexB), k.selected_b);
    ASSERT_EQ(set_update.count(), 1u);
    EXPECT_EQ(set_update.calls()[0].r3, addr::kGameStartCallback);
  }
}

// The callbacks on the shell's own frame steps: GameInit, the update and draw, the exit watch and the
// teardown are fakes; the update step, the three render steps and the callback setters are the
// shell's.
class CallbackChainTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    FakeAt(shell::addr::kAppBaseUpdate);
    FakeAt(shell::addr::kOptionsFrameUpdate);
    FakeAt(addr::kGamePreInit);
    Record(graphics::addr::kGlClear, "shell clear");
    Record(graphics::addr::kGlSwapBuffers, "shell present");
    Record(addr::kGameInit, "init");
    Record(addr::kGameUpdate, "update");
    Record(addr::kGameDraw, "draw");
    empty_ = &FakeAt(assets::addr::kEmptyDebugMessage);
    FakeAt(addr::kIsExitRequested).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = frame_ >= exit_frame_ ? 0x01 : 0x100;  // only the low byte asks for the exit
    });
    FakeAt(addr::kGameTeardown).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back("teardown");
      c.r3 = next_teardown_ < teardown_answers_.size() ? teardown_answers_[next_teardown_++] : 0;
    });
  }

  // Runs the shell's frames until its update step reports no callback; each event is tagged by frame.
  Events RunShell(int max_frames = 50) {
    Call(addr::kGamePreInitCallback, {1, 0});
    EXPECT_EQ(UpdateCell(base()), addr::kGameStartCallback);
    EXPECT_EQ(RenderCell(base()), 0u);
    Events tagged;
    for (frame_ = 1; frame_ <= max_frames; ++frame_) {
      events_.clear();
      Call(shell::addr::kAppFrameStep);
      const bool running = (Result() & 0xFF) != 0;
      if (running) {
        Call(shell::addr::kAppBeginFrame);
        Call(shell::addr::kAppRenderStep);
        Call(shell::addr::kAppEndFrame);
      }
      for (const std::string& e : events_) tagged.push_back(std::to_string(frame_) + " " + e);
      if (!running) break;
    }
    return tagged;
  }

  int frame_ = 0;
  int exit_frame_ = 1000;
  std::vector<uint64_t> teardown_answers_;
  size_t next_teardown_ = 0;
  rex::testing::Fake* empty_ = nullptr;
};

TEST_F(CallbackChainTest, ExitSeenInFrameNStillRendersAndTheTeardownRunsFromFrameNPlusOne) {
  exit_frame_ = 3;
  teardown_answers_ = {1, 1, 0};
  EXPECT_EQ(RunShell(), (Events{"1 init", "1 update", "1 draw", "2 update", "2 draw", "3 update", "3 draw",
                                "4 teardown", "4 update", "4 draw", "5 teardown", "5 update", "5 draw",
                                "6 teardown"}));
  EXPECT_EQ(UpdateCell(base()), 0u);
  EXPECT_EQ(RenderCell(base()), addr::kGameFrameCallback);
  EXPECT_EQ(empty_->count(), 8u);  // four census calls in each of the two running frames after the first
}

TEST_F(CallbackChainTest, TeardownCompletingInItsFirstCallSkipsThatFramesRender) {
  exit_frame_ = 2;
  teardown_answers_ = {0};
  EXPECT_EQ(RunShell(), (Events{"1 init", "1 update", "1 draw", "2 update", "2 draw", "3 teardown"}));
}

// A teardown that keeps answering 1 keeps the game exiting and rendering; only the low 32 bits of its
// answer count.
TEST_F(CallbackChainTest, ExitingFramesRenderUntilTheTeardownAnswersZero) {
  exit_frame_ = 1;
  teardown_answers_ = {1, 1, 1, 0x100000000ull};
  const Events events = RunShell();
  EXPECT_EQ(std::count(events.begin(), events.end(), "5 teardown"), 1);
  EXPECT_EQ(events.back(), "6 teardown");
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.ends_with(" draw"); }),
            5);
  EXPECT_EQ(UpdateCell(base()), 0u);
}

}  // namespace
}  // namespace game::top_level
