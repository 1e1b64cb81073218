// The coprocessor's ports as the emulated program reaches them through the bus, the direct entries
// native code uses, the shared-memory window and the register block, and the ports' reset.
#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/testing/guest_test.h"

namespace game::machine {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// Both handler tables run in the order 1, 2, 4, 8, 12, 16 bytes, the order of bus::kWidths,
// because WidthIndex picks the entry.
constexpr uint32_t kBusRead[6] = {addr::kBusRead8,  addr::kBusRead16,  addr::kBusRead32,
                                  addr::kBusRead64, addr::kBusRead96, addr::kBusRead128};
constexpr uint32_t kBusWrite[6] = {addr::kBusWrite8,  addr::kBusWrite16,  addr::kBusWrite32,
                                   addr::kBusWrite64, addr::kBusWrite96, addr::kBusWrite128};
// A size outside the six widths falls through to index 5, so a 3-byte buffer would be sent to the
// 16-byte handler; callers must pass a real width.
constexpr uint32_t WidthIndex(size_t w) { return w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : w == 8 ? 3 : w == 12 ? 4 : 5; }

// Start of the port's range. The port handlers ignore the offset inside the range, so kPort + 4
// and kPort + 8 reach the same port as kPort.
constexpr uint32_t kPort = 0x884000;
// Commands of the test's table.
constexpr uint32_t kMultiply = 2, kRead = 17, kTransformPoint = 26, kAccumulatorSet = 36, kAccumulatorGet = 37;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// Drives the ports through the real bus entries, with scratch_ as the guest-side buffer for the
// bytes moved, and checks the outcome in the count, index, status and storage words read straight
// from guest memory.
class CoproPortsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    scratch_ = Alloc(0x100);
    // Command number, then handler and parameter count. The count decides when a command runs:
    // multiply waits for two words after its number, while the matrix read has 0 and runs at once.
    const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> entries[] = {
        {kMultiply, {cop::kCoproMultiply, 2}},        {kRead, {cop::kCoproMatrixRead, 0}},
        {kTransformPoint, {cop::kCoproTransformPoint, 3}}, {kAccumulatorSet, {cop::kCoproAccumulatorSet, 1}},
        {kAccumulatorGet, {cop::kCoproAccumulatorGet, 0}},
    };
    for (const auto& [n, entry] : entries) {
      LayWords(cop::kCommandTable + coprocessor::command_entry::kSize * n, {entry.first, entry.second});
    }
    // Each test therefore starts with the port unblocked, status 1, and result count and read
    // index at 0.
    Call(addr::kCoproDeviceReset);
  }

  // The buffer is filled first, so bytes a handler leaves untouched come back as 0x11. That tells
  // an access nothing answers from one that reads zeros.
  Bytes BusRead(uint32_t width, uint32_t address, uint8_t fill = 0x11) {
    rex::FillGuest(base(), scratch_, fill, width);
    Call(kBusRead[WidthIndex(width)], {scratch_, address});
    Bytes out(width);
    rex::CopyFromGuest(base(), scratch_, out.data(), width);
    return out;
  }
  // The length of the byte list selects the bus width, so the same address can be tried at several
  // widths just by passing more or fewer bytes.
  void BusWrite(uint32_t address, const Bytes& bytes) {
    rex::CopyToGuest(base(), scratch_, bytes.data(), bytes.size());
    Call(kBusWrite[WidthIndex(bytes.size())], {address, scratch_});
  }
  // Guest words are big-endian, so the first byte is the most significant; building the value by
  // shifts keeps it independent of the host's byte order.
  uint32_t ReadWord(uint32_t address) {
    const Bytes b = BusRead(4, address);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
  void WriteWord(uint32_t address, uint32_t w) { BusWrite(address, {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}); }
  static Bytes WordBytes(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words) out.insert(out.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return out;
  }
  // Reads guest memory directly, bypassing the bus, so looking at a word cannot consume a result
  // or move the read index.
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint32_t Status() { return Word(addr::kCoproStatusWord); }
  uint32_t Count() { return Word(addr::kCoproResultCount); }
  uint32_t Index() { return Word(addr::kCoproReadIndex); }

  uint32_t scratch_ = 0;
};

