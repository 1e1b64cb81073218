#pragma once
// corvane.ini: the user's settings, written with its default text when missing and mapped onto the
// runtime's flags and storage paths before the runtime reads its own configuration.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "rex/filesystem.h"

namespace corvane {

// Reads <program folder>/corvane.ini (writing the default file first when there is none) and
// applies every known key. A value that does not parse changes nothing; for the log level, which
// would otherwise go unnoticed, one warning names it. Returns diagnostics.debug_overlay (false when
// missing or unparsable).
// Throws std::filesystem::filesystem_error naming the path when the file's existence cannot be
// tested for a reason other than its absence.
bool ReadSettingsFile(const std::filesystem::path& program_folder, rex::PathConfig& paths);

// The display.refresh_rate the last ReadSettingsFile ignored (0: none).
double IgnoredRefreshRate();

// Sets a runtime flag to the decimal text of the value; the result is ignored.
void SetFlagInt(const char* name, int32_t value);

// The value parsers; each answers whether the text was accepted.
std::string TrimSpaces(std::string_view text);
bool ParseBool(std::string_view text, bool* out);
bool ParseInt(std::string_view text, int32_t* out);
bool ParseDouble(std::string_view text, double* out);  // the runtime's rule for flag values (rex/cvar.h)
bool ParseResolution(std::string_view text, int32_t* width, int32_t* height);
std::filesystem::path ParseStoragePath(std::string_view text, const std::filesystem::path& program_folder);
int32_t AnisotropicOverride(std::string_view lower_text);

// The text written when the file is missing.
extern const char* const kDefaultSettingsText;

}  // namespace corvane
