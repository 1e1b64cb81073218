// The range settings menu through the real input step: the block's floats converted with the laid
// scales (a damaged float kept within the row's bounds) and written back in single precision, the
// pairs' bounds, the restore question answered yes, otherwise or not yet, and the display object
// living from start to end.
#include <cmath>
#include <cstring>
#include <limits>

#include "game/assets/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "options_edit_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM5 = addr::kOptionsMenuSet + options_set::kRangeSettingsMenu;
constexpr int32_t kLargest[8] = {10, 1, 16, 20, 16, 20, 16, 20};
constexpr float kIn0 = 2.5f, kIn = 0.7f, kOut0 = 0.4f, kOut = 1.0f / 0.7f;
constexpr uint32_t kObjectId = 0x4321;

// The single-precision product: the double product of two floats is exact, so rounding it once
// to float gives the correctly rounded single product without using the float multiply.
float SingleProduct(float a, float b) { return float(double(a) * double(b)); }

class RangeSettingsTest : public OptionsEditTest {
 protected:
  void SetUp() override {
    OptionsEditTest::SetUp();
    block_ = Alloc(48);
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), addr::kRangeSettingsLargestValues + 4 * i, kLargest[i]);
    for (auto [at, v] : {std::pair{addr::kRangeScaleIn0, kIn0}, {addr::kRangeScaleIn, kIn},
                         {addr::kRangeScaleOut0, kOut0}, {addr::kRangeScaleOut, kOut}}) {
      rex::StoreF32(base(), at, v);
    }
    FakeAt(sh::kOptionsControlBlockForPlayer).Does([this](PPCContext& c, uint8_t*) { c.r3 = block_; });
    FakeAt(sh::kOptionsApplyControlBlock).Does([this](PPCContext& c, uint8_t* b) {
      applied_.assign(rex::HostPtr(b, uint32_t(c.r4)), rex::HostPtr(b, uint32_t(c.r4)) + 48);
      c.r3 = changed_;
    });
    FakeAt(assets::addr::kIdObjectDescInit).Does([](PPCContext& c, uint8_t* b) {
      std::memset(rex::HostPtr(b, uint32_t(c.r3)), 0, 124);
      guest::GuestMap(c, b, uint32_t(c.r3) + 112, 24).Construct();
    });
    FakeAt(assets::addr::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      desc_ = {rex::Load32(b, d), rex::Load32(b, d + 4), rex::Load32(b, d + 24), rex::Load32(b, d + 36),
               rex::Load32(b, d + 40)};
      c.r3 = kObjectId;
    });
    FakeAt(assets::addr::kIdObjectVcall16).Does([this](PPCContext& c, uint8_t*) {
      objects_.push_back({assets::addr::kIdObjectVcall16, {uint32_t(c.r3), uint32_t(c.r4)}});
    });
    FakeAt(assets::addr::kIdObjectQueueDestroy).Does([this](PPCContext& c, uint8_t*) {
      objects_.push_back({assets::addr::kIdObjectQueueDestroy, {uint32_t(c.r3)}});
    });
    FakeAt(sh::kResultTaskInit);
    FakeAt(sh::kResultTaskAskChoice);
    FakeAt(sh::kResultTaskGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(answer_); });
    FakeAt(tl::kRegistryAddChild).Does([this](PPCContext& c, uint8_t*) { added_.push_back(uint32_t(c.r3)); });
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x10000 + uint32_t(c.r3); });
    Call(addr::kRangeSettingsMenuConstruct, {kM5});
    SetWord(kM5, options_set::kRangeSettingsPlayerMode, 1);
  }
  void LayBlock(const float (&floats)[7], uint8_t on_off) {
    rex::Store8(base(), block_ + 5, on_off);
    for (uint32_t i = 0; i < 7; ++i) rex::StoreF32(base(), block_ + 8 + 4 * i, floats[i]);
  }
  void Start() {
    Call(addr::kRangeSettingsMenuStart, {kM5});
    ASSERT_EQ(Result(), 1u);
  }
  void Step(int32_t vertical, int32_t horizontal) { Frame(addr::kRangeSettingsMenuUpdate, kM5, vertical, horizontal); }
  int32_t Value(uint32_t row) { return Word(kM5, options_set::kRangeValues + 4 * row); }
  std::vector<int32_t> Values() {
    std::vector<int32_t> v;
    for (uint32_t r = 0; r < 8; ++r) v.push_back(Value(r));
    return v;
  }
  void SetValues(const std::vector<int32_t>& v) {
    for (uint32_t r = 0; r < 8; ++r) SetWord(kM5, options_set::kRangeValues + 4 * r, v[r]);
  }

  uint32_t block_ = 0, changed_ = 1;
  int32_t answer_ = -1;
  std::vector<uint8_t> applied_;
  std::vector<uint32_t> desc_, added_;
  std::vector<Op> objects_;
};

