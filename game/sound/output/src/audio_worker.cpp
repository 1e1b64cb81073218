// The audio worker: a thread that keeps three blocks of the render callback's six channels queued on
// an input voice of the platform audio engine.
#include <algorithm>

#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "game/top_level/heap_addresses.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::sound {
namespace {

using rex::Load32;
using rex::Store32;

// Stores a word of the worker under its lock.
void StoreLocked(PPCContext& ctx, uint8_t* base, uint32_t worker, uint32_t offset, uint32_t value) {
  // AudioWorkerRenderBlock holds this same lock for a whole block, so a store from another thread
  // waits until the block in progress is finished.
  rex::CallGuest(ctx, base, guest::kRtlEnterCriticalSection, {worker + worker::kLock});
  Store32(base, worker + offset, value);
  rex::CallGuest(ctx, base, guest::kRtlLeaveCriticalSection, {worker + worker::kLock});
}

// (worker): renders one block under the lock and queues it on the input voice.
void AudioWorkerRenderBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3);
  // The creating thread and the worker's own thread both render. The lock keeps the channel
  // buffers, the block index and the callback pair consistent, and it stays held while the
  // callback runs.
  rex::CallGuest(ctx, base, guest::kRtlEnterCriticalSection, {worker + worker::kLock});
  {
    // The frame holds six channel pointers (24 bytes) followed by the 36-byte buffer record.
    rex::GuestStackFrame frame(ctx, base, 4 * worker::kChannelCount + kAudioBufferRecordSize);
    const uint32_t channels = frame.Local(0);
    for (uint32_t c = 0; c < worker::kChannelCount; ++c) {
      Store32(base, channels + 4 * c, worker + worker::kChannels + c * worker::kChannelBytes);
    }
    const uint32_t callback = Load32(base, worker + worker::kCallback);
    uint32_t frames = worker::kChannelFrames;
    // A stopped worker, or one without a callback, still queues a full block of 256 silent frames,
    // so the voice keeps being fed.
    if (callback != 0 && Load32(base, worker + worker::kRunState) == 1) {
      const uint32_t user = Load32(base, worker + worker::kUserWord);
      // The callback's count is trusted no further than the channel buffers reach.
      const int32_t produced =
          int32_t(uint32_t(rex::CallGuest(ctx, base, callback, {user, worker::kChannelCount, channels, worker::kChannelFrames})));
      // A result of -1 becomes 0 and queues nothing; 300 becomes 256.
      frames = uint32_t(std::clamp<int32_t>(produced, 0, int32_t(worker::kChannelFrames)));
    } else {
      rex::FillGuest(base, worker + worker::kChannels, 0, worker::kChannelCount * worker::kChannelBytes);
    }
    const uint32_t index = Load32(base, worker + worker::kNextBlock);
    // Index 1 gives offset 6164 + 24576 = 30740. The min keeps the address inside the three blocks
    // even if the stored index is larger than 2.
    const uint32_t block = worker + worker::kBlocks + std::min(index, worker::kBlockCount - 1) * worker::kBlockBytes;
    if (frames != 0) {
      uint32_t order[worker::kChannelCount];
      // Position k of each output frame takes its samples from channel buffer order[k]; the order
      // is read once per block instead of once per sample.
      for (uint32_t k = 0; k < worker::kChannelCount; ++k) order[k] = Load32(base, addr::kAudioChannelOrder + 4 * k);
      for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t k = 0; k < worker::kChannelCount; ++k) {
          // An order entry that names no channel buffer plays silence at its position.
          const uint32_t sample = order[k] < worker::kChannelCount
                                      ? Load32(base, worker + worker::kChannels + order[k] * worker::kChannelBytes + 4 * i)
                                      : 0;
          // Frames are interleaved: frame 2, position 3 lands at byte 4 * (6 * 2 + 3) = 60.
          // Samples move as whole words, so their float bits stay unchanged.
          Store32(base, block + 4 * (worker::kChannelCount * i + k), sample);
        }
      }
      const uint32_t record = frame.Local(4 * worker::kChannelCount);
      rex::FillGuest(base, record, 0, kAudioBufferRecordSize);
      // 256 frames make 6144 bytes, the first quarter of a block's 24576.
      Store32(base, record + 4, frames * worker::kFrameBytes);
      Store32(base, record + 8, block);
      rex::CallVirtual(ctx, base, Load32(base, worker + worker::kVoice), guest::audio_engine::kVoiceSubmitBuffer, {record, 0});
    }
    // The index moves on also when nothing was queued.
    Store32(base, worker + worker::kNextBlock, index + 1 >= worker::kBlockCount ? 0 : index + 1);
  }
  rex::CallGuest(ctx, base, guest::kRtlLeaveCriticalSection, {worker + worker::kLock});
}

