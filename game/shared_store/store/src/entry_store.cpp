// The entry store: three texture sets, each a sorted vector that maps a texture word to the texture
// record made for it. New entries are appended and sorted in only before the next search.
#include "game/graphics/addresses.h"
#include "guest/containers.h"
#include "record_orders_internal.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace entry_set;

// The dirty word relative to the entry vector that the list operations are handed.
constexpr uint32_t kDirtyFromEntries = kDirty - kEntries;

// First and Last re-read the vector's begin and end words on each call. Appending, merging and
// clearing change those words, so an address taken earlier is not carried across such a step.
uint32_t First(const uint8_t* base, uint32_t entries) { return rex::Load32(base, entries); }
uint32_t Last(const uint8_t* base, uint32_t entries) { return rex::Load32(base, entries + 4); }

// Does nothing while the dirty word is 0, so repeated searches cost one load. Otherwise it sorts,
// merges entries with equal keys and moves the end back over what the merge dropped.
void CommitPending(uint8_t* base, uint32_t entries) {
  if (rex::Load32(base, entries + kDirtyFromEntries) == 0) return;
  const uint32_t first = First(base, entries);
  StoreEntriesSortStable(base, first, Last(base, entries));
  // The vector keeps its storage; only its end moves.
  rex::Store32(base, entries + 4, StoreEntriesUnique(base, first, Last(base, entries)));
  // Cleared last, once the vector is in the sorted state that the binary search in Find depends
  // on.
  rex::Store32(base, entries + kDirtyFromEntries, 0);
}

// `key` is the guest address of a texture word, not its value: StoreEntryKey reads it just as it
// reads an entry. The lower bound may stop at a larger key, so equality is checked before it
// counts as a hit. A miss, or an empty vector, gives the end as it stands after the commit.
uint32_t Find(uint8_t* base, uint32_t entries, uint32_t key) {
  CommitPending(base, entries);
  const uint32_t first = First(base, entries), last = Last(base, entries);
  const uint32_t found = StoreEntriesLowerBound(base, first, last, key);
  return found != last && StoreEntryKey(base, found) == StoreEntryKey(base, key) ? found : last;
}

// A selector outside the range falls back to set 0; a negative one arrives as a huge unsigned
// number and does the same.
uint32_t SetAddress(uint32_t buffer, uint32_t selector) {
  return buffer + buffer::kEntrySets + kSize * (selector < kSetCount ? selector : 0);
}

// Returns the guest address of a word holding the record, or 0 on failure. A hit points into the
// vector, while a new entry is reported through the shared kLookupResultWord, which the next miss
// overwrites, so callers should read it at once. `row` and `transparent` matter only on a miss.
uint32_t Lookup(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t word, uint32_t row, uint32_t transparent) {
  if (SharedBuffer(base) == 0) return 0;
  const uint32_t entries = set + kEntries;
  const uint32_t found = Find(base, entries, word);
  if (found != Last(base, entries)) return found + store_entry::kValue;
  const uint32_t count = rex::Load32(base, set + kCount);
  if (count >= kCapacity) return 0;
  // Zeroed first so that a record left by an earlier lookup cannot be taken for this one's result.
  rex::Store32(base, addr::kLookupResultWord, 0);
  // The count numbers the keys: the first entry of a set uses kKeyFirst, the fifth kKeyFirst + 4.
  const uint32_t key = kKeyPrefix | rex::Load32(base, set + kKeyBase) | (count + kKeyFirst);
  const int32_t rc = int32_t(
      rex::CallGuest(ctx, base, addr::kEmuTextureBuild, {addr::kLookupResultWord, word, key, row, transparent}));
  // A failed decode adds nothing: the next new word gets the same key.
  if (rc < 0) return 0;
  // The entry is assembled in guest byte order: the 8 bytes of the word are copied raw and the
  // record address is stored big-endian behind them.
  uint8_t entry[store_entry::kSize];
  rex::CopyFromGuest(base, word, entry, 8);
  rex::StoreBE32(entry + store_entry::kValue, rex::Load32(base, addr::kLookupResultWord));
  guest::GuestVector(ctx, base, entries, store_entry::kSize).PushBack(entry);
  // The append went to the end, out of order; a nonzero dirty word makes the next Find sort before
  // it searches.
  rex::Store32(base, set + kDirty, rex::Load32(base, set + kDirty) + 1);
  rex::Store32(base, set + kCount, count + 1);
  return addr::kLookupResultWord;
}

