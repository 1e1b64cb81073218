// ferrogpu end to end: the ring drain and the packets it runs, waits, and malformed command streams.

#include <random>

#include "ferrogpu/settle.h"
#include "gpu_test_support.h"

namespace ferrogpu::testing {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;

// ---- packets ----

using PacketTest = GpuTest;

TEST_F(PacketTest, RegisterPacketsAndFillers) {
  StartGpu();
  Submit({0x00000000});
  EXPECT_EQ(ReadReg(0x01C4), 1u);
  EXPECT_TRUE(Logged("ferrogpu: drained to 00000001 (1 packets walked so far)"));

  Submit({0x00010100, 0xAAAA, 0xBBBB,   // registers 0x100 and 0x101
          0x00018102, 0xCCCC, 0xDDDD,   // both words to register 0x102
          0x40010010, 0x1010, 0x2020,   // registers 0x010 and 0x020
          0x80000000,                   // type 2: one word
          pm4::Type0(0x01C5, 1), 0x999,  // a packet write to the write-pointer register moves nothing
          pm4::Type0(0x5002, 2), 1, 2});  // the second word would land past the register file
  EXPECT_EQ(ReadReg(0x0100), 0xAAAAu);
  EXPECT_EQ(ReadReg(0x0101), 0xBBBBu);
  EXPECT_EQ(ReadReg(0x0102), 0xDDDDu);
  EXPECT_EQ(ReadReg(0x0103), 0u);
  EXPECT_EQ(ReadReg(0x0010), 0x1010u);
  EXPECT_EQ(ReadReg(0x0020), 0x2020u);
  EXPECT_EQ(ReadReg(0x01C5), 0x999u);
  EXPECT_EQ(ReadReg(0x01C4), wptr_);
  Submit({pm4::Type0(0x0200, 1), 0x42});
  EXPECT_EQ(ReadReg(0x0200), 0x42u);
}

TEST_F(PacketTest, FillerRunsOfAnyLengthEndAtTheNextPacketAlsoAcrossTheRingsEnd) {
  StartGpu();
  wptr_ = kRingWords - 21;  // the ring wraps inside the runs below
  WriteReg(0x01C5, wptr_);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  Words w;
  for (uint32_t n = 1; n <= 9; ++n) {
    for (uint32_t k = 0; k < n; ++k) w.push_back(k % 3 == 1 ? 0u : pm4::kType2);
    w.insert(w.end(), {pm4::Type0(0x0300 + n, 1), n});
  }
  w.insert(w.end(), {0x80001234u, pm4::Type0(0x0310, 1), 0x10});  // type 2 with other bits: one word
  w.insert(w.end(), 6, pm4::kType2);                              // a run up to the write pointer
  Submit(w);
  for (uint32_t n = 1; n <= 9; ++n) EXPECT_EQ(ReadReg(0x0300 + n), n) << n;
  EXPECT_EQ(ReadReg(0x0310), 0x10u);
  EXPECT_EQ(ReadReg(0x01C4), wptr_);
}

TEST_F(PacketTest, AnIncompletePacketIsDroppedAndTheReadPointerStillMoves) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  // Type 3 and type 0 packets whose counts run past the write pointer.
  for (const Words& w : {Words{pm4::Type3(pm4::kMemWrite, 3), Phys(target) | 2, 0x1111},
                         Words{pm4::Type0(0x0300, 4), 1, 2}, Words{0x40010010, 5}}) {
    Submit(w);
    EXPECT_EQ(ReadReg(0x01C4), wptr_);
  }
  EXPECT_EQ(Load32(base(), target), 0u);
  EXPECT_EQ(ReadReg(0x0300), 0u);
  EXPECT_EQ(ReadReg(0x0010), 0u);
  // The packets wrap around the end of the ring.
  wptr_ = kRingWords - 2;
  WriteReg(0x01C5, wptr_);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  Submit(MemWrite(Phys(target) | 2, {0x12345678}));
  EXPECT_EQ(Load32(base(), target), 0x12345678u);
}

TEST_F(PacketTest, MemoryWritesFollowTheEndianModeOfTheAddress) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  struct Case {
    uint32_t mode;
    std::array<uint8_t, 4> bytes;  // of 0x11223344
    uint32_t second;               // 0x55667788 as the guest then reads it
  };
  for (const Case c : {Case{2, {0x11, 0x22, 0x33, 0x44}, 0x55667788}, Case{0, {0x44, 0x33, 0x22, 0x11}, 0x88776655},
                       Case{1, {0x33, 0x44, 0x11, 0x22}, 0x77885566}, Case{3, {0x22, 0x11, 0x44, 0x33}, 0x66558877}}) {
    const uint32_t at = target + 16 * c.mode;
    Submit(MemWrite(Phys(at) | c.mode, {0x11223344, 0x55667788}));
    EXPECT_EQ((std::array<uint8_t, 4>{Load8(base(), at), Load8(base(), at + 1), Load8(base(), at + 2),
                                      Load8(base(), at + 3)}),
              c.bytes)
        << "mode " << c.mode;
    // The next value goes to the next word in the same mode.
    EXPECT_EQ(Load32(base(), at + 4), c.second) << "mode " << c.mode;
  }

  // Register to memory, clearing a word, the event extent record and the shadow event write.
  WriteReg(0x0400, 0xDEADBEEF);
  Store32(base(), target + 0x100, 0xFFFFFFFF);
  Submit({pm4::Type3(pm4::kRegToMem, 2), 0x0400, Phys(target + 0x80) | 2,
          pm4::Type3(pm4::kClearMemoryWord, 1), Phys(target + 0x100) | 3,
          pm4::Type3(pm4::kEventWriteExtent, 2), 0x45, Phys(target + 0x200),
          pm4::Type3(pm4::kSwapMarker, 1), 0,
          pm4::Type3(pm4::kSwapMarker, 1), 0,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, Phys(target + 0x300) | 2, 0x777,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0, Phys(target + 0x304) | 2, 0x777});
  EXPECT_EQ(Load32(base(), target + 0x80), 0xDEADBEEFu);
  EXPECT_EQ(Load32(base(), target + 0x100), 0u);
  std::vector<uint8_t> extent(12);
  rex::CopyFromGuest(base(), target + 0x200, extent.data(), 12);
  EXPECT_EQ(extent, (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ReadReg(0x21F9), 5u);
  EXPECT_EQ(Load32(base(), target + 0x300), 2u);
  EXPECT_EQ(Load32(base(), target + 0x304), 0x777u);
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: EVENT_WRITE_SHD -> phys {:08X} = 00000002 (counter)", Phys(target + 0x300))));
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: EVENT_WRITE_SHD -> phys {:08X} = 00000777", Phys(target + 0x304))));
}

