// Group lookup in an archive: a directory tree of the archive's contents, named groups and group
// entries that point at file-table rows. A request names a directory, a group and a file (by name or
// 16-bit id); the collection walks the directory's subtree depth first and answers, first, the
// file-table row of a group entry that matches the request. The stack of pending directories is one
// shared record of 16 rows; a deeper subtree fails the lookup rather than overflowing it.
#include "binder_internal.h"
#include "game/audio_b_base/layouts.h"

namespace game::audio_b_files {
namespace {

using namespace binder_internal;

// Tree table columns by name: name, next entry of the same directory, and for a directory the
// negated row of its first entry (files hold 0 or more). Entry table columns by index: group row,
// tree row of the file, file-table row, file id. Group table: name and entry count by name.
constexpr uint32_t kEntryGroup = 0;  // then the tree row (1), the file-table row (2) and the file id (3)

// The count is read as signed. A table of 0 has no rows, and a stored count of 0x80000000 or more
// turns negative, so the callers' check "row >= Rows" rejects row 0 as well.
int32_t Rows(uint8_t* base, uint32_t table) { return table != 0 ? S(rex::Load32(base, table + audio_b_base::utf::kTRowCount)) : 0; }
// The column is looked up by name for each cell, and a missing column reads as 0 without calling
// the getter. For the tree that means no name, no next entry and "not a directory", so a table
// without these columns ends a walk instead of misleading it.
uint64_t CellByName(PPCContext& ctx, uint8_t* base, uint32_t getter, uint32_t table, uint32_t row, uint32_t role) {
  const int32_t column = S(rex::CallGuest(ctx, base, ba::kSndBUtfFindColumn, {table, addr::TocColumn(role)}));
  if (column < 0) return 0;
  return rex::CallGuest(ctx, base, getter, {table, row, uint32_t(column)});
}

// Same length and every character equal under the folding compare; never past either terminator.
bool SameName(const uint8_t* base, uint32_t a, uint32_t a_length, uint32_t b) {
  // An address of 0 is what a missing name cell gives, and it matches nothing, not even another 0.
  if (a == 0 || b == 0) return false;
  for (uint32_t i = 0; i < a_length; ++i) {
    const uint8_t cb = rex::Load8(base, b + i);
    // The check for b's terminator comes first, so b is not read beyond its end when it is the
    // shorter text.
    if (cb == 0 || CharCompare(rex::Load8(base, a + i), cb) != 0) return false;
  }
  // The text a need not end at a_length, because WalkTree passes one component out of a longer
  // path; b must end there. For "bgm/title" with length 3, the name "bgm" matches and "bgm2" does
  // not.
  return rex::Load8(base, b + a_length) == 0;
}

// The 12-byte record holds the address of the name at 0, the next row at 4 and the negated first
// row at 8. It is cleared before the range check, so a bad row reads as a nameless file with
// nothing after it.
void ReadTreeRow(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t record, int32_t row) {
  const uint32_t tree = rex::Load32(base, g + toc::kGTree);
  rex::FillGuest(base, record, 0, 12);
  if (row < 0 || row >= Rows(base, tree)) return;
  rex::Store32(base, record, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, tree, uint32_t(row), toc::kColTreeName)));
  rex::Store32(base, record + 4, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, tree, uint32_t(row), toc::kColTreeNext)));
  rex::Store32(base, record + 8, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU32, tree, uint32_t(row), toc::kColTreeFirst)));
}
void SndBTocGroupReadTreeRow(PPCContext& ctx, uint8_t* base) { ReadTreeRow(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), S(ctx.r5)); }

// The 16-byte record holds the group row at 0, the tree row at 4, the file-table row at 8 and the
// file id at 12. A row out of range leaves it all zero. The group column is read as 16 bits, the
// other three as 32.
void ReadEntryRow(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t record, int32_t row) {
  const uint32_t entries = rex::Load32(base, g + toc::kGEntries);
  rex::FillGuest(base, record, 0, 16);
  if (row < 0 || row >= Rows(base, entries)) return;
  rex::Store32(base, record, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU16, {entries, uint32_t(row), kEntryGroup}));
  for (uint32_t c = 1; c < 4; ++c) {
    rex::Store32(base, record + 4 * c, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {entries, uint32_t(row), c}));
  }
}
void SndBTocGroupReadEntryRow(PPCContext& ctx, uint8_t* base) { ReadEntryRow(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), S(ctx.r5)); }

