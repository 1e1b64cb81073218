// The output path's owners: the effect graph (seven nodes, built whole or not at all), the renderer
// (two recursive locks, port table, worker, mixer, graph) and the system object's engine part (its
// construction, start and stop, the 128-frame render and the parameter operations under lock A).
#include <cstring>

#include "common.h"
#include "layouts.h"

namespace game::audio_b_modules::output {
namespace {

// Size passed to the delete when SndBEngineShutdown frees the output list, which is one bare link
// record.
constexpr uint32_t kLinkSize = sound_b_processing::tree_link::kSize;

// ---- effect graph ----

struct GraphLink {
  // All three are byte offsets into the graph object, not addresses: `field` is where the link
  // record is kept, the other two are where the pointers to the joined nodes are kept. That lets
  // one constant table serve every graph.
  uint32_t field, source, destination;
};
// In order of creation; the teardown goes backwards.
constexpr GraphLink kGraphLinks[] = {
    {graph::kLink1, graph::kInput, graph::kMap1},        {graph::kLink2, graph::kMap1, graph::kReverbBuffer},
    {graph::kLink3, graph::kMap1, graph::kMap2},         {graph::kLink4, graph::kMap2, graph::kDelay},
    {graph::kLink5, graph::kDelay, graph::kReverbBuffer}, {graph::kLink6, graph::kReverbBuffer, graph::kReverb},
    {graph::kLink7, graph::kReverb, graph::kGain},
};

// SndBEffectGraphDestroy (r3 graph): links 7 to 1, nodes 7 to 1, then the graph; parts not made are
// skipped.
void SndBEffectGraphDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t g = uint32_t(ctx.r3);
  // The links go before the nodes because each detach reads both node pointers from the graph, and
  // the second loop zeroes them. The index starts at 7 and is lowered inside the test, so the body
  // sees 6 down to 0 and the unsigned value is never used after wrapping.
  for (size_t i = std::size(kGraphLinks); i-- > 0;) {
    const GraphLink& l = kGraphLinks[i];
    const uint32_t source = rex::Load32(base, g + l.source);
    if (source == 0) continue;
    rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {source, rex::Load32(base, g + l.destination), rex::Load32(base, g + l.field)});
    rex::Store32(base, g + l.field, 0);
  }
  // The exact reverse of the order in which SndBEffectGraphCreate makes the nodes; a node added
  // there needs an entry here too.
  constexpr struct {
    uint32_t field;
    bool buffer;
  } kNodes[] = {{graph::kGain, false},  {graph::kReverbBuffer, true}, {graph::kDelay, false}, {graph::kReverb, false},
                {graph::kMap2, false}, {graph::kMap1, false},         {graph::kInput, true}};
  for (const auto& n : kNodes) {
    const uint32_t object = rex::Load32(base, g + n.field);
    // Zero marks a node that was never made, as happens when creation stops halfway.
    if (object == 0) continue;
    // The two buffer nodes are released through virtual slot 2 without arguments, the others
    // through slot 1 with the flag 1. A wrong `buffer` value in the table would call a different
    // method on the node.
    if (n.buffer) {
      rex::CallVirtual(ctx, base, object, 2, {});
    } else {
      rex::CallVirtual(ctx, base, object, 1, {1});
    }
    rex::Store32(base, g + n.field, 0);
  }
  // The graph goes last because its fields hold every pointer used above. The caller must not use
  // its graph pointer after this.
  rex::CallVirtual(ctx, base, g, 1, {1});
}

// SndBEffectGraphDelete (r3 graph, r4 flags) -> r3 graph.
void SndBEffectGraphDelete(PPCContext& ctx, uint8_t* base) {
  // Object and flags are not passed on explicitly; they are still in r3 and r4 of `ctx`. Only the
  // size is specific to the graph, and it matches the size used when it was allocated.
  DeleteBaseObject(ctx, base, graph::kSize);
}

// The names lie in a table with 16 bytes per entry, so index 3 gives kNameNodes + 48.
uint32_t NodeName(uint32_t i) { return addr::kNameNodes + 16 * i; }