TEST_F(PacketTest, RegisterOpcodes) {
  StartGpu();
  const uint32_t block = AllocPhysical(0x1000);
  LayWords(block, {0xB0, 0xB1, 0xB2});
  WriteReg(0x0500, 0xFF00FF00);
  WriteReg(0x0501, 0x0000FFFF);  // an and-mask held in a register
  WriteReg(0x0502, 0x00000011);  // an or-mask held in a register
  WriteReg(0x0510, 0xFF00FF00);
  Submit({pm4::Type3(pm4::kRegRmw, 3), 0x0500, 0x0FF00000, 0x00000001,            // masks in the packet
          pm4::Type3(pm4::kRegRmw, 3), 0xC0000510, 0x0501, 0x0502,                  // masks in registers
          pm4::Type3(pm4::kLoadRegisterBlock, 3), 0x00040010, 0xA0, 0xA1,           // block 4: from 0x2010
          pm4::Type3(pm4::kLoadRegisterBlock, 3), 0x00070010, 0xE0, 0xE1,           // no such block
          pm4::Type3(pm4::kLoadRegisterBlockFromMemory, 3), Phys(block), 0x00040100, 0x1003,
          pm4::Type3(pm4::kSetConstant, 3), 0x00070600, 0xC0, 0xC1,                 // from 0x0600
          pm4::Type3(pm4::kEventWrite, 1), 0x7F,
          pm4::Type3(pm4::kQueryEvent, 1), 0x100 | 35,                              // bit 35: register 0xC45 bit 3
          pm4::Type3(pm4::kQueryEvent, 1), 0x100 | 2});
  EXPECT_EQ(ReadReg(0x0500), 0x0F000001u);
  EXPECT_EQ(ReadReg(0x0510), 0x0000FF11u);
  EXPECT_EQ(ReadReg(0x2010), 0xA0u);
  EXPECT_EQ(ReadReg(0x2011), 0xA1u);
  EXPECT_EQ(ReadReg(0x2100), 0xB0u);
  EXPECT_EQ(ReadReg(0x2102), 0xB2u);
  EXPECT_EQ(ReadReg(0x2103), 0u);
  EXPECT_EQ(ReadReg(0x0600), 0xC0u);
  EXPECT_EQ(ReadReg(0x0601), 0xC1u);
  EXPECT_EQ(ReadReg(0x0C44), 1u << 2);
  EXPECT_EQ(ReadReg(0x0C45), 1u << 3);
  EXPECT_EQ(ReadReg(0x21F9), 8u);
  Submit({pm4::Type3(pm4::kQueryEvent, 1), 0});
  EXPECT_EQ(ReadReg(0x21F9), 7u);
  EXPECT_TRUE(Logged("ferrogpu: first PM4 type-3 opcode 21 (3 words)"));
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: first PM4 type-3 opcode 23"), 1);

  // Conditional writes: one poll, no waiting.
  const uint32_t flag = AllocPhysical(0x1000);
  Store32(base(), flag, 5);
  WriteReg(0x0700, 9);
  struct Case {
    uint32_t control, poll, reference, mask;
    bool writes;
  };
  const uint32_t kMem = 0x10, kWriteMem = 0x100;
  int n = 0;
  for (const Case c : {Case{3, 0x0700, 9, 0xFFFFFFFF, true},             // reg == 9
                       Case{1, 0x0700, 9, 0xFFFFFFFF, false},            // reg < 9
                       Case{6 | kMem, Phys(flag) | 2, 4, 0xFF, true},    // mem > 4
                       Case{2 | kMem, Phys(flag) | 2, 4, 0xFF, false},   // mem <= 4
                       Case{7, 0, 0, 0, true},                           // always
                       Case{0, 0x0700, 9, 0xFFFFFFFF, false}}) {         // never
    ++n;
    const uint32_t to_register = 0x0710 + n;
    Submit({pm4::Type3(pm4::kCondWrite, 6), c.control, c.poll, c.reference, c.mask, to_register, 0x1000u + n});
    EXPECT_EQ(ReadReg(to_register), c.writes ? 0x1000u + n : 0u) << "case " << n;
    Submit({pm4::Type3(pm4::kCondWrite, 6), c.control | kWriteMem, c.poll, c.reference, c.mask,
            Phys(flag + 4 * n) | 2, 0x2000u + n});
    EXPECT_EQ(Load32(base(), flag + 4 * n), c.writes ? 0x2000u + n : 0u) << "case " << n;
  }
}

