/*
 * Loads small plug-in libraries from the executable's folder and checks how they are refused, used
 * and released. A loaded plug-in writes the calls it receives into a journal inside its own
 * library, which the tests fetch through an exported function and compare in order. Refusals are
 * checked through the log instead, since the loader then returns null. The last test needs no
 * plug-in: it checks the video mode that guest code reads, as set by the flags.
 */
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rex/filesystem.h"
#include "rex/flags.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "rex/xboxkrnl_video.h"

namespace rex {
namespace {

using system::GpuPluginHostParams;
using testing::GuestTest;

class GpuPluginTest : public GuestTest {
 protected:
  // RTLD_NOLOAD finds the library only if it is already in the process, so a plug-in must have
  // been loaded before this is called. The handle is not closed, and the reference it holds keeps
  // the library, and with it the returned journal, mapped after the graphics system is deleted.
  static std::vector<std::string>& Journal(const std::string& library) {
    const auto path = filesystem::GetExecutableFolder() / library;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << path;
    auto fn = reinterpret_cast<std::vector<std::string>* (*)()>(dlsym(handle, "fake_gpu_journal"));
    return *fn();
  }
  // Matches only at the start of a message, for refusals that end in text the test does not fix,
  // such as the reason after "cannot load".
  bool LoggedPrefix(const std::string& prefix) {
    for (const auto& t : LogTexts()) {
      if (t.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(GpuPluginTest, RefusesPluginsThatCannotServe) {
  const std::string exe = filesystem::GetExecutableFolder().string();
  // With no libraries in this folder, 'plume' fails to load wherever the tests run. Its row also
  // shows that this name maps to libferrogpu.so, while 'missing' follows the plain lib<name>.so
  // pattern. An empty folder in a row means the executable's own.
  const auto empty_dir = std::filesystem::temp_directory_path() / "corvane_no_plugins";
  std::filesystem::create_directories(empty_dir);
  struct Case {
    std::string name;
    std::filesystem::path folder;
    std::string message_prefix;
  };
  const std::vector<Case> cases = {
      {"plume", empty_dir,
       "GPU plug-in 'plume': cannot load " + (empty_dir / "libferrogpu.so").string() + ": "},
      {"missing", {}, "GPU plug-in 'missing': cannot load " + exe + "/libmissing.so: "},
      {"gputest_abi2", {},
       "GPU plug-in 'gputest_abi2': " + exe + "/libgputest_abi2.so speaks interface version 2, the runtime needs 1"},
      {"gputest_nocreate", {},
       "GPU plug-in 'gputest_nocreate': " + exe + "/libgputest_nocreate.so does not export rex_gpu_create"},
      {"../bin/gputest_ok", {},
       "GPU plug-in '../bin/gputest_ok': not a valid plug-in name (letters, digits, '_' and '-' only)"},
      {"", {}, "GPU plug-in '': not a valid plug-in name (letters, digits, '_' and '-' only)"},
  };
  for (const Case& c : cases) {
    // Without this, a message logged for an earlier row could satisfy a later one.
    ClearLog();
    EXPECT_EQ(system::LoadGpuPlugin(c.name, nullptr, c.folder), nullptr) << c.name;
    EXPECT_TRUE(LoggedPrefix(c.message_prefix)) << c.name << "\nexpected: " << c.message_prefix;
  }
}

TEST_F(GpuPluginTest, LoadedSystemReceivesTheGuestVideoCallsAndIsDeletedByTheRuntime) {
  // Without an installed system the calls go nowhere.
  kernel::xboxkrnl::VdInitializeRingBuffer(0x1000, 10);

  GpuPluginHostParams params;
  params.backend_name = "vulkan";
  auto loaded = system::LoadGpuPlugin("gputest_ok", &params);
  ASSERT_NE(loaded, nullptr);
  auto& journal = Journal("libgputest_ok.so");
  EXPECT_TRUE(Logged("GPU plug-in 'gputest_ok' loaded from " +
                     (filesystem::GetExecutableFolder() / "libgputest_ok.so").string()));

  // The move below empties the owning pointer, so the address is kept for comparison.
  system::IGraphicsSystem* raw = loaded.get();
  system::SetGraphicsSystem(std::move(loaded));
  EXPECT_EQ(system::GetGraphicsSystem(), raw);
  kernel::xboxkrnl::VdSetGraphicsInterruptCallback(0x82001234, 0x40005000);
  kernel::xboxkrnl::VdInitializeRingBuffer(0x00200000, 13);
  kernel::xboxkrnl::VdEnableRingBufferRPtrWriteBack(0x00300010, 6);
  // Installing null releases the current system: the journal must end with its shutdown and then
  // its deletion.
  system::SetGraphicsSystem(nullptr);
  EXPECT_EQ(system::GetGraphicsSystem(), nullptr);

  // The ring buffer call with 0x1000 and 10, made before a system was installed, must not show up
  // here.
  EXPECT_EQ(journal, (std::vector<std::string>{"create 1 vulkan", "interrupt 82001234 40005000",
                                               "ring 00200000 13", "writeback 00300010 6", "shutdown",
                                               "deleted"}));
  // The journal is the library's own vector, not a copy, so clearing it here lets the next
  // comparison start from nothing.
  journal.clear();
  // Without a parameter block the plug-in still gets one, naming no back end.
  ASSERT_NE(system::LoadGpuPlugin("gputest_ok"), nullptr);
  // The returned owner is a temporary that dies with its statement. That system was never
  // installed, so it is deleted without a shutdown entry.
  EXPECT_EQ(journal, (std::vector<std::string>{"create 1 (none)", "deleted"}));
  journal.clear();
}

TEST_F(GpuPluginTest, VideoModeIsWrittenBigEndianFromTheFlags) {
  struct Case {
    int32_t width, height;
    uint32_t want_width, want_height;
  };
  // A size of 5000 passes through uncapped, while a negative width is reported as 0 instead of
  // wrapping to a huge unsigned value.
  for (const Case c : {Case{1280, 720, 1280, 720}, Case{5000, 5000, 5000, 5000}, Case{-1, 480, 0, 480}}) {
    FLAGS_video_mode_width.set(c.width);
    FLAGS_video_mode_height.set(c.height);
    kernel::xboxkrnl::X_VIDEO_MODE mode{};
    kernel::xboxkrnl::VdQueryVideoMode(&mode);
    EXPECT_EQ(LoadBE32(&mode.display_width), c.want_width);
    EXPECT_EQ(LoadBE32(&mode.display_height), c.want_height);
  }
  // Flags outlive the test, so they are put back for later ones. The final check also relies on
  // the defaults, 1280 by 720.
  FLAGS_video_mode_width.ResetToDefault();
  FLAGS_video_mode_height.ResetToDefault();
  kernel::xboxkrnl::X_VIDEO_MODE mode{};
  kernel::xboxkrnl::VdQueryVideoMode(&mode);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&mode);
  // Looks at the raw bytes without LoadBE32, so a matching mistake in writer and reader cannot
  // hide: 1280 is 0x0500 and 720 is 0x02D0, high bytes first.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0, 0, 0x05, 0x00, 0, 0, 0x02, 0xD0}));
}

}  // namespace
}  // namespace rex
