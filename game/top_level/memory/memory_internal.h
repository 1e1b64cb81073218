#pragma once
// Helpers shared by the memory module's files: guest calls with integer arguments, and the
// start-up failure of a heap that cannot be built.

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/ppc_context.h"

namespace game::detail {

// Calls the guest function at the address with r3.. set from the arguments; returns r3.
inline uint32_t Invoke(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint32_t> args) {
  unsigned reg = 3;
  for (uint32_t a : args) ctx.gpr(reg++) = a;
  return uint32_t(rex::CallGuest(ctx, base, address));
}

// Calls a virtual slot of the object (r3 = object, r4.. from the arguments); returns r3.
inline uint32_t InvokeSlot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                           std::initializer_list<uint32_t> args) {
  unsigned reg = 4;
  for (uint32_t a : args) ctx.gpr(reg++) = a;
  rex::CallVirtual(ctx, base, object, slot);
  return uint32_t(ctx.r3);
}

inline uint32_t Arg(const PPCContext& ctx, unsigned n) { return uint32_t(ctx.gpr(3 + n)); }

// Doubly linked circular lists in guest memory whose nodes keep their next and previous links at
// the given offsets (the list head is a node of the same shape).
inline void ListLinkBefore(uint8_t* base, uint32_t position, uint32_t node, uint32_t next, uint32_t prev) {
  const uint32_t before = rex::Load32(base, position + prev);
  rex::Store32(base, node + next, position);
  rex::Store32(base, node + prev, before);
  rex::Store32(base, before + next, node);
  rex::Store32(base, position + prev, node);
}

inline void ListUnlink(uint8_t* base, uint32_t node, uint32_t next, uint32_t prev) {
  const uint32_t after = rex::Load32(base, node + next), before = rex::Load32(base, node + prev);
  rex::Store32(base, before + next, after);
  rex::Store32(base, after + prev, before);
}

// The text a heap's name pointer refers to ("" for none).
inline std::string HeapNameText(const uint8_t* base, uint32_t name) {
  return name ? rex::LoadString(base, name, 256) : std::string();
}

// A heap the game cannot do without could not be built: the log says why, and start-up stops.
[[noreturn]] inline void FailHeapStartup(const std::string& text) {
  rex::LogError("core", "{}", text);
  throw std::runtime_error(text);
}

}  // namespace game::detail