// Register blocks are stored in one go where they can be; a block that reaches a register with a
// side effect, the end of the register file or the ring's end keeps every register's own behaviour.
TEST_F(PacketTest, RegisterBlocksKeepEachRegistersSideEffects) {
  StartGpu();
  const uint32_t scratch = AllocPhysical(0x1000);
  const uint32_t block = AllocPhysical(0x1000);
  LayWords(block, {0xD0, 0xD1, 0xD2});
  WriteReg(0x01DD, Phys(scratch));
  WriteReg(0x01DC, 0xFF);  // every scratch register is written back
  wptr_ = kRingWords - 30;  // the ring wraps inside the last block below
  WriteReg(0x01C5, wptr_);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  Submit({pm4::Type0(0x0576, 4), 0x76, 0x77, 0x78, 0x79,                    // into scratch 0 and 1
          pm4::Type3(pm4::kSetConstant, 4), 0x0A30, 0x30, 0x31, 0x32,      // over the wait latch
          pm4::Type3(pm4::kSetConstant, 4), 0x5001, 0x51, 0x52, 0x53,      // past the file's end: dropped there
          pm4::Type3(pm4::kSetConstant, 4), 0x057E, 0xE6, 0xE7, 0xE8,      // scratch 6 and 7, then on
          pm4::Type3(pm4::kLoadRegisterBlockFromMemory, 3), Phys(block), 0x00040200, 3,  // to 0x2200
          pm4::Type0(0x0400, 12), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // across the ring's end
  EXPECT_EQ(ReadReg(0x0576), 0x76u);
  EXPECT_EQ(ReadReg(0x0578), 0x78u);
  EXPECT_EQ(Load32(base(), scratch), 0x78u);
  EXPECT_EQ(Load32(base(), scratch + 4), 0x79u);
  EXPECT_EQ(ReadReg(0x0A30), 0x30u);
  EXPECT_EQ(ReadReg(0x0A31), 0x80000031u);
  EXPECT_EQ(ReadReg(0x0A32), 0x32u);
  EXPECT_EQ(Load32(base(), scratch + 24), 0xE6u);
  EXPECT_EQ(Load32(base(), scratch + 28), 0xE7u);
  EXPECT_EQ(ReadReg(0x0580), 0xE8u);
  EXPECT_EQ(Load32(base(), scratch + 32), 0u);  // 0x0580 is not a scratch register
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadReg(0x2200 + i), 0xD0 + i) << i;
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ReadReg(0x0400 + i), i + 1) << i;
  EXPECT_EQ(ReadReg(0x01C4), wptr_);
}

// The drain learns from an opcode's first packet how to run the next ones (straight to the handler,
// or stepped over when it does nothing here); later packets keep predication, side effects and
// messages as the first one had them.
TEST_F(PacketTest, LaterPacketsOfAnOpcodeKeepPredicationAndRegisterSideEffects) {
  StartGpu();
  constexpr uint32_t kDraw = 0x22;
  const uint32_t scratch = AllocPhysical(0x1000);
  WriteReg(0x01DD, Phys(scratch));
  WriteReg(0x01DC, 0xFF);
  Submit({pm4::Type3(pm4::kSetConstant, 2), 0x0600, 0x60, pm4::Type3(kDraw, 1), 0,
          pm4::Type3(pm4::kLoadRegisterBlock, 2), 0x00040300, 0x30});
  Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 0,                        // the bins close
          pm4::Type3(pm4::kSetConstant, 2, true), 0x0601, 0x61,           // predicated: skipped
          pm4::Type3(kDraw, 1, true), 0,                                  // predicated: skipped and said
          pm4::Type3(pm4::kSetConstant, 2), 0x0602, 0x62,
          pm4::Type3(pm4::kSetConstant, 3), 0x0579, 0x79, 0x7A,           // scratch 1 and 2
          pm4::Type3(pm4::kLoadRegisterBlock, 2), 0x00070000, 0x70,       // no such block
          pm4::Type3(pm4::kLoadRegisterBlock, 2), 0x00040301, 0x31,
          pm4::Type3(kDraw, 1), 0,
          // Single-register packets: a scratch register, the wait latch, one past the file's end.
          pm4::Type0(0x057B, 1), 0x7B, pm4::Type0(0x0A31, 1), 5, pm4::Type0(0x7FFF, 1), 0xEE});
  EXPECT_EQ(ReadReg(0x0600), 0x60u);
  EXPECT_EQ(ReadReg(0x0601), 0u);
  EXPECT_EQ(ReadReg(0x0602), 0x62u);
  EXPECT_EQ(ReadReg(0x2300), 0x30u);
  EXPECT_EQ(ReadReg(0x2301), 0x31u);
  for (uint32_t n : {1u, 2u, 3u}) EXPECT_EQ(Load32(base(), scratch + 4 * n), 0x78u + n) << n;
  EXPECT_EQ(ReadReg(0x0A31), 0x80000005u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: predicated SKIP opcode 55"), 1);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: predicated SKIP opcode 22"), 1);
  for (const char* first : {"ferrogpu: first PM4 type-3 opcode 55", "ferrogpu: first PM4 type-3 opcode 22",
                            "ferrogpu: first PM4 type-3 opcode 2D"}) {
    EXPECT_EQ(CountLoggedPrefix(first), 1) << first;
  }
  EXPECT_EQ(ReadReg(0x01C4), wptr_);

  // The bins open again: predicated packets run like the others, but for the swap marker.
  Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 1,
          pm4::Type3(pm4::kSetConstant, 2, true), 0x0603, 0x63,
          pm4::Type3(pm4::kSetConstant, 2, true), 0x0604, 0x64,
          pm4::Type3(pm4::kSwapMarker, 1, true), 0,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, Phys(scratch + 0x40) | 2, 0,
          pm4::Type3(pm4::kSetBinMaskLo, 1), 0,                           // and close once more
          pm4::Type3(pm4::kSetConstant, 2, true), 0x0605, 0x65});
  EXPECT_EQ(ReadReg(0x0603), 0x63u);
  EXPECT_EQ(ReadReg(0x0604), 0x64u);
  EXPECT_EQ(Load32(base(), scratch + 0x40), 0u);  // no swap counted
  EXPECT_EQ(ReadReg(0x0605), 0u);
}

