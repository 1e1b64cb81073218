// Lookups through a binder over built trees: walk order between directories and archives, file-table
// rows by '*', numbers through the marker, file lists, directory probes on real files of the game
// data folder (unthreaded servers kicked by the waiting caller), file sizes and loader locations.
#include <climits>
#include <cstdlib>

#include "game/audio_b_files/testing/binder_builder.h"
#include "gtest/gtest.h"

namespace game::audio_b_files {
namespace {

class BindLookupTest : public testing::BinderTest {
 protected:
  void SetUp() override {
    BinderTest::SetUp();
    ASSERT_EQ(StartFs(kKickedConfig), 0);
    ASSERT_NE(G(binder_state::kMarker), 0u);
  }
  std::string Oracle(const std::string& args) {
    const auto lines = RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE + " " + args);
    EXPECT_FALSE(lines.empty()) << args;
    return lines.empty() ? "" : lines[0].substr(lines[0].find(' ') + 1);
  }
  // An archive bind over game:\<name> whose table lists the given DIR:FILE:STORED:OFFSET rows.
  uint32_t Archive(uint32_t binder, uint32_t id, const std::vector<std::string>& rows, const std::string& path = "game:\\arc.bin") {
    std::string args = "files";
    for (const auto& r : rows) args += " '" + r + "'";
    const uint32_t a = NewArchive(binder, id, path);
    TocFromTable(TocOf(a), OpenTable(Oracle(args)), 8, 0x800, false);
    return a;
  }
  struct Entry {
    int32_t result;
    uint32_t found, source, stored, size, holder;
    uint64_t offset;
    std::string path;
  };
  Entry FindEntry(uint32_t binder, const std::string& name) {
    const uint32_t entry = Alloc(bind_lookup::kEntrySize), found = Alloc(4);
    Entry e{};
    e.result = int32_t(CallR(addr::kSndBBinderFindEntry, {binder, Text(name), entry, found}));
    e.found = Word(found);
    e.source = Word(entry + bind_lookup::kESource);
    e.offset = rex::Load64(base(), entry + bind_lookup::kEOffset);
    e.stored = Word(entry + bind_lookup::kEStoredSize);
    e.size = Word(entry + bind_lookup::kESize);
    e.path = Word(entry + bind_lookup::kEPath) ? rex::LoadString(base(), Word(entry + bind_lookup::kEPath)) : "";
    e.holder = Word(entry + bind_lookup::kEHolder);
    return e;
  }
  int64_t FileSize(uint32_t binder, const std::string& name) {
    const uint32_t out = Alloc(8);
    const int32_t r = int32_t(CallR(addr::kSndBFileGetSize, {binder, Text(name), out}));
    const int64_t size = int64_t(rex::Load64(base(), out));
    EXPECT_EQ(r, size >= 0 ? 0 : -1) << name;
    return size;
  }
};

// The first bind in walk order that holds the file answers; directories are probed after the walk
// but keep their place in it.
TEST_F(BindLookupTest, WalkOrderDecidesBetweenDirectoriesAndArchives) {
  std::filesystem::create_directories(root_ / "game/dir");
  std::filesystem::create_directories(root_ / "game/empty");
  HostWrite(root_ / "game/dir/a.bin", "12345");
  HostWrite(root_ / "game/dir/zero.bin", "");
  {  // directory before archive: the directory answers
    const uint32_t binder = NewBinder();
    NewDirectory(binder, 11, "game:\\dir");
    Archive(binder, 12, {":a.bin:700:64"});
    const Entry e = FindEntry(binder, "a.bin");
    EXPECT_EQ(e.found, 1u);
    EXPECT_EQ(e.holder, 11u);
    EXPECT_EQ(e.size, 5u);
    EXPECT_EQ(e.offset, 0u);
    EXPECT_EQ(e.path, "game:\\dir");
  }
  {  // archive before directory: the archive answers
    const uint32_t binder = NewBinder();
    Archive(binder, 21, {":a.bin:700:64"});
    NewDirectory(binder, 22, "game:\\dir");
    const Entry e = FindEntry(binder, "a.bin");
    EXPECT_EQ(e.found, 1u);
    EXPECT_EQ(e.holder, 21u);
    EXPECT_EQ(e.size, 700u);
    EXPECT_EQ(e.offset, 0x800u + 64);
    EXPECT_EQ(e.source, 0u);
    EXPECT_EQ(e.path, "game:\\arc.bin");
  }
  {  // an earlier directory that lacks the file: the archive's answer stands; a 0-byte file is not found
    const uint32_t binder = NewBinder();
    NewDirectory(binder, 31, "game:\\empty");
    Archive(binder, 32, {":a.bin:700:64"});
    NewDirectory(binder, 33, "game:\\dir");
    EXPECT_EQ(FindEntry(binder, "a.bin").holder, 32u);
    EXPECT_EQ(FindEntry(binder, "zero.bin").found, 0u);
    EXPECT_EQ(FindEntry(binder, "nothing.bin").found, 0u);
  }
}

TEST_F(BindLookupTest, StarAndNineDigitsNameAFileTableRow) {
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) rows.push_back("d:f" + std::to_string(i) + ".bin:" + std::to_string(100 + i) + ":0");
  const uint32_t binder = NewBinder();
  Archive(binder, 5, rows);
  EXPECT_EQ(FindEntry(binder, "*000000012").stored, 112u);
  EXPECT_EQ(FindEntry(binder, "*000000012xyz").stored, 112u);  // nine characters are read, no more
  EXPECT_EQ(FindEntry(binder, "*000000000").stored, 100u);
  // Fewer than nine digits, or a character that is not a digit: an ordinary name, not a row.
  for (const char* name : {"*12", "*", "*00000001", "*00000001x", "*-00000001"}) {
    EXPECT_EQ(FindEntry(binder, name).found, 0u) << name;
  }
  EXPECT_EQ(FindEntry(binder, "*000000020").found, 0u);  // past the last row
  EXPECT_EQ(FindEntry(binder, "d/f7.bin").stored, 107u);
}

