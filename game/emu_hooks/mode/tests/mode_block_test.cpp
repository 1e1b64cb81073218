/*
 * Runs the guest routines that own the mode block: mode word, parameter bytes, flags, frame
 * counter, distance and countdown object. The tests lay values straight into guest memory, run a
 * guest function by address through Call() and compare memory, result registers and the call
 * counts of fakes standing in for neighbouring routines. A second fixture adds a state stream, so
 * that blobs packed by Python can be read into the block and the block written out again. One
 * countdown test attaches the object to the registry and advances it with Frame(). Steps inside a
 * test share one block, so their order matters.
 */
#include <gmock/gmock.h>

#include <bit>
#include <cmath>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/hud/addresses.h"
#include "game/machine/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "rex/testing/oracle.h"

namespace game::emu_hooks {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;

// Keeps pointers to the fakes whose call counts or arguments the tests compare; the other fakes
// only supply answers. Counts grow for the whole test, so a loop over cases has to compare
// differences or a final total.
class ModeTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Guest code reaches emulated memory through this pointer word. Emulated addresses begin at
    // 0x500000, so emulated 0x500010 is byte 0x10 of kWorkRam; SetPhase() and OptionWord() apply
    // the same subtraction.
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    records_ = &FakeAt(hud::addr::kRecordsSelectForMode);
    default_records_ = &FakeAt(hud::addr::kRecordsSelectDefaultForMode);
    flags_both_ = &FakeAt(bridges::addr::kStateFlagsSetRecording);
    aux_from_state_ = &FakeAt(bridges::addr::kModeAuxRecordFromState);
    set_up_ = &FakeAt(addr::kParamRecordSetUp);
    sprite_reset_ = &FakeAt(addr::kSpriteControlReset);
    sprite_show_ = &FakeAt(shell::addr::kEmuSpriteShow);
    // The lambda reads state_byte_ when the guest calls it, so a test can change the answer
    // between calls without installing another fake.
    FakeAt(bridges::addr::kEmuStateByte501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = state_byte_; });
    // 0.5 differs from the factors 0.75, 1.5 and 2.0 laid out in FactorsAndScaling, so a result
    // scaled by this fake can be told from one scaled by the table.
    FakeAt(addr::kParamRecordScale).Does([](PPCContext& c, uint8_t*) { c.f1 = 0.5; });
    FakeAt(addr::kParamRecordModeTwoQuery).Returns(1);
    params_ = Alloc(16);
  }

  uint32_t Mode() { return rex::Load32(base(), addr::kModeWord); }
  // Five bytes are the parameters proper; the save and restore check passes 8 because three more
  // bytes behind them travel along.
  Bytes Params(uint32_t n = 5) {
    Bytes out(n);
    rex::CopyFromGuest(base(), addr::kModeParams, out.data(), n);
    return out;
  }
  // Writes just as many bytes as it is given, so a five-byte list leaves bytes 5 to 7 as they
  // were.
  void SetParams(const Bytes& p) { rex::CopyToGuest(base(), addr::kModeParams, p.data(), p.size()); }
  uint8_t Byte(uint32_t offset) { return rex::Load8(base(), addr::kModeBlock + offset); }
  void SetByte(uint32_t offset, uint8_t v) { rex::Store8(base(), addr::kModeBlock + offset, v); }
  void SetPhase(uint8_t phase) { rex::Store8(base(), machine::addr::kWorkRam + (addr::kEmuPhaseByte - 0x500000), phase); }
  // Emulated memory is little-endian while the guest is big-endian, so the word is put together by
  // hand: bytes 07 00 give 7, where a 16-bit guest load would give 0x0700.
  uint16_t OptionWord(uint32_t emulated) {
    const uint32_t at = machine::addr::kWorkRam + (emulated - 0x500000);
    return uint16_t(rex::Load8(base(), at) | rex::Load8(base(), at + 1) << 8);
  }
  // Goes through the real transition, side effects included, unlike laying the mode word directly.
  // The parameters pass through the 16-byte params_ buffer, which sets the limit for the length of
  // p.
  void ModeSet(uint32_t mode, const Bytes& p) {
    rex::CopyToGuest(base(), params_, p.data(), p.size());
    Call(addr::kModeSet, {mode, params_});
  }
  uint32_t Query(uint32_t function, uint32_t arg = 0) {
    Call(function, {arg});
    return uint32_t(Result());
  }

  rex::testing::Fake *records_, *default_records_, *flags_both_, *aux_from_state_, *set_up_, *sprite_reset_, *sprite_show_;
  uint32_t params_ = 0;
  uint32_t state_byte_ = 0;
};

