// The public operations on an output voice: creation (an engine source voice when the module has an
// engine and an output voice, else a counter-driven voice) and destruction, start, reset, pause, the
// per-tick service, and the setters and getters. Each runs under the output lock.
#include <cmath>

#include "guest/imports.h"
#include "output_internal.h"

namespace game::audio_a_platform::output {
namespace {

using rex::Load32;
using rex::Store32;

// Sign-extended to all 64 bits, so a guest caller reads -1 from r3 whether it compares the 32-bit
// or the 64-bit register.
constexpr uint64_t kFailed = uint64_t(int64_t(-1));

// The checks of a voice operation: a null voice, or one not in use, is reported and refused.
bool Usable(PPCContext& ctx, uint8_t* base, uint32_t voice, OutputReport null, OutputReport not_in_use) {
  // The null test has to come first, because the in-use test reads guest memory at an offset from
  // the voice address.
  if (voice == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(null)});
    return false;
  }
  if (Load32(base, voice + voice::kInUse) == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(not_in_use)});
    return false;
  }
  return true;
}

// Runs `body` on a usable voice under the output lock; r3 is 0, or -1 when refused (or when `body`
// says so).
template <typename Body>
void VoiceOp(PPCContext& ctx, uint8_t* base, OutputReport null, OutputReport not_in_use, Body body) {
  // The handle is copied out of r3 before the lock is taken, since entering the lock and every
  // guest call made in the body may overwrite the register.
  const uint32_t voice = uint32_t(ctx.r3);
  // Stays false when Usable refuses, so a refused voice and a body that returns false end in the
  // same -1.
  bool ok = false;
  {
    OutputLock lock(ctx, base);
    if (Usable(ctx, base, voice, null, not_in_use)) ok = body(voice);
  }
  // Written after the inner scope has closed: leaving the lock changes r3, so a result stored
  // inside the scope would be lost.
  ctx.r3 = ok ? 0 : kFailed;
}

// Runs `body` under the output lock and answers its result in r3 (leaving the lock sets r3 too).
template <typename Body>
void Locked(PPCContext& ctx, uint8_t* base, Body body) {
  // Kept in a local until the lock is released. The widening through int64_t below turns a 32-bit
  // -1 into 0xFFFFFFFFFFFFFFFF, the same value as kFailed.
  int32_t result = 0;
  {
    OutputLock lock(ctx, base);
    result = body();
  }
  ctx.r3 = uint64_t(int64_t(result));
}

// Levels below the silence threshold are silence; above it the gain is base ^ (level x scale).
float LevelToGain(const uint8_t* base, float level) {
  // The comparison is negated so that a NaN level also ends as gain 0. A level exactly at the
  // threshold counts as silence too.
  if (!(level > F32(base, addr::kOutputSilentLevel))) return 0.0f;
  // The power is computed in double and narrowed once at the end. A level of 0 that lies above the
  // threshold gives base ^ 0 = 1.0, unity gain, whatever the base and scale are.
  return float(std::pow(rex::LoadF64(base, addr::kOutputGainBase), double(level) * double(F32(base, addr::kOutputGainScale))));
}

// Fetches the process heap on first need and keeps it in a module word. A result of 0 is not
// remembered as an answer: the next call finds 0 and asks again. Both users, CreateVoice and
// ReleaseBlock, run under the output lock, which keeps the read and the store together.
uint32_t Heap(PPCContext& ctx, uint8_t* base) {
  uint32_t heap = Load32(base, addr::kOutputHeap);
  if (heap == 0) {
    heap = uint32_t(rex::CallGuest(ctx, base, guest::kProcessHeapGet));
    Store32(base, addr::kOutputHeap, heap);
  }
  return heap;
}

// Gives a voice block back through the game's free callback, or to the process heap when none is
// set. The word after the function pointer is the callback's user word, passed first. The allocate
// and free callbacks are looked up separately, so a block returns to the allocator it came from
// only while the two are set as a pair and not changed during a voice's life.
void ReleaseBlock(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (const uint32_t release = Load32(base, addr::kOutputFreeFn)) {
    rex::CallGuest(ctx, base, release, {Load32(base, addr::kOutputFreeFn + 4), block});
  } else if (const uint32_t heap = Heap(ctx, base)) {
    rex::CallGuest(ctx, base, guest::kProcessHeapFree, {heap, 0, block});
  }
}

