// The file module with its two real devices: splitting and resolving names, the device and default
// tables with their limits, forwarding to the devices and the control codes.
#include "file_layer_test.h"
#include "game/audio_a_core/addresses.h"

namespace game::audio_a_platform::testing {
namespace {

// Sets up the module's tables with a memory and a platform device, then follows names through
// them: a name is split into device and path, the device text is looked up, and the open file
// forwards later calls to the device found. Names without a known device go to the default one.
// Memory files answer at once, while platform files need service passes until their worker jobs
// are collected. Errors from the module and its devices end in one captured list, which tests
// empty before checking the next step.
class FileModuleTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    // The report's text arrives in r4, while r3 carries the user word given at registration.
    errors_ = &FakeAt(kErrorCallback).Does([this](PPCContext& c, uint8_t* b) {
      errors_seen_.push_back(rex::LoadString(b, uint32_t(c.r4), 400));
    });
    Run(addr::kSndAFileTablesInit);
    // Registered before the devices, so a failure to add one would be captured too.
    Run(addr::kSndAFileSetErrorCallback, {kErrorCallback, 7});
    Run(addr::kSndAFileAddDevice, {Text("memory"), addr::kSndAMemDeviceDescriptor});
    Run(addr::kSndAFileAddDevice, {Text("platform"), addr::kSndAPlatformDeviceDescriptor});
    // Must follow the additions: a default that is not in the table is refused.
    Run(addr::kSndAFileSetDefaultDevice, {Text("platform")});
  }
  void TearDown() override {
    Run(addr::kSndAFileTablesFinish);
    FileLayerTest::TearDown();
  }
  // Hands over the list and leaves it empty, so each check sees only the reports made since the
  // last one.
  std::vector<std::string> TakeErrors() { return std::exchange(errors_seen_, {}); }
  std::string Error(FileReport r) { return ReportText(r); }

  struct Split {
    int32_t result;
    std::string device, path;
  };
  Split SplitPath(const std::string& input) {
    const uint32_t device = Alloc(kFilePathLimit + 1), path = Alloc(kFilePathLimit + 1);
    const int32_t r = int32_t(Run(addr::kSndAFileSplitPath, {device, path, Text(input)}));
    return {r, rex::LoadString(base(), device), rex::LoadString(base(), path)};
  }
  // The device and path a name resolves to.
  std::pair<uint32_t, std::string> Resolve(const std::string& input) {
    // Feeds the split's result to the lookup as the module's own parts would. The path is a buffer
    // the lookup may rewrite: game:\data\x.bin splits into GAME and \data\x.bin, and as no device
    // has that name the whole text is put back.
    const Split s = SplitPath(input);
    const uint32_t path = Alloc(kFilePathLimit + 1);
    LayString(path, s.path);
    const uint32_t device = Run(addr::kSndAFileResolveDevice, {Text(s.device), path, Text(input)});
    return {device, rex::LoadString(base(), path)};
  }

  static constexpr uint32_t kErrorCallback = 0x8FFF0100u;
  rex::testing::Fake* errors_ = nullptr;
  std::vector<std::string> errors_seen_;
};

TEST_F(FileModuleTest, SplittingNames) {
  struct Case {
    std::string input, device, path;
  };
  // The first colon divides, the device comes out in capitals and the path keeps its case. One
  // character before the colon counts as a drive letter, so a:b:c stays whole while ab:c:d gives
  // AB and c:d.
  const Case cases[] = {
      {"dev:file.bin", "DEV", "file.bin"},
      {"c:\\dir\\x.bin", "", "c:\\dir\\x.bin"},  // a drive letter keeps the whole text
      {"plain.bin", "", "plain.bin"},
      {"MeMoRy:10000.1F400", "MEMORY", "10000.1F400"},
      {"a:b:c", "", "a:b:c"},
      {"ab:c:d", "AB", "c:d"},
      {":x", "", "x"},
      {"dev:", "DEV", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Split s = SplitPath(c.input);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.device, c.device);
    EXPECT_EQ(s.path, c.path);
  }
  // The longest name accepted has 297 characters, device and colon included: dev: with 294 more
  // makes 298.
  EXPECT_EQ(SplitPath(std::string(297, 'x')).result, 0);
  EXPECT_EQ(SplitPath("dev:" + std::string(294, 'x')).result, -1);  // 298 characters: refused, not cut
}

