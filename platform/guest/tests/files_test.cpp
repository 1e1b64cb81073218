// The Win32-style file calls over a temporary game data folder: what an open is allowed to do and
// the error it leaves otherwise, sharing between opens, positions, reads with and without a request,
// the find record, the last error of each thread and the worker's configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "guest/files.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using namespace guest::files;

// Gives each test a fresh folder on the host that serves as the game: device, with an empty
// subfolder dir. Helpers write files from the host side and open them from the guest side, so a
// test can set one against the other.
class FilesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's folders.
    // Tests within one process reuse the name, which is why TearDown removes everything.
    root_ = std::filesystem::temp_directory_path() / ("corvane_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "dir");
    SetGameDataRoot(root_);
  }
  void TearDown() override {
    GuestTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  // Writing to an existing file truncates it in place instead of replacing it, a difference the
  // tests of kept descriptors rely on. The stream is a temporary, so the content has reached the
  // file when the statement ends.
  void WriteFile(const std::string& relative, const std::string& content) {
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  // The defaults open an existing file and share it with readers only. A failure returns
  // kInvalidHandleValue, and its reason has to be fetched with LastError before another call
  // replaces it.
  uint32_t Create(const std::string& path, uint32_t access, uint32_t share = kShareRead,
                  uint32_t disposition = kOpenExisting, uint32_t flags = kAttributeNormal) {
    Call(kFileCreate, {Text(path), access, share, 0, disposition, flags, 0});
    return uint32_t(Result());
  }
  uint32_t LastError() {
    Call(kThreadLastError);
    return uint32_t(Result());
  }
  // Copies exactly n bytes, zeros included, unlike a read up to a terminator.
  std::string Bytes(uint32_t address, uint32_t n) {
    std::string s(n, '\0');
    rex::CopyFromGuest(base(), address, s.data(), n);
    return s;
  }

  std::filesystem::path root_;
};

TEST_F(FilesTest, OpensThatFailLeaveTheirError) {
  WriteFile("a.bin", "abc");
  // Each row breaks one rule and names the error expected for it. In the last row the prefix is 6
  // bytes, so 254 more make a path of 260.
  struct Case {
    const char* what;
    std::string path;
    uint32_t access, disposition;
    uint32_t error;
  } cases[] = {
      {"missing file", "game:\\missing", kGenericRead, kOpenExisting, kErrorFileNotFound},
      {"missing folder", "game:\\nowhere\\a.bin", kGenericRead, kOpenExisting, kErrorPathNotFound},
      {"missing file to truncate", "game:\\new.bin", kGenericWrite, kTruncateExisting, kErrorFileNotFound},
      {"truncating without write access", "game:\\a.bin", kGenericRead, kTruncateExisting, kErrorInvalidParameter},
      {"a disposition that would create", "game:\\a.bin", kGenericWrite, 2, kErrorAccessDenied},
      {"no disposition", "game:\\a.bin", kGenericRead, 0, kErrorInvalidParameter},
      {"leaving the device", "game:\\..\\a.bin", kGenericRead, kOpenExisting, kErrorPathNotFound},
      {"another device", "cache:\\a.bin", kGenericRead, kOpenExisting, kErrorPathNotFound},
      {"a folder", "game:\\dir", kGenericRead, kOpenExisting, kErrorAccessDenied},
      {"a path of 260 bytes", "game:\\" + std::string(254, 'p'), kGenericRead, kOpenExisting, kErrorFilenameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Create(c.path, c.access, kShareRead, c.disposition), kInvalidHandleValue);
    EXPECT_EQ(LastError(), c.error);
  }
  // Refused opens must have no side effects: nothing was created, and the rows that would truncate
  // or recreate a.bin left its three bytes alone.
  EXPECT_FALSE(std::filesystem::exists(root_ / "new.bin"));
  EXPECT_EQ(std::filesystem::file_size(root_ / "a.bin"), 3u);
}

// A path is read up to its terminator wherever it lies: across a page boundary, up to the last byte
// before memory nobody may read, and never past its terminator.
TEST_F(FilesTest, PathsAreReadUpToTheirTerminatorAcrossPages) {
  WriteFile("a.bin", "abc");
  const std::string path = "game:\\a.bin";
  // Two whole pages, aligned, so that the boundary between them lies at pages + 0x1000.
  const uint32_t pages = Alloc(0x2000, 0x1000);
  // The first row puts 4 of the path's 11 characters before the boundary. The second starts 12
  // bytes before it, so the terminator is the last byte of the first page. The zero addresses are
  // filled in below.
  struct Case {
    const char* what;
    uint32_t address;
    uint32_t error;  // 0: the open succeeds
  } cases[] = {
      {"across a page boundary", pages + 0x1000 - 4, 0},
      {"ending right at a page boundary", pages + 0x1000 - uint32_t(path.size()) - 1, 0},
      {"its terminator the last readable byte", 0, 0},
      {"running into memory nobody may read", 0, kErrorNoAccess},
  };
  // The size here includes the terminator, while the next row's input leaves it out. There the
  // reader runs off the end of the readable bytes and the open must fail with an error.
  cases[2].address = GuardedInput(std::string_view(path.c_str(), path.size() + 1));
  cases[3].address = GuardedInput(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first two rows point into the pages and need their text laid now; the guarded
    // inputs already hold theirs.
    if (c.address < pages + 0x2000 && c.address >= pages) LayString(c.address, path);
    Call(kFileCreate, {c.address, kGenericRead, kShareRead, 0, kOpenExisting, kAttributeNormal, 0});
    const uint32_t file = uint32_t(Result());
    if (c.error != 0) {
      EXPECT_EQ(file, kInvalidHandleValue);
      EXPECT_EQ(LastError(), c.error);
      continue;
    }
    ASSERT_NE(file, kInvalidHandleValue) << LastError();
    EXPECT_TRUE(guest::CloseHandle(file));
  }
}

TEST_F(FilesTest, SharingBetweenOpens) {
  WriteFile("a.bin", "abc");
  // This handle stays open through the test, and the later opens are judged against it.
  const uint32_t reader = Create("game:\\a.bin", kGenericRead, kShareRead);
  ASSERT_NE(reader, kInvalidHandleValue);
  EXPECT_NE(Create("game:\\a.bin", kGenericRead, kShareRead), kInvalidHandleValue) << "readers share";
  // The open reader shares reading only, so a writer is refused. Sharing has to be checked before
  // the truncation is carried out, or the refused open would empty the file.
  EXPECT_EQ(Create("game:\\a.bin", kGenericWrite, kShareRead, kTruncateExisting), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  EXPECT_EQ(std::filesystem::file_size(root_ / "a.bin"), 3u) << "a refused open truncates nothing";
  // Sharing works in both directions: this open wants only to read, but it tolerates no other
  // handle and others are open.
  EXPECT_EQ(Create("game:\\a.bin", kGenericRead, 0), kInvalidHandleValue) << "a reader that shares nothing";
  Call(kCloseObjectHandle, {reader});
  EXPECT_EQ(Result(), 1u);
}

// Kept descriptors with either look at their watch: the change ring (true) and the epoll set.
class KeptFilesTest : public FilesTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // The parameter chooses the look before the test opens its first file, since that is when the
    // ring would be made.
    UseChangeRing(GetParam());
  }
  void TearDown() override {
    // The choice outlives the fixture, so the ring is put back for tests that run later in the
    // process.
    UseChangeRing(true);
    FilesTest::TearDown();
  }
  // The ring is made with the first watched file; a host without rings has only the epoll look.
  void ExpectTheLookAsked() {
    // Call this only after a file has been opened and closed. Before that no ring exists yet, and
    // the ring run would count as skipped on a host that has rings.
    if (GetParam() && !ChangeRingActive()) GTEST_SKIP() << "this host gives no io_uring";
    EXPECT_EQ(ChangeRingActive(), GetParam());
  }
};
// The names replace the parameter's index, so a failing run shows which look it used.
INSTANTIATE_TEST_SUITE_P(Looks, KeptFilesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Ring" : "Epoll"; });

// A closed game data file's descriptor is kept for the next open of its path; whatever happens to
// the file or its folder between the two opens, the second reads what the path names now.
TEST_P(KeptFilesTest, ReopensReadWhatThePathNamesNow) {
  namespace fs = std::filesystem;
  const uint32_t buffer = Alloc(64), count = Alloc(4), high = Alloc(4);
  // The file's size and content through a fresh handle, or the open's error.
  auto read_all = [&](const std::string& path) -> std::string {
    const uint32_t file = Create(path, kGenericRead);
    // Errors come back as text too, so one string comparison covers a row whether its open
    // succeeds or fails.
    if (file == kInvalidHandleValue) return "error " + std::to_string(LastError());
    Call(kFileGetSize, {file, high});
    const uint32_t size = uint32_t(Result());
    Call(kFileRead, {file, buffer, 64, count, 0});
    // Only the bytes the read reported are taken; the buffer may still hold more from an earlier,
    // longer file.
    const std::string text = Bytes(buffer, rex::Load32(base(), count));
    // This close is what hands the descriptor over to be kept, so calling read_all twice tests a
    // reuse.
    EXPECT_TRUE(guest::CloseHandle(file));
    return std::to_string(size) + " " + text;
  };
  // after is the size, a space and the content, or the word error and its number.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string after;
  } cases[] = {
      {"unchanged", [] {}, "5 first"},
      {"rewritten in place, longer", [&] { WriteFile("dir/a.bin", "second one"); }, "10 second one"},
      {"cut in place", [&] { fs::resize_file(root_ / "dir/a.bin", 2); }, "2 fi"},
      {"replaced by a rename", [&] {
         // The rename puts a different file at the path, while a descriptor kept from before still
         // refers to the old one and would go on reading "first".
         WriteFile("dir/new.bin", "renamed");
         fs::rename(root_ / "dir/new.bin", root_ / "dir/a.bin");
       }, "7 renamed"},
      {"removed", [&] { fs::remove(root_ / "dir/a.bin"); }, "error " + std::to_string(kErrorFileNotFound)},
      {"removed and made again", [&] {
         // The new content is as long as the old, 5 bytes, so comparing sizes could not reveal the
         // change.
         fs::remove(root_ / "dir/a.bin");
         WriteFile("dir/a.bin", "again");
       }, "5 again"},
      {"its folder replaced", [&] {
         // The old a.bin lives on unchanged under old. Only the folder's name moved, so a look at
         // the file alone would find nothing different.
         fs::rename(root_ / "dir", root_ / "old");
         fs::create_directories(root_ / "dir");
         WriteFile("dir/a.bin", "other folder");
       }, "12 other folder"},
      {"its folder removed", [&] { fs::remove_all(root_ / "dir"); }, "error " + std::to_string(kErrorPathNotFound)},
      // Writes alone keep the watch; what follows them is still seen, on the file now at the path.
      {"written, then replaced by a rename", [&] {
         WriteFile("dir/a.bin", "second one");
         // Reading between the two changes closes the file again and leaves a descriptor kept, so
         // the rename that follows meets one that has already been through a write.
         EXPECT_EQ(read_all("game:\\dir\\a.bin"), "10 second one");
         WriteFile("dir/new.bin", "renamed");
         fs::rename(root_ / "dir/new.bin", root_ / "dir/a.bin");
         EXPECT_EQ(read_all("game:\\dir\\a.bin"), "7 renamed");
       }, "7 renamed"},
      {"replaced by a rename, then written in place", [&] {
         WriteFile("dir/new.bin", "renamed");
         fs::rename(root_ / "dir/new.bin", root_ / "dir/a.bin");
         // This read leaves the renamed file's descriptor kept. The write below must then be seen
         // on the new file, not on the one watched first.
         EXPECT_EQ(read_all("game:\\dir\\a.bin"), "7 renamed");
         WriteFile("dir/a.bin", "third");
       }, "5 third"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back what the previous row may have moved or removed, so that each row starts with
    // dir/a.bin holding "first".
    fs::remove_all(root_ / "old");
    fs::create_directories(root_ / "dir");
    WriteFile("dir/a.bin", "first");
    // This read also crosses a change, as the file was just rewritten or made anew. It leaves the
    // one kept descriptor that the row's change will act on.
    EXPECT_EQ(read_all("game:\\dir\\a.bin"), "5 first");
    EXPECT_EQ(KeptFileCount(), 1u) << "the closed file's descriptor is kept";
    ExpectTheLookAsked();
    c.change();
    EXPECT_EQ(read_all("game:\\dir\\a.bin"), c.after);
    // The first read after the change has to cope with the outdated descriptor. The second goes
    // through whatever state the first one left.
    EXPECT_EQ(read_all("game:\\dir\\a.bin"), c.after) << "and again";
  }
  // A kept descriptor is reused only by opens for reading that the open handles share with.
  fs::create_directories(root_ / "dir");
  WriteFile("dir/a.bin", "first");
  // This handle stays open during the next steps. While it is in use its descriptor is not among
  // the kept ones, so the read below ends with a count of 1, its own.
  const uint32_t other = Create("game:\\dir\\a.bin", kGenericRead, kShareRead);
  EXPECT_EQ(read_all("game:\\dir\\a.bin"), "5 first");
  EXPECT_EQ(KeptFileCount(), 1u);
  // An open that shares nothing conflicts with the handle still held. A kept descriptor must not
  // let it slip past the sharing check.
  EXPECT_EQ(Create("game:\\dir\\a.bin", kGenericRead, 0), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorSharingViolation);
  EXPECT_EQ(KeptFileCount(), 1u) << "the refused open leaves the descriptor kept";
  EXPECT_TRUE(guest::CloseHandle(other));
  // The same path may have several kept descriptors: one from read_all and now the one from this
  // handle.
  EXPECT_EQ(KeptFileCount(), 2u);
  // Kept descriptors do not count as open handles. Both came from readers that share no writing,
  // and if they still counted this open would be refused.
  const uint32_t writer = Create("game:\\dir\\a.bin", kGenericWrite, kShareRead);
  ASSERT_NE(writer, kInvalidHandleValue);
  EXPECT_TRUE(guest::CloseHandle(writer));
  EXPECT_EQ(KeptFileCount(), 2u) << "a writer's descriptor is not kept";
  // Many files: the oldest descriptors are closed.
  for (int i = 0; i < 40; ++i) WriteFile("dir/f" + std::to_string(i), std::to_string(i));
  for (int i = 0; i < 40; ++i) {
    // The sizes follow the digits: f0 to f9 hold one byte, f10 to f39 hold two.
    EXPECT_EQ(read_all("game:\\dir\\f" + std::to_string(i)), std::to_string(i < 10 ? 1 : 2) + " " + std::to_string(i));
  }
  // At most 16 descriptors are kept. Forty files were closed one after another, so those left are
  // f24 to f39.
  EXPECT_EQ(KeptFileCount(), 16u);
  EXPECT_EQ(read_all("game:\\dir\\f39"), "2 39") << "the newest are kept";
  SetGameDataRoot(root_ / "dir");
  EXPECT_EQ(KeptFileCount(), 0u) << "a new game data folder drops them";
  // The root is now the former subfolder, so this path names the a.bin that was dir/a.bin before.
  EXPECT_EQ(read_all("game:\\a.bin"), "5 first");
}

// A handle open on a kept descriptor answers the file's size as it is now, whoever changed the file
// and whether or not the thread that began the watch still runs.
TEST_P(KeptFilesTest, OpenHandlesAnswerTheSizeNow) {
  const uint32_t high = Alloc(4);
  auto size_of = [&](uint32_t file) {
    Call(kFileGetSize, {file, high});
    return uint32_t(Result());
  };
  // Appending lengthens the same file and does not replace it, so a handle already open on it must
  // see the growth.
  auto append = [&](const std::string& text) { std::ofstream(root_ / "dir/a.bin", std::ios::binary | std::ios::app) << text; };
  // The sizes start from the 5 bytes of "first": two more give 7, one more gives 6, and the cuts
  // leave 1 and 0. The flag says whether the thread that first opens the file has ended before the
  // size is asked for.
  struct Case {
    const char* what;
    bool watch_from_ended_thread;
    std::function<void()> change;
    uint32_t size_after;
  } cases[] = {
      {"appended by this thread", false, [&] { append("++"); }, 7},
      {"cut by another thread", false, [&] { std::thread([&] { std::filesystem::resize_file(root_ / "dir/a.bin", 1); }).join(); }, 1},
      {"appended, the watch begun by a thread that ended", true, [&] { append("+"); }, 6},
      {"cut by another thread, the watch begun by a thread that ended", true,
       [&] { std::thread([&] { std::filesystem::resize_file(root_ / "dir/a.bin", 0); }).join(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("dir/a.bin", "first");
    WriteFile("dir/other.bin", "");  // a change: the next open watches anew
    // Opening and closing once leaves a kept descriptor with its watch, which the open further
    // down takes over.
    auto open_and_close = [&] { EXPECT_TRUE(guest::CloseHandle(Create("game:\\dir\\a.bin", kGenericRead))); };
    if (c.watch_from_ended_thread) {
      // The join ends the thread before the test goes on. It also keeps the two from using the
      // fixture's guest context at the same time.
      std::thread(open_and_close).join();
    } else {
      open_and_close();
    }
    ASSERT_EQ(KeptFileCount(), 1u);
    ExpectTheLookAsked();
    // Opened on the test's own thread, whichever thread began the watch.
    const uint32_t file = Create("game:\\dir\\a.bin", kGenericRead);
    ASSERT_NE(file, kInvalidHandleValue);
    EXPECT_EQ(KeptFileCount(), 0u) << "the open took the kept descriptor";
    // Asking once before the change matters: an answer remembered from here would be wrong after
    // it.
    EXPECT_EQ(size_of(file), 5u);
    c.change();
    EXPECT_EQ(size_of(file), c.size_after);
    EXPECT_EQ(size_of(file), c.size_after) << "and again";
    EXPECT_TRUE(guest::CloseHandle(file));
    // The close kept the descriptor again, so the new size must also hold for an open that reuses
    // it.
    const uint32_t again = Create("game:\\dir\\a.bin", kGenericRead);
    EXPECT_EQ(size_of(again), c.size_after);
    EXPECT_TRUE(guest::CloseHandle(again));
  }
}

TEST_F(FilesTest, PositionsAndAReadWithoutARequest) {
  WriteFile("a.bin", "0123456789");
  const uint32_t file = Create("game:\\a.bin", kGenericRead);  // not overlapped: reads happen at once
  const uint32_t position = Alloc(8), buffer = Alloc(16), count = Alloc(4);
  Call(kFileSetPosition, {file, 4, position, kSeekBegin});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load64(base(), position), 4u);
  Call(kFileRead, {file, buffer, 3, count, 0});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Bytes(buffer, 3), "456");
  EXPECT_EQ(rex::Load32(base(), count), 3u);
  // Moving by 0 from the current position changes nothing and reports where the pointer is: 4 plus
  // the 3 bytes read.
  Call(kFileSetPosition, {file, 0, position, kSeekCurrent});
  EXPECT_EQ(rex::Load64(base(), position), 7u) << "the read moved the pointer";
  Call(kFileRead, {file, buffer, 16, count, 0});
  EXPECT_EQ(Result(), 1u);
  // Sixteen bytes were asked for, but only 3 remain from position 7 of 10. A short read still
  // succeeds.
  EXPECT_EQ(rex::Load32(base(), count), 3u);
  Call(kFileRead, {file, buffer, 16, count, 0});
  EXPECT_EQ(Result(), 1u) << "a plain read at the end reads nothing";
  EXPECT_EQ(rex::Load32(base(), count), 0u);

  // In a file of 10 bytes, -11 from the end would land at -1. INT64_MAX from the end overflows 64
  // bits, and method 3 names no origin.
  struct Case {
    int64_t distance;
    uint32_t method, result, error;
  } failures[] = {{-11, kSeekEnd, 0, kErrorNegativeSeek},
                  {INT64_MAX, kSeekEnd, 0, kErrorInvalidParameter},
                  {0, 3, 0, kErrorInvalidParameter}};
  for (const Case& c : failures) {
    // The signed distance is widened to a whole 64-bit argument, so its sign reaches the call
    // intact.
    Call(kFileSetPosition, {file, uint64_t(c.distance), position, c.method});
    EXPECT_EQ(Result(), c.result);
    EXPECT_EQ(LastError(), c.error);
  }
  Call(kFileSetPosition, {file, 0, position, kSeekCurrent});
  EXPECT_EQ(rex::Load64(base(), position), 10u) << "failed seeks leave the pointer";
}

TEST_F(FilesTest, OverlappedReadsAndTheirRequests) {
  WriteFile("a.bin", "overlapped!");
  const uint32_t file = Create("game:\\a.bin", kGenericRead, kShareRead, kOpenExisting, kFlagOverlapped);
  const uint32_t request = Alloc(overlapped::kSize), buffer = Alloc(32), count = Alloc(4);
  const uint32_t event = CreateEventObject(true, true);
  // The request supplies the position to read from. Offset 4 skips "over", leaving 7 of the file's
  // 11 bytes.
  rex::Store32(base(), request + overlapped::kOffsetLow, 4);
  rex::Store32(base(), request + overlapped::kEvent, event);
  // No count address is passed. The call returns 0 with kErrorIoPending, which here means started
  // and not failed; the outcome is fetched through the request.
  Call(kFileRead, {file, buffer, 32, 0, request});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(LastError(), kErrorIoPending);
  // The last argument asks to wait until the read is done, so the buffer and the request's status
  // may be examined afterwards.
  Call(kOverlappedGetResult, {file, request, count, 1});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load32(base(), count), 7u);
  EXPECT_EQ(Bytes(buffer, 7), "lapped!");
  EXPECT_EQ(rex::Load32(base(), request + overlapped::kStatus), files::kStatusSuccess);
  EXPECT_EQ(WaitForObject(event, 0), kWaitObject0) << "the request's event is set";

  Call(kFileRead, {file, buffer, 32, 0, 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(LastError(), kErrorInvalidParameter) << "an overlapped file needs a request";
  Call(kFileRead, {file, 0x30000000u, 32, 0, request});
  EXPECT_EQ(LastError(), kErrorNoAccess) << "a buffer outside memory";
  Call(kFileRead, {0x1234, buffer, 32, 0, request});
  EXPECT_EQ(LastError(), kErrorInvalidHandle);
  // The writer is willing to share both ways, but the reader opened above is still open and allows
  // other readers only.
  const uint32_t writer = Create("game:\\a.bin", kGenericWrite, kShareRead | kShareWrite, kOpenExisting);
  EXPECT_EQ(writer, kInvalidHandleValue) << "the reader shares no writing";
}

TEST_F(FilesTest, FindRecordsAndTheirHandles) {
  WriteFile("dir/f.bin", std::string(300, 'f'));
  const uint32_t record = Alloc(find_data::kSize);
  // An exact name is looked up here, with no wildcard.
  Call(kFileFindFirst, {Text("game:\\dir\\f.bin"), record});
  const uint32_t handle = uint32_t(Result());
  ASSERT_NE(handle, kInvalidHandleValue);
  EXPECT_EQ(rex::Load32(base(), record + find_data::kAttributes), kAttributeNormal);
  EXPECT_EQ(rex::Load32(base(), record + find_data::kSizeLow), 300u);
  EXPECT_EQ(rex::LoadString(base(), record + find_data::kFileName), "f.bin");
  // Find handles are closed through the same call as file handles.
  Call(kCloseObjectHandle, {handle});
  EXPECT_EQ(Result(), 1u);
  Call(kFileFindFirst, {Text("game:\\dir"), record});
  EXPECT_NE(uint32_t(Result()), kInvalidHandleValue);
  EXPECT_EQ(rex::Load32(base(), record + find_data::kAttributes), kAttributeDirectory);
  // The folder exists and only the name in it is missing, so the error is about the file and not
  // the path.
  Call(kFileFindFirst, {Text("game:\\dir\\none"), record});
  EXPECT_EQ(uint32_t(Result()), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
}

TEST_F(FilesTest, EachThreadHasItsOwnLastError) {
  EXPECT_EQ(Create("game:\\missing", kGenericRead), kInvalidHandleValue);
  // The starting value is not 0, so the check below also proves that the thread stored a result.
  uint32_t other = 0xFFFF;
  std::thread([&] {
    // The thread works on its own copy of the context, so its call cannot overwrite the registers
    // of the test's.
    PPCContext c = ctx;
    rex::CallGuest(c, base(), kThreadLastError);
    other = uint32_t(c.r3);
  }).join();
  EXPECT_EQ(other, 0u);
  // The other thread's query neither saw nor cleared this thread's error.
  EXPECT_EQ(LastError(), kErrorFileNotFound);
}

TEST_F(FilesTest, TheWorkerStartsOnlyFromItsConfiguration) {
  const uint32_t config = Alloc(worker_config::kSize);
  // The record states its own size, and a size other than the expected one refuses the start
  // without launching a worker.
  rex::Store32(base(), config + worker_config::kRecordSize, 32);
  Call(kPlatformWorkerStart, {config});
  EXPECT_EQ(Result(), 0u);
  EXPECT_FALSE(WorkerRunning());
  rex::Store32(base(), config + worker_config::kRecordSize, worker_config::kSize);
  Call(kPlatformWorkerStart, {config});
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(WorkerRunning());
  // The worker is stopped inside the test so that it does not run on into later ones.
  Call(kPlatformWorkerStop);
  EXPECT_FALSE(WorkerRunning());
  Call(kFileCacheSetSize, {10000});
  EXPECT_EQ(CacheElementCount(), 3u);
}

// The user data device: the only one on which files are made, written through and moved.
class UserFilesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // The user folder lies inside the game folder, so the base fixture's cleanup removes it as
    // well. It also means that usr:\.. would lead to the game's files, which gives the tests of
    // escaping paths something real to reach.
    user_ = root_ / "user";
    std::filesystem::create_directories(user_);
    SetUserDataRoot(user_);
  }
  // Reads through the host, past the guest calls under test. A missing file gives an empty string
  // just as an empty file does, so existence needs its own check.
  std::string Content(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path user_;
};

TEST_F(UserFilesTest, FilesAreMadeWrittenAndCutOnlyOnTheUserDevice) {
  WriteFile("a.bin", "abc");
  // The file exists and would not need creating, yet an open for writing on the game device is
  // refused.
  EXPECT_EQ(Create("game:\\a.bin", kGenericWrite, kShareRead, kOpenAlways), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  // The name climbs from the user folder to the very a.bin written above. It must fail as a path,
  // before any question of access.
  EXPECT_EQ(Create("usr:\\..\\a.bin", kGenericWrite, kShareRead, kOpenAlways), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorPathNotFound);

  Call(kFileCreateWriteThrough, {Text("usr:\\new.bin"), kGenericWrite, 3, 0, kOpenAlways, kFlagOverlapped, 0});
  const uint32_t file = uint32_t(Result());
  ASSERT_NE(file, kInvalidHandleValue);
  const uint32_t request = Alloc(overlapped::kSize), buffer = Alloc(16), count = Alloc(4), high = Alloc(4);
  // The whole request is zeroed first, so the high half of the offset is 0 when only the low half
  // is set below.
  rex::FillGuest(base(), request, 0, overlapped::kSize);
  rex::Store32(base(), request + overlapped::kOffsetLow, 4);
  LayString(buffer, "written");
  Call(kFileWrite, {file, buffer, 7, 0, 0});
  EXPECT_EQ(Result(), 0u) << "an overlapped file writes at a request's offset";
  EXPECT_EQ(LastError(), kErrorInvalidParameter);
  // Writing 7 bytes at offset 4 of an empty file leaves a gap of four zero bytes and a size of 11.
  Call(kFileWrite, {file, buffer, 7, 0, request});
  EXPECT_EQ(Result(), 1u);
  Call(kOverlappedGetResult, {file, request, count, 1});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load32(base(), count), 7u);
  // The length is passed explicitly because the expected content begins with zero bytes, at which
  // a plain C string would end.
  EXPECT_EQ(Content(user_ / "new.bin"), std::string("\0\0\0\0written", 11));

  // A value that cannot be right is stored first, to show that the call writes the high half even
  // when it is 0.
  rex::Store32(base(), high, 0xDEAD);
  Call(kFileGetSize, {file, high});
  EXPECT_EQ(Result(), 11u);
  EXPECT_EQ(rex::Load32(base(), high), 0u);
  // The high word is both input and output. Holding -1, it joins the low word to make -5 as a
  // 64-bit number, and 11 - 5 gives position 6.
  rex::Store32(base(), high, uint32_t(-1));
  Call(kFileSetPointer, {file, uint32_t(-5), high, kSeekEnd});  // distance -5 as 64 bits
  EXPECT_EQ(Result(), 6u);
  // The returned low half could by chance equal the failure value, so a last error of 0 is what
  // marks success.
  EXPECT_EQ(LastError(), 0u);
  // Cuts the file at the pointer, 6, leaving the gap and the first two letters.
  Call(kFileSetEnd, {file});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Content(user_ / "new.bin"), std::string("\0\0\0\0wr", 6));
  // Without a high word the 32-bit distance has its sign extended. From the new end at 6, going
  // back 7 would land at -1.
  Call(kFileSetPointer, {file, uint32_t(-7), 0, kSeekEnd});  // a 32-bit distance is signed too
  EXPECT_EQ(Result(), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorNegativeSeek);

  const uint32_t time = Alloc(8);
  // File times count 100-nanosecond ticks from 1601. The 11644473600 seconds lead from there to
  // 1970, and ten million ticks make a second.
  const uint64_t ticks = (uint64_t(1000000000) + 11644473600ull) * 10000000ull;  // 2001-09-09
  rex::Store32(base(), time, uint32_t(ticks));
  rex::Store32(base(), time + 4, uint32_t(ticks >> 32));
  // Only the last of the three times, that of the last write, is given; the other two are null.
  Call(kFileSetTimes, {file, 0, 0, time});
  EXPECT_EQ(Result(), 1u);
  Call(kFileFlush, {file});
  EXPECT_EQ(Result(), 1u);
  // The handle is closed before the host looks at the time, so the close must not disturb the time
  // that was set.
  Call(kCloseObjectHandle, {file});
  struct stat st {};
  ASSERT_EQ(::stat((user_ / "new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  // A reader cannot write or cut.
  const uint32_t reader = Create("game:\\a.bin", kGenericRead);
  Call(kFileWrite, {reader, buffer, 1, 0, 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(LastError(), kErrorAccessDenied);
  Call(kFileSetEnd, {reader});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(UserFilesTest, CreateDispositionsDeletesAndDirectoriesOnTheUserDeviceOnly) {
  std::ofstream(user_ / "old.bin") << "old content";
  // The rows run in order and share files. old.bin has to survive two refused opens before
  // kCreateAlways empties it, and the new.bin made here is deleted by the second table.
  const struct {
    const char* path;
    uint32_t access, disposition, error;  // error 0: the open succeeds
    const char* content;                  // afterwards, or 0 when the file must not exist
  } opens[] = {
      {"usr:\\old.bin", kGenericWrite, kCreateNew, kErrorFileExists, "old content"},
      {"usr:\\new.bin", kGenericWrite, kCreateNew, 0, ""},
      {"usr:\\old.bin", kGenericRead, kCreateAlways, kErrorInvalidParameter, "old content"},
      {"usr:\\old.bin", kGenericWrite, kCreateAlways, 0, ""},
      {"game:\\made.bin", kGenericWrite, kCreateAlways, kErrorAccessDenied, nullptr},
      {"game:\\made.bin", kGenericWrite, kCreateNew, kErrorAccessDenied, nullptr},
      {"usr:\\x.bin", kGenericWrite, 0, kErrorInvalidParameter, nullptr},
      {"usr:\\x.bin", kGenericWrite, 6, kErrorInvalidParameter, nullptr},
  };
  for (const auto& o : opens) {
    SCOPED_TRACE(std::string(o.path) + " " + std::to_string(o.disposition));
    const uint32_t file = Create(o.path, o.access, 3, o.disposition);
    if (o.error == 0) {
      ASSERT_NE(file, kInvalidHandleValue);
      // Closed at once, so that a later row on the same file is judged by its disposition and not
      // by sharing.
      Call(kCloseObjectHandle, {file});
    } else {
      EXPECT_EQ(file, kInvalidHandleValue);
      EXPECT_EQ(LastError(), o.error);
    }
    const std::string name = std::string(o.path).substr(std::string(o.path).find('\\') + 1);
    // rfind with position 0 tests only whether the path begins with usr, which chooses the host
    // folder to look in.
    const auto host = (std::string(o.path).rfind("usr", 0) == 0 ? user_ : root_) / name;
    if (o.content) {
      EXPECT_EQ(Content(host), o.content);
    } else {
      EXPECT_FALSE(std::filesystem::exists(host));
    }
  }

  WriteFile("keep.bin", "k");
  // Order matters here too: the first row makes the folder that the second finds already there and
  // that a later row tries to delete as a file.
  const struct {
    uint32_t call;
    const char* path;
    uint32_t result, error;
  } calls[] = {
      {kDirectoryCreate, "usr:\\a", 1, 0},           {kDirectoryCreate, "usr:\\a", 0, kErrorAlreadyExists},
      {kDirectoryCreate, "usr:\\b\\c", 0, kErrorPathNotFound}, {kDirectoryCreate, "game:\\a", 0, kErrorAccessDenied},
      {kDirectoryCreate, "usr:\\..\\a", 0, kErrorPathNotFound}, {kFileDelete, "usr:\\a", 0, kErrorAccessDenied},
      {kFileDelete, "game:\\keep.bin", 0, kErrorAccessDenied}, {kFileDelete, "usr:\\gone.bin", 0, kErrorFileNotFound},
      {kFileDelete, "usr:\\new.bin", 1, 0},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.path);
    Call(c.call, {Text(c.path), 0});
    EXPECT_EQ(Result(), c.result);
    // The error is looked at only after failures; a success is not required to reset it.
    if (c.error != 0) {
      EXPECT_EQ(LastError(), c.error);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(user_ / "a"));
  EXPECT_FALSE(std::filesystem::exists(user_ / "new.bin"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "keep.bin"));
}

TEST_F(UserFilesTest, AttributesAndMovesStayInsideTheDataFolders) {
  WriteFile("a.bin", "abc");
  std::ofstream(user_ / "u.bin") << "u";
  Call(kFileGetAttributes, {Text("game:\\dir")});
  EXPECT_EQ(Result(), kAttributeDirectory);
  Call(kFileGetAttributes, {Text("usr:\\u.bin")});
  EXPECT_EQ(Result(), kAttributeNormal);
  Call(kFileGetAttributes, {Text("game:\\missing")});
  // Failure is reported with the same value as an invalid handle, so it cannot be taken for an
  // attribute.
  EXPECT_EQ(Result(), kInvalidHandleValue);
  EXPECT_EQ(LastError(), kErrorFileNotFound);

  // Refused are moves between the devices in either direction, a target outside the user folder,
  // and a target that already exists, here the file itself.
  struct Move {
    const char* from;
    const char* to;
    uint32_t error;
  } refused[] = {
      {"game:\\a.bin", "usr:\\a.bin", kErrorAccessDenied},
      {"usr:\\u.bin", "game:\\u.bin", kErrorAccessDenied},
      {"usr:\\u.bin", "usr:\\..\\u.bin", kErrorPathNotFound},
      {"usr:\\u.bin", "usr:\\u.bin", kErrorAlreadyExists},
  };
  for (const Move& m : refused) {
    SCOPED_TRACE(m.to);
    Call(kFileMove, {Text(m.from), Text(m.to)});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(LastError(), m.error);
  }
  // This succeeds only if the refused moves left u.bin in place.
  Call(kFileMove, {Text("usr:\\u.bin"), Text("usr:\\v.bin")});
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(std::filesystem::exists(user_ / "v.bin"));
  EXPECT_FALSE(std::filesystem::exists(user_ / "u.bin"));
  Call(kFlushCacheStorage);
  EXPECT_EQ(Result(), 1u);
}

TEST_F(UserFilesTest, TheProcessHeapZeroFillsOnAskingAndFreesOnlyItsOwnBlocks) {
  Call(kProcessHeapGet);
  const uint32_t heap = uint32_t(Result());
  ASSERT_NE(heap, 0u);
  Call(kProcessHeapAllocate, {heap, 0, 64});
  const uint32_t dirty = uint32_t(Result());
  // Fills the block with a nonzero pattern before freeing it, so that leftovers would show up in
  // the next allocation.
  rex::FillGuest(base(), dirty, 0xEE, 64);
  Call(kProcessHeapFree, {heap, 0, dirty});
  EXPECT_EQ(Result(), 1u);
  Call(kProcessHeapAllocate, {heap, 8, 64});  // reuses the block, zero-filled
  const uint32_t block = uint32_t(Result());
  // The zero check that follows proves something only if this is the very block dirtied before.
  EXPECT_EQ(block, dirty);
  EXPECT_EQ(Bytes(block, 64), std::string(64, '\0'));
  EXPECT_EQ(block % 8, 0u);
  // An address inside a block is not one the heap handed out, so freeing it fails and the block
  // stays allocated.
  Call(kProcessHeapFree, {heap, 0, block + 16});
  EXPECT_EQ(Result(), 0u);
  // Only the handle the heap getter returned is accepted.
  Call(kProcessHeapAllocate, {heap + 1, 0, 64});
  EXPECT_EQ(Result(), 0u);
  // The refused calls in between did no harm: the block can still be freed by its real address.
  Call(kProcessHeapFree, {heap, 0, block});
  EXPECT_EQ(Result(), 1u);
}

}  // namespace
