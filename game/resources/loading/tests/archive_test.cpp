// The archive reader over images python3 writes (struct for the header and directory,
// gzip.compress for packed members, gzip.decompress as the reader of what they hold), the format's
// edge cases, the refusals of images that break it, and damaged images from fixed seeds. Images lie
// directly before a no-access page, so a read past what was loaded faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "game/support/testing/oracle.h"
#include "game/resources/testing/loading_test.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::resources {
namespace {

struct Member {
  std::string name;
  std::string data;
  bool pack = false;   // FArC: a gzip member with its unpacked size
  bool zlib = false;   // packed with a zlib wrapper instead (FArC)
};

struct Image {
  std::string bytes;
  std::vector<std::string> expected;  // what gzip.decompress (or a plain copy) gives for each member
};

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}
using testing::FromHex;

// python3 lays out the header, the directory and then the members in order.
Image Build(const std::string& magic, const std::vector<Member>& members) {
  std::string spec = magic + "\n";
  for (const Member& m : members) {
    const char* kind = magic == "FArc" ? "s" : m.zlib ? "z" : m.pack ? "p" : "s";  // FArc stores every entry plain
    spec += Hex(m.name) + " " + Hex(m.data) + " " + kind + "\n";
  }
  static const char* kScript = R"(import sys, struct, gzip, zlib
lines = sys.stdin.read().split('\n')
magic = lines[0].encode()
members = [l.split(' ') for l in lines[1:] if l]
stored = []
for name, data, kind in members:
    data = bytes.fromhex(data)
    if kind == 'p': stored.append((gzip.compress(data, mtime=0), len(data)))
    elif kind == 'z': stored.append((zlib.compress(data), len(data)))
    else: stored.append((data, 0))
fields = 12 if magic == b'FArC' else 8
d = 4 + sum(len(bytes.fromhex(n)) + 1 + fields for n, _, _ in members)
offset = 8 + d
directory = b''
for (name, _, _), (blob, unpacked) in zip(members, stored):
    directory += bytes.fromhex(name) + b'\0' + struct.pack('>II', offset, len(blob))
    if fields == 12: directory += struct.pack('>I', unpacked)
    offset += len(blob)
image = magic + struct.pack('>II', d, 0x12345678) + directory + b''.join(b for b, _ in stored)
print(image.hex())
for (_, _, kind), (blob, _) in zip(members, stored):
    print((gzip.decompress(blob) if kind == 'p' else blob).hex())
)";
  const auto r = game::support::testing::RunPython(kScript, spec);
  EXPECT_TRUE(r.ok);
  Image image;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  image.bytes = FromHex(line);
  while (std::getline(lines, line)) image.expected.push_back(FromHex(line));
  return image;
}

std::string Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}
std::string Words(size_t n) {
  std::string s;
  while (s.size() < n) s += "lap time " + std::to_string(s.size()) + "\n";
  return s.substr(0, n);
}

class ArchiveTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    archive_ = Alloc(archive::kSize);
    Call(addr::kArchiveInit, {archive_});
  }
  // Opens the bytes placed before a no-access page, with all of them loaded.
  uint32_t OpenBytes(const std::string& bytes) { return OpenBytes(bytes, uint32_t(bytes.size())); }
  uint32_t OpenBytes(const std::string& bytes, uint32_t length) {
    image_ = GuardedInput(bytes);
    Call(addr::kArchiveOpen, {archive_, image_, length});
    return uint32_t(Result());
  }
  uint32_t Ask(uint32_t fn, int64_t index) {
    Call(fn, {archive_, uint64_t(index)});
    return uint32_t(Result());
  }
  uint32_t IsOpen() {
    Call(addr::kArchiveIsOpen, {archive_});
    return uint32_t(Result());
  }
  uint32_t Count() {
    Call(addr::kArchiveEntryCount, {archive_});
    return uint32_t(Result());
  }
  int32_t Find(const std::string& name) {
    const uint32_t text = Alloc(uint32_t(name.size()) + 1);
    LayString(text, name);
    Call(addr::kArchiveFind, {archive_, text});
    return int32_t(Result());
  }
  // Extracts into a destination of `capacity` bytes that ends at a no-access page.
  uint32_t Extract(uint32_t index, uint32_t capacity, std::string* out = nullptr) {
    const uint32_t destination = GuardedInput(std::string(capacity, '\xEE'));
    Call(addr::kArchiveEntryExtract, {archive_, destination, index, capacity});
    if (out) {
      out->assign(capacity, '\0');
      rex::CopyFromGuest(base(), destination, out->data(), capacity);
    }
    return uint32_t(Result());
  }
  uint32_t Needed(uint32_t index) {
    const uint32_t unpacked = Ask(addr::kArchiveEntryUnpackedSize, index);
    return unpacked ? unpacked : Ask(addr::kArchiveEntrySize, index);
  }
  size_t Errors() {
    size_t n = 0;
    for (const auto& line : LogLines()) n += line.level == spdlog::level::err;
    return n;
  }

  uint32_t archive_ = 0;
  uint32_t image_ = 0;
};