// SndBEffectGraphCreate (r3 allocator, r4 name) -> r3 graph or 0.
void SndBEffectGraphCreate(PPCContext& ctx, uint8_t* base) {
  // Guest calls use the same registers for their arguments and results, so the inputs are copied
  // to locals before the first call. The other functions here that make several calls follow the
  // same rule.
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t g = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {graph::kSize, allocator, addr::kTagGraph, 4});
  if (g == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgGraphNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  InitNodeBase(base, g, addr::kSndBEffectGraphClass, allocator, name);
  // Each word from the first node field to the end of the object is zeroed before anything can
  // fail. SndBEffectGraphDestroy takes non-zero words for live parts, so leftover memory contents
  // would be followed as pointers.
  for (uint32_t w = graph::kInput; w < graph::kSize; w += 4) rex::Store32(base, g + w, 0);
  // Shared exit for each failure after the allocation: the destroy call releases the parts made so
  // far and the graph itself, then r3 reports 0.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBEffectGraphDestroy, {g});
    ctx.r3 = 0;
  };
  // The result is stored even when it is 0, so the field stays a valid mark for a part that was
  // not made.
  auto make = [&](uint32_t field, uint32_t creator, std::initializer_list<uint64_t> args) {
    const uint32_t n = uint32_t(rex::CallGuest(ctx, base, creator, args));
    rex::Store32(base, g + field, n);
    return n != 0;
  };
  if (!make(graph::kInput, addr::kSndBBufferNodeCreate, {allocator, NodeName(0)})) return fail();
  if (!make(graph::kMap1, addr::kSndBMapNodeCreate, {allocator, NodeName(1)})) return fail();
  if (!make(graph::kMap2, addr::kSndBMapNodeCreate, {allocator, NodeName(2)})) return fail();
  // Only the second map node gets this value; the first keeps what its creator set. The write
  // needs the node pointer just stored, so it must follow the check above it.
  rex::Store32(base, rex::Load32(base, g + graph::kMap2) + map_node::kMap, 1);
  if (!make(graph::kReverb, addr::kSndBReverbNodeCreate, {allocator, NodeName(3)})) return fail();
  if (!make(graph::kDelay, addr::kSndBDelayNodeCreate, {allocator, NodeName(4)})) return fail();
  if (!make(graph::kReverbBuffer, addr::kSndBBufferNodeCreate, {allocator, NodeName(5)})) return fail();
  if (!make(graph::kGain, addr::kSndBGainNodeCreate, {allocator, NodeName(6), 1})) return fail();
  const uint32_t gain = rex::Load32(base, g + graph::kGain);
  // Channels 0 to 3 get gain 1.0 and channels 4 to 7 get 0.0; c = 3 writes 1.0 at kGains + 12, and
  // c = 4 writes 0.0 at kGains + 16.
  for (uint32_t c = 0; c < 8; ++c) rex::StoreF32(base, gain + gain_node::kGains + 4 * c, c < 4 ? 1.0f : 0.0f);
  // Links are made only once all seven nodes exist. The table sends the first map node's output
  // two ways into the reverb buffer, directly and through the second map node and the delay; from
  // there one chain leads through the reverb to the gain node. If link 4 fails, fields 5 to 7 are
  // still zero from the clearing above.
  for (const GraphLink& l : kGraphLinks) {
    const uint32_t link = uint32_t(rex::CallGuest(
        ctx, base, bp::kSndBTreeAttach, {rex::Load32(base, g + l.source), rex::Load32(base, g + l.destination)}));
    rex::Store32(base, g + l.field, link);
    if (link == 0) return fail();
  }
  // The graph was itself initialised as a node, and these two words name its ends: the input node
  // as its entry and the gain node as its exit. They are set last, when the chain between them is
  // complete.
  rex::Store32(base, g + node::kInputRedirect, rex::Load32(base, g + graph::kInput));
  rex::Store32(base, g + node::kOutputRedirect, gain);
  ctx.r3 = g;
}

// ---- renderer ----

// SndBRendererLock / SndBRendererUnlock (r3 renderer): lock A.
void SndBRendererLock(PPCContext& ctx, uint8_t* base) {
  // Enter and leave calls must pair up, since the lock is recursive and stays held until each
  // enter has its leave.
  rex::CallGuest(ctx, base, ba::kSndBLockEnter, {rex::Load32(base, uint32_t(ctx.r3) + renderer::kLockA)});
}
void SndBRendererUnlock(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBLockLeave, {rex::Load32(base, uint32_t(ctx.r3) + renderer::kLockA)});
}

// SndBRendererLockAll (r3 renderer): lock B, then every port's lock in ascending order.
void SndBRendererLockAll(PPCContext& ctx, uint8_t* base) {
  // Lock A is not taken here. Code that needs several of these locks must keep to the same order,
  // B first and then ascending ports, or two threads could each wait for the other.
  const uint32_t r = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, ba::kSndBLockEnter, {rex::Load32(base, r + renderer::kLockB)});
  for (uint32_t i = 0; i < rex::Load32(base, r + renderer::kPortCount); ++i) {
    // A port whose lookup gives 0 is passed over. The unlock makes the same lookup and the same
    // test, so enters and leaves match as long as the table and the port count do not change in
    // between.
    if (const uint32_t lock =
            rex::CallGuestU32(ctx, base, bp::kSndBLookupTable72, {rex::Load32(base, r + renderer::kPortTable), uint32_t(i)});
        lock != 0)
      rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
  }
}

// SndBRendererUnlockAll (r3 renderer): the ports' locks in ascending order, then lock B.
void SndBRendererUnlockAll(PPCContext& ctx, uint8_t* base) {
  // Lock B is left last, so another thread in SndBRendererLockAll cannot start on the port locks
  // until all of them have been given back.
  const uint32_t r = uint32_t(ctx.r3);
  for (uint32_t i = 0; i < rex::Load32(base, r + renderer::kPortCount); ++i) {
    if (const uint32_t lock =
            rex::CallGuestU32(ctx, base, bp::kSndBLookupTable72, {rex::Load32(base, r + renderer::kPortTable), uint32_t(i)});
        lock != 0)
      rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  }
  rex::CallGuest(ctx, base, ba::kSndBLockLeave, {rex::Load32(base, r + renderer::kLockB)});
}

// SndBRendererOpenPortTable (r3 renderer, r4 argument, r5 ports, r6 count) -> r3 table or 0: the
// voice manager with one pool per port.
void SndBRendererOpenPortTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  // The last three arguments pass through unchanged; only the allocator is added from the
  // renderer. SndBRendererInit reaches the port table through a virtual slot rather than by a
  // direct call, so a renderer class can supply a different table.
  ctx.r3 = rex::CallGuest(ctx, base, bp::kSndBVoiceManagerCreate, {rex::Load32(base, r + renderer::kAllocator), ctx.r4, ctx.r5, ctx.r6});
}

// SndBPortTableRelease (r3 table): its pools, then the table.
void SndBPortTableRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  // The pools are released while the table that refers to them still exists; the table's slot 0
  // then runs with the flag 1.
  rex::CallGuest(ctx, base, bp::kSndBVoiceManagerReleasePools, {table});
  rex::CallVirtual(ctx, base, table, 0, {1});
}

// SndBRendererDelete (r3 renderer, r4 flags) -> r3 renderer; the teardown has run before.
void SndBRendererDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, r + renderer::kClass, addr::kSndBRendererClass);
  // Bit 0 of the flags decides whether the memory is freed. The size must equal the one given to
  // the allocation in SndBEngineCoreCreate. The address returned in r3 is only a value once the
  // memory is gone.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {r, renderer::kSize});
  ctx.r3 = r;
}

