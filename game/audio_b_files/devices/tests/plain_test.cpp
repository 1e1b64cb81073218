/*
 * Exercises the driver for ordinary files and the handle pool beneath it, partly on real files in
 * the fixture's temporary folders and partly on faked platform calls where the exact arguments
 * matter. A successful open takes a handle from the pool of four and a close gives it back, so
 * several tests finish by checking that none is in use. Calls answer 0 or -1, while the bytes
 * moved and the current file size are read from the handle's fields. Messages pile up until
 * ClearSeen, which is why it runs before steps whose messages are compared exactly.
 */
#include <cstdlib>

#include "devices_fixture.h"
#include "guest/imports.h"

namespace game::audio_b_files {
namespace {

using Msgs = std::vector<uint32_t>;

class PlainTest : public DevicesTest {
 protected:
  // Opens through the driver; answers the handle, or 0 when the open failed.
  uint32_t Open(const std::string& name, uint32_t mode, uint32_t access) {
    const uint32_t out = Alloc(4);
    // The marker makes a write to the output visible when the open fails, which comparing with 0
    // would not.
    rex::Store32(base(), out, 0xDEAD);
    const int32_t result = int32_t(CallR(addr::kSndBPlainOpen, {Text(name), mode, access, out}));
    if (result != 0) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Word(out), 0xDEADu) << "a failed open writes nothing";
      return 0;
    }
    return Word(out);
  }
  // A transfer that moves fewer bytes than asked still answers 0; callers look at kReadCount for
  // the amount.
  int32_t Read(uint32_t handle, int64_t position, int64_t count, uint32_t buffer, int64_t capacity) {
    return int32_t(CallR(addr::kSndBPlainRead, {handle, uint64_t(position), uint64_t(count), buffer, uint64_t(capacity)}));
  }
  int32_t Write(uint32_t handle, int64_t position, const std::string& data) {
    const uint32_t buffer = Text(data);
    // Count and capacity are both the length of the data, so the capacity does not shorten the
    // write.
    return int32_t(CallR(addr::kSndBPlainWrite, {handle, uint64_t(position), data.size(), buffer, data.size()}));
  }
};

TEST_F(PlainTest, HandlePoolLifecycle) {
  EXPECT_EQ(CallR(addr::kSndBHandleSize), 32u);
  // No handles need no memory. At 32 bytes each, 0xFFFFFFFF handles exceed what 32 bits can
  // express, and the answer is 0 instead of a small wrapped size.
  EXPECT_EQ(CallR(addr::kSndBHandlePoolWorkSize, {0}), 0u);
  EXPECT_EQ(CallR(addr::kSndBHandlePoolWorkSize, {0xFFFFFFFFu}), 0u);
  EXPECT_EQ(CallR(addr::kSndBHandlePoolWorkSize, {16}), CallR(addr::kSndBFixedPoolWorkSize, {32, 16}));
  // The fixture has already started the pool, so this second start is only reported; the
  // allocation after it still works.
  Call(addr::kSndBHandlePoolInit, {kHandles, Alloc(1024), 1024});
  EXPECT_EQ(Messages(), Msgs{bf::text::kMsgHandlePoolStarted});
  const uint32_t stride = Alloc(4);
  const uint32_t h = CallR(addr::kSndBHandleAlloc, {stride});
  EXPECT_NE(h, 0u);
  EXPECT_EQ(Word(stride), 32u);
  Call(addr::kSndBHandleFree, {h});
  Call(addr::kSndBHandlePoolFinish);
  // Finishing clears the pool's address, and an allocation from then on answers 0 instead of
  // reaching into the old area.
  EXPECT_EQ(Word(addr::kHandlePool), 0u);
  EXPECT_EQ(CallR(addr::kSndBHandleAlloc, {stride}), 0u);
  ClearSeen();
  Call(addr::kSndBHandlePoolFinish);
  const uint32_t needed = CallR(addr::kSndBHandlePoolWorkSize, {kHandles});
  // One byte less than needed is refused. Of the two messages, the first belongs to the repeated
  // finish and the second, formatted in the report buffer, to this start.
  Call(addr::kSndBHandlePoolInit, {kHandles, Alloc(needed), needed - 1});
  EXPECT_EQ(Messages(), (Msgs{bf::text::kMsgHandlePoolNotStarted, audio_b_base::addr::kReportBuffer}));
  EXPECT_EQ(Word(addr::kHandlePoolStarted), 0u) << "a too small area leaves the pool not started";
}

