// Archive tables of contents: where a file lies inside an archive, by name (sorted binary search or
// linear scan of the file table), by file-table row, or by 16-bit id (mapped to a row, or summed from
// the sizes of all files with smaller ids). Tables and names come from archives: rows and ids are
// range-checked and no name compare reads past a terminator.
#include <climits>

#include "binder_internal.h"
#include "game/audio_b_base/layouts.h"

namespace game::audio_b_files {
namespace {

using namespace binder_internal;

// A row count the table of contents holds, bounded by the rows the table itself has: a count that
// came from an archive never sends a scan or a search past the table.
int32_t BoundedRows(const uint8_t* base, uint32_t table, uint32_t count_at) {
  // A zero or negative count is returned as it is, and callers see an empty table. With table 0
  // the count comes back unclamped, so a caller has to reject a null table itself: the name scans
  // do so before this call, IdSearch after it.
  const int32_t count = S(rex::Load32(base, count_at));
  if (table == 0 || count <= 0) return count;
  const uint32_t own = rex::Load32(base, table + audio_b_base::utf::kTRowCount);
  // A count of 500 over a table with 20 rows becomes 20, and a count of 12 stays 12. The
  // comparison is unsigned because count is already known to be positive.
  return uint32_t(count) > own ? int32_t(own) : count;
}
// Accepts a t of 0, which the four helpers below do not: they load from t at once.
bool Ready(uint8_t* base, uint32_t t) { return t != 0 && rex::Load32(base, t + toc::kState) == toc::kReady; }
bool HasFileTable(uint8_t* base, uint32_t t) { return rex::Load64(base, t + toc::kHeader + toc::kHFileTablePos) != 0; }
bool HasIdTable(uint8_t* base, uint32_t t) { return rex::Load64(base, t + toc::kHeader + toc::kHIdTablePos) != 0; }
bool Sorted(uint8_t* base, uint32_t t) { return rex::Load16(base, t + toc::kHeader + toc::kHSorted) != 0; }
// Mode 1 sends an id through the id table to a file-table row; FindByIdInfo handles other values
// by summing sizes.
uint32_t IdMode(uint8_t* base, uint32_t t) { return rex::Load16(base, t + toc::kHeader + toc::kHIdMode); }

// A cell of the named column, 0 when the table has no such column.
uint64_t CellByName(PPCContext& ctx, uint8_t* base, uint32_t getter, uint32_t table, uint32_t row, uint32_t role) {
  // The column is looked up by name again for each cell, so no column order is assumed in the file
  // table.
  const int32_t column = S(rex::CallGuest(ctx, base, ba::kSndBUtfFindColumn, {table, addr::TocColumn(role)}));
  if (column < 0) return 0;
  return rex::CallGuest(ctx, base, getter, {table, row, uint32_t(column)});
}

// Orders name against directory, a slash and file without building the joined path: "d/f7.bin"
// equals directory "d" with file "f7.bin". CharCompare folds ASCII case and both slashes, and its
// signed bytes put 0x80 and above before ASCII. SearchByName relies on a sorted table being in
// this same order.
int32_t NameCompare(const uint8_t* base, uint32_t name, uint32_t directory, uint32_t file) {
  uint32_t i = 0;
  // A null name equals only a row with neither string and sorts before any other row.
  if (name == 0) return file == 0 && directory == 0 ? 0 : -1;
  // One leading slash of the name is skipped, so "/d/a.bin" and "d/a.bin" compare alike.
  if (rex::Load8(base, name) == '/' || rex::Load8(base, name) == '\\') ++i;
  if (directory != 0 && rex::Load8(base, directory) != 0) {
    uint32_t j = rex::Load8(base, directory) == '/' ? 1 : 0;
    for (;; ++i, ++j) {
      const uint8_t d = rex::Load8(base, directory + j);
      if (d == 0) break;
      // If the name ends first, its 0 cannot fold equal to the nonzero d, so this returns before i
      // passes the terminator.
      if (const int32_t r = CharCompare(rex::Load8(base, name + i), d); r != 0) return r;
    }
    const uint8_t c = rex::Load8(base, name + i);
    // The name stops exactly where the directory does, so it sorts before the files in it.
    if (c == 0) return -1;
    // The directory is only a prefix of a longer component here. For directory "d", name "dx"
    // gives 1 because 'X' is above '/', and "d-1" gives -1 because '-' is below it. The result
    // cannot be 0, since both slashes were ruled out.
    if (c != '/' && c != '\\') return CharCompare(c, '/');
    ++i;
  }
  for (uint32_t k = 0;; ++i, ++k) {
    const uint8_t c = rex::Load8(base, name + i);
    // A missing file string acts as an empty one.
    const uint8_t f = file != 0 ? rex::Load8(base, file + k) : 0;
    if (const int32_t r = CharCompare(c, f); r != 0) return r;
    // The two characters folded equal, and only 0 folds to 0, so one string ending here means both
    // do.
    if (c == 0 || f == 0) return 0;
  }
}
void SndBTocNameCompare(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(NameCompare(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5)));
}

// Reads one file-table row and returns 1, or posts a notice and returns 0 with info untouched. An
// info of 0 is allowed and just tests the row. The offset written is still relative to the
// archive's content offset, which ResultFrom or CopyInfo adds later.
int32_t ReadRow(PPCContext& ctx, uint8_t* base, uint32_t file_table, uint32_t info, int32_t row) {
  const uint32_t table = file_table != 0 ? rex::Load32(base, file_table + toc::kFTable) : 0;
  if (table == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kTocNoTable});
    return 0;
  }
  // Rows may come from an id table in the archive, so negative ones are refused as well. A count
  // of zero or less refuses every row.
  if (row < 0 || row >= BoundedRows(base, table, file_table + toc::kFRows)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kTocBadRow});
    return 0;
  }
  const uint32_t r = uint32_t(row);
  const uint32_t header = rex::Load32(base, file_table + toc::kFHeader);
  const uint32_t dir = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, r, toc::kColDir));
  const uint32_t file = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, r, toc::kColFile));
  uint32_t stored = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, table, r, toc::kColStored));
  uint32_t size = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, table, r, toc::kColSize));
  uint64_t offset = CellByName(ctx, base, ba::kSndBUtfGetU64, table, r, toc::kColOffset);
  const uint32_t id = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, table, r, toc::kColId));
  const uint32_t user = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, r, toc::kColUser));
  uint32_t attribute = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, table, r, toc::kColAttribute));
  const uint32_t revision = header != 0 ? rex::Load16(base, header + toc::kHRevision) : 0;
  // Older revisions use one fixed data base, later ones the base in their header. Without a header
  // the revision reads as 0.
  offset += revision < toc::kFirstOwnDataBase ? toc::kFixedDataBase : (header != 0 ? rex::Load32(base, header + toc::kHDataBase) : 0);
  // A row with 300 stored bytes and a size of 0 reports 300 for both.
  if (size == 0 && stored != 0) size = stored;
  // An entry with no stored bytes carries no attribute; IdLookup keeps the same rule.
  if (stored == 0) attribute = 0;
  if (info != 0) {
    rex::Store32(base, info + toc::kInfoDir, dir);
    rex::Store32(base, info + toc::kInfoFile, file);
    rex::Store32(base, info + toc::kInfoStored, stored);
    rex::Store32(base, info + toc::kInfoSize, size);
    rex::Store64(base, info + toc::kInfoOffset, offset);
    rex::Store32(base, info + toc::kInfoId, id);
    rex::Store32(base, info + toc::kInfoUser, user);
    rex::Store32(base, info + toc::kInfoAttribute, attribute);
  }
  return 1;
}
void SndBTocReadRow(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(ReadRow(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), S(ctx.r5)));
}

