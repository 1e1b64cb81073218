#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"
#include "rex/testing/gate.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_files {
namespace {

// Loaders on the file system with kicked servers, reading plain files of a temporary game data
// folder; the binder, where a test needs one, is a fake that locates one file.
class LoaderTest : public testing::FilesTest {
 protected:
  static constexpr uint32_t kBinder = 0x40F00000;  // any non-zero handle: the binder is a fake

  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_EQ(StartFs(kKickedConfig), 0);
    ClearSeen();
  }
  // The fake binder finds every path at `name` with these sizes (plain file, no shared handle).
  void Bind(const std::string& name, int64_t stored, int64_t located, int64_t offset = 0) {
    const uint32_t text = Text(name);
    FakeAt(addr::kSndBBinderLocateForLoad).Does([=](PPCContext& c, uint8_t* b) {
      const uint32_t location = uint32_t(c.r5);
      rex::FillGuest(b, location, 0, loader::kLocationSize);
      rex::Store64(b, location + loader::kLocOffset, uint64_t(offset));
      rex::Store64(b, location + loader::kLocStoredSize, uint64_t(stored));
      rex::Store64(b, location + loader::kLocSize, uint64_t(located));
      rex::Store32(b, location + loader::kLocPath, text);
      rex::Store32(b, uint32_t(c.r8), 1);
      c.r3 = 0;
    });
    FakeAt(addr::kSndBBinderGetStatus).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 2);
      rex::Store32(b, uint32_t(c.r4) + 4, 1);
    });
  }
  int32_t ReadBound(uint32_t l, int64_t offset, int64_t size, uint32_t buffer, int64_t capacity) {
    return int32_t(CallR(addr::kSndBLoaderRead,
                         {l, kBinder, Text("a/b.bin"), uint64_t(offset), uint64_t(size), buffer, uint64_t(capacity)}));
  }
  uint32_t HandlesInUse() { return Word(Word(addr::kHandlePool) + fixed_pool::kInUse); }
  // A second caller stepping in at one exact point: right after the first atomic exchange for which
  // `when(word, value, base)` holds (the exchange done, its result kept for its caller), another host
  // thread sets `callback` and `arg` on the loader and runs `issue`, and is joined before the exchange
  // returns. `stepped_in_` says whether it ran.
  void IssueAfterExchange(uint32_t l, uint32_t callback, uint32_t arg,
                          std::function<bool(uint32_t word, uint32_t value, uint8_t* b)> when,
                          std::function<void(PPCContext& t, uint8_t* b)> issue) {
    const rex::runtime::GuestFunction exchange = dispatcher().Lookup(addr::kSndBAtomicExchange);
    FakeAt(addr::kSndBAtomicExchange).Does([=, this](PPCContext& c, uint8_t* b) {
      const uint32_t word = uint32_t(c.r3), value = uint32_t(c.r4);
      exchange(c, b);
      if (stepped_in_ || !when(word, value, b)) return;
      stepped_in_ = true;
      const uint64_t previous = c.r3;
      OnHostThread([&](PPCContext& t) {
        rex::Store32(b, l + loader::kCallback, callback);
        rex::Store32(b, l + loader::kCallbackArg, arg);
        issue(t, b);
      }).join();
      c.r3 = previous;
    });
  }
  bool stepped_in_ = false;
  std::string Pack(const std::string& expanded) {
    HostWrite(root_ / "expanded", expanded);
    const std::string packed = (root_ / "game/packed.bin").string();
    if (!rex::testing::RunCommand(std::string("python3 ") + PACK_ORACLE + " blob " + (root_ / "expanded").string() + " " +
                                  packed)) {
      return {};
    }
    return HostRead(packed);
  }
};

