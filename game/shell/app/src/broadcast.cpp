// The broadcast registry: twelve channels of listeners served from one static pool of 128 entries.
// Callbacks may subscribe and unsubscribe during a delivery, also on the channel being delivered.
#include <array>
#include <cstdint>

#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::shell {
namespace {

using rex::Load32;
using rex::Store32;

// Keeps callbacks in doubly linked lists in guest memory and calls them when their channel is sent
// to. BroadcastInit must run first: it strings the whole pool into one free list and sets the
// initialised word, without which subscribing, unsubscribing and sending do nothing. Subscribing
// moves an entry from the free list to a channel's list and unsubscribing moves it back, so
// nothing is allocated. Sending copies the channel's entry addresses to a host array before the
// first call, which lets callbacks relink the lists while the delivery runs.
constexpr uint32_t Reg(uint32_t field) { return addr::kBroadcast + field; }
constexpr uint32_t Entry(uint32_t i) { return Reg(broadcast::kEntries + i * broadcast::kEntrySize); }
constexpr uint32_t Channel(uint32_t c) { return Reg(broadcast::kChannels + c * broadcast::kChannelSize); }

bool Initialised(uint8_t* base) { return Load32(base, Reg(broadcast::kInitialised)) == 1; }

// Channels outside 0-11 would index past the table: refused with a log line.
bool ChannelInRange(uint32_t channel, const char* operation) {
  // The unsigned compare refuses negative numbers too: -1 arrives as 0xFFFFFFFF, and the cast in
  // the log line prints it as -1 again.
  if (channel < broadcast::kChannelCount) return true;
  rex::LogWarn("core", "{}: channel {} is outside 0-11; refused", operation, int32_t(channel));
  return false;
}

// Callback and user word together identify a listener, so one callback may sit on a channel
// several times with different user words. Returns the entry's guest address, or 0.
uint32_t FindListener(uint8_t* base, uint32_t channel, uint32_t callback, uint32_t user) {
  for (uint32_t e = Load32(base, Channel(channel) + broadcast::kChannelFirst); e != 0; e = Load32(base, e + broadcast::kNext)) {
    if (Load32(base, e + broadcast::kCallback) == callback && Load32(base, e + broadcast::kUserWord) == user) return e;
  }
  return 0;
}

// The zero callback doubles as the mark of a removed listener, which BroadcastSend tests before it
// calls.
void ClearEntry(uint8_t* base, uint32_t e) {
  Store32(base, e + broadcast::kPrev, 0);
  Store32(base, e + broadcast::kNext, 0);
  Store32(base, e + broadcast::kUserWord, 0);
  Store32(base, e + broadcast::kCallback, 0);
  rex::Store8(base, e + broadcast::kActive, 0);
}

void BroadcastInit(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < broadcast::kEntryCount; ++i) {
    ClearEntry(base, Entry(i));
    // Entries are linked in index order: entry 5 gets prev 4 and next 6. ClearEntry has left 0 at
    // the two outer ends.
    if (i > 0) Store32(base, Entry(i) + broadcast::kPrev, Entry(i - 1));
    if (i + 1 < broadcast::kEntryCount) Store32(base, Entry(i) + broadcast::kNext, Entry(i + 1));
  }
  Store32(base, Reg(broadcast::kFreeList), Entry(0));
  for (uint32_t c = 0; c < broadcast::kChannelCount; ++c) {
    Store32(base, Channel(c) + broadcast::kChannelEnabled, 1);
    Store32(base, Channel(c) + broadcast::kChannelFirst, 0);
  }
  Store32(base, Reg(broadcast::kInitialised), 1);
  ctx.r3 = 1;
}

// Returns 1 if the registry was up, else 0. The lists keep their contents, but the other
// operations ignore them until BroadcastInit rebuilds everything.
void BroadcastShutdown(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Initialised(base);
  Store32(base, Reg(broadcast::kInitialised), 0);
}

