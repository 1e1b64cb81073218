// Block decode requests: a static pool of 32, each carrying one decoding job (input, block count,
// outputs, one or two channels) with the decoder's histories, coefficients and scramble words, and a
// small state machine: prepared while idle, submitted, processed, acknowledged.
#include "game/audio_a_platform/block_request.h"
#include "readers_internal.h"

namespace game::audio_a_platform::readers {

namespace {

using rex::Load16;
using rex::Load32;
using rex::Store16;
using rex::Store32;

uint32_t Request(uint32_t index) { return addr::kSndABlockPool + index * block_request::kBytes; }
uint32_t State(const uint8_t* base, uint32_t r) { return Load32(base, r + block_request::kState); }

// SndABlockPoolClear ()
void SndABlockPoolClear(PPCContext&, uint8_t* base) {
  rex::FillGuest(base, addr::kSndABlockPool, 0, block_request::kPoolSize * block_request::kBytes);
}

// SndABlockRequestAlloc () -> the first free request, or 0
void SndABlockRequestAlloc(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < block_request::kPoolSize; ++i) {
    const uint32_t r = Request(i);
    if (Load32(base, r + block_request::kInUse) != 0) continue;
    rex::FillGuest(base, r, 0, block_request::kBytes);
    Store32(base, r + block_request::kPoolIndex, i);
    Store32(base, r + block_request::kInUse, 1);
    rex::CallGuest(
        ctx, base, addr::kSndAPredictorCoefficients,
        {block_request::kDefaultCutoff, block_request::kDefaultRate, r + block_request::kCoefficient1, r + block_request::kCoefficient2});
    ctx.r3 = r;
    return;
  }
  ctx.r3 = 0;
}

// SndABlockRequestFree (r3 = request or 0)
void SndABlockRequestFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  if (r != 0) rex::FillGuest(base, r, 0, block_request::kBytes);
}

// SndABlockSetCutoff (r3 = request, r4 = sample rate, r5 = cutoff)
void SndABlockSetCutoff(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(
      ctx, base, addr::kSndAPredictorCoefficients,
      {uint32_t(ctx.r5), uint32_t(ctx.r4), uint32_t(ctx.r3) + block_request::kCoefficient1, uint32_t(ctx.r3) + block_request::kCoefficient2});
}

// SndABlockLoadHistory (r3 = request, r4 = newest[2], r5 = older[2])
void SndABlockLoadHistory(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), newest = uint32_t(ctx.r4), older = uint32_t(ctx.r5);
  for (uint32_t ch = 0; ch < 2; ++ch) {
    const uint32_t h = r + (ch == 0 ? block_request::kHistory0 : block_request::kHistory1);
    Store16(base, h, Load16(base, newest + 2 * ch));
    Store16(base, h + 2, Load16(base, older + 2 * ch));
  }
}

// SndABlockSaveHistory (r3 = request, r4 = newest[2], r5 = older[2])
void SndABlockSaveHistory(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), newest = uint32_t(ctx.r4), older = uint32_t(ctx.r5);
  for (uint32_t ch = 0; ch < 2; ++ch) {
    const uint32_t h = r + (ch == 0 ? block_request::kHistory0 : block_request::kHistory1);
    Store16(base, newest + 2 * ch, Load16(base, h));
    Store16(base, older + 2 * ch, Load16(base, h + 2));
  }
}

// SndABlockSetScramble (r3 = request, r4 = state, r5 = multiplier, r6 = increment)
void SndABlockSetScramble(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  Store16(base, r + block_request::kScrambleState, uint16_t(ctx.r4));
  Store16(base, r + block_request::kScrambleMul, uint16_t(ctx.r5));
  Store16(base, r + block_request::kScrambleInc, uint16_t(ctx.r6));
}

// SndABlockGetScramble (r3 = request, r4 = out state, r5 = out multiplier, r6 = out increment)
void SndABlockGetScramble(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  Store16(base, uint32_t(ctx.r4), Load16(base, r + block_request::kScrambleState));
  Store16(base, uint32_t(ctx.r5), Load16(base, r + block_request::kScrambleMul));
  Store16(base, uint32_t(ctx.r6), Load16(base, r + block_request::kScrambleInc));
}

// The job of a prepare (r3 = request, r4 = input, r5 = blocks, r6 = output 0, r7 = output 1) -> 1, or
// 0 when the request is not idle.
void Prepare(PPCContext& ctx, uint8_t* base, uint32_t kind) {
  const uint32_t r = uint32_t(ctx.r3);
  if (State(base, r) != block_request::kIdle) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, r + block_request::kKind, kind);
  Store32(base, r + block_request::kInputBlocks, uint32_t(ctx.r4));
  Store32(base, r + block_request::kBlockCount, uint32_t(ctx.r5));
  Store32(base, r + block_request::kOutput0, uint32_t(ctx.r6));
  Store32(base, r + block_request::kOutput1, uint32_t(ctx.r7));
  ctx.r3 = 1;
}
void SndABlockPrepareMono(PPCContext& ctx, uint8_t* base) { Prepare(ctx, base, block_request::kMono); }
void SndABlockPreparePairs(PPCContext& ctx, uint8_t* base) { Prepare(ctx, base, block_request::kPairs); }