TEST_F(PlainTest, OpenMapsModeAndAccessAndRetriesWritersOnce) {
  // With the parent folder in place, the retry finds nothing to create, so the faked directory
  // call must stay unused.
  std::filesystem::create_directories(root_ / "user/n");
  // Both ways of creating a file fail, so each open shows the arguments it passes and must then
  // return its handle to the pool.
  Fake& through = FakeAt(guest::kFileCreateWriteThrough).Returns(0xFFFFFFFFu);
  Fake& plain = FakeAt(guest::kFileCreate).Returns(0xFFFFFFFFu);
  Fake& make = FakeAt(guest::kDirectoryCreate).Returns(1);
  // Each row gives mode and access, then the disposition and access word expected from them. Modes
  // 6 and 7 have no disposition and pass 0, mode 10 opens like mode 3, and access 3 passes an
  // access word of 0.
  const struct {
    uint32_t mode, access, disposition, access_word;
  } cases[] = {{0, 0, 4, 0x80000000u}, {1, 1, 2, 0x40000000u}, {2, 2, 1, 0xC0000000u}, {3, 3, 3, 0},
               {4, 0, 4, 0x80000000u}, {5, 1, 5, 0x40000000u}, {10, 0, 3, 0x80000000u}, {7, 0, 0, 0x80000000u},
               {6, 0, 0, 0x80000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const size_t before = through.count();
    ClearSeen();
    EXPECT_EQ(Open("usr:\\n\\f.bin", c.mode, c.access), 0u);
    // Access 3 asks for neither reading nor writing, yet it is tried twice like a writer.
    const size_t calls = c.access_word == 0x80000000u ? 1 : 2;  // only pure readers give up at once
    ASSERT_EQ(through.count(), before + calls);
    const rex::testing::FakeCall& call = through.calls().back();
    EXPECT_EQ(uint32_t(call.r4), c.access_word);
    EXPECT_EQ(uint32_t(call.r5), 3u);
    EXPECT_EQ(uint32_t(call.r7), c.disposition);
    EXPECT_EQ(uint32_t(call.r8), 0x88000000u);
    EXPECT_EQ(Messages(), Msgs{bf::text::kMsgPlainOpenFailed});
    EXPECT_EQ(InUse(), 0u) << "the handle went back to the pool";
  }
  EXPECT_EQ(plain.count(), 0u);
  EXPECT_EQ(make.count(), 0u) << "the parent exists as far as attributes tell";
  // A nonzero word here switches opens to the other create call. The flags then lack 0x80000000
  // but are otherwise the same as above.
  rex::Store32(base(), addr::kSndBPlainNoWriteThrough, 1);
  EXPECT_EQ(Open("usr:\\f.bin", 3, 0), 0u);
  ASSERT_EQ(plain.count(), 1u);
  EXPECT_EQ(uint32_t(plain.calls()[0].r8), 0x08000000u);
}

TEST_F(PlainTest, WritersMakeMissingDirectoriesButNeverADriveRoot) {
  EXPECT_EQ(Open("usr:\\nd\\x.bin", device::kModeOpenExisting, device::kAccessRead), 0u);
  EXPECT_FALSE(std::filesystem::exists(root_ / "user/nd")) << "a reader makes no directory";
  // Neither a nor b exists, so the first attempt fails, both levels are made, and the second
  // attempt creates the file.
  const uint32_t h = Open("usr:\\a\\b\\c.bin", device::kModeCreateAlways, device::kAccessWrite);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "user/a/b/c.bin"));
  EXPECT_EQ(CallR(addr::kSndBPlainClose, {h}), 0u);
  EXPECT_EQ(InUse(), 0u);

  std::vector<std::string> made_names;
  // The fake captures this by reference, so the assignments below change its answer without
  // installing another fake.
  uint32_t make_result = 1;
  Fake& make = FakeAt(guest::kDirectoryCreate).Does([&](PPCContext& c, uint8_t* b) {
    made_names.push_back(rex::LoadString(b, uint32_t(c.r3)));
    c.r3 = make_result;
  });
  // Reporting every path as absent forces a create call for each parent, which makes the list of
  // names complete.
  FakeAt(guest::kFileGetAttributes).Returns(0xFFFFFFFFu);
  // The last part counts as a file name and "x:" as a drive root, so only the level between them
  // is made.
  EXPECT_EQ(CallR(addr::kSndBPlainMakeDirectories, {Text("x:\\d\\f")}), 0u);
  EXPECT_EQ(made_names, (std::vector<std::string>{"x:\\d"}));
  EXPECT_EQ(CallR(addr::kSndBPlainMakeDirectories, {Text("p\\q\\")}), 0u);
  EXPECT_EQ(made_names, (std::vector<std::string>{"x:\\d", "p", "p\\q"})) << "a trailing backslash makes its last";
  EXPECT_EQ(CallR(addr::kSndBPlainMakeDirectories, {Text("")}), 0u);
  // From here directory creation fails, and the driver passes that on as -1.
  make_result = 0;
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainMakeDirectories, {Text("a\\b")})), -1);
  // Names whose parents cannot fit the 260-byte buffer are refused before anything is made.
  const size_t made = make.count();
  make_result = 1;
  // The name has 2 + 258 = 260 characters, and its terminator no longer fits. In the next call 2 +
  // 257 = 259 characters plus the terminator fill the 260 bytes exactly, and its one parent, "a",
  // is made.
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainMakeDirectories, {Text("a\\" + std::string(258, 'n'))})), -1);
  EXPECT_EQ(CallR(addr::kSndBPlainMakeDirectories, {Text("a\\" + std::string(257, 'n'))}), 0u);
  EXPECT_EQ(make.count(), made + 1);
}