// The marker's number is read as a C integer with its base from the prefix; glibc's strtol (with a
// 32-bit long's range) says which id each seeded text names.
TEST_F(BindLookupTest, NumberMarkerParsesAsStrtol) {
  const auto lines = RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE + " fixed");
  ASSERT_GE(lines.size(), 2u);
  const uint32_t binder = NewBinder();
  const uint32_t a = NewArchive(binder, 40, "game:\\ids.bin");
  TocFromIds(TocOf(a), OpenTable(lines[0].substr(8)), OpenTable(lines[1].substr(8)), 2048, 0, 0, {}, {});
  std::mt19937 rng(5);
  const std::vector<std::string> pieces = {"0", "1", "3", "5", "x", "X", "0x", "+", "-", " ", "7", "9", "a", "f", "00", "65541"};
  std::vector<std::string> texts = {"5", "0x5", "05", "3abc", " 3", "-1", "+1", "0x", "99999999999", "65541", "011"};
  for (int i = 0; i < 200; ++i) {
    std::string t;
    for (int k = int(rng() % 4) + 1; k > 0; --k) t += pieces[rng() % pieces.size()];
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    long v = std::strtol(t.c_str(), nullptr, 0);
    v = std::max<long>(std::min<long>(v, INT32_MAX), INT32_MIN);
    const uint32_t id = uint32_t(v) & 0xFFFF;
    const bool want = v >= 0 && (id == 1 || id == 3 || id == 5);
    const Entry e = FindEntry(binder, "snd/#id" + t);
    EXPECT_EQ(e.found != 0, want) << "'" << t << "'";
    if (want) { EXPECT_EQ(e.stored, id == 1 ? 10u : id == 3 ? 70000u : 3000u) << t; }
  }
}

TEST_F(BindLookupTest, FileListsMatchByHashAndExactNameNeverByNumber) {
  const uint32_t binder = NewBinder();
  NewFileList(binder, 60, {{"snd\\a.bin", 11, 0x1000}, {"snd\\B.bin", 22, 0x2000}, {"\xE3/x", 33, 0x3000}});
  EXPECT_EQ(FindEntry(binder, "snd/a.bin").size, 11u);
  EXPECT_EQ(FindEntry(binder, "snd\\a.bin").holder, 60u);
  EXPECT_EQ(FindEntry(binder, "snd/a.bin").offset, 0x1000u);
  EXPECT_EQ(FindEntry(binder, "snd/b.bin").found, 0u);  // case counts
  EXPECT_EQ(FindEntry(binder, "\xE3/x").size, 33u);
  EXPECT_EQ(FindEntry(binder, "\xE3\\x").found, 0u);
  // By number: file lists and directories answer nothing.
  NewDirectory(binder, 61, "game:\\");
  HostWrite(root_ / "game/1", "x");
  const uint32_t entry = Alloc(32), span = Alloc(24), node = Alloc(4);
  EXPECT_EQ(CallR(addr::kSndBBinderFindById, {binder, 60, entry, span, node, 0}), 0u);
  EXPECT_EQ(Word(node), 0u);
  EXPECT_EQ(CallR(addr::kSndBBinderFindById, {binder, 61, entry, span, node, 0}), 0u);
  EXPECT_EQ(Word(node), 0u);
}

