// Online play's string services (the sockets and addresses are in net_sockets.cpp). The string conversions are real: a wide
// character without a one-byte form becomes '?', and a narrow byte widens to the same code point.
#include <algorithm>
#include <string>

#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace guest {
namespace {

constexpr uint32_t kMaxUnits = 1u << 16;  // bound on an unterminated source

// Reads the source (count units, or up to and including the terminator for -1).
template <typename Load>
std::u16string ReadSource(uint32_t count, Load load) {
  std::u16string units;
  const bool terminated = count == 0xFFFFFFFFu;
  const uint32_t limit = terminated ? kMaxUnits : std::min(count, kMaxUnits);
  for (uint32_t i = 0; i < limit; ++i) {
    const char16_t u = load(i);
    units.push_back(u);
    if (terminated && u == 0) break;
  }
  return units;
}

// WideToNarrowConvert (r3 code page, r4 flags, r5 source, r6 units or -1, r7 destination, r8 size)
void WideToNarrowConvert(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = uint32_t(ctx.r5), destination = uint32_t(ctx.r7), size = uint32_t(ctx.r8);
  const std::u16string units = ReadSource(uint32_t(ctx.r6), [&](uint32_t i) { return char16_t(rex::Load16(base, source + 2 * i)); });
  if (size == 0) {
    ctx.r3 = units.size();
    return;
  }
  if (units.size() > size) {
    ctx.r3 = 0;
    return;
  }
  for (size_t i = 0; i < units.size(); ++i) rex::Store8(base, destination + uint32_t(i), units[i] < 0x80 ? uint8_t(units[i]) : '?');
  ctx.r3 = units.size();
}

// NarrowToWideConvert (r3 code page, r4 flags, r5 source, r6 bytes or -1, r7 destination, r8 size)
void NarrowToWideConvert(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = uint32_t(ctx.r5), destination = uint32_t(ctx.r7), size = uint32_t(ctx.r8);
  const std::u16string units = ReadSource(uint32_t(ctx.r6), [&](uint32_t i) { return char16_t(rex::Load8(base, source + i)); });
  if (size == 0) {
    ctx.r3 = units.size();
    return;
  }
  if (units.size() > size) {
    ctx.r3 = 0;
    return;
  }
  for (size_t i = 0; i < units.size(); ++i) rex::Store16(base, destination + 2 * uint32_t(i), units[i]);
  ctx.r3 = units.size();
}

}  // namespace

REX_GUEST_STANDIN(kWideToNarrowConvert, WideToNarrowConvert)
REX_GUEST_STANDIN(kNarrowToWideConvert, NarrowToWideConvert)

}  // namespace guest
