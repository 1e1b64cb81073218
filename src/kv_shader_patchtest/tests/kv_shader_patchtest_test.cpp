/*
 * Runs snapshot, remember and check on shaders laid out by hand, and compares the log text, which
 * is the only output these functions have. The fixture builds a container with known microcode and
 * an object pointing at it, so addresses and word numbers in the log can be predicted. The order
 * of calls matters: a record must exist before its object is remembered, and both must be in place
 * for the check to locate anything.
 */
#include "kv_shader_patchtest/kv_shader_patchtest.h"

#include <cstdlib>

#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace kv_shader_patchtest;

// The accessor handed to Check. It confirms four bytes only, so longer ranges depend on the
// module's own test.
uint8_t* Word(uint32_t address, uint8_t* base) { return kv_guest_mem::GuestPointer(base, address, 4); }

class PatchTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The switch is read once and then remembered, so the reset must come before a test's first
    // call.
    kv_shader_patchtest::testing::ResetPatchTest();
    setenv("KV_PATCHTEST", "", 1);  // present counts as on
  }
  void TearDown() override {
    unsetenv("KV_PATCHTEST");
    GuestTest::TearDown();
  }
  // A container in physical memory: 16 header bytes, then `words` microcode words 0x1000 + i.
  uint32_t LayContainer(uint32_t words) {
    // Physical memory, because the search considers only pointers into the physical windows or the
    // image.
    const uint32_t c = AllocPhysical(0x1000);
    for (uint32_t i = 0; i < words; ++i) rex::Store32(base(), c + 16 + 4 * i, 0x1000 + i);
    return c;
  }
  // A shader object whose word +8 points at the microcode; +4 holds an address outside both windows.
  uint32_t LayObject(uint32_t microcode) {
    const uint32_t o = Alloc(0x100);
    // The first two words fail the address test, so the match comes at index 2 and is logged as
    // object+8.
    LayWords(o, {0, 0x90000000u, microcode});
    return o;
  }
  std::vector<std::string> CheckLines(const char* tag) {
    ClearLog();
    Check(tag, &Word, base());
    return LogTexts();
  }
};

TEST_F(PatchTest, LocatesTheMicrocodeAndReportsChangedWordsOnce) {
  const uint32_t c = LayContainer(9);
  SnapshotCode(0xABC, 1, c, 16, 36, base() + c);
  rex::Store32(base(), c + 16, 0x7777);  // a second creation of the same hash keeps the first copy
  SnapshotCode(0xABC, 1, c, 16, 36, base() + c);
  // The live microcode equals the first copy again. Had the second call replaced that copy, its
  // leading 0x7777 would match nothing and the search would fail.
  rex::Store32(base(), c + 16, 0x1000);
  // This address is replaced by the next RememberObject, and the check uses the latest one.
  RememberObject(0xABC, 0x40000000u);
  const uint32_t o = LayObject(c + 16);
  ClearLog();
  RememberObject(0xABC, o);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{fmt::format(
                            "patchtest: VS 0000000000000ABC container@{:08X} object@{:08X} code 36 bytes", c, o)});
  EXPECT_EQ(CheckLines("frame 600"),
            (std::vector<std::string>{"===== patchtest (frame 600) check #1 over 1 snapshots =====",
                                      fmt::format("   VS 0000000000000ABC: microcode located at {:08X} (object+8)", c + 16),
                                      fmt::format("   VS 0000000000000ABC @{:08X}: UNCHANGED (9 dwords) -- NOT patched", c + 16),
                                      "===== end patchtest ====="}));
  // Byte offsets 16 and 28 in the microcode are words 4 and 7. With three words to an instruction,
  // 7 = 2 * 3 + 1 is logged as insn 2 word 1.
  rex::Store32(base(), c + 16 + 16, 0xDEAD0004u);
  rex::Store32(base(), c + 16 + 28, 0xDEAD0007u);
  LayWords(o, {0, 0, 0});  // found once, the address is kept: no new search
  EXPECT_EQ(CheckLines("frame 3600"),
            (std::vector<std::string>{"===== patchtest (frame 3600) check #2 over 1 snapshots =====",
                                      fmt::format("   VS 0000000000000ABC @{:08X}: 2 of 9 dwords CHANGED -- PATCHED", c + 16),
                                      "      dword 4    00001004 -> DEAD0004   [insn 1   word 1]",
                                      "      dword 7    00001007 -> DEAD0007   [insn 2   word 1]",
                                      "===== end patchtest ====="}));
  const auto third = CheckLines("again");
  // Opening, summary and end only: the changed words were listed by the check before.
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[1], fmt::format("   VS 0000000000000ABC @{:08X}: 2 of 9 dwords CHANGED -- PATCHED", c + 16));
}

TEST_F(PatchTest, RecordsThatCannotBeLocatedAreReportedAndTheOthersStillChecked) {
  const uint32_t a = LayContainer(2), b = LayContainer(2), d = LayContainer(1);
  SnapshotCode(1, 0, a, 16, 8, base() + a);  // never remembered
  SnapshotCode(2, 0, b, 16, 8, base() + b);
  const uint32_t no_pointer = LayObject(0x90000000u);  // no pointer in the windows
  RememberObject(2, no_pointer);
  SnapshotCode(3, 0, d, 16, 3, base() + d);   // shorter than a word
  RememberObject(3, LayObject(d + 16));
  SnapshotCode(4, 0, d, 16, 0, base() + d);   // no microcode: no record
  const auto lines = CheckLines("frame 600");
  // The opening line, one line each for records 1 and 2, two for record 3 (located, then compared)
  // and the end line.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "===== patchtest (frame 600) check #1 over 3 snapshots =====");
  EXPECT_EQ(lines[1], "   PS 0000000000000001: no shader object address");
  EXPECT_EQ(lines[2], fmt::format("   PS 0000000000000002: microcode NOT found via object@{:08X} -- no leading "
                                  "pointer matches the captured code",
                                  no_pointer));
  EXPECT_EQ(lines[3], fmt::format("   PS 0000000000000003: microcode located at {:08X} (object+8)", d + 16));
  EXPECT_EQ(lines[4], fmt::format("   PS 0000000000000003 @{:08X}: UNCHANGED (0 dwords) -- NOT patched", d + 16));
}

TEST_F(PatchTest, OnlyReadableMicrocodeIsCopiedOrCompared) {
  // The sizes claim more microcode than the allocation holds.
  const uint32_t block = Alloc(0x10000);
  // 0xFFF0 + 0x20 = 0x10010, which runs 16 bytes past the block.
  SnapshotCode(5, 1, block, 0xFFF0, 0x20, base() + block);
  // The refusal logs one line and leaves no record, as the count of 0 snapshots below confirms.
  EXPECT_EQ(LogTexts().size(), 1u);
  EXPECT_EQ(CheckLines("frame 600")[0], "===== patchtest (frame 600) check #1 over 0 snapshots =====");
}

TEST_F(PatchTest, SwitchOffDoesNothing) {
  // SetUp turned the variable on; with the switch forgotten here, the SnapshotCode below is the
  // first to read it and finds it unset.
  kv_shader_patchtest::testing::ResetPatchTest();
  unsetenv("KV_PATCHTEST");
  const uint32_t c = LayContainer(2);
  SnapshotCode(1, 1, c, 16, 8, base() + c);
  RememberObject(1, LayObject(c + 16));
  EXPECT_TRUE(CheckLines("frame 600").empty());
  EXPECT_TRUE(CheckLines("frame 3600").empty());
}

}  // namespace
