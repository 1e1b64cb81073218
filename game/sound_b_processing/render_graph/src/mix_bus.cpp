// The mix bus: collects its input and its sources into 16 channels, passes channels 0-7 to the caller,
// sends channels 8-15 through its port to the node it is attached to and adds what that node returns.
#include <algorithm>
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

// Renders the bus in a single pass: the input node and the source list fill the input set, the
// lower eight channels are copied out, the upper eight go to the send set, and the return set is
// mixed over the output. The three sets and their sample buffers lie inside the bus object. The
// port exposes the send set to the attached node, so the send set has to be filled before the
// return link's owner is asked to render. Teardown detaches first and accepts members that could
// not be made.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// Buffer i of a set, or 0 when the set has no such buffer.
uint32_t Buffer(const uint8_t* base, uint32_t set, uint32_t i) {
  // Slots past the set's count are not written by InitSet, so the count is checked as well as the
  // table size. An eight-buffer set gives 0 for index 8, and the callers then skip that channel.
  if (i >= channel_set::kMaxBuffers || i >= rex::Load32(base, set + channel_set::kBufferCount)) return 0;
  return rex::Load32(base, set + channel_set::kBuffers + 4 * i);
}
// The presence bytes are not tied to the buffer count, so the caller has to keep i below
// kMaxBuffers.
uint8_t Presence(const uint8_t* base, uint32_t set, uint32_t i) { return rex::Load8(base, set + channel_set::kPresence + i); }
void SetPresence(uint8_t* base, uint32_t set, uint32_t i, uint8_t v) { rex::Store8(base, set + channel_set::kPresence + i, v); }

// The samples to move: the set's sample count, bounded by the bus's own 128-sample buffers that one
// side of every move is.
uint32_t Samples(const uint8_t* base, uint32_t set) {
  // A set that asks for 256 samples gets 128, one that asks for 64 gets 64.
  return std::min(rex::Load32(base, set + channel_set::kSampleCount), channel_set::kBlockSamples);
}
void CopySamples(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  // Samples move as raw bytes, four for each, so a full block of 128 is 512 bytes and no value is
  // converted. Overlapping or equal addresses are allowed.
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), size_t(n) * 4);
}

// Writes a set header over buffers the bus already contains: buffer i starts kBufferBytes * i
// after the first, and nothing is allocated.
void InitSet(uint8_t* base, uint32_t set, uint32_t buffers, uint32_t count) {
  rex::Store32(base, set + channel_set::kBufferCount, count);
  rex::Store32(base, set + channel_set::kChannelCount, 0);
  rex::Store32(base, set + channel_set::kSampleCount, channel_set::kBlockSamples);
  rex::Store32(base, set + channel_set::kSingle76, rex::Load32(base, addr::kChannelSetSingle));
  // Presence is cleared for every possible slot, also past count.
  for (uint32_t i = 0; i < channel_set::kMaxBuffers; ++i) SetPresence(base, set, i, 0);
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, set + channel_set::kBuffers + 4 * i, buffers + mix_bus::kBufferBytes * i);
}

// SndBMixBusConstruct (r3 bus, r4 allocator, r5 name) -> r3 bus.
void SndBMixBusConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  rex::Store32(base, bus + 4, uint32_t(ctx.r5));
  rex::Store32(base, bus + tree_object::kAllocator, uint32_t(ctx.r4));
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain, 28u, 32u}) rex::Store32(base, bus + w, 0);
  rex::Store32(base, bus + tree_object::kClass, addr::kSndBMixBusClass);
  InitSet(base, bus + mix_bus::kInputSet, bus + mix_bus::kInputBuffers, 16);
  InitSet(base, bus + mix_bus::kSendSet, bus + mix_bus::kSendBuffers, 8);
  InitSet(base, bus + mix_bus::kReturnSet, bus + mix_bus::kReturnBuffers, 8);
  // Destroy, Detach and Process test these words against zero, so they are cleared before Create
  // starts to fill them.
  for (uint32_t w : {mix_bus::kPortLink, mix_bus::kReturnLink, mix_bus::kPort, mix_bus::kAttached, mix_bus::kSources}) rex::Store32(base, bus + w, 0);
  rex::Store32(base, bus + mix_bus::kSendReturn, 1);
  ctx.r3 = bus;
}

