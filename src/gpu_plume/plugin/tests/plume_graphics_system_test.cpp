/*
 * Drives the GPU plugin through its exported entry points, its memory-mapped register window and a
 * packet ring in guest memory, then checks registers, guest memory, recorded interrupts and the
 * log. Most tests call StartGpu, pass packets to Submit and look at the results once the read
 * pointer has caught up; tests that need the drain to be held up use Lay and Kick instead and
 * synchronise by hand. The fixture's wptr_ tracks the next free ring slot, so code that moves the
 * ring itself has to keep it in step. Time is a fake clock in nanoseconds: a test waits until the
 * expected number of threads sleep on it before advancing it. Log texts are compared literally, so
 * their wording and repeat limits are part of what is checked.
 */
#include <cstdlib>

#include "gpu_test_support.h"
#include "rex/flags.h"
#include "rex/xboxkrnl_video.h"

namespace ferrogpu::testing {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;

// ---- entry points and lifecycle ----

using EntryPointTest = GpuTest;

// The requested interface version is checked before anything is built: asking for 2 gives null and
// exactly one log line naming both versions. With the matching version 1, host parameters are
// optional.
TEST_F(EntryPointTest, CreateChecksTheInterfaceVersionAndNamesTheBackEnd) {
  auto version = Export<RexGpuAbiVersionFn>("rex_gpu_abi_version");
  auto create = Export<RexGpuCreateFn>("rex_gpu_create");
  ASSERT_TRUE(version && create);
  EXPECT_EQ(version(), 1u);

  ClearLog();
  EXPECT_EQ(create(2, nullptr), nullptr);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"ferrogpu: ABI 2 requested, this plugin is 1"});

  // Null parameters and parameters without a back-end name are both accepted silently; a name is
  // merely reported as unused, and creation still succeeds.
  struct Case {
    const rex::system::GpuPluginHostParams* params;
    std::vector<std::string> logged;
  };
  rex::system::GpuPluginHostParams unnamed, named;
  named.backend_name = "vulkan";
  for (const Case& c : {Case{nullptr, {}}, Case{&unnamed, {}},
                        Case{&named, {"ferrogpu: host asked for backend 'vulkan' -- not used, the native renderer "
                                      "creates its own device"}}}) {
    ClearLog();
    // The pointer takes ownership, so the plugin object is deleted at the end of the pass, after
    // the log has been compared. Anything logged by deletion would be cleared at the start of the
    // next pass.
    std::unique_ptr<rex::system::IGraphicsSystem> gs(create(1, c.params));
    EXPECT_NE(gs, nullptr);
    EXPECT_EQ(LogTexts(), c.logged);
  }
}

// Two kinds of refusal with different status codes: a null dispatcher or kernel state gives
// 0xC000000D, while a register window that cannot be mapped gives 0xC0000001.
TEST_F(EntryPointTest, SetupRefusesMissingPartsAndAnOccupiedWindow) {
  EXPECT_EQ(gpu_->SetupPresentation(nullptr), 0u);
  EXPECT_TRUE(Logged("ferrogpu: no host presentation -- the native renderer owns its window"));
  ClearLog();
  EXPECT_EQ(gpu_->SetupGuestGpu(nullptr, &kernel()), 0xC000000Du);
  EXPECT_EQ(gpu_->SetupGuestGpu(&dispatcher(), nullptr), 0xC000000Du);
  EXPECT_EQ(CountLogged("ferrogpu: SetupGuestGpu called without a dispatcher or kernel state"), 2);
  uint32_t v;
  // A read that finds no handler shows that the refused calls mapped nothing, so the range is
  // still free for the step below.
  EXPECT_FALSE(memory().ReadMmio(kRegisterWindow, &v));

  // Somebody else holds the window: nothing starts.
  auto read = +[](PPCContext*, void*, uint32_t) { return 0u; };
  // Like read above, the unary plus turns a lambda without captures into a plain function pointer.
  auto write = +[](PPCContext*, void*, uint32_t, uint32_t) {};
  // The range covers 0x7FC80000 to 0x7FC8FFFF, 64 KiB, which is room for 0x4000 registers of four
  // bytes.
  ASSERT_TRUE(memory().AddVirtualMappedRange(kRegisterWindow, 0xFFFF0000u, 0xFFFF, this, read, write));
  EXPECT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0xC0000001u);
  EXPECT_TRUE(Logged("ferrogpu: could not map the GPU register window at 0x7FC80000"));
  ClearLog();
  // Shutting down after a failed setup has to be harmless and silent: there is no "shut down"
  // line, because nothing was started.
  gpu_->Shutdown();
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(gpu_->ReservedSlot3(), 0u);
  EXPECT_EQ(gpu_->GetUiProvider(), nullptr);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
}

// Walks the whole life of the object: setup, configuration calls, a repeated shutdown, then
// deletion.
TEST_F(EntryPointTest, RunsFromSetupToShutdownAndLeavesTheWindowOnDeletion) {
  ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
  EXPECT_TRUE(Logged(
      "ferrogpu: guest GPU up -- registers mapped, ring drainer and vblank running (no draws are executed; drawing "
      "comes from the D3D9 hooks)"));
  EXPECT_EQ(gpu_->ReservedSlot3(), 0u);
  EXPECT_EQ(gpu_->GetUiProvider(), nullptr);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
  gpu_->ReservedSlot9();
  // The second argument is an exponent and the size in bytes is 8 << exponent: 8 << 13 = 65536.
  // The routing test below passes 9 and gets 8 << 9 = 4096.
  gpu_->InitializeRingBuffer(0x00200000, 13);
  EXPECT_TRUE(Logged("ferrogpu: ring buffer at 00200000, 65536 bytes"));
  gpu_->SetInterruptCallback(0x82001234, 0x40005000);
  EXPECT_TRUE(Logged("ferrogpu: SetInterruptCallback(82001234, 40005000)"));
  gpu_->EnableReadPointerWriteBack(0x00300010, 6);
  EXPECT_TRUE(Logged("ferrogpu: read-pointer write-back to 00300010"));

  // Shutdown may be called again without effect. The message is counted here and once more after
  // deletion, so neither the second call nor the destructor may log it again.
  gpu_->Shutdown();
  gpu_->Shutdown();
  EXPECT_EQ(CountLogged("ferrogpu: shut down"), 1);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
  // The window still answers after shutdown, and is gone once the object is.
  EXPECT_EQ(ReadReg(0x0F00), 0x08100748u);
  gpu_.reset();
  uint32_t v;
  // Shutdown leaves the mapping in place and deletion removes it. A mapping carries a context
  // pointer, so one that outlived its object could lead a guest read into freed memory.
  EXPECT_FALSE(memory().ReadMmio(kRegisterWindow, &v));
  EXPECT_EQ(CountLogged("ferrogpu: shut down"), 1);
}

