// The voice's decoder of kind 0: ADPCM streams of the 0x80 0x00 family, decoded block by block
// inside the render on the output worker (voice_decoders.cpp has the PCM decoder).
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/ring_direct.h"
#include "rex/function_table.h"
#include "rex/kernel_clones.h"
#include "decoders_internal.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace decoders_detail;

// =============================== kind 0: ADPCM ===============================

uint32_t InfoAt(uint32_t decoder) { return decoder + adpcm_decoder::kInfo; }

// Lays out the block decoder for the stream whose header is in the stream information.
void SetUpStream(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t channels) {
  const uint32_t info = InfoAt(decoder);
  const uint32_t total = rex::Load32(base, info + audio_b_base::adpcm::info::kSampleCount);
  SetField(base, decoder, audio_b_base::decoder_base::kTotalSamples, total);
  // The length callback runs only when one is set, and it gets the total before the produced count
  // is reset and the core is prepared.
  ReportLength(ctx, base, decoder, total);
  // From here on the step decodes blocks instead of parsing; TakeEndBlock sets the flag back to 0,
  // so one decoder can read several streams in a row.
  SetField(base, decoder, adpcm_decoder::kHeaderRead, 1);
  // The count is per stream: it restarts at 0 so that total minus produced gives what is left of
  // this stream alone.
  SetField(base, decoder, audio_b_base::decoder_base::kProduced, 0);
  const uint32_t rate = rex::Load32(base, info + audio_b_base::adpcm::info::kSampleRate);
  rex::StoreF32(base, decoder + audio_b_base::decoder_base::kSampleRate, float(rate));
  SetField(base, decoder, audio_b_base::decoder_base::kChannels, channels);
  const uint32_t core = Field(base, decoder, adpcm_decoder::kWorkPointer);
  // The same core serves every stream of this decoder, so it is cleared before the channels,
  // cutoff, rate and history of the new one go in.
  rex::CallGuest(ctx, base, ba::kSndBAdpcmCoreClear, {core});
  rex::CallGuest(ctx, base, ba::kSndBAdpcmCoreSetChannels, {core, channels});
  rex::CallGuest(ctx, base, ba::kSndBAdpcmCoreSetUp, {core, rex::Load16(base, info + audio_b_base::adpcm::info::kCutoff), rate});
  for (uint32_t i = 0; i < channels; ++i) {
    rex::CallGuest(ctx, base, ba::kSndBAdpcmCoreSetHistory,
                   {core, i, rex::Load16(base, info + audio_b_base::adpcm::info::kFirstHistory + 2 * i),
                    rex::Load16(base, info + audio_b_base::adpcm::info::kSecondHistory + 2 * i)});
  }
}

// Consumes an end block at the read position; true when there was one.
bool TakeEndBlock(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t regions, Region* kept) {
  const uint32_t input = Field(base, decoder, audio_b_base::decoder_base::kInput);
  const Region r = LockRead(ctx, base, input, regions);
  // The word after the nine regions. AdpcmStep keeps its consumed byte count in the same word, so
  // that count must be read before this function runs again.
  const uint32_t length_at = regions + audio_b_base::region::kSize * 9;
  // An empty region skips the marker call, and the zero then reads as no end block.
  rex::Store32(base, length_at, 0);
  if (r.size(base) != 0) rex::CallGuest(ctx, base, ba::kSndBStreamEndMarker, {r.start(base), r.size(base), length_at});
  const uint32_t length = rex::Load32(base, length_at);
  if (length != 0) {
    // Only the block itself is consumed; bytes behind it stay in the stream for the next header
    // parse.
    Consume(ctx, base, input, r, length);
    SetField(base, decoder, adpcm_decoder::kHeaderRead, 0);
    return true;
  }
  // With kept set, the region stays locked and the caller must hand it back through Consume;
  // otherwise it goes back here with nothing consumed.
  if (kept != nullptr) {
    *kept = r;
  } else {
    Consume(ctx, base, input, r, 0);
  }
  return false;
}

