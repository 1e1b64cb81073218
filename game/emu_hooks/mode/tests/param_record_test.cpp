/*
 * Checks the thirty routines that each fill a parameter record, and the code built on them: set-up
 * from a category and index, queries of the live record, summaries, texts, progress and goal
 * checks. The fixture lays a set table in guest memory whose rows name the fillers in shuffled
 * order, so code that confuses a row with a filler number fails. Expected values come from one
 * table in filler order, which the tests reach from a row through the same shuffle. Calls that
 * leave this code go to fakes that record their arguments or return recognisable numbers.
 */
#include <gmock/gmock.h>

#include <bit>

#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;

// 0.625 is 5/8 and exact in binary, so the tests can compare the scale with plain equality.
constexpr float kK = 0.625f;  // the long sets' scale in these tests

// The eighteen values of each filler, in the order of their guest addresses.
struct Values {
  // The rows below are initialised by position, so a member moved or added here shifts the meaning
  // of each later column.
  uint32_t time, aux, count;
  float scale;
  uint32_t selector, hold, extra_on, extra_half, extra_value, a_kind, a_value, b_kind, b_value, b_extra, c_kind,
      c_value, marks, end;
};
// Entry n belongs to filler n + 1, the number the tests print. The three entries with kK (6, 17
// and 28) are also the ones with a non-zero selector and a count of 1.
const Values kTable[30] = {
    {1280, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {1600, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
    {1920, 1, 0, 1.0f, 0, 0, 1, 50, 0, 0, 0, 5, 270, 0, 0, 0, 0, 1},
    {1216, 1, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {960, 0, 0, 1.0f, 0, 0, 1, 83, 300, 1, 178, 1, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 83, 300, 1, 178, 0, 0, 0, 2, 260, 0, 1},
    {11520, 0, 1, kK, 8, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {640, 1, 0, 1.0f, 0, 1, 1, 83, 300, 1, 178, 1, 0, 0, 0, 0, 0, 1},
    {1280, 0, 0, 1.0f, 0, 0, 1, 83, 300, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {1920, 1, 0, 1.0f, 0, 0, 1, 83, 300, 1, 178, 0, 0, 0, 2, 270, 0, 1},
    {2240, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 5, 315, 0, 0, 0, 0, 1},
    {1280, 0, 0, 1.0f, 0, 0, 1, 21, 200, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {1920, 1, 19, 1.0f, 0, 0, 0, 0, 0, 0, 0, 5, 320, 0, 0, 0, 0, 1},
    {192, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 161, 320, 1, 275, 3, 270, 0, 0, 0, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 290, 250, 1, 391, 0, 0, 0, 2, 230, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 359, 270, 1, 464, 0, 0, 0, 2, 250, 0, 0},
    {14080, 0, 1, kK, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {640, 1, 0, 1.0f, 0, 1, 1, 290, 270, 1, 391, 1, 0, 0, 0, 0, 0, 1},
    {1920, 1, 0, 1.0f, 0, 0, 1, 359, 280, 1, 464, 0, 0, 0, 2, 260, 0, 1},
    {1280, 0, 29, 1.0f, 0, 0, 0, 0, 0, 0, 0, 8, 0, 27, 0, 0, 0, 1},
    {1920, 1, 0, 1.0f, 0, 0, 0, 0, 0, 1, 150, 3, 300, 0, 0, 0, 0, 0},
    {960, 0, 0, 1.0f, 0, 0, 1, 110, 250, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {768, 0, 0, 1.0f, 0, 0, 1, 119, 312, 1, 257, 0, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 369, 240, 1, 446, 0, 0, 0, 2, 200, 0, 0},
    {1920, 0, 0, 1.0f, 0, 0, 1, 441, 240, 1, 576, 0, 0, 0, 2, 220, 0, 1},
    {1920, 0, 0, 1.0f, 0, 0, 1, 674, 270, 1, 810, 0, 0, 0, 2, 250, 0, 0},
    {1920, 0, 0, 1.0f, 0, 0, 1, 811, 270, 1, 947, 0, 0, 0, 2, 180, 0, 1},
    {15360, 0, 1, kK, 2, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {1920, 1, 0, 1.0f, 0, 0, 1, 811, 270, 1, 947, 0, 0, 0, 2, 190, 0, 1},
};

// Lays the tables before each test, so a test only chooses a set and calls the routine it checks.
class ParamTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    const uint32_t k = Alloc(4);
    LayWords(k, {std::bit_cast<uint32_t>(kK)});
    // The header word holds the address of the float, not the float itself, which is why K gets a
    // cell of its own.
    LayWords(addr::kImageDataHeader + 4 * image_data::kParamScaleK, {k});
    // The set table: row r names filler (r * 7) % 30, name offset r + 100.
    table_ = Alloc(30 * param_set::kRowSize);
    titles_ = Alloc(30 * 4);
    for (uint32_t r = 0; r < 30; ++r) {
      // The name offset is the first byte of the row's second word, hence the shift by 24. Rows 28
      // and 29 give 128 and 129, which come out right only if the byte is read unsigned.
      LayWords(table_ + 8 * r, {addr::kParamSetFillers[FillerOfRow(r)], (r + 100) << 24});
      LayWords(titles_ + 4 * r, {1000 + r});
    }
    LayWords(addr::kImageDataHeader + 4 * image_data::kParamSetTable, {table_});
    LayWords(addr::kImageDataHeader + 4 * image_data::kParamTitleIds, {titles_});
    // This word is itself the value the text routines return when they fall back, so it only has
    // to be recognisable.
    LayWords(addr::kImageDataHeader + 4 * image_data::kParamFallbackText, {0xFA11BAC0});
    // The record is copied during the call, because a caller may build it on its stack and the
    // bytes need not outlive the call.
    aux_ = &FakeAt(addr::kModeSetAuxRecord).Does([this](PPCContext& c, uint8_t* b) {
      aux_record_.resize(16);
      rex::CopyFromGuest(b, uint32_t(c.r3), aux_record_.data(), 16);
    });
    // The returned value carries the requested text id, so a test can tell which id was asked for:
    // id 1015 comes back as 0x70000000 + 1015.
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x70000000 + uint32_t(c.r3); });
    selection_ = Alloc(16);
  }
  // 7 and 30 share no factor, so each row gets a filler of its own: row 1 gives 7, row 12 gives 84
  // % 30 = 24. The result counts from 0. Rows divisible by 5 map to themselves and cannot show a
  // mix-up of row and filler.
  static uint32_t FillerOfRow(uint32_t r) { return (r * 7) % 30; }

  // Each field is read at its own width, so a value stored with the wrong size or in the wrong
  // byte shows up. The checks do not stop at the first mismatch, so one run lists all the wrong
  // fields.
  void ExpectRecord(uint32_t record, const Values& v) {
    EXPECT_EQ(rex::Load32(base(), record + param_record::kTimeValue), v.time);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kAuxFlag), v.aux);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kCountValue), v.count);
    EXPECT_EQ(std::bit_cast<float>(rex::Load32(base(), record + param_record::kScale)), v.scale);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kSelector), v.selector);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kHoldFlag), v.hold);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kExtraEnabled), v.extra_on);
    EXPECT_EQ(rex::Load16(base(), record + param_record::kExtraHalf), v.extra_half);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kExtraValue), v.extra_value);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kGoalAKind), v.a_kind);
    EXPECT_EQ(rex::Load16(base(), record + param_record::kGoalAValue), v.a_value);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kGoalBKind), v.b_kind);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kGoalBValue), v.b_value);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kGoalBExtra), v.b_extra);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kGoalCKind), v.c_kind);
    EXPECT_EQ(rex::Load32(base(), record + param_record::kGoalCValue), v.c_value);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kMarksEnabled), v.marks);
    EXPECT_EQ(rex::Load8(base(), record + param_record::kEndFlag), v.end);
  }
  // The selection passed by address is two bytes, category first and then index.
  void SetUpSet(uint8_t category, uint8_t index) {
    rex::Store8(base(), selection_, category);
    rex::Store8(base(), selection_ + 1, index);
    Call(addr::kParamRecordSetUp, {selection_});
  }
  // The argument is passed even to queries that take none; the result is cut to 32 bits.
  uint32_t Query(uint32_t function, uint32_t arg = 0) {
    Call(function, {arg});
    return uint32_t(Result());
  }

  uint32_t table_ = 0, titles_ = 0, selection_ = 0;
  rex::testing::Fake* aux_ = nullptr;
  std::vector<uint8_t> aux_record_;
};

