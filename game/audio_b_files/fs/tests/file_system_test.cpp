/*
 * Checks sizing, start, finish and kicking of the file system by calling guest functions at their
 * addresses and comparing answers, notices and guest memory words with fixed numbers. The size
 * tests give the sums that the placement and start tests then rely on, 61792 bytes for the game's
 * configuration above all. Start state lives in guest globals and a second start is refused, so a
 * test that starts twice must finish in between; the fixture's TearDown finishes whatever still
 * runs. Some tests run the real modules, others put fakes at their addresses to record order,
 * registers or call counts.
 */
#include <string>
#include <vector>

#include "game/audio_b_files/testing/files_test.h"
#include "game/sound_b_engine/addresses.h"
#include "guest/startup.h"

namespace game::audio_b_files {
namespace {

using testing::FilesTest;

class FileSystemTest : public FilesTest {
 protected:
  // Gives a fresh guest area for a function's output word; the tests read only the first 4 of its
  // 8 bytes.
  uint32_t Out() { return Alloc(8); }
};

// The pieces add up as 640 + 40600 + 1760 + 10592 + 896 + 7296 + 0 = 61784, and 8 more bytes let
// the start align the area, which makes 61792. A change in one piece's size must be carried into
// the total here and into the offsets of the placement test.
TEST_F(FileSystemTest, TheGameConfigurationNeedsItsSevenPiecesPlusEight) {
  EXPECT_EQ(WorkSize(kGameConfig), 61792);
  const uint32_t out = Out();
  // For the size functions that answer through an output word. The word is first filled with a
  // pattern, so a call that returns 0 without writing fails instead of passing on the previous
  // call's value. The caller must also pass `out` among the arguments.
  auto sized = [&](uint32_t fn, std::initializer_list<uint64_t> args) {
    rex::Store32(base(), out, 0xEEEEEEEE);
    EXPECT_EQ(CallR(fn, args), 0u);
    return Word(out);
  };
  EXPECT_EQ(CallR(addr::kSndBHandlePoolWorkSize, {16}), 640u);
  // Two 32-bit counts share the first 64-bit argument: 16 in the high half and 57 in the low half.
  // The copy server's functions take count and mode packed the same way.
  EXPECT_EQ(sized(addr::kSndBLoaderPoolsWorkSize, {(uint64_t(16) << 32) | 57, 256, out}), 40600u);
  EXPECT_EQ(CallR(addr::kSndBReservePoolsWorkSize, {2, 8}), 1760u);
  EXPECT_EQ(CallR(addr::kSndBBinderWorkSize, {32, 256}), 10592u);
  EXPECT_EQ(sized(addr::kSndBPool48WorkSize, {16, out}), 896u);
  EXPECT_EQ(sized(addr::kSndBExtPoolWorkSize, {16, 256, out}), 7296u);
  EXPECT_EQ(sized(addr::kSndBCopyServerWorkSize, {0, out}), 0u);
  // A null configuration means the game's.
  EXPECT_EQ(CallR(addr::kSndBFsWorkSize, {0, out}), 0u);
  EXPECT_EQ(Word(out), 61792u);
}

TEST_F(FileSystemTest, WorkSizeCases) {
  const int32_t base_size = WorkSize(kGameConfig);
  // Word 8 is the path length. 20 gives the same size as 28, so 28 acts as the lower bound; 0 also
  // sizes like 28 but leaves a notice.
  Config short_path = kGameConfig, no_path = kGameConfig, path28 = kGameConfig;
  short_path[8] = 20;
  path28[8] = 28;
  no_path[8] = 0;
  EXPECT_EQ(WorkSize(short_path), WorkSize(path28));
  ClearSeen();
  EXPECT_EQ(WorkSize(no_path), WorkSize(path28));
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kConfigNoPath});
  EXPECT_LT(WorkSize(path28), base_size);

  // No reserve blocks: no reserve pools and one loader fewer per small block (8 x 552-byte records).
  Config no_reserve = kGameConfig;
  // The last 8 bytes are flags: a pool keeps one byte per record, rounded up to 8. Going from 57
  // to 49 loaders takes them from 64 to 56 bytes. The whole comes to 61792 - 1760 - 4416 - 8 =
  // 55608.
  no_reserve[3] = 0;
  EXPECT_EQ(WorkSize(no_reserve), base_size - 1760 - 8 * 552 - 8);

