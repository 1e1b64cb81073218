// The source group: one child per source stream, every child attached as owner to a 16-channel
// mixing node that the group makes its own owner-side top object, so whatever renders from the group
// renders the node and the node mixes all children. Also the render base's destructor steps.
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Builds and takes down a group in stages: the constructor records allocator and child count,
// Build makes the node, the pair array and the children, and Release undoes whatever part of that
// exists. Build relies on the constructor having run, and it uses Release as its own failure path,
// so each stored word must be either 0 or a finished member. Children are made and released
// through the group's class slots, while the node and the array are handled directly. Destroy
// joins Release and the delete slot; the delete functions by themselves free only the object.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// SndBMixNode16Construct (r3 node, r4 allocator, r5 name) -> r3 node.
void SndBMixNode16Construct(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  rex::Store32(base, node + 4, uint32_t(ctx.r5));
  rex::Store32(base, node + tree_object::kAllocator, uint32_t(ctx.r4));
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain}) rex::Store32(base, node + w, 0);
  rex::Store32(base, node + tree_object::kClass, addr::kSndBMixNode16Class);
  const uint32_t set = node + mix_node16::kSet;
  // The node stores the address of a set inside itself, and the buffer addresses below are
  // absolute too, so a constructed node cannot be moved by copying its bytes.
  rex::Store32(base, node + mix_node16::kSetAddress, set);
  rex::Store32(base, set + channel_set::kBufferCount, channel_set::kMaxBuffers);
  rex::Store32(base, set + channel_set::kChannelCount, 0);
  rex::Store32(base, set + channel_set::kSampleCount, channel_set::kBlockSamples);
  rex::Store32(base, set + channel_set::kSingle76, rex::Load32(base, addr::kChannelSetSingle));
  std::memset(rex::HostPtr(base, set + channel_set::kPresence), 0, channel_set::kMaxBuffers);
  for (uint32_t i = 0; i < channel_set::kMaxBuffers; ++i) {
    // The buffers follow one another inside the node: buffer 0 starts at kBuffers, buffer 3 three
    // strides of kBufferBytes later.
    rex::Store32(base, set + channel_set::kBuffers + 4 * i, node + mix_node16::kBuffers + mix_node16::kBufferBytes * i);
  }
  ctx.r3 = node;
}

// SndBMixNode16Create (r3 allocator, r4 name) -> r3 node or 0.
void SndBMixNode16Create(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t node = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {mix_node16::kSize, allocator, addr::kSndBMixNode16Tag, 16}));
  if (node == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgMixNode16NoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // The constructor hands the node back, so its result serves directly as the result here.
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBMixNode16Construct, {node, allocator, name});
}

// SndBMixNode16Delete (r3 node, r4 flags) -> r3 node.
void SndBMixNode16Delete(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, node + tree_object::kClass, addr::kSndBMixNode16Class);
  const uint32_t set = node + mix_node16::kSet;
  const uint32_t count = std::min(rex::Load32(base, set + channel_set::kBufferCount), channel_set::kMaxBuffers);
  // The sample buffers belong to the node's own block, so their addresses are only forgotten. The
  // bound on count keeps the loop inside the slot table.
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, set + channel_set::kBuffers + 4 * i, 0);
  rex::Store32(base, set + channel_set::kBufferCount, 0);
  // The class word steps down to the plain mix node before the base destructor runs, so a slot
  // call made from there would no longer reach this class's functions.
  rex::Store32(base, node + tree_object::kClass, bm::kSndBMixNodeClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {node});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {node, mix_node16::kSize});
  ctx.r3 = node;
}

// The node's release (its slot 2): it owns nothing but itself.
void SndBMixNode16Release(PPCContext& ctx, uint8_t* base) {
  // Flag 1 asks the delete function to free the memory as well, so the node must not be used after
  // this call.
  rex::CallVirtual(ctx, base, uint32_t(ctx.r3), mix_node16::kSlotDelete, {1});
}

// SndBSourceGroupConstruct (r3 group, r4 allocator, r5 name, r6 configuration).
void SndBSourceGroupConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  rex::Store32(base, group + 4, uint32_t(ctx.r5));
  rex::Store32(base, group + tree_object::kAllocator, uint32_t(ctx.r4));
  rex::Store32(base, group + tree_object::kClass, addr::kSndBSourceGroupClass);
  // With node and pairs at 0, a release before Build finds nothing to do.
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain, source_group::kNode, source_group::kPairs}) {
    rex::Store32(base, group + w, 0);
  }
  // The count is taken from the configuration unchecked; Build tests its range before using it.
  rex::Store32(base, group + source_group::kCount, rex::Load32(base, uint32_t(ctx.r6) + source_group::kConfigCount));
}