// Makes the engine source voice of a new voice record; the platform's status.
int32_t CreateSourceVoice(PPCContext& ctx, uint8_t* base, uint32_t engine, uint32_t voice, uint32_t output) {
  // Sixteen bytes hold two records of two words each: the send (0, output voice) and the list
  // (count, address of the send). The engine receives only the list's address, so the frame has to
  // outlive the call below.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t send = frame.Local(0), list = frame.Local(8);
  Store32(base, send, 0);
  Store32(base, send + 4, output);
  // The count comes from the voice record, so CreateVoice must have stored kOutputVoiceCount
  // before calling here. It is 1 on that path.
  Store32(base, list, Load32(base, voice + voice::kOutputVoiceCount));
  Store32(base, list + 4, send);
  // The first argument is the address of the record's kPlatformVoice word, where the engine leaves
  // the new source voice. CreateVoice later reads that word to decide which operations the voice
  // gets.
  return int32_t(CallVirtualWithFloat(ctx, base, engine, guest::audio_engine::kEngineCreateSourceVoice, F32(base, addr::kOutputMaxRatio),
                                      {voice + voice::kPlatformVoice, addr::kOutputFormat,
                                       Load32(base, addr::kOutputCreationFlags), 0, 0, list, 0}));
}

// SndAVoiceCreate (r3 = out voice) -> 0, or -1 with *out left 0
int32_t CreateVoice(PPCContext& ctx, uint8_t* base, uint32_t out) {
  // Tested before anything is allocated, so this refusal has nothing to give back.
  if (out == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kCreateOutNull)});
    return -1;
  }
  // Cleared at once and filled only by the last store of the function, so each failing return
  // below leaves the caller with 0 and never with a half-made voice.
  Store32(base, out, 0);
  uint32_t voice = 0;
  // The game's allocator takes precedence and is called with its user word and the size. The
  // process heap is looked up only when no allocator is set.
  if (const uint32_t alloc = Load32(base, addr::kOutputAllocFn)) {
    voice = uint32_t(rex::CallGuest(ctx, base, alloc, {Load32(base, addr::kOutputAllocFn + 4), voice::kBytes}));
  } else {
    const uint32_t heap = Heap(ctx, base);
    if (heap == 0) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kCreateNoHeap)});
      return -1;
    }
    voice = uint32_t(rex::CallGuest(ctx, base, guest::kProcessHeapAllocate, {heap, 8, voice::kBytes}));
  }
  if (voice == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kCreateNoBlock)});
    return -1;
  }
  // Neither allocator has to deliver cleared memory. The zeros count as values from here on: the
  // voice is idle, not in use, unpaused and without a source voice until something below says
  // otherwise.
  rex::FillGuest(base, voice, 0, voice::kBytes);
  // An engine alone is not enough. With no output voice the count becomes 0, no source voice is
  // made, and the voice falls through to the counter-driven operations.
  if (const uint32_t engine = Load32(base, addr::kOutputEngine)) {
    const uint32_t output = Load32(base, addr::kOutputVoice);
    Store32(base, voice + voice::kOutputVoices, output);
    Store32(base, voice + voice::kOutputVoiceCount, output != 0 ? 1 : 0);
    if (output != 0) {
      const int32_t status = CreateSourceVoice(ctx, base, engine, voice, output);
      // A negative status means failure. The block is released while the lock is still held, and
      // kInUse was never set, so the record never became a usable voice.
      if (status < 0) {
        ReportStatus(ctx, base, OutputReport::kCreateVoiceFailed, uint32_t(status));
        ReleaseBlock(ctx, base, voice);
        return -1;
      }
      // Clears everything from the send gains up to, but not including, kPaused. The length is the
      // distance between two fields, so the gain block has to stay directly before kPaused in the
      // record layout.
      rex::FillGuest(base, voice + voice::kSendGains, 0, voice::kPaused - voice::kSendGains);
      // Routes the voice with all gains at zero, which makes a new voice silent until
      // SndAVoiceSetSendLevel raises a gain and applies the matrix again.
      rex::CallGuest(ctx, base, addr::kSndAVoiceApplyMatrix, {voice});
    }
  }
  // The source voice word alone picks the operation set, and the choice is made once: installing
  // or removing an engine later does not change a voice that already exists.
  const bool platform = Load32(base, voice + voice::kPlatformVoice) != 0;
  // Halting stops and flushes a source voice, so a counter-driven voice gets the empty entry here.
  // The state and packet count are cleared by SndAVoiceReset itself for both kinds.
  Store32(base, voice + voice::kOpReset, platform ? addr::kSndAVoiceHaltPlatform : addr::kSndAVoiceNoOp);
  Store32(base, voice + voice::kOpStarting, platform ? addr::kSndAVoiceStartService : addr::kSndAVoiceSimStart);
  Store32(base, voice + voice::kOpPlaying, platform ? addr::kSndAVoicePlayService : addr::kSndAVoiceSimPlay);
  Store32(base, voice + voice::kOpFinished, addr::kSndAVoiceNoOp);
  // Set only after the source voice exists and the operations are in place, because this is the
  // word Usable tests before it lets an operation through.
  Store32(base, voice + voice::kInUse, 1);
  // The applied and requested values start out equal, for the rate here and the pitch below. The
  // pipeline compares these pairs, so no frequency ratio is sent until a setter changes one of
  // them.
  SetS32(base, voice + voice::kAppliedRate, voice::kCreationRate);
  SetS32(base, voice + voice::kChannelCount, 2);
  SetS32(base, voice + voice::kRate, voice::kCreationRate);
  SetF32(base, voice + voice::kAppliedPitch, 1.0f);
  SetF32(base, voice + voice::kPitch, 1.0f);
  Store32(base, voice + voice::kSampleBits, 16);
  // With the largest 64-bit value as limit, the packet count never reaches it, so a new voice
  // submits without a cap.
  SetS64(base, voice + voice::kPacketLimit, INT64_MAX);
  SetS32(base, voice + voice::kPacketFrames, voice::kFramesPerPacket);
  Store32(base, out, voice);
  return 0;
}