  // At path length 256 a loader record is 37 words of 8 bytes plus 256, hence 552. Here the path
  // takes the minimum, 4 words, so one record, 1 word of flags and 14 words of pool overhead give
  // 448 bytes, and 456 with the alignment reserve.
  Config zero = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Only the one system loader and the alignment reserve remain.
  EXPECT_EQ(WorkSize(zero), 8 * (37 + 4 + 1 + 14) + 8);

  Config copies = kGameConfig;
  copies[5] = 3;
  const uint32_t out = Out();
  // The high half is the number of copies, the low half the thread mode. Mode 0 with 3 copies
  // needs 8 * 87 + 324 = 1020 bytes; mode 2 has smaller records (15 words instead of 24) and needs
  // 8 * 60 + 36 = 516.
  EXPECT_EQ(CallR(addr::kSndBCopyServerWorkSize, {(uint64_t(3) << 32) | 0, out}), 0u);
  const uint32_t mode0 = Word(out);
  EXPECT_EQ(mode0, 8u * (24 * 3 + 1 + 14) + 324);
  EXPECT_EQ(CallR(addr::kSndBCopyServerWorkSize, {(uint64_t(3) << 32) | 2, out}), 0u);
  EXPECT_EQ(Word(out), 8u * (15 * 3 + 1 + 14) + 36);
  // Mode 3 is refused only when there are copies to serve; the next call shows that count 0 is
  // answered before the mode matters.
  EXPECT_EQ(int32_t(CallR(addr::kSndBCopyServerWorkSize, {(uint64_t(3) << 32) | 3, out})), -2);
  EXPECT_EQ(CallR(addr::kSndBCopyServerWorkSize, {(uint64_t(0) << 32) | 3, out}), 0u) << "count 0: 0 whatever the mode";
  EXPECT_EQ(Word(out), 0u);
  // Three more extended records of 448 bytes (and one more flag byte group), and the copy server's area.
  EXPECT_EQ(WorkSize(copies), base_size + 3 * 448 + 8 + int32_t(mode0));
}

TEST_F(FileSystemTest, BadConfigurationsAndOutputsAreRefused) {
  // Starts at 1 because word 0, the thread mode, may be negative. StartFs falls back to a 64-byte
  // area when sizing fails, so an answer of -2 rather than -3 also shows that the configuration is
  // checked before the area's size.
  for (uint32_t word = 1; word < 9; ++word) {
    Config c = kGameConfig;
    c[word] = -1;
    SCOPED_TRACE(word);
    EXPECT_EQ(WorkSize(c), -2);
    EXPECT_EQ(StartFs(c), -2);
    EXPECT_EQ(Word(addr::kFsStarted), 0u);
  }
  Config mode = kGameConfig;
  mode[0] = -1;
  EXPECT_GT(WorkSize(mode), 0) << "the thread mode is not checked";
  EXPECT_EQ(int32_t(CallR(addr::kSndBFsWorkSize, {LayConfig(kGameConfig), 0})), -2);
}

