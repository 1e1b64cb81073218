/*
 * Drives a load transfer, a record in guest memory, through its states against a scripted device
 * and checks the states, results, device calls and observer events it leaves. The set-up registers
 * host lambdas at made-up guest addresses and stores those addresses in a device table that is
 * handed over with each start. A test sets the script members, calls Start, then steps the record
 * by hand or through Run until it leaves the active states. The lambdas and the tests share the
 * fixture's members, so a test that starts several transfers must reset what it compares.
 */
#include <mutex>
#include <string>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"

namespace game::audio_b_files {
namespace {

// A device of the test's own: a file of `file_size` pattern bytes, reads that deliver what is asked
// (or a scripted count), and a trace of the calls and of the observer's events.
class TransferTest : public testing::FilesTest {
 protected:
  static constexpr uint32_t kOpen = addr::kTestHooks + 0x40, kClose = kOpen + 4, kSize = kOpen + 8,
                            kRead = kOpen + 12, kDone = kOpen + 16, kCount = kOpen + 20, kExists = kOpen + 24,
                            kObserver = kOpen + 28;
  // In decimal this is 4660, the number the trace shows in "close 4660".
  static constexpr uint32_t kHandle = 0x1234;

  void SetUp() override {
    FilesTest::SetUp();
    device_ = Alloc(4 * 16);
    for (auto [slot, fn] : {std::pair{device::kOpen, kOpen}, {device::kClose, kClose}, {device::kSize, kSize}, {device::kRead, kRead},
                            {device::kReadDone, kDone}, {device::kReadCount, kCount}, {device::kExists, kExists}}) {
      rex::Store32(base(), device_ + 4 * slot, fn);
    }
    // The result is sign-extended, so a scripted -2 arrives negative, and the handle is written
    // only when the open succeeds.
    FakeAt(kOpen).Does([this](PPCContext& c, uint8_t* b) {
      trace_.push_back("open");
      c.r3 = uint64_t(int64_t(open_result_));
      if (open_result_ == 0) rex::Store32(b, uint32_t(c.r6), kHandle);
    });
    FakeAt(kClose).Does([this](PPCContext& c, uint8_t*) { trace_.push_back("close " + std::to_string(uint32_t(c.r3))); });
    FakeAt(kSize).Does([this](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r4), uint64_t(file_size_)); });
    FakeAt(kExists).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), exists_ ? 1 : 0); });
    // Each byte is the low byte of its file position, so a test can work out the expected contents
    // from the offset alone. A scripted count of -1 copies nothing; the read itself still returns
    // 0 and the count reaches the transfer through the kCount fake.
    FakeAt(kRead).Does([this](PPCContext& c, uint8_t* b) {
      const int64_t position = int64_t(c.r4), count = int64_t(c.r5);
      reads_.push_back({position, count});
      last_count_ = counts_.empty() ? count : counts_.front();
      if (!counts_.empty()) counts_.erase(counts_.begin());
      for (int64_t i = 0; i < last_count_; ++i) rex::Store8(b, uint32_t(c.r6) + uint32_t(i), uint8_t(position + i));
      c.r3 = 0;
    });
    // Every read counts as done the first time it is asked about, so no test has to wait for one.
    FakeAt(kDone).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), 1); });
    FakeAt(kCount).Does([this](PPCContext& c, uint8_t* b) { rex::Store64(b, uint32_t(c.r4), uint64_t(last_count_)); });
    // Positions and sizes are kept for the two read events only; of the others just the number is
    // recorded.
    FakeAt(kObserver).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back(uint32_t(c.r5));
      if (c.r5 == load_transfer::kBeforeRead || c.r5 == load_transfer::kAfterRead) positions_.push_back({int64_t(c.r7), int64_t(c.r8)});
    });
    t_ = CallR(addr::kSndBLoadTransferInit, {Alloc(load_transfer::kRecordSize)});
    Call(addr::kSndBLoadTransferSetObserver, {t_, kObserver, 0x77});
    buffer_ = Alloc(0x40000);
    name_ = Text("test.bin");
  }
  // Returns 0 when the transfer is accepted and -1 when it is refused. The fourteen arguments
  // exceed the eight that PowerPC passes in registers, hence the call that also fills the stack.
  int32_t Start(uint32_t handle, uint32_t close, int64_t offset, int32_t size, int32_t capacity, uint32_t check = 0,
                uint32_t unpack = 0) {
    return int32_t(rex::CallGuestWithStack(
        ctx, base(), addr::kSndBLoadTransferStart,
        {t_, device_, handle, close, 0, 0xAB, unpack, Alloc(packed::kScratchSize), name_, check, uint64_t(offset),
         uint32_t(size), buffer_, uint32_t(capacity)}));
  }
  int32_t State() { return int32_t(Word(t_ + load_transfer::kState)); }
  // Relies on the active states being numbered contiguously from kOpening to kUnpacking. The step
  // limit turns a transfer that never ends into a failed expectation instead of a hang.
  int32_t Run(int steps = 100) {
    for (int i = 0; i < steps && State() >= load_transfer::kOpening && State() <= load_transfer::kUnpacking; ++i) {
      Call(addr::kSndBLoadTransferStep, {t_});
    }
    return State();
  }
  int32_t ResultWord() { return int32_t(CallR(addr::kSndBLoadTransferGetResult, {t_})); }

  uint32_t device_ = 0, t_ = 0, buffer_ = 0, name_ = 0;
  int64_t file_size_ = 0x40000, last_count_ = 0;
  int32_t open_result_ = 0;
  bool exists_ = true;
  // Taken from the front, one per read; once empty, reads deliver what is asked.
  std::vector<int64_t> counts_;
  std::vector<std::pair<int64_t, int64_t>> reads_, positions_;
  std::vector<std::string> trace_;
  std::vector<uint32_t> events_;
};

