// The runtime's settings-file pass over arbitrary file text: every flag it sets must hold a value
// that reads back as itself, and it never sets more flags than the file has assignment lines.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "rex/cvar.h"
#include "rex/fuzzing/harness.h"

// Flags of the integer types no runtime flag has, so their parsers are reached as well.
REX_DEFINE_FLAG(int64_t, fuzz_int64, 0, "fuzz harness: a 64-bit integer flag", "Fuzz");
REX_DEFINE_FLAG(uint32_t, fuzz_uint32, 0, "fuzz harness: an unsigned flag", "Fuzz");

namespace {

std::filesystem::path SettingsPath() { return rex::fuzzing::ScratchFolder() / "corvane.ini"; }

// A flag's text must parse as its own type and format back to the same text.
template <typename T>
bool RoundTrips(rex::cvar::FlagBase* flag) {
  auto* typed = dynamic_cast<rex::cvar::Flag<T>*>(flag);
  if (!typed) return false;
  T value{};
  FUZZ_CHECK(rex::cvar::ParseValue(typed->ToString(), &value));
  FUZZ_CHECK(rex::cvar::FormatValue(value) == typed->ToString());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness::Get();  // logging off, as for every harness
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
  }
  const int set = rex::cvar::ApplyConfigFile(SettingsPath());
  FUZZ_CHECK(set >= 0);
  // getline splits at '\n'; a line without '=' sets nothing.
  size_t assignments = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    assignments += text.substr(start, end - start).find('=') != std::string_view::npos;
    start = end + 1;
  }
  FUZZ_CHECK(size_t(set) <= assignments);
  for (rex::cvar::FlagBase* flag : rex::cvar::AllFlags()) {
    FUZZ_CHECK(RoundTrips<bool>(flag) || RoundTrips<int32_t>(flag) || RoundTrips<int64_t>(flag) ||
               RoundTrips<uint32_t>(flag) || RoundTrips<double>(flag) || RoundTrips<std::string>(flag));
  }
  rex::cvar::ResetAllToDefaults();
  return 0;
}
