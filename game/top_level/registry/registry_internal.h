#pragma once
// Helpers shared by the registry's object and pass code: guest calls and walks over the live list.

#include <cstdint>
#include <initializer_list>

#include "game/top_level/neighbours.h"
#include "game/top_level/registry.h"
#include "guest/allocation.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::registry_detail {

using namespace registry_manager;
using namespace registry_object;

// Calls a guest function with r3 onwards set from the arguments; returns r3's low word.
inline uint32_t Invoke(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint32_t> args = {}) {
  unsigned reg = 3;
  for (uint32_t a : args) ctx.gpr(reg++) = a;
  return uint32_t(rex::CallGuest(ctx, base, address));
}

// A virtual step; its result counts as true when the low byte of r3 is nonzero.
inline bool Step(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  rex::CallVirtual(ctx, base, object, slot);
  return (ctx.r3 & 0xFF) != 0;
}

inline uint32_t Manager(const uint8_t* base) { return rex::Load32(base, kManagerPointer); }

inline int32_t Field(const uint8_t* base, uint32_t object, uint32_t offset) {
  return int32_t(rex::Load32(base, object + offset));
}
inline void SetField(uint8_t* base, uint32_t object, uint32_t offset, int32_t value) {
  rex::Store32(base, object + offset, uint32_t(value));
}

// Walks the list from the first node to the last (or backwards), reading the next node only after
// the visitor returns, so objects appended during the walk are reached. Nodes whose object was
// destroyed while listed hold 0 and are passed over. The visitor returns false to stop the walk.
template <typename Visitor>
void Walk(uint8_t* base, bool forwards, Visitor&& visit) {
  const uint32_t manager = Manager(base);
  if (manager == 0) return;
  const uint32_t head = rex::Load32(base, manager + kHead);
  const uint32_t link = forwards ? kNodeNext : kNodePrev;
  for (uint32_t node = rex::Load32(base, head + link); node != head; node = rex::Load32(base, node + link)) {
    const uint32_t object = rex::Load32(base, node + kNodeObject);
    if (object != 0 && !visit(object)) return;
  }
}

template <typename Visitor>
void WalkForward(uint8_t* base, Visitor&& visit) {
  Walk(base, true, [&](uint32_t object) { visit(object); return true; });
}

// Unlinks a node and frees it.
inline void FreeNode(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t node) {
  const uint32_t next = rex::Load32(base, node + kNodeNext);
  const uint32_t prev = rex::Load32(base, node + kNodePrev);
  rex::Store32(base, prev + kNodeNext, next);
  rex::Store32(base, next + kNodePrev, prev);
  rex::Store32(base, manager + kCount, rex::Load32(base, manager + kCount) - 1);
  guest::GuestDelete(ctx, base, node);
}

// Frees, in list order, every node whose object (0 for a destroyed one) the predicate picks.
template <typename Predicate>
void FreeNodesWhere(PPCContext& ctx, uint8_t* base, Predicate&& drop) {
  const uint32_t manager = Manager(base);
  if (manager == 0) return;
  const uint32_t head = rex::Load32(base, manager + kHead);
  for (uint32_t node = rex::Load32(base, head + kNodeNext); node != head;) {
    const uint32_t next = rex::Load32(base, node + kNodeNext);
    if (drop(rex::Load32(base, node + kNodeObject))) FreeNode(ctx, base, manager, node);
    node = next;
  }
}

inline void SetRunningObject(uint8_t* base, uint32_t object) {
  if (const uint32_t manager = Manager(base)) rex::Store32(base, manager + kRunningObject, object);
}

// Runs one timed update call of an object as the manager's running object.
inline void TimedUpdate(PPCContext& ctx, uint8_t* base, uint32_t object) {
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t timer = frame.Local(0);
  const uint32_t elapsed = frame.Local(16);
  Invoke(ctx, base, neighbours::kPerfTimerStart, {timer});
  SetRunningObject(base, object);
  Invoke(ctx, base, kRegistryUpdateObject, {object});
  SetRunningObject(base, 0);
  Invoke(ctx, base, neighbours::kPerfTimerElapsedUs, {elapsed, timer});
  const uint32_t us = uint32_t(rex::Load64(base, elapsed));
  rex::Store32(base, object + kUpdateTimeUs, rex::Load32(base, object + kUpdateTimeUs) + us);
}

}  // namespace game::registry_detail