TEST_F(FileModuleTest, ResolvingDevices) {
  const uint32_t platform = addr::kPlatformDevice, memory = addr::kMemoryDevice;
  struct Case {
    std::string input;
    uint32_t device;
    std::string path;
  };
  // Only the first colon is used for the device, so platform:game:\x.bin keeps game: in the path
  // handed on.
  const Case cases[] = {
      {"memory:10000.1F400", memory, "10000.1F400"},
      {"MEM:10000.1F400", memory, "10000.1F400"},  // a registered name that begins with the text
      {"platform:game:\\x.bin", platform, "game:\\x.bin"},
      {"game:\\data\\x.bin", platform, "game:\\data\\x.bin"},  // unknown device: the whole name
      {"c:\\x.bin", platform, "c:\\x.bin"},
      {"plain.bin", platform, "plain.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto [device, path] = Resolve(c.input);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(path, c.path);
  }
  // With no default device a name without one resolves to nothing, and an open fails with a report.
  Run(addr::kSndAFileSetDefaultDevice, {Text("")});
  EXPECT_EQ(Resolve("plain.bin").first, 0u);
  // An unknown device falls back to the default, so without one this fails just as a plain name
  // does.
  EXPECT_EQ(Resolve("game:\\x.bin").first, 0u);
  EXPECT_EQ(Resolve("memory:1.2").first, memory);
  // Drops whatever the lookups above reported, so the open's own report can be compared exactly.
  TakeErrors();
  EXPECT_EQ(Run(addr::kSndAFileOpen, {Text("plain.bin"), 0, 0}), 0u);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kNoDevice)});
}

TEST_F(FileModuleTest, DeviceNamesThatDoNotFitAreRefusedAndCallersTextsStayAsTheyWere) {
  const uint32_t name = Text("memory");
  Run(addr::kSndAFileAddDevice, {name, addr::kSndAMemDeviceDescriptor});  // present: the table stays
  EXPECT_EQ(rex::LoadString(base(), name), "memory");
  // Entries 0 and 1 hold the two devices from SetUp. An empty name in entry 2 shows that the
  // repeated device was not added again.
  EXPECT_EQ(rex::LoadString(base(), addr::kDeviceTable + device_entry::kBytes * 2 + device_entry::kName), "");
  TakeErrors();

  Run(addr::kSndAFileAddDevice, {Text("TWELVECHARSX"), addr::kSndAMemDeviceDescriptor});
  // Two reports for one refusal: the name check's first, then the failed addition's.
  EXPECT_EQ(TakeErrors(), (std::vector{Error(FileReport::kDeviceNameTooLong), Error(FileReport::kAddDeviceFailed)}));
  // Eleven characters are the most that fit, and registering answers the device's address. This
  // takes the third entry.
  EXPECT_EQ(Run(addr::kSndAFileRegisterDevice, {Text("ELEVENCHARS"), addr::kSndAMemDeviceDescriptor}), addr::kMemoryDevice);

  const uint32_t default_name = Text("platformx");
  Run(addr::kSndAFileSetDefaultDevice, {default_name});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kDefaultDeviceTooLong)});
  // A refused default leaves the earlier one in force, as does the unknown name further down.
  EXPECT_EQ(rex::LoadString(base(), addr::kDefaultDeviceName), "PLATFORM");
  const uint32_t lower = Text("memory");
  Run(addr::kSndAFileSetDefaultDevice, {lower});
  EXPECT_EQ(rex::LoadString(base(), addr::kDefaultDeviceName), "MEMORY");
  EXPECT_EQ(rex::LoadString(base(), lower), "memory");
  Run(addr::kSndAFileSetDefaultDevice, {Text("nosuch")});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kDefaultDeviceUnknown)});
  EXPECT_EQ(rex::LoadString(base(), addr::kDefaultDeviceName), "MEMORY");

  // The table holds 32 devices.
  for (int i = 3; i < 32; ++i) Run(addr::kSndAFileRegisterDevice, {Text("D" + std::to_string(i)), addr::kSndAMemDeviceDescriptor});
  TakeErrors();
  // MEMORY, PLATFORM and ELEVENCHARS plus D3 to D31 make 3 + 29 = 32 entries, so this would be the
  // 33rd.
  Run(addr::kSndAFileAddDevice, {Text("X33"), addr::kSndAMemDeviceDescriptor});
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kAddDeviceFailed)});
}

