// The text table: python-built files loaded through the scripted resource manager, relocated byte for
// byte, served by id in both button-swap states; damaged and unreadable files end the load with one
// error and no table.
#include <cstdint>
#include <string>

#include "data_test.h"
#include "game/services/addresses.h"

namespace game::text_draw::testing {
namespace {

class TextTableTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    rex::StoreString(base(), addr::kTextFileBaseName, "text");
    rex::StoreString(base(), addr::kTextFileSuffixA, "_jp");
    rex::StoreString(base(), addr::kTextFileSuffixB, "_en");
    rex::StoreString(base(), addr::kTextFileExtension, ".binary");
    rex::StoreString(base(), addr::kTextFileSource, "front.arc");
    FakeAt(sv::kLanguageFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = language_; });
    FakeAt(sv::kTextVariantFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = swap_; });
  }
  // Builds a file of `count` entries with the oracle.
  std::string MakeFile(uint32_t count) {
    if (!RunOracle(files_, "text_table.py", "make " + std::to_string(count))) return {};
    return ReadHost(files_.Path("text.bin"));
  }
  // Starts the load and polls until it settles; the number of polls that returned 1.
  int LoadAndPoll() {
    Call(addr::kTextTableLoadStart);
    int busy = 0;
    for (int frame = 0; frame < 10; ++frame) {
      if (Op(addr::kTextTablePoll) == 0) return busy;
      ++busy;
      Pump();
    }
    return -1;
  }
  std::string Text(uint32_t id) {
    const uint32_t p = Op(addr::kTextGet, {id});
    return p == 0 ? "(null)" : rex::LoadString(base(), p);
  }

  rex::testing::OracleFiles files_;
  uint32_t language_ = 1, swap_ = 0;
};

TEST_F(TextTableTest, LoadsRelocatesAndServesByIdInBothSwapStates) {
  const std::string file = MakeFile(740);
  if (file.empty()) GTEST_SKIP() << "no python3";
  scripts_["front.arc|text_en.bin"] = {file, false, 2};
  EXPECT_EQ(Text(5), "(null)");  // before the table exists
  EXPECT_EQ(LoadAndPoll(), 3);
  const uint32_t block = Get(addr::kTextTable);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(live_[block], 6);
  // The installed block is the file with every offset made an address, byte for byte.
  ASSERT_TRUE(RunOracle(files_, "text_table.py", "relocate " + std::to_string(block)));
  const std::string expected = ReadHost(files_.Path("relocated.bin"));
  ASSERT_EQ(expected.size(), file.size());
  std::string installed(file.size(), '\0');
  rex::CopyFromGuest(base(), block, installed.data(), installed.size());
  EXPECT_TRUE(installed == expected);
  EXPECT_EQ(releases_->count(), 1u);  // the loaded file is given back once copied

  struct Case {
    uint32_t swap, id;
    std::string text;
  };
  for (const Case& c : {Case{0, 0, "entry 37"}, Case{0, 36, "entry 73"}, Case{0, 37, "entry 37"},
                        Case{1, 0, "entry 0"}, Case{1, 36, "entry 36"}, Case{1, 728, "entry 728"},
                        Case{0, 728, "entry 728"}, Case{0, 729, "(null)"}, Case{1, 0xFFFFFFFF, "(null)"}}) {
    swap_ = c.swap;
    EXPECT_EQ(Text(c.id), c.text) << "swap " << c.swap << " id " << int32_t(c.id);
  }

  // Installed: a second start and poll touch nothing; the free gives the block back to heap 6.
  const size_t starts = starts_->count();
  Call(addr::kTextTableLoadStart);
  EXPECT_EQ(Op(addr::kTextTablePoll), 0u);
  EXPECT_EQ(starts_->count(), starts);
  Call(addr::kTextTableFree);
  EXPECT_EQ(Get(addr::kTextTable), 0u);
  EXPECT_TRUE(live_.empty());
  EXPECT_EQ(Text(40), "(null)");
}

