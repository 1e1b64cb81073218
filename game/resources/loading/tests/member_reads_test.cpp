// Archive members through the resource manager, over archives python3 writes (struct for the
// header and directory, gzip.compress(mtime=0) for packed members) with gzip.decompress as the
// reader of what they hold: whole images, the directory alone with members read sector by sector,
// windows of packed members, and damaged members from fixed seeds.
#include "game/resources/testing/resource_manager_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "game/support/testing/oracle.h"
#include "guest/imports.h"

namespace game::resources::testing {
namespace {

// Name, kind, size and offset travel to the script as one line split at spaces, so a name must
// hold neither a space nor a newline. An offset below the end of the member before has no effect:
// the script takes the larger of the two, so members never overlap.
struct MemberSpec {
  std::string name;
  char kind;        // 's' stored, 'p' packed, 'z' packed zeros
  uint32_t size;    // unpacked bytes
  uint32_t offset;  // where the member starts in the image; 0 right after the one before
};

// The two vectors run in the order of the specs. For a stored member both hold the same bytes; for
// a packed one, contents is the unpacked data and stored the gzip stream.
struct Built {
  std::string image;
  std::vector<std::string> contents;  // gzip.decompress of packed members, stored ones as they are
  std::vector<std::string> stored;    // the members' bytes as they lie in the image
};

// Member data is text with some noise, so packed members shrink but still span many sectors.
Built BuildArchive(const std::vector<MemberSpec>& members) {
  std::string listing;
  for (const MemberSpec& m : members) {
    listing += m.name + " " + m.kind + " " + std::to_string(m.size) + " " + std::to_string(m.offset) + "\n";
  }
  // The directory length d counts what follows the first 8 bytes: the zero word (4), then for each
  // member its name, a NUL and three big-endian words. A lone member "m" gives 4 + 1 + 1 + 12 =
  // 18, so its data starts at 8 + 18 = 26 unless its offset is larger. The third word of an entry
  // is the unpacked size, and 0 marks a stored member. The fixed seed 7 makes the same specs give
  // the same text on every run.
  static const char* kScript = R"(import sys, struct, gzip, random
members = [l.split(' ') for l in sys.stdin.read().split('\n') if l]
rng = random.Random(7)
blobs = []
for name, kind, size, offset in members:
    text = b''.join(b'lap %d sector %d\n' % (i, rng.randrange(1000)) for i in range(int(size) // 8 + 1))[:int(size)]
    if kind == 'z':
        text = bytes(int(size))
    blobs.append((text, text if kind == 's' else gzip.compress(text, mtime=0), kind))
d = 4 + sum(len(n) + 1 + 12 for n, _, _, _ in members)
pos = 8 + d
offsets = []
for (name, kind, size, offset), (_, blob, _) in zip(members, blobs):
    pos = max(pos, int(offset))
    offsets.append(pos)
    pos += len(blob)
image = bytearray(b'FArC' + struct.pack('>II', d, 0))
for (name, kind, size, offset), (text, blob, _), at in zip(members, blobs, offsets):
    image += name.encode() + b'\0' + struct.pack('>III', at, len(blob), 0 if kind == 's' else len(text))
for at, (_, blob, _) in zip(offsets, blobs):
    image += b'\0' * (at - len(image)) + blob
print(image.hex())
for text, blob, kind in blobs:
    print((blob if kind == 's' else gzip.decompress(blob)).hex(), blob.hex())
)";
  // The script answers in hex lines: the image first, then for each member its contents and its
  // stored bytes, parted by a space. A failed run is only noted by EXPECT_TRUE and parsing goes on
  // with whatever came out, so the tests index contents only as far as a good run fills it.
  const auto r = game::support::testing::RunPython(kScript, listing);
  EXPECT_TRUE(r.ok);
  Built built;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  built.image = FromHex(line);
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    built.contents.push_back(FromHex(line.substr(0, space)));
    built.stored.push_back(FromHex(line.substr(space + 1)));
  }
  return built;
}

// Drives members one pump step at a time. A test lays an archive, starts a handle on one of its
// members and then steps until the state it wants; reads are waited for between steps, so the
// count of steps does not hang on the speed of the disc.
class MemberReadsTest : public ResourceManagerTest {
 protected:
  Built Lay(const std::vector<MemberSpec>& members, std::string_view file = "pack.far") {
    Built built = BuildArchive(members);
    WriteFile(file, built.image);
    return built;
  }
  // Address of the k-th staging buffer record, which lie one after another inside the manager's
  // record.
  uint32_t Staging(uint32_t k) { return manager_ + resource_manager::kStaging + k * staging_buffer::kRecordSize; }
  // One pump step after the reads in flight have finished.
  void Step(uint32_t h) {
    // A member's sectors are read through the archive handle's file slot and a plain file through
    // its own, so both are looked at. Slot id 0 means no slot is held. The wait has no time limit
    // and is made only for a slot in kReading.
    for (uint32_t x : {h, manager_ + resource_manager::kArchiveHandle}) {
      const uint32_t id = Get(x, resource_handle::kFileSlot);
      if (id != 0 && SlotState(id) == file_slot::kReading) {
        Call(guest::kWaitForObject, {rex::Load32(base(), Slot(id) + file_slot::kEvent), guest::kInfinite});
      }
    }
    Pump();
  }
  bool Busy(uint32_t h) {
    Call(addr::kResourceIsBusy, {h});
    return Result() != 0;
  }
  // The state is tested before each step, so a handle already there is not stepped at all. A fatal
  // manager or 200 steps end the loop, and the assertion then reports the state reached. That
  // assertion returns from this helper only; the calling test carries on.
  void PumpUntil(uint32_t h, int32_t state) {
    for (int i = 0; i < 200 && State(h) != state && !Fatal(); ++i) Step(h);
    ASSERT_EQ(State(h), state);
  }
  void WaitSettled(uint32_t h) {
    PumpUntil(h, resource_handle::kLoaded);
  }
};

TEST_F(MemberReadsTest, MembersOfAWholeImageEqualTheirSource) {
  // The third member is 10 bytes, fewer than the gzip header and trailer alone take, so its packed
  // form is longer than what it unpacks to.
  const Built built = Lay({{"a.txt", 's', 3000, 0}, {"b.bin", 'p', 40000, 0}, {"c.bin", 'p', 10, 0}});
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t h = NewHandle();
    // The name is put together from the index: 0 gives "a.txt", 1 "b.bin" and 2 "c.bin".
    ASSERT_EQ(StartMember(h, "pack.far", std::string("abc").substr(i, 1) + (i == 0 ? ".txt" : ".bin"), true), 1u);
    Wait(h);
    ASSERT_EQ(State(h), resource_handle::kLoaded) << i;
    EXPECT_EQ(Loaded(h), built.contents[i]) << i;
  }
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kLoaded) << "a whole image stays resident";
  // The request alone is not checked for an effect; the archive is expected to be empty after the
  // pump step that follows.
  Call(addr::kResourceRequestArchiveRelease);
  Pump();
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kEmpty);
  EXPECT_FALSE(Fatal());
}

