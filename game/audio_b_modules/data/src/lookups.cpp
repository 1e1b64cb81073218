// Lookups in a loaded bank: entries by name, id and row, elements, parameter sets, blocks and named
// values; the parameter-set queries (groups, leaf counts, collected names) and the single-value
// getters over entry records and elements.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common.h"
#include "game/sound_b_processing/addresses.h"

namespace game::audio_b_modules::data {
namespace {

uint32_t Field(const uint8_t* base, uint32_t object, uint32_t field) { return L(base, object + field); }
uint32_t Rows(const uint8_t* base, uint32_t wrapper) { return L(base, wrapper + table_wrapper::kRows); }

// Byte-wise equality of two texts up to their terminators.
bool SameText(const uint8_t* base, uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    const uint8_t x = rex::Load8(base, a);
    if (x != rex::Load8(base, b)) return false;
    if (x == 0) return true;
  }
}

// The result of an index lookup that failed.
void IndexFailed(PPCContext& ctx, uint8_t* base, uint32_t status, int32_t code) {
  SetStatus(base, status, code);
  ctx.r3 = kNotFound;
}

// ---- index lookups ----

void SndBDataObjectFindEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  const uint32_t entries = Field(base, object, data_object::kEntries);
  if (name == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgFindEntryNull});
    return IndexFailed(ctx, base, status, -2);
  }
  if (entries == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgFindEntryNoTable, name});
    return IndexFailed(ctx, base, status, -1);
  }
  const uint32_t row = FindRow(ctx, base, entries, name);
  if (row >= Rows(base, entries)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgFindEntryMissing, name});
    return IndexFailed(ctx, base, status, -1);
  }
  ctx.r3 = row;
}

uint32_t RowById(PPCContext& ctx, uint8_t* base, uint32_t entries, uint32_t id) {
  return W(rex::CallGuest(ctx, base, ba::kSndBUtfFindRowByU32, {L(base, entries + table_wrapper::kHandle), 1, id}));
}

void SndBDataObjectFindEntryById(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), id = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  const uint32_t entries = Field(base, object, data_object::kEntries);
  if (entries == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgFindIdNoTable, id});
    return IndexFailed(ctx, base, status, -1);
  }
  const uint32_t row = RowById(ctx, base, entries, id);
  if (row >= Rows(base, entries)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgFindIdMissing, id});
    return IndexFailed(ctx, base, status, -1);
  }
  ctx.r3 = row;
}

// Index of the last (or, with `first`, the first) element named `name`, or kNotFound.
uint32_t ElementIndex(const uint8_t* base, uint32_t object, uint32_t name, bool first) {
  const uint32_t array = Field(base, object, data_object::kElements);
  uint32_t found = kNotFound;
  if (array == 0 || name == 0) return found;
  for (uint32_t i = 0, n = Field(base, object, data_object::kElementCount); i < n; ++i) {
    const uint32_t e = L(base, array + 4 * i);
    const uint32_t text = e != 0 ? L(base, e + element::kName) : 0;
    if (text == 0 || !SameText(base, text, name)) continue;
    found = i;
    if (first) break;
  }
  return found;
}

void SndBDataObjectFindElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  if (name == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgFindElementNull});
    return IndexFailed(ctx, base, status, -2);
  }
  const uint32_t i = ElementIndex(base, object, name, false);
  if (i == kNotFound) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgFindElementMissing, name});
    return IndexFailed(ctx, base, status, -1);
  }
  ctx.r3 = i;
}

uint32_t FindParamRow(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t params, uint32_t name);

void SndBDataObjectFindParamSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  const uint32_t params = Field(base, object, data_object::kParams);
  const uint32_t row = params != 0 ? FindParamRow(ctx, base, object, params, name) : kNotFound;
  if (params == 0 || row >= Rows(base, params)) return IndexFailed(ctx, base, status, -1);
  ctx.r3 = row;
}

// ---- record getters ----

// A row finder: the row of the entry table that `key` names (a row past the table when none).
using RowFinder = uint32_t (*)(PPCContext& ctx, uint8_t* base, uint32_t entries, uint32_t key);
uint32_t RowByName(PPCContext& ctx, uint8_t* base, uint32_t entries, uint32_t name) {
  return FindRow(ctx, base, entries, name);
}
uint32_t RowAt(PPCContext&, uint8_t*, uint32_t, uint32_t row) { return row; }

