// The emulated machine's bus: twelve dispatchers, one per width and direction, that find the handler
// of an access in the image's region table and hand the access to it unchanged.
#include <array>
#include <atomic>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "machine_internal.h"
#include "rex/dispatcher.h"
#include "rex/logging.h"

namespace game::machine {
namespace {

// A table word that names no function (an open word, or a family not built) drops the access; the
// first such access of each row and width is logged.
std::array<std::atomic<bool>, bus::kRows * 12> g_unresolved_noted{};

[[gnu::noinline]] void NoteUnresolved(uint32_t row, uint32_t slot, uint32_t word) {
  if (g_unresolved_noted[row * 12 + slot].exchange(true, std::memory_order_relaxed)) return;
  rex::LogWarn("core", "bus: row {:02X} names no {}-byte {} handler ({:08X}); such accesses are dropped", row,
               bus::kWidths[slot / 2], (slot & 1) ? "write" : "read", word);
}

// Reads pass (destination, address) and writes (address, source); the handler receives both as
// they came.
template <uint32_t Slot>
[[gnu::always_inline]] inline void Dispatch(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t((Slot & 1) ? ctx.r3 : ctx.r4);
  const uint32_t row = bus::RowOf(address);
  const uint32_t word = rex::Load32(base, addr::kBusRegionTable + 4 * (row * bus::kWordsPerRow + Slot));
  if (const rex::runtime::GuestFunction handler = rex::runtime::CurrentDispatcher()->Lookup(word)) [[likely]] {
    handler(ctx, base);
    return;
  }
  NoteUnresolved(row, Slot, word);
}

void BusRead8(PPCContext& ctx, uint8_t* base) { Dispatch<0>(ctx, base); }
void BusWrite8(PPCContext& ctx, uint8_t* base) { Dispatch<1>(ctx, base); }
void BusRead16(PPCContext& ctx, uint8_t* base) { Dispatch<2>(ctx, base); }
void BusWrite16(PPCContext& ctx, uint8_t* base) { Dispatch<3>(ctx, base); }
void BusRead32(PPCContext& ctx, uint8_t* base) { Dispatch<4>(ctx, base); }
void BusWrite32(PPCContext& ctx, uint8_t* base) { Dispatch<5>(ctx, base); }
void BusRead64(PPCContext& ctx, uint8_t* base) { Dispatch<6>(ctx, base); }
void BusWrite64(PPCContext& ctx, uint8_t* base) { Dispatch<7>(ctx, base); }
void BusRead96(PPCContext& ctx, uint8_t* base) { Dispatch<8>(ctx, base); }
void BusWrite96(PPCContext& ctx, uint8_t* base) { Dispatch<9>(ctx, base); }
void BusRead128(PPCContext& ctx, uint8_t* base) { Dispatch<10>(ctx, base); }
void BusWrite128(PPCContext& ctx, uint8_t* base) { Dispatch<11>(ctx, base); }

}  // namespace

void ResetBusNoticesForTest() {
  for (std::atomic<bool>& noted : g_unresolved_noted) noted.store(false, std::memory_order_relaxed);
}

REX_GUEST_FUNCTION(addr::kBusRead8, BusRead8)
REX_GUEST_FUNCTION(addr::kBusRead16, BusRead16)
REX_GUEST_FUNCTION(addr::kBusRead32, BusRead32)
REX_GUEST_FUNCTION(addr::kBusRead64, BusRead64)
REX_GUEST_FUNCTION(addr::kBusRead96, BusRead96)
REX_GUEST_FUNCTION(addr::kBusRead128, BusRead128)
REX_GUEST_FUNCTION(addr::kBusWrite8, BusWrite8)
REX_GUEST_FUNCTION(addr::kBusWrite16, BusWrite16)
REX_GUEST_FUNCTION(addr::kBusWrite32, BusWrite32)
REX_GUEST_FUNCTION(addr::kBusWrite64, BusWrite64)
REX_GUEST_FUNCTION(addr::kBusWrite96, BusWrite96)
REX_GUEST_FUNCTION(addr::kBusWrite128, BusWrite128)

}  // namespace game::machine
