// The entry image's unpacked form: what is laid, what is refused and what is only reported.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rex/entry_image.h"
#include "rex/guest_access.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace rex {
namespace {

namespace fs = std::filesystem;
using entry_image::Record;
using entry_image::Status;

// Gives a test an empty folder on disk and a Runtime whose guest memory Load writes into. Putting
// the process id in the folder's name keeps test processes that run side by side out of each
// other's default.xex.
class EntryImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("rex_entry_image_" + std::to_string(::getpid()));
    // A folder left behind by an earlier process with the same id could still hold a default.xex,
    // and the test that expects kMissing would then find one.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(runtime_.Setup(PPCImageInfo{}));
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The stream is a temporary, so it is flushed and closed when the statement ends and Load sees
  // the complete file. Opening truncates, so a second Write in the same test replaces the image
  // instead of extending it.
  void Write(const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / "default.xex", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  uint8_t* base() { return runtime_.base(); }

  fs::path folder_;
  Runtime runtime_;
};

// Lays each word out with its highest byte first, whatever the host's byte order: 0x12345678
// becomes 12 34 56 78. The tests use it to spell out headers and records by hand, including broken
// ones.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(w >> shift));
  }
  return out;
}

TEST_F(EntryImageTest, RecordsAreLaidAtTheirAddressesInTheImageAndTheDataWindow) {
  // One address in each of the two ranges that records may target. The sizes differ as well, five
  // bytes and one, so neither record is a whole number of words.
  const uint32_t in_image = memory::kImageBase + 0x2000, in_window = memory::kOwnDataWindow + 0x30;
  Write(entry_image::Encode({{in_image, {1, 2, 3, 4, 5}}, {in_window, {0xAA}}}));
  Store8(base(), in_image + 5, 0x77);  // just past the record: left as it was
  const entry_image::Outcome out = entry_image::Load(folder_, base());
  ASSERT_EQ(out.status, Status::kLoaded) << out.message;
  EXPECT_EQ(out.records, 2u);
  // Counts the records' own bytes, 5 + 1, without any padding the file puts after them.
  EXPECT_EQ(out.bytes, 6u);
  EXPECT_EQ(out.message, "game image \"" + (folder_ / "default.xex").string() +
                             "\": 2 records of the image's own data (6 bytes)");
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(Load8(base(), in_image + k), k + 1);
  EXPECT_EQ(Load8(base(), in_image + 5), 0x77);
  EXPECT_EQ(Load8(base(), in_window), 0xAA);
}

TEST_F(EntryImageTest, AMissingImageAndThePackedExecutableAreReportedAndLayNothing) {
  entry_image::Outcome out = entry_image::Load(folder_, base());
  EXPECT_EQ(out.status, Status::kMissing);
  EXPECT_EQ(out.message, "no default.xex in the game data folder \"" + folder_.string() +
                             "\": the title runs on the image this program carries");
  // The first word alone sets this file apart from an unpacked image. The resize keeps these 12
  // bytes and fills the rest up to 4096 with 0x5A.
  std::vector<uint8_t> packed = Words({entry_image::kPackedMagic, 0, 3});
  packed.resize(4096, 0x5A);
  Write(packed);
  out = entry_image::Load(folder_, base());
  EXPECT_EQ(out.status, Status::kPacked);
  EXPECT_NE(out.message.find("the console's packed executable, which this build cannot decode"), std::string::npos);
}