TEST_F(LoaderTest, AFreshLoaderAndThePoolLimit) {
  const uint32_t l = NewLoader();
  ASSERT_NE(l, 0u);
  EXPECT_EQ(Status(l), 0);
  EXPECT_EQ(LoaderResult(l), 0);
  const uint32_t handle = Alloc(4);
  rex::Store32(base(), handle, 0x99);
  EXPECT_EQ(CallR(addr::kSndBLoaderGetHandle, {l, handle}), 0u);
  EXPECT_EQ(Word(handle), 0u);
  EXPECT_EQ(rex::Load8(base(), l + loader::kCloseAtEnd), 1u);
  EXPECT_EQ(CallR(addr::kSndBLoaderGetStatus, {l, 0}), 0u) << "a null output is allowed";
  std::vector<uint32_t> held{l};
  for (int i = 1; i < 16; ++i) held.push_back(NewLoader());
  const uint32_t out = Alloc(4);
  rex::Store32(base(), out, 0x99);
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderCreateUser, {out})), -1);
  EXPECT_EQ(Word(out), 0u);
  EXPECT_EQ(Messages().back(), addr::fs_text::kLoaderNoneFree);
  EXPECT_EQ(CallR(addr::kSndBLoaderCreateSystem, {out}), 0u) << "the system pool is apart";
  EXPECT_EQ(CallR(addr::kSndBLoaderDestroy, {held.back()}), 0u);
  EXPECT_EQ(CallR(addr::kSndBLoaderCreateUser, {out}), 0u);
  EXPECT_EQ(Word(out), held.back()) << "the freed block comes back";
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderDestroy, {0})), -2);
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderGetStatus, {0, out})), -2);
  EXPECT_EQ(int32_t(Word(out)), 3);
}

TEST_F(LoaderTest, PlainReads) {
  const std::string data = Bytes(100000, 1);
  HostWrite(root_ / "game/f.bin", data);
  const uint32_t memory = Alloc(5000);
  const std::string in_memory = Bytes(5000, 2);
  for (size_t i = 0; i < in_memory.size(); ++i) rex::Store8(base(), memory + uint32_t(i), uint8_t(in_memory[i]));
  char memory_name[64];
  std::snprintf(memory_name, sizeof memory_name, "sndb-mem:/%X/%X", memory, 5000u);
  const struct {
    std::string path;
    int64_t offset, size, capacity;
    const std::string* source;
    int32_t result;
  } cases[] = {
      {"game:\\f.bin", 0, 100000, 100000, &data, 100000},
      {"game:/f.bin", 300, 1000, 2000, &data, 1000},
      {"GAME:\\f.bin", 99000, 5000, 5000, &data, 1000},    // the device ends at the file's end
      {"game:\\f.bin", 120000, 5000, 5000, &data, 0},      // past the end: nothing
      {memory_name, 100, 4000, 4000, &in_memory, 4000},    // the memory device, on server 4
  };
  const uint32_t l = NewLoader();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " @" + std::to_string(c.offset));
    const uint32_t buffer = Alloc(uint32_t(c.capacity));
    ASSERT_EQ(Read(l, c.path, c.offset, c.size, buffer, c.capacity), 0);
    EXPECT_EQ(Status(l), loader::kLoading);
    EXPECT_EQ(KickUntilDone(l), loader::kComplete);
    EXPECT_EQ(LoaderResult(l), c.result);
    if (c.result > 0) {
      EXPECT_EQ(GuestBytes(buffer, size_t(c.result)), c.source->substr(size_t(c.offset), size_t(c.result)));
    }
  }
  EXPECT_EQ(int32_t(Word(l + loader::kServerIndex)), 4);
  EXPECT_EQ(HandlesInUse(), 0u) << "every load closed its file";
  const uint32_t size = Alloc(8);
  ASSERT_EQ(Read(l, "game:\\f.bin", 0, 0, 0, 0), 0);
  EXPECT_EQ(Status(l), loader::kComplete) << "a zero-length load with the close option ends at issue";
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderGetFileSize, {l, size})), -1) << "no handle, nothing located";
}

