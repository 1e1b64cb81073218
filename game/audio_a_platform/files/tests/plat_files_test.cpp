// Platform file slots over a temporary game data folder through the real file wrappers and the two
// real workers: sector rounding and zero tails, chunking, shared handles, failed opens, a read
// cancelled between chunks, queries by name and the slot table's limit.
#include <atomic>

#include "file_layer_test.h"

namespace game::audio_a_platform::testing {
namespace {

class PlatFilesTest : public FileLayerTest {
 protected:
  uint32_t StartRead(uint32_t slot, uint32_t sectors, uint32_t buffer) {
    return Run(addr::kSndAPlatStartReadLocked, {slot, sectors, buffer});
  }
  // A read buffer of `sectors` sectors filled with 0xAA, so zero tails show.
  uint32_t Buffer(uint32_t sectors) {
    const uint32_t b = Alloc(sectors * kSectorBytes);
    rex::FillGuest(base(), b, 0xAA, sectors * kSectorBytes);
    return b;
  }
  uint64_t Transferred(uint32_t slot) {
    return uint64_t(Run(addr::kSndAPlatGetTransferredHigh, {slot})) << 32 | Run(addr::kSndAPlatGetTransferred, {slot});
  }
};

TEST_F(PlatFilesTest, AFileOf5000BytesReadsAsThreeSectorsWithAZeroTail) {
  const std::string data = Pattern(5000);
  WriteFile(game_ / "five.bin", data);
  const uint32_t slot = OpenRead("game:\\five.bin");
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(rex::LoadString(base(), slot + plat_file::kPath), "D:\\five.bin");
  EXPECT_EQ(SlotWord(slot, plat_file::kPendingKind), job_kind::kOpenRead);
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatIsOpen, {slot}), 1u);
  EXPECT_EQ(Run(addr::kSndAPlatGetSizeLow, {slot}), 5000u);
  EXPECT_EQ(SlotWord(slot, plat_file::kSectorCount), 3u);

  const uint32_t buffer = Buffer(8);
  EXPECT_EQ(StartRead(slot, 8, buffer), 3u);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kBusy));
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kDone));
  EXPECT_EQ(Transferred(slot), 3u * kSectorBytes);
  EXPECT_EQ(Bytes(buffer, 5000), data);
  EXPECT_EQ(Bytes(buffer + 5000, 3 * kSectorBytes - 5000), std::string(3 * kSectorBytes - 5000, '\0'));
  EXPECT_EQ(Bytes(buffer + 3 * kSectorBytes, 16), std::string(16, '\xAA'));

  // At the end of the file a read starts nothing and is done at once.
  EXPECT_EQ(StartRead(slot, 1, buffer), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kDone));
  EXPECT_EQ(Transferred(slot), 0u);
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(PlatFilesTest, SixtyFiveSectorsRunAsOneFullChunkAndOneSector) {
  WriteFile(game_ / "big.bin", Pattern(65 * kSectorBytes));
  std::mutex mutex;
  std::vector<uint32_t> lengths;
  guest::files::SetIoHooks({.before_read = [&](const guest::files::ReadJob& job) {
    std::lock_guard lock(mutex);
    lengths.push_back(job.count);
    return 0u;
  }});
  const uint32_t slot = OpenRead("game:\\big.bin");
  Settle(slot);
  const uint32_t buffer = Buffer(65);
  EXPECT_EQ(StartRead(slot, 65, buffer), 65u);
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kDone));
  EXPECT_EQ(Bytes(buffer, 65 * kSectorBytes), Pattern(65 * kSectorBytes));
  std::lock_guard lock(mutex);
  EXPECT_EQ(lengths, (std::vector<uint32_t>{131072, 2048}));
}