TEST_F(CoproPortsTest, TheResetLeavesThePortsEnabledAndEmpty) {
  EXPECT_EQ(Word(addr::kCoproRegisterPointer), addr::kCoproControlWord);
  EXPECT_EQ(Word(addr::kCoproControlWord), 0u);
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Word(addr::kCoproSharedMemoryPointer), addr::kMachineSharedMemory);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Index(), 0u);
  EXPECT_EQ(Word(addr::kCoproSecondRegisterPointer), addr::kRenderRegisterWords);
  const uint32_t state = cop::kCoproState;
  EXPECT_EQ(Word(state + coprocessor::state::kSharedMemBase), addr::kMachineSharedMemory);
  EXPECT_EQ(Word(state + coprocessor::state::kOutDest), addr::kCoproOutputBuffer);
  EXPECT_EQ(int32_t(Word(state + coprocessor::state::kCommand)), -1);
}

TEST_F(CoproPortsTest, WordsThroughThePortRunCommandsAndTheStatusFollowsTheResults) {
  WriteWord(kPort, kMultiply);
  WriteWord(kPort + 4, Bits(3.0f));
  EXPECT_EQ(Status(), 1u) << "nothing produced yet";
  // The second parameter completes the multiply. Its 4 result bytes become a count of 4 >> 2 = 1,
  // and the status drops to 0 to show that a result waits.
  WriteWord(kPort + 8, Bits(-2.0f));
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(Count(), 1u);
  // The read moves the index to 1, which the count of 1 no longer exceeds, so status returns to 1
  // and count and index are cleared.
  EXPECT_EQ(ReadWord(kPort), Bits(-6.0f));
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Index(), 0u);

  // A command without results leaves count, index and status as they were.
  WriteWord(kPort, kRead);  // twelve results
  EXPECT_EQ(ReadWord(kPort), 0u);
  EXPECT_EQ(Index(), 1u);
  WriteWord(kPort, kAccumulatorSet);
  WriteWord(kPort, Bits(1.25f));
  // The set command yields no positive byte count, so TakeResults returns before touching anything
  // and the eleven unread matrix words stay pending.
  EXPECT_EQ(Count(), 12u);
  EXPECT_EQ(Index(), 1u);
  EXPECT_EQ(Status(), 0u);
  // The next results replace the count (the index stays where it was).
  WriteWord(kPort, kAccumulatorGet);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Word(addr::kCoproOutputBuffer), Bits(1.25f));
  // The index was still 1 from the earlier read, so the accumulator in word 0 is skipped. The
  // index then becomes 2, past the count of 1, and the port resets.
  EXPECT_EQ(ReadWord(kPort), 0u) << "word 1 of the buffer, left from the read";
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Index(), 0u);
}

TEST_F(CoproPortsTest, WideAndHalfwordAccessesOfThePort) {
  // Four words in one write: a transform of (1, 2, 3) by the all-zero matrix gives three zeros.
  BusWrite(kPort, WordBytes({kTransformPoint, Bits(1.0f), Bits(2.0f), Bits(3.0f)}));
  EXPECT_EQ(Count(), 3u);
  EXPECT_EQ(BusRead(12, kPort), WordBytes({0, 0, 0}));
  EXPECT_EQ(Status(), 1u);

  // A halfword write passes the word that ends with the halfword; a halfword read gives a word's
  // upper half.
  rex::Store32(base(), scratch_ + 0x40, 0xABCD0000 | kAccumulatorSet);
  // The handler loads the word at source - 2, here scratch_ + 0x40. BusWrite would put the
  // halfword at scratch_ itself, and the load would start before the buffer. The 0xABCD half does
  // not stop the command from being recognised.
  Call(addr::kBusWrite16, {kPort, scratch_ + 0x42});
  rex::Store32(base(), scratch_ + 0x40, 0x12345678);
  Call(addr::kBusWrite16, {kPort, scratch_ + 0x42});
  EXPECT_EQ(Word(cop::kCoproState + coprocessor::state::kDataRam + 4 * 104), 0x12345678u);
  WriteWord(kPort, kAccumulatorGet);
  // A halfword read uses up a whole result word: the lower half, 0x5678, is lost, and the status
  // goes back to 1 after this single access.
  EXPECT_EQ(BusRead(2, kPort), (Bytes{0x12, 0x34}));
  EXPECT_EQ(Status(), 1u);

  // Reading more than the count returns what the buffer holds and resets once the index passes it.
  WriteWord(kPort, kAccumulatorGet);
  EXPECT_EQ(BusRead(8, kPort), WordBytes({0x12345678, 0}));
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Index(), 0u);

  // Bytes reach nothing.
  BusWrite(kPort, {kAccumulatorGet});
  EXPECT_EQ(Status(), 1u);
  EXPECT_EQ(BusRead(1, kPort), Bytes{0x11});
}