TEST_F(MemberReadsTest, StoredMemberReadSectorBySectorFromTheDirectoryOnlyArchive) {
  // The second member starts at 4196, inside the sector that begins at 4096. The first read
  // therefore starts 100 bytes early and yields 2048 - 100 = 1948 bytes of it. The remaining 3000
  // - 1948 = 1052 lie at the front of the next sector, at 6144, and go to the other staging
  // buffer.
  const Built built = Lay({{"first", 's', 500, 0}, {"second", 's', 3000, 4096 + 100}});
  const uint32_t h = NewHandle();
  ASSERT_EQ(StartMember(h, "pack.far", "second", false), 1u);
  PumpUntil(h, resource_handle::kMemberStored);
  EXPECT_EQ(Get(manager_, resource_manager::kReadOffset), 4096u);
  EXPECT_EQ(Get(Staging(0), staging_buffer::kDataStart) - Get(Staging(0), staging_buffer::kBuffer), 100u);
  EXPECT_EQ(Get(Staging(0), staging_buffer::kValidLength), 1948u);
  // The read in flight belongs to the archive handle, not to the member's handle, so that is the
  // one to wait on. Once it is done, a single step takes in the first piece and has the second one
  // described in Staging(1).
  WaitForRead(manager_ + resource_manager::kArchiveHandle);
  Pump();
  EXPECT_EQ(Get(Staging(1), staging_buffer::kValidLength), 1052u);
  EXPECT_EQ(Get(manager_, resource_manager::kReadOffset), 6144u);
  PumpUntil(h, resource_handle::kLoaded);
  EXPECT_EQ(Loaded(h), built.contents[1]);
  EXPECT_EQ(Get(manager_, resource_manager::kRemaining), 0u);
  // No busy member names the directory-only archive any more: it goes at the end of the next step.
  Pump();
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kEmpty);
}

