#pragma once
// Runs an independent tool (the gzip program, python3, iconv) for a test: the input goes to the
// tool's standard input from a scratch file, its standard output comes back whole.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace game::support::testing {

// What a tool wrote, and whether it ran and exited with status 0.
struct ToolResult {
  bool ok = false;
  std::string out;
};

inline ToolResult RunTool(const std::string& command, std::string_view input) {
  static int counter = 0;
  const std::string stem = "/tmp/corvane_oracle_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  const std::string in_path = stem + ".in", out_path = stem + ".out";
  std::ofstream(in_path, std::ios::binary).write(input.data(), std::streamsize(input.size()));
  const std::string full = command + " < '" + in_path + "' > '" + out_path + "'";
  ToolResult r;
  r.ok = std::system(full.c_str()) == 0;
  std::ifstream f(out_path, std::ios::binary);
  r.out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  return r;
}

// Debian's python3 (where its numpy and scipy are) running a script given as text, with the input
// on its standard input.
inline ToolResult RunPython(std::string_view script, std::string_view input) {
  static int counter = 0;
  const std::string path =
      "/tmp/corvane_oracle_" + std::to_string(getpid()) + "_script" + std::to_string(counter++) + ".py";
  std::ofstream(path).write(script.data(), std::streamsize(script.size()));
  ToolResult r = RunTool("/usr/bin/python3 '" + path + "'", input);
  std::remove(path.c_str());
  return r;
}

}  // namespace game::support::testing