// SndBBusPortCreate (r3 allocator, r4 name, r5 set) -> r3 port or 0.
void SndBBusPortCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t set = uint32_t(ctx.r5);
  const uint32_t port = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {bus_port::kSize, allocator, addr::kSndBBusPortTag, 4}));
  if (port == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBusPortNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, port + tree_object::kClass, addr::kSndBBusPortClass);
  rex::Store32(base, port + 4, name);
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain}) rex::Store32(base, port + w, 0);
  rex::Store32(base, port + tree_object::kAllocator, allocator);
  rex::Store32(base, port + bus_port::kAllocator2, allocator);
  // Only the address is kept, so the set must outlive the port. Create passes the bus's own send
  // set, and Destroy deletes the port before the bus.
  rex::Store32(base, port + bus_port::kSet, set);
  ctx.r3 = port;
}

// SndBBusPortProcess (r3 port, r4 out set): the out header becomes a copy of the exposed set's.
void SndBBusPortProcess(PPCContext& ctx, uint8_t* base) {
  // The header carries counts, presence bytes and buffer addresses, but no samples move. The
  // caller's set afterwards points at the exposed set's buffers instead of its own.
  const uint32_t set = rex::Load32(base, uint32_t(ctx.r3) + bus_port::kSet);
  std::memmove(rex::HostPtr(base, uint32_t(ctx.r4)), rex::HostPtr(base, set), channel_set::kSize);
}

// SndBBusPortDelete (r3 port, r4 flags) -> r3 port.
void SndBBusPortDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, port + tree_object::kClass, addr::kSndBBusPortClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {port});
  // Bit 0 of the flags decides whether the memory is given back; without it the port is only torn
  // down.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {port, bus_port::kSize});
  ctx.r3 = port;
}

// SndBMixBusDetach (r3 bus): an unattached bus stays as it is.
void SndBMixBusDetach(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t node = rex::Load32(base, bus + mix_bus::kAttached);
  if (node == 0) return;
  // The links sit on different lists of the node: the return link among those it owns, the port
  // link among those it receives. Neither is freed, so the bus can be attached again.
  rex::CallGuest(ctx, base, addr::kSndBTreeUnlink, {node, rex::Load32(base, bus + mix_bus::kReturnLink)});
  rex::CallGuest(ctx, base, addr::kSndBTreeUnlinkReceived, {node, rex::Load32(base, bus + mix_bus::kPortLink)});
  rex::Store32(base, bus + mix_bus::kAttached, 0);
}

// SndBMixBusAttach (r3 bus, r4 node): the node renders from the port and the bus renders its return
// from the node. A bus attached already is refused: its links can sit on one node's lists only.
void SndBMixBusAttach(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t node = uint32_t(ctx.r4);
  if (rex::Load32(base, bus + mix_bus::kAttached) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgMixBusAttachedAlready});
    return;
  }
  rex::Store32(base, bus + mix_bus::kAttached, node);
  // The port link becomes the first link the node receives. A node that renders the owner of its
  // first received link, as a pass node does, thus reaches the port.
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirstReceived, {node, rex::Load32(base, bus + mix_bus::kPortLink)});
  rex::CallGuest(ctx, base, addr::kSndBTreeLinkFirst, {node, rex::Load32(base, bus + mix_bus::kReturnLink)});
}

// SndBMixBusDestroy (r3 bus): members, then the bus. A bus still attached is detached first, so the
// node keeps no links into freed memory.
void SndBMixBusDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBMixBusDetach, {bus});
  // Each member is tested before it is released, since Create also comes here when only some of
  // them could be made.
  if (const uint32_t link = rex::Load32(base, bus + mix_bus::kReturnLink); link != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {link, tree_link::kSize});
    rex::Store32(base, bus + mix_bus::kReturnLink, 0);
  }
  if (const uint32_t port = rex::Load32(base, bus + mix_bus::kPort); port != 0) {
    rex::CallVirtual(ctx, base, port, mix_bus::kSlotDelete, {1});
    rex::Store32(base, bus + mix_bus::kPort, 0);
  }
  if (const uint32_t link = rex::Load32(base, bus + mix_bus::kPortLink); link != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {link, tree_link::kSize});
    rex::Store32(base, bus + mix_bus::kPortLink, 0);
  }
  if (const uint32_t sources = rex::Load32(base, bus + mix_bus::kSources); sources != 0) {
    rex::CallGuest(ctx, base, be::kSndBSourceListRelease, {sources});
    rex::Store32(base, bus + mix_bus::kSources, 0);
  }
  // The bus goes last because the member words read above lie inside it.
  rex::CallVirtual(ctx, base, bus, mix_bus::kSlotDelete, {1});
}

