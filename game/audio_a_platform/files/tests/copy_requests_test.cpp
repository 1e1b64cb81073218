// File copy requests over the user data folder through the real workers: copies arrive identical
// (checked with cmp) after trim, close and rename; equal names skip the rename; a rename that fails
// leaves the request failed; sizes are 64-bit.
#include "file_layer_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

// Builds copy requests directly in guest memory, links them at the head of the module's list and
// drives them with the same passes the layer uses. The source and temporary files are opened
// through the platform layer, so its workers do the file work while the test thread advances the
// request's state. Results are read back from the request's fields, the files on disk and the
// captured error texts. One test replaces the platform calls with fakes and services its request
// directly, to reach a size no test file could sensibly have.
class CopyRequestsTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    Run(addr::kSndACopyModuleStart);
  }
  // The copy module stops while the layer below still runs, because releasing listed requests
  // needs the layer's files.
  void TearDown() override {
    Run(addr::kSndACopyModuleStop);
    FileLayerTest::TearDown();
  }
  // A request as its owner makes it: both files opened, two buffers, the names, state 1, listed.
  uint32_t Request(const std::string& source, const std::string& temp, const std::string& final_name) {
    const uint32_t request = Alloc(copy_request::kBytes);
    // Zeroing gives the fields not set below, such as the hold and the queued rename, a known
    // start.
    rex::FillGuest(base(), request, 0, copy_request::kBytes);
    LayString(request + copy_request::kTempName, temp);
    LayString(request + copy_request::kFinalName, final_name);
    rex::Store32(base(), request + copy_request::kSource, OpenRead(source));
    rex::Store32(base(), request + copy_request::kDest, OpenWrite(temp));
    rex::Store32(base(), request + copy_request::kBuffers, Alloc(copy_request::kChunkSectors * kSectorBytes));
    rex::Store32(base(), request + copy_request::kBuffers + 4, Alloc(copy_request::kChunkSectors * kSectorBytes));
    rex::Store32(base(), request + copy_request::kState, uint32_t(copy_state::kStart));
    // The old head becomes this request's successor, so the newest request stands first in the
    // list.
    rex::Store32(base(), request + copy_request::kNext, rex::Load32(base(), addr::kCopyHead));
    rex::Store32(base(), addr::kCopyHead, request);
    return request;
  }
  int32_t State(uint32_t request) { return int32_t(rex::Load32(base(), request + copy_request::kState)); }
  // Service passes until the request has finished or failed.
  void RunToEnd(uint32_t request) {
    // Finished and failed are both at or above kFinished, so either ends the loop. The pass limit
    // turns a stuck request into a failed state check instead of a hang.
    for (int i = 0; i < 10'000'000 && State(request) < copy_state::kFinished; ++i) {
      Run(addr::kSndAPlatDispatch);
      Run(addr::kSndACopyServiceAll);
      Run(addr::kSndAPlatService);
      std::this_thread::yield();
    }
  }
  bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    return rex::testing::RunCommand("cmp -s '" + a.string() + "' '" + b.string() + "'");
  }
};