// Each pass looks at the run state, then the header, then decodes once. Only an end block starts
// another pass; everything else returns. The frame count adds up over the passes, so a step that
// ends one stream and starts the next returns the frames of both.
uint32_t AdpcmStep(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t regions) {
  const uint32_t input = Field(base, decoder, audio_b_base::decoder_base::kInput);
  uint32_t produced = 0;
  for (;;) {
    if (Field(base, decoder, audio_b_base::decoder_base::kEnable) == 0) SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kIdle);
    const bool ended = rex::Load8(base, decoder + audio_b_base::decoder_base::kInputEnded) == 1;
    // A decoder that is not running produces nothing, but a finished one still watches its input:
    // after an error it throws the bytes away, otherwise enough new bytes wake it.
    if (Field(base, decoder, audio_b_base::decoder_base::kRunState) != audio_b_base::decoder_base::kRunning) {
      if (Field(base, decoder, audio_b_base::decoder_base::kEnable) == 0) SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kIdle);
      if (Field(base, decoder, audio_b_base::decoder_base::kRunState) == audio_b_base::decoder_base::kFinished && Field(base, decoder, audio_b_base::decoder_base::kPhase) == audio_b_base::decoder_base::kError) {
        Drain(ctx, base, decoder, regions);  // what still arrives of a bad stream
      } else if (Field(base, decoder, audio_b_base::decoder_base::kRunState) == audio_b_base::decoder_base::kFinished) {
        const Region r = LockRead(ctx, base, input, regions);
        // Up to kTrailingBytes counts as padding and leaves the decoder finished. With more it is
        // set running, but decoding begins in the next step, since this one returns below.
        if (r.size(base) > adpcm_decoder::kTrailingBytes) SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
        Consume(ctx, base, input, r, 0);
      }
      return produced;
    }
    if (Field(base, decoder, audio_b_base::decoder_base::kPhase) == audio_b_base::decoder_base::kError) {
      Drain(ctx, base, decoder, regions);  // reported once already
      return produced;
    }
    if (Field(base, decoder, adpcm_decoder::kHeaderRead) == 0) {
      const Region r = LockRead(ctx, base, input, regions);
      const uint32_t size = r.size(base);
      // An empty region never reaches the parser and leaves p null, which is why the tests on p
      // below check the size first.
      const uint32_t n = size == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBParseStreamHeader, {r.start(base), size, InfoAt(decoder)});
      const uint8_t* p = size == 0 ? nullptr : rex::HostPtr(base, r.start(base));
      if (n != 0) {
        const uint32_t channels = rex::Load8(base, InfoAt(decoder) + audio_b_base::adpcm::info::kChannels);
        // Each channel needs its own output stream. Two channels with one output are refused; one
        // channel with two outputs is accepted and writes only the first.
        if (channels == 0 || channels > OutputCount(base, decoder)) {
          // The region goes back before BadStream, whose Drain locks the same input again into the
          // same frame slot.
          Consume(ctx, base, input, r, 0);
          BadStream(ctx, base, decoder, addr::kMsgAdpcmBadStream, regions);
          return produced;
        }
        SetUpStream(ctx, base, decoder, channels);
        // Only the header's n bytes go; the flag is now 1, so the same pass carries on into
        // decoding.
        Consume(ctx, base, input, r, n);
      } else {
        // Not the stream header's signature, a whole header the parser refuses, or more bytes than
        // a stream's padding once the input has ended: the stream cannot be read.
        const bool invalid = (size >= 2 && (p[0] != 0x80 || p[1] != 0x00)) ||
                             (size >= 4 && (uint32_t(p[2]) << 8 | p[3]) + 4u <= size) || (ended && size > adpcm_decoder::kTrailingBytes);
        // Bytes 2 and 3 hold a big-endian length that excludes the first four bytes: 0x01 0x20
        // means 288 + 4 = 292 bytes. While the input is open, 200 bytes are kept to wait for the
        // rest, and 292 or more that did not parse are invalid. A short rest after the input's end
        // is consumed, so the check at the bottom finds the stream empty and finishes.
        Consume(ctx, base, input, r, ended && !invalid ? size : 0);
        if (invalid) {
          BadStream(ctx, base, decoder, addr::kMsgAdpcmBadStream, regions);
          return produced;
        }
      }
    }
    if (Field(base, decoder, adpcm_decoder::kHeaderRead) == 1) {
      Region in{0};
      // When there is no end block, the input stays locked in the first slot until one of the
      // Consume calls below returns it.
      if (TakeEndBlock(ctx, base, decoder, regions, &in)) continue;
      const uint32_t channels = Field(base, decoder, audio_b_base::decoder_base::kChannels);
      const uint32_t starts = regions + audio_b_base::region::kSize * 10;  // the output starts the block decoder writes to
      uint32_t capacity = 0;
      for (uint32_t i = 0; i < channels; ++i) {
        const Region out = LockWrite(ctx, base, Output(base, decoder, i), regions + audio_b_base::region::kSize * (1 + i));
        // One output without room stops the whole step, as the channels must advance together. If
        // output 1 is full, outputs 0 and 1 are both committed with 0 bytes and the input is
        // returned untouched, so a later step can retry.
        if (out.start(base) == 0 || out.size(base) == 0) {
          for (uint32_t j = 0; j <= i; ++j) Commit(ctx, base, Output(base, decoder, j), {regions + audio_b_base::region::kSize * (1 + j)}, 0);
          Consume(ctx, base, input, in, 0);
          return produced;
        }
        rex::Store32(base, starts + 4 * i, out.start(base));
        capacity = out.size(base) / 4;
      }
      // This cannot wrap below zero, because the produced count grows by at most the remaining
      // frames each time.
      const uint32_t remaining = Field(base, decoder, audio_b_base::decoder_base::kTotalSamples) - Field(base, decoder, audio_b_base::decoder_base::kProduced);
      const uint32_t consumed_at = regions + audio_b_base::region::kSize * 9;
      rex::Store32(base, consumed_at, 0);
      const uint32_t got = rex::CallGuestU32(ctx, base, ba::kSndBAdpcmCoreDecode,
                                             {Field(base, decoder, adpcm_decoder::kWorkPointer), remaining, in.start(base),
                                              in.size(base), consumed_at, channels, starts, capacity});
      const uint32_t k = std::min(got, remaining);
      produced += k;
      SetField(base, decoder, audio_b_base::decoder_base::kProduced, Field(base, decoder, audio_b_base::decoder_base::kProduced) + k);
      // The count is held to the locked size, and the input is returned here because the end block
      // check below locks it again.
      Consume(ctx, base, input, in, std::min(rex::Load32(base, consumed_at), in.size(base)));
      // Every channel advances by the same k frames of four bytes: 32 frames make 128 bytes
      // readable in each output.
      for (uint32_t i = 0; i < channels; ++i) Commit(ctx, base, Output(base, decoder, i), {regions + audio_b_base::region::kSize * (1 + i)}, 4 * k);
      // An end block right behind the last samples is taken in this step, so the next stream's
      // header can be parsed at once.
      if (TakeEndBlock(ctx, base, decoder, regions, nullptr)) continue;
      if (int32_t(Field(base, decoder, audio_b_base::decoder_base::kTotalSamples) - Field(base, decoder, audio_b_base::decoder_base::kProduced)) <= 0) {
        const Region r = LockRead(ctx, base, input, regions);
        if (r.size(base) <= adpcm_decoder::kTrailingBytes) SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
        // Bytes after the last samples that are no end block can never be read once the input ended.
        Consume(ctx, base, input, r, ended ? r.size(base) : 0);
      }
    }
    // This also ends a stream cut short: with 600 of 1000 samples produced, the input ended and
    // nothing readable, the decoder finishes anyway.
    if (ended && Readable(ctx, base, input) == 0) SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
    return produced;
  }
}

