#pragma once
// The sound data's embedded tables as the python table writer (params/tests/oracles/sound_tables.py,
// on the bank writer's "@UTF" writer) makes them, with the values it answers for them.
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace game::sound_b_processing::testing {

struct WrittenTables {
  std::vector<uint8_t> image;  // the TABLE line's bytes; empty when python3 with numpy cannot run
  std::multimap<std::string, std::vector<uint32_t>> lines;  // the other lines, by their first word
  std::vector<std::vector<uint32_t>> All(const std::string& kind) const {
    std::vector<std::vector<uint32_t>> out;
    for (auto [a, b] = lines.equal_range(kind); a != b; ++a) out.push_back(a->second);
    return out;
  }
};

inline WrittenTables WriteSoundTables(const std::string& which) {
  WrittenTables out;
  FILE* p = popen(("/usr/bin/python3 " SOUND_TABLES_WRITER " " + which + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) text.append(chunk, n);
  if (pclose(p) != 0) return {};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "TABLE") {
      std::string hex;
      words >> hex;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) out.image.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
      continue;
    }
    std::vector<uint32_t> values;
    for (uint64_t v; words >> v;) values.push_back(uint32_t(v));
    out.lines.emplace(kind, values);
  }
  return out;
}

}  // namespace game::sound_b_processing::testing
