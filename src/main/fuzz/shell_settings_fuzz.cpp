// The program's own reading of corvane.ini over arbitrary file text, and its number parser beside
// glibc's strtoll: every value it applies lies within its key's limits, storage paths stay where the
// rules put them, and a number it accepts is the number glibc reads.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/settings_file.h"
#include "rex/cvar.h"
#include "rex/fuzzing/harness.h"

namespace {

const std::filesystem::path& ProgramFolder() { return rex::fuzzing::ScratchFolder(); }

// A flag the file sets lies within its key's limits; one it leaves keeps its default.
void CheckWithin(const char* flag, int32_t low, int32_t high) {
  const int32_t v = rex::cvar::Query<int32_t>(flag);
  rex::cvar::FlagBase* f = rex::cvar::FindFlag(flag);
  FUZZ_CHECK(f != nullptr);
  const std::string now = f->ToString();
  f->ResetToDefault();
  const bool is_default = f->ToString() == now;
  f->SetFromString(now);
  FUZZ_CHECK(is_default || (v >= low && v <= high));
}

// ParseInt against glibc: optional '-', decimal digits only (after trimming), within int32.
void CheckParseInt(const std::string& text) {
  int32_t got = 0;
  const bool accepted = corvane::ParseInt(text, &got);
  const std::string t = corvane::TrimSpaces(text);
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  bool digits = i < t.size();
  for (size_t k = i; k < t.size(); ++k) digits = digits && t[k] >= '0' && t[k] <= '9';
  bool expected = false;
  long long want = 0;
  if (digits) {
    errno = 0;
    want = std::strtoll(t.c_str(), nullptr, 10);
    expected = errno == 0 && want >= INT32_MIN && want <= INT32_MAX;
  }
  FUZZ_CHECK(accepted == expected);
  FUZZ_CHECK(!accepted || got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness::Get();
  FuzzedDataProvider input(data, size);
  CheckParseInt(input.ConsumeRandomLengthString(32));
  const std::string text = input.ConsumeRemainingBytesAsString();
  {
    std::ofstream out(ProgramFolder() / "corvane.ini", std::ios::binary | std::ios::trunc);
    out << text;
  }
  rex::PathConfig paths;
  corvane::ReadSettingsFile(ProgramFolder(), paths);

  CheckWithin("window_width", 640, 8192);
  CheckWithin("window_height", 480, 8192);
  CheckWithin("video_mode_width", 640, 8192);
  CheckWithin("video_mode_height", 480, 8192);
  CheckWithin("monitor", 0, 16);
  CheckWithin("present_safe_area_x", 0, 100);
  CheckWithin("present_safe_area_y", 0, 100);
  CheckWithin("resolution_scale", 1, 8);
  CheckWithin("anisotropic_override", -1, 5);
  CheckWithin("log_max_files", 1, 50);
  CheckWithin("log_max_file_size_mb", 1, 256);
  const double sharpness = rex::cvar::Query<double>("present_cas_additional_sharpness");
  FUZZ_CHECK(sharpness >= 0.0 && sharpness <= 1.0);
  const double ignored = corvane::IgnoredRefreshRate();
  FUZZ_CHECK(ignored != 60.0);
  // A storage path is absolute (a relative one is joined to the program's folder).
  for (const std::filesystem::path& p : {paths.cache_root, paths.user_data_root}) {
    FUZZ_CHECK(p.empty() || p.is_absolute());
  }
  rex::cvar::ResetAllToDefaults();
  return 0;
}
