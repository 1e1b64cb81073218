// The memory device: reads from a block of guest memory whose address and size are written into the
// name (prefix, one character, hexadecimal address, a separator, hexadecimal size). The name is
// outside input: a read touches only guest memory the process has, at positions from 0 on.
#include "devices_internal.h"
#include "guest/imports.h"
#include "rex/guest_range.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads at most `limit` hexadecimal digits from `at`, value x 16 + digit in 32 bits; answers the
// number of digits read.
int32_t ReadHex(const uint8_t* base, uint32_t at, int32_t limit, uint32_t* value) {
  *value = 0;
  int32_t k = 0;
  for (; k < limit; ++k) {
    const int digit = HexDigit(rex::Load8(base, at + uint32_t(k)));
    if (digit < 0) break;
    *value = *value * 16 + uint32_t(digit);
  }
  return k;
}

void SndBMemoryOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), out = rex::Low32(ctx.r6);
  auto refuse = [&] {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgMemoryBadName, name, 0, 0});
    ctx.r3 = kFailed;
  };
  if (name == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgMemoryArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  const int32_t length = int32_t(rex::CallGuestU32(ctx, base, guest::kStrlen, {name}));
  if (length - int32_t(device::kMemoryDigitsAt) <= 0) return refuse();
  uint32_t address = 0;
  const int32_t k = ReadHex(base, name + device::kMemoryDigitsAt, length - int32_t(device::kMemoryDigitsAt), &address);
  if (address == 0) return refuse();
  const int32_t size_limit = length - k - int32_t(device::kMemoryDigitsAt) - 1;
  if (size_limit <= 0) return refuse();
  uint32_t size = 0;
  if (ReadHex(base, name + uint32_t(k) + device::kMemoryDigitsAt + 1, size_limit, &size) == 0 || int32_t(size) < 0) {
    return refuse();
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t stride = frame.Local();
  rex::Store32(base, stride, 0);
  const uint32_t handle = rex::CallGuestU32(ctx, base, addr::kSndBHandleAlloc, {stride});
  if (handle == 0 || rex::Load32(base, stride) < file_handle::kMinPoolBlock) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify, {kLevelError, addr::text::kMsgNoHandle, 0, 0, 0});
    if (handle != 0) rex::CallGuest(ctx, base, addr::kSndBHandleFree, {handle});
    ctx.r3 = kFailed;
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemset, {handle, 0, file_handle::kWriteCount});
  rex::Store32(base, handle + file_handle::kNative, address);
  rex::Store64(base, handle + file_handle::kSize, uint64_t(int64_t(int32_t(size))));
  rex::Store32(base, out, handle);
  ctx.r3 = 0;
}

// (handle, position, count, buffer, capacity), 64-bit values in one register each.
void SndBMemoryRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t position = S64(ctx.r4), count = S64(ctx.r5), capacity = S64(ctx.r7);
  rex::Store64(base, handle + file_handle::kReadCount, 0);
  if (position < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgMemoryBadPosition, 0, 0, 0});
    rex::Store64(base, handle + file_handle::kReadCount, kFailed);
    ctx.r3 = kFailed;
    return;
  }
  // The size is below 2^31 and the position not negative: the difference cannot wrap.
  int64_t n = count < capacity ? count : capacity;
  const int64_t left = int64_t(rex::Load64(base, handle + file_handle::kSize)) - position;
  if (n >= left) n = left;
  if (n > 0) {
    const uint32_t source = rex::Load32(base, handle + file_handle::kNative) + uint32_t(position);
    if (!rex::GuestRangeAccessible(source, uint32_t(n))) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                     {kLevelError, addr::text::kMsgMemoryBadName, source, 0, 0});
      rex::Store64(base, handle + file_handle::kReadCount, kFailed);
      ctx.r3 = kFailed;
      return;
    }
    const uint32_t room = capacity > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(capacity);
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBMemCopyChecked, {buffer, room, source, uint32_t(n)});
    rex::Store64(base, handle + file_handle::kReadCount, uint64_t(n));
  }
  ctx.r3 = 0;
}

void SndBMemoryClose(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBHandleFree, {rex::Low32(ctx.r3)});
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBMemoryOpen, SndBMemoryOpen)
REX_GUEST_FUNCTION(addr::kSndBMemoryRead, SndBMemoryRead)
REX_GUEST_FUNCTION(addr::kSndBMemoryClose, SndBMemoryClose)

}  // namespace game::audio_b_files
