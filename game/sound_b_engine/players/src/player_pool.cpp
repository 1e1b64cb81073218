// The player pool: a fixed number of players placed in a heap of the pool's own, the link groups that
// tie them together, and the command queue through which groups are made and started. Its update
// runs once per rendered block.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {
namespace {

// Player counts the pool accepts: far more than any output asks, and small enough that the work size
// stays within 32 bits.
constexpr int32_t kMaxPlayers = 1 << 20;

// SndBPlayerPoolCreate (r3 allocator, r4 unit context, r5 count, r6 kept word, r7 records, r8 command
// queue, r9 lock) -> r3 pool or 0.
void SndBPlayerPoolCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), context = uint32_t(ctx.r4), count = uint32_t(ctx.r5), kept = uint32_t(ctx.r6),
                 records = uint32_t(ctx.r7), queue = uint32_t(ctx.r8), lock = uint32_t(ctx.r9);
  const uint32_t pool = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {player_pool::kSize, allocator, addr::kPlayerPoolTag, 4}));
  if (pool == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPoolNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // The queue and the lock are only borrowed: the pool keeps their addresses, and its teardown
  // frees neither.
  rex::Store32(base, pool + player_pool::kCount, count);
  rex::Store32(base, pool + player_pool::kKeptWord, kept);
  rex::Store32(base, pool + player_pool::kAllocator, allocator);
  rex::Store32(base, pool + player_pool::kUnitContext, context);
  rex::Store32(base, pool + player_pool::kQueue, queue);
  rex::Store32(base, pool + player_pool::kLock, lock);
  // These words must be 0 before Init runs. If Init fails, the release path frees whatever is not
  // 0, and leftover memory contents would be taken for a heap, a work block or players.
  for (uint32_t w : {player_pool::kHeap, player_pool::kWork, player_pool::kPlayers, player_pool::kGroups + link_list::kFirst, player_pool::kGroups + link_list::kLast, player_pool::kGroups + link_list::kCount}) {
    rex::Store32(base, pool + w, 0);
  }
  // The class word has to be in place before the next call, which finds Init through it.
  rex::Store32(base, pool + player_pool::kClass, addr::kSndBPlayerPoolClass);
  if (rex::CallVirtual(ctx, base, pool, player_pool::kSlotInit, {context, records}) == 0) {
    // Init may already have cleaned up after itself. Finish then runs a second time but finds
    // zeros in every field it would free, so only the pool block is left to delete.
    rex::CallVirtual(ctx, base, pool, player_pool::kSlotRelease);
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = pool;
}

// SndBPlayerPoolInit (r3 pool, r4 unit context, r5 records) -> r3 1, or 0 with no player, heap or
// work block left.
void SndBPlayerPoolInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), context = uint32_t(ctx.r4), records = uint32_t(ctx.r5);
  const uint32_t allocator = rex::Load32(base, pool + player_pool::kAllocator);
  const int32_t count = int32_t(rex::Load32(base, pool + player_pool::kCount));
  // Used once the array exists. Finish frees the storage as well, but each part is zeroed when
  // freed, so its second pass finds nothing and goes on to the array.
  auto undo = [&] {
    rex::CallGuest(ctx, base, addr::kSndBPlayerPoolFreeStorage, {pool});
    rex::CallVirtual(ctx, base, pool, player_pool::kSlotFinish);
    ctx.r3 = 0;
  };
  // A count no pool can hold is refused like an array that cannot be had.
  const uint32_t players = count < 0 || count > kMaxPlayers
                               ? 0
                               : uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, uint32_t(count) * 4, addr::kPlayerPoolArrayTag, 4}));
  // Stored even when 0, since teardown and Update both take 0 to mean that there is no array. A
  // count of -1 or 1048577 ends up here as 0; 1048576 is still accepted and asks for 4194304
  // bytes.
  rex::Store32(base, pool + player_pool::kPlayers, players);
  if (players == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPoolArrayNoMemory, kNoMemory});
    // Nothing has been made yet, so this path returns without the undo.
    ctx.r3 = 0;
    return;
  }
  // Empty slots must read 0 in case a later step fails. With a count of 4 and a failure at index
  // 2, the undo destroys players 0 and 1 and skips the other two slots.
  for (int32_t i = 0; i < count; ++i) rex::Store32(base, players + 4 * uint32_t(i), 0);
  // The same size is used for the block and for the heap laid over it, so the heap covers exactly
  // what was allocated.
  const uint32_t size = uint32_t(rex::CallVirtual(ctx, base, pool, player_pool::kSlotWorkSize));
  const uint32_t work = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, size, addr::kPlayerPoolWorkTag, 4}));
  rex::Store32(base, pool + player_pool::kWork, work);
  if (work == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgPoolWorkNoMemory, kNoMemory});
    return undo();
  }
  // The heap lives inside the work block, which therefore has to outlast it. It must be stored in
  // the pool before the first player is made, because MakePlayer reads it from there.
  const uint32_t heap = uint32_t(rex::CallGuest(ctx, base, ba::kSndBHeapCreate, {work, size}));
  rex::Store32(base, pool + player_pool::kHeap, heap);
  if (heap == 0) return undo();
  for (int32_t i = 0; i < count; ++i) {
    // `records` is an array with one entry per player: player i gets the entry i record sizes
    // after the start, so the caller must supply at least `count` entries.
    const uint32_t player =
        uint32_t(rex::CallVirtual(ctx, base, pool, player_pool::kSlotMakePlayer, {context, uint32_t(i), records + player2::kPlayerRecordSize * uint32_t(i)}));
    rex::Store32(base, players + 4 * uint32_t(i), player);
    if (player == 0) return undo();
  }
  ctx.r3 = 1;
}

