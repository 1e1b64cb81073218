// Conversion of library names into platform paths, classification by device and the base path, as
// tables; joins checked against python3's ntpath.
#include <cstdio>

#include "file_layer_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

class PathsTest : public FileLayerTest {
 protected:
  // The platform path of a name, or nothing when it is refused.
  std::optional<std::string> ToPlatform(const std::string& name) {
    const uint32_t out = Alloc(kPlatPathBytes);
    rex::FillGuest(base(), out, 'x', kPlatPathBytes);
    const int32_t r = int32_t(Run(addr::kSndAPathToPlatform, {Text(name), out}));
    const std::string path = rex::LoadString(base(), out, kPlatPathBytes);
    if (r < 0) {
      EXPECT_EQ(path, "");
      return std::nullopt;
    }
    return path;
  }
  void SetBase(const std::string& path) { Run(addr::kSndASetBasePath, {Text(path)}); }
  std::string BasePath() { return rex::LoadString(base(), addr::kBasePath, kPlatPathBytes); }
};

// python3's ntpath joins the base path with each name, as the layer does for names without a device.
TEST_F(PathsTest, NamesWithoutADeviceJoinTheBasePathAsNtpathDoes) {
  // ntpath knows drives of one letter only, so the base path names one.
  SetBase("C:/sound/music");
  ASSERT_EQ(BasePath(), "C:\\sound\\music\\");
  const std::vector<std::string> names = {"a.bin", "sub/b.bin", "\\rooted\\c.bin", "/rooted/d.bin", "e"};
  rex::testing::OracleFiles files;
  std::string script = "import ntpath\nbase = 'C:\\\\sound\\\\music\\\\'\nout = open('" + files.Path("joins") + "', 'w')\n";
  for (const std::string& n : names) {
    std::string quoted;
    for (char c : n) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    script += "out.write(ntpath.join(base, '" + quoted + "').replace('/', '\\\\') + '\\n')\n";
  }
  std::FILE* f = std::fopen(files.Path("join.py").c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  ASSERT_TRUE(rex::testing::RunCommand("python3 " + files.Path("join.py")));
  const std::string expected = files.ReadText("joins");
  std::string got;
  for (const std::string& n : names) got += ToPlatform(n).value_or("<refused>") + "\n";
  EXPECT_EQ(got, expected);
}

TEST_F(PathsTest, NamesWithADeviceAndTheirClassification) {
  SetBase("usr:\\base\\");
  struct Case {
    const char* name;
    const char* path;
    uint32_t other_device;
  };
  const Case cases[] = {
      {"game:\\data\\x.bin", "D:\\data\\x.bin", 0},
      {"GaMe:/data/y.bin", "D:\\data\\y.bin", 0},
      {"usr:\\save.bin", "usr:\\save.bin", 1},
      {"d:\\z.bin", "d:\\z.bin", 0},
      {"other:a/b", "other:a\\b", 1},
      {":x.bin", "usr:\\base\\:x.bin", 1},  // a colon only at index 0 names no device
      {"", "usr:\\base\\", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> path = ToPlatform(c.name);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, c.path);
    EXPECT_EQ(Run(addr::kSndAPathIsOtherDevice, {Text(*path)}), c.other_device);
  }
  const uint32_t out = Alloc(kPlatPathBytes);
  EXPECT_EQ(Run(addr::kSndAPathToPlatform, {0, out}), 0u);
  EXPECT_EQ(rex::LoadString(base(), out), "usr:\\base\\");
}

TEST_F(PathsTest, ANameWhosePlatformPathWouldNotFitIsRefusedNotCut) {
  SetBase("usr:\\base\\");
  const std::string fits = "game:\\" + std::string(256, 'a');  // "D:\" and 256 characters: 259
  ASSERT_TRUE(ToPlatform(fits));
  EXPECT_EQ(ToPlatform(fits)->size(), 259u);
  TakeSink();
  EXPECT_FALSE(ToPlatform("game:\\" + std::string(257, 'a')));
  EXPECT_FALSE(ToPlatform(std::string(260 - 10, 'r')));  // with the base path's 10 characters
  EXPECT_EQ(TakeSink().size(), 2u);
  // Nothing is opened under a refused name.
  EXPECT_EQ(OpenRead("game:\\" + std::string(257, 'a')), 0u);
}

TEST_F(PathsTest, TheBasePathFromTheDefaultTheTitleDeviceOrAnyDeviceAndItsRefusals) {
  Run(addr::kSndASetBasePath, {0});
  EXPECT_EQ(BasePath(), "usr:\\");
  EXPECT_EQ(rex::Load32(base(), addr::kBasePathColon), 3u);

  const uint32_t caller = Text("game:/music/");
  Run(addr::kSndASetBasePath, {caller});
  EXPECT_EQ(BasePath(), "D:\\music\\");
  EXPECT_EQ(rex::Load32(base(), addr::kBasePathColon), 1u);
  EXPECT_EQ(rex::LoadString(base(), caller), "game:/music/");  // the caller's text is left as it was

  SetBase("cache:\\a\\b\\");
  EXPECT_EQ(BasePath(), "cache:\\a\\b\\");  // no second backslash
  EXPECT_EQ(rex::Load32(base(), addr::kBasePathColon), 5u);
  EXPECT_EQ(ToPlatform("\\x.bin"), "cache:\\x.bin");
  TakeSink();

  struct Refusal {
    std::string path;
    FileReport report;
  };
  const Refusal refusals[] = {{"x", FileReport::kBasePathTooShort},
                              {"no\\device\\here", FileReport::kBasePathNoDevice},
                              {"usr:\\" + std::string(254, 'a'), FileReport::kBasePathTooLong}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.path);
    SetBase("usr:\\ok\\");
    SetBase(r.path);
    EXPECT_EQ(BasePath(), "");
    EXPECT_EQ(TakeSink(), std::vector<std::string>{ReportText(r.report)});
  }
  // With no base path a relative name is just itself.
  EXPECT_EQ(ToPlatform("plain.bin"), "plain.bin");
}