// The frame the ADPCM step works in: nine regions (input, eight outputs), a length word and the
// eight output starts.
constexpr uint32_t kAdpcmFrameBytes = audio_b_base::region::kSize * 10 + 4 * audio_b_base::decoder_base::kMaxOutputs;

// SndBAdpcmDecoderStep (r3 decoder, r4 wanted) -> frames produced in this step.
void SndBAdpcmDecoderStep(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, kAdpcmFrameBytes);
  const uint32_t regions = frame.Local();
  ctx.r3 = AdpcmStep(ctx, base, rex::Low32(ctx.r3), regions);
}

// SndBAdpcmDecoderProcess (r3 decoder, r4 count).
void SndBAdpcmDecoderProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4);
  if (Field(base, decoder, audio_b_base::decoder_base::kInput) == 0) return;
  uint32_t got = 0;
  // At most four steps run per call, even if fewer than count frames came out; the loop condition
  // also keeps count - got above zero.
  for (int i = 0; i < 4 && got < count; ++i) {
    got += rex::CallGuestU32(ctx, base, addr::kSndBAdpcmDecoderStep, {decoder, count - got});
  }
}

// SndBAdpcmDecoderConstruct (r3 decoder) -> decoder. The stream-length callback and its context
// keep what the factory's allocation left there.
void SndBAdpcmDecoderConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::Low32(ctx.r3);
  // The two fills clear everything on either side of the callback fields, and the class word is
  // written after them so that it survives.
  rex::FillGuest(base, decoder, 0, audio_b_base::decoder_base::kLengthCallback);
  rex::FillGuest(base, decoder + audio_b_base::decoder_base::kPhase, 0, adpcm_decoder::kSize - audio_b_base::decoder_base::kPhase);
  SetField(base, decoder, audio_b_base::decoder_base::kClass, addr::kSndBAdpcmDecoderClass);
  ctx.r3 = decoder;
}