// Answers 1 for a row that exists and 0 past the end, which is what stops FindGroup's loop. Two
// counts limit the row, the one stored in g and the table's own: with 8 stored and 5 in the table,
// row 5 already answers 0.
int32_t ReadGroup(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t name_out, uint32_t count_out, int32_t row) {
  const uint32_t groups = rex::Load32(base, g + toc::kGGroups);
  if (row < 0 || row >= S(rex::Load32(base, g + toc::kGGroupRows)) || row >= Rows(base, groups)) {
    if (name_out != 0) rex::Store32(base, name_out, 0);
    return 0;
  }
  if (name_out != 0) {
    rex::Store32(base, name_out, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, groups, uint32_t(row), toc::kColGroupName)));
  }
  if (count_out != 0) {
    rex::Store32(base, count_out, rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetU16, groups, uint32_t(row), toc::kColGroupCount)));
  }
  return 1;
}
void SndBTocGroupReadGroup(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(ReadGroup(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), S(ctx.r6)));
}

int32_t FindGroup(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t name, int32_t* row_out, int32_t* count_out) {
  // A request without a group name matches any group: row -1 switches off the group test in
  // Collect, which only compares when the row is 0 or more.
  if (name == 0) {
    *row_out = -1, *count_out = -1;
    return 1;
  }
  const uint32_t length = Length(base, name);
  // ReadGroup writes its answers to guest memory, so the name address and the count need a guest
  // stack frame rather than C++ locals.
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t text = frame.Local(), count = frame.Local(4);
  for (int32_t row = 0; ReadGroup(ctx, base, g, text, count, row) == 1; ++row) {
    if (SameName(base, name, length, rex::Load32(base, text))) {
      *row_out = row;
      *count_out = rex::Load32(base, count) == 0 ? 1 : S(rex::Load32(base, count));
      return 1;
    }
  }
  return 0;
}
// The two output words are optional and are written only when a group was found; on a miss they
// keep what the caller had in them.
void SndBTocGroupFindGroup(PPCContext& ctx, uint8_t* base) {
  int32_t row = 0, count = 0;
  const int32_t r = FindGroup(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), &row, &count);
  if (r == 1) {
    if (rex::Low32(ctx.r5) != 0) rex::Store32(base, rex::Low32(ctx.r5), uint32_t(row));
    if (rex::Low32(ctx.r6) != 0) rex::Store32(base, rex::Low32(ctx.r6), uint32_t(count));
  }
  ctx.r3 = Signed(r);
}

