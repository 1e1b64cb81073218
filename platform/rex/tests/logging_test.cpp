/*
 * Logs through named categories and checks the outcome in two places: the lines the fixture
 * captures, read back with LogLines or LogTexts, and a log file on disk. The level set by
 * ConfigureLogging decides which messages arrive. Tests that change the configuration finish with
 * ConfigureLogging({}), so their level and file do not outlast them.
 */
#include <filesystem>
#include <fstream>

#include "rex/testing/guest_test.h"

namespace rex {
namespace {

class LoggingTest : public testing::GuestTest {};

TEST_F(LoggingTest, CategoriesShareSinksAndKeepExactText) {
  const LogCategoryId core = RegisterLogCategory("core");
  EXPECT_EQ(RegisterLogCategory("core"), core);
  ASSERT_NE(GetLoggerRaw(core), nullptr);
  EXPECT_EQ(GetLoggerRaw(12345), nullptr);
  // The double nearest 1.005 lies slightly below it, so two decimals give 1.00, not 1.01.
  GetLoggerRaw(core)->warn("plume: {:08X} {:.2f}", 0xBEEFu, 1.005);
  LogError("cpu", "trap at {:08X}", 0x82120000u);
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].category, "core");
  EXPECT_EQ(lines[0].level, spdlog::level::warn);
  EXPECT_EQ(lines[0].text, "plume: 0000BEEF 1.00");
  EXPECT_EQ(lines[1].category, "cpu");
  EXPECT_EQ(lines[1].text, "trap at 82120000");
}

TEST_F(LoggingTest, LevelFiltersAndLogFileReceivesLines) {
  auto path = std::filesystem::temp_directory_path() / "rex_logging_test.log";
  // A file left by an earlier run could satisfy the search for the kept line.
  std::filesystem::remove(path);
  ConfigureLogging({.level = "warn", .file = path.string(), .console = false});
  LogInfo("core", "dropped");
  LogWarn("core", "kept");
  FlushLogs();
  ConfigureLogging({});
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.find("dropped"), std::string::npos);
  EXPECT_NE(all.find("[core] [warning] kept"), std::string::npos);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"kept"});
  std::filesystem::remove(path);
}

TEST_F(LoggingTest, ANameThatIsNoLevelKeepsTheLevel) {
  // spdlog reads an unknown name as "off"; the program must not go silent on a typo.
  for (const char* name : {"warnings", "WARN", "", "information"}) {
    LogConfig config;
    config.console = false;
    // Starting from "error" exposes either wrong outcome: falling to "off" would lose the kept
    // line, falling to a lower level would let the warning through.
    config.level = "error";
    ConfigureLogging(config);
    config.level = name;
    ConfigureLogging(config);
    LogWarn("core", "dropped");
    LogError("core", "kept");
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"kept"}) << name;
    ClearLog();
  }
  const std::pair<const char*, spdlog::level::level_enum> names[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},   {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn},  {"error", spdlog::level::err},
      {"err", spdlog::level::err},     {"critical", spdlog::level::critical}, {"off", spdlog::level::off}};
  for (auto [name, level] : names) {
    // n_levels is no real level, so a parser that returned true without writing its result would
    // fail the comparison.
    spdlog::level::level_enum parsed = spdlog::level::n_levels;
    EXPECT_TRUE(ParseLogLevel(name, &parsed)) << name;
    EXPECT_EQ(parsed, level) << name;
  }
  ConfigureLogging({});
}

}  // namespace
}  // namespace rex