TEST_F(CopyRequestsTest, SourcesOfEverySizeArriveIdenticalUnderTheirFinalNames) {
  struct Case {
    const char* name;
    size_t bytes;
  };
  // With 2048-byte sectors, 131172 is 64 sectors plus 100 bytes, so the copy must be trimmed to
  // its true length. The other cases are no data at all and a whole number of sectors.
  for (const Case c : {Case{"odd", 131172}, Case{"empty", 0}, Case{"whole", 3 * 64 * kSectorBytes}}) {
    SCOPED_TRACE(c.name);
    const std::string base_name = c.name;
    WriteFile(user_ / (base_name + ".src"), Pattern(c.bytes));
    const uint32_t request =
        Request("usr:\\" + base_name + ".src", "usr:\\" + base_name + ".tmp", "usr:\\" + base_name + ".bin");
    RunToEnd(request);
    EXPECT_EQ(State(request), copy_state::kFinished);
    EXPECT_EQ(rex::Load64(base(), request + copy_request::kSourceBytes), c.bytes);
    // The division rounds down: 131172 bytes give 64, and the 100 left over are not counted.
    EXPECT_EQ(int32_t(rex::Load32(base(), request + copy_request::kTotalSectors)), int32_t(c.bytes / kSectorBytes));
    EXPECT_TRUE(SameBytes(user_ / (base_name + ".src"), user_ / (base_name + ".bin")));
    EXPECT_FALSE(std::filesystem::exists(user_ / (base_name + ".tmp")));
    EXPECT_EQ(rex::Load32(base(), request + copy_request::kSource), 0u);  // both files discarded
    EXPECT_EQ(rex::Load32(base(), request + copy_request::kDest), 0u);
  }
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(CopyRequestsTest, EqualNamesSkipTheRenameAndAHeldRequestNeverMoves) {
  WriteFile(user_ / "a.src", Pattern(5000));
  const uint32_t held = Request("usr:\\a.src", "usr:\\held.bin", "usr:\\held.bin");
  // Set before the first pass, while the request is still in its start state. It stays listed, so
  // the passes that finish the other request meet it too.
  rex::Store32(base(), held + copy_request::kHold, 1);
  // The names differ only in case and must still count as equal.
  const uint32_t request = Request("usr:\\a.src", "usr:\\same.bin", "USR:\\SAME.BIN");
  RunToEnd(request);
  EXPECT_EQ(State(request), copy_state::kFinished);
  EXPECT_EQ(rex::Load32(base(), request + copy_request::kRenameQueued), 0u);
  EXPECT_TRUE(SameBytes(user_ / "a.src", user_ / "same.bin"));
  EXPECT_EQ(State(held), copy_state::kStart);
}

TEST_F(CopyRequestsTest, ARenameThatFailsLeavesTheRequestFailed) {
  WriteFile(user_ / "b.src", Pattern(3000));
  WriteFile(user_ / "taken.bin", "already here");
  const uint32_t request = Request("usr:\\b.src", "usr:\\b.tmp", "usr:\\taken.bin");
  RunToEnd(request);
  EXPECT_EQ(State(request), copy_state::kFailed);
  // Error 183 is the Windows code for a name that already exists, here taken.bin.
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"rename failed (error 183): usr:\\b.tmp to usr:\\taken.bin"});
}

TEST_F(CopyRequestsTest, ASourceOfFourGibibytesOrMoreKeepsItsWholeSize) {
  // The size comes in two words: high 1 and low 100 make 0x100000000 + 100 = 0x100000064 bytes.
  // Divided by 2048 and rounded down, that is 0x200000 sectors.
  FakeAt(addr::kSndAPlatIsOpen).Returns(1);
  FakeAt(addr::kSndAPlatGetSizeHigh).Returns(1);
  FakeAt(addr::kSndAPlatGetSizeLow).Returns(100);
  FakeAt(addr::kSndAPlatStartReadLocked).Returns(64);
  const uint32_t request = Alloc(copy_request::kBytes);
  rex::FillGuest(base(), request, 0, copy_request::kBytes);
  rex::Store32(base(), request + copy_request::kState, uint32_t(copy_state::kStart));
  // The handles only need to be nonzero, since the faked calls answer for them.
  rex::Store32(base(), request + copy_request::kSource, 0x100);
  rex::Store32(base(), request + copy_request::kDest, 0x200);
  Run(addr::kSndACopyService, {request});
  EXPECT_EQ(State(request), copy_state::kCopying);
  EXPECT_EQ(rex::Load64(base(), request + copy_request::kSourceBytes), 0x100000064u);
  EXPECT_EQ(rex::Load32(base(), request + copy_request::kTotalSectors), 0x200000u);
  EXPECT_EQ(rex::Load32(base(), request + copy_request::kLastSectors), 64u);
}

TEST_F(CopyRequestsTest, TheLastStopReleasesListedRequests) {
  WriteFile(user_ / "c.src", Pattern(100));
  const uint32_t request = Request("usr:\\c.src", "usr:\\c.tmp", "usr:\\c.bin");
  // Kept because the stop clears the request's own copy, and the slot is checked afterwards to see
  // that the file was really closed.
  const uint32_t source = rex::Load32(base(), request + copy_request::kSource);
  // A second start on top of SetUp's, so the first stop below leaves one start outstanding.
  Run(addr::kSndACopyModuleStart);
  Run(addr::kSndACopyModuleStop);
  EXPECT_EQ(rex::Load32(base(), addr::kCopyHead), request);  // not the last stop
  Run(addr::kSndACopyModuleStop);
  EXPECT_EQ(rex::Load32(base(), addr::kCopyHead), 0u);
  EXPECT_EQ(State(request), 0);
  EXPECT_EQ(rex::Load32(base(), request + copy_request::kSource), 0u);
  EXPECT_EQ(SlotWord(source, plat_file::kInUse), 0u);
  Run(addr::kSndACopyModuleStart);  // for TearDown's stop
}

}  // namespace
}  // namespace game::audio_a_platform::testing
