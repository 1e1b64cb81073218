/*
 * Gives each log category its own spdlog logger, all writing to one shared distributing sink.
 * ConfigureLogging swaps the console and file sinks behind that shared sink, so loggers already
 * handed out follow the new setup without being rebuilt. A category's id is its index in the
 * logger list, which only grows. One mutex guards the state, while the shared sink has its own
 * lock.
 */
#include "rex/logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <map>
#include <mutex>
#include <vector>

namespace rex {
namespace {

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> shared = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::vector<std::shared_ptr<spdlog::logger>> loggers;  // index = category id
  std::map<std::string, int, std::less<>> ids;
  spdlog::level::level_enum level = spdlog::level::info;

  LogState() {
    console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
    shared->add_sink(console);
  }
};

LogState& State() {
  static LogState* state = new LogState();  // lives to process exit: loggers are used from any thread
  return *state;
}

}  // namespace

// On failure `level` is left as it was, and a null `level` just tests the name.
bool ParseLogLevel(std::string_view text, spdlog::level::level_enum* level) {
  // spdlog's own lookup answers "off" for any name it does not know, which would silence the program.
  const std::string name(text);
  const spdlog::level::level_enum parsed = spdlog::level::from_str(name);
  if (parsed == spdlog::level::off && name != "off") return false;
  if (level) *level = parsed;
  return true;
}

// Asking again for a known name returns the same id, so callers need not coordinate. A new logger
// takes the current level and flushes at once on errors.
LogCategoryId RegisterLogCategory(std::string_view name) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (auto it = s.ids.find(name); it != s.ids.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), s.shared);
  logger->set_level(s.level);
  logger->flush_on(spdlog::level::err);
  const int id = int(s.loggers.size());
  s.loggers.push_back(logger);
  s.ids.emplace(std::string(name), id);
  return id;
}

spdlog::logger* GetLoggerRaw(LogCategoryId id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (id < 0 || size_t(id) >= s.loggers.size()) return nullptr;
  // The raw pointer stays valid after the lock is released, since loggers are never removed and
  // the state is never destroyed.
  return s.loggers[size_t(id)].get();
}

// An unknown name is registered by the lookup, so this form does not return null.
spdlog::logger* GetLoggerRaw(std::string_view name) { return GetLoggerRaw(RegisterLogCategory(name)); }

void ConfigureLogging(const LogConfig& config) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // A level name that cannot be parsed keeps the level in force.
  ParseLogLevel(config.level, &s.level);
  // Only the sinks made here are taken out; those added through AddLogSink stay.
  if (s.console) s.shared->remove_sink(s.console);
  if (s.file) s.shared->remove_sink(s.file);
  s.console.reset();
  s.file.reset();
  if (config.console) {
    s.console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    s.console->set_pattern(config.verbose ? "[%H:%M:%S.%e] [%n] [%l] [%s:%#] %v"
                                          : "[%H:%M:%S.%e] [%n] [%l] %v");
    s.shared->add_sink(s.console);
  }
  if (!config.file.empty()) {
    try {
      // With both limits positive the file rotates by size: 10 MB gives 10485760 bytes a file.
      // Otherwise one file is used and emptied at each start.
      if (config.max_files > 0 && config.max_file_size_mb > 0) {
        s.file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            config.file, size_t(config.max_file_size_mb) * 1024 * 1024, size_t(config.max_files));
      } else {
        s.file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(config.file, true);
      }
      s.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v");
      s.shared->add_sink(s.file);
    } catch (const spdlog::spdlog_ex& e) {
      if (s.console) {
        // Written straight to the console sink, so the message appears whatever level is set.
        // Without a console it is dropped, and logging goes on without the file.
        s.console->log(spdlog::details::log_msg("core", spdlog::level::err,
                                                fmt::format("cannot open the log file {}: {}", config.file, e.what())));
      }
    }
  }
  // Existing loggers keep their own level, so the new one is pushed to each; later ones take it
  // from the state.
  for (auto& l : s.loggers) l->set_level(s.level);
}

void FlushLogs() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (auto& l : s.loggers) l->flush();
}

// No state lock is needed: the pointer to the shared sink never changes after construction, and
// the sink locks itself.
void AddLogSink(std::shared_ptr<spdlog::sinks::sink> sink) { State().shared->add_sink(std::move(sink)); }

void RemoveLogSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { State().shared->remove_sink(sink); }

}  // namespace rex
