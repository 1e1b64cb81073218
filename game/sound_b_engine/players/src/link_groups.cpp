// Pointer lists and link groups: a group ties players together so that its members start at one
// moment, after the members of an earlier group (its predecessors) have become idle.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {

// Doubly linked lists of words kept in guest memory, and link groups built on two such lists:
// predecessors and members. A group made after an earlier one lists that group's members as its
// predecessors and is put down with each of them as a waiting group. Once started, an update marks
// it complete when its members are primed and its predecessors are not busy; it is finished when
// both lists are empty. One signed 16-bit count covers the creator and each list node. Unlinking
// frees the node, so whoever walks a list has to read the next link first, and the node must
// belong to the list given.
void LinkListUnlink(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t node) {
  const uint32_t prev = rex::Load32(base, node + link_list::kPrevious), next = rex::Load32(base, node + link_list::kNext);
  if (rex::Load32(base, list + link_list::kFirst) == node) rex::Store32(base, list + link_list::kFirst, next);
  if (rex::Load32(base, list + link_list::kLast) == node) rex::Store32(base, list + link_list::kLast, prev);
  if (prev != 0) rex::Store32(base, prev + link_list::kNext, next);
  if (next != 0) rex::Store32(base, next + link_list::kPrevious, prev);
  rex::CallGuest(ctx, base, ba::kSndBDelete, {node, link_list::kNodeSize});
  rex::Store32(base, list + link_list::kCount, rex::Load32(base, list + link_list::kCount) - 1);
}

namespace {

// SndBLinkListNewNode (r3 list, r4 value address, r5 allocator, r6 mode) -> r3 node or 0.
void SndBLinkListNewNode(PPCContext& ctx, uint8_t* base) {
  // r4 is the address of a cell, not the value itself. The word is copied into the node, so the
  // cell may be a stack temporary that is gone after the call.
  const uint32_t value = rex::Load32(base, uint32_t(ctx.r4));
  const uint32_t allocator = uint32_t(ctx.r5), mode = uint32_t(ctx.r6);
  const uint32_t node = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNew, {link_list::kNodeSize, allocator, mode, addr::kLinkNodeTag, 4}));
  if (node == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgLinkNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // Append relies on these zeros: for an empty list it writes no links, and a sole node must have
  // 0 on both sides for the walks to end.
  rex::Store32(base, node + link_list::kPrevious, 0);
  rex::Store32(base, node + link_list::kNext, 0);
  rex::Store32(base, node + link_list::kValue, value);
  ctx.r3 = node;
}

// SndBLinkListAppend (r3 list, r4 value address, r5 allocator, r6 mode) -> r3 1, or 0 with the list
// unchanged.
void SndBLinkListAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  // The node is made before any list word is written, which is why a failed allocation needs no
  // undo.
  const uint32_t node = uint32_t(rex::CallGuest(ctx, base, addr::kSndBLinkListNewNode, {list, ctx.r4, ctx.r5, ctx.r6}));
  if (node == 0) {
    ctx.r3 = 0;
    return;
  }
  if (const uint32_t last = rex::Load32(base, list + link_list::kLast); last != 0) {
    rex::Store32(base, node + link_list::kPrevious, last);
    // Must be read before the next line overwrites it, or the new node would point at itself. The
    // tail's next link is 0, so the new node takes over the end mark.
    rex::Store32(base, node + link_list::kNext, rex::Load32(base, last + link_list::kNext));
    rex::Store32(base, last + link_list::kNext, node);
    rex::Store32(base, list + link_list::kLast, node);
  } else {
    rex::Store32(base, list + link_list::kFirst, node);
    rex::Store32(base, list + link_list::kLast, node);
  }
  rex::Store32(base, list + link_list::kCount, rex::Load32(base, list + link_list::kCount) + 1);
  ctx.r3 = 1;
}

// SndBLinkListErase (r3 out next node, r4 list, r5 node): unlinks and frees the node.
void SndBLinkListErase(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), list = uint32_t(ctx.r4), node = uint32_t(ctx.r5);
  // Unlinking frees the node, so its next link has to be saved first. The caller gets 0 when the
  // erased node was the last.
  const uint32_t next = rex::Load32(base, node + link_list::kNext);
  LinkListUnlink(ctx, base, list, node);
  rex::Store32(base, out, next);
  ctx.r3 = out;
}

// The count is signed: a stored 0xFFFF reads back as -1, which Release treats like 0.
int16_t References(const uint8_t* base, uint32_t group) { return int16_t(rex::Load16(base, group + link_group::kReferences)); }
void SetReferences(uint8_t* base, uint32_t group, int32_t n) { rex::Store16(base, group + link_group::kReferences, uint16_t(int16_t(n))); }

