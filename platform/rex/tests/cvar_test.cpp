/*
 * Tests the flags as they are set by name, from a command line, from the environment and from a
 * settings file, then the help text and the helpers that read environment variables. Flags are
 * shared by the whole process, so CvarTest restores the defaults after each test, and the table
 * tests also do so before each case. Every pass writes over what the one before it set, so the
 * order of the calls decides which value wins.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "rex/env.h"
#include "rex/flags.h"

namespace rex {
namespace {

class CvarTest : public ::testing::Test {
 protected:
  void TearDown() override {
    cvar::ResetAllToDefaults();
    // Left in place, these would be picked up by the next test that calls ApplyEnvironment.
    unsetenv("REX_LOG_LEVEL");
    unsetenv("REX_WINDOW_WIDTH");
  }
};

TEST_F(CvarTest, SetByNameParsesPerType) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    // The flag's text afterwards, which is its default when the value was refused. Null marks a
    // name with no flag behind it, where FindFlag's result must not be followed.
    const char* after;
  };
  // Refused numbers come in several sorts: 19x has text after the digits, 99999999999 does not fit
  // 32 bits, 1e400 is beyond a double, and nan and -inf are no finite values.
  const Case cases[] = {
      {"window_width", "1920", true, "1920"},   {"window_width", "19x", false, "1280"},
      {"window_width", "99999999999", false, "1280"}, {"fullscreen", "true", true, "true"},
      {"fullscreen", "maybe", false, "false"},  {"overlay_scale", "1.5", true, "1.5"},
      {"overlay_scale", "", false, "1"},        {"overlay_scale", "nan", false, "1"},
      {"overlay_scale", "-inf", false, "1"},    {"overlay_scale", "1e400", false, "1"},
      {"log_level", "warn", true, "warn"},
      {"no_such_flag", "1", false, nullptr},
  };
  for (const Case& c : cases) {
    cvar::ResetAllToDefaults();
    EXPECT_EQ(cvar::SetFlagByName(c.name, c.text), c.ok) << c.name << "=" << c.text;
    if (c.after) {
      EXPECT_EQ(cvar::FindFlag(c.name)->ToString(), c.after) << c.name;
    }
  }
  // The last case reset every flag and then set none, so the scale is back at 1. Asking for an
  // unknown name gives zero, not an error.
  EXPECT_EQ(cvar::Query<double>("overlay_scale"), 1.0);
  EXPECT_EQ(cvar::Query<int32_t>("no_such_flag"), 0);
}

TEST_F(CvarTest, CommandLineThenEnvironmentThenFile) {
  // The flag --log_level takes the next argument as its value, but --fullscreen stands alone, so
  // the argument after it stays a plain word.
  const char* argv[] = {"corvane", "--window_width=800", "--log_level", "error", "--fullscreen", "rest",
                        "--bogus=1"};
  const cvar::CommandLine line = cvar::ParseCommandLine(7, argv);
  EXPECT_EQ(line.words, std::vector<std::string>{"rest"});
  EXPECT_EQ(line.errors, std::vector<std::string>{"unknown flag \"--bogus=1\""});
  EXPECT_TRUE(line.refused.empty());
  EXPECT_EQ(*FLAGS_window_width, 800);
  EXPECT_EQ(*FLAGS_log_level, "error");
  EXPECT_TRUE(*FLAGS_fullscreen);

  // The environment pass comes after the command line and wins over it.
  setenv("REX_LOG_LEVEL", "debug", 1);
  EXPECT_TRUE(cvar::ApplyEnvironment().empty());
  EXPECT_EQ(*FLAGS_log_level, "debug");
  EXPECT_EQ(*FLAGS_window_width, 800);

  // The settings-file pass takes flag names in any section and ignores the rest.
  auto path = std::filesystem::temp_directory_path() / "rex_cvar_test.ini";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is read.
  std::ofstream(path) << "[Display]\nwindow_width = 1024 ; a comment\nunknown_key = 3\n# log_level = off\n"
                         "[Diagnostics]\nlog_level = \"warn\"\n";
  // Counts the flags it set: window_width and log_level. The unknown key and the commented line
  // add nothing, and the trailing comment and the quotes are not part of the values.
  EXPECT_EQ(cvar::ApplyConfigFile(path), 2);
  EXPECT_EQ(*FLAGS_window_width, 1024);
  EXPECT_EQ(*FLAGS_log_level, "warn");
  std::filesystem::remove(path);
  // A file that is not there sets nothing and is no error.
  EXPECT_EQ(cvar::ApplyConfigFile(path), 0);
}

// Every argument is either set, reported as not understood, or reported as refused; nothing is
// dropped without a word.
TEST_F(CvarTest, CommandLineReportsEveryArgumentItCannotTake) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> words, errors, refused;
    const char* flag;  // checked afterwards (null: none)
    const char* value;
  };
  // Names must match in case and carry two dashes, while a lone dash is a plain word. A flag left
  // without a value counts as an error, but a value that does not fit is refused and the message
  // names the value kept. An accepted value keeps its spelling: warning does not turn into warn.
  const Case cases[] = {
      {{"--bogus"}, {}, {"unknown flag \"--bogus\""}, {}, nullptr, nullptr},
      {{"--Window_Width=800"}, {}, {"unknown flag \"--Window_Width=800\""}, {}, "window_width", "1280"},
      {{"-window_width=800"}, {}, {"unknown flag \"-window_width=800\""}, {}, "window_width", "1280"},
      {{"-x", "--", "--=1"}, {}, {"unknown flag \"-x\"", "unknown flag \"--\"", "unknown flag \"--=1\""}, {}, nullptr, nullptr},
      {{"assets", "-"}, {"assets", "-"}, {}, {}, nullptr, nullptr},
      {{"--log_level"}, {}, {"the flag \"--log_level\" needs a value"}, {}, "log_level", "info"},
      {{"--log_level=warnings"},
       {},
       {},
       {"bad value \"warnings\" for --log_level (expected trace, debug, info, warn, error, critical or off); it stays "
        "\"info\""},
       "log_level",
       "info"},
      {{"--log_level", "WARN"}, {}, {}, {"bad value \"WARN\" for --log_level (expected trace, debug, info, warn, error, critical or off); it stays \"info\""}, "log_level", "info"},
      {{"--log_level=warning"}, {}, {}, {}, "log_level", "warning"},
      {{"--log_level=off"}, {}, {}, {}, "log_level", "off"},
      {{"--overlay_scale=nan"}, {}, {}, {"bad value \"nan\" for --overlay_scale (expected a number); it stays \"1\""}, "overlay_scale", "1"},
      {{"--window_width=abc"}, {}, {}, {"bad value \"abc\" for --window_width (expected a whole number); it stays \"1280\""}, "window_width", "1280"},
      {{"--fullscreen=maybe"}, {}, {}, {"bad value \"maybe\" for --fullscreen (expected true or false); it stays \"false\""}, "fullscreen", "false"},
  };
  for (const Case& c : cases) {
    cvar::ResetAllToDefaults();
    // The parser skips the first entry as the program's name, so the case's own arguments start at
    // index 1.
    std::vector<const char*> argv = {"corvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const cvar::CommandLine line = cvar::ParseCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(line.words, c.words) << c.args[0];
    EXPECT_EQ(line.errors, c.errors) << c.args[0];
    EXPECT_EQ(line.refused, c.refused) << c.args[0];
    if (c.flag) {
      EXPECT_EQ(cvar::FindFlag(c.flag)->ToString(), c.value) << c.args[0];
    }
  }
  // The environment pass reports the same way and keeps the value it had.
  cvar::SetFlagByName("log_level", "error");
  setenv("REX_LOG_LEVEL", "warnings", 1);
  setenv("REX_WINDOW_WIDTH", "wide", 1);
  std::vector<std::string> refused = cvar::ApplyEnvironment();
  // Sorting makes the check independent of the order in which variables are visited; "warnings"
  // comes before "wide".
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{
                         "bad value \"warnings\" for REX_LOG_LEVEL (expected trace, debug, info, warn, error, critical or "
                         "off); it stays \"error\"",
                         "bad value \"wide\" for REX_WINDOW_WIDTH (expected a whole number); it stays \"1280\""}));
  EXPECT_EQ(*FLAGS_log_level, "error");
}

// --help and -h ask for the list and are not errors; the list shows every flag once, under its
// category, with the value it has when nothing sets it (not the value it has now).
TEST_F(CvarTest, HelpListsEveryFlagWithItsDefault) {
  for (const char* asked : {"--help", "-h"}) {
    // The unknown flag stands after the request for help, which shows that parsing goes on past
    // it.
    const char* argv[] = {"corvane", "--window_width=800", asked, "--bogus"};
    const cvar::CommandLine line = cvar::ParseCommandLine(4, argv);
    EXPECT_TRUE(line.help) << asked;
    EXPECT_EQ(line.errors, std::vector<std::string>{"unknown flag \"--bogus\""}) << asked;
  }
  const char* plain[] = {"corvane", "--window_width=800"};
  EXPECT_FALSE(cvar::ParseCommandLine(2, plain).help);

  const std::string help = cvar::HelpText("corvane");
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(help.rfind("Usage: corvane [--name=value ...]\n", 0), 0u) << help;
  for (const cvar::FlagBase* f : cvar::AllFlags()) {
    // The line break in front and the space behind pin the whole entry, so a default of 1 cannot
    // match a line that shows 1.5.
    const std::string head = "\n  --" + f->name() + "=" + f->DefaultToString() + " ";
    const size_t at = help.find(head);
    ASSERT_NE(at, std::string::npos) << f->name() << "\n" << help;
    EXPECT_EQ(help.find(head, at + 1), std::string::npos) << f->name();
    // Takes what follows the head up to the end of its line. The search starts at at + 1 because
    // the head itself begins with a line break.
    const std::string rest = help.substr(at + head.size(), help.find('\n', at + 1) - at - head.size());
    EXPECT_NE(rest.find(f->description() + " (" + std::string(f->accepted()) + ")"), std::string::npos) << rest;
    // Under its category's heading: the nearest heading above the line names it.
    const size_t heading = help.rfind("\n\n", at);
    ASSERT_NE(heading, std::string::npos);
    // The heading starts after the two line breaks, and the extra character compared is the colon,
    // so a category whose name merely begins the same does not pass.
    EXPECT_EQ(help.compare(heading + 2, f->category().size() + 1, f->category() + ":"), 0) << f->name();
  }
  // The flag holds 800 at this point, so finding 1280 shows that the list prints defaults.
  EXPECT_NE(help.find("  --window_width=1280 "), std::string::npos);
  EXPECT_NE(help.find("  --log_level=info "), std::string::npos);
  EXPECT_NE(help.find("  --game_data_root= "), std::string::npos);
}

}  // namespace
}  // namespace rex

namespace rex {
namespace {

TEST(EnvTest, OneRuleForOnOffSwitches) {
  struct Case {
    const char* value;  // null: unset
    bool fallback, flag;
    int number;
  } cases[] = {
      {nullptr, true, true, 7}, {nullptr, false, false, 7}, {"1", false, true, 1},  {"0", true, false, 0},
      {"", true, false, 0},     {"off", true, false, 0},    {"2x", false, true, 2}, {"-1", false, true, -1},
  };
  for (const Case& c : cases) {
    if (c.value) setenv("REX_ENV_TEST", c.value, 1);
    else unsetenv("REX_ENV_TEST");
    EXPECT_EQ(env::Flag("REX_ENV_TEST", c.fallback), c.flag) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(env::Int("REX_ENV_TEST", 7), c.number) << (c.value ? c.value : "(unset)");
    // A variable set to the empty text is still present; only an unset one is not.
    EXPECT_EQ(env::Present("REX_ENV_TEST"), c.value != nullptr);
    EXPECT_EQ(env::Text("REX_ENV_TEST").has_value(), c.value != nullptr);
  }
  setenv("REX_ENV_TEST", "0abc", 1);
  EXPECT_TRUE(env::StartsWith("REX_ENV_TEST", '0'));
  EXPECT_FALSE(env::StartsWith("REX_ENV_TEST", '1'));
  EXPECT_EQ(*env::Text("REX_ENV_TEST"), "0abc");
  unsetenv("REX_ENV_TEST");
  // An unset variable begins with no character at all, so the same question now gets false.
  EXPECT_FALSE(env::StartsWith("REX_ENV_TEST", '0'));
}

}  // namespace
}  // namespace rex