// SndBRendererTeardown (r3 renderer): what the start made, each field cleared after its release.
void SndBRendererTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  // Skips a zero field and zeroes it after the release, so the teardown can run after any step of
  // SndBRendererInit, and a second run finds nothing to do.
  auto release = [&](uint32_t field, uint32_t target, bool with_flags) {
    const uint32_t part = rex::Load32(base, r + field);
    if (part == 0) return;
    if (with_flags) {
      rex::CallGuest(ctx, base, target, {part, 1});
    } else {
      rex::CallGuest(ctx, base, target, {part});
    }
    rex::Store32(base, r + field, 0);
  };
  // Undoes the attach that ends SndBRendererInit. It has to come while both mixer and graph exist,
  // since the graph is destroyed next.
  if (const uint32_t mixer = rex::Load32(base, r + renderer::kMixer); mixer != 0) rex::CallGuest(ctx, base, bp::kSndBMixBusDetach, {mixer});
  // From here the order reverses the start: graph, mixer, worker, port table, lock B, lock A. The
  // locks outlast the parts, so nothing that might still use a lock is left when it goes.
  release(renderer::kGraph, addr::kSndBEffectGraphDestroy, false);
  release(renderer::kMixer, bp::kSndBMixBusDestroy, false);
  release(renderer::kWorker, bp::kSndBProcessDriverDestroy, false);
  release(renderer::kPortTable, addr::kSndBPortTableRelease, false);
  release(renderer::kLockB, ba::kSndBLockDestroy, false);
  release(renderer::kLockA, ba::kSndBLockDestroy, false);
}

// SndBRendererInit (r3 renderer, r4 argument, r5 ports, r6 count) -> r3 1, or 0 after the teardown.
void SndBRendererInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), argument = uint32_t(ctx.r4), ports = uint32_t(ctx.r5), count = uint32_t(ctx.r6);
  const uint32_t allocator = rex::Load32(base, r + renderer::kAllocator);
  // The teardown clears each field it releases, so SndBEngineCoreCreate only has to delete the
  // bare object afterwards.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBRendererTeardown, {r});
    ctx.r3 = 0;
  };
  // Guest pointers are 32 bits wide, so the 64-bit register value is cut down first and the test
  // for zero looks at the same low half that is stored.
  auto store = [&](uint32_t field, uint64_t value) {
    rex::Store32(base, r + field, uint32_t(value));
    return uint32_t(value) != 0;
  };
  // The locks are given areas inside the renderer object itself, so they must be destroyed before
  // the renderer's memory is freed.
  if (!store(renderer::kLockA, rex::CallGuest(ctx, base, ba::kSndBLockCreate2, {r + renderer::kLockAArea, renderer::kLockAreaSize}))) return fail();
  if (!store(renderer::kLockB, rex::CallGuest(ctx, base, ba::kSndBLockCreate2, {r + renderer::kLockBArea, renderer::kLockAreaSize}))) return fail();
  // The port list is duplicated into a temporary array of 4 bytes per port; three ports take 12
  // bytes.
  const uint32_t copy = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot1, {allocator, 4 * count, addr::kTagRenderer, 8}));
  if (copy == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgRendererPortsNoMemory, kNoMemory});
    return fail();
  }
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, copy + 4 * i, rex::Load32(base, ports + 4 * i));
  const uint64_t table = rex::CallVirtual(ctx, base, r, renderer::kSlotOpenPortTable, {argument, copy, count});
  // The copy is freed before the table is checked, so the failure path does not leave it
  // allocated. The table must therefore not keep a pointer to it.
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, copy});
  if (!store(renderer::kPortTable, table)) return fail();
  // The worker is handed the renderer itself, so it comes after the locks and the port table are
  // in place.
  if (!store(renderer::kWorker, rex::CallGuest(ctx, base, bp::kSndBProcessDriverCreate, {allocator, r}))) return fail();
  if (!store(renderer::kMixer, rex::CallGuest(ctx, base, bp::kSndBMixBusCreate, {allocator, addr::kNameMixer}))) return fail();
  if (!store(renderer::kGraph, rex::CallGuest(ctx, base, addr::kSndBEffectGraphCreate, {allocator, addr::kNameGraph}))) return fail();
  // Both fields are known to be non-zero here because each store above would have returned
  // otherwise.
  rex::CallGuest(ctx, base, bp::kSndBMixBusAttach, {rex::Load32(base, r + renderer::kMixer), rex::Load32(base, r + renderer::kGraph)});
  ctx.r3 = 1;
}

// SndBEngineCoreCreate (SndBRendererCreate): (r3 allocator, r4 name, r5 argument, r6 ports, r7 count) -> r3 renderer or 0.
void SndBEngineCoreCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint64_t argument = ctx.r5, ports = ctx.r6, count = ctx.r7;
  const uint32_t r = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {renderer::kSize, allocator, addr::kTagRenderer, 4});
  if (r == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgRendererNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, r + renderer::kClass, addr::kSndBRendererClass);
  rex::Store32(base, r + renderer::kAllocator, allocator);
  rex::Store32(base, r + renderer::kName, name);
  rex::Store32(base, r + renderer::kPortCount, uint32_t(count));
  // Zeroed before the start runs, because the teardown reads these six fields after any failure
  // and treats non-zero as a live part. The port count is set as well by now, since the lock-all
  // pair reads it from the object.
  for (const uint32_t f : {renderer::kLockA, renderer::kLockB, renderer::kMixer, renderer::kGraph, renderer::kPortTable, renderer::kWorker}) rex::Store32(base, r + f, 0);
  if (uint32_t(rex::CallGuest(ctx, base, addr::kSndBRendererInit, {r, argument, ports, count})) == 0) {
    // SndBRendererInit has already torn down its parts, so only the delete remains; r3 must not
    // return the freed address.
    rex::CallVirtual(ctx, base, r, renderer::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = r;
}

// SndBRendererDestroy (r3 renderer): teardown, then the deleting destructor.
void SndBRendererDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  if (r == 0) return;
  // The deleting destructor only resets the class word and frees the memory, so the parts have to
  // be released first. A zero renderer was filtered out above.
  rex::CallGuest(ctx, base, addr::kSndBRendererTeardown, {r});
  rex::CallVirtual(ctx, base, r, renderer::kSlotDelete, {1});
}

