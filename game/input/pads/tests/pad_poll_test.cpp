// The pad block's start-up and the poll of one port on scripted controllers.

#include <map>

#include "game/assets/addresses.h"
#include "guest/startup.h"
#include "pads_test.h"

namespace game::input::testing {
namespace {

// Button bits as the controller reports them. The pad record uses its own bits: the checks below
// expect 0x4000 for D-pad down, 0x0001 for Y and 0x4 for A.
constexpr uint16_t kDpadDown = 0x0002, kY = 0x8000, kA = 0x1000;

class PadPollTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    ScriptControllers();
    ports[0].connected = true;
  }
  // Changes what the port reports, with a new packet number.
  void Report(uint16_t buttons, uint32_t port = 0) {
    ports[port].buttons = buttons;
    // Without a new packet number the poll ignores the changed buttons, as
    // ASamePacketNumberLeavesTheStateAlone shows.
    ++ports[port].packet;
  }
};

TEST_F(PadPollTest, InitialiserBuildsTheBlockAndRegistersItsThunk) {
  // Filled with a nonzero pattern, so a field that reads 0 afterwards was written by the
  // initialiser and not just left alone.
  rex::FillGuest(base(), kBlock, 0xEE, pad_block::kSize);
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  Call(addr::kPadBlockInitialiser);
  ASSERT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(at_exit.calls()[0].r3, addr::kPadBlockExitThunk);
  // The bits that may repeat. A's 0x4 is not among them, so holding A never shows in the repeat
  // word.
  EXPECT_EQ(rex::Load32(base(), kBlock + pad_block::kRepeatMask), 0x000FF0C9u);
  EXPECT_EQ(rex::Load8(base(), kBlock + pad_block::kRepeatDelay), 24);
  EXPECT_EQ(rex::Load8(base(), kBlock + pad_block::kRepeatInterval), 3);
  for (uint32_t port = 0; port < kPortCount; ++port) {
    EXPECT_EQ(Pad(port, pad_record::kHeld), 0u);
    EXPECT_EQ(rex::LoadF32(base(), PadField(port, pad_record::kDeadZone)), 0.25f);
    EXPECT_EQ(rex::LoadF32(base(), PadField(port, pad_record::kMotors + pad_record::kMotorLevel)), 0.0f);
    EXPECT_EQ(rex::LoadF32(base(), WheelField(port, wheel_record::kRange)), kRangeAtReset);
    EXPECT_EQ(rex::Load32(base(), WheelField(port, wheel_record::kCurrentSet)), 7u);
    EXPECT_EQ(rex::Load32(base(), WheelField(port, wheel_record::kEventA)), 0u);
    EXPECT_EQ(rex::LoadF32(base(), WheelField(port, wheel_record::kLevel)), 1.0f);
  }
  auto& empty = FakeAt(assets::addr::kEmptyDebugMessage);
  // The thunk is called directly, since the faked registration only records its address.
  Call(addr::kPadBlockExitThunk);
  ASSERT_EQ(empty.count(), 1u);
  EXPECT_EQ(empty.calls()[0].r3, kBlock) << "the empty function is given the block, as the census records it";
}

// The press itself counts at poll 0; the next repeat comes after the delay and one interval, 24 +
// 3 = 27, then every 3 polls. Pressing Y at 28 reports Y alone and restarts the wait for both
// buttons, so 30 is silent and 28 + 27 = 55 reports 0x4001.
TEST_F(PadPollTest, RepeatWordFollowsDelayAndInterval) {
  // D-pad down held from poll 0, Y pressed as well at poll 28: repeat words of the polls that have one.
  const std::map<int, uint32_t> expected = {{0, 0x4000}, {27, 0x4000}, {28, 0x0001}, {30, 0}, {31, 0},
                                            {55, 0x4001}, {58, 0x4001}};
  for (int poll = 0; poll <= 58; ++poll) {
    if (poll == 0) Report(kDpadDown | kA);
    if (poll == 28) Report(kDpadDown | kA | kY);
    Poll();
    const auto it = expected.find(poll);
    EXPECT_EQ(Pad(0, pad_record::kRepeat), it == expected.end() ? 0u : it->second) << "poll " << poll;
  }
  // Without Y: polls 0, 27, 30, 33.
  Report(0);
  // One poll with nothing held makes the D-pad a fresh press when the second run starts.
  Poll();
  std::vector<int> repeating;
  for (int poll = 0; poll <= 34; ++poll) {
    if (poll == 0) Report(kDpadDown);
    Poll();
    if (Pad(0, pad_record::kRepeat) != 0) repeating.push_back(poll);
  }
  EXPECT_EQ(repeating, (std::vector<int>{0, 27, 30, 33}));
}

