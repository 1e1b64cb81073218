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
  // Built as text and made a path once: every file open and look-up resolves its path, and each
  // append to a path rebuilds its list of components. A part follows a separator unless the text
  // is empty or ends in one, as appending to a path does.
  std::string out;
  out.reserve(root.native().size() + guest_path.size() - colon);
  out = root.native();
  size_t start = colon + 1;
  for (size_t i = start; i <= guest_path.size(); ++i) {
    const char c = i < guest_path.size() ? guest_path[i] : '/';
    if (c == '\0') return std::nullopt;
    if (c != '\\' && c != '/') continue;
    const std::string_view part(guest_path.data() + start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;  // the guest never leaves its device
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(part);
  }
  return std::filesystem::path(std::move(out));
}

}  // namespace rex::filesystem
