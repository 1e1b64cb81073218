// The platform's saved content over a temporary user data folder: contents created, written,
// committed and enumerated on real files; the names, devices and records the calls refuse; the
// device's space and presence; damaged metadata; and saves that fail (a file-size limit, a failed
// rename) leaving the old files byte for byte. iconv is the oracle of the UTF-16 names.

#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "guest/content.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
namespace cd = guest::content::content_data;
namespace dd = guest::content::device_data;

constexpr uint64_t kUserId = 0xE000000000000001ull;
// The calls given a request block answer with this value, and the outcome is then read from the
// block's first word.
constexpr uint32_t kPending = 997;

// The buffer gets four bytes for each UTF-8 byte plus four, more than UTF-16 can need, and is then
// cut by what iconv left unused. "Name ✓" is 8 bytes in UTF-8: the buffer has 36, iconv leaves 24,
// and 12 remain for six units. Naming the byte order in the encoding keeps a byte-order mark out
// of the result.
std::string Utf16Be(const std::string& utf8) {
  iconv_t cd = iconv_open("UTF-16BE", "UTF-8");
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size(), out_left = out.size();
  char* o = out.data();
  iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// A file that can't be opened reads as an empty string, so a missing save shows up as a failed
// comparison and not as an exception.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ContentTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    xam_ = std::make_unique<rex::testing::FakeXam>();
    xam_->SignIn(0, 1, kUserId);
    // The process id in the folder's name keeps test processes running side by side apart. The
    // folder is removed first, since an earlier process with the same id may have left one behind.
    root_ = std::filesystem::temp_directory_path() / ("corvane_content_" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    files::SetUserDataRoot(root_);
    block_ = Alloc(28);
    rootname_ = Text("save");
  }
  // The hooks and the space source are set through free functions and not held by the fixture, so
  // they would reach into the next test if they weren't put back here.
  void TearDown() override {
    files::SetIoHooks({});
    content::SetSpaceSource(nullptr);
    xam_.reset();
    GuestTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  // The record is zeroed first, so a short name is followed by zeroes. The file name is cut at its
  // 42 bytes and has no terminator when it fills them. The display name is copied at its full
  // length, so the caller must keep it within its field.
  uint32_t Record(const std::string& file_name, const std::string& display_utf8 = "", uint32_t device = content::kDevice) {
    const uint32_t r = Alloc(cd::kSize);
    rex::FillGuest(base(), r, 0, cd::kSize);
    rex::Store32(base(), r + cd::kDeviceId, device);
    rex::Store32(base(), r + cd::kContentType, 1);
    const std::string wide = Utf16Be(display_utf8);
    rex::CopyToGuest(base(), r + cd::kDisplayName, wide.data(), uint32_t(wide.size()));
    rex::CopyToGuest(base(), r + cd::kFileName, file_name.data(), uint32_t(std::min<size_t>(file_name.size(), 42)));
    return r;
  }
  // XamContentCreateEx with the request block; the block's status.
  uint32_t Open(uint32_t record, uint32_t flags) {
    // Zeroing the block keeps the status of an earlier request from being read as this one's.
    rex::FillGuest(base(), block_, 0, 28);
    // Nine arguments are passed and the registers r3 to r10 hold eight, so the block's address has
    // to go on the guest stack.
    const uint64_t r = rex::CallGuestWithStack(ctx, base(), kXamContentCreateEx,
                                               {0, rootname_, record, flags, 0, 0, 0, 0, block_});
    // A call refused at once answers with its own status and not the pending value; the block is
    // not consulted then.
    if (r != kPending) return uint32_t(r);
    return rex::Load32(base(), block_);
  }
  // The content is found by the same root name that Open passed, so one content at a time can be
  // open through these helpers.
  uint32_t Close() {
    Call(kXamContentClose, {rootname_, 0});
    return uint32_t(Result());
  }
  // Creates the data file anew on the open content and writes the bytes; the write's result.
  bool WriteData(const std::string& path, const std::string& bytes, uint32_t* error = nullptr) {
    Call(kFileCreate, {Text(path), files::kGenericWrite, 0, 0, files::kCreateAlways, files::kAttributeNormal, 0});
    const uint32_t file = uint32_t(Result());
    // A refused create also answers false, and leaves *error as the caller set it.
    if (file == files::kInvalidHandleValue) return false;
    const uint32_t buffer = Alloc(uint32_t(bytes.size()));
    rex::CopyToGuest(base(), buffer, bytes.data(), uint32_t(bytes.size()));
    Call(kFileWrite, {file, buffer, bytes.size(), 0, 0});
    // The write's result is taken before the last error is asked for, because that call replaces
    // what Result() answers.
    const bool ok = Result() != 0;
    Call(kThreadLastError);
    if (error) *error = uint32_t(Result());
    Call(kCloseObjectHandle, {file});
    return ok;
  }
  // The user's folder is kUserId as sixteen upper-case hexadecimal digits, so this text and the
  // constant must change together.
  std::filesystem::path ContentFolder(const std::string& name) { return root_ / "content" / "E000000000000001" / name; }
  // Saves a content with one data file and commits it.
  void Save(const std::string& name, const std::string& data) {
    // A failed ASSERT in this helper returns from Save only; the calling test runs on and fails at
    // its end or at a later check.
    ASSERT_EQ(Open(Record(name, name), 0x12), 0u);
    ASSERT_TRUE(WriteData("save:\\data.bin", data));
    ASSERT_EQ(Close(), 0u);
  }
  // Reads pages of up to ten records until a call fails, and gathers the file names in the order
  // they come.
  std::vector<std::string> Enumerate() {
    const uint32_t handle_out = Alloc(4), page = Alloc(10 * cd::kSize), count = Alloc(4);
    Call(kXamContentCreateEnumerator, {0, content::kDevice, 1, 0, 10, 0, handle_out});
    EXPECT_EQ(Result(), 0u);
    std::vector<std::string> names;
    for (;;) {
      Call(kXamEnumerate, {rex::Load32(base(), handle_out), 0, page, 10 * cd::kSize, count, 0});
      if (Result() != 0) break;
      for (uint32_t i = 0; i < rex::Load32(base(), count); ++i) {
        std::string name(42, '\0');
        rex::CopyFromGuest(base(), page + i * cd::kSize + cd::kFileName, name.data(), 42);
        // Going through c_str() cuts the 42 bytes at the first zero. A name that fills all 42
        // still ends properly, because the host string keeps its own terminator behind them.
        names.push_back(name.c_str());
      }
    }
    // Result() still belongs to the call that ended the loop: the listing must stop because it ran
    // out, not through another error.
    EXPECT_EQ(Result(), content::kErrorNoMoreFiles);
    Call(kCloseObjectHandle, {rex::Load32(base(), handle_out)});
    return names;
  }

  std::unique_ptr<rex::testing::FakeXam> xam_;
  std::filesystem::path root_;
  // Guest addresses of the 28-byte request block and of the root name "save", reused by each Open
  // of a test.
  uint32_t block_ = 0, rootname_ = 0;
};

TEST_F(ContentTest, SavedContentIsCommittedOnCloseAndEnumeratedWithItsName) {
  // The dash and the check mark take three bytes each in UTF-8 but one unit in UTF-16, so a name
  // copied byte by byte would not match.
  const std::string name = "Optionen – Spielstand ✓";
  ASSERT_EQ(Open(Record("options", name), 0x12), 0u);
  ASSERT_TRUE(WriteData("save:\\options.dat", "new data"));
  // Not in place before the content is closed.
  EXPECT_FALSE(std::filesystem::exists(ContentFolder("options") / "options.dat"));
  ASSERT_EQ(Close(), 0u);
  EXPECT_EQ(ReadAll(ContentFolder("options") / "options.dat"), "new data");

  const uint32_t handle_out = Alloc(4), page = Alloc(10 * cd::kSize);
  Call(kXamContentCreateEnumerator, {0, content::kDevice, 1, 0, 10, 0, handle_out});
  rex::FillGuest(base(), block_, 0, 28);
  // The count address is 0 this time and the request block is given in its place: its first word
  // holds the status and its second the number of records, here 1.
  Call(kXamEnumerate, {rex::Load32(base(), handle_out), 0, page, 10 * cd::kSize, 0, block_});
  EXPECT_EQ(Result(), kPending);
  EXPECT_EQ(rex::Load32(base(), block_), 0u);
  EXPECT_EQ(rex::Load32(base(), block_ + 4), 1u);
  const std::string wide = Utf16Be(name);
  std::string stored(wide.size(), '\0');
  rex::CopyFromGuest(base(), page + cd::kDisplayName, stored.data(), uint32_t(stored.size()));
  EXPECT_EQ(stored, wide);
  // The unit after the name must be zero, so the stored name is terminated.
  EXPECT_EQ(rex::Load16(base(), page + cd::kDisplayName + uint32_t(wide.size())), 0);
  Call(kCloseObjectHandle, {rex::Load32(base(), handle_out)});

  // The creator is the user.
  const uint32_t answer = Alloc(4);
  Call(kXamContentGetCreator, {0, Record("options"), answer, 0, 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), answer), 1u);
}

