// Table-of-contents lookups over any bytes: the input chooses the table of contents' words (state,
// header fields, row counts, alignment) and the names, rows and ids asked for, and its rest is the
// table image, opened in memory that ends at a no-access page and used as the file table and as both
// id tables. Every lookup answers 0 or 1 and reads only inside the image and the names.

#include <algorithm>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/fuzzing/harness.h"

namespace {
// One MiB: 1 << 20 is 1048576 bytes. The memory is allocated again for each input and only has to
// hold the heap that the table is opened on.
constexpr uint32_t kHeapSize = 1u << 20;
}  // namespace

// All choices come from one provider, so the order of the Consume calls decides which input bytes
// reach which field. Moving or adding a call changes what saved inputs do.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  FuzzedDataProvider input(data, size);
  auto& guarded = harness.guarded();
  const uint32_t t = guarded.Allocate(game::audio_b_files::toc::kSize);
  rex::FillGuest(base, t, 0, game::audio_b_files::toc::kSize);
  // A random 32-bit word would equal kReady about once in four billion tries, so a coin flip
  // supplies it directly. The other half of the inputs gets an arbitrary state.
  rex::Store32(base, t + game::audio_b_files::toc::kState, input.ConsumeBool() ? game::audio_b_files::toc::kReady : input.ConsumeIntegral<uint32_t>());
  const uint32_t h = t + game::audio_b_files::toc::kHeader;
  rex::Store32(base, h + game::audio_b_files::toc::kHDataBase, input.ConsumeIntegral<uint32_t>());
  // Both table positions are 0 or 1, so that zero and non-zero each come up often instead of zero
  // being a rare draw.
  rex::Store64(base, h + game::audio_b_files::toc::kHFileTablePos, input.ConsumeIntegralInRange<uint64_t>(0, 1));
  rex::Store64(base, h + game::audio_b_files::toc::kHIdTablePos, input.ConsumeIntegralInRange<uint64_t>(0, 1));
  rex::Store16(base, h + game::audio_b_files::toc::kHRevision, input.ConsumeIntegral<uint16_t>());
  rex::Store16(base, h + game::audio_b_files::toc::kHSorted, input.ConsumeIntegral<uint16_t>());
  rex::Store16(base, h + game::audio_b_files::toc::kHIdMode, input.ConsumeIntegralInRange<uint16_t>(0, 2));
  const uint32_t rows = input.ConsumeIntegral<uint32_t>();
  const uint32_t rows16 = input.ConsumeIntegral<uint32_t>(), rows32 = input.ConsumeIntegral<uint32_t>();
  const uint32_t alignment = input.ConsumeIntegral<uint16_t>();
  // A step of -1 is possible and is stored further down as its 32-bit pattern, 0xFFFFFFFF.
  const int32_t step = input.ConsumeIntegralInRange<int32_t>(-1, 3);
  rex::Store64(base, t + game::audio_b_files::toc::kContentOffset, input.ConsumeIntegral<uint64_t>());
  const uint32_t row = input.ConsumeIntegral<uint32_t>(), id = input.ConsumeIntegral<uint32_t>();
  auto lay_name = [&] {
    const std::string text = input.ConsumeRandomLengthString(64);
    // The allocation is the text plus one terminator byte and nothing more, so a lookup that runs
    // past the terminator leaves the allocation. The text may itself hold zero bytes, in which
    // case the lookups see a shorter name.
    const uint32_t at = guarded.Allocate(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base, at, text.data(), text.size());
    rex::Store8(base, at + uint32_t(text.size()), 0);
    return at;
  };
  const uint32_t name = lay_name();
  // This takes everything that is left, so it has to stay the last Consume call.
  const std::vector<uint8_t> image = input.ConsumeRemainingBytes<uint8_t>();

  const uint32_t heap = uint32_t(call(game::ba::kSndBHeapCreate, {guarded.Allocate(kHeapSize), kHeapSize}));
  // An empty image still gets one byte of memory. It is neither copied nor opened, and the lookups
  // then run with a table of 0.
  const uint32_t at = guarded.Allocate(std::max<uint32_t>(uint32_t(image.size()), 1));
  if (!image.empty()) rex::CopyToGuest(base, at, image.data(), image.size());
  const uint32_t table = image.empty() ? 0 : uint32_t(call(game::ba::kSndBUtfOpen, {heap, 1, at, uint32_t(image.size())}));
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFTable, table);
  // The row counts come from the input and not from the image, so they can be far larger than the
  // table's real count. The lookups have to cope with that mismatch.
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFRows, rows);
  rex::Store32(base, t + game::audio_b_files::toc::kFileTable + game::audio_b_files::toc::kFHeader, h);
  const uint32_t ids = t + game::audio_b_files::toc::kIdTables;
  rex::Store32(base, ids + game::audio_b_files::toc::kITable16, table);
  rex::Store32(base, ids + game::audio_b_files::toc::kITable32, table);
  rex::Store32(base, ids + game::audio_b_files::toc::kIRows16, rows16);
  rex::Store32(base, ids + game::audio_b_files::toc::kIRows32, rows32);
  rex::Store16(base, ids + game::audio_b_files::toc::kIAlign, uint16_t(alignment));
  rex::Store32(base, ids + game::audio_b_files::toc::kIStep, uint32_t(step));

  const uint32_t result = guarded.Allocate(game::audio_b_files::toc::kResultSize), info = guarded.Allocate(game::audio_b_files::toc::kInfoSize40);
  // The braced list makes the six calls from left to right before the first check runs. The first
  // four take the whole table of contents, the last two only its file-table part.
  for (uint64_t r : {call(game::bf::kSndBTocFindByName, {t, result, name}), call(game::bf::kSndBTocFindByRow, {t, result, row}),
                     call(game::bf::kSndBTocFindById, {t, result, id}), call(game::bf::kSndBTocFindByIdInfo, {t, info, result, id}),
                     call(game::bf::kSndBTocScanByName, {t + game::audio_b_files::toc::kFileTable, info, name}),
                     call(game::bf::kSndBTocSearchByName, {t + game::audio_b_files::toc::kFileTable, info, name})}) {
    FUZZ_CHECK(uint32_t(r) <= 1);
  }
  const int32_t found = int32_t(call(game::bf::kSndBTocIdSearch, {table, id, rows16}));
  // The comparison is signed. With rows16 = 5 the answers 0 to 4 and all negative ones pass; with
  // rows16 at 0x80000000 or more only a negative answer does.
  FUZZ_CHECK(found < 0 || found < int32_t(rows16));
  if (table != 0) call(game::ba::kSndBUtfClose, {table});
  harness.EndInput();
  return 0;
}