TEST_F(PlainTest, ReadsAtAndPastTheEndAndWritesThatGrowTheFile) {
  std::string data;
  for (int i = 0; i < 70; ++i) data.push_back(char('A' + i % 26));
  HostWrite(root_ / "game/d.bin", data);
  const uint32_t h = Open("GAME:\\d.bin", device::kModeOpenExisting, device::kAccessRead);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Field64(h, file_handle::kSize), 70);
  // The count is -1 until a write has succeeded, so it cannot be mistaken for a write of 0 bytes.
  EXPECT_EQ(Field64(h, file_handle::kWriteCount), -1);
  const uint32_t buffer = Alloc(128);
  // The amount moved is the smallest of count, capacity and the bytes left: position 30 of 70
  // leaves 40, and position 69 leaves 1. At or past the end it is 0, and the read still succeeds.
  const struct {
    int64_t position, count, capacity, moved;
  } reads[] = {{0, 100, 40, 40}, {30, 100, 100, 40}, {69, 5, 5, 1}, {70, 5, 5, 0}, {500, 5, 5, 0}, {0, 0, 5, 0}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.position);
    // Zeros after the transferred bytes end the string read back below, so a byte too many would
    // show.
    rex::FillGuest(base(), buffer, 0, 128);
    EXPECT_EQ(Read(h, r.position, r.count, buffer, r.capacity), 0);
    EXPECT_EQ(Field64(h, file_handle::kReadCount), r.moved);
    // Position 500 would make substr throw, so positions at or past the end use 0; the length is 0
    // there and the result is empty.
    EXPECT_EQ(rex::LoadString(base(), buffer, 128), data.substr(size_t(r.position) < data.size() ? r.position : 0,
                                                                size_t(r.moved)));
  }
  EXPECT_EQ(Write(h, 0, "x"), -1) << "a reader cannot write";
  EXPECT_EQ(Field64(h, file_handle::kWriteCount), -1);
  Call(addr::kSndBPlainClose, {h});

  HostWrite(root_ / "user/w.bin", "0123456789");
  const uint32_t w = Open("usr:\\w.bin", device::kModeOpenExisting, device::kAccessBoth);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(Write(w, 6, "abcdefghij"), 0);
  EXPECT_EQ(Field64(w, file_handle::kWriteCount), 10);
  EXPECT_EQ(Field64(w, file_handle::kSize), 16) << "10 bytes at size - 4 grow it by 6";
  // A write that ends inside the file leaves the size alone.
  EXPECT_EQ(Write(w, 2, "ZZ"), 0);
  EXPECT_EQ(Field64(w, file_handle::kSize), 16);
  EXPECT_EQ(CallR(addr::kSndBPlainFlush, {w}), 0u);
  HostWrite(root_ / "expected.bin", "01ZZ45abcdefghij");
  // cmp runs as a separate process while the handle is still open, so bytes held back inside this
  // process would show as a difference.
  EXPECT_EQ(std::system(("cmp -s " + (root_ / "user/w.bin").string() + " " + (root_ / "expected.bin").string()).c_str()), 0);
  // Shrinking from 16 to 3 updates the size kept in the handle as well as the file itself.
  EXPECT_EQ(CallR(addr::kSndBPlainSetSize, {w, 3}), 0u);
  EXPECT_EQ(Field64(w, file_handle::kSize), 3);
  EXPECT_EQ(HostRead(root_ / "user/w.bin"), "01Z");
  const uint32_t native = Alloc(4);
  Call(addr::kSndBPlainGetNative, {w, native});
  EXPECT_EQ(Word(native), Word(w + file_handle::kNative));
  Call(addr::kSndBPlainClose, {w});
  EXPECT_EQ(InUse(), 0u);
}