// ---- the system object's engine part ----

// SndBSystemBaseConstruct (SndBInterfaceConstruct): (r3 object) -> r3 object.
void SndBSystemBaseConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // The class word is the first word of the object. A derived constructor writes its own class
  // after this call, as SndBEngineConstruct does.
  rex::Store32(base, object, addr::kSndBSystemBaseClass);
  rex::CallGuest(ctx, base, bp::kSndBStoreGlobal4E88, {object});
  ctx.r3 = object;
}

// SndBSetTable3454 (SndBInterfaceDestruct): (r3 object).
void SndBSetTable3454(PPCContext& ctx, uint8_t* base) {
  // Only the class word changes; no memory is released and no other field is touched.
  rex::Store32(base, uint32_t(ctx.r3), addr::kSndBSystemDestructedClass);
}

// SndBInterfaceDelete (r3 object, r4 flags) -> r3 object: a bare interface of one word.
void SndBInterfaceDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, object, addr::kSndBSystemDestructedClass);
  // The delete is told the size, so this variant fits only objects of exactly 4 bytes;
  // SndBInterfaceObjectDelete is the counterpart for objects as large as the engine part.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, 4});
  ctx.r3 = object;
}

// SndBInterfaceObjectDelete (r3 object, r4 flags) -> r3 object: an interface-root object with data of
// its own after the class word, which the destructor leaves alone; it is as large as the engine part.
void SndBInterfaceObjectDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, object, addr::kSndBSystemDestructedClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, sound_b_processing::engine::kSize});
  ctx.r3 = object;
}

// SndBEngineConstruct (SndBSystemCoreInit): (r3 engine part, r4 allocator, r5 configuration).
void SndBEngineConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), allocator = uint32_t(ctx.r4), config = uint32_t(ctx.r5);
  rex::CallGuest(ctx, base, addr::kSndBSystemBaseConstruct, {e});
  rex::Store32(base, e + sound_b_processing::engine::kAllocator, allocator);
  rex::Store32(base, e + sound_b_processing::engine::kCore, 0);
  // Written after the base constructor, which sets the base class; in the other order the object
  // would keep the base's virtual methods.
  rex::Store32(base, e + sound_b_processing::engine::kClass, addr::kSndBEngineClass);
  // Four words, at offsets 0, 4, 8 and 12, are copied as raw bits, so a float among them arrives
  // unchanged. The rest of the configuration is not kept here.
  for (uint32_t w = 0; w < 16; w += 4) rex::Store32(base, e + sound_b_processing::engine::kConfigValue + w, rex::Load32(base, config + w));
  // The upper bound is inclusive because kWord60 is itself a field, the render callback.
  // SndBEngineShutdown relies on these zeros when a start stops early, and SndBEngineRender relies
  // on them to see that no callback is set.
  for (uint32_t w = sound_b_processing::engine::kRenderLink; w <= sound_b_processing::engine::kWord60; w += 4) rex::Store32(base, e + w, 0);
}

// The engine part's words (the system core's fields).
namespace sc {
// These names are byte offsets into the engine part, most of them aliases of the shared layout.
// The bare numbers 32, 44 and 48 are the words holding the link records between port bus, mixer,
// filter and insert point.
constexpr uint32_t kRenderer = sound_b_processing::engine::kCore;
[[maybe_unused]] constexpr uint32_t kRate = sound_b_processing::engine::kConfigValue;
constexpr uint32_t kOutputLink = sound_b_processing::engine::kRenderLink;
constexpr uint32_t kPortLink = 32;
constexpr uint32_t kPortBus = sound_b_processing::engine::kSources;
constexpr uint32_t kFilter = sound_b_processing::engine::kRouter;
constexpr uint32_t kMixerLink = 44;
constexpr uint32_t kFilterLink = 48;
constexpr uint32_t kInsertPoint = sound_b_processing::engine::kInsertPoint;
constexpr uint32_t kClock = sound_b_processing::engine::kClocks;
constexpr uint32_t kCallback = sound_b_processing::engine::kWord60;
// Indices into the engine part's virtual table, not byte offsets. The two release slots undo what
// the create slots made in SndBEngineStart.
constexpr uint32_t kSlotReleaseRenderer = 23;
constexpr uint32_t kSlotReleasePortBus = 25;
}  // namespace sc

// Two loads, from engine part to renderer to mixer, without a test for zero: the caller must know
// that the renderer exists.
uint32_t Mixer(const uint8_t* base, uint32_t e) { return rex::Load32(base, rex::Load32(base, e + sc::kRenderer) + renderer::kMixer); }

