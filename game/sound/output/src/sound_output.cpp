// Sound output start-up and shutdown: the audio engine and worker, audio library B's base, file
// system, file layer and mixer, audio library A's file module, output and threads, and the memory
// both libraries draw on.
#include "game/audio_a_core/addresses.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "game/sound_b_engine/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound {
namespace {

using rex::Load32;
using rex::Store32;

uint32_t HeapAlloc(PPCContext& ctx, uint8_t* base, uint32_t heap, uint32_t size, uint32_t tag) {
  // The heap's own alignment applies, whatever the library asked for.
  return uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {heap, size, tag, 0}));
}

// -> 1. The order is fixed; no step's result is tested.
void SoundOutputOpen(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 8 + 4 * std::size(kFsConfig));
  const uint32_t status = frame.Local(0), size = frame.Local(4), config = frame.Local(8);
  Store32(base, status, 0);
  rex::CallGuest(ctx, base, addr::kAudioEngineAcquire);
  Store32(base, addr::kWorker, uint32_t(rex::CallGuest(ctx, base, addr::kAudioWorkerCreate)));
  rex::CallGuest(ctx, base, ba::kSndBBaseInit);

  Store32(base, addr::kSoundLibBAllocator, addr::kSoundLibBAllocatorTable);
  rex::FillGuest(base, addr::kSoundLibBAllocator + 4, 0, lib_b_allocator::kSize - 4);
  Store32(base, addr::kCurrentAllocator, addr::kSoundLibBAllocator);

  for (uint32_t i = 0; i < std::size(kFsConfig); ++i) Store32(base, config + 4 * i, kFsConfig[i]);
  Store32(base, size, 0);
  rex::CallGuest(ctx, base, bf::kSndBFsWorkSize, {config, size});
  const uint32_t work_size = Load32(base, size);
  Store32(base, addr::kFsWorkArea, HeapAlloc(ctx, base, kHeapSound, work_size, addr::kSoundFsWorkTag));
  rex::CallGuest(ctx, base, bf::kSndBFsInit, {config, Load32(base, addr::kFsWorkArea), work_size});
  // Library B's streaming (the block pool and the feeders' file reader) runs on its file system.
  rex::CallGuest(ctx, base, be::kSndBStreamingStart, {Load32(base, addr::kCurrentAllocator)});

  rex::CallGuest(ctx, base, bf::kSndBDevicesInit, {status});
  // The float parameter travels in f1; its argument register stays unused.
  ctx.f1 = double(rex::LoadF32(base, addr::kSoundMixerParameter));
  Store32(base, addr::kMixer, uint32_t(rex::CallGuest(ctx, base, bm::kSndBCreateSystem,
                                                      {Load32(base, addr::kCurrentAllocator), status, 0, kMixerCount})));
  ctx.r3 = 1;
}

void SoundOutputStartup(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSoundOutputOpen);
  rex::CallGuest(ctx, base, ac::kSndAFileModuleInit, {0});
  // Library A plays through the engine only when there is one: it asks the voice for its details.
  const uint32_t engine = uint32_t(rex::CallGuest(ctx, base, addr::kAudioEnginePointer));
  const uint32_t voice = uint32_t(rex::CallGuest(ctx, base, addr::kAudioOutputVoicePointer));
  if (engine != 0 && voice != 0) {
    rex::CallGuest(ctx, base, ac::kSndAOutputInit, {engine, voice});
    Store32(base, addr::kLibAOutputStarted, 1);
  }
  rex::CallGuest(ctx, base, ac::kSndAStartThreads, {2, 0});
  rex::CallGuest(ctx, base, ac::kSndASetAllocCallback, {addr::kSoundLibAAlloc, 0});
  rex::CallGuest(ctx, base, ac::kSndASetFreeCallback, {addr::kSoundLibAFree, 0});
  if (const uint32_t worker = Load32(base, addr::kWorker)) {
    if (const uint32_t mixer = Load32(base, addr::kMixer)) {
      rex::CallVirtual(ctx, base, worker, worker::kOpSetRenderCallback, {text_draw::addr::kSoundRenderCallback, mixer});
    }
    rex::CallVirtual(ctx, base, worker, worker::kOpStart);
  }
}

