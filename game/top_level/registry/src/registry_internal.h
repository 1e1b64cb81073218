#pragma once
// Helpers shared by the registry's object and pass code: fields of registry objects, the manager's
// list of nodes and walks over it.

#include <cstdint>

#include "game/core/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::top_level::registry_detail {

using namespace registry_manager;
using namespace registry_object;

inline uint32_t Manager(const uint8_t* base) { return rex::Load32(base, addr::kRegistryManagerPointer); }

// The manager's list of nodes {next, previous, object}.
inline guest::GuestList Nodes(PPCContext& ctx, uint8_t* base, uint32_t manager) {
  return guest::GuestList(ctx, base, manager + kList, kNodeSize);
}

// A boolean answer of a guest routine: true when the low byte of r3 is nonzero.
inline bool Answered(uint64_t r3) { return (r3 & 0xFF) != 0; }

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
void Walk(PPCContext& ctx, uint8_t* base, bool forwards, Visitor&& visit) {
  const uint32_t manager = Manager(base);
  if (manager == 0) return;
  const guest::GuestList nodes = Nodes(ctx, base, manager);
  const uint32_t head = nodes.head();
  for (uint32_t node = forwards ? nodes.Next(head) : nodes.Prev(head); node != head;
       node = forwards ? nodes.Next(node) : nodes.Prev(node)) {
    const uint32_t object = rex::Load32(base, node + kNodeObject);
    if (object != 0 && !visit(object)) return;
  }
}

template <typename Visitor>
void WalkForward(PPCContext& ctx, uint8_t* base, Visitor&& visit) {
  Walk(ctx, base, true, [&](uint32_t object) { visit(object); return true; });
}

// Frees, in list order, every node whose object (0 for a destroyed one) the predicate picks.
template <typename Predicate>
void FreeNodesWhere(PPCContext& ctx, uint8_t* base, Predicate&& drop) {
  const uint32_t manager = Manager(base);
  if (manager == 0) return;
  guest::GuestList nodes = Nodes(ctx, base, manager);
  const uint32_t head = nodes.head();
  for (uint32_t node = nodes.Begin(); node != head;) {
    node = drop(rex::Load32(base, node + kNodeObject)) ? nodes.Erase(node) : nodes.Next(node);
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
  rex::CallGuest(ctx, base, core::addr::kPerfTimerStart, {timer});
  SetRunningObject(base, object);
  rex::CallGuest(ctx, base, addr::kRegistryUpdateObject, {object});
  SetRunningObject(base, 0);
  rex::CallGuest(ctx, base, core::addr::kPerfTimerElapsedUs, {elapsed, timer});
  const uint32_t us = uint32_t(rex::Load64(base, elapsed));
  rex::Store32(base, object + kUpdateTimeUs, rex::Load32(base, object + kUpdateTimeUs) + us);
}

}  // namespace game::top_level::registry_detail