// The parameters are checked after the call because the routine may replace the third one: mode 2
// forces it to 0 and mode 3 to 2, while the other modes keep what they were given.
TEST_F(ModeTest, ModeSetFixesTheThirdByteAndWritesTheOptionWords) {
  struct Case {
    uint32_t mode;
    Bytes given, kept;
    bool records;
    uint16_t option_a, option_b;
  };
  // In modes 0, 1, 3 and 5 option word B is the kept third byte and option word A depends on the
  // first byte: 3, 4 and 9 give 1, while 0 and 2 give 0. Modes 2, 4 and 6 must write zeros: each
  // follows a case that left a nonzero word, for example B = 5 from mode 1 just before mode 2.
  const Case cases[] = {
      {0, {3, 1, 7, 1, 0}, {3, 1, 7, 1, 0}, true, 1, 7},  {0, {2, 1, 7, 1, 0}, {2, 1, 7, 1, 0}, true, 0, 7},
      {1, {0, 3, 5, 0, 1}, {0, 3, 5, 0, 1}, true, 0, 5},  {2, {4, 5, 6, 7, 8}, {4, 5, 0, 7, 8}, false, 0, 0},
      {3, {9, 3, 0, 0, 1}, {9, 3, 2, 0, 1}, false, 1, 2}, {4, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, true, 0, 0},
      {5, {4, 0, 9, 1, 1}, {4, 0, 9, 1, 1}, true, 1, 9},  {6, {2, 2, 0, 0, 0}, {2, 2, 0, 0, 0}, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const size_t records_before = records_->count();
    // Everything the transition should clear starts out nonzero, so a zero afterwards proves a
    // write. Flag C gets the same start but has to stay 1.
    SetByte(mode_block::kFlagA, 1);
    SetByte(mode_block::kFlagB, 1);
    SetByte(mode_block::kFlagC, 1);
    SetByte(mode_block::kFrameLatch, 1);
    rex::Store32(base(), addr::kModeBlock + mode_block::kFrameCounter, 30);
    ModeSet(c.mode, c.given);
    EXPECT_EQ(Mode(), c.mode);
    EXPECT_EQ(Params(), c.kept);
    EXPECT_EQ(records_->count() - records_before, c.records ? 1u : 0u);
    EXPECT_EQ(OptionWord(addr::kEmuOptionWordA), c.option_a);
    EXPECT_EQ(OptionWord(addr::kEmuOptionWordB), c.option_b);
    EXPECT_EQ(Byte(mode_block::kFlagA), 0);
    EXPECT_EQ(Byte(mode_block::kFlagB), 0);
    EXPECT_EQ(Byte(mode_block::kFlagC), 1) << "the loaded-state flag survives";
    EXPECT_EQ(Byte(mode_block::kFrameLatch), 0);
    EXPECT_EQ(rex::Load32(base(), addr::kModeBlock + mode_block::kFrameCounter), 0u);
  }
  // One call per case in all modes, unlike the records selection, which modes 2 and 3 skip.
  EXPECT_EQ(flags_both_->count(), std::size(cases));
}

// One long sequence on a single block. The nines laid first reappear in later expectations, and
// flag C is carried from the restore into the step that clears it, so moving a step changes what
// the following ones see.
TEST_F(ModeTest, TheOtherTransitions) {
  // Mode 2 from a parameter set: the two bytes, the set-up on the same pointer, no option words.
  SetParams({9, 9, 9, 9, 9});
  SetByte(mode_block::kFlagA, 1);
  // The guest stores this word as bytes 03 04 FF FF. The expected 3, 4, 9, 9, 9 shows that two
  // bytes are taken: a third would put 0xFF over a 9.
  LayWords(params_, {0x0304FFFF});
  Call(addr::kModeSetTwo, {params_});
  EXPECT_EQ(Mode(), 2u);
  EXPECT_EQ(Params(), (Bytes{3, 4, 9, 9, 9}));
  ASSERT_EQ(set_up_->count(), 1u);
  EXPECT_EQ(set_up_->calls()[0].r3, params_);
  EXPECT_EQ(sprite_reset_->count(), 1u);
  EXPECT_EQ(Byte(mode_block::kFlagA), 0);

  // Mode 4 takes three bytes and keeps p3 and p4.
  LayWords(params_, {0x01020300});
  Call(addr::kModeSetFour, {params_});
  EXPECT_EQ(Mode(), 4u);
  EXPECT_EQ(Params(), (Bytes{1, 2, 3, 9, 9}));

  // Save, change, restore: the eight bytes travel with the mode and the run counts as loaded.
  SetParams({1, 2, 3, 9, 9, 0xA, 0xB, 0xC});
  Call(addr::kModeSaveCurrent);
  ModeSet(0, {0, 0, 0, 0, 0});
  // Zeroes all eight bytes after the mode change. ModeSet() supplies only five, so without this
  // the last three could still hold 0xA, 0xB and 0xC and the restore would not have to bring them
  // back.
  SetParams({0, 0, 0, 0, 0, 0, 0, 0});
  Call(addr::kModeRestoreSaved);
  EXPECT_EQ(Mode(), 4u);
  EXPECT_EQ(Params(8), (Bytes{1, 2, 3, 9, 9, 0xA, 0xB, 0xC}));
  EXPECT_EQ(Byte(mode_block::kFlagC), 1);
  EXPECT_EQ(aux_from_state_->count(), 1u);
  EXPECT_EQ(default_records_->count(), 1u);

  // Leaving play ends the countdown object and the loaded-state run.
  Call(addr::kModeEnterSix);
  EXPECT_EQ(Mode(), 6u);
  EXPECT_EQ(Params(), (Bytes{2, 2, 0, 0, 0}));
  EXPECT_EQ(Byte(mode_block::kFlagC), 0);

  // A loaded state joins mode 2 without changing the mode word.
  Call(addr::kModeUseLoadedState);
  EXPECT_EQ(Mode(), 6u);
  EXPECT_EQ(Byte(mode_block::kFlagC), 1);
  // The set-up now receives the block's own parameter bytes, where the mode 2 transition passed
  // the caller's pointer.
  EXPECT_EQ(set_up_->calls().back().r3, addr::kModeParams);
  EXPECT_EQ(sprite_reset_->count(), 2u);

  // The auxiliary records and the flag setter.
  LayWords(params_, {1, 2, 3, 4});
  Call(addr::kModeSetAuxRecord, {params_});
  // Offset 12 is the last of the four words, so finding 4 there shows that the copy reaches the
  // end of the 16-byte record.
  EXPECT_EQ(rex::Load32(base(), addr::kModeBlock + mode_block::kAuxRecord + 12), 4u);
  LayWords(params_, {7, 7});
  Call(addr::kModeSetAuxPair, {params_});
  EXPECT_EQ(Query(addr::kModeAuxPairDiffers), 0u);
  LayWords(params_, {7, 6});
  Call(addr::kModeSetAuxPair, {params_});
  EXPECT_EQ(Query(addr::kModeAuxPairDiffers), 1u);
  EXPECT_EQ(Query(addr::kModeAuxPairAddress), 0x82B2D6E8u);
  Call(addr::kModeSetFlagB);
  EXPECT_EQ(Byte(mode_block::kFlagB), 1);

  const uint32_t triple = Alloc(4);
  // All bits set show which bytes are written: the default gives 00 02 00 and the clear 00 00 00,
  // and the fourth byte stays 0xFF both times.
  LayWords(triple, {0xFFFFFFFF});
  Call(addr::kParamTripleDefault, {triple});
  EXPECT_EQ(rex::Load32(base(), triple), 0x000200FFu);
  Call(addr::kParamTripleClear, {triple});
  EXPECT_EQ(rex::Load32(base(), triple), 0x000000FFu);
}

// Mode, flag and phase are laid directly, so no transition interferes. The second table does the
// same for the queries that depend on mode and parameters.
TEST_F(ModeTest, QueriesOverModesAndPhases) {
  struct Case {
    uint32_t mode;
    bool flag_c;
    uint8_t phase;
    uint32_t four_in_phase, run_active, before_19;
  };
  // The first query needs mode 4 and holds at 19 and 22 but not 23. The second holds for mode 1 at
  // 19, and for mode 2 at 22 only with flag C. The third holds below 19 for modes 2, 3 and 5,
  // while modes 1 and 6 at 18 give 0.
  const Case cases[] = {
      {0, false, 20, 0, 0, 0}, {1, false, 19, 0, 1, 0}, {1, false, 23, 0, 0, 0}, {1, false, 18, 0, 0, 0},
      {2, false, 22, 0, 0, 0}, {2, true, 22, 0, 1, 0},  {2, false, 18, 0, 0, 1}, {3, true, 5, 0, 0, 1},
      {4, false, 19, 1, 0, 0}, {4, false, 22, 1, 0, 0}, {4, false, 23, 0, 0, 0}, {5, false, 0, 0, 0, 1},
      {5, false, 19, 0, 0, 0}, {6, false, 18, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " phase " << int(c.phase) << " C " << c.flag_c);
    LayWords(addr::kModeWord, {c.mode});
    SetByte(mode_block::kFlagC, c.flag_c);
    SetPhase(c.phase);
    EXPECT_EQ(Query(addr::kModeFourInPhase), c.four_in_phase);
    EXPECT_EQ(Query(addr::kModeRunActiveInPhase), c.run_active);
    EXPECT_EQ(Query(addr::kModeBeforePhase19), c.before_19);
  }

  struct ParamCase {
    uint32_t mode;
    uint8_t p0;
    uint32_t is_zero, is_two, low_byte, span, dispatch7, four_params, four_byte2;
  };
  // The span follows the first byte in modes 0, 1, 3 and 5: 0 gives 640, 1 gives 320 and 2 gives
  // 0. In modes 2, 4 and 6 it is 0 even though the first byte is 0. The third byte is 6
  // throughout, yet the low-byte query returns it only in modes 0 and 1 and the mode 4 query only
  // in mode 4.
  const ParamCase params[] = {
      {0, 0, 1, 0, 6, 640, 0, 0, 0},  {0, 2, 1, 0, 6, 0, 0, 0, 0},   {1, 1, 0, 0, 6, 320, 0, 0, 0},
      {2, 0, 0, 1, 0, 0, 1, 0, 0},    {3, 1, 0, 0, 0, 320, 7, 0, 0}, {4, 0, 0, 0, 0, 0, 1, addr::kModeParams, 6},
      {5, 0, 0, 0, 0, 640, 7, 0, 0},  {6, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const ParamCase& c : params) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " p0 " << int(c.p0));
    LayWords(addr::kModeWord, {c.mode});
    SetParams({c.p0, 0, 6, 0, 0});
    EXPECT_EQ(Query(addr::kGetMode), c.mode);
    EXPECT_EQ(Query(addr::kModeIsZero), c.is_zero);
    EXPECT_EQ(Query(addr::kModeIsTwo), c.is_two);
    EXPECT_EQ(Query(addr::kModeLowParamByte), c.low_byte);
    EXPECT_EQ(Query(addr::kModeParamSpan), c.span);
    EXPECT_EQ(Query(addr::kModeDispatchQuery, 7), c.dispatch7);
    EXPECT_EQ(Query(addr::kModeFourParams), c.four_params);
    EXPECT_EQ(Query(addr::kModeFourParamByte2), c.four_byte2);
  }

  // The distance reads 0.0 while the phase byte is 19-21.
  rex::Store32(base(), addr::kModeBlock + mode_block::kDistance, std::bit_cast<uint32_t>(12.5f));
  for (uint8_t phase : {18, 19, 21, 22}) {
    SetPhase(phase);
    Call(addr::kModeBlockFloat);
    EXPECT_EQ(ctx.f1, phase >= 19 && phase <= 21 ? 0.0 : 12.5) << int(phase);
  }
}