// Shared by both ways of creating a group; `message` lets each report its own text when memory
// runs out. On 0 nothing has been made and the caller has nothing to free.
uint32_t NewGroup(PPCContext& ctx, uint8_t* base, uint32_t allocator, uint32_t key, uint32_t message) {
  const uint32_t group = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNew, {link_group::kSize, allocator, 2, addr::kLinkGroupTag, 4}));
  if (group == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
    return 0;
  }
  rex::Store32(base, group + link_group::kClass, addr::kSndBLinkGroupClass);
  rex::Store32(base, group + link_group::kAllocator, allocator);
  rex::Store32(base, group + link_group::kKey, key);
  // This reference belongs to the creator, and every list node adds one. A group with two
  // predecessors and three members stands at 6; when all five have left it is at 1, and the
  // creator's release destroys it.
  SetReferences(base, group, 1);
  rex::Store8(base, group + link_group::kStarted, 0);
  rex::Store8(base, group + link_group::kComplete, 0);
  // Both lists lie inside the group, so a list's address is the group plus an offset. Three zero
  // words are an empty list: append tests the last pointer, the walks test the first.
  for (uint32_t list : {link_group::kPredecessors, link_group::kMembers}) {
    for (uint32_t w : {link_list::kFirst, link_list::kLast, link_list::kCount}) rex::Store32(base, group + list + w, 0);
  }
  return group;
}

// Appends `value` to one of the group's lists through the group's allocator (mode 2).
bool AppendTo(PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t list, uint32_t value) {
  // Append wants the address of a guest cell, so the value is put on the guest stack for the
  // length of the call.
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  rex::Store32(base, cell, value);
  return rex::CallGuest(ctx, base, addr::kSndBLinkListAppend, {group + list, cell, rex::Load32(base, group + link_group::kAllocator), 2}) != 0;
}

// SndBLinkGroupCreate (r3 allocator, r4 key) -> r3 group or 0.
void SndBLinkGroupCreate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = NewGroup(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), addr::kMsgLinkGroupNoMemory);
}

// SndBLinkGroupCreateAfter (r3 allocator, r4 key, r5 earlier group) -> r3 group or 0.
void SndBLinkGroupCreateAfter(PPCContext& ctx, uint8_t* base) {
  const uint32_t earlier = uint32_t(ctx.r5);
  const uint32_t group = NewGroup(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), addr::kMsgLinkGroupAfterNoMemory);
  // A failed copy has already taken its nodes and their references back, so the count is 1 again
  // and this release destroys the group.
  if (group != 0 && rex::CallGuest(ctx, base, addr::kSndBLinkGroupCopyMembers, {group, earlier}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRelease, {group});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = group;
}

// SndBLinkGroupJoin (r3 group, r4 member) -> r3 1 or 0.
void SndBLinkGroupJoin(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // The count rises only after the node is in, so a failure changes nothing. Duplicates are not
  // looked for: a member joined twice has two nodes and two references, and Remove takes out both.
  if (!AppendTo(ctx, base, group, link_group::kMembers, uint32_t(ctx.r4))) {
    ctx.r3 = 0;
    return;
  }
  SetReferences(base, group, References(base, group) + 1);
  ctx.r3 = 1;
}

// SndBLinkGroupCopyMembers (r3 new group, r4 earlier group) -> r3 1, or 0 with the copy undone.
void SndBLinkGroupCopyMembers(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3), earlier = uint32_t(ctx.r4);
  // Only the earlier group's members are taken over, not its own predecessors. If it has no
  // members, the result is 1 and the new group has nothing to wait for.
  for (uint32_t node = rex::Load32(base, earlier + link_group::kMembers + link_list::kFirst); node != 0;
       node = rex::Load32(base, node + link_list::kNext)) {
    const uint32_t member = rex::Load32(base, node + link_list::kValue);
    const bool waiting = rex::CallGuest(ctx, base, addr::kSndBPlayerAddWaitingGroup, {member, group}) != 0;
    // The tie has two halves: the player knows the waiting group, and the group lists the player.
    // When only the append fails, the first half already stands for this member, so the undo must
    // cover it as well.
    if (!waiting || !AppendTo(ctx, base, group, link_group::kPredecessors, member)) {
      // Walks all the earlier members, not just those reached. With members A, B and C and a
      // failed append for B, the count went from 1 to 2 for A; removing A brings it back to 1, and
      // Remove finds no node for B or C.
      for (uint32_t n = rex::Load32(base, earlier + link_group::kMembers + link_list::kFirst); n != 0; n = rex::Load32(base, n + link_list::kNext)) {
        const uint32_t m = rex::Load32(base, n + link_list::kValue);
        rex::CallGuest(ctx, base, addr::kSndBLinkGroupRemove, {group, m});
        rex::CallGuest(ctx, base, addr::kSndBPlayerRemoveWaitingGroup, {m, group});
      }
      ctx.r3 = 0;
      return;
    }
    SetReferences(base, group, References(base, group) + 1);
  }
  ctx.r3 = 1;
}