// Does not check row, so callers pass rows below BoundedRows. A missing directory or file column
// yields 0, which NameCompare reads as no directory or an empty file name.
int32_t CompareRow(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t name, uint32_t row) {
  return NameCompare(base, name, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, row, toc::kColDir)),
                     rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, row, toc::kColFile)));
}

// Tries rows in table order, so the first of several equal names wins. It needs no sorting, at the
// cost of two cell reads per row.
int32_t ScanByName(PPCContext& ctx, uint8_t* base, uint32_t file_table, uint32_t info, uint32_t name) {
  const uint32_t table = rex::Load32(base, file_table + toc::kFTable);
  if (table == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kTocNoTable});
    return 0;
  }
  const int32_t rows = BoundedRows(base, table, file_table + toc::kFRows);
  for (int32_t row = 0; row < rows; ++row) {
    if (CompareRow(ctx, base, table, name, uint32_t(row)) == 0) return ReadRow(ctx, base, file_table, info, row);
  }
  return 0;
}
void SndBTocScanByName(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(ScanByName(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5)));
}

// Binary search with 32-bit indices: no table is too large and an empty one finds nothing.
int32_t SearchByName(PPCContext& ctx, uint8_t* base, uint32_t file_table, uint32_t info, uint32_t name) {
  const uint32_t table = rex::Load32(base, file_table + toc::kFTable);
  if (table == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kTocNoTable});
    return 0;
  }
  // An empty table gives high -1 and skips the loop.
  int64_t low = 0, high = int64_t(BoundedRows(base, table, file_table + toc::kFRows)) - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    // A positive order means the name sorts after the middle row. With 20 rows the first probe is
    // row 9; a name after it moves low to 10 and the next probe is row 14. Among equal names the
    // row first probed wins, which need not be the one ScanByName returns.
    const int32_t order = CompareRow(ctx, base, table, name, uint32_t(middle));
    if (order == 0) return ReadRow(ctx, base, file_table, info, int32_t(middle));
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}
void SndBTocSearchByName(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(SearchByName(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5)));
}

