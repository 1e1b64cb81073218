/*
 * Issues file writes through guest calls, kicks the servers until each request settles, and
 * compares the reported state, byte count and completion calls with what should have happened. The
 * fixture builds the request and transfer records in guest memory and logs the state seen at each
 * completion. Two tests write real files; another swaps in a fake device whose results are queued
 * beforehand, so failures and short writes come at a chosen moment. Nothing moves between kicks,
 * which lets a test look at a request while it is still running.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"

namespace game::audio_b_files {
namespace {

// Write requests on the file system's kicked servers, to files of the temporary user data folder
// (or to a scripted device of the test's own).
class FileRequestTest : public testing::FilesTest {
 protected:
  // Guest addresses for the fake functions, one word apart: 0xA0, 0xA4, 0xA8, 0xAC and 0xB0 past
  // the hook area's start. They must stay distinct, as each gets its own behaviour.
  static constexpr uint32_t kDone = addr::kTestHooks + 0xA0, kResolve = kDone + 4, kWrite = kDone + 8,
                            kCount = kDone + 12, kOpen = kDone + 16;

  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_EQ(StartFs(kKickedConfig), 0);
    // The state is read from the record during the call, so the log also proves that the final
    // state is stored before the completion runs.
    FakeAt(kDone).Does([this](PPCContext& c, uint8_t* b) {
      completions_.push_back(int32_t(rex::Load32(b, uint32_t(c.r4) + file_request::kState)));
    });
    ClearSeen();
  }
  // The limit caps a single write, not the whole transfer: 10000 bytes under the default 0x1000 go
  // out as 4096, 4096 and 1808.
  uint32_t Request(const std::string& name, uint8_t close = 1, int64_t limit = 0x1000) {
    const uint32_t r = Alloc(file_request::kRecordSize), t = Alloc(file_transfer::kRecordSize);
    rex::Store32(base(), r + file_request::kTransfer, t);
    rex::Store32(base(), r + file_request::kName, Text(name));
    rex::Store32(base(), r + file_request::kCompletion, kDone);
    rex::Store8(base(), r + file_request::kClose, close);
    rex::Store64(base(), t + file_transfer::kWriteLimit, uint64_t(limit));
    return r;
  }
  // Offset, size and capacity are signed so that a test can pass negative values; the result is
  // cut back to a signed word for comparison with -1 or -4.
  int32_t Issue(uint32_t r, int64_t offset, int64_t size, uint32_t buffer, int64_t capacity) {
    return int32_t(CallR(addr::kSndBFileRequestStart, {r, uint64_t(offset), uint64_t(size), buffer, uint64_t(capacity)}));
  }
  int32_t State(uint32_t r) {
    const uint32_t out = Alloc(4);
    Call(addr::kSndBFileRequestGetStatus, {r, out});
    return int32_t(Word(out));
  }
  int32_t Run(uint32_t r) {
    // The bound turns a request that never settles into a failed expectation instead of a hang.
    for (int i = 0; i < 1000 && State(r) == file_request::kRunning; ++i) Call(addr::kSndBFsKickAllServers);
    return State(r);
  }
  int64_t Count(uint32_t r) {
    const uint32_t out = Alloc(8);
    Call(addr::kSndBFileRequestGetCount, {r, out});
    return int64_t(rex::Load64(base(), out));
  }
  uint32_t Buffer(const std::string& bytes) {
    // The extra byte keeps the allocation above zero for an empty string.
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), at + uint32_t(i), uint8_t(bytes[i]));
    return at;
  }
  // Names resolve to a device of the test: open gives a handle, writes answer `write_results_` and
  // report `counts_` in turn (what was asked once they run out).
  void UseScriptedDevice() {
    const uint32_t table = Alloc(4 * device::kPlainSlots);
    rex::Store32(base(), table + 4 * device::kOpen, kOpen);
    rex::Store32(base(), table + 4 * device::kWrite, kWrite);
    rex::Store32(base(), table + 4 * device::kWriteCount, kCount);
    FakeAt(kOpen).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r6), 0x4321);
      c.r3 = 0;
    });
    FakeAt(kWrite).Does([this](PPCContext& c, uint8_t*) {
      // Remembered for the count function, which reports a full write unless a count is queued.
      asked_ = int64_t(c.r5);
      writes_.push_back(asked_);
      c.r3 = 0;
      if (!write_results_.empty()) {
        c.r3 = uint64_t(int64_t(write_results_.front()));
        write_results_.erase(write_results_.begin());
      }
    });
    FakeAt(kCount).Does([this](PPCContext& c, uint8_t* b) {
      int64_t n = asked_;
      if (!counts_.empty()) {
        n = counts_.front();
        counts_.erase(counts_.begin());
      }
      rex::Store64(b, uint32_t(c.r4), uint64_t(n));
    });
    // The table address is captured by value because the fake is called after this function has
    // returned.
    FakeAt(kResolve).Does([table](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 1);
      rex::Store32(b, uint32_t(c.r5), table);
      c.r3 = 0;
    });
    rex::Store32(base(), addr::kSndBDeviceResolveHook, kResolve);
  }

  // States in the order the completions came; a test clears the list to look at a later stretch
  // alone.
  std::vector<int32_t> completions_;
  std::vector<int32_t> write_results_;
  // Queued counts are used up from the front, while writes_ grows with the size asked in each
  // write.
  std::vector<int64_t> counts_, writes_;
  int64_t asked_ = 0;
};

TEST_F(FileRequestTest, AWrittenBufferEqualsTheFile) {
  const std::string data = Bytes(10000, 21);
  const uint32_t r = Request("usr:\\out\\w.bin");
  Call(addr::kSndBFileRequestSetFlush, {r, 1});
  ASSERT_EQ(Issue(r, 0, 10000, Buffer(data), 10000), 0);
  // Issuing starts the request but finishes nothing; the kicks in Run do the work.
  EXPECT_EQ(State(r), file_request::kRunning);
  EXPECT_EQ(Run(r), file_request::kComplete);
  EXPECT_EQ(Count(r), 10000);
  EXPECT_EQ(completions_, std::vector<int32_t>{file_request::kComplete});
  const uint32_t file = Alloc(4);
  Call(addr::kSndBFileRequestGetFile, {r, file});
  EXPECT_EQ(Word(file), 0u) << "closed";
  HostWrite(root_ / "expected.bin", data);
  // Comparing with cmp checks the bytes from outside the process; it exits with 0 only when both
  // files are equal.
  EXPECT_EQ(std::system(("cmp -s " + (root_ / "user/out/w.bin").string() + " " + (root_ / "expected.bin").string()).c_str()), 0);
}

TEST_F(FileRequestTest, SizeZeroCreatesTheFileAndALaterIssueReusesTheHandle) {
  const uint32_t r = Request("usr:\\z.bin", 0);
  // A null buffer with capacity 0 is accepted when there is nothing to write.
  ASSERT_EQ(Issue(r, 0, 0, 0, 0), 0);
  EXPECT_EQ(Run(r), file_request::kComplete);
  EXPECT_EQ(Count(r), 0);
  EXPECT_TRUE(std::filesystem::exists(root_ / "user/z.bin"));
  EXPECT_EQ(std::filesystem::file_size(root_ / "user/z.bin"), 0u);
  const uint32_t file = Alloc(4);
  Call(addr::kSndBFileRequestGetFile, {r, file});
  const uint32_t handle = Word(file);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Word(r + file_request::kFile), handle);
  Call(addr::kSndBFileRequestSetCloseAfter, {r, 1});
  // Starts past the end of the empty file, so three zero bytes come before the text and the file
  // ends up 8 bytes long.
  ASSERT_EQ(Issue(r, 3, 5, Buffer("hello"), 5), 0);
  EXPECT_EQ(Run(r), file_request::kComplete);
  // The length is given explicitly because the literal begins with a zero byte, which would
  // otherwise end the string at once.
  EXPECT_EQ(HostRead(root_ / "user/z.bin"), std::string("\0\0\0hello", 8));
  EXPECT_EQ(Word(Word(addr::kHandlePool) + fixed_pool::kInUse), 0u) << "the reused handle was closed";
}

TEST_F(FileRequestTest, StopsAndRefusals) {
  const uint32_t r = Request("usr:\\s.bin");
  const uint32_t buffer = Buffer("0123456789");
  ASSERT_EQ(Issue(r, 0, 10, buffer, 10), 0);
  EXPECT_EQ(Issue(r, 0, 10, buffer, 10), -1) << "already running";
  EXPECT_TRUE(completions_.empty()) << "no completion for a refused running request";
  EXPECT_EQ(CallR(addr::kSndBFileRequestStop, {r}), 0u);
  // Reads the record directly: the stop call has returned, yet the state changes in the next kick,
  // which is also when the completion is called.
  EXPECT_EQ(Word(r + file_request::kState), uint32_t(file_request::kRunning)) << "the stop takes effect at the next step";
  Call(addr::kSndBFsKickAllServers);
  EXPECT_EQ(State(r), file_request::kIdle);
  EXPECT_EQ(completions_, std::vector<int32_t>{file_request::kIdle});
  EXPECT_EQ(Count(r), 0);

  ASSERT_EQ(Issue(r, 0, 10, buffer, 10), 0);
  EXPECT_EQ(Run(r), file_request::kComplete);
  // With nothing in progress the stop acts at once, without a kick.
  EXPECT_EQ(CallR(addr::kSndBFileRequestStop, {r}), 0u);
  EXPECT_EQ(State(r), file_request::kIdle) << "a complete request is reset";

  completions_.clear();
  // Refused for its arguments, the request stays idle but still gets a completion call, unlike the
  // refusal while running.
  EXPECT_EQ(Issue(r, 0, 20, buffer, 10), -1) << "capacity below size";
  EXPECT_EQ(State(r), file_request::kIdle);
  EXPECT_EQ(Issue(r, -1, 1, buffer, 1), -1);
  // The resolver now fails, so this refusal leaves the request failed rather than idle.
  FakeAt(kResolve).Returns(uint64_t(int64_t(-1)));
  rex::Store32(base(), addr::kSndBDeviceResolveHook, kResolve);
  EXPECT_EQ(Issue(r, 0, 10, buffer, 10), -1) << "no server index";
  EXPECT_EQ(State(r), file_request::kFailed);
  EXPECT_EQ(completions_, (std::vector<int32_t>{file_request::kIdle, file_request::kIdle, file_request::kFailed}));

  const uint32_t out = Alloc(4);
  // A null request has its own result, and the status word is still written, as failed.
  EXPECT_EQ(int32_t(CallR(addr::kSndBFileRequestGetStatus, {0, out})), -2);
  EXPECT_EQ(int32_t(Word(out)), file_request::kFailed);
  // While this field is set, both start and stop answer -4.
  rex::Store32(base(), r + file_request::kCallerBusy, 1);
  EXPECT_EQ(Issue(r, 0, 10, buffer, 10), -4);
  EXPECT_EQ(int32_t(CallR(addr::kSndBFileRequestStop, {r})), -4);
}

// One refused write does not fail the record's later transfers; a write that moves nothing before
// the end finishes the transfer with what was written instead of writing again for ever.
TEST_F(FileRequestTest, FailedAndEmptyWrites) {
  UseScriptedDevice();
  const uint32_t r = Request("scripted", 1, 0x10);
  const uint32_t buffer = Buffer(std::string(0x40, 'x'));
  // One queued failure hits the first write; the queue is then empty, so the second issue of the
  // same record succeeds in writes of 0x10 until 0x40 are done.
  write_results_ = {-1};
  ASSERT_EQ(Issue(r, 0, 0x40, buffer, 0x40), 0);
  EXPECT_EQ(Run(r), file_request::kFailed);
  ASSERT_EQ(Issue(r, 0, 0x40, buffer, 0x40), 0);
  EXPECT_EQ(Run(r), file_request::kComplete);
  EXPECT_EQ(Count(r), 0x40);

  writes_.clear();
  // The first write moves 0x10 bytes and the second none, so the transfer completes after two
  // writes with a count of 0x10 out of 0x40.
  counts_ = {0x10, 0};
  ASSERT_EQ(Issue(r, 0, 0x40, buffer, 0x40), 0);
  EXPECT_EQ(Run(r), file_request::kComplete);
  EXPECT_EQ(writes_, (std::vector<int64_t>{0x10, 0x10}));
  EXPECT_EQ(Count(r), 0x10);
}

}  // namespace
}  // namespace game::audio_b_files
