// The copy server's requests on the file system's kicked servers: a real loader reads a file of the
// game data folder into the request's ring and a real file request writes it to the user data
// folder; stopping, failures and sizes that do not fit the ring evenly.
#include <string>

#include "game/audio_b_files/testing/files_test.h"

namespace game::audio_b_files {
namespace {

class CopyRequestTest : public testing::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Config config = kKickedConfig;
    config[fs_config::kCopyCount / 4] = 2;
    ASSERT_EQ(StartFs(config), 0);
    control_ = Word(addr::kCopyServerControl);
    ASSERT_NE(control_, 0u);
    ClearSeen();
  }
  // A request as its owner would make one: a block of the server's pool, a loader prepared on the
  // source with the close option clear (its first load only opens), a file request on the
  // destination that keeps its file open between writes, and the ring.
  uint32_t Copy(const std::string& source, const std::string& destination, uint32_t ring_size, int64_t write_limit) {
    const uint32_t q = uint32_t(CallR(addr::kSndBFixedPoolAlloc, {Word(control_ + copy_server::kPool), Alloc(4)}));
    EXPECT_NE(q, 0u);
    const uint32_t loader = NewLoader();
    Call(addr::kSndBLoaderSetCloseOption, {loader, 0});
    EXPECT_EQ(CallR(addr::kSndBLoaderPrepare, {loader, 0, Text(source), uint64_t(-1), 0}), 0u);
    const uint32_t request = Alloc(file_request::kRecordSize), transfer = Alloc(file_transfer::kRecordSize);
    rex::Store32(base(), request + file_request::kTransfer, transfer);
    rex::Store32(base(), request + file_request::kName, Text(destination));
    rex::Store64(base(), transfer + file_transfer::kWriteLimit, uint64_t(write_limit));
    rex::Store32(base(), q + copy_request::kLoader, loader);
    rex::Store32(base(), q + copy_request::kFileRequest, request);
    rex::Store32(base(), q + copy_request::kRing, Alloc(ring_size));
    rex::Store64(base(), q + copy_request::kRingSize, ring_size);
    rex::Store32(base(), q + copy_request::kState, uint32_t(copy_request::kRunning));
    return q;
  }
  // Server passes and kicks until the request leaves the running state (or `rounds` pass).
  int32_t Run(uint32_t q, int rounds = 2000) {
    for (int i = 0; i < rounds && State(q) == copy_request::kRunning; ++i) {
      Call(addr::kSndBCopyServerWork, {control_});
      Call(addr::kSndBFsKickAllServers);
    }
    return State(q);
  }
  int32_t State(uint32_t q) { return int32_t(Word(q + copy_request::kState)); }
  int32_t Stage(uint32_t q, uint32_t side) { return int32_t(Word(q + side)); }
  int64_t Long(uint32_t at) { return int64_t(rex::Load64(base(), at)); }
  uint32_t HandlesInUse() { return Word(Word(addr::kHandlePool) + fixed_pool::kInUse); }

  uint32_t control_ = 0;
};

TEST_F(CopyRequestTest, AFileIsCopiedThroughTheRing) {
  // Ring halves of 0x400 bytes, writes of at most 0x300; an odd ring size makes the halves uneven,
  // so a transfer would run past the ring's end if nothing bounded it.
  const struct {
    size_t bytes;
    uint32_t ring;
    int64_t limit;
  } cases[] = {{10000, 0x800, 0x300}, {0x2000, 0x800, 0x1000}, {7777, 0x801, 0x100}, {1, 0x40, 0x40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, ring " + std::to_string(c.ring));
    const std::string data = Bytes(c.bytes, uint32_t(c.bytes));
    HostWrite(root_ / "game/source.bin", data);
    std::filesystem::remove(root_ / "user/copy.bin");
    const uint32_t q = Copy("game:\\source.bin", "usr:\\copy.bin", c.ring, c.limit);
    EXPECT_EQ(Run(q), copy_request::kComplete);
    EXPECT_EQ(HostRead(root_ / "user/copy.bin"), data);
    EXPECT_EQ(Long(q + copy_request::kTotal), int64_t(c.bytes));
    EXPECT_EQ(Long(q + copy_request::kBytesRead), int64_t(c.bytes));
    EXPECT_EQ(Long(q + copy_request::kBytesWritten), int64_t(c.bytes));
    EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageClosed);
    EXPECT_EQ(Stage(q, copy_request::kWriteStage), copy_request::kStageClosed);
    EXPECT_EQ(rex::LoadF32(base(), q + copy_request::kProgress), 1.0f);
    EXPECT_EQ(HandlesInUse(), 0u) << "both files closed";
    Call(addr::kSndBLoaderDestroy, {Word(q + copy_request::kLoader)});
    Call(addr::kSndBFixedPoolFree, {Word(control_ + copy_server::kPool), q});
  }
  EXPECT_TRUE(SeenNotices().empty());
}

