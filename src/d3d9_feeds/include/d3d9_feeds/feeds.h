#pragma once
// The Direct3D 9 trace wrappers, the renderer feeds among them, the Swap hook and the behaviour
// patches. Every wrapper runs the body it replaced once; the feeds hand the call's registers to the
// native renderer before or after it.

#include <cstdint>

#include "kv_guest_mem/kv_guest_mem.h"
#include "rex/ppc_context.h"

namespace d3d9_feeds {

// The range reader handed to the vertex-fetch layout reader: `length` readable bytes at the guest
// address, or null.
inline constexpr auto& VfetchGuestRangeCallback = kv_guest_mem::GuestRangeCallback;
// One readable guest word at the address, or null (the patch test's accessor).
uint8_t* GuestWordCallback(uint32_t address, uint8_t* base);

// Renderer entry points of the resolve and texture paths; the program installs them at start-up. A
// null entry is not called.
struct ResolveLinks {
  void (*onGpuCacheInvalidate)(uint32_t address, uint32_t size) = nullptr;
  void (*onResolveFlags)(uint32_t flags, uint32_t stack, float depth, uint8_t* base) = nullptr;
  void (*onResolve)(uint32_t destination, uint8_t* base) = nullptr;
  void (*dump)(const char* tag) = nullptr;
};
void SetResolveLinks(const ResolveLinks& links);

}  // namespace d3d9_feeds

namespace d3d9_feeds::testing {
// Back to the program-start state: the swap counter, the boot-pace counter and the declaration list.
void ResetFeeds();
uint32_t SwapCount();
}  // namespace d3d9_feeds::testing
