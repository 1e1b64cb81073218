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

namespace en = engine;
namespace sg = source_group;
namespace spt = source_port;
namespace sh = source_holder;
namespace to = tree_object;
namespace tl = tree_link;
namespace ba = audio_b_base::addr;
namespace sp = sound_b_engine::addr;

constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// The configuration's child count, or false after a notice when the per-child arrays it asks for
// would not fit in 32 bits (or exceed what any engine needs).
bool ChildCount(PPCContext& ctx, uint8_t* base, uint32_t config, uint32_t& n) {
  n = rex::Load32(base, config + en::kConfigCount);
  if (n <= sg::kMaxChildren) return true;
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgChildCountRange, n});
  return false;
}

// Word a of per-child record i, or the engine's default per-child word without records.
uint32_t ChildWord(const uint8_t* base, uint32_t engine, uint32_t records, uint32_t i) {
  return records != 0 ? rex::Load32(base, records + en::kChildRecordSize * i) : rex::Load32(base, engine + en::kChildWord);
}

// SndBEngineCreateCore (r3 engine part) -> r3 core or 0.
void SndBEngineCreateCore(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, engine + en::kAllocator);
  const uint32_t config = rex::Load32(base, engine + en::kConfig);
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
  const uint32_t records = rex::Load32(base, config + en::kConfigRecords);
  for (uint32_t i = 0; i < n; ++i) rex::Store32(base, words + 4 * i, ChildWord(base, engine, records, i));
  const uint32_t core = uint32_t(rex::CallGuest(
      ctx, base, sp::kSndBEngineCoreCreate, {allocator, addr::kCoreName, rex::Load32(base, engine + en::kConfigWord3), words, n}));
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, words});
  ctx.r3 = core;
}

// SndBEngineCreateSources (r3 engine part) -> r3 port, group or 0.
void SndBEngineCreateSources(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, engine + en::kAllocator);
  const uint32_t config = rex::Load32(base, engine + en::kConfig);
  const uint32_t core = rex::Load32(base, engine + en::kCore);
  const uint32_t entries = rex::Load32(base, core + en::kCoreEntries);
  const uint32_t value = rex::Load32(base, engine + en::kConfigValue);
  const uint32_t records = rex::Load32(base, config + en::kConfigRecords);
  uint32_t n = 0;
  if (!ChildCount(ctx, base, config, n)) {
    ctx.r3 = 0;
    return;
  }
  if (n < 2) {
    rex::GuestStackFrame frame(ctx, base, spt::kConfigSize);
    const uint32_t record = frame.Local();
    const uint32_t a = n == 1 ? ChildWord(base, engine, records, 0) : rex::Load32(base, engine + en::kChildWord);
    rex::Store32(base, record + spt::kConfigA, a);
    rex::Store32(base, record + spt::kConfigB, rex::Load32(base, engine + en::kConfigWord3));
    rex::Store32(base, record + spt::kConfigEntries, entries);
    rex::Store32(base, record + spt::kConfigValue, value);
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
    const uint32_t r = records + en::kChildRecordSize * i;
    rex::Store32(base, words + 4 * i, ChildWord(base, engine, records, i));
    rex::Store32(base, pairs + 8 * i, records != 0 ? rex::Load32(base, r + 4) : 0);
    rex::Store32(base, pairs + 8 * i + 4, records != 0 ? rex::Load32(base, r + 8) : 5);
  }
  uint32_t group = 0;
  {
    rex::GuestStackFrame frame(ctx, base, sg::kConfigSize);
    const uint32_t record = frame.Local();
    rex::Store32(base, record + sg::kConfigWord0, rex::Load32(base, engine + en::kConfigWord3));
    rex::Store32(base, record + sg::kConfigWord4, entries);
    rex::Store32(base, record + sg::kConfigValue, value);
    rex::Store32(base, record + sg::kConfigWord12, rex::Load32(base, config + en::kConfigGroupWord));
    rex::Store32(base, record + sg::kConfigCount, n);
    rex::Store32(base, record + sg::kConfigChildWords, words);
    rex::Store32(base, record + sg::kConfigChildPairs, pairs);
    group = uint32_t(rex::CallGuest(ctx, base, sp::kSndBSourceGroupCreate, {allocator, addr::kSndBGroupTag, record}));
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
  const uint32_t holder = rex::Load32(base, port + spt::kHolder);
  if (const uint32_t link = rex::Load32(base, port + spt::kLink); holder != 0 && link != 0) {
    rex::CallGuest(ctx, base, addr::kSndBTreeDetach, {rex::Load32(base, holder + sh::kOutput), port, link});
    rex::Store32(base, port + spt::kLink, 0);
  }
  if (holder != 0) {
    rex::CallVirtual(ctx, base, holder, sh::kSlotDestroy);
    rex::Store32(base, port + spt::kHolder, 0);
  }
}

