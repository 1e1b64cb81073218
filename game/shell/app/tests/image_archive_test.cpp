// The image archive over an image python3 builds (gzip-packed and stored entries), carried as a
// section of the running module and read through the resource layer's archive.
#include <gtest/gtest.h>

#include <string>

#include "game/support/testing/oracle.h"
#include "guest/module_sections.h"
#include "options_test.h"

namespace game::shell {
namespace {

// The second test relies on no image section being registered, so whatever one test registers has
// to be gone before the next one starts.
class ImageArchiveTest : public testing::OptionsTest {
 protected:
  void TearDown() override {
    guest::ForgetModuleSections();
    OptionsTest::TearDown();
  }
  // Lays the image and opens the archive as start-up does.
  void OpenImage(const std::string& image) {
    // The section has to be registered before the init call, because that call is what looks for
    // it. Registering it afterwards would leave the archive closed, as in the second test.
    const uint32_t at = GuardedInput(image);
    guest::RegisterModuleSection("corvfile", at, uint32_t(image.size()));
    Call(addr::kOptionsInit);
  }
  uint32_t Path(const std::string& path) {
    const uint32_t text = Alloc(uint32_t(path.size()) + 1);
    LayString(text, path);
    return text;
  }
  uint32_t Ask(uint32_t fn, const std::string& path) {
    Call(fn, {Path(path)});
    return uint32_t(Result());
  }
  // The buffer is filled with 0xEE beforehand and copied back whole whatever the call answers, so
  // a test can tell bytes the read wrote from bytes it left alone.
  uint32_t Read(const std::string& path, uint32_t capacity, std::string* out) {
    const uint32_t buffer = GuardedInput(std::string(capacity, '\xEE'));
    Call(addr::kImageArchiveReadFile, {Path(path), buffer, capacity});
    *out = Bytes(buffer, capacity);
    return uint32_t(Result());
  }
};

// A packed archive: "notes.txt" deflated in a gzip member, "raw.bin" stored (unpacked size 0).
std::string BuildImage(std::string* notes, std::string* raw) {
  // The size word d counts the zero word after it plus the directory: 4 + (9+1+12) + (7+1+12) =
  // 46. Blobs therefore start at 8 + 46 = 54, which is the 12-byte header plus 42 directory bytes,
  // and each entry holds its offset from the start of the image. A fixed mtime keeps the gzip
  // bytes the same on each run.
  const auto r = game::support::testing::RunPython(R"(import struct, gzip
notes = b''.join(b'lap %d of the course\n' % i for i in range(60))
raw = bytes(range(200))
members = [(b'notes.txt', gzip.compress(notes, mtime=0), len(notes)), (b'raw.bin', raw, 0)]
d = 4 + sum(len(n) + 1 + 12 for n, _, _ in members)
offset = 8 + d
directory = b''
for name, blob, unpacked in members:
    directory += name + b'\0' + struct.pack('>III', offset, len(blob), unpacked)
    offset += len(blob)
image = b'FArC' + struct.pack('>II', d, 0) + directory + b''.join(b for _, b, _ in members)
print(image.hex()); print(notes.hex()); print(raw.hex())
)", "");
  EXPECT_TRUE(r.ok);
  auto unhex = [](const std::string& h) {
    std::string s;
    // The bound i + 1 < size drops an odd last character. For raw that is the newline print adds:
    // 400 digits plus one newline decode to 200 bytes.
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoul(h.substr(i, 2), nullptr, 16));
    return s;
  };
  const size_t a = r.out.find('\n'), b = r.out.find('\n', a + 1);
  *notes = unhex(r.out.substr(a + 1, b - a - 1));
  *raw = unhex(r.out.substr(b + 1));
  return unhex(r.out.substr(0, a));
}

TEST_F(ImageArchiveTest, ServesFilesByTheirNamePart) {
  std::string notes, raw;
  OpenImage(BuildImage(&notes, &raw));
  // Directory parts before either kind of slash are ignored, so all three paths reach the one
  // entry.
  for (const char* path : {"notes.txt", "data\\notes.txt", "x/y/notes.txt"}) {
    EXPECT_EQ(Ask(addr::kImageArchiveHasFile, path), 1u) << path;
    EXPECT_EQ(Ask(addr::kImageArchiveFileSize, path), notes.size()) << path;
  }
  EXPECT_EQ(Ask(addr::kImageArchiveFileSize, "raw.bin"), raw.size());  // stored: its stored size
  EXPECT_EQ(Ask(addr::kImageArchiveHasFile, "data/missing.bin"), 0u);
  EXPECT_EQ(Ask(addr::kImageArchiveFileSize, "missing.bin"), 0u);

  std::string out;
  EXPECT_EQ(Read("sub\\notes.txt", uint32_t(notes.size()), &out), 1u);
  EXPECT_EQ(out, notes);
  // The capacity may exceed the file; only the file's own bytes are compared, not the three spare
  // ones.
  EXPECT_EQ(Read("raw.bin", uint32_t(raw.size()) + 3, &out), 1u);
  EXPECT_EQ(out.substr(0, raw.size()), raw);
  // A buffer one byte short: nothing copied.
  EXPECT_EQ(Read("notes.txt", uint32_t(notes.size()) - 1, &out), 0u);
  EXPECT_EQ(out, std::string(notes.size() - 1, '\xEE'));
  EXPECT_EQ(Read("missing.bin", 64, &out), 0u);

  Call(addr::kImageArchiveDestroy);
  // After the destroy call a lookup must answer 0 for a name that was found before.
  EXPECT_EQ(Ask(addr::kImageArchiveHasFile, "notes.txt"), 0u);
}

TEST_F(ImageArchiveTest, WithoutTheSectionTheArchiveStaysClosed) {
  Call(addr::kOptionsInit);
  std::string out;
  EXPECT_EQ(Ask(addr::kImageArchiveHasFile, "notes.txt"), 0u);
  EXPECT_EQ(Ask(addr::kImageArchiveFileSize, "notes.txt"), 0u);
  EXPECT_EQ(Read("notes.txt", 16, &out), 0u);
}

}  // namespace
}  // namespace game::shell