// Turns a row's relative offset into one that includes the content offset. It must be given the
// record ReadRow filled, not a CopyInfo copy: with content at 0x800 and a row offset of 64 the
// result is 0x840, while a copy would have 0x800 added twice.
void ResultFrom(uint8_t* base, uint32_t t, uint32_t info, uint32_t result) {
  if (result == 0) return;
  rex::Store32(base, result + toc::kRStored, rex::Load32(base, info + toc::kInfoStored));
  rex::Store32(base, result + toc::kRSize, rex::Load32(base, info + toc::kInfoSize));
  rex::Store64(base, result + toc::kROffset, rex::Load64(base, t + toc::kContentOffset) + rex::Load64(base, info + toc::kInfoOffset));
}

int32_t FindByName(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t result, uint32_t name) {
  // Cleared before any check, so every failed lookup leaves a zeroed result.
  if (result != 0) rex::FillGuest(base, result, 0, toc::kResultSize);
  if (!Ready(base, t) || !HasFileTable(base, t) || name == 0) return 0;
  // ReadRow writes through a guest address, so the scratch record has to be in guest memory rather
  // than a C++ local.
  rex::GuestStackFrame frame(ctx, base, toc::kInfoSize40);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, toc::kInfoSize40);
  const uint32_t ft = t + toc::kFileTable;
  // The archive's own sorted flag picks the search; a table without it is scanned, since halving
  // would miss names in unsorted rows.
  if ((Sorted(base, t) ? SearchByName(ctx, base, ft, info, name) : ScanByName(ctx, base, ft, info, name)) == 0) return 0;
  ResultFrom(base, t, info, result);
  return 1;
}
void SndBTocFindByName(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindByName(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5)));
}