// (object, key, record) -> the entry record at the row `find` gives for the key, read into `record`;
// 0 with the notice `no_table` when there is no entry table. Without a `missing` notice the reader's
// answer is handed on; with one, a row the table lacks gives that notice and 0, any other 1.
void RecordLookup(PPCContext& ctx, uint8_t* base, RowFinder find, uint32_t no_table, uint32_t missing) {
  const uint32_t object = W(ctx.r3), key = W(ctx.r4), out = W(ctx.r5);
  const uint32_t entries = Field(base, object, data_object::kEntries);
  if (entries == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, no_table, uint32_t(key)});
    ctx.r3 = 0;
    return;
  }
  const uint64_t found = rex::CallGuest(ctx, base, bm::kSndBReadRecordRef, {entries, find(ctx, base, entries, key), out});
  if (missing == 0) {
    ctx.r3 = found;
    return;
  }
  if (W(found) == 0) rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, missing, uint32_t(key)});
  ctx.r3 = W(found) != 0 ? 1 : 0;
}
void SndBDataObjectGetRecordByName(PPCContext& ctx, uint8_t* base) {
  RecordLookup(ctx, base, RowByName, bm::data_text::kMsgRecordByNameNoTable, 0);
}
void SndBDataObjectGetRecordById(PPCContext& ctx, uint8_t* base) {
  RecordLookup(ctx, base, RowById, bm::data_text::kMsgRecordByIdNoTable, 0);
}
void SndBDataObjectGetRecordByIndex(PPCContext& ctx, uint8_t* base) {
  RecordLookup(ctx, base, RowAt, bm::data_text::kMsgRecordByIndexNoTable, bm::data_text::kMsgRecordByIndexMissing);
}

void SndBDataObjectGetBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), out = W(ctx.r5);
  const uint32_t blocks = Field(base, object, data_object::kBlocks);
  if (blocks == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgBlockNoTable, name});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, bm::kSndBReadBlockRecord, {blocks, FindRow(ctx, base, blocks, name), out});
}

// ---- entry texts and quiet lookups ----

void SndBDataObjectEntryText(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  rex::GuestStackFrame frame(ctx, base, record_ref::kSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, record_ref::kSize);
  if (W(rex::CallGuest(ctx, base, bm::kSndBDataObjectGetRecordByName, {object, name, record})) == 0) {
    SetStatus(base, status, -1);
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = L(base, record + record_ref::kParamSet);
}

void SndBDataObjectFindEntryParamSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  rex::GuestStackFrame frame(ctx, base, record_ref::kSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, record_ref::kSize);
  if (W(rex::CallGuest(ctx, base, bm::kSndBDataObjectGetRecordByName, {object, name, record})) == 0) {
    return IndexFailed(ctx, base, status, -1);
  }
  ctx.r3 = rex::CallVirtual(ctx, base, object, data_object_op::kFindParamSet, {L(base, record + record_ref::kParamSet), status});
}

void SndBDataObjectGetElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3);
  const uint32_t i = ElementIndex(base, object, W(ctx.r4), true);
  ctx.r3 = i == kNotFound ? 0 : L(base, Field(base, object, data_object::kElements) + 4 * i);
}

void SndBDataObjectNamedValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4);
  if (name == 0) {
    ctx.r3 = 0xFFFF;
    return;
  }
  const uint32_t values = Field(base, object, data_object::kNamedValues);
  if (values == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgNamedValueNoTable, name});
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, named_value::kSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, named_value::kSize);
  ctx.r3 = W(rex::CallGuest(ctx, base, bm::kSndBFindNamedValue, {values, name, record})) == 1
               ? L(base, record + named_value::kValue)
               : 0;
}

// ---- parameter-set queries ----

// A parameter-set record on the guest stack.
struct ParamRecord {
  rex::GuestStackFrame frame;
  uint32_t at;
  ParamRecord(PPCContext& ctx, uint8_t* base) : frame(ctx, base, param_set::kSize + kLineSize), at(frame.Local()) {
    rex::FillGuest(base, at, 0, param_set::kSize + kLineSize);
  }
  uint32_t line() const { return at + param_set::kSize; }  // a 128-byte line buffer beside it
};

// Group walks nest at most kMaxDepth deep; deeper (a cycle included) is refused with one notice.
thread_local uint32_t g_depth = 0;
struct Depth {
  bool ok;
  explicit Depth(PPCContext& ctx, uint8_t* base, uint32_t status) : ok(g_depth < kMaxDepth) {
    if (ok) {
      ++g_depth;
      return;
    }
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgTooDeep});
    SetStatus(base, status, -1);
  }
  ~Depth() {
    if (ok) --g_depth;
  }
};

// A line of a text and where it starts (0: none yet).
struct LineCursor {
  uint32_t text = 0, index = 0, at = 0;
};
// The last search of a walk: the table, the key's bytes and the row found (length 0: none yet).
struct LastSearch {
  uint32_t table = 0, row = 0, length = 0;
  std::array<uint8_t, kLineSize> key{};
};

