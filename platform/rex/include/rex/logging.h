#pragma once
// Log categories over spdlog. Every category shares the same sinks, so one capture sink (tests) or
// one log file sees every line.

#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <string_view>

namespace rex {

using LogCategoryId = int;

// Returns the id of the named category, creating it on first use. Thread-safe.
LogCategoryId RegisterLogCategory(std::string_view name);
// The category's logger, or null when logging is not set up (the caller drops the line).
spdlog::logger* GetLoggerRaw(LogCategoryId id);
spdlog::logger* GetLoggerRaw(std::string_view name);

// The level names a log level can be given as, for messages about a name that is none of them.
inline constexpr const char* kLogLevelNames = "trace, debug, info, warn, error, critical or off";
// True when the text names a level (one of kLogLevelNames, or "warning" or "err"); the level goes to
// `level` when given.
bool ParseLogLevel(std::string_view text, spdlog::level::level_enum* level = nullptr);

struct LogConfig {
  std::string level = "info";  // a name ParseLogLevel takes; any other text keeps the current level
  std::string file;            // empty: no log file
  bool console = true;         // standard error
  bool verbose = false;        // source locations in the console pattern
  int max_files = 0;           // 0: a plain file; otherwise a rotating set
  int max_file_size_mb = 0;
};
// (Re)builds the shared sinks and applies the level to every category.
void ConfigureLogging(const LogConfig& config);
void FlushLogs();

// Adds or removes a sink shared by every category (tests capture lines with one).
void AddLogSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

template <typename... Args>
void LogAt(spdlog::level::level_enum level, std::string_view category,
           spdlog::format_string_t<Args...> fmt, Args&&... args) {
  if (spdlog::logger* l = GetLoggerRaw(category); l && l->should_log(level)) {
    l->log(level, fmt, std::forward<Args>(args)...);
  }
}
template <typename... Args>
void LogInfo(std::string_view category, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  LogAt(spdlog::level::info, category, fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void LogWarn(std::string_view category, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  LogAt(spdlog::level::warn, category, fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void LogError(std::string_view category, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  LogAt(spdlog::level::err, category, fmt, std::forward<Args>(args)...);
}

}  // namespace rex
