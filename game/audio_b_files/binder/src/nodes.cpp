// The binder's global state and bind nodes: start-up in the file system's work area, the sorted id
// index, memory hooks with locked forwarders, the status query and the release of nodes back to the
// free list. Nothing here allocates after start-up.
#include "binder_internal.h"

namespace game::audio_b_files {
namespace {

using namespace binder_internal;

// Gives the bytes to pass to start-up: a path buffer plus kPerNode for each node, and kAreaExtra
// once. SndBBinderInit tests its area against the same formula, so the two must change together. A
// count of zero needs no area at all.
void SndBBinderWorkSize(PPCContext& ctx, uint8_t*) {
  const uint32_t count = rex::Low32(ctx.r3), path = rex::Low32(ctx.r4);
  ctx.r3 = count == 0 ? 0 : uint32_t(count * (path + bind_node::kPerNode) + bind_node::kAreaExtra);
}

// The two arrays run in parallel: slot i of kLockFields holds the handle of the lock built in slot
// i of kLockAreas.
constexpr uint32_t kLockFields[3] = {binder_state::kTreeLock, binder_state::kListLock, binder_state::kHookLock};
constexpr uint32_t kLockAreas[3] = {binder_state::kTreeLockArea, binder_state::kListLockArea, binder_state::kHookLockArea};

// Zero handles are skipped, so this also cleans up after a start-up that got only some of its
// locks. Clearing each field makes a second call do nothing.
void DestroyLocks(PPCContext& ctx, uint8_t* base) {
  for (uint32_t f : kLockFields) {
    if (const uint32_t lock = Global(base, f); lock != 0) rex::CallGuest(ctx, base, ba::kSndBLockDestroy, {lock});
    SetGlobal(base, f, 0);
  }
}

void SndBBinderInit(PPCContext& ctx, uint8_t* base) {
  const int32_t count = S(ctx.r3);
  const uint32_t max_path = rex::Low32(ctx.r4), area = rex::Low32(ctx.r5);
  const int32_t size = S(ctx.r6);
  // A second start changes nothing. It warns and returns the node count already in force, not the
  // one asked for.
  if (Running(base)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kWarning, addr::binder_text::kStartedTwice});
    ctx.r3 = Global(base, binder_state::kNodeCount);
    return;
  }
  if (count < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kNegativeCount});
    ctx.r3 = 0;
    return;
  }
  // The locks live in the binder's own state, not in the caller's area, so they can be made before
  // the area is checked. If one fails, those already made are destroyed and the result is 0.
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t lock =
        rex::CallGuest(ctx, base, ba::kSndBLockCreate, {kState + kLockAreas[i], binder_state::kLockAreaSize});
    SetGlobal(base, kLockFields[i], lock);
    if (lock == 0) {
      DestroyLocks(ctx, base);
      ctx.r3 = 0;
      return;
    }
  }
  if (count == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t c = uint32_t(count);
  // The count is widened to 64 bits before the multiplication, so a large count cannot wrap and
  // pass as a small need. The size is compared as signed, so a negative one is refused.
  if (int64_t(size) < int64_t(uint64_t(c) * (max_path + bind_node::kPerNode) + bind_node::kAreaExtra)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kAreaSmall});
    DestroyLocks(ctx, base);
    ctx.r3 = 0;
    return;
  }
  // Rounds up to a 32-byte boundary: 0x1004 becomes 0x1020, while 0x1000 stays put. From there the
  // area holds the id index, then the nodes on a 32-byte boundary of their own, then the path
  // buffers packed end to end.
  const uint32_t index = (area + 31) & ~31u;
  rex::FillGuest(base, index, 0, size_t(c) * bind_node::kIdEntrySize);
  const uint32_t first = (index + c * bind_node::kIdEntrySize + 31) & ~31u;
  const uint32_t paths = first + c * bind_node::kSize;
  const uint32_t root = Root(), top = kState + binder_state::kTopLevel;
  rex::FillGuest(base, root, 0, bind_node::kSize);
  rex::FillGuest(base, top, 0, 16);
  // The root's kNext is the head of the free list, not a sibling link. Release relies on this when
  // it walks from the root to find the list's tail.
  SetField(base, root, bind_node::kNext, first);
  SetField(base, root, bind_node::kRecord, top);
  SetField(base, root, bind_node::kKind, bind_node::kRoot);
  SetField(base, root, bind_node::kSourceKind, bind_node::kSourceRoot);
  SetField(base, root, bind_node::kState, bind_node::kReady);
  // The first word of this record, left at zero by the fill, is the head of the top-level list.
  // The other three keep the area address, its size and the first node.
  rex::Store32(base, top + 4, area);
  rex::Store32(base, top + 8, uint32_t(size));
  rex::Store32(base, top + 12, first);
  for (uint32_t i = 0; i < c; ++i) {
    const uint32_t node = first + i * bind_node::kSize;
    rex::FillGuest(base, node, 0, bind_node::kSize);
    // Links all nodes into one free chain behind the root. With three nodes, node 0 points back to
    // the root and on to node 1, and node 2 ends the chain with 0.
    SetField(base, node, bind_node::kBack, i == 0 ? root : node - bind_node::kSize);
    SetField(base, node, bind_node::kNext, i + 1 < c ? node + bind_node::kSize : 0);
    // With a maximum path of 0 the buffer field keeps the zero from the fill, and Release tests
    // for that before writing to it.
    if (max_path != 0) {
      const uint32_t buffer = paths + i * max_path;
      rex::Store8(base, buffer, 0);
      SetField(base, node, bind_node::kPathBuffer, buffer);
    }
  }
  SetGlobal(base, binder_state::kIndex, index);
  SetGlobal(base, binder_state::kIndexCount, 0);
  SetGlobal(base, binder_state::kMarker, root);
  SetGlobal(base, binder_state::kNodeCount, c);
  SetGlobal(base, binder_state::kMaxPath, max_path);
  // Starts with no hooks installed. The callee refuses to work unless Running is true, so this
  // call must follow the stores to the globals above.
  rex::CallGuest(ctx, base, addr::kSndBBinderSetMemoryHooks, {0, 0, 0});
  ctx.r3 = c;
}

