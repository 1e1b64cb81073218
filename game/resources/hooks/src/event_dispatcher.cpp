// The emulated-event dispatcher: the screens' listeners in registration order (duplicates kept), and
// the broadcast of one EmuEvent record to each of them.
#include <algorithm>
#include <vector>

#include "guest/allocation.h"
#include "guest/containers.h"
#include "game/resources/hook_context.h"
#include "rex/logging.h"

namespace game::resources::hooks {
namespace {

// The dispatcher's own list, which the screens' listeners join and the exit thunk frees.
constexpr uint32_t kListeners = addr::kEmuEventDispatcher + emu_dispatcher::kListeners;

guest::GuestVector List(PPCContext& ctx, uint8_t* base, uint32_t list) { return guest::GuestVector(ctx, base, list, 4); }

void EmuEventAddListener(PPCContext& ctx, uint8_t* base) {
  const uint32_t listener = uint32_t(ctx.r3);
  const uint8_t bytes[4] = {uint8_t(listener >> 24), uint8_t(listener >> 16), uint8_t(listener >> 8),
                           uint8_t(listener)};
  List(ctx, base, kListeners).PushBack(bytes);
  ctx.r3 = 0;
}

// Removes the first element equal to the value; later ones move down, the capacity stays.
void EmuEventListVectorErase(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), value = rex::Load32(base, uint32_t(ctx.r4));
  auto v = List(ctx, base, list);
  const uint32_t n = v.size();
  for (uint32_t i = 0; i < n; ++i) {
    if (rex::Load32(base, v.At(i)) == value) {
      v.Erase(i);
      return;
    }
  }
}

void EmuEventRemoveListener(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(), uint32_t(ctx.r3));
  rex::CallGuest(ctx, base, addr::kEmuEventListVectorErase, {kListeners, frame.Local()});
  ctx.r3 = 0;
}

bool Listed(uint8_t* base, uint32_t first, uint32_t last, uint32_t listener) {
  for (uint32_t p = first; p < last; p += 4) {
    if (rex::Load32(base, p) == listener) return true;
  }
  return false;
}

// The listeners registered when the broadcast starts, each called once per registration. A listener
// may add or remove listeners (itself included) from its OnEmuEvent: the walk goes over a copy, so
// a growing list cannot move the storage under it and a removal does not make the next listener
// miss the event; a listener removed meanwhile is not called, one added meanwhile hears the next
// broadcast.
void EmuEventBroadcast(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), event = uint32_t(ctx.r4);
  std::vector<uint32_t> listeners;
  {
    auto v = List(ctx, base, list);
    for (uint32_t p = v.first(); p < v.last(); p += 4) listeners.push_back(rex::Load32(base, p));
  }
  for (uint32_t listener : listeners) {
    auto v = List(ctx, base, list);
    if (!Listed(base, v.first(), v.last(), listener)) continue;
    rex::CallVirtual(ctx, base, listener, emu_listener::kSlotOnEmuEvent, {event});
  }
}

// (list, flags): frees the storage, zeroes the three words, frees the object itself when bit 0 of
// the flags is set.
void EmuEventListDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  List(ctx, base, list).Release();
  if (flags & 1) guest::GuestDelete(ctx, base, list);
  ctx.r3 = list;
}

void EmuEventDispatcherDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dispatcher = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  List(ctx, base, dispatcher + emu_dispatcher::kListeners).Release();
  if (flags & 1) guest::GuestDelete(ctx, base, dispatcher);
  ctx.r3 = dispatcher;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuEventAddListener, EmuEventAddListener)
REX_GUEST_FUNCTION(addr::kEmuEventRemoveListener, EmuEventRemoveListener)
REX_GUEST_FUNCTION(addr::kEmuEventListVectorErase, EmuEventListVectorErase)
REX_GUEST_FUNCTION(addr::kEmuEventBroadcast, EmuEventBroadcast)
REX_GUEST_FUNCTION(addr::kEmuEventListDestroy, EmuEventListDestroy)
REX_GUEST_FUNCTION(addr::kEmuEventDispatcherDestroy, EmuEventDispatcherDestroy)

}  // namespace game::resources::hooks