// A position the platform refuses must not turn into a transfer wherever the file pointer stood.
TEST_F(PlainTest, ARefusedPositionFailsTheTransfer) {
  HostWrite(root_ / "user/p.bin", "keep this content");
  const uint32_t h = Open("usr:\\p.bin", device::kModeOpenExisting, device::kAccessBoth);
  ASSERT_NE(h, 0u);
  const uint32_t buffer = Alloc(32);
  EXPECT_EQ(Read(h, -1, 4, buffer, 4), -1);
  EXPECT_EQ(Field64(h, file_handle::kReadCount), -1);
  EXPECT_EQ(Write(h, -2, "XX"), -1);
  EXPECT_EQ(Field64(h, file_handle::kWriteCount), -1);
  // A refused size must leave the handle's size at 17, the length of the content written above.
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainSetSize, {h, uint64_t(int64_t(-1))})), -1);
  EXPECT_EQ(Field64(h, file_handle::kSize), 17);
  Call(addr::kSndBPlainClose, {h});
  EXPECT_EQ(HostRead(root_ / "user/p.bin"), "keep this content");
  // The parentheses matter: they build three copies of the one message, where braces would list
  // two elements. The read, the write and the size change each report once.
  EXPECT_EQ(Messages(), (Msgs(3, bf::text::kMsgPlainBadPosition)));
}

TEST_F(PlainTest, ExistsRemoveRenameAndArgumentErrors) {
  HostWrite(root_ / "user/r.bin", "r");
  const uint32_t flag = Alloc(4);
  // The folder "game:\" counts as not existing, since only files do. Finding nothing is not a
  // failure: the call answers 0 and the flag carries the result.
  const std::pair<const char*, uint32_t> exists[] = {
      {"usr:\\r.bin", 1}, {"game:\\", 0}, {"usr:\\missing", 0}, {"nowhere", 0}};
  for (const auto& [name, expected] : exists) {
    // Starting from 7 shows that the 0 for an absent file is really written.
    rex::Store32(base(), flag, 7);
    EXPECT_EQ(CallR(addr::kSndBPlainExists, {Text(name), flag}), 0u);
    EXPECT_EQ(Word(flag), expected) << name;
  }
  EXPECT_EQ(CallR(addr::kSndBPlainRename, {Text("usr:\\r.bin"), Text("usr:\\s.bin")}), 0u);
  EXPECT_TRUE(std::filesystem::exists(root_ / "user/s.bin"));
  EXPECT_EQ(CallR(addr::kSndBPlainRemove, {Text("usr:\\s.bin")}), 0u);
  EXPECT_FALSE(std::filesystem::exists(root_ / "user/s.bin"));
  ClearSeen();
  // The file was renamed and then removed, so both calls now work on a name that is gone, and each
  // reports its own message.
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainRemove, {Text("usr:\\s.bin")})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainRename, {Text("usr:\\s.bin"), Text("usr:\\t.bin")})), -1);
  EXPECT_EQ(Messages(), (Msgs{bf::text::kMsgPlainRemoveFailed, bf::text::kMsgPlainRenameFailed}));
  ClearSeen();
  const uint32_t out = Alloc(4);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainOpen, {0, 3, 0, out})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainOpen, {Text("usr:\\x"), 3, 0, 0})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainExists, {0, flag})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainRemove, {0})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainRename, {Text("a"), 0})), -1);
  for (const auto& seen : SeenNotices()) EXPECT_EQ(seen.text, "SndBPlainFile: invalid argument");
  // The loop above would pass with no notices at all; this count makes sure each of the five bad
  // calls reported one.
  EXPECT_EQ(SeenNotices().size(), 5u);
}

TEST_F(PlainTest, AnExhaustedPoolFailsTheOpen) {
  HostWrite(root_ / "game/e.bin", "e");
  std::vector<uint32_t> handles;
  // The same file can be open several times for reading, so the pool's size is the only limit met
  // here.
  for (uint32_t i = 0; i < kHandles; ++i) handles.push_back(Open("game:\\e.bin", device::kModeOpenExisting, device::kAccessRead));
  for (uint32_t h : handles) EXPECT_NE(h, 0u);
  ClearSeen();
  EXPECT_EQ(Open("game:\\e.bin", device::kModeOpenExisting, device::kAccessRead), 0u);
  // The lack of a handle is the only thing reported; the message for a failed open does not follow
  // it.
  EXPECT_EQ(Messages(), Msgs{bf::text::kMsgNoHandle});
  for (uint32_t h : handles) Call(addr::kSndBPlainClose, {h});
  EXPECT_EQ(InUse(), 0u);
}

}  // namespace
}  // namespace game::audio_b_files