// Three outcomes: both functions given installs them behind the forwarders, an allocate function
// alone installs forwarders that fail, and no allocate function removes the hooks whatever release
// is.
void SndBBinderSetMemoryHooks(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocate = rex::Low32(ctx.r3), release = rex::Low32(ctx.r4), user = rex::Low32(ctx.r5);
  if (!Running(base)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kHooksNotRunning});
    ctx.r3 = Signed(-1);
    return;
  }
  // The forwarders take the same lock, so hooks cannot be swapped in the middle of an allocation
  // or a free.
  Held hold(ctx, base, binder_state::kHookLock);
  const uint32_t user_hooks = kState + binder_state::kUserHooks;
  const uint32_t binder_hooks = kState + binder_state::kBinderHooks, toc_hooks = kState + binder_state::kTocHooks;
  if (allocate != 0) {
    rex::CallGuest(ctx, base, addr::kSndBMemHooksInit, {user_hooks});
    if (release != 0) {
      rex::CallGuest(ctx, base, addr::kSndBMemHooksSetAlloc, {user_hooks, allocate, user});
      rex::CallGuest(ctx, base, addr::kSndBMemHooksSetFree, {user_hooks, release, user});
      SetGlobal(base, binder_state::kUserHooksAddress, user_hooks);
    } else {
      SetGlobal(base, binder_state::kUserHooksAddress, 0);
    }
    // The forwarders receive the address of the user hook set as their user argument, or 0 when it
    // is incomplete. The caller's own user value is stored only inside that set.
    const uint32_t forward_user = Global(base, binder_state::kUserHooksAddress);
    for (uint32_t hooks : {toc_hooks, binder_hooks}) {
      rex::CallGuest(ctx, base, addr::kSndBMemHooksInit, {hooks});
      rex::CallGuest(ctx, base, addr::kSndBMemHooksSetAlloc, {hooks, addr::kSndBBinderHookAlloc, forward_user});
      rex::CallGuest(ctx, base, addr::kSndBMemHooksSetFree, {hooks, addr::kSndBBinderHookFree, forward_user});
    }
    SetGlobal(base, binder_state::kTocHooksAddress, toc_hooks);
    SetGlobal(base, binder_state::kBinderHooksAddress, binder_hooks);
  } else {
    // With both addresses at 0, Release has no way to hand blocks back and reports an error
    // instead.
    rex::CallGuest(ctx, base, addr::kSndBMemHooksInit, {toc_hooks});
    rex::CallGuest(ctx, base, addr::kSndBMemHooksInit, {binder_hooks});
    SetGlobal(base, binder_state::kTocHooksAddress, 0);
    SetGlobal(base, binder_state::kBinderHooksAddress, 0);
  }
  ctx.r3 = 0;
}

