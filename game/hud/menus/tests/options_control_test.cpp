// The control configuration menu through the real input step: button codes to row values, the
// bindings wrapping, the vibration switch with its pulse, the restore question (bindings only), and
// the end writing the codes and saving or deferring a change.
#include <cstring>

#include "game/text_draw/addresses.h"
#include "options_edit_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM3 = addr::kOptionsMenuSet + options_set::kControlConfigMenu;
// Eleven codes; 0x0040 stands twice.
constexpr uint16_t kCodes[11] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0040, 0x0080, 0x0040, 0x0010,
                                 0x0020};
// Looked up in kCodes, these stand at 9, 0, 10, 5, 4 and 3. The restore test starts from 0, 1, 2,
// 3, 4 and 10, so every row but row 4 shows that the preset arrived.
constexpr uint16_t kPreset0[6] = {0x0010, 0x1000, 0x0020, 0x0200, 0x0100, 0x8000};

// Feeds the menu a 48-byte control block in guest memory and catches what it hands back. Start
// fills the block and opens the menu, Step runs one update frame, and the end hands a block to the
// apply fake, which keeps a host copy in applied_. The result dialog is faked as well, so answer_
// decides how a question ends.
class ControlConfigTest : public OptionsEditTest {
 protected:
  void SetUp() override {
    OptionsEditTest::SetUp();
    // Byte 4 holds vibration and bytes 36 to 47 the six 16-bit button codes, which end exactly at
    // 48.
    block_ = Alloc(48);
    codes_ = Alloc(16);
    for (uint32_t i = 0; i < 11; ++i) rex::Store16(base(), addr::kButtonCodes + 2 * i, kCodes[i]);
    FakeAt(sh::kOptionsControlBlockForPlayer).Does([this](PPCContext& c, uint8_t*) { c.r3 = block_; });
    // The bytes are copied at the call, so later writes to guest memory can't alter what a test
    // compares. The returned changed_ tells the menu whether the block differed, and the end saves
    // only when it did.
    FakeAt(sh::kOptionsApplyControlBlock).Does([this](PPCContext& c, uint8_t* b) {
      applied_.assign(rex::HostPtr(b, uint32_t(c.r4)), rex::HostPtr(b, uint32_t(c.r4)) + 48);
      c.r3 = changed_;
    });
    FakeAt(in::kControlPresetLoad).Does([](PPCContext& c, uint8_t* b) {
      ASSERT_EQ(c.r4, 0u);
      for (uint32_t i = 0; i < 6; ++i) rex::Store16(b, uint32_t(c.r3) + 2 * i, kPreset0[i]);
    });
    // f1 is folded to 1 when it is exactly 1.0 and to 0 otherwise, so the float argument fits in
    // the same list of integers.
    FakeAt(in::kPlayerVibrationStart).Does([this](PPCContext& c, uint8_t*) {
      pulses_.push_back({in::kPlayerVibrationStart,
                         {uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7),
                          uint32_t(c.r8), uint32_t(c.f1 == 1.0)}});
    });
    FakeAt(sh::kResultTaskInit);
    FakeAt(sh::kResultTaskAskChoice);
    FakeAt(sh::kResultTaskGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(answer_); });
    FakeAt(tl::kRegistryAddChild).Does([this](PPCContext& c, uint8_t*) { added_.push_back({uint32_t(c.r3), uint32_t(c.r4)}); });
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x10000 + uint32_t(c.r3); });
    Call(addr::kControlConfigMenuConstruct, {kM3});
    SetWord(kM3, options_set::kControlConfigPlayerMode, 1);
  }
  // A code that isn't in kCodes opens as index 0. A failed check here leaves only this helper, and
  // the test goes on.
  void Start(const std::vector<uint16_t>& codes, uint8_t vibration) {
    for (uint32_t i = 0; i < 6; ++i) rex::Store16(base(), block_ + 36 + 2 * i, codes[i]);
    rex::Store8(base(), block_ + 4, vibration);
    Call(addr::kControlConfigMenuStart, {kM3});
    ASSERT_EQ(Result(), 1u);
  }
  void Step(int32_t vertical, int32_t horizontal) { Frame(addr::kControlConfigMenuUpdate, kM3, vertical, horizontal); }
  std::vector<int32_t> Bindings() {
    std::vector<int32_t> v;
    for (uint32_t r = 0; r < 6; ++r) v.push_back(Word(kM3, options_set::kControlConfigBindings + 4 * r));
    return v;
  }

  uint32_t block_ = 0, codes_ = 0, changed_ = 1;
  // -1 means the question is still open, 0 confirms the restore and 1 declines it.
  int32_t answer_ = -1;
  std::vector<uint8_t> applied_;
  std::vector<Op> pulses_;
  std::vector<std::pair<uint32_t, uint32_t>> added_;
};

TEST_F(ControlConfigTest, ButtonCodesToIndicesTakesTheFirstPositionAndZeroForAbsentCodes) {
  struct Case {
    std::vector<uint16_t> codes;
    std::vector<int32_t> indices;
  };
  const Case cases[] = {
      {{0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0020}, {0, 1, 2, 3, 4, 10}},
      {{0x0040, 0x0080, 0x0010, 0x0040, 0x0200, 0x0100}, {6, 7, 9, 6, 5, 4}},  // 0x0040 stands at 6 and 8
      {{0x0001, 0xFFFF, 0x0000, 0x0020, 0x0002, 0x4000}, {0, 0, 0, 10, 0, 2}},  // absent codes
  };
  const uint32_t out = Alloc(24);
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 6; ++i) rex::Store16(base(), codes_ + 2 * i, c.codes[i]);
    // A filler that is no valid index, so an entry left unwritten can't pass for the 0 that an
    // absent code gives.
    for (uint32_t i = 0; i < 6; ++i) rex::Store32(base(), out + 4 * i, 0xEEEEEEEE);
    Call(addr::kButtonCodesToIndices, {out, codes_});
    std::vector<int32_t> got;
    for (uint32_t i = 0; i < 6; ++i) got.push_back(int32_t(rex::Load32(base(), out + 4 * i)));
    EXPECT_EQ(got, c.indices);
  }
}

