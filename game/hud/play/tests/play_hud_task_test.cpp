// The play heads-up task step by step with every neighbour a recording fake: which requests each
// phase accepts, the prompt's two answers and the banner's close, the state load's success and its
// failures (no result, no buffer, a size past the buffer, a state that does not parse), the buffer's
// reuse and its release, and the exact order of pause and resume.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

// Runs the task's start, update and end steps in guest memory while fakes either append a line to
// one shared log or answer from a fixture member. A test picks the phase, sets the answers, runs
// an update and compares the return value, the task's fields and the log, so a call that is
// missing, extra or out of order fails. The start step has to come first, which SetUp sees to.
// Tests with several rounds either restart the task or rely on what the previous round left in it.
constexpr uint32_t kTask = addr::kPlayHudTask;
// The one block the allocation fake hands out. Other fakes log whether a pointer equals it, as 1
// or 0, so the expected strings hold no address.
constexpr uint32_t kBlock = 0x40F00000;

class PlayHudTaskTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    Note("enable", input::addr::kInputEnablePlayers, [](auto& c) { return std::to_string(uint32_t(c.r3)); });
    Answer(sh::kResultTaskGetResult, [this](PPCContext& c) { c.r3 = uint32_t(result_); });
    // Prompt and banner ask through the same function, so the address in r3 picks the answer; an
    // address other than the prompt's transition gets the banner's.
    Answer(sh::kUiTransitionIsShown, [this](PPCContext& c) {
      c.r3 = uint32_t(c.r3) == kTask + play_hud::kPromptTransition ? prompt_shown_ : banner_shown_;
    });
    Answer(tl::kRegistryIsRunning, [this](PPCContext& c) { c.r3 = banner_running_; });
    Note("end", tl::kRegistryRequestEnd, Offset);
    Note("overlay8", tl::kOverlayPostKind8);
    Note("restart", machine::addr::kMachineRestart);
    Note("conditional", emu_hooks::addr::kModeConditionalUpdate, Arg);
    Note("scene", screens::addr::kScreenManagerRequestScene, Arg);
    Note("screen", screens::addr::kScreenManagerRequestScreen, Arg);
    Note("layerEnd", sh::kUiLayerEnd, Offset);
    Note("machinePause", tl::kMachineTaskSetPaused, Arg);
    Note("slotsPause", resources::addr::kSpriteSlotsSendWordLower, Arg);
    Note("streamPause", sound::addr::kSoundStreamSetPaused, [](auto& c) {
      return std::to_string(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4));
    });
    Answer(sv::kContentTaskIdle, [this](PPCContext& c) { c.r3 = idle_; });
    // r3 carries the address for the size on entry and the success flag on return, so the size
    // must be stored before r3 is overwritten. The empty string makes Note log the bare name.
    Note("result", sv::kContentTaskResult, [this](PPCContext& c) {
      rex::Store32(base(), uint32_t(c.r3), size_);
      c.r3 = read_ok_;
      return std::string();
    });
    Note("blob", bridges::addr::kStateBlobLoad, [this](PPCContext& c) {
      const std::string s = std::to_string(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4) == kBlock);
      c.r3 = parses_;
      return s;
    });
    Note("overlay4", tl::kOverlayPostKind4);
    Answer(input::addr::kInputPlayerPressedB, [this](PPCContext& c) { c.r3 = uint32_t(cancel_); });
    Answer(emu_hooks::addr::kGetMode, [this](PPCContext& c) { c.r3 = mode_; });
    // Only a query for 0x100 sees hold_; a query for another button gets -1, so a load started by
    // the wrong button would not show up as expected.
    Answer(input::addr::kInputPlayerHolding, [this](PPCContext& c) { c.r3 = uint32_t(c.r3) == 0x100 ? uint32_t(hold_) : ~0u; });
    Answer(sv::kUserSlotState, [this](PPCContext& c) { c.r3 = uint32_t(c.r3) == 3 ? user_ : 0; });
    // Player 1 maps to pad 3 and the user fake knows only slot 3. A task that passed the player
    // number instead of the pad would find no user and never load.
    Answer(input::addr::kInputPlayerPad, [](PPCContext& c) { c.r3 = uint32_t(c.r3) == 1 ? 3 : 9; });
    Note("cancelSound", input::addr::kUiSoundCancel);
    Note("confirmSound", input::addr::kUiSoundConfirm);
    Note("promptInit", sh::kResultTaskInit, Offset);
    Note("askChoice", sh::kResultTaskAskChoice, [](auto& c) { return std::to_string(uint32_t(c.r4)); });
    // The text id stays visible in the returned pointer: id 663 gives 0x1000 + 663, which the
    // prompt test compares with the caption field.
    Answer(text_draw::addr::kTextGet, [](PPCContext& c) { c.r3 = 0x1000 + uint32_t(c.r3); });
    Note("add", tl::kRegistryAddChild, [](PPCContext& c) {
      const std::string s = Offset(c) + "," + std::to_string(uint32_t(c.r4));
      c.r3 = 1;
      return s;
    });
    Note("alloc", tl::kHeapAlloc, [this](PPCContext& c) {
      const std::string s = std::to_string(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4));
      c.r3 = alloc_ok_ ? kBlock : 0;
      return s;
    });
    Note("free", tl::kHeapFree, [](PPCContext& c) { return std::to_string(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4) == kBlock); });
    // The 4 stored here is what the read is expected to carry as its last argument, in
    // read(3,1,1048576,4).
    Answer(machine::addr::kWorkRamRead8, [this](PPCContext& c) {
      EXPECT_EQ(uint32_t(c.r4), 0x501468u);
      rex::Store8(base(), uint32_t(c.r3), 4);
    });
    Note("read", sv::kContentTaskLoadSlot, [](PPCContext& c) {
      return std::to_string(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4) == kBlock) + "," +
             std::to_string(uint32_t(c.r5)) + "," + std::to_string(uint32_t(c.r6));
    });
    Note("layerReset", sh::kUiLayerReset, Offset);
    rex::Store32(base(), kTask + play_hud::kPlayer, 1);
    Call(addr::kPlayHudTaskStartStep, {kTask});
    EXPECT_EQ(Result(), 1u);
    // Drops what the start step logged, so that a test begins with an empty log.
    log_.clear();
  }

  static std::string Arg(PPCContext& c) { return std::to_string(uint32_t(c.r3)); }
  // Logs an embedded object by its distance from the task: the prompt appears as 76 and the banner
  // as 256.
  static std::string Offset(PPCContext& c) { return std::to_string(uint32_t(c.r3) - kTask); }
  // The args callback runs at the moment of the call, before the line is pushed, and may also set
  // the return value in r3. It therefore has to build its text from r3 first. No callback, or an
  // empty text, logs the name alone.
  void Note(const std::string& name, uint32_t at, std::function<std::string(PPCContext&)> args = nullptr) {
    FakeAt(at).Does([this, name, args](PPCContext& c, uint8_t*) {
      const std::string a = args ? args(c) : std::string();
      log_.push_back(a.empty() ? name : name + "(" + a + ")");
    });
  }
  void Answer(uint32_t at, std::function<void(PPCContext&)> f) {
    FakeAt(at).Does([f](PPCContext& c, uint8_t*) { f(c); });
  }
  // One update; the log of its calls without the two player enables around it.
  uint32_t Update() {
    log_.clear();
    Call(addr::kPlayHudTaskUpdate, {kTask});
    EXPECT_GE(log_.size(), 2u);
    EXPECT_EQ(log_.front(), "enable(1)");
    EXPECT_EQ(log_.back(), "enable(2)");
    log_.erase(log_.begin());
    log_.pop_back();
    return uint32_t(Result());
  }
  // The phase setter writes only while the registry reports the task alive, so that answer is laid
  // first; without it the phase would silently stay as it was.
  void Phase(uint32_t p) {
    FakeAt(tl::kRegistryIsAlive).Returns(1);
    Call(addr::kGlobalTask1B4CSetWord, {p});
  }
  uint8_t U8(uint32_t o) { return rex::Load8(base(), kTask + o); }
  uint32_t U32(uint32_t o) { return rex::Load32(base(), kTask + o); }

  using Log = std::vector<std::string>;
  // The stream call takes the pause flag as its second argument, the other two as their first.
  // Resume runs in the same order as pause, not in reverse.
  const Log kPause = {"machinePause(1)", "slotsPause(1)", "streamPause(0,1)"};
  const Log kResume = {"machinePause(0)", "slotsPause(0)", "streamPause(0,0)"};
  static Log Cat(std::initializer_list<Log> parts) {
    Log out;
    for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  // The game is paused before the prompt is built, and the prompt is added before the banner.
  Log Prompt() {
    return Cat({{"cancelSound"}, kPause, {"promptInit(76)", "askChoice(1)", "add(76," + std::to_string(addr::kPlayHudPromptName) + ")",
                                          "add(256," + std::to_string(addr::kPlayHudBannerName) + ")"}});
  }
  // The buffer is 1048576 bytes (0x100000), and the read gets the same figure as its limit. This
  // is the log of a first load; once the buffer exists the alloc line is absent.
  Log Load() { return Cat({{"confirmSound"}, kPause, {"alloc(7,1048576)", "read(3,1,1048576,4)"}}); }

  Log log_;
  // -1 means no answer yet, or no player pressing or holding. 0 is a real value in all three, so
  // the task must test the sign and not for zero.
  int32_t result_ = -1, cancel_ = -1, hold_ = -1;
  uint32_t prompt_shown_ = 1, banner_shown_ = 0, banner_running_ = 0, idle_ = 0, read_ok_ = 1, size_ = 4096;
  uint32_t parses_ = 1, mode_ = 1, user_ = 1;
  bool alloc_ok_ = true;
};