// The forwarders: with no user hooks (an allocate function was installed without a release
// function) they fail without touching memory.
void SndBBinderHookAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  // The lock is held across the user's own function, so the user's allocate and free calls made
  // through the forwarders never overlap.
  Held hold(ctx, base, binder_state::kHookLock);
  ctx.r3 = user != 0 ? rex::CallGuestU32(ctx, base, addr::kSndBMemHooksAlloc, {user, size}) : 0;
}
void SndBBinderHookFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  Held hold(ctx, base, binder_state::kHookLock);
  if (user != 0) rex::CallGuest(ctx, base, addr::kSndBMemHooksFree, {user, block});
}

void SndBBinderCheck(PPCContext& ctx, uint8_t* base) {
  if (Running(base)) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kWarning, addr::binder_text::kNotRunning});
  ctx.r3 = Signed(-1);
}

// Binary search of the sorted index; id 0 is never found.
uint32_t LookupId(uint8_t* base, uint32_t id) {
  // Returns the address of the matching entry, not the node: the id is the first word and the node
  // the second. Takes no lock, and an entry address goes stale once Release shifts the index.
  const int32_t count = S(Global(base, binder_state::kIndexCount));
  const uint32_t index = Global(base, binder_state::kIndex);
  if (id == 0 || count <= 0 || index == 0) return 0;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    // With ids 3, 7, 9, 12, 20 and a search for 12, the middle is slot 2 (9), so low becomes 3.
    // The next middle is (3 + 4) / 2 = 3, which matches. Ids compare as unsigned, and the index
    // must stay sorted that way.
    const int32_t middle = (low + high) / 2;
    const uint32_t entry = index + uint32_t(middle) * bind_node::kIdEntrySize;
    const uint32_t key = rex::Load32(base, entry);
    if (key == id) return entry;
    if (key < id) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}
void SndBBindLookupId(PPCContext& ctx, uint8_t* base) { ctx.r3 = LookupId(base, rex::Low32(ctx.r3)); }

void SndBBindFindById(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = rex::Low32(ctx.r3);
  // The lock covers both the search and the read of the node, because removing an id moves later
  // entries down between the two.
  Held hold(ctx, base, binder_state::kTreeLock);
  const uint32_t entry = LookupId(base, id);
  ctx.r3 = entry != 0 ? rex::Load32(base, entry + 4) : 0;
}