int32_t FindByRow(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t result, int32_t row) {
  if (result != 0) rex::FillGuest(base, result, 0, toc::kResultSize);
  if (!Ready(base, t) || !HasFileTable(base, t)) return 0;
  rex::GuestStackFrame frame(ctx, base, toc::kInfoSize40);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, toc::kInfoSize40);
  // ReadRow checks the range, so a negative or too large row posts its notice and the lookup
  // returns 0.
  if (ReadRow(ctx, base, t + toc::kFileTable, info, row) == 0) return 0;
  ResultFrom(base, t, info, result);
  return 1;
}
void SndBTocFindByRow(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindByRow(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), S(ctx.r5)));
}

// Row of id in an id table sorted by id, else -(rows with a smaller id) - 1 as ~r, or INT_MIN when no
// row's id is smaller. 32-bit indices.
int32_t IdSearch(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t id, int32_t count) {
  if (count <= 0 || table == 0) return INT_MIN;
  // Ids are 16 bits wide, so 65541 looks up id 5.
  id &= 0xFFFF;
  int64_t low = 0, high = count;  // rows below low have smaller ids; rows from high on do not
  while (low < high) {
    const int64_t middle = (low + high) / 2;
    // Column 0 holds the id. Moving high down on equality makes the search end at the first row
    // whose id is not smaller, so low is also the number of rows with smaller ids.
    if (rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU16, {table, uint32_t(middle), 0}) < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // When every id is smaller, low equals count, and the first test keeps the read inside the
  // table.
  if (low < count && rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU16, {table, uint32_t(low), 0}) == id)
    return int32_t(low);
  // With ids 1, 3 and 5, a search for 4 ends at low 2 and returns -2, two smaller rows. No smaller
  // rows would encode as 0, which already means found at row 0, hence INT_MIN.
  return low == 0 ? INT_MIN : ~int32_t(low - 1);
}
void SndBTocIdSearch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(IdSearch(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), S(ctx.r5)));
}

// Rounds size up to a multiple of a power-of-two alignment: at 2048, 10 becomes 2048 and 3000
// becomes 4096. An alignment of 1 changes nothing. The 64-bit sum keeps sizes near 4 GiB from
// wrapping.
uint64_t Aligned(uint32_t size, uint32_t alignment) {
  const uint64_t mask = (alignment - 1) & 0xFFFF;
  return (uint64_t(size) + alignment - 1) & ~mask;
}
// Adds the padded stored sizes, column 1, of rows from up to but not including to; an empty range
// adds 0.
uint64_t SumRows(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t getter, int32_t from, int32_t to, uint32_t alignment) {
  uint64_t total = 0;
  for (int32_t row = from; row < to; ++row)
    total += Aligned(rex::CallGuestU32(ctx, base, getter, {table, uint32_t(row), 1}), alignment);
  return total;
}

// Id tables hold no offsets: files lie in id order, so an offset is the base plus the padded sizes
// of all files with smaller ids, split over a table with 16-bit sizes and one with 32-bit sizes.
// With ids 1, 3 and 5 storing 10, 70000 and 3000 bytes at alignment 2048, id 5 lies at base + 2048
// + 71680.
uint64_t OffsetSum(PPCContext& ctx, uint8_t* base, uint32_t ids, int32_t rows16, int32_t rows32, uint32_t alignment) {
  return rex::Load32(base, ids + toc::kIBase) +
         SumRows(ctx, base, rex::Load32(base, ids + toc::kITable16), ba::kSndBUtfGetU16, 0, rows16, alignment) +
         SumRows(ctx, base, rex::Load32(base, ids + toc::kITable32), ba::kSndBUtfGetU32, 0, rows32, alignment);
}
void SndBTocIdOffsetSum(PPCContext& ctx, uint8_t* base) {
  // The offset is returned as a full 64-bit value, and the alignment is cut to 16 bits.
  ctx.r3 = OffsetSum(ctx, base, rex::Low32(ctx.r3), S(ctx.r4), S(ctx.r5), rex::Low32(ctx.r6) & 0xFFFF);
}

