// The network library's random source, over the host's getrandom(2). KV_NET_RANDOM_FAIL (present)
// makes every request fail, as a console without its network library would, so the callers' fall-back
// can be run.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "guest/imports.h"
#include "rex/env.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace guest {
namespace {

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFailed = 10022;     // the socket layer's invalid-argument error
constexpr uint32_t kMaxRequest = 4096;  // more than any caller asks for at once

// (buffer, byte count) -> 0 when all the bytes were filled, else kFailed (the buffer is then unchanged).
void NetXNetRandom(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = uint32_t(ctx.r3), count = uint32_t(ctx.r4);
  ctx.r3 = kFailed;
  if (rex::env::Present("KV_NET_RANDOM_FAIL") || count > kMaxRequest) return;
  uint8_t* out = rex::GuestRangeWritablePointer(base, buffer, count);
  if (out == nullptr && count != 0) return;
  std::vector<uint8_t> bytes(count);
  size_t filled = 0;
  while (filled < count) {
    const ssize_t n = getrandom(bytes.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    filled += size_t(n);
  }
  if (count != 0) rex::CopyToGuest(base, buffer, bytes.data(), count);
  ctx.r3 = kSuccess;
}

}  // namespace

REX_GUEST_STANDIN(kNetXNetRandom, NetXNetRandom)

}  // namespace guest