// The order is fixed: library A before the worker and engine it plays through, the worker before
// the mixer it renders from, library B's file layer and file system before its base.
void SoundOutputShutdown(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ac::kSndAStopThreads);
  if (Load32(base, addr::kLibAOutputStarted) != 0) {
    rex::CallGuest(ctx, base, ac::kSndAOutputFinish);
    Store32(base, addr::kLibAOutputStarted, 0);
  }
  rex::CallGuest(ctx, base, ac::kSndAFileModuleFinish);
  if (const uint32_t worker = Load32(base, addr::kWorker)) {
    rex::CallVirtual(ctx, base, worker, worker::kOpRelease);
    Store32(base, addr::kWorker, 0);
  }
  rex::CallGuest(ctx, base, addr::kAudioEngineReleaseIfHeld);
  if (const uint32_t mixer = Load32(base, addr::kMixer)) {
    rex::CallVirtual(ctx, base, mixer, kMixerOpDestroy, {addr::kSoundResultWord});
    Store32(base, addr::kMixer, 0);
  }
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    Store32(base, frame.Local(0), 0);
    rex::CallGuest(ctx, base, bf::kSndBDevicesFinish, {frame.Local(0)});
  }
  rex::CallGuest(ctx, base, be::kSndBStreamingFinish);
  rex::CallGuest(ctx, base, bf::kSndBFsFinish);
  rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kHeapSound, Load32(base, addr::kFsWorkArea)});
  Store32(base, addr::kCurrentAllocator, 0);
  rex::CallGuest(ctx, base, ba::kSndBBaseFinish);
}

void SoundAllocatorGet(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, addr::kCurrentAllocator); }
void SoundMixerGet(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, addr::kMixer); }

// Library B's allocator operations; the alignment it asks for never reaches the heap.
void SoundLibBAlloc(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = HeapAlloc(ctx, base, kHeapSound, uint32_t(ctx.r4), uint32_t(ctx.r5));
}
void SoundLibBAllocAlt(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = HeapAlloc(ctx, base, kHeapSoundAlt, uint32_t(ctx.r4), uint32_t(ctx.r5));
}
// Heap indexes 6 and 7 name one heap: a block of either kind goes back through 6.
void SoundLibBFree(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kHeapSound, uint32_t(ctx.r4)});
  ctx.r3 = 0;
}
// The allocator table's slot 2, which library B does not call.
void SoundLibBAllocatorEmptySlot(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

// Library A's callbacks: (user word, size) and (user word, block).
void SoundLibAAlloc(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = HeapAlloc(ctx, base, kHeapSound, uint32_t(ctx.r4), addr::kSoundLibATag);
}
void SoundLibAFree(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kHeapSound, uint32_t(ctx.r4)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundOutputStartup, SoundOutputStartup)
REX_GUEST_FUNCTION(addr::kSoundOutputOpen, SoundOutputOpen)
REX_GUEST_FUNCTION(addr::kSoundOutputShutdown, SoundOutputShutdown)
REX_GUEST_FUNCTION(addr::kSoundAllocatorGet, SoundAllocatorGet)
REX_GUEST_FUNCTION(addr::kSoundMixerGet, SoundMixerGet)
REX_GUEST_FUNCTION(addr::kSoundLibBAlloc, SoundLibBAlloc)
REX_GUEST_FUNCTION(addr::kSoundLibBAllocAlt, SoundLibBAllocAlt)
REX_GUEST_FUNCTION(addr::kSoundLibBFree, SoundLibBFree)
REX_GUEST_FUNCTION(addr::kSoundLibBAllocatorEmptySlot, SoundLibBAllocatorEmptySlot)
REX_GUEST_FUNCTION(addr::kSoundLibAAlloc, SoundLibAAlloc)
REX_GUEST_FUNCTION(addr::kSoundLibAFree, SoundLibAFree)

}  // namespace game::sound
