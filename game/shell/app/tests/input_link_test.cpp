// The input command link on the real registry over scripted frames, with a fake answering party
// that reads the command from the override bits and answers through the action sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::shell {
namespace {

class InputLinkTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    state0_ = Alloc(16);
    state1_ = Alloc(16);
    FakeAt(input::addr::kInputStateGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = c.r3 == 0 ? state0_ : state1_; });
    FakeAt(input::addr::kInputOverrideSet).Does([this](PPCContext& c, uint8_t*) {
      ASSERT_EQ(uint32_t(c.r3), state0_);
      const uint32_t bit = uint32_t(c.r4) - 8;
      ASSERT_LT(bit, 8u);
      // Override bit 8 + i is set when bit i of the command is 0.
      if (c.r5 & 1) written_ &= uint8_t(~(1u << bit));
      else written_ |= uint8_t(1u << bit);
    });
    FakeAt(input::addr::kInputActionDown).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t player = uint32_t(c.r3) == state0_ ? 0 : 1, action = uint32_t(c.r4);
      const uint32_t bit = 2 * (action - 7) + player;
      c.r3 = ((party_answer_ >> bit) & 1) == 0;  // an action set clears that bit of the answer
    });
    FakeAt(top_level::addr::kFrameClockCounter).Does([this](PPCContext& c, uint8_t*) { c.r3 = frame_; });
    Call(addr::kInputLinkInitialiser);
    Call(addr::kInputLinkStart);
    Update();  // the registry runs the start step
  }

  uint32_t Send(uint8_t command) {
    Call(addr::kInputLinkSend, {command});
    return uint32_t(Result());
  }
  bool Pending(uint32_t key) {
    Call(addr::kInputLinkPending, {key});
    return Result() != 0;
  }
  uint32_t Reply(uint32_t key) {
    Call(addr::kInputLinkReply, {key});
    return uint32_t(Result());
  }
  // One frame: the party answers by its script, then the registry's update runs.
  void Step() {
    ++frame_;
    if (party_) party_answer_ = party_(written_);
    Update();
  }

  uint32_t state0_ = 0, state1_ = 0, frame_ = 100;
  uint8_t written_ = 0xFF;       // the command as the override bits say
  uint8_t party_answer_ = 0xFF;  // what the action sets say
  std::function<uint8_t(uint8_t)> party_;
};

uint8_t Echo(uint8_t written) { return written; }

TEST_F(InputLinkTest, EchoedCommandsAreAnsweredOnePerFrame) {
  party_ = Echo;
  const uint32_t a = Send(0x10), b = Send(0x22);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1u);
  Step();  // 0x10 goes out
  EXPECT_EQ(written_, 0x10);
  EXPECT_TRUE(Pending(a));
  Step();  // its echo is collected, then 0x22 goes out
  EXPECT_FALSE(Pending(a));
  EXPECT_EQ(Reply(a), 0x10u);
  EXPECT_TRUE(Pending(b));
  EXPECT_EQ(written_, 0x22);
  Step();
  EXPECT_EQ(Reply(b), 0x22u);
}

TEST_F(InputLinkTest, WrongEchoesAndLeftoversWaitUntilTheTimeout) {
  struct Case {
    const char* name;
    uint8_t command;
    std::function<uint8_t(uint8_t)> party;
    uint32_t frames;  // updates after the send until answered
    uint8_t answer;
  };
  const Case cases[] = {
      {"silence", 0x33, [](uint8_t) { return uint8_t(0xFF); }, 5, 0xFF},
      {"wrong echo", 0x10, [](uint8_t) { return uint8_t(0x11); }, 5, 0xFF},
      {"query takes any answer", 0x83, [](uint8_t) { return uint8_t(0x05); }, 1, 0x05},
      {"query with no answer", 0x80, [](uint8_t) { return uint8_t(0xFF); }, 5, 0xFF},
      {"leftover of the last exchange", 0x81, [](uint8_t) { return uint8_t(0x44); }, 5, 0xFF},
  };
  // The last exchange: 0x44 echoed.
  party_ = Echo;
  Send(0x44);
  Step();
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    party_ = nullptr;
    party_answer_ = 0xFF;
    const uint32_t key = Send(c.command);
    const uint32_t next = Send(0x44 ^ 0x01);  // queued behind; goes out the update its forerunner is answered
    Step();
    EXPECT_EQ(written_, c.command);
    party_ = c.party;
    for (uint32_t f = 1; f < c.frames; ++f) {
      Step();
      EXPECT_TRUE(Pending(key)) << f;
    }
    Step();
    EXPECT_FALSE(Pending(key));
    EXPECT_EQ(Reply(key), c.answer);
    EXPECT_EQ(written_, 0x45);
    party_ = Echo;
    Step();
    EXPECT_EQ(Reply(next), 0x45u);
    Send(0x44);  // the last exchange is 0x44 again for the next case
    Step();
    Step();
  }
}

TEST_F(InputLinkTest, AFullQueueDropsTheOldest) {
  std::vector<uint32_t> keys;
  for (uint8_t c = 0; c < 11; ++c) keys.push_back(Send(c));
  EXPECT_FALSE(Pending(keys[0]));
  EXPECT_EQ(Reply(keys[0]), 0u);
  EXPECT_TRUE(Pending(keys[1]));
  EXPECT_TRUE(Pending(keys[10]));
}

TEST_F(InputLinkTest, EndingSendsTheClosingPairAndFinishesTheFrameAfterItsAnswer) {
  party_ = Echo;
  const uint32_t dropped = Send(0x55);
  Send(0x56);
  Call(addr::kInputLinkEnd);
  std::vector<uint8_t> sent;
  uint32_t finished = 0;
  for (int f = 0; f < 12 && !Listed().empty(); ++f) {
    const uint8_t before = written_;
    Step();
    if (written_ != before) sent.push_back(written_);
    if (!finished && Word(addr::kInputLink, top_level::registry_object::kNextLifeState) == top_level::kLifeFinished) {
      finished = frame_;
    }
  }
  EXPECT_TRUE(Listed().empty());
  // Frame 101: the end step sends 0x55 and drops the queue; 102 queues the pair; 103 sends 0x0A;
  // 104 collects it and sends 0x10; 105 collects that; 106 the end step answers true, and the
  // registry takes the object as finished.
  EXPECT_EQ(sent, (std::vector<uint8_t>{0x55, 0x0A, 0x10}));
  EXPECT_FALSE(Pending(dropped));
  EXPECT_EQ(finished, 106u);
}

}  // namespace
}  // namespace game::shell
