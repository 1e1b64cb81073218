/*
 * Checks how the text of corvane.ini becomes runtime flags, storage paths, a remembered refresh
 * rate and the debug overlay result. The fixture gives each test an empty temporary folder and
 * flags at their defaults; a test writes a file there, has it read, and compares the flags and
 * paths afterwards. Flags are shared by the whole process, so tests reset them or preset sentinels
 * before reading. The later tests cover files that are damaged, unreadable or impossible to
 * create, and the last two call the number parsers directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "main/settings_file.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/testing/guest_test.h"

namespace {

namespace fs = std::filesystem;

// Owns the temporary folder and the path settings of one test. Flags are reset both before and
// after, so a test neither sees values from an earlier one nor leaves its own behind.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rex::cvar::ResetAllToDefaults();
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/corvane_settings_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    // One test takes write permission away from the folder. It has to come back first, or an
    // ordinary user could not delete the entries inside.
    chmod(dir_.c_str(), 0755);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    rex::cvar::ResetAllToDefaults();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it. Binary mode keeps line endings as given.
  void Write(const std::string& text) { std::ofstream(dir_ / "corvane.ini", std::ios::binary) << text; }
  std::string FileText() {
    std::ifstream in(dir_ / "corvane.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces the whole file but keeps paths_ as it stands, so paths set by one call are still
  // there for the next. The result is the debug overlay switch, not success or failure.
  bool Read(const std::string& text) {
    Write(text);
    return corvane::ReadSettingsFile(dir_, paths_);
  }
  // The lookup result is dereferenced unchecked, so the name must be that of a registered flag.
  static std::string Flag(const char* name) { return rex::cvar::FindFlag(name)->ToString(); }

  fs::path dir_;
  rex::PathConfig paths_;
};

TEST_F(SettingsFileTest, MissingFileIsWrittenWithItsDefaultsAndApplied) {
  // False is the expected result although the file gets created: the default text leaves the debug
  // overlay off.
  EXPECT_FALSE(corvane::ReadSettingsFile(dir_, paths_));
  const std::string text = FileText();
  EXPECT_EQ(text, corvane::kDefaultSettingsText);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
  // 32 is the exact length of the title line without its newline.
  EXPECT_EQ(text.substr(0, 32), "# Corvane Recompiled PC settings");
  EXPECT_NE(text.find("\n\n[Storage]\ncache_path = cache\n# Leave empty to use the platform save folder.\nuser_data_path =\n"),
            std::string::npos);

  // A window width of 1920 proves that the default text was applied as well as written, because
  // the runtime's own default is 1280.
  const std::pair<const char*, const char*> applied[] = {
      {"window_width", "1920"},         {"window_height", "1080"},       {"video_mode_width", "1280"},
      {"video_mode_height", "720"},     {"fullscreen", "false"},         {"monitor", "0"},
      {"vsync", "true"},                {"present_letterbox", "true"},   {"present_safe_area_x", "100"},
      {"present_safe_area_y", "100"},   {"resolution_scale", "1"},       {"anisotropic_override", "-1"},
      {"present_effect", "bilinear"},   {"present_fsr_quality_mode", "auto"}, {"present_dither", "false"},
      {"log_level", "warn"},            {"log_max_files", "5"},          {"log_max_file_size_mb", "5"},
  };
  for (auto [name, value] : applied) EXPECT_EQ(Flag(name), value) << name;
  EXPECT_EQ(rex::cvar::Query<double>("present_cas_additional_sharpness"), 0.0);
  EXPECT_EQ(paths_.cache_root, dir_ / "cache");
  // The default text has user_data_path with no value, which leaves the root unset instead of
  // pointing it at the program folder.
  EXPECT_TRUE(paths_.user_data_root.empty());
  EXPECT_EQ(corvane::IgnoredRefreshRate(), 0.0);
}

// The file text is compared byte for byte after the read, so adding missing keys or dropping the
// user's comment would fail here.
TEST_F(SettingsFileTest, AnExistingFileIsNeverRewritten) {
  const std::string mine = "[Display]\nmonitor = 2   # my monitor\n";
  EXPECT_FALSE(Read(mine));
  EXPECT_EQ(FileText(), mine);
  EXPECT_EQ(Flag("monitor"), "2");
  EXPECT_EQ(Flag("window_width"), "1280");  // keys the file lacks keep the runtime's defaults
}

// One file per case; `flag` must read `expected` afterwards. Every flag starts from a sentinel so
// that "sets nothing" is visible.
struct KeyCase {
  // The contents of the file, not its path.
  const char* file;
  const char* flag;
  const char* expected;
};

TEST_F(SettingsFileTest, KeysMapOntoFlagsWithTheirParsersAndLimits) {
  // Out of range numbers are clamped: 320x200 becomes 640x480 and monitor 40 becomes 16. Numbers
  // that do not parse change nothing, so 2147483648 leaves the sentinel while -2147483648 still
  // fits 32 bits and clamps to 0. A resolution with one bad half sets neither: -5x600 leaves the
  // height alone too. Anisotropy maps to a step, 1, 2, 4, 8, 16 to 1 to 5, with 3 rounded up to
  // the step of 4; unreadable text there gives 3 instead of keeping the old value.
  const KeyCase cases[] = {
      {"[ DISPLAY ]\nRESOLUTION = 800X600", "window_width", "800"},
      {"[ DISPLAY ]\nRESOLUTION = 800X600", "window_height", "600"},
      {"[Display]\nresolution = 320x200", "window_width", "640"},
      {"[Display]\nresolution = 320x200", "window_height", "480"},
      {"[Display]\nresolution = 9000x9000", "window_height", "8192"},
      {"[Display]\nresolution = 0x600", "window_width", "1111"},
      {"[Display]\nresolution = -5x600", "window_height", "1111"},
      {"[Display]\nresolution = 1920x1080x2", "window_width", "1111"},
      {"[Display]\nresolution = 1920", "window_width", "1111"},
      {"[Display]\nresolution = 1920 x 1080", "window_width", "1920"},
      {"[Display]\nresolution = 1920 x 1080", "window_height", "1080"},
      {"[Display]\ngame_resolution = 2560x1440", "video_mode_width", "2560"},
      {"[Display]\nmonitor = 40", "monitor", "16"},
      {"[Display]\nmonitor = -3", "monitor", "0"},
      {"[Display]\nmonitor = +1", "monitor", "1111"},
      {"[Display]\nmonitor = 1.5", "monitor", "1111"},
      {"[Display]\nmonitor = 2147483648", "monitor", "1111"},
      {"[Display]\nmonitor = -2147483648", "monitor", "0"},
      {"[Display]\nmonitor = 3 # the third", "monitor", "3"},
      {"[Display]\nfullscreen = YES", "fullscreen", "true"},
      {"[Display]\nfullscreen = 2", "fullscreen", "false"},
      {"[Display]\nvsync = off ; tearing is fine", "vsync", "false"},
      {"[Display]\nletterbox = no", "present_letterbox", "false"},
      {"[Display]\nsafe_area_x = 150", "present_safe_area_x", "100"},
      {"[Display]\nsafe_area_y = -1", "present_safe_area_y", "0"},
      {"[Graphics]\ninternal_resolution_scale = 0", "resolution_scale", "1"},
      {"[Graphics]\ninternal_resolution_scale = 9", "resolution_scale", "8"},
      {"[Graphics]\nanisotropic_filtering = 16x", "anisotropic_override", "5"},
      {"[Graphics]\nanisotropic_filtering = 8", "anisotropic_override", "4"},
      {"[Graphics]\nanisotropic_filtering = 4", "anisotropic_override", "3"},
      {"[Graphics]\nanisotropic_filtering = 3", "anisotropic_override", "3"},
      {"[Graphics]\nanisotropic_filtering = 2x", "anisotropic_override", "2"},
      {"[Graphics]\nanisotropic_filtering = 1", "anisotropic_override", "1"},
      {"[Graphics]\nanisotropic_filtering = -7", "anisotropic_override", "1"},
      {"[Graphics]\nanisotropic_filtering = Default", "anisotropic_override", "-1"},
      {"[Graphics]\nanisotropic_filtering = AUTO", "anisotropic_override", "-1"},
      {"[Graphics]\nanisotropic_filtering = none", "anisotropic_override", "0"},
      {"[Graphics]\nanisotropic_filtering = 0", "anisotropic_override", "0"},
      {"[Graphics]\nanisotropic_filtering = fast", "anisotropic_override", "3"},
      {"[Graphics]\nanisotropic_filtering =", "anisotropic_override", "3"},
      {"[Graphics]\nanisotropic_filtering = x", "anisotropic_override", "3"},
      {"[Graphics]\nupscaler = FSR", "present_effect", "fsr"},
      {"[Graphics]\nfsr_quality = Quality", "present_fsr_quality_mode", "quality"},
      {"[Graphics]\ndither = on", "present_dither", "true"},
      {"[Diagnostics]\nlog_level = ERROR", "log_level", "error"},
      {"[Diagnostics]\nlog_max_files = 0", "log_max_files", "1"},
      {"[Diagnostics]\nlog_max_files = 99", "log_max_files", "50"},
      {"[Diagnostics]\nlog_max_file_size_mb = 1000", "log_max_file_size_mb", "256"},
      // Later sections and lines win; unknown sections and keys are kept but never used.
      {"[Display]\nmonitor = 1\n[Graphics]\n[Display]\nmonitor = 4", "monitor", "4"},
      {"[Nope]\nresolution = 800x600", "window_width", "1111"},
      {"[Display]\nresolutions = 800x600", "window_width", "1111"},
      {"monitor = 5", "monitor", "1111"},
      {"[]\ndisplay.monitor = 5", "monitor", "1111"},
      {"[Display\nmonitor = 5", "monitor", "1111"},
      {"[Display]\r\nmonitor = 6\r\n", "monitor", "6"},
  };
  // The flags preset here start afresh for every row. Others, such as vsync, carry their value
  // from row to row, so a new row expecting one of those to stay unchanged needs its own preset.
  for (const KeyCase& c : cases) {
    for (const char* f : {"window_width", "window_height", "video_mode_width", "monitor"}) {
      // The flag itself takes 1111 even for monitor; the limit of 16 is applied when the file is
      // read. That keeps the sentinel distinct from any clamped monitor value.
      rex::cvar::SetFlagByName(f, "1111");
    }
    rex::cvar::SetFlagByName("fullscreen", "false");
    rex::cvar::SetFlagByName("anisotropic_override", "77");
    Read(c.file);
    EXPECT_EQ(Flag(c.flag), c.expected) << "file:\n" << c.file;
  }
}

TEST_F(SettingsFileTest, CasSharpnessIsClampedAndWrittenWithSixDecimals) {
  // Infinity is rejected, not clamped to 1 or 0, and trailing text spoils the whole number. The
  // expected values are exact in binary, so comparing doubles for equality holds even after a trip
  // through decimal text.
  const std::pair<const char*, double> cases[] = {{"2.5", 1.0},    {"-1", 0.0},  {"0.25", 0.25}, {"0.5abc", 0.75},
                                                  {"", 0.75},     {"nan", 0.75}, {"inf", 0.75}, {"-inf", 0.75}};
  for (auto [text, expected] : cases) {
    rex::cvar::SetFlagByName("present_cas_additional_sharpness", "0.75");
    Read(std::string("[Graphics]\ncas_sharpness = ") + text);
    EXPECT_EQ(rex::cvar::Query<double>("present_cas_additional_sharpness"), expected) << text;
  }
}

TEST_F(SettingsFileTest, ALogLevelThatIsNoLevelKeepsTheLevelWithOneWarning) {
  auto log = std::make_shared<rex::testing::LogCapture>();
  rex::AddLogSink(log);
  rex::cvar::SetFlagByName("log_level", "error");
  Read("[Diagnostics]\nlog_level = Warnings\n");
  EXPECT_EQ(Flag("log_level"), "error");
  // Comparing the whole list also fails on a second message. The bad value appears in lower case,
  // since it is lowered before it is checked.
  EXPECT_EQ(log->Texts(), std::vector<std::string>{
                              "corvane.ini: bad value \"warnings\" for [Diagnostics] log_level (expected trace, debug, "
                              "info, warn, error, critical or off); it stays \"error\""});
  // Drops the expected warning so that the check below sees the second read alone.
  log->Clear();
  Read("[Diagnostics]\nlog_level = Debug\n[Graphics]\ncas_sharpness = nan\n");
  EXPECT_EQ(Flag("log_level"), "debug");
  EXPECT_TRUE(log->Texts().empty()) << "other values that do not parse change nothing, silently";
  // Unregisters the capture so that it does not go on collecting messages from later tests.
  rex::RemoveLogSink(log);
}

TEST_F(SettingsFileTest, DebugOverlayIsTheResult) {
  EXPECT_TRUE(Read("[Diagnostics]\ndebug_overlay = yes"));
  EXPECT_FALSE(Read("[Diagnostics]\ndebug_overlay = maybe"));
  EXPECT_FALSE(Read("debug_overlay = true\n[Diagnostics]"));  // before any section: a bare key
}

TEST_F(SettingsFileTest, RefreshRateIsOnlyRemembered) {
  // A rate of 60 counts as nothing ignored and reports 0, while 30 and 59.94 are reported back.
  // The 0 after 59.94 shows that each read replaces the remembered rate.
  const std::pair<const char*, double> cases[] = {{"60", 0.0}, {"60.0", 0.0}, {"30", 30.0}, {"59.94", 59.94}, {"0", 0.0},
                                                  {"fast", 0.0}, {"nan", 0.0}, {"inf", 0.0}};
  for (auto [text, expected] : cases) {
    Read(std::string("[Display]\nrefresh_rate = ") + text);
    EXPECT_EQ(corvane::IgnoredRefreshRate(), expected) << text;
  }
}

TEST_F(SettingsFileTest, StoragePaths) {
  paths_.user_data_root = "/keep/me";
  // An absolute path is taken as it is, its inner space survives and the trailing comment is cut
  // off. An empty value keeps the root that was already set.
  Read("[Storage]\ncache_path = " + (dir_ / "abs cache").string() + " # local\nuser_data_path =\n");
  EXPECT_EQ(paths_.cache_root, dir_ / "abs cache");
  EXPECT_EQ(paths_.user_data_root, "/keep/me");
  // Relative paths are resolved against the folder that holds the file, not the working directory.
  Read("[Storage]\ncache_path = my cache\nuser_data_path = saves\n");
  EXPECT_EQ(paths_.cache_root, dir_ / "my cache");
  EXPECT_EQ(paths_.user_data_root, dir_ / "saves");
}

TEST_F(SettingsFileTest, GarbageAndHalfWrittenFilesApplyOnlyWhatParses) {
  // Binary junk, lines without '=', a file cut off in the middle of a value.
  std::string junk = "\x7f" "ELF\x01\x02\x01";
  // The explicit length of 7 is needed: without it the string would end at the first zero byte and
  // none of this junk would be added.
  junk += std::string("\0\0\0\xff\xfe=\n", 7);
  // The text ends inside a value and without a newline, yet the complete lines before it must
  // still count.
  junk += "[Display]\nno equals sign here\nresolution = 1600x900\nmonitor = 1\nvsync = fa";
  EXPECT_FALSE(Read(junk));
  EXPECT_EQ(Flag("window_width"), "1600");
  EXPECT_EQ(Flag("monitor"), "1");
  EXPECT_EQ(Flag("vsync"), "true");  // "fa" is no boolean: the default stays
  EXPECT_EQ(FileText(), junk);       // and the user's file is untouched
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadAppliesNothing) {
  // A directory of that name exists but cannot be read as a file, which must not be mistaken for a
  // missing file.
  fs::create_directory(dir_ / "corvane.ini");
  EXPECT_FALSE(corvane::ReadSettingsFile(dir_, paths_));
  EXPECT_TRUE(fs::is_directory(dir_ / "corvane.ini"));
  EXPECT_EQ(Flag("window_width"), "1280");
  // Had the default text been applied, this would be the cache folder, as in the missing file
  // test.
  EXPECT_TRUE(paths_.cache_root.empty());
}

TEST_F(SettingsFileTest, AFolderThatCannotTakeTheFileKeepsTheDefaults) {
  // A program folder below a plain file can hold nothing.
  std::ofstream(dir_ / "plain") << "x";
  // Still 1280 below, not 1920: default text that could not be written is not applied either.
  EXPECT_FALSE(corvane::ReadSettingsFile(dir_ / "plain", paths_));
  EXPECT_EQ(Flag("window_width"), "1280");

  // A read-only folder; where permissions do not bind this user (root), a folder of the process file
  // system, which takes no new files from anyone.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  // access succeeds despite mode 0555 when permissions do not bind the user, and that selects the
  // fallback folder.
  const fs::path read_only = access(dir_.c_str(), W_OK) == 0 ? fs::path("/proc/self") : dir_;
  EXPECT_FALSE(corvane::ReadSettingsFile(read_only, paths_));
  EXPECT_FALSE(fs::exists(read_only / "corvane.ini"));
  EXPECT_EQ(Flag("window_width"), "1280");
}

TEST_F(SettingsFileTest, AnErrorOtherThanNotFoundStopsWithThePath) {
  // The link target is relative to the link's own folder, so it names itself and resolving it
  // fails with an error other than not found.
  fs::create_symlink("corvane.ini", dir_ / "corvane.ini");  // a loop: neither there nor absent
  try {
    corvane::ReadSettingsFile(dir_, paths_);
    // Reached when nothing was thrown; without it a silent return would pass the test.
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.path1(), dir_ / "corvane.ini");
    EXPECT_NE(std::string(e.what()).find((dir_ / "corvane.ini").string()), std::string::npos);
  }
}

TEST(SettingsParsers, IntegersAgreeWithStrtolWhereTheyAccept) {
  // Accepts an optional minus, digits and outer spaces within the 32-bit range. It is stricter
  // than strtol, which would take "+1" and read "12a" as 12.
  const std::pair<const char*, bool> cases[] = {
      {"0", true},           {" 42 ", true},        {"-0", true},   {"2147483647", true}, {"-2147483648", true},
      {"2147483648", false}, {"-2147483649", false}, {"+1", false},  {"1.5", false},      {"12a", false},
      {"", false},           {"-", false},          {"- 1", false}, {"0x10", false},     {"99999999999999999999", false},
  };
  for (auto [text, ok] : cases) {
    int32_t v = 12345;
    EXPECT_EQ(corvane::ParseInt(text, &v), ok) << text;
    if (ok) {
      // Compared for accepted texts alone, because strtol also returns a number for texts that the
      // parser refuses.
      EXPECT_EQ(v, std::strtol(text, nullptr, 10)) << text;
    }
  }
}

TEST(SettingsParsers, DoublesNeedTheWholeText) {
  // strtod converts "nan" and "inf" in every spelling; no setting means them, so they do not parse.
  const std::pair<const char*, bool> cases[] = {
      {"1.5", true},   {" -2e3 ", true}, {"0x1p-2", true}, {"1e999", false},    {"-1e999", false}, {"", false},
      {"1.5x", false}, {"x", false},     {"nan", false},   {"NaN(123)", false}, {"inf", false},    {"-Infinity", false},
  };
  for (auto [text, ok] : cases) {
    double v = 0;
    EXPECT_EQ(corvane::ParseDouble(text, &v), ok) << text;
    if (ok) {
      EXPECT_EQ(v, std::strtod(text, nullptr)) << text;
    }
  }
}

}  // namespace
