// The I/O registers through the bus (read and write maps, identification words, both backup windows)
// and the input-port refresh against faked controller input, mode state and bridges.
#include <bit>
#include <map>
#include <set>

#include "../../bus/tests/machine_test_support.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/input/addresses.h"

namespace game::machine::testing {
namespace {

using rex::testing::Fake;
using rex::testing::FakeCall;

// Drives the I/O registers in two ways: bus accesses check which register each port address reads
// or writes, and refresh calls check how input becomes register values and how output registers
// become overrides and controller output. Reg gives the address of a byte in the register file,
// which the tests inspect directly to tell a register's content from what the bus shows. The
// fixtures build on each other: the first resets the registers, the second then installs fakes for
// input, mode and bridge queries. Registers written by the bus are what a later refresh consumes.
uint32_t Reg(uint32_t k) { return addr::kIoRegisterFile + k; }

class IoPortsTest : public MachineTest {
 protected:
  // The base set-up must come first, since the reset is a call into the machine it prepares.
  void SetUp() override {
    MachineTest::SetUp();
    Call(addr::kIoRegistersReset);
  }
  uint8_t R(uint32_t k) { return rex::Load8(base(), Reg(k)); }
};

TEST_F(IoPortsTest, ResetValuesAndTheReadMap) {
  EXPECT_EQ(Read(Reg(0), 16), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0xFF}));
  EXPECT_EQ(rex::Load32(base(), Reg(16)), 0x7Fu);

  // Giving each register its own value makes every byte of the read map show which register it
  // came from.
  for (uint32_t k = 0; k < 16; ++k) rex::Store8(base(), Reg(k), uint8_t(0x10 + k));
  Bytes expected(0x40, 0xFF);
  // Registers 0 to 10 sit on even addresses, so register 3 (0x13) is read at offset 6; the odd
  // addresses between them read 0xFF.
  for (uint32_t k = 0; k <= 10; ++k) expected[2 * k] = uint8_t(0x10 + k);
  expected[0x1C] = 0x0F;
  // Offsets 0x1E and 0x22 read registers 11 and 12, although writes to the same offsets land in
  // registers 14 and 15.
  expected[0x1E] = 0x10 + 11;
  expected[0x20] = 0;
  expected[0x22] = 0x10 + 12;
  // The control register cannot be read back: register 13 holds 0x1D here, yet its offset reads 0.
  expected[0x24] = 0;
  for (uint32_t a = 0; a < 0x40; ++a) EXPECT_EQ(BusRead(1, 0x1C00000 + a), Bytes{expected[a]}) << std::hex << a;
  // Wide reads place register A + k in byte k.
  EXPECT_EQ(BusRead(2, 0x1C00000), (Bytes{0x10, 0xFF}));
  EXPECT_EQ(BusRead(16, 0x1C00018), Bytes(expected.begin() + 0x18, expected.begin() + 0x28));
  // The identification words, and nothing around them.
  EXPECT_EQ(BusRead(1, 0x1C00042), Bytes{0x40});
  // The identification halfword is 0x0040 with its high byte first, and a byte read at the same
  // address gives the low byte 0x40.
  EXPECT_EQ(BusRead(2, 0x1C00042), (Bytes{0x00, 0x40}));
  EXPECT_EQ(BusRead(2, 0x1C00040), (Bytes{0, 0}));
  // A 4-byte read at the identification address is not answered with the words; it gives the same
  // 0x11 bytes as the addresses with no port below.
  EXPECT_EQ(BusRead(4, 0x1C00040), Bytes(4, 0x11));
  EXPECT_EQ(BusRead(1, 0x1C00044), Bytes{0x11});
  EXPECT_EQ(BusRead(4, 0x1C00100), Bytes(4, 0x11));
  // This is the first address after the high backup window, which spans 0x4000 bytes from
  // 0x1D00000.
  EXPECT_EQ(BusRead(4, 0x1D04000), Bytes(4, 0x11));
}

TEST_F(IoPortsTest, WritesReachOnlyTheOutputRegistersAndTheControlGatesPortB) {
  BusWrite(0x1C0001E, {0x3C});
  BusWrite(0x1C00022, {0x42});
  EXPECT_EQ(R(14), 0x3C);
  EXPECT_EQ(R(15), 0x42);
  // With control set to 1, port B ignores the next write and register 15 keeps 0x42.
  BusWrite(0x1C00024, {0x01});
  BusWrite(0x1C00022, {0x99});
  EXPECT_EQ(R(15), 0x42);
  EXPECT_EQ(R(13), 0x01);
  // Writes elsewhere change nothing.
  const Bytes before = Read(Reg(0), 20);
  // Offset 0 is readable but not writable, so the four bytes must leave the register file as it
  // was.
  BusWrite(0x1C00000, {1, 2, 3, 4});
  BusWrite(0x1C00040, {1, 2});
  EXPECT_EQ(Read(Reg(0), 20), before);
}