// A prepare starts the load afresh: every field of the last load is reset before the name is
// resolved, the reserved bytes included.
TEST_F(LoaderTest, APrepareResetsTheLastLoadsFields) {
  const uint32_t l = NewLoader();
  for (uint32_t at = loader::kBinder; at < loader::kRecordSize; at += 4) rex::Store32(base(), l + at, 0xA5A5A5A5);
  const uint32_t kept = Word(l + loader::kPathBuffer);
  ASSERT_EQ(CallR(addr::kSndBLoaderPrepare, {l, 0, Text("game:\\q.bin"), uint64_t(-1), 0}), 0u);
  EXPECT_EQ(Word(l + loader::kBinder), 0u);
  EXPECT_EQ(Word(l + loader::kHolderId), 0u);
  EXPECT_EQ(Word(l + loader::kOwnerWord), 0u);
  EXPECT_EQ(Word(l + loader::kHandle), 0u);
  EXPECT_EQ(Word(l + loader::kPathCopy), kept);
  EXPECT_EQ(Word(l + loader::kName), kept) << "no binder: the name is the path copy";
  EXPECT_EQ(int32_t(Word(l + loader::kId)), -1);
  EXPECT_EQ(int64_t(rex::Load64(base(), l + loader::kLocatedSize)), -1);
  EXPECT_EQ(int64_t(rex::Load64(base(), l + loader::kStoredSize)), -1);
  EXPECT_EQ(rex::Load64(base(), l + loader::kBaseOffset), 0u);
  EXPECT_EQ(rex::Load64(base(), l + loader::kRangeOffset), 0u);
  EXPECT_EQ(Word(l + loader::kReservedWord), 0u);
  EXPECT_EQ(rex::Load64(base(), l + loader::kReservedFirst), 0u);
  EXPECT_EQ(int64_t(rex::Load64(base(), l + loader::kReservedSecond)), -1);
  EXPECT_EQ(Status(l), loader::kIdle);
  EXPECT_LT(Word(l + loader::kServerIndex), 5u) << "resolved again after the reset";
  EXPECT_NE(Word(l + loader::kRequestServer), 0u);
}

TEST_F(LoaderTest, AnOpenOnlyLoadKeepsItsHandleUntilTheLoaderCloses) {
  HostWrite(root_ / "game/o.bin", Bytes(777, 3));
  for (const uint8_t close : {1, 0}) {
    SCOPED_TRACE(int(close));
    const uint32_t l = NewLoader();
    Call(addr::kSndBLoaderSetCloseOption, {l, 0});
    ASSERT_EQ(Read(l, "game:\\o.bin", 0, 0, 0, 0), 0);
    EXPECT_EQ(KickUntilDone(l), loader::kComplete);
    const uint32_t handle = Alloc(4), size = Alloc(8);
    Call(addr::kSndBLoaderGetHandle, {l, handle});
    EXPECT_NE(Word(handle), 0u);
    EXPECT_EQ(CallR(addr::kSndBLoaderGetFileSize, {l, size}), 0u) << "asked of the device";
    EXPECT_EQ(rex::Load64(base(), size), 777u);
    EXPECT_EQ(HandlesInUse(), 1u);
    Call(addr::kSndBLoaderSetCloseOption, {l, close});
    Call(addr::kSndBLoaderDestroy, {l});
    EXPECT_EQ(HandlesInUse(), close ? 0u : 1u);
  }
}