// Groups may share children: a bank can name one child many times over at every level, and a walk
// that went through each of them anew would make children^depth visits. A set walked at one depth
// of a walk gives the same answer at that depth again (the bank does not change during a walk), so
// each walk keeps what its sets gave, by set and depth, and answers a repeat from that: every set
// is walked at most once per depth.
//
// The sets a walk reads are kept the same way, by table and row: a set read again during the walk
// (by its parent's child queries and by its own visit, at any depth) is handed the record the first
// read gave. Every record a walk reads into starts zeroed, so the copy is what the read would write.
struct SetRead {
  uint32_t table = 0;   // the wrapper's handle at the read
  uint32_t answer = 0;  // the reader's answer (never 0: failed reads are not kept)
  std::vector<uint8_t> record;
};
template <typename Key>
struct Walk {
  uint32_t nesting = 0;
  uint32_t object = 0;
  Key done;
  std::unordered_map<uint64_t, SetRead> reads;  // by wrapper << 32 | row
  // The line a walk's set at each depth last took of its text, and where that line starts.
  std::array<LineCursor, kMaxDepth + 1> lines{};
  LastSearch search;
  void Clear() {
    done.clear();
    reads.clear();
    lines.fill({});
    search.length = 0;
  }
};
// Entered by every call of a walk; the outermost one starts the walk's record anew and drops it as
// it leaves, so no record outlives its walk. A nested call over another object (only a replaced
// table entry could make one) keeps no record.
template <typename Key>
class WalkScope {
 public:
  WalkScope(Walk<Key>& walk, uint32_t object) : walk_(walk) {
    if (walk_.nesting++ == 0) {
      walk_.Clear();
      walk_.object = object;
    }
    kept_ = walk_.object == object;
  }
  ~WalkScope() {
    if (--walk_.nesting == 0) walk_.Clear();
  }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
  Key* done() const { return kept_ ? &walk_.done : nullptr; }

 private:
  Walk<Key>& walk_;
  bool kept_ = false;
};
// Leaf counts by (row, depth); names walked by (name, depth).
thread_local Walk<std::unordered_map<uint64_t, uint32_t>> g_leaf_walk;
thread_local Walk<std::unordered_set<std::string>> g_names_walk;

// The reads kept by the walk under way over `object`, or null outside one.
std::unordered_map<uint64_t, SetRead>* WalkReads(uint32_t object) {
  if (g_leaf_walk.nesting != 0) return g_leaf_walk.object == object ? &g_leaf_walk.reads : nullptr;
  if (g_names_walk.nesting != 0) return g_names_walk.object == object ? &g_names_walk.reads : nullptr;
  return nullptr;
}

// The line cursors of the walk under way over `object`, or null outside one.
std::array<LineCursor, kMaxDepth + 1>* WalkLines(uint32_t object) {
  if (g_leaf_walk.nesting != 0) return g_leaf_walk.object == object ? &g_leaf_walk.lines : nullptr;
  if (g_names_walk.nesting != 0) return g_names_walk.object == object ? &g_names_walk.lines : nullptr;
  return nullptr;
}

// The last search of the walk under way over `object`, or null outside one.
LastSearch* WalkSearch(uint32_t object) {
  if (g_leaf_walk.nesting != 0) return g_leaf_walk.object == object ? &g_leaf_walk.search : nullptr;
  if (g_names_walk.nesting != 0) return g_names_walk.object == object ? &g_names_walk.search : nullptr;
  return nullptr;
}

// The parameter set named `name` (FindRow's row). A walk finds a child by the line that names it and
// then looks that child's own name up again: the same text, so the same row. Within a walk (the bank
// does not change during one) a search for the text the last one looked for gives that search's row.
uint32_t FindParamRow(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t params, uint32_t name) {
  LastSearch* last = name != 0 ? WalkSearch(object) : nullptr;
  if (last == nullptr) return FindRow(ctx, base, params, name);
  std::array<uint8_t, kLineSize> key;
  uint32_t n = 0;
  while (n < kLineSize && (key[n] = rex::Load8(base, name + n)) != 0) ++n;
  if (n == kLineSize) return FindRow(ctx, base, params, name);  // longer than a line: not kept
  const uint32_t table = L(base, params + table_wrapper::kHandle);
  if (last->length == n + 1 && last->table == table && std::equal(key.begin(), key.begin() + n + 1, last->key.begin())) {
    return last->row;
  }
  const uint32_t row = FindRow(ctx, base, params, name);
  *last = {table, row, n + 1, key};
  return row;
}

