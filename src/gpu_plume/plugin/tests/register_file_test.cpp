// ferrogpu end to end: the GPU register window.

#include "gpu_test_support.h"
#include "rex/flags.h"

namespace ferrogpu::testing {
namespace {

using rex::Load32;

using RegisterWindowTest = GpuTest;

TEST_F(RegisterWindowTest, FixedAndVideoModeRegisters) {
  StartGpu();
  struct Mode {
    int32_t width, height;
    uint32_t height_reg, size_reg;
  };
  for (const Mode m : {Mode{1280, 720, 0x2D0, 0x050002D0}, Mode{5000, 5000, 0xFFF, 0x0FFF0FFF}}) {
    FLAGS_video_mode_width.set(m.width);
    FLAGS_video_mode_height.set(m.height);
    uint32_t v = 0;
    ASSERT_TRUE(memory().ReadMmio(0x7FC86530, &v));
    EXPECT_EQ(v, m.height_reg);
    ASSERT_TRUE(memory().ReadMmio(0x7FC86584, &v));
    EXPECT_EQ(v, m.size_reg);
  }
  FLAGS_video_mode_width.ResetToDefault();
  FLAGS_video_mode_height.ResetToDefault();
  // Fixed answers hide what was written; other registers answer what was written.
  WriteReg(0x0F00, 5);
  WriteReg(0x0123, 0xCAFEBABE);
  EXPECT_EQ(ReadReg(0x0F00), 0x08100748u);
  EXPECT_EQ(ReadReg(0x0F01), 0x0000200Eu);
  EXPECT_EQ(ReadReg(0x1951), 1u);
  EXPECT_EQ(ReadReg(0x0123), 0xCAFEBABEu);
  EXPECT_EQ(ReadReg(0x0124), 0u);
  // The window reaches register 0x3FFF; address bits above the index are ignored.
  WriteReg(0x3FFF, 7);
  EXPECT_EQ(ReadReg(0x3FFF), 7u);
}

TEST_F(RegisterWindowTest, TheTwoThousandthReadOfARegisterWarnsOnce) {
  StartGpu();
  WriteReg(0x0100, 0x1234);
  const std::string warning =
      "ferrogpu: guest has read register 0100 2000 times (value 00001234) -- it is probably spinning on it";
  for (int i = 0; i < 1999; ++i) ReadReg(0x0100);
  EXPECT_FALSE(Logged(warning));
  ReadReg(0x0100);
  EXPECT_TRUE(Logged(warning));
  ReadReg(0x0100);
  EXPECT_EQ(CountLogged(warning), 1);
  // The message shows the register file, not the fixed answer.
  WriteReg(0x0F00, 5);
  for (int i = 0; i < 2000; ++i) ReadReg(0x0F00);
  EXPECT_TRUE(
      Logged("ferrogpu: guest has read register 0F00 2000 times (value 00000005) -- it is probably spinning on it"));
}

TEST_F(RegisterWindowTest, WritesWithSideEffects) {
  StartGpu();
  WriteReg(0x0A31, 0);
  EXPECT_EQ(ReadReg(0x0A31), 0x80000000u);

  // Scratch 2 stays in the register file until its write-back bit is set.
  const uint32_t scratch = AllocPhysical(0x1000);
  WriteReg(0x01DD, Phys(scratch));
  WriteReg(0x057A, 0x11111111);
  EXPECT_EQ(Load32(base(), scratch + 8), 0u);
  WriteReg(0x01DC, 1u << 2 | 1u << 1);
  WriteReg(0x057A, 0x22222222);
  EXPECT_EQ(ReadReg(0x057A), 0x22222222u);
  EXPECT_EQ(Load32(base(), scratch + 8), 0x22222222u);
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: scratch writeback -- reg 2 value 22222222 -> phys {:08X}",
                                 Phys(scratch) + 8)));
  // Scratch 4-7 are written back as well; the register after them is not a scratch register.
  WriteReg(0x01DC, 0xF6);
  for (uint32_t n = 4; n < 8; ++n) WriteReg(0x0578 + n, 0x40404040 + n);
  WriteReg(0x0580, 0x55555555);
  for (uint32_t n = 4; n < 8; ++n) EXPECT_EQ(Load32(base(), scratch + 4 * n), 0x40404040 + n) << "scratch " << n;
  EXPECT_EQ(Load32(base(), scratch + 32), 0u);
  // Scratch 1 also reports the latch, against the vertical-blank clock.
  WriteReg(0x0579, 5);
  WriteReg(0x0579, 0);
  EXPECT_EQ(Load32(base(), scratch + 4), 0u);
  EXPECT_TRUE(Logged("ferrogpu: latch reg1 SET value 00000005 at +0.00ms after tick (vblank 0, 0 swaps seen)"));
  EXPECT_TRUE(
      Logged("ferrogpu: latch reg1 stream-clear value 00000000 at +0.00ms after tick (vblank 0, 0 swaps seen)"));

  // Moving the write pointer: logged for the first four writes, mirrored in the register.
  for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) WriteReg(0x01C5, w);
  EXPECT_EQ(CountLogged("ferrogpu: guest set the ring write pointer to 00000000"), 4);
  Submit({0x00000000});
  EXPECT_EQ(ReadReg(0x01C5), 1u);
  EXPECT_FALSE(Logged("ferrogpu: guest set the ring write pointer to 00000001"));
}

}  // namespace
}  // namespace ferrogpu::testing