TEST_F(ArchiveTest, EveryMemberComesOutAsPythonsGzipReadsIt) {
  const std::vector<Member> members = {
      {"data/words.txt", Words(40000), true},     {"data/noise.bin", Noise(3000, 1), true},
      {"data/plain.bin", Noise(777, 2), false},   {"data/one.bin", "x", true},
      {std::string(127, 'n'), Words(200), true},  {"data/tiny.bin", "abc", false},
  };
  for (const char* magic : {"FArC", "FArc"}) {
    SCOPED_TRACE(magic);
    const Image image = Build(magic, members);
    ASSERT_EQ(OpenBytes(image.bytes), 1u);
    EXPECT_EQ(IsOpen(), 1u);
    ASSERT_EQ(Count(), members.size());
    EXPECT_EQ(rex::Load32(base(), archive_ + archive::kHeaderWord), 0x12345678u);
    for (uint32_t i = 0; i < members.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Find(members[i].name), int32_t(i));
      const bool packed = members[i].pack && std::string(magic) == "FArC";
      EXPECT_EQ(Ask(addr::kArchiveEntryUnpackedSize, i), packed ? members[i].data.size() : 0u);
      const uint32_t offset = Ask(addr::kArchiveEntryOffset, i);
      EXPECT_EQ(Ask(addr::kArchiveEntryData, i), image_ + offset);
      std::string out;
      ASSERT_EQ(Extract(i, Needed(i), &out), 1u);
      EXPECT_EQ(out, image.expected[i]);
      if (packed) { EXPECT_EQ(out, members[i].data); }
    }
  }
}

TEST_F(ArchiveTest, FormatEdgeCases) {
  // A directory of D = 4 holds no entries.
  ASSERT_EQ(OpenBytes(std::string("FArc\0\0\0\x04\0\0\0\0", 12)), 1u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Find("anything"), -1);

  const Image image = Build("FArC", {{"same", "first", false}, {"same", "second", false}, {"Case", "c", false},
                                     {"empty", "", false}, {"plain", Words(100), false}});
  ASSERT_EQ(OpenBytes(image.bytes), 1u);
  EXPECT_EQ(Find("same"), 0) << "the first of two entries with one name";
  EXPECT_EQ(Find("case"), -1) << "letter case counts";
  EXPECT_EQ(Find("sam"), -1);
  EXPECT_EQ(Find(std::string(200, 'a')), -1);
  EXPECT_EQ(Extract(3, 16), 0u) << "an entry of stored size 0";
  std::string out;
  EXPECT_EQ(Extract(4, 100, &out), 1u) << "an FArC entry with unpacked size 0 is copied plain";
  EXPECT_EQ(out, Words(100));
  for (uint32_t fn : {addr::kArchiveEntrySize, addr::kArchiveEntryOffset, addr::kArchiveEntryUnpackedSize,
                      addr::kArchiveEntryData}) {
    EXPECT_EQ(Ask(fn, -1), 0u);
    EXPECT_EQ(Ask(fn, 5), 0u);
  }
  Call(addr::kArchiveEntryExtract, {archive_, 0, 0, 100});
  EXPECT_EQ(Result(), 0u) << "a null destination";

  // An entry's data pointer, when set, stands in for the image.
  const uint32_t elsewhere = GuardedInput(std::string("FIRST"));
  rex::Store32(base(), rex::Load32(base(), archive_ + archive::kDirectory) + archive_entry::kData, elsewhere);
  EXPECT_EQ(Ask(addr::kArchiveEntryData, 0), elsewhere);
  EXPECT_EQ(Extract(0, 5, &out), 1u);
  EXPECT_EQ(out, "FIRST");

  // A null image changes nothing.
  Call(addr::kArchiveOpen, {archive_, 0, 100});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Count(), 5u);
  EXPECT_EQ(IsOpen(), 1u);
}