// The line getter's answer for line `index` of `text`, the line in `buffer`. A walk takes every line
// of a set's children in turn, and the getter finds a line from the text's start: n children cost
// n * n / 2 reads. So within a walk, while the getter stands at its address, the set at each depth
// goes on from where its last line started (a set's lines are taken at its own depth, the walks
// below it using the depths below), and n children cost one pass over their text.
uint32_t GetLine(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t text, uint32_t index, uint32_t buffer) {
  auto* lines = text != 0 ? WalkLines(object) : nullptr;
  if (lines == nullptr || !TextGetLineStands()) {
    return W(rex::CallGuest(ctx, base, bm::kSndBTextGetLine, {text, index, buffer}));
  }
  LineCursor& cursor = (*lines)[std::min(g_depth, kMaxDepth)];
  const bool onward = cursor.at != 0 && cursor.text == text && cursor.index <= index;
  uint32_t at = onward ? cursor.at : text;
  for (uint32_t feeds = onward ? cursor.index : 0; feeds < index; ++at) {
    const uint8_t c = rex::Load8(base, at);
    if (c == 0) {
      rex::Store8(base, buffer, 0);
      return 0;
    }
    if (c == 10) ++feeds;
  }
  cursor = {text, index, at};
  return TextLineAt(base, at, buffer);
}

// The parameter-set reader's answer for set `row` of `params`, read into `record`. With a walk's
// `reads` (for a zeroed record only), a set read before in the walk is copied from what that read gave.
uint32_t ReadParams(PPCContext& ctx, uint8_t* base, std::unordered_map<uint64_t, SetRead>* reads, uint32_t params,
                    uint32_t row, uint32_t record) {
  const uint64_t key = uint64_t(params) << 32 | row;
  const uint32_t table = L(base, params + table_wrapper::kHandle);
  if (reads) {
    if (auto it = reads->find(key); it != reads->end() && it->second.table == table) {
      rex::CopyToGuest(base, record, it->second.record.data(), param_set::kSize);
      return it->second.answer;
    }
  }
  const uint32_t answer = W(rex::CallGuest(ctx, base, bm::kSndBReadParamSet, {params, row, record}));
  if (reads && answer != 0) {
    SetRead& kept = (*reads)[key];
    kept.table = table;
    kept.answer = answer;
    kept.record.resize(param_set::kSize);
    rex::CopyFromGuest(base, record, kept.record.data(), param_set::kSize);
  }
  return answer;
}

// The fields of a set's head that the queries use (ParamSetHeadField's), those asked for in `want`.
enum HeadField : uint32_t { kHeadName = 1, kHeadKind = 2, kHeadMode = 4, kHeadChildren = 8, kHeadList = 16 };
struct SetHead {
  uint32_t name = 0, kind = 0, mode = 0, children = 0, list = 0;
};

// The set reader's answer for set `row` of `params` (0: refused), with the fields `want` names in
// `head`. While the reader stands at its address only those fields' cells are read; otherwise the
// whole set is read into the zeroed `record`, where a walk's repeat (with `kept`) is copied from the
// walk's first read.
uint32_t ReadHead(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t params, uint32_t row, uint32_t record,
                  bool kept, uint32_t want, SetHead& head) {
  struct Pick {
    HeadField bit;
    uint32_t field;
    uint32_t SetHead::*to;
  };
  static constexpr Pick kPicks[] = {{kHeadName, param_set::kName, &SetHead::name},
                                    {kHeadKind, param_set::kKind, &SetHead::kind},
                                    {kHeadMode, param_set::kGroupMode, &SetHead::mode},
                                    {kHeadChildren, param_set::kChildText, &SetHead::children},
                                    {kHeadList, param_set::kNameList, &SetHead::list}};
  if (ParamSetReaderStands()) {
    if (row >= Rows(base, params)) return 0;
    const uint32_t table = L(base, params + table_wrapper::kHandle);
    for (const Pick& p : kPicks) {
      if (want & p.bit) head.*p.to = ParamSetHeadField(ctx, base, table, row, p.field);
    }
    return 1;
  }
  const uint32_t answer = ReadParams(ctx, base, kept ? WalkReads(object) : nullptr, params, row, record);
  if (answer != 0) {
    for (const Pick& p : kPicks) head.*p.to = L(base, record + p.field);
  }
  return answer;
}

// Reads set `row` (its head fields `want` into `head`; the whole set into `record` when `want` is 0);
// on failure the status is -1 (with a notice when there is no table).
bool ReadSet(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t record, uint32_t status,
             uint32_t want = 0, SetHead* head = nullptr) {
  const uint32_t params = Field(base, object, data_object::kParams);
  if (params == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgParamNoTable, row});
    SetStatus(base, status, -1);
    return false;
  }
  SetHead ignored;
  const uint32_t answer = want != 0 ? ReadHead(ctx, base, object, params, row, record, true, want, head ? *head : ignored)
                                    : ReadParams(ctx, base, WalkReads(object), params, row, record);
  if (answer == 0) {
    SetStatus(base, status, -1);
    return false;
  }
  return true;
}