// SndBMixBusCreate (r3 allocator, r4 name) -> r3 bus or 0.
void SndBMixBusCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t bus = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {mix_bus::kSize, allocator, addr::kSndBMixBusTag, 16}));
  // The constructor runs only when the allocation gave a block. It returns the bus itself, so a
  // failed allocation is what leads into this branch.
  if (bus == 0 || rex::CallGuest(ctx, base, addr::kSndBMixBusConstruct, {bus, allocator, name}) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgMixBusNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  const uint32_t port_link = uint32_t(rex::CallGuest(ctx, base, bm::kSndBListCreate, {allocator}));
  rex::Store32(base, bus + mix_bus::kPortLink, port_link);
  const uint32_t port = uint32_t(rex::CallGuest(ctx, base, addr::kSndBBusPortCreate, {allocator, addr::kBusPortName, bus + mix_bus::kSendSet}));
  rex::Store32(base, bus + mix_bus::kPort, port);
  // The owner is stored directly in the link, so whoever follows the received link arrives at the
  // port. If the port failed, 0 is stored and the check below takes the bus down.
  if (port_link != 0) rex::Store32(base, port_link + tree_link::kOwnerTop, port);
  const uint32_t return_link = uint32_t(rex::CallGuest(ctx, base, bm::kSndBListCreate, {allocator}));
  rex::Store32(base, bus + mix_bus::kReturnLink, return_link);
  const uint32_t sources = uint32_t(rex::CallGuest(ctx, base, be::kSndBSourceListCreate, {allocator}));
  rex::Store32(base, bus + mix_bus::kSources, sources);
  // All four results are stored before this check, so one failure path is enough: Destroy reads
  // from the words what exists, and the detach finds no attached node.
  if (port_link == 0 || port == 0 || return_link == 0 || sources == 0) {
    rex::CallGuest(ctx, base, addr::kSndBMixBusDestroy, {bus});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = bus;
}

// SndBMixBusDestruct (r3 bus): forgets the buffers of the return, send and input sets.
void SndBMixBusDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  rex::Store32(base, bus + tree_object::kClass, addr::kSndBMixBusClass);
  // The buffers are part of the bus and need no freeing. With the counts at 0, Buffer gives 0 for
  // every index of these sets.
  for (uint32_t set : {bus + mix_bus::kReturnSet, bus + mix_bus::kSendSet, bus + mix_bus::kInputSet}) {
    const uint32_t count = std::min(rex::Load32(base, set + channel_set::kBufferCount), channel_set::kMaxBuffers);
    for (uint32_t i = 0; i < count; ++i) rex::Store32(base, set + channel_set::kBuffers + 4 * i, 0);
    rex::Store32(base, set + channel_set::kBufferCount, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {bus});
}

// SndBMixBusDelete (r3 bus, r4 flags) -> r3 bus.
void SndBMixBusDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  // Links, port and source list are not released on this path; Destroy has to do that before it
  // uses the delete slot.
  rex::CallGuest(ctx, base, addr::kSndBMixBusDestruct, {bus});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {bus, mix_bus::kSize});
  ctx.r3 = bus;
}

void SndBMixBusSetSendReturn(PPCContext& ctx, uint8_t* base) {
  // The word is kept as given and Process only tests it against zero.
  rex::Store32(base, uint32_t(ctx.r3) + mix_bus::kSendReturn, uint32_t(ctx.r4));
}
void SndBMixBusGetSendReturn(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + mix_bus::kSendReturn);
}

