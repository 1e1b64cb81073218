/*
 * Checks how guest paths such as game:\media\a.bin become host paths, and how a missing game data
 * folder is reported. Path resolution is tested twice: against a fixed table that includes refused
 * paths, and against a result rebuilt part by part for roots of several shapes. Those two tests
 * only compute paths, while the last one creates and removes a real entry in the temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>


#include "rex/filesystem.h"
#include "rex/runtime.h"

namespace rex {
namespace {

TEST(FilesystemTest, GuestPathsStayBelowTheGameDataRoot) {
  const std::filesystem::path root = "/data/game";
  struct Case {
    const char* guest;
    const char* host;  // null: refused
  };
  // The device name matches in either case, both kinds of slash separate parts, and doubled
  // slashes collapse. A path that climbs above the root is refused, as is an unknown device or a
  // path without one.
  const Case cases[] = {
      {"game:\\default.xex", "/data/game/default.xex"},
      {"GAME:\\media\\a.bin", "/data/game/media/a.bin"},
      {"game:/media//b.bin", "/data/game/media/b.bin"},
      {"game:\\..\\etc\\passwd", nullptr},
      {"game:\\media\\..\\..\\x", nullptr},
      {"cache:\\x", nullptr},
      {"default.xex", nullptr},
  };
  for (const Case& c : cases) {
    auto p = filesystem::ResolveGuestPath(root, c.guest);
    if (c.host) {
      // The assertion ends the test on an empty result, before the next line dereferences it.
      ASSERT_TRUE(p.has_value()) << c.guest;
      EXPECT_EQ(p->string(), c.host);
    } else {
      EXPECT_FALSE(p.has_value()) << c.guest;
    }
  }
}

// A resolved path is what appending each part of the guest path to the root gives, whatever the
// root's own shape: with a trailing separator, relative, empty or the file system's root.
TEST(FilesystemTest, ResolvedPathsAreTheRootWithEachPartAppended) {
  const char* guests[] = {"game:\\a.bin", "d:/media/./b/c.bin", "game:", "game:\\", "GAME:x\\\\y"};
  for (const char* root : {"/data/game", "/data/game/", "data/game", "", "/"}) {
    for (const char* guest : guests) {
      SCOPED_TRACE(std::string(root) + " " + guest);
      std::filesystem::path expected = root;
      std::string text = std::string(guest).substr(std::string(guest).find(':') + 1);
      std::replace(text.begin(), text.end(), '\\', '/');
      for (const auto& part : std::filesystem::path(text)) {
        // The text after the colon often starts with a slash, which iterates as a part of its own.
        // Appending that part would replace the root instead of extending it, since an absolute
        // right-hand side wins in operator/=.
        if (!part.empty() && part != "." && part != "/") expected /= part;
      }
      const auto p = filesystem::ResolveGuestPath(root, guest);
      ASSERT_TRUE(p.has_value());
      EXPECT_EQ(p->native(), expected.native());
      // The text and the parsed parts are compared separately, so a path with the right spelling
      // but a wrong internal split fails as well.
      EXPECT_EQ(std::vector(p->begin(), p->end()), std::vector(expected.begin(), expected.end()));
    }
  }
}

TEST(FilesystemTest, AMissingGameDataFolderIsNamed) {
  const auto dir = std::filesystem::temp_directory_path() / "rex_fs_test_game_data";
  std::filesystem::remove_all(dir);
  std::string message;
  EXPECT_FALSE(Runtime::FindGameData(dir, &message));
  EXPECT_EQ(message, "no game data found: the game data folder \"" + dir.string() +
                         "\" does not exist; pass --game_data_root=<folder with the game's files>");
  // A file is not a folder of the game's files.
  std::ofstream(dir.string()) << "x";
  EXPECT_FALSE(Runtime::FindGameData(dir, &message));
  // The plain file has to go first, because a directory cannot be created under a name that a file
  // holds.
  std::filesystem::remove(dir);
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(Runtime::FindGameData(dir, &message));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rex