// Goes through the kernel's video calls instead of the plugin's methods, to show that they reach
// whichever graphics system is installed.
TEST_F(EntryPointTest, RuntimeRoutesTheGuestVideoCallsToThePlugin) {
  ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
  // Ownership moves to the runtime and gpu_ is empty from here on, which is why the rest of the
  // test uses kernel calls and raw window access.
  rex::system::SetGraphicsSystem(std::move(gpu_));
  AllocPhysical(0x1000);  // physical address 0 would mean "none"
  const uint32_t ring = AllocPhysical(0x1000);
  const uint32_t write_back = AllocPhysical(0x1000);
  rex::kernel::xboxkrnl::VdInitializeRingBuffer(Phys(ring), 9);
  rex::kernel::xboxkrnl::VdEnableRingBufferRPtrWriteBack(Phys(write_back), 6);
  rex::kernel::xboxkrnl::VdSetGraphicsInterruptCallback(kCallback, 0x1234);
  EXPECT_TRUE(Logged("ferrogpu: ring buffer at " + fmt::format("{:08X}", Phys(ring)) + ", 4096 bytes"));
  EXPECT_TRUE(Logged("ferrogpu: SetInterruptCallback(82300000, 00001234)"));
  // One filler word and a three-word memory write (header, address, value) make four words. The
  // target lies at ring + 0x800, in the ring's own page but well past those 16 bytes, so the write
  // cannot damage the packets.
  const Words stream = Cat({{0x00000000}, MemWrite(Phys(ring + 0x800) | 2, {0xF00D})});
  for (size_t k = 0; k < stream.size(); ++k) Store32(base(), ring + 4 * uint32_t(k), stream[k]);
  // A register sits at four times its index, and the write pointer counts words, not bytes: 4
  // makes exactly the four stored words available.
  ASSERT_TRUE(memory().WriteMmio(kRegisterWindow + 4 * 0x1C5, 4));
  // The write-back word reaching 4 is the signal that the drain is done. The next check relies on
  // it being published after the packets have taken effect.
  ASSERT_TRUE(WaitUntil([&] { return Load32(base(), write_back) == 4; }));
  EXPECT_EQ(Load32(base(), ring + 0x800), 0xF00Du);
  // Removing the installed system is enough to stop it; the test makes no Shutdown call of its
  // own.
  rex::system::SetGraphicsSystem(nullptr);
  EXPECT_TRUE(Logged("ferrogpu: shut down"));
}

// ---- register window ----

using RegisterWindowTest = GpuTest;

TEST_F(RegisterWindowTest, FixedAndVideoModeRegisters) {
  StartGpu();
  struct Mode {
    int32_t width, height;
    uint32_t height_reg, size_reg;
  };
  // The size register packs width << 16 | height: 1280 is 0x500 and 720 is 0x2D0, giving
  // 0x050002D0. Each part is limited to 12 bits by clamping, not masking: 5000 is 0x1388 and reads
  // as 0xFFF, where a mask would leave 0x388.
  for (const Mode m : {Mode{1280, 720, 0x2D0, 0x050002D0}, Mode{5000, 5000, 0xFFF, 0x0FFF0FFF}}) {
    // The flags change after the plugin has started, so the registers must take their values when
    // they are read, not at setup.
    FLAGS_video_mode_width.set(m.width);
    FLAGS_video_mode_height.set(m.height);
    uint32_t v = 0;
    ASSERT_TRUE(memory().ReadMmio(0x7FC86530, &v));
    EXPECT_EQ(v, m.height_reg);
    ASSERT_TRUE(memory().ReadMmio(0x7FC86584, &v));
    EXPECT_EQ(v, m.size_reg);
  }
  // Flags are global state, so the defaults are restored for the tests that follow.
  FLAGS_video_mode_width.ResetToDefault();
  FLAGS_video_mode_height.ResetToDefault();
  // Fixed answers hide what was written; other registers answer what was written.
  WriteReg(0x0F00, 5);
  WriteReg(0x0123, 0xCAFEBABE);
  EXPECT_EQ(ReadReg(0x0F00), 0x08100748u);
  EXPECT_EQ(ReadReg(0x0F01), 0x0000200Eu);
  EXPECT_EQ(ReadReg(0x1951), 1u);
  EXPECT_EQ(ReadReg(0x0123), 0xCAFEBABEu);
  // The neighbour of a written register still reads 0, so the write above touched one register.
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
  // Checks the threshold from both sides: 1999 reads are silent, the next one warns and the one
  // after that does not repeat it.
  for (int i = 0; i < 1999; ++i) ReadReg(0x0100);
  EXPECT_FALSE(Logged(warning));
  ReadReg(0x0100);
  EXPECT_TRUE(Logged(warning));
  ReadReg(0x0100);
  EXPECT_EQ(CountLogged(warning), 1);
  // The message shows the register file, not the fixed answer.
  WriteReg(0x0F00, 5);
  // Reads are counted per register: 0x0F00 needs its own 2000 reads, whatever 0x0100 has used up.
  // The guest gets 0x08100748 from these reads while the message shows the stored 5.
  for (int i = 0; i < 2000; ++i) ReadReg(0x0F00);
  EXPECT_TRUE(
      Logged("ferrogpu: guest has read register 0F00 2000 times (value 00000005) -- it is probably spinning on it"));
}