uint32_t LineFeeds(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  if (text == 0) return 0;
  for (uint8_t c; (c = rex::Load8(base, text)) != 0; ++text) n += c == 10;
  return n & 0xFFFF;
}

uint32_t ParamIsGroup(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t status) {
  SetStatus(base, status, 0);
  ParamRecord r(ctx, base);
  SetHead head;
  if (!ReadSet(ctx, base, object, row, r.at, status, kHeadKind, &head)) return 0;
  const uint32_t kind = head.kind;
  if (kind <= 1) return kind;
  SetStatus(base, status, -1);
  return 0;
}
void SndBDataObjectParamIsGroup(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ParamIsGroup(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5));
}

uint32_t ParamGroupMode(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t status) {
  SetStatus(base, status, 0);
  ParamRecord r(ctx, base);
  SetHead head;
  if (!ReadSet(ctx, base, object, row, r.at, status, kHeadKind | kHeadMode, &head)) return 0;
  const uint32_t kind = head.kind, mode = head.mode;
  if (kind == 0) return 0;
  if (kind == 1 && mode <= 6) return mode + 1;
  SetStatus(base, status, -1);
  return 0;
}
void SndBDataObjectParamGroupMode(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ParamGroupMode(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5));
}

void SndBDataObjectParamChildCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), row = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  ParamRecord r(ctx, base);
  SetHead head;
  ctx.r3 = ReadSet(ctx, base, object, row, r.at, status, kHeadChildren, &head) ? LineFeeds(base, head.children) : 0;
}

// A level of set `row`: from its cell alone while the set reader stands at its address, else from
// the whole set.
void Level(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t object = W(ctx.r3), row = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  if (const uint32_t params = Field(base, object, data_object::kParams); params != 0 && ParamSetReaderStands()) {
    if (row >= Rows(base, params)) {
      SetStatus(base, status, -1);
      ctx.f1 = 0.0;
      return;
    }
    ctx.f1 = double(ParamSetLevel(ctx, base, L(base, params + table_wrapper::kHandle), row, field));
    return;
  }
  ParamRecord r(ctx, base);
  ctx.f1 = ReadSet(ctx, base, object, row, r.at, status) ? double(rex::LoadF32(base, r.at + field)) : 0.0;
}
void SndBDataObjectParamLevel5(PPCContext& ctx, uint8_t* base) { Level(ctx, base, param_set::kLevel5); }
void SndBDataObjectParamLevel6(PPCContext& ctx, uint8_t* base) { Level(ctx, base, param_set::kLevel6); }

void SndBDataObjectParamBlockInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5), status = W(ctx.r6);
  SetStatus(base, status, 0);
  for (uint32_t i = 0; i < 3; ++i) S(base, out + 4 * i, 0);
  ParamRecord r(ctx, base);
  SetHead head;
  if (!ReadSet(ctx, base, object, row, r.at, status, kHeadKind | kHeadChildren, &head)) return;
  if (head.kind != 0) {
    SetStatus(base, status, -1);
    return;
  }
  const uint32_t name = head.children;
  rex::GuestStackFrame frame(ctx, base, block_record::kSize);
  const uint32_t block = frame.Local();
  rex::FillGuest(base, block, 0, block_record::kSize);
  if (W(rex::CallGuest(ctx, base, bm::kSndBDataObjectGetBlock, {object, name, block})) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgBlockMissing, name});
    SetStatus(base, status, -1);
    return;
  }
  S(base, out, rex::Load8(base, block + block_record::kCode2));
  S(base, out + 4, L(base, block + block_record::kValue1));
  S(base, out + 8, L(base, block + block_record::kValue2));
}

uint32_t LeafCountOfSet(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t status);

// A count that succeeded leaves the status at 0, as the repeat does; one that failed ends the walk
// unless there is no status word, and then the repeat's notices are all that is left out.
uint32_t LeafCount(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t status) {
  SetStatus(base, status, 0);
  const WalkScope walk(g_leaf_walk, object);
  auto* done = walk.done();
  const uint64_t key = uint64_t(row) << 8 | g_depth;
  if (done) {
    if (auto it = done->find(key); it != done->end()) return it->second;
  }
  const uint32_t count = LeafCountOfSet(ctx, base, object, row, status);
  if (done) done->emplace(key, count);
  return count;
}