// (channel, callback, user word, append) -> 1 added, 0 refused
void BroadcastSubscribe(PPCContext& ctx, uint8_t* base) {
  const uint32_t channel = uint32_t(ctx.r3), callback = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  const bool append = (ctx.r6 & 0xFF) != 0;
  ctx.r3 = 0;
  if (!Initialised(base) || !ChannelInRange(channel, "BroadcastSubscribe")) return;
  // Checked before an entry is taken, so a refused duplicate leaves the pool untouched.
  if (FindListener(base, channel, callback, user) != 0) return;
  const uint32_t e = Load32(base, Reg(broadcast::kFreeList));
  if (e == 0) return;
  // Read before ClearEntry wipes the link; otherwise the rest of the free list would be lost.
  const uint32_t next_free = Load32(base, e + broadcast::kNext);
  Store32(base, Reg(broadcast::kFreeList), next_free);
  if (next_free != 0) Store32(base, next_free + broadcast::kPrev, 0);
  ClearEntry(base, e);
  Store32(base, e + broadcast::kCallback, callback);
  Store32(base, e + broadcast::kUserWord, user);
  rex::Store8(base, e + broadcast::kActive, 1);
  const uint32_t first_slot = Channel(channel) + broadcast::kChannelFirst;
  const uint32_t first = Load32(base, first_slot);
  // Without append, or on an empty channel, the entry becomes the head. BroadcastSend works from
  // the tail back, so with A then B in the list, B is called before A.
  if (append && first != 0) {
    uint32_t last = first;
    while (Load32(base, last + broadcast::kNext) != 0) last = Load32(base, last + broadcast::kNext);
    Store32(base, last + broadcast::kNext, e);
    Store32(base, e + broadcast::kPrev, last);
  } else {
    Store32(base, e + broadcast::kNext, first);
    if (first != 0) Store32(base, first + broadcast::kPrev, e);
    Store32(base, first_slot, e);
  }
  ctx.r3 = 1;
}

// (channel, callback, user word) -> 1 removed, 0 not found
void BroadcastUnsubscribe(PPCContext& ctx, uint8_t* base) {
  const uint32_t channel = uint32_t(ctx.r3), callback = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  ctx.r3 = 0;
  if (!Initialised(base) || !ChannelInRange(channel, "BroadcastUnsubscribe")) return;
  const uint32_t e = FindListener(base, channel, callback, user);
  if (e == 0) return;
  // Both neighbours are read while the entry still holds its links; ClearEntry zeroes them below.
  const uint32_t prev = Load32(base, e + broadcast::kPrev), next = Load32(base, e + broadcast::kNext);
  const uint32_t first_slot = Channel(channel) + broadcast::kChannelFirst;
  if (Load32(base, first_slot) == e) Store32(base, first_slot, next);
  if (prev != 0) Store32(base, prev + broadcast::kNext, next);
  if (next != 0) Store32(base, next + broadcast::kPrev, prev);
  ClearEntry(base, e);
  const uint32_t free_first = Load32(base, Reg(broadcast::kFreeList));
  // Pushed on the front, so the entry freed last is the next one handed out. ClearEntry already
  // left its prev at 0.
  Store32(base, e + broadcast::kNext, free_first);
  if (free_first != 0) Store32(base, free_first + broadcast::kPrev, e);
  Store32(base, Reg(broadcast::kFreeList), e);
  ctx.r3 = 1;
}

// (channel, argument): the listeners present when the delivery starts, oldest subscription first.
void BroadcastSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t channel = uint32_t(ctx.r3), argument = uint32_t(ctx.r4);
  if (!Initialised(base) || !ChannelInRange(channel, "BroadcastSend")) return;
  if (Load32(base, Channel(channel) + broadcast::kChannelEnabled) != 1) return;
  // Sized to the whole pool, so it fits even when every entry sits on one channel.
  std::array<uint32_t, broadcast::kEntryCount> collected;
  uint32_t n = 0;
  for (uint32_t e = Load32(base, Channel(channel) + broadcast::kChannelFirst); e != 0 && n < broadcast::kEntryCount;
       e = Load32(base, e + broadcast::kNext)) {
    if (Load32(base, e + broadcast::kCallback) != 0 && rex::Load8(base, e + broadcast::kActive) != 0) collected[n++] = e;
  }
  while (n > 0) {
    const uint32_t e = collected[--n];
    // Read from the entry again at call time, not from the snapshot, so that a removal made since
    // the start shows up as 0.
    const uint32_t callback = Load32(base, e + broadcast::kCallback);
    if (callback == 0) continue;  // removed by an earlier callback of this delivery
    rex::CallGuest(ctx, base, callback, {Load32(base, e + broadcast::kUserWord), argument});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBroadcastInit, BroadcastInit)
REX_GUEST_FUNCTION(addr::kBroadcastShutdown, BroadcastShutdown)
REX_GUEST_FUNCTION(addr::kBroadcastSubscribe, BroadcastSubscribe)
REX_GUEST_FUNCTION(addr::kBroadcastUnsubscribe, BroadcastUnsubscribe)
REX_GUEST_FUNCTION(addr::kBroadcastSend, BroadcastSend)

}  // namespace game::shell