TEST_F(IoPortsTest, AWideWriteStoresPortAThenPortBThenTheControlInAddressOrder) {
  // Bytes 2, 6 and 8 of a 12-byte write at 0x1C0001C land on 0x1E, 0x22 and 0x24.
  BusWrite(0x1C0001C, {0, 0, 0xA1, 0, 0, 0, 0xB2, 0, 0x01, 0, 0, 0});
  EXPECT_EQ(R(14), 0xA1);
  EXPECT_EQ(R(15), 0xB2);  // the control byte of the same access came after it
  EXPECT_EQ(R(13), 0x01);
  // Port B's byte is handled while the control is still 1, so 0xB3 is dropped even though this
  // same access opens the gate.
  BusWrite(0x1C0001C, {0, 0, 0xA2, 0, 0, 0, 0xB3, 0, 0x00, 0, 0, 0});
  EXPECT_EQ(R(15), 0xB2);  // gated by the control written before this access
  EXPECT_EQ(R(13), 0x00);
}

TEST_F(IoPortsTest, BackupWindowsMoveBytesAsEmulatedMemoryAndStopAtTheAreaEnd) {
  const uint32_t area = addr::kBackupAreaData;
  for (uint32_t i = 0; i < 16; ++i) rex::Store8(base(), area + i, uint8_t(0x80 + i));
  // Two addresses per byte in the low window.
  EXPECT_EQ(BusRead(1, 0x1C00200), Bytes{0x80});
  // The low window drops the lowest address bit: offsets 0 and 1 both give byte 0, and offset 6
  // gives byte 3.
  EXPECT_EQ(BusRead(1, 0x1C00201), Bytes{0x80});
  EXPECT_EQ(BusRead(1, 0x1C00206), Bytes{0x83});
  // Wide accesses step one backup byte per data byte and reverse them: offset 2 starts at byte 1,
  // so bytes 1 and 2 come out as 0x82, 0x81.
  EXPECT_EQ(BusRead(2, 0x1C00202), (Bytes{0x82, 0x81}));
  EXPECT_EQ(BusRead(4, 0x1C00200), (Bytes{0x83, 0x82, 0x81, 0x80}));
  BusWrite(0x1C00204, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(Read(area + 2, 4), (Bytes{0x44, 0x33, 0x22, 0x11}));

  // The high window starts past the 128-byte header.
  rex::Store8(base(), area + 0x80, 0x5A);
  EXPECT_EQ(BusRead(1, 0x1D00000), Bytes{0x5A});
  // Here one address is one byte, so offset 0x10 plus the 0x80-byte header lands on 0x90, again
  // reversed.
  BusWrite(0x1D00010, {0x12, 0x34});
  EXPECT_EQ(Read(area + 0x90, 2), (Bytes{0x34, 0x12}));
  // A wide access at the window's end reads zeros past the area and writes nothing past it.
  Fill(area + 0x4078, 0x66, 8);
  const Bytes after = Read(area + settings::kBackupAreaSize, 8);
  EXPECT_EQ(BusRead(16, 0x1D03FF8), (Bytes{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0, 0, 0, 0, 0, 0, 0, 0}));
  BusWrite(0x1D03FF8, Bytes(16, 0x77));
  EXPECT_EQ(Read(area + 0x4078, 8), Bytes(8, 0x77));
  EXPECT_EQ(Read(area + settings::kBackupAreaSize, 8), after);
}

// The refresh against recording fakes: analog values, held actions and the mode and bridge queries
// are set per test; overrides and pad output are recorded.
class RefreshTest : public IoPortsTest {
 protected:
  static constexpr uint32_t kState = 0x40001230;
  // The product of this scale and a level is rarely exact, so a result computed in double
  // precision would differ from the expected single-precision one.
  static constexpr float kScale = 0.0371f;

  void SetUp() override {
    IoPortsTest::SetUp();
    FakeAt(input::addr::kInputStateGet).Returns(kState);
    // The value is sign-extended into the 64-bit register so that negative analog values survive,
    // and the modulo keeps the channel inside the array.
    FakeAt(input::addr::kInputAnalogValue).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kState);
      c.r3 = uint64_t(int64_t(analog_[c.r4 % 3]));
    });
    FakeAt(input::addr::kInputActionDown).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kState);
      c.r3 = held_.count(uint32_t(c.r4));
    });
    FakeAt(input::addr::kInputOverrideSet).Does([this](PPCContext& c, uint8_t*) {
      overrides_.push_back({uint32_t(c.r4), uint32_t(c.r5)});
    });
    // These fakes are kept by pointer so that a test can change an answer between refreshes.
    pad_ = &FakeAt(input::addr::kPlayerPadSetFloat);
    mode_a_ = &FakeAt(emu_hooks::addr::kModeFlagA);
    mode_four_ = &FakeAt(emu_hooks::addr::kModeFourParamByte2);
    first_only_ = &FakeAt(bridges::addr::kStateFlagsFirstOnly);
    browsing_ = &FakeAt(bridges::addr::kRewindIsBrowsing);
    rex::StoreF32(base(), addr::kPadOutputScale, kScale);
  }
  // Overrides are cleared so that each list belongs to one refresh. Pad calls are not cleared and
  // add up over the test.
  void Refresh() {
    overrides_.clear();
    Call(addr::kInputPortsRefresh);
  }

  int32_t analog_[3] = {0, 0, 0};
  std::set<uint32_t> held_;
  std::vector<std::pair<uint32_t, uint32_t>> overrides_;
  Fake *pad_ = nullptr, *mode_a_ = nullptr, *mode_four_ = nullptr, *first_only_ = nullptr, *browsing_ = nullptr;
};