// SndBMixBusProcess (r3 bus, r4 out set).
void SndBMixBusProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t out = uint32_t(ctx.r4);
  const uint32_t in = bus + mix_bus::kInputSet;
  // The input renders straight into the bus's input set. Without a link or an owner the source
  // list alone is asked to supply channels.
  if (const uint32_t link = rex::Load32(base, bus + tree_object::kReceivedHead); link != 0) {
    if (const uint32_t owner = rex::Load32(base, link + tree_link::kOwnerTop); owner != 0) {
      rex::CallVirtual(ctx, base, owner, mix_bus::kSlotProcess, {in});
    }
  }
  rex::CallGuest(ctx, base, be::kSndBSourceListMix, {rex::Load32(base, bus + mix_bus::kSources), in});

  // Direct channels: only a presence of exactly 1 reaches the output.
  const uint32_t out_samples = Samples(base, out);
  // Presence is written for all eight outputs, copied or not, so no flag from an earlier block
  // survives. An input presence of 2 gives output presence 0.
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t from = Buffer(base, in, i), to = Buffer(base, out, i);
    const bool copy = Presence(base, in, i) == 1 && from != 0 && to != 0;
    if (copy) CopySamples(base, to, from, out_samples);
    SetPresence(base, out, i, copy ? 1 : 0);
  }
  rex::Store32(base, out + channel_set::kChannelCount, 8);
  // With the path off, the send set, the attached node and the return set stay untouched.
  if (rex::Load32(base, bus + mix_bus::kSendReturn) == 0) return;

  const uint32_t send = bus + mix_bus::kSendSet;
  const uint32_t send_samples = Samples(base, send);
  uint32_t sent = 0;
  // Here any presence other than 0 counts. If input channels 8 and 10 are present, sent ends as 3:
  // the highest copied index plus 1, not the number of copies. Send channel 1 then lies inside the
  // count with presence 0.
  for (uint32_t j = 0; j < 8; ++j) {
    const uint32_t from = Buffer(base, in, 8 + j), to = Buffer(base, send, j);
    const bool copy = Presence(base, in, 8 + j) != 0 && from != 0 && to != 0;
    if (copy) {
      CopySamples(base, to, from, send_samples);
      sent = j + 1;
    }
    SetPresence(base, send, j, copy ? 1 : 0);
  }
  rex::Store32(base, send + channel_set::kChannelCount, sent);

  const uint32_t ret = bus + mix_bus::kReturnSet;
  // The return link is followed only while the bus is attached. The node may pull the send set
  // through the port during this call, which is why the send loop is finished by now.
  if (rex::Load32(base, bus + mix_bus::kAttached) != 0) {
    if (const uint32_t owner = rex::Load32(base, rex::Load32(base, bus + mix_bus::kReturnLink) + tree_link::kOwnerTop); owner != 0) {
      rex::CallVirtual(ctx, base, owner, mix_bus::kSlotProcess, {ret});
    }
  } else {
    rex::CallGuest(ctx, base, bm::kSndBBlockKernel12, {ret});
  }

  // The output count is 8 at this point, so a return count of 2 still gives 8 passes and one of 12
  // gives 12. Channels that lack a buffer on either side are skipped.
  const uint32_t mix = std::min(std::max(rex::Load32(base, out + channel_set::kChannelCount), rex::Load32(base, ret + channel_set::kChannelCount)),
                                channel_set::kMaxBuffers);
  for (uint32_t i = 0; i < mix; ++i) {
    const uint32_t from = Buffer(base, ret, i), to = Buffer(base, out, i);
    if (from == 0 || to == 0 || Presence(base, ret, i) == 0) continue;
    // A channel that already holds samples is combined with the return by the kernel; an absent
    // one has nothing to keep, so the return overwrites it.
    if (Presence(base, out, i) != 0) {
      rex::CallGuest(ctx, base, bm::kSndBBlockKernel13, {to, from, out_samples});
    } else {
      CopySamples(base, to, from, out_samples);
    }
    SetPresence(base, out, i, 1);
  }
}

}  // namespace
// These entries bind the functions to the guest addresses by which the calls above name them.
REX_GUEST_FUNCTION(addr::kSndBMixBusConstruct, SndBMixBusConstruct)
REX_GUEST_FUNCTION(addr::kSndBBusPortCreate, SndBBusPortCreate)
REX_GUEST_FUNCTION(addr::kSndBBusPortProcess, SndBBusPortProcess)
REX_GUEST_FUNCTION(addr::kSndBBusPortDelete, SndBBusPortDelete)
REX_GUEST_FUNCTION(addr::kSndBMixBusDetach, SndBMixBusDetach)
REX_GUEST_FUNCTION(addr::kSndBMixBusAttach, SndBMixBusAttach)
REX_GUEST_FUNCTION(addr::kSndBMixBusDestroy, SndBMixBusDestroy)
REX_GUEST_FUNCTION(addr::kSndBMixBusCreate, SndBMixBusCreate)
REX_GUEST_FUNCTION(addr::kSndBMixBusDestruct, SndBMixBusDestruct)
REX_GUEST_FUNCTION(addr::kSndBMixBusDelete, SndBMixBusDelete)
REX_GUEST_FUNCTION(addr::kSndBMixBusSetSendReturn, SndBMixBusSetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBMixBusGetSendReturn, SndBMixBusGetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBMixBusProcess, SndBMixBusProcess)
}  // namespace game::sound_b_processing
