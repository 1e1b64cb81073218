// The insert point: a place in the render graph where one effect can be put into the signal path and
// taken out again. Two pass nodes carry the path; a bypass link joins them while no effect is in.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));
constexpr uint64_t kInvalid = uint64_t(int64_t(-2));

void ClearTreeHeader(uint8_t* base, uint32_t object) {
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain}) rex::Store32(base, object + w, 0);
}

// SndBPassNodeCreate (r3 allocator, r4 name) -> r3 node or 0.
void SndBPassNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t node = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {pass_node::kSize, allocator, addr::kSndBPassNodeTag, 8}));
  if (node == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPassNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, node + 4, name);
  rex::Store32(base, node + tree_object::kAllocator, allocator);
  ClearTreeHeader(base, node);
  rex::Store32(base, node + tree_object::kClass, addr::kSndBPassNodeClass);
  ctx.r3 = node;
}

// SndBPassNodeProcess (r3 node, r4 out set, ...) -> what the input's process gives. The owner of the
// first received link renders with the caller's other registers unchanged; no link, nothing happens.
void SndBPassNodeProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = rex::Load32(base, uint32_t(ctx.r3) + tree_object::kReceivedHead);
  if (link == 0) return;
  const uint32_t owner = rex::Load32(base, link + tree_link::kOwnerTop);
  if (owner == 0) return;
  rex::CallVirtual(ctx, base, owner, pass_node::kSlotProcess);
}

// SndBPassNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBPassNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, node + tree_object::kClass, addr::kSndBPassNodeClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {node});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {node, pass_node::kSize});
  ctx.r3 = node;
}

// SndBInsertPointRelease (r3 point): the bypass link, then both nodes; each word cleared after.
void SndBInsertPointRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  if (const uint32_t link = rex::Load32(base, point + insert_point::kBypass); link != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {link, tree_link::kSize});
    rex::Store32(base, point + insert_point::kBypass, 0);
  }
  for (uint32_t word : {insert_point::kOutput, insert_point::kInput}) {
    if (const uint32_t node = rex::Load32(base, point + word); node != 0) {
      rex::CallVirtual(ctx, base, node, pass_node::kSlotDelete, {1});
      rex::Store32(base, point + word, 0);
    }
  }
}

// SndBInsertPointBuild (r3 point) -> r3 1, or 0 when a member could not be made.
void SndBInsertPointBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, point + tree_object::kAllocator);
  const uint32_t input = uint32_t(rex::CallGuest(ctx, base, addr::kSndBPassNodeCreate, {allocator, addr::kInsertPointInputName}));
  rex::Store32(base, point + insert_point::kInput, input);
  const uint32_t output = uint32_t(rex::CallGuest(ctx, base, addr::kSndBPassNodeCreate, {allocator, addr::kInsertPointOutputName}));
  rex::Store32(base, point + insert_point::kOutput, output);
  const uint32_t bypass = uint32_t(rex::CallGuest(ctx, base, audio_b_modules::addr::kSndBListCreate, {allocator}));
  rex::Store32(base, point + insert_point::kBypass, bypass);
  if (input == 0 || output == 0 || bypass == 0) {
    rex::CallGuest(ctx, base, addr::kSndBInsertPointRelease, {point});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBSetField16, {point, input});
  rex::CallGuest(ctx, base, addr::kSndBSetField20, {point, output});
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirst, {input, bypass});
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirstReceived, {output, bypass});
  ctx.r3 = 1;
}

// SndBInsertPointCreate (r3 allocator, r4 name) -> r3 point or 0.
void SndBInsertPointCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t point = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {insert_point::kSize, allocator, addr::kSndBInsertPointTag, 8}));
  if (point == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgInsertPointNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, point + 4, name);
  rex::Store32(base, point + tree_object::kAllocator, allocator);
  rex::Store32(base, point + tree_object::kClass, addr::kSndBInsertPointClass);
  ClearTreeHeader(base, point);
  for (uint32_t w : {insert_point::kInput, insert_point::kOutput, insert_point::kBypass, insert_point::kEffect}) rex::Store32(base, point + w, 0);
  if (rex::CallGuest(ctx, base, addr::kSndBInsertPointBuild, {point}) == 0) {
    rex::CallVirtual(ctx, base, point, insert_point::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = point;
}

// SndBInsertPointDestroy (r3 point): release, then delete; a null point is ignored.
void SndBInsertPointDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  if (point == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBInsertPointRelease, {point});
  rex::CallVirtual(ctx, base, point, insert_point::kSlotDelete, {1});
}