TEST_F(LoaderTest, LocatedRangesAndPackedFiles) {
  const std::string data = Bytes(0x40000, 4);
  HostWrite(root_ / "game/big.bin", data);
  const uint32_t l = NewLoader(), buffer = Alloc(0x40000);
  Bind("game:\\big.bin", 0x40000, 0x40000);
  ASSERT_EQ(ReadBound(l, 0x3F800, 0x1000, buffer, 0x1000), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(LoaderResult(l), 0x800) << "cut at the stored size";
  EXPECT_EQ(GuestBytes(buffer, 0x800), data.substr(0x3F800, 0x800));
  // A range past the stored end reads nothing (its size is not negative).
  Bind("game:\\big.bin", 0x1000, 0x1000, 0x100);
  ASSERT_EQ(ReadBound(l, 0x2000, 0x100, buffer, 0x100), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(LoaderResult(l), 0);
  // A located file starts at its base offset in the opened file.
  ASSERT_EQ(ReadBound(l, 0x10, 0x20, buffer, 0x20), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(GuestBytes(buffer, 0x20), data.substr(0x110, 0x20));

  std::string expanded = Bytes(0x300, 5);
  for (int i = 0; i < 40; ++i) expanded += std::string(0x400, char('a' + i % 7)) + Bytes(0x100, 6 + i);
  const std::string packed = Pack(expanded);
  ASSERT_FALSE(packed.empty());
  ASSERT_LT(packed.size(), expanded.size());
  const int64_t stored = int64_t(packed.size()), located = int64_t(expanded.size());
  Bind("game:\\packed.bin", stored, located);
  const uint32_t out = Alloc(uint32_t(located));
  ASSERT_EQ(ReadBound(l, 0, located, out, located), 0);
  EXPECT_EQ(Word(l + loader::kTransfer + load_transfer::kUnpack) >> 24, 1u);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(LoaderResult(l), located);
  EXPECT_EQ(GuestBytes(out, expanded.size()), expanded);
  const struct {
    int64_t offset, size, capacity;
    uint32_t message;
  } refusals[] = {{0x100, located, located, addr::fs_text::kLoaderPackedOffset},
                  {0, located / 2, located, addr::fs_text::kLoaderPackedSize},
                  {0, located, located - 1, addr::fs_text::kLoaderPackedCapacity}};
  for (const auto& r : refusals) {
    ClearSeen();
    EXPECT_EQ(ReadBound(l, r.offset, r.size, out, r.capacity), -1);
    EXPECT_EQ(Status(l), loader::kFailed);
    EXPECT_EQ(Messages(), std::vector<uint32_t>{r.message});
  }
}

TEST_F(LoaderTest, ArgumentsAndStates) {
  HostWrite(root_ / "game/s.bin", Bytes(0x100, 7));
  const uint32_t l = NewLoader(), buffer = Alloc(0x100);
  EXPECT_EQ(Read(l, "game:\\s.bin", 0, 0x80000000LL, buffer, 0x100), -2);
  EXPECT_EQ(Status(l), loader::kIdle) << "prepared and idle";
  EXPECT_EQ(Read(l, "game:\\s.bin", 0, 0x10, buffer, 0x80000000LL), -2);
  EXPECT_EQ(Read(l, "game:\\s.bin", -1, 0x10, buffer, 0x10), -2);
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderRead, {0, 0, Text("x"), 0, 0x10, buffer, 0x10})), -2);
  ClearSeen();
  EXPECT_EQ(Read(l, "game:\\" + std::string(300, 'x'), 0, 0x10, buffer, 0x10), -1);
  EXPECT_EQ(Status(l), loader::kFailed) << "no name for a path that does not fit";
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kLoaderNoName});

  ASSERT_EQ(Read(l, "game:\\s.bin", 0, 0x100, buffer, 0x100), 0);
  ClearSeen();
  EXPECT_EQ(Read(l, "game:\\s.bin", 0, 0x100, buffer, 0x100), -1) << "already loading";
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kLoaderLoading});
  EXPECT_EQ(KickUntilDone(l), loader::kComplete) << "the running load goes on";
  EXPECT_EQ(LoaderResult(l), 0x100);

  // Stops: a finished load goes back to idle; a running one stays loading until its next step.
  EXPECT_EQ(CallR(addr::kSndBLoaderStop, {l}), 0u);
  EXPECT_EQ(Status(l), loader::kIdle);
  ASSERT_EQ(Read(l, "game:\\s.bin", 0, 0x100, buffer, 0x100), 0);
  EXPECT_EQ(CallR(addr::kSndBLoaderStop, {l}), 0u);
  EXPECT_EQ(Status(l), loader::kLoading);
  EXPECT_EQ(Word(l + loader::kElementPriorityWord), loader::kStopPriority);
  Call(addr::kSndBFsKickAllServers);
  EXPECT_EQ(Status(l), loader::kIdle);
  EXPECT_EQ(LoaderResult(l), 0);
  EXPECT_EQ(HandlesInUse(), 0u);
}

TEST_F(LoaderTest, TwoStopsAtOnceOneIsBusy) {
  HostWrite(root_ / "game/s.bin", Bytes(0x100, 8));
  const uint32_t l = NewLoader(), buffer = Alloc(0x100);
  ASSERT_EQ(Read(l, "game:\\s.bin", 0, 0x100, buffer, 0x100), 0);
  rex::testing::Gate gate;
  gate.Close();
  FakeAt(addr::kSndBLoadTransferCancel).Does([&](PPCContext&, uint8_t*) { gate.Pass(); });
  int32_t first = 0;
  std::thread stopper = OnHostThread([&](PPCContext& c) { first = int32_t(rex::CallGuest(c, base(), addr::kSndBLoaderStop, {l})); });
  gate.WaitArrived(1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderStop, {l})), -4);
  gate.Open();
  stopper.join();
  EXPECT_EQ(first, 0);
}