TEST_F(BindLookupTest, SixthDirectoryIsDroppedWithANotice) {
  const uint32_t binder = NewBinder();
  for (int i = 0; i < 6; ++i) std::filesystem::create_directories(root_ / ("game/d" + std::to_string(i)));
  HostWrite(root_ / "game/d5/only.bin", "abc");
  HostWrite(root_ / "game/d4/four.bin", "abcd");
  for (int i = 0; i < 6; ++i) NewDirectory(binder, 70 + uint32_t(i), "game:\\d" + std::to_string(i));
  ClearSeen();
  EXPECT_EQ(FindEntry(binder, "only.bin").found, 0u);
  EXPECT_TRUE(Saw("more than five"));
  EXPECT_EQ(FindEntry(binder, "four.bin").holder, 74u);
}

TEST_F(BindLookupTest, NoQueryAndNoBinder) {
  const uint32_t query = Alloc(bind_lookup::kQuerySize), found = Alloc(4);
  rex::Store32(base(), query + bind_lookup::kQNumber, uint32_t(-1));
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderSearch, {NewBinder(), query, 0, found})), -2);
  EXPECT_EQ(int32_t(CallR(addr::kSndBBinderSearch, {0, query, 0, found})), -2);
  EXPECT_EQ(Word(found), 0u);
}

TEST_F(BindLookupTest, FileSizesFromEntriesOrPlainFiles) {
  HostWrite(root_ / "game/plain.bin", std::string(1234, 'p'));
  std::filesystem::create_directories(root_ / "game/dir");
  HostWrite(root_ / "game/dir/d.bin", std::string(77, 'd'));
  const uint32_t binder = NewBinder("game:\\");
  Archive(binder, 81, {":packed.bin:5000:0"});
  NewDirectory(binder, 82, "game:\\dir");
  EXPECT_EQ(FileSize(binder, "packed.bin"), 5000);  // from the archive's entry, no file access
  EXPECT_EQ(FileSize(binder, "d.bin"), 77);
  EXPECT_EQ(FileSize(binder, "plain.bin"), 1234);  // the binder's default directory in front
  EXPECT_EQ(FileSize(0, "game:\\plain.bin"), 1234);
  EXPECT_EQ(FileSize(0, "game:\\missing.bin"), -1);
  const uint32_t out = Alloc(8);
  rex::Store64(base(), out, 99);
  EXPECT_EQ(int32_t(CallR(addr::kSndBFileGetSize, {binder, 0, out})), -2);
  EXPECT_EQ(int64_t(rex::Load64(base(), out)), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBFileGetSize, {binder, Text("a"), 0})), -2);
}

// A refused start leaves the loader idle: the wait reports failure instead of spinning.
TEST_F(BindLookupTest, WaitOnAnIdleLoaderFails) {
  const uint32_t l = NewLoader();
  EXPECT_EQ(int32_t(CallR(addr::kSndBLoaderWaitDone, {l})), -1);
  Call(addr::kSndBLoaderDestroy, {l});
  HostWrite(root_ / "game/x.bin", "xyz");
  FakeAt(addr::kSndBLoaderRead).Does([](PPCContext& c, uint8_t*) { c.r3 = uint64_t(-4); });
  Call(addr::kSndBPlainFileSize, {Text("game:\\x.bin")});
  EXPECT_EQ(int64_t(Result()), -1);
}