TEST_F(ArchiveTest, ClearKeepsTheDirectorysStorageAndCloseReleasesIt) {
  const uint32_t fresh = Alloc(archive::kSize);
  Call(addr::kArchiveInit, {fresh});
  Call(addr::kArchiveClose, {fresh});  // no storage yet: harmless
  EXPECT_EQ(rex::Load32(base(), fresh + archive::kDirectory), 0u);

  ASSERT_EQ(OpenBytes(Build("FArc", {{"a", "1"}, {"b", "2"}}).bytes), 1u);
  const uint32_t storage = rex::Load32(base(), archive_ + archive::kDirectory);
  ASSERT_NE(storage, 0u);
  Call(addr::kArchiveClear, {archive_});
  EXPECT_EQ(IsOpen(), 0u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(rex::Load32(base(), archive_ + archive::kDirectory), storage);
  EXPECT_EQ(rex::Load32(base(), archive_ + archive::kDirectoryLength), 0u);
  EXPECT_EQ(rex::Load32(base(), archive_ + archive::kMagic), archive::kMagicStored) << "the magic keeps its bytes";
  Call(addr::kArchiveClose, {archive_});
  for (uint32_t word = 0; word < 3; ++word) EXPECT_EQ(rex::Load32(base(), archive_ + archive::kDirectory + 4 * word), 0u);
}

TEST_F(ArchiveTest, AWrongMagicLeavesTheArchiveClosed) {
  ASSERT_EQ(OpenBytes(Build("FArc", {{"a", "1"}}).bytes), 1u);
  std::string bytes = Build("FArc", {{"a", "1"}}).bytes;
  bytes[3] = 'x';
  EXPECT_EQ(OpenBytes(bytes), 0u);
  EXPECT_EQ(IsOpen(), 0u);
  EXPECT_EQ(Count(), 0u);
}

// Images that break the format: each open is refused with one error naming what is wrong, and the
// archive is left closed. A name of 127 bytes is the longest the format has.
TEST_F(ArchiveTest, ImagesThatBreakTheFormatAreRefused) {
  const std::string good = Build("FArC", {{"a", "1"}, {"b", Words(50), true}}).bytes;
  auto with_d = [&](uint32_t d) {
    std::string s = good;
    rex::StoreBE32(s.data() + 4, d);
    return s;
  };
  // A 128-byte name followed by a good entry: the name is not cut to fit, and nothing after it is
  // read out of step.
  const std::string long_name = Build("FArc", {{std::string(128, 'L'), "1"}, {"after", "2"}}).bytes;
  std::string outside = good;
  rex::StoreBE32(outside.data() + 8 + 4 + 2 + 4, 1u << 20);  // entry "a": stored size 1 MiB
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t length;
    const char* message;
  } cases[] = {
      {"directory past the loaded bytes", with_d(uint32_t(good.size())), uint32_t(good.size()), "past its"},
      {"directory length near 4 GiB", with_d(0xFFFFFFF8u), uint32_t(good.size()), "past its"},
      {"only part of the directory loaded", good, 20, "past its"},
      {"name of 128 bytes", long_name, uint32_t(long_name.size()), "name of 128 bytes or more"},
      {"entry outside the image", outside, uint32_t(outside.size()), "\"a\""},
      {"entry cut by the directory's end", with_d(4 + 2 + 12 + 2 + 4), uint32_t(good.size()), "runs past the end"},
      {"shorter than a header", good.substr(0, 11), 11, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenBytes(good), 1u);
    ClearLog();
    EXPECT_EQ(OpenBytes(c.bytes, c.length), 0u);
    EXPECT_EQ(IsOpen(), 0u);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(Errors(), 1u);
    ASSERT_FALSE(LogTexts().empty());
    EXPECT_NE(LogTexts().back().find(c.message), std::string::npos) << LogTexts().back();
  }
}

// An image of its header and directory alone (what the resource manager reads of an archive whose
// members it streams from the file) opens; its members' bytes are not there to hand out.
TEST_F(ArchiveTest, ADirectoryOnlyImageOpensButHandsOutNoBytes) {
  const std::string whole = Build("FArC", {{"a", Words(3000), true}, {"b", Noise(500, 3)}}).bytes;
  const uint32_t d = rex::LoadBE32(whole.data() + 4);
  ASSERT_EQ(OpenBytes(whole.substr(0, 8 + d)), 1u);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Ask(addr::kArchiveEntryOffset, 1), rex::LoadBE32(whole.data() + 8 + 4 + 2 + 12 + 2));
  EXPECT_EQ(Ask(addr::kArchiveEntryUnpackedSize, 0), 3000u);
  ClearLog();
  EXPECT_EQ(Ask(addr::kArchiveEntryData, 1), 0u);
  EXPECT_EQ(Extract(0, 3000), 0u);
  EXPECT_EQ(Errors(), 2u);
}