// SndBPlayerPoolWorkSize (r3 pool) -> r3 H + count * (H + 108), H the per-object overhead.
void SndBPlayerPoolWorkSize(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(rex::Load32(base, uint32_t(ctx.r3) + player_pool::kCount));
  const int32_t h = int32_t(rex::CallGuest(ctx, base, ba::kSndBLockWorkSizeExtra, {4}));
  // If H were 16, four players would need 16 + 4 * (16 + 108) = 512 bytes. The H outside the
  // product is asked for even with no players. The product and sum are unsigned, so a large count
  // wraps instead of overflowing a signed value.
  ctx.r3 = uint32_t(int32_t(uint32_t(h) + uint32_t(count) * uint32_t(h + int32_t(player2::kSize))));
}

// SndBPlayerPoolMakePlayer (r3 pool, r4 unit context, r5 index, r6 player record) -> r3 player or 0.
void SndBPlayerPoolMakePlayer(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  // The creation record lies on the guest stack and is gone when this function returns, so the
  // player cannot keep its address.
  rex::GuestStackFrame frame(ctx, base, player2::kRecSize);
  const uint32_t record = frame.Local();
  // The player is handed both the pool's heap and the allocator the pool itself came from. The
  // heap word is valid only after Init has created the heap, so this cannot run earlier.
  rex::Store32(base, record + player2::kRecHeap, rex::Load32(base, pool + player_pool::kHeap));
  rex::Store32(base, record + player2::kRecPoolAllocator, rex::Load32(base, pool + player_pool::kAllocator));
  rex::Store32(base, record + player2::kRecContext, uint32_t(ctx.r4));
  rex::Store32(base, record + player2::kRecPool, pool);
  rex::Store32(base, record + player2::kRecIndex, uint32_t(ctx.r5));
  rex::Store32(base, record + player2::kRecPlayer, uint32_t(ctx.r6));
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBPoolPlayerCreate, {record});
}

