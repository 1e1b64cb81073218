// The voice's decoder of codec kind 1: checks the stream header of a mono Layer II stream, sets the
// front object up over two stream adapters (the voice's input and its first output), drives it in
// steps and finishes once the input and output are drained after the end.
//
// A stream it cannot play (another version or container, a bad header, more than one channel) is
// reported once; its input is then taken as it arrives, so the decoder still finishes when the input
// ends, as does a stream whose header never completes. A stream that ends before its header's total
// finishes too once its input has ended.
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;

constexpr uint32_t kReadSide = adapter::kSideRead, kWriteSide = adapter::kSideWrite;

// The input stream's own slots, used while no adapter is bound (and after they are released).
struct Region {
  uint32_t start = 0, size = 0;
};
Region StreamLock(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t side, uint32_t wanted) {
  rex::GuestStackFrame frame(ctx, base, region::kSize);
  const uint32_t at = frame.Local();
  Set(base, at, region::kStart, 0);
  Set(base, at, region::kLength, 0);
  rex::CallVirtual(ctx, base, stream, region::kSlotAcquire, {side, wanted, at});
  return {Get(base, at, region::kStart), Get(base, at, region::kLength)};
}
void StreamPass(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t slot, uint32_t side, Region r) {
  rex::GuestStackFrame frame(ctx, base, region::kSize);
  const uint32_t at = frame.Local();
  Set(base, at, region::kStart, r.start);
  Set(base, at, region::kLength, r.size);
  rex::CallVirtual(ctx, base, stream, slot, {side, at});
}
uint32_t StreamAvailable(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t side) {
  return stream == 0 ? 0 : uint32_t(rex::CallVirtual(ctx, base, stream, region::kSlotAmount, {side}));
}
// The longest contiguous readable region is consumed.
void DropReadable(PPCContext& ctx, uint8_t* base, uint32_t stream) {
  const Region r = StreamLock(ctx, base, stream, kReadSide, region::kAll);
  StreamPass(ctx, base, stream, region::kSlotSubmit, kWriteSide, r);
}

void SndBMpegDecoderWorkSize(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kSndBLockWorkSizeExtra, {4}) + decoder::kSize;
}

void SndBMpegDecoderConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = uint32_t(ctx.r3);
  if (decoder == 0) return;
  Zero(base, decoder, decoder::kSize);
  Set(base, decoder, decoder_base::kClass, ba::decoders::kSndBMpegDecoderClass);
  ctx.r3 = decoder;
}

void SndBMpegDecoderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t memory = rex::CallGuestU32(ctx, base, addr::kSndBNewMode1, {decoder::kSize, uint32_t(ctx.r3), ba::decoders::kIdentification, 4});
  const uint32_t decoder = memory == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegDecoderConstruct, {memory});
  if (decoder == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, ba::decoders::kMsgDecoderNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, ba::decoders::kSndBMpegTablesAcquire);
  ctx.r3 = decoder;
}

void ReleaseCore(PPCContext& ctx, uint8_t* base, uint32_t decoder) {
  if (const uint32_t front = Get(base, decoder, decoder_base::kCore); front != 0) {
    rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontStop, {front});
    rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontDestroy, {front});
    Set(base, decoder, decoder_base::kCore, 0);
  }
  for (const uint32_t field : {decoder::kOutputAdapter, decoder::kInputAdapter}) {
    if (const uint32_t a = Get(base, decoder, field); a != 0) {
      rex::CallGuest(ctx, base, addr::kSndBStreamAdapterClear, {a});
      Set(base, decoder, field, 0);
    }
  }
}
void SndBMpegDecoderReleaseCore(PPCContext& ctx, uint8_t* base) { ReleaseCore(ctx, base, uint32_t(ctx.r3)); }