// Random streams of register packets, register loads, draws, filler and bin changes, some in an
// indirect buffer, some across the ring's end, handed over in pieces: the register file and the
// scratch write-backs end as a plain model of the packets, run word by word, has them.
class RegisterStreamModel {
 public:
  explicit RegisterStreamModel(uint32_t seed) : random_(seed) {}

  // Appends one packet (or filler run) to `out` and applies it to the model.
  void AddPacket(Words& out, bool allow_bins = true) {
    const uint32_t kind = Below(allow_bins ? 10 : 9);
    switch (kind) {
      case 0: {  // filler: zero words, type-2 NOPs, a type-2 header with other bits
        const uint32_t n = 1 + Below(40);
        for (uint32_t i = 0; i < n; ++i) out.push_back(Below(5) == 0 ? 0u : Below(4) == 0 ? 0x80001234u : pm4::kType2);
        break;
      }
      case 1:
      case 2: {  // type 0, now and then every word to one register
        const uint32_t first = Register(0x7FFF), count = 1 + Below(12);
        const bool one = Below(5) == 0;
        out.push_back(pm4::Type0(first, count, one));
        for (uint32_t i = 0; i < count; ++i) Write(one ? first : first + i, Value(out));
        break;
      }
      case 3: {  // type 1
        const uint32_t a = Register(0x7FF), b = Register(0x7FF);
        out.push_back(pm4::Type1(a, b));
        Write(a, Value(out));
        Write(b, Value(out));
        break;
      }
      case 4:
      case 5: {  // constants, either opcode
        const uint32_t start = Register(0xFFFF), n = Below(12);
        const bool runs = Predicated(out, Below(2) ? pm4::kSetConstant : pm4::kSetConstantAlt, n + 1);
        out.push_back(start | Below(0x10000) << 16);
        for (uint32_t i = 0; i < n; ++i) {
          const uint32_t v = Value(out);
          if (runs) Write((start & 0xFFFF) + i, v);
        }
        break;
      }
      case 6: {  // a register block, now and then one that does not exist
        static constexpr uint32_t kBases[] = {0x4000, 0x4800, 0x4900, 0x4908, 0x2000};
        const uint32_t type = Below(7), index = Below(0x800), n = Below(10);
        const bool runs = Predicated(out, pm4::kLoadRegisterBlock, n + 1);
        out.push_back(type << 16 | index);
        for (uint32_t i = 0; i < n; ++i) {
          const uint32_t v = Value(out);
          if (runs && type < 5) Write(kBases[type] + index + i, v);
        }
        break;
      }
      case 7:
      case 8: {  // a draw: nothing here
        const uint32_t n = 1 + Below(4);
        Predicated(out, 0x22, n);
        for (uint32_t i = 0; i < n; ++i) out.push_back(random_());
        break;
      }
      default: {  // the bins: open or closed
        static constexpr uint64_t kBins[] = {0, 1, 0xFFFFFFFF, 1ull << 40};
        const uint64_t bits = kBins[Below(4)];
        const bool mask = Below(3) == 0;
        out.insert(out.end(), {pm4::Type3(mask ? pm4::kSetBinMask : pm4::kSetBinSelect, 2), uint32_t(bits >> 32),
                               uint32_t(bits)});
        (mask ? mask_ : select_) = bits;
        break;
      }
    }
  }
  uint32_t Below(uint32_t n) { return random_() % n; }

  std::vector<uint32_t> registers = std::vector<uint32_t>(kMaxRegister + 1, 0);
  uint32_t scratch[8] = {};

 private:
  // First registers near the registers with a side effect and the file's end, or anywhere, but for
  // runs that would reach the ring's and the scratch set-up registers.
  uint32_t Register(uint32_t limit) {
    static constexpr uint32_t kNear[] = {0x0574, 0x0A2E, 0x4FFC, 0x0800};
    uint32_t r;
    do {
      r = Below(2) ? kNear[Below(4)] + Below(10) : Below(limit + 1);
    } while (r > limit || (r >= 0x01B0 && r < 0x01E0));
    return r;
  }
  uint32_t Value(Words& out) {
    out.push_back(random_());
    return out.back();
  }
  // Appends a type-3 header, predicated now and then; true when the packet runs.
  bool Predicated(Words& out, uint32_t opcode, uint32_t count) {
    const bool predicated = Below(3) == 0;
    out.push_back(pm4::Type3(opcode, count, predicated));
    return !predicated || (select_ & mask_) != 0;
  }
  void Write(uint32_t index, uint32_t value) {
    if (index > kMaxRegister) return;
    registers[index] = index == 0x0A31 ? value | 0x80000000u : value;
    if (index >= 0x0578 && index < 0x0580) scratch[index - 0x0578] = value;
  }

  static constexpr uint32_t kMaxRegister = 0x5002;
  std::mt19937 random_;
  uint64_t select_ = 0xFFFFFFFF, mask_ = 0xFFFFFFFF;
};