// SndBEngineShutdown (SndBSystemStop): (r3 engine part): links first, then the parts in reverse order, the clock last.
void SndBEngineShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  // Fields are read from guest memory on each use, so a field cleared by an earlier step is seen
  // as zero by the later tests.
  auto word = [&](uint32_t f) { return rex::Load32(base, e + f); };
  auto clear = [&](uint32_t f) { rex::Store32(base, e + f, 0); };
  // Takes the insert point out of the output list. The list field is not cleared yet because the
  // record itself is still to be freed further down.
  if (word(sc::kInsertPoint) != 0 && word(sc::kOutputLink) != 0) {
    rex::CallGuest(ctx, base, bp::kSndBTreeUnlink, {word(sc::kInsertPoint), word(sc::kOutputLink)});
  }
  // SndBEngineStart attaches links only after both renderer and port bus exist, so no link record
  // is passed over when one of them is zero. The renderer test also protects Mixer, which reads
  // through that pointer.
  if (word(sc::kPortBus) != 0 && word(sc::kRenderer) != 0) {
    if (word(sc::kPortLink) != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {word(sc::kPortBus), Mixer(base, e), word(sc::kPortLink)});
      clear(sc::kPortLink);
    }
    // Each detach gets source, destination and link record, the same pair of nodes as in the
    // attach, and its field is cleared at once.
    if (word(sc::kInsertPoint) != 0 && word(sc::kFilterLink) != 0 && word(sc::kFilter) != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {word(sc::kFilter), word(sc::kInsertPoint), word(sc::kFilterLink)});
      clear(sc::kFilterLink);
    }
    if (word(sc::kFilter) != 0 && word(sc::kMixerLink) != 0) {
      rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {Mixer(base, e), word(sc::kFilter), word(sc::kMixerLink)});
      clear(sc::kMixerLink);
    }
  }
  if (word(sc::kInsertPoint) != 0) {
    rex::CallGuest(ctx, base, bp::kSndBInsertPointDestroy, {word(sc::kInsertPoint)});
    clear(sc::kInsertPoint);
  }
  if (word(sc::kFilter) != 0) {
    rex::CallGuest(ctx, base, bp::kSndBDownmixDestroy, {word(sc::kFilter), 1});
    clear(sc::kFilter);
  }
  if (word(sc::kOutputLink) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {word(sc::kOutputLink), kLinkSize});
    clear(sc::kOutputLink);
  }
  if (word(sc::kPortBus) != 0) {
    // Port bus and renderer were made by virtual methods, so they are released by virtual methods
    // too; a derived class that changes one should change its counterpart. The port bus goes
    // first, the reverse of the start.
    rex::CallVirtual(ctx, base, e, sc::kSlotReleasePortBus, {word(sc::kPortBus)});
    clear(sc::kPortBus);
  }
  if (word(sc::kRenderer) != 0) {
    rex::CallVirtual(ctx, base, e, sc::kSlotReleaseRenderer, {word(sc::kRenderer)});
    clear(sc::kRenderer);
  }
  if (word(sc::kClock) != 0) {
    rex::CallGuest(ctx, base, bp::kSndBClockSetRelease, {word(sc::kClock), 1});
    clear(sc::kClock);
  }
}

// SndBEngineStart (SndBSystemStart): (r3 engine part, r4 allocator, r5 reserved, r6 status) -> r3 1, or 0 after a
// report, with everything made released again.
void SndBEngineStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), allocator = uint32_t(ctx.r4), status = uint32_t(ctx.r6);
  if (status != 0) rex::Store32(base, status, 0);
  // Counts the stores attempted, including the one that fails, and so selects the report text.
  uint32_t step = 0;
  // A failed part is stored as 0, which the shutdown reads as nothing to release.
  auto store = [&](uint32_t field, uint64_t value) {
    ++step;
    rex::Store32(base, e + field, uint32_t(value));
    return uint32_t(value) != 0;
  };
  auto word = [&](uint32_t f) { return rex::Load32(base, e + f); };
  // The chain stops at the first zero, so a later call can rely on the fields stored before it;
  // Mixer, for instance, needs the renderer from the first step. The signal path built is port
  // bus, mixer, filter, insert point, with the output list at its end.
  bool ok = store(sc::kRenderer, rex::CallVirtual(ctx, base, e, sound_b_processing::engine::kSlotCreateCore, {})) &&
            store(sc::kPortBus, rex::CallVirtual(ctx, base, e, sound_b_processing::engine::kSlotCreateSources, {})) &&
            store(sc::kOutputLink, rex::CallGuest(ctx, base, addr::kSndBListCreate, {allocator})) &&
            store(sc::kFilter, rex::CallGuest(ctx, base, bp::kSndBDownmixCreate, {allocator, addr::kNameOutputFilter})) &&
            store(sc::kInsertPoint, rex::CallGuest(ctx, base, bp::kSndBInsertPointCreate, {allocator, bp::kSndBInsertPointTag})) &&
            store(sc::kPortLink, rex::CallGuest(ctx, base, bp::kSndBTreeAttach, {word(sc::kPortBus), Mixer(base, e)})) &&
            store(sc::kMixerLink, rex::CallGuest(ctx, base, bp::kSndBTreeAttach, {Mixer(base, e), word(sc::kFilter)})) &&
            store(sc::kFilterLink, rex::CallGuest(ctx, base, bp::kSndBTreeAttach, {word(sc::kFilter), word(sc::kInsertPoint)}));
  if (ok) {
    // Puts the insert point on the output list, where SndBEngineRender finds its source. It is not
    // counted as a step, so the clock is step 9.
    rex::CallGuest(ctx, base, bp::kSndBTreeLinkFirst, {word(sc::kInsertPoint), word(sc::kOutputLink)});
    ok = store(sc::kClock, rex::CallGuest(ctx, base, bp::kSndBClockSetCreate, {allocator}));
  }
  if (ok) {
    ctx.r3 = 1;
    return;
  }
  if (status != 0) rex::Store32(base, status, uint32_t(kNoMemory));
  // The texts are 32 bytes apart. If the filter cannot be made, the fourth store has failed, step
  // is 4 and the text at kMsgStartSteps + 96 is reported.
  rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, uint32_t(addr::kMsgStartSteps + 32 * (step - 1)), kNoMemory});
  // The shutdown tests each field, so it releases only what was made before the failing step.
  rex::CallVirtual(ctx, base, e, sound_b_processing::engine::kSlotShutdown, {});
  ctx.r3 = 0;
}

// SndBSystemDestroy (r3 engine part, r4 status): stop, then the object's deleting destructor.
void SndBEngineDestroySelf(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), status = uint32_t(ctx.r4);
  if (status != 0) rex::Store32(base, status, 0);
  // Parts are released while the object still holds their pointers; the delete comes after that.
  rex::CallVirtual(ctx, base, e, sound_b_processing::engine::kSlotShutdown, {});
  rex::CallVirtual(ctx, base, e, sound_b_processing::engine::kSlotDelete, {1});
}