// Writes two words to out: the node's kind and the number of its direct children. A null binder
// still clears both words before the -1, while a null out writes nothing.
void SndBBinderGetStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t binder = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (out == 0) {
    ctx.r3 = Signed(-1);
    return;
  }
  if (binder == 0) {
    rex::FillGuest(base, out, 0, 8);
    ctx.r3 = Signed(-1);
    return;
  }
  rex::Store32(base, out, Field(base, binder, bind_node::kKind));
  uint32_t count = 0;
  {
    Held hold(ctx, base, binder_state::kTreeLock);
    // A chain longer than the node count is a broken link: stop rather than spin.
    const uint32_t limit = Global(base, binder_state::kNodeCount);
    // With 16 nodes the walk stops once the count reaches 17, so a result above the node count
    // means the chain was cut short.
    for (uint32_t n = Field(base, binder, bind_node::kChild); n != 0 && count <= limit; n = Field(base, n, bind_node::kNext)) ++count;
  }
  rex::Store32(base, out + 4, count);
  ctx.r3 = 0;
}

void Release(PPCContext& ctx, uint8_t* base, uint32_t node) {
  // The free-kind test makes a repeated release of the same node harmless, and the root can never
  // be put on its own free list.
  if (!Running(base) || node == 0 || node == Root() || Field(base, node, bind_node::kKind) == bind_node::kFree) return;
  // The callback runs first, while the node still has its links, data and id.
  if (const uint32_t callback = Field(base, node, bind_node::kReleaseCallback); callback != 0) {
    rex::CallGuest(ctx, base, callback, {node});
  }
  // Blocks go back through the binder hooks, so they must be released before those hooks are
  // removed. The field is cleared either way.
  for (uint32_t f : {bind_node::kData2, bind_node::kData1}) {
    if (const uint32_t block = Field(base, node, f); block != 0) {
      if (const uint32_t hooks = Global(base, binder_state::kBinderHooksAddress); hooks != 0) {
        rex::CallGuest(ctx, base, addr::kSndBMemHooksFree, {hooks, block});
      } else {
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kError, addr::binder_text::kNoReleaseHook});
      }
      SetField(base, node, f, 0);
    }
  }
  // kBack names either the previous sibling or, for a first child, the parent. If the back node's
  // kNext is not this node, it must be the parent. Given P with children A and B, releasing A
  // finds P's kNext is not A, so P's kChild becomes B and B's kBack becomes P.
  const uint32_t back = Field(base, node, bind_node::kBack), next = Field(base, node, bind_node::kNext);
  if (back != 0) {
    if (Field(base, back, bind_node::kNext) == node) {
      SetField(base, back, bind_node::kNext, next);
    } else {
      SetField(base, back, bind_node::kChild, next);
    }
  }
  if (next != 0) SetField(base, next, bind_node::kBack, back);
  // The links must be zero before the node joins the free list, since its kNext becomes the end of
  // that list. Clearing kChild drops any children still attached, so they have to be released
  // earlier, as ReleaseTree does.
  SetField(base, node, bind_node::kBack, 0);
  SetField(base, node, bind_node::kNext, 0);
  SetField(base, node, bind_node::kChild, 0);
  // Appends at the tail, walking the whole free list each time.
  uint32_t last = Root();
  for (uint32_t n = Field(base, last, bind_node::kNext); n != 0; n = Field(base, n, bind_node::kNext)) last = n;
  SetField(base, last, bind_node::kNext, node);
  SetField(base, node, bind_node::kBack, last);
  // Must run before kId is cleared below. Closing the gap keeps the index sorted and dense for the
  // binary search: with four entries and a match in slot 1, slots 2 and 3 move to 1 and 2, slot 3
  // is zeroed and the count becomes 3.
  if (const uint32_t entry = LookupId(base, Field(base, node, bind_node::kId)); entry != 0) {
    const uint32_t index = Global(base, binder_state::kIndex), count = Global(base, binder_state::kIndexCount);
    const uint32_t end = index + count * bind_node::kIdEntrySize;
    for (uint32_t e = entry; e + bind_node::kIdEntrySize < end; e += bind_node::kIdEntrySize) {
      rex::Store64(base, e, rex::Load64(base, e + bind_node::kIdEntrySize));
    }
    rex::Store64(base, end - bind_node::kIdEntrySize, 0);
    SetGlobal(base, binder_state::kIndexCount, count - 1);
  }
  SetField(base, node, bind_node::kKind, bind_node::kFree);
  SetField(base, node, bind_node::kSourceKind, 0);
  SetField(base, node, bind_node::kState, 0);
  if (const uint32_t buffer = Field(base, node, bind_node::kPathBuffer); buffer != 0) rex::Store8(base, buffer, 0);
  // kPathBuffer is missing from this list because a node keeps the buffer it got at start-up; only
  // its text is emptied. kBack and kNext are missing too, since they now hold the node's place in
  // the free list.
  for (uint32_t f : {bind_node::kBasePath, bind_node::kReleaseCallback, bind_node::kWord16, bind_node::kWord44, bind_node::kOwnerKey, bind_node::kRecord, bind_node::kId,
                     bind_node::kData1, bind_node::kData2}) {
    SetField(base, node, f, 0);
  }
}
void SndBBindRelease(PPCContext& ctx, uint8_t* base) { Release(ctx, base, rex::Low32(ctx.r3)); }

