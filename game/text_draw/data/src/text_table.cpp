// The text table: the per-language text file, loaded once, copied into a block of heap 6 whose offset
// table is turned into text pointers, and served by id.
#include <cstdint>
#include <string>

#include "data_internal.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::text_draw {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kHandle = addr::kTextTableHandle;

// The file name: base name, the suffix of the language value, the first 4 characters of the extension.
std::string TextFileName(PPCContext& ctx, uint8_t* base) {
  uint32_t language = uint32_t(CallGuest(ctx, base, services::addr::kLanguageFlag));
  if (language >= text_table::kLanguageSuffixes) language = 1;
  std::string name = DataText(base, addr::kTextFileBaseName);
  name += DataText(base, language == 0 ? addr::kTextFileSuffixA : addr::kTextFileSuffixB);
  name += DataText(base, addr::kTextFileExtension).substr(0, text_table::kExtensionLength);
  return name;
}

void TextTableLoadStart(PPCContext& ctx, uint8_t* base) {
  if (Load32(base, addr::kTextTable) != 0) return;
  rex::Store8(base, addr::kTextTableGivenUp, 0);
  const std::string name = TextFileName(ctx, base);
  rex::GuestStackFrame frame(ctx, base, uint32_t(name.size()) + 1);
  rex::StoreString(base, frame.Local(), name);
  CallGuest(ctx, base, res::kResourceLoadStart,
            {kHandle, addr::kTextFileSource, frame.Local(), text_table::kLoadHeap, 0});
}

// Ends a load that cannot give a table: the handle is released and the polls report done with no
// table, so start-up goes on (every text is then absent).
void GiveUp(PPCContext& ctx, uint8_t* base, const std::string& why) {
  rex::LogError("core", "text table {}: {}; the game runs without texts", TextFileName(ctx, base), why);
  CallGuest(ctx, base, res::kResourceReleaseEx, {kHandle, 1});
  rex::Store8(base, addr::kTextTableGivenUp, 1);
}

// () -> 0 when the table is installed (or the load has been given up), 1 while it is loading.
void TextTablePoll(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = 0;
  if (Load32(base, addr::kTextTable) != 0 || rex::Load8(base, addr::kTextTableGivenUp) != 0) return;
  if (CallGuest(ctx, base, res::kResourceHasFailed, {kHandle}) != 0) {
    GiveUp(ctx, base, "the file could not be read");
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
  if (CallGuest(ctx, base, res::kResourceIsBusy, {kHandle}) != 0) return;
  const uint32_t data = uint32_t(CallGuest(ctx, base, res::kResourceGetData, {kHandle}));
  if (data == 0) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {kHandle}));
  const uint32_t entries = CheckTextTable(base, data, size);
  if (entries == 0) {
    GiveUp(ctx, base, "the file is damaged (its offset table, terminator or texts lie outside it)");
    ctx.r3 = 0;
    return;
  }
  const uint32_t block = uint32_t(CallGuest(ctx, base, tl::kHeapAlloc, {text_table::kHeap, size, addr::kTextTableTag, 0}));
  if (block == 0) {
    // The loaded file stays in the handle; a later poll tries again.
    ctx.r3 = 1;
    return;
  }
  CallGuest(ctx, base, tl::kMemCopy, {block, data, size});
  CallGuest(ctx, base, res::kResourceReleaseEx, {kHandle, 1});
  for (uint32_t i = 0; i < entries; ++i) Store32(base, block + 4 * i, Load32(base, block + 4 * i) + block);
  Store32(base, addr::kTextTable, block);
  ctx.r3 = 0;
}

// (id) -> the text of the id, or 0 without a table or for an id outside 0-728.
void TextGet(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = uint32_t(ctx.r3);
  const uint32_t table = Load32(base, addr::kTextTable);
  if (table == 0 || id >= text_table::kEntries) {
    ctx.r3 = 0;
    return;
  }
  uint32_t entry = id;
  if (id < text_table::kAlternativeCount && CallGuest(ctx, base, services::addr::kTextVariantFlag) == 0) {
    entry = id + text_table::kAlternativeCount;
  }
  ctx.r3 = Load32(base, table + 4 * entry);
}

void TextTableFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Load32(base, addr::kTextTable);
  if (table == 0) return;
  CallGuest(ctx, base, tl::kHeapFree, {text_table::kHeap, table});
  Store32(base, addr::kTextTable, 0);
}

// (data, size) -> the number of entries before the terminator, or 0 for a damaged file.
void TextTableCheck(PPCContext& ctx, uint8_t* base) { ctx.r3 = CheckTextTable(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

}  // namespace

uint32_t CheckTextTable(const uint8_t* base, uint32_t data, uint32_t size) {
  // At least the 729 entries and the terminator; the terminator must lie inside the file.
  if (size / 4 < text_table::kEntries + 1) return 0;
  const uint32_t words = size / 4;
  uint32_t count = 0;
  while (count < words && Load32(base, data + 4 * count) != 0) ++count;
  if (count == words || count < text_table::kEntries) return 0;
  // A text is terminated inside the file when a zero byte lies at or after its start.
  const uint32_t last_zero = LastZero(base, data, size);
  if (last_zero == size) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (Load32(base, data + 4 * i) > last_zero) return 0;
  }
  return count;
}

REX_GUEST_FUNCTION(addr::kTextTableLoadStart, TextTableLoadStart)
REX_GUEST_FUNCTION(addr::kTextTablePoll, TextTablePoll)
REX_GUEST_FUNCTION(addr::kTextGet, TextGet)
REX_GUEST_FUNCTION(addr::kTextTableFree, TextTableFree)
REX_GUEST_FUNCTION(addr::kTextTableCheck, TextTableCheck)

}  // namespace game::text_draw