TEST_F(ContentTest, RefusesDevicesAndNamesOutsideItsRules) {
  // Each record is opened with the flags that succeed for a good one, so the record alone causes
  // the refusal. The control byte's literal is split because the b would otherwise be read as
  // another hexadecimal digit.
  const struct {
    const char* what;
    uint32_t record;
    uint32_t status;
  } cases[] = {
      {"device 0", Record("ok", "", 0), 87},
      {"another device", Record("ok", "", 2), content::kErrorDeviceNotConnected},
      {"a separator", Record("a\\b"), 87},
      {"a slash", Record("a/b"), 87},
      {"dot dot", Record(".."), 87},
      {"a control byte", Record("a\x01" "b"), 87},
      {"no name", Record(""), 87},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.record, 0x12), c.status);
  }
  EXPECT_EQ(Open(Record("missing"), 0x13), files::kErrorFileNotFound);
  // "a\b" and "a/b" taken as paths would have left a folder "a" behind.
  EXPECT_FALSE(std::filesystem::exists(root_ / "content" / "E000000000000001" / "a"));
}

TEST_F(ContentTest, DeviceReportsItsSpaceAndIsGoneWithItsFolder) {
  // Fixed numbers stand in for the real disk: the total comes first in Space, then the free bytes,
  // and the checks below find each in its own field.
  content::SetSpaceSource([](const std::filesystem::path&) { return content::Space{1 << 30, 12345}; });
  const uint32_t data = Alloc(dd::kSize);
  Call(kXamContentGetDeviceData, {content::kDevice, data});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load64(base(), data + dd::kFreeBytes), 12345u);
  EXPECT_EQ(rex::Load64(base(), data + dd::kTotalBytes), uint64_t(1) << 30);
  Call(kXamContentGetDeviceState, {content::kDevice, 0});
  EXPECT_EQ(Result(), 0u);

  // Removing the folder is what makes the device absent. The state, the data and the selector must
  // each notice it without being told.
  std::filesystem::remove_all(root_);
  Call(kXamContentGetDeviceState, {content::kDevice, 0});
  EXPECT_NE(Result(), 0u);
  Call(kXamContentGetDeviceData, {content::kDevice, data});
  EXPECT_EQ(Result(), content::kErrorDeviceNotConnected);
  const uint32_t device = Alloc(4);
  rex::FillGuest(base(), block_, 0, 28);
  Call(kXamShowDeviceSelectorUI, {0, 1, 0, 0, device, block_});
  EXPECT_EQ(Result(), kPending);
  EXPECT_EQ(rex::Load32(base(), device), 0u);  // nothing to choose
}

