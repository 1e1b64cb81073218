/*
 * Keeps the registry of named flags and sets them from text. Flags add themselves on construction;
 * the command line, the environment and the settings file then find them by name and pass their
 * text to SetFromString. The ParseValue, FormatValue and AcceptedValues overloads supply the
 * conversion and wording for each value type. Text that a flag refuses leaves its value as it was,
 * and the command line and environment readers report it to their caller.
 */
#include "rex/cvar.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace rex::cvar {
namespace {

// Created on first use, because flags that are globals register during static initialization,
// whose order across source files is not fixed. std::less<> lets find take a string_view without
// building a string.
std::map<std::string, FlagBase*, std::less<>>& Registry() {
  static auto* r = new std::map<std::string, FlagBase*, std::less<>>();
  return *r;
}
std::mutex& RegistryMutex() {
  static auto* m = new std::mutex();
  return *m;
}

// Returns a view into the same characters, so the result is valid only as long as the input. The
// casts are needed because isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Reads an optional sign and then decimal or 0x digits, and the whole text must be used up:
// "-0x10" gives -16, while "12a" and "0x" fail. The output is written only on success.
template <typename T>
bool ParseInteger(std::string_view text, T* out) {
  text = Trim(text);
  int base = 10;
  bool neg = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    neg = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  unsigned long long mag = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), mag, base);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  if constexpr (std::is_signed_v<T>) {
    // The negative side reaches one further: for int32_t, 2147483648 is accepted only with a
    // minus. Subtracting 1 before negating and again after it keeps each step in range:
    // -(2147483647) - 1.
    const unsigned long long limit = neg ? (unsigned long long)(std::numeric_limits<T>::max()) + 1
                                         : (unsigned long long)(std::numeric_limits<T>::max());
    if (mag > limit) return false;
    *out = neg ? T(-(long long)(mag - 1) - 1) : T(mag);
  } else {
    // Any minus sign is refused, even in "-0", as is a magnitude above the type's maximum, such as
    // 4294967296 for uint32_t.
    if (neg || mag > std::numeric_limits<T>::max()) return false;
    *out = T(mag);
  }
  return true;
}

}  // namespace

// The registry keeps a plain pointer, so a flag must live as long as lookups can happen. A second
// flag with the same name replaces the first.
FlagBase::FlagBase(const char* name, const char* description, const char* category)
    : name_(name), description_(description), category_(category) {
  std::lock_guard lock(RegistryMutex());
  Registry()[name_] = this;
}

bool ParseValue(std::string_view text, bool* out) {
  std::string t(Trim(text));
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (t == "true" || t == "1" || t == "yes" || t == "on") { *out = true; return true; }
  if (t == "false" || t == "0" || t == "no" || t == "off") { *out = false; return true; }
  return false;
}
bool ParseValue(std::string_view text, int32_t* out) { return ParseInteger(text, out); }
bool ParseValue(std::string_view text, int64_t* out) { return ParseInteger(text, out); }
bool ParseValue(std::string_view text, uint32_t* out) { return ParseInteger(text, out); }
bool ParseValue(std::string_view text, double* out) {
  // strtod needs a terminated string, which a string_view does not promise.
  std::string t(Trim(text));
  if (t.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // "nan" and "inf" convert, but no setting means them: they do not parse either.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
  *out = v;
  return true;
}
// Text is taken as given, without trimming, and an empty string is a valid value.
bool ParseValue(std::string_view text, std::string* out) {
  *out = std::string(text);
  return true;
}
std::string FormatValue(bool v) { return v ? "true" : "false"; }
std::string FormatValue(int32_t v) { return std::to_string(v); }
std::string FormatValue(int64_t v) { return std::to_string(v); }
std::string FormatValue(uint32_t v) { return std::to_string(v); }
std::string FormatValue(double v) {
  char buf[64];
  // Writes the shortest text that reads back as the same double, so 0.1 stays "0.1"; such text is
  // well under 64 characters.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}
std::string FormatValue(const std::string& v) { return v; }
std::string_view AcceptedValues(const bool*) { return "true or false"; }
std::string_view AcceptedValues(const int32_t*) { return "a whole number"; }
std::string_view AcceptedValues(const int64_t*) { return "a whole number"; }
std::string_view AcceptedValues(const uint32_t*) { return "a whole number of at least 0"; }
std::string_view AcceptedValues(const double*) { return "a number"; }
std::string_view AcceptedValues(const std::string*) { return "text"; }

FlagBase* FindFlag(std::string_view name) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// Copies the pointers under the lock, so callers can work on the flags without holding it. The map
// makes the order alphabetical by name.
std::vector<FlagBase*> AllFlags() {
  std::lock_guard lock(RegistryMutex());
  std::vector<FlagBase*> out;
  for (auto& [n, f] : Registry()) out.push_back(f);
  return out;
}

bool SetFlagByName(std::string_view name, std::string_view value) {
  FlagBase* f = FindFlag(name);
  return f && f->SetFromString(value);
}

// Call this after the flag has refused the value: the text after "it stays" is the flag's current
// value.
std::string RefusedValueMessage(const FlagBase& flag, std::string_view where, std::string_view value) {
  std::string m = "bad value \"";
  m.append(value).append("\" for ").append(where).append(" (expected ").append(flag.accepted());
  m.append("); it stays \"").append(flag.ToString()).append("\"");
  return m;
}

// Sets flags as it goes, so the last of several equal names wins. Problems are sorted by kind:
// errors for unknown flags or absent values, words for arguments that are not flags, refused for
// values a flag did not accept. RunApp stops on the first two and only warns about the third.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view given = argv[i];
    if (given == "--help" || given == "-h") {
      out.help = true;
      continue;
    }
    // An empty argument and a lone "-" count as words. Something like "-x" goes on and ends as an
    // unknown flag, since only names after "--" are looked up.
    if (given.size() < 2 || given[0] != '-') {
      out.words.emplace_back(given);
      continue;
    }
    std::string_view arg = given;
    FlagBase* f = nullptr;
    std::string_view name, value;
    bool has_value = false;
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      arg.remove_prefix(2);
      name = arg;
      // Splits at the first '=', so the value may contain more of them: "--a=b=c" sets a to "b=c".
      // "--a=" gives an empty value and does not take the next argument.
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
      f = FindFlag(name);
    }
    if (!f) {
      out.errors.push_back("unknown flag \"" + std::string(given) + "\"");
      continue;
    }
    if (!has_value) {
      // A boolean alone means true; any other flag takes the next argument.
      if (dynamic_cast<Flag<bool>*>(f)) {
        // "--name false" therefore sets a boolean to true and leaves "false" among the words;
        // turning it off takes "--name=false".
        value = "true";
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, so a negative number such as -5 works
        // here.
        value = argv[++i];
      } else {
        out.errors.push_back("the flag \"" + std::string(given) + "\" needs a value");
        continue;
      }
    }
    if (!f->SetFromString(value)) out.refused.push_back(RefusedValueMessage(*f, "--" + std::string(name), value));
  }
  return out;
}