// SndBInsertPointDelete (r3 point, r4 flags) -> r3 point.
void SndBInsertPointDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, point + tree_object::kClass, addr::kSndBInsertPointClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {point});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {point, insert_point::kSize});
  ctx.r3 = point;
}

// Moves the path: the input node's owned link `from_in` and the output node's received link `from_out`
// are replaced by `to_in` and `to_out`.
void Rewire(PPCContext& ctx, uint8_t* base, uint32_t point, uint32_t from_in, uint32_t to_in, uint32_t from_out,
            uint32_t to_out) {
  const uint32_t input = rex::Load32(base, point + insert_point::kInput);
  const uint32_t output = rex::Load32(base, point + insert_point::kOutput);
  rex::CallGuest(ctx, base, addr::kSndBTreeUnlink, {input, from_in});
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirst, {input, to_in});
  rex::CallGuest(ctx, base, addr::kSndBTreeUnlinkReceived, {output, from_out});
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirstReceived, {output, to_out});
}

// SndBInsertPointInsert (r3 point, r4 effect) -> r3 1, or 0 when refused.
void SndBInsertPointInsert(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  const uint32_t effect = uint32_t(ctx.r4);
  if (effect == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgInsertNullEffect, kInvalid});
    ctx.r3 = 0;
    return;
  }
  if (rex::Load32(base, point + insert_point::kEffect) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgInsertOccupied});
    ctx.r3 = 0;
    return;
  }
  const uint32_t bypass = rex::Load32(base, point + insert_point::kBypass);
  const uint32_t in = uint32_t(rex::CallVirtual(ctx, base, effect, insert_point::kEffectSlotInputLink));
  const uint32_t out = uint32_t(rex::CallVirtual(ctx, base, effect, insert_point::kEffectSlotOutputLink));
  Rewire(ctx, base, point, bypass, in, bypass, out);
  rex::Store32(base, point + insert_point::kEffect, effect);
  ctx.r3 = 1;
}

// SndBInsertPointRemove (r3 point, r4 effect): puts the bypass back when the effect is the inserted one.
void SndBInsertPointRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t point = uint32_t(ctx.r3);
  const uint32_t effect = uint32_t(ctx.r4);
  if (effect == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgRemoveNullEffect, kInvalid});
    return;
  }
  if (rex::Load32(base, point + insert_point::kEffect) != effect) return;
  const uint32_t bypass = rex::Load32(base, point + insert_point::kBypass);
  const uint32_t in = uint32_t(rex::CallVirtual(ctx, base, effect, insert_point::kEffectSlotInputLink));
  const uint32_t out = uint32_t(rex::CallVirtual(ctx, base, effect, insert_point::kEffectSlotOutputLink));
  Rewire(ctx, base, point, in, bypass, out, bypass);
  rex::Store32(base, point + insert_point::kEffect, 0);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBPassNodeCreate, SndBPassNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBPassNodeProcess, SndBPassNodeProcess)
REX_GUEST_FUNCTION(addr::kSndBPassNodeDelete, SndBPassNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBInsertPointRelease, SndBInsertPointRelease)
REX_GUEST_FUNCTION(addr::kSndBInsertPointBuild, SndBInsertPointBuild)
REX_GUEST_FUNCTION(addr::kSndBInsertPointCreate, SndBInsertPointCreate)
REX_GUEST_FUNCTION(addr::kSndBInsertPointDestroy, SndBInsertPointDestroy)
REX_GUEST_FUNCTION(addr::kSndBInsertPointDelete, SndBInsertPointDelete)
REX_GUEST_FUNCTION(addr::kSndBInsertPointInsert, SndBInsertPointInsert)
REX_GUEST_FUNCTION(addr::kSndBInsertPointRemove, SndBInsertPointRemove)
}  // namespace game::sound_b_processing