// Channel 0 is 127 plus the analog value divided by 256 minus the centre, with the difference
// negated when mirrored. For 40 * 256 and centre 127 the difference is -87, which gives 40, or 214
// mirrored.
TEST_F(RefreshTest, AnalogChannelsAreCentredDividedTowardZeroAndClamped) {
  const struct {
    int32_t a0, centre, mirrored;
    uint8_t reg0;
  } cases[] = {
      {0x7F * 256, 0x7F, 0, 127}, {0x7F * 256, 0x7F, 1, 127},  // at the centre either way
      {-255, 0, 0, 127},                                       // -255 / 256 is 0, not -1
      {-256, 0, 0, 126},          {-256, 0, 1, 128},
      {40 * 256, 0x7F, 0, 40},    {40 * 256, 0x7F, 1, 214},
      {-200 * 256, 0, 0, 0},      {200 * 256, 0, 0, 0xFF},     {128 * 256, 0, 0, 0xFF},  // 255 clamps too
  };
  for (const auto& c : cases) {
    analog_[0] = c.a0;
    Call(addr::kInputCentreSet, {uint32_t(c.centre)});
    mode_a_->Returns(c.mirrored);
    Refresh();
    EXPECT_EQ(R(0), c.reg0) << c.a0 << " " << c.centre << " " << c.mirrored;
  }
  // Channels 1 and 2 use no centre: the value is divided by 256 and clamped to 0 to 0xFF, so 255
  // gives 0 and 256 gives 1.
  const struct {
    int32_t value;
    uint8_t reg;
  } plain[] = {{-1, 0}, {-32768, 0}, {255, 0}, {256, 1}, {0xFE * 256 + 255, 0xFE}, {0xFF * 256, 0xFF}, {1 << 30, 0xFF}};
  for (const auto& c : plain) {
    analog_[1] = c.value;
    analog_[2] = c.value;
    Refresh();
    EXPECT_EQ(R(1), c.reg) << c.value;
    EXPECT_EQ(R(2), c.reg) << c.value;
  }
}

// The digital bits are active low: a held action clears its bit, and the other port must stay
// 0xFF.
TEST_F(RefreshTest, HeldActionsClearTheirDigitalBitsAndPortOnesUpperBitsAreGated) {
  const struct {
    uint32_t action, reg, bit;
  } bits[] = {{109, 8, 4}, {3, 8, 5}, {4, 8, 6}, {5, 8, 7}, {6, 9, 0}, {11, 9, 4}, {12, 9, 5}, {13, 9, 6}};
  for (const auto& b : bits) {
    held_ = {b.action};
    Refresh();
    EXPECT_EQ(R(b.reg), uint8_t(~(1u << b.bit))) << b.action;
    EXPECT_EQ(R(b.reg == 8 ? 9 : 8), 0xFF) << b.action;
  }
  // Bits 4 to 6 of register 9 stay set while either query answers nonzero, leaving only action 6
  // visible as 0xFE. Once both answer 0, bits 0, 4, 5 and 6 clear: 0xFF minus 0x71 is 0x8E.
  held_ = {6, 11, 12, 13};
  first_only_->Returns(1);
  Refresh();
  EXPECT_EQ(R(9), 0xFE);
  first_only_->Returns(0);
  mode_four_->Returns(3);
  Refresh();
  EXPECT_EQ(R(9), 0xFE);
  mode_four_->Returns(0);
  Refresh();
  EXPECT_EQ(R(9), 0x8E);
}

