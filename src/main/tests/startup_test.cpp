// What a user sees when starting the program: the built corvane, run as its own process from a fresh
// folder, headless, with the mistakes a new user makes. Each run must end with the right status, its
// first error line must say what went wrong, and nothing else it prints may contradict that.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "rex/cvar.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One line of the program's output: the level of a log line ("" for text printed by anyone else).
struct Line {
  std::string level;
  std::string text;
};

struct Outcome {
  int status = -1;
  std::vector<Line> lines;
  std::string raw;
};

std::vector<Line> SplitLog(const std::string& raw) {
  static const std::regex log_line(R"(^\[[^\]]*\] \[[^\]]*\] \[([a-z]+)\] (.*)$)");
  std::vector<Line> lines;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    const std::string line = raw.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, log_line)) {
      lines.push_back({m[1], m[2]});
    } else if (!line.empty()) {
      lines.push_back({"", line});
    }
    start = end + 1;
  }
  return lines;
}

// Runs <folder>/corvane with only the given environment (so no display, runtime folder or user
// setting leaks in from the machine) and collects standard output and error together.
Outcome RunProgram(const fs::path& folder, const std::vector<std::string>& args, std::vector<std::string> env) {
  env.push_back("HOME=" + folder.string());
  const std::string program = (folder / "corvane").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) outcome.raw.append(buffer, size_t(n));
  close(out[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.lines = SplitLog(outcome.raw);
  return outcome;
}

// A fresh program folder holding the built program, and the GPU plug-in when wanted. Hard links
// where the file system allows, copies otherwise.
fs::path ProgramFolder(bool with_plugin) {
  char tmpl[] = "/tmp/corvane_startup_XXXXXX";
  const fs::path folder = mkdtemp(tmpl);
  std::vector<fs::path> files = {CORVANE_PROGRAM};
  if (with_plugin) files.push_back(FERROGPU_LIBRARY);
  for (const fs::path& f : files) {
    std::error_code ec;
    fs::create_hard_link(f, folder / f.filename(), ec);
    if (ec) fs::copy_file(f, folder / f.filename());
  }
  return folder;
}

constexpr const char* kSeeFlags = "; try --help for the list of flags";
constexpr const char* kLevels = "(expected trace, debug, info, warn, error, critical or off)";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  const char* settings;  // corvane.ini written before the run (null: none, the program writes it)
  bool with_plugin;
  int status;
  // The first error line; "{dir}" stands for the program folder. A text ending in "..." is a prefix.
  std::string first_error;
  // Lines that must come before it (warnings that explain the run), in order.
  std::vector<std::string> warnings_before;
  // Texts no line may contain: what would contradict the outcome.
  std::vector<std::string> never;
  bool only_line = false;  // the error is all the program says
};

const char* const kOffscreen = "SDL_VIDEODRIVER=offscreen";
// No run gets as far as opening sound; should one, it stays silent.
const char* const kNoAudio = "SDL_AUDIODRIVER=dummy";
const std::string kNoGameData =
    "no game data found: the game data folder \"{dir}/assets\" does not exist; pass "
    "--game_data_root=<folder with the game's files>";

std::string Expand(std::string text, const fs::path& folder) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, folder.string());
  return text;
}

bool Matches(const std::string& text, const std::string& expected) {
  if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
    return text.rfind(expected.substr(0, expected.size() - 3), 0) == 0;
  }
  return text == expected;
}