// The status pointer is optional, and zero means the caller wants none. It is passed as a register
// value, so this has to run before a guest call reuses that register.
void ClearStatus(uint8_t* base, uint64_t status) {
  if (uint32_t(status) != 0) rex::Store32(base, uint32_t(status), 0);
}

// Runs `work` inside the renderer's lock A.
template <typename F>
void Locked(PPCContext& ctx, uint8_t* base, uint32_t e, F&& work) {
  // Without a renderer the work is not run at all: setters change nothing and getters return their
  // initial 0. The renderer pointer is kept in a local so that the unlock goes to the same object
  // as the lock. The work must return normally, since nothing else releases the lock.
  const uint32_t r = rex::Load32(base, e + sc::kRenderer);
  if (r == 0) return;
  rex::CallVirtual(ctx, base, r, renderer::kSlotLock, {});
  work(r);
  rex::CallVirtual(ctx, base, r, renderer::kSlotUnlock, {});
}

// SndBEngineRender (SndBSystemRender): (r3 engine part, r4 output count, r5 frame count, r6 outputs, r7 status): the
// path pulled in 128-frame blocks; each output receives exactly the frames asked for.
void SndBEngineRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), outputs_count = uint32_t(ctx.r4), frames = uint32_t(ctx.r5);
  const uint32_t outputs = uint32_t(ctx.r6);
  ClearStatus(base, ctx.r7);
  // The frame holds the block header, the samples of all channels and 16 spare bytes for the
  // alignment below.
  rex::GuestStackFrame frame(ctx, base, sound_b_processing::channel_set::kSize + 16 + kChannels * kChannelBytes);
  // Rounds up to a multiple of 16. An address ending in 0x1008 becomes 0x1010 and uses 8 of the
  // spare bytes; at most 15 are needed. The sample area starts directly after the header.
  const uint32_t block = (frame.Local() + 15) & ~15u;
  InitBlock(base, block, block + sound_b_processing::channel_set::kSize);
  Locked(ctx, base, e, [&](uint32_t) {
    // Read once, so the calls before and after the rendering go to the same function even if the
    // field is changed in between. The first argument tells them apart: 0 before, 1 after with the
    // frame count.
    const uint32_t callback = rex::Load32(base, e + sc::kCallback);
    if (callback != 0) rex::CallGuest(ctx, base, callback, {0, 0});
    const uint32_t link = rex::Load32(base, e + sc::kOutputLink);
    for (uint32_t b = 0; b < frames; b += kFrames) {
      // The source is looked up again for each block, and its slot 0 is asked to fill the whole
      // block.
      if (const uint32_t source = link != 0 ? rex::Load32(base, link + sound_b_processing::tree_link::kOwnerTop) : 0; source != 0) {
        rex::CallVirtual(ctx, base, source, 0, {block});
      }
      // With 300 frames the loop runs at b = 0, 128 and 256 and n is 128, 128 and 44. The last
      // block is still rendered whole; its other 84 frames are not copied and not kept for the
      // next call.
      const uint32_t n = std::min(kFrames, frames - b);
      for (uint32_t j = 0; j < outputs_count; ++j) {
        // The output pointers are guest addresses of float arrays, hence 4 bytes per frame: b =
        // 128 writes from byte 512 on.
        const uint32_t dst = rex::Load32(base, outputs + 4 * j) + 4 * b;
        const uint32_t src = Channel(base, block, j);
        // An output whose channel has no samples or is not marked active gets zeros, so the
        // caller's buffer does not keep old contents.
        if (src != 0 && Active(base, block, j) == 1) {
          CopyFloats(base, dst, src, n);
        } else {
          FillZero(base, dst, n);
        }
      }
    }
    if (const uint32_t clock = rex::Load32(base, e + sc::kClock); clock != 0) {
      // The clock moves by the frames asked for, not by whole blocks: 300 frames advance it by
      // 300, not 384.
      rex::CallGuest(ctx, base, bp::kSndBClockSetAdvance, {clock, frames});
    }
    if (callback != 0) rex::CallGuest(ctx, base, callback, {1, frames});
  });
  // The header and its samples live in this function's stack frame, so the pointers are dropped
  // before the frame ends. No lock is needed because the block is local.
  ClearBlockPointers(base, block);
}

// These three helpers follow pointers without testing them. They are meant for use inside Locked,
// where the renderer is non-zero, and SndBEngineCoreCreate returns no renderer whose graph is
// incomplete.
uint32_t Graph(const uint8_t* base, uint32_t r) { return rex::Load32(base, r + renderer::kGraph); }
uint32_t Reverb(const uint8_t* base, uint32_t r) { return rex::Load32(base, Graph(base, r) + graph::kReverb); }
uint32_t Delay(const uint8_t* base, uint32_t r) { return rex::Load32(base, Graph(base, r) + graph::kDelay); }

