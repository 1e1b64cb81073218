#pragma once
// The sound-bank writer's answer for the tests of library B: the python writer of the bank format
// (its path given by the test target) run for one case, its bank's bytes and its lines by kind.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace game::sound_b_processing::testing {

// A line-oriented answer of the bank writer: the bank's bytes and the lines by their first word.
struct OracleBank {
  std::vector<uint8_t> bytes;
  std::multimap<std::string, std::vector<std::string>> lines;
  std::vector<std::vector<std::string>> All(const std::string& kind) const {
    std::vector<std::vector<std::string>> out;
    for (auto [a, b] = lines.equal_range(kind); a != b; ++a) out.push_back(a->second);
    return out;
  }
};

// The writer's texts are hex, "E" for an empty one.
inline std::string Unhex(const std::string& h) {
  if (h == "E") return "";
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs the writer `script` for the case `which` (empty answer when it cannot run).
inline OracleBank RunBankWriter(const std::string& script, const std::string& which) {
  OracleBank bank;
  FILE* p = popen(("/usr/bin/python3 " + script + " " + which).c_str(), "r");
  if (p == nullptr) return bank;
  std::string text;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) text.append(chunk, n);
  pclose(p);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    if (kind == "BANK") {
      const std::string bytes = Unhex(rest.at(0));
      bank.bytes.assign(bytes.begin(), bytes.end());
    } else {
      bank.lines.emplace(kind, rest);
    }
  }
  return bank;
}

}  // namespace game::sound_b_processing::testing