uint32_t LeafCountOfSet(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t status) {
  const Depth depth(ctx, base, status);
  if (!depth.ok) return 0;
  uint32_t kind = 0, mode = 0;
  {
    ParamRecord r(ctx, base);
    SetHead head;
    if (!ReadSet(ctx, base, object, row, r.at, status, kHeadKind | kHeadMode, &head)) return 0;
    kind = head.kind;
    mode = head.mode;
  }
  if (kind == 0) return 1;
  if (kind > 1) {
    SetStatus(base, status, -1);
    return 0;
  }
  const uint32_t n = W(rex::CallVirtual(ctx, base, object, data_object_op::kParamChildCount, {row, status}));
  if (StatusOf(base, status) != 0) return 0;
  uint32_t sum = 0, max = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t name = W(rex::CallVirtual(ctx, base, object, data_object_op::kParamChildName, {row, i, status}));
    if (StatusOf(base, status) != 0) return 0;
    const uint32_t child = W(rex::CallVirtual(ctx, base, object, data_object_op::kFindParamSet, {name, status}));
    if (StatusOf(base, status) != 0) return 0;
    const uint32_t c = W(rex::CallVirtual(ctx, base, object, data_object_op::kParamLeafCount, {child, status}));
    if (StatusOf(base, status) != 0) return 0;
    sum += c;
    if (c > max) max = c;
  }
  if (mode == 0) return sum;
  if (mode == 1 || mode == 2) return max;
  SetStatus(base, status, -1);
  return 0;
}
void SndBDataObjectParamLeafCount(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = LeafCount(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5));
}

void SndBDataObjectParamLeafCountByName(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  const uint32_t row = W(rex::CallVirtual(ctx, base, object, data_object_op::kFindEntryParamSet, {name, status}));
  if (StatusOf(base, status) != 0) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallVirtual(ctx, base, object, data_object_op::kParamLeafCount, {row, status});
}

// (object, name, record) -> 1 with the set `name` read into `record`, else 0 (with a notice when
// there is no table).
void SndBUtfLookupField(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), name = W(ctx.r4), record = W(ctx.r5);
  const uint32_t params = Field(base, object, data_object::kParams);
  if (params == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgLookupNoTable, name});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = ReadParams(ctx, base, nullptr, params, FindRow(ctx, base, params, name), record) == 1;
}

// The walks look sets up by name for a few head fields: directly while the look-up stands at its
// address, reading those fields alone (or, when the set reader does not stand, the whole set into
// the zeroed `record`, a walk's repeat copied from its first read); else through the look-up.
constexpr rex::OwnFunction kOwnLookup[] = {{bm::kSndBUtfLookupField, &SndBUtfLookupField}};
bool LookupSet(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name, uint32_t record, uint32_t want,
               SetHead& head) {
  if (!rex::OwnFunctionsStand<kOwnLookup>()) {
    if (W(rex::CallGuest(ctx, base, bm::kSndBUtfLookupField, {object, name, record})) == 0) return false;
    head = {L(base, record + param_set::kName), L(base, record + param_set::kKind), L(base, record + param_set::kGroupMode),
            L(base, record + param_set::kChildText), L(base, record + param_set::kNameList)};
    return true;
  }
  const uint32_t params = Field(base, object, data_object::kParams);
  if (params == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgLookupNoTable, name});
    return false;
  }
  return ReadHead(ctx, base, object, params, FindParamRow(ctx, base, object, params, name), record, true, want, head) == 1;
}

uint32_t ChildName(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t row, uint32_t index, uint32_t status) {
  SetStatus(base, status, 0);
  ParamRecord r(ctx, base);
  SetHead head;
  if (!ReadSet(ctx, base, object, row, r.at, status, kHeadChildren, &head)) return 0;
  if (GetLine(ctx, base, object, head.children, index, r.line()) == 0) {
    SetStatus(base, status, -1);
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, bm::data_text::kMsgChildLineMissing, row, index});
    return 0;
  }
  ParamRecord child(ctx, base);
  rex::CallGuest(ctx, base, bm::kSndBParamSetInit, {child.at});
  SetHead found;
  if (!LookupSet(ctx, base, object, r.line(), child.at, kHeadName, found)) {
    SetStatus(base, status, -1);
    return 0;
  }
  return found.name;
}
void SndBDataObjectParamChildName(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ChildName(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5), W(ctx.r6));
}

// Copies the key of the line that starts at `at` (the bytes before its first ':', at most 127) into
// `to`, and answers where the next line starts (the terminator's address after the last line).
uint32_t CopyKey(uint8_t* base, uint32_t at, uint32_t to) {
  uint32_t n = 0;
  for (uint8_t c; (c = rex::Load8(base, at + n)) != 0 && c != 10 && c != ':';) ++n;
  CopyText(base, to, at, n, kLineSize);
  uint32_t next = at + n;
  for (uint8_t c; (c = rex::Load8(base, next)) != 0; ++next) {
    if (c == 10) return next + 1;
  }
  return next;
}