TEST_F(RefreshTest, OutputPortADrivesItsOverridesOnceAndPortBItsInvertedBits) {
  BusWrite(0x1C0001E, {0b1010'0100});  // bits 2, 5, 7
  BusWrite(0x1C00022, {0x0F});         // high nibble 0: no controller output
  Refresh();
  // Port A's bits 2 to 7 map to overrides 2, 3, 6, 4, 7 and 5, and the order of the list is
  // checked too. Port B maps straight to 8 to 15 with each bit inverted.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {2, 1}, {3, 0}, {6, 0}, {4, 1}, {7, 0}, {5, 1},                            // port A, bits 2-7
      {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 1}, {13, 1}, {14, 1}, {15, 1},  // port B, bits 0-7
  };
  EXPECT_EQ(overrides_, expected);
  // The refresh moves port A from register 14 to 11 and zeroes 14, so without a new write the next
  // refresh turns its overrides off.
  EXPECT_EQ(R(11), 0b1010'0100);
  EXPECT_EQ(R(14), 0);
  EXPECT_EQ(R(12), 0x0F);
  EXPECT_EQ(pad_->count(), 0u);
  Refresh();
  EXPECT_EQ(R(11), 0);
  EXPECT_EQ(overrides_[0], (std::pair<uint32_t, uint32_t>{2, 0}));
}

TEST_F(RefreshTest, AGatedPortBLeavesOverridesAndTheControllerOutputAlone) {
  BusWrite(0x1C00024, {0x01});
  BusWrite(0x1C00022, {0x42});
  // The gate was closed before the write, so register 15 still holds its reset value.
  EXPECT_EQ(R(15), 0xFF);
  Refresh();
  EXPECT_EQ(R(12), 0xFF);
  EXPECT_EQ(overrides_.size(), 6u);  // port A's only
  EXPECT_EQ(pad_->count(), 0u);
}

TEST_F(RefreshTest, TheHighNibbleChoosesTheChannelAndTheLowNibbleTheLevel) {
  const struct {
    uint8_t v;
    // High nibbles 1 to 4 pick that channel. 5 picks channel 6 and 6 picks channel 5, swapped when
    // mirrored. Under high nibble 3 bit 3 of the level is dropped, so 0x3B gives 3, while 0x2F
    // keeps 15.
    uint32_t mirrored, channel, level;  // channel 0: no output
  } cases[] = {
      {0x10, 0, 1, 0},  {0x2F, 0, 2, 15}, {0x33, 0, 3, 3},  {0x3B, 0, 3, 3},  {0x38, 0, 3, 0},
      {0x47, 0, 4, 7},  {0x55, 0, 6, 5},  {0x55, 1, 5, 5},  {0x61, 0, 5, 1},  {0x61, 1, 6, 1},
      {0x05, 0, 0, 0},  {0x70, 0, 0, 0},  {0xF3, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.v) << " " << c.mirrored);
    mode_a_->Returns(c.mirrored);
    BusWrite(0x1C00022, {c.v});
    const size_t before = pad_->count();
    Refresh();
    if (c.channel == 0) {
      EXPECT_EQ(pad_->count(), before);
      continue;
    }
    // This must be an ASSERT, since the next line takes the last recorded call.
    ASSERT_EQ(pad_->count(), before + 1);
    const FakeCall& call = pad_->calls().back();
    EXPECT_EQ(uint32_t(call.r3), 0u);
    EXPECT_EQ(uint32_t(call.r4), c.channel);
    // Level 0 still gives an output, because 13 is added before scaling: 0x2F gives 28 times the
    // scale.
    EXPECT_EQ(call.f1, double(float(c.level + 13) * kScale));
    EXPECT_EQ(call.f1, double(float(call.f1)));  // single precision
  }
}

TEST_F(RefreshTest, BridgesAndModeFourSuppressTheControllerOutput) {
  BusWrite(0x1C00022, {0x12});
  Fake* const suppressors[] = {browsing_, first_only_, mode_four_};
  for (Fake* s : suppressors) {
    s->Returns(1);
    Refresh();
    EXPECT_EQ(R(12), 0x12);
    // Suppression covers only the controller output: port A's 6 overrides and port B's 8 are still
    // sent.
    EXPECT_EQ(overrides_.size(), 14u);
    s->Returns(0);
  }
  EXPECT_EQ(pad_->count(), 0u);
  // No new write is needed: unlike port A, port B's value stays in its register, so output resumes
  // once nothing suppresses it.
  Refresh();
  EXPECT_EQ(pad_->count(), 1u);
}

}  // namespace
}  // namespace game::machine::testing