TEST_F(MemberReadsTest, PackedMemberInflatedIntoOneBufferOrWindows) {
  const uint32_t callback = 0x8F11F008;
  struct Case {
    char kind;
    uint32_t size;
    uint32_t size_limit;
    size_t windows;
  };
  // Zeros pack into one sector whose input is used up while the inflater still holds output: the
  // window comes back full exactly as the input ends.
  for (const Case c : {Case{'p', 40000, 0, 1}, Case{'p', 40000, 16384, 2}, Case{'z', 32768, 0, 1},
                       Case{'z', 32768, 16384, 2}, Case{'z', 100000, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.kind << c.size << "/" << c.size_limit);
    const Built built = Lay({{"m", c.kind, c.size, 0}});
    auto& on_window = FakeAt(callback);
    const uint32_t window = c.size_limit ? c.size_limit : c.size;
    std::vector<std::string> seen;
    // The window's address arrives in r4. Its bytes are copied during the call, because the next
    // window is written over them in the same buffer. The fake is set again on each pass since it
    // refers to that pass's own seen and window.
    on_window.Does([&](PPCContext& ctx, uint8_t*) { seen.push_back(GuestBytes(uint32_t(ctx.r4), window)); });
    const uint32_t h = NewHandle();
    rex::Store32(base(), h + resource_handle::kOnWindow, callback);
    ASSERT_EQ(StartMember(h, "pack.far", "m", false), 1u);
    // The limit is written into the handle after the start and before WaitSettled steps it, so the
    // whole member is unpacked under it.
    rex::Store32(base(), h + resource_handle::kSizeLimit, c.size_limit);
    WaitSettled(h);
    const std::string& full = built.contents[0];
    ASSERT_EQ(full.size(), c.size);
    ASSERT_EQ(seen.size(), c.windows);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], full.substr(i * window, window)) << i;
    // Starting exactly at the end is allowed and gives an empty string, which is what the cases
    // without a partial last window compare.
    const std::string tail = full.substr(c.windows * window);
    EXPECT_EQ(GuestBytes(Get(h, resource_handle::kData), uint32_t(tail.size())), tail) << "the bytes after the last window";
    EXPECT_EQ(Get(h, resource_handle::kFullSize), c.size);
    EXPECT_EQ(Get(manager_, resource_manager::kRemaining), 0u);
    Call(addr::kResourceRelease, {h});
    Pump();
  }
  EXPECT_FALSE(Fatal());
}

// Without a window callback, every byte i of the window ends holding the member's last byte at a
// position congruent to i: windows of one byte, of sizes that do not divide the member or the
// inflate buffer, and one that does.
TEST_F(MemberReadsTest, PackedMemberWindowsWithoutACallbackEndAsTheLastWindows) {
  const Built built = Lay({{"m", 'p', 40000, 0}});
  const std::string& full = built.contents[0];
  ASSERT_EQ(full.size(), 40000u);
  // Window 1 keeps just the final byte, and 39999 leaves a single byte to wrap round to the front.
  // 16384 leaves 7232 bytes in the third window.
  for (const uint32_t window : {1u, 7u, 3000u, 16384u, 39999u}) {
    SCOPED_TRACE(window);
    const uint32_t h = NewHandle();
    ASSERT_EQ(StartMember(h, "pack.far", "m", false), 1u);
    rex::Store32(base(), h + resource_handle::kSizeLimit, window);
    WaitSettled(h);
    std::string expected(window, '\0');
    // Later bytes overwrite earlier ones at the same place. With a window of 7, bytes 39998 and
    // 39999 end at positions 0 and 1, while positions 2 to 6 still hold bytes 39993 to 39997 of
    // the window before.
    for (size_t j = 0; j < full.size(); ++j) expected[j % window] = full[j];
    EXPECT_EQ(GuestBytes(Get(h, resource_handle::kData), window), expected);
    EXPECT_EQ(Get(h, resource_handle::kFullSize), 40000u);
    // The fill is what the last, partial window holds: 2 for a window of 7, and 0 when the window
    // divides the member, in which case the write pointer is back at the start of the buffer.
    EXPECT_EQ(Get(manager_, resource_manager::kWindowFill), full.size() % window);
    EXPECT_EQ(Get(manager_, resource_manager::kWritePointer), Get(h, resource_handle::kData) + full.size() % window);
    Call(addr::kResourceRelease, {h});
    Pump();
  }
  EXPECT_FALSE(Fatal());
}

