// The checksum of the emulated machine's backup block (a most-significant-bit-first table CRC-16,
// initial value 0, no final XOR) and the accessor of the block's default contents.
#include <cstdint>

#include "game/shell/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::shell {
namespace {

// (data, stride, count) -> crc; 0 without reading anything when count is 0 or negative.
void Crc16Compute(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3);
  const int32_t stride = int32_t(ctx.r4), count = int32_t(ctx.r5);
  uint32_t crc = 0;
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t b = rex::Load8(base, data + uint32_t(k) * uint32_t(stride));
    crc = ((crc << 8) ^ rex::Load16(base, addr::kCrc16Table + 2 * (((crc >> 8) ^ b) & 0xFF))) & 0xFFFF;
  }
  ctx.r3 = crc;
}

void BackupBlockDefaults(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kBackupBlock; }

}  // namespace

REX_GUEST_FUNCTION(addr::kCrc16Compute, Crc16Compute)
REX_GUEST_FUNCTION(addr::kBackupBlockDefaults, BackupBlockDefaults)

}  // namespace game::shell