TEST_F(RegisterWindowTest, WritesWithSideEffects) {
  StartGpu();
  // The write stores 0, yet the register reads back with bit 31 set. The wait tests rely on this
  // when they wait for that bit to clear.
  WriteReg(0x0A31, 0);
  EXPECT_EQ(ReadReg(0x0A31), 0x80000000u);

  // Scratch 2 stays in the register file until its write-back bit is set.
  const uint32_t scratch = AllocPhysical(0x1000);
  // Register 0x01DD holds the write-back address and 0x01DC one enable bit per scratch register.
  // Scratch n is register 0x0578 + n and is copied to address + 4 * n, so scratch 2 is 0x057A and
  // lands at offset 8.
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
  // 0xF6 is 11110110 in binary, which enables scratch 1, 2 and 4 to 7. Register 0x0580 would be
  // number 8 and land at offset 32, so that word must stay 0.
  for (uint32_t n = 4; n < 8; ++n) WriteReg(0x0578 + n, 0x40404040 + n);
  WriteReg(0x0580, 0x55555555);
  for (uint32_t n = 4; n < 8; ++n) EXPECT_EQ(Load32(base(), scratch + 4 * n), 0x40404040 + n) << "scratch " << n;
  EXPECT_EQ(Load32(base(), scratch + 32), 0u);
  // Scratch 1 also reports the latch, against the vertical-blank clock.
  WriteReg(0x0579, 5);
  // A non-zero value is logged as SET and a zero as stream-clear. Both lines show +0.00ms because
  // the fake clock has not moved since the start.
  WriteReg(0x0579, 0);
  EXPECT_EQ(Load32(base(), scratch + 4), 0u);
  EXPECT_TRUE(Logged("ferrogpu: latch reg1 SET value 00000005 at +0.00ms after tick (vblank 0, 0 swaps seen)"));
  EXPECT_TRUE(
      Logged("ferrogpu: latch reg1 stream-clear value 00000000 at +0.00ms after tick (vblank 0, 0 swaps seen)"));

  // Moving the write pointer: logged for the first four writes, mirrored in the register.
  for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) WriteReg(0x01C5, w);
  // Five writes of 0 give four lines. The limit concerns the log alone: the Submit below still
  // moves the pointer to 1, without a message.
  EXPECT_EQ(CountLogged("ferrogpu: guest set the ring write pointer to 00000000"), 4);
  Submit({0x00000000});
  EXPECT_EQ(ReadReg(0x01C5), 1u);
  EXPECT_FALSE(Logged("ferrogpu: guest set the ring write pointer to 00000001"));
}

// ---- packets ----

using PacketTest = GpuTest;

TEST_F(PacketTest, RegisterPacketsAndFillers) {
  StartGpu();
  // A header of zero is a packet of one word with no data, so the read pointer advances by exactly
  // 1. Other tests use it as filler.
  Submit({0x00000000});
  EXPECT_EQ(ReadReg(0x01C4), 1u);
  EXPECT_TRUE(Logged("ferrogpu: drained to 00000001 (1 packets walked so far)"));

  // A type 0 header holds the number of data words minus one from bit 16 up, the first register in
  // its low bits, and bit 15 to keep writing to the same register. 0x40010010 is type 1 with two
  // register numbers: the low 11 bits give 0x010, and the bits from 11 up give 0x10010 >> 11 =
  // 0x20.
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
  // The packet changes what the register shows but not where the drain stops: the read pointer
  // below still equals wptr_ and has not run on to 0x999.
  EXPECT_EQ(ReadReg(0x01C5), 0x999u);
  EXPECT_EQ(ReadReg(0x01C4), wptr_);
  // A further packet shows that the ring still works after the run that crossed the end of the
  // register file.
  Submit({pm4::Type0(0x0200, 1), 0x42});
  EXPECT_EQ(ReadReg(0x0200), 0x42u);
}

TEST_F(PacketTest, AnIncompletePacketIsDroppedAndTheReadPointerStillMoves) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  // Type 3 and type 0 packets whose counts run past the write pointer.
  for (const Words& w : {Words{pm4::Type3(pm4::kMemWrite, 3), Phys(target) | 2, 0x1111},
                         Words{pm4::Type0(0x0300, 4), 1, 2}, Words{0x40010010, 5}}) {
    // Each packet announces more words than are available: three against two, four against two,
    // and two against one. The read pointer moves to the write pointer regardless, so words
    // submitted later cannot complete an old packet.
    Submit(w);
    EXPECT_EQ(ReadReg(0x01C4), wptr_);
  }
  // A cut-off packet is dropped whole: even the data words that did arrive are not stored.
  EXPECT_EQ(Load32(base(), target), 0u);
  EXPECT_EQ(ReadReg(0x0300), 0u);
  EXPECT_EQ(ReadReg(0x0010), 0u);
  // The packets wrap around the end of the ring.
  wptr_ = kRingWords - 2;
  // Parks the ring two words before its end. The three-word packet then has its header and address
  // in the last two slots and its value in slot 0. Waiting first makes the drain start exactly at
  // the packet.
  WriteReg(0x01C5, wptr_);
  ASSERT_TRUE(WaitForReadPointer(wptr_));
  Submit(MemWrite(Phys(target) | 2, {0x12345678}));
  EXPECT_EQ(Load32(base(), target), 0x12345678u);
}