// Sizes that would wrap in 32 bits are refused with -3 instead of giving a small area.
TEST_F(FileSystemTest, WorkSizesPastTwoGigabytesAreRefused) {
  // Each case enlarges one word of the game's configuration and leaves the others alone, so a
  // failure points at the sum or product that word enters.
  const struct {
    uint32_t word;
    int32_t value;
  } cases[] = {{2, 0x01000000}, {7, 0x7FFFFFFF}, {1, 0x40000000}, {4, 0x7FFFFFF0}, {8, 0x7FFFFFFF}, {3, 0x00400000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Config config = kGameConfig;
    config[c.word] = c.value;
    EXPECT_EQ(WorkSize(config), -3);
    EXPECT_EQ(StartFs(config), -3);
    EXPECT_EQ(Word(addr::kFsStarted), 0u) << "the start is undone";
  }
  // Just under the limit still works out (a pool of 8-byte records).
  const uint32_t out = Out();
  // 0x02000000 records of 48 bytes, one flag byte each and 112 bytes of overhead make 1644167280,
  // below the limit of 2147483648.
  EXPECT_EQ(CallR(addr::kSndBPool48WorkSize, {0x02000000, out}), 0u);
  EXPECT_EQ(Word(out), 8u * (6 * 0x02000000u + 0x00400000u + 14));
}

TEST_F(FileSystemTest, StartAndFinishRunTheModulesInOrder) {
  // Each module function is replaced by a fake that only notes its name, so nothing is built and
  // just the order of calls is tested. Teardown must mirror the build: what starts first, the
  // request servers, stops last.
  std::vector<std::string> order;
  std::mutex m;
  const std::pair<uint32_t, const char*> steps[] = {
      {addr::kSndBRequestServersStart, "request servers"}, {addr::kSndBUnpackServerStart, "unpack server"},
      {addr::kSndBHandlePoolInit, "handles"},               {addr::kSndBLoaderPoolsInit, "loaders"},
      {addr::kSndBReservePoolsInit, "reserve"},             {addr::kSndBBinderInit, "binder"},
      {addr::kSndBPool48Init, "pool48"},                    {addr::kSndBExtPoolInit, "ext"},
      {addr::kSndBCopyServerInit, "copy"},                  {addr::kSndBTickSetCallback, "callback"},             {addr::kSndBTickFinish, "~tick"},
      {addr::kSndBCopyServerFinish, "~copy"},               {addr::kSndBExtPoolFinish, "~ext"},
      {addr::kSndBPool48Finish, "~pool48"},                 {addr::kSndBBinderFinish, "~binder"},
      {addr::kSndBReservePoolsFinish, "~reserve"},          {addr::kSndBLoaderPoolsFinish, "~loaders"},
      {addr::kSndBHandlePoolFinish, "~handles"},            {addr::kSndBUnpackServerStop, "~unpack server"},
      {addr::kSndBRequestServersStop, "~request servers"}};
  for (const auto& [at, name] : steps) {
    // The name is copied into the fake, since the loop's own variable is gone by the time the fake
    // runs. Setting r3 to 0 answers success, as the real functions do.
    FakeAt(at).Does([&, name = std::string(name)](PPCContext& c, uint8_t*) {
      std::lock_guard lock(m);
      order.push_back(name);
      c.r3 = 0;
    });
  }
  // r3 points at the tick's settings in guest memory. Their first two words go into the order
  // text, so "tick 2,1" also proves that thread mode 2 was handed on.
  FakeAt(addr::kSndBTickStartDefault).Does([&](PPCContext& c, uint8_t* b) {
    order.push_back("tick " + std::to_string(rex::Load32(b, uint32_t(c.r3))) + "," +
                    std::to_string(rex::Load32(b, uint32_t(c.r3) + 4)));
  });
  Config c = kGameConfig;
  c[0] = 2;
  ASSERT_EQ(StartFs(c), 0);
  Call(addr::kSndBFsFinish);
  EXPECT_EQ(Result(), 0u);
  // The callback is set twice: once right after the tick starts, and again right before the tick
  // is finished.
  const std::vector<std::string> want = {
      "request servers", "unpack server", "handles", "loaders", "reserve", "binder", "pool48", "ext", "copy",
      "tick 2,1", "callback", "callback", "~tick", "~copy", "~ext", "~pool48", "~binder", "~reserve", "~loaders",
      "~handles", "~unpack server", "~request servers"};
  EXPECT_EQ(order, want);
}

TEST_F(FileSystemTest, TheBuildPlacesEachPieceBehindTheLast) {
  std::vector<uint32_t> cursors;
  for (uint32_t at : {addr::kSndBHandlePoolInit, addr::kSndBLoaderPoolsInit, addr::kSndBReservePoolsInit,
                      addr::kSndBBinderInit, addr::kSndBPool48Init, addr::kSndBExtPoolInit, addr::kSndBCopyServerInit}) {
    // Despite its name, this flag only picks the register the area arrives in: r5 for functions
    // that take it as third argument, r4 for those that take it second.
    const bool by_value = at == addr::kSndBLoaderPoolsInit || at == addr::kSndBExtPoolInit ||
                          at == addr::kSndBReservePoolsInit || at == addr::kSndBBinderInit;
    FakeAt(at).Does([&cursors, at, by_value](PPCContext& c, uint8_t*) {
      cursors.push_back(uint32_t(at == addr::kSndBCopyServerInit ? c.r4 : by_value ? c.r5 : c.r4));
      c.r3 = 0;
    });
  }
  // The 4 bytes lost to alignment come out of the 8 reserved in the total: the pieces end at 4 +
  // 61784 = 61788, within 61792.
  const uint32_t area = Alloc(70000) + 4;  // not 8-aligned: the first piece starts 4 bytes further
  ASSERT_EQ(CallR(addr::kSndBFsInit, {LayConfig(kGameConfig), area, 61792}), 0u);
  // Each offset is the sum of the sizes before it, for example 640 + 40600 = 41240 for the reserve
  // pools and 41240 + 1760 = 43000 for the binder. The copy server is called with its place even
  // though its count is 0.
  EXPECT_EQ(cursors, (std::vector<uint32_t>{area + 4, area + 4 + 640, area + 4 + 41240, area + 4 + 43000,
                                            area + 4 + 53592, area + 4 + 54488, area + 4 + 61784}));
}

TEST_F(FileSystemTest, SecondStartAndSecondFinishAreRefused) {
  ASSERT_EQ(StartFs(kKickedConfig), 0);
  // Remembered so that the refused second start can be shown to leave the running server in place.
  const uint32_t server = CallR(addr::kSndBRequestServerGet, {0});
  ClearSeen();
  EXPECT_EQ(StartFs(kKickedConfig), -1);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kFsStartedTwice});
  EXPECT_EQ(CallR(addr::kSndBRequestServerGet, {0}), server) << "the running file system is untouched";
  EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBFsFinish)), -1);
  // And it starts again after a finish.
  EXPECT_EQ(StartFs(kKickedConfig), 0);
}