TEST_F(PlatFilesTest, ReadSlotsOfOnePathShareAHandleUntilTheLastLetsItGo) {
  const std::string data = Pattern(3 * kSectorBytes);
  WriteFile(game_ / "shared.bin", data);
  const uint32_t first = OpenRead("game:\\shared.bin");
  Settle(first);
  const uint32_t second = OpenRead("GAME:\\SHARED.BIN");
  const uint32_t third = OpenRead("game:\\shared.bin");
  const uint32_t handle = SlotWord(first, plat_file::kHandle);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(SlotWord(second, plat_file::kHandle), handle);
  EXPECT_EQ(SlotWord(third, plat_file::kHandle), handle);
  EXPECT_EQ(SlotWord(second, plat_file::kPendingKind), job_kind::kNone);  // no open of its own

  // A close of one sharer lets go of the handle without closing it for the others.
  EXPECT_EQ(Run(addr::kSndAPlatClose, {third, 0}), 0u);
  EXPECT_EQ(SlotWord(third, plat_file::kHandle), 0u);
  EXPECT_EQ(SlotWord(third, plat_file::kPendingKind), job_kind::kNone);
  Run(addr::kSndAPlatDiscardLocked, {first});
  Run(addr::kSndAPlatDiscardLocked, {third});

  const uint32_t buffer = Buffer(3);
  EXPECT_EQ(StartRead(second, 3, buffer), 3u);
  Settle(second);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {second}), uint32_t(transfer_state::kDone));
  EXPECT_EQ(Bytes(buffer, 3 * kSectorBytes), data);

  Run(addr::kSndAPlatDiscardLocked, {second});
  EXPECT_EQ(Run(guest::kFileGetSize, {handle, 0}), 0xFFFFFFFFu);  // closed with its last holder
  EXPECT_EQ(Run(guest::kThreadLastError), guest::files::kErrorInvalidHandle);
}

TEST_F(PlatFilesTest, AMissingFileFailsInItsOpenJobWithAReportAndState3) {
  const uint32_t slot = OpenRead("game:\\missing.bin");
  ASSERT_NE(slot, 0u);
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kFailed));
  EXPECT_EQ(Run(addr::kSndAPlatIsOpen, {slot}), 0u);
  EXPECT_EQ(SlotWord(slot, plat_file::kInUse), 1u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"open for reading failed (error 2): D:\\missing.bin"});
  // The device's status answers failed too, and a read of the slot starts nothing.
  EXPECT_EQ(Run(addr::kSndAPlatDeviceStatus, {slot}), uint32_t(transfer_state::kFailed));
  EXPECT_EQ(StartRead(slot, 1, Buffer(1)), 0u);
}

TEST_F(PlatFilesTest, AReadCancelledBetweenChunksEndsCancelledCountingOnlyTheBytesItMoved) {
  const std::string data = Pattern(130 * kSectorBytes);
  WriteFile(game_ / "three.bin", data);
  const uint32_t slot = OpenRead("game:\\three.bin");
  Settle(slot);

  rex::testing::Gate& gate = gate_;
  gate.Close();
  std::atomic<int> reads{0};
  guest::files::SetIoHooks({.before_read = [&](const guest::files::ReadJob&) {
    if (reads.fetch_add(1) == 0) gate.Pass();
    return 0u;
  }});
  const uint32_t buffer = Buffer(130);
  EXPECT_EQ(StartRead(slot, 130, buffer), 130u);
  gate.WaitArrived(1);  // the first chunk is being read
  EXPECT_EQ(Run(addr::kSndAPlatControl, {slot, control::kCancel}), 0u);
  gate.Open();
  Settle(slot);

  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kCancelled));
  EXPECT_EQ(Transferred(slot), 131072u);
  EXPECT_EQ(Bytes(buffer, 131072), data.substr(0, 131072));
  EXPECT_EQ(Bytes(buffer + 131072, 16), std::string(16, '\xAA'));
  // The file module sees a transfer that ended without its data.
  EXPECT_EQ(Run(addr::kSndAPlatDeviceStatus, {slot}), uint32_t(transfer_state::kFailed));
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(PlatFilesTest, SizeAndExistenceByName) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t name = Text("game:\\five.bin"), missing = Text("game:\\nothing.bin");
  EXPECT_EQ(Run(addr::kSndAPlatSizeByName, {name}), 5000u);
  EXPECT_EQ(Run(addr::kSndAPlatSizeByNameLow, {name}), 5000u);
  EXPECT_EQ(Run(addr::kSndAPlatSizeByNameHigh, {name}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatControl, {name, control::kSizeByNameLow}), 5000u);
  for (const uint32_t query : {addr::kSndAPlatSizeByName, addr::kSndAPlatSizeByNameHigh, addr::kSndAPlatSizeByNameLow}) {
    EXPECT_EQ(Run(query, {missing}), 0xFFFFFFFFu);
  }
  EXPECT_TRUE(TakeSink().empty());
  EXPECT_EQ(Run(addr::kSndAPlatSizeByName, {0}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatSizeByNameHigh, {0}), 0xFFFFFFFFu);
  EXPECT_EQ(Run(addr::kSndAPlatSizeByNameLow, {0}), 0xFFFFFFFFu);
  EXPECT_EQ(TakeSink().size(), 3u);

  EXPECT_EQ(Run(addr::kSndAPlatFileExists, {name}), 1u);
  EXPECT_EQ(Run(addr::kSndAPlatFileExists, {missing}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatFileExists, {Text("game:\\dir")}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatFileExists, {Text("game:\\..\\five.bin")}), 0u);  // never outside the data
}

