// ferrogpu end to end: its entry points and the graphics system's life cycle.

#include "gpu_test_support.h"
#include "rex/xboxkrnl_video.h"

namespace ferrogpu::testing {
namespace {

using rex::Load32;
using rex::Store32;

using EntryPointTest = GpuTest;

TEST_F(EntryPointTest, CreateChecksTheInterfaceVersionAndNamesTheBackEnd) {
  auto version = Export<RexGpuAbiVersionFn>("rex_gpu_abi_version");
  auto create = Export<RexGpuCreateFn>("rex_gpu_create");
  ASSERT_TRUE(version && create);
  EXPECT_EQ(version(), 1u);

  ClearLog();
  // Null parameters are accepted with version 1 below, so this refusal can only come from the
  // version number.
  EXPECT_EQ(create(2, nullptr), nullptr);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"ferrogpu: ABI 2 requested, this plugin is 1"});

  struct Case {
    const rex::system::GpuPluginHostParams* params;
    std::vector<std::string> logged;
  };
  rex::system::GpuPluginHostParams unnamed, named;
  named.backend_name = "vulkan";
  // Each case holds the whole log expected from creation, so a stray message fails too. A named
  // back end is reported but does not stop the system from being created.
  for (const Case& c : {Case{nullptr, {}}, Case{&unnamed, {}},
                        Case{&named, {"ferrogpu: host asked for backend 'vulkan' -- not used, the native renderer "
                                      "creates its own device"}}}) {
    ClearLog();
    std::unique_ptr<rex::system::IGraphicsSystem> gs(create(1, c.params));
    EXPECT_NE(gs, nullptr);
    EXPECT_EQ(LogTexts(), c.logged);
  }
}

TEST_F(EntryPointTest, SetupRefusesMissingPartsAndAnOccupiedWindow) {
  EXPECT_EQ(gpu_->SetupPresentation(nullptr), 0u);
  EXPECT_TRUE(Logged("ferrogpu: no host presentation -- the native renderer owns its window"));
  ClearLog();
  // Either missing argument is enough for a refusal, with the same message, hence the count of
  // two. The failed read below shows that a refused setup leaves the register window unmapped.
  EXPECT_EQ(gpu_->SetupGuestGpu(nullptr, &kernel()), 0xC000000Du);
  EXPECT_EQ(gpu_->SetupGuestGpu(&dispatcher(), nullptr), 0xC000000Du);
  EXPECT_EQ(CountLogged("ferrogpu: SetupGuestGpu called without a dispatcher or kernel state"), 2);
  uint32_t v;
  EXPECT_FALSE(memory().ReadMmio(kRegisterWindow, &v));

  // Somebody else holds the window: nothing starts.
  auto read = +[](PPCContext*, void*, uint32_t) { return 0u; };
  auto write = +[](PPCContext*, void*, uint32_t, uint32_t) {};
  ASSERT_TRUE(memory().AddVirtualMappedRange(kRegisterWindow, 0xFFFF0000u, 0xFFFF, this, read, write));
  EXPECT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0xC0000001u);
  EXPECT_TRUE(Logged("ferrogpu: could not map the GPU register window at 0x7FC80000"));
  // The log is emptied to show that Shutdown after a failed setup says nothing.
  ClearLog();
  gpu_->Shutdown();
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(gpu_->ReservedSlot3(), 0u);
  EXPECT_EQ(gpu_->GetUiProvider(), nullptr);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
}

TEST_F(EntryPointTest, RunsFromSetupToShutdownAndLeavesTheWindowOnDeletion) {
  ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
  EXPECT_TRUE(Logged(
      "ferrogpu: guest GPU up -- registers mapped, ring drainer and vblank running (no draws are executed; drawing "
      "comes from the D3D9 hooks)"));
  EXPECT_EQ(gpu_->ReservedSlot3(), 0u);
  EXPECT_EQ(gpu_->GetUiProvider(), nullptr);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
  gpu_->ReservedSlot9();
  // The second argument is an exponent: the size is 8 << 13 = 65536 bytes.
  gpu_->InitializeRingBuffer(0x00200000, 13);
  EXPECT_TRUE(Logged("ferrogpu: ring buffer at 00200000, 65536 bytes"));
  gpu_->SetInterruptCallback(0x82001234, 0x40005000);
  EXPECT_TRUE(Logged("ferrogpu: SetInterruptCallback(82001234, 40005000)"));
  gpu_->EnableReadPointerWriteBack(0x00300010, 6);
  EXPECT_TRUE(Logged("ferrogpu: read-pointer write-back to 00300010"));

  // Shutdown may be repeated: only the first call logs, and deleting the object below keeps the
  // count at one.
  gpu_->Shutdown();
  gpu_->Shutdown();
  EXPECT_EQ(CountLogged("ferrogpu: shut down"), 1);
  EXPECT_EQ(gpu_->GetPresenter(), nullptr);
  // The window still answers after shutdown, and is gone once the object is.
  EXPECT_EQ(ReadReg(0x0F00), 0x08100748u);
  gpu_.reset();
  uint32_t v;
  EXPECT_FALSE(memory().ReadMmio(kRegisterWindow, &v));
  EXPECT_EQ(CountLogged("ferrogpu: shut down"), 1);
}

TEST_F(EntryPointTest, RuntimeRoutesTheGuestVideoCallsToThePlugin) {
  ASSERT_EQ(gpu_->SetupGuestGpu(&dispatcher(), &kernel()), 0u);
  // Ownership moves to the runtime and gpu_ is left null, so from here the test works through the
  // runtime's video calls and guest memory.
  rex::system::SetGraphicsSystem(std::move(gpu_));
  AllocPhysical(0x1000);  // physical address 0 would mean "none"
  const uint32_t ring = AllocPhysical(0x1000);
  const uint32_t write_back = AllocPhysical(0x1000);
  rex::kernel::xboxkrnl::VdInitializeRingBuffer(Phys(ring), 9);
  rex::kernel::xboxkrnl::VdEnableRingBufferRPtrWriteBack(Phys(write_back), 6);
  rex::kernel::xboxkrnl::VdSetGraphicsInterruptCallback(kCallback, 0x1234);
  EXPECT_TRUE(Logged("ferrogpu: ring buffer at " + fmt::format("{:08X}", Phys(ring)) + ", 4096 bytes"));
  EXPECT_TRUE(Logged("ferrogpu: SetInterruptCallback(82300000, 00001234)"));
  // One filler word and a three-word memory write make four words. The target at +0x800 shares the
  // ring's page but lies well past them, and the 2 in the low address bits picks the byte order in
  // which Load32 reads the same value back.
  const Words stream = Cat({{0x00000000}, MemWrite(Phys(ring + 0x800) | 2, {0xF00D})});
  for (size_t k = 0; k < stream.size(); ++k) Store32(base(), ring + 4 * uint32_t(k), stream[k]);
  // Registers are four bytes apart, so index 0x1C5 lies at byte offset 0x714. Moving the write
  // pointer sets the drain going, so the packets must already be in the ring.
  ASSERT_TRUE(memory().WriteMmio(kRegisterWindow + 4 * 0x1C5, 4));
  // The read pointer is written back after the packets before it have run, so once it reads 4 the
  // target can be checked without another wait.
  ASSERT_TRUE(WaitUntil([&] { return Load32(base(), write_back) == 4; }));
  EXPECT_EQ(Load32(base(), ring + 0x800), 0xF00Du);
  rex::system::SetGraphicsSystem(nullptr);
  EXPECT_TRUE(Logged("ferrogpu: shut down"));
}

}  // namespace
}  // namespace ferrogpu::testing