TEST_F(ParamTest, EachFillerWritesItsWholeSetOverAnyOther) {
  const uint32_t record = Alloc(param_record::kSize + 8);
  // The pattern makes a field that the first filler leaves unwritten visible, and the 8 extra
  // bytes show a write past the end.
  rex::FillGuest(base(), record, 0xA5, param_record::kSize + 8);
  // Each filler runs over the values of the one before it.
  for (uint32_t n = 0; n < 30; ++n) {
    SCOPED_TRACE(n + 1);
    Call(addr::kParamSetFillers[n], {record});
    ExpectRecord(record, kTable[n]);
  }
  // Going from filler 30 to filler 7 checks clearing: the extra half 811, extra value 270 and goal
  // A value 947 must all return to 0 while the scale changes from 1 to K.
  Call(addr::kParamSetFillers[29], {record});
  Call(addr::kParamSetFillers[6], {record});
  ExpectRecord(record, kTable[6]);
  EXPECT_EQ(rex::Load32(base(), record + param_record::kSize), 0xA5A5A5A5u) << "nothing past the record";
}

TEST_F(ParamTest, SetUpFillsTheRecordAndTheAuxiliaryRecord) {
  // The row is category * 10 + index. An index above 9 falls back to 0, so 1/12 selects row 10 and
  // stores index 0. The state is not the category: categories 0, 1 and 2 give 0, 2 and 1.
  const struct {
    uint8_t category, index;
    uint32_t row, selected_index;
    uint8_t state;
  } cases[] = {{0, 3, 3, 3, 0}, {1, 12, 10, 0, 2}, {2, 9, 29, 9, 1}, {1, 2, 12, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.category) << "/" << int(c.index));
    SetUpSet(c.category, c.index);
    const Values& v = kTable[FillerOfRow(c.row)];
    ExpectRecord(addr::kParamRecord, v);
    EXPECT_EQ(rex::Load8(base(), addr::kParamSetSelection), c.category);
    EXPECT_EQ(rex::Load8(base(), addr::kParamSetSelection + 1), c.selected_index);
    // This must stop the test, since the lines below index the vector, which stays empty until the
    // fake has run.
    ASSERT_EQ(aux_record_.size(), 16u);
    EXPECT_EQ(aux_record_[0], c.state);
    EXPECT_EQ(aux_record_[1], v.aux ? 1 : 0);
    // The bytes were copied raw from guest memory, so the words are put together high byte first,
    // whatever the host's byte order.
    const uint32_t word_a = uint32_t(aux_record_[4]) << 24 | aux_record_[5] << 16 | aux_record_[6] << 8 | aux_record_[7];
    const uint32_t word_b = uint32_t(aux_record_[8]) << 24 | aux_record_[9] << 16 | aux_record_[10] << 8 | aux_record_[11];
    EXPECT_EQ(word_a, v.count == 0 ? 1u : 0u);
    EXPECT_EQ(word_b, c.state);
    EXPECT_EQ(aux_record_[12] | aux_record_[13], 0);
    EXPECT_EQ(Query(addr::kParamRecordCountPlusOne), v.count + 1);
  }
  // A category outside 0-2 changes nothing.
  const size_t calls = aux_->count();
  SetUpSet(3, 0);
  EXPECT_EQ(aux_->count(), calls);
  // 1 is the category of the last valid case, so the refused set-up left the selection alone.
  EXPECT_EQ(rex::Load8(base(), addr::kParamSetSelection), 1);
}