TEST_F(FileSystemTest, ASmallAreaUndoesTheStart) {
  const uint32_t config = LayConfig(kKickedConfig);
  // One byte short of the 61792 needed. The null server afterwards shows that the failed start
  // leaves no request server behind, and the last call that a new start is then possible.
  EXPECT_EQ(int32_t(CallR(addr::kSndBFsInit, {config, Alloc(61792), 61791})), -3);
  EXPECT_EQ(Word(addr::kFsStarted), 0u);
  EXPECT_EQ(CallR(addr::kSndBRequestServerGet, {0}), 0u);
  EXPECT_EQ(CallR(addr::kSndBFsInit, {config, Alloc(61792), 61792}), 0u);
}

TEST_F(FileSystemTest, AnAreaOfSizeZeroComesFromTheAllocationHooks) {
  // Guest addresses for the two fake hooks. The values 7 and 9 given with them come back in r3,
  // which tells the hooks' contexts apart.
  constexpr uint32_t kAllocate = addr::kTestHooks + 0x20, kRelease = addr::kTestHooks + 0x24;
  const uint32_t arena = Alloc(70000);
  auto& allocate = FakeAt(kAllocate).Returns(arena);
  auto& release = FakeAt(kRelease);
  const uint32_t hooks = Word(addr::kFsMemHooksAddress);
  Call(addr::kSndBMemHooksSetAlloc, {hooks, kAllocate, 7});
  Call(addr::kSndBMemHooksSetFree, {hooks, kRelease, 9});
  ASSERT_EQ(CallR(addr::kSndBFsInit, {LayConfig(kKickedConfig), 0, 0}), 0u);
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_EQ(allocate.calls()[0].r3, 7u);
  EXPECT_EQ(allocate.calls()[0].r4, 61792u);
  // The block is remembered because the file system must give back only what it took itself: the
  // finish passes exactly this address to the release hook.
  EXPECT_EQ(Word(addr::kFsOwnBlock), arena);
  EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.Args()[0], (std::pair<uint32_t, uint32_t>{9, arena}));
  EXPECT_EQ(Word(hooks + mem_hooks::kAlloc), 0u) << "the hooks are removed";

  // No block: -3, nothing started.
  Call(addr::kSndBMemHooksSetAlloc, {hooks, kAllocate, 7});
  allocate.Returns(0);
  ClearSeen();
  EXPECT_EQ(int32_t(CallR(addr::kSndBFsInit, {LayConfig(kKickedConfig), 0, 0})), -3);
  EXPECT_EQ(Word(addr::kFsStarted), 0u);
  EXPECT_TRUE(Saw("no work block from the allocation hooks"));
}