TEST_F(PathsTest, WorkerSettingsReachBothWorkersAndTheSixtyFourBitCalls) {
  Run(addr::kSndAPlatSetWorkerPriority, {uint32_t(-15)});
  Run(addr::kSndAPlatSetWorkerProcessor, {3});
  for (const uint32_t worker : {addr::kTitleWorker, addr::kStorageWorker}) {
    const uint32_t record = rex::Load32(base(), worker);
    EXPECT_EQ(int32_t(rex::Load32(base(), record + plat_thread::kPriority)), -15);
    EXPECT_EQ(int32_t(rex::Load32(base(), record + plat_thread::kWantedProcessor)), 3);
  }
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t handle = Run(guest::kFileCreate, {Text("game:\\five.bin"), guest::files::kGenericRead, 3, 0, 3, 0, 0});
  const uint32_t out = Alloc(8);
  EXPECT_EQ(Run(addr::kSndAPlatGetFileSize64, {handle, out}), 1u);
  EXPECT_EQ(rex::Load64(base(), out), 5000u);
  EXPECT_EQ(Run(addr::kSndAPlatSetFilePointer64, {handle, uint64_t(-1000), out, 2}), 1u);
  EXPECT_EQ(rex::Load64(base(), out), 4000u);
  EXPECT_EQ(Run(addr::kSndAPlatSetFilePointer64, {handle, uint64_t(-1), out, 0}), 0u);  // before the start
  EXPECT_EQ(Run(addr::kSndAPlatGetFileSize64, {0, out}), 0u);
  Run(guest::kCloseObjectHandle, {handle});
}

}  // namespace
}  // namespace game::audio_a_platform::testing