// The low two bits of a packet's address select the byte order, which is possible because the
// targets are word aligned. Mode 2 stores what the guest reads back unchanged, hence the "| 2" on
// most addresses in these tests.
TEST_F(PacketTest, MemoryWritesFollowTheEndianModeOfTheAddress) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  // A worked case is mode 1, which swaps the halves: 0x55667788 is stored as 77 88 55 66, and the
  // guest loads that as 0x77885566.
  struct Case {
    uint32_t mode;
    std::array<uint8_t, 4> bytes;  // of 0x11223344
    uint32_t second;               // 0x55667788 as the guest then reads it
  };
  for (const Case c : {Case{2, {0x11, 0x22, 0x33, 0x44}, 0x55667788}, Case{0, {0x44, 0x33, 0x22, 0x11}, 0x88776655},
                       Case{1, {0x33, 0x44, 0x11, 0x22}, 0x77885566}, Case{3, {0x22, 0x11, 0x44, 0x33}, 0x66558877}}) {
    // Slots are 16 bytes apart, so the two words of one mode never overlap those of another and
    // the low address bits stay free for the mode.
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
  // Filled with ones first, since a cleared word in a fresh page could not be told from one that
  // was never written.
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
  // Compared as raw bytes, independent of any load order. Read as big-endian halfwords the record
  // is 0, 1024, 0, 1024, 0, 1.
  std::vector<uint8_t> extent(12);
  rex::CopyFromGuest(base(), target + 0x200, extent.data(), 12);
  EXPECT_EQ(extent, (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
  // The event value 0x45 arrives without its bit 6, as 5, and the two shadow events that follow in
  // the stream leave this register alone.
  EXPECT_EQ(ReadReg(0x21F9), 5u);
  // Bit 31 of the first data word makes the shadow event store the count of swap markers, here 2,
  // instead of the 0x777 it carries. Without that bit the carried value is stored.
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
  // The result is (register & and-mask) | or-mask. With masks in the packet: 0xFF00FF00 &
  // 0x0FF00000 = 0x0F000000, | 1 = 0x0F000001. With the top two bits of the first word set, the
  // mask words are register numbers: 0xFF00FF00 & 0x0000FFFF = 0x0000FF00, | 0x11 = 0x0000FF11.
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
  // Query numbers run across two registers of 32 bits: number 2 is bit 2 of 0x0C44, and 35 is 32 +
  // 3, so bit 3 of 0x0C45.
  EXPECT_EQ(ReadReg(0x0C44), 1u << 2);
  EXPECT_EQ(ReadReg(0x0C45), 1u << 3);
  // A query with bit 8 set leaves event 8 here, and one without it leaves 7, as the next packet
  // shows. The earlier event 0x7F has been overwritten by then.
  EXPECT_EQ(ReadReg(0x21F9), 8u);
  Submit({pm4::Type3(pm4::kQueryEvent, 1), 0});
  EXPECT_EQ(ReadReg(0x21F9), 7u);
  EXPECT_TRUE(Logged("ferrogpu: first PM4 type-3 opcode 21 (3 words)"));
  // An opcode is announced the first time it is met and not again.
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: first PM4 type-3 opcode 23"), 1);

  // Conditional writes: one poll, no waiting.
  const uint32_t flag = AllocPhysical(0x1000);
  Store32(base(), flag, 5);
  WriteReg(0x0700, 9);
  // The low three bits of control choose the comparison, applied to the polled value after
  // masking. A condition that fails leaves the destination at 0 and does not hold up the stream.
  struct Case {
    uint32_t control, poll, reference, mask;
    bool writes;
  };
  // Bit 4 makes the packet poll memory instead of a register, and bit 8 makes it write to memory
  // instead of a register. They are independent, so each case runs once with either destination.
  const uint32_t kMem = 0x10, kWriteMem = 0x100;
  int n = 0;
  for (const Case c : {Case{3, 0x0700, 9, 0xFFFFFFFF, true},             // reg == 9
                       Case{1, 0x0700, 9, 0xFFFFFFFF, false},            // reg < 9
                       Case{6 | kMem, Phys(flag) | 2, 4, 0xFF, true},    // mem > 4
                       Case{2 | kMem, Phys(flag) | 2, 4, 0xFF, false},   // mem <= 4
                       Case{7, 0, 0, 0, true},                           // always
                       Case{0, 0x0700, 9, 0xFFFFFFFF, false}}) {         // never
    // Counting from 1 keeps flag + 4 * n clear of the polled word at flag itself, which has to
    // stay 5 for the later cases.
    ++n;
    const uint32_t to_register = 0x0710 + n;
    Submit({pm4::Type3(pm4::kCondWrite, 6), c.control, c.poll, c.reference, c.mask, to_register, 0x1000u + n});
    EXPECT_EQ(ReadReg(to_register), c.writes ? 0x1000u + n : 0u) << "case " << n;
    Submit({pm4::Type3(pm4::kCondWrite, 6), c.control | kWriteMem, c.poll, c.reference, c.mask,
            Phys(flag + 4 * n) | 2, 0x2000u + n});
    EXPECT_EQ(Load32(base(), flag + 4 * n), c.writes ? 0x2000u + n : 0u) << "case " << n;
  }
}

TEST_F(PacketTest, OcclusionCountRecords) {
  StartGpu();
  const uint32_t record = AllocPhysical(0x1000);
  // Register 0x2325 supplies the address of the record, as the packet itself carries none.
  WriteReg(0x2325, Phys(record));
  struct Case {
    int marker_at;  // first of the two marker words, or -1
    uint32_t word0, word4;
  };
  // Marker words at either position give the same result: words 0 and 4 become E8 03 00 00, which
  // is 1000 in little-endian order, and the other words become 0. Without markers the whole record
  // is cleared.
  for (const Case c : {Case{4, 0xE8030000, 0xE8030000}, Case{2, 0xE8030000, 0xE8030000}, Case{-1, 0, 0}}) {
    // Gives the eight words distinct non-zero values, so that a word left untouched shows up and
    // the logged dump proves its order.
    for (int i = 0; i < 8; ++i) Store32(base(), record + 4 * i, 0x01010101u * (i + 1));
    if (c.marker_at >= 0) LayWords(record + 4 * c.marker_at, {0xFFFFFEED, 0xFFFFFEED});
    Submit({pm4::Type3(pm4::kEventWriteZpd, 1), 0});
    for (int i = 0; i < 8; ++i) {
      const uint32_t want = i == 0 ? c.word0 : i == 4 ? c.word4 : 0;
      EXPECT_EQ(Load32(base(), record + 4 * i), want) << "marker " << c.marker_at << " word " << i;
    }
  }
  // The dump shows the record as it was before being overwritten, with the bytes of each word
  // reversed: the marker 0xFFFFFEED appears as EDFEFFFF.
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: ZPD #0 counts_addr={:08X} struct: 01010101 02020202 03030303 04040404 EDFEFFFF EDFEFFFF 07070707 "
      "08080808",
      Phys(record))));
  // Without an address nothing is touched.
  WriteReg(0x2325, 0);
  Submit({pm4::Type3(pm4::kEventWriteZpd, 1), 0});
  // The packet without an address still takes a number, #3 after the three cases above, and its
  // dump is all zeros.
  EXPECT_TRUE(Logged(
      "ferrogpu: ZPD #3 counts_addr=00000000 struct: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
      "00000000"));
}