TEST_F(ParamTest, QueriesOfTheRecord) {
  // Filler n sits in row r with (r * 7) % 30 == n - 1.
  const auto row_of = [](uint32_t filler) {
    // Finds the inverse of FillerOfRow by search. Filler 3 is entry 2, and 26 * 7 = 182 leaves 2,
    // so it sits in row 26, which is category 2, index 6.
    for (uint32_t r = 0; r < 30; ++r) {
      if (FillerOfRow(r) == filler - 1) return r;
    }
    return 0u;
  };
  struct Case {
    uint32_t filler;
    uint32_t mode;
    uint32_t non_zero, zero, half_or_7, two_query;
  };
  // The non-zero and zero queries are not opposites: filler 1 has the extra rule off and gets 0
  // from both, and its half query hands back the argument 7. Filler 3 has the rule on with value
  // 0, so the zero query answers 1 and the half is 50.
  const Case cases[] = {
      {3, 2, 0, 1, 50, 1},  {5, 2, 1, 0, 83, 1}, {1, 2, 0, 0, 7, 1},
      {7, 2, 0, 0, 7, 0},   {7, 3, 0, 0, 7, 0},  {8, 3, 1, 0, 83, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filler);
    const uint32_t r = row_of(c.filler);
    SetUpSet(uint8_t(r / 10), uint8_t(r % 10));
    LayWords(addr::kModeWord, {c.mode});
    EXPECT_EQ(Query(addr::kParamExtraNonZero), c.non_zero);
    EXPECT_EQ(Query(addr::kParamExtraZero), c.zero);
    EXPECT_EQ(Query(addr::kParamExtraHalfOr, 7), c.half_or_7);
    EXPECT_EQ(Query(addr::kParamRecordModeTwoQuery), c.two_query);
    EXPECT_EQ(Query(addr::kParamRecordTime), kTable[c.filler - 1].time);
    EXPECT_EQ(Query(addr::kParamRecordSelector), kTable[c.filler - 1].selector);
    EXPECT_EQ(Query(addr::kParamRecordHoldFlag), kTable[c.filler - 1].hold);
    Call(addr::kParamRecordScale);
    // The scale comes back in the float register f1, not in the integer result. Widening a float
    // to double is exact, so equality holds.
    EXPECT_EQ(ctx.f1, double(kTable[c.filler - 1].scale));
  }

  // The extra value scaled into a register, only with the extra rule on.
  const uint32_t k = Alloc(4);
  LayWords(k, {std::bit_cast<uint32_t>(0.1f)});
  LayWords(addr::kImageDataHeader + 4 * image_data::kParamExtraK, {k});
  auto& set_float = FakeAt(cpu::addr::kEmuSetRegisterFloat);
  std::vector<double> values;
  // The fake keeps f1 itself; the integer argument is read later from the recorded call.
  set_float.Does([&](PPCContext& c, uint8_t*) { values.push_back(c.f1); });
  Call(addr::kParamExtraScaledToRegister, {3});  // filler 8: extra value 300
  SetUpSet(uint8_t(row_of(1) / 10), uint8_t(row_of(1) % 10));
  Call(addr::kParamExtraScaledToRegister, {3});  // filler 1: off
  ASSERT_EQ(set_float.count(), 1u);
  EXPECT_EQ(set_float.calls()[0].r3, 3u);
  // The product is taken in single precision and then widened. Computed in double it would be
  // about 30.00000045 instead of 30, and this exact comparison would fail.
  EXPECT_EQ(values[0], double(300.0f * 0.1f));
}

