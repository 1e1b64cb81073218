// Machine frames against a small model of the ring written here: the counter pacing the ring, the
// wrap, emptying while the emulated program holds the ring, browses with single steps per frame,
// commits and returns to the present, the allowance, and what each restore puts back.

#include <array>
#include <random>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "rewind_test.h"

namespace game::bridges::testing {
namespace {

// The ring as the rules describe it; `stamp` is what each slot's capture of entity 0's first word
// held, `ram` the value of that word now.
struct Model {
  uint32_t position = 0, last = 0, count = 0, distance = 0;
  bool stepped = false, browsing = false, back = false, forward = false, advance = false;
  uint8_t allowance = 5;
  std::array<uint32_t, 120> stamp{};
  uint32_t ram = 0;

  void Empty() { position = last = count = distance = 0, stepped = false; }

  void Frame(uint32_t counter, bool race_phase, bool hold) {
    if (race_phase) {
      uint32_t working = distance;
      if (hold) Empty(), working = 0;
      if (browsing) {
        if (back) distance = working = working + 1;
        if (forward) distance = working - 1;
      } else if (counter % 10 == 0) {
        advance = true;
      }
      if (!hold && allowance != 0) {  // the hooks run while a rewind may run
        if (!browsing) {
          stamp[position] = ram;
        } else if (back || forward) {
          ram = stamp[(position + 120 - distance) % 120];
        }
      }
    }
    if (!browsing) {
      last = position;
      if (advance) {
        if (count + 1 < 120) ++count;
        position = position + 1 >= 120 ? 0 : position + 1;
      }
      advance = false;
    }
    back = forward = false;
  }
  void Begin() {
    browsing = true, back = forward = false;
    if (position != last) stepped = true, --count, position = (position + 119) % 120;
  }
  uint32_t RequestBack() {
    if (back || forward) return 1;
    if (!browsing || distance + 1 > count) return 0;
    return back = true;
  }
  uint32_t RequestForward() {
    if (back || forward) return 1;
    if (!browsing || distance == 0) return 0;
    return forward = true;
  }
  void End() {
    browsing = back = forward = false;
    if (distance == 0) {
      if (stepped) {
        if (count + 1 < 120) ++count;
        position = position + 1 >= 120 ? 0 : position + 1;
      }
      stepped = false;
      return;
    }
    position = last = (position - distance + 121) % 120;
    count = count - distance + 1;
    distance = 0, stepped = false;
    if (allowance >= 1 && allowance < 20) --allowance;
  }
};

class RewindFramesTest : public RewindTest {
 protected:
  void SetUp() override {
    RewindTest::SetUp();
    RingSetup(2, 3);
  }

  // Runs a frame on both sides; entity 0's first word carries the frame's stamp into the capture.
  void BothFrames(Model& model, uint32_t counter, uint32_t stamp, bool race_phase = true, bool hold = false) {
    if (!model.browsing) model.ram = stamp;
    Poke(Entity(0), model.ram, 4);
    Poke(emu::kPhase, race_phase ? 22 : 20, 1);
    Poke(emu::kRewindHold, hold ? 1 : 0, 4);
    model.Frame(counter, race_phase, hold);
    Frame(counter);
  }

  void ExpectSame(const Model& m) {
    EXPECT_EQ(RingWord(rewind_ring::kPosition), m.position);
    EXPECT_EQ(RingWord(rewind_ring::kLastPosition), m.last);
    EXPECT_EQ(RingWord(rewind_ring::kCount), m.count);
    EXPECT_EQ(RingWord(rewind_ring::kDistance), m.distance);
    EXPECT_EQ(rex::Load8(base(), addr::kRewindRing + rewind_ring::kSteppedBack), m.stepped ? 1 : 0);
    EXPECT_EQ(StateByte(rewind_state::kBrowsing), m.browsing ? 1 : 0);
    EXPECT_EQ(StateByte(rewind_state::kStepBack), m.back ? 1 : 0);
    EXPECT_EQ(StateByte(rewind_state::kStepForward), m.forward ? 1 : 0);
    EXPECT_EQ(StateByte(rewind_state::kAllowance), m.allowance);
    EXPECT_EQ(Peek(Entity(0), 4), m.ram);
  }
};

TEST_F(RewindFramesTest, CounterCompletesASlotEveryTenthFrameAndTheCountStopsAt119) {
  Model model;
  for (uint32_t frame = 0; frame < 1250; ++frame) {
    BothFrames(model, 1000 + frame, frame);
    if (frame == 1189) {
      EXPECT_EQ(RingWord(rewind_ring::kPosition), 119u);
      EXPECT_EQ(RingWord(rewind_ring::kCount), 119u);
    }
    if (frame == 1199) {
      EXPECT_EQ(RingWord(rewind_ring::kPosition), 0u) << "wrapped";
      EXPECT_EQ(RingWord(rewind_ring::kCount), 119u);
    }
  }
  ExpectSame(model);
  EXPECT_EQ(RingWord(rewind_ring::kPosition), 5u);
}

TEST_F(RewindFramesTest, BrowseBegunRightAfterTheWrapRestoresTheNewestCaptureNotOneATurnOld) {
  Model model;
  uint32_t frame = 0;
  for (; frame < 1200; ++frame) BothFrames(model, frame + 1, frame);  // the ring wraps at the last frame
  ASSERT_EQ(RingWord(rewind_ring::kPosition), 0u);
  ASSERT_EQ(RingWord(rewind_ring::kLastPosition), 119u);
  model.Begin();
  Call(addr::kRewindBrowseBegin);
  ExpectSame(model);
  EXPECT_EQ(RingWord(rewind_ring::kPosition), 119u);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 118u);
  // One step back and one forward again: the present comes back, the frame captured last.
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), model.RequestBack());
  BothFrames(model, frame + 1, frame), ++frame;
  EXPECT_EQ(Run(addr::kRewindRequestStepForward), model.RequestForward());
  BothFrames(model, frame + 1, frame), ++frame;
  ExpectSame(model);
  EXPECT_EQ(Peek(Entity(0), 4), 1199u);
}