TEST_F(PacketTest, PredicatedPacketsFollowTheBins) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  // The third argument marks the packet as predicated: it runs when select & mask is non-zero, and
  // otherwise its words are passed over.
  const uint32_t predicated_fence = pm4::Type3(pm4::kMemWrite, 2, true);
  Submit({predicated_fence, Phys(target) | 2, 1});
  EXPECT_EQ(Load32(base(), target), 1u);

  // Select becomes 0 while the mask keeps its initial 00000000FFFFFFFF, so nothing can match until
  // a bin is selected again.
  Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 0});
  EXPECT_TRUE(Logged("ferrogpu: SET_BIN_SELECT64 -> select=0000000000000000 mask=00000000FFFFFFFF"));
  for (uint32_t i = 0; i < 9; ++i) Submit({predicated_fence, Phys(target + 4 + 4 * i) | 2, 1});
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Load32(base(), target + 4 + 4 * i), 0u);
  // Nine packets are skipped but eight lines appear; skipping itself has no limit.
  EXPECT_EQ(CountLogged("ferrogpu: predicated SKIP opcode 3D (2 words) select=0000000000000000 "
                        "mask=00000000FFFFFFFF"),
            8);

  // Select and mask meet in the high half; a predicated swap marker never counts.
  Submit({pm4::Type3(pm4::kSetBinSelectHi, 1), 0x10, pm4::Type3(pm4::kSetBinMask, 2), 0x30, 0,
          predicated_fence, Phys(target + 0x40) | 2, 2,
          pm4::Type3(pm4::kSwapMarker, 1, true), 0,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, Phys(target + 0x44) | 2, 0});
  // The 64-bit forms take the high word first: {0x30, 0} becomes 0000003000000000. Together with
  // select 0x10 in the high half, one common bit remains and the fence runs.
  EXPECT_TRUE(Logged("ferrogpu: SET_BIN_MASK64 -> select=0000001000000000 mask=0000003000000000"));
  EXPECT_EQ(Load32(base(), target + 0x40), 2u);
  EXPECT_EQ(Load32(base(), target + 0x44), 0u);

  // The 32-bit halves.
  Submit({pm4::Type3(pm4::kSetBinMaskHi, 1), 0, pm4::Type3(pm4::kSetBinMaskLo, 1), 4,
          pm4::Type3(pm4::kSetBinSelectLo, 1), 4, pm4::Type3(pm4::kSetBinSelectHi, 1), 0,
          predicated_fence, Phys(target + 0x48) | 2, 3});
  // Now bit 2 of the low halves is the sole match, after both high halves were set to 0.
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
    // A call and a fence take three words each, so a level holds six. The inner calls pass a
    // length of 7 and so take in one zero word after the fence, which is walked as filler. The
    // last level replaces its call with three fillers.
    Words w = i < 4 ? IndirectBuffer(Phys(levels[i + 1]), 7) : Words{0, 0, 0};
    w = Cat({w, MemWrite(Phys(target + 4 * i) | 2, {uint32_t(i + 1)})});
    for (size_t k = 0; k < w.size(); ++k) Store32(base(), levels[i] + 4 * uint32_t(k), w[k]);
  }
  Submit(Cat({IndirectBuffer(Phys(levels[0]), 6), MemWrite(Phys(target + 0x20) | 2, {0x99})}));
  // A fence comes after its level's call, so the values 1 to 4 also prove that each caller resumed
  // where it left off.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Load32(base(), target + 4 * i), i + 1);
  EXPECT_EQ(Load32(base(), target + 16), 0u);
  EXPECT_EQ(Load32(base(), target + 0x20), 0x99u);
  EXPECT_TRUE(Logged("ferrogpu: indirect buffer SKIPPED at depth 4 (7 words) -- fences inside it are lost"));
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: indirect buffer at {:08X}, 6 words", Phys(levels[0]))));

  // A packet cut off by the end of its buffer abandons the rest; the ring goes on.
  const uint32_t broken = AllocPhysical(0x1000);
  // The header asks for four data words and the buffer ends after two. Only the header counts as
  // consumed, hence "2 of 3 words abandoned" in the log.
  LayWords(broken, {pm4::Type0(0x0800, 4), 1, 2});
  Submit(Cat({IndirectBuffer(Phys(broken), 3), {pm4::Type0(0x0801, 1), 0x55}, IndirectBuffer(Phys(broken), 0)}));
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: packet failed inside indirect buffer at {:08X} -- 2 of 3 words abandoned", Phys(broken))));
  EXPECT_EQ(ReadReg(0x0800), 0u);
  EXPECT_EQ(ReadReg(0x0801), 0x55u);
  // The four nested levels have used up this message's limit, so the broken buffer gets no such
  // line although it was entered.
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer at "), 4);
}