// A device that answers busy to the first open: the load sleeps the retry delay and starts again.
TEST_F(LoaderTest, ABusyOpenIsRetried) {
  constexpr uint32_t kHook = addr::kTestHooks + 0x80, kBusyOpen = kHook + 4;
  HostWrite(root_ / "game/r.bin", Bytes(0x300, 9));
  const uint32_t table = Alloc(4 * device::kPlainSlots);
  for (uint32_t i = 0; i < device::kPlainSlots; ++i) {
    rex::Store32(base(), table + 4 * i, Word(addr::kPlainFileDeviceTable + 4 * i));
  }
  rex::Store32(base(), table + 4 * device::kOpen, kBusyOpen);
  int opens = 0;
  FakeAt(kBusyOpen).Does([&](PPCContext& c, uint8_t* b) {
    if (opens++ == 0) {
      c.r3 = uint64_t(int64_t(-2));
      return;
    }
    c.r3 = rex::CallGuest(c, b, addr::kSndBPlainOpen, {c.r3, c.r4, c.r5, c.r6});
  });
  FakeAt(kHook).Does([table](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r4), 1);
    rex::Store32(b, uint32_t(c.r5), table);
    c.r3 = 0;
  });
  rex::Store32(base(), addr::kSndBDeviceResolveHook, kHook);
  std::vector<uint32_t> sleeps;
  FakeAt(guest::kSleepMs).Does([&](PPCContext& c, uint8_t*) { sleeps.push_back(uint32_t(c.r3)); });
  const uint32_t l = NewLoader(), buffer = Alloc(0x300);
  ASSERT_EQ(Read(l, "game:\\r.bin", 0, 0x300, buffer, 0x300), 0);
  Call(addr::kSndBFsKickAllServers);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(Status(l), loader::kLoading) << "retried in place";
  EXPECT_EQ(sleeps, std::vector<uint32_t>{10});
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(GuestBytes(buffer, 0x300), Bytes(0x300, 9));
}

// The access hook hears of the load and of every device call, with its eleven arguments.
TEST_F(LoaderTest, AccessHookAndCompletionCallback) {
  constexpr uint32_t kAccess = addr::kTestHooks + 0x90, kDone = kAccess + 4;
  HostWrite(root_ / "game/h.bin", Bytes(0x50000, 10));
  struct Event {
    uint32_t event;
    int64_t file_offset, count, opened_offset;
    uint32_t binder, index;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  FakeAt(kAccess).Does([&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(uint32_t(c.r3), 0x5EEDu);
    events.push_back({uint32_t(c.r5), int64_t(c.r8), int64_t(uint32_t(c.r9)),
                      int64_t(rex::Load64(b, uint32_t(c.r1) + rex::GuestArgumentOffset(8) - 4)),
                      rex::GuestArgument(c, b, 9), rex::GuestArgument(c, b, 10)});
  });
  auto& done = FakeAt(kDone);
  rex::Store32(base(), addr::kSndBFsAccessHook, kAccess);
  rex::Store32(base(), addr::kSndBFsAccessHook + 4, 0x5EED);
  const uint32_t l = NewLoader(), buffer = Alloc(0x50000);
  rex::Store32(base(), l + loader::kCallback, kDone);
  rex::Store32(base(), l + loader::kCallbackArg, 0xC0FFEE);
  ASSERT_EQ(Read(l, "game:\\h.bin", 0x100, 0x48000, buffer, 0x48000), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  // Opens and closes carry no position; reads their place in the file and in the opened file.
  const std::vector<Event> want = {{2, 0x100, 0x48000, 0x100, 0, 0},  {4, 0, 0, 0, 0, 0},
                                   {5, 0, 0, 0, 0, 0},                {6, 0x100, 0x40000, 0x100, 0, 0},
                                   {7, 0x100, 0x40000, 0x100, 0, 0},  {6, 0x40100, 0x8000, 0x40100, 0, 0},
                                   {7, 0x40100, 0x8000, 0x40100, 0, 0}, {8, 0, 0, 0, 0, 0},
                                   {9, 0, 0, 0, 0, 0}};
  ASSERT_EQ(events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(events[i] == want[i]) << i << ": event " << events[i].event;
  ASSERT_EQ(done.count(), 1u);
  EXPECT_EQ(done.Args()[0], (std::pair<uint32_t, uint32_t>{0xC0FFEE, l}));
}

// A load that ends on a server's step may be followed at once by the next one, issued on another
// thread as soon as the status reads complete: each load's callback is called with its own argument.
TEST_F(LoaderTest, ALoadIssuedAsThePreviousOneCompletesKeepsItsOwnCallback) {
  constexpr uint32_t kFirst = addr::kTestHooks + 0x98, kSecond = kFirst + 4;
  HostWrite(root_ / "game/c.bin", Bytes(0x800, 13));
  auto& first = FakeAt(kFirst);
  auto& second = FakeAt(kSecond);
  const uint32_t l = NewLoader(), buffer = Alloc(0x800), path = Text("game:\\c.bin");
  // The other thread runs between the step's status change and the rest of its step.
  IssueAfterExchange(
      l, kSecond, 0xBEEF,
      [&](uint32_t word, uint32_t value, uint8_t*) { return word == l + loader::kStatus && int32_t(value) == loader::kComplete; },
      [&](PPCContext& t, uint8_t* b) {
        EXPECT_EQ(rex::CallGuest(t, b, addr::kSndBLoaderRead, {l, 0, path, 0, 0x800, buffer, 0x800}), 0u);
      });
  rex::Store32(base(), l + loader::kCallback, kFirst);
  rex::Store32(base(), l + loader::kCallbackArg, 0xC0FFEE);
  ASSERT_EQ(Read(l, "game:\\c.bin", 0, 0x800, buffer, 0x800), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  ASSERT_TRUE(stepped_in_);
  EXPECT_EQ(first.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xC0FFEE, l}}));
  EXPECT_EQ(second.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xBEEF, l}}));
}