TEST_F(FileSystemTest, ServersByThreadMode) {
  const struct {
    int32_t mode;
    bool threads;
  } cases[] = {{0, true}, {1, false}, {2, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Config config = kGameConfig;
    config[0] = c.mode;
    // With the game's count of 0 no control block would exist, and the lock and thread checks
    // below would have nothing to read.
    config[5] = 1;  // one copy request: the copy server is built
    ASSERT_EQ(StartFs(config), 0);
    for (uint32_t i = 0; i < 5; ++i) {
      const uint32_t server = CallR(addr::kSndBRequestServerGet, {i});
      ASSERT_NE(server, 0u);
      EXPECT_EQ(Word(server + server::kThread) != 0, c.threads);
    }
    const uint32_t unpack = CallR(addr::kSndBUnpackServerGet, {0});
    EXPECT_EQ(Word(unpack + server::kThread) != 0, c.threads);
    EXPECT_NE(CallR(addr::kSndBUnpackScratchGet, {0}), 0u);
    EXPECT_EQ(Word(addr::kSndBTickService + tick::kThread) != 0, c.threads);
    // An unknown mode gives only the copy server a thread; mode 1 a lock and no thread; mode 2 neither.
    const uint32_t control = Word(addr::kCopyServerControl);
    ASSERT_NE(control, 0u);
    EXPECT_EQ(Word(control + copy_server::kThread) != 0, c.mode == 0 || c.mode == 7);
    EXPECT_EQ(Word(control + copy_server::kLock) != 0, c.mode != 2);
    // Finishing inside the loop is required: the next mode's start would otherwise be refused as a
    // second start.
    EXPECT_EQ(CallR(addr::kSndBFsFinish), 0u);
    EXPECT_EQ(CallR(addr::kSndBRequestServerGet, {0}), 0u);
    EXPECT_EQ(Word(addr::kCopyServerControl), 0u);
  }
  // Names lie 32 bytes apart, so the fifth server's is at 4 * 32 = 128. They are still readable
  // here, after the last finish.
  EXPECT_EQ(rex::LoadString(base(), addr::kSndBRequestServers + fs_servers::kNames, 32), "SndBFsDrive0");
  EXPECT_EQ(rex::LoadString(base(), addr::kSndBRequestServers + fs_servers::kNames + 4 * 32, 32), "SndBFsMemory");
  EXPECT_EQ(rex::LoadString(base(), addr::kSndBUnpackServer + fs_servers::kUName, 32), "SndBFsUnpack0");
  ClearSeen();
  EXPECT_EQ(CallR(addr::kSndBRequestServerGet, {5}), 0u);
  // The index is passed sign-extended to 64 bits, as a guest register would hold -1. Both ends of
  // the range 0 to 4 are tried, and each bad index leaves one notice.
  EXPECT_EQ(CallR(addr::kSndBRequestServerGet, {uint64_t(int64_t(-1))}), 0u);
  EXPECT_EQ(Texts().size(), 2u);
  EXPECT_TRUE(Saw("server index out of range"));
}

TEST_F(FileSystemTest, ThreadedServersRunAtTheirPrioritiesOnProcessorFive) {
  // The fakes go in before the start, because the threads get their priority and processor while
  // it runs.
  auto& priority = FakeAt(audio_b_base::addr::kSndBThreadSetPriority);
  auto& processor = FakeAt(audio_b_base::addr::kSndBThreadSetAffinity);
  ASSERT_EQ(StartFs(kGameConfig), 0);
  std::vector<int32_t> priorities;
  for (const auto& c : priority.calls()) priorities.push_back(int32_t(c.r4));
  // Five request servers, the unpack server, then the tick thread.
  EXPECT_EQ(priorities, (std::vector<int32_t>{2, 2, 2, 2, -2, -2, 2}));
  for (const auto& c : processor.calls()) EXPECT_EQ(c.r4, 5u);
  EXPECT_EQ(processor.count(), 7u);
}

TEST_F(FileSystemTest, KicksTakeTheirBusyWords) {
  ASSERT_EQ(StartFs(kKickedConfig), 0);
  // Counts kicks without doing their work. One full round is 6: five request servers and the
  // unpack server.
  auto& kick = FakeAt(addr::kSndBServerKick);
  Call(addr::kSndBFsTickCallback);
  EXPECT_EQ(kick.count(), 6u);
  // Set by hand to look like a round in progress. The callback then skips the five request servers
  // and kicks only the unpack server, 6 + 1 = 7.
  rex::Store32(base(), addr::kFsKickRequestBusy, 1);
  Call(addr::kSndBFsTickCallback);
  EXPECT_EQ(kick.count(), 7u) << "another thread is kicking the request servers";
  Call(addr::kSndBFsKickAllServers);
  EXPECT_EQ(kick.count(), 13u) << "without busy words";
  // Must be cleared first: the callback that SndBFsExecute runs here respects the busy word and
  // would otherwise add 1 kick instead of 6.
  rex::Store32(base(), addr::kFsKickRequestBusy, 0);
  Call(addr::kSndBFsExecute);
  EXPECT_EQ(kick.count(), 19u) << "no tick thread: the caller runs the callback";
}

TEST_F(FileSystemTest, ReservePools) {
  const uint32_t area = Alloc(4096);
  EXPECT_EQ(CallR(addr::kSndBReservePoolsInit, {0, 0, area, 0}), 0u) << "count 0 builds nothing";
  EXPECT_EQ(Word(addr::kReservePools + reserve_pools::kRecordAddress), 0u);
  ClearSeen();
  // The count 0 build left no record but still counts as a start, so this one is refused until a
  // finish.
  EXPECT_EQ(int32_t(CallR(addr::kSndBReservePoolsInit, {2, 8, area, 1760})), -1);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::fs_text::kReserveStarted});
  EXPECT_EQ(CallR(addr::kSndBReservePoolsFinish), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBReservePoolsFinish)), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBReservePoolsInit, {2, 8, area, 1759})), -1);
  // Brings the pools back to not started, however the refused build left them, so that the next
  // answer of -1 comes from its own arguments and not from a double start.
  Call(addr::kSndBReservePoolsFinish);
  EXPECT_EQ(int32_t(CallR(addr::kSndBReservePoolsInit, {2, 0, area, 1760})), -1);
  Call(addr::kSndBReservePoolsFinish);
  ASSERT_EQ(CallR(addr::kSndBReservePoolsInit, {2, 8, area, 1760}), 0u);
  const uint32_t record = Word(addr::kReservePools + reserve_pools::kRecordAddress);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(Word(record + reserve_pools::kCount), 2u);
  EXPECT_EQ(Word(record + reserve_pools::kSmallCount), 8u);
  EXPECT_EQ(Word(Word(record + reserve_pools::kPool) + fixed_pool::kStride), 696u);
  // The first pool takes 2 * 696 bytes, 8 of flags and 112 of overhead, which is 1512. The small
  // pool behind it takes the remaining 248 of the 1760.
  EXPECT_EQ(Word(record + reserve_pools::kSmallPool), area + 1512);
  EXPECT_EQ(CallR(addr::kSndBReservePoolsFinish), 0u);
  EXPECT_EQ(Word(addr::kReservePools + reserve_pools::kRecordAddress), 0u);
}