TEST_F(MemberReadsTest, ArchiveHeaderThatIsNoArchiveIsAHeaderFailure) {
  // Builds a 26-byte image: magic, big-endian directory length, zero word, then one entry of 14
  // bytes for "m". A length of 18 ends exactly at the file's end (8 + 18 = 26), so the first case
  // can fail only by its magic, and 19 is the smallest length that runs past.
  auto header = [](std::string magic, uint32_t directory) {
    std::string s = magic;
    for (int shift = 24; shift >= 0; shift -= 8) s += char(directory >> shift);
    return s + std::string(4, '\0') + "m" + std::string(13, '\0');
  };
  struct Case {
    const char* what;
    std::string image;
  };
  const Case cases[] = {
      {"neither magic", header("FAr!", 18)},
      {"a directory past the file's end", header("FArc", 0x7FFFFFF0)},
      {"a directory one byte past the file's end", header("FArc", 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left the manager fatal, so each one needs a new manager. Clearing the log at
    // the end of the pass likewise keeps an old failure line from satisfying the next case.
    RenewManager();
    WriteFile("pack.far", c.image);
    const uint32_t h = NewHandle();
    ASSERT_EQ(StartMember(h, "pack.far", "m", false), 1u);
    Wait(h);
    EXPECT_TRUE(Fatal());
    EXPECT_TRUE(Logged("resource: header failed for game:\\pack.far"));
    EXPECT_EQ(SlotsInUse(), 0u) << "the archive file is closed";
    ClearLog();
  }
}

TEST_F(MemberReadsTest, MemberReadWithoutTheManagersBuffersIsAReadFailure) {
  Lay({{"m", 'p', 5000, 0}});
  // A manager constructed while its heap had no room for its staging and inflate buffers.
  Call(addr::kResourceManagerGuardRelease);
  // Refusal covers only the construction inside the acquire and is lifted straight after. What the
  // member asks for later is granted, so the failure comes from the buffers the manager lacks.
  refuse_if_ = [](int32_t, uint32_t size) { return size == staging_buffer::kBytes || size == resource_manager::kInflateBufferBytes; };
  Call(addr::kResourceManagerAcquire);
  refuse_if_ = nullptr;
  const uint32_t h = NewHandle();
  ASSERT_EQ(StartMember(h, "pack.far", "m", false), 1u);
  Wait(h);
  EXPECT_TRUE(Fatal());
  EXPECT_TRUE(Logged("resource: read failed for pack.far member m"));
}

TEST_F(MemberReadsTest, ArchiveThatCannotLoadFailsItsMemberAndIsTriedAfresh) {
  const Built built = Lay({{"m", 's', 100, 0}});
  uint32_t now = 0;
  // The clock stands still until the test moves it: the fake reads now by reference, so raising
  // the variable later is seen by the next step.
  FakeAt(guest::kReadTickCount).Does([&](PPCContext& c, uint8_t*) { c.r3 = now; });
  // The archive's buffer (heap 7, whole sectors) is never granted.
  refuse_if_ = [](int32_t heap, uint32_t size) { return heap == 7 && size >= 2048; };
  const uint32_t h = NewHandle();
  ASSERT_EQ(StartMember(h, "pack.far", "m", true), 1u);
  // While no time passes, the refused buffer is not a failure: the archive stays in kOpened and
  // the member goes on waiting for it.
  for (int i = 0; i < 4; ++i) Pump();
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kOpened);
  EXPECT_EQ(State(h), resource_handle::kAwaitArchive);
  // With 30000 ticks gone the next step fails the archive, and the step after that passes the
  // failure on to the member. The same step then empties the archive handle, which lets a new
  // request load the archive from the start.
  now += 30000;
  Pump();
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kFailed);
  Pump();
  EXPECT_EQ(State(h), resource_handle::kFailed);
  EXPECT_EQ(State(manager_ + resource_manager::kArchiveHandle), resource_handle::kEmpty) << "released at the end of the step";
  refuse_if_ = nullptr;
  const uint32_t again = NewHandle();
  ASSERT_EQ(StartMember(again, "pack.far", "m", true), 1u);
  Wait(again);
  EXPECT_EQ(Loaded(again), built.contents[0]);
  EXPECT_FALSE(Fatal());
}

