/*
 * Builds table images byte by byte, lays them in guest memory, opens them through the registered
 * guest functions and checks what the reader answers or refuses. Expected values come either from
 * numbers written into a test or from the lines of a Python oracle, which gives an image and the
 * answers it should produce. An open table keeps addresses into the laid image, so the image has
 * to stay in place until the table is closed. Tests close a table before asking for leaks, and
 * clear the seen notices between cases so that each case is judged by its own. Some images are
 * placed directly before a no-access page, which turns a read past their end into a fault.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_base/testing/utf_exercise.h"
#include <random>

namespace game::audio_b_base {
namespace {

// A table image built in the test: descriptors and rows as given bytes, a string pool and a data pool.
struct Image {
  // The pool starts with "<NULL>" at offset 0 and "t" at offset 7, nine bytes in all, so the first
  // added text gets offset 9. Offset 0 is what the reader decodes as a null text, so no text meant
  // to be read may sit there.
  std::vector<uint8_t> descriptors, rows, strings = {'<', 'N', 'U', 'L', 'L', '>', 0, 't', 0}, data;
  // The counts and the width are set by hand and not derived from the byte vectors, so a test has
  // to keep them in step with its descriptors and rows.
  uint16_t columns = 0, row_width = 0;
  uint32_t row_count = 0;
  // Offset of the table's own name, here "t". The open refuses a name that does not end inside the
  // body.
  uint32_t name = 7;
  // Adds a text to the string pool; returns its offset.
  uint32_t Text(const std::string& t) {
    // The offset is taken before the append, because the text begins where the pool ended.
    const uint32_t at = uint32_t(strings.size());
    strings.insert(strings.end(), t.begin(), t.end());
    strings.push_back(0);
    return at;
  }
  std::vector<uint8_t> Bytes() const {
    // The header's 24 bytes start as zero, and every offset stored in it counts from the start of
    // the body, not of the image. With no descriptors, 223 row bytes and the 9 default pool bytes,
    // rows start at 24, strings at 247 and data at 256.
    std::vector<uint8_t> body(24);
    const uint32_t rows_off = 24 + uint32_t(descriptors.size());
    const uint32_t strings_off = rows_off + uint32_t(rows.size());
    const uint32_t data_off = strings_off + uint32_t(strings.size());
    auto put16 = [&](uint32_t at, uint16_t v) { rex::StoreBE16(&body[at], v); };
    auto put32 = [&](uint32_t at, uint32_t v) { rex::StoreBE32(&body[at], v); };
    // The rows offset is a 16-bit field, so header and descriptors together must stay below 65536
    // bytes.
    put16(utf::kHdrRows, uint16_t(rows_off));
    put32(utf::kHdrStrings, strings_off);
    put32(utf::kHdrData, data_off);
    put32(utf::kHdrName, name);
    put16(utf::kHdrColumns, columns);
    put16(utf::kHdrRowWidth, row_width);
    put32(utf::kHdrRowCount, row_count);
    // This order has to match the offsets computed above: descriptors, rows, strings, data. The
    // data pool comes last, which lets a test cut it off and keep a readable front.
    for (const auto* part : {&descriptors, &rows, &strings, &data}) body.insert(body.end(), part->begin(), part->end());
    std::vector<uint8_t> image(8 + body.size());
    rex::StoreBE32(&image[0], utf::kTag);
    // The stored size covers the body alone; the 8 prefix bytes are not counted, so a body of
    // 0x100 bytes makes an image of 0x108.
    rex::StoreBE32(&image[4], uint32_t(body.size()));
    std::copy(body.begin(), body.end(), image.begin() + 8);
    return image;
  }
};

// Appends the highest byte first: 0xCAFEF00D becomes CA, FE, F0, 0D.
void Be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

// Fixture that places images in guest memory and calls the reader by guest address, as guest code
// would.
class UtfTest : public AudioBTest {
 protected:
  uint32_t Lay(const std::vector<uint8_t>& bytes) {
    const uint32_t at = Alloc(uint32_t(bytes.size()) + 16);
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }
  // A size of 0 stands for the image's real length, so an open with a size of zero cannot be
  // tested through this helper. Any other value is passed on as given, even when it disagrees with
  // the bytes laid down.
  uint32_t Open(const std::vector<uint8_t>& bytes, uint32_t size = 0, uint32_t kind = 1) {
    const uint32_t at = Lay(bytes);
    return CallR(addr::kSndBUtfOpen, {allocator(), kind, at, size ? size : uint32_t(bytes.size())});
  }
  // Address of a column's record, by the same sum the reader's own table view uses; c is not
  // checked against the column count.
  uint32_t Column(uint32_t table, uint32_t c) { return Word(table + utf::kTColumns) + utf::kColumnSize * c; }
  uint32_t Get(uint32_t fn, uint32_t table, uint32_t row, uint32_t column) {
    return CallR(fn, {table, row, column});
  }
  // Keeps a null address apart from an empty text: 0 gives "(null)", an address of a zero byte
  // gives "".
  std::string Text(uint32_t at) { return at ? rex::LoadString(base(), at) : std::string("(null)"); }
  uint32_t Key(const std::string& text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 1);
    LayString(at, text);
    return at;
  }
};

TEST_F(UtfTest, DescriptorsGiveRowOffsetsAndConsumeTheirBytes) {
  Image img;
  const uint32_t name = img.Text("n");
  // A descriptor's low four bits are the type; 0x10 says a name offset follows, 0x20 a constant,
  // 0x40 that each row holds a value. So 0x50 is a named U8 per row, 0x24 a U32 constant, 0x42 a
  // U16 per row and 0x48 a float per row.
  img.descriptors = {0x50};
  Be32(img.descriptors, name);
  img.descriptors.push_back(0x24);
  Be32(img.descriptors, 0xCAFEF00D);
  img.descriptors.push_back(0x42);
  img.descriptors.push_back(0x48);
  img.columns = 4;
  // One byte for the U8, two for the U16 and four for the float; the constant column takes no room
  // in the row.
  img.row_width = 7;
  img.row_count = 1;
  img.rows = {0x11, 0x22, 0x33, 0x40, 0x49, 0x0F, 0xDB};
  const uint32_t table = Open(img.Bytes());
  ASSERT_NE(table, 0u);
  // An offset grows only after a per-row column: the U8 moves it from 0 to 1, the constant leaves
  // it at 1, and the U16 moves it to 3, where the float starts.
  const uint16_t expect[] = {0, 1, 1, 3};
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(rex::Load16(base(), Column(table, c) + utf::kColRowOffset), expect[c]) << c;
  EXPECT_EQ(Get(addr::kSndBUtfGetU32, table, 0, 1), 0xCAFEF00Du);
  EXPECT_EQ(Get(addr::kSndBUtfGetU16, table, 0, 2), 0x2233u);
  Call(addr::kSndBUtfGetFloat, {table, 0, 3});
  // The row's last four bytes are 40 49 0F DB, the float nearest to pi.
  EXPECT_FLOAT_EQ(float(ctx.f1), std::bit_cast<float>(0x40490FDBu));
  EXPECT_EQ(Text(Word(Column(table, 0) + utf::kColName)), "n");
  EXPECT_EQ(Word(Column(table, 1) + utf::kColName), 0u);
  // A column without a constant is marked by this type code, which tells it from one whose
  // constant is zero.
  EXPECT_EQ(rex::Load8(base(), Column(table, 2) + utf::kColConstant), utf::kNoConstant);
  EXPECT_EQ(CallR(addr::kSndBUtfTotalSize, {table}), uint32_t(img.Bytes().size()));
  EXPECT_EQ(Word(table + utf::kTRowCount), 1u);
  EXPECT_EQ(CallR(addr::kSndBUtfColumnCount, {table}), 4u);
  Call(addr::kSndBUtfClose, {table});
  ExpectNoLeaks();
}

TEST_F(UtfTest, ParseColumnTable) {
  Image img;
  const uint32_t hello = img.Text("hello");
  img.columns = 0;
  const uint32_t table = Open(img.Bytes());
  ASSERT_NE(table, 0u);
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t consumed;
    uint8_t constant_type;
    uint32_t constant_word;
  };
  // Flag byte 0x3A asks for a name and a string constant: one flag byte, a zero name offset and
  // the constant's offset make nine bytes. The offset fits the last byte because "hello" sits at 9
  // in the pool.
  std::vector<uint8_t> string_const = {0x3A, 0, 0, 0, 0, 0, 0, 0, uint8_t(hello)};
  const Case cases[] = {
      {{0x3A, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 10, 0},
      {string_const, 9, 10, Word(table + utf::kTStrings) + hello},
      {{0x2D, 0xEE}, 1, 13, 0},
      {{0x10, 0, 0, 0, 0}, 5, utf::kNoConstant, 0},
  };
  // The descriptors lie outside the table's image: the parse reads them wherever they are and uses
  // the table only to resolve string and data offsets. Type 13 of 0x2D has width 0, so only the
  // flag byte is consumed and 0xEE is left alone; the type code is stored but no value is written.
  for (const Case& c : cases) {
    const uint32_t desc = Lay(c.bytes), column = Alloc(utf::kColumnSize);
    EXPECT_EQ(CallR(addr::kSndBUtfParseColumn, {table, desc, column}), c.consumed);
    EXPECT_EQ(rex::Load8(base(), column + utf::kColConstant), c.constant_type);
    EXPECT_EQ(Word(column + utf::kColConstant + utf::kValue), c.constant_word);
    EXPECT_EQ(Word(column + utf::kColName), 0u);
  }
  Call(addr::kSndBUtfClose, {table});
}

TEST_F(UtfTest, OpenRefusesWhatIsNotAWholeTable) {
  Image img;
  // The row bytes fill the body up to 0x100 (24 header, 223 rows, 9 strings) while the row count
  // stays 0, so the padding is never taken for rows.
  img.rows = std::vector<uint8_t>(0x100 - 24 - 9, 0);
  std::vector<uint8_t> bytes = img.Bytes();
  ASSERT_EQ(bytes.size(), 0x108u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t size;
    uint32_t message;
  };
  std::vector<uint8_t> bad_tag = bytes;
  bad_tag[2] ^= 0x20;
  std::vector<uint8_t> wrapping = bytes;
  // In 32 bits this sum would look like a one-byte image and fit any buffer. The open adds in 64
  // bits, gets 0x100000001 and refuses it against 0x108.
  rex::StoreBE32(&wrapping[4], 0xFFFFFFF9u);  // S + 8 wraps to 1
  std::vector<uint8_t> rows_outside = bytes;
  // 1000 rows of 16 bytes need 16000 bytes, far more than the body's 256.
  rex::StoreBE32(&rows_outside[8 + utf::kHdrRowCount], 1000);
  rex::StoreBE16(&rows_outside[8 + utf::kHdrRowWidth], 16);
  std::vector<uint8_t> endless_rows = bytes;
  // A row of width 0 is counted as one byte, so this claim needs 2^30 bytes and fails; without
  // that rule the product would be 0 and pass.
  rex::StoreBE32(&endless_rows[8 + utf::kHdrRowCount], 0x40000000);  // rows of width 0
  std::vector<uint8_t> name_outside = bytes;
  rex::StoreBE32(&name_outside[8 + utf::kHdrName], 0x10000);
  const Case cases[] = {
      {"exact size opens", bytes, 0x108, 0},
      {"unknown size opens", bytes, utf::kUnknownSize, 0},
      {"one byte short", bytes, 0x107, addr::text::kMsgUtfShort},
      {"tag", bad_tag, 0x108, addr::text::kMsgUtfBadTag},
      {"body size wrapping", wrapping, 0x108, addr::text::kMsgUtfShort},
      {"rows past the body", rows_outside, 0x108, addr::text::kMsgUtfShort},
      {"name past the body", name_outside, 0x108, addr::text::kMsgUtfShort},
      {"more rows of width 0 than body bytes", endless_rows, 0x108, addr::text::kMsgUtfShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSeen();
    const uint32_t table = Open(c.bytes, c.size);
    if (c.message == 0) {
      ASSERT_NE(table, 0u);
      EXPECT_EQ(CallR(addr::kSndBUtfTotalSize, {table}), 0x108u);
      Call(addr::kSndBUtfClose, {table});
    } else {
      EXPECT_EQ(table, 0u);
      // A refusal gives exactly one notice, so the comparison is with the whole list and not a
      // search in it.
      EXPECT_EQ(Messages(), std::vector<uint32_t>{c.message});
    }
    ExpectNoLeaks();
  }
  std::vector<uint8_t> peek = bytes;
  // Bytes 24 and 25 of the image hold the big-endian column count. A size of 25 cuts the field in
  // half and gives 0; a size of 26 just covers it and gives 0x0102.
  peek[24] = 1;
  peek[25] = 2;
  EXPECT_EQ(CallR(addr::kSndBUtfPeekColumnCount, {Lay(peek), 25}), 0u);
  EXPECT_EQ(CallR(addr::kSndBUtfPeekColumnCount, {Lay(peek), 26}), 0x102u);
}

TEST_F(UtfTest, AFrontOpenReadsNothingPastTheBytesAtHand) {
  // A table whose data pool (the regions of a file) follows the bytes at hand: one named data-range
  // column, two rows. The front, up to the data pool, lies directly before a no-access page.
  Image img;
  // The descriptor takes 5 bytes, the rows 16 and the string pool 14, so the data pool starts at
  // body offset 24 + 5 + 16 + 14 = 59 and the front is 8 + 59 = 67 bytes.
  img.descriptors = {uint8_t(utf::kFlagPerRow | utf::kFlagName | utf::kDataRange)};
  Be32(img.descriptors, img.Text("data"));
  img.columns = 1;
  img.row_width = 8;
  img.row_count = 2;
  // Two pairs of offset and size: row 0 covers 0x100 bytes from 0, row 1 covers 0x2000 bytes from
  // 0x100, ending exactly at the pool's 0x2100 bytes.
  for (uint32_t w : {0u, 0x100u, 0x100u, 0x2000u}) Be32(img.rows, w);
  img.data = std::vector<uint8_t>(0x2100, 0xDA);
  const std::vector<uint8_t> bytes = img.Bytes();
  const uint32_t front_size = uint32_t(bytes.size() - img.data.size());
  const std::vector<uint8_t> front(bytes.begin(), bytes.begin() + front_size);
  const uint32_t data_offset = rex::LoadBE32(&front[8 + utf::kHdrData]);

  const uint32_t at = GuardedInput(front);
  const uint32_t table = CallR(addr::kSndBUtfOpenFront, {allocator(), 1, at, front_size});
  ASSERT_NE(table, 0u);
  const uint32_t value = Alloc(24);
  EXPECT_EQ(CallR(addr::kSndBUtfGetValue, {table, 1, 0, value}), 1u);
  // A data range is checked against the declared body and not the bytes at hand, so its address is
  // handed out although nothing is mapped there for the test to read.
  EXPECT_EQ(Word(value + utf::kValue), at + 8 + data_offset + 0x100) << "a data range past the bytes at hand";
  EXPECT_EQ(Word(value + utf::kValue + 4), 0x2000u);
  // The total still comes from the declared body size, not from the 67 bytes given.
  EXPECT_EQ(CallR(addr::kSndBUtfTotalSize, {table}), uint32_t(bytes.size()));
  Call(addr::kSndBUtfClose, {table});
  EXPECT_TRUE(Messages().empty());
  // The plain open wants the whole image.
  EXPECT_EQ(CallR(addr::kSndBUtfOpen, {allocator(), 1, at, front_size}), 0u);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::text::kMsgUtfShort});

  // Fronts whose rows, column name or header reach past the bytes at hand.
  std::vector<uint8_t> more_rows = front;
  // 1000 rows of 8 bytes end at 29 + 8000 = 8029. That lies inside the declared body of 8507 bytes
  // but past the 59 at hand, so only the check against the readable size can refuse it.
  rex::StoreBE32(&more_rows[8 + utf::kHdrRowCount], 1000);
  std::vector<uint8_t> name_past = front;
  // Skips the prefix, the header and the flag byte to reach the column's name offset, and sets it
  // to 14, the length of the string pool. The name then starts exactly at the end of the readable
  // bytes, the first address that must be refused.
  rex::StoreBE32(&name_past[8 + 24 + 1], data_offset - rex::LoadBE32(&front[8 + utf::kHdrStrings]));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t size;
  };
  const Case cases[] = {{"rows", more_rows, front_size},
                        {"column name", name_past, front_size},
                        {"header", front, 8 + 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSeen();
    const std::vector<uint8_t> placed(c.bytes.begin(), c.bytes.begin() + c.size);
    EXPECT_EQ(CallR(addr::kSndBUtfOpenFront, {allocator(), 1, GuardedInput(placed), c.size}), 0u);
    EXPECT_EQ(Messages(), std::vector<uint32_t>{addr::text::kMsgUtfShort});
  }
  ExpectNoLeaks();
}

TEST_F(UtfTest, AllocationKinds) {
  Image img;
  const std::vector<uint8_t> bytes = img.Bytes();
  const uint32_t table = Open(bytes, 0, 2);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(Word(table + utf::kTKind), 2u);
  Call(addr::kSndBUtfClose, {table});
  // Kind 3 passes the reader's own range check, which admits 0 to 3, and fails only further down
  // in the allocator.
  EXPECT_EQ(Open(bytes, 0, 3), 0u);
  // The allocator interface refuses kind 3, then the open reports its missing memory.
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgBadMode, addr::kReportBuffer}));
  ClearSeen();
  EXPECT_EQ(Open(bytes, 0, 7), 0u);
  // Kind 7 is reported and taken as 0, which the allocator interface refuses.
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::kReportBuffer, addr::text::kMsgBadMode, addr::kReportBuffer}));
  ExpectNoLeaks();
  ClearSeen();
  // The open asks for the table record first and the column array second. Failing the second takes
  // the path where the record has to be filled in just far enough for the close to release it.
  FailNthAllocation(2);
  EXPECT_EQ(Open(bytes), 0u);
  ExpectNoLeaks();
  ASSERT_EQ(SeenNotices().size(), 1u);  // the report switch of our data is on
  // A null adapter is refused before the image or its size is looked at, so the size of 100 plays
  // no part.
  EXPECT_EQ(CallR(addr::kSndBUtfOpenWith, {0, 1, Lay(bytes), 100}), 0u);
}

// The index over "b", "a", "c" and over U8 values 5, 9, 1.
TEST_F(UtfTest, SortedIndexesAndSearches) {
  Image img;
  const uint32_t b = img.Text("b"), a = img.Text("a"), c = img.Text("c"), key = img.Text("key"), num = img.Text("num");
  img.descriptors = {0x5A};
  Be32(img.descriptors, key);
  img.descriptors.push_back(0x50);
  Be32(img.descriptors, num);
  img.columns = 2;
  img.row_width = 5;
  img.row_count = 4;
  // Each row is a text offset and a byte. The last row's offset 0 is a null text, which has to
  // sort, read back and be searched past without a match.
  for (auto [s, v] : std::vector<std::pair<uint32_t, uint8_t>>{{b, 5}, {a, 9}, {c, 1}, {0, 3}}) {
    Be32(img.rows, s);
    img.rows.push_back(v);
  }
  const uint32_t table = Open(img.Bytes());
  ASSERT_NE(table, 0u);
  EXPECT_EQ(CallR(addr::kSndBUtfFindColumn, {table, Key("num")}), 1u);
  // A column that is not there answers -1, while a plain scan for a missing row answers the row
  // count, here 4. Callers have to tell the two kinds of miss apart.
  EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindColumn, {table, Key("nope")})), -1);
  EXPECT_EQ(CallR(addr::kSndBUtfFindRowByString, {table, 0, Key("c")}), 2u);
  EXPECT_EQ(CallR(addr::kSndBUtfFindRowByString, {table, 0, Key("bb")}), 4u);  // the scan answers the row count
  EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindRowByString, {table, 1, Key("c")})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindRowByString, {table, 0, 0})), 4);  // a null key matches nothing
  EXPECT_EQ(Get(addr::kSndBUtfGetString, table, 3, 0), 0u);

  EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 0, 0}), 1u);
  // A slot is a pair of words, the column and the address of its index; the index is an array of
  // row numbers, one word per row.
  const uint32_t index = Word(table + utf::kTSlots + 4);
  std::vector<uint32_t> rows;
  for (uint32_t i = 0; i < 4; ++i) rows.push_back(Word(index + 4 * i));
  EXPECT_EQ(rows, (std::vector<uint32_t>{3, 1, 0, 2}));  // the null text first
  EXPECT_EQ(CallR(addr::kSndBUtfFindSorted, {table, 0, Key("c")}), 2u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindSorted, {table, 0, Key("bb")})), -1);
  // Building the index changes this function's answer for a miss from the row count to -1, so a
  // caller must take both as not found.
  EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindRowByString, {table, 0, Key("bb")})), -1);  // through the index now

  EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 1, 1}), 1u);
  const uint32_t numeric = Word(table + utf::kTSlots + 8 + 4);
  rows.clear();
  for (uint32_t i = 0; i < 4; ++i) rows.push_back(Word(numeric + 4 * i));
  // The values by row are 5, 9, 1 and 3, so the order 9, 5, 3, 1 gives rows 1, 0, 3, 2. Numbers
  // run the opposite way from texts.
  EXPECT_EQ(rows, (std::vector<uint32_t>{1, 0, 3, 2}));  // largest first

  EXPECT_TRUE(Messages().empty());
  // Three misuses in turn, each giving its own notice: a slot already in use, a slot number out of
  // range, and the release of an empty slot.
  EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 0, 0}), 0u);
  EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 4, 0}), 0u);
  Call(addr::kSndBUtfReleaseIndex, {table, 2});
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{addr::text::kMsgIndexSlotUsed, addr::text::kMsgIndexBadSlot,
                                               addr::text::kMsgReleaseNoIndex}));
  Call(addr::kSndBUtfReleaseIndex, {table, 0});
  EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 0, 0}), 1u);
  // Both slots hold an index again at this point, so the leak check below also covers the release
  // of indexes by the close.
  Call(addr::kSndBUtfClose, {table});
  ExpectNoLeaks();
}

TEST_F(UtfTest, GettersConvertAndFallBackToTheConstant) {
  Image img;
  img.descriptors = {0x60, 0x12, 0x44, 0x48, 0x42, 0x6A};  // U8 per row + constant 0x12; U32; float; U16; string
  Be32(img.descriptors, 0);                                  // the string column's constant: null
  img.columns = 5;
  // One byte, then 4, 4, 2 and 4: the sum of the five per-row widths.
  img.row_width = 15;
  img.row_count = 1;
  img.rows = {0xFF, 0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0};
  const uint32_t table = Open(img.Bytes());
  ASSERT_NE(table, 0u);
  struct Case {
    uint32_t fn, row, column, expect;
  };
  // A row past the end, 0xFFFFFFFF included, falls back to the column's constant (0x12), or to 0
  // when there is none. Narrow getters keep the low bits, 0x12345678 giving 0x78 or 0x5678, and
  // the integer getters answer 0 for a float column.
  const Case cases[] = {
      {addr::kSndBUtfGetU32, 0, 0, 0xFF},          {addr::kSndBUtfGetU32, 1, 0, 0x12},
      {addr::kSndBUtfGetU32, 0xFFFFFFFF, 0, 0x12}, {addr::kSndBUtfGetU8, 0, 1, 0x78},
      {addr::kSndBUtfGetU16, 0, 1, 0x5678},        {addr::kSndBUtfGetU16b, 0, 1, 0x5678},
      {addr::kSndBUtfGetU8b, 0, 2, 0},             {addr::kSndBUtfGetU16, 0, 2, 0},
      {addr::kSndBUtfGetU32b, 0, 2, 0},            {addr::kSndBUtfGetU32, 0, 3, 0xABCD},
      {addr::kSndBUtfGetU8, 1, 1, 0},              {addr::kSndBUtfGetString, 0, 4, 0},
      {addr::kSndBUtfGetU32, 0, 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.fn, table, c.row, c.column), c.expect) << c.fn << " row " << c.row << " column " << c.column;
  }
  Call(addr::kSndBUtfGetU64, {table, 1, 0});
  // The 64-bit getter does not widen a U8: it takes the eight value bytes as they lie, so the
  // constant's single byte ends up on top.
  EXPECT_EQ(Result(), 0x12ull << 56);
  Call(addr::kSndBUtfGetU64, {table, 0, 3});
  EXPECT_EQ(Result(), 0xABCD000000003C4Eull);  // the row's last bytes, then the string pool's first
  const uint32_t value = Alloc(24);
  EXPECT_EQ(CallR(addr::kSndBUtfGetValue, {table, 0, 0, value}), 1u);
  EXPECT_EQ(rex::Load8(base(), value), 0u);
  EXPECT_EQ(rex::Load8(base(), value + 8), 0xFFu);
  Call(addr::kSndBUtfGetValue, {table, 5, 1, value});
  // Row 5 does not exist and column 1 has no constant, so the value comes back with the type code
  // for no constant.
  EXPECT_EQ(rex::Load8(base(), value), utf::kNoConstant);
  Call(addr::kSndBUtfClose, {table});
}

// Runs the oracle for seeds first..last and gives the lines of each table (each begins with IMAGE).
std::vector<std::vector<std::string>> Oracle(uint32_t first, uint32_t last) {
  const std::string command =
      std::string("python3 ") + UTF_ORACLE + " " + std::to_string(first) + " " + std::to_string(last);
  std::vector<std::vector<std::string>> tables;
  // A pipe that cannot be opened gives an empty list; callers must check the number of tables
  // before they index it.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return tables;
  char buffer[1 << 16];
  std::string line;
  while (fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    // A line longer than the buffer arrives in several pieces, so text is gathered until a newline
    // ends it. Lines before the first IMAGE line are dropped, as is a last line without a newline.
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (line.rfind("IMAGE ", 0) == 0) tables.emplace_back();
      if (!tables.empty()) tables.back().push_back(line);
      line.clear();
    }
  }
  pclose(pipe);
  return tables;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Takes two digits at a time and ignores an odd one at the end, so a one-letter mark such as "E"
  // gives no bytes.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a byte of 0x80 or more in a signed char would give a negative index into the
  // digits.
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out;
}

TEST_F(UtfTest, AgreesWithAPythonWriterOnSeededTables) {
  const auto tables = Oracle(1, 40);
  ASSERT_EQ(tables.size(), 40u) << "the oracle did not run";
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::string>& lines = tables[seed - 1];
    ASSERT_GT(lines.size(), 2u);
    const std::vector<uint8_t> image = FromHex(lines[0].substr(6));
    const uint32_t table = Open(image);
    ASSERT_NE(table, 0u);
    // Gives a text the oracle's spelling: "N" for null, "E" for empty, otherwise its bytes in hex.
    // Null and empty need marks of their own because both would be blank in hex.
    auto text_key = [&](uint32_t at) { return at == 0 ? std::string("N") : (Text(at).empty() ? "E" : Hex(Text(at))); };
    auto key_text = [&](const std::string& k) {
      const std::vector<uint8_t> bytes = FromHex(k);
      return Key(k == "E" ? std::string() : std::string(bytes.begin(), bytes.end()));
    };
    const uint32_t value = Alloc(24);
    for (size_t i = 2; i < lines.size(); ++i) {
      std::istringstream in(lines[i]);
      std::string what;
      in >> what;
      SCOPED_TRACE(lines[i]);
      if (what == "GET") {
        uint32_t row, column, u8, u16, u32;
        std::string u64, flt, str, val;
        in >> row >> column >> u8 >> u16 >> u32 >> u64 >> flt >> str >> val;
        EXPECT_EQ(Get(addr::kSndBUtfGetU8, table, row, column), u8);
        EXPECT_EQ(Get(addr::kSndBUtfGetU16, table, row, column), u16);
        EXPECT_EQ(Get(addr::kSndBUtfGetU32, table, row, column), u32);
        // A question mark stands for a field that is not compared.
        if (u64 != "?") {
          Call(addr::kSndBUtfGetU64, {table, row, column});
          EXPECT_EQ(Result(), std::stoull(u64));
        }
        if (flt != "?") {
          Call(addr::kSndBUtfGetFloat, {table, row, column});
          const uint32_t bits = uint32_t(std::stoul(flt));
          const float got = float(ctx.f1);
          // A NaN is compared only as a NaN, since the trip through the double register and back
          // may change its bits.
          if (std::isnan(std::bit_cast<float>(bits))) {
            EXPECT_TRUE(std::isnan(got));
          } else {
            EXPECT_EQ(std::bit_cast<uint32_t>(got), bits);
          }
        }
        if (str != "?") { EXPECT_EQ(text_key(Get(addr::kSndBUtfGetString, table, row, column)), str); }
        if (val.find('?') == std::string::npos) {
          Call(addr::kSndBUtfGetValue, {table, row, column, value});
          char type[4];
          std::snprintf(type, sizeof type, "%02x", rex::Load8(base(), value));
          std::string area;
          // The value's eight bytes are compared as they lie in guest memory, after the type code
          // and a colon, so a wrong byte position shows up as well as a wrong number.
          for (uint32_t k = 0; k < 8; ++k) area += char(rex::Load8(base(), value + 8 + k));
          EXPECT_EQ(std::string(type) + ":" + Hex(area), val);
        }
      } else if (what == "FINDCOL") {
        std::string name;
        int32_t expect;
        in >> name >> expect;
        EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindColumn, {table, key_text(name)})), expect);
      } else if (what == "FINDSTR") {
        uint32_t column;
        std::string key;
        int32_t expect;
        in >> column >> key >> expect;
        EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindRowByString, {table, column, key_text(key)})), expect);
      } else if (what == "FINDU32") {
        uint32_t column, key;
        int32_t expect;
        in >> column >> key >> expect;
        EXPECT_EQ(int32_t(CallR(addr::kSndBUtfFindRowByU32, {table, column, key})), expect);
      } else if (what == "INDEX") {
        uint32_t column;
        in >> column;
        std::vector<std::string> expect;
        for (std::string k; in >> k;) expect.push_back(k);
        // Empties every slot so that the new index can go into slot 0, the one the SORTED lines
        // search. Those lines therefore depend on the last INDEX line before them.
        for (uint32_t s = 0; s < utf::kSlots; ++s) {
          if (Word(table + utf::kTSlots + 8 * s + 4) != 0) Call(addr::kSndBUtfReleaseIndex, {table, s});
        }
        ASSERT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 0, column}), 1u);
        const uint32_t index = Word(table + utf::kTSlots + 4);
        const uint32_t rows = Word(table + utf::kTRowCount);
        std::vector<uint32_t> order;
        for (uint32_t k = 0; k < rows; ++k) order.push_back(Word(index + 4 * k));
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted row numbers must be exactly 0 to rows - 1: no row lost, repeated or out of range.
        // This holds even for a column whose order is given as ANY.
        for (uint32_t k = 0; k < rows; ++k) ASSERT_EQ(sorted[k], k);  // a permutation
        if (expect.size() == 1 && expect[0] == "ANY") continue;
        const bool strings = rex::Load32(base(), Word(table + utf::kTColumns) + utf::kColumnSize * column) == utf::kString;
        std::vector<std::string> got;
        for (uint32_t row : order) {
          if (strings) {
            got.push_back(text_key(Get(addr::kSndBUtfGetString, table, row, column)));
          } else {
            Call(addr::kSndBUtfGetValue, {table, row, column, value});
            std::string area;
            for (uint32_t k = 0; k < 8; ++k) area += char(rex::Load8(base(), value + 8 + k));
            got.push_back(Hex(area));
          }
        }
        // Compares the values in index order and not the row numbers, so rows with equal values
        // may stand in either order.
        EXPECT_EQ(got, expect);
      } else if (what == "SORTED") {
        uint32_t column;
        std::string key;
        int found;
        in >> column >> key >> found;
        const int32_t row = int32_t(CallR(addr::kSndBUtfFindSorted, {table, 0, key_text(key)}));
        if (found) {
          ASSERT_GE(row, 0);
          // The text of the row found is checked and not its number, because several rows may hold
          // the same key.
          EXPECT_EQ(text_key(Get(addr::kSndBUtfGetString, table, uint32_t(row), column)), key);
        } else {
          EXPECT_EQ(row, -1);
        }
      }
    }
    Call(addr::kSndBUtfClose, {table});
    ExpectNoLeaks();
  }
}

// Rows that compare equal (repeated texts, numbers and NaNs) stay where the guest's qsort puts them
// when the index is sorted on the host: the same index as with the row comparison called through
// the dispatcher, for a text, a byte and a float column.
TEST_F(UtfTest, AnIndexSortedOnTheHostIsTheOneTheGuestSortGives) {
  Image img;
  const uint32_t texts[] = {img.Text("b"), img.Text("a"), img.Text("c"), 0};
  const uint32_t name = img.Text("key"), byte = img.Text("byte"), real = img.Text("real");
  for (auto [flags, n] : {std::pair{0x5Au, name}, std::pair{0x50u, byte}, std::pair{0x58u, real}}) {
    img.descriptors.push_back(uint8_t(flags));
    Be32(img.descriptors, n);
  }
  img.columns = 3;
  img.row_width = 9;
  // 40 rows drawn from four texts, three bytes and three floats force many ties, and ties are
  // where two sorts could differ.
  img.row_count = 40;
  // A fixed seed gives the same rows on every run.
  std::mt19937 rng(7);
  for (uint32_t r = 0; r < img.row_count; ++r) {
    Be32(img.rows, texts[rng() % 4]);
    img.rows.push_back(uint8_t(rng() % 3));
    const float values[] = {1.0f, -2.0f, std::nanf("")};
    Be32(img.rows, std::bit_cast<uint32_t>(values[rng() % 3]));
  }
  const uint32_t table = Open(img.Bytes());
  ASSERT_NE(table, 0u);
  // Builds in slot 0, copies the order out and releases the slot, so that the next build finds it
  // free.
  auto index_of = [&](uint32_t column) {
    EXPECT_EQ(CallR(addr::kSndBUtfBuildSortedIndex, {table, 0, column}), 1u);
    const uint32_t index = Word(table + utf::kTSlots + 4);
    std::vector<uint32_t> rows;
    for (uint32_t i = 0; i < img.row_count; ++i) rows.push_back(Word(index + 4 * i));
    Call(addr::kSndBUtfReleaseIndex, {table, 0});
    return rows;
  };
  std::vector<uint32_t> on_host[3];
  for (uint32_t column = 0; column < 3; ++column) on_host[column] = index_of(column);
  // The real comparison is looked up before the fake takes its address; afterwards the lookup
  // could give the fake itself. The host orders also have to be collected before this point.
  const rex::runtime::GuestFunction compare = dispatcher().Lookup(addr::kSndBUtfCompareRows);
  const rex::testing::Fake& calls = FakeAt(addr::kSndBUtfCompareRows).Does(compare);
  for (uint32_t column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(index_of(column), on_host[column]);
  }
  // Proves that the second pass really compared rows through the dispatcher; otherwise the two
  // orders could agree just because both were sorted on the host.
  EXPECT_GT(calls.count(), 0u);
  Call(addr::kSndBUtfClose, {table});
  ExpectNoLeaks();
}

TEST_F(UtfTest, FlippedAndCutImagesOpenOrRaiseOneNotice) {
  // With the callback cleared, refusals are counted by the notice counter in guest memory, read
  // before and after each open.
  rex::Store32(base(), addr::kNotifyCallback, 0);
  const uint32_t scratch = Alloc(64);
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return Result();
  };
  std::mt19937 rng(87);
  uint32_t opened = 0, refused = 0;
  const auto tables = Oracle(1, 12);
  ASSERT_EQ(tables.size(), 12u) << "the oracle did not run";
  for (const auto& lines : tables) {
    const std::vector<uint8_t> original = FromHex(lines[0].substr(6));
    for (int round = 0; round < 25; ++round) {
      std::vector<uint8_t> bytes = original;
      const int flips = int(rng() % 4);
      // Up to three single-bit flips; two may hit the same bit and cancel out, and with none the
      // image stays whole unless it is cut.
      for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
      // One image in three is cut to a length from 0 to one byte less than the original, so empty
      // input is covered too.
      if (rng() % 3 == 0) bytes.resize(rng() % bytes.size());
      SCOPED_TRACE(::testing::Message() << lines[0].substr(0, 40) << " round " << round);
      const uint32_t reported = Word(addr::kNotifyReported);
      const uint32_t image = GuardedInput(bytes);
      const uint32_t table = CallR(addr::kSndBUtfOpen, {allocator(), 1, image, uint32_t(bytes.size())});
      if (table == 0) {
        ++refused;
        // Exactly one more: a refusal must be neither silent nor reported twice.
        EXPECT_EQ(Word(addr::kNotifyReported), reported + 1);
      } else {
        ++opened;
        // An image that opens despite its damage has to stand up to use: reads that follow its
        // fields may not run past the guarded end of the input.
        audio_b_base::testing::ExerciseTable(base(), table, scratch, call);
        Call(addr::kSndBUtfClose, {table});
      }
      ExpectNoLeaks();
    }
  }
  // Both outcomes must occur in the 300 rounds, or one branch above would have gone untested.
  EXPECT_GT(opened, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace game::audio_b_base