TEST_F(PacketTest, CommandStreamInterruptsFollowTheCpuMask) {
  StartGpu();
  RegisterCallback(0xABCD);
  // The packet's mask holds one bit per CPU, of which 0 to 5 exist here. 0x41 has bits 0 and 6 and
  // produces one call, on CPU 0; 0x24 has bits 2 and 5 and produces two. The recorded source is 1
  // for the command stream, against 0 for a vertical blank.
  Submit(Interrupt(0x41));
  EXPECT_EQ(Interrupts(), (std::vector<InterruptCall>{{1, 0xABCD, 0}}));
  EXPECT_TRUE(Logged("ferrogpu: command-stream INTERRUPT, cpu mask 41"));
  Submit(Interrupt(0x24));
  EXPECT_EQ(Interrupts(), (std::vector<InterruptCall>{{1, 0xABCD, 0}, {1, 0xABCD, 2}, {1, 0xABCD, 5}}));
  // A callback of 0 turns delivery off; the packets are still counted and logged up to four.
  gpu_->SetInterruptCallback(0, 0);
  // Three more packets make five in total, one over the log limit, while the number of delivered
  // calls stays at 3.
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
  // Each packet is repeated once more than its message may appear. The wait uses comparison 7,
  // which holds at once, so the stream does not stall.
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
  // The last value, 80, reaches memory although both messages have run out, so the limits affect
  // reporting and not the write-back.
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
  // These waits hold on the first look: 3 == 3 under the mask, 7 >= 7, a register number past the
  // register file that compares as 0, and comparison 7, which ignores its reference.
  Submit(Cat({WaitRegMem(3 | kPollMemory, Phys(flag) | 2, 3, 0xFF), WaitRegMem(3, 0x0A31, 0, 0x80000000),
              WaitRegMem(5, 0x0900, 7, 0xFFFFFFFF), WaitRegMem(3, 0x6000, 0, 0xFFFFFFFF), WaitRegMem(7, 0, 1, 0)}));
  EXPECT_EQ(ReadReg(0x0A31), 0u);
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: WAIT_REG_MEM mem {:08X} op=3 ref=00000003 mask=000000FF", Phys(flag) | 2)));
  EXPECT_TRUE(Logged("ferrogpu: WAIT_REG_MEM reg 00000A31 op=3 ref=00000000 mask=80000000"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu: WAIT_REG_MEM park"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu: WAIT_REG_MEM parked"));
}

