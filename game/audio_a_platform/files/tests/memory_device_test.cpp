// The memory device: paths parsed as the Part's cases and sizes against glibc's strtoul, reads
// against the guest's own bytes, positions, and ranges outside guest memory refused.
#include <cstdlib>

#include "file_layer_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Calls the memory device's functions directly, without the file module or the worker threads. A
// path gives a hexadecimal address and size, parsing turns it into a record, and reads copy whole
// units from that address into the caller's buffer while the record keeps the position. Reports go
// to a faked reporter, whose texts the tests collect and compare. Expected values come from the
// host's strtoul, from the guest bytes themselves or from arithmetic on the unit size.
class MemoryDeviceTest : public FileLayerTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag to decide whether to start the layer.
    // The base TearDown reads it too and then skips the finish.
    start_layer_ = false;
    FileLayerTest::SetUp();
    reports_ = &FakeAt(kReporter).Does([this](PPCContext& c, uint8_t* b) {
      reports_seen_.push_back(rex::LoadString(b, uint32_t(c.r4), 400));
    });
    Run(addr::kSndAMemSetReporter, {kReporter, 0});
  }
  std::pair<uint32_t, uint32_t> Parse(const std::string& path) {
    // The size comes back through this guest word, the address as the call's result.
    const uint32_t size = Alloc(4);
    const uint32_t address = Run(addr::kSndAMemParsePath, {Text(path), size});
    return {address, rex::Load32(base(), size)};
  }
  uint32_t Open(const std::string& path) { return Run(addr::kSndAMemOpen, {Text(path), 0, 0}); }
  int32_t Field(uint32_t file, uint32_t field) { return int32_t(rex::Load32(base(), file + field)); }
  std::vector<std::string> TakeReports() { return std::exchange(reports_seen_, {}); }

  static constexpr uint32_t kReporter = 0x8FFF0200u;
  rex::testing::Fake* reports_ = nullptr;
  std::vector<std::string> reports_seen_;
};

TEST_F(MemoryDeviceTest, PathsNameAnAddressAndASize) {
  // 0x1F400 is 128000. Without a dot the size is 0.
  EXPECT_EQ(Parse("10000.1F400"), std::make_pair(0x10000u, 128000u));
  EXPECT_EQ(Parse("1000"), std::make_pair(0x1000u, 0u));
  EXPECT_EQ(Parse("abcDEF01:10"), std::make_pair(0xABCDEF01u, 0x10u));
  EXPECT_EQ(Parse("123456789.1"), std::make_pair(0x23456789u, 1u));  // the address wraps at 32 bits
  EXPECT_EQ(Parse("g5"), std::make_pair(0u, 5u));                    // 'g' ends the address and is stepped over
  EXPECT_TRUE(TakeReports().empty());
  // Longer than 17 characters: reported, and still parsed.
  EXPECT_EQ(Run(addr::kSndAMemSizeByPath, {Text("10000.00000001F400")}), 128000u);
  ASSERT_EQ(TakeReports().size(), 1u);
}

TEST_F(MemoryDeviceTest, SizesAreReadAsGlibcStrtoulReadsThem) {
  // Covers leading blanks, signs, the 0x prefix with and without digits after it, and texts with
  // no number at all.
  const char* sizes[] = {"1F400", " 1f400", "\t+1F400", "-10", "0x1F400", "0X1f", "0x", "0xg", "  -0x20", "zz", "",
                         "FFFFFFFF", "00000000001", "12 34", "+", "-"};
  for (const char* size : sizes) {
    SCOPED_TRACE(size);
    // A minus sign negates the value, so -10 is 0 - 0x10 and its low word is 0xFFFFFFF0.
    const unsigned long expected = std::strtoul(size, nullptr, 16);  // a 32-bit long keeps the low word
    EXPECT_EQ(Parse(std::string("1.") + size).second, uint32_t(expected));
  }
  // A value beyond the guest's 32-bit long is all ones, as the guest's conversion answers.
  EXPECT_EQ(Parse("1.100000000").second, 0xFFFFFFFFu);
}

