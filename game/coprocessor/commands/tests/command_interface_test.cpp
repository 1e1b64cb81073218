// The command interface: the reset and the data RAM's start-up words, word streams through
// CoproWrite, the native begin/push/run path, the FIFO's and the ring's wrapping, the entries that
// move words and floats, and command numbers that name no handler.
#include <gmock/gmock.h>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class CommandInterfaceTest : public CoproTest {};

TEST_F(CommandInterfaceTest, ResetLeavesTheStateAndTheStartUpWords) {
  // A used state: every data word set, a command pending, parameters due.
  for (uint32_t n = 0; n < data::kWords; ++n) SetDataWord(n, 0xA5A5A5A5);
  LayWords(block_ + 4 * 16, {0x00012340});  // table set 0: list base
  LayWords(block_ + 4 * 32, {0x00045670});  // table set 0: record table base
  Write(kLoad);
  Write(1);
  Reset();

  EXPECT_EQ(int32_t(StateWord(state::kCommand)), -1);
  EXPECT_EQ(StateWord(state::kParamsDue), 11u) << "a reset leaves the parameters still due";
  for (uint32_t field : {state::kFifoStart, state::kFifoCount, state::kOutStart, state::kOutCount, state::kCurrentEntry}) {
    EXPECT_EQ(StateWord(field), 0u) << std::hex << field;
  }
  EXPECT_EQ(StateWord(state::kDataRamPtr), 0x82B2C658u);
  EXPECT_EQ(StateWord(state::kDataRamUpper), 0x82B2CE58u);
  EXPECT_EQ(StateWord(state::kSharedMemBase), machine::addr::kMachineSharedMemory);
  EXPECT_EQ(StateWord(state::kOutDest), machine::addr::kCoproOutputBuffer);
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0u);
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 0u);
  EXPECT_EQ(StateHalf(state::kRamWriteOffset), 0x200u);

  std::vector<uint32_t> expected(data::kWords, 0);
  const uint32_t startup[] = {0, 1, 0xFFFFFFFF, 0, 0x3F800000, 0xBF800000, 15, 0x130, 0x130, 0, 7, 8, 0x100, 0x200};
  for (uint32_t n = 0; n < 14; ++n) expected[n] = startup[n];
  for (uint32_t n = 0; n < 6; ++n) expected[512 + n] = startup[n];
  expected[518] = 0xBDCCCCCD;
  expected[105] = 0x00812340;
  expected[106] = 0x00845670;
  expected[126] = 1;
  for (uint32_t n = 0; n < data::kWords; ++n) EXPECT_EQ(DataWord(n), expected[n]) << "data word " << n;

  // The pending command is gone: the next word starts a command.
  EXPECT_EQ(Write(kAccumulatorGet), 4);
}

TEST_F(CommandInterfaceTest, AWordStreamRunsEachCommandInsideTheWriteOfItsLastWord) {
  // The command number is the word's low 8 bits.
  EXPECT_EQ(Write(0x12345600 | kMultiply), -1);
  EXPECT_EQ(Write(Bits(3.0f)), -1);
  EXPECT_EQ(Write(Bits(4.0f)), 4);
  EXPECT_EQ(rex::Load32(base(), machine::addr::kCoproOutputBuffer), Bits(12.0f));
  EXPECT_EQ(int32_t(StateWord(state::kCommand)), -1);
  EXPECT_EQ(StateWord(state::kFifoCount), 0u);

  // Without parameters a command runs inside its own command word; one that pushes nothing gives 0.
  EXPECT_EQ(Write(kNop), 0);
  EXPECT_EQ(Write(kAccumulatorGet), 4);
  // A no-op drops the parameters its entry declares.
  EXPECT_EQ(Write(kNopTwoWords), -1);
  EXPECT_EQ(Write(kAccumulatorGet), -1) << "taken as a parameter";
  EXPECT_EQ(Write(7), 0);
  EXPECT_EQ(Write(kAccumulatorGet), 4);
}

TEST_F(CommandInterfaceTest, HandlersPopStaleWordsAndThe257thParameterTakesTheFirstSlot) {
  // A multiply whose entry declares one word pops the word the last command left in slot 1.
  SetEntry(60, addr::kCoproMultiply, 1);
  EXPECT_EQ(RunFloats(kMultiply, {2.0f, 3.0f}), std::vector<uint32_t>{Bits(6.0f)});
  EXPECT_EQ(RunFloats(60, {5.0f}), std::vector<uint32_t>{Bits(15.0f)});
  EXPECT_EQ(StateWord(state::kFifoCount), 0u) << "the count went below 0 and was reset";

  // A load whose entry declares 257 words: the last word overwrote slot 0, which the load pops first.
  SetEntry(61, addr::kCoproMatrixLoad, 257);
  std::vector<uint32_t> words(257);
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = 0x1000 + i;
  Run(61, words);
  EXPECT_THAT(CurrentMatrix(), ElementsAre(0x1100, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
                                           0x1009, 0x100A, 0x100B));
}

