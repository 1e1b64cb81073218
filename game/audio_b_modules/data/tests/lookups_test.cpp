// Lookups and queries over banks written by the python bank writer, checked against its model:
// entries by name, id and row; parameter sets of four table generations; blocks, elements and named
// values; group modes, child names, leaf counts and collected names (deep and cyclic groups).
#include <array>
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace game::audio_b_modules::data {
namespace {

// Compares what the guest bank code answers with what a Python model predicts for the same bytes,
// then drives the parameter walks over a hand-made table. RunBankOracle gives the bank bytes and
// the model's lines; a test loads the bytes, passes object and lines to the Check helpers, and
// destroys the object before any leak check. The helpers share the fixture's status word, which a
// later call may overwrite, so it is read straight after the call it belongs to. The derived
// fixture replaces the parameter reader and the row search with counting fakes, so its tests can
// bound the work of a walk as well as check its result.
class LookupTest : public BankTest {
 protected:
  // The texts a model line names: hex, N for null, E for empty.
  static std::string Expect(const std::string& h) { return h == "N" ? "<null>" : Unhex(h); }
  // Turns a model name into a lookup argument: N becomes the null address 0, while an empty name
  // still becomes a real guest string, so the two stay distinct inputs.
  uint32_t Key(const std::string& h) { return h == "N" ? 0 : Text(Unhex(h)); }

  // Columns are row, name, id, two texts and flags. Looking up by name and by id must both lead
  // back to the same row, so this holds only for banks whose entry names and ids are unique.
  void CheckEntries(uint32_t object, const OracleBank& bank) {
    const auto entries = bank.All("ENTRY");
    EXPECT_EQ(V(object, data_object_op::kEntryCount, {status_}), entries.size());
    for (const auto& e : entries) {
      const uint32_t row = std::stoul(e[0]), id = uint32_t(std::stoul(e[2]));
      SCOPED_TRACE(Expect(e[1]));
      const uint32_t name = Key(e[1]);
      EXPECT_EQ(TextAt(V(object, data_object_op::kRecordNameAt, {row, status_})), Expect(e[1]));
      EXPECT_EQ(V(object, data_object_op::kRecordIdAt, {row, status_}), id);
      EXPECT_EQ(V(object, data_object_op::kFindEntry, {name, status_}), row);
      EXPECT_EQ(V(object, data_object_op::kFindEntryById, {id, status_}), row);
      EXPECT_EQ(TextAt(V(object, data_object_op::kEntryText, {name, status_})), Expect(e[3]));
      EXPECT_EQ(TextAt(V(object, data_object_op::kRecordText2ById, {id, status_})), Expect(e[4]));
      EXPECT_EQ(Status(), 0u);
      // Just the lowest bit of the flags column is the expected answer: flags of 6 expect 0, flags
      // of 7 expect 1.
      EXPECT_EQ(V(object, data_object_op::kRecordFlagByName, {name, status_}), std::stoul(e[5]) & 1);
      EXPECT_EQ(TextAt(V(object, data_object_op::kRecordNameById, {id, status_})), Expect(e[1]));
    }
  }

  // Reads each parameter row once and checks it field by field. The model's lines for one row must
  // be adjacent, since a change of row number is what triggers the next read.
  void CheckParamFields(uint32_t object, const OracleBank& bank) {
    const uint32_t record = Alloc(param_set::kSize);
    // No row has this number, so the first line triggers a read.
    uint32_t last_row = ~0u;
    for (const auto& f : bank.All("PARAMFIELD")) {
      const uint32_t row = std::stoul(f[0]), off = std::stoul(f[1]);
      if (row != last_row) {
        // The record is reused between rows. Filling it first means a field the reader leaves
        // unwritten shows up as 0xEE bytes instead of passing with the previous row's value.
        rex::FillGuest(base(), record, 0xEE, param_set::kSize);
        // A failed assertion here leaves this helper only; the calling test carries on with its
        // next check.
        ASSERT_EQ(CallR(bm::kSndBReadParamSet, {Field(object, data_object::kParams), row, record}), 1u);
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
        // The remaining kind is a float, given by the model as its bit pattern in decimal, so 1.0
        // is written 1065353216. Comparing words makes the match exact, to the last bit.
        EXPECT_EQ(Word(record + off), std::stoul(f[3]));
      }
      if (off == param_set::kLevel5 || off == param_set::kLevel6) {
        // These two levels can also be asked for directly. The answer is a float and comes back in
        // register f1, so V's integer result is dropped and f1 is narrowed to float before its
        // bits are compared.
        V(object, off == param_set::kLevel5 ? data_object_op::kParamLevel5 : data_object_op::kParamLevel6, {row, status_});
        EXPECT_EQ(std::bit_cast<uint32_t>(float(ctx.f1)), std::stoul(f[3])) << "the level query";
        EXPECT_EQ(Status(), 0u);
        ++levels_checked_;
      }
    }
  }
  // Counts the level queries made, so that a test can tell that the branch above really ran and
  // did not pass for want of matching lines.
  int levels_checked_ = 0;

  // Blocks are fetched by name into one reused record, elements are read by index, and named
  // values come back directly as the call's result.
  void CheckBlocksElementsValues(uint32_t object, const OracleBank& bank) {
    const uint32_t block = Alloc(block_record::kSize);
    for (const auto& b : bank.All("BLOCK")) {
      ASSERT_EQ(CallR(bm::kSndBDataObjectGetBlock, {object, Key(b[0]), block}), 1u);
      EXPECT_EQ(Word(block + block_record::kCode1), std::stoul(b[1]));
      EXPECT_EQ(Word(block + block_record::kValue1), std::stoul(b[2]));
      EXPECT_EQ(rex::Load8(base(), block + block_record::kCode2), std::stoul(b[3]));
      EXPECT_EQ(rex::Load8(base(), block + block_record::kCode3), std::stoul(b[4]));
      EXPECT_EQ(Word(block + block_record::kValue2), std::stoul(b[5]));
      EXPECT_EQ(Word(block + block_record::kDataSize), std::stoul(b[6]));
    }
    const auto elements = bank.All("ELEMENT");
    EXPECT_EQ(V(object, data_object_op::kElementCount, {status_}), elements.size());
    for (const auto& e : elements) {
      const uint32_t i = std::stoul(e[0]);
      EXPECT_EQ(TextAt(V(object, data_object_op::kElementLabelAt, {i, status_})), Expect(e[1]));
      EXPECT_EQ(TextAt(V(object, data_object_op::kElementNameAt, {i, status_})), Expect(e[2]));
      // The elements field points to an array of 4-byte guest addresses, so two loads are needed:
      // for i = 2 the address is taken from offset 8, and the word compared lies 16 bytes into
      // that element.
      EXPECT_EQ(Word(Word(Field(object, data_object::kElements) + 4 * i) + 16), std::stoul(e[3]));
    }
    for (const auto& n : bank.All("NAMED")) {
      EXPECT_EQ(CallR(bm::kSndBDataObjectNamedValue, {object, Key(n[0])}), std::stoul(n[1]));
    }
  }

  void CheckQueries(uint32_t object, const OracleBank& bank) {
    // Statuses are compared as signed numbers, because the model writes failures as negative
    // values such as -1. Each use must directly follow the query it judges.
    auto status_is = [&](const std::string& s) { EXPECT_EQ(SStatus(), std::stoi(s)); };
    for (const auto& q : bank.All("ISGROUP")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, data_object_op::kParamIsGroup, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    for (const auto& q : bank.All("GROUPMODE")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, data_object_op::kParamGroupMode, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    for (const auto& q : bank.All("CHILDCOUNT")) EXPECT_EQ(V(object, data_object_op::kParamChildCount, {std::stoul(q[0]), status_}), std::stoul(q[1]));
    for (const auto& q : bank.All("CHILDNAME")) {
      SCOPED_TRACE("row " + q[0] + " child " + q[1]);
      EXPECT_EQ(TextAt(V(object, data_object_op::kParamChildName, {std::stoul(q[0]), std::stoul(q[1]), status_})), Expect(q[2]));
      status_is(q[3]);
    }
    for (const auto& q : bank.All("LEAF")) {
      SCOPED_TRACE("row " + q[0]);
      EXPECT_EQ(V(object, data_object_op::kParamLeafCount, {std::stoul(q[0]), status_}), std::stoul(q[1]));
      status_is(q[2]);
    }
    // Block info is returned through memory as three consecutive words, at offsets 0, 4 and 8.
    const uint32_t out = Alloc(12);
    for (const auto& q : bank.All("BLOCKINFO")) {
      SCOPED_TRACE("row " + q[0]);
      V(object, data_object_op::kParamBlockInfo, {std::stoul(q[0]), out, status_});
      EXPECT_EQ(Word(out), std::stoul(q[1]));
      EXPECT_EQ(Word(out + 4), std::stoul(q[2]));
      EXPECT_EQ(Word(out + 8), std::stoul(q[3]));
      status_is(q[4]);
    }
    // Names are written in slots of 128 bytes. The 65th slot leaves room for the guard byte after
    // a capacity of up to 64; a model line with a larger capacity would need a larger array.
    const uint32_t array = Alloc(128 * 65);
    for (const auto& q : bank.All("COLLECT")) {
      SCOPED_TRACE("collect " + Expect(q[0]) + " into " + q[1]);
      // Refilled for each query, so that neither the names nor the guard byte can be left over
      // from the one before.
      rex::FillGuest(base(), array, 0xAB, 128 * 65);
      const uint32_t capacity = std::stoul(q[1]);
      const uint32_t n = V(object, data_object_op::kParamCollectNames, {Key(q[0]), array, capacity, 0, status_});
      // This has to stop the helper on a mismatch: n bounds the loop below, and a count larger
      // than the model's would index past the columns of q.
      ASSERT_EQ(n, std::stoul(q[2]));
      status_is(q[3]);
      // The expected names start at column 4, after the set, the capacity, the count and the
      // status.
      for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(TextAt(array + 128 * i), Expect(q[4 + i]));
      EXPECT_EQ(rex::Load8(base(), array + 128 * capacity), 0xAB) << "nothing past the capacity";
    }
  }
};

// Runs the four helpers over one loaded object, then checks the logarithm routine on its own.
// Without the Python writer there are no bytes, and the test is skipped rather than failed.
TEST_F(LookupTest, EveryAnswerOfTheWritersMainBankMatchesItsModel) {
  const OracleBank bank = RunBankOracle("main");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u);
  CheckEntries(object, bank);
  CheckParamFields(object, bank);
  EXPECT_GT(levels_checked_, 0);
  CheckBlocksElementsValues(object, bank);
  CheckQueries(object, bank);
  for (const auto& l : bank.All("LOGPOS")) {
    // The argument goes in through f1 and the result replaces it there. The register holds a
    // double, so the model's float bits are widened on the way in and the result is narrowed again
    // below.
    ctx.f1 = double(std::bit_cast<float>(uint32_t(std::stoul(l[0]))));
    Call(bm::kSndBLogPosition, {});
    EXPECT_NEAR(float(ctx.f1), std::bit_cast<float>(uint32_t(std::stoul(l[1]))), 2e-7f) << l[0];
  }
  // The object has to be destroyed first, or its own memory would count as leaked.
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

// Entry tables of 3-5 columns, parameter tables of 52, 53, 85 and 88, blocks of 6 and 7, elements of
// 4 and 5.
TEST_F(LookupTest, OlderTableShapesTakeTheirDefaults) {
  // The numbers in a shape are the column counts of the entry, parameter, block and element
  // tables, in that order: shape-4-87-6-5 has 4, 87, 6 and 5.
  for (const char* shape : {"shape-3-52-6-4", "shape-4-53-7-5", "shape-5-85-6-4", "shape-5-88-7-5", "shape-4-87-6-5"}) {
    SCOPED_TRACE(shape);
    const OracleBank bank = RunBankOracle(shape);
    if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
    const uint32_t object = LoadedInPlace(bank.bytes);
    ASSERT_NE(object, 0u);
    CheckEntries(object, bank);
    CheckParamFields(object, bank);
    CheckBlocksElementsValues(object, bank);
    // Each shape's object goes before the next one is loaded, so the single leak check after the
    // loop covers the whole series.
    V(object, data_object_op::kDestroy, {status_});
  }
  ExpectNoLeaks();
}

TEST_F(LookupTest, FailedLookupsGiveTheirStatusAndNotices) {
  const OracleBank bank = RunBankOracle("main");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u);
  const uint32_t nobody = Text("nobody"), record = Alloc(64);
  // One failing call and its three visible effects: the value returned, the status word afterwards
  // and the number of notices raised.
  struct Case {
    const char* what;
    uint32_t result;
    int32_t status;
    size_t notices;
    std::function<uint32_t()> run;
  };
  // Rows count from 0, so the count itself is the first row out of range and serves as the
  // boundary index below.
  const uint32_t rows = V(object, data_object_op::kEntryCount, {status_});
  constexpr int32_t kUntouched = 0x55;  // the plain getters take no status word
  // The failures differ in ways callers can see. A null name gives -2 where an unknown one gives
  // -1, a missing parameter set raises no notice where a missing entry raises one, and a named
  // value asked for by null is 0xFFFF but 0 when the name is unknown.
  const Case cases[] = {
      {"entry without a name", kNotFound32, -2, 1, [&] { return V(object, data_object_op::kFindEntry, {0, status_}); }},
      {"entry not there", kNotFound32, -1, 1, [&] { return V(object, data_object_op::kFindEntry, {nobody, status_}); }},
      {"id not there", kNotFound32, -1, 1, [&] { return V(object, data_object_op::kFindEntryById, {12345, status_}); }},
      {"element without a name", kNotFound32, -2, 1, [&] { return V(object, data_object_op::kFindElement, {0, status_}); }},
      {"element not there", kNotFound32, -1, 1, [&] { return V(object, data_object_op::kFindElement, {nobody, status_}); }},
      {"parameter set not there", kNotFound32, -1, 0, [&] { return V(object, data_object_op::kFindParamSet, {nobody, status_}); }},
      {"entry text not there", 0, -1, 0, [&] { return V(object, data_object_op::kEntryText, {nobody, status_}); }},
      {"entry's set not there", kNotFound32, -1, 0, [&] { return V(object, data_object_op::kFindEntryParamSet, {Text("e_nowhere"), status_}); }},
      {"record by name", 0, kUntouched, 0, [&] { return CallR(bm::kSndBDataObjectGetRecordByName, {object, nobody, record}); }},
      {"record at the row count", 0, kUntouched, 1, [&] { return CallR(bm::kSndBDataObjectGetRecordByIndex, {object, rows, record}); }},
      {"record name at the row count", 0, -1, 1, [&] { return V(object, data_object_op::kRecordNameAt, {rows, status_}); }},
      {"element at the count", 0, -1, 1, [&] { return V(object, data_object_op::kElementLabelAt, {7, status_}); }},
      {"named value of null", 0xFFFF, kUntouched, 0, [&] { return CallR(bm::kSndBDataObjectNamedValue, {object, 0}); }},
      {"named value not there", 0, kUntouched, 0, [&] { return CallR(bm::kSndBDataObjectNamedValue, {object, nobody}); }},
      {"parameter row out of range", 0, -1, 0, [&] { return V(object, data_object_op::kParamLeafCount, {9999, status_}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back before each case: a status still at 0x55 afterwards shows that the call did not
    // write it, and a status from the previous case cannot pass for this one.
    rex::Store32(base(), status_, 0x55);
    ClearNotes();
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(SStatus(), c.status);
    EXPECT_EQ(NoticeCount(), c.notices);
  }
  // Elements 2, 5 and 6 share a name: the index lookup takes the last, the quiet one the first.
  const uint32_t el2 = Text("el2");
  EXPECT_EQ(V(object, data_object_op::kFindElement, {el2, status_}), 6u);
  // The elements array holds 4-byte addresses, so offset 8 is element 2, the first of the three.
  EXPECT_EQ(CallR(bm::kSndBDataObjectGetElement, {object, el2}), Word(Field(object, data_object::kElements) + 8));
  // The range of an element comes from the element; a missing index leaves the outputs alone.
  const uint32_t end = Alloc(4), start = Alloc(4);
  // A marker value: the first call must replace it, and the second, with an index past the last
  // element, must leave it as it is.
  rex::StoreF32(base(), end, -9.0f);
  // The end comes before the start in the argument list, so swapping the two outputs would
  // exchange the 1.5 and 0.5 expected below.
  V(object, data_object_op::kElementRangeAt, {3, end, start, status_});
  EXPECT_EQ(rex::LoadF32(base(), end), 1.5f);
  EXPECT_EQ(rex::LoadF32(base(), start), 0.5f);
  rex::StoreF32(base(), end, -9.0f);
  V(object, data_object_op::kElementRangeAt, {7, end, start, status_});
  EXPECT_EQ(rex::LoadF32(base(), end), -9.0f);
  EXPECT_EQ(SStatus(), -1);
  V(object, data_object_op::kDestroy, {status_});
}

// With none of its sections present, an object must still load and be destroyed without leaks.
// Lookups then give the ordinary failure answers: kNotFound32 where an index is wanted, 0 where an
// address, a count or a value is.
TEST_F(LookupTest, AnObjectWithoutSectionsAnswersEveryLookupWithItsFailure) {
  const OracleBank bank = RunBankOracle("sections-0");
  if (bank.bytes.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t object = LoadedInPlace(bank.bytes);
  ASSERT_NE(object, 0u) << "a directory without the five sections still loads";
  EXPECT_NE(Field(object, data_object::kDirectory), 0u);
  const uint32_t name = Text("e_leaf0");
  ClearNotes();
  EXPECT_EQ(V(object, data_object_op::kFindEntry, {name, status_}), kNotFound32);
  EXPECT_EQ(SStatus(), -1);
  // Asserted rather than expected, because the next line reads the first notice and must not run
  // on an empty list.
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].word, name) << "the notice carries the name";
  EXPECT_EQ(V(object, data_object_op::kEntryCount, {status_}), 0u);
  EXPECT_EQ(V(object, data_object_op::kFindParamSet, {name, status_}), kNotFound32);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(CallR(bm::kSndBUtfLookupField, {object, name, scratch_}), 0u);
  EXPECT_EQ(V(object, data_object_op::kElementNameAt, {0, status_}), 0u);
  EXPECT_EQ(SStatus(), -1);
  EXPECT_EQ(CallR(bm::kSndBDataObjectNamedValue, {object, name}), 0u);
  V(object, data_object_op::kDestroy, {status_});
  ExpectNoLeaks();
}

TEST_F(LookupTest, TextLinesAreCutAt127BytesAndAnEmptyLineIsEmpty) {
  // The line number counts from 0, found is the call's return value, and out is what the buffer
  // must hold afterwards, also when no line was found.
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
    // Since the buffer starts without a zero byte, reading back an empty text proves that a
    // terminator was written, even where the line is missing.
    rex::FillGuest(base(), buffer, 0xAB, 256);
    std::string terminated = c.text;
    // A std::string's size leaves out its terminator, so one is appended to make it part of the
    // bytes handed to the guest.
    terminated.push_back('\0');
    EXPECT_EQ(CallR(bm::kSndBTextGetLine, {GuardedInput(terminated), c.line, buffer}), c.found);
    EXPECT_EQ(TextAt(buffer), c.out);
    EXPECT_EQ(rex::Load8(base(), buffer + 128), 0xAB) << "the buffer holds 128 bytes";
  }
  // A null text is answered like a missing line.
  EXPECT_EQ(CallR(bm::kSndBTextGetLine, {0, 0, buffer}), 0u);
}

// Groups that name one child twice over, at every level: a walk that went through each of them anew
// would make children^depth visits (here 2^13 sets for a leaf count, and 2^32 for the names of a set
// that names itself twice). The parameter table is a fake of its reader that counts every set read.
class SharedChildrenTest : public LookupTest {
 protected:
  // One row of the fake table. Kind 1 is a group and 0 a leaf; mode 0 adds up the children's leaf
  // counts and mode 1 takes the largest. Children holds one set name per line, names one
  // "name:number" per line.
  struct Set {
    std::string name;
    uint32_t kind, mode;
    std::string children, names;
  };
  // Builds the sets, copies their texts to guest memory, hangs a table wrapper on a bare object
  // and installs the two fakes. The base set-up has to run first, since the rest needs its guest
  // memory.
  void SetUp() override {
    LookupTest::SetUp();
    // Each fan names the next one twice, so the leaf count doubles per level: fan12 counts 1,
    // fan11 2, and fan0 4096. The names repeat every three levels as f0, f1 and f2, which gives
    // collecting duplicates to drop.
    for (int i = 0; i < 12; ++i) {
      const std::string next = "fan" + std::to_string(i + 1);
      sets_.push_back({"fan" + std::to_string(i), 1, 0, next + "\n" + next + "\n", "f" + std::to_string(i % 3) + ":1\n"});
    }
    sets_.push_back({"fan12", 0, 0, "", "f12:1\n"});
    sets_.push_back({"top", 1, 1, "fan0\nfan1\nfan0\n", "t:1\n"});  // reaches fan1 at two depths
    // A set that contains itself, so a walk into it ends only by a depth limit.
    sets_.push_back({"twin", 1, 0, "twin\ntwin\n", "t:2\n"});
    // Many children and names, taken line after line: fan10 has 4 leaves, fan11 2, fan12 1.
    std::string wide_children, wide_names;
    // The 600 lines hold 200 each of fan10, fan11 and fan12, and the names cycle through w0 to w6.
    // The number after the colon differs from line to line, so w0:0 and w0:7 are one name only if
    // that part is ignored.
    for (int i = 0; i < 600; ++i) {
      wide_children += "fan" + std::to_string(10 + i % 3) + "\n";
      wide_names += "w" + std::to_string(i % 7) + ":" + std::to_string(i) + "\n";
    }
    sets_.push_back({"wide", 1, 0, wide_children, wide_names});
    sets_.push_back({"widemax", 1, 1, "fan12\n" + wide_children + "\nfan10\n", "m:1"});
    // Keeps the guest addresses of name, children and names at the same index as the set, so a row
    // number serves both vectors. The texts are copied here; changing a set's strings later would
    // not reach the guest.
    for (const Set& set : sets_) texts_.push_back({Text(set.name), Text(set.children), Text(set.names)});
    const uint32_t n = uint32_t(sets_.size());
    object_ = Create();
    params_ = Alloc(table_wrapper::kSize);
    rex::Store32(base(), params_ + table_wrapper::kHandle, 0x1000);
    rex::Store32(base(), params_ + table_wrapper::kRows, n);
    rex::Store32(base(), object_ + data_object::kParams, params_);
    // Row comes in r4 and the record's address in r5; r3 returns 1, or 0 for a row past the end,
    // with the record left alone. Kind and mode are taken from sets_ at each call, so a test can
    // change them between walks.
    reads_ = &FakeAt(bm::kSndBReadParamSet).Does([this, n](PPCContext& c, uint8_t* b) {
      const uint32_t row = uint32_t(c.r4), record = uint32_t(c.r5);
      c.r3 = row < n;
      if (row >= n) return;
      rex::Store32(b, record + param_set::kName, texts_[row][0]);
      rex::Store32(b, record + param_set::kKind, sets_[row].kind);
      rex::Store32(b, record + param_set::kGroupMode, sets_[row].mode);
      rex::Store32(b, record + param_set::kChildText, texts_[row][1]);
      rex::Store32(b, record + param_set::kNameList, texts_[row][2]);
    });
    // The name's address comes in r5. An unknown name gives the row count, which the fake reader
    // above refuses as a row.
    finds_ = &FakeAt(audio_b_base::addr::kSndBUtfFindRowByString).Does([this](PPCContext& c, uint8_t* b) {
      c.r3 = Row(rex::LoadString(b, uint32_t(c.r5), 256));
    });
  }
  void TearDown() override {
    // The wrapper was made by this fixture and has no real table behind its handle, so it is taken
    // off the object before the object is destroyed.
    rex::Store32(base(), object_ + data_object::kParams, 0);
    V(object_, data_object_op::kDestroy, {status_});
    LookupTest::TearDown();
  }
  // Gives the index of the first set with this name, or the number of sets when there is none.
  uint32_t Row(const std::string& name) const {
    uint32_t row = 0;
    while (row < sets_.size() && sets_[row].name != name) ++row;
    return row;
  }

  std::vector<Set> sets_;
  std::vector<std::array<uint32_t, 3>> texts_;
  uint32_t object_ = 0, params_ = 0;
  // Kept for their call counts. Tests take the count before a query and subtract, because the
  // counts run on through the whole test.
  const rex::testing::Fake* reads_ = nullptr;
  const rex::testing::Fake* finds_ = nullptr;
};

// Top takes the largest of its children in mode 1, so it has fan0's 4096 leaves, not the sum. Twin
// never reaches a leaf and fails with 0 and -1.
TEST_F(SharedChildrenTest, LeafCountsWalkEachSetOncePerDepth) {
  struct Count {
    const char* set;
    uint32_t leaves;
    int32_t status;
  };
  for (const Count& q : {Count{"fan0", 1u << 12, 0}, Count{"top", 1u << 12, 0}, Count{"twin", 0, -1}}) {
    SCOPED_TRACE(q.set);
    const size_t before = reads_->count();
    ClearNotes();
    EXPECT_EQ(V(object_, data_object_op::kParamLeafCount, {Row(q.set), status_}), q.leaves);
    EXPECT_EQ(SStatus(), q.status);
    EXPECT_EQ(NoticeCount(), q.status == 0 ? 0u : 1u) << "a walk too deep is refused once";
    // Visiting each child line anew would read 8191 sets for fan0 alone, so this bound fails as
    // soon as shared children are walked again.
    EXPECT_LT(reads_->count() - before, 300u);
  }
}

TEST_F(SharedChildrenTest, AWalkReadsEachSetOnceAndTheNextWalkReadsThemAnew) {
  const uint32_t fan0 = Row("fan0");
  size_t before = reads_->count();
  EXPECT_EQ(V(object_, data_object_op::kParamLeafCount, {fan0, status_}), 1u << 12);
  EXPECT_EQ(reads_->count() - before, 13u) << "fan0 to fan12, each once";
  // Changes the fake table between two walks. With fan11 a leaf, fan0 has 2048 leaves and 12 sets
  // to read; anything remembered from the first walk would still give 4096.
  sets_[Row("fan11")].kind = 0;  // now a leaf: the walk stops a level higher
  before = reads_->count();
  EXPECT_EQ(V(object_, data_object_op::kParamLeafCount, {fan0, status_}), 1u << 11);
  EXPECT_EQ(reads_->count() - before, 12u);
  EXPECT_EQ(SStatus(), 0);
}

TEST_F(SharedChildrenTest, CollectedNamesWalkEachSetOncePerDepth) {
  const uint32_t array = Alloc(kLineSize * 8);
  struct Collect {
    const char* set;
    uint32_t capacity;
    std::vector<std::string> names;
    int32_t status;
    size_t notices;
  };
  // The order is that of first meeting: a set's own names come before its children's, and a
  // repeated name is dropped. With room for two names, later repeats of f0 and f1 cost nothing,
  // while each name that no longer fits raises a notice and turns the status to -1.
  const Collect collects[] = {
      {"fan0", 8, {"f0", "f1", "f2", "f12"}, 0, 0},
      {"fan0", 2, {"f0", "f1"}, -1, 5},  // f2 at fan2, fan5, fan8 and fan11, f12 at fan12
      {"top", 8, {"t", "f0", "f1", "f2", "f12"}, 0, 0},
      // The deepest set's two children are each refused with a notice; the repeats above give
      // nothing new.
      {"twin", 8, {"t"}, -1, 2},
  };
  for (const Collect& q : collects) {
    SCOPED_TRACE(std::string(q.set) + " into " + std::to_string(q.capacity));
    const size_t before = reads_->count();
    ClearNotes();
    const uint32_t count = V(object_, data_object_op::kParamCollectNames, {Text(q.set), array, q.capacity, 0, status_});
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) names.push_back(rex::LoadString(base(), array + kLineSize * i, kLineSize));
    EXPECT_EQ(names, q.names);
    EXPECT_EQ(SStatus(), q.status);
    EXPECT_EQ(NoticeCount(), q.notices);
    // Holds for the cyclic set as well, where the depth limit alone would still allow an enormous
    // number of visits.
    EXPECT_LT(reads_->count() - before, 100u);
  }
}

// A walk finds a child by the line naming it, then looks the child's own name up: that second search,
// and a search for the next line naming the same child, give the row of the one before.
TEST_F(SharedChildrenTest, AWalkSearchesForAChildOnceWhereItsNameFollowsItsLine) {
  struct Walk {
    const char* set;
    uint32_t leaves;
    size_t searches;
  };
  // fan11 names fan12 twice; fan10 names fan11 twice (whose count the second time is the first's).
  for (const Walk& w : {Walk{"fan11", 2, 1}, Walk{"fan10", 4, 3}}) {
    SCOPED_TRACE(w.set);
    const size_t before = finds_->count();
    EXPECT_EQ(V(object_, data_object_op::kParamLeafCount, {Row(w.set), status_}), w.leaves);
    EXPECT_EQ(SStatus(), 0);
    EXPECT_EQ(finds_->count() - before, w.searches);
  }
  // Outside a walk every search is made.
  const size_t before = finds_->count();
  // The same name twice in a row makes two searches here, so the reuse seen above does not outlast
  // the walk.
  EXPECT_EQ(V(object_, data_object_op::kFindParamSet, {Text("fan12"), status_}), Row("fan12"));
  EXPECT_EQ(V(object_, data_object_op::kFindParamSet, {Text("fan12"), status_}), Row("fan12"));
  EXPECT_EQ(finds_->count() - before, 2u);
}

// A walk takes a set's lines one after the other, going on from where the last one started while
// the line getter stands at its address: its answers are those the getter gives, line by line from
// the text's start, when a hook stands there instead.
TEST_F(SharedChildrenTest, WideSetsAnswerAsTheLineGetterGivesTheirLines) {
  const uint32_t array = Alloc(kLineSize * 16);
  // What one set gives for both walks, gathered in one value so that two rounds can be compared
  // with a single equality.
  struct Answers {
    uint32_t leaves;
    int32_t leaf_status;
    std::vector<std::string> names;
    int32_t names_status;
    size_t notices;
    bool operator==(const Answers&) const = default;
  };
  auto answers = [&](const char* set, uint32_t capacity) {
    ClearNotes();
    Answers a{};
    a.leaves = uint32_t(V(object_, data_object_op::kParamLeafCount, {Row(set), status_}));
    // Read before the next call, which reports through the same status word.
    a.leaf_status = SStatus();
    const uint32_t count = V(object_, data_object_op::kParamCollectNames, {Text(set), array, capacity, 0, status_});
    for (uint32_t i = 0; i < count; ++i) a.names.push_back(rex::LoadString(base(), array + kLineSize * i, kLineSize));
    a.names_status = SStatus();
    a.notices = NoticeCount();
    return a;
  };
  // Wide's own seven names come first, then those of its first child line: fan10 gives f1, fan11
  // below it f2, and fan12 f12.
  const std::vector<std::string> wide_names = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "f1", "f2", "f12"};
  struct Case {
    const char* set;
    uint32_t capacity;
    Answers expected;
  };
  // Wide adds up to 200 times 4 + 2 + 1, that is 1400 leaves. With room for eight names it keeps
  // w0 to w6 and f1 and fails with -1, but its leaf count is unaffected. In widemax fan12 comes
  // first, so f12 precedes f1 and f2.
  const Case cases[] = {
      {"wide", 16, {200 * (4 + 2 + 1), 0, wide_names, 0, 0}},
      // Names past the capacity are refused.
      {"wide", 8, {1400, 0, {wide_names.begin(), wide_names.begin() + 8}, -1, 0}},
      // The empty line before the last child stops the count, and names no set to collect from.
      {"widemax", 16, {0, -1, {"m", "f12", "f1", "f2"}, -1, 0}},
  };
  std::vector<Answers> direct;
  // This round has to finish before the fake is installed below, since it is meant to run with the
  // getter itself at its address.
  for (const Case& c : cases) direct.push_back(answers(c.set, c.capacity));
  // Looked up before the fake takes over the address; afterwards the lookup could give the fake,
  // which would then call itself.
  const rex::runtime::GuestFunction getter = dispatcher().Lookup(bm::kSndBTextGetLine);
  const rex::testing::Fake& lines = FakeAt(bm::kSndBTextGetLine).Does([getter](PPCContext& c, uint8_t* b) { getter(c, b); });
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].set) + " into " + std::to_string(cases[i].capacity));
    const Answers through = answers(cases[i].set, cases[i].capacity);
    EXPECT_EQ(direct[i], through);
    EXPECT_EQ(direct[i].leaves, cases[i].expected.leaves);
    EXPECT_EQ(direct[i].leaf_status, cases[i].expected.leaf_status);
    EXPECT_EQ(direct[i].names, cases[i].expected.names);
    EXPECT_EQ(direct[i].names_status, cases[i].expected.names_status);
  }
  // Wide alone has 600 child lines and 600 name lines. A smaller count would mean that the walks
  // had passed the hook by, and the comparison above would prove nothing.
  EXPECT_GE(lines.count(), 1200u) << "the second round took its lines through the getter";
}

}  // namespace
}  // namespace game::audio_b_modules::data