// SndBAdpcmDecoderCreate (r3 allocator) -> decoder or 0.
void SndBAdpcmDecoderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t memory = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {adpcm_decoder::kSize, rex::Low32(ctx.r3), addr::kAdpcmDecoderTag, 4});
  // The constructor runs only on memory that was really allocated; a zero result takes the notice
  // path below.
  const uint32_t decoder = memory == 0 ? 0 : rex::CallGuestU32(ctx, base, addr::kSndBAdpcmDecoderConstruct, {memory});
  if (decoder == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgAdpcmDecoderNoMemory});
    ctx.r3 = 0;
    return;
  }
  // The block decoder's work area lies inside the decoder's own record, so one release frees both.
  // The pointer is set after construction, which clears the record.
  SetField(base, decoder, adpcm_decoder::kWorkPointer, decoder + adpcm_decoder::kWork);
  ctx.r3 = decoder;
}

// SndBAdpcmDecoderDestroy (r3 decoder).
void SndBAdpcmDecoderDestroy(PPCContext& ctx, uint8_t* base) {
  // A null decoder is ignored. The flag 1 is the bit that SndBAdpcmDecoderDelete tests before
  // releasing the memory.
  if (const uint32_t decoder = rex::Low32(ctx.r3); decoder != 0) rex::CallVirtual(ctx, base, decoder, audio_b_base::decoder_base::kSlotDelete, {1});
}

// SndBAdpcmDecoderDelete (r3 decoder, r4 flags) -> decoder.
void SndBAdpcmDecoderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = rex::Low32(ctx.r3);
  SetField(base, decoder, audio_b_base::decoder_base::kClass, ba::kSndBDecoderClass);
  // The size must match the one SndBAdpcmDecoderCreate allocated. With bit 0 clear the memory
  // stays with the caller.
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {decoder, adpcm_decoder::kSize});
  ctx.r3 = decoder;
}

}  // namespace

// Process and Create reach Step and Construct through these addresses, not by direct calls, so
// both depend on the entries here.
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderConstruct, SndBAdpcmDecoderConstruct)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderStep, SndBAdpcmDecoderStep)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderDestroy, SndBAdpcmDecoderDestroy)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderDelete, SndBAdpcmDecoderDelete)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderCreate, SndBAdpcmDecoderCreate)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecoderProcess, SndBAdpcmDecoderProcess)

}  // namespace game::sound_b_engine