TEST_F(WaitTest, WaitsAreCompletedByAnotherThread) {
  StartGpu();
  const uint32_t flag = AllocPhysical(0x1000);
  const uint32_t fence = AllocPhysical(0x1000);
  // Register wait: the drain publishes how far it got, then holds until the register is written.
  const uint32_t before_wait = wptr_ + 2;
  // The first packet is two words long, so before_wait is the position of the wait. Lay and Kick
  // are used because the drain cannot reach the write pointer until the register is written
  // further down.
  Lay(Cat({{pm4::Type0(0x0901, 1), 1}, WaitRegMem(3, 0x0900, 1, 0xFFFFFFFF), MemWrite(Phys(fence) | 2, {1})}));
  Kick();
  ASSERT_TRUE(WaitForReadPointer(before_wait));
  EXPECT_EQ(ReadReg(0x01C4), before_wait);
  // Still 0 although the read pointer has moved, which shows that publishing progress does not let
  // packets behind the wait run early.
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
  // Stored only after the drain is known to be asleep. An earlier store could be noticed at 5 ms,
  // and the log would not report 6.00ms. Under the mask 0xFF the value 0x12AB compares as 0xAB.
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

TEST_F(WaitTest, ShutdownAbandonsPendingWaits) {
  StartGpu();
  // A wait that can never end, asleep with an absurd poll interval.
  Lay(WaitRegMem(0, 0x0900, 0, 0, 0xFFFFFFFF));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins -- reg"); }));
  AdvanceClock(5'000'000);
  rex::thread::WaitForFakeSleepers(2);
  // The clock is not advanced again, so the sleeping drain cannot time out: Shutdown returns only
  // if it wakes that thread itself.
  gpu_->Shutdown();
  EXPECT_TRUE(Logged("ferrogpu: shut down"));
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins"), 1);
  EXPECT_TRUE(Logged(
      "ferrogpu: WAIT_REG_MEM poll interval FFFFFFFF is out of range -- polling every 100 ms instead"));
}

TEST_F(WaitTest, ShutdownAbandonsAWaitInsideAnIndirectBuffer) {
  StartGpu();
  const uint32_t buffer = AllocPhysical(0x1000);
  // The wait takes six words and the register write two. Shutdown makes the wait fail as a cut-off
  // packet would, leaving 2 of 8 words abandoned and register 0x0902 unwritten.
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
  // Some accesses lie wholly outside, others cross an edge: 12 bytes at 0x1FFFFFF8 run past
  // 0x20000000, four words at page_end - 8 run 8 bytes too far, and two words at page_end - 4 run
  // 4 too far. The wait on unallocated memory is passed over, not parked. The final write proves
  // that the stream survived.
  Submit(Cat({MemWrite(kUnallocated | 2, {1}), MemWrite(0x1FFFFFFC | 2, {1}),
              {pm4::Type3(pm4::kEventWriteExtent, 2), 0, 0x1FFFFFF8},
              IndirectBuffer(kUnallocated, 16), IndirectBuffer(page_end - 8, 4),
              WaitRegMem(3 | kPollMemory, kUnallocated | 2, 1, 1),
              {pm4::Type3(pm4::kLoadRegisterBlockFromMemory, 3), page_end - 4, 0x00040000, 2},
              MemWrite(Phys(target) | 2, {0x600D})}));
  EXPECT_EQ(Load32(base(), target), 0x600Du);
  EXPECT_EQ(ReadReg(0x2000), 0u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: write of "), 1);
  // One report per kind of access, naming the first offender; the later writes are dropped without
  // a line.
  EXPECT_TRUE(Logged(fmt::format("ferrogpu: write of 4 bytes at phys {:08X} lies outside guest memory -- skipped",
                                 kUnallocated)));
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer at 1F000000 (16 words) lies outside"), 1);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: read of "), 1);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: indirect buffer SKIPPED"), 0);

  // A scratch write-back and the read-pointer write-back to nowhere are dropped the same way.
  WriteReg(0x01DC, 1);
  WriteReg(0x01DD, 0x1FFFFFFE);
  // The register keeps its value even though the copy to memory is dropped. That copy counts
  // against the same single report, so the number of lines stays at 1.
  WriteReg(0x0578, 5);
  EXPECT_EQ(ReadReg(0x0578), 5u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: write of "), 1);
}

TEST_F(MalformedStreamTest, ARingOutsideGuestMemoryIsDroppedAndTheDrainGoesOn) {
  StartGpu();
  // 2 GiB ring (exponent 28), then one that nobody allocated, then a one-byte ring (exponent 29).
  for (auto [base_address, exponent] : {std::pair{Phys(ring_), 28u}, {0x1F000000u, 13u}, {Phys(ring_), 29u}}) {
    // Setting up a ring puts the read position back to the start, so wptr_ has to return to 0 with
    // it.
    gpu_->InitializeRingBuffer(base_address, exponent);
    wptr_ = 0;
    Lay({0x00000000, 0x00000000});
    Kick();
    // The packets are discarded but the read pointer still reaches 2; a guest waiting for it would
    // otherwise hang.
    ASSERT_TRUE(WaitForReadPointer(2)) << exponent;
  }
  int reports = 0;
  for (const auto& t : LogTexts()) reports += t.ends_with("lies outside guest memory -- its packets are dropped");
  // Three unusable rings lead to one report, which names the first: 8 << 28 = 2147483648 bytes.
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(Logged(fmt::format(
      "ferrogpu: ring buffer at {:08X} (2147483648 bytes) lies outside guest memory -- its packets are dropped",
      Phys(ring_))));
  // A sound ring drains again, from its start.
  gpu_->InitializeRingBuffer(Phys(ring_), 13);
  // wptr_ is still 2 from the last pass, so this packet goes into slots 2 and 3 and the drain
  // crosses slots 0 and 1 first.
  Submit({pm4::Type0(0x0904, 1), 0x77});
  EXPECT_EQ(ReadReg(0x0904), 0x77u);
}

TEST_F(MalformedStreamTest, AnInterruptCallbackWithoutCodeIsReportedOnce) {
  StartGpu();
  gpu_->SetInterruptCallback(0x82FFFFF0, 1);
  // Masks 1 and 3 ask for three deliveries in total, and each finds no code at the callback
  // address. One line is logged and the register write after them still runs.
  Submit(Cat({Interrupt(1), Interrupt(3), {pm4::Type0(0x0905, 1), 0x88}}));
  EXPECT_EQ(ReadReg(0x0905), 0x88u);
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: interrupt callback 82FFFFF0 failed: "), 1);
}

// ---- vertical blank ----

using VblankTest = GpuTest;

// One tick of the guest clock lasts 20 ns; multiplying by this turns ticks into the nanoseconds
// that AdvanceClock takes.
constexpr uint64_t kGuestTicksPerNs = 20;  // 50 MHz guest clock
// Integer division gives 833,333 ticks, or 16,666,660 ns.
constexpr uint64_t kPeriod60 = 50'000'000 / 60;

TEST_F(VblankTest, VerticalBlanksFollowTheGuestClockOnCpu2WithCatchUp) {
  StartGpu();
  rex::thread::WaitForFakeSleepers(1);
  // Without a callback the vertical blanks fall due but nothing is delivered.
  AdvanceClock(kPeriod60 * kGuestTicksPerNs * 3);
  rex::thread::WaitForFakeSleepers(1);
  // Registered after three periods have passed: those vertical blanks are gone and are not
  // delivered late, so the next period brings a count of 1 and not 4.
  RegisterCallback(0x4242);
  AdvanceClock(kPeriod60 * kGuestTicksPerNs + 20);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 1; }));
  EXPECT_EQ(Interrupts()[0], (InterruptCall{0, 0x4242, 2}));
  // Held up for 100 ms: the due vertical blanks come back to back.
  rex::thread::WaitForFakeSleepers(1);
  // The clock now stands at 166,666,660 ns, ten periods after the start. Four were used up before,
  // so six more are due and the count goes from 1 to 7.
  AdvanceClock(100'000'000);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 7; }));
  // Waiting until the thread sleeps again and then counting once more catches a surplus delivery
  // that the wait above would miss.
  rex::thread::WaitForFakeSleepers(1);
  EXPECT_EQ(InterruptCount(), 7u);
}

