// Two bulk writes into emulated memory done natively: the three product tables filled from a step,
// a base and a scale, and the current course's 1 MB data bank copied into the 16- and 32-bit
// windows. Every access goes through the bus, so the destination's region handler sees each one.

#include <iterator>

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/coprocessor/addresses.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::bridges {
namespace {

// ProductTableSetStep (value) -> value
void ProductTableSetStep(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kProductTableParams + product_table::kStep, uint32_t(ctx.r3));
  ctx.r3 = uint32_t(ctx.r3);
}

// ProductTableSetBase (value) -> value
void ProductTableSetBase(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kProductTableParams + product_table::kBase, uint32_t(ctx.r3));
  ctx.r3 = uint32_t(ctx.r3);
}

// ProductTableSetScale (f1 = scale), kept in single precision
void ProductTableSetScale(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, addr::kProductTableParams + product_table::kScale, guest::RoundToSingle(ctx.f1));
}

// One entry from the running product t = j x k x A (mod 2^32). A scale other than the image's 1.0
// (a NaN included) scales t in single precision and keeps the low word of the saturated 64-bit
// truncation; then the base is added to any nonzero t and the sum's upper bits index 0-255, past
// which the entry is 0xFFFF.
uint16_t ProductEntry(uint32_t t, uint32_t base_b, float scale, float one) {
  if (scale != one) {
    const float product = float(t) * scale;
    t = uint32_t(uint64_t(guest::TruncateToInt64(product)));
  }
  const uint32_t v = t == 0 ? 0 : t + base_b * 64;
  const uint32_t index = v >> 6;
  return index < 256 ? uint16_t(index) : uint16_t(0xFFFF);
}

// ProductTableFill (): the three tables of 32 rows of 64 entries from the parameters
void ProductTableFill(PPCContext& ctx, uint8_t* base) {
  const uint32_t step = rex::Load32(base, addr::kProductTableParams + product_table::kStep);
  const uint32_t base_b = rex::Load32(base, addr::kProductTableParams + product_table::kBase);
  const float scale = rex::LoadF32(base, addr::kProductTableParams + product_table::kScale);
  const float one = rex::LoadF32(base, coprocessor::addr::kOne);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t variable = frame.Local();
  uint32_t row_step = 0;  // k x A
  for (uint32_t k = 0; k < product_table::kRows; ++k, row_step += step) {
    uint32_t t = 0;  // j x k x A
    for (uint32_t j = 0; j < product_table::kColumns; ++j, t += row_step) {
      const uint32_t cell = product_table::kRowBytes * k + 2 * j;
      for (uint32_t table : emu::kProductTables) {
        // The variable is written afresh for each write: a handler may change what it is given.
        rex::Store16(base, variable, ProductEntry(t, base_b, scale, one));
        rex::CallGuest(ctx, base, BusWriter(2), {table + cell, variable});
      }
    }
  }
}

// The banks of course codes 0, 1, 2 and 3 (codes 1 and 2 name courses 2 and 1).
constexpr uint32_t kBankByCode[4] = {emu::kCourseBank0, emu::kCourseBank2, emu::kCourseBank1, emu::kCourseBank0};

// EmuCopyBlockByMode (): the current course's bank into the windows. The loader writes only codes
// 0-2; a code past the table copies bank 0, as code 3 does, and says so once.
void EmuCopyBlockByMode(PPCContext& ctx, uint8_t* base) {
  uint32_t code = BusRead(ctx, base, emu::kCourseByte, 1);
  if (code >= std::size(kBankByCode)) {
    if (TakeLogMark(base, log_mark::kCourseCode)) {
      rex::LogWarn("core", "course bank copy: course code {} names no bank; bank 0 is copied", code);
    }
    code = 0;
  }
  rex::CallGuest(ctx, base, addr::kEmuBankCopyToWindow, {kBankByCode[code]});
}

// The first part: words 0-0x5FFFF of the bank into the 16-bit window, one per 4-byte cell.
constexpr uint32_t kFirstPartWords = 0x60000;
// The levels: 512-word rows, 128 rows in level 0, halving to one row in levels 7 and 8.
constexpr uint32_t kLevels = 9;
constexpr uint32_t kRowWords = 512;
constexpr uint32_t RowsOfLevel(uint32_t level) { return level < 8 ? 128u >> level : 1u; }

// EmuBankCopyToWindow (source): 512K 16-bit words from the emulated source into the windows
void EmuBankCopyToWindow(PPCContext& ctx, uint8_t* base) {
  uint32_t source = uint32_t(ctx.r3);
  // One big-endian word on the stack: a 16-bit read lands in its low half, so the whole word is the
  // value zero-extended for the 32-bit window and its low half the value for the 16-bit window.
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t word = frame.Local();
  const uint32_t half = word + 2;
  const uint32_t read16 = BusReader(2), write16 = BusWriter(2), write32 = BusWriter(4);

  for (uint32_t i = 0; i < kFirstPartWords; ++i) {
    rex::CallGuest(ctx, base, read16, {half, source + 2 * i});
    rex::CallGuest(ctx, base, write16, {emu::kWindow16 + 4 * i, half});
  }
  source += 2 * kFirstPartWords;
  uint32_t cell = 4 * kFirstPartWords;  // both windows' cursors advance together
  for (uint32_t level = 0; level < kLevels; ++level) {
    for (uint32_t row = 0; row < RowsOfLevel(level); ++row) {
      // Level L cuts a row into runs of 512 >> j words for j = 1..L and one more of 512 >> L; the
      // runs alternate between the windows, the 32-bit one first. Level 0 is one run.
      bool to32 = true;
      uint32_t j = 1;
      for (uint32_t done = 0; done < kRowWords;) {
        const uint32_t run = level == 0 ? kRowWords : kRowWords >> (j <= level ? j : level);
        for (uint32_t n = 0; n < run; ++n, source += 2, cell += 4) {
          rex::Store32(base, word, 0);
          rex::CallGuest(ctx, base, read16, {half, source});
          if (to32) {
            rex::CallGuest(ctx, base, write32, {emu::kWindow32 + cell, word});
          } else {
            rex::CallGuest(ctx, base, write16, {emu::kWindow16 + cell, half});
          }
        }
        done += run;
        ++j;
        to32 = !to32;
      }
    }
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kProductTableSetStep, ProductTableSetStep)
REX_GUEST_FUNCTION(addr::kProductTableSetBase, ProductTableSetBase)
REX_GUEST_FUNCTION(addr::kProductTableSetScale, ProductTableSetScale)
REX_GUEST_FUNCTION(addr::kProductTableFill, ProductTableFill)
REX_GUEST_FUNCTION(addr::kEmuCopyBlockByMode, EmuCopyBlockByMode)
REX_GUEST_FUNCTION(addr::kEmuBankCopyToWindow, EmuBankCopyToWindow)

}  // namespace game::bridges