TEST(StartUpTest, EachWayOfStartingSaysWhatHappened) {
  const Case cases[] = {
      {"no game data", {}, {kOffscreen, kNoAudio}, nullptr, true, 1, kNoGameData, {}, {"SDK overlay detached"}},
      {"no GPU plug-in beside the program",
       {},
       {kOffscreen, kNoAudio},
       nullptr,
       false,
       1,
       "GPU plug-in 'plume': cannot load {dir}/libferrogpu.so: ...",
       {},
       {"SDK overlay detached", "no game data"}},
      {"log level typo in corvane.ini",
       {},
       {kOffscreen, kNoAudio},
       "[Diagnostics]\nlog_level = warnings\n",
       true,
       1,
       kNoGameData,
       {std::string("corvane.ini: bad value \"warnings\" for [Diagnostics] log_level ") + kLevels + "; it stays \"info\""},
       {}},
      {"log level typo on the command line",
       {"--log_level=warnings"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       kNoGameData,
       {std::string("bad value \"warnings\" for --log_level ") + kLevels + "; it stays \"info\""},
       {}},
      {"unknown flag",
       {"--game_data_rot=/games/corvane"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       std::string("unknown flag \"--game_data_rot=/games/corvane\"") + kSeeFlags,
       {},
       {},
       true},
      {"single-dash flag",
       {"-fullscreen"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       std::string("unknown flag \"-fullscreen\"") + kSeeFlags,
       {},
       {},
       true},
      {"stray word",
       {"--fullscreen", "assets"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       std::string("\"assets\" on the command line is not a flag (flags are --name=value)") + kSeeFlags,
       {},
       {},
       true},
      {"flag without its value",
       {"--game_data_root"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       std::string("the flag \"--game_data_root\" needs a value") + kSeeFlags,
       {},
       {},
       true},
      {"non-finite values in corvane.ini",
       {},
       {kOffscreen, kNoAudio},
       "[Display]\nrefresh_rate = nan\n[Graphics]\ncas_sharpness = inf\n",
       true,
       1,
       kNoGameData,
       {},
       {"refresh_rate"}},
      {"non-finite value on the command line",
       {"--overlay_scale=inf"},
       {kOffscreen, kNoAudio},
       nullptr,
       true,
       1,
       kNoGameData,
       {"bad value \"inf\" for --overlay_scale (expected a number); it stays \"1\""},
       {}},
      {"no video device",
       {},
       {"SDL_VIDEODRIVER=x11", kNoAudio},
       nullptr,
       true,
       1,
       "no video device could be opened (...",
       {},
       {"no game data"}},
      // Neither a display nor SDL_VIDEODRIVER nor a runtime folder: the program says it runs headless
      // before anything else is printed.
      {"no display and no video driver chosen", {}, {kNoAudio}, nullptr, true, 1, kNoGameData,
       {"no display found: running headless on SDL's \"offscreen\" video driver, without a window "
        "(SDL_VIDEODRIVER=offscreen asks for this and keeps it quiet)"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = ProgramFolder(c.with_plugin);
    if (c.settings) std::ofstream(folder / "corvane.ini") << c.settings;
    const Outcome run = RunProgram(folder, c.args, c.env);
    std::error_code ec;
    fs::remove_all(folder, ec);
    EXPECT_EQ(run.status, c.status) << run.raw;

    std::optional<size_t> first_error;
    for (size_t i = 0; i < run.lines.size() && !first_error; ++i) {
      if (run.lines[i].level == "error" || run.lines[i].level == "critical") first_error = i;
    }
    if (!first_error) {
      ADD_FAILURE() << "no error line:\n" << run.raw;
      continue;
    }
    EXPECT_PRED2(Matches, run.lines[*first_error].text, Expand(c.first_error, folder)) << run.raw;
    // Every line before it is a warning the case expects, in order; anything else (SDL's or a
    // library's own complaint, a message of a later step) would come first and mislead.
    std::vector<std::string> before;
    for (size_t i = 0; i < *first_error; ++i) {
      if (run.lines[i].level != "info") before.push_back(run.lines[i].text);
    }
    EXPECT_EQ(before, c.warnings_before) << run.raw;
    if (c.only_line) {
      EXPECT_EQ(run.lines.size(), 1u) << run.raw;
    }
    std::vector<std::string> never = c.never;
    never.push_back("XDG_RUNTIME_DIR");
    for (const Line& line : run.lines) {
      for (const std::string& text : never) EXPECT_EQ(line.text.find(text), std::string::npos) << line.text;
    }
  }
}

// --help (and -h) prints every flag of the runtime the program is built on, each with its default,
// before anything starts (no display, no game data, no log line), and the program ends with 0.
TEST(StartUpTest, HelpPrintsEveryFlagWithItsDefault) {
  std::map<std::string, std::string> expected;
  for (const rex::cvar::FlagBase* f : rex::cvar::AllFlags()) expected[f->name()] = f->DefaultToString();
  ASSERT_FALSE(expected.empty());
  std::string first_output;
  for (const char* asked : {"--help", "-h"}) {
    SCOPED_TRACE(asked);
    const fs::path folder = ProgramFolder(false);
    const Outcome run = RunProgram(folder, {"--window_width=800", asked}, {kNoAudio});
    const bool wrote_settings = fs::exists(folder / "corvane.ini");
    std::error_code ec;
    fs::remove_all(folder, ec);
    EXPECT_EQ(run.status, 0) << run.raw;
    EXPECT_FALSE(wrote_settings) << "--help wrote corvane.ini";
    EXPECT_EQ(run.raw.rfind("Usage: corvane [--name=value ...]\n", 0), 0u) << run.raw;
    static const std::regex flag_line(R"(^  --([a-z0-9_]+)=(\S*) +\S.*$)");
    std::map<std::string, std::string> printed;
    for (const Line& line : run.lines) {
      EXPECT_EQ(line.level, "") << "a log line: " << line.text;
      std::smatch m;
      if (std::regex_match(line.text, m, flag_line)) {
        EXPECT_TRUE(printed.emplace(m[1], m[2]).second) << "printed twice: " << m[1];
      }
    }
    EXPECT_EQ(printed, expected) << run.raw;
    if (first_output.empty()) {
      first_output = run.raw;
    } else {
      EXPECT_EQ(run.raw, first_output) << "-h and --help differ";
    }
  }
}

}  // namespace
