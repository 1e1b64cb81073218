#pragma once
// Paths of the program and of the guest file system.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rex::runtime {
class FunctionDispatcher;
}
namespace rex::system {
class IAudioSystem;
}

namespace rex::filesystem {
// The folder that holds the running program.
std::filesystem::path GetExecutableFolder();
// Puts another folder in the program's place (tests run the program in a temporary folder); an
// empty path goes back to the real one.
void SetExecutableFolderForTest(const std::filesystem::path& folder);
// Maps a guest path such as "game:\default.xex" onto the host below the game data root. Returns
// nothing for another device or a path that would leave the root ("..").
std::optional<std::filesystem::path> ResolveGuestPath(const std::filesystem::path& game_data_root,
                                                      const std::string& guest_path);
// The same for the devices named (lower case, without their colon) onto the root given.
std::optional<std::filesystem::path> ResolveGuestPathOn(const std::filesystem::path& root,
                                                        std::initializer_list<std::string_view> devices,
                                                        const std::string& guest_path);
}  // namespace rex::filesystem

namespace rex {

struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_file_path;
};

struct RuntimeConfig {
  std::string gpu_plugin;
  std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)> audio_system_factory;
};

}  // namespace rex