TEST_F(MemberReadsTest, MissingMemberFailsTheHandleOnly) {
  Lay({{"m", 's', 10, 0}});
  WriteFile("data/a.bin", "plain");
  // The plain file is queued behind the missing member to show that the manager goes on serving
  // other handles after such a failure.
  const uint32_t missing = NewHandle(), plain = NewHandle();
  ASSERT_EQ(StartMember(missing, "pack.far", "nope", true), 1u);
  ASSERT_EQ(Start(plain, "data/a.bin"), 1u);
  Wait(missing);
  EXPECT_EQ(State(missing), resource_handle::kFailed);
  Call(addr::kResourceHasFailed, {missing});
  EXPECT_EQ(Result(), 1u);
  Wait(plain);
  EXPECT_EQ(Loaded(plain), "plain");
  EXPECT_FALSE(Fatal());
}

TEST_F(MemberReadsTest, DamagedPackedMembersEndCleanly) {
  const Built built = BuildArchive({{"m", 'p', 30000, 0}});
  const std::string& blob = built.stored[0];
  // The only member lies last in the image, so its data starts where the image's length less the
  // blob's length puts it. Damage from there on leaves header and directory whole.
  const size_t at = built.image.size() - blob.size();
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::string image = built.image;
    // Odd seeds cut the image somewhere inside the member, losing at least its last byte; even
    // seeds flip one bit of it.
    if (seed % 2) {
      image.resize(at + rng() % blob.size());  // truncated, the directory left as it was
    } else {
      image[at + rng() % blob.size()] ^= char(1u << (rng() % 8));
    }
    WriteFile("pack.far", image);
    const uint32_t h = NewHandle();
    ASSERT_EQ(StartMember(h, "pack.far", "m", false), 1u);
    for (int i = 0; i < 400 && Busy(h) && !Fatal(); ++i) Step(h);
    // Two ends are accepted: a fatal manager, or a loaded member equal to the source. The second
    // can happen because some gzip header bits, such as those of the time stamp, do not change the
    // unpacked data. A handle still busy after 400 steps fails the state check.
    if (!Fatal()) {
      ASSERT_EQ(State(h), resource_handle::kLoaded);
      EXPECT_EQ(Loaded(h), built.contents[0]);
    }
    RenewManager();
  }
}