// Enters one fixed texture word: its table row is h1's low byte, its transparency bit 13 of h0.
void EnterFixedWord(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t word) {
  // For h0 = 0x2000 and h1 = 0x0412 this passes transparency 1 and row 0x12. The result is
  // dropped, so a word that fails does not stop the rest.
  Lookup(ctx, base, set, word, rex::Load16(base, word + 2) & 0xFF, (rex::Load16(base, word) >> 13) & 1);
}

void EntryStoreLookup(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Lookup(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5) & 0xFF, uint32_t(ctx.r6));
}

void EntryListCommitPending(PPCContext& ctx, uint8_t* base) { CommitPending(base, uint32_t(ctx.r3)); }

// r3 is the address where the found position is written, r4 the entry vector itself rather than
// its set, r5 the address of the word sought.
void EntryListFind(PPCContext& ctx, uint8_t* base) {
  const uint32_t result = uint32_t(ctx.r3);
  rex::Store32(base, result, Find(base, uint32_t(ctx.r4), uint32_t(ctx.r5)));
  ctx.r3 = result;
}

// Releases the record of each entry left after the commit, then empties the vector. With the count
// back at 0, key numbering starts again at kKeyFirst.
void EntrySetClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), entries = set + kEntries;
  CommitPending(base, entries);
  for (uint32_t e = First(base, entries); e != Last(base, entries); e += store_entry::kSize) {
    rex::CallGuest(ctx, base, graphics::addr::kTexCacheRelease, {rex::Load32(base, e + store_entry::kValue)});
    rex::Store32(base, e + store_entry::kValue, 0);
  }
  guest::GuestVector(ctx, base, entries, store_entry::kSize).Clear();
  rex::Store32(base, set + kDirty, 0);
  rex::Store32(base, set + kCount, 0);
}

// The cursor is one word shared by all sets, so the first step of a set must pass a nonzero low
// byte in r5 to restart it. With 12 words and a budget of 5 the cursor goes 5, 10, 12 and the
// calls return 0, 0, 1.
void EntrySetPrepareStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t selector = uint32_t(ctx.r3) < kSetCount ? uint32_t(ctx.r3) : 0;
  const uint32_t budget = uint32_t(ctx.r4);
  const uint32_t buffer = SharedBuffer(base);
  if ((ctx.r5 & 0xFF) != 0) rex::Store32(base, addr::kPrepareCursor, 0);
  const uint32_t table = addr::kFixedTextureWords[selector], n = addr::kFixedTextureWordCounts[selector];
  if (buffer == 0) {
    // Without the buffer there is nothing to enter; the caller is not held up.
    ctx.r3 = 1;
    return;
  }
  const uint32_t set = SetAddress(buffer, selector);
  rex::Store32(base, buffer + buffer::kCurrentSet, set);
  for (uint32_t step = 0; step < budget; ++step) {
    const uint32_t cursor = rex::Load32(base, addr::kPrepareCursor);
    if (cursor >= n) break;
    EnterFixedWord(ctx, base, set, table + 8 * cursor);
    // Advances whether or not the word could be entered, so a failing word is not retried forever.
    rex::Store32(base, addr::kPrepareCursor, cursor + 1);
  }
  const bool done = rex::Load32(base, addr::kPrepareCursor) >= n;
  if (done) CommitPending(base, set + kEntries);
  ctx.r3 = done ? 1 : 0;
}

// Enters the whole table in one call and leaves kPrepareCursor alone.
void LoadFixedEntrySet(PPCContext& ctx, uint8_t* base) {
  const uint32_t selector = uint32_t(ctx.r3) < kSetCount ? uint32_t(ctx.r3) : 0;
  const uint32_t buffer = SharedBuffer(base);
  if (buffer == 0) return;
  const uint32_t set = SetAddress(buffer, selector);
  rex::Store32(base, buffer + buffer::kCurrentSet, set);
  const uint32_t table = addr::kFixedTextureWords[selector];
  for (uint32_t i = 0; i < addr::kFixedTextureWordCounts[selector]; ++i) EnterFixedWord(ctx, base, set, table + 8 * i);
  CommitPending(base, set + kEntries);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEntryStoreLookup, EntryStoreLookup)
REX_GUEST_FUNCTION(addr::kEntryListCommitPending, EntryListCommitPending)
REX_GUEST_FUNCTION(addr::kEntryListFind, EntryListFind)
REX_GUEST_FUNCTION(addr::kEntrySetClear, EntrySetClear)
REX_GUEST_FUNCTION(addr::kEntrySetPrepareStep, EntrySetPrepareStep)
REX_GUEST_FUNCTION(addr::kLoadFixedEntrySet, LoadFixedEntrySet)

}  // namespace game::shared_store