TEST_F(VblankTest, TheRateComesFromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    uint32_t rate;
    bool warns;
  };
  // Values outside the accepted range or without a number fall back to 60 silently. An accepted
  // value other than that is announced, since it changes the pace of the guest.
  for (const Case c : {Case{nullptr, 60, false}, Case{"0.5", 60, false}, Case{"2000", 60, false},
                       Case{"abc", 60, false}, Case{"30", 30, true}, Case{"1000", 1000, true}}) {
    if (c.value) {
      setenv("KV_PLUME_VBLANKHZ", c.value, 1);
    } else {
      unsetenv("KV_PLUME_VBLANKHZ");
    }
    ClearLog();
    interrupts_.clear();
    // The plugin is loaded anew after the variable is set, so that this pass picks up its rate.
    gpu_ = rex::system::LoadGpuPlugin("plume");
    ASSERT_NE(gpu_, nullptr);
    ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
    RegisterCallback(0);
    rex::thread::WaitForFakeSleepers(1);
    // A gap of one second is caught up in full, even at 1000 periods. The ten-second gap in the
    // next test is not, although it covers fewer periods at 60 Hz.
    AdvanceClock(1'000'000'000);  // one second
    ASSERT_TRUE(WaitUntil([&] { return InterruptCount() >= c.rate; })) << (c.value ? c.value : "unset");
    rex::thread::WaitForFakeSleepers(1);
    EXPECT_EQ(InterruptCount(), c.rate) << (c.value ? c.value : "unset");
    EXPECT_EQ(Logged(fmt::format("ferrogpu: KV_PLUME_VBLANKHZ={} -- the guest paces off this 1:1, so the GAME SPEED "
                                 "changes with it. Diagnostic only.",
                                 c.rate)),
              c.warns)
        << (c.value ? c.value : "unset");
    EXPECT_EQ(CountLoggedPrefix("ferrogpu: KV_PLUME_VBLANKHZ"), c.warns ? 1 : 0);
    // Deleting the plugin frees the register window; setup in the next pass would be refused while
    // it is still mapped.
    gpu_.reset();
  }
  unsetenv("KV_PLUME_VBLANKHZ");
}

TEST_F(VblankTest, ALongStallDeliversOneAndResumesFromNow) {
  StartGpu();
  RegisterCallback(0);
  rex::thread::WaitForFakeSleepers(1);
  // 10 s is 500,000,000 ticks, and divided by 833,333 that is 600 whole periods, the number in the
  // message.
  AdvanceClock(10'000'000'000);  // ten seconds: 600 periods
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 1; }));
  rex::thread::WaitForFakeSleepers(1);
  EXPECT_EQ(InterruptCount(), 1u);
  EXPECT_TRUE(Logged("ferrogpu: vertical blank fell 600 periods behind -- delivering one and resuming from now"));
  // One more period gives one more interrupt, so the schedule was restarted from the present
  // instead of working through the backlog.
  AdvanceClock(kPeriod60 * kGuestTicksPerNs);
  ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == 2; }));
}

TEST_F(VblankTest, HealthReportEverySixHundredVerticalBlanks) {
  StartGpu();
  // The callback test follows the guest's device block: user data -> +0x2B14 -> +16.
  const uint32_t device = Alloc(0x4000);
  const uint32_t handlers = Alloc(0x100);
  // The health report follows this chain to decide whether a command-stream callback is ready; a
  // non-zero word at handlers + 16 is enough for "ready".
  Store32(base(), device + 0x2B14, handlers);
  Store32(base(), handlers + 16, 0x82000000);
  RegisterCallback(device);
  // The report sorts by count. The two registers read five times appear with the lower number
  // first, although 0x01C5 was read first.
  for (int i = 0; i < 5; ++i) ReadReg(0x01C5);
  for (int i = 0; i < 5; ++i) ReadReg(0x01C4);
  for (int i = 0; i < 9; ++i) ReadReg(0x0F00);
  int sleepers = 1;  // the vertical-blank thread, and later the parked drain
  // Steps one second at a time so that the whole backlog is delivered; a single long jump would
  // give one interrupt. sleepers is captured by reference, so raising it later changes how many
  // threads a step waits for.
  auto run_seconds = [&](int seconds) {
    for (int s = 0; s < seconds; ++s) {
      rex::thread::WaitForFakeSleepers(sleepers);
      const size_t before = InterruptCount();
      AdvanceClock(1'000'000'000);
      ASSERT_TRUE(WaitUntil([&] { return InterruptCount() == before + 60; }));
    }
  };
  run_seconds(9);
  EXPECT_FALSE(LoggedPrefix("ferrogpu: 540 vblanks"));
  EXPECT_FALSE(LoggedPrefix("ferrogpu:   most-read registers"));
  run_seconds(1);
  // Waits for the line because the report comes from another thread and may follow the 600th
  // interrupt by a moment.
  ASSERT_TRUE(WaitForLog("ferrogpu:   most-read registers: 0F00x9 01C4x5 01C5x5 "));
  EXPECT_TRUE(Logged(
      "ferrogpu: 600 vblanks; 0 INTERRUPT packets seen; rptr 00000000 wptr BAADF00D; cs-callback ready; 0 cs "
      "pending; WAIT parks 0ms total, 0 over 1ms"));

  // Behind a wait that never ends, and a device block that names no handler.
  Store32(base(), handlers + 16, 0);
  // A mask of 0 adds to the count of INTERRUPT packets but calls no CPU, so the 60 interrupts
  // expected per second stay exact. Two words plus the six of the wait give the write pointer 8 in
  // the report.
  Lay(Cat({Interrupt(0), WaitRegMem(0, 0x0900, 0, 0)}));
  Kick();
  ASSERT_TRUE(WaitUntil([&] { return LoggedPrefix("ferrogpu: WAIT_REG_MEM parked 1000 spins"); }));
  // Moves the wait past its polling phase, after which the parked drain is a second sleeper that
  // each step has to wait for.
  AdvanceClock(5'000'000);
  sleepers = 2;
  run_seconds(10);
  ASSERT_TRUE(WaitUntil([&] { return CountLoggedPrefix("ferrogpu:   most-read registers") == 2; }));
  // The wait has not ended, so it adds nothing to the park total. The zero stored at handlers + 16
  // turns the callback state to NOT REGISTERED.
  EXPECT_TRUE(Logged(
      "ferrogpu: 1200 vblanks; 1 INTERRUPT packets seen; rptr 00000000 wptr 00000008  <-- WE ARE BEHIND; "
      "cs-callback NOT REGISTERED; 0 cs pending; WAIT parks 0ms total, 0 over 1ms"));
}

}  // namespace
}  // namespace ferrogpu::testing