// SndBPlayerPoolFreeStorage (r3 pool): every player, the heap and the work block; the array stays.
void SndBPlayerPoolFreeStorage(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  // Goes from the inside out: players lie in the heap, and the heap lies in the work block. Each
  // part is tested and then zeroed, so the function can run again or after a partly failed Init.
  if (const uint32_t players = rex::Load32(base, pool + player_pool::kPlayers); players != 0) {
    const int32_t count = int32_t(rex::Load32(base, pool + player_pool::kCount));
    for (int32_t i = 0; i < count && i <= kMaxPlayers; ++i) {
      const uint32_t at = players + 4 * uint32_t(i);
      if (const uint32_t player = rex::Load32(base, at); player != 0) {
        rex::CallVirtual(ctx, base, player, player2::kSlotDestroy);
        // Clearing the slot keeps a second pass from destroying the player again and makes Update
        // skip it.
        rex::Store32(base, at, 0);
      }
    }
  }
  if (const uint32_t heap = rex::Load32(base, pool + player_pool::kHeap); heap != 0) {
    // The heap has to be given up while the work block under it still exists.
    rex::CallGuest(ctx, base, ba::kSndBHeapReleaseAll, {heap});
    rex::Store32(base, pool + player_pool::kHeap, 0);
  }
  if (const uint32_t work = rex::Load32(base, pool + player_pool::kWork); work != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {rex::Load32(base, pool + player_pool::kAllocator), work});
    rex::Store32(base, pool + player_pool::kWork, 0);
  }
}

// SndBPlayerPoolFinish (r3 pool): the storage, the groups, then the array. The players go first: a
// member leaving its group only lowers the group's count, so a group released before its members left
// would never reach 0 and stay behind.
void SndBPlayerPoolFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBPlayerPoolFreeStorage, {pool});
  const uint32_t groups = pool + player_pool::kGroups;
  while (const uint32_t node = rex::Load32(base, groups + link_list::kFirst)) {
    // Gives back the reference the pool has held since the group was made. The group's address is
    // read from the node first, as the unlink that follows frees the node.
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRelease, {rex::Load32(base, node + link_list::kValue)});
    LinkListUnlink(ctx, base, groups, node);
  }
  // The array goes last because FreeStorage walks it to find the players.
  if (const uint32_t players = rex::Load32(base, pool + player_pool::kPlayers); players != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {rex::Load32(base, pool + player_pool::kAllocator), players});
    rex::Store32(base, pool + player_pool::kPlayers, 0);
  }
}

void SndBPlayerPoolRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  // Finish must come first: the delete step frees the pool block alone, and the addresses of
  // everything the pool owns are stored in that block.
  rex::CallVirtual(ctx, base, pool, player_pool::kSlotFinish);
  rex::CallVirtual(ctx, base, pool, player_pool::kSlotDelete, {1});
}

// SndBPlayerPoolDelete (r3 pool, r4 flags) -> r3 pool.
void SndBPlayerPoolDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  // From here on a virtual call on the pool would use the base class's table. With bit 0 of the
  // flags clear, the block itself stays allocated.
  rex::Store32(base, pool + player_pool::kClass, addr::kSndBPlayerPoolBaseClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {pool, player_pool::kSize});
  ctx.r3 = pool;
}

// The lock is the one handed to Create; the pool neither makes nor destroys it.
void SndBPlayerPoolLock(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, ba::kSndBLockEnter, {rex::Load32(base, uint32_t(ctx.r3) + player_pool::kLock)}); }
void SndBPlayerPoolUnlock(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, ba::kSndBLockLeave, {rex::Load32(base, uint32_t(ctx.r3) + player_pool::kLock)}); }
// Two loads: the pool's queue address, then the first word of the queue, which is the first
// command or 0. The queue must not be 0 here, which Update checks before it calls.
void SndBPlayerPoolFirstCommand(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, rex::Load32(base, uint32_t(ctx.r3) + player_pool::kQueue)); }
// An entry of the walk is its own record, so r4 comes back unchanged and the pool is not
// consulted.
void SndBPlayerPoolCommandOf(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r4); }
// The end of one command's walk step: the queue's owner takes its records back; nothing is due here.
void SndBPlayerPoolEndCommand(PPCContext&, uint8_t*) {}