// Gives the same total as OffsetSum but starts each table from a cached running sum, provided each
// slot holds the padded sum of the rows before its start row and was built with this alignment.
uint64_t OffsetCached(PPCContext& ctx, uint8_t* base, uint32_t ids, int32_t rows16, int32_t rows32, uint32_t alignment) {
  const int32_t step = S(rex::Load32(base, ids + toc::kIStep));
  uint64_t total = rex::Load32(base, ids + toc::kIBase);
  const struct {
    uint32_t table, getter, cache;
    int32_t n;
  } parts[2] = {{rex::Load32(base, ids + toc::kITable16), ba::kSndBUtfGetU16, rex::Load32(base, ids + toc::kICache16), rows16},
                {rex::Load32(base, ids + toc::kITable32), ba::kSndBUtfGetU32, rex::Load32(base, ids + toc::kICache32), rows32}};
  for (const auto& p : parts) {
    // With fewer than step - 1 rows no slot applies yet, and a table without a cache is summed
    // from row 0.
    if (step > 0 && p.cache != 0 && p.n != 0 && p.n >= step - 1) {
      // For step 4 and n 10, k is 2, start is 7 and slot is 1: that slot covers rows 0 to 6, and
      // rows 7 to 9 are added one by one.
      const int32_t k = (p.n + 1) / step, start = k * step - 1;
      // With step 1 start equals n, so the division no longer rounds down to the previous slot and
      // e subtracts one instead. For n 5 that is slot 4, with no rows left to add.
      const int32_t e = step == 1 ? 1 : 0;
      const int32_t slot = start / step - e;
      total += (slot >= 0 ? rex::Load64(base, p.cache + 8 * uint32_t(slot)) : 0) +
               SumRows(ctx, base, p.table, p.getter, start, p.n, alignment);
    } else {
      total += SumRows(ctx, base, p.table, p.getter, 0, p.n, alignment);
    }
  }
  return total;
}
void SndBTocIdOffsetCached(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = OffsetCached(ctx, base, rex::Low32(ctx.r3), S(ctx.r4), S(ctx.r5), rex::Low32(ctx.r6) & 0xFFFF);
}

// Both tables are searched even when the first has the id, because the offset needs the number of
// smaller ids in each.
int32_t IdLookup(PPCContext& ctx, uint8_t* base, uint32_t ids, uint32_t out, uint32_t id) {
  id &= 0xFFFF;
  const uint32_t t16 = rex::Load32(base, ids + toc::kITable16), t32 = rex::Load32(base, ids + toc::kITable32);
  const int32_t a = IdSearch(ctx, base, t16, id, BoundedRows(base, t16, ids + toc::kIRows16));
  const int32_t b = IdSearch(ctx, base, t32, id, BoundedRows(base, t32, ids + toc::kIRows32));
  // Written before the outcome is known, so out holds the id after a miss too.
  rex::Store16(base, out + toc::kOId, uint16_t(id));
  // Rows with a smaller id in a table: a found row's index, or the count a miss encodes.
  auto before = [](int32_t r) { return r >= 0 ? r : (r == INT_MIN ? 0 : -r); };
  uint32_t table = 0, getter = 0;
  int32_t row = 0;
  // An id present in both tables is taken from the 16-bit one.
  if (a >= 0) {
    table = t16, getter = ba::kSndBUtfGetU16, row = a;
  } else if (b >= 0) {
    table = t32, getter = ba::kSndBUtfGetU32, row = b;
  } else {
    return 0;
  }
  const uint32_t stored = rex::CallGuestU32(ctx, base, getter, {table, uint32_t(row), 1});
  rex::Store32(base, out + toc::kOStored, stored);
  rex::Store32(base, out + toc::kOSize, rex::CallGuestU32(ctx, base, getter, {table, uint32_t(row), 2}));
  // The attribute column is optional: index 3 exists only in a table with more than three columns,
  // and it is read as 32 bits in both tables.
  const bool has_attribute = rex::CallGuest(ctx, base, ba::kSndBUtfColumnCount, {table}) > 3;
  uint32_t attribute = has_attribute ? rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {table, uint32_t(row), 3}) : 0;
  uint32_t alignment = rex::Load16(base, ids + toc::kIAlign);
  // An alignment of 0 means no padding; left at 0 it would make Aligned clear the low 16 bits.
  if (alignment == 0) alignment = 1;
  // A hit's row index equals its count of smaller ids because IdSearch returns the first matching
  // row.
  const int32_t rows16 = before(a), rows32 = before(b);
  const uint64_t offset = S(rex::Load32(base, ids + toc::kIStep)) > 0 ? OffsetCached(ctx, base, ids, rows16, rows32, alignment)
                                                                     : OffsetSum(ctx, base, ids, rows16, rows32, alignment);
  rex::Store64(base, out + toc::kOOffset, offset);
  if (stored == 0) attribute = 0;
  rex::Store32(base, out + toc::kOAttribute, attribute);
  return 1;
}
void SndBTocIdLookup(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(IdLookup(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5))); }

