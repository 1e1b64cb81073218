// Both key/value tables read a text the input chooses, from a string stream, as the self-checks read
// their samples; the guest allocator's blocks end at no-access pages. Afterwards the entries are in
// strictly ascending key order, the buffer-backed entries point into the table's own text, writing
// them back works, and destroying the tables gives every block back.

#include <string>

#include "game/support/addresses.h"
#include "game/support/tables_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
// Copies an entry's key to the host so that both table layouts compare the same way. A range entry
// has no string record: its key is the characters from the begin pointer up to the end pointer,
// and the length is their difference.
std::string Key(PPCContext& ctx, uint8_t* base, uint32_t entry, bool range) {
  if (!range) return guest::GuestString(ctx, base, entry + game::support::tables::kPairKey).Get();
  const uint32_t b = rex::Load32(base, entry + game::support::tables::kKeyBegin), e = rex::Load32(base, entry + game::support::tables::kKeyEnd);
  return std::string(reinterpret_cast<const char*>(rex::HostPtr(base, b)), e - b);
}

// `block` is the address of the sorting core, which is the string pair table itself but lies at
// kRangeEntries inside the range table. It must be called once pending entries have been merged,
// since it demands an empty pending vector and an unsorted count of 0.
void CheckAscending(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t entry_size, bool range) {
  guest::GuestVector sorted(ctx, base, block + game::support::tables::kSorted, entry_size);
  FUZZ_CHECK(rex::Load32(base, block + game::support::tables::kUnsortedCount) == 0);
  FUZZ_CHECK(guest::GuestVector(ctx, base, block + game::support::tables::kPending, entry_size).size() == 0);
  for (uint32_t i = 1; i < sorted.size(); ++i) {
    // Strictly less, so two entries with the same key fail as well as two in the wrong order.
    FUZZ_CHECK(Key(ctx, base, sorted.At(i - 1), range) < Key(ctx, base, sorted.At(i), range));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  // The harness outlives a single input, so the guest's new and delete are redirected only on the
  // first one.
  static bool allocator = false;
  if (!allocator) {
    h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 24);
    allocator = true;
  }
  FuzzedDataProvider input(data, size);
  // FuzzedDataProvider takes this byte from the end of the input, and the text is whatever stands
  // before it. Only the lowest bit is kept, so flags is 0 or 1; an empty input gives 0 and an
  // empty text.
  const uint32_t flags = input.ConsumeIntegral<uint8_t>() & 1;
  const std::string text = input.ConsumeRemainingBytesAsString();
  PPCContext ctx = h.Context();
  const uint32_t chars = h.guarded().Place(text);
  // Every stream starts from the same placed characters, the output ones too.
  auto stream = [&](uint32_t mode) {
    const uint32_t s = h.guarded().Allocate(guest::stream_layout::kSize);
    h.Call(ctx, guest::kStringStreamConstruct, {s, mode, chars, text.size()});
    return s;
  };

  const uint32_t table = h.guarded().Allocate(game::support::tables::kStringPairTableSize);
  const uint32_t in = stream(guest::kModeIn), out = stream(guest::kModeOut);
  h.Call(ctx, game::sup::kStringPairTableRead, {table, in, flags});
  // The read has to continue until the stream gives no more, even for an empty text; a clear
  // kFailBit would mean that it stopped early.
  FUZZ_CHECK((rex::Load32(base, in + guest::stream_layout::kState) & guest::kFailBit) != 0);
  CheckAscending(ctx, base, table, game::support::tables::kStringPairSize, false);
  h.Call(ctx, game::sup::kStringPairTableWrite, {table, out});
  h.Call(ctx, game::sup::kStringPairTablesDestruct, {table});

  const uint32_t ranges = h.guarded().Allocate(game::support::tables::kRangePairTableSize);
  // Load assigns to this string and releases its storage before moving the stream's copy in, so
  // the record must be a valid string first.
  guest::GuestString(ctx, base, ranges + game::support::tables::kRangeText).Construct();
  // New streams are needed because the first input stream is already read out and in a failed
  // state.
  const uint32_t in2 = stream(guest::kModeIn), out2 = stream(guest::kModeOut);
  h.Call(ctx, game::sup::kRangePairTableLoad, {ranges, in2});
  const guest::GuestString owned(ctx, base, ranges + game::support::tables::kRangeText);
  // Only the size is compared: parsing unescapes keys and values in place, so the bytes may differ
  // from the input.
  FUZZ_CHECK(owned.size() == text.size());
  // Load only appends entries and counts them as unsorted; the order checked next does not exist
  // until Commit has run.
  h.Call(ctx, game::sup::kRangePairTableCommit, {ranges});
  CheckAscending(ctx, base, ranges + game::support::tables::kRangeEntries, game::support::tables::kRangePairSize, true);
  guest::GuestVector entries(ctx, base, ranges + game::support::tables::kRangeEntries + game::support::tables::kSorted, game::support::tables::kRangePairSize);
  const uint32_t first = owned.data(), last = first + owned.size();
  for (uint32_t i = 0; i < entries.size(); ++i) {
    for (uint32_t f : {game::support::tables::kKeyBegin, game::support::tables::kKeyEnd}) {
      const uint32_t p = rex::Load32(base, entries.At(i) + f);
      // `last` is one past the final character and is allowed, because a key that runs to the end
      // of the text has its end pointer there.
      FUZZ_CHECK(p >= first && p <= last);
    }
  }
  h.Call(ctx, game::sup::kRangePairTableWrite, {ranges, out2});
  h.Call(ctx, game::sup::kRangePairTableDestruct, {ranges});
  for (uint32_t s : {in, out, in2, out2}) h.Call(ctx, guest::kStringStreamDestruct, {s});
  h.EndInput();
  return 0;
}