TEST_F(MemoryDeviceTest, ReadsCopyTheGuestsBytesAndPadTheLastUnit) {
  const uint32_t block = Alloc(0x20000);
  const std::string data = Pattern(128000);
  rex::CopyToGuest(base(), block, data.data(), data.size());
  char path[32];
  std::snprintf(path, sizeof path, "%X.1F400", block);
  const uint32_t file = Open(path);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(Field(file, mem_file::kSizeBytes), 128000);
  // 128000 / 2048 is 62.5, rounded up to 63 units.
  EXPECT_EQ(Field(file, mem_file::kUnitCount), 63);
  const uint32_t buffer = Alloc(100 * kSectorBytes);
  // The filler shows where the read stopped writing: 63 units end at byte 129024, so the 1024
  // bytes after the data must be zero and the next ones still 0xAA.
  rex::FillGuest(base(), buffer, 0xAA, 100 * kSectorBytes);
  EXPECT_EQ(Run(addr::kSndAMemRead, {file, 100, buffer}), 63u);
  EXPECT_EQ(Bytes(buffer, 128000), Bytes(block, 128000));
  EXPECT_EQ(Bytes(buffer + 128000, 1024), std::string(1024, '\0'));
  EXPECT_EQ(Bytes(buffer + 63 * kSectorBytes, 4), std::string(4, '\xAA'));
  EXPECT_EQ(Run(addr::kSndAMemStatus, {file}), 1u);
  // Counts whole units, padding included, so the answer is 129024 and not 128000.
  EXPECT_EQ(Run(addr::kSndAMemLastBytes, {file}), 63u * kSectorBytes);
  EXPECT_EQ(Run(addr::kSndAMemRead, {file, 1, buffer}), 0u);  // at the end

  // Positions clamp to the file; a second open of the path is a record of its own.
  EXPECT_EQ(Run(addr::kSndAMemSeek, {file, uint32_t(-5), 0}), 0u);
  // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. Ten past
  // the end clamps to 63, and three back from there is 60.
  EXPECT_EQ(Run(addr::kSndAMemSeek, {file, 10, 2}), 63u);
  EXPECT_EQ(Run(addr::kSndAMemSeek, {file, uint32_t(-3), 1}), 60u);
  const uint32_t second = Open(path);
  EXPECT_NE(second, file);
  EXPECT_EQ(Run(addr::kSndAMemTell, {second}), 0u);
  EXPECT_EQ(Run(addr::kSndAMemRead, {second, 1, buffer}), 1u);
  EXPECT_EQ(Bytes(buffer, kSectorBytes), data.substr(0, kSectorBytes));

  // A unit of 512 bytes: positions and counts in the new unit.
  Run(addr::kSndAMemSetUnitBytes, {second, 512});
  // One unit of 2048 bytes has been read, which is position 4 in units of 512. The file becomes
  // 128000 / 512 = 250 units, and the last read still counts as one unit, now worth 512 bytes.
  EXPECT_EQ(Run(addr::kSndAMemTell, {second}), 4u);
  EXPECT_EQ(Field(second, mem_file::kUnitCount), 250);
  EXPECT_EQ(Run(addr::kSndAMemLastBytes, {second}), 512u);
  Run(addr::kSndAMemClose, {second});
  EXPECT_EQ(rex::Load8(base(), second + mem_file::kInUse), 0);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(MemoryDeviceTest, PathsWithoutASizeOrTooLongGiveEmptyFiles) {
  const uint32_t bare = Open("1000");
  ASSERT_NE(bare, 0u);
  const uint32_t buffer = Alloc(kSectorBytes);
  // With size 0 the file is at its end from the start, so a read answers 0 units and the status is
  // not a failure.
  EXPECT_EQ(Run(addr::kSndAMemRead, {bare, 4, buffer}), 0u);
  EXPECT_EQ(Run(addr::kSndAMemStatus, {bare}), 1u);
  const uint32_t long_path = Open("10000.00000001F400");  // 18 characters: its copy stays empty
  ASSERT_NE(long_path, 0u);
  EXPECT_EQ(Field(long_path, mem_file::kSizeBytes), 0);
  // Opening a path that is too long makes no report, unlike asking for the size by the same path.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(MemoryDeviceTest, ARangeOutsideGuestMemoryFailsTheReadInsteadOfCopying) {
  const uint32_t buffer = Alloc(2 * kSectorBytes);
  // The first range starts too low, the second runs past the top of the 32-bit space (0xFFFFF800 +
  // 0x1000 = 0x100000800) and the third starts at address 0.
  for (const char* path : {"100.1000", "FFFFF800.1000", "0.800"}) {
    SCOPED_TRACE(path);
    const uint32_t file = Open(path);
    // The open accepts any address; the range is checked when it is read.
    ASSERT_NE(file, 0u);
    EXPECT_EQ(Run(addr::kSndAMemRead, {file, 2, buffer}), 0u);
    EXPECT_EQ(Run(addr::kSndAMemStatus, {file}), uint32_t(mem_file::kStateFailed));
    EXPECT_EQ(Run(addr::kSndAMemTell, {file}), 0u);
    EXPECT_EQ(TakeReports().size(), 1u);
    Run(addr::kSndAMemClose, {file});
  }
  // Nor is a buffer outside guest memory written.
  char path[32];
  // The source is a real block this time, so the refusal can only come from the destination,
  // 0x100.
  std::snprintf(path, sizeof path, "%X.800", buffer);
  const uint32_t file = Open(path);
  EXPECT_EQ(Run(addr::kSndAMemRead, {file, 1, 0x100u}), 0u);
  EXPECT_EQ(TakeReports().size(), 1u);
}

TEST_F(MemoryDeviceTest, RefusalsAndControlCodes) {
  EXPECT_EQ(Run(addr::kSndAMemOpen, {0, 0, 0}), 0u);
  EXPECT_EQ(Run(addr::kSndAMemOpen, {Text("1.1"), 0, 5}), 0u);
  EXPECT_EQ(Run(addr::kSndAMemRead, {0, 1, 0}), 0u);
  EXPECT_EQ(Run(addr::kSndAMemTell, {0}), 0u);
  // The reports stand in the order of the four calls above, one for each.
  EXPECT_EQ(TakeReports(), (std::vector{ReportText(FileReport::kMemPathNull), ReportText(FileReport::kMemArgument),
                                        ReportText(FileReport::kMemFileNull), ReportText(FileReport::kMemFileNull)}));
  std::vector<uint32_t> files;
  // Eighty files may be open at once. None is closed here, so the next open finds no free record.
  for (int i = 0; i < 80; ++i) files.push_back(Open("1.1"));
  EXPECT_EQ(Open("1.1"), 0u);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{ReportText(FileReport::kMemNoFreeFile)});

  const uint32_t file = files[0];
  struct Code {
    uint32_t code, argument, answer;
  };
  const uint32_t path = Text("10000.1F400");
  // The argument is a file for most codes, but 203 and 205 take a path and answer its size. Codes
  // the device does not handle, such as 100, 500 and 501, answer -1.
  const Code codes[] = {{200, file, 0}, {299, file, 0}, {301, file, 0},  {400, file, 0},
                        {201, file, 0}, {203, path, 128000}, {205, path, 128000}, {300, file, 1},
                        {302, file, 1}, {600, file, 1}, {100, 0, uint32_t(-1)}, {500, 0, uint32_t(-1)},
                        {501, file, uint32_t(-1)}};
  for (const Code& c : codes) {
    SCOPED_TRACE(c.code);
    // The call takes the argument first and the code second, the reverse of the table's order.
    EXPECT_EQ(Run(addr::kSndAMemControl, {c.argument, c.code}), c.answer);
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
