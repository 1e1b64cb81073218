// The identifier object registry: the id map of every live object, the id counter, destruction
// deferred through the pending-id vector to two fixed flush points, the walks that update, step and
// draw every object, and the registry object through which the frame drives them.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/top_level/registry_addresses.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;

constexpr int32_t kSystemPriority = 4;

guest::GuestMap IdMap(PPCContext& ctx, uint8_t* base) {
  return guest::GuestMap(ctx, base, addr::kIdMap, kKeyMapNodeSize);
}
guest::GuestVector Pending(PPCContext& ctx, uint8_t* base) {
  return guest::GuestVector(ctx, base, addr::kPendingIds, 4);
}
void Queue(PPCContext& ctx, uint8_t* base, uint32_t id) {
  rex::Store32(base, Pending(ctx, base).PushBack(), id);
}

// r3 = object -> r3 = its new id: the next one after the counter that is neither 0 nor taken.
void IdObjectRegister(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  guest::GuestMap map = IdMap(ctx, base);
  uint32_t id;
  do {
    id = Load32(base, addr::kIdCounter) + 1;
    rex::Store32(base, addr::kIdCounter, id);
  } while (map.Find(id) != map.End() || id == 0);
  const auto [node, inserted] = map.InsertUnique(id);
  rex::Store32(base, map.Payload(node), obj);
  ctx.r3 = id;
}

// r3 = IdObjectDesc -> r3 = the new object's id.
void IdObjectCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  const uint32_t obj = guest::GuestNew(ctx, base, id_object::kSize);
  CallGuest(ctx, base, addr::kIdObjectConstruct, {obj, desc});
  ctx.r3 = CallGuest(ctx, base, addr::kIdObjectRegister, {obj});
}

// r3 = id -> r3 = the object, or 0.
void IdObjectFind(PPCContext& ctx, uint8_t* base) {
  guest::GuestMap map = IdMap(ctx, base);
  const uint32_t node = map.Find(uint32_t(ctx.r3));
  ctx.r3 = node == map.End() ? 0 : Load32(base, map.Payload(node));
}

// r3 = id: queued for the next flush, unchecked (0, absent and repeated ids are queued too).
void IdObjectQueueDestroy(PPCContext& ctx, uint8_t* base) { Queue(ctx, base, uint32_t(ctx.r3)); }

// Deletes the objects of the queued ids. A destructor may queue further ids, which this flush then
// handles too: the vector is walked by index, its length read anew before every entry.
void IdObjectFlushDestroyed(PPCContext& ctx, uint8_t* base) {
  guest::GuestMap map = IdMap(ctx, base);
  guest::GuestVector pending = Pending(ctx, base);
  for (uint32_t i = 0; i < pending.size(); ++i) {
    const uint32_t id = Load32(base, pending.At(i));
    const uint32_t node = map.Find(id);
    if (node == map.End()) continue;
    const uint32_t obj = Load32(base, map.Payload(node));
    if (obj != 0) CallVirtual(ctx, base, obj, id_object::kSlotDestruct, {1});
    // The destructor may have changed the map; the node of the id is looked up again.
    map.EraseKey(id);
  }
  pending.Clear();
}

// Calls one slot of every object in ascending id order. The successor is taken from the live tree
// at every step, so objects created during the walk are visited when their id sorts later.
template <typename Each>
void Walk(PPCContext& ctx, uint8_t* base, Each each) {
  guest::GuestMap map = IdMap(ctx, base);
  for (uint32_t node = map.Begin(); node != map.End(); node = map.Next(node)) {
    each(map.Key(node), Load32(base, map.Payload(node)));
  }
}

void IdObjectUpdateAll(PPCContext& ctx, uint8_t* base) {
  Walk(ctx, base, [&](uint32_t id, uint32_t obj) {
    if (CallVirtual(ctx, base, obj, id_object::kSlotUpdate) & 0xFF) Queue(ctx, base, id);
  });
}
void IdObjectStepAll(PPCContext& ctx, uint8_t* base) {
  Walk(ctx, base, [&](uint32_t, uint32_t obj) { CallVirtual(ctx, base, obj, id_object::kSlotEvaluateNow); });
}
void IdObjectDrawAll(PPCContext& ctx, uint8_t* base) {
  Walk(ctx, base, [&](uint32_t, uint32_t obj) { CallVirtual(ctx, base, obj, id_object::kSlotDraw); });
}

// The registry object's operations.
void IdObjectSystemOnStart(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, top_level::addr::kRegistrySetFixedRate, {uint32_t(ctx.r3), 1});
  ctx.r3 = 1;
}
void IdObjectSystemStep(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kIdObjectFlushDestroyed);
  CallGuest(ctx, base, addr::kIdObjectStepAll);
  ctx.r3 = 0;
}
void IdObjectSystemEnd(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void IdObjectSystemAnimate(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kIdObjectUpdateAll);
  CallGuest(ctx, base, addr::kIdObjectFlushDestroyed);
}
void IdObjectSystemDraw(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, addr::kIdObjectDrawAll); }

void IdObjectSystemStart(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kIdCounter, 0);
  CallGuest(ctx, base, top_level::addr::kRegistryAddChildPriority,
            {addr::kIdObjectSystem, addr::kIdObjectSystemName, uint32_t(kSystemPriority)});
}
void IdObjectSystemStop(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {addr::kIdObjectSystem});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kIdObjectRegister, IdObjectRegister)
REX_GUEST_FUNCTION(addr::kIdObjectCreate, IdObjectCreate)
REX_GUEST_FUNCTION(addr::kIdObjectFind, IdObjectFind)
REX_GUEST_FUNCTION(addr::kIdObjectQueueDestroy, IdObjectQueueDestroy)
REX_GUEST_FUNCTION(addr::kIdObjectFlushDestroyed, IdObjectFlushDestroyed)
REX_GUEST_FUNCTION(addr::kIdObjectUpdateAll, IdObjectUpdateAll)
REX_GUEST_FUNCTION(addr::kIdObjectStepAll, IdObjectStepAll)
REX_GUEST_FUNCTION(addr::kIdObjectDrawAll, IdObjectDrawAll)
REX_GUEST_FUNCTION(addr::kIdObjectSystemOnStart, IdObjectSystemOnStart)
REX_GUEST_FUNCTION(addr::kIdObjectSystemStep, IdObjectSystemStep)
REX_GUEST_FUNCTION(addr::kIdObjectSystemEnd, IdObjectSystemEnd)
REX_GUEST_FUNCTION(addr::kIdObjectSystemAnimate, IdObjectSystemAnimate)
REX_GUEST_FUNCTION(addr::kIdObjectSystemDraw, IdObjectSystemDraw)
REX_GUEST_FUNCTION(addr::kIdObjectSystemStart, IdObjectSystemStart)
REX_GUEST_FUNCTION(addr::kIdObjectSystemStop, IdObjectSystemStop)

}  // namespace game::assets