TEST_F(RewindFramesTest, HoldEmptiesTheRingEveryFrameEvenWhileBrowsing) {
  Model model;
  uint32_t frame = 0;
  for (; frame < 100; ++frame) BothFrames(model, frame, frame);
  EXPECT_EQ(model.count, 10u);
  BothFrames(model, frame + 1, frame, true, true), ++frame;  // a counter that asks for no advance
  ExpectSame(model);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 0u);
  for (; frame < 150; ++frame) BothFrames(model, frame, frame);
  model.Begin();
  Call(addr::kRewindBrowseBegin);
  EXPECT_EQ(Run(addr::kRewindRequestStepBack), model.RequestBack());
  BothFrames(model, frame, frame, true, true), ++frame;
  ExpectSame(model);
}

TEST_F(RewindFramesTest, AllowanceOfZeroStopsCapturesButNotTheAdvance) {
  Model model;
  model.allowance = 0;
  SetStateByte(rewind_state::kAllowance, 0);
  for (uint32_t frame = 0; frame < 35; ++frame) BothFrames(model, frame, frame + 100);
  ExpectSame(model);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 4u);
  const uint32_t globals = RingWord(rewind_ring::kGlobalsBuffer);
  for (uint32_t s = 0; s < 120; ++s) EXPECT_EQ(rex::Load32(base(), globals + 20 * s), 0xCDCDCDCDu) << "slot " << s;
}

TEST_F(RewindFramesTest, FrameEndAdvancesOutsideTheRacePhaseToo) {
  SetStateByte(rewind_state::kAdvance, 1);
  Poke(emu::kPhase, 20, 1);
  Call(addr::kRewindFrameBegin);
  Call(addr::kRewindFrameEnd);
  EXPECT_EQ(RingWord(rewind_ring::kPosition), 1u);
  EXPECT_EQ(RingWord(rewind_ring::kCount), 1u);
  EXPECT_EQ(StateByte(rewind_state::kAdvance), 0);
}

TEST_F(RewindFramesTest, RandomBrowsingMatchesTheModel) {
  LayWords(addr::kRewindEntityCounts, {3, 3, 3});
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(seed);
    Call(addr::kRewindReleaseBuffers);
    Call(addr::kRewindPrepare);  // 3 entities, 10 objects, the profile's 5 rewinds, an empty ring
    Model model;
    model.stamp.fill(0xCDCDCDCD);  // what the heap leaves in a new buffer
    model.ram = Peek(Entity(0), 4);
    std::mt19937 rng(seed);
    uint32_t counter = rng() % 1000;
    for (uint32_t frame = 0; frame < 3000; ++frame) {
      // Between frames, as the pause controller and a hook might.
      const uint32_t roll = rng() % 100;
      if (roll < 3 && !model.browsing) {
        model.Begin();
        Call(addr::kRewindBrowseBegin);
      } else if (roll < 25 && model.browsing) {
        EXPECT_EQ(Run(addr::kRewindRequestStepBack), model.RequestBack());
      } else if (roll < 40 && model.browsing) {
        EXPECT_EQ(Run(addr::kRewindRequestStepForward), model.RequestForward());
      } else if (roll < 44 && model.browsing) {
        model.End();
        Call(addr::kRewindBrowseEnd);
      } else if (roll == 44) {
        model.Empty(), model.back = model.forward = false;
        Call(addr::kRewindRingClear);
      }
      ExpectSame(model);
      const bool race = rng() % 50 != 0, hold = rng() % 200 == 0;
      BothFrames(model, counter, frame, race, hold);
      counter += rng() % 8 == 0 ? 2 : 1;
      ExpectSame(model);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace game::bridges::testing