// SndABlockSubmit (r3 = request)
void SndABlockSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  if (State(base, r) != block_request::kIdle) return;
  Store32(base, r + block_request::kResult, 0);
  Store32(base, r + block_request::kState, block_request::kSubmitted);
}

// SndABlockProcess (r3 = request): runs a submitted job to its end.
void SndABlockProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  if (State(base, r) == block_request::kSubmitted) Store32(base, r + block_request::kState, block_request::kRunning);
  if (State(base, r) != block_request::kRunning) return;
  const uint32_t count = Load32(base, r + block_request::kBlockCount);
  const uint32_t c1 = Load16(base, r + block_request::kCoefficient1), c2 = Load16(base, r + block_request::kCoefficient2);
  const uint32_t mul = Load16(base, r + block_request::kScrambleMul), inc = Load16(base, r + block_request::kScrambleInc);
  int32_t result;
  if (Load32(base, r + block_request::kKind) == block_request::kMono) {
    result = rex::LowS32(rex::CallGuestWithStack(ctx, base, addr::kSndABlockDecodeMono,
                                                 {Load32(base, r + block_request::kInputBlocks), count, Load32(base, r + block_request::kOutput0),
                                                  r + block_request::kHistory0, c1, c2, r + block_request::kScrambleState, mul, inc}));
  } else {
    result = rex::LowS32(rex::CallGuestWithStack(
                ctx, base, addr::kSndABlockDecodePairs,
                {Load32(base, r + block_request::kInputBlocks), count, Load32(base, r + block_request::kOutput0), r + block_request::kHistory0,
                 Load32(base, r + block_request::kOutput1), r + block_request::kHistory1, c1, c2, r + block_request::kScrambleState, mul, inc}));
    // The decoders leave an unpaired last block undecoded; the flag tells that one was handed over.
    if (int32_t(count) > 0 && (count & 1u) != 0) Store32(base, addr::kSndABlockOddCount, 1);
  }
  Store32(base, r + block_request::kResult, uint32_t(result));
  Store32(base, r + block_request::kState, block_request::kDone);
}

// SndABlockAcknowledge (r3 = request)
void SndABlockAcknowledge(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  if (State(base, r) == block_request::kDone) Store32(base, r + block_request::kState, block_request::kIdle);
}

// SndABlockReset (r3 = request): idle, histories cleared, whatever the state.
void SndABlockReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  Store32(base, r + block_request::kState, block_request::kIdle);
  Store32(base, r + block_request::kHistory0, 0);
  Store32(base, r + block_request::kHistory1, 0);
}

// SndABlockGetState (r3 = request) -> 0 idle, 1 submitted, 2 running, 3 done
void SndABlockGetState(PPCContext& ctx, uint8_t* base) { ctx.r3 = State(base, uint32_t(ctx.r3)); }

// SndABlockGetResult (r3 = request) -> blocks decoded by the last processing
void SndABlockGetResult(PPCContext& ctx, uint8_t* base) {
  SetResult(ctx, int32_t(Load32(base, uint32_t(ctx.r3) + block_request::kResult)));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndABlockPoolClear, SndABlockPoolClear)
REX_GUEST_FUNCTION(addr::kSndABlockRequestAlloc, SndABlockRequestAlloc)
REX_GUEST_FUNCTION(addr::kSndABlockRequestFree, SndABlockRequestFree)
REX_GUEST_FUNCTION(addr::kSndABlockSetCutoff, SndABlockSetCutoff)
REX_GUEST_FUNCTION(addr::kSndABlockLoadHistory, SndABlockLoadHistory)
REX_GUEST_FUNCTION(addr::kSndABlockSaveHistory, SndABlockSaveHistory)
REX_GUEST_FUNCTION(addr::kSndABlockSetScramble, SndABlockSetScramble)
REX_GUEST_FUNCTION(addr::kSndABlockGetScramble, SndABlockGetScramble)
REX_GUEST_FUNCTION(addr::kSndABlockPrepareMono, SndABlockPrepareMono)
REX_GUEST_FUNCTION(addr::kSndABlockPreparePairs, SndABlockPreparePairs)
REX_GUEST_FUNCTION(addr::kSndABlockSubmit, SndABlockSubmit)
REX_GUEST_FUNCTION(addr::kSndABlockProcess, SndABlockProcess)
REX_GUEST_FUNCTION(addr::kSndABlockAcknowledge, SndABlockAcknowledge)
REX_GUEST_FUNCTION(addr::kSndABlockReset, SndABlockReset)
REX_GUEST_FUNCTION(addr::kSndABlockGetState, SndABlockGetState)
REX_GUEST_FUNCTION(addr::kSndABlockGetResult, SndABlockGetResult)

}  // namespace game::audio_a_platform::readers