// SndBSourceGroupRelease (r3 group): children with their links, the array, the node.
void SndBSourceGroupRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // The node is read once and released last, because each child still has to be detached from it.
  const uint32_t node = rex::Load32(base, group + source_group::kNode);
  if (const uint32_t pairs = rex::Load32(base, group + source_group::kPairs); pairs != 0) {
    const uint32_t count = rex::Load32(base, group + source_group::kCount);
    // A partly built array is fine here. With a count of 4 and a failure at child 2, pairs 0 and 1
    // are detached and released, while pairs 2 and 3 hold zeros and are passed over.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t pair = pairs + source_group::kPairSize * i;
      const uint32_t link = rex::Load32(base, pair + source_group::kPairLink), child = rex::Load32(base, pair + source_group::kPairChild);
      // A child whose attach failed has no link; it skips the detach but is still released below.
      if (node != 0 && child != 0 && link != 0) rex::CallGuest(ctx, base, addr::kSndBTreeDetach, {child, node, link});
      if (child != 0) {
        rex::CallVirtual(ctx, base, group, source_group::kSlotReleaseChild, {child});
        rex::Store32(base, pair + source_group::kPairChild, 0);
      }
    }
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {rex::Load32(base, group + tree_object::kAllocator), pairs});
    rex::Store32(base, group + source_group::kPairs, 0);
    // The count goes with the array, so a later Build on the same group would make no children
    // unless the count is set again.
    rex::Store32(base, group + source_group::kCount, 0);
  }
  if (node != 0) {
    rex::CallVirtual(ctx, base, node, mix_node16::kSlotRelease);
    rex::Store32(base, group + source_group::kNode, 0);
  }
}

// SndBSourceGroupBuild (r3 group, r4 configuration) -> r3 1, or 0 with everything undone.
void SndBSourceGroupBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  const uint32_t config = uint32_t(ctx.r4);
  const uint32_t allocator = rex::Load32(base, group + tree_object::kAllocator);
  // Common exit for every failure: it reports, undoes what was built and gives 0. Message 0 means
  // the cause has been reported already. The result is written last because the calls before it
  // use r3 too.
  auto fail = [&](uint32_t message) {
    if (message != 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
    rex::CallGuest(ctx, base, addr::kSndBSourceGroupRelease, {group});
    ctx.r3 = 0;
  };
  const uint32_t node = uint32_t(rex::CallGuest(ctx, base, addr::kSndBMixNode16Create, {allocator, addr::kGroupNodeName}));
  // Stored before the test, so that Release sees the node on every later failure.
  rex::Store32(base, group + source_group::kNode, node);
  if (node == 0) return fail(addr::kMsgGroupNodeNoMemory);
  rex::CallGuest(ctx, base, addr::kSndBSetField20, {group, node});
  // A count whose array would not fit in 32 bits is refused before anything is asked for.
  const uint32_t count = rex::Load32(base, group + source_group::kCount);
  if (count > source_group::kMaxChildren) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgChildCountRange, count});
    // Release clears the count only together with an array. None exists yet, so the count is reset
    // here, and likewise when the array allocation fails.
    rex::Store32(base, group + source_group::kCount, 0);
    return fail(0);
  }
  const uint32_t pairs = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, count * source_group::kPairSize, addr::kSndBGroupPairsTag, 8}));
  rex::Store32(base, group + source_group::kPairs, pairs);
  if (pairs == 0) {
    rex::Store32(base, group + source_group::kCount, 0);
    return fail(addr::kMsgGroupPairsNoMemory);
  }
  // The array must be zero before the first child is made, since Release walks all count pairs
  // even if the loop stops early.
  std::memset(rex::HostPtr(base, pairs), 0, size_t(count) * source_group::kPairSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pair = pairs + source_group::kPairSize * i;
    const uint32_t child = uint32_t(rex::CallVirtual(ctx, base, group, source_group::kSlotMakeChild, {config, i}));
    // The child is recorded before it is attached, so a failing attach still leaves it where
    // Release finds it.
    rex::Store32(base, pair + source_group::kPairChild, child);
    if (child == 0) return fail(addr::kMsgGroupChildNoMemory);
    const uint32_t link = uint32_t(rex::CallGuest(ctx, base, addr::kSndBTreeAttach, {child, node}));
    rex::Store32(base, pair + source_group::kPairLink, link);
    if (link == 0) return fail(addr::kMsgGroupLinkNoMemory);
  }
  ctx.r3 = 1;
}