TEST_F(ArchiveTest, ExtractRefusesSmallDestinationsAndDamagedMembers) {
  const std::string data = Words(5000);
  const Image image = Build("FArC", {{"gz", data, true}, {"zlib", data, false, true}, {"plain", data}});
  ASSERT_EQ(OpenBytes(image.bytes), 1u);
  ClearLog();
  EXPECT_EQ(Extract(0, 4999), 0u) << "a destination below the unpacked size";
  EXPECT_EQ(Extract(2, 4999), 0u) << "a destination below the stored size";
  EXPECT_EQ(Errors(), 2u);
  EXPECT_EQ(Extract(1, 5000), 0u) << "a zlib-wrapped member is no gzip member";

  const uint32_t gz_offset = Ask(addr::kArchiveEntryOffset, 0), gz_size = Ask(addr::kArchiveEntrySize, 0);
  struct Damage {
    const char* what;
    uint32_t at;       // byte of the member to change
    uint8_t xor_with;
    int32_t unpacked_delta;  // change of the stated unpacked size
  } damages[] = {
      {"deflate data", gz_size / 2, 0x55, 0},
      {"crc", gz_size - 6, 0x01, 0},
      {"stated size one short", 0, 0, -1},
      {"stated size one long", 0, 0, 1},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bytes = image.bytes;
    bytes[gz_offset + d.at] = char(bytes[gz_offset + d.at] ^ d.xor_with);
    ASSERT_EQ(OpenBytes(bytes), 1u);
    const uint32_t entry = rex::Load32(base(), archive_ + archive::kDirectory);
    rex::Store32(base(), entry + archive_entry::kUnpackedSize, uint32_t(5000 + d.unpacked_delta));
    EXPECT_EQ(Extract(0, 5001), 0u);
  }
  // A member cut short by the archive's end.
  const std::string cut = Build("FArC", {{"gz", data, true}}).bytes;
  std::string truncated = cut.substr(0, cut.size() - 9);
  rex::StoreBE32(truncated.data() + 8 + 4 + 3 + 4, uint32_t(truncated.size() - rex::LoadBE32(cut.data() + 8 + 4 + 3)));
  ASSERT_EQ(OpenBytes(truncated), 1u);
  EXPECT_EQ(Extract(0, 5000), 0u);
}

// Truncated, bit-flipped and directory-stretched copies of good images from fixed seeds: each open
// either succeeds or is refused cleanly, and extracting every member reads nothing outside the image.
TEST_F(ArchiveTest, DamagedImagesFromFixedSeedsFailCleanly) {
  const std::vector<std::string> goods = {
      Build("FArC", {{"a/words", Words(6000), true}, {"a/noise", Noise(900, 4), true}, {"a/plain", Noise(300, 5)},
                     {std::string(127, 'q'), "q", true}}).bytes,
      Build("FArc", {{"x", Noise(100, 6)}, {"y", Words(1000)}, {"", "empty name"}}).bytes,
  };
  std::mt19937 rng(20240917);
  int opened = 0, refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::string bytes = goods[round % goods.size()];
    switch (round % 3) {
      case 0: bytes.resize(rng() % bytes.size()); break;
      case 1:
        for (int flips = 1 + int(rng() % 8); flips > 0; --flips) bytes[rng() % bytes.size()] ^= char(1u << (rng() % 8));
        break;
      case 2: rex::StoreBE32(bytes.data() + 4, uint32_t(bytes.size() - 7 + rng() % 0x10000)); break;
    }
    if (bytes.empty()) continue;
    if (OpenBytes(bytes) == 0) {
      ++refused;
      EXPECT_EQ(IsOpen(), 0u);
      EXPECT_EQ(Count(), 0u);
      continue;
    }
    ++opened;
    const uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t needed = Needed(i);
      if (needed > (1u << 20)) continue;
      EXPECT_LE(Extract(i, needed), 1u);
    }
  }
  EXPECT_GT(opened, 50);
  EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace game::resources