// The row of the directory a path names (0 for an empty path), or -1.
int32_t WalkTree(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t record, uint32_t path) {
  const int32_t rows = Rows(base, rex::Load32(base, g + toc::kGTree));
  int32_t directory = 0;
  // Row 0 is the root. Its record has to be loaded before the loop, because the first path
  // component is looked up among the root's children through the word at 8.
  ReadTreeRow(ctx, base, g, record, 0);
  if (rows <= 0) return -1;
  uint32_t at = path;
  // Only one leading slash is skipped. The path "/" therefore names the root, as do an empty path
  // and an address of 0.
  if (at != 0 && rex::Load8(base, at) == '/') ++at;
  while (at != 0 && rex::Load8(base, at) != 0) {
    uint32_t length = 0;
    while (rex::Load8(base, at + length) != 0 && rex::Load8(base, at + length) != '/') ++length;
    // A directory holds its first entry negated: -5 means that its children start at row 5. If the
    // root holds 0 or more, this gives 0 or less, the loop below does not run and the component is
    // not found.
    const int32_t first = -S(rex::Load32(base, record + 8));
    int32_t found = -1;
    // A chain ends at a row outside 1 to rows - 1. The step count also ends it when the next links
    // form a loop, since a sound chain has fewer than rows members.
    for (int32_t row = first, steps = 0; row > 0 && row < rows && steps < rows; ++steps) {
      ReadTreeRow(ctx, base, g, record, row);
      // Only directories can match a path component, so a file of the same name is passed over and
      // the search goes on along the chain.
      if (S(rex::Load32(base, record + 8)) < 0 && SameName(base, at, length, rex::Load32(base, record))) {
        found = row;
        break;
      }
      row = S(rex::Load32(base, record + 4));
    }
    if (found < 0) return -1;
    // The record still holds the row that matched, and the next component starts from its
    // first-entry word. Nothing may reload the record between the match and that use.
    directory = found;
    at += length;
    // One slash is skipped after each component. In "a//b" the second component is empty and
    // matches only a directory whose name is empty.
    if (rex::Load8(base, at) == '/') ++at;
  }
  // Collect reads the directory's first-entry word from this record once the walk returns, so the
  // record has to end on the directory itself.
  ReadTreeRow(ctx, base, g, record, directory);
  return directory;
}
void SndBTocGroupWalkTree(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(WalkTree(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5))); }

void SndBTocCursorSetSecond(PPCContext& ctx, uint8_t* base) { rex::Store32(base, rex::Low32(ctx.r3) + 4, rex::Low32(ctx.r4)); }

// Whether entry e (its 16-byte record) matches the request; fills the next reply when it does.
bool CheckEntry(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t request, uint32_t entry) {
  // An entry is only as good as the file-table row it points at, so the table and the row's range
  // are checked before its directory and file names are fetched.
  const uint32_t file_table = rex::Load32(base, g + toc::kGFileTable);
  const uint32_t table = file_table != 0 ? rex::Load32(base, file_table + toc::kFTable) : 0;
  const int32_t row = S(rex::Load32(base, entry + 8));
  if (table == 0 || row < 0 || row >= S(rex::Load32(base, file_table + toc::kFRows))) return false;
  const uint32_t dir = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, uint32_t(row), toc::kColDir));
  const uint32_t file = rex::Low32(CellByName(ctx, base, ba::kSndBUtfGetString, table, uint32_t(row), toc::kColFile));
  const uint32_t name = rex::Load32(base, request + toc::kQName);
  // The tag picks the test, and any tag other than kTagByName compares ids. Only the low 16 bits
  // of the entry's id count: 0x10005 matches a request for 5.
  if (rex::Load16(base, request + toc::kQTag) == toc::kTagByName) {
    if (name == 0 || S(rex::CallGuest(ctx, base, addr::kSndBTocNameCompare, {name, dir, file})) != 0) return false;
  } else if ((rex::Load32(base, entry + 12) & 0xFFFF) != rex::Load16(base, request + toc::kQId)) {
    return false;
  }
  rex::Store32(base, g + toc::kGChecked, uint32_t(row));
  // The reply record is optional here; without one the match still counts. GroupFind does need it,
  // because it reads the row back from there.
  const uint32_t reply = rex::Load32(base, request + toc::kQReplies);
  if (reply != 0) {
    rex::FillGuest(base, reply, 0, toc::kReplySize);
    rex::Store32(base, reply + toc::kYDir, dir);
    rex::Store32(base, reply + toc::kYFile, file);
    rex::Store32(base, reply + toc::kYRow, uint32_t(row) & toc::kRowMask);
    rex::Store16(base, reply + toc::kYId, uint16_t(rex::Load32(base, entry + 12)));
  }
  return true;
}