// Phases 0-5 with the cancel button, the load button, or both, in mode 1 with a user on the pad.
TEST_F(PlayHudTaskTest, EachPhaseAcceptsItsRequests) {
  // Cancel is accepted in phases 1 and 3, the load button in phase 1 alone, and the prompt wins
  // when both arrive in the same update.
  enum Want { kNothing, kPrompt, kLoad };
  struct Row {
    uint32_t phase;
    bool cancel, hold;
    Want want;
  } rows[] = {
      {0, true, false, kNothing}, {1, true, false, kPrompt}, {2, true, false, kNothing}, {3, true, false, kPrompt},
      {4, true, false, kNothing}, {5, true, false, kNothing}, {0, false, true, kNothing}, {1, false, true, kLoad},
      {2, false, true, kNothing}, {3, false, true, kNothing}, {5, false, true, kNothing}, {1, true, true, kPrompt},
      {3, true, true, kPrompt},   {2, true, true, kNothing},  {4, true, true, kNothing},
  };
  for (const Row& r : rows) {
    // Restarting clears the prompt or load left by the row before. Without it the row after the
    // accepted load, phase 2 with the button held, would still find kLoading set.
    Call(addr::kPlayHudTaskStartStep, {kTask});
    Phase(r.phase);
    cancel_ = r.cancel ? 1 : -1;
    hold_ = r.hold ? 0 : -1;
    EXPECT_EQ(Update(), 0u);
    const Log want = r.want == kPrompt ? Prompt() : r.want == kLoad ? Load() : Log{};
    EXPECT_EQ(log_, want) << "phase " << r.phase << " cancel " << r.cancel << " hold " << r.hold;
    EXPECT_EQ(U8(play_hud::kPromptOpen), r.want == kPrompt);
    EXPECT_EQ(U8(play_hud::kLoading), r.want == kLoad);
    if (r.want == kPrompt) {
      EXPECT_EQ(U32(play_hud::kPromptCaption), 0x1000u + 663);
      EXPECT_EQ(U32(play_hud::kBannerText), 0x1000u);
      EXPECT_EQ(U32(play_hud::kPromptPlayer), 1u);
    }
  }
}