TEST_F(ModeTest, FactorsAndScaling) {
  const uint32_t factors = Alloc(12);
  LayWords(factors, {std::bit_cast<uint32_t>(0.75f), std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(2.0f)});
  LayWords(addr::kImageDataHeader + 4 * image_data::kModeParamFactors, {factors});
  // The second argument picks the entry: 0, 1 and 2 give 0.75, 1.5 and 2.0. Either argument above
  // 2 falls back to 1.0, including 200, far beyond the three-entry table.
  const struct {
    uint32_t a, b;
    float factor;
  } cases[] = {{0, 0, 0.75f}, {2, 1, 1.5f}, {1, 2, 2.0f}, {2, 3, 1.0f}, {3, 0, 1.0f}, {0, 200, 1.0f}};
  for (const auto& c : cases) {
    Call(addr::kModeParamFactor, {c.a, c.b});
    EXPECT_EQ(ctx.f1, double(c.factor)) << c.a << "," << c.b;
  }
  // The state byte and the second parameter select the factor, so mode 3 with parameter 0 gives
  // 3.0 * 0.75 = 2.25, and state 3 leaves 3.0. Mode 2 uses the parameter record's 0.5 instead and
  // gives 1.5, not the table's 4.5. Modes 4 and 6 do not scale, though their parameters would
  // select 0.75 and 2.0.
  const struct {
    uint32_t mode, state;
    uint8_t p1;
    float scaled;
  } scale[] = {{0, 0, 1, 3.0f * 1.5f}, {3, 2, 0, 3.0f * 0.75f}, {5, 3, 0, 3.0f}, {2, 0, 1, 1.5f}, {4, 0, 0, 3.0f}, {6, 0, 2, 3.0f}};
  for (const auto& c : scale) {
    LayWords(addr::kModeWord, {c.mode});
    SetParams({0, c.p1, 0, 0, 0});
    state_byte_ = c.state;
    // The argument and the result share f1, so it must be loaded again before each call.
    ctx.f1 = 3.0;
    Call(addr::kModeScaleValue);
    EXPECT_EQ(ctx.f1, double(c.scaled)) << "mode " << c.mode;
  }
}