TEST_F(PacketTest, RandomStreamsRunAsAPlainModelOfTheirPackets) {
  constexpr uint32_t kWindowRegisters = 0x4000;  // the registers the window shows
  StartGpu();
  const uint32_t scratch = AllocPhysical(0x1000);
  const uint32_t indirect = AllocPhysical(0x4000);
  WriteReg(0x01DD, Phys(scratch));
  WriteReg(0x01DC, 0xFF);
  wptr_ = kRingWords - 3000;  // the second piece or so crosses the ring's end
  WriteReg(0x01C5, wptr_);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    RegisterStreamModel model(seed);
    // The model's start: the bins open, and what the registers and the scratch words hold now.
    Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 0xFFFFFFFF, pm4::Type3(pm4::kSetBinMask, 2), 0, 0xFFFFFFFF});
    for (uint32_t i = 0; i < kWindowRegisters; ++i) model.registers[i] = ReadReg(i);
    for (uint32_t n = 0; n < 8; ++n) model.scratch[n] = Load32(base(), scratch + 4 * n);
    for (uint32_t piece = 0; piece < 12; ++piece) {
      Words stream;
      while (stream.size() < 1500) {
        if (model.Below(40) == 0) {  // an indirect buffer of its own packets, bins left alone
          Words inner;
          while (inner.size() < 200) model.AddPacket(inner, false);
          for (uint32_t i = 0; i < inner.size(); ++i) Store32(base(), indirect + 4 * i, inner[i]);
          stream.insert(stream.end(), {pm4::Type3(pm4::kIndirectBuffer, 2), Phys(indirect), uint32_t(inner.size())});
          Submit(stream);
          stream.clear();
          continue;
        }
        model.AddPacket(stream);
      }
      Submit(stream);
    }
    for (uint32_t i = 0; i < kWindowRegisters; ++i) {
      const bool computed = i == 0x0F00 || i == 0x0F01 || i == 0x194C || i == 0x1951 || i == 0x1961;
      if (computed || (i >= 0x01C0 && i < 0x01E0)) continue;
      ASSERT_EQ(ReadReg(i), model.registers[i]) << std::hex << "register " << i;
    }
    for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(Load32(base(), scratch + 4 * n), model.scratch[n]) << n;
  }
}

TEST_F(PacketTest, OcclusionCountRecords) {
  StartGpu();
  const uint32_t record = AllocPhysical(0x1000);
  WriteReg(0x2325, Phys(record));
  struct Case {
    int marker_at;  // first of the two marker words, or -1
    uint32_t word0, word4;
  };
  for (const Case c : {Case{4, 0xE8030000, 0xE8030000}, Case{2, 0xE8030000, 0xE8030000}, Case{-1, 0, 0}}) {
    for (int i = 0; i < 8; ++i) Store32(base(), record + 4 * i, 0x01010101u * (i + 1));
    if (c.marker_at >= 0) LayWords(record + 4 * c.marker_at, {0xFFFFFEED, 0xFFFFFEED});
    Submit({pm4::Type3(pm4::kEventWriteZpd, 1), 0});
    for (int i = 0; i < 8; ++i) {
      const uint32_t want = i == 0 ? c.word0 : i == 4 ? c.word4 : 0;
      EXPECT_EQ(Load32(base(), record + 4 * i), want) << "marker " << c.marker_at << " word " << i;
    }
  }
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: ZPD #0 counts_addr={:08X} struct: 01010101 02020202 03030303 04040404 EDFEFFFF EDFEFFFF 07070707 "
      "08080808",
      Phys(record))));
  // Without an address nothing is touched.
  WriteReg(0x2325, 0);
  Submit({pm4::Type3(pm4::kEventWriteZpd, 1), 0});
  EXPECT_TRUE(Logged(
      "ferrogpu: ZPD #3 counts_addr=00000000 struct: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
      "00000000"));
}

TEST_F(PacketTest, PredicatedPacketsFollowTheBins) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  const uint32_t predicated_fence = pm4::Type3(pm4::kMemWrite, 2, true);
  Submit({predicated_fence, Phys(target) | 2, 1});
  EXPECT_EQ(Load32(base(), target), 1u);

  Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 0});
  EXPECT_TRUE(Logged("ferrogpu: SET_BIN_SELECT64 -> select=0000000000000000 mask=00000000FFFFFFFF"));
  for (uint32_t i = 0; i < 9; ++i) Submit({predicated_fence, Phys(target + 4 + 4 * i) | 2, 1});
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Load32(base(), target + 4 + 4 * i), 0u);
  EXPECT_EQ(CountLogged("ferrogpu: predicated SKIP opcode 3D (2 words) select=0000000000000000 "
                        "mask=00000000FFFFFFFF"),
            8);

  // Select and mask meet in the high half; a predicated swap marker never counts.
  Submit({pm4::Type3(pm4::kSetBinSelectHi, 1), 0x10, pm4::Type3(pm4::kSetBinMask, 2), 0x30, 0,
          predicated_fence, Phys(target + 0x40) | 2, 2,
          pm4::Type3(pm4::kSwapMarker, 1, true), 0,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, Phys(target + 0x44) | 2, 0});
  EXPECT_TRUE(Logged("ferrogpu: SET_BIN_MASK64 -> select=0000001000000000 mask=0000003000000000"));
  EXPECT_EQ(Load32(base(), target + 0x40), 2u);
  EXPECT_EQ(Load32(base(), target + 0x44), 0u);

  // The 32-bit halves.
  Submit({pm4::Type3(pm4::kSetBinMaskHi, 1), 0, pm4::Type3(pm4::kSetBinMaskLo, 1), 4,
          pm4::Type3(pm4::kSetBinSelectLo, 1), 4, pm4::Type3(pm4::kSetBinSelectHi, 1), 0,
          predicated_fence, Phys(target + 0x48) | 2, 3});
  EXPECT_EQ(Load32(base(), target + 0x48), 3u);
  EXPECT_TRUE(Logged("ferrogpu: SET_BIN_SELECT_HI -> select=0000000000000004 mask=0000000000000004"));
}