TEST_F(PlayHudTaskTest, LoadNeedsModeOneAndAUser) {
  Phase(1);
  hold_ = 0;
  // Each triple breaks one condition and keeps the other. The log must be empty, so the check
  // comes before the confirm sound and the pause.
  for (auto [mode, user] : {std::pair{0u, 1u}, std::pair{3u, 1u}, std::pair{1u, 0u}}) {
    mode_ = mode;
    user_ = user;
    EXPECT_EQ(Update(), 0u);
    EXPECT_TRUE(log_.empty()) << "mode " << mode << " user " << user;
  }
}

TEST_F(PlayHudTaskTest, PromptAnswersQuitOrContinue) {
  // Answer 0 quits: the update returns 1 and the machine is restarted without a resume. Answer 1
  // returns 0 and resumes. Both close the prompt and end the banner's layer last.
  for (int32_t answer : {0, 1}) {
    Call(addr::kPlayHudTaskStartStep, {kTask});
    Phase(3);
    cancel_ = 0;
    Update();
    cancel_ = -1;
    hold_ = 0;  // not examined while the prompt is up
    result_ = -1;
    EXPECT_EQ(Update(), 0u);
    EXPECT_TRUE(log_.empty());
    result_ = answer;
    const uint32_t r = Update();
    EXPECT_EQ(U8(play_hud::kPromptOpen), 0);
    if (answer == 0) {
      EXPECT_EQ(r, 1u);
      EXPECT_EQ(log_, (Log{"overlay8", "restart", "conditional(0)", "scene(3)", "layerEnd(256)"}));
    } else {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(log_, Cat({kResume, {"layerEnd(256)"}}));
    }
    hold_ = -1;
    result_ = -1;
  }
}