// SndBSourceGroupMakeChild (r3 group, r4 configuration, r5 index) -> r3 child or 0.
void SndBSourceGroupMakeChild(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  const uint32_t config = uint32_t(ctx.r4);
  const uint32_t index = uint32_t(ctx.r5);
  // The record lives in a guest stack frame and is gone when this function returns.
  rex::GuestStackFrame frame(ctx, base, source_group::kChildRecordSize);
  const uint32_t record = frame.Local();
  const uint32_t words = rex::Load32(base, config + source_group::kConfigChildWords);
  // The configuration points to an array with one 32-bit word per child, so index 3 reads 12 bytes
  // in. The array needs at least as many words as the group's count.
  rex::Store32(base, record + source_group::kChildWord, rex::Load32(base, words + 4 * index));
  rex::Store32(base, record + source_group::kChildWord4, rex::Load32(base, config + source_group::kConfigWord0));
  rex::Store32(base, record + source_group::kChildWord8, rex::Load32(base, config + source_group::kConfigWord4));
  rex::Store32(base, record + source_group::kChildValue, rex::Load32(base, config + source_group::kConfigValue));
  rex::Store32(base, record + source_group::kChildIndex, index);
  // The shift divides by 128 and drops the rest: 1000 gives 7, and anything below 128 gives 0.
  rex::Store32(base, record + source_group::kChildBlocks, rex::Load32(base, config + source_group::kConfigWord12) >> 7);
  // A result of 0 goes back to Build, which then undoes the whole group.
  ctx.r3 = rex::CallGuest(ctx, base, be::kSndBGroupChildCreate, {rex::Load32(base, group + tree_object::kAllocator), addr::kGroupChildName, record});
}

// SndBSourceGroupDestroy (r3 group): release, then delete.
void SndBSourceGroupDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // The release has to come first, as the delete slot does not look at children, array or node.
  // The group must not be null, because its words are read at once.
  rex::CallGuest(ctx, base, addr::kSndBSourceGroupRelease, {group});
  rex::CallVirtual(ctx, base, group, source_group::kSlotDelete, {1});
}

// SndBSourceGroupDelete (r3 group, r4 flags) -> r3 group.
void SndBSourceGroupDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  // The class word goes straight to the render base, the same two steps as SndBRenderBaseDestruct.
  // Whatever Release did not free before this point is lost with the group's words.
  rex::Store32(base, group + tree_object::kClass, addr::kSndBRenderBaseClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {group});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {group, source_group::kSize});
  ctx.r3 = group;
}

// SndBRenderBaseDestruct (r3 object) -> r3 object.
void SndBRenderBaseDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // Setting the class word first makes the object a plain render base for the rest of its
  // destruction, whatever class it had before.
  rex::Store32(base, object + tree_object::kClass, addr::kSndBRenderBaseClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {object});
  ctx.r3 = object;
}

// SndBRenderBaseDelete (r3 object, r4 flags) -> r3 object.
void SndBRenderBaseDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBRenderBaseDestruct, {object});
  // The size passed is that of a bare render base; the group has its own delete function, which
  // passes the group's size.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, render_base::kSize});
  ctx.r3 = object;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBMixNode16Construct, SndBMixNode16Construct)
REX_GUEST_FUNCTION(addr::kSndBMixNode16Create, SndBMixNode16Create)
REX_GUEST_FUNCTION(addr::kSndBMixNode16Delete, SndBMixNode16Delete)
REX_GUEST_FUNCTION(addr::kSndBMixNode16Release, SndBMixNode16Release)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupConstruct, SndBSourceGroupConstruct)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupRelease, SndBSourceGroupRelease)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupBuild, SndBSourceGroupBuild)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupMakeChild, SndBSourceGroupMakeChild)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupDestroy, SndBSourceGroupDestroy)
REX_GUEST_FUNCTION(addr::kSndBSourceGroupDelete, SndBSourceGroupDelete)
REX_GUEST_FUNCTION(addr::kSndBRenderBaseDestruct, SndBRenderBaseDestruct)
REX_GUEST_FUNCTION(addr::kSndBRenderBaseDelete, SndBRenderBaseDelete)
}  // namespace game::sound_b_processing