TEST_F(CommandInterfaceTest, TheNativePathRunsWhenTheLastDueParameterArrives) {
  Call(addr::kCoproBeginCommand, {kMultiply});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kCoproPushParameter, {Bits(2.0f)});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kCoproPushParameter, {Bits(5.0f)});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kCoproRunCommand);
  EXPECT_EQ(Result(), 4u);
  EXPECT_EQ(rex::Load32(base(), machine::addr::kCoproOutputBuffer), Bits(10.0f));
  EXPECT_EQ(StateWord(state::kParamsDue), 0u) << "a run leaves the count of due parameters";

  Call(addr::kCoproBeginCommand, {kAccumulatorGet});
  EXPECT_EQ(Result(), 1u) << "no parameters";
  // A parameter pushed with no command begun counts down from what the last command left, and only
  // exactly 0 answers 1.
  Call(addr::kCoproPushParameter, {0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(int32_t(StateWord(state::kParamsDue)), -1);
}

TEST_F(CommandInterfaceTest, EveryFlushStartsAtTheBuffersFirstWordAfterTheRingWraps) {
  std::array<uint32_t, 12> m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = 0xC0DE0000 + k;
  LoadMatrix(m);
  for (int i = 0; i < 25; ++i) EXPECT_THAT(Run(kRead), ElementsAreArray(m)) << "read " << i;
  EXPECT_EQ(StateWord(state::kOutStart), 300u % 256u);
  EXPECT_EQ(StateWord(state::kOutCount), 0u);
}

TEST_F(CommandInterfaceTest, TheEntriesMoveWordsAndFloatsAsTheyAre) {
  // Pops take the FIFO in order; the float pop is the word's bits in a float register.
  Call(addr::kCoproBeginCommand, {kLoad});
  for (uint32_t w : {0x11111111u, 0x00000001u, 0x7F800001u, 0xFFC00000u}) Call(addr::kCoproPushParameter, {w});
  Call(addr::kCoproPopParameter);
  EXPECT_EQ(Result(), 0x11111111u);
  const uint64_t doubles[] = {0x36A0000000000000, 0x7FF0000020000000, 0xFFF8000000000000};
  for (uint64_t expected : doubles) {
    Call(addr::kCoproPopParameterFloat);
    EXPECT_EQ(std::bit_cast<uint64_t>(ctx.f1), expected) << std::hex << expected;
  }
  EXPECT_EQ(StateWord(state::kFifoStart), 4u);
  EXPECT_EQ(StateWord(state::kFifoCount), 0u);

  // A pushed float is rounded to single and not flushed.
  Call(addr::kCoproPushResult, {0xDEADBEEF});
  ctx.f1 = double(Float(0x80000001));
  Call(addr::kCoproPushResultFloat);
  ctx.f1 = 1.0 + 0x1p-40;
  Call(addr::kCoproPushResultFloat);
  Call(addr::kCoproFlushOutput);
  EXPECT_EQ(Result(), 12u);
  EXPECT_EQ(rex::Load32(base(), machine::addr::kCoproOutputBuffer + 0), 0xDEADBEEFu);
  EXPECT_EQ(rex::Load32(base(), machine::addr::kCoproOutputBuffer + 4), 0x80000001u);
  EXPECT_EQ(rex::Load32(base(), machine::addr::kCoproOutputBuffer + 8), 0x3F800000u);
  Call(addr::kCoproFlushOutput);
  EXPECT_EQ(Result(), 0u) << "nothing left to copy";
}

TEST_F(CommandInterfaceTest, NumbersWithoutAHandlerRunAsNoOpsWithoutParametersLoggedOncePerNumber) {
  // Entry 71 names nothing registered; 72 lies past the table, though the word it would read names
  // a handler; 255 would read the angle table.
  SetEntry(71, 0x82123450, 3);
  LayWords(addr::kCommandTable + 72 * command_entry::kSize, {addr::kCoproAccumulatorGet, 0});
  for (uint32_t number : {71u, 72u, 255u, 71u}) {
    EXPECT_EQ(Write(0xABCDEF00 | number), 0) << number;
    EXPECT_EQ(int32_t(StateWord(state::kCommand)), -1) << number;
  }
  EXPECT_EQ(Write(kAccumulatorGet), 4) << "the next word is a command again";

  Call(addr::kCoproBeginCommand, {0x10000});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kCoproRunCommand);
  EXPECT_EQ(Result(), 0u);

  std::vector<std::string> lines;
  for (const auto& line : LogTexts()) {
    if (line.find("coprocessor: command") != std::string::npos) lines.push_back(line);
  }
  EXPECT_THAT(lines, ElementsAre("coprocessor: command 71 names no handler; it runs as a no-op without parameters",
                                 "coprocessor: command 72 names no handler; it runs as a no-op without parameters",
                                 "coprocessor: command 255 names no handler; it runs as a no-op without parameters",
                                 "coprocessor: command 65536 names no handler; it runs as a no-op without parameters"));
}

}  // namespace
}  // namespace game::coprocessor::testing
