// The synchronous-open prefix list with entries laid by hand (nothing in the library adds one):
// matching by prefix and depth, removal with its handles and heap block, and the list's life.
#include "file_layer_test.h"

namespace game::audio_a_platform::testing {
namespace {

class PrefixListTest : public FileLayerTest {
 protected:
  // An entry with the prefix, its compared length, the depth limit and `handles` handle words.
  uint32_t Entry(const std::string& prefix, int32_t length, int32_t depth, std::vector<uint32_t> handles = {}) {
    const uint32_t entry = Alloc(prefix_entry::kHandles + 4 * uint32_t(handles.size()));
    LayString(entry + prefix_entry::kPrefix, prefix);
    rex::Store32(base(), entry + prefix_entry::kPrefixLength, uint32_t(length));
    rex::Store32(base(), entry + prefix_entry::kDepthLimit, uint32_t(depth));
    rex::Store32(base(), entry + prefix_entry::kHandleCount, uint32_t(handles.size()));
    for (size_t i = 0; i < handles.size(); ++i) rex::Store32(base(), entry + prefix_entry::kHandles + 4 * uint32_t(i), handles[i]);
    return entry;
  }
  // Links the entries in order as the list.
  void Link(std::vector<uint32_t> entries) {
    rex::Store32(base(), addr::kPrefixHead, entries.empty() ? 0 : entries[0]);
    for (size_t i = 0; i < entries.size(); ++i) {
      rex::Store32(base(), entries[i] + prefix_entry::kPrevious, i == 0 ? 0 : entries[i - 1]);
      rex::Store32(base(), entries[i] + prefix_entry::kNext, i + 1 < entries.size() ? entries[i + 1] : 0);
    }
  }
  uint32_t Match(const std::string& name) {
    const uint32_t out = Alloc(4);
    rex::Store32(base(), out, 7);
    EXPECT_EQ(Run(addr::kSndAPrefixMatch, {Text(name), out}), 0u);
    return rex::Load32(base(), out);
  }
};

TEST_F(PrefixListTest, MatchingByPrefixWithoutCaseAndByDepth) {
  EXPECT_EQ(Match("game:\\a.bin"), 0u);  // an empty list
  Link({Entry("D:\\MUSIC", 8, 0), Entry("d:\\data", 7, -1)});
  struct Case {
    const char* name;
    uint32_t match;
  };
  const Case cases[] = {
      {"game:\\music\\a.bin", 1},     // no backslash after index 9
      {"game:\\music\\sub\\a.bin", 0},  // one: deeper than 0
      {"game:\\data\\x\\y\\z.bin", 1},  // any depth
      {"game:\\mus", 0},              // shorter than the prefix
      {"usr:\\music\\a.bin", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Match(c.name), c.match);
  }
  const uint32_t out = Alloc(4);
  EXPECT_EQ(Run(addr::kSndAPrefixMatch, {0, out}), uint32_t(-1));
  EXPECT_EQ(Run(addr::kSndAPrefixMatch, {Text("x"), 0}), uint32_t(-1));
  EXPECT_EQ(TakeSink().size(), 2u);
}

TEST_F(PrefixListTest, RemovalUnlinksClosesItsHandlesAndFreesAnOwnedBlock) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  const uint32_t handle = Run(guest::kFileCreate, {Text("game:\\five.bin"), guest::files::kGenericRead, 3, 0, 3, 0, 0});
  const uint32_t heap = Run(guest::kProcessHeapGet);
  const uint32_t block = Run(guest::kProcessHeapAllocate, {heap, 8, 64});
  const uint32_t first = Entry("D:\\A", 4, -1, {handle, 0});
  rex::Store32(base(), first + prefix_entry::kBlock, block);
  rex::Store32(base(), first + prefix_entry::kOwnsBlock, 1);
  const uint32_t second = Entry("D:\\B", 4, -1);
  rex::Store32(base(), second + prefix_entry::kBlock, 0x1234);  // not owned: never freed
  Link({first, second});

  EXPECT_EQ(Run(addr::kSndAPrefixRemoveLocked, {first}), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kPrefixHead), second);
  EXPECT_EQ(rex::Load32(base(), second + prefix_entry::kPrevious), 0u);
  EXPECT_EQ(rex::Load32(base(), first + prefix_entry::kHandles), 0u);
  EXPECT_EQ(Run(guest::kFileGetSize, {handle, 0}), 0xFFFFFFFFu);     // the handle is closed
  EXPECT_EQ(Run(guest::kProcessHeapFree, {heap, 0, block}), 0u);      // the block is already free
  EXPECT_EQ(Run(addr::kSndAPrefixRemove, {0}), uint32_t(-1));
  EXPECT_EQ(TakeSink().size(), 1u);

  // The last finish of the list empties it; the fixture's start holds one reference.
  Run(addr::kSndAPrefixListInit);
  Run(addr::kSndAPrefixListFinish);
  EXPECT_EQ(rex::Load32(base(), addr::kPrefixHead), second);
  Run(addr::kSndAPrefixListFinish);
  EXPECT_EQ(rex::Load32(base(), addr::kPrefixHead), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kPrefixLock), 0u);
  EXPECT_EQ(rex::Load32(base(), second + prefix_entry::kBlock), 0u);
  Run(addr::kSndAPrefixListInit);  // for the layer's finish in TearDown
}

TEST_F(PrefixListTest, AMatchingPrefixOpensAtOnceOnTheCallingThread) {
  WriteFile(game_ / "five.bin", Pattern(5000));
  Link({Entry("D:\\", 3, -1)});
  const uint32_t slot = OpenRead("game:\\five.bin");
  ASSERT_NE(slot, 0u);
  EXPECT_NE(SlotWord(slot, plat_file::kHandle), 0u);
  EXPECT_EQ(SlotWord(slot, plat_file::kPendingKind), job_kind::kNone);
  EXPECT_EQ(SlotWord(slot, plat_file::kSectorCount), 3u);
  EXPECT_EQ(OpenRead("game:\\missing.bin"), 0u);
  EXPECT_EQ(TakeSink(), std::vector<std::string>{"immediate open failed (error 2): D:\\missing.bin"});
  Link({});
}

}  // namespace
}  // namespace game::audio_a_platform::testing