// Here the id table maps ids to file-table rows, with the row number in column 1. That number
// comes from the archive, and ReadRow range-checks it.
int32_t IdToRow(PPCContext& ctx, uint8_t* base, uint32_t ids, uint32_t info, uint32_t id, uint32_t file_table) {
  const uint32_t table = rex::Load32(base, ids + toc::kITable32);
  const int32_t r = IdSearch(ctx, base, table, id, BoundedRows(base, table, ids + toc::kIRows32));
  if (r < 0) return 0;
  return ReadRow(ctx, base, file_table, info,
                 S(rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {table, uint32_t(r), 1})));
}
void SndBTocIdToRow(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(IdToRow(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)));
}

int32_t CopyInfo(uint8_t* base, uint32_t t, uint32_t source, uint32_t destination) {
  // Without a destination this only reports whether there is a source.
  if (destination == 0) return source != 0 ? 1 : 0;
  if (source == 0) {
    rex::FillGuest(base, destination, 0, toc::kInfoSize40);
    return 0;
  }
  CopyGuest(base, destination, source, toc::kInfoSize40);
  // The offset is rebuilt from the source after the copy, so the content offset is added once per
  // call. Copying an already copied record would add it again.
  rex::Store64(base, destination + toc::kInfoOffset,
               rex::Load64(base, source + toc::kInfoOffset) + rex::Load64(base, t + toc::kContentOffset));
  return 1;
}
void SndBTocCopyInfo(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(CopyInfo(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5))); }

// Handles mode 1 and needs both the id table and the file table. On failure info and result are
// left as they were, and FindByIdInfo clears them.
int32_t FindIdMapped(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t id, uint32_t info, uint32_t result) {
  if (IdMode(base, t) != 1 || !Ready(base, t) || !HasFileTable(base, t) || !HasIdTable(base, t)) return 0;
  rex::GuestStackFrame frame(ctx, base, toc::kInfoSize40);
  const uint32_t item = frame.Local();
  rex::FillGuest(base, item, 0, toc::kInfoSize40);
  if (IdToRow(ctx, base, t + toc::kIdTables, item, id, t + toc::kFileTable) == 0) return 0;
  if (info != 0) CopyInfo(base, t, item, info);
  // Uses item, whose offset is still relative, and not info, which CopyInfo has already shifted.
  ResultFrom(base, t, item, result);
  return 1;
}
void SndBTocFindIdMapped(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindIdMapped(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)));
}