TEST_F(TextTableTest, FileNameFollowsTheLanguageValue) {
  struct Case {
    uint32_t language;
    const char* name;
  };
  for (const Case& c : {Case{0, "text_jp.bin"}, Case{1, "text_en.bin"}, Case{5, "text_en.bin"}, Case{9, "text_en.bin"}}) {
    language_ = c.language;
    Call(addr::kTextTableLoadStart);
    const auto& call = starts_->calls().back();
    EXPECT_EQ(rex::LoadString(base(), uint32_t(call.r5)), c.name) << c.language;
    EXPECT_EQ(rex::LoadString(base(), uint32_t(call.r4)), "front.arc");
    EXPECT_EQ(call.r6, 7u);
    EXPECT_EQ(call.r7, 0u);
    Release(uint32_t(call.r3));
  }
}

TEST_F(TextTableTest, DamagedOrMissingFilesEndTheLoadWithOneErrorAndNoTable) {
  const std::string good = MakeFile(729);
  if (good.empty()) GTEST_SKIP() << "no python3";
  auto with_word = [&](uint32_t index, uint32_t value) {
    std::string f = good;
    rex::StoreBE32(f.data() + 4 * index, value);
    return f;
  };
  std::string unterminated_text = good;
  unterminated_text.back() = 'x';  // the last text (entry 0) runs to the end of the file
  struct Case {
    const char* what;
    Script script;
  };
  const Case cases[] = {
      {"too short", {good.substr(0, 4 * 729), false, 0}},
      {"terminator missing", {with_word(729, 0x01010101), false, 0}},
      {"fewer than 729 entries", {with_word(728, 0), false, 0}},
      {"offset past the end", {with_word(3, uint32_t(good.size())), false, 0}},
      {"text not terminated", {unterminated_text, false, 0}},
      {"read failure", {"", true, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    scripts_["front.arc|text_en.bin"] = c.script;
    EXPECT_EQ(LoadAndPoll(), 1);
    EXPECT_EQ(Get(addr::kTextTable), 0u);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(Mentioned("text_en.bin"));
    EXPECT_TRUE(live_.empty());
    EXPECT_EQ(Op(addr::kTextTablePoll), 0u);  // done, and no second message
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(Op(addr::kTextGet, {5}), 0u);
  }
  // A good file after a damaged one loads.
  scripts_["front.arc|text_en.bin"] = {good, false, 0};
  EXPECT_EQ(LoadAndPoll(), 1);
  EXPECT_NE(Get(addr::kTextTable), 0u);
}

TEST_F(TextTableTest, HeapSixRefusingTheBlockKeepsThePollWaiting) {
  const std::string file = MakeFile(729);
  if (file.empty()) GTEST_SKIP() << "no python3";
  scripts_["front.arc|text_en.bin"] = {file, false, 0};
  refuse_heap_ = 6;
  Call(addr::kTextTableLoadStart);
  Pump();
  EXPECT_EQ(Op(addr::kTextTablePoll), 1u);
  EXPECT_EQ(Op(addr::kTextTablePoll), 1u);
  EXPECT_EQ(Get(addr::kTextTable), 0u);
  refuse_heap_ = -1;
  EXPECT_EQ(Op(addr::kTextTablePoll), 0u);
  EXPECT_EQ(Text(100), "entry 100");
}

// The check on its own, over input that ends at a no-access page: a terminator in the last word is
// found, and a file that is all offsets is refused without reading past it.
TEST_F(TextTableTest, CheckStaysInsideTheFile) {
  std::string f(4 * 730 + 2, '\0');
  for (uint32_t i = 0; i < 729; ++i) rex::StoreBE32(f.data() + 4 * i, 4 * 730);
  f[4 * 730] = 'a';  // one text "a" at offset 2920
  EXPECT_EQ(Op(addr::kTextTableCheck, {GuardedInput(f), f.size()}), 729u);
  std::string all_offsets(4 * 730, '\x01');
  EXPECT_EQ(Op(addr::kTextTableCheck, {GuardedInput(all_offsets), all_offsets.size()}), 0u);
  EXPECT_EQ(Op(addr::kTextTableCheck, {GuardedInput(std::string_view("")), 0}), 0u);
}

}  // namespace
}  // namespace game::text_draw::testing