void SndAVoiceCreate(PPCContext& ctx, uint8_t* base) {
  // Read before Locked takes the lock, for the same reason as in VoiceOp: r3 does not survive it.
  const uint32_t out = uint32_t(ctx.r3);
  Locked(ctx, base, [&] { return CreateVoice(ctx, base, out); });
}

// SndAVoiceDestroy (r3 = voice) -> 0 or -1
void SndAVoiceDestroy(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kDestroyNull, OutputReport::kDestroyNotInUse, [&](uint32_t voice) {
    // A counter-driven voice has 0 here and skips straight to the wipe, with no halt and no wait.
    if (const uint32_t source = Load32(base, voice + voice::kPlatformVoice)) {
      // The order is halt, a 2 ms wait, then destroy, so the source is stopped and its queue
      // flushed before it goes away. The packets lie inside the voice record, so the source must
      // be gone before the block is released. The wait happens with the output lock held, and
      // other voice operations are held up for that time.
      RunVoiceOp(ctx, base, voice, voice::kOpReset);
      rex::CallGuest(ctx, base, guest::kSleepMs, {2});
      rex::CallVirtual(ctx, base, source, guest::audio_engine::kVoiceDestroy);
      Store32(base, voice + voice::kPlatformVoice, 0);
    }
    // The wipe has to precede the release, since the block belongs to the allocator afterwards. It
    // also turns kInUse to 0.
    rex::FillGuest(base, voice, 0, voice::kBytes);
    ReleaseBlock(ctx, base, voice);
    return true;
  });
}

// SndAVoiceStart (r3 = voice) -> 0 or -1
void SndAVoiceStart(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kStartNull, OutputReport::kStartNotInUse, [&](uint32_t voice) {
    // Starting only prepares the record; the engine is not touched until the next SndAVoiceService
    // runs the starting step. The end-of-data mark of an earlier stream is cleared, so a producer
    // has to set it after the start, not before. kPaused is left as it is, and a paused voice
    // waits in the starting state.
    SetS64(base, voice + voice::kPacketsTaken, 0);
    SetS64(base, voice + voice::kSimPosition, 0);
    Store32(base, voice + voice::kEndOfData, 0);
    Store32(base, voice + voice::kEndQueued, 0);
    SetS32(base, voice + voice::kState, voice::kStarting);
    return true;
  });
}