// (worker) -> 0: keeps three blocks queued, looking about every 4 ms.
void AudioWorkerThread(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3);
  // The acquire load pairs with the release store in AudioWorkerRelease. The flag is looked at
  // once per pass, so a stop takes effect after the current renders and sleep.
  rex::AtomicWord32 stop(base, worker + worker::kStopRequest);
  uint32_t last = uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount));
  while (stop.Load(std::memory_order_acquire) == 0) {
    uint32_t queued = 0;
    {
      rex::GuestStackFrame frame(ctx, base, guest::audio_engine::kStateSize);
      rex::CallVirtual(ctx, base, Load32(base, worker + worker::kVoice), guest::audio_engine::kVoiceGetState, {frame.Local(0), 0});
      // The second word of the voice state is the number of buffers still queued.
      queued = Load32(base, frame.Local(4));
    }
    // The test also keeps the unsigned 3 - queued from wrapping when more than three are queued.
    // With one queued, two blocks are rendered.
    if (queued <= 2) {
      for (uint32_t n = 0; n < 3 - queued; ++n) rex::CallGuest(ctx, base, addr::kAudioWorkerRenderBlock, {worker});
    }
    const uint32_t now = uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount));
    // With last 100 and now 101 the wait is 3 ms; with now 106 it is -2 and there is no sleep. A
    // tick count that has wrapped below last gives 0 too.
    const int32_t wait = now < last ? 0 : int32_t(last + worker::kPollMs - now);
    // Taken before the sleep, so the time slept counts towards the next pass's 4 ms.
    last = uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount));
    if (wait > 0) rex::CallGuest(ctx, base, guest::kSleepMs, {uint32_t(wait)});
  }
  ctx.r3 = 0;
}

void AudioWorkerSetRenderCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3), callback = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  // Callback and user word change under one lock, so a render cannot pair a new callback with an
  // old user word.
  rex::CallGuest(ctx, base, guest::kRtlEnterCriticalSection, {worker + worker::kLock});
  Store32(base, worker + worker::kCallback, callback);
  Store32(base, worker + worker::kUserWord, user);
  rex::CallGuest(ctx, base, guest::kRtlLeaveCriticalSection, {worker + worker::kLock});
}

// The thread already runs by then; state 1 lets the next block come from the callback.
void AudioWorkerStart(PPCContext& ctx, uint8_t* base) { StoreLocked(ctx, base, uint32_t(ctx.r3), worker::kRunState, 1); }
// Neither the thread nor the voice stops here: later blocks are silence until the state is 1
// again.
void AudioWorkerStop(PPCContext& ctx, uint8_t* base) { StoreLocked(ctx, base, uint32_t(ctx.r3), worker::kRunState, 0); }

// (worker, n): the input voice's ratio becomes n times the read-only factor, at once.
void AudioWorkerSetFrequencyRatio(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  // The ratio travels in f1; the product is formed in single precision and then widened.
  ctx.f1 = double(float(n) * rex::LoadF32(base, addr::kAudioFrequencyRatioFactor));
  rex::CallVirtual(ctx, base, Load32(base, worker + worker::kVoice), guest::audio_engine::kVoiceSetFrequencyRatio, {0, 0});
}

