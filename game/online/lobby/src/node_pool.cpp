// The lobby's eight-node pool: the member list's nodes are fixed slots inside the lobby, tracked by
// one occupancy word; and the member list's append and erase over it.
#include <cstring>

#include "game/online/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

// Population count of x - 1: for a single-bit word, that bit's position.
uint32_t BitIndex(uint32_t x) {
  x -= 1;
  x = (x & 0x55555555u) + ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x & 0x07070707u) + ((x >> 4) & 0x07070707u);
  x = (x & 0x000F000Fu) + ((x >> 8) & 0x000F000Fu);
  return (x & 0xFFFFu) + (x >> 16);
}

int32_t FindFree(const uint8_t* base, uint32_t bits_at, uint32_t start) {
  if (start >= 8) return -1;
  uint32_t w = rex::Load32(base, bits_at);
  if (start != 0) w |= (1u << start) - 1;
  const uint32_t f = (w + 1) & ~w;
  if (f == 0) return -1;
  const uint32_t slot = BitIndex(f);
  return slot < 8 ? int32_t(slot) : -1;
}

// SlotBitsFindFree (r3 = occupancy word, r4 = start) -> r3 = slot 0-7 or -1
void SlotBitsFindFree(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(FindFree(base, uint32_t(ctx.r3), uint32_t(ctx.r4))));
}

// SingleBitIndex (r3 = x) -> r3 = popcount(x - 1)
void SingleBitIndex(PPCContext& ctx, uint8_t*) { ctx.r3 = BitIndex(uint32_t(ctx.r3)); }

constexpr uint32_t kAreaToBitmap = node_pool::kBitmap - node_pool::kNodes;

// LobbyNodePoolTake (r3 = node area) -> r3 = node or 0
void LobbyNodePoolTake(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), bitmap = area + kAreaToBitmap;
  const int32_t slot = FindFree(base, bitmap, 0);
  if (slot < 0) {
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, bitmap, rex::Load32(base, bitmap) | (1u << slot));
  ctx.r3 = area + member_node::kSize * uint32_t(slot);
}

// LobbyNodePoolAlloc (r3 = pool, further words not consulted) -> r3 = node or 0
void LobbyNodePoolAlloc(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kLobbyNodePoolTake, {uint32_t(ctx.r3) + node_pool::kNodes});
}

// LobbyNodePoolFree (r3 = pool, r4 = an address inside a node); foreign addresses are ignored.
void LobbyNodePoolFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), at = uint32_t(ctx.r4);
  const uint32_t area = pool + node_pool::kNodes, bitmap = pool + node_pool::kBitmap;
  if (at < area || at >= bitmap) return;
  const uint32_t i = (at - area) / member_node::kSize;
  rex::Store32(base, bitmap, rex::Load32(base, bitmap) & ~(1u << i));
}

// LobbyNodePoolReset (r3 = pool): every node free, contents kept.
void LobbyNodePoolReset(PPCContext& ctx, uint8_t* base) { rex::Store32(base, uint32_t(ctx.r3) + node_pool::kBitmap, 0); }

// LobbyNodePoolDelete (r3 = pool, r4 = flags) -> r3 = pool
void LobbyNodePoolDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, pool + node_pool::kVtable, addr::kLobbyNodePoolVtable);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {pool});
  ctx.r3 = pool;
}

// The member list lives in its node pool: the sentinel node and the element count beside the nodes.
uint32_t PoolSentinel(uint32_t pool) { return pool + node_pool::kSentinel; }
void AddToCount(uint8_t* base, uint32_t pool, int32_t change) {
  rex::Store32(base, pool + node_pool::kCount, rex::Load32(base, pool + node_pool::kCount) + uint32_t(change));
}

// MemberListPushBack (r3 = the lobby's node pool, r4 = 168-byte member record): a node from the pool,
// linked last; a full pool drops the append.
void MemberListPushBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  const uint32_t node = uint32_t(rex::CallVirtual(ctx, base, pool, node_pool::kSlotAlloc, {}));
  if (node == 0) return;
  guest::ListLinkBefore(base, PoolSentinel(pool), node);
  AddToCount(base, pool, 1);
  std::memmove(rex::HostPtr(base, detail::MemberOf(node)), rex::HostPtr(base, record), member::kSize);
}

// MemberListErase (r3 = out word, r4 = the lobby's node pool, r5 = node) -> r3 = out, which receives
// the node that followed; the sentinel itself stays.
void MemberListErase(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), pool = uint32_t(ctx.r4), node = uint32_t(ctx.r5);
  const uint32_t next = detail::NextNode(base, node);
  if (node != PoolSentinel(pool)) {
    guest::ListUnlink(base, node);
    rex::CallVirtual(ctx, base, pool, node_pool::kSlotFree, {node});
    AddToCount(base, pool, -1);
  }
  rex::Store32(base, out, next);
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSlotBitsFindFree, SlotBitsFindFree)
REX_GUEST_FUNCTION(addr::kSingleBitIndex, SingleBitIndex)
REX_GUEST_FUNCTION(addr::kLobbyNodePoolTake, LobbyNodePoolTake)
REX_GUEST_FUNCTION(addr::kLobbyNodePoolAlloc, LobbyNodePoolAlloc)
REX_GUEST_FUNCTION(addr::kLobbyNodePoolFree, LobbyNodePoolFree)
REX_GUEST_FUNCTION(addr::kLobbyNodePoolReset, LobbyNodePoolReset)
REX_GUEST_FUNCTION(addr::kLobbyNodePoolDelete, LobbyNodePoolDelete)
REX_GUEST_FUNCTION(addr::kMemberListPushBack, MemberListPushBack)
REX_GUEST_FUNCTION(addr::kMemberListErase, MemberListErase)

}  // namespace game::online