TEST_F(ParamTest, SummariesUseAScratchRecordAndTextsFallBack) {
  SetUpSet(0, 0);  // row 0: filler 1
  const uint32_t out = Alloc(12);
  // Every row, among them 1600 and 1216 (25 and 19 whole units of 64).
  for (uint32_t r = 0; r < 30; ++r) {
    // Refilled for each row, so a field the summary skips cannot pass with the value of the row
    // before.
    rex::FillGuest(base(), out, 0xEE, 12);
    Call(addr::kParamSetSummary, {out, r / 10, r % 10});
    const Values& v = kTable[FillerOfRow(r)];
    EXPECT_EQ(rex::Load8(base(), out + param_summary::kHoldFlag), v.hold) << r;
    EXPECT_EQ(rex::Load32(base(), out + param_summary::kTime), v.time >> 6) << r;
    EXPECT_EQ(rex::Load8(base(), out + param_summary::kAuxFlag), v.aux) << r;
  }
  ExpectRecord(addr::kParamRecord, kTable[0]);  // the live record stays

  rex::FillGuest(base(), out, 0xEE, 12);
  // Index 10 of category 0 must not run on into row 10, and category 3 would start at row 30, past
  // the end of the table.
  Call(addr::kParamSetSummary, {out, 0, 10});
  Call(addr::kParamSetSummary, {out, 3, 0});
  EXPECT_EQ(rex::Load32(base(), out), 0xEEEEEEEEu) << "no summary for a set that does not exist";

  // The title id is looked up by row, and the name id is 316 plus the row's name offset: 1/5 is
  // row 15, so title 1015 and name 316 + 115. Here an index outside 0-9 gives the fallback text,
  // unlike in set-up, where it becomes 0.
  const struct {
    int32_t category, index;
    uint32_t title, name;
  } texts[] = {{0, 0, 0x70000000 + 1000, 0x70000000 + 316 + 100},
               {2, 9, 0x70000000 + 1029, 0x70000000 + 316 + 129},
               {3, 0, 0xFA11BAC0, 0xFA11BAC0},
               {0, -1, 0xFA11BAC0, 0xFA11BAC0},
               {1, 5, 0x70000000 + 1015, 0x70000000 + 316 + 115}};
  for (const auto& t : texts) {
    Call(addr::kParamSetTitleText, {uint32_t(t.category), uint32_t(t.index)});
    EXPECT_EQ(Result(), t.title) << t.category << "/" << t.index;
    Call(addr::kParamSetNameText, {uint32_t(t.category), uint32_t(t.index)});
    EXPECT_EQ(Result(), t.name) << t.category << "/" << t.index;
  }
}