TEST_F(RangeSettingsTest, ConversionsTruncateInSinglePrecisionAndStayWithinTheRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float floats[7] = {3.1f, 11.5f, -2.0f, 1e30f, nan, 9.99f, 28.0f};
  LayBlock(floats, 7);
  Start();
  std::vector<int32_t> expected = {int32_t(std::trunc(SingleProduct(3.1f, kIn0))), 1,
                                   int32_t(std::trunc(SingleProduct(11.5f, kIn))), 0, 16, 0,
                                   int32_t(std::trunc(SingleProduct(9.99f, kIn))), 19};
  EXPECT_EQ(Values(), expected);  // negative -> 0, huge -> the largest, NaN -> 0
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorB), expected[0]);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kLastB), 10);

  // Back as single floats; row 1 non-zero becomes byte 1, the block's other bytes stay.
  rex::Store8(base(), block_ + 40, 0xAB);
  SetValues({7, 5, 1, 13, 2, 18, 2, 12});
  Call(addr::kRangeSettingsMenuEnd, {kM5});
  ASSERT_EQ(applied_.size(), 48u);
  EXPECT_EQ(applied_[5], 1);
  EXPECT_EQ(applied_[40], 0xAB);
  const auto f = [&](uint32_t at) {
    uint32_t bits = uint32_t(applied_[at]) << 24 | uint32_t(applied_[at + 1]) << 16 |
                    uint32_t(applied_[at + 2]) << 8 | applied_[at + 3];
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  };
  EXPECT_EQ(f(8), SingleProduct(7.0f, kOut0));
  const int32_t rows[6] = {1, 13, 2, 18, 2, 12};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(f(12 + 4 * i), SingleProduct(float(rows[i]), kOut)) << i;
}

TEST_F(RangeSettingsTest, PairsKeepTheirGapAndAHighRowNeverNeedsMoreThanTwenty) {
  const float floats[7] = {0, 0, 0, 0, 0, 0, 0};
  LayBlock(floats, 0);
  Start();
  SetValues({5, 0, 1, 13, 17, 20, 2, 12});
  // Row 2 (low of 1, 13) rises to 9 and no higher.
  Step(1, 0);
  Step(1, 0);
  for (int i = 0; i < 12; ++i) Step(0, 1);
  EXPECT_EQ(Value(2), 9);
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 0));
  // Row 3 falls to 9 + 4 and no lower; back at 13 with the low at 1 it could fall to 5.
  Step(1, 0);
  for (int i = 0; i < 12; ++i) Step(0, -1);
  EXPECT_EQ(Value(3), 13);
  SetWord(kM5, options_set::kRangeValues + 8, 1);
  for (int i = 0; i < 12; ++i) Step(0, -1);
  EXPECT_EQ(Value(3), 5);
  EXPECT_EQ(std::pair(left_, right_), std::pair(0, 1));
  // Low 17: its high may not fall below 20.
  Step(1, 0);
  Step(1, 0);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorA), 5);
  Step(0, -1);
  EXPECT_EQ(Value(5), 20);
  EXPECT_EQ(std::pair(left_, right_), std::pair(0, 0));
}

TEST_F(RangeSettingsTest, RestoreQuestionAndDisplayObject) {
  const float floats[7] = {2.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
  LayBlock(floats, 1);
  Start();
  EXPECT_EQ(kinds_, std::vector<int32_t>{26});
  EXPECT_EQ(desc_, (std::vector<uint32_t>{0x00110040, 1368, 0x00010000, 16, 13}));
  EXPECT_EQ(objects_, (std::vector<Op>{{assets::addr::kIdObjectVcall16, {kObjectId, 1}}}));
  Step(1, 0);
  const std::vector<int32_t> before = Values();
  press_mask1_ = true;
  Step(0, 0);
  press_mask1_ = false;
  EXPECT_EQ(added_, std::vector<uint32_t>{kM5 + options_set::kRangeDialog});
  EXPECT_EQ(confirm_sounds_, 1);
  EXPECT_EQ(Word(kM5 + options_set::kRangeDialog, shell::result_task::kPlayerMode), 1);
  EXPECT_EQ(Word(kM5 + options_set::kRangeDialog, shell::result_task::kMessageText), 0x10000 + 720);
  // Still asking: nothing else runs.
  Step(-1, 0);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorA), 1);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCaptionB), 0);
  // Any answer but 0 keeps the values and reads the input in the same frame.
  answer_ = 1;
  Step(1, 0);
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorA), 2);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCaptionA), 150);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCaptionB), 30);
  // Asked again and answered 0: every row takes its default, the cursor stays.
  press_mask1_ = true;
  Step(0, 0);
  press_mask1_ = false;
  answer_ = 0;
  Step(1, 0);
  EXPECT_EQ(Values(), (std::vector<int32_t>{5, 0, 1, 13, 2, 18, 2, 12}));
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorA), 2);
  EXPECT_EQ(Word(kM5, shell::ui_menu::kCursorB), 1);
  EXPECT_EQ(rex::Load8(base(), kM5 + options_set::kRangeDialogOpen), 0);
  // The end: an unchanged block is still applied; no save; the object goes.
  changed_ = 0;
  Call(addr::kRangeSettingsMenuEnd, {kM5});
  EXPECT_EQ(applied_.size(), 48u);
  EXPECT_TRUE(saves_.empty());
  EXPECT_EQ(objects_.back(), (Op{assets::addr::kIdObjectQueueDestroy, {kObjectId}}));
  EXPECT_EQ(Word(kM5, options_set::kRangeObject), 0);
  // A change saves, or is deferred from the in-game menu; no object is left to destroy.
  changed_ = 1;
  const size_t objects = objects_.size();
  Call(addr::kRangeSettingsMenuEnd, {kM5});
  SetContext(1);
  Call(addr::kRangeSettingsMenuEnd, {kM5});
  EXPECT_EQ(saves_, (std::vector<Op>{{sh::kOptionsSave, {1, kPad}}, {screens::addr::kSetProfileSavePending, {1}}}));
  EXPECT_EQ(objects_.size(), objects);
}

}  // namespace
}  // namespace game::hud