TEST_F(MemberReadsTest, ArchiveResidency) {
  const Built a = Lay({{"one", 's', 3000, 0}, {"two", 'p', 20000, 0}}, "a.far");
  const Built b = Lay({{"three", 's', 500, 0}}, "b.far");
  const uint32_t archive = manager_ + resource_manager::kArchiveHandle;
  {
    SCOPED_TRACE("two members of a directory-only archive");
    const uint32_t one = NewHandle(), two = NewHandle();
    ASSERT_EQ(StartMember(one, "a.far", "one", false), 1u);
    ASSERT_EQ(StartMember(two, "a.far", "two", false), 1u);
    int loads = 0;
    int32_t last = State(archive);
    // Stepping with one handle serves both members, since the pump works on the whole queue and
    // Step also waits for the archive's read. A load is counted when the archive handle changes
    // into kQueuedFile, so staying there for several steps counts once.
    for (int i = 0; i < 400 && (Busy(one) || Busy(two)); ++i) {
      Step(one);
      if (State(archive) != last && State(archive) == resource_handle::kQueuedFile) ++loads;
      last = State(archive);
      ASSERT_NE(last, resource_handle::kEmpty) << "released while a member still needs it";
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Loaded(one), a.contents[0]);
    EXPECT_EQ(Loaded(two), a.contents[1]);
    Pump();  // the first step in which neither is busy releases it
    EXPECT_EQ(State(archive), resource_handle::kEmpty);
    EXPECT_EQ(SlotsInUse(), 0u);
  }
  {
    SCOPED_TRACE("a member of another archive while one is resident whole");
    const uint32_t one = NewHandle(), three = NewHandle();
    ASSERT_EQ(StartMember(one, "a.far", "one", true), 1u);
    Wait(one);
    ASSERT_EQ(State(archive), resource_handle::kLoaded);
    Pump();
    ASSERT_EQ(State(archive), resource_handle::kLoaded) << "a whole image stays resident while idle";
    // The switch takes two steps. In the first the new member stays queued while the resident
    // archive is let go; in the second the archive handle takes the name "b.far" and the member
    // waits for it.
    ASSERT_EQ(StartMember(three, "b.far", "three", false), 1u);
    Pump();
    EXPECT_EQ(State(three), resource_handle::kQueuedMember);
    EXPECT_EQ(State(archive), resource_handle::kEmpty) << "released at the end of that step";
    Pump();
    EXPECT_EQ(State(three), resource_handle::kAwaitArchive);
    EXPECT_EQ(NameAt(archive, resource_handle::kName), "b.far");
    Wait(three);
    EXPECT_EQ(Loaded(three), b.contents[0]);
    EXPECT_EQ(Loaded(one), a.contents[0]) << "a loaded member outlives its archive";
  }
  EXPECT_FALSE(Fatal());
}