// (worker): ends the thread, takes the voice away and frees the worker.
void AudioWorkerRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3);
  // The thread goes first because it calls through the voice. The wait is made without the lock,
  // which the thread may need to finish a block. It must not be made from the worker's own thread,
  // such as inside the render callback, as that would wait for itself.
  if (const uint32_t thread = Load32(base, worker + worker::kThread)) {
    rex::AtomicWord32(base, worker + worker::kStopRequest).Store(1, std::memory_order_release);
    rex::CallGuest(ctx, base, guest::kWaitForObject, {thread, guest::kInfinite});
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {thread});
    Store32(base, worker + worker::kThread, 0);
  }
  // AudioWorkerCreate also comes here with a half-built worker, so a voice or thread of 0 is
  // skipped.
  if (const uint32_t voice = Load32(base, worker + worker::kVoice)) {
    rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceStop, {0, 0});
    rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceFlushBuffers);
    rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceDestroy);
  }
  if (Load32(base, worker + worker::kLockReady) != 0) Store32(base, worker + worker::kLockReady, 0);
  // Slot 6 with bit 0 set frees the memory, so the worker's address is invalid from here on.
  rex::CallVirtual(ctx, base, worker, worker::kOpDestroy, {1});
}

// (worker, flags) -> worker: back to the base's table; bit 0 frees the object.
void AudioWorkerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t worker = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // From here operations 0 to 5 reach the base's empty slot, which logs the call.
  Store32(base, worker + worker::kVtable, addr::kAudioWorkerBaseVtable);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {worker});
  // The address is returned even when the object was just freed, and must then not be used.
  ctx.r3 = worker;
}

void AudioWorkerBaseDestroy(PPCContext&, uint8_t*) {}

// The base class has none of the worker's operations; a call that reaches one is a fault of its
// caller, reported and otherwise ignored.
void AudioWorkerBaseEmptySlot(PPCContext& ctx, uint8_t*) {
  rex::LogError("core", "an audio worker operation was called on the worker's base ({:08X})", uint32_t(ctx.r3));
}

// Creates the worker's input voice; 0 on success.
uint32_t CreateInputVoice(PPCContext& ctx, uint8_t* base, uint32_t engine, uint32_t worker) {
  rex::GuestStackFrame frame(ctx, base, output_format::kSize);
  const uint32_t format = frame.Local(0);
  rex::Store16(base, format + 0, output_format::kTag);
  rex::Store16(base, format + 2, output_format::kChannels);
  Store32(base, format + 4, output_format::kRate);
  // 48000 frames of 24 bytes each; the block align of 24 is six channels of 4 bytes. These
  // constants have to change together.
  Store32(base, format + 8, output_format::kBytesPerSecond);
  rex::Store16(base, format + 12, output_format::kBlockAlign);
  rex::Store16(base, format + 14, output_format::kBits);
  // 22 is what follows this field: 40 bytes in all less the first 18.
  rex::Store16(base, format + 16, output_format::kExtraSize);
  rex::Store16(base, format + output_format::kOffValidBits, output_format::kBits);
  Store32(base, format + output_format::kOffChannelMask, output_format::kChannelMask);
  for (uint32_t i = 0; i < 16; i += 4) Store32(base, format + output_format::kOffSubFormat + i, Load32(base, addr::kAudioSubFormatId + i));
  // The highest ratio the voice may be given is fixed at creation and passed in f1.
  ctx.f1 = double(rex::LoadF32(base, addr::kAudioMaxFrequencyRatio));
  return uint32_t(rex::CallVirtual(ctx, base, engine, guest::audio_engine::kEngineCreateSourceVoice,
                                   {worker + worker::kVoice, format, 0, 0, 0, 0, 0}));
}