TEST_F(BindLookupTest, LocationsForTheLoader) {
  std::filesystem::create_directories(root_ / "game/dir");
  HostWrite(root_ / "game/dir/d.bin", std::string(9, 'd'));
  const uint32_t binder = NewBinder("game:\\base");
  Archive(binder, 91, {":a.bin:300:16"});
  NewDirectory(binder, 92, "game:\\dir");
  const uint32_t location = Alloc(64), plain = Alloc(256), found = Alloc(4);
  EXPECT_EQ(CallR(addr::kSndBBinderLocateForLoad, {binder, Text("a.bin"), location, plain, 256, found}), 0u);
  EXPECT_EQ(Word(found), 1u);
  EXPECT_EQ(rex::Load64(base(), location + loader::kLocOffset), 0x800u + 16);
  EXPECT_EQ(rex::Load64(base(), location + loader::kLocSize), 300u);
  EXPECT_EQ(rex::LoadString(base(), Word(location + loader::kLocPath)), "game:\\arc.bin");
  EXPECT_EQ(Word(location + loader::kLocHolderId), 91u);
  // A directory's file: the plain path is the directory joined with the name.
  EXPECT_EQ(CallR(addr::kSndBBinderLocateForLoad, {binder, Text("d.bin"), location, plain, 256, found}), 0u);
  EXPECT_EQ(rex::LoadString(base(), Word(location + loader::kLocPath)), "game:\\dir\\d.bin");
  EXPECT_EQ(rex::Load64(base(), location + loader::kLocSize), 9u);
  // Not bound: the default directory joined with the name, and no location.
  EXPECT_EQ(CallR(addr::kSndBBinderLocateForLoad, {binder, Text("x/y.bin"), location, plain, 256, found}), 0u);
  EXPECT_EQ(Word(found), 0u);
  EXPECT_EQ(rex::LoadString(base(), plain), "game:\\base\\x\\y.bin");
  EXPECT_EQ(Word(location + loader::kLocPath), 0u);
}

// A read through the binder: the loader opens the archive and reads the entry's bytes from it.
TEST_F(BindLookupTest, LoaderReadsAnArchiveEntryThroughTheBinder) {
  const std::string archive = Bytes(0x3000, 17);
  HostWrite(root_ / "game/arc.bin", archive);
  const uint32_t binder = NewBinder();
  Archive(binder, 96, {"snd:a.bin:100:64", "snd:b.bin:50:512"});
  const uint32_t l = NewLoader(), buffer = Alloc(256);
  ASSERT_EQ(int32_t(CallR(addr::kSndBLoaderRead, {l, binder, Text("snd/b.bin"), 0, 50, buffer, 256})), 0);
  ASSERT_EQ(KickUntilDone(l), loader::kComplete);
  EXPECT_EQ(LoaderResult(l), 50);
  EXPECT_EQ(GuestBytes(buffer, 50), archive.substr(0x800 + 512, 50));
  Call(addr::kSndBLoaderDestroy, {l});
}

TEST_F(BindLookupTest, GroupLookupAnswersTheFileRowOfTheGroupUnderTheDirectory) {
  for (int depth : {2, 16, 17}) {
    const auto lines = RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE + " groups " + std::to_string(depth));
    ASSERT_EQ(lines.size(), 3u);
    std::string deep_dir;
    for (int k = 1; k <= depth; ++k) deep_dir += (k > 1 ? "/d" : "d") + std::to_string(k);
    const uint32_t binder = NewBinder();
    const uint32_t a = Archive(binder, uint32_t(100 + depth), {":g.bin:10:0", deep_dir + ":f.bin:20:4096"});
    const uint32_t t = TocOf(a), g = t + toc::kGroupTables;
    const uint32_t groups = OpenTable(lines[2].substr(7));
    LayWords(g + toc::kGTree, {OpenTable(lines[0].substr(5)), OpenTable(lines[1].substr(8)), groups});
    rex::Store32(base(), g + toc::kGGroupRows, Rows(groups));
    auto find = [&](const char* dir, const char* group, const std::string& name) {
      const uint32_t result = Alloc(16);
      const uint32_t r = CallR(addr::kSndBTocGroupFindByName, {t, dir ? Text(dir) : 0, group ? Text(group) : 0, Text(name), result});
      return r == 1 ? int64_t(rex::Load64(base(), result + 8)) : -1;
    };
    const std::string deep = deep_dir + "/f.bin";
    EXPECT_EQ(find("", "G1", "g.bin"), 0x800) << depth;
    EXPECT_EQ(find("", "G2", "g.bin"), 0x800) << depth;
    EXPECT_EQ(find("", "G2", deep), -1) << depth;  // not in the group
    EXPECT_EQ(find("", "G3", "g.bin"), -1) << depth;  // no such group
    EXPECT_EQ(find("d1", "G1", "g.bin"), -1) << depth;  // not under the directory
    EXPECT_EQ(find("nowhere", "G1", "g.bin"), -1) << depth;
    EXPECT_EQ(find("", "g1", "G.BIN"), 0x800) << depth;  // names compare folded
    // The deep file: found while the pending rows fit the stack; 17 levels fail the lookup.
    EXPECT_EQ(find("", "G1", deep), depth <= 16 ? 0x800 + 4096 : -1) << depth;
    EXPECT_EQ(find("d1", "G1", deep), depth <= 17 ? 0x800 + 4096 : -1) << depth;
    const uint32_t result = Alloc(16);
    rex::Store64(base(), t + toc::kHeader + toc::kHIdTablePos, 0x1000);
    EXPECT_EQ(CallR(addr::kSndBTocGroupFindById, {t, Text(""), Text("G1"), 9, result}), depth <= 16 ? 1u : 0u) << depth;
    EXPECT_EQ(CallR(addr::kSndBTocGroupFindById, {t, Text(""), Text("G2"), 9, result}), 0u) << depth;
  }
}