TEST_F(ControlConfigTest, OpensOnVibrationBindingsWrapAndSwitchingOnPulsesOnce) {
  Start({0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0020}, 0);
  EXPECT_EQ(kinds_, std::vector<int32_t>{25});
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorA), 6);
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorB), 0);
  EXPECT_EQ(rex::Load8(base(), kM3 + shell::ui_menu::kLayerAAnimated), 0);
  // Vibration doesn't wrap, so at 0 only a step right is open and at 1 only a step left; a binding
  // row has both open.
  EXPECT_EQ(std::pair(left_, right_), std::pair(0, 1));
  Step(0, 1);  // on: one forced pulse
  EXPECT_EQ(Word(kM3, options_set::kControlConfigVibration), 1);
  EXPECT_EQ(pulses_, (std::vector<Op>{{in::kPlayerVibrationStart, {1, 1, 10, 0, 0xFFFFFFFF, 1, 1}}}));
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 0));
  Step(0, 1);  // already at 1: refused by the input step
  Step(0, -1);  // off: no pulse
  EXPECT_EQ(Word(kM3, options_set::kControlConfigVibration), 0);
  EXPECT_EQ(pulses_.size(), 1u);
  // Row 0 (wrapping from 6): index 0 steps left to 10 and right back to 0.
  Step(1, 0);
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(Word(kM3, shell::ui_menu::kLastB), 10);
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 1));
  Step(0, -1);
  EXPECT_EQ(Bindings()[0], 10);
  Step(0, 1);
  EXPECT_EQ(Bindings()[0], 0);
  Step(1, 0);
  Step(0, 1);
  // Row 1 goes from 1 to 2 although row 2 already holds 2: duplicates are allowed, and the other
  // row isn't swapped.
  EXPECT_EQ(Bindings(), (std::vector<int32_t>{0, 2, 2, 3, 4, 10}));
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCaptionB), 30);
}

TEST_F(ControlConfigTest, RestoreResetsTheBindingsOnlyAndTheEndWritesTheCodes) {
  Start({0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0020}, 1);
  Step(1, 0);
  Step(1, 0);  // row 1
  press_mask1_ = true;
  // One frame with the press opens the question. The press is released before the next frame so
  // that it isn't read again while the answer is handled.
  Step(0, 0);
  press_mask1_ = false;
  EXPECT_EQ(added_, (std::vector<std::pair<uint32_t, uint32_t>>{{kM3 + options_set::kControlConfigDialog,
                                                                 addr::kControlConfigDialogName}}));
  EXPECT_EQ(Word(kM3 + options_set::kControlConfigDialog, shell::result_task::kMessageText), 0x10000 + 720);
  EXPECT_EQ(Word(kM3 + options_set::kControlConfigDialog, shell::result_task::kPlayerMode), 1);
  Step(1, 0);  // still asking
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorA), 1);
  answer_ = 1;  // no: the same frame reads the input
  Step(1, 0);
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorA), 2);
  EXPECT_EQ(Bindings(), (std::vector<int32_t>{0, 1, 2, 3, 4, 10}));
  press_mask1_ = true;
  Step(0, 0);
  press_mask1_ = false;
  answer_ = 0;
  Step(0, 0);
  EXPECT_EQ(Bindings(), (std::vector<int32_t>{9, 0, 10, 5, 4, 3}));
  EXPECT_EQ(Word(kM3, shell::ui_menu::kCursorB), 10);  // the cursor row's binding
  EXPECT_EQ(Word(kM3, options_set::kControlConfigVibration), 1);

  // This byte is neither vibration nor a code. Finding it in applied_[0] shows that the end starts
  // from the player's current block and keeps what the menu doesn't edit.
  rex::Store8(base(), block_ + 0, 0x5A);
  Call(addr::kControlConfigMenuEnd, {kM3});
  ASSERT_EQ(applied_.size(), 48u);
  std::vector<uint16_t> codes;
  for (uint32_t i = 0; i < 6; ++i) codes.push_back(uint16_t(applied_[36 + 2 * i] << 8 | applied_[37 + 2 * i]));
  EXPECT_EQ(codes, (std::vector<uint16_t>(kPreset0, kPreset0 + 6)));
  EXPECT_EQ(applied_[4], 1);
  EXPECT_EQ(applied_[0], 0x5A);
  EXPECT_EQ(saves_, (std::vector<Op>{{sh::kOptionsSave, {1, kPad}}}));
  // Unchanged: written, not saved; from the in-game menu a change is deferred.
  changed_ = 0;
  // saves_ isn't cleared between these calls, so the last check, with one save and one pending
  // mark, also proves that this unchanged end added nothing.
  Call(addr::kControlConfigMenuEnd, {kM3});
  changed_ = 1;
  SetContext(1);
  Call(addr::kControlConfigMenuEnd, {kM3});
  EXPECT_EQ(saves_, (std::vector<Op>{{sh::kOptionsSave, {1, kPad}}, {screens::addr::kSetProfileSavePending, {1}}}));
}

}  // namespace
}  // namespace game::hud