TEST_F(TransferTest, RangesAreReadInChunksOfTheReadLimit) {
  // The file is 0x40000 bytes long, so 0x2000 asked at 0x3F000 is cut to 0x1000. After a short
  // read the next one starts where the data stopped: 0x8000 delivered leaves 0x10000 to read from
  // 0x8000.
  const struct {
    const char* name;
    int64_t offset;
    int32_t size, capacity;
    std::vector<int64_t> counts;  // what the device delivers (empty: what was asked)
    std::vector<std::pair<int64_t, int64_t>> reads;
    int32_t result;
  } cases[] = {
      {"three reads", 0, 0x25000, 0x25000, {}, {{0, 0x10000}, {0x10000, 0x10000}, {0x20000, 0x5000}}, 0x25000},
      {"tail of the file", 0x3F000, 0x2000, 0x2000, {}, {{0x3F000, 0x1000}}, 0x1000},
      {"past the end", 0x50000, 0x100, 0x100, {}, {}, 0},
      {"short reads", 0, 0x18000, 0x18000, {0x8000, 0x10000}, {{0, 0x10000}, {0x8000, 0x10000}}, 0x18000},
      // A read that delivers nothing before the end ends the transfer with what arrived.
      {"empty read", 0, 0x18000, 0x18000, {0x10000, 0}, {{0, 0x10000}, {0x10000, 0x8000}}, 0x10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record and fixture live through all cases, so the recorded reads and the script are
    // replaced for each.
    reads_.clear();
    counts_ = c.counts;
    rex::Store32(base(), t_ + load_transfer::kReadLimit, 0x10000);
    ASSERT_EQ(Start(0, 1, c.offset, c.size, c.capacity), 0);
    EXPECT_EQ(State(), load_transfer::kOpening);
    EXPECT_EQ(Run(), load_transfer::kComplete);
    EXPECT_EQ(reads_, c.reads);
    EXPECT_EQ(ResultWord(), c.result);
    EXPECT_EQ(Word(t_ + load_transfer::kHandle), 0u) << "the close option closed the file";
    // The pattern repeats every 256 bytes; an odd stride samples differing values, where a
    // multiple of 256 would compare the same one each time.
    for (int32_t i = 0; i < c.result; i += 0x777) EXPECT_EQ(rex::Load8(base(), buffer_ + i), uint8_t(c.offset + i));
  }
}

TEST_F(TransferTest, ObserverHearsEveryDeviceCallInOrder) {
  rex::Store32(base(), t_ + load_transfer::kReadLimit, 0x800);
  ASSERT_EQ(Start(0, 1, 0x100, 0x1000, 0x1000), 0);
  Run();
  // 0x1000 bytes at a limit of 0x800 take two reads, hence the pair 3, 4 twice, between one pair
  // for the open and one for the close.
  EXPECT_EQ(events_, (std::vector<uint32_t>{1, 2, 3, 4, 3, 4, 5, 6}));
  // Each read appears twice, before and after, and the second begins at 0x100 + 0x800 = 0x900.
  EXPECT_EQ(positions_, (std::vector<std::pair<int64_t, int64_t>>{
                            {0x100, 0x800}, {0x100, 0x800}, {0x900, 0x800}, {0x900, 0x800}}));
}

TEST_F(TransferTest, EmptyRanges) {
  // No handle, no close option: the open stage opens the file and completes with the handle kept.
  ASSERT_EQ(Start(0, 0, 0, 0, 0x100), 0);
  EXPECT_EQ(State(), load_transfer::kOpening);
  Call(addr::kSndBLoadTransferStep, {t_});
  EXPECT_EQ(State(), load_transfer::kReading);
  EXPECT_EQ(int64_t(rex::Load64(base(), t_ + load_transfer::kFileSize)), 0x40000);
  Call(addr::kSndBLoadTransferStep, {t_});
  EXPECT_EQ(State(), load_transfer::kComplete);
  EXPECT_EQ(ResultWord(), 0);
  EXPECT_EQ(CallR(addr::kSndBInfoField4, {t_}), kHandle);
  EXPECT_EQ(trace_, std::vector<std::string>{"open"});

  // A handle with the close option: closed at once, complete.
  events_.clear();
  // The close happens inside the start, so the state is already complete without a step.
  ASSERT_EQ(Start(kHandle, 1, 0, 0, 0), 0);
  EXPECT_EQ(State(), load_transfer::kComplete);
  EXPECT_EQ(events_, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(trace_.back(), "close 4660");
  EXPECT_EQ(Word(t_ + load_transfer::kHandle), 0u);
  // No handle with the close option: nothing to do.
  ASSERT_EQ(Start(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(State(), load_transfer::kComplete);
}

TEST_F(TransferTest, StartRefusals) {
  ClearSeen();
  EXPECT_EQ(Start(0, 1, 0, 0x200, 0x100), -1) << "capacity below size";
  EXPECT_EQ(Start(0, 1, -1, 0x100, 0x100), -1) << "negative offset";
  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100), 0);
  // One step takes the transfer past its start, so the next Start meets an active record.
  Call(addr::kSndBLoadTransferStep, {t_});
  EXPECT_EQ(Start(0, 1, 0, 0x100, 0x100), -1) << "while active";
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::fs_text::kTransferCapacity, addr::fs_text::kTransferOffset,
                                                addr::fs_text::kTransferActive}));
  EXPECT_EQ(Run(), load_transfer::kComplete) << "the running transfer goes on";
}

