// The stub channel set: a static registry object of seven numbered channels whose operations are
// all empty. The calls exist, keep their range checks and answer fixed results.
#include "game/shared_store/frame_layout.h"
#include "game/top_level/registry_addresses.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace channel_set;

// The register is cut to its low 32 bits and read as signed, so 0xFFFFFFFF counts as -1 and fails.
// Only 0 to kChannelCount - 1 pass.
bool InRange(uint64_t channel) { return int32_t(channel) >= 0 && int32_t(channel) < int32_t(kChannelCount); }

// Each operation is reached through the dispatcher, with the channel's record and its number as
// arguments. Arguments travel in ctx.r3 and up, which is why callers read the set address before
// the visit and write their result after it.
void VisitChannels(PPCContext& ctx, uint8_t* base, uint32_t set) {
  for (uint32_t k = 0; k < kChannelCount; ++k) {
    rex::CallGuest(ctx, base, addr::kStubChannelOperation, {set + kChannels + kChannelSize * k, k});
  }
}

// The registry object's constructor has to run first, so that the set's own vtable is stored over
// whatever the constructor left there. The exit routine is registered last, once there is a
// complete object to destroy.
void ChannelSetInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {addr::kChannelSet});
  rex::Store32(base, addr::kChannelSet, addr::kChannelSetVtable);
  // Clears the channel records only, from kChannels on.
  rex::FillGuest(base, addr::kChannelSet + kChannels, 0, kChannelCount * kChannelSize);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kChannelSetExit});
}
void ChannelSetExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kChannelSet});
}

void StubChannelSetRegister(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddChildPriority, {addr::kChannelSet, addr::kChannelSetName, kPriority});
}
void StubChannelSetRequestEnd(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {addr::kChannelSet});
}

void StubChannelSetStart(PPCContext& ctx, uint8_t* base) {
  // The set comes from r3 here, as the object of the call, while StubChannelCallAll always visits
  // the static set.
  VisitChannels(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = 1;
}
void StubChannelSetUpdate(PPCContext& ctx, uint8_t* base) {
  VisitChannels(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = 0;
}
void StubChannelSetEnd(PPCContext& ctx, uint8_t* base) {
  VisitChannels(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = 1;
}
// Sets no result of its own, unlike the three routines above.
void StubChannelSetDraw(PPCContext& ctx, uint8_t* base) { VisitChannels(ctx, base, uint32_t(ctx.r3)); }

// (channel, up to three words)
void StubChannelCall(PPCContext& ctx, uint8_t* base) {
  const uint64_t channel = ctx.r3;
  // An out-of-range channel returns with r3 untouched and no operation called.
  if (!InRange(channel)) return;
  rex::CallGuest(ctx, base, addr::kStubChannelOperation,
                 {addr::kChannelSet + kChannels + kChannelSize * uint32_t(channel), ctx.r4, ctx.r5, ctx.r6});
}
void StubChannelCallAll(PPCContext& ctx, uint8_t* base) { VisitChannels(ctx, base, addr::kChannelSet); }
void StubChannelQuery(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
// Shares InRange with StubChannelCall, so a 1 here means a call on that channel reaches the
// operation.
void StubChannelTest(PPCContext& ctx, uint8_t*) { ctx.r3 = InRange(ctx.r3) ? 1 : 0; }
void StubChannelOperation(PPCContext&, uint8_t*) {}

}  // namespace

// Binds guest addresses to the routines above; the visits' calls to kStubChannelOperation arrive
// through this table.
REX_GUEST_FUNCTION(addr::kChannelSetInitialiser, ChannelSetInitialiser)
REX_GUEST_FUNCTION(addr::kChannelSetExit, ChannelSetExit)
REX_GUEST_FUNCTION(addr::kStubChannelSetRegister, StubChannelSetRegister)
REX_GUEST_FUNCTION(addr::kStubChannelSetRequestEnd, StubChannelSetRequestEnd)
REX_GUEST_FUNCTION(addr::kStubChannelSetStart, StubChannelSetStart)
REX_GUEST_FUNCTION(addr::kStubChannelSetUpdate, StubChannelSetUpdate)
REX_GUEST_FUNCTION(addr::kStubChannelSetEnd, StubChannelSetEnd)
REX_GUEST_FUNCTION(addr::kStubChannelSetDraw, StubChannelSetDraw)
REX_GUEST_FUNCTION(addr::kStubChannelCall, StubChannelCall)
REX_GUEST_FUNCTION(addr::kStubChannelCallAll, StubChannelCallAll)
REX_GUEST_FUNCTION(addr::kStubChannelQuery, StubChannelQuery)
REX_GUEST_FUNCTION(addr::kStubChannelTest, StubChannelTest)
REX_GUEST_FUNCTION(addr::kStubChannelOperation, StubChannelOperation)

}  // namespace game::shared_store