TEST_F(PacketTest, IndirectBuffers) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  // Five levels, each calling the next and writing a fence after the call; the fifth is skipped.
  uint32_t levels[5];
  for (uint32_t& l : levels) l = AllocPhysical(0x1000);
  for (int i = 0; i < 5; ++i) {
    Words w = i < 4 ? IndirectBuffer(Phys(levels[i + 1]), 7) : Words{0, 0, 0};
    w = Cat({w, MemWrite(Phys(target + 4 * i) | 2, {uint32_t(i + 1)})});
    for (size_t k = 0; k < w.size(); ++k) Store32(base(), levels[i] + 4 * uint32_t(k), w[k]);
  }
  Submit(Cat({IndirectBuffer(Phys(levels[0]), 6), MemWrite(Phys(target + 0x20) | 2, {0x99})}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Load32(base(), target + 4 * i), i + 1);
  EXPECT_EQ(Load32(base(), target + 16), 0u);
  EXPECT_EQ(Load32(base(), target + 0x20), 0x99u);
  EXPECT_TRUE(Logged("ferrogpu: indirect buffer SKIPPED at depth 4 (7 words) -- fences inside it are lost"));
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: indirect buffer at {:08X}, 6 words", Phys(levels[0]))));

  // A packet cut off by the end of its buffer abandons the rest; the ring goes on.
  const uint32_t broken = AllocPhysical(0x1000);
  LayWords(broken, {pm4::Type0(0x0800, 4), 1, 2});
  Submit(Cat({IndirectBuffer(Phys(broken), 3), {pm4::Type0(0x0801, 1), 0x55}, IndirectBuffer(Phys(broken), 0)}));
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: packet failed inside indirect buffer at {:08X} -- 2 of 3 words abandoned", Phys(broken))));
  EXPECT_EQ(ReadReg(0x0800), 0u);
  EXPECT_EQ(ReadReg(0x0801), 0x55u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer at "), 4);
}

TEST_F(PacketTest, CommandStreamInterruptsFollowTheCpuMask) {
  StartGpu();
  RegisterCallback(0xABCD);
  Submit(Interrupt(0x41));
  EXPECT_EQ(Interrupts(), (std::vector<InterruptCall>{{1, 0xABCD, 0}}));
  EXPECT_TRUE(Logged("ferrogpu: command-stream INTERRUPT, cpu mask 41"));
  Submit(Interrupt(0x24));
  EXPECT_EQ(Interrupts(), (std::vector<InterruptCall>{{1, 0xABCD, 0}, {1, 0xABCD, 2}, {1, 0xABCD, 5}}));
  // A callback of 0 turns delivery off; the packets are still counted and logged up to four.
  gpu_->SetInterruptCallback(0, 0);
  Submit(Cat({Interrupt(0x3F), Interrupt(0x3F), Interrupt(0x3F)}));
  EXPECT_EQ(InterruptCount(), 3u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: command-stream INTERRUPT"), 4);
}

TEST_F(PacketTest, DiagnosticMessagesStopAtTheirLimits) {
  StartGpu();
  // The first stretches: "drained" is reported while at most seven packets have been walked.
  for (int i = 0; i < 8; ++i) Submit({0x00000000});
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: drained to "), 7);

  const uint32_t target = AllocPhysical(0x1000);
  struct Case {
    Words packet;
    int repeats;
    std::string prefix;
    int logged;
  };
  for (const Case& c : {Case{WaitRegMem(7, 0x0900, 0, 0), 9, "ferrogpu: WAIT_REG_MEM reg ", 8},
                        Case{{pm4::Type3(pm4::kEventWriteShadow, 3), 0, Phys(target) | 2, 1}, 17,
                             "ferrogpu: EVENT_WRITE_SHD ", 16},
                        Case{{pm4::Type3(pm4::kEventWriteZpd, 1), 0}, 13, "ferrogpu: ZPD #", 12},
                        Case{{pm4::Type3(pm4::kSetBinMaskLo, 1), 0xFFFFFFFF}, 17, "ferrogpu: SET_BIN_", 16}}) {
    Words stream;
    for (int i = 0; i < c.repeats; ++i) stream = Cat({stream, c.packet});
    Submit(stream);
    EXPECT_EQ(CountLoggedPrefix(c.prefix), c.logged) << c.prefix;
  }
  EXPECT_TRUE(Logged("ferrogpu: ZPD #11 counts_addr=00000000 struct: 00000000 00000000 00000000 00000000 00000000 "
                     "00000000 00000000 00000000"));

  // Scratch write-backs are reported eight times, the latch of scratch 1 eighty times.
  WriteReg(0x01DD, Phys(target));
  WriteReg(0x01DC, 0x3);
  for (uint32_t i = 0; i < 81; ++i) WriteReg(0x0579, i);
  EXPECT_EQ(Load32(base(), target + 4), 80u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: scratch writeback -- "), 8);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: latch reg1 "), 80);
}

// ---- waits ----

using WaitTest = GpuTest;

constexpr uint32_t kPollMemory = 0x10;

TEST_F(WaitTest, AWaitThatAlreadyHoldsDoesNotPark) {
  StartGpu();
  const uint32_t flag = AllocPhysical(0x1000);
  Store32(base(), flag, 3);
  WriteReg(0x0A31, 0);  // sets bit 31; the wait clears it first
  WriteReg(0x0900, 7);
  Submit(Cat({WaitRegMem(3 | kPollMemory, Phys(flag) | 2, 3, 0xFF), WaitRegMem(3, 0x0A31, 0, 0x80000000),
              WaitRegMem(5, 0x0900, 7, 0xFFFFFFFF), WaitRegMem(3, 0x6000, 0, 0xFFFFFFFF), WaitRegMem(7, 0, 1, 0)}));
  EXPECT_EQ(ReadReg(0x0A31), 0u);
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: WAIT_REG_MEM mem {:08X} op=3 ref=00000003 mask=000000FF", Phys(flag) | 2)));
  EXPECT_TRUE(Logged("ferrogpu: WAIT_REG_MEM reg 00000A31 op=3 ref=00000000 mask=80000000"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu: WAIT_REG_MEM park"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu: WAIT_REG_MEM parked"));
}

// The settle wait ends when the drain reaches the write pointer, or at once when it parks; the parked
// wait still completes once its condition holds.
TEST_F(WaitTest, TheSettleWaitEndsAtTheWritePointerOrAtAPark) {
  const auto wait_settled = Export<FerrogpuWaitSettledFn>(kFerrogpuWaitSettled);
  ASSERT_NE(wait_settled, nullptr);
  StartGpu();
  const uint32_t flag = AllocPhysical(0x1000);
  const uint32_t fence = AllocPhysical(0x1000);
  Lay(MemWrite(Phys(fence) | 2, {1}));
  Kick();
  ASSERT_EQ(wait_settled(gpu_.get(), wptr_), 1);
  EXPECT_EQ(Load32(base(), write_back_), wptr_);
  EXPECT_EQ(Load32(base(), fence), 1u);

  const uint32_t before_wait = wptr_;
  Lay(Cat({WaitRegMem(3 | kPollMemory, Phys(flag) | 2, 0xAB, 0xFF), MemWrite(Phys(fence + 4) | 2, {2})}));
  Kick();
  EXPECT_EQ(wait_settled(gpu_.get(), wptr_), 0);
  EXPECT_EQ(Load32(base(), write_back_), before_wait);
  EXPECT_EQ(Load32(base(), fence + 4), 0u);
  Store32(base(), flag, 0xAB);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  EXPECT_EQ(wait_settled(gpu_.get(), wptr_), 1);
  EXPECT_EQ(Load32(base(), fence + 4), 2u);

  gpu_->Shutdown();
  EXPECT_EQ(wait_settled(gpu_.get(), wptr_ + 1), 0);
}

TEST_F(WaitTest, WaitsAreCompletedByAnotherThread) {
  StartGpu();
  const uint32_t flag = AllocPhysical(0x1000);
  const uint32_t fence = AllocPhysical(0x1000);
  // Register wait: the drain publishes how far it got, then holds until the register is written.
  const uint32_t before_wait = wptr_ + 2;
  Lay(Cat({{pm4::Type0(0x0901, 1), 1}, WaitRegMem(3, 0x0900, 1, 0xFFFFFFFF), MemWrite(Phys(fence) | 2, {1})}));
  Kick();
  ASSERT_TRUE(WaitForReadPointer(before_wait));
  EXPECT_EQ(ReadReg(0x01C4), before_wait);
  EXPECT_EQ(Load32(base(), fence), 0u);
  WriteReg(0x0900, 1);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  EXPECT_EQ(Load32(base(), fence), 1u);

  // Memory wait past the polling phase: the clock moves 5 ms, the drain sleeps its 1 ms interval,
  // the guest's store lands, and the park is reported.
  Lay(Cat({WaitRegMem(3 | kPollMemory, Phys(flag) | 2, 0xAB, 0xFF, 0x100), MemWrite(Phys(fence + 4) | 2, {2})}));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins -- mem"); }));
  AdvanceClock(5'000'000);
  rex::thread::WaitForFakeSleepers(2);  // the vertical-blank thread and the parked drain
  Store32(base(), flag, 0x12AB);
  AdvanceClock(1'000'000);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  EXPECT_EQ(Load32(base(), fence + 4), 2u);
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: WAIT_REG_MEM parked 1000 spins -- mem {:08X} op=3 ref=000000AB mask=000000FF current=00000000",
      Phys(flag) | 2)));
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: WAIT_REG_MEM park #1 took 6.00ms, cleared +6.00ms after tick -- mem {:08X} op=3 ref=000000AB "
      "mask=000000FF",
      Phys(flag) | 2)));
}