// SndBPlayerPoolFindGroup (r3 pool, r4 key) -> r3 the first group with the key, or 0.
void SndBPlayerPoolFindGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), key = uint32_t(ctx.r4);
  // Groups are appended at the end, so when two share a key the older one is found.
  for (uint32_t node = rex::Load32(base, pool + player_pool::kGroups + link_list::kFirst); node != 0; node = rex::Load32(base, node + link_list::kNext)) {
    const uint32_t group = rex::Load32(base, node + link_list::kValue);
    if (rex::Load32(base, group + link_group::kKey) == key) {
      ctx.r3 = group;
      return;
    }
  }
  ctx.r3 = 0;
}

// An `earlier` of 0 selects a plain group with no predecessors. A failure is only reported, with
// the key; nothing is returned to the caller.
void AddGroup(PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t key, uint32_t earlier) {
  const uint32_t allocator = rex::Load32(base, pool + player_pool::kAllocator);
  const uint32_t group = uint32_t(earlier == 0 ? rex::CallGuest(ctx, base, addr::kSndBLinkGroupCreate, {allocator, key})
                                               : rex::CallGuest(ctx, base, addr::kSndBLinkGroupCreateAfter, {allocator, key, earlier}));
  if (group == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgPoolGroupNotMade, key});
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t cell = frame.Local();
  rex::Store32(base, cell, group);
  // Once the append succeeds, the creation reference belongs to the pool's list, and Update or
  // Finish gives it back.
  if (rex::CallGuest(ctx, base, addr::kSndBLinkListAppend, {pool + player_pool::kGroups, cell, allocator, 2}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupRelease, {group});
  }
}
void SndBPlayerPoolAddGroup(PPCContext& ctx, uint8_t* base) { AddGroup(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), 0); }
void SndBPlayerPoolAddGroupAfter(PPCContext& ctx, uint8_t* base) {
  AddGroup(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// SndBPlayerPoolRunCommand (r3 pool, r4 command): kinds 0-2; done in every case.
void SndBPlayerPoolRunCommand(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), command = uint32_t(ctx.r4);
  const uint32_t key = rex::Load32(base, command + player_pool::kCmdKey);
  switch (rex::Load32(base, command + player_pool::kCmdKind)) {
    case player_pool::kKindAdd:
      rex::CallGuest(ctx, base, addr::kSndBPlayerPoolAddGroup, {pool, key});
      break;
    case player_pool::kKindAddAfter:
      // The second key names the group to wait for. If no such group is listed, for instance
      // because it has finished and been dropped, there is nothing left to wait for and a plain
      // group is made instead.
      if (const uint32_t earlier = rex::CallGuestU32(ctx, base, addr::kSndBPlayerPoolFindGroup,
                                                     {pool, rex::Load32(base, command + player_pool::kCmdSecondKey)});
          earlier != 0) {
        rex::CallGuest(ctx, base, addr::kSndBPlayerPoolAddGroupAfter, {pool, key, earlier});
      } else {
        rex::CallGuest(ctx, base, addr::kSndBPlayerPoolAddGroup, {pool, key});
      }
      break;
    case player_pool::kKindStart:
      if (const uint32_t group = rex::CallGuestU32(ctx, base, addr::kSndBPlayerPoolFindGroup, {pool, key});
          group != 0) {
        // Only marks the group. Update goes through the groups before it runs commands, so a group
        // started in this block is first examined in the next one.
        rex::CallGuest(ctx, base, addr::kSndBLinkGroupStart, {group});
      } else {
        rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgPoolGroupNotFound, key});
      }
      break;
    default:
      break;
  }
  // Set for unknown kinds, missing groups and failed creations too. Update skips records marked 1,
  // so a command gets one attempt and is not retried.
  rex::Store32(base, command + player_pool::kCmdDone, 1);
}