bool SetUpCore(PPCContext& ctx, uint8_t* base, uint32_t decoder) {
  ReleaseCore(ctx, base, decoder);
  const uint32_t in = rex::CallGuestU32(ctx, base, addr::kSndBStreamAdapterCreate, {decoder + decoder::kInputArea, decoder::kAdapterArea});
  Set(base, decoder, decoder::kInputAdapter, in);
  const uint32_t out = rex::CallGuestU32(ctx, base, addr::kSndBStreamAdapterCreate, {decoder + decoder::kOutputArea, decoder::kAdapterArea});
  Set(base, decoder, decoder::kOutputAdapter, out);
  if (in == 0 || out == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, ba::decoders::kMsgDecoderNoAdapter});
    return false;
  }
  rex::CallGuest(ctx, base, addr::kSndBStreamAdapterBind, {in, Get(base, decoder, decoder_base::kInput)});
  rex::CallGuest(ctx, base, addr::kSndBStreamAdapterBind, {out, Get(base, decoder, decoder_base::kOutputs)});
  const uint32_t front = rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegFrontCreate,
                                           {in, 1, decoder + decoder::kOutputAdapter, decoder + decoder::kWork, decoder::kWorkSize});
  Set(base, decoder, decoder_base::kCore, front);
  if (front == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, ba::decoders::kMsgDecoderNoFront});
    return false;
  }
  rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontSetOutputBits, {front, 32});
  rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontStart, {front});
  return true;
}
void SndBMpegDecoderSetUpCore(PPCContext& ctx, uint8_t* base) { ctx.r3 = SetUpCore(ctx, base, uint32_t(ctx.r3)) ? 1 : 0; }

// Phase 0: the stream header checked; false while too few bytes are in (the next call tries again) or
// when the stream cannot be played. Too few bytes once the input has ended is a stream that cannot be.
bool ReadHeader(PPCContext& ctx, uint8_t* base, uint32_t decoder, bool ended) {
  const uint32_t input = Get(base, decoder, decoder_base::kInput);
  const Region r = StreamLock(ctx, base, input, kReadSide, 0x7FFFFFFF);
  const auto give_back = [&] { StreamPass(ctx, base, input, region::kSlotGiveBack, kReadSide, r); };
  const auto fail = [&](uint32_t message) {
    give_back();
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, message});
    Set(base, decoder, decoder_base::kPhase, decoder_base::kError);
    return false;
  };
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t out = frame.Local();
  Zero(base, out, 32);
  const int32_t checked = int32_t(rex::CallGuestU32(ctx, base, addr::kSndBStreamHeaderCheck, {r.start, r.size, out, out + 1}));
  if (checked == -1) {
    if (ended) return fail(ba::decoders::kMsgDecoderBadStream);
    give_back();
    return false;
  }
  if (checked != 0 || rex::Load8(base, out) != decoder::kVersion) return fail(ba::decoders::kMsgDecoderBadStream);
  // Header size, type, bits, block size, channels, rate, total, samples per block.
  const uint32_t size = out + 4, type = out + 6, bits = out + 7, block = out + 8, channels = out + 9, rate = out + 12,
                 total = out + 16, per_block = out + 20;
  const int32_t read = int32_t(uint32_t(rex::CallGuestWithStack(
      ctx, base, addr::kSndBStreamHeaderRead, {r.start, r.size, size, type, bits, block, channels, rate, total, per_block})));
  if (read == -1) {
    if (ended) return fail(ba::decoders::kMsgDecoderBadStream);
    give_back();
    return false;
  }
  const int32_t count = int8_t(rex::Load8(base, channels));
  const int32_t hz = int32_t(Get(base, rate, 0)), samples = int32_t(Get(base, total, 0));
  if (read != 0 || count < 0 || hz <= 0 || samples < 0) return fail(ba::decoders::kMsgDecoderBadHeader);
  if (count > 1) return fail(ba::decoders::kMsgDecoderNotMono);
  Set(base, decoder, decoder_base::kTotalSamples, uint32_t(samples));
  if (const uint32_t fn = Get(base, decoder, decoder_base::kLengthCallback); fn != 0)
    rex::CallGuest(ctx, base, fn, {Get(base, decoder, decoder_base::kCallbackContext), uint32_t(samples)});
  Set(base, decoder, decoder_base::kProduced, 0);
  Set(base, decoder, decoder_base::kChannels, uint32_t(count));
  rex::StoreF32(base, decoder + decoder_base::kSampleRate, float(double(hz)));
  give_back();  // the front object reads the header again itself
  if (!SetUpCore(ctx, base, decoder)) {
    Set(base, decoder, decoder_base::kPhase, decoder_base::kError);
    return false;
  }
  Set(base, decoder, decoder_base::kPhase, decoder_base::kDecoding);
  return true;
}

