// The source side of an engine: the builders of its core and of its sources (one source port, or a
// source group for two or more children), the source port that renders one source's output node,
// and the source holder that owns the source's stream object and output node.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// The configuration's child count, or false after a notice when the per-child arrays it asks for
// would not fit in 32 bits (or exceed what any engine needs).
bool ChildCount(PPCContext& ctx, uint8_t* base, uint32_t config, uint32_t& n) {
  n = rex::Load32(base, config + engine::kConfigCount);
  if (n <= source_group::kMaxChildren) return true;
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgChildCountRange, n});
  return false;
}

// Word a of per-child record i, or the engine's default per-child word without records.
uint32_t ChildWord(const uint8_t* base, uint32_t engine, uint32_t records, uint32_t i) {
  return records != 0 ? rex::Load32(base, records + engine::kChildRecordSize * i) : rex::Load32(base, engine + engine::kChildWord);
}

// SndBEngineCreateCore (r3 engine part) -> r3 core or 0.
void SndBEngineCreateCore(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, engine + engine::kAllocator);
  const uint32_t config = rex::Load32(base, engine + engine::kConfig);
  uint32_t n = 0;
  if (!ChildCount(ctx, base, config, n)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t words = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot1, {allocator, 4 * n, addr::kSndBChildWordsTag, 8}));
  if (words == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgCoreWordsNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  const uint32_t records = rex::Load32(base, config + engine::kConfigRecords);
  for (uint32_t i = 0; i < n; ++i) rex::Store32(base, words + 4 * i, ChildWord(base, engine, records, i));
  const uint32_t core = uint32_t(rex::CallGuest(
      ctx, base, be::kSndBEngineCoreCreate, {allocator, addr::kCoreName, rex::Load32(base, engine + engine::kConfigWord3), words, n}));
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, words});
  ctx.r3 = core;
}

// SndBEngineCreateSources (r3 engine part) -> r3 port, group or 0.
void SndBEngineCreateSources(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, engine + engine::kAllocator);
  const uint32_t config = rex::Load32(base, engine + engine::kConfig);
  const uint32_t core = rex::Load32(base, engine + engine::kCore);
  const uint32_t entries = rex::Load32(base, core + engine::kCoreEntries);
  const uint32_t value = rex::Load32(base, engine + engine::kConfigValue);
  const uint32_t records = rex::Load32(base, config + engine::kConfigRecords);
  uint32_t n = 0;
  if (!ChildCount(ctx, base, config, n)) {
    ctx.r3 = 0;
    return;
  }
  if (n < 2) {
    rex::GuestStackFrame frame(ctx, base, source_port::kConfigSize);
    const uint32_t record = frame.Local();
    const uint32_t a = n == 1 ? ChildWord(base, engine, records, 0) : rex::Load32(base, engine + engine::kChildWord);
    rex::Store32(base, record + source_port::kConfigA, a);
    rex::Store32(base, record + source_port::kConfigB, rex::Load32(base, engine + engine::kConfigWord3));
    rex::Store32(base, record + source_port::kConfigEntries, entries);
    rex::Store32(base, record + source_port::kConfigValue, value);
    ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBSourcePortCreate, {allocator, addr::kSndBSourcePortTag, record});
    return;
  }
  const uint32_t words = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot1, {allocator, 4 * n, addr::kSndBChildWordsTag, 8}));
  if (words == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourcesNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  const uint32_t pairs = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot1, {allocator, 8 * n, addr::kSndBChildPairsTag, 8}));
  if (pairs == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourcesNoMemory, kNoMemory});
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, words});
    ctx.r3 = 0;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t r = records + engine::kChildRecordSize * i;
    rex::Store32(base, words + 4 * i, ChildWord(base, engine, records, i));
    rex::Store32(base, pairs + 8 * i, records != 0 ? rex::Load32(base, r + 4) : 0);
    rex::Store32(base, pairs + 8 * i + 4, records != 0 ? rex::Load32(base, r + 8) : 5);
  }
  uint32_t group = 0;
  {
    rex::GuestStackFrame frame(ctx, base, source_group::kConfigSize);
    const uint32_t record = frame.Local();
    rex::Store32(base, record + source_group::kConfigWord0, rex::Load32(base, engine + engine::kConfigWord3));
    rex::Store32(base, record + source_group::kConfigWord4, entries);
    rex::Store32(base, record + source_group::kConfigValue, value);
    rex::Store32(base, record + source_group::kConfigWord12, rex::Load32(base, config + engine::kConfigGroupWord));
    rex::Store32(base, record + source_group::kConfigCount, n);
    rex::Store32(base, record + source_group::kConfigChildWords, words);
    rex::Store32(base, record + source_group::kConfigChildPairs, pairs);
    group = uint32_t(rex::CallGuest(ctx, base, be::kSndBSourceGroupCreate, {allocator, addr::kSndBGroupTag, record}));
  }
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, pairs});
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, words});
  ctx.r3 = group;
}