// -> a worker whose thread runs and queues silence, or 0 with nothing left allocated.
void AudioWorkerCreate(PPCContext& ctx, uint8_t* base) {
  // The caller must hold the engine through AudioEngineAcquire first; without a reference no
  // worker is made.
  if (Load32(base, addr::kEngineUseCount) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t worker = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {worker::kSize}));
  if (worker == 0) {
    ctx.r3 = 0;
    return;
  }
  // Zeroing makes every later failure releasable, since thread and voice read as 0. It also starts
  // the worker stopped, without a callback, at block 0.
  rex::FillGuest(base, worker, 0, worker::kSize);
  // The table is set before the first step that can fail, because AudioWorkerRelease frees the
  // worker through it.
  Store32(base, worker + worker::kVtable, addr::kAudioWorkerVtable);
  rex::CallGuest(ctx, base, guest::kRtlInitializeCriticalSection, {worker + worker::kLock});
  Store32(base, worker + worker::kLockReady, 1);

  if (int32_t(CreateInputVoice(ctx, base, Load32(base, addr::kEngine), worker)) < 0) {
    rex::CallGuest(ctx, base, addr::kAudioWorkerRelease, {worker});
    ctx.r3 = 0;
    return;
  }
  const uint32_t voice = Load32(base, worker + worker::kVoice);
  // Only a two-channel output gets the explicit matrix, 6 sources by 2 destinations; for other
  // counts the voice keeps the levels it was created with.
  if (Load32(base, addr::kOutputVoiceDetails + 4) == 2) {
    rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceSetOutputMatrix,
                     {Load32(base, addr::kOutputVoice), worker::kChannelCount, 2, addr::kAudioLevelMatrix, 0});
  }
  // Created suspended, so that its handle is stored and its priority and processor are set before
  // it runs.
  const uint32_t thread = uint32_t(rex::CallGuest(
      ctx, base, guest::kCreateGuestThread, {0, 0, addr::kAudioWorkerThread, worker, guest::kCreateThreadSuspended, 0}));
  Store32(base, worker + worker::kThread, thread);
  if (thread == 0) {
    rex::CallGuest(ctx, base, addr::kAudioWorkerRelease, {worker});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kSetGuestThreadPriority, {thread, worker::kThreadPriority});
  rex::CallGuest(ctx, base, guest::kSetGuestThreadProcessor, {thread, worker::kThreadProcessor});
  rex::CallGuest(ctx, base, guest::kResumeGuestThread, {thread});
  // The thread may already be rendering as well; the lock lets them take turns. Run state is still
  // 0 here, so this block is silence, rendered before the voice starts.
  rex::CallGuest(ctx, base, addr::kAudioWorkerRenderBlock, {worker});
  rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceStart, {0, 0});
  ctx.r3 = worker;
}

}  // namespace

// Calls between these functions go through the registered addresses, with arguments in r3 onwards
// and the result in r3, so each address must stay bound to a function with the same register use.
REX_GUEST_FUNCTION(addr::kAudioWorkerCreate, AudioWorkerCreate)
REX_GUEST_FUNCTION(addr::kAudioWorkerRelease, AudioWorkerRelease)
REX_GUEST_FUNCTION(addr::kAudioWorkerSetRenderCallback, AudioWorkerSetRenderCallback)
REX_GUEST_FUNCTION(addr::kAudioWorkerStart, AudioWorkerStart)
REX_GUEST_FUNCTION(addr::kAudioWorkerStop, AudioWorkerStop)
REX_GUEST_FUNCTION(addr::kAudioWorkerSetFrequencyRatio, AudioWorkerSetFrequencyRatio)
REX_GUEST_FUNCTION(addr::kAudioWorkerRenderBlock, AudioWorkerRenderBlock)
REX_GUEST_FUNCTION(addr::kAudioWorkerDestroy, AudioWorkerDestroy)
REX_GUEST_FUNCTION(addr::kAudioWorkerBaseDestroy, AudioWorkerBaseDestroy)
REX_GUEST_FUNCTION(addr::kAudioWorkerBaseEmptySlot, AudioWorkerBaseEmptySlot)
REX_GUEST_FUNCTION(addr::kAudioWorkerThread, AudioWorkerThread)

}  // namespace game::sound
