// The text reader and the buffer-backed table, as tables of texts and what the tables write back.
#include <gtest/gtest.h>

#include <string>

#include "tables_fixture.h"

namespace {

using namespace game::support::tables;

// Feeds texts to the two table loaders, writes the tables back and compares the output, so
// parsing, duplicate handling and sorting are checked together. ReadWrite takes the stream
// reader's path, which knows flags, comments, continued lines and escapes; LoadWrite takes the
// path of the table whose entries point into its own text buffer. Later tests call the scanner
// routines and the parse and commit steps separately to see the states in between.
class TableReaderTest : public fixtures::TablesTest {
 protected:
  // The string pair table read from the text with the flags, written back.
  std::string ReadWrite(std::string_view text, uint32_t flags) {
    const uint32_t table = Mem(kStringPairTableSize), in = Stream(guest::kModeIn, text), out = Stream(guest::kModeOut);
    Call(game::sup::kStringPairTableRead, {table, in, flags});
    EXPECT_NE(rex::Load32(base(), in + guest::stream_layout::kState) & guest::kFailBit, 0u)
        << "the reader reads until a read fails";
    Call(game::sup::kStringPairTableWrite, {table, out});
    Call(game::sup::kStringPairTablesDestruct, {table});
    // The output belongs to the stream, so it can be read after the table is destructed.
    return StreamText(out);
  }
  // The buffer-backed table loaded from the text, written back.
  std::string LoadWrite(std::string_view text) {
    const uint32_t table = RangeTable();
    Call(game::sup::kRangePairTableLoad, {table, Stream(guest::kModeIn, text)});
    return WriteRange(table);
  }
  uint32_t RangeTable() {
    const uint32_t table = Mem(kRangePairTableSize);
    // The text member has to be a constructed string before a load can assign to it.
    guest::GuestString(ctx, base(), table + kRangeText).Construct();
    return table;
  }
  std::string WriteRange(uint32_t table) {
    const uint32_t out = Stream(guest::kModeOut);
    Call(game::sup::kRangePairTableWrite, {table, out});
    return StreamText(out);
  }
};

TEST_F(TableReaderTest, StreamReaderCases) {
  struct Case {
    const char* text;
    const char* flags0;
    const char* flags1;  // nullptr: as with flags 0
  };
  // White space around the first separator is skipped, but blanks at the end of a value stay. "key
  // = = v" therefore gives the key "key" and the value "= v", written as "key== v". A backslash at
  // the end of a line joins the next one without its indentation. A surrogate escape is merely
  // dropped inside a key, whereas in a value it also ends the value and loses the rest of the
  // line.
  const Case cases[] = {
      {"", "", nullptr},
      {"\n  \n# comment\n! other\n\t\f \n", "", nullptr},
      {"lonely", "lonely=\n", nullptr},
      {"key \t= \t value  ", "key=value  \n", nullptr},
      {"key:value", "key=value\n", nullptr},
      {"key value", "key=value\n", nullptr},
      {"key = = v", "key== v\n", nullptr},
      {"a\\u00e9=1", "a\xC3\xA9=1\n", nullptr},
      {"t\\tab=\\t", "t\tab=\t\n", nullptr},
      {"q\\q=\\b", "qq=b\n", nullptr},
      {"bad\\uD800key=v", "badkey=v\n", nullptr},
      {"k=bad\\uD800 rest of the line", "k=bad\n", nullptr},
      {"k=one\\\n   two", "k=onetwo\n", nullptr},
      {"k=a\\\n  b\\\n\tc", "k=abc\n", nullptr},
      {"key\\\nv", "key=v\n", nullptr},
      {"k=last\\", "k=last\n", nullptr},
      {"v=x${a}y", "v=x${a}y\n", "v=xy\n"},
      {"v=x${}y", "v=x${}y\n", "v=x${}y\n"},
      {"v=x${ay", "v=x${ay\n", "v=x${ay\n"},
      {"k${ref}ey=v", "k${ref}ey=v\n", "key=v\n"},
      {"crlf=1\r\nnext=2\r\n", "crlf=1\nnext=2\n", nullptr},
      {"mid\rdle=x\ry", "mid\rdle=x\ry\n", nullptr},
      {"dup=first\ndup=second", "dup=first\n", nullptr},
      {"=no key", "=no key\n", nullptr},
      {"  # not a key\n  ind=ented", "ind=ented\n", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadWrite(c.text, 0), c.flags0) << c.text;
    // With the flag set, a closed reference with a name disappears from keys and values, since
    // nothing defines it here; "${}" and an unclosed "${ay" stay as text.
    EXPECT_EQ(ReadWrite(c.text, kReadReferences), c.flags1 ? c.flags1 : c.flags0) << c.text;
  }
}

// A zero byte in a line is an ordinary character: no comment, key terminator or assignment.
TEST_F(TableReaderTest, AZeroByteBelongsToNoCharacterSet) {
  // The lengths are explicit because a plain literal would end at the zero byte.
  EXPECT_EQ(ReadWrite(std::string("\0x=1", 4), 0), std::string("\0x=1\n", 5));
  EXPECT_EQ(ReadWrite(std::string("k\0ey=v", 6), 0), std::string("k\0ey=v\n", 7));
  EXPECT_EQ(ReadWrite(std::string("k=\0v", 4), 0), std::string("k=\0v\n", 5));
}

TEST_F(TableReaderTest, ScannerLevelRoutines) {
  const std::string line = "{na\\u00e9}rest";
  const uint32_t c = Chars(line), s = Mem(kScannerSize), name = Mem(28);
  LayWords(s, {c, c + uint32_t(line.size()), c, 0, 0});
  Call(game::sup::kReadBraceGroup, {name, s});
  EXPECT_EQ(Get(name), "na\xC3\xA9");
  EXPECT_EQ(rex::Load32(base(), s + kScanCur), c + 10);
  // A nonempty start value shows that the reader appends and does not replace. The -1 reports that
  // the characters ran out.
  const uint32_t value = String(">");
  Call(game::sup::kPropertyReadValue, {s, value});
  EXPECT_EQ(int32_t(Result()), -1);
  EXPECT_EQ(Get(value), ">rest");
  // Unclosed: empty, the characters read stay consumed.
  const std::string open = "{abc";
  const uint32_t o = Chars(open);
  LayWords(s, {o, o + 4, o, 0, 0});
  Call(game::sup::kReadBraceGroup, {name, s});
  EXPECT_EQ(Get(name), "");
  EXPECT_EQ(rex::Load32(base(), s + kScanCur), o + 4);
  const uint32_t key = String("");
  // The failed group read left the scanner at its end, so it is set up again from the start.
  LayWords(s, {o, o + 4, o, 0, 0});
  Call(game::sup::kPropertyReadKeyChar, {s, key});
  EXPECT_EQ(int32_t(Result()), 0);
  EXPECT_EQ(Get(key), "{");
  const uint32_t line_out = Mem(28), failed = Stream(guest::kModeIn, "x");
  // The stream holds a character but is already marked as failed; the line reader must leave it
  // unread.
  rex::Store32(base(), failed + guest::stream_layout::kState, guest::kFailBit);
  Call(game::sup::kReadLineStripCR, {line_out, failed});
  EXPECT_EQ(Get(line_out), "");
  EXPECT_EQ(rex::Load32(base(), failed + guest::stream_layout::kReadPos), 0u) << "nothing read";
}

TEST_F(TableReaderTest, BufferBackedTableCases) {
  // This format is stricter than the stream reader's: a line that begins with "=" is skipped, not
  // stored under an empty key, and blanks around the separator stay part of key and value, so " a
  // = b " comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"b=1\na=2\nb=3\n", "a=2\nb=1\n"},
      {"# comment\n\n=starts with the separator\nno separator\n", "no separator=\n"},
      {"k\\tey=v\\u0041\n", "k\tey=vA\n"},
      {"", ""},
      {"x=1\r\ny=2", "x=1\ny=2\n"},
      {" a = b ", " a = b \n"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(LoadWrite(text), want) << text;
  // Loading again replaces everything; destructing leaves the table empty.
  const uint32_t table = RangeTable();
  Call(game::sup::kRangePairTableLoad, {table, Stream(guest::kModeIn, "old=1\nzz=2\n")});
  Call(game::sup::kRangePairTableLoad, {table, Stream(guest::kModeIn, "new=3\n")});
  EXPECT_EQ(WriteRange(table), "new=3\n");
  // The buffer itself is replaced too, not just the entries that point into it.
  EXPECT_EQ(Get(table + kRangeText), "new=3\n");
  Call(game::sup::kRangePairTableDestruct, {table});
  EXPECT_EQ(WriteRange(table), "");
  EXPECT_EQ(Get(table + kRangeText), "");
}

TEST_F(TableReaderTest, ParseCountsEntriesAsUnsortedUntilTheCommit) {
  const uint32_t table = RangeTable();
  guest::GuestString(ctx, base(), table + kRangeText).Assign("b=1\na=2\n");
  // Entries are addresses within this buffer, so the table's own characters are parsed, and their
  // address is taken after the assignment, which may move them.
  const uint32_t data = guest::GuestString(ctx, base(), table + kRangeText).data();
  Call(game::sup::kRangePairTableParse, {table, View(data, data + 8)});
  EXPECT_EQ(rex::Load32(base(), table + kRangeEntries + kUnsortedCount), 2u);
  const guest::GuestVector sorted(ctx, base(), table + kRangeEntries + kSorted, kRangePairSize);
  EXPECT_EQ(rex::Load32(base(), sorted.At(0) + kKeyBegin), data) << "file order until committed";
  Call(game::sup::kRangePairTableCommit, {table});
  EXPECT_EQ(rex::Load32(base(), table + kRangeEntries + kUnsortedCount), 0u);
  // The key "a" begins four bytes in, after "b=1" and its newline. Committing reorders the entries
  // and leaves the text alone.
  EXPECT_EQ(rex::Load32(base(), sorted.At(0) + kKeyBegin), data + 4);
  // Clearing the entry block alone is enough for the table to write nothing.
  Call(game::sup::kSortedBlockClear, {table + kRangeEntries});
  EXPECT_EQ(WriteRange(table), "");
}

}  // namespace
