// Where the loader job finds emulated memory: the 8 MB block, where each emulated address unit of
// the low 4 MB (and of its mirror higher up) takes two bytes, and the emulated program's table.
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "game/resources/addresses.h"

namespace game::resources {
namespace {

constexpr uint32_t kLowRange = 0x400000;
constexpr uint32_t kBlock8MB = 4;             // the 8 MB block's entry of the block table
constexpr uint32_t kLoaderTableEntries = 3190;

void EmuBlock8MBAddress(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3);
  const uint32_t offset = a < kLowRange ? a : a - addr::kEmuLowMirrorStart;  // modulo 2^32
  ctx.r3 = rex::Load32(base, machine::addr::kEmuBlockTable + 4 * kBlock8MB) + 2 * offset;
}

void LoaderTableEntryCount(PPCContext& ctx, uint8_t*) { ctx.r3 = kLoaderTableEntries; }

void LoaderTablePointer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuMapAddress, {addr::kEmuLoaderTable}));
}

REX_GUEST_FUNCTION(addr::kEmuBlock8MBAddress, EmuBlock8MBAddress)
REX_GUEST_FUNCTION(addr::kLoaderTableEntryCount, LoaderTableEntryCount)
REX_GUEST_FUNCTION(addr::kLoaderTablePointer, LoaderTablePointer)

}  // namespace
}  // namespace game::resources