// SndAVoiceReset (r3 = voice) -> 0 or -1
void SndAVoiceReset(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kResetNull, OutputReport::kResetNotInUse, [&](uint32_t voice) {
    // Idle is a state for which SndAVoiceService does nothing, so the voice stays quiet until the
    // next start. The halt then measures a new position base, so an engine voice reports positions
    // from 0 again.
    SetS32(base, voice + voice::kState, voice::kIdle);
    SetS64(base, voice + voice::kPacketsTaken, 0);
    RunVoiceOp(ctx, base, voice, voice::kOpReset);
    return true;
  });
}

void SndAVoicePause(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kPauseNull, OutputReport::kPauseNotInUse, [&](uint32_t voice) {
    // Only a flag: a source voice keeps sounding until the next service step sees it and stops the
    // source with its queue intact.
    Store32(base, voice + voice::kPaused, 1);
    return true;
  });
}

void SndAVoiceResume(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kResumeNull, OutputReport::kResumeNotInUse, [&](uint32_t voice) {
    // The source is started again by the next playing step, provided at least one buffer is
    // queued.
    Store32(base, voice + voice::kPaused, 0);
    return true;
  });
}

// SndAVoiceIsPaused (r3 = voice, r4 = out word or 0) -> 0 or -1: only a null voice is refused.
void SndAVoiceIsPaused(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  Locked(ctx, base, [&] {
    if (voice == 0) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kIsPausedNull)});
      return -1;
    }
    // A zero out pointer is accepted and simply gets no answer. Unlike the other getters, this one
    // does not test kInUse.
    if (out != 0) Store32(base, out, Load32(base, voice + voice::kPaused));
    return 0;
  });
}

// SndAVoiceService (r3 = voice) -> 0 or -1: the step of the voice's state.
void SndAVoiceService(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kServiceNull, OutputReport::kServiceNotInUse, [&](uint32_t voice) {
    // The state is read once per call, so a step that changes it takes effect on the next tick. A
    // voice that goes from starting to playing runs its first playing step one service later. The
    // step's own result is dropped and r3 is 0.
    switch (rex::LoadS32(base, voice + voice::kState)) {
      case voice::kStarting: RunVoiceOp(ctx, base, voice, voice::kOpStarting); break;
      case voice::kPlaying: RunVoiceOp(ctx, base, voice, voice::kOpPlaying); break;
      case voice::kFinished: RunVoiceOp(ctx, base, voice, voice::kOpFinished); break;
      default: break;
    }
    return true;
  });
}

void SndAVoiceSetEndOfData(PPCContext& ctx, uint8_t* base) {
  VoiceOp(ctx, base, OutputReport::kEndOfDataNull, OutputReport::kEndOfDataNotInUse, [&](uint32_t voice) {
    // Tells the pipeline that no more data will come: a start no longer waits for its threshold,
    // the last short packet may go out, and the voice finishes once rings and queue are empty.
    Store32(base, voice + voice::kEndOfData, 1);
    return true;
  });
}

// Getters (r3 = voice, r4 = out or 0) -> 0 or -1
void SndAVoiceGetState(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  VoiceOp(ctx, base, OutputReport::kGetStateNull, OutputReport::kGetStateNotInUse, [&](uint32_t voice) {
    if (out != 0) Store32(base, out, Load32(base, voice + voice::kState));
    return true;
  });
}

void SndAVoiceGetRate(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  VoiceOp(ctx, base, OutputReport::kGetRateNull, OutputReport::kGetRateNotInUse, [&](uint32_t voice) {
    // This is the requested rate. It can differ from the one the source voice runs at until the
    // next service step applies it.
    if (out != 0) Store32(base, out, Load32(base, voice + voice::kRate));
    return true;
  });
}