// CollectNames(object, name, array of 128-byte entries, capacity in entries, count, status) -> count.
// The status is cleared by the outermost call only, so a failure anywhere below stays visible.
// A set walked again at the same depth offers the same names again: each of them is in the array
// by then, or the array was full and still is, and the status already holds the failures; so the
// repeat returns the count as it is, leaving out only the notices it would have given again.
uint32_t CollectNames(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name, uint32_t array,
                      uint32_t capacity, uint32_t count, uint32_t status) {
  const uint32_t level = g_depth;
  if (level == 0) SetStatus(base, status, 0);
  const WalkScope walk(g_names_walk, object);
  const Depth depth(ctx, base, status);
  if (!depth.ok) return count;
  // The key is the name's text (nested calls hand lines of at most 127 bytes) and the depth.
  std::string key;
  auto* done = walk.done();
  if (done && name != 0) {
    key = rex::LoadString(base, name, kLineSize);
    if (key.size() < kLineSize) {
      key.push_back('\0');
      key.push_back(char(level));
      if (done->count(key) != 0) return count;
    } else {
      done = nullptr;
    }
  } else {
    done = nullptr;
  }
  ParamRecord r(ctx, base);
  SetHead head;
  if (!LookupSet(ctx, base, object, name, r.at, kHeadList | kHeadChildren | kHeadKind, head)) {
    SetStatus(base, status, -1);
    return count;
  }
  const uint32_t list = head.list, children = head.children, kind = head.kind;
  const uint32_t lines = list != 0 ? W(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBStrCountLines, {list})) : 0;
  for (uint32_t i = 0, at = list; i < lines; ++i) {
    at = CopyKey(base, at, r.line());
    bool known = false;
    for (uint32_t j = 0; j < count && !known; ++j) known = SameText(base, array + kLineSize * j, r.line());
    if (known) continue;
    if (count >= capacity) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::data_text::kMsgNamesFull});
      SetStatus(base, status, -1);
      continue;
    }
    CopyText(base, array + kLineSize * count, r.line(), uint32_t(rex::LoadString(base, r.line(), kLineSize).size()), kLineSize);
    ++count;
  }
  if (kind == 1) {
    for (uint32_t j = 0, n = LineFeeds(base, children); j < n; ++j) {
      if (GetLine(ctx, base, object, children, j, r.line()) == 0) continue;
      count = W(rex::CallVirtual(ctx, base, object, data_object_op::kParamCollectNames, {r.line(), array, capacity, count, status}));
    }
  }
  if (done) done->insert(std::move(key));
  return count;
}
void SndBDataObjectParamCollectNames(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CollectNames(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5), W(ctx.r6), W(ctx.r7), W(ctx.r8));
}

// ---- entry-record and element accessors ----

enum class Pick { kName, kId, kText2, kFlag };
void RecordGetter(PPCContext& ctx, uint8_t* base, uint32_t getter, Pick pick) {
  const uint32_t object = W(ctx.r3), key = W(ctx.r4), status = W(ctx.r5);
  SetStatus(base, status, 0);
  rex::GuestStackFrame frame(ctx, base, record_ref::kSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, record_ref::kSize);
  if (W(rex::CallGuest(ctx, base, getter, {object, key, record})) == 0) {
    SetStatus(base, status, -1);
    ctx.r3 = 0;
    return;
  }
  switch (pick) {
    case Pick::kName: ctx.r3 = L(base, record + record_ref::kName); break;
    case Pick::kId: ctx.r3 = L(base, record + record_ref::kId); break;
    case Pick::kText2: ctx.r3 = L(base, record + record_ref::kText2); break;
    case Pick::kFlag: ctx.r3 = rex::Load8(base, record + record_ref::kFlags) & 1; break;
  }
}
void SndBDataObjectRecordNameAt(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordByIndex, Pick::kName);
}
void SndBDataObjectRecordIdAt(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordByIndex, Pick::kId);
}
void SndBDataObjectRecordIdByName(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordByName, Pick::kId);
}
void SndBDataObjectRecordNameById(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordById, Pick::kName);
}
void SndBDataObjectRecordText2ByName(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordByName, Pick::kText2);
}
void SndBDataObjectRecordText2ById(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordById, Pick::kText2);
}
void SndBDataObjectRecordFlagByName(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordByName, Pick::kFlag);
}
void SndBDataObjectRecordFlagById(PPCContext& ctx, uint8_t* base) {
  RecordGetter(ctx, base, bm::kSndBDataObjectGetRecordById, Pick::kFlag);
}