TEST_F(CopyRequestTest, AnEmptySourceGivesAnEmptyCopy) {
  HostWrite(root_ / "game/empty.bin", "");
  const uint32_t q = Copy("game:\\empty.bin", "usr:\\empty.bin", 0x100, 0x100);
  EXPECT_EQ(Run(q, 100), copy_request::kComplete);
  EXPECT_TRUE(std::filesystem::exists(root_ / "user/empty.bin"));
  EXPECT_EQ(std::filesystem::file_size(root_ / "user/empty.bin"), 0u);
  EXPECT_EQ(HandlesInUse(), 0u);
}

// A source that cannot be opened fails the read side; asked to stop, the request winds both sides
// down, closes the destination it had opened, and ends complete.
TEST_F(CopyRequestTest, AFailedSideStopsTheRequestUntilItIsWoundDown) {
  const uint32_t q = Copy("game:\\missing.bin", "usr:\\never.bin", 0x100, 0x100);
  EXPECT_EQ(Run(q), copy_request::kFailed);
  EXPECT_EQ(Word(q + copy_request::kFailedSide), copy_request::kSideRead);
  EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageFailed);
  Call(addr::kSndBCopyServerWork, {control_});
  EXPECT_EQ(State(q), copy_request::kFailed) << "a failed request waits for its owner";
  rex::Store32(base(), q + copy_request::kStop, 1);
  for (int i = 0; i < 100 && State(q) == copy_request::kFailed; ++i) {
    Call(addr::kSndBCopyServerWork, {control_});
    Call(addr::kSndBFsKickAllServers);
  }
  EXPECT_EQ(State(q), copy_request::kComplete);
  EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageOpen);
  EXPECT_EQ(Stage(q, copy_request::kWriteStage), copy_request::kStageOpen);
  EXPECT_EQ(HandlesInUse(), 0u) << "the destination opened before the failure is closed";
}

TEST_F(CopyRequestTest, AStopInTheMiddleClosesBothFiles) {
  HostWrite(root_ / "game/long.bin", Bytes(0x10000, 5));
  const uint32_t q = Copy("game:\\long.bin", "usr:\\part.bin", 0x400, 0x100);
  for (int i = 0; i < 2000 && Long(q + copy_request::kBytesWritten) < 0x1000; ++i) {
    Call(addr::kSndBCopyServerWork, {control_});
    Call(addr::kSndBFsKickAllServers);
  }
  ASSERT_GE(Long(q + copy_request::kBytesWritten), 0x1000);
  ASSERT_EQ(State(q), copy_request::kRunning);
  rex::Store32(base(), q + copy_request::kStop, 1);
  EXPECT_EQ(Run(q), copy_request::kComplete);
  EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageOpen);
  EXPECT_EQ(Stage(q, copy_request::kWriteStage), copy_request::kStageOpen);
  EXPECT_LT(Long(q + copy_request::kBytesWritten), 0x10000);
  EXPECT_EQ(HandlesInUse(), 0u);
  const std::string part = HostRead(root_ / "user/part.bin");
  EXPECT_EQ(part, Bytes(0x10000, 5).substr(0, part.size())) << "what was written is the source's start";
}

TEST_F(CopyRequestTest, ThePassMovesOnlyRunningRequests) {
  EXPECT_EQ(CallR(addr::kSndBCopyServerWork, {control_}), 0u) << "no request handed out";
  HostWrite(root_ / "game/s.bin", "abc");
  const uint32_t q = Copy("game:\\s.bin", "usr:\\t.bin", 0x40, 0x40);
  for (int32_t state : {copy_request::kIdle, copy_request::kComplete}) {
    rex::Store32(base(), q + copy_request::kState, uint32_t(state));
    EXPECT_EQ(CallR(addr::kSndBCopyRequestStep, {q}), 0u);
    EXPECT_EQ(CallR(addr::kSndBCopyServerWork, {control_}), 0u);
    EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageOpen);
  }
  rex::Store32(base(), q + copy_request::kState, uint32_t(copy_request::kRunning));
  EXPECT_EQ(CallR(addr::kSndBCopyServerWork, {control_}), 1u) << "both sides start opening";
  EXPECT_EQ(Stage(q, copy_request::kReadStage), copy_request::kStageOpening);
  EXPECT_EQ(Stage(q, copy_request::kWriteStage), copy_request::kStageOpening);
  EXPECT_EQ(CallR(addr::kSndBCopyServerWork, {control_}), 0u) << "nothing moves until the servers run";
  EXPECT_EQ(Run(q), copy_request::kComplete);
  EXPECT_EQ(HostRead(root_ / "user/t.bin"), "abc");
}

}  // namespace
}  // namespace game::audio_b_files