// The same for a load refused at its issue (a packed file read from an offset): the next load may
// be issued as soon as the busy word is clear, before the refused one has called its callback.
TEST_F(LoaderTest, ALoadIssuedAsThePreviousOneIsRefusedKeepsItsOwnCallback) {
  constexpr uint32_t kFirst = addr::kTestHooks + 0x98, kSecond = kFirst + 4;
  Bind("a/b.bin", 0x100, 0x200);
  auto& first = FakeAt(kFirst);
  auto& second = FakeAt(kSecond);
  const uint32_t l = NewLoader(), buffer = Alloc(0x200), path = Text("a/b.bin");
  // The busy word cleared at the end of the issue (the preparation's clear comes before the active
  // callback is set).
  IssueAfterExchange(
      l, kSecond, 0xBEEF,
      [&](uint32_t word, uint32_t value, uint8_t* b) {
        return word == l + loader::kBusy && value == 0 && rex::Load32(b, l + loader::kActiveCallback) == kFirst;
      },
      [&](PPCContext& t, uint8_t* b) {
        rex::CallGuest(t, b, addr::kSndBLoaderRead, {l, kBinder, path, 4, 0x100, buffer, 0x200});
      });
  rex::Store32(base(), l + loader::kCallback, kFirst);
  rex::Store32(base(), l + loader::kCallbackArg, 0xC0FFEE);
  ReadBound(l, 4, 0x100, buffer, 0x200);
  ASSERT_TRUE(stepped_in_);
  EXPECT_EQ(Status(l), loader::kFailed);
  EXPECT_EQ(first.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xC0FFEE, l}}));
  EXPECT_EQ(second.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xBEEF, l}}));
}

