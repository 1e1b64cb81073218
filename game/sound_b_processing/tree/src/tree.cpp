// The root class's destructor body and the object tree: link records between an owner tree and a
// receiver tree, kept on two singly linked lists (newest first) of each tree's top object.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// One side of the tree: the chain word that leads to the top, the list head on the top and the
// link's next word for that list.
struct Side {
  uint32_t chain;
  uint32_t head;
  uint32_t next;
};
constexpr Side kReceived{tree_object::kReceiverChain, tree_object::kReceivedHead, tree_link::kNextReceived};
constexpr Side kOwned{tree_object::kOwnerChain, tree_object::kOwnedHead, tree_link::kNextOwned};

uint32_t TopOf(const uint8_t* base, uint32_t object, const Side& side) {
  uint32_t top = object;
  for (uint32_t up = rex::Load32(base, top + side.chain); up != 0; up = rex::Load32(base, top + side.chain)) top = up;
  return top;
}

void Push(uint8_t* base, uint32_t top, uint32_t link, const Side& side) {
  const uint32_t head = rex::Load32(base, top + side.head);
  if (head != 0) rex::Store32(base, link + side.next, head);
  rex::Store32(base, top + side.head, link);
}

// Takes the link off the side's list of the object's top. A link that is not on the list ends the walk
// at the list's end with a notice instead of following a null next word.
void Remove(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t link, const Side& side) {
  if (link == 0) return;
  const uint32_t top = TopOf(base, object, side);
  uint32_t entry = rex::Load32(base, top + side.head);
  if (entry == 0) return;
  const uint32_t after = rex::Load32(base, link + side.next);
  if (entry == link) {
    rex::Store32(base, top + side.head, after);
    return;
  }
  for (uint32_t next = rex::Load32(base, entry + side.next); next != link; next = rex::Load32(base, entry + side.next)) {
    if (next == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgTreeLinkMissing});
      return;
    }
    entry = next;
  }
  rex::Store32(base, entry + side.next, after);
}

// SndBBaseDestruct (r3 object) -> r3 unchanged.
void SndBBaseDestruct(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, uint32_t(ctx.r3) + tree_object::kClass, addr::kSndBRootClass);
}

// SndBTreeLinkFirstReceived (r3 object, r4 link).
void SndBTreeLinkFirstReceived(PPCContext& ctx, uint8_t* base) {
  Push(base, TopOf(base, uint32_t(ctx.r3), kReceived), uint32_t(ctx.r4), kReceived);
}

// SndBTreeLinkFirst (r3 object, r4 link): also records the owner top in the link.
void SndBTreeLinkFirst(PPCContext& ctx, uint8_t* base) {
  const uint32_t top = TopOf(base, uint32_t(ctx.r3), kOwned);
  Push(base, top, uint32_t(ctx.r4), kOwned);
  rex::Store32(base, uint32_t(ctx.r4) + tree_link::kOwnerTop, top);
}

// SndBTreeUnlinkReceived (r3 object, r4 link).
void SndBTreeUnlinkReceived(PPCContext& ctx, uint8_t* base) {
  Remove(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), kReceived);
}

// SndBTreeUnlink (r3 object, r4 link).
void SndBTreeUnlink(PPCContext& ctx, uint8_t* base) { Remove(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), kOwned); }

// SndBTreeCountLinks (r3 object) -> r3 the number of owned links of the owner-chain top.
void SndBTreeCountLinks(PPCContext& ctx, uint8_t* base) {
  const uint32_t top = TopOf(base, uint32_t(ctx.r3), kOwned);
  uint32_t n = 0;
  for (uint32_t link = rex::Load32(base, top + tree_object::kOwnedHead); link != 0; link = rex::Load32(base, link + tree_link::kNextOwned)) ++n;
  ctx.r3 = n;
}

// SndBTreeAttach (r3 owner, r4 receiver) -> r3 the new link, or 0.
void SndBTreeAttach(PPCContext& ctx, uint8_t* base) {
  const uint32_t owner = uint32_t(ctx.r3);
  const uint32_t receiver = uint32_t(ctx.r4);
  if (receiver == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t link = uint32_t(rex::CallGuest(ctx, base, audio_b_modules::addr::kSndBListCreate,
                                                {rex::Load32(base, owner + tree_object::kAllocator)}));
  if (link == 0) {
    ctx.r3 = 0;
    return;
  }
  if (const uint32_t up = rex::Load32(base, owner + tree_object::kOwnerChain); up != 0) {
    rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirst, {up, link});
  } else {
    Push(base, owner, link, kOwned);
    rex::Store32(base, link + tree_link::kOwnerTop, owner);
  }
  if (const uint32_t up = rex::Load32(base, receiver + tree_object::kReceiverChain); up != 0) {
    rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirstReceived, {up, link});
  } else {
    Push(base, receiver, link, kReceived);
  }
  ctx.r3 = link;
}

// SndBTreeDetach (r3 owner, r4 receiver or 0, r5 link).
void SndBTreeDetach(PPCContext& ctx, uint8_t* base) {
  const uint32_t owner = uint32_t(ctx.r3);
  const uint32_t receiver = uint32_t(ctx.r4);
  const uint32_t link = uint32_t(ctx.r5);
  if (link == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBTreeUnlink, {owner, link});
  if (receiver != 0) rex::CallGuest(ctx, base, addr::kSndBTreeUnlinkReceived, {receiver, link});
  rex::CallGuest(ctx, base, ba::kSndBDelete, {link, tree_link::kSize});
}

// SndBStoreGlobal4E88: the constructor step several constructors share.
void SndBStoreGlobal4E88(PPCContext&, uint8_t* base) {
  rex::Store32(base, addr::kSndBGlobal4E88, addr::kSndBGlobal4E88Value);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBBaseDestruct, SndBBaseDestruct)
REX_GUEST_FUNCTION(addr::kSndBTreeLinkFirstReceived, SndBTreeLinkFirstReceived)
REX_GUEST_FUNCTION(addr::kSndBTreeUnlinkReceived, SndBTreeUnlinkReceived)
REX_GUEST_FUNCTION(addr::kSndBTreeLinkFirst, SndBTreeLinkFirst)
REX_GUEST_FUNCTION(addr::kSndBTreeUnlink, SndBTreeUnlink)
REX_GUEST_FUNCTION(addr::kSndBTreeCountLinks, SndBTreeCountLinks)
REX_GUEST_FUNCTION(addr::kSndBTreeAttach, SndBTreeAttach)
REX_GUEST_FUNCTION(addr::kSndBTreeDetach, SndBTreeDetach)
REX_GUEST_FUNCTION(addr::kSndBStoreGlobal4E88, SndBStoreGlobal4E88)
}  // namespace game::sound_b_processing