// SndBPlayerPoolUpdate (r3 pool): groups, commands, then every player with its commands cleared.
void SndBPlayerPoolUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3);
  const uint32_t groups = pool + player_pool::kGroups;
  // The groups come first, so a group completed here is already marked when the players are
  // updated further down in the same run.
  for (uint32_t node = rex::Load32(base, groups + link_list::kFirst); node != 0;) {
    // Read ahead because the node may be freed below.
    const uint32_t next = rex::Load32(base, node + link_list::kNext);
    const uint32_t group = rex::Load32(base, node + link_list::kValue);
    rex::CallGuest(ctx, base, addr::kSndBLinkGroupUpdate, {group});
    if (rex::CallGuest(ctx, base, addr::kSndBLinkGroupIsFinished, {group}) == 1) {
      // A finished group has no nodes left, so the pool's reference is the last one: the count
      // goes from 1 to 0 and the group is destroyed. Its list node is separate and still has to be
      // unlinked.
      rex::CallGuest(ctx, base, addr::kSndBLinkGroupRelease, {group});
      LinkListUnlink(ctx, base, groups, node);
    }
    node = next;
  }
  // A pool may have no queue; it then skips the commands and still updates its players.
  if (rex::Load32(base, pool + player_pool::kQueue) != 0) {
    for (uint32_t c = uint32_t(rex::CallVirtual(ctx, base, pool, player_pool::kSlotFirstCommand)); c != 0;) {
      const uint32_t record = uint32_t(rex::CallVirtual(ctx, base, pool, player_pool::kSlotCommandOf, {c}));
      if (record == 0) break;
      // A command already done is not run again, but the walk still ends its step and moves past
      // it.
      if (rex::Load32(base, record + player_pool::kCmdDone) != 1) rex::CallGuest(ctx, base, addr::kSndBPlayerPoolRunCommand, {pool, record});
      // Taken before the end step, which may hand the record back; its link should not be read
      // after that.
      const uint32_t next = rex::Load32(base, record + player_pool::kCmdNext);
      rex::CallVirtual(ctx, base, pool, player_pool::kSlotEndCommand, {c});
      c = next;
    }
  }
  const int32_t count = int32_t(rex::Load32(base, pool + player_pool::kCount));
  const uint32_t players = rex::Load32(base, pool + player_pool::kPlayers);
  // Without an array the loop does not start, whatever the count says.
  for (int32_t i = 0; i < count && players != 0; ++i) {
    const uint32_t player = rex::Load32(base, players + 4 * uint32_t(i));
    if (player == 0) continue;
    rex::CallGuest(ctx, base, addr::kSndBPlayerUpdate, {player});
    // Cleared after the player's update, not before, so that the update can still see the
    // commands. Each command word thus lasts for one run, and the next block starts from 0.
    rex::Store32(base, rex::Load32(base, player + player2::kControl) + player_control::kCommands, 0);
  }
}

}  // namespace
// AddGroup, FindGroup, RunCommand and others are called above by guest address, so these pairings
// decide which function such a call reaches.
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolCreate, SndBPlayerPoolCreate)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolInit, SndBPlayerPoolInit)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolWorkSize, SndBPlayerPoolWorkSize)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolMakePlayer, SndBPlayerPoolMakePlayer)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolFreeStorage, SndBPlayerPoolFreeStorage)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolFinish, SndBPlayerPoolFinish)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolRelease, SndBPlayerPoolRelease)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolDelete, SndBPlayerPoolDelete)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolLock, SndBPlayerPoolLock)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolUnlock, SndBPlayerPoolUnlock)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolFirstCommand, SndBPlayerPoolFirstCommand)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolCommandOf, SndBPlayerPoolCommandOf)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolEndCommand, SndBPlayerPoolEndCommand)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolFindGroup, SndBPlayerPoolFindGroup)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolAddGroup, SndBPlayerPoolAddGroup)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolAddGroupAfter, SndBPlayerPoolAddGroupAfter)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolRunCommand, SndBPlayerPoolRunCommand)
REX_GUEST_FUNCTION(addr::kSndBPlayerPoolUpdate, SndBPlayerPoolUpdate)
}  // namespace game::sound_b_engine