// A wait inside an indirect buffer publishes the ring as walked up to the buffer's packet.
TEST_F(WaitTest, AWaitInsideAnIndirectBufferPublishesTheRingUpToTheBuffer) {
  StartGpu();
  const uint32_t buffer = AllocPhysical(0x1000);
  const uint32_t fence = AllocPhysical(0x1000);
  const Words body = Cat({{pm4::Type0(0x0903, 1), 3}, WaitRegMem(3, 0x0900, 1, 0xFFFFFFFF)});
  for (size_t k = 0; k < body.size(); ++k) Store32(base(), buffer + 4 * uint32_t(k), body[k]);
  const uint32_t at_buffer = wptr_ + 4;
  Lay(Cat({{pm4::Type0(0x0901, 1), 1}, {pm4::kType2, 0}, IndirectBuffer(Phys(buffer), uint32_t(body.size())),
           MemWrite(Phys(fence) | 2, {1})}));
  Kick();
  ASSERT_TRUE(WaitForReadPointer(at_buffer));
  EXPECT_EQ(ReadReg(0x01C4), at_buffer);
  EXPECT_EQ(ReadReg(0x0903), 3u);
  EXPECT_EQ(Load32(base(), fence), 0u);
  WriteReg(0x0900, 1);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  EXPECT_EQ(Load32(base(), fence), 1u);
}

