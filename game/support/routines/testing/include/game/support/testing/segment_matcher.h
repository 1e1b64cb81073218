#pragma once
// A matcher of key path patterns written apart from the game's: the pattern becomes a list of
// elements (a name or any one segment) with the gaps allowed before each ('*' or '//': zero or more
// segments), the key a list of segments, and a table of which element suffixes match which segment
// suffixes decides. Tests and fuzz harnesses compare the game's matchers with it.

#include <optional>
#include <string>
#include <vector>

namespace game::support::testing {

struct Element {
  bool any = false;  // '?' or the wildcard segment
  std::string name;
  bool skip_before = false;  // '*' or '//' before it: zero or more segments may come first
};

inline std::vector<std::string> Segments(const std::string& key) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < key.size()) {
    const size_t dot = key.find('.', start);
    out.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    start = dot == std::string::npos ? key.size() : dot + 1;
  }
  return out;
}

// nullopt when the pattern does not fit the grammar (it then matches nothing).
inline std::optional<std::vector<Element>> Elements(const std::string& p, bool dotted) {
  std::vector<Element> out;
  size_t i = 0;
  bool skip = false;
  auto separator = [&](bool first) -> std::optional<bool> {  // the gap it allows, or nullopt
    if (dotted) {
      if (i < p.size() && (p[i] == '.' || p[i] == '*')) return p[i++] == '*';
      return first ? std::optional<bool>(false) : std::nullopt;
    }
    if (p.compare(i, 2, "//") == 0) return i += 2, true;
    if (i < p.size() && p[i] == '/') return ++i, false;
    return std::nullopt;
  };
  if (dotted && !p.empty() && p[0] == '*') {
    ++i;
    skip = true;
  } else if (!dotted) {
    const auto gap = separator(true);
    if (!gap) return std::nullopt;
    skip = *gap;
  }
  while (true) {
    const size_t end = dotted ? p.find_first_of(".*?", i) : p.find('/', i);
    std::string token = p.substr(i, end == std::string::npos ? std::string::npos : end - i);
    Element e;
    e.skip_before = skip;
    if (dotted && token.empty() && i < p.size() && p[i] == '?') {
      e.any = true;
      ++i;
    } else if (token.empty()) {
      return std::nullopt;
    } else {
      i += token.size();
      e.any = !dotted && token == "*";
      e.name = token;
    }
    out.push_back(e);
    if (i == p.size()) return out;
    const auto gap = separator(false);
    if (!gap || i == p.size()) return std::nullopt;
    skip = *gap;
  }
}

inline bool SegmentListMatch(const std::string& pattern, const std::string& key, bool dotted) {
  const auto elements = Elements(pattern, dotted);
  if (!elements) return false;
  const std::vector<std::string> segs = Segments(key);
  // can[e][s]: elements from e on match the segments from s on.
  const size_t E = elements->size(), S = segs.size();
  std::vector<std::vector<char>> can(E + 1, std::vector<char>(S + 1, 0));
  can[E][S] = 1;
  for (size_t e = E; e-- > 0;) {
    for (size_t s = S + 1; s-- > 0;) {
      const Element& el = (*elements)[e];
      bool ok = s < S && (el.any || el.name == segs[s]) && can[e + 1][s + 1];
      if (!ok && el.skip_before && s < S) ok = can[e][s + 1];
      can[e][s] = ok;
    }
  }
  return can[0][0];
}

}  // namespace game::support::testing