TEST_F(ModeTest, TheFrameCounterLatchesAt24InPhase22) {
  LayWords(addr::kModeWord, {3});
  SetPhase(21);
  Call(addr::kModeFrameCounterStep);
  EXPECT_EQ(rex::Load32(base(), addr::kModeBlock + mode_block::kFrameCounter), 0u);
  SetPhase(22);
  // 23 steps leave the latch at 0 and 24 set it, which fixes the limit exactly. Phase 21 did not
  // count at all.
  for (int i = 0; i < 23; ++i) Call(addr::kModeFrameCounterStep);
  EXPECT_EQ(Query(addr::kModeFrameLatch), 0u);
  Call(addr::kModeFrameCounterReset);
  for (int i = 0; i < 24; ++i) Call(addr::kModeFrameCounterStep);
  EXPECT_EQ(Query(addr::kModeFrameLatch), 1u);
  ASSERT_EQ(sprite_show_->count(), 1u);
  EXPECT_EQ(sprite_show_->calls()[0].r3, 3u);
  // Latched: neither counts nor resets.
  Call(addr::kModeFrameCounterStep);
  Call(addr::kModeFrameCounterReset);
  EXPECT_EQ(rex::Load32(base(), addr::kModeBlock + mode_block::kFrameCounter), 24u);
  EXPECT_EQ(sprite_show_->count(), 1u);
}

