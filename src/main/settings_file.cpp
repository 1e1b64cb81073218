/*
 * Turns the text of corvane.ini into runtime flags, storage paths and one returned switch.
 * ReadSettingsFile drives it: it makes sure a file exists, has ParseLines reduce it to a table of
 * lower-case "section.key" names, then looks up known keys one by one and hands their text to the
 * small parsers. Numbers are clamped between parsing and setting, so the parsers judge form and
 * the reader judges range. A missing key, or a value its parser refuses, leaves the flag or path
 * as it was. The ignored refresh rate is the one result kept in a global between calls.
 */
#include "main/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_map>

#include "rex/cvar.h"
#include "rex/logging.h"

namespace corvane {
namespace {

// 0.0 stands for "nothing ignored"; ReadSettingsFile is the sole writer.
double g_ignored_refresh_rate = 0.0;

std::string Lower(std::string_view text) {
  std::string s(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char holding a non-ASCII byte can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Whatever spelling the file used, the flag receives "true" or "false": "yes" and "1" both arrive
// as "true".
void SetFlagBool(const char* name, bool value) { rex::cvar::SetFlagByName(name, value ? "true" : "false"); }

// Errors that only mean "there is no such file".
bool MeansNotFound(const std::error_code& ec) {
  // Adding a code here makes ReadSettingsFile go on to create the default file; an error outside
  // the list makes it throw instead.
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::filename_too_long || ec == std::errc::invalid_argument ||
         ec == std::errc::no_such_device || ec == std::errc::network_unreachable;
}

using KeyTable = std::unordered_map<std::string, std::string>;

// Section and key names are folded to lower case, values keep their case for paths. A section may
// appear more than once, and for a repeated key the last line wins.
KeyTable ParseLines(std::istream& in) {
  KeyTable table;
  std::string line, section;
  while (std::getline(in, line)) {
    // Cutting before trimming lets "[Display] # note" still count as a header. There is no
    // quoting, so a value, paths included, cannot contain '#' or ';'.
    if (const size_t cut = line.find_first_of("#;"); cut != std::string::npos) line.resize(cut);
    // Trimming also drops the '\r' that getline leaves on lines ending in CR LF.
    const std::string t = TrimSpaces(line);
    if (t.empty()) continue;
    if (t.front() == '[' && t.back() == ']') {
      section = Lower(TrimSpaces(std::string_view(t).substr(1, t.size() - 2)));
      continue;
    }
    // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Lower(TrimSpaces(std::string_view(t).substr(0, eq)));
    const std::string value = TrimSpaces(std::string_view(t).substr(eq + 1));
    // A key outside any named section is never used: keep it out of the way of the dotted names.
    if (!section.empty()) table[section + "." + key] = value;
  }
  return table;
}

}  // namespace

// On a first run this text is written and then parsed like a user's file, so its values are
// applied too and must suit the parsers below. Changing it does not affect files that already
// exist.
const char* const kDefaultSettingsText =
    "# Corvane Recompiled PC settings\n"
    "# Edit this file, then restart the game.\n"
    "\n"
    "[Display]\n"
    "# Window size as WxH (host window). game_resolution is the guest\n"
    "# render resolution; leave it at 1280x720 for authentic output.\n"
    "resolution = 1920x1080\n"
    "game_resolution = 1280x720\n"
    "fullscreen = false\n"
    "monitor = 0\n"
    "vsync = true\n"
    "# The game runs at a fixed 60Hz and paces its own logic off that, so\n"
    "# this is ignored: changing it would change GAME SPEED, not smoothness.\n"
    "# Kept so existing settings files stay valid.\n"
    "refresh_rate = 60\n"
    "letterbox = true\n"
    "safe_area_x = 100\n"
    "safe_area_y = 100\n"
    "\n"
    "[Graphics]\n"
    "internal_resolution_scale = 1\n"
    "# off, app, 1, 2, 4, 8, 16\n"
    "anisotropic_filtering = app\n"
    "# bilinear is always available. CAS/FSR options depend on SDK build support.\n"
    "upscaler = bilinear\n"
    "cas_sharpness = 0.0\n"
    "fsr_quality = auto\n"
    "dither = false\n"
    "\n"
    "[Storage]\n"
    "cache_path = cache\n"
    "# Leave empty to use the platform save folder.\n"
    "user_data_path =\n"
    "\n"
    "[Diagnostics]\n"
    "debug_overlay = false\n"
    "log_level = warn\n"
    "log_max_files = 5\n"
    "log_max_file_size_mb = 5\n";

std::string TrimSpaces(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// On refusal *out is left untouched, so callers must test the result before using it.
bool ParseBool(std::string_view text, bool* out) {
  const std::string t = Lower(TrimSpaces(text));
  if (t == "1" || t == "on" || t == "yes" || t == "true") {
    *out = true;
    return true;
  }
  if (t == "0" || t == "off" || t == "no" || t == "false") {
    *out = false;
    return true;
  }
  return false;
}

// Accepts the full int32 range and leaves *out alone on refusal. Leading zeros pass ("007" is 7),
// while a '+', an inner space or a lone "-" is refused.
bool ParseInt(std::string_view text, int32_t* out) {
  const std::string t = TrimSpaces(text);
  size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) i = 1;
  if (i == t.size()) return false;
  int64_t magnitude = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    magnitude = magnitude * 10 + (t[i] - '0');
    // The bound is one above INT32_MAX so that "-2147483648" gets through. Testing after each
    // digit also keeps the 64-bit sum from overflowing on long input.
    if (magnitude > 2147483648LL) return false;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // Refuses the positive 2147483648 that the loop's bound let through.
  if (value > 2147483647LL) return false;
  *out = int32_t(value);
  return true;
}

bool ParseDouble(std::string_view text, double* out) { return rex::cvar::ParseValue(text, out); }

bool ParseResolution(std::string_view text, int32_t* width, int32_t* height) {
  const std::string t = Lower(text);  // 'X' becomes 'x' here
  const size_t x = t.find('x');
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  // ParseInt trims, so "1920 X 1080" gives 1920 and 1080. In "1x2x3" the second part is "2x3",
  // which is refused. The outputs are written only after both sides pass.
  if (!ParseInt(std::string_view(t).substr(0, x), &w) || !ParseInt(std::string_view(t).substr(x + 1), &h)) return false;
  if (w < 1 || h < 1) return false;
  *width = w;
  *height = h;
  return true;
}

std::filesystem::path ParseStoragePath(std::string_view text, const std::filesystem::path& program_folder) {
  const std::string t = TrimSpaces(text);
  // An empty path tells the caller to keep the folder it already has.
  if (t.empty()) return {};
  std::filesystem::path p(t);
  return p.is_absolute() ? p : program_folder / p;
}

// Maps a filtering level to the flag's steps, rounding up between powers of two: "16x" loses its
// 'x' and gives 5, "6" gives 4, "3" gives 3. Text that is no number gives 3, the same as "4". The
// caller must pass lower case, since the words are compared exactly.
int32_t AnisotropicOverride(std::string_view lower_text) {
  if (lower_text == "app" || lower_text == "auto" || lower_text == "default") return -1;
  if (lower_text == "off" || lower_text == "none" || lower_text == "0") return 0;
  if (!lower_text.empty() && lower_text.back() == 'x') lower_text.remove_suffix(1);
  int32_t n = 0;
  if (!ParseInt(lower_text, &n)) return 3;
  if (n <= 1) return 1;
  if (n == 2) return 2;
  if (n <= 4) return 3;
  if (n <= 8) return 4;
  return 5;
}

void SetFlagInt(const char* name, int32_t value) { rex::cvar::SetFlagByName(name, std::to_string(value)); }

double IgnoredRefreshRate() { return g_ignored_refresh_rate; }

bool ReadSettingsFile(const std::filesystem::path& program_folder, rex::PathConfig& paths) {
  // Reset first, so a rate from an earlier read does not linger when the key is now absent.
  g_ignored_refresh_rate = 0.0;
  const std::filesystem::path path = program_folder / "corvane.ini";

  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  // This must come before the fopen below: mode "w" truncates, so a file whose existence could not
  // be determined must not reach it.
  if (ec && !MeansNotFound(ec)) throw std::filesystem::filesystem_error("cannot test for the settings file", path, ec);
  if (!exists) {
    // Never rewritten once it exists; a folder we cannot write to leaves the runtime's defaults.
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(kDefaultSettingsText, f);
      std::fclose(f);
    }
  }

  KeyTable table;
  // If the file cannot be opened the table stays empty, every lookup below misses and the function
  // returns false.
  if (std::ifstream in(path); in) table = ParseLines(in);
  // The pointer refers into the table, which must therefore not change while the keys are applied.
  auto get = [&](const char* key) -> const std::string* {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
  };

  // Shared scratch for the parsers; each use is guarded by its parser's success, so a value left
  // by an earlier key is not applied.
  int32_t w = 0, h = 0, n = 0;
  bool b = false;
  double d = 0;
  if (auto v = get("display.resolution"); v && ParseResolution(*v, &w, &h)) {
    // Each side is clamped on its own, so 320x1080 becomes 640x1080 and the shape may change.
    SetFlagInt("window_width", std::clamp(w, 640, 8192));
    SetFlagInt("window_height", std::clamp(h, 480, 8192));
  }
  if (auto v = get("display.game_resolution"); v && ParseResolution(*v, &w, &h)) {
    SetFlagInt("video_mode_width", std::clamp(w, 640, 8192));
    SetFlagInt("video_mode_height", std::clamp(h, 480, 8192));
  }
  if (auto v = get("display.fullscreen"); v && ParseBool(*v, &b)) SetFlagBool("fullscreen", b);
  if (auto v = get("display.monitor"); v && ParseInt(*v, &n)) SetFlagInt("monitor", std::clamp(n, 0, 16));
  if (auto v = get("display.vsync"); v && ParseBool(*v, &b)) SetFlagBool("vsync", b);
  // The rate is recorded rather than applied; 60 is the fixed rate and counts as nothing ignored.
  if (auto v = get("display.refresh_rate"); v && ParseDouble(*v, &d) && d != 60.0) g_ignored_refresh_rate = d;
  if (auto v = get("display.letterbox"); v && ParseBool(*v, &b)) SetFlagBool("present_letterbox", b);
  if (auto v = get("display.safe_area_x"); v && ParseInt(*v, &n)) SetFlagInt("present_safe_area_x", std::clamp(n, 0, 100));
  if (auto v = get("display.safe_area_y"); v && ParseInt(*v, &n)) SetFlagInt("present_safe_area_y", std::clamp(n, 0, 100));
  if (auto v = get("graphics.internal_resolution_scale"); v && ParseInt(*v, &n)) {
    SetFlagInt("resolution_scale", std::clamp(n, 1, 8));
  }
  // Unlike the numeric keys, this one sets the flag whenever it is present, because
  // AnisotropicOverride has an answer for any text.
  if (auto v = get("graphics.anisotropic_filtering")) SetFlagInt("anisotropic_override", AnisotropicOverride(Lower(*v)));
  if (auto v = get("graphics.upscaler")) rex::cvar::SetFlagByName("present_effect", Lower(*v));
  if (auto v = get("graphics.cas_sharpness"); v && ParseDouble(*v, &d)) {
    char text[64];
    // Clamping first keeps the text short: 2.5 becomes "1.000000", well within the buffer.
    std::snprintf(text, sizeof text, "%f", std::clamp(d, 0.0, 1.0));
    rex::cvar::SetFlagByName("present_cas_additional_sharpness", text);
  }
  if (auto v = get("graphics.fsr_quality")) rex::cvar::SetFlagByName("present_fsr_quality_mode", Lower(*v));
  if (auto v = get("graphics.dither"); v && ParseBool(*v, &b)) SetFlagBool("present_dither", b);
  if (auto v = get("storage.cache_path")) {
    // An empty value keeps the caller's path, which is how the default file's blank user_data_path
    // leaves the platform folder in place.
    if (auto p = ParseStoragePath(*v, program_folder); !p.empty()) paths.cache_root = p;
  }
  if (auto v = get("storage.user_data_path")) {
    if (auto p = ParseStoragePath(*v, program_folder); !p.empty()) paths.user_data_root = p;
  }
  bool debug_overlay = false;
  if (auto v = get("diagnostics.debug_overlay"); v && ParseBool(*v, &b)) debug_overlay = b;
  if (auto v = get("diagnostics.log_level")) {
    // The one value whose refusal is told: a level that went unnoticed would hide every later message.
    const std::string level = Lower(*v);
    // The flag itself decides which level names are valid; a refused one leaves the current level
    // standing.
    if (!rex::cvar::SetFlagByName("log_level", level)) {
      if (const rex::cvar::FlagBase* flag = rex::cvar::FindFlag("log_level")) {
        rex::LogWarn("core", "corvane.ini: {}", rex::cvar::RefusedValueMessage(*flag, "[Diagnostics] log_level", level));
      }
    }
  }
  if (auto v = get("diagnostics.log_max_files"); v && ParseInt(*v, &n)) SetFlagInt("log_max_files", std::clamp(n, 1, 50));
  if (auto v = get("diagnostics.log_max_file_size_mb"); v && ParseInt(*v, &n)) {
    SetFlagInt("log_max_file_size_mb", std::clamp(n, 1, 256));
  }
  return debug_overlay;
}

}  // namespace corvane