TEST_F(WaitTest, ShutdownAbandonsPendingWaits) {
  StartGpu();
  // A wait that can never end, asleep with an absurd poll interval.
  Lay(WaitRegMem(0, 0x0900, 0, 0, 0xFFFFFFFF));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins -- reg"); }));
  AdvanceClock(5'000'000);
  rex::thread::WaitForFakeSleepers(2);
  gpu_->Shutdown();
  EXPECT_TRUE(Logged("ferrogpu: shut down"));
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins"), 1);
  EXPECT_TRUE(Logged(
      "ferrogpu: WAIT_REG_MEM poll interval FFFFFFFF is out of range -- polling every 100 ms instead"));
}

TEST_F(WaitTest, ShutdownAbandonsAWaitInsideAnIndirectBuffer) {
  StartGpu();
  const uint32_t buffer = AllocPhysical(0x1000);
  const Words body = Cat({WaitRegMem(0, 0x0900, 0, 0), {pm4::Type0(0x0902, 1), 1}});
  for (size_t k = 0; k < body.size(); ++k) Store32(base(), buffer + 4 * uint32_t(k), body[k]);
  Lay(IndirectBuffer(Phys(buffer), uint32_t(body.size())));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins"); }));
  gpu_->Shutdown();
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: packet failed inside indirect buffer at {:08X} -- 2 of 8 words abandoned", Phys(buffer))));
  EXPECT_EQ(ReadReg(0x0902), 0u);
}

// ---- malformed command streams ----

using MalformedStreamTest = GpuTest;

TEST_F(MalformedStreamTest, OutOfMemoryAccessesAreReportedOnceAndSkipped) {
  StartGpu();
  constexpr uint32_t kUnallocated = 0x1F000000;  // guest physical memory nobody holds
  const uint32_t target = AllocPhysical(0x1000);
  // The last allocation: the physical page after it is free.
  const uint32_t page_end = Phys(AllocPhysical(0x1000, 0xE0000000u)) + 0x1000;
  Submit(Cat({MemWrite(kUnallocated | 2, {1}), MemWrite(0x1FFFFFFC | 2, {1}),
              {pm4::Type3(pm4::kEventWriteExtent, 2), 0, 0x1FFFFFF8},
              IndirectBuffer(kUnallocated, 16), IndirectBuffer(page_end - 8, 4),
              WaitRegMem(3 | kPollMemory, kUnallocated | 2, 1, 1),
              {pm4::Type3(pm4::kLoadRegisterBlockFromMemory, 3), page_end - 4, 0x00040000, 2},
              MemWrite(Phys(target) | 2, {0x600D})}));
  EXPECT_EQ(Load32(base(), target), 0x600Du);
  EXPECT_EQ(ReadReg(0x2000), 0u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: write of "), 1);
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: write of 4 bytes at phys {:08X} lies outside guest memory -- skipped",
                                 kUnallocated)));
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer at 1F000000 (16 words) lies outside"), 1);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: read of "), 1);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer SKIPPED"), 0);

  // A scratch write-back and the read-pointer write-back to nowhere are dropped the same way.
  WriteReg(0x01DC, 1);
  WriteReg(0x01DD, 0x1FFFFFFE);
  WriteReg(0x0578, 5);
  EXPECT_EQ(ReadReg(0x0578), 5u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: write of "), 1);
}

TEST_F(MalformedStreamTest, ARingOutsideGuestMemoryIsDroppedAndTheDrainGoesOn) {
  StartGpu();
  // 2 GiB ring (exponent 28), then one that nobody allocated, then a one-byte ring (exponent 29).
  for (auto [base_address, exponent] : {std::pair{Phys(ring_), 28u}, {0x1F000000u, 13u}, {Phys(ring_), 29u}}) {
    gpu_->InitializeRingBuffer(base_address, exponent);
    wptr_ = 0;
    Lay({0x00000000, 0x00000000});
    Kick();
    ASSERT_TRUE(WaitForReadPointer(2)) << exponent;
  }
  int reports = 0;
  for (const auto& t : LogTexts()) reports += t.ends_with("lies outside guest memory -- its packets are dropped");
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: ring buffer at {:08X} (2147483648 bytes) lies outside guest memory -- its packets are dropped",
      Phys(ring_))));
  // A sound ring drains again, from its start.
  gpu_->InitializeRingBuffer(Phys(ring_), 13);
  Submit({pm4::Type0(0x0904, 1), 0x77});
  EXPECT_EQ(ReadReg(0x0904), 0x77u);
}

TEST_F(MalformedStreamTest, AnInterruptCallbackWithoutCodeIsReportedOnce) {
  StartGpu();
  gpu_->SetInterruptCallback(0x82FFFFF0, 1);
  Submit(Cat({Interrupt(1), Interrupt(3), {pm4::Type0(0x0905, 1), 0x88}}));
  EXPECT_EQ(ReadReg(0x0905), 0x88u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: interrupt callback 82FFFFF0 failed: "), 1);
}

}  // namespace
}  // namespace ferrogpu::testing