// The banner closes once it is shown (through its transition when bit 6 is set, else while it runs)
// and the prompt has left its holding state.
TEST_F(PlayHudTaskTest, BannerEndsAsThePromptLeavesHold) {
  Phase(1);
  cancel_ = 0;
  Update();
  cancel_ = -1;
  struct Row {
    uint8_t flags;
    uint32_t banner_shown, banner_running, prompt_shown;
    bool ends;
  } rows[] = {{0x40, 1, 0, 0, true}, {0x40, 1, 0, 1, false}, {0x40, 0, 1, 0, false},
              {0x00, 0, 1, 0, true}, {0x00, 1, 0, 0, false}, {0x00, 0, 1, 1, false}};
  // All rows share one open prompt, since result_ stays -1 and the fakes change nothing in the
  // task. With flags 0x40, row one ends the banner on banner_shown 1 and prompt_shown 0; row three
  // has the banner running but not shown, and nothing happens.
  for (const Row& r : rows) {
    rex::Store8(base(), kTask + play_hud::kBannerFlags, r.flags);
    banner_shown_ = r.banner_shown;
    banner_running_ = r.banner_running;
    prompt_shown_ = r.prompt_shown;
    Update();
    EXPECT_EQ(log_, r.ends ? Log{"end(256)"} : Log{}) << int(r.flags) << r.banner_shown << r.banner_running << r.prompt_shown;
  }
}

TEST_F(PlayHudTaskTest, LoadSucceedsOnceTheJobIsIdle) {
  Phase(1);
  hold_ = 0;
  Update();
  hold_ = -1;
  cancel_ = 1;  // not examined while the load is under way
  idle_ = 0;
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(Update(), 0u);
    EXPECT_TRUE(log_.empty());
  }
  // Success logs no resume: the update returns 1 after requesting the scene and screen. The buffer
  // is still held, because releasing it belongs to the end step.
  idle_ = 1;
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(log_, (Log{"result", "blob(4096,1)", "overlay4", "scene(3)", "screen(18)"}));
  EXPECT_EQ(U8(play_hud::kLoading), 0);
  EXPECT_EQ(U32(play_hud::kBuffer), kBlock);
}