// Runs one damaged file per way of failing and compares the whole message, so a file refused for
// the wrong reason fails too. The hand-written files show the layout: magic, version and record
// count, then for each record its address, its size and its bytes filled up to a multiple of four.
TEST_F(EntryImageTest, ADamagedImageIsRefusedWholeAndSaysWhy) {
  const uint32_t at = memory::kImageBase + 0x100;
  const std::vector<uint8_t> good = entry_image::Encode({{at, {9, 9, 9, 9}}});
  // A sound file plus one byte: the record itself is intact, and only the check for leftover bytes
  // can refuse it.
  auto with_tail = good;
  with_tail.push_back(0);
  // Two rows probe arithmetic. Rounding the size 0xFFFFFFFF up to a multiple of four in 32 bits
  // wraps to 0, which would seem to fit, so the refusal has to come from the unwrapped size. The
  // record at 8345FFFE starts inside the image, but its 4 bytes run to 83460002, two past the
  // image's end at 83460000, so checking the start address alone would let it through.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
  } cases[] = {
      {"too short", Words({entry_image::kMagic, 1}), "it holds 8 bytes, fewer than its header"},
      {"unknown magic", Words({0x12345678, 1, 0}),
       "it is neither the console's packed executable nor this build's unpacked image"},
      {"later version", Words({entry_image::kMagic, 2, 0}), "version 2 is not one this build reads (it reads 1)"},
      {"a missing record", Words({entry_image::kMagic, 1, 2, at, 4, 0x09090909}), "it ends before record 2 of 2"},
      {"a short record", Words({entry_image::kMagic, 1, 1, at, 8, 0x09090909}),
       "it ends inside record 1 (8 bytes at 82000100)"},
      {"a size that overflows its padding", Words({entry_image::kMagic, 1, 1, at, 0xFFFFFFFF}),
       "it ends inside record 1 (4294967295 bytes at 82000100)"},
      {"below the image", Words({entry_image::kMagic, 1, 1, memory::kImageBase - 4, 4, 0}),
       "record 1 (4 bytes at 81FFFFFC) lies outside the image and the game's data window"},
      {"across the image's end",
       Words({entry_image::kMagic, 1, 1, memory::kImageBase + memory::kImageSize - 2, 4, 0}),
       "record 1 (4 bytes at 8345FFFE) lies outside the image and the game's data window"},
      {"bytes after the last record", with_tail, "1 bytes follow its last record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the word that the sound records target, so that the zero expected after Load says
    // something about this case alone. It matters most for the rows with a missing record and with
    // a trailing byte, whose files hold a complete record for this address.
    Store32(base(), at, 0);
    // A good record ahead of the damage is not laid either.
    std::vector<uint8_t> file = c.file;
    Write(file);
    const entry_image::Outcome out = entry_image::Load(folder_, base());
    EXPECT_EQ(out.status, Status::kDamaged);
    EXPECT_EQ(out.message, "the game image \"" + (folder_ / "default.xex").string() + "\" cannot be read: " + c.reason);
    EXPECT_EQ(Load32(base(), at), 0u);
  }
  // The same record in a sound file is laid.
  Write(good);
  EXPECT_EQ(entry_image::Load(folder_, base()).status, Status::kLoaded);
  EXPECT_EQ(Load32(base(), at), 0x09090909u);
}

// Compares two 64-byte buffers standing for guest memory at 0x1000. Changes at offsets 2, 10, 11,
// 40 and 63 give three records, because only the gap between 2 and 10 is short enough to be
// joined; the next gaps are 28 and 22 bytes long.
TEST(EntryImageDifferencesTest, RunsOfChangedBytesBecomeRecordsJoinedAcrossShortGaps) {
  std::vector<uint8_t> before(64, 0), after(64, 0);
  after[2] = 1;   // a run of one
  after[10] = 2;  // 7 equal bytes after the first run: joined with a join of 8
  after[11] = 3;
  before[40] = 5;  // a byte that went back to zero is a change too
  after[63] = 4;   // at the very end
  std::vector<Record> records;
  entry_image::AppendDifferences(0x1000, before.data(), after.data(), after.size(), &records, 8);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].address, 0x1002u);
  // The joined record spans offsets 2 to 11, so it carries the seven unchanged zeros between the
  // two runs as well as the changed bytes.
  EXPECT_EQ(records[0].bytes, std::vector<uint8_t>({1, 0, 0, 0, 0, 0, 0, 0, 2, 3}));
  // 0x1000 + 40. The record's single byte is the new value 0, not the 5 that was there before.
  EXPECT_EQ(records[1].address, 0x1028u);
  EXPECT_EQ(records[1].bytes, std::vector<uint8_t>({0}));
  EXPECT_EQ(records[2].address, 0x103Fu);
  EXPECT_EQ(records[2].bytes, std::vector<uint8_t>({4}));
  // New records are appended to the vector, so it has to be emptied before the next call can show
  // that equal buffers add none.
  records.clear();
  entry_image::AppendDifferences(0x1000, before.data(), before.data(), before.size(), &records);
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace rex
