#include <gtest/gtest.h>

#include <fstream>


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
      ASSERT_TRUE(p.has_value()) << c.guest;
      EXPECT_EQ(p->string(), c.host);
    } else {
      EXPECT_FALSE(p.has_value()) << c.guest;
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
  std::filesystem::remove(dir);
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(Runtime::FindGameData(dir, &message));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rex