TEST_F(CoproPortsTest, TheControlBitBlocksWritesButNotReads) {
  WriteWord(kPort, kAccumulatorGet);
  EXPECT_EQ(Count(), 1u);
  WriteWord(0x980000, 0x80000000);
  // The matrix read would raise the count to 12, so a count still at 1 shows that neither the
  // single word nor the four-word write got through.
  for (const Bytes& write : {WordBytes({kRead}), WordBytes({kRead, kRead, kRead, kRead})}) {
    BusWrite(kPort, write);
    EXPECT_EQ(Count(), 1u);
  }
  // Commands by address test the control bit in a branch of their own, so they need a separate
  // check.
  WriteWord(0x880000 + (kRead << 4), 0);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(int32_t(Word(cop::kCoproState + coprocessor::state::kCommand)), -1) << "no word reached the coprocessor";
  ReadWord(kPort);
  EXPECT_EQ(Status(), 1u);
}

TEST_F(CoproPortsTest, ACommandByAddressTakesTheNumberFromTheAddress) {
  // The address is 0x88011C; shifted right by 4 and masked with 0xFF it gives 0x11, command 17.
  // The low four address bits and the data word play no part.
  WriteWord(0x880000 | (kRead << 4) | 0xC, 0xFFFFFFFF);
  EXPECT_EQ(Count(), 12u);
  EXPECT_EQ(Status(), 0u);
  // Only 4-byte writes; reads there do nothing.
  Call(addr::kCoproDeviceReset);
  BusWrite(0x880000 | (kRead << 4), WordBytes({0, 0}));
  BusWrite(0x880000 | (kRead << 4), {0, 0});
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(BusRead(4, 0x880000 | (kRead << 4)), (Bytes{0x11, 0x11, 0x11, 0x11}));
}

TEST_F(CoproPortsTest, TheDirectEntriesLeaveTheStatusAlone) {
  // The value is 0xF02F, and (0xF02F >> 4) & 0xFF is 2: bits outside 4-11 are ignored.
  Call(addr::kCoproBusCommand, {kMultiply << 4 | 0xF00F});
  Call(addr::kCoproBusParameter, {Bits(2.5f)});
  Call(addr::kCoproBusParameter, {Bits(4.0f)});
  EXPECT_EQ(Count(), 1u);
  // A result is waiting, yet the status still reads 1, because the direct entries call TakeResults
  // with port set to false.
  EXPECT_EQ(Status(), 1u);
  Call(addr::kCoproBusCommand, {kRead << 4});
  EXPECT_EQ(Count(), 12u);
  Call(addr::kCoproBusCommand, {kAccumulatorGet << 4});
  EXPECT_EQ(Count(), 1u);
  Call(addr::kCoproBusReadResult);
  EXPECT_EQ(Result(), 0u) << "the accumulator after reset";
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Index(), 0u);
  // With nothing pending the read gives the buffer's first word again.
  Call(addr::kCoproBusReadResult);
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Status(), 1u);

  // Starting from 0 makes a stray store of 1 visible; the earlier checks, with the status already
  // 1, could not show it.
  rex::Store32(base(), addr::kCoproStatusWord, 0);
  Call(addr::kCoproBusCommand, {kAccumulatorGet << 4});
  Call(addr::kCoproBusReadResult);
  EXPECT_EQ(Status(), 0u) << "the last word read directly leaves the status as it was";
}