TEST_F(FileModuleTest, FilesOnTheMemoryDeviceAndTheDevicesReporter) {
  const std::string data = Pattern(5000);
  const uint32_t block = Alloc(8192);
  rex::CopyToGuest(base(), block, data.data(), data.size());
  char name[64];
  // Sizes in these names are hexadecimal: 1388 is 5000 bytes.
  std::snprintf(name, sizeof name, "memory:%X.1388", block);
  const uint32_t file = Run(addr::kSndAFileOpen, {Text(name), 0, 0});
  ASSERT_NE(file, 0u);
  EXPECT_EQ(rex::Load32(base(), file + open_file::kDevice), addr::kMemoryDevice);
  EXPECT_EQ(Run(addr::kSndAFileIsOpenDone, {file}), 1u);
  Call(addr::kSndAFileGetSize, {file});
  EXPECT_EQ(Result(), 5000u);
  const uint32_t buffer = Alloc(3 * kSectorBytes);
  // Eight sectors are asked for, but 5000 bytes fill only three of 2048, the last one partly.
  EXPECT_EQ(Run(addr::kSndAFileRead, {file, 8, buffer}), 3u);
  EXPECT_EQ(Run(addr::kSndAFileStatus, {file}), 1u);
  EXPECT_EQ(Bytes(buffer, 5000), data);
  EXPECT_EQ(Run(addr::kSndAFileTell, {file}), 3u);
  EXPECT_EQ(Run(addr::kSndAFileSeek, {file, 1, 0}), 1u);
  EXPECT_EQ(Run(addr::kSndAFileRetry, {file}), 0u);  // code 400: the memory device answers 0
  std::snprintf(name, sizeof name, "memory:%X.1388", block);
  EXPECT_EQ(Run(addr::kSndAFileSizeByName, {Text(name)}), 5000u);

  // The device's reports reach the module's callback with its user word.
  const size_t before = errors_->count();
  Run(addr::kSndAFileRead, {file, uint32_t(-1), buffer});
  // The earlier count is also the index of the new call, which lets the next line look at exactly
  // that one.
  ASSERT_EQ(errors_->count(), before + 1);
  EXPECT_EQ(errors_->calls()[before].r3, 7u);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kMemUnitsNegative)});

  Run(addr::kSndAFileClose, {file});
  EXPECT_EQ(rex::Load32(base(), file + open_file::kHandle), 0u);
  EXPECT_EQ(Run(addr::kSndAFileStatus, {0}), 3u);
  EXPECT_EQ(Run(addr::kSndAFileTell, {0}), 0u);
  // The status and the position of a null file each made one report.
  EXPECT_EQ(TakeErrors().size(), 2u);
}

TEST_F(FileModuleTest, ThePlatformDeviceThroughTheModule) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t file = Run(addr::kSndAFileOpen, {Text("game:\\five.bin"), 0, 0});
  ASSERT_NE(file, 0u);
  // Saved now because the slot is checked again after the module has closed the file.
  const uint32_t slot = rex::Load32(base(), file + open_file::kHandle);
  // The open has only been requested so far. It needs both passes below, one to post it and one to
  // collect it.
  EXPECT_EQ(Run(addr::kSndAFileIsOpenDone, {file}), 0u);
  for (int i = 0; i < 10'000'000 && Run(addr::kSndAFileIsOpenDone, {file}) == 0; ++i) {
    Run(addr::kSndAFileServiceRequests);  // posts the open (code 500)
    Run(addr::kSndAFileServiceDevicesLocked);  // collects it
  }
  Call(addr::kSndAFileGetSize, {file});
  EXPECT_EQ(Result(), 5000u);
  const uint32_t buffer = Alloc(3 * kSectorBytes);
  EXPECT_EQ(Run(addr::kSndAFileRead, {file, 3, buffer}), 3u);
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAFileStatus, {file}), 1u);
  EXPECT_EQ(Bytes(buffer, 5000), Pattern(5000));
  EXPECT_EQ(Run(addr::kSndAFileRetry, {file}), 1u);
  EXPECT_EQ(Run(addr::kSndAFileSizeByName, {Text("game:\\five.bin")}), 5000u);

  // A name longer than 297 characters is refused, not cut to another name.
  TakeErrors();
  // The prefix has 6 characters, so the name is 306 long.
  EXPECT_EQ(Run(addr::kSndAFileOpen, {Text("game:\\" + std::string(300, 'a')), 0, 0}), 0u);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{Error(FileReport::kFilePathTooLong)});
  // The last tables finish closes what is still open.
  Run(addr::kSndAFileTablesFinish);
  EXPECT_EQ(SlotWord(slot, plat_file::kInUse), 0u);
  // Gives TearDown's finish a start to match.
  Run(addr::kSndAFileTablesInit);
}

TEST_F(FileModuleTest, TheModuleStartHoldsTheGlobalLockAndStartsTheCopyMachineOnce) {
  Run(addr::kSndAFileModuleStart);
  Run(addr::kSndAFileModuleStart);
  // The second start must not make a new lock. The same value is expected after the first stop,
  // and 0 only after the second.
  const uint32_t copy_lock = rex::Load32(base(), addr::kCopyLock);
  EXPECT_NE(copy_lock, 0u);
  // Two starts take the global lock once, so the reference count is 1 and not 2.
  EXPECT_EQ(rex::Load32(base(), audio_a_core::addr::kGlobalLockRefs), 1u);
  Run(addr::kSndAFileModuleStop);
  EXPECT_EQ(rex::Load32(base(), addr::kCopyLock), copy_lock);
  Run(addr::kSndAFileModuleStop);
  EXPECT_EQ(rex::Load32(base(), addr::kCopyLock), 0u);
  EXPECT_EQ(rex::Load32(base(), audio_a_core::addr::kGlobalLockRefs), 0u);
  Run(addr::kSndAFileModuleStop);  // a stop without a start changes nothing
  EXPECT_EQ(rex::Load32(base(), addr::kFileModuleStarts), 0u);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