// Each node's children first, then the later siblings, then the node itself: the order of the
// recursive rule, with the sibling chain walked in a loop so long chains cannot exhaust the host stack.
void ReleaseTree(PPCContext& ctx, uint8_t* base, uint32_t node) {
  std::vector<uint32_t> chain;
  // The siblings are gathered before anything is released, because Release points kNext into the
  // free list. The size limit ends a looped chain, and nodes gathered twice are ignored by Release
  // the second time.
  for (uint32_t n = node; n != 0 && chain.size() <= Global(base, binder_state::kNodeCount); n = Field(base, n, bind_node::kNext)) {
    chain.push_back(n);
  }
  for (uint32_t n : chain) {
    if (const uint32_t child = Field(base, n, bind_node::kChild); child != 0) ReleaseTree(ctx, base, child);
  }
  // Going backwards puts later siblings first. For A with child C, followed by B with child D, the
  // order is C, D, B, A.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) Release(ctx, base, *it);
}
// Releases the later siblings of the given node as well as its subtree. Earlier siblings and the
// parent stay.
void SndBBindReleaseTree(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t node = rex::Low32(ctx.r3); node != 0) ReleaseTree(ctx, base, node);
}

// Releases the top-level nodes whose owner key equals the argument. Takes no lock itself;
// SndBBinderReleaseAll calls it with the list and tree locks held.
void SndBBinderReleaseTopLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = rex::Low32(ctx.r3);
  const uint32_t top = kState + binder_state::kTopLevel;
  uint32_t head = 0, kept_last = 0;
  uint32_t n = rex::Load32(base, top);
  while (n != 0) {
    // Read before the release, which would turn the node's kNext into a free-list link.
    const uint32_t next = Field(base, n, bind_node::kNext);
    if (Field(base, n, bind_node::kOwnerKey) == key) {
      // The node is unlinked here and its links zeroed, so Release finds no neighbours to patch
      // and only moves it to the free list.
      const uint32_t back = Field(base, n, bind_node::kBack);
      if (back != 0) SetField(base, back, bind_node::kNext, next);
      if (next != 0) SetField(base, next, bind_node::kBack, back);
      SetField(base, n, bind_node::kBack, 0);
      SetField(base, n, bind_node::kNext, 0);
      Release(ctx, base, n);
    } else {
      if (head == 0) head = n;
      kept_last = n;
    }
    n = next;
  }
  (void)kept_last;
  // The head is written once, after the walk. For nodes A, B, C where only B has another key, B
  // becomes the head with both links 0. If every node matched, the list is left empty.
  rex::Store32(base, top, head);
}