TEST_F(PlatFilesTest, The81stOpenFailsWithAReportAndChangesNothing) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  std::vector<uint32_t> slots;
  for (int i = 0; i < 80; ++i) slots.push_back(OpenRead("game:\\five.bin"));
  EXPECT_EQ(std::count(slots.begin(), slots.end(), 0u), 0);
  EXPECT_EQ(OpenRead("game:\\five.bin"), 0u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{ReportText(FileReport::kNoFreeSlot)});
  for (const uint32_t slot : slots) EXPECT_EQ(SlotWord(slot, plat_file::kInUse), 1u);
  // The layer's finish discards them all (in TearDown); one discarded frees one place.
  Run(addr::kSndAPlatDiscardLocked, {slots[40]});
  EXPECT_EQ(OpenRead("game:\\five.bin"), slots[40]);
}

// The slot checks, table-driven: what each refusal answers and whether it is reported.
TEST_F(PlatFilesTest, RefusedTransfersAndQueuedJobsAnswerAsTheirRulesSay) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t read = OpenRead("game:\\five.bin");
  const uint32_t buffer = Buffer(4);
  // Not open yet: refused without a report.
  EXPECT_EQ(StartRead(read, 1, buffer), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatResize, {read, 10}), uint32_t(-1));
  EXPECT_EQ(Run(addr::kSndAPlatClose, {read, 0}), uint32_t(-1));
  EXPECT_TRUE(TakeSink().empty());
  Settle(read);
  EXPECT_EQ(StartRead(read, uint32_t(-1), buffer), 0u);
  EXPECT_EQ(StartRead(read, 1, 0), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatStartWriteLocked, {read, 1, buffer}), 0u);
  EXPECT_EQ(StartRead(0, 1, buffer), 0u);
  EXPECT_EQ(TakeSink().size(), 4u);
  // Seek clamps to the file; origin 2 with -1 is the last sector.
  EXPECT_EQ(Run(addr::kSndAPlatSeek, {read, uint32_t(-1), 2}), 2u);
  EXPECT_EQ(Run(addr::kSndAPlatSeek, {read, uint32_t(-9), 1}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatSeek, {read, 99, 0}), 3u);
  // While a read is pending a close queues nothing.
  Run(addr::kSndAPlatSeek, {read, 0, 0});
  EXPECT_EQ(StartRead(read, 3, buffer), 3u);
  EXPECT_EQ(Run(addr::kSndAPlatClose, {read, 0}), 0u);
  EXPECT_EQ(SlotWord(read, plat_file::kPendingKind), job_kind::kRead);
  Settle(read);
  EXPECT_EQ(Run(addr::kSndAPlatClose, {read, 0}), 0u);
  Settle(read);
  EXPECT_EQ(Run(addr::kSndAPlatIsOpen, {read}), 0u);
  EXPECT_EQ(SlotWord(read, plat_file::kInUse), 1u);

  // Control codes outside the table answer -1; 302 is 300; 400 is always 1.
  EXPECT_EQ(Run(addr::kSndAPlatControl, {0, 400}), 1u);
  EXPECT_EQ(Run(addr::kSndAPlatControl, {0, 999}), uint32_t(-1));
  EXPECT_EQ(Run(addr::kSndAPlatControl, {read, 302}), Run(addr::kSndAPlatControl, {read, 300}));
  // Files on the title device are never written.
  EXPECT_EQ(OpenWrite("game:\\new.bin"), 0u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{ReportText(FileReport::kWriteOnTitleDevice)});
}

