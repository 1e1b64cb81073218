#include "rex/filesystem.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cctype>
#include <system_error>

namespace rex::filesystem {

namespace {
std::mutex g_folder_mutex;
std::filesystem::path g_folder_override;
}  // namespace

void SetExecutableFolderForTest(const std::filesystem::path& folder) {
  std::lock_guard lock(g_folder_mutex);
  g_folder_override = folder;
}

std::filesystem::path GetExecutableFolder() {
  {
    std::lock_guard lock(g_folder_mutex);
    if (!g_folder_override.empty()) return g_folder_override;
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

std::optional<std::filesystem::path> ResolveGuestPath(const std::filesystem::path& game_data_root,
                                                      const std::string& guest_path) {
  return ResolveGuestPathOn(game_data_root, {"game", "d"}, guest_path);
}

std::optional<std::filesystem::path> ResolveGuestPathOn(const std::filesystem::path& root,
                                                        std::initializer_list<std::string_view> devices,
                                                        const std::string& guest_path) {
  const auto colon = guest_path.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string device = guest_path.substr(0, colon);
  std::transform(device.begin(), device.end(), device.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (std::find(devices.begin(), devices.end(), device) == devices.end()) return std::nullopt;
  std::filesystem::path out = root;
  std::string part;
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") return false;  // the guest never leaves its device
    out /= part;
    part.clear();
    return true;
  };
  for (size_t i = colon + 1; i < guest_path.size(); ++i) {
    const char c = guest_path[i];
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  return out;
}

}  // namespace rex::filesystem