void SndBBinderReleaseAll(PPCContext& ctx, uint8_t* base) {
  {
    // The list lock is taken before the tree lock, and freeing a node's data can then take the
    // hook lock through the free forwarder. Code that needs several of these locks must keep that
    // order or it can deadlock.
    Held list(ctx, base, binder_state::kListLock);
    for (uint32_t n = rex::Load32(base, kState + binder_state::kTopLevel); n != 0; n = Field(base, n, bind_node::kNext)) {
      // Giving every node the key 0 makes the call below, which asks for key 0, match the whole
      // list.
      SetField(base, n, bind_node::kOwnerKey, 0);
    }
    Held tree(ctx, base, binder_state::kTreeLock);
    rex::CallGuest(ctx, base, addr::kSndBBinderReleaseTopLevel, {0});
  }
  ctx.r3 = 0;
}

void SndBBinderFinish(PPCContext& ctx, uint8_t* base) {
  if (!Running(base)) return;
  rex::CallGuest(ctx, base, addr::kSndBBinderReleaseAll);
  // What still hangs under the root goes in the order ReleaseTree would use: the first child's
  // subtree, its later siblings with theirs, then the first child.
  if (const uint32_t child = Field(base, Root(), bind_node::kChild); child != 0) {
    if (const uint32_t grandchild = Field(base, child, bind_node::kChild); grandchild != 0) ReleaseTree(ctx, base, grandchild);
    if (const uint32_t next = Field(base, child, bind_node::kNext); next != 0) ReleaseTree(ctx, base, next);
    Release(ctx, base, child);
  }
  // Sits between two needs: the releases above still use the hooks to free blocks, and this call
  // itself needs Running to be true and the hook lock to exist.
  rex::CallGuest(ctx, base, addr::kSndBBinderSetMemoryHooks, {0, 0, 0});
  SetGlobal(base, binder_state::kNodeCount, 0);
  SetGlobal(base, binder_state::kIndex, 0);
  SetGlobal(base, binder_state::kIndexCount, 0);
  SetGlobal(base, binder_state::kMarker, 0);
  // Clearing the root's kNext lets go of the free list, whose nodes lie in the caller's area.
  for (uint32_t f : {bind_node::kNext, bind_node::kKind, bind_node::kState, bind_node::kRecord}) SetField(base, Root(), f, 0);
  // Comes last because the release and hook calls above take these locks.
  DestroyLocks(ctx, base);
}

}  // namespace

// Start-up, shutdown and the hook sets refer to some of these functions by guest address rather
// than by direct call, so those bindings are needed inside this code too.
REX_GUEST_FUNCTION(addr::kSndBBinderWorkSize, SndBBinderWorkSize)
REX_GUEST_FUNCTION(addr::kSndBBinderInit, SndBBinderInit)
REX_GUEST_FUNCTION(addr::kSndBBinderFinish, SndBBinderFinish)
REX_GUEST_FUNCTION(addr::kSndBBinderSetMemoryHooks, SndBBinderSetMemoryHooks)
REX_GUEST_FUNCTION(addr::kSndBBinderHookAlloc, SndBBinderHookAlloc)
REX_GUEST_FUNCTION(addr::kSndBBinderHookFree, SndBBinderHookFree)
REX_GUEST_FUNCTION(addr::kSndBBinderCheck, SndBBinderCheck)
REX_GUEST_FUNCTION(addr::kSndBBindLookupId, SndBBindLookupId)
REX_GUEST_FUNCTION(addr::kSndBBindFindById, SndBBindFindById)
REX_GUEST_FUNCTION(addr::kSndBBinderGetStatus, SndBBinderGetStatus)
REX_GUEST_FUNCTION(addr::kSndBBindRelease, SndBBindRelease)
REX_GUEST_FUNCTION(addr::kSndBBindReleaseTree, SndBBindReleaseTree)
REX_GUEST_FUNCTION(addr::kSndBBinderReleaseTopLevel, SndBBinderReleaseTopLevel)
REX_GUEST_FUNCTION(addr::kSndBBinderReleaseAll, SndBBinderReleaseAll)

}  // namespace game::audio_b_files