// Depth-first over the directory's subtree: for each file row, the group's entries that point at
// it are checked. Pending rows go on the shared 16-row stack; a deeper tree fails the lookup (-1).
int32_t Collect(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t request) {
  // Answers the number of matches, 0 when the group or the directory is not found, and -1 when the
  // tree is too deep. GroupFind treats the last two alike.
  int32_t group = 0, count = 0;
  if (FindGroup(ctx, base, g, rex::Load32(base, request + toc::kQGroup), &group, &count) != 1) return 0;
  const uint32_t tree_row = g + toc::kGTreeRow, entry = g + toc::kGEntry;
  const int32_t directory = WalkTree(ctx, base, g, tree_row, rex::Load32(base, request + toc::kQDirectory));
  if (directory < 0) return 0;
  rex::Store32(base, g + toc::kGCurrent, uint32_t(directory));
  rex::Store32(base, g + toc::kGCurrent2, uint32_t(directory));
  // This keeps the sign bit of the first-entry word, which marks a directory: -5 is 0xFFFFFFFB,
  // its top byte is 0xFF and the flag becomes 0x80. For 0 or more the flag is 0.
  rex::Store8(base, g + toc::kGFlag, uint8_t(rex::Load32(base, tree_row + 8) >> 24) & 0x80);
  const int32_t rows = Rows(base, rex::Load32(base, g + toc::kGTree));
  const int32_t entries = Rows(base, rex::Load32(base, g + toc::kGEntries));
  const uint32_t stack = addr::kSndBTocGroupStack;
  uint32_t depth = 0;
  int32_t row = -S(rex::Load32(base, tree_row + 8));
  // WalkTree tests the directories it steps into but not row 0, so a root that is no directory is
  // turned away here.
  if (S(rex::Load32(base, tree_row + 8)) >= 0) return 0;
  int32_t produced = 0, steps = 0;
  // Each pass either reads a row or pops one, and the pass count is capped so that looping links
  // cannot hold the walk. With 10 rows the cap allows 23 passes.
  while (steps++ <= 2 * rows + 2) {
    // Row 0 ends a sibling chain, since the root is nobody's sibling. The walk then resumes with
    // the sibling saved when it entered this directory, or stops when the stack is empty.
    if (row <= 0 || row >= rows) {
      if (depth == 0) break;
      row = S(rex::Load32(base, stack + 4 * --depth));
      continue;
    }
    ReadTreeRow(ctx, base, g, tree_row, row);
    const int32_t next = S(rex::Load32(base, tree_row + 4));
    const int32_t first = S(rex::Load32(base, tree_row + 8));
    if (first < 0) {
      if (depth >= toc::kStackDepth) {
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kGroupTooDeep});
        return -1;
      }
      // The sibling is pushed even when it is 0; the pop then finds no valid row and pops again.
      // So a directory that is last in its chain also takes up one of the stack's rows while its
      // children are walked.
      rex::Store32(base, stack + 4 * depth++, uint32_t(next));
      row = -first;
      continue;
    }
    for (int32_t e = 0; e < entries; ++e) {
      ReadEntryRow(ctx, base, g, entry, e);
      // The group test is skipped for group -1. An entry must also point at the very tree row
      // being visited, so every file in the subtree costs one pass over the entry table.
      if ((group >= 0 && S(rex::Load32(base, entry)) != group) || S(rex::Load32(base, entry + 4)) != row) continue;
      if (CheckEntry(ctx, base, g, request, entry)) {
        ++produced;
        // Request asks for a capacity of 1, so its lookup ends at the first match in walk order.
        if (produced >= S(rex::Load32(base, request + toc::kQCapacity))) return produced;
      }
    }
    row = next;
  }
  return produced;
}
void SndBTocGroupCollect(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(Collect(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r5))); }

// The result is cleared first, so a failed lookup leaves zeros in it. A result of 0 is allowed and
// gives only the yes or no answer.
int32_t GroupFind(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t request, uint32_t result) {
  if (result != 0) rex::FillGuest(base, result, 0, toc::kResultSize);
  const uint32_t g = t + toc::kGroupTables;
  if (Collect(ctx, base, g, request) <= 0) return 0;
  const uint32_t reply = rex::Load32(base, request + toc::kQReplies);
  const int32_t row = S(rex::Load32(base, reply + toc::kYRow) & toc::kRowMask);
  rex::GuestStackFrame frame(ctx, base, toc::kInfoSize40);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, toc::kInfoSize40);
  if (S(rex::CallGuest(ctx, base, addr::kSndBTocReadRow, {t + toc::kFileTable, info, uint32_t(row)})) != 1) return 0;
  if (result != 0) {
    rex::Store32(base, result + toc::kRStored, rex::Load32(base, info + toc::kInfoStored));
    rex::Store32(base, result + toc::kRSize, rex::Load32(base, info + toc::kInfoSize));
    // The row's offset counts from the content area, so the table's content offset is added: 0x800
    // plus 0x1200 gives 0x1A00.
    rex::Store64(base, result + toc::kROffset,
                 rex::Load64(base, t + toc::kContentOffset) + rex::Load64(base, info + toc::kInfoOffset));
  }
  return 1;
}
void SndBTocGroupFind(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(GroupFind(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5))); }