void Process(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t count) {
  const uint32_t input = Get(base, decoder, decoder_base::kInput);
  if (input == 0) return;
  if (Get(base, decoder, decoder_base::kEnable) == 0) Set(base, decoder, decoder_base::kRunState, decoder_base::kIdle);
  if (Get(base, decoder, decoder_base::kRunState) == decoder_base::kRunning) {
    const bool ended = rex::Load8(base, decoder + decoder_base::kInputEnded) == 1;
    if (Get(base, decoder, decoder_base::kPhase) == decoder_base::kHeaderWanted && !ReadHeader(ctx, base, decoder, ended) &&
        Get(base, decoder, decoder_base::kPhase) == decoder_base::kHeaderWanted)
      return;
    const uint32_t front = Get(base, decoder, decoder_base::kCore);
    if (Get(base, decoder, decoder_base::kPhase) == decoder_base::kDecoding && front != 0) {
      // The front object waits for whole frames and granules until it is told the input has ended.
      if (ended) rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontEndInput, {front});
      for (uint32_t i = 0; i < count / decoder::kSamplesPerStep + 1; ++i) rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrontStep, {front});
      Set(base, decoder, decoder_base::kProduced, rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegFrontProduced, {front}));
      if (int32_t(rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegFrontState, {front})) == int32_t(front::kEnded))
        Set(base, decoder, decoder_base::kPhase, decoder_base::kAllDecoded);
    }
    const uint32_t phase = Get(base, decoder, decoder_base::kPhase);
    // Input after the last frame, or of a stream that cannot be played, is never read: it is taken as
    // it comes, so a full ring cannot hold back the rest of the input.
    if (phase == decoder_base::kAllDecoded || phase == decoder_base::kError) DropReadable(ctx, base, input);
    const uint32_t a = StreamAvailable(ctx, base, input, kReadSide);
    const uint32_t b = StreamAvailable(ctx, base, Get(base, decoder, decoder_base::kOutputs), kReadSide);
    const bool over = phase == decoder_base::kAllDecoded || phase == decoder_base::kError ||
                      Get(base, decoder, decoder_base::kProduced) >= Get(base, decoder, decoder_base::kTotalSamples);
    if (ended && a == 0 && b == 0 && over) {
      ReleaseCore(ctx, base, decoder);
      Set(base, decoder, decoder_base::kRunState, decoder_base::kFinished);
    }
  }
  if (Get(base, decoder, decoder_base::kRunState) == decoder_base::kFinished && Get(base, decoder, decoder_base::kEnable) == 0)
    Set(base, decoder, decoder_base::kRunState, decoder_base::kIdle);
}
void SndBMpegDecoderProcess(PPCContext& ctx, uint8_t* base) { Process(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

void SndBMpegDecoderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = uint32_t(ctx.r3);
  if (decoder == 0) return;
  ReleaseCore(ctx, base, decoder);
  rex::CallGuest(ctx, base, ba::decoders::kSndBMpegTablesRelease);
  rex::CallVirtual(ctx, base, decoder, decoder_base::kSlotDelete, {1});
}

void SndBMpegDecoderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = uint32_t(ctx.r3);
  Set(base, decoder, decoder_base::kClass, addr::kSndBDecoderClass);
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, addr::kSndBDelete, {decoder, decoder::kSize});
  ctx.r3 = decoder;
}

}  // namespace

REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderWorkSize, SndBMpegDecoderWorkSize)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderCreate, SndBMpegDecoderCreate)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderConstruct, SndBMpegDecoderConstruct)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderSetUpCore, SndBMpegDecoderSetUpCore)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderReleaseCore, SndBMpegDecoderReleaseCore)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderDestroy, SndBMpegDecoderDestroy)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderProcess, SndBMpegDecoderProcess)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegDecoderDelete, SndBMpegDecoderDelete)

}  // namespace game::audio_b_base::mpeg