TEST_F(FileSystemTest, RecordPoolsAndCopyServer) {
  const uint32_t out = Out(), area = Alloc(8192);
  EXPECT_EQ(CallR(addr::kSndBExtPoolWorkSize, {1, 28, out}), 0u);
  // The 28 in this sum counts 8-byte words (224 / 8) and only happens to equal the path length
  // passed in. The result is 344 bytes.
  EXPECT_EQ(Word(out), 8u * (28 + 1 + 14)) << "224-byte blocks";
  EXPECT_EQ(CallR(addr::kSndBExtPoolWorkSize, {1, 0, 0}), 0u) << "a null output is allowed";
  EXPECT_EQ(int32_t(CallR(addr::kSndBExtPoolWorkSize, {1, uint64_t(int64_t(-1)), out})), -2);
  EXPECT_EQ(CallR(addr::kSndBPool48Init, {0, area, 0}), 0u) << "count 0 and size 0 build nothing";
  EXPECT_EQ(Word(addr::kPool48), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPool48Init, {0, area, 0})), -1);
  EXPECT_EQ(CallR(addr::kSndBPool48Finish), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPool48Finish)), -1);
  // Four records would need 8 * (24 + 1 + 14) = 312 bytes. The refused build also clears the
  // started word, so no finish is called for.
  EXPECT_EQ(int32_t(CallR(addr::kSndBPool48Init, {4, area, 100})), -1) << "too small";
  EXPECT_EQ(Word(addr::kPool48Started), 0u) << "finished again";
  EXPECT_EQ(CallR(addr::kSndBExtPoolInit, {2, 28, area, 8 * (56 + 1 + 14)}), 0u);
  EXPECT_EQ(Word(Word(addr::kExtPool) + fixed_pool::kStride), 224u);
  EXPECT_EQ(Word(addr::kExtPoolExtension), 28u);
  EXPECT_EQ(CallR(addr::kSndBExtPoolFinish), 0u);

  EXPECT_EQ(CallR(addr::kSndBCopyServerInit, {0, area, 0}), 0u) << "count 0 builds nothing";
  EXPECT_EQ(Word(addr::kCopyServerControl), 0u);
  EXPECT_EQ(CallR(addr::kSndBCopyServerFinish), 0u);
  // Too small an area gives -2 here, whereas the record pools answer -1.
  EXPECT_EQ(int32_t(CallR(addr::kSndBCopyServerInit, {(uint64_t(2) << 32) | 1, area, 100})), -2);
  EXPECT_EQ(Word(addr::kCopyServerStarted), 0u);
  // Mode 1 with 2 copies, in exactly 612 bytes. The area starts 4 bytes off, and the control block
  // lands on the next multiple of 8.
  ASSERT_EQ(CallR(addr::kSndBCopyServerInit, {(uint64_t(2) << 32) | 1, area + 4, 8 * (48 + 1 + 14) + 108}), 0u);
  const uint32_t control = Word(addr::kCopyServerControl);
  EXPECT_EQ(control, area + 8);
  EXPECT_NE(Word(control + copy_server::kLock), 0u);
  EXPECT_EQ(Word(control + copy_server::kThread), 0u);
  EXPECT_EQ(Word(Word(control + copy_server::kPool) + fixed_pool::kStride), 192u);
  EXPECT_EQ(Word(control + copy_server::kCount), 2u);
  // Mode 1 has a lock but no thread, so the test runs the work itself; with no request waiting it
  // answers 0.
  EXPECT_EQ(CallR(addr::kSndBCopyServerWork, {control}), 0u);
  EXPECT_EQ(CallR(addr::kSndBCopyServerFinish), 0u);
}

TEST_F(FileSystemTest, ParameterRecordsStartWithTheirValues) {
  for (uint32_t record : {addr::kSndBParamRecordA, addr::kSndBParamRecordB}) {
    // The fill makes the zeros below meaningful: a word the initialiser skipped would still read
    // 0xABABABAB.
    rex::FillGuest(base(), record, 0xAB, param_record::kSize);
  }
  Call(addr::kSndBParamRecordInitA);
  Call(addr::kSndBParamRecordInitB);
  for (uint32_t record : {addr::kSndBParamRecordA, addr::kSndBParamRecordB}) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 10; ++i) words.push_back(Word(record + 4 * i));
    EXPECT_EQ(words, (std::vector<uint32_t>{4, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  }
  // Slots count from 1, so slot 1 is the table's first word. This ties the initialiser to its
  // place in the startup table, not just to its effect when called directly.
  EXPECT_EQ(Word(guest::kObjectInitialisersFirst + 4 * (addr::kSndBParamRecordInitASlot - 1)),
            addr::kSndBParamRecordInitA);
}

}  // namespace
}  // namespace game::audio_b_files