std::string HelpText(std::string_view program) {
  std::vector<FlagBase*> flags = AllFlags();
  // The sort is stable, so flags stay in name order within their category.
  std::stable_sort(flags.begin(), flags.end(),
                   [](const FlagBase* a, const FlagBase* b) { return a->category() < b->category(); });
  std::vector<std::string> heads;
  size_t width = 0;
  for (const FlagBase* f : flags) {
    heads.push_back("  --" + f->name() + "=" + f->DefaultToString());
    width = std::max(width, heads.back().size());
  }
  std::string out = "Usage: " + std::string(program) + " [--name=value ...]\n";
  out += "Each flag is given as --name=value or --name value (a boolean alone means true); REX_<NAME> in\n";
  out += "the environment wins over the command line, and the settings file is read after both.\n";
  out += "Each line shows a flag with its default value.\n";
  const std::string* category = nullptr;
  for (size_t i = 0; i < flags.size(); ++i) {
    // Sorting has put equal categories next to each other, so a change of category is enough to
    // start a new heading.
    if (!category || *category != flags[i]->category()) {
      category = &flags[i]->category();
      out += "\n" + *category + ":\n";
    }
    out += heads[i];
    // Pads to the longest head plus two: with width 20, a head of 14 gets 8 spaces and its
    // description starts after 22 characters.
    out.append(width + 2 - heads[i].size(), ' ');
    out.append(flags[i]->description()).append(" (").append(flags[i]->accepted()).append(")\n");
  }
  return out;
}

// The variable is the flag's name in capitals after REX_, so a flag log_level reads REX_LOG_LEVEL.
// A variable that is set but empty is still applied: a text flag becomes empty, a number refuses
// it.
std::vector<std::string> ApplyEnvironment() {
  std::vector<std::string> refused;
  for (FlagBase* f : AllFlags()) {
    std::string env = "REX_";
    for (char c : f->name()) env.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (const char* v = std::getenv(env.c_str()); v && !f->SetFromString(v)) {
      refused.push_back(RefusedValueMessage(*f, env, v));
    }
  }
  return refused;
}

// Reads name = value lines and returns how many flags were set. A file that cannot be opened gives
// 0; unknown names and refused values are passed over without a message and are not counted.
int ApplyConfigFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return 0;
  int set = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = line;
    if (auto c = l.find_first_of("#;"); c != std::string_view::npos) l = l.substr(0, c);
    l = Trim(l);
    // Section lines are skipped, so a name means the same flag under any heading.
    if (l.empty() || l.front() == '[') continue;
    auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(Trim(l.substr(0, eq)));
    std::string_view value = Trim(l.substr(eq + 1));
    // Quotes come off after the trimming, so they keep spaces at the ends of a value. The size
    // check stops a single quote mark from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (SetFlagByName(name, value)) ++set;
  }
  return set;
}

void ResetAllToDefaults() {
  for (FlagBase* f : AllFlags()) f->ResetToDefault();
}

}  // namespace rex::cvar
