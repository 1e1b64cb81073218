/*
 * Exercises the per-frame mode logic against emulated memory: restart requests, phase changes, run
 * finish, event counting, travelled distance, the line award and time formatting. Most neighbours
 * are replaced by fakes that log name, arguments and f1, so a test can compare the exact order of
 * calls and then what was written. Tests set mode, phase and flags directly, run one guest entry
 * point and read back the block or work RAM. One derived fixture leaves the rewind and recording
 * routines real and watches their memory instead; two others add a line segment and a capture of
 * format arguments.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/bridges/recording_layout.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::emu_hooks {
namespace {

using Names = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint32_t kPlayerRecord = 0x520000;  // emulated address of the player's object record

// calls_, args_ and floats_ grow together, one entry per faked call, so index i means the same
// call in all three as long as they are cleared together. A test that clears only calls_ has to
// address the other two from the end.
class ModeFrameTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    options_ = Alloc(64);
    FakeAt(shell::addr::kOptionsRecord0).Returns(options_);
    // The guest finds the player through this emulated pointer, so SetPlayer() has an effect only
    // because the word names kPlayerRecord.
    PokeWord(addr::kEmuObjectPointerWord, kPlayerRecord);
    // Decided during SetUp(), so a derived fixture must change fake_bridges_ before it calls this
    // one.
    if (fake_bridges_) {
      Record("RecordingRestart", bridges::addr::kRecordingRestart);
      Record("StateFlagsClear", bridges::addr::kStateFlagsClear);
      Record("RewindFinish", bridges::addr::kRewindFinish);
      Record("StateBlobSaveWantedUpdate", bridges::addr::kStateBlobSaveWantedUpdate);
      Record("ModeAuxPairFromRecordTable", bridges::addr::kModeAuxPairFromRecordTable);
      Record("RunStartBridge", bridges::addr::kRunStartBridge);
      Record("RewindPrepare", bridges::addr::kRewindPrepare);
      Record("RecordingCancel", bridges::addr::kRecordingCancel);
      Record("RewindReleaseBuffers", bridges::addr::kRewindReleaseBuffers);
    }
    Record("SpriteControlReset", addr::kSpriteControlReset);
    Record("SpriteMarkSet", addr::kSpriteMarkSet);
    Record("EmuRunNotifyReset", shell::addr::kEmuRunNotifyReset);
    Record("HudTextStep", shell::addr::kHudTextStep);
    Record("RunFinishStatistics", shell::addr::kRunFinishStatistics);
    Record("EmuObjectSpriteCheck", shell::addr::kEmuObjectSpriteCheck);
    Record("ModeFourApplyParams", input::addr::kModeFourApplyParams);
    Record("PlayerVibrationStop", input::addr::kPlayerVibrationStop);
    Record("PlayerPadSetFloat", input::addr::kPlayerPadSetFloat);
    Record("PlayerPadHookCall", input::addr::kPlayerPadHookCall);
    Record("RecordsSubmitResult", hud::addr::kRecordsSubmitResult);
    Record("ModeFourFrameStep", hud::addr::kModeFourFrameStep);
    Record("ModeFourDisplayStep", hud::addr::kModeFourDisplayStep);
    Record("StandingsOverlayDraw", scenes::addr::kStandingsOverlayDraw);
    Record("SetProfileSavePending", screens::addr::kSetProfileSavePending);
    Record("SpriteSlotReset", resources::addr::kSpriteSlotReset);
    Record("VibrationStart", addr::kVibrationStart);
    Record("AwardAchievement", shell::addr::kAwardAchievement);
    FakeAt(bridges::addr::kStateFlagsFirstOnly).Does([this](PPCContext& c, uint8_t*) { c.r3 = first_only_; });
    FakeAt(bridges::addr::kBridgeTestPhase21Or22).Does([this](PPCContext& c, uint8_t*) { c.r3 = phase_test_; });
  }

  // A fake that notes its name, its first two arguments and f1, and answers `answers_[name]`.
  void Record(const std::string& name, uint32_t address) {
    // The name is captured by value because the fake outlives this call. The answer is looked up
    // on each call, so a test may change answers_ midway; a name without an entry answers 0.
    fakes_[name] = &FakeAt(address).Does([this, name](PPCContext& c, uint8_t*) {
      calls_.push_back(name);
      args_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
      floats_.push_back(float(c.f1));
      c.r3 = answers_.count(name) ? answers_[name] : 0;
    });
  }

  uint32_t WorkRam(uint32_t emulated) { return machine::addr::kWorkRam + (emulated - 0x500000); }
  void PokeByte(uint32_t emulated, uint8_t v) { rex::Store8(base(), WorkRam(emulated), v); }
  void PokeWord(uint32_t emulated, uint32_t v) {
    // Stores the lowest byte first, the emulated machine's order: 0x520000 becomes 00 00 52 00.
    // Values in the mode block use the guest's big-endian Store32 instead, and mixing the two
    // reverses the bytes.
    for (int i = 0; i < 4; ++i) rex::Store8(base(), WorkRam(emulated) + i, uint8_t(v >> (8 * i)));
  }
  void PokeFloat(uint32_t emulated, float v) { PokeWord(emulated, std::bit_cast<uint32_t>(v)); }
  // Reads the same order back. Tests read all four bytes at a halfword's address when they also
  // want to see whether its neighbour was touched.
  uint32_t PeekWork(uint32_t emulated, int bytes = 4) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(rex::Load8(base(), WorkRam(emulated) + i)) << (8 * i);
    return v;
  }
  void SetPhases(uint8_t a, uint8_t b) {
    PokeByte(addr::kEmuPhaseByte, a);
    PokeByte(addr::kEmuPhaseByteB, b);
  }
  // Lays mode and parameters without the mode transition, so flags, counters and option words keep
  // whatever the test gave them.
  void SetMode(uint32_t mode, std::vector<uint8_t> params = {0, 0, 0, 0, 0}) {
    rex::Store32(base(), addr::kModeWord, mode);
    rex::CopyToGuest(base(), addr::kModeParams, params.data(), params.size());
  }
  void SetByte(uint32_t offset, uint8_t v) { rex::Store8(base(), addr::kModeBlock + offset, v); }
  uint8_t Byte(uint32_t offset) { return rex::Load8(base(), addr::kModeBlock + offset); }
  uint32_t Word(uint32_t offset) { return rex::Load32(base(), addr::kModeBlock + offset); }
  float Float(uint32_t offset) { return std::bit_cast<float>(Word(offset)); }
  void SetPlayer(float x, float y, float z) {
    PokeFloat(kPlayerRecord + 0x1C, x);
    PokeFloat(kPlayerRecord + 0x20, y);
    PokeFloat(kPlayerRecord + 0x24, z);
  }
  // The count of events lives in the options record at offset 24, outside the mode block, in guest
  // byte order.
  uint32_t EventCounter() { return rex::Load32(base(), options_ + 24); }

  bool fake_bridges_ = true;  // false: the bridges' own rewind and recording routines answer
  uint32_t options_ = 0;
  uint32_t first_only_ = 0, phase_test_ = 1;
  std::map<std::string, rex::testing::Fake*> fakes_;
  std::map<std::string, uint32_t> answers_;
  Names calls_;
  std::vector<std::pair<uint32_t, uint32_t>> args_;
  std::vector<float> floats_;
};

// A request in flag B is consumed whatever the phase, but only phases 22, 24 and 26 act on it. In
// the others the frame counter keeps its 77 and only the regular frame step is called.
TEST_F(ModeFrameTest, RestartRunsOnlyFromPhases22_24_26AndConsumesTheRequest) {
  for (uint8_t phase : {18, 21, 22, 23, 24, 25, 26, 27}) {
    SCOPED_TRACE(int(phase));
    calls_.clear();
    args_.clear();
    floats_.clear();
    SetMode(1);
    // Equal phase bytes keep the phase-change handling out of this test.
    SetPhases(phase, phase);
    SetByte(mode_block::kFlagB, 1);
    rex::Store32(base(), addr::kModeBlock + mode_block::kFrameCounter, 77);
    SetByte(mode_block::kFrameLatch, 1);
    for (uint32_t half : addr::kEmuRestartHalves) PokeWord(half, 0xFFFFFFFF);
    Call(addr::kModeFrameUpdate);
    EXPECT_EQ(Byte(mode_block::kFlagB), 0);
    const bool restart = phase == 22 || phase == 24 || phase == 26;
    if (!restart) {
      EXPECT_THAT(calls_, ElementsAre("ModeFourFrameStep"));
      EXPECT_EQ(Word(mode_block::kFrameCounter), 77u);
      continue;
    }
    EXPECT_THAT(calls_, ElementsAre("ModeFourFrameStep", "RecordingRestart", "EmuRunNotifyReset", "ModeFourApplyParams",
                                    "PlayerVibrationStop", "PlayerPadSetFloat", "PlayerPadHookCall"));
    // Entry 4 is PlayerVibrationStop and entry 5 PlayerPadSetFloat, counted from the frame step at
    // 0; the indexes hold because all three logs were cleared at the top of the loop.
    EXPECT_EQ(args_[4], std::make_pair(0u, 0xFFFFFFFFu));
    EXPECT_EQ(args_[5], std::make_pair(0u, 0u));
    EXPECT_EQ(floats_[5], 0.0f);
    EXPECT_EQ(Word(mode_block::kFrameCounter), 0u);
    EXPECT_EQ(Byte(mode_block::kFrameLatch), 0);
    EXPECT_EQ(PeekWork(addr::kEmuPhaseByte, 1), 19u);
    EXPECT_EQ(PeekWork(addr::kEmuPhaseByteB, 1), 19u);
    // Halfwords only: the byte pair after each stays.
    for (uint32_t half : addr::kEmuRestartHalves) EXPECT_EQ(PeekWork(half), 0xFFFF0000u) << std::hex << half;
  }
  // A dropped request does not come back on a later frame in phase 22.
  calls_.clear();
  SetPhases(22, 22);
  Call(addr::kModeFrameUpdate);
  EXPECT_THAT(calls_, ElementsAre("ModeFourFrameStep"));
}

// Mode 1 restarts the recording, mode 2 resets the sprite control and restarts the recording only
// with flag C, and modes 0 and 4 do neither.
TEST_F(ModeFrameTest, RestartStepsDependOnTheMode) {
  struct Case {
    uint32_t mode;
    bool flag_c;
    Names calls;
  };
  const Case cases[] = {
      {0, false, {"EmuRunNotifyReset"}},
      {1, false, {"RecordingRestart", "EmuRunNotifyReset"}},
      {2, false, {"SpriteControlReset", "EmuRunNotifyReset"}},
      {2, true, {"RecordingRestart", "SpriteControlReset", "EmuRunNotifyReset"}},
      {4, false, {"EmuRunNotifyReset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    calls_.clear();
    SetMode(c.mode);
    SetByte(mode_block::kFlagC, c.flag_c);
    SetPhases(24, 24);
    SetByte(mode_block::kFlagB, 1);
    Call(addr::kModeFrameUpdate);
    // Skips the frame step that comes first and compares only as many calls as the case lists, so
    // the input calls that follow the notification are left out.
    Names head(calls_.begin() + 1, calls_.begin() + 1 + c.calls.size());
    EXPECT_EQ(head, c.calls);
  }
}

// Each first word carries its index below the top bit, so the check sees both that the bit is
// cleared and that the other 31 bits survive.
TEST_F(ModeFrameTest, RestartClearsTheTopBitsOfTheThreeChains) {
  // Chain at 0x50124C: six records 0x40 apart; the others one record each.
  PokeWord(0x50124C, 0x530000);
  // Seven records are laid although the restart handles six: the seventh must keep 0x80000006,
  // which catches a walk that goes one too far. The word at +8 holds 0x40, the distance to the
  // next record.
  for (uint32_t i = 0; i < 7; ++i) {
    PokeWord(0x530000 + 0x40 * i, 0x80000000u | i);
    PokeWord(0x530000 + 0x40 * i + 8, 0x40);
  }
  PokeWord(0x5012A4, 0x531000);
  PokeWord(0x531000, 0xFFFFFFFF);
  PokeWord(0x50122C, 0x532000);
  PokeWord(0x532000, 0x80000001);
  SetMode(0);
  SetPhases(26, 26);
  SetByte(mode_block::kFlagB, 1);
  Call(addr::kModeFrameUpdate);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(PeekWork(0x530000 + 0x40 * i), i) << i;
  EXPECT_EQ(PeekWork(0x530000 + 0x40 * 6), 0x80000006u);
  EXPECT_EQ(PeekWork(0x531000), 0x7FFFFFFFu);
  EXPECT_EQ(PeekWork(0x532000), 1u);

  // A count of 0 touches nothing.
  PokeWord(0x530000, 0x80000000u);
  Call(addr::kEmuChainClearTopBit, {0x50124C, 0});
  EXPECT_EQ(PeekWork(0x530000), 0x80000000u);
}

// The two phase bytes must differ for anything to happen. Flag A is then set in modes 0 and 5 when
// the fourth parameter is 1, seen at 18 to 19 and 28 to 29 but not at 20 to 21. Going from 24 to
// 25 finishes the run, while staying at 25 does not finish it again.
TEST_F(ModeFrameTest, PhaseChangeSetsFlagAAndFinishesTheRunAt25) {
  struct Case {
    uint32_t mode;
    uint8_t p3, a, b;
    bool flag_a, finish;
  };
  const Case cases[] = {
      {0, 1, 18, 19, true, false},  {5, 1, 28, 29, true, false}, {5, 0, 18, 19, false, false},
      {1, 1, 18, 19, false, false}, {0, 1, 19, 19, false, false}, {0, 1, 20, 21, false, false},
      {3, 0, 24, 25, false, true},  {0, 1, 25, 25, false, false},
  };
  // Replaces the finish routine, so this test sees only whether it is called; its own calls are
  // checked in the next test.
  auto& finish = FakeAt(addr::kModeRunFinish);
  size_t finishes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << int(c.a) << "->" << int(c.b));
    SetMode(c.mode, {0, 0, 0, c.p3, 0});
    SetByte(mode_block::kFlagA, 0);
    SetPhases(c.a, c.b);
    Call(addr::kModeFrameUpdate);
    EXPECT_EQ(Byte(mode_block::kFlagA), c.flag_a);
    // The fake's count is cumulative, so the expected number is a running sum to which each case
    // adds 0 or 1.
    finishes += c.finish;
    EXPECT_EQ(finish.count(), finishes);
  }
}

TEST_F(ModeFrameTest, RunFinishCallsByModeAndFlags) {
  struct Case {
    uint32_t mode;
    bool flag_c;
    uint32_t word_5010d8;
    Names calls;
  };
  // Mode 0 finishes the rewind. Mode 1 clears the state flags and, if the emulated word is
  // nonzero, updates the blob request and the auxiliary pair. With flag C, modes 1 and 2 reset a
  // sprite slot instead of those two steps. All cases end with the result and the statistics, in
  // that order.
  const Case cases[] = {
      {0, false, 1, {"RewindFinish", "RecordsSubmitResult", "RunFinishStatistics"}},
      {1, false, 1,
       {"StateFlagsClear", "StateBlobSaveWantedUpdate", "ModeAuxPairFromRecordTable", "RecordsSubmitResult", "RunFinishStatistics"}},
      // Bit 25 alone: the whole word is read.
      {1, false, 0x02000000, {"StateFlagsClear", "StateBlobSaveWantedUpdate", "ModeAuxPairFromRecordTable", "RecordsSubmitResult", "RunFinishStatistics"}},
      {1, false, 0, {"StateFlagsClear", "RecordsSubmitResult", "RunFinishStatistics"}},
      {1, true, 1, {"StateFlagsClear", "SpriteSlotReset", "RecordsSubmitResult", "RunFinishStatistics"}},
      {2, false, 1, {"RecordsSubmitResult", "RunFinishStatistics"}},
      {2, true, 1, {"StateFlagsClear", "SpriteSlotReset", "RecordsSubmitResult", "RunFinishStatistics"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.flag_c << " " << c.word_5010d8);
    calls_.clear();
    args_.clear();
    SetMode(c.mode);
    SetByte(mode_block::kFlagC, c.flag_c);
    PokeWord(addr::kEmuFlagWord5010D8, c.word_5010d8);
    Call(addr::kModeRunFinish);
    EXPECT_EQ(calls_, c.calls);
    for (size_t i = 0; i < calls_.size(); ++i) {
      if (calls_[i] == "SpriteSlotReset") {
        EXPECT_EQ(args_[i].first, 200u);
      }
      if (calls_[i] == "RecordsSubmitResult") {
        EXPECT_EQ(args_[i].first, 0u);
      }
    }
  }
}

// A counted event sets a cooldown of 2, and each frame update takes 1 off. An event during the
// cooldown is not counted but sets it back to 2, so events one frame apart keep being ignored.
TEST_F(ModeFrameTest, EventsCountOncePerCooldownAndAwardFrom100) {
  SetMode(0);
  SetPhases(20, 20);
  // Clears only calls_, so args_ and floats_ go on growing and the checks below index them from
  // the end.
  auto event = [&] {
    calls_.clear();
    Call(addr::kModeEventCount, {7});
  };
  // Starting at 98 makes the first event the 99th, just short of the award.
  rex::Store32(base(), options_ + 24, 98);
  event();
  EXPECT_EQ(EventCounter(), 99u);
  EXPECT_THAT(calls_, ElementsAre("EmuObjectSpriteCheck", "VibrationStart"));
  EXPECT_EQ(args_.back(), std::make_pair(18u, 1u));
  EXPECT_EQ(floats_.back(), 1.0f);
  Call(addr::kModeFrameUpdate);
  event();  // one frame later: not counted, still vibrates, cooldown back to 2
  EXPECT_EQ(EventCounter(), 99u);
  EXPECT_THAT(calls_, ElementsAre("VibrationStart"));
  Call(addr::kModeFrameUpdate);
  event();
  EXPECT_EQ(EventCounter(), 99u);
  Call(addr::kModeFrameUpdate);
  Call(addr::kModeFrameUpdate);
  EXPECT_EQ(Word(mode_block::kEventCooldown), 0u);
  // One more update at 0 checks that the cooldown stops there and does not wrap to 0xFFFFFFFF.
  Call(addr::kModeFrameUpdate);
  EXPECT_EQ(Word(mode_block::kEventCooldown), 0u);
  // The hundredth event requests award 11; a new award asks for a profile save.
  answers_["AwardAchievement"] = 1;
  event();
  EXPECT_EQ(EventCounter(), 100u);
  EXPECT_THAT(calls_, ElementsAre("AwardAchievement", "SetProfileSavePending", "EmuObjectSpriteCheck", "VibrationStart"));
  // The event made four calls, so the award's arguments are fourth from the end and those of the
  // profile save third.
  EXPECT_EQ(args_[args_.size() - 4], std::make_pair(11u, 0xFFFFFFFFu));
  EXPECT_EQ(args_[args_.size() - 3].first, 1u);
  // From then on every counted event requests it again; a refused award saves nothing.
  answers_["AwardAchievement"] = 0;
  // Ends the cooldown directly in place of two frame updates, so the next event is counted.
  rex::Store32(base(), addr::kModeBlock + mode_block::kEventCooldown, 0);
  event();
  EXPECT_EQ(EventCounter(), 101u);
  EXPECT_THAT(calls_, ElementsAre("AwardAchievement", "EmuObjectSpriteCheck", "VibrationStart"));
  // A run played back from a loaded state counts but never awards.
  first_only_ = 1;
  rex::Store32(base(), addr::kModeBlock + mode_block::kEventCooldown, 0);
  event();
  EXPECT_EQ(EventCounter(), 102u);
  EXPECT_THAT(calls_, ElementsAre("EmuObjectSpriteCheck", "VibrationStart"));
  // Mode 2 marks the entry first, counted or not.
  SetMode(2);
  // The previous event left the cooldown at 2, so this one is not counted and the sprite check is
  // absent, yet the mark is still set.
  event();
  EXPECT_THAT(calls_, ElementsAre("SpriteMarkSet", "VibrationStart"));
}

// Keeps the expected sum beside the guest's and compares it after each of 50 random moves. The
// fixed seed repeats the same path on every run with one standard library.
TEST_F(ModeFrameTest, DistanceResetsInPhase21AndAccumulatesInPhase22WhileTheGateIsOpen) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
  auto step = [&](uint8_t phase) {
    PokeByte(addr::kEmuPhaseByte, phase);
    Call(addr::kModeDistanceStep);
  };
  float x = coord(rng), y = coord(rng), z = coord(rng);
  SetPlayer(x, y, z);
  rex::Store32(base(), addr::kModeBlock + mode_block::kDistance, std::bit_cast<uint32_t>(9.0f));
  step(21);
  EXPECT_EQ(Float(mode_block::kDistance), 0.0f);
  EXPECT_EQ(Float(mode_block::kLastPosition + 8), z);
  float total = 0.0f;
  for (int i = 0; i < 50; ++i) {
    const float nx = coord(rng), ny = coord(rng), nz = coord(rng);
    // Closes the gate on 7 of the 50 moves (3, 10, 17 and so on), so open and closed moves
    // alternate within one sum.
    const bool gated = i % 7 == 3;
    PokeWord(addr::kEmuDistanceGate, gated ? 5 : 0);
    SetPlayer(nx, ny, nz);
    step(22);
    if (!gated) {
      const float dx = nx - x, dy = ny - y, dz = nz - z;
      // Adds x and y before z because float addition depends on grouping; another order could
      // differ in the last bit and fail the exact comparison below.
      const float xy = dx * dx + dy * dy;
      total = total + sqrtf(xy + dz * dz);
    }
    // Runs for gated moves too: a closed gate drops the distance of that move but still takes over
    // the position. Otherwise the next open move would include the skipped stretch.
    x = nx, y = ny, z = nz;
    ASSERT_EQ(std::bit_cast<uint32_t>(Float(mode_block::kDistance)), std::bit_cast<uint32_t>(total)) << i;
    ASSERT_EQ(Float(mode_block::kLastPosition), x);
  }
  // Other phases leave it; phase 22 with the test false resets it.
  step(23);
  EXPECT_EQ(Float(mode_block::kDistance), total);
  // The phase byte alone is not enough: with the bridge test answering 0, phase 22 acts like phase
  // 21, zeroing the sum and storing the current position.
  phase_test_ = 0;
  SetPlayer(1.0f, 2.0f, 3.0f);
  step(22);
  EXPECT_EQ(Float(mode_block::kDistance), 0.0f);
  EXPECT_EQ(Float(mode_block::kLastPosition + 4), 2.0f);
}

// Lays one segment from B to A in guest memory and computes the same distance on the host. The end
// points are member initialisers, so they are ready when SetUp() builds the table.
class LineAwardTest : public ModeFrameTest {
 protected:
  void SetUp() override {
    ModeFrameTest::SetUp();
    line_ = Alloc(32);
    rex::Store32(base(), addr::kImageDataHeader + 4 * image_data::kLineAward, line_);
    // The eight floats are A, B, the x difference and the squared length. Here the differences are
    // 30.5, 1.75 and -30, so the last two are 30.5 and 930.25 + 3.0625 + 900 = 1833.3125.
    const float values[8] = {a_[0], a_[1], a_[2], b_[0], b_[1], b_[2], a_[0] - b_[0], LengthSq()};
    for (int i = 0; i < 8; ++i) rex::Store32(base(), line_ + 4 * i, std::bit_cast<uint32_t>(values[i]));
    PokeWord(kPlayerRecord + 0x30, 735);
  }
  float LengthSq() {
    const float dx = a_[0] - b_[0], dy = a_[1] - b_[1], dz = a_[2] - b_[2];
    const float xy = dx * dx + dy * dy;
    return xy + dz * dz;
  }
  // The squared distance from the line, by the formula, in single precision step by step.
  float Reference(float px, float py, float pz) {
    const float dx = a_[0] - b_[0], dy = a_[1] - b_[1], dz = a_[2] - b_[2];
    const float wx = px - b_[0], wy = py - b_[1], wz = pz - b_[2];
    const float sxy = wx * dx + wy * dy;
    const float s = sxy + wz * dz;
    const float dd = LengthSq();
    // Both ends are excluded, so s = 0 and s = |d|^2 give -1. Written as a negation, the test also
    // sends a NaN to -1.
    if (!(s > 0.0f && s < dd)) return -1.0f;
    const float wxy = wx * wx + wy * wy;
    // Divides before multiplying, and in single precision; s * s / dd could round differently and
    // break the bit comparison.
    return (wxy + wz * wz) - s * (s / dd);
  }
  float Query(float px, float py, float pz) {
    SetPlayer(px, py, pz);
    Call(addr::kEmuLineDistanceSq);
    return float(ctx.f1);
  }
  uint32_t line_ = 0;
  float a_[3] = {130.5f, 2.25f, -40.0f}, b_[3] = {100.0f, 0.5f, -10.0f};
};

TEST_F(LineAwardTest, MatchesTheFormulaAndIsNegativeOutsideTheSegment) {
  // s = 0 exactly at B, s = |d|^2 exactly at A.
  EXPECT_EQ(Query(b_[0], b_[1], b_[2]), -1.0f);
  EXPECT_EQ(Query(a_[0], a_[1], a_[2]), -1.0f);
  std::mt19937 rng(4701);
  // The position runs from -0.2 to 1.2 of the segment, so about five in seven points, some 1430 of
  // 2000, fall inside. The later check for more than 1000 makes sure the formula itself was
  // compared and not mainly the -1 case.
  std::uniform_real_distribution<float> t(-0.2f, 1.2f), off(-3.0f, 3.0f);
  int inside = 0;
  for (int i = 0; i < 2000; ++i) {
    const float u = t(rng);
    const float px = b_[0] + u * (a_[0] - b_[0]) + off(rng), py = b_[1] + u * (a_[1] - b_[1]) + off(rng),
                pz = b_[2] + u * (a_[2] - b_[2]) + off(rng);
    const float want = Reference(px, py, pz);
    inside += want >= 0.0f;
    ASSERT_EQ(std::bit_cast<uint32_t>(Query(px, py, pz)), std::bit_cast<uint32_t>(want)) << i;
  }
  EXPECT_GT(inside, 1000);
  // Only in sections 735 and 736.
  const float mid[3] = {115.0f, 1.0f, -25.0f};
  PokeWord(kPlayerRecord + 0x30, 736);
  EXPECT_GE(Query(mid[0], mid[1], mid[2]), 0.0f);
  PokeWord(kPlayerRecord + 0x30, 737);
  EXPECT_EQ(Query(mid[0], mid[1], mid[2]), -1.0f);
}

// Needs mode 0, state 2 and a small distance together; each refused case breaks one of them.
TEST_F(LineAwardTest, AwardFourNearTheLineInModeZeroOnStateTwo) {
  struct Case {
    uint32_t mode;
    uint8_t state;
    float offset;  // from the segment's middle, across it
    bool award;
  };
  // An offset of 0.9 gives a squared distance of about 0.81 and is accepted, while 1.5 gives about
  // 2.25 and is refused. At 1000 the tilt of the line moves s to about 2667, past 1833, so the
  // distance is -1: a negative answer must not count as near.
  const Case cases[] = {{0, 2, 0.0f, true}, {0, 2, 0.9f, true},   {0, 2, 1.5f, false},
                        {1, 2, 0.0f, false}, {0, 1, 0.0f, false}, {0, 2, 1000.0f, false}};
  answers_["AwardAchievement"] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << int(c.state) << " " << c.offset);
    calls_.clear();
    args_.clear();
    SetMode(c.mode);
    PokeByte(addr::kEmuAuxStateByte, c.state);
    SetPlayer(115.25f, 1.375f + c.offset, -25.0f);
    Call(addr::kModeLineAward);
    if (c.award) {
      EXPECT_THAT(calls_, ElementsAre("AwardAchievement", "SetProfileSavePending"));
      EXPECT_EQ(args_[0], std::make_pair(4u, 0xFFFFFFFFu));
    } else {
      EXPECT_TRUE(calls_.empty());
    }
  }
}

// Values stored big-endian in the block must arrive little-endian in work RAM, and reading them
// back with PeekWork() shows the same numbers only if the bytes were swapped.
TEST_F(ModeFrameTest, AuxRecordAndParamsReachTheEmulatedProgram) {
  const uint32_t aux = addr::kModeBlock + mode_block::kAuxRecord;
  rex::Store8(base(), aux + aux_record::kStateByte, 2);
  rex::Store8(base(), aux + aux_record::kSecondByte, 0x81);
  rex::Store32(base(), aux + aux_record::kWordA, 0x11223344);
  rex::Store32(base(), aux + aux_record::kWordB, 0x55667788);
  rex::Store16(base(), aux + aux_record::kHalf, 0xABCD);
  // Presets four bytes, so the later 0xFFFFABCD shows that the record copy writes just the
  // halfword.
  PokeWord(addr::kEmuAuxHalf, 0xFFFFFFFF);
  Call(addr::kModeAuxRecordToMachine);
  EXPECT_EQ(PeekWork(addr::kEmuAuxStateByte, 1), 2u);
  EXPECT_EQ(PeekWork(addr::kEmuAuxSecondByte, 1), 0x81u);
  EXPECT_EQ(PeekWork(addr::kEmuAuxWordA), 0x11223344u);
  EXPECT_EQ(PeekWork(addr::kEmuAuxWordB), 0x55667788u);
  EXPECT_EQ(PeekWork(addr::kEmuAuxHalf), 0xFFFFABCDu);

  struct Case {
    uint32_t mode;
    uint8_t p4;
    bool flag_c;
    Names calls;
  };
  // Mode 0 prepares the rewind, mode 1 and mode 2 with flag C start the run bridge, and mode 4
  // does neither. The first case has a fifth parameter of 3 where the machine must receive 1.
  const Case cases[] = {
      {0, 3, false, {"RewindPrepare", "EmuRunNotifyReset", "ModeFourApplyParams"}},
      {1, 0, false, {"RunStartBridge", "EmuRunNotifyReset", "ModeFourApplyParams"}},
      {2, 1, true, {"RunStartBridge", "EmuRunNotifyReset", "ModeFourApplyParams"}},
      {4, 0, false, {"EmuRunNotifyReset", "ModeFourApplyParams"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    calls_.clear();
    SetMode(c.mode, {0, 0, 0, 0, c.p4});
    SetByte(mode_block::kFlagC, c.flag_c);
    rex::Store32(base(), addr::kModeBlock + mode_block::kAuxPair, 5);
    rex::Store32(base(), addr::kModeBlock + mode_block::kAuxPair + 4, 6);
    Call(addr::kModeParamsToMachine);
    EXPECT_EQ(calls_, c.calls);
    // Reads four bytes: the 0xFFFF left above the halfword by the record copy has to be gone, so
    // this path clears the upper half as well.
    EXPECT_EQ(PeekWork(addr::kEmuAuxHalf), c.p4 != 0 ? 1u : 0u);
    EXPECT_EQ(Word(mode_block::kAuxPair), 0u);
    EXPECT_EQ(Word(mode_block::kAuxPair + 4), 0u);
  }
}

// The argument works as a yes or no: 1 and 2 both submit the result, with 1 passed on. What
// happens to the rewind or the recording depends on the mode alone, and mode 3 has neither.
TEST_F(ModeFrameTest, ConditionalUpdateAndDisplayStep) {
  struct Case {
    uint32_t mode;
    uint32_t submit;
    Names calls;
  };
  const Case cases[] = {{0, 0, {"RewindReleaseBuffers"}},
                        {1, 1, {"RecordingCancel", "RecordsSubmitResult"}},
                        {3, 0, {}},
                        {3, 2, {"RecordsSubmitResult"}}};
  for (const Case& c : cases) {
    calls_.clear();
    args_.clear();
    SetMode(c.mode);
    Call(addr::kModeConditionalUpdate, {c.submit});
    EXPECT_EQ(calls_, c.calls) << c.mode;
    if (c.submit) {
      EXPECT_EQ(args_.back().first, 1u);
    }
  }
  calls_.clear();
  Call(addr::kMachineDisplayStep);
  EXPECT_THAT(calls_, ElementsAre("HudTextStep", "ModeFourDisplayStep", "StandingsOverlayDraw"));
}

// The frame logic with the bridges' own rewind and recording routines: what a run's start, its
// conditional end, its finish and its restart leave in the rewind ring and the recording.
class ModeFrameBridgesTest : public ModeFrameTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp(), which reads the flag when it decides whether to install
    // the bridge fakes.
    fake_bridges_ = false;
    ModeFrameTest::SetUp();
    FakeAt(bridges::addr::kRewindEntityCount).Returns(2);
    FakeAt(bridges::addr::kRewindObjectCount).Returns(3);
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Alloc(uint32_t(c.r4));
      allocated_.push_back(uint32_t(c.r3));
    });
    // The address to free is the second argument, in r4, just as the size is for allocation; the
    // new address goes back in r3.
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t*) { freed_.push_back(uint32_t(c.r4)); });
    rex::Store8(base(), options_ + 28, 5);  // the rewind allowance of options record 0
  }
  std::vector<uint32_t> RingBuffers() {
    std::vector<uint32_t> out;
    // Walks the consecutive pointer words of the ring, both ends included. The tests expect five.
    for (uint32_t f = bridges::rewind_ring::kEntityBuffer; f <= bridges::rewind_ring::kObjectBuffer; f += 4) {
      out.push_back(rex::Load32(base(), bridges::addr::kRewindRing + f));
    }
    return out;
  }
  uint8_t Flag(uint32_t field) { return rex::Load8(base(), bridges::addr::kStateFlags + field); }
  std::vector<uint32_t> allocated_, freed_;
};

// The ring's five pointers must equal the allocations in order, and the release must free the same
// five and zero the pointers. Both ways out are tried: the conditional update and the run finish.
TEST_F(ModeFrameBridgesTest, ModeZeroPreparesTheRewindRingAndItsEndsReleaseIt) {
  SetMode(0);
  Call(addr::kModeParamsToMachine);
  EXPECT_EQ(RingBuffers(), allocated_);
  ASSERT_EQ(allocated_.size(), 5u);
  EXPECT_EQ(rex::Load32(base(), bridges::addr::kRewindRing + bridges::rewind_ring::kEntityCount), 2u);
  EXPECT_EQ(rex::Load32(base(), bridges::addr::kRewindRing + bridges::rewind_ring::kObjectCount), 3u);
  EXPECT_EQ(rex::Load8(base(), bridges::addr::kRewindState), 5);  // the allowance, from the options

  Call(addr::kModeConditionalUpdate, {0});
  EXPECT_EQ(freed_, allocated_);
  EXPECT_EQ(RingBuffers(), std::vector<uint32_t>(5, 0));

  // A finished run earns one more rewind for the profile, and releases the ring as well.
  allocated_.clear();
  freed_.clear();
  Call(addr::kModeParamsToMachine);
  calls_.clear();
  Call(addr::kModeRunFinish);
  // The allowance was 5 in the options, so the finish makes it 6. The conditional end above does
  // not submit or finish a run.
  EXPECT_EQ(rex::Load8(base(), options_ + 28), 6);
  EXPECT_THAT(calls_, ::testing::Contains("SetProfileSavePending"));
  EXPECT_EQ(freed_, allocated_);
  EXPECT_EQ(RingBuffers(), std::vector<uint32_t>(5, 0));
}

// The restart request only raises the two state flags. The entity count and arrays appear with
// kModeParamsToMachine, so both calls are needed, in this order, before there is a recording to
// close.
TEST_F(ModeFrameBridgesTest, ARecordRunRestartsRecordsAndClosesTheRecording) {
  SetMode(1);
  // A restart from phase 22 sets the run recording; the run's start then makes its arrays.
  SetPhases(22, 22);
  SetByte(mode_block::kFlagB, 1);
  Call(addr::kModeFrameUpdate);
  EXPECT_EQ(Flag(bridges::state_flags::kActive), 1);
  EXPECT_EQ(Flag(bridges::state_flags::kRecording), 1);
  Call(addr::kModeParamsToMachine);
  EXPECT_EQ(rex::Load32(base(), bridges::addr::kRecording + bridges::recording::kEntityCount), 2u);
  EXPECT_NE(rex::Load32(base(), bridges::addr::kRecording + bridges::recording::kSamples), 0u);
  EXPECT_NE(rex::Load32(base(), bridges::addr::kRecording + bridges::recording::kEntities), 0u);
  // The conditional end closes it.
  Call(addr::kModeConditionalUpdate, {0});
  EXPECT_EQ(Flag(bridges::state_flags::kActive), 0);
  EXPECT_EQ(Flag(bridges::state_flags::kRecording), 0);
}

// The value is passed on unchanged with 0xFFFFFFFF as the second argument. A profile save is
// requested only if the award call answers nonzero.
TEST_F(ModeFrameTest, ForwardToScreenOffersTheValueForTheActiveUser) {
  for (uint32_t taken : {1u, 0u}) {
    calls_.clear();
    args_.clear();
    answers_["AwardAchievement"] = taken;
    Call(addr::kModeForwardToScreen, {8});
    EXPECT_EQ(args_.front(), (std::pair{8u, 0xFFFFFFFFu}));
    if (taken) {
      EXPECT_THAT(calls_, ElementsAre("AwardAchievement", "SetProfileSavePending"));
      EXPECT_EQ(args_.back().first, 1u);
    } else {
      EXPECT_THAT(calls_, ElementsAre("AwardAchievement"));
    }
  }
}

// Captures the arguments of the string formatter in place of running it: destination, format and
// three values. The fake writes no text, so Text() is meaningful only where the guest builds the
// string without the formatter.
class FormatTest : public ModeFrameTest {
 protected:
  void SetUp() override {
    ModeFrameTest::SetUp();
    out_ = Alloc(32);
    FakeAt(core::addr::kStringFormat).Does([this](PPCContext& c, uint8_t*) {
      formats_.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7)});
    });
  }
  std::string Text() { return guest::GuestString(ctx, base(), out_).Get(); }
  uint32_t out_ = 0;
  std::vector<std::vector<uint32_t>> formats_;
};

// Time 6400 is 100 seconds: 640000 / 64 = 10000 hundredths, which is 1 minute, 40 seconds and 0.
// Minutes are not carried into hours. The large cases need an intermediate wider than 32 bits,
// since t * 100 overflows from 42949673 on, and 0x80000000 must be taken as unsigned.
TEST_F(FormatTest, TimeSplitsSixtyFourthsIntoMinutesSecondsHundredths) {
  const uint32_t format = Alloc(16);
  rex::Store32(base(), addr::kImageDataHeader + 4 * image_data::kTimeFormat, format);
  // Expected values from python3: c = t * 100 // 64; c // 6000, c // 100 % 60, c % 100.
  const std::vector<std::vector<uint32_t>> cases = {
      {1, 0, 0, 1},        {63, 0, 0, 98},          {64, 0, 1, 0},          {6400, 1, 40, 0},
      {383999, 99, 59, 98}, {0x7FFFFFFE, 559240, 31, 96}, {0x80000000, 559240, 32, 0}, {0xFFFFFFFE, 1118481, 3, 96}};
  for (const auto& c : cases) {
    formats_.clear();
    Call(addr::kFormatTimeMinSecHundredths, {out_, c[0]});
    ASSERT_EQ(formats_.size(), 1u);
    EXPECT_THAT(formats_[0], ElementsAre(out_, format, c[1], c[2], c[3])) << c[0];
  }
}

TEST_F(FormatTest, NoTimeGivesThePlaceholderOfEightCharacters) {
  const uint32_t text = Alloc(16);
  // The source is longer than the result, so the expected text shows that eight characters are
  // taken and not the whole string.
  LayString(text, "--:--.--XYZ");
  rex::Store32(base(), addr::kImageDataHeader + 4 * image_data::kTimePlaceholder, text);
  // Both values mean no time, while their neighbours 0xFFFFFFFE and 0x7FFFFFFE are formatted as
  // ordinary times in the test above.
  for (uint32_t time : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    Call(addr::kFormatTimeMinSecHundredths, {out_, time});
    EXPECT_EQ(Text(), "--:--.--");
    // Gives the string back before the next round has the guest build another one in the same
    // place.
    guest::GuestString(ctx, base(), out_).Release();
  }
  EXPECT_TRUE(formats_.empty());
}

// Indexes 0, 1 and 2 select B, A and E, and the number is passed one higher than given: 4 reaches
// the formatter as 5.
TEST_F(FormatTest, LetterNumberPicksBAEAndLeavesOtherIndexesEmpty) {
  const uint32_t format = Alloc(16);
  rex::Store32(base(), addr::kImageDataHeader + 4 * image_data::kLabelFormat, format);
  const char letters[3] = {'B', 'A', 'E'};
  for (uint32_t i = 0; i < 3; ++i) {
    formats_.clear();
    Call(addr::kFormatLetterNumber, {out_, i, 4});
    ASSERT_EQ(formats_.size(), 1u);
    EXPECT_EQ(formats_[0][0], out_);
    EXPECT_EQ(formats_[0][1], format);
    EXPECT_EQ(formats_[0][2], uint32_t(letters[i]));
    EXPECT_EQ(formats_[0][3], 5u);
  }
  for (uint32_t i : {3u, 0xFFFFFFFFu}) {
    formats_.clear();
    // Fills the destination with junk first, so an empty string afterwards shows that the guest
    // set it up itself. Index 0xFFFFFFFF checks that -1 is refused like 3.
    LayWords(out_, {1, 2, 3, 4, 5, 6, 7});
    Call(addr::kFormatLetterNumber, {out_, i, 4});
    EXPECT_TRUE(formats_.empty());
    EXPECT_EQ(Text(), "");
  }
}

}  // namespace
}  // namespace game::emu_hooks