TEST_F(ContentTest, DamagedMetadataLeavesItsContentOutOnce) {
  Save("good", "g");
  Save("bad1", "b");
  Save("bad2", "b");
  // The first file has the right header but a creator that isn't hexadecimal; the second is 5000
  // bytes with no header at all.
  std::ofstream(ContentFolder("bad1") / content::kMetadataFile, std::ios::trunc) << "corvane-content 1\ncreator zz\nname x\n";
  std::ofstream(ContentFolder("bad2") / content::kMetadataFile, std::ios::trunc) << std::string(5000, 'x');
  // Lines logged by the saves are dropped, so the count below covers the enumeration alone.
  ClearLog();
  EXPECT_EQ(Enumerate(), std::vector<std::string>{"good"});
  size_t warnings = 0;
  for (const std::string& line : LogTexts()) warnings += line.find("damaged metadata") != std::string::npos;
  // Two contents are damaged, yet one warning at most may appear for the whole listing.
  EXPECT_LE(warnings, 1u);
}

TEST_F(ContentTest, MetadataParserTakesOnlyWhatItWrites) {
  const content::Metadata m{0x0123456789ABCDEFull, u"Name ✓"};
  const std::optional<content::Metadata> back = content::ParseMetadata(content::FormatMetadata(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->creator, m.creator);
  EXPECT_EQ(back->display_name, m.display_name);
  // These texts fail in turn for being empty, ending after the header, lacking the last newline,
  // another version number, a digit g, an overlong UTF-8 sequence, a tab in the name and a line
  // too many.
  for (const char* damaged : {"", "corvane-content 1\n", "corvane-content 1\ncreator 0123456789abcdef\nname x",
                              "corvane-content 2\ncreator 0123456789abcdef\nname x\n",
                              "corvane-content 1\ncreator 0123456789abcdeg\nname x\n",
                              "corvane-content 1\ncreator 0123456789abcdef\nname \xC0\xAF\n",
                              "corvane-content 1\ncreator 0123456789abcdef\nname a\tb\n",
                              "corvane-content 1\ncreator 0123456789abcdef\nname x\nextra\n"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(content::ParseMetadata(damaged));
  }
  EXPECT_FALSE(content::ParseMetadata("corvane-content 1\ncreator 0123456789abcdef\nname " + std::string(128, 'a') + "\n"));
}

TEST_F(ContentTest, SaveCutByTheFileSizeLimitKeepsTheOldSave) {
  Save("slot", std::string(3000, 'o'));
  const std::string old = ReadAll(ContentFolder("slot") / "data.bin");
  ASSERT_EQ(Open(Record("slot", "slot"), 0x12), 0u);
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with an
  // error that the code under test can handle.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Lowering the soft limit alone lets the process raise it again afterwards without privilege.
  limited.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limited);
  // 20000 bytes can't fit under 4096. The outcome is kept and checked only after the limit and the
  // signal are restored, since a failed check in between could leave both changed.
  const bool written = WriteData("save:\\data.bin", std::string(20000, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(Close(), 0u);  // nothing to commit
  EXPECT_EQ(ReadAll(ContentFolder("slot") / "data.bin"), old);
  size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ContentFolder("slot"))) {
    // A file whose name begins with ".data.bin." counts as an unfinished copy of the data file;
    // none may stay behind.
    leftovers += entry.path().filename().string().find(".data.bin.") == 0;
  }
  EXPECT_EQ(leftovers, 0u);
}

TEST_F(ContentTest, FailedRenameFailsTheCloseAndKeepsTheOldSave) {
  Save("slot", "old save");
  ASSERT_EQ(Open(Record("slot", "slot"), 0x12), 0u);
  ASSERT_TRUE(WriteData("save:\\data.bin", "new save"));
  files::IoHooks hooks;
  // The hook answers with an error number and moves nothing. It is set after the write has
  // succeeded, so the failure falls in the commit made by Close.
  hooks.rename = [](const std::filesystem::path&, const std::filesystem::path&) { return EIO; };
  files::SetIoHooks(hooks);
  EXPECT_NE(Close(), 0u);
  files::SetIoHooks({});
  EXPECT_EQ(ReadAll(ContentFolder("slot") / "data.bin"), "old save");
}

}  // namespace