// ---- The mode part of a saved state ----


class ModeSerializeTest : public ModeTest {
 protected:
  uint32_t stream_ = 0;
  void SetUp() override {
    ModeTest::SetUp();
    stream_ = Alloc(state_stream::kSize);
    // The size is the second argument, in r4. Blocks come from the test's own allocator, so the
    // fake for freeing has nothing to do.
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4)); });
    FakeAt(top_level::addr::kHeapFree);
  }
  // Reads the blob into the mode block; -> the result.
  uint32_t Read(const Bytes& blob) {
    // The extra byte keeps the allocation nonzero for the empty blob.
    const uint32_t data = Alloc(uint32_t(blob.size()) + 1);
    rex::CopyToGuest(base(), data, blob.data(), blob.size());
    Call(addr::kStateStreamOpenRead, {stream_, blob.size(), data});
    Call(addr::kModeBlockSerialize, {stream_});
    return uint32_t(Result());
  }
  Bytes Written() {
    Call(addr::kStateStreamInitWrite, {stream_});
    Call(addr::kModeBlockSerialize, {stream_});
    EXPECT_EQ(Result(), 1u);
    Call(addr::kStateStreamSize, {stream_});
    // Result() holds the latest call's answer, so the size must be taken before the data address
    // is asked for.
    const uint32_t n = uint32_t(Result());
    Call(addr::kStateStreamData, {stream_});
    Bytes out(n);
    rex::CopyFromGuest(base(), uint32_t(Result()), out.data(), n);
    return out;
  }
};