// SndBSystemCallSlot0 (r3 this, r4 object, ...): slot 0 of the object, the other registers as given.
void SndBSystemCallSlot0(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r4);
  ctx.r3 = object;
  rex::CallVirtual(ctx, base, object, 0, {});
}

// SndBSourcePortRelease (r3 port): the link, then the holder.
void SndBSourcePortRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t holder = rex::Load32(base, port + source_port::kHolder);
  if (const uint32_t link = rex::Load32(base, port + source_port::kLink); holder != 0 && link != 0) {
    rex::CallGuest(ctx, base, addr::kSndBTreeDetach, {rex::Load32(base, holder + source_holder::kOutput), port, link});
    rex::Store32(base, port + source_port::kLink, 0);
  }
  if (holder != 0) {
    rex::CallVirtual(ctx, base, holder, source_holder::kSlotDestroy);
    rex::Store32(base, port + source_port::kHolder, 0);
  }
}

// SndBSourcePortBuild (r3 port, r4 configuration) -> r3 1, or 0 with everything undone.
void SndBSourcePortBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t config = uint32_t(ctx.r4);
  const uint32_t allocator = rex::Load32(base, port + tree_object::kAllocator);
  const uint32_t x = rex::Load32(base, config + source_port::kConfigEntries);
  const uint32_t e = uint32_t(rex::CallGuest(ctx, base, addr::kSndBLookupTable72, {x, 0}));
  const uint32_t entry = rex::Load32(base, rex::Load32(base, x + source_port::kEntryTable));
  const uint32_t d = entry + source_port::kEntryRecordD;
  const uint32_t c = rex::Load32(base, entry + source_port::kEntryWordC);
  ctx.f1 = rex::LoadF32(base, config + source_port::kConfigValue);
  const uint32_t holder = uint32_t(rex::CallGuest(
      ctx, base, addr::kSndBSourceHolderCreate,
      {allocator, addr::kHolderName, rex::Load32(base, config + source_port::kConfigA), rex::Load32(base, config + source_port::kConfigB), c, d, 0, e}));
  rex::Store32(base, port + source_port::kHolder, holder);
  uint32_t failed = 0;
  if (holder == 0) {
    failed = addr::kMsgPortHolderNoMemory;
  } else {
    const uint32_t link = uint32_t(rex::CallGuest(ctx, base, addr::kSndBTreeAttach, {rex::Load32(base, holder + source_holder::kOutput), port}));
    rex::Store32(base, port + source_port::kLink, link);
    if (link == 0) failed = addr::kMsgPortLinkNoMemory;
  }
  if (failed != 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, failed, kNoMemory});
    rex::CallGuest(ctx, base, addr::kSndBSourcePortRelease, {port});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = 1;
}

// SndBSourcePortCreate (r3 allocator, r4 name, r5 configuration) -> r3 port or 0.
void SndBSourcePortCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t config = uint32_t(ctx.r5);
  const uint32_t port = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {source_port::kSize, allocator, addr::kSndBSourcePortTag, 8}));
  if (port == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourcePortNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, port + 4, name);
  rex::Store32(base, port + tree_object::kAllocator, allocator);
  for (uint32_t w : {tree_object::kReceivedHead, tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain, source_port::kHolder, source_port::kLink}) {
    rex::Store32(base, port + w, 0);
  }
  rex::Store32(base, port + tree_object::kClass, addr::kSndBSourcePortClass);
  if (rex::CallGuest(ctx, base, addr::kSndBSourcePortBuild, {port, config}) == 0) {
    rex::CallVirtual(ctx, base, port, source_port::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = port;
}

// SndBSourcePortProcess (r3 port, r4 out set): the stream object brackets its step and the render of
// the output node into the caller's set.
void SndBSourcePortProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t out = uint32_t(ctx.r4);
  const uint32_t stream = rex::Load32(base, rex::Load32(base, port + source_port::kHolder) + source_holder::kStream);
  rex::CallVirtual(ctx, base, stream, source_port::kStreamSlotEnter);
  rex::CallGuest(ctx, base, be::kSndBHolderStreamStep, {stream});
  if (const uint32_t link = rex::Load32(base, port + tree_object::kReceivedHead); link != 0) {
    if (const uint32_t owner = rex::Load32(base, link + tree_link::kOwnerTop); owner != 0) {
      rex::CallVirtual(ctx, base, owner, source_port::kSlotProcess, {out});
    }
  }
  rex::CallVirtual(ctx, base, stream, source_port::kStreamSlotLeave);
}