TEST_F(ParamTest, ProgressAdvancesOneStepAndIsAlwaysSaved) {
  const uint32_t bytes = Alloc(4);
  FakeAt(shell::addr::kOptionsBytes1332).Returns(bytes);
  // The fake really stores the three bytes, one per category, so the result can be read back from
  // the same place.
  auto& set = FakeAt(shell::addr::kOptionsSetBytes1332).Does([&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 3; ++i) rex::Store8(b, bytes + i, rex::Load8(b, uint32_t(c.r3) + i));
  });
  auto& save = FakeAt(screens::addr::kSetProfileSavePending);
  // Category 0 is the highest byte of the word. Progress moves only when the index equals the
  // stored value: index 3 with progress 3 gives 4, index 1 leaves it at 3 but still saves. With
  // flag C set nothing changes and nothing is saved.
  const struct {
    uint8_t category, index;
    bool flag_c;
    uint32_t progress, expected, saves;
  } cases[] = {
      {0, 3, false, 0x03000000, 0x04000000, 1}, {0, 1, false, 0x03000000, 0x03000000, 1},
      {2, 0, false, 0x00000000, 0x00000100, 1}, {1, 9, false, 0x00090000, 0x000A0000, 1},
      {0, 3, true, 0x03000000, 0x03000000, 0},
  };
  for (const auto& c : cases) {
    SetUpSet(c.category, c.index);
    LayWords(bytes, {c.progress});
    rex::Store8(base(), addr::kModeBlock + mode_block::kFlagC, c.flag_c);
    // The fake's count runs on over all cases, so each case checks the difference.
    const size_t saves = save.count();
    Call(addr::kParamSetProgressAdvance);
    EXPECT_EQ(rex::Load32(base(), bytes), c.expected) << int(c.category) << "/" << int(c.index);
    EXPECT_EQ(save.count() - saves, c.saves);
  }
  EXPECT_EQ(save.calls()[0].r3, 1u);
  // Four of the five cases write the bytes back, including the one whose progress did not change.
  EXPECT_EQ(set.count(), 4u);
}

TEST_F(ParamTest, GoalA) {
  const uint32_t goal = Alloc(4);
  // Emulated work RAM begins at 0x500000, so that base is taken off before the guest address is
  // formed.
  const auto work = [&](uint32_t emulated) { return machine::addr::kWorkRam + (emulated - 0x500000); };
  // The emulated machine keeps its words low byte first, so LayWords, which lays guest words high
  // byte first, cannot be used here.
  const auto put32 = [&](uint32_t emulated, uint32_t v) {
    for (uint32_t b = 0; b < 4; ++b) rex::Store8(base(), work(emulated) + b, uint8_t(v >> (8 * b)));
  };
  put32(addr::kEmuObjectPointerWord, 0x540000);
  put32(0x540000 + 300, 178);
  // Kind 1 compares with the object's value 178: a goal of 178 (0xB2) is met, 179 is not. Kind 0
  // ignores the goal's value and looks at bit 0 of the flag word, so 3 and 0x11 meet it and 2 does
  // not.
  const struct {
    uint32_t goal;  // {kind, pad, value}
    uint32_t flag_word;
    uint32_t met;
  } cases[] = {{0x010000B2, 0, 1}, {0x010000B3, 0, 0}, {0x00000000, 3, 1}, {0x00000000, 2, 0}, {0x000000B2, 0x11, 1}};
  for (const auto& c : cases) {
    LayWords(goal, {c.goal});
    put32(addr::kEmuFlagWord5010D8, c.flag_word);
    Call(addr::kParamGoalAMet, {goal});
    EXPECT_EQ(Result(), c.met) << std::hex << c.goal << " " << c.flag_word;
  }
}

}  // namespace
}  // namespace game::emu_hooks