// An archive inside another bind: the span names the container's source, with the offset from the
// 32-bit halves of the source's, the archive's and the entry's offsets; without a span the entry
// takes the container's place. A source that no longer resolves is re-located from its holder.
TEST_F(BindLookupTest, ArchivesInsideBindsReportTheirContainer) {
  const uint32_t binder = NewBinder();
  Archive(binder, 1, {":inner.bin:9000:0"}, "game:\\outer.bin");
  const uint32_t inner = Archive(binder, 2, {":a.bin:10:96"}, "game:\\inner.bin");
  const uint32_t a = F(inner, bind_node::kRecord);
  const uint32_t source = Alloc(bind_lookup::kSourceRecordSize);
  LayWords(source, {bind_lookup::kLocated});
  rex::Store32(base(), source + bind_lookup::kRSource, 0x33);
  rex::Store64(base(), source + bind_lookup::kROffset, 0x1'0000'5000ull);  // only the low half counts
  rex::Store32(base(), source + bind_lookup::kRPath, Text("game:\\outer.bin"));
  rex::Store32(base(), source + bind_lookup::kRHolder, 1);
  rex::Store32(base(), a + bind_lookup::kArchiveSource, source);
  rex::Store64(base(), a + bind_lookup::kEOffset, 0x1000);
  SetF(inner, bind_node::kSourceKind, bind_node::kSourceInBind);
  // With a span: the entry is the archive's, the span the container's.
  const uint32_t entry = Alloc(32), span = Alloc(24), found = Alloc(4);
  ASSERT_EQ(CallR(addr::kSndBBinderFindByPath, {binder, Text("a.bin"), 0, entry, span, found}), 0u);
  EXPECT_EQ(Word(found), 1u);
  const uint64_t entry_offset = 0x800 + 96;
  EXPECT_EQ(rex::Load64(base(), entry + bind_lookup::kEOffset), entry_offset);
  EXPECT_EQ(Word(span + bind_lookup::kSSource), 0x33u);
  EXPECT_EQ(rex::LoadString(base(), Word(span + bind_lookup::kSPath)), "game:\\outer.bin");
  EXPECT_EQ(rex::Load64(base(), span + bind_lookup::kSOffset), 0x5000 - 0x1000 + entry_offset);
  EXPECT_EQ(Word(span + bind_lookup::kSHolder), 2u);
  EXPECT_EQ(Word(span + bind_lookup::kSBindId), 2u);
  // Without a span the entry takes the container's source, path and offset.
  const Entry e = FindEntry(binder, "a.bin");
  EXPECT_EQ(e.source, 0x33u);
  EXPECT_EQ(e.path, "game:\\outer.bin");
  EXPECT_EQ(e.offset, 0x5000 - 0x1000 + entry_offset);
  // The holder's chain no longer resolves: the archive's own entry is taken from its holder's record.
  const uint32_t holder = Archive(binder, 3, {":x.bin:1:0"}, "game:\\holder.bin");
  SetF(holder, bind_node::kSourceKind, bind_node::kSourceInBind);
  const uint32_t dead = Alloc(bind_lookup::kSourceRecordSize);  // state 0: not located
  rex::Store32(base(), F(holder, bind_node::kRecord) + bind_lookup::kArchiveSource, dead);
  rex::Store32(base(), source + bind_lookup::kRHolder, 3);
  rex::Store32(base(), a + bind_lookup::kEHolder, 3);
  EXPECT_EQ(FindEntry(binder, "a.bin").found, 1u);
  EXPECT_EQ(Word(source + bind_lookup::kRState), bind_lookup::kRelocated);
  EXPECT_EQ(Word(source + bind_lookup::kRWord52), 2u);
  EXPECT_EQ(rex::LoadString(base(), Word(a + bind_lookup::kEPath)), "game:\\holder.bin");
}

}  // namespace
}  // namespace game::audio_b_files
