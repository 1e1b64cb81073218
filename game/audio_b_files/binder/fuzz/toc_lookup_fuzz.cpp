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
namespace base_addr = game::audio_b_base::addr;
namespace addr = game::audio_b_files::addr;
namespace tc = game::audio_b_files::toc;
constexpr uint32_t kHeapSize = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  FuzzedDataProvider input(data, size);
  auto& guarded = harness.guarded();
  const uint32_t t = guarded.Allocate(tc::kSize);
  rex::FillGuest(base, t, 0, tc::kSize);
  rex::Store32(base, t + tc::kState, input.ConsumeBool() ? tc::kReady : input.ConsumeIntegral<uint32_t>());
  const uint32_t h = t + tc::kHeader;
  rex::Store32(base, h + tc::kHDataBase, input.ConsumeIntegral<uint32_t>());
  rex::Store64(base, h + tc::kHFileTablePos, input.ConsumeIntegralInRange<uint64_t>(0, 1));
  rex::Store64(base, h + tc::kHIdTablePos, input.ConsumeIntegralInRange<uint64_t>(0, 1));
  rex::Store16(base, h + tc::kHRevision, input.ConsumeIntegral<uint16_t>());
  rex::Store16(base, h + tc::kHSorted, input.ConsumeIntegral<uint16_t>());
  rex::Store16(base, h + tc::kHIdMode, input.ConsumeIntegralInRange<uint16_t>(0, 2));
  const uint32_t rows = input.ConsumeIntegral<uint32_t>();
  const uint32_t rows16 = input.ConsumeIntegral<uint32_t>(), rows32 = input.ConsumeIntegral<uint32_t>();
  const uint32_t alignment = input.ConsumeIntegral<uint16_t>();
  const int32_t step = input.ConsumeIntegralInRange<int32_t>(-1, 3);
  rex::Store64(base, t + tc::kContentOffset, input.ConsumeIntegral<uint64_t>());
  const uint32_t row = input.ConsumeIntegral<uint32_t>(), id = input.ConsumeIntegral<uint32_t>();
  auto lay_name = [&] {
    const std::string text = input.ConsumeRandomLengthString(64);
    const uint32_t at = guarded.Allocate(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base, at, text.data(), text.size());
    rex::Store8(base, at + uint32_t(text.size()), 0);
    return at;
  };
  const uint32_t name = lay_name();
  const std::vector<uint8_t> image = input.ConsumeRemainingBytes<uint8_t>();

  const uint32_t heap = uint32_t(call(base_addr::kSndBHeapCreate, {guarded.Allocate(kHeapSize), kHeapSize}));
  const uint32_t at = guarded.Allocate(std::max<uint32_t>(uint32_t(image.size()), 1));
  if (!image.empty()) rex::CopyToGuest(base, at, image.data(), image.size());
  const uint32_t table = image.empty() ? 0 : uint32_t(call(base_addr::kSndBUtfOpen, {heap, 1, at, uint32_t(image.size())}));
  rex::Store32(base, t + tc::kFileTable + tc::kFTable, table);
  rex::Store32(base, t + tc::kFileTable + tc::kFRows, rows);
  rex::Store32(base, t + tc::kFileTable + tc::kFHeader, h);
  const uint32_t ids = t + tc::kIdTables;
  rex::Store32(base, ids + tc::kITable16, table);
  rex::Store32(base, ids + tc::kITable32, table);
  rex::Store32(base, ids + tc::kIRows16, rows16);
  rex::Store32(base, ids + tc::kIRows32, rows32);
  rex::Store16(base, ids + tc::kIAlign, uint16_t(alignment));
  rex::Store32(base, ids + tc::kIStep, uint32_t(step));

  const uint32_t result = guarded.Allocate(tc::kResultSize), info = guarded.Allocate(tc::kInfoSize40);
  for (uint64_t r : {call(addr::kSndBTocFindByName, {t, result, name}), call(addr::kSndBTocFindByRow, {t, result, row}),
                     call(addr::kSndBTocFindById, {t, result, id}), call(addr::kSndBTocFindByIdInfo, {t, info, result, id}),
                     call(addr::kSndBTocScanByName, {t + tc::kFileTable, info, name}),
                     call(addr::kSndBTocSearchByName, {t + tc::kFileTable, info, name})}) {
    FUZZ_CHECK(uint32_t(r) <= 1);
  }
  const int32_t found = int32_t(call(addr::kSndBTocIdSearch, {table, id, rows16}));
  FUZZ_CHECK(found < 0 || found < int32_t(rows16));
  if (table != 0) call(base_addr::kSndBUtfClose, {table});
  harness.EndInput();
  return 0;
}