TEST_F(PadPollTest, RepeatIntervalOfZeroNeverRepeats) {
  rex::Store8(base(), kBlock + pad_block::kRepeatInterval, 0);
  Report(kDpadDown);
  int repeats = 0;
  for (int poll = 0; poll < 70000; ++poll) {  // past the counter's wrap
    Poll();
    // Adds 1 for each poll with a nonzero repeat word; the single one expected is the press
    // itself.
    repeats += Pad(0, pad_record::kRepeat) != 0;
  }
  EXPECT_EQ(repeats, 1);
}

TEST_F(PadPollTest, ASamePacketNumberLeavesTheStateAlone) {
  Report(kA);
  Poll();
  ports[0].buttons = kY;  // same packet number
  // The stick moves as well, to show that the whole state is skipped and not only the buttons.
  ports[0].left_x = 30000;
  Poll();
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x4u);
  // The press lasts one poll even when the packet is unchanged: A stays held but is no longer
  // newly pressed.
  EXPECT_EQ(Pad(0, pad_record::kPressed), 0u);
  EXPECT_EQ(Pad(0, pad_record::kLeftX), 0u);
}

TEST_F(PadPollTest, SystemOverlaySilencesPadsAndMotors) {
  Report(kA);
  Poll();
  rex::StoreF32(base(), PadField(0, pad_record::kMotors + pad_record::kMotorLevel), 1.0f);
  // Either overlay word is enough on its own, and any nonzero value counts, not just 1.
  for (auto [a, b] : {std::pair<uint32_t, uint32_t>{9, 0}, {0, 1}}) {
    SetOverlay(a, b);
    sent[0].clear();
    Poll();
    EXPECT_EQ(Pad(0, pad_record::kHeld), 0u);
    EXPECT_EQ(Pad(0, pad_record::kReleased), 0x4u);
    // Zeroing the stored packet number is what lets the unchanged report be taken up again once
    // the overlay closes.
    EXPECT_EQ(Pad(0, pad_record::kPacketNumber), 0u);
    // The motors are stopped with one explicit zero command, and the stored level is cleared so
    // they do not resume afterwards.
    EXPECT_EQ(sent[0], (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
    EXPECT_EQ(rex::LoadF32(base(), PadField(0, pad_record::kMotors + pad_record::kMotorLevel)), 0.0f);
    // Closing it applies the state at once, though its packet number did not change.
    SetOverlay(0, 0);
    Poll();
    EXPECT_EQ(Pad(0, pad_record::kPressed), 0x4u);
    // Turns the motor on again for the second overlay word, since the first round cleared its
    // level.
    rex::StoreF32(base(), PadField(0, pad_record::kMotors + pad_record::kMotorLevel), 1.0f);
  }
}

TEST_F(PadPollTest, UnpluggingReleasesEveryHeldBitAndForgetsTheWheel) {
  ports[0].subtype = guest::input::capabilities::kSubTypeWheel;
  // Set before Report, so the stick and the buttons arrive under one new packet number.
  ports[0].left_y = -20000;
  Report(kA | kY);
  Poll();
  EXPECT_EQ(Pad(0, pad_record::kWheel), 1u);
  EXPECT_EQ(rex::Load8(base(), PadField(0, pad_record::kHasMotors)), 1);
  // A gives 0x4, Y gives 0x1 and the left stick pushed down gives 0x40000, which add up to
  // 0x40005.
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x40005u);
  ports[0].connected = false;
  sent[0].clear();
  Poll();
  EXPECT_EQ(Pad(0, pad_record::kReleased), 0x40005u);
  EXPECT_EQ(Pad(0, pad_record::kWheel), 0u);
  EXPECT_EQ(rex::Load8(base(), PadField(0, pad_record::kConnected)), 0);
  EXPECT_EQ(rex::Load8(base(), PadField(0, pad_record::kHasMotors)), 0);
  // No stop command is expected, as there is no controller left to take it.
  EXPECT_TRUE(sent[0].empty());
}

TEST_F(PadPollTest, MotorRunsForItsPollsThenStops) {
  // The motor values are written after this poll, because the capabilities are read when the pad
  // connects.
  Poll();  // connects; the motors exist
  const uint32_t motor = PadField(0, pad_record::kMotors);
  rex::StoreF32(base(), motor + pad_record::kMotorLevel, 0.5f);
  rex::Store32(base(), motor + pad_record::kMotorPollsLeft, 10);
  rex::Store32(base(), motor + pad_record::kMotorPriority, 3);
  rex::StoreF32(base(), motor + pad_record::kMotorSize + pad_record::kMotorLevel, 0.25f);  // no countdown: runs on
  sent[0].clear();
  for (int poll = 0; poll < 12; ++poll) Poll();
  // Speeds are the level times 65535, cut to a whole number: 0.5 gives 32767 and 0.25 gives 16383.
  // The countdown of 10 covers ten of the twelve polls, and the last two send 0 for the first
  // motor only.
  std::vector<std::pair<uint16_t, uint16_t>> expected(10, {32767, 16383});
  expected.insert(expected.end(), 2, {0, 16383});
  EXPECT_EQ(sent[0], expected);
  // The priority goes back to 0 when the countdown ends.
  EXPECT_EQ(rex::Load32(base(), motor + pad_record::kMotorPriority), 0u);
}

TEST_F(PadPollTest, PadWithoutMotorsSendsZeroSpeeds) {
  // A motor speed of 0 in the capabilities marks the pad as having no motors. A command is still
  // sent, but the level of 1 does not reach it.
  ports[0].motor_speed = 0;
  Poll();
  rex::StoreF32(base(), PadField(0, pad_record::kMotors + pad_record::kMotorLevel), 1.0f);
  sent[0].clear();
  Poll();
  EXPECT_EQ(sent[0], (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
}

TEST_F(PadPollTest, AFailedCapabilityReadKeepsTheFieldsAndTheMotors) {
  ports[0].capabilities_fail = true;
  ports[0].subtype = guest::input::capabilities::kSubTypeWheel;
  // Set by hand before connecting, so the nonzero speed below shows that the failed read left this
  // field as it was.
  rex::Store8(base(), PadField(0, pad_record::kHasMotors), 1);
  rex::StoreF32(base(), PadField(0, pad_record::kMotors + pad_record::kMotorLevel), 0.5f);
  Report(kA);
  Poll();
  EXPECT_EQ(rex::Load8(base(), PadField(0, pad_record::kConnected)), 1);
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x4u);
  // The controller is scripted as a wheel, but with the capabilities unread the field keeps its 0.
  EXPECT_EQ(Pad(0, pad_record::kWheel), 0u);
  EXPECT_EQ(sent[0], (std::vector<std::pair<uint16_t, uint16_t>>{{32767, 0}}));
}

TEST_F(PadPollTest, PollAllHandsEachWheelToItsPollAndForceFeedback) {
  // Four cases in one poll: port 0 is a wheel that reads, port 1 a wheel whose read fails, port 2
  // a plain pad and port 3 is unplugged.
  ports[1].connected = ports[2].connected = true;
  ports[0].subtype = ports[1].subtype = guest::input::capabilities::kSubTypeWheel;
  auto& wheel_poll = FakeAt(addr::kWheelPoll).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r4 == 0 ? 1 : 0; });
  auto& force = FakeAt(addr::kForceFeedbackUpdate);
  auto& reset = FakeAt(addr::kWheelRecordReset);
  Call(addr::kPadPollAll, {kBlock});
  EXPECT_EQ(Result(), 1u);
  using Args = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(wheel_poll.Args(), (Args{{kDevices, 0}, {kDevices, 1}}));
  // Force feedback runs only after a wheel poll that returned 1; the other three ports, for their
  // different reasons, have their wheel records reset.
  EXPECT_EQ(force.Args(), (Args{{kDevices, 0}}));
  EXPECT_EQ(reset.Args(), (Args{{kDevices, 1}, {kDevices, 2}, {kDevices, 3}}));
}

}  // namespace
}  // namespace game::input::testing