// What the binder answers decides what the loader opens: its location, the plain path when nothing
// is bound there, or nothing at all for a number it does not know.
TEST_F(LoaderTest, BinderAnswers) {
  HostWrite(root_ / "game/p.bin", Bytes(0x200, 12));
  const uint32_t l = NewLoader(), buffer = Alloc(0x200);
  auto& status = FakeAt(addr::kSndBBinderGetStatus).Does([](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r4), 2);
    rex::Store32(b, uint32_t(c.r4) + 4, 3);
  });
  // Not found: the lookup left the plain path in the loader's buffer; a binder with binds notices it.
  FakeAt(addr::kSndBBinderLocateForLoad).Does([](PPCContext& c, uint8_t* b) {
    rex::StoreString(b, uint32_t(c.r6), "game:\\p.bin");
    rex::Store32(b, uint32_t(c.r8), 0);
  });
  ClearSeen();
  ASSERT_EQ(ReadBound(l, 0, 0x200, buffer, 0x200), 0);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(GuestBytes(buffer, 0x200), Bytes(0x200, 12));
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kLoaderNotBound});
  EXPECT_EQ(status.count(), 1u);

  // By number: a number with a path, or an unknown number, fails the load.
  ClearSeen();
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderPrepare, {l, kBinder, Text("x"), 5, 0})), -1);
  EXPECT_EQ(Status(l), loader::kFailed);
  auto& by_id = FakeAt(addr::kSndBBinderLocateById);
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderPrepare, {l, kBinder, 0, 0x12345, 0})), -1);
  ASSERT_EQ(by_id.count(), 1u);
  EXPECT_EQ(by_id.calls()[0].r4, 0x2345u) << "numbers are 16 bits";
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::fs_text::kLoaderBadLocate, addr::fs_text::kLoaderIdNotFound}));

  // A location with a handle of its own: the handle is shared and never closed by the loader.
  const uint32_t opened = Alloc(4);
  ASSERT_EQ(CallR(addr::kSndBDeviceOpen, {addr::kPlainFileDeviceTable, Text("game:\\p.bin"), 3, 0, opened}), 0u);
  const uint32_t name = Text("game:\\p.bin");
  by_id.Does([&](PPCContext& c, uint8_t* b) {
    const uint32_t location = uint32_t(c.r5);
    rex::Store32(b, location + loader::kLocSource, rex::Load32(b, opened));
    rex::Store64(b, location + loader::kLocOffset, 0x100);
    rex::Store64(b, location + loader::kLocStoredSize, 0x80);
    rex::Store64(b, location + loader::kLocSize, 0x80);
    rex::Store32(b, location + loader::kLocPath, name);
    rex::Store32(b, uint32_t(c.r6), 1);
  });
  ASSERT_EQ(CallR(addr::kSndBLoaderPrepare, {l, kBinder, 0, 7, 0}), 0u);
  EXPECT_EQ(rex::Load8(base(), l + loader::kSharedHandle), 1u);
  ASSERT_EQ(CallR(addr::kSndBLoaderReadAgain, {l, 0, 0x80, buffer, 0x80}), 0u);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(GuestBytes(buffer, 0x80), Bytes(0x200, 12).substr(0x100, 0x80));
  const uint32_t size = Alloc(8);
  EXPECT_EQ(CallR(addr::kSndBLoaderGetFileSize, {l, size}), 0u);
  EXPECT_EQ(rex::Load64(base(), size), 0x80u) << "the located size";
  Call(addr::kSndBLoaderDestroy, {l});
  EXPECT_EQ(HandlesInUse(), 1u) << "the shared handle stays open";
}

// A load on a handle the caller holds reads from it without opening anything.
TEST_F(LoaderTest, ReadWithAHandle) {
  HostWrite(root_ / "game/w.bin", Bytes(0x300, 13));
  const uint32_t opened = Alloc(4), l = NewLoader(), buffer = Alloc(0x100);
  ASSERT_EQ(CallR(addr::kSndBDeviceOpen, {addr::kPlainFileDeviceTable, Text("game:\\w.bin"), 3, 0, opened}), 0u);
  Call(addr::kSndBLoaderSetCloseOption, {l, 0});
  ASSERT_EQ(CallR(addr::kSndBLoaderReadWithHandle,
                  {l, Word(opened), Text("game:\\w.bin"), 0x200, 0x100, buffer, 0x100}),
            0u);
  EXPECT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(GuestBytes(buffer, 0x100), Bytes(0x300, 13).substr(0x200));
  EXPECT_EQ(HandlesInUse(), 1u);
  const uint32_t handle = Alloc(4);
  Call(addr::kSndBLoaderGetHandle, {l, handle});
  EXPECT_EQ(Word(handle), Word(opened));
}

// Destroying a loader whose load can no longer be carried out (the file system is gone) ends with a
// warning instead of waiting for ever.
TEST_F(LoaderTest, ALoaderDestroyedAfterTheFileSystemStopsDoesNotWait) {
  HostWrite(root_ / "game/s.bin", Bytes(0x100, 11));
  const uint32_t l = NewLoader(), buffer = Alloc(0x100);
  ASSERT_EQ(Read(l, "game:\\s.bin", 0, 0x100, buffer, 0x100), 0);
  ASSERT_EQ(CallR(addr::kSndBFsFinish), 0u);
  ClearSeen();
  EXPECT_EQ(CallR(addr::kSndBLoaderDestroy, {l}), 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::fs_text::kLoaderOrphan, addr::fs_text::kTransferAbort}));
}

}  // namespace
}  // namespace game::audio_b_files