// A failed load resumes the game; the buffer stays and the next load reuses it.
TEST_F(PlayHudTaskTest, FailedLoadsResumeAndKeepTheBuffer) {
  // The last two rows mark the size limit: 0x100001 is one byte too many and stops before the
  // parse, while 0x100000 fills the buffer exactly and is still parsed.
  struct Row {
    uint32_t read_ok, size, parses;
    Log tail;
  } rows[] = {{0, 4096, 1, {"result"}},
              {1, 4096, 0, {"result", "blob(4096,1)"}},
              {1, 0x100001, 1, {"result"}},  // past the buffer: never parsed
              {1, 0x100000, 0, {"result", "blob(1048576,1)"}}};
  bool first = true;
  // The task is not restarted between rows, so the buffer pointer survives and only the first row
  // logs an allocation. Each failure must also clear kLoading, or the next row's button would
  // start no read.
  for (const Row& r : rows) {
    Phase(1);
    hold_ = 0;
    idle_ = 0;
    Update();
    EXPECT_EQ(log_, first ? Load() : Cat({{"confirmSound"}, kPause, {"read(3,1,1048576,4)"}}));
    first = false;
    hold_ = -1;
    idle_ = 1;
    read_ok_ = r.read_ok;
    size_ = r.size;
    parses_ = r.parses;
    EXPECT_EQ(Update(), 0u);
    EXPECT_EQ(log_, Cat({r.tail, kResume}));
    EXPECT_EQ(U8(play_hud::kLoading), 0);
  }
}

TEST_F(PlayHudTaskTest, NoBufferStartsNoRead) {
  alloc_ok_ = false;
  Phase(1);
  hold_ = 0;
  EXPECT_EQ(Update(), 0u);
  // The pause comes before the allocation, so a null block has to be answered with a full resume
  // or the game would stay paused.
  EXPECT_EQ(log_, Cat({{"confirmSound"}, kPause, {"alloc(7,1048576)"}, kResume}));
  EXPECT_EQ(U8(play_hud::kLoading), 0);
  EXPECT_EQ(U32(play_hud::kBuffer), 0u);
}

// The end step frees the buffer, but never while a read into it is still running.
TEST_F(PlayHudTaskTest, EndStepKeepsTheBufferUnderARunningRead) {
  Phase(1);
  hold_ = 0;
  Update();
  idle_ = 0;
  log_.clear();
  // While the job is busy the end step returns 0 and touches nothing, since the read would
  // otherwise write into a freed block. Once idle it returns 1, frees with the same first argument
  // 7 as the allocation, and zeroes the pointer.
  Call(addr::kPlayHudTaskEndStep, {kTask});
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(log_.empty());
  idle_ = 1;
  Call(addr::kPlayHudTaskEndStep, {kTask});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(log_, (Log{"layerEnd(256)", "free(7,1)"}));
  EXPECT_EQ(U32(play_hud::kBuffer), 0u);
}

TEST_F(PlayHudTaskTest, EntryPoints) {
  // Start passes on the registry's refusal as 0; when the add succeeds it returns the task's
  // address, with its argument stored as the player.
  FakeAt(tl::kRegistryAddChild).Returns(0);
  Call(addr::kGlobalTask1B4CStart, {0});
  EXPECT_EQ(Result(), 0u);
  FakeAt(tl::kRegistryAddChild).Returns(1);
  Call(addr::kGlobalTask1B4CStart, {1});
  EXPECT_EQ(Result(), kTask);
  EXPECT_EQ(U32(play_hud::kPlayer), 1u);
  FakeAt(tl::kRegistryIsAlive).Returns(0);
  Call(addr::kGlobalTask1B4CSetWord, {3});
  EXPECT_EQ(U32(play_hud::kPhase), 0u);
  Phase(3);
  EXPECT_EQ(U32(play_hud::kPhase), 3u);
  // The registry's 0x101 must come back as 1, so the upper bits do not reach the caller.
  FakeAt(tl::kRegistryRequestEnd).Returns(0x101);
  Call(addr::kGlobalTask1B4CEnd);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(addr::kGroupBScreenTaskAdd, addr::kGlobalTask1B4CStart);
}

}  // namespace
}  // namespace game::hud
