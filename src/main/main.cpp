// Program entry of corvane.
#include <cstdio>
#include <string>
#include <vector>

#include "generated/corvane_init.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/flags.h"
#include "rex/logging.h"
#include "rex/runtime.h"

int main(int argc, char** argv) {
  std::vector<std::string> errors;
  rex::cvar::ParseCommandLine(argc, argv, &errors);
  rex::cvar::ApplyEnvironment();
  rex::ConfigureLogging({.level = *FLAGS_log_level, .file = *FLAGS_log_file, .verbose = *FLAGS_log_verbose});
  for (const std::string& e : errors) rex::LogWarn("core", "{}", e);

  std::filesystem::path root = *FLAGS_game_data_root;
  if (root.empty()) root = rex::filesystem::GetExecutableFolder() / "assets";

  std::string message;
  const auto status = rex::Runtime::FindGameImage(root, &message);
  if (status != rex::Runtime::ImageStatus::kLoaded) {
    rex::LogError("core", "{}", message);
    rex::FlushLogs();
    return 1;
  }
  rex::Runtime runtime;
  if (!runtime.Setup(corvane_init())) return 1;
  return 0;
}