// Picks the id method from the table's mode. A miss in mode 1 does not fall back to summing, since
// its id table holds row numbers instead of sizes. On success result and info carry offsets that
// include the content offset, and either may be 0.
int32_t FindByIdInfo(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t info, uint32_t result, uint32_t id) {
  if (t != 0 && IdMode(base, t) == 1) {
    if (FindIdMapped(ctx, base, t, id, info, result) == 1) return 1;
  } else if (Ready(base, t) && HasIdTable(base, t)) {
    rex::GuestStackFrame frame(ctx, base, toc::kIdOutSize);
    const uint32_t item = frame.Local();
    rex::FillGuest(base, item, 0, toc::kIdOutSize);
    if (IdLookup(ctx, base, t + toc::kIdTables, item, id) == 1) {
      const uint32_t stored = rex::Load32(base, item + toc::kOStored), size = rex::Load32(base, item + toc::kOSize);
      const uint64_t offset = rex::Load64(base, t + toc::kContentOffset) + rex::Load64(base, item + toc::kOOffset);
      if (result != 0) {
        rex::Store32(base, result + toc::kRStored, stored);
        rex::Store32(base, result + toc::kRSize, size);
        rex::Store64(base, result + toc::kROffset, offset);
      }
      if (info != 0) {
        // Id tables without a file table have no directory, name or user string, so those fields
        // stay 0.
        rex::FillGuest(base, info, 0, toc::kInfoSize40);
        rex::Store32(base, info + toc::kInfoStored, stored);
        rex::Store32(base, info + toc::kInfoSize, size);
        rex::Store64(base, info + toc::kInfoOffset, offset);
        rex::Store32(base, info + toc::kInfoId, id & 0xFFFF);
        rex::Store32(base, info + toc::kInfoAttribute, rex::Load32(base, item + toc::kOAttribute));
      }
      return 1;
    }
  }
  // Reached by every failure, including a t of 0, so callers do not see values from an earlier
  // lookup.
  if (result != 0) rex::FillGuest(base, result, 0, toc::kResultSize);
  if (info != 0) rex::FillGuest(base, info, 0, toc::kInfoSize40);
  return 0;
}
void SndBTocFindByIdInfo(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindByIdInfo(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)));
}
// Takes result second and id third, unlike FindByIdInfo, and passes 0 for info.
void SndBTocFindById(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(FindByIdInfo(ctx, base, rex::Low32(ctx.r3), 0, rex::Low32(ctx.r4), rex::Low32(ctx.r5)));
}

}  // namespace

// Each lookup is registered under its own guest address, while calls between them in this file are
// plain C++ calls that bypass these entries.
REX_GUEST_FUNCTION(addr::kSndBTocNameCompare, SndBTocNameCompare)
REX_GUEST_FUNCTION(addr::kSndBTocReadRow, SndBTocReadRow)
REX_GUEST_FUNCTION(addr::kSndBTocScanByName, SndBTocScanByName)
REX_GUEST_FUNCTION(addr::kSndBTocSearchByName, SndBTocSearchByName)
REX_GUEST_FUNCTION(addr::kSndBTocFindByName, SndBTocFindByName)
REX_GUEST_FUNCTION(addr::kSndBTocFindByRow, SndBTocFindByRow)
REX_GUEST_FUNCTION(addr::kSndBTocIdSearch, SndBTocIdSearch)
REX_GUEST_FUNCTION(addr::kSndBTocIdOffsetSum, SndBTocIdOffsetSum)
REX_GUEST_FUNCTION(addr::kSndBTocIdOffsetCached, SndBTocIdOffsetCached)
REX_GUEST_FUNCTION(addr::kSndBTocIdLookup, SndBTocIdLookup)
REX_GUEST_FUNCTION(addr::kSndBTocIdToRow, SndBTocIdToRow)
REX_GUEST_FUNCTION(addr::kSndBTocCopyInfo, SndBTocCopyInfo)
REX_GUEST_FUNCTION(addr::kSndBTocFindIdMapped, SndBTocFindIdMapped)
REX_GUEST_FUNCTION(addr::kSndBTocFindByIdInfo, SndBTocFindByIdInfo)
REX_GUEST_FUNCTION(addr::kSndBTocFindById, SndBTocFindById)

}  // namespace game::audio_b_files