// SndBSourcePortDestroy (r3 port): release, then delete.
void SndBSourcePortDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBSourcePortRelease, {port});
  rex::CallVirtual(ctx, base, port, source_port::kSlotDelete, {1});
}

// SndBSourcePortDelete (r3 port, r4 flags) -> r3 port.
void SndBSourcePortDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, port + tree_object::kClass, addr::kSndBRenderBaseClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {port});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {port, source_port::kSize});
  ctx.r3 = port;
}

// SndBSourceHolderCreate (r3 allocator, r4 name, r5 a, r6 b, r7 c, r8 d, f1 value in r9's place,
// r10 e) -> r3 holder or 0.
void SndBSourceHolderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t a = uint32_t(ctx.r5), b = uint32_t(ctx.r6), c = uint32_t(ctx.r7), d = uint32_t(ctx.r8);
  const uint32_t e = uint32_t(ctx.r10);
  const double value = ctx.f1;
  const uint32_t holder = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {source_holder::kSize, allocator, addr::kSndBSourceHolderTag, 4}));
  if (holder == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourceHolderNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, holder + source_holder::kAllocator, allocator);
  rex::Store32(base, holder + source_holder::kName, name);
  rex::Store32(base, holder + source_holder::kClass, addr::kSndBSourceHolderClass);
  rex::StoreF32(base, holder + source_holder::kValue, float(value));
  rex::Store32(base, holder + source_holder::kStream, 0);
  rex::Store32(base, holder + source_holder::kOutput, 0);
  const uint32_t stream = uint32_t(rex::CallGuest(ctx, base, be::kSndBHolderStreamCreate, {allocator, holder, a, b, c, d, e}));
  rex::Store32(base, holder + source_holder::kStream, stream);
  if (stream == 0) {
    rex::CallVirtual(ctx, base, holder, source_holder::kSlotDestroy);
    ctx.r3 = 0;
    return;
  }
  // The output node is the send table: one send per player of the stream object (a is their count);
  // its user word is kept unread, so 0.
  const uint32_t output =
      uint32_t(rex::CallGuest(ctx, base, be::kSndBOutputNodeCreate, {allocator, addr::kHolderOutputName, a, 0}));
  rex::Store32(base, holder + source_holder::kOutput, output);
  if (output == 0) {
    rex::CallVirtual(ctx, base, holder, source_holder::kSlotDestroy);
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = holder;
}

// SndBSourceHolderDestroy (r3 holder): the stream object, the output node, then the holder. The stream
// object goes first: the voices of its players still hold their sends in the output node and take them
// out of it as they end.
void SndBSourceHolderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  if (const uint32_t stream = rex::Load32(base, holder + source_holder::kStream); stream != 0) {
    rex::CallVirtual(ctx, base, stream, source_port::kStreamSlotRelease);
    rex::Store32(base, holder + source_holder::kStream, 0);
  }
  if (const uint32_t output = rex::Load32(base, holder + source_holder::kOutput); output != 0) {
    rex::CallGuest(ctx, base, be::kSndBOutputNodeRelease, {output});
    rex::Store32(base, holder + source_holder::kOutput, 0);
  }
  rex::CallVirtual(ctx, base, holder, source_holder::kSlotDelete, {1});
}

// SndBSourceHolderDelete (r3 holder, r4 flags) -> r3 holder.
void SndBSourceHolderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, holder + source_holder::kClass, addr::kSndBSourceHolderClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {holder, source_holder::kSize});
  ctx.r3 = holder;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBEngineCreateCore, SndBEngineCreateCore)
REX_GUEST_FUNCTION(addr::kSndBEngineCreateSources, SndBEngineCreateSources)
REX_GUEST_FUNCTION(addr::kSndBSystemCallSlot0, SndBSystemCallSlot0)
REX_GUEST_FUNCTION(addr::kSndBSourcePortRelease, SndBSourcePortRelease)
REX_GUEST_FUNCTION(addr::kSndBSourcePortBuild, SndBSourcePortBuild)
REX_GUEST_FUNCTION(addr::kSndBSourcePortCreate, SndBSourcePortCreate)
REX_GUEST_FUNCTION(addr::kSndBSourcePortProcess, SndBSourcePortProcess)
REX_GUEST_FUNCTION(addr::kSndBSourcePortDestroy, SndBSourcePortDestroy)
REX_GUEST_FUNCTION(addr::kSndBSourcePortDelete, SndBSourcePortDelete)
REX_GUEST_FUNCTION(addr::kSndBSourceHolderCreate, SndBSourceHolderCreate)
REX_GUEST_FUNCTION(addr::kSndBSourceHolderDestroy, SndBSourceHolderDestroy)
REX_GUEST_FUNCTION(addr::kSndBSourceHolderDelete, SndBSourceHolderDelete)
}  // namespace game::sound_b_processing
