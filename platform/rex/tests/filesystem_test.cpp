#include <gtest/gtest.h>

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

TEST(FilesystemTest, MissingImageNamesTheFolder) {
  auto dir = std::filesystem::temp_directory_path() / "rex_fs_test_empty";
  std::filesystem::create_directories(dir);
  std::string message;
  EXPECT_EQ(Runtime::FindGameImage(dir, &message), Runtime::ImageStatus::kMissing);
  EXPECT_NE(message.find(dir.string()), std::string::npos) << message;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rex