// Frames played: the source voice's played count since the last halt, or the counter-driven
// position. A played count below the base (the engine started again from 0) drops the base.
void SndAVoiceGetPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  VoiceOp(ctx, base, OutputReport::kGetPositionNull, OutputReport::kGetPositionNotInUse, [&](uint32_t voice) {
    // Leaves before the engine is asked, so a call without an out pointer does not touch the
    // stored base either.
    if (out == 0) return true;
    if (const uint32_t source = Load32(base, voice + voice::kPlatformVoice)) {
      const uint64_t played = ReadSourceState(ctx, base, source, 0).played;
      // With a base of 1000, a played count of 1480 gives position 480. A count of 200 lies below
      // the base, so the base becomes 0 and the position is 200; without this step the unsigned
      // subtraction would wrap to a huge number.
      if (played < rex::Load64(base, voice + voice::kPlayedBase)) rex::Store64(base, voice + voice::kPlayedBase, 0);
      rex::Store64(base, out, played - rex::Load64(base, voice + voice::kPlayedBase));
    } else {
      rex::Store64(base, out, rex::Load64(base, voice + voice::kSimPosition));
    }
    return true;
  });
}

void SndAVoiceSetRate(PPCContext& ctx, uint8_t* base) {
  const int32_t rate = ArgS32(ctx.r4);
  VoiceOp(ctx, base, OutputReport::kSetRateNull, OutputReport::kSetRateNotInUse, [&](uint32_t voice) {
    // Only the request is stored. The service step notices that kRate and kAppliedRate differ and
    // sends the new ratio then.
    if (rex::LoadS32(base, voice + voice::kRate) != rate) SetS32(base, voice + voice::kRate, rate);
    return true;
  });
}

// SndAVoiceSetPitch (r3 = voice, f1 = factor)
void SndAVoiceSetPitch(PPCContext& ctx, uint8_t* base) {
  const float pitch = float(ctx.f1);
  VoiceOp(ctx, base, OutputReport::kSetPitchNull, OutputReport::kSetPitchNotInUse, [&](uint32_t voice) {
    // Stored like the rate and combined with it into one frequency ratio by SndAVoiceApplyRate.
    if (F32(base, voice + voice::kPitch) != pitch) SetF32(base, voice + voice::kPitch, pitch);
    return true;
  });
}

void SndAVoiceSetChannelCount(PPCContext& ctx, uint8_t* base) {
  const int32_t count = ArgS32(ctx.r4);
  VoiceOp(ctx, base, OutputReport::kChannelCountNull, OutputReport::kChannelCountNotInUse, [&](uint32_t voice) {
    // The pipeline keeps room for two rings, so other counts are refused and the old count stays
    // in force.
    if (count != 1 && count != 2) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kChannelCountBad)});
      return false;
    }
    SetS32(base, voice + voice::kChannelCount, count);
    return true;
  });
}

// SndAVoiceSetSource (r3 = voice, r4 = ring array, r5 = count, r6 = ring size) -> 0 or -1
void SndAVoiceSetSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3), rings = uint32_t(ctx.r4);
  const int32_t count = ArgS32(ctx.r5), size = ArgS32(ctx.r6);
  Locked(ctx, base, [&] {
    // All the checks come before the first store, so a refused call leaves the old rings, count
    // and size together. A null voice and a null ring array share one report.
    if (voice == 0 || rings == 0) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kSetSourceNull)});
      return -1;
    }
    if (Load32(base, voice + voice::kInUse) == 0) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kSetSourceNotInUse)});
      return -1;
    }
    if (count != 1 && count != 2) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kSetSourceCountBad)});
      return -1;
    }
    for (int32_t i = 0; i < 2; ++i) {
      // For a count of 1 the second word of the caller's array is never read, and the second ring
      // is set to 0 so that no ring of an earlier stereo source lingers.
      Store32(base, voice + voice::kSourceRings + 4 * uint32_t(i), i < count ? Load32(base, rings + 4 * uint32_t(i)) : 0);
    }
    SetS32(base, voice + voice::kChannelCount, count);
    SetS32(base, voice + voice::kRingSize, size);
    return 0;
  });
}