// SndBLinkGroupRemove (r3 group, r4 object): every node holding the object, in both lists.
void SndBLinkGroupRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3), object = uint32_t(ctx.r4);
  for (uint32_t list : {link_group::kPredecessors, link_group::kMembers}) {
    uint32_t node = rex::Load32(base, group + list + link_list::kFirst);
    while (node != 0) {
      const uint32_t next = rex::Load32(base, node + link_list::kNext);
      if (rex::Load32(base, node + link_list::kValue) == object) {
        LinkListUnlink(ctx, base, group + list, node);
        // Lowers the count without testing it: a group is destroyed only in Release, even if the
        // count falls to 0 here.
        SetReferences(base, group, References(base, group) - 1);
      }
      node = next;
    }
  }
}

// SndBLinkGroupClear (r3 group): both lists emptied; the reference count stays.
void SndBLinkGroupClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // Takes the head each time, since unlinking moves the first pointer on to the next node. Only
  // nodes are freed; the players they name are not touched.
  for (uint32_t list : {link_group::kPredecessors, link_group::kMembers}) {
    while (const uint32_t node = rex::Load32(base, group + list + link_list::kFirst)) LinkListUnlink(ctx, base, group + list, node);
  }
}

// SndBLinkGroupRelease (r3 group): one reference less; destroyed at 0 or below.
void SndBLinkGroupRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  const int32_t left = References(base, group) - 1;
  SetReferences(base, group, left);
  if (int16_t(left) <= 0) {
    // The nodes must go before the group, because the deleting destructor frees only the group's
    // own block. Flag 1 asks it to free that block.
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupClear, {group});
    rex::CallVirtual(ctx, base, group, link_group::kSlotDelete, {1});
  }
}

// Sets a flag and tests nothing; completion is decided by a later Update.
void SndBLinkGroupStart(PPCContext& ctx, uint8_t* base) { rex::Store8(base, uint32_t(ctx.r3) + link_group::kStarted, 1); }
void SndBLinkGroupIsComplete(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, uint32_t(ctx.r3) + link_group::kComplete); }

// SndBLinkGroupUpdate (r3 group): complete once started, every member primed and every predecessor idle.
void SndBLinkGroupUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // Completion is a latch: once set, later changes in the players' states are not looked at again.
  if (rex::Load8(base, group + link_group::kStarted) != 1 || rex::Load8(base, group + link_group::kComplete) != 0) return;
  // One member that is not primed puts the decision off to the next update. An empty list passes,
  // so a started group without members waits for its predecessors alone.
  for (uint32_t node = rex::Load32(base, group + link_group::kMembers + link_list::kFirst); node != 0; node = rex::Load32(base, node + link_list::kNext)) {
    if (rex::Load32(base, rex::Load32(base, node + link_list::kValue) + player2::kStateCopy) != player_control::kPrimed) return;
  }
  for (uint32_t node = rex::Load32(base, group + link_group::kPredecessors + link_list::kFirst); node != 0;
       node = rex::Load32(base, node + link_list::kNext)) {
    if (rex::Load32(base, rex::Load32(base, node + link_list::kValue) + player2::kBusy) != 0) return;
  }
  rex::Store8(base, group + link_group::kComplete, 1);
}

// The started flag matters because a new group has empty lists too; without the test the pool
// would drop it before its members could join.
void SndBLinkGroupIsFinished(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  ctx.r3 = rex::Load8(base, group + link_group::kStarted) == 1 && rex::Load32(base, group + link_group::kPredecessors + link_list::kCount) == 0 &&
           rex::Load32(base, group + link_group::kMembers + link_list::kCount) == 0;
}

// The deleting destructor (r3 group, r4 flags) -> r3 group.
void SndBLinkGroupDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = uint32_t(ctx.r3);
  // Bit 0 of the flags decides whether the block is freed. The lists are not looked at, so they
  // have to be empty by now.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {group, link_group::kSize});
  ctx.r3 = group;
}

}  // namespace
// The functions above call one another by guest address, so each address must be paired with its
// own function here.
REX_GUEST_FUNCTION(addr::kSndBLinkListNewNode, SndBLinkListNewNode)
REX_GUEST_FUNCTION(addr::kSndBLinkListAppend, SndBLinkListAppend)
REX_GUEST_FUNCTION(addr::kSndBLinkListErase, SndBLinkListErase)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupCreate, SndBLinkGroupCreate)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupCreateAfter, SndBLinkGroupCreateAfter)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupJoin, SndBLinkGroupJoin)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupCopyMembers, SndBLinkGroupCopyMembers)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupRemove, SndBLinkGroupRemove)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupClear, SndBLinkGroupClear)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupRelease, SndBLinkGroupRelease)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupStart, SndBLinkGroupStart)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupIsComplete, SndBLinkGroupIsComplete)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupUpdate, SndBLinkGroupUpdate)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupIsFinished, SndBLinkGroupIsFinished)
REX_GUEST_FUNCTION(addr::kSndBLinkGroupDelete, SndBLinkGroupDelete)
}  // namespace game::sound_b_engine