// SndBSourcePortBuild (r3 port, r4 configuration) -> r3 1, or 0 with everything undone.
void SndBSourcePortBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t config = uint32_t(ctx.r4);
  const uint32_t allocator = rex::Load32(base, port + to::kAllocator);
  const uint32_t x = rex::Load32(base, config + spt::kConfigEntries);
  const uint32_t e = uint32_t(rex::CallGuest(ctx, base, addr::kSndBLookupTable72, {x, 0}));
  const uint32_t entry = rex::Load32(base, rex::Load32(base, x + spt::kEntryTable));
  const uint32_t d = entry + spt::kEntryRecordD;
  const uint32_t c = rex::Load32(base, entry + spt::kEntryWordC);
  ctx.f1 = rex::LoadF32(base, config + spt::kConfigValue);
  const uint32_t holder = uint32_t(rex::CallGuest(
      ctx, base, addr::kSndBSourceHolderCreate,
      {allocator, addr::kHolderName, rex::Load32(base, config + spt::kConfigA), rex::Load32(base, config + spt::kConfigB), c, d, 0, e}));
  rex::Store32(base, port + spt::kHolder, holder);
  uint32_t failed = 0;
  if (holder == 0) {
    failed = addr::kMsgPortHolderNoMemory;
  } else {
    const uint32_t link = uint32_t(rex::CallGuest(ctx, base, addr::kSndBTreeAttach, {rex::Load32(base, holder + sh::kOutput), port}));
    rex::Store32(base, port + spt::kLink, link);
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
  const uint32_t port = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {spt::kSize, allocator, addr::kSndBSourcePortTag, 8}));
  if (port == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourcePortNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, port + 4, name);
  rex::Store32(base, port + to::kAllocator, allocator);
  for (uint32_t w : {to::kReceivedHead, to::kOwnedHead, to::kReceiverChain, to::kOwnerChain, spt::kHolder, spt::kLink}) {
    rex::Store32(base, port + w, 0);
  }
  rex::Store32(base, port + to::kClass, addr::kSndBSourcePortClass);
  if (rex::CallGuest(ctx, base, addr::kSndBSourcePortBuild, {port, config}) == 0) {
    rex::CallVirtual(ctx, base, port, spt::kSlotDelete, {1});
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
  const uint32_t stream = rex::Load32(base, rex::Load32(base, port + spt::kHolder) + sh::kStream);
  rex::CallVirtual(ctx, base, stream, spt::kStreamSlotEnter);
  rex::CallGuest(ctx, base, sp::kSndBHolderStreamStep, {stream});
  if (const uint32_t link = rex::Load32(base, port + to::kReceivedHead); link != 0) {
    if (const uint32_t owner = rex::Load32(base, link + tl::kOwnerTop); owner != 0) {
      rex::CallVirtual(ctx, base, owner, spt::kSlotProcess, {out});
    }
  }
  rex::CallVirtual(ctx, base, stream, spt::kStreamSlotLeave);
}

// SndBSourcePortDestroy (r3 port): release, then delete.
void SndBSourcePortDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBSourcePortRelease, {port});
  rex::CallVirtual(ctx, base, port, spt::kSlotDelete, {1});
}

// SndBSourcePortDelete (r3 port, r4 flags) -> r3 port.
void SndBSourcePortDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t port = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, port + to::kClass, addr::kSndBRenderBaseClass);
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {port});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {port, spt::kSize});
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
  const uint32_t holder = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {sh::kSize, allocator, addr::kSndBSourceHolderTag, 4}));
  if (holder == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSourceHolderNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, holder + sh::kAllocator, allocator);
  rex::Store32(base, holder + sh::kName, name);
  rex::Store32(base, holder + sh::kClass, addr::kSndBSourceHolderClass);
  rex::StoreF32(base, holder + sh::kValue, float(value));
  rex::Store32(base, holder + sh::kStream, 0);
  rex::Store32(base, holder + sh::kOutput, 0);
  const uint32_t stream = uint32_t(rex::CallGuest(ctx, base, sp::kSndBHolderStreamCreate, {allocator, holder, a, b, c, d, e}));
  rex::Store32(base, holder + sh::kStream, stream);
  if (stream == 0) {
    rex::CallVirtual(ctx, base, holder, sh::kSlotDestroy);
    ctx.r3 = 0;
    return;
  }
  // The output node is the send table: one send per player of the stream object (a is their count);
  // its user word is kept unread, so 0.
  const uint32_t output =
      uint32_t(rex::CallGuest(ctx, base, sp::kSndBOutputNodeCreate, {allocator, addr::kHolderOutputName, a, 0}));
  rex::Store32(base, holder + sh::kOutput, output);
  if (output == 0) {
    rex::CallVirtual(ctx, base, holder, sh::kSlotDestroy);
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
  if (const uint32_t stream = rex::Load32(base, holder + sh::kStream); stream != 0) {
    rex::CallVirtual(ctx, base, stream, spt::kStreamSlotRelease);
    rex::Store32(base, holder + sh::kStream, 0);
  }
  if (const uint32_t output = rex::Load32(base, holder + sh::kOutput); output != 0) {
    rex::CallGuest(ctx, base, sp::kSndBOutputNodeRelease, {output});
    rex::Store32(base, holder + sh::kOutput, 0);
  }
  rex::CallVirtual(ctx, base, holder, sh::kSlotDelete, {1});
}

// SndBSourceHolderDelete (r3 holder, r4 flags) -> r3 holder.
void SndBSourceHolderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, holder + sh::kClass, addr::kSndBSourceHolderClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {holder, sh::kSize});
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