TEST_F(TransferTest, FailuresEndInStateSevenWithTheirKind) {
  const uint32_t kind = Alloc(4), code = Alloc(4);
  auto error = [&] {
    Call(addr::kSndBLoadTransferGetError, {t_, kind, code});
    return std::pair{int32_t(Word(kind)), int32_t(Word(code))};
  };
  // The last argument of Start asks for the existence check, which fails before the device or the
  // observer hears of an open.
  exists_ = false;
  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100, 1), 0);
  EXPECT_EQ(Run(), load_transfer::kFailed);
  EXPECT_EQ(error(), (std::pair{load_transfer::kNotFound, 0}));
  EXPECT_TRUE(trace_.empty()) << "no open";
  EXPECT_TRUE(events_.empty());

  // exists_ is still false, but this start leaves the check off, so the open is reached.
  open_result_ = -2;
  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100), 0);
  EXPECT_EQ(Run(), load_transfer::kFailed);
  EXPECT_EQ(error(), (std::pair{load_transfer::kOpenFailed, -2}));

  open_result_ = 0;
  counts_ = {-1};
  // Started without the close option, so the close seen below comes from the failure itself.
  ASSERT_EQ(Start(0, 0, 0, 0x100, 0x100), 0);
  EXPECT_EQ(Run(), load_transfer::kFailed);
  EXPECT_EQ(error(), (std::pair{load_transfer::kReadFailedKind, -1}));
  EXPECT_EQ(trace_.back(), "close 4660") << "a file opened here is closed after a failed read";
}

TEST_F(TransferTest, CancelAndAbort) {
  // A limit of 0x10 splits 0x100 bytes into sixteen reads, which keeps the transfer reading after
  // two steps.
  rex::Store32(base(), t_ + load_transfer::kReadLimit, 0x10);
  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100), 0);
  Call(addr::kSndBLoadTransferStep, {t_});
  Call(addr::kSndBLoadTransferStep, {t_});
  ASSERT_EQ(State(), load_transfer::kReading);
  Call(addr::kSndBLoadTransferCancel, {t_});
  // The cancel is carried out by the next step, which closes the file and drops the result to 0.
  Call(addr::kSndBLoadTransferStep, {t_});
  EXPECT_EQ(State(), load_transfer::kIdle);
  EXPECT_EQ(ResultWord(), 0);
  EXPECT_EQ(trace_.back(), "close 4660") << "the close option still closes the file";

  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100), 0);
  Run();
  ClearSeen();
  Call(addr::kSndBLoadTransferAbort, {t_});
  EXPECT_EQ(State(), load_transfer::kComplete) << "a complete transfer is left as it is";
  EXPECT_TRUE(Messages().empty());

  ASSERT_EQ(Start(0, 1, 0, 0x100, 0x100), 0);
  // Unlike the cancel above, the abort takes effect without a step, and it leaves a message.
  Call(addr::kSndBLoadTransferAbort, {t_});
  EXPECT_EQ(State(), load_transfer::kIdle);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kTransferAbort});
}

}  // namespace
}  // namespace game::audio_b_files