// SndAVoiceSetLevel (r3 = voice, f1 = level) -> 0: its callers pass a created voice.
void SndAVoiceSetLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  const float level = float(ctx.f1);
  {
    OutputLock lock(ctx, base);
    const float gain = LevelToGain(base, level);
    // The volume goes to the engine at once, not on the next service step as rate and pitch do. A
    // counter-driven voice only records the level.
    if (const uint32_t source = Load32(base, voice + voice::kPlatformVoice)) {
      CallVirtualWithFloat(ctx, base, source, guest::audio_engine::kVoiceSetVolume, gain, {0, 0});
    }
    // The record keeps the level as it was passed in, not the gain computed from it.
    SetF32(base, voice + voice::kLevel, level);
  }
  ctx.r3 = 0;
}

// SndAVoiceSetSendLevel (r3 = voice, r4 = source channel, r5 = output channel, f1 = level) -> 0 or -1
void SndAVoiceSetSendLevel(PPCContext& ctx, uint8_t* base) {
  const int32_t s = ArgS32(ctx.r4), o = ArgS32(ctx.r5);
  const float level = float(ctx.f1);
  VoiceOp(ctx, base, OutputReport::kSendLevelNull, OutputReport::kSendLevelNotInUse, [&](uint32_t voice) {
    // The two indexes become an offset into the voice record, so they must be 0 to 1 and 0 to 5
    // before SendGain uses them.
    if (s < 0 || s > 1 || o < 0 || o > 5) {
      rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kSendLevelChannelBad)});
      return false;
    }
    SetF32(base, voice + voice::SendGain(uint32_t(s), uint32_t(o)), LevelToGain(base, level));
    // The order matters: both folds read the send gain just stored, and the matrix is then built
    // from the folds. On a voice without a source the last step returns without calling the
    // engine.
    for (uint32_t step : {addr::kSndAVoiceFoldStereo, addr::kSndAVoiceFoldMono, addr::kSndAVoiceApplyMatrix}) {
      rex::CallGuest(ctx, base, step, {voice});
    }
    return true;
  });
}

// SndAVoiceLevelToGain (f1 = level) -> f1 = gain
void SndAVoiceLevelToGain(PPCContext& ctx, uint8_t* base) { ctx.f1 = double(LevelToGain(base, float(ctx.f1))); }

// The empty entry of the voices' operation tables.
void SndAVoiceNoOp(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

}  // namespace

// Binds each guest address to its host function. The voice records hold such addresses as their
// operations, so the empty entry needs a binding of its own.
REX_GUEST_FUNCTION(addr::kSndAVoiceNoOp, SndAVoiceNoOp)
REX_GUEST_FUNCTION(addr::kSndAVoiceCreate, SndAVoiceCreate)
REX_GUEST_FUNCTION(addr::kSndAVoiceDestroy, SndAVoiceDestroy)
REX_GUEST_FUNCTION(addr::kSndAVoiceStart, SndAVoiceStart)
REX_GUEST_FUNCTION(addr::kSndAVoiceReset, SndAVoiceReset)
REX_GUEST_FUNCTION(addr::kSndAVoicePause, SndAVoicePause)
REX_GUEST_FUNCTION(addr::kSndAVoiceResume, SndAVoiceResume)
REX_GUEST_FUNCTION(addr::kSndAVoiceIsPaused, SndAVoiceIsPaused)
REX_GUEST_FUNCTION(addr::kSndAVoiceService, SndAVoiceService)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetEndOfData, SndAVoiceSetEndOfData)
REX_GUEST_FUNCTION(addr::kSndAVoiceGetState, SndAVoiceGetState)
REX_GUEST_FUNCTION(addr::kSndAVoiceGetRate, SndAVoiceGetRate)
REX_GUEST_FUNCTION(addr::kSndAVoiceGetPosition, SndAVoiceGetPosition)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetRate, SndAVoiceSetRate)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetPitch, SndAVoiceSetPitch)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetChannelCount, SndAVoiceSetChannelCount)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetSource, SndAVoiceSetSource)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetLevel, SndAVoiceSetLevel)
REX_GUEST_FUNCTION(addr::kSndAVoiceSetSendLevel, SndAVoiceSetSendLevel)
REX_GUEST_FUNCTION(addr::kSndAVoiceLevelToGain, SndAVoiceLevelToGain)

}  // namespace game::audio_a_platform::output