int32_t Request(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t directory, uint32_t group, uint32_t name,
                uint32_t id, uint32_t tag, uint32_t result) {
  // The request and its single reply share one frame that lasts until GroupFind returns. Both are
  // cleared together, so their sizes must match the two offsets taken here.
  rex::GuestStackFrame frame(ctx, base, toc::kRequestSize + toc::kReplySize);
  const uint32_t request = frame.Local(), reply = frame.Local(toc::kRequestSize);
  rex::FillGuest(base, request, 0, toc::kRequestSize + toc::kReplySize);
  rex::Store32(base, request + toc::kQDirectory, directory);
  rex::Store32(base, request + toc::kQGroup, group);
  rex::Store32(base, request + toc::kQName, name);
  rex::Store32(base, request + toc::kQReplies, reply);
  rex::Store32(base, request + toc::kQCapacity, 1);
  rex::Store16(base, request + toc::kQId, uint16_t(id));
  rex::Store16(base, request + toc::kQTag, uint16_t(tag));
  // The cursor's second word is cleared before each lookup.
  rex::CallGuest(ctx, base, addr::kSndBTocCursorSetSecond, {t + toc::kCursorWords, 0});
  return GroupFind(ctx, base, t, request, result);
}

void SndBTocGroupFindByName(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  ctx.r3 = Signed(t != 0 ? Request(ctx, base, t, rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), 0, toc::kTagByName, rex::Low32(ctx.r7)) : 0);
}
// An id lookup needs a table of contents that is ready and has an id table, and answers 0
// otherwise. The id is cut to 16 bits, as in CheckEntry.
void SndBTocGroupFindById(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = rex::Low32(ctx.r3);
  const bool ready = t != 0 && rex::Load32(base, t + toc::kState) == toc::kReady &&
                     rex::Load64(base, t + toc::kHeader + toc::kHIdTablePos) != 0;
  ctx.r3 = Signed(ready ? Request(ctx, base, t, rex::Low32(ctx.r4), rex::Low32(ctx.r5), 0, rex::Low32(ctx.r6) & 0xFFFF, toc::kTagById, rex::Low32(ctx.r7)) : 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBTocGroupReadTreeRow, SndBTocGroupReadTreeRow)
REX_GUEST_FUNCTION(addr::kSndBTocGroupReadEntryRow, SndBTocGroupReadEntryRow)
REX_GUEST_FUNCTION(addr::kSndBTocGroupReadGroup, SndBTocGroupReadGroup)
REX_GUEST_FUNCTION(addr::kSndBTocGroupFindGroup, SndBTocGroupFindGroup)
REX_GUEST_FUNCTION(addr::kSndBTocGroupWalkTree, SndBTocGroupWalkTree)
REX_GUEST_FUNCTION(addr::kSndBTocCursorSetSecond, SndBTocCursorSetSecond)
REX_GUEST_FUNCTION(addr::kSndBTocGroupCollect, SndBTocGroupCollect)
REX_GUEST_FUNCTION(addr::kSndBTocGroupFind, SndBTocGroupFind)
REX_GUEST_FUNCTION(addr::kSndBTocGroupFindByName, SndBTocGroupFindByName)
REX_GUEST_FUNCTION(addr::kSndBTocGroupFindById, SndBTocGroupFindById)

}  // namespace game::audio_b_files