// The parameter operations (r3 engine part). A float argument also takes the place of one integer
// register, so the status word follows the floats.
// SndBEngineEffectOpA (SndBReverbApply): the reverb rebuilt from its parameter set.
void SndBEngineEffectOpA(PPCContext& ctx, uint8_t* base) {
  ClearStatus(base, ctx.r4);
  // This is the step that puts values stored by the two reverb float setters into effect, so
  // several can be set first and applied together.
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) { rex::CallGuest(ctx, base, addr::kSndBReverbUpdate, {Reverb(base, r)}); });
}
// SndBEngineEffectOpB (SndBSystemReverbDefaults).
void SndBEngineEffectOpB(PPCContext& ctx, uint8_t* base) {
  ClearStatus(base, ctx.r4);
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) { rex::CallGuest(ctx, base, addr::kSndBReverbNodeSetDefaults, {Reverb(base, r)}); });
}
// Arguments are r3 for the engine part and f1 for the value; the float also uses up r4, which is
// why the status word is in r5.
void StoreReverbFloat(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  ClearStatus(base, ctx.r5);
  // Read before Locked, since the lock is a guest call and f1 need not survive it. The register
  // holds a double; the node field is a single float.
  const float v = float(ctx.f1);
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) { rex::StoreF32(base, Reverb(base, r) + offset, v); });
}
// SndBEngineSetEffectFloatA / B (the reverb's pre-delay and decay time): stored for the next apply.
void SndBEngineSetEffectFloatA(PPCContext& ctx, uint8_t* base) { StoreReverbFloat(ctx, base, reverb_node::kPreDelayTime); }
void SndBEngineSetEffectFloatB(PPCContext& ctx, uint8_t* base) { StoreReverbFloat(ctx, base, reverb_node::kDecayTime); }
// SndBEngineEffectOpFloat (SndBSystemSetReverbCombTimes): two floats, the status word in r6.
void SndBEngineEffectOpFloat(PPCContext& ctx, uint8_t* base) {
  ClearStatus(base, ctx.r6);
  // Saved here and put back inside the lock, because the lock call may overwrite the float
  // registers and the comb-time call takes its floats from them. Two floats use up r4 and r5, so
  // the status word is in r6.
  const double f1 = ctx.f1, f2 = ctx.f2;
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) {
    ctx.f1 = f1;
    ctx.f2 = f2;
    rex::CallGuest(ctx, base, addr::kSndBReverbNodeSetCombTimes, {Reverb(base, r)});
  });
}
// SndBEngineEffectOpFloats (SndBSystemSetReverbCombFilters): four floats, the status word in r8.
void SndBEngineEffectOpFloats(PPCContext& ctx, uint8_t* base) {
  ClearStatus(base, ctx.r8);
  // Same saving and restoring as for the comb times; four floats use up r4 to r7, which leaves r8
  // for the status word.
  const double f[4] = {ctx.f1, ctx.f2, ctx.f3, ctx.f4};
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) {
    ctx.f1 = f[0];
    ctx.f2 = f[1];
    ctx.f3 = f[2];
    ctx.f4 = f[3];
    rex::CallGuest(ctx, base, addr::kSndBReverbNodeSetCombFilters, {Reverb(base, r)});
  });
}
void StoreDelayFloat(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  ClearStatus(base, ctx.r5);
  const float v = float(ctx.f1);
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) {
    // Unlike the reverb setters, this applies the value at once. Store and resize share one lock
    // section, so no render runs between the new value and the matching delay line.
    rex::StoreF32(base, Delay(base, r) + offset, v);
    rex::CallGuest(ctx, base, addr::kSndBDelayNodeResize, {Delay(base, r)});
  });
}
// SndBEngineSetMixFloatA / B (SndBDelaySetTime, SndBDelaySetFeedback): the line resized and cleared.
void SndBEngineSetMixFloatA(PPCContext& ctx, uint8_t* base) { StoreDelayFloat(ctx, base, delay_node::kTime); }
void SndBEngineSetMixFloatB(PPCContext& ctx, uint8_t* base) { StoreDelayFloat(ctx, base, delay_node::kFeedback); }
// SndBEngineSetSendReturn / Get (the mixer flag), SetDownmixMode / Get (the output filter's type),
// InsertEffect / RemoveEffect (the insert point), SetWord60 (the render callback).
void SndBEngineSetSendReturn(PPCContext& ctx, uint8_t* base) {
  // Copied out of r4 before the lock call reuses the registers; the lambda then uses the local.
  const uint32_t value = uint32_t(ctx.r4);
  ClearStatus(base, ctx.r5);
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) { rex::CallGuest(ctx, base, bp::kSndBMixBusSetSendReturn, {rex::Load32(base, r + renderer::kMixer), value}); });
}
void SndBEngineGetSendReturn(PPCContext& ctx, uint8_t* base) {
  ClearStatus(base, ctx.r4);
  // The result travels through a local because the unlock call comes after the getter and reuses
  // r3. It stays 0 when there is no renderer, which a caller cannot tell from a real 0.
  uint64_t result = 0;
  Locked(ctx, base, uint32_t(ctx.r3), [&](uint32_t r) { result = rex::CallGuest(ctx, base, bp::kSndBMixBusGetSendReturn, {rex::Load32(base, r + renderer::kMixer)}); });
  ctx.r3 = result;
}
void SndBEngineSetDownmixMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), type = uint32_t(ctx.r4);
  ClearStatus(base, ctx.r5);
  // The filter belongs to the engine part and not to the renderer, yet the renderer's lock guards
  // it, because SndBEngineRender pulls the signal path under that lock.
  Locked(ctx, base, e, [&](uint32_t) { rex::CallGuest(ctx, base, bp::kSndBDownmixSetMode, {rex::Load32(base, e + sc::kFilter), type}); });
}
void SndBEngineGetDownmixMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  ClearStatus(base, ctx.r4);
  uint64_t result = 0;
  Locked(ctx, base, e, [&](uint32_t) { result = rex::CallGuest(ctx, base, bp::kSndBDownmixGetMode, {rex::Load32(base, e + sc::kFilter)}); });
  ctx.r3 = result;
}
void SndBEngineInsertEffect(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  ClearStatus(base, ctx.r5);
  uint64_t result = 0;
  // The list of effects changes only while no render holds the lock, so a render sees it either
  // before or after the insertion. The result is returned in r3 and is 0 without a renderer.
  Locked(ctx, base, e, [&](uint32_t) { result = rex::CallGuest(ctx, base, bp::kSndBInsertPointInsert, {rex::Load32(base, e + sc::kInsertPoint), n}); });
  ctx.r3 = result;
}
void SndBEngineRemoveEffect(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  ClearStatus(base, ctx.r5);
  Locked(ctx, base, e, [&](uint32_t) { rex::CallGuest(ctx, base, bp::kSndBInsertPointRemove, {rex::Load32(base, e + sc::kInsertPoint), n}); });
}
void SndBEngineSetWord60(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), callback = uint32_t(ctx.r4);
  // Stored under the lock, so a render on another thread makes both of its callback calls with the
  // same function. Zero turns the callback off. This operation has no status word.
  Locked(ctx, base, e, [&](uint32_t) { rex::Store32(base, e + sc::kCallback, callback); });
}