// (object, row, array, capacity, status) -> the distinct names of the entry's set and its descendants.
void SndBDataObjectRecordCollectNamesAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = W(ctx.r3), row = W(ctx.r4), array = W(ctx.r5), capacity = W(ctx.r6), status = W(ctx.r7);
  SetStatus(base, status, 0);
  rex::GuestStackFrame frame(ctx, base, record_ref::kSize);
  const uint32_t record = frame.Local();
  rex::FillGuest(base, record, 0, record_ref::kSize);
  if (W(rex::CallGuest(ctx, base, bm::kSndBDataObjectGetRecordByIndex, {object, row, record})) == 0) {
    SetStatus(base, status, -1);
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallVirtual(ctx, base, object, data_object_op::kParamCollectNames,
                            {L(base, record + record_ref::kParamSet), array, capacity, 0, status});
}

// The element at `index`, or 0 with status -1 (a notice unless the slot is merely empty).
uint32_t ElementAt(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t index, uint32_t status) {
  SetStatus(base, status, 0);
  const uint32_t array = Field(base, object, data_object::kElements);
  if (array == 0 || index >= Field(base, object, data_object::kElementCount)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::data_text::kMsgElementIndex, index});
    SetStatus(base, status, -1);
    return 0;
  }
  const uint32_t e = L(base, array + 4 * index);
  if (e == 0) SetStatus(base, status, -1);
  return e;
}
void SndBDataObjectElementLabelAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = ElementAt(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5));
  ctx.r3 = e != 0 ? L(base, e + element::kLabel) : 0;
}
void SndBDataObjectElementNameAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = ElementAt(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r5));
  ctx.r3 = e != 0 ? L(base, e + element::kName) : 0;
}
void SndBDataObjectElementRangeAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t end = W(ctx.r5), start = W(ctx.r6);
  const uint32_t e = ElementAt(ctx, base, W(ctx.r3), W(ctx.r4), W(ctx.r7));
  if (e != 0) rex::CallGuest(ctx, base, bm::kSndBElementRange, {e, end, start});
}

}  // namespace

REX_GUEST_FUNCTION(bm::kSndBDataObjectFindEntry, SndBDataObjectFindEntry)
REX_GUEST_FUNCTION(bm::kSndBDataObjectFindEntryById, SndBDataObjectFindEntryById)
REX_GUEST_FUNCTION(bm::kSndBDataObjectFindElement, SndBDataObjectFindElement)
REX_GUEST_FUNCTION(bm::kSndBDataObjectFindParamSet, SndBDataObjectFindParamSet)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetRecordByName, SndBDataObjectGetRecordByName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetRecordById, SndBDataObjectGetRecordById)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetRecordByIndex, SndBDataObjectGetRecordByIndex)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetBlock, SndBDataObjectGetBlock)
REX_GUEST_FUNCTION(bm::kSndBDataObjectEntryText, SndBDataObjectEntryText)
REX_GUEST_FUNCTION(bm::kSndBDataObjectFindEntryParamSet, SndBDataObjectFindEntryParamSet)
REX_GUEST_FUNCTION(bm::kSndBDataObjectGetElement, SndBDataObjectGetElement)
REX_GUEST_FUNCTION(bm::kSndBDataObjectNamedValue, SndBDataObjectNamedValue)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamIsGroup, SndBDataObjectParamIsGroup)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamGroupMode, SndBDataObjectParamGroupMode)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamChildCount, SndBDataObjectParamChildCount)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamLevel5, SndBDataObjectParamLevel5)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamLevel6, SndBDataObjectParamLevel6)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamBlockInfo, SndBDataObjectParamBlockInfo)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamLeafCount, SndBDataObjectParamLeafCount)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamLeafCountByName, SndBDataObjectParamLeafCountByName)
REX_GUEST_FUNCTION(bm::kSndBUtfLookupField, SndBUtfLookupField)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamChildName, SndBDataObjectParamChildName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectParamCollectNames, SndBDataObjectParamCollectNames)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordNameAt, SndBDataObjectRecordNameAt)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordIdAt, SndBDataObjectRecordIdAt)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordIdByName, SndBDataObjectRecordIdByName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordNameById, SndBDataObjectRecordNameById)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordText2ByName, SndBDataObjectRecordText2ByName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordText2ById, SndBDataObjectRecordText2ById)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordFlagByName, SndBDataObjectRecordFlagByName)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordFlagById, SndBDataObjectRecordFlagById)
REX_GUEST_FUNCTION(bm::kSndBDataObjectRecordCollectNamesAt, SndBDataObjectRecordCollectNamesAt)
REX_GUEST_FUNCTION(bm::kSndBDataObjectElementLabelAt, SndBDataObjectElementLabelAt)
REX_GUEST_FUNCTION(bm::kSndBDataObjectElementNameAt, SndBDataObjectElementNameAt)
REX_GUEST_FUNCTION(bm::kSndBDataObjectElementRangeAt, SndBDataObjectElementRangeAt)

}  // namespace game::audio_b_modules::data
