// Lookups and queries over banks written by the python bank writer, checked against its model:
// entries by name, id and row; parameter sets of four table generations; blocks, elements and named
// values; group modes, child names, leaf counts and collected names (deep and cyclic groups).
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace game::audio_b_modules::data {
namespace {

class LookupTest : public BankTest {
 protected:
  // The texts a model line names: hex, N for null, E for empty.
  static std::string Expect(const std::string& h) { return h == "N" ? "<null>" : Unhex(h); }
  uint32_t Key(const std::string& h) { return h == "N" ? 0 : Text(Unhex(h)); }

  void CheckEntries(uint32_t object, const OracleBank& bank) {
    const auto entries = bank.All("ENTRY");
    EXPECT_EQ(V(object, op::kEntryCount, {status_}), entries.size());
    for (const auto& e : entries) {
      const uint32_t row = std::stoul(e[0]), id = uint32_t(std::stoul(e[2]));
      SCOPED_TRACE(Expect(e[1]));
      const uint32_t name = Key(e[1]);
      EXPECT_EQ(TextAt(V(object, op::kRecordNameAt, {row, status_})), Expect(e[1]));
      EXPECT_EQ(V(object, op::kRecordIdAt, {row, status_}), id);
      EXPECT_EQ(V(object, op::kFindEntry, {name, status_}), row);
      EXPECT_EQ(V(object, op::kFindEntryById, {id, status_}), row);
      EXPECT_EQ(TextAt(V(object, op::kEntryText, {name, status_})), Expect(e[3]));
      EXPECT_EQ(TextAt(V(object, op::kRecordText2ById, {id, status_})), Expect(e[4]));
      EXPECT_EQ(Status(), 0u);
      EXPECT_EQ(V(object, op::kRecordFlagByName, {name, status_}), std::stoul(e[5]) & 1);
      EXPECT_EQ(TextAt(V(object, op::kRecordNameById, {id, status_})), Expect(e[1]));
    }
  }

  void CheckParamFields(uint32_t object, const OracleBank& bank) {
    const uint32_t record = Alloc(param_set::kSize);
    uint32_t last_row = ~0u;
    for (const auto& f : bank.All("PARAMFIELD")) {
      const uint32_t row = std::stoul(f[0]), off = std::stoul(f[1]);
      if (row != last_row) {
        rex::FillGuest(base(), record, 0xEE, param_set::kSize);
        ASSERT_EQ(CallR(ma::kSndBReadParamSet, {Field(object, obj::kParams), row, record}), 1u);
        last_row = row;
      }
      SCOPED_TRACE("row " + f[0] + " offset " + f[1]);
      if (f[2] == "s") {
        EXPECT_EQ(TextAt(Word(record + off)), Expect(f[3]));
      } else if (f[2] == "w") {
        EXPECT_EQ(Word(record + off), std::stoul(f[3]));
      } else if (f[2] == "b") {
        EXPECT_EQ(rex::Load8(base(), record + off), std::stoul(f[3]));
      } else if (off >= param_set::kBand && off < param_set::kBand + 16) {
        // The log positions: numpy's float32 logarithm may differ from the C library's by an ulp.
        EXPECT_NEAR(rex::LoadF32(base(), record + off), std::bit_cast<float>(uint32_t(std::stoul(f[3]))), 2e-7f);
      } else {
        EXPECT_EQ(Word(record + off), std::stoul(f[3]));
      }
    }
  }

  void CheckBlocksElementsValues(uint32_t object, const OracleBank& bank) {
    const uint32_t block = Alloc(block_record::kSize);
    for (const auto& b : bank.All("BLOCK")) {
      ASSERT_EQ(CallR(ma::kSndBDataObjectGetBlock, {object, Key(b[0]), block}), 1u);
      EXPECT_EQ(Word(block + block_record::kCode1), std::stoul(b[1]));
      EXPECT_EQ(Word(block + block_record::kValue1), std::stoul(b[2]));
      EXPECT_EQ(rex::Load8(base(), block + block_record::kCode2), std::stoul(b[3]));
      EXPECT_EQ(rex::Load8(base(), block + block_record::kCode3), std::stoul(b[4]));
      EXPECT_EQ(Word(block + block_record::kValue2), std::stoul(b[5]));
      EXPECT_EQ(Word(block + block_record::kDataSize), std::stoul(b[6]));
    }
    const auto elements = bank.All("ELEMENT");
    EXPECT_EQ(V(object, op::kElementCount, {status_}), elements.size());
    for (const auto& e : elements) {
      const uint32_t i = std::stoul(e[0]);
      EXPECT_EQ(TextAt(V(object, op::kElementLabelAt, {i, status_})), Expect(e[1]));
      EXPECT_EQ(TextAt(V(object, op::kElementNameAt, {i, status_})), Expect(e[2]));
      EXPECT_EQ(Word(Word(Field(object, obj::kElements) + 4 * i) + 16), std::stoul(e[3]));
    }
    for (const auto& n : bank.All("NAMED")) {
      EXPECT_EQ(CallR(ma::kSndBDataObjectNamedValue, {object, Key(n[0])}), std::stoul(n[1]));
    }
  }

  void CheckQueries(uint32_t object, const OracleBank& bank) {
    auto status_is = [&](const std::string& s) { EXPECT_EQ(SStatus(), std::stoi(s)); };
    for (const auto& q : bank.All("ISGROUP")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, op::kParamIsGroup, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    for (const auto& q : bank.All("GROUPMODE")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, op::kParamGroupMode, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    for (const auto& q : bank.All("CHILDCOUNT")) EXPECT_EQ(V(object, op::kParamChildCount, {std::stoul(q[0]), status_}), std::stoul(q[1]));
    for (const auto& q : bank.All("CHILDNAME")) {
      SCOPED_TRACE("row " + q[0] + " child " + q[1]);
      EXPECT_EQ(TextAt(V(object, op::kParamChildName, {std::stoul(q[0]), std::stoul(q[1]), status_})), Expect(q[2]));
      status_is(q[3]);
    }
    for (const auto& q : bank.All("LEAF")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, op::kParamLeafCount, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    const uint32_t out = Alloc(12);
    for (const auto& q : bank.All("BLOCKINFO")) {
      SCOPED_TRACE("row " + q[0]);
      V(object, op::kParamBlockInfo, {std::stoul(q[0]), out, status_});
      EXPECT_EQ(Word(out), std::stoul(q[1]));
      EXPECT_EQ(Word(out + 4), std::stoul(q[2]));
      EXPECT_EQ(Word(out + 8), std::stoul(q[3]));
      status_is(q[4]);
    }
    const uint32_t array = Alloc(128 * 65);
    for (const auto& q : bank.All("COLLECT")) {
      SCOPED_TRACE("collect " + Expect(q[0]) + " into " + q[1]);
      rex::FillGuest(base(), array, 0xAB, 128 * 65);
      const uint32_t capacity = std::stoul(q[1]);
      const uint32_t n = V(object, op::kParamCollectNames, {Key(q[0]), array, capacity, 0, status_});
      ASSERT_EQ(n, std::stoul(q[2]));
      status_is(q[3]);
      for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(TextAt(array + 128 * i), Expect(q[4 + i]));
      EXPECT_EQ(rex::Load8(base(), array + 128 * capacity), 0xAB) << "nothing past the capacity";
    }
  }
};

TEST_F(LookupTest, EveryAnswerOfTheWritersMainBankMatchesItsModel) {
  const OracleBank bank = RunBankOracle("main");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u);
  CheckEntries(object, bank);
  CheckParamFields(object, bank);
  CheckBlocksElementsValues(object, bank);
  CheckQueries(object, bank);
  for (const auto& l : bank.All("LOGPOS")) {
    ctx.f1 = double(std::bit_cast<float>(uint32_t(std::stoul(l[0]))));
    Call(ma::kSndBLogPosition, {});
    EXPECT_NEAR(float(ctx.f1), std::bit_cast<float>(uint32_t(std::stoul(l[1]))), 2e-7f) << l[0];
  }
  V(object, op::kDestroy, {status_});
  ExpectNoLeaks();
}

// Entry tables of 3-5 columns, parameter tables of 52, 53, 85 and 88, blocks of 6 and 7, elements of
// 4 and 5.
TEST_F(LookupTest, OlderTableShapesTakeTheirDefaults) {
  for (const char* shape : {"shape-3-52-6-4", "shape-4-53-7-5", "shape-5-85-6-4", "shape-5-88-7-5", "shape-4-87-6-5"}) {
    SCOPED_TRACE(shape);
    const OracleBank bank = RunBankOracle(shape);
    if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
    const uint32_t object = LoadedInPlace(bank.bytes);
    ASSERT_NE(object, 0u);
    CheckEntries(object, bank);
    CheckParamFields(object, bank);
    CheckBlocksElementsValues(object, bank);
    V(object, op::kDestroy, {status_});
  }
  ExpectNoLeaks();
}

TEST_F(LookupTest, FailedLookupsGiveTheirStatusAndNotices) {
  const OracleBank bank = RunBankOracle("main");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u);
  const uint32_t nobody = Text("nobody"), record = Alloc(64);
  struct Case {
    const char* what;
    uint32_t result;
    int32_t status;
    size_t notices;
    std::function<uint32_t()> run;
  };
  const uint32_t rows = V(object, op::kEntryCount, {status_});
  constexpr int32_t kUntouched = 0x55;  // the plain getters take no status word
  const Case cases[] = {
      {"entry without a name", kNotFound32, -2, 1, [&] { return V(object, op::kFindEntry, {0, status_}); }},
      {"entry not there", kNotFound32, -1, 1, [&] { return V(object, op::kFindEntry, {nobody, status_}); }},
      {"id not there", kNotFound32, -1, 1, [&] { return V(object, op::kFindEntryById, {12345, status_}); }},
      {"element without a name", kNotFound32, -2, 1, [&] { return V(object, op::kFindElement, {0, status_}); }},
      {"element not there", kNotFound32, -1, 1, [&] { return V(object, op::kFindElement, {nobody, status_}); }},
      {"parameter set not there", kNotFound32, -1, 0, [&] { return V(object, op::kFindParamSet, {nobody, status_}); }},
      {"entry text not there", 0, -1, 0, [&] { return V(object, op::kEntryText, {nobody, status_}); }},
      {"entry's set not there", kNotFound32, -1, 0, [&] { return V(object, op::kFindEntryParamSet, {Text("e_nowhere"), status_}); }},
      {"record by name", 0, kUntouched, 0, [&] { return CallR(ma::kSndBDataObjectGetRecordByName, {object, nobody, record}); }},
      {"record at the row count", 0, kUntouched, 1, [&] { return CallR(ma::kSndBDataObjectGetRecordByIndex, {object, rows, record}); }},
      {"record name at the row count", 0, -1, 1, [&] { return V(object, op::kRecordNameAt, {rows, status_}); }},
      {"element at the count", 0, -1, 1, [&] { return V(object, op::kElementLabelAt, {7, status_}); }},
      {"named value of null", 0xFFFF, kUntouched, 0, [&] { return CallR(ma::kSndBDataObjectNamedValue, {object, 0}); }},
      {"named value not there", 0, kUntouched, 0, [&] { return CallR(ma::kSndBDataObjectNamedValue, {object, nobody}); }},
      {"parameter row out of range", 0, -1, 0, [&] { return V(object, op::kParamLeafCount, {9999, status_}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rex::Store32(base(), status_, 0x55);
    ClearNotes();
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(SStatus(), c.status);
    EXPECT_EQ(NoticeCount(), c.notices);
  }
  // Elements 2, 5 and 6 share a name: the index lookup takes the last, the quiet one the first.
  const uint32_t el2 = Text("el2");
  EXPECT_EQ(V(object, op::kFindElement, {el2, status_}), 6u);
  EXPECT_EQ(CallR(ma::kSndBDataObjectGetElement, {object, el2}), Word(Field(object, obj::kElements) + 8));
  // The range of an element comes from the element; a missing index leaves the outputs alone.
  const uint32_t end = Alloc(4), start = Alloc(4);
  rex::StoreF32(base(), end, -9.0f);
  V(object, op::kElementRangeAt, {3, end, start, status_});
  EXPECT_EQ(rex::LoadF32(base(), end), 1.5f);
  EXPECT_EQ(rex::LoadF32(base(), start), 0.5f);
  rex::StoreF32(base(), end, -9.0f);
  V(object, op::kElementRangeAt, {7, end, start, status_});
  EXPECT_EQ(rex::LoadF32(base(), end), -9.0f);
  EXPECT_EQ(SStatus(), -1);
  V(object, op::kDestroy, {status_});
}

TEST_F(LookupTest, AnObjectWithoutSectionsAnswersEveryLookupWithItsFailure) {
  const OracleBank bank = RunBankOracle("sections-0");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u) << "a directory without the five sections still loads";
  EXPECT_NE(Field(object, obj::kDirectory), 0u);
  const uint32_t name = Text("e_leaf0");
  ClearNotes();
  EXPECT_EQ(V(object, op::kFindEntry, {name, status_}), kNotFound32);
  EXPECT_EQ(SStatus(), -1);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].word, name) << "the notice carries the name";
  EXPECT_EQ(V(object, op::kEntryCount, {status_}), 0u);
  EXPECT_EQ(V(object, op::kFindParamSet, {name, status_}), kNotFound32);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(CallR(ma::kSndBUtfLookupField, {object, name, scratch_}), 0u);
  EXPECT_EQ(V(object, op::kElementNameAt, {0, status_}), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(CallR(ma::kSndBDataObjectNamedValue, {object, name}), 0u);
  V(object, op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LookupTest, TextLinesAreCutAt127BytesAndAnEmptyLineIsEmpty) {
  struct Case {
    std::string text;
    uint32_t line;
    uint32_t found;
    std::string out;
  };
  const std::string long_line(200, 'q');
  const Case cases[] = {
      {"a\nbb\nccc", 0, 1, "a"},   {"a\nbb\nccc", 1, 1, "bb"},     {"a\nbb\nccc", 2, 1, "ccc"},
      {"a\nbb\nccc", 3, 0, ""},    {"", 0, 0, ""},                 {"a\n", 1, 0, ""},
      {"a\n\nb\n", 1, 1, ""},      {"a\n\nb\n", 2, 1, "b"},        {long_line, 0, 1, long_line.substr(0, 127)},
      {"x\n" + long_line, 1, 1, long_line.substr(0, 127)},
  };
  const uint32_t buffer = Alloc(256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + " line " + std::to_string(c.line));
    rex::FillGuest(base(), buffer, 0xAB, 256);
    std::string terminated = c.text;
    terminated.push_back('\0');
    EXPECT_EQ(CallR(ma::kSndBTextGetLine, {GuardedInput(terminated), c.line, buffer}), c.found);
    EXPECT_EQ(TextAt(buffer), c.out);
    EXPECT_EQ(rex::Load8(base(), buffer + 128), 0xAB) << "the buffer holds 128 bytes";
  }
  EXPECT_EQ(CallR(ma::kSndBTextGetLine, {0, 0, buffer}), 0u);
}

}  // namespace
}  // namespace game::audio_b_modules::data