TEST_F(PlatFilesTest, AWriteGrowsTheFileAtOnceAndAResizeCutsIt) {
  const uint32_t slot = OpenWrite("usr:\\out.bin");
  ASSERT_NE(slot, 0u);
  Settle(slot);
  ASSERT_EQ(Run(addr::kSndAPlatIsOpen, {slot}), 1u);
  const uint32_t buffer = Alloc(2 * kSectorBytes);
  rex::CopyToGuest(base(), buffer, Pattern(2 * kSectorBytes).data(), 2 * kSectorBytes);
  EXPECT_EQ(Run(addr::kSndAPlatStartWriteLocked, {slot, 2, buffer}), 2u);
  EXPECT_EQ(SlotWord(slot, plat_file::kSectorCount), 2u);  // before the write has run
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatGetState, {slot}), uint32_t(transfer_state::kDone));
  EXPECT_EQ(Run(addr::kSndAPlatResize, {slot, 3000}), 0u);
  Settle(slot);
  EXPECT_EQ(Run(addr::kSndAPlatGetSizeLow, {slot}), 3000u);
  EXPECT_EQ(SlotWord(slot, plat_file::kPosition), 2u);
  Run(addr::kSndAPlatDiscardLocked, {slot});
  EXPECT_EQ(std::filesystem::file_size(user_ / "out.bin"), 3000u);
  std::ifstream in(user_ / "out.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Pattern(2 * kSectorBytes).substr(0, 3000));
}

TEST_F(PlatFilesTest, AStartWhileTheLayerRunsTakesNoReferenceSoOneFinishStopsTheWorkers) {
  const uint32_t title = rex::Load32(base(), addr::kTitleWorker);
  ASSERT_NE(title, 0u);
  Run(addr::kSndAPlatformInitOnce);
  Run(addr::kSndAPlatformInitOnce);
  EXPECT_EQ(rex::Load32(base(), addr::kTitleWorker), title);
  EXPECT_EQ(rex::Load32(base(), addr::kPlatformStartCount), 1u);
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t slot = OpenRead("game:\\five.bin");
  Settle(slot);
  const uint32_t handle = SlotWord(slot, plat_file::kHandle);
  Run(addr::kSndAPlatformFinish);
  EXPECT_EQ(rex::Load32(base(), addr::kTitleWorker), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kStorageWorker), 0u);
  EXPECT_EQ(SlotWord(slot, plat_file::kInUse), 0u);                       // discarded before the workers went
  EXPECT_EQ(Run(guest::kFileGetSize, {handle, 0}), 0xFFFFFFFFu);  // and its handle closed
  Run(addr::kSndAPlatformFinish);                                  // a finish too many changes nothing
  EXPECT_EQ(rex::Load32(base(), addr::kPlatformStartCount), 0u);
  start_layer_ = false;
}

}  // namespace
}  // namespace game::audio_a_platform::testing