// SndBCreateSystem (r3 allocator, r4 status word, f1 rate, r6 count) -> r3 the system object, or 0
// with -3 (no memory for the object) or -1 (the start failed) in the status word.
void SndBCreateSystem(PPCContext& ctx, uint8_t* base) {
  // The rate in f1 uses up r5, so the count is in r6.
  const uint32_t allocator = uint32_t(ctx.r3), status = uint32_t(ctx.r4), count = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, sound_b_processing::engine::kConfigSize);
  // The configuration lives in this function's stack frame, so whoever receives it must copy what
  // it needs before the call returns.
  const uint32_t config = frame.Local();
  rex::StoreF32(base, config, float(ctx.f1));
  const uint32_t words[] = {count, 100, 2, 1, 0, 512};
  // The rate is at offset 0 and the words follow from offset 4: the count at 4, 100 at 8, and 512
  // at 24. The block fills 28 bytes, which kConfigSize has to cover.
  for (uint32_t i = 0; i < std::size(words); ++i) rex::Store32(base, config + 4 + 4 * i, words[i]);
  ctx.r3 = rex::CallGuest(ctx, base, bp::kSndBCreateSystemObject2, {allocator, config, status});
}

}  // namespace
// Ties each guest address to its host function. Calls here that go through CallGuest with an
// `addr::` constant use these addresses, so a new function needs its entry. Names can differ
// between the two sides: kSndBRendererCreate leads to SndBEngineCoreCreate.
REX_GUEST_FUNCTION(addr::kSndBCreateSystem, SndBCreateSystem)
REX_GUEST_FUNCTION(addr::kSndBEffectGraphCreate, SndBEffectGraphCreate)
REX_GUEST_FUNCTION(addr::kSndBEffectGraphDestroy, SndBEffectGraphDestroy)
REX_GUEST_FUNCTION(addr::kSndBEffectGraphDelete, SndBEffectGraphDelete)
REX_GUEST_FUNCTION(addr::kSndBRendererLock, SndBRendererLock)
REX_GUEST_FUNCTION(addr::kSndBRendererUnlock, SndBRendererUnlock)
REX_GUEST_FUNCTION(addr::kSndBRendererLockAll, SndBRendererLockAll)
REX_GUEST_FUNCTION(addr::kSndBRendererUnlockAll, SndBRendererUnlockAll)
REX_GUEST_FUNCTION(addr::kSndBRendererOpenPortTable, SndBRendererOpenPortTable)
REX_GUEST_FUNCTION(addr::kSndBPortTableRelease, SndBPortTableRelease)
REX_GUEST_FUNCTION(addr::kSndBRendererDelete, SndBRendererDelete)
REX_GUEST_FUNCTION(addr::kSndBRendererTeardown, SndBRendererTeardown)
REX_GUEST_FUNCTION(addr::kSndBRendererInit, SndBRendererInit)
REX_GUEST_FUNCTION(addr::kSndBRendererCreate, SndBEngineCoreCreate)
REX_GUEST_FUNCTION(addr::kSndBRendererDestroy, SndBRendererDestroy)
REX_GUEST_FUNCTION(addr::kSndBSystemBaseConstruct, SndBSystemBaseConstruct)
REX_GUEST_FUNCTION(addr::kSndBSetTable3454, SndBSetTable3454)
REX_GUEST_FUNCTION(addr::kSndBInterfaceDelete, SndBInterfaceDelete)
REX_GUEST_FUNCTION(addr::kSndBInterfaceObjectDelete, SndBInterfaceObjectDelete)
REX_GUEST_FUNCTION(addr::kSndBEngineConstruct, SndBEngineConstruct)
REX_GUEST_FUNCTION(addr::kSndBEngineStart, SndBEngineStart)
REX_GUEST_FUNCTION(addr::kSndBEngineShutdown, SndBEngineShutdown)
REX_GUEST_FUNCTION(addr::kSndBEngineDestroySelf, SndBEngineDestroySelf)
REX_GUEST_FUNCTION(addr::kSndBEngineRender, SndBEngineRender)
REX_GUEST_FUNCTION(addr::kSndBEngineEffectOpA, SndBEngineEffectOpA)
REX_GUEST_FUNCTION(addr::kSndBEngineEffectOpB, SndBEngineEffectOpB)
REX_GUEST_FUNCTION(addr::kSndBEngineSetEffectFloatA, SndBEngineSetEffectFloatA)
REX_GUEST_FUNCTION(addr::kSndBEngineSetEffectFloatB, SndBEngineSetEffectFloatB)
REX_GUEST_FUNCTION(addr::kSndBEngineEffectOpFloat, SndBEngineEffectOpFloat)
REX_GUEST_FUNCTION(addr::kSndBEngineEffectOpFloats, SndBEngineEffectOpFloats)
REX_GUEST_FUNCTION(addr::kSndBEngineSetMixFloatA, SndBEngineSetMixFloatA)
REX_GUEST_FUNCTION(addr::kSndBEngineSetMixFloatB, SndBEngineSetMixFloatB)
REX_GUEST_FUNCTION(addr::kSndBEngineSetSendReturn, SndBEngineSetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBEngineGetSendReturn, SndBEngineGetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBEngineSetDownmixMode, SndBEngineSetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBEngineGetDownmixMode, SndBEngineGetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBEngineInsertEffect, SndBEngineInsertEffect)
REX_GUEST_FUNCTION(addr::kSndBEngineRemoveEffect, SndBEngineRemoveEffect)
REX_GUEST_FUNCTION(addr::kSndBEngineSetWord60, SndBEngineSetWord60)
}  // namespace game::audio_b_modules::output