// Each state's answer to what the file layer reports, the real layer standing in for every call
// that a case does not script.
TEST_F(MemberReadsTest, StatesOverAScriptedFileLayer) {
  struct Script {
    // An empty field lets the call through to the real layer; a set one becomes the call's result
    // in r3 and the real routine is not run.
    std::optional<uint32_t> open{}, size{}, read{}, read_async{}, poll{};
  };
  Script script;
  auto scripted = [&](uint32_t address, std::optional<uint32_t> Script::*field) {
    // The real routine must be looked up before the fake takes its address, or the fake would find
    // and call itself. The script is held by reference, so assigning to it changes the answers of
    // fakes already in place.
    const auto real = dispatcher().Lookup(address);
    FakeAt(address).Does([&script, field, real](PPCContext& c, uint8_t* b) {
      if (script.*field) {
        c.r3 = *(script.*field);
      } else {
        real(c, b);
      }
    });
  };
  scripted(addr::kFileSlotOpen, &Script::open);
  scripted(addr::kFileSlotGetSize, &Script::size);
  scripted(addr::kFileSlotRead, &Script::read);
  scripted(addr::kFileSlotReadAsync, &Script::read_async);
  scripted(addr::kFileSlotPoll, &Script::poll);
  const uint32_t kFailed = uint32_t(file_slot::kFailed), kPending = uint32_t(file_slot::kReading);
  const uint32_t kDone = uint32_t(file_slot::kComplete);

  struct Move {
    Script script;
    int32_t state;  // after one step
    bool fatal;
  };
  struct Case {
    const char* what;
    const char* member;  // null: the plain file
    int32_t from;        // reached over the real layer
    const char* logged;  // the failure's log line after "resource: ", or null
    std::vector<Move> moves;
  };
  const char* kPlain = "game:\\data/a.bin";
  // The cases keep bare pointers into these strings, so the strings must live as long as the
  // table.
  const std::string read_s = "read failed for pack.far member s", read_p = "read failed for pack.far member p";
  const std::string read_plain = std::string("read failed for ") + kPlain;
  const std::string open_plain = std::string("open failed for ") + kPlain;
  const std::string size_plain = std::string("size failed for ") + kPlain;
  // Each move is one pump step under its script, with the handle's state and the fatal flag
  // expected afterwards. In "stored piece pending, failed" the first poll leaves the handle in
  // kMemberStored with nothing wrong; the second makes the manager fatal and leaves the handle in
  // kMemberFirstPiece.
  const Case cases[] = {
      {"slot not opened", nullptr, resource_handle::kQueuedFile, open_plain.c_str(), {{{.open = 0}, resource_handle::kQueuedFile, true}}},
      {"size not known", nullptr, resource_handle::kQueuedFile, size_plain.c_str(), {{{.size = 0}, resource_handle::kQueuedFile, true}}},
      {"read not started", nullptr, resource_handle::kQueuedFile, read_plain.c_str(), {{{.read_async = 0}, resource_handle::kOpened, true}}},
      {"read pending, failed", nullptr, resource_handle::kReading, read_plain.c_str(),
       {{{.poll = kPending}, resource_handle::kReading, false}, {{.poll = kFailed}, resource_handle::kReading, true}}},
      {"read complete", nullptr, resource_handle::kReading, nullptr, {{{.poll = kDone}, resource_handle::kLoaded, false}}},
      {"archive header not read", "s", resource_handle::kAwaitArchive, "header failed for game:\\pack.far",
       {{{.read = 0}, resource_handle::kAwaitArchive, true}}},
      {"first piece not started", "s", resource_handle::kMemberFirstPiece, read_s.c_str(),
       {{{.read_async = 0}, resource_handle::kMemberFirstPiece, true}}},
      {"stored piece pending, failed", "s", resource_handle::kMemberStored, read_s.c_str(),
       {{{.poll = kPending}, resource_handle::kMemberStored, false}, {{.poll = kFailed}, resource_handle::kMemberFirstPiece, true}}},
      {"stored next piece not started", "s", resource_handle::kMemberStored, read_s.c_str(),
       {{{.read_async = 0}, resource_handle::kMemberFirstPiece, true}}},
      {"packed first piece failed", "p", resource_handle::kMemberPackedFirst, read_p.c_str(),
       {{{.poll = kFailed}, resource_handle::kMemberFirstPiece, true}}},
      {"packed next piece not started", "p", resource_handle::kMemberInflating, read_p.c_str(),
       {{{.read_async = 0}, resource_handle::kMemberInflating, true}}},
      {"packed next piece pending, failed", "p", resource_handle::kMemberInflating, read_p.c_str(),
       {{{.poll = kPending}, resource_handle::kMemberPackedNext, false},
        {{.poll = kPending}, resource_handle::kMemberPackedNext, false},
        {{.poll = kFailed}, resource_handle::kMemberInflating, true}}},
  };
  WriteFile("data/a.bin", Pattern(3000));
  // Member "s" starts 100 bytes into a sector and is 3000 long, so it needs a second piece, and
  // "p" is large enough to span several sectors. The cases about a next piece rely on both.
  Lay({{"s", 's', 3000, 2048 * 2 + 100}, {"p", 'p', 60000, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenewManager();
    ClearLog();
    script = {};
    // The error count is compared as a difference, so calls made in earlier cases do not matter.
    const size_t disc_errors = disc_error_->count();
    const uint32_t h = NewHandle();
    ASSERT_EQ(c.member ? StartMember(h, "pack.far", c.member, false) : Start(h, "data/a.bin"), 1u);
    if (c.from == resource_handle::kQueuedFile) {
      ASSERT_EQ(State(h), resource_handle::kQueuedFile);
    } else {
      PumpUntil(h, c.from);
      // Any read still in flight is finished first. A move that leaves the poll unscripted then
      // always meets a completed read, rather than one whose progress depends on timing.
      for (uint32_t x : {h, manager_ + resource_manager::kArchiveHandle}) {
        const uint32_t id = Get(x, resource_handle::kFileSlot);
        if (id != 0 && SlotState(id) == file_slot::kReading) WaitForRead(x);
      }
    }
    for (const Move& move : c.moves) {
      // The whole script is replaced, so no answer from the move before lingers.
      script = move.script;
      Pump();  // (a member's archive header is read by the archive's own handle, stepped first)
      EXPECT_EQ(State(h), move.state);
      EXPECT_EQ(Fatal(), move.fatal);
    }
    script = {};
    if (c.logged) {
      EXPECT_TRUE(Logged(std::string("resource: ") + c.logged));
      EXPECT_EQ(disc_error_->count(), disc_errors + 1);
    }
  }
}

}  // namespace
}  // namespace game::resources::testing
