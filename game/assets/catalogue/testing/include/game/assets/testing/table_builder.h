#pragma once
// Catalogue table files and package data for hand-made cases, big-endian as the game writes them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game::assets::testing {

inline void PutWord(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}

struct TableRecord {
  uint32_t group;
  std::string label, file;
  uint32_t value;
  std::vector<std::pair<uint32_t, std::string>> items;
};

// Where the builder put each field, for cases that damage one.
struct TableLayout {
  std::string bytes;
  std::vector<uint32_t> record_at, list_at, refs_at;
};

// Header, records, then per record its list, references and strings; the last byte of the file is
// the terminator of the last string.
inline TableLayout BuildTable(const std::vector<TableRecord>& records) {
  TableLayout t;
  std::string& s = t.bytes;
  const uint32_t n = uint32_t(records.size());
  PutWord(s, 0, n);
  PutWord(s, 4, 8);
  s.resize(8 + 20 * n, '\0');
  auto text = [&](const std::string& v) {
    const uint32_t at = uint32_t(s.size());
    s += v;
    s += '\0';
    return at;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const TableRecord& r = records[i];
    const uint32_t rec = 8 + 20 * i;
    t.record_at.push_back(rec);
    const uint32_t list = uint32_t(s.size());
    t.list_at.push_back(list);
    PutWord(s, list, uint32_t(r.items.size()));
    const uint32_t refs = list + 8;
    t.refs_at.push_back(refs);
    PutWord(s, list + 4, refs);
    s.resize(refs + 8 * r.items.size(), '\0');
    for (size_t k = 0; k < r.items.size(); ++k) {
      PutWord(s, refs + 8 * k, r.items[k].first);
      PutWord(s, refs + 8 * k + 4, text(r.items[k].second));
    }
    PutWord(s, rec, r.group);
    PutWord(s, rec + 4, text(r.label));
    PutWord(s, rec + 8, text(r.file));
    PutWord(s, rec + 12, r.value);
    PutWord(s, rec + 16, list);
  }
  return t;
}

// Package data of n items whose records hold no offsets; item k's first word is 0x1000 + k.
inline std::string BuildPackage(uint32_t n) {
  std::string s;
  PutWord(s, 0, n);
  PutWord(s, 4, 8);
  for (uint32_t k = 0; k < n; ++k) PutWord(s, 8 + 4 * k, 8 + 4 * n + 52 * k);
  s.resize(8 + 4 * n + 52 * n, '\0');
  for (uint32_t k = 0; k < n; ++k) PutWord(s, 8 + 4 * n + 52 * k, 0x1000 + k);
  return s;
}

}  // namespace game::assets::testing