TEST_F(CoproPortsTest, ResultReadsStayInsideTheResultBuffer) {
  rex::Store32(base(), addr::kCoproOutputBuffer + 4 * 255, 0xAAAAAAAA);
  rex::Store32(base(), addr::kCoproResultCount, 256);
  rex::Store32(base(), addr::kCoproReadIndex, 255);
  // The read covers indices 255 to 258. Only 255 is inside the 256-word buffer; the other three
  // give 0 but still advance the index to 259, which ends the pending results.
  EXPECT_EQ(BusRead(16, kPort), WordBytes({0xAAAAAAAA, 0, 0, 0}));
  EXPECT_EQ(Count(), 0u);
  // Even a count that claims 300 words does not let index 256 read beyond the buffer.
  rex::Store32(base(), addr::kCoproResultCount, 300);
  rex::Store32(base(), addr::kCoproReadIndex, 256);
  Call(addr::kCoproBusReadResult);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(CoproPortsTest, TheSharedMemoryWindowEndsWithTheSharedMemory) {
  BusWrite(0x900010, WordBytes({0x01020304}));
  EXPECT_EQ(Word(addr::kMachineSharedMemory + 0x10), 0x01020304u);
  EXPECT_EQ(BusRead(1, 0x900011), Bytes{0x02});
  EXPECT_EQ(BusRead(2, 0x900012), (Bytes{0x03, 0x04}));
  // Offset 0x1FFF8 leaves 8 bytes before the 0x20000 end, so two of the four words are stored and
  // the rest dropped. The matching read leaves its last 8 bytes at the fill value.
  BusWrite(0x91FFF8, WordBytes({1, 2, 3, 4}));
  EXPECT_EQ(Word(addr::kMachineSharedMemory + 0x1FFF8), 1u);
  EXPECT_EQ(Word(addr::kMachineSharedMemory + 0x1FFFC), 2u);
  EXPECT_EQ(Word(addr::kRenderDeviceState), 0u) << "nothing lands past the shared memory";
  EXPECT_EQ(BusRead(16, 0x91FFF8), WordBytes({1, 2, 0x11111111, 0x11111111}));
  for (uint32_t a : {0x920000u, 0x97FFF0u}) {
    BusWrite(a, WordBytes({5, 6, 7, 8}));
    EXPECT_EQ(BusRead(4, a), (Bytes{0x11, 0x11, 0x11, 0x11}));
  }
  EXPECT_EQ(Word(addr::kRenderDeviceState), 0u);
  // 0x97FFF0 - 0x920000 is 0x5FFF0, the place the second write would reach if the window ran on
  // into the render device state.
  EXPECT_EQ(Word(addr::kRenderDeviceState + 0x5FFF0), 0u);
  // The pointer word is not what the window follows.
  rex::Store32(base(), addr::kCoproSharedMemoryPointer, 0x40000000);
  EXPECT_EQ(ReadWord(0x900010), 0x01020304u);
}

TEST_F(CoproPortsTest, RegisterAccessesStayInTheirRegistersStorage) {
  const uint32_t render_regs = addr::kRenderRegisterWords;
  const uint32_t io_file = render_regs + 0x10;  // the storage that follows the four render registers
  const uint32_t kept_io = Word(io_file);

  // 0x7FFFFFFF sets the control bits except the top one, which would block port writes. The second
  // word lands in the status register, which this path treats as plain storage.
  BusWrite(0x980000, WordBytes({0x7FFFFFFF, 0x00000005}));
  EXPECT_EQ(Word(addr::kCoproControlWord), 0x7FFFFFFFu);
  EXPECT_EQ(Status(), 5u);
  EXPECT_EQ(BusRead(8, 0x980000), WordBytes({0x7FFFFFFF, 5}));

  // Wide accesses run register by register: never into the shared-memory pointer or past the block.
  BusWrite(0x980004, WordBytes({6, 0xAB}));
  EXPECT_EQ(Status(), 6u);
  EXPECT_EQ(Word(render_regs), 0xABu);
  EXPECT_EQ(Word(addr::kCoproSharedMemoryPointer), addr::kMachineSharedMemory);
  BusWrite(0x980000, WordBytes({0, 1, 2}));
  EXPECT_EQ(Word(addr::kCoproSharedMemoryPointer), addr::kMachineSharedMemory);
  EXPECT_EQ(Word(render_regs), 2u);
  // Offset 0x14 is the last render register. Offsets 0x18, 0x1C and 0x20 share the spare word, so
  // they overwrite each other in turn and 0x20 remains.
  BusWrite(0x980014, WordBytes({0x14, 0x18, 0x1C, 0x20}));
  EXPECT_EQ(Word(render_regs + 0xC), 0x14u);
  EXPECT_EQ(Word(addr::kCoproSpareWord), 0x20u);
  EXPECT_EQ(Word(io_file), kept_io);
  // Just the word at offset 0x20 is moved; the next would be at 0x24, the block's size, where the
  // loop stops.
  BusWrite(0x980020, WordBytes({0x21, 0x22, 0x23, 0x24}));
  EXPECT_EQ(Word(addr::kCoproSpareWord), 0x21u);
  EXPECT_EQ(BusRead(16, 0x980020), WordBytes({0x21, 0x11111111, 0x11111111, 0x11111111}));

  // Bytes and halfwords at their place in the register's word; unaligned offsets are the spare word.
  EXPECT_EQ(BusRead(1, 0x980004), Bytes{0});
  EXPECT_EQ(BusRead(2, 0x980000), (Bytes{0, 0}));
  BusWrite(0x980003, {0x99});
  EXPECT_EQ(Word(addr::kCoproSpareWord), 0x00000099u);
  // Offset 7 is byte 3 of its word, so min(2, 4 - 3) = 1 byte moves: 0x55 is stored and 0x66
  // dropped instead of spilling into the following word.
  BusWrite(0x980007, {0x55, 0x66});
  EXPECT_EQ(Word(addr::kCoproSpareWord), 0x00000055u);
  EXPECT_EQ(Word(addr::kCoproSpareWord + 4), 0u);
  EXPECT_EQ(BusRead(4, 0x980002), WordBytes({0x00000055}));
  // Past the block nothing.
  BusWrite(0x980024, WordBytes({1}));
  EXPECT_EQ(BusRead(4, 0x980024), (Bytes{0x11, 0x11, 0x11, 0x11}));
}

TEST_F(CoproPortsTest, TheRenderDevicesCommandSideTakesWordsOnly) {
  auto& list_write = FakeAt(addr::kRenderListWrite);
  auto& list_read = FakeAt(addr::kRenderListRead);
  BusWrite(0x801008, WordBytes({1}));
  BusWrite(0x804000, WordBytes({1, 2, 3}));
  BusWrite(0x804000, {1, 2});
  BusRead(8, 0x802008);
  BusRead(2, 0x802008);
  // Writes pass (address, source) and reads (destination, address). A wide access becomes one call
  // per word with both arguments stepping by 4, and the 2-byte accesses add no call.
  EXPECT_THAT(list_write.Args(), ElementsAre(std::pair{0x801008u, scratch_}, std::pair{0x804000u, scratch_},
                                             std::pair{0x804004u, scratch_ + 4}, std::pair{0x804008u, scratch_ + 8}));
  EXPECT_THAT(list_read.Args(), ElementsAre(std::pair{scratch_, 0x802008u}, std::pair{scratch_ + 4, 0x80200Cu}));
  // Between the port and the window nothing answers.
  BusWrite(0x888000, WordBytes({kAccumulatorGet}));
  // 0x888000 is the exclusive end of the port range; had the port taken the word, the accumulator
  // read would have left a count of 1.
  EXPECT_EQ(Count(), 0u);
}

}  // namespace
}  // namespace game::machine