// The mode byte comes first and its value decides what follows: three parameters and two booleans
// for modes 0 and 6, two parameters for mode 2, two and a boolean for mode 4. There the third
// parameter 9 is written as True, so nonzero values become 1.
TEST_F(ModeSerializeTest, WritesEachModesLayout) {
  const struct {
    uint32_t mode;
    Bytes params;
    std::string format, values;
  } cases[] = {
      {0, {3, 1, 7, 1, 0}, "<BBBB??", "0, 3, 1, 7, True, False"},
      {2, {4, 5, 6, 7, 8}, "<BBB", "2, 4, 5"},
      {4, {1, 2, 9, 7, 8}, "<BBB?", "4, 1, 2, True"},
      {6, {2, 2, 0, 0, 0}, "<BBBB??", "6, 2, 2, 0, False, False"},
  };
  for (const auto& c : cases) {
    const Bytes expected = rex::testing::PythonStructPack(c.format, c.values);
    if (expected.empty()) GTEST_SKIP() << "python3 is not available";
    LayWords(addr::kModeWord, {c.mode});
    SetParams(c.params);
    EXPECT_EQ(Written(), expected) << c.mode;
  }
}

// A successful read changes only the bytes its mode stores; the others keep the 0xEE laid
// beforehand. A failed read must leave both the mode 3 and all five 0xEE bytes, even when only the
// last byte of the blob is absent, so nothing may be stored before the whole blob has been
// accepted.
TEST_F(ModeSerializeTest, ReadsCommitOnlyWholeValidBlobs) {
  const struct {
    std::string format, values;
    size_t cut;  // bytes dropped from the end
    uint32_t result, mode;
    Bytes params;
  } cases[] = {
      {"<BBBB??", "5, 4, 0, 9, True, True", 0, 1, 5, {4, 0, 9, 1, 1}},
      {"<BBB?", "4, 7, 8, True", 0, 1, 4, {7, 8, 1, 0xEE, 0xEE}},
      {"<BBB", "2, 12, 3", 0, 1, 2, {12, 3, 0xEE, 0xEE, 0xEE}},
      {"<BBBBBB", "1, 0, 3, 0, 2, 1", 0, 1, 1, {0, 3, 0, 0, 1}},  // a stored 2 reads as false
      {"<BBBB??", "5, 4, 0, 9, True, True", 1, 0, 3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},  // truncated
      {"<BBB", "2, 12, 3", 3, 0, 3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},                   // empty
      {"<BBBBBB", "7, 0, 3, 0, 0, 1", 0, 0, 3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},        // corrupt mode
      {"<BBBBBB", "255, 0, 3, 0, 0, 1", 0, 0, 3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values + " cut " + std::to_string(c.cut));
    Bytes blob = rex::testing::PythonStructPack(c.format, c.values);
    if (blob.empty()) GTEST_SKIP() << "python3 is not available";
    blob.resize(blob.size() - c.cut);
    LayWords(addr::kModeWord, {3});
    SetParams({0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    EXPECT_EQ(Read(blob), c.result);
    EXPECT_EQ(Mode(), c.mode);
    EXPECT_EQ(Params(), c.params);
  }
  // A mode above 6 is not saved either.
  LayWords(addr::kModeWord, {9});
  Call(addr::kStateStreamInitWrite, {stream_});
  Call(addr::kModeBlockSerialize, {stream_});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kStateStreamSize, {stream_});
  // Nothing is written for a rejected mode, not even the mode byte.
  EXPECT_EQ(Result(), 0u);
}

// ---- The countdown object on the real registry ----

TEST_F(ModeTest, TheCountdownPlaysFourCuesAndFinishes) {
  std::vector<std::pair<uint32_t, uint32_t>> cues;  // (update number, name)
  uint32_t updates = 0;
  FakeAt(sound::addr::kSoundRequestByNameKind1).Does([&](PPCContext& c, uint8_t*) {
    cues.emplace_back(updates, uint32_t(c.r3));
  });
  FakeAt(guest::kRegisterAtExit);
  const uint32_t names = Alloc(16);
  for (uint32_t n = 0; n < 4; ++n) LayWords(addr::kImageDataHeader + 4 * (image_data::kCueSoundNames + n), {names + 4 * n});
  Call(addr::kModeHolderInitialiser);
  Call(addr::kModeObjectInitialiser);
  EXPECT_EQ(rex::Load32(base(), addr::kModeObject), addr::kModeObjectVtable);
  Call(addr::kModeObjectAttach);
  EXPECT_EQ(Query(addr::kModeObjectGone), 0u);
  // The first update starts the object (counter 192) and runs its first update step.
  while (updates < 400 && Query(addr::kModeObjectGone) == 0) {
    ++updates;
    Frame();
  }
  const uint32_t n0 = names, n1 = names + 4, n2 = names + 8, n3 = names + 12;
  ASSERT_EQ(cues.size(), 4u);
  EXPECT_EQ(cues[0].second, n0);
  EXPECT_EQ(cues[1].second, n1);
  EXPECT_EQ(cues[2], std::make_pair(cues[2].first, n2));
  EXPECT_EQ(cues[3], std::make_pair(cues[2].first, n3)) << "the third and fourth cue in one update";
  // Cues fall at counter values 192, 128 and 64, which are 64 updates apart; the last of these
  // plays two.
  EXPECT_EQ(cues[1].first - cues[0].first, 64u);
  EXPECT_EQ(cues[2].first - cues[1].first, 64u);
  EXPECT_EQ(rex::Load32(base(), addr::kModeObject + mode_object::kCueCounter), 0u);
  EXPECT_LE(updates, 196u);

  // Ending early: the end request and the end step clear the counter.
  cues.clear();
  Call(addr::kModeObjectAttach);
  Frame();
  // One frame both starts the object at 192 and takes the first step, which leaves 191.
  EXPECT_EQ(rex::Load32(base(), addr::kModeObject + mode_object::kCueCounter), 191u);
  Call(addr::kModeEnterSix);
  Frame();
  Frame();
  EXPECT_EQ(rex::Load32(base(), addr::kModeObject + mode_object::kCueCounter), 0u);
  EXPECT_EQ(Query(addr::kModeObjectGone), 1u);
}

// Calls the object's functions directly, without the registry, and lays the counter before each
// update, so every case stands alone.
TEST_F(ModeTest, TheCountdownStepsOneUpdateAtATime) {
  const uint32_t object = Alloc(mode_object::kSize);
  auto& cue = FakeAt(sound::addr::kSoundRequestByNameKind1);
  Call(addr::kModeObjectStart, {object});
  EXPECT_EQ(Result(), 1u);
  // Counter 2 is not yet finished, 1 finishes with this update, and 0 reports finished again.
  const struct {
    uint32_t before, cues;
    uint32_t finished;
  } cases[] = {{192, 1, 0}, {128, 1, 0}, {64, 2, 0}, {2, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    LayWords(object + mode_object::kCueCounter, {c.before});
    const size_t before = cue.count();
    Call(addr::kModeObjectUpdate, {object});
    EXPECT_EQ(Result(), c.finished) << c.before;
    EXPECT_EQ(cue.count() - before, c.cues) << c.before;
  }
  Call(addr::kModeObjectEnd, {object});
  EXPECT_EQ(rex::Load32(base(), object + mode_object::kCueCounter), 0u);
}

}  // namespace
}  // namespace game::emu_hooks
