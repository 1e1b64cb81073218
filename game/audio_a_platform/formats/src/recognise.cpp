// Format recognition from a stream's first bytes, the decode dispatch by format code, and the decode
// jobs' set-up, finish and decoder parameters on the description.
#include "formats_internal.h"

namespace game::audio_a_platform::formats {

namespace {

using rex::Load16;
using rex::Load32;
using rex::Store16;
using rex::Store32;

// The bytes the probes look at: a stream shorter than this cannot be told apart yet.
constexpr int32_t kProbeBytes = 12;

// Turns the first bytes of a stream into a filled sound description and then drives its decoding.
// Recognition picks a header reader, and the format code kept in the description later selects the
// decoder for each step and the size of an input unit, so a header has to be read before either is
// used. The decode state in the description ties the job calls together: idle becomes input-ready
// when input is marked, and a finished block returns to idle once it is acknowledged. Arguments
// come in guest registers, and results go back in r3.
uint32_t Decoder(const uint8_t* base, uint32_t info) { return Load32(base, info + audio_a_core::sound_info::kDecoder); }

// SndAInfoRecognise (r3 = info, r4 = data, r5 = bytes) -> header length, 0 more data, negative
void SndAInfoRecognise(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because r3 also carries the result and the guest calls
  // below run on the same context.
  const uint32_t info = uint32_t(ctx.r3), data = uint32_t(ctx.r4);
  const int32_t bytes = rex::LowS32(ctx.r5);
  // The tag, level and channel positions are cleared before any probe runs, so a stream that is
  // refused or still too short does not keep those of an earlier one.
  Store32(base, info + audio_a_core::sound_info::kTagLength, 0);
  Store16(base, info + audio_a_core::sound_info::kOwnLevel, 0);
  Store16(base, info + audio_a_core::sound_info::kChannelPosition, uint16_t(audio_a_core::sound_info::kNoPosition));
  Store16(base, info + audio_a_core::sound_info::kChannelPosition + 2, uint16_t(audio_a_core::sound_info::kNoPosition));
  rex::FillGuest(base, info + audio_a_core::sound_info::kTagData, 0, audio_a_core::sound_info::kTagDataBytes);
  const Bytes b = View(base, data, bytes);
  // Two bytes are the least that can hold the 16-bit marker. Zero asks the caller to come back
  // with more data.
  if (b.size() < 2) {
    ctx.r3 = 0;
    return;
  }
  // The marker is tested before the 12-byte minimum, so a block stream reaches its reader with as
  // few as 2 bytes, and that reader's own result says whether more are needed.
  if (BE16(b, 0) == kHeaderMarker) {
    ctx.r3 = uint64_t(int64_t(HeaderRead(ctx, base, info, data, bytes)));
    return;
  }
  if (b.size() < size_t(kProbeBytes)) {
    ctx.r3 = 0;
    return;
  }
  // Guest addresses of a header test and of the reader to run when that test accepts.
  struct Reader {
    uint32_t probe, read;
  };
  // The order counts: the first probe to accept decides, and the later ones are not asked.
  constexpr Reader kReaders[] = {
      {addr::kSndAIsPagedHeader, addr::kSndAPagedOpen},
      {addr::kSndAIsChunkedHeader, addr::kSndAWaveRead},
      {addr::kSndAIsAiffHeader, addr::kSndAAiffOpen},
      {addr::kSndAIsSunHeader, addr::kSndASunOpen},
  };
  for (const Reader& r : kReaders) {
    // A probe gets the address but no length, so the size check above must come first.
    if (uint32_t(rex::CallGuest(ctx, base, r.probe, {data})) == 0) continue;
    // The accepted format's reader has the last word; if it refuses, no other reader is tried. The
    // casts sign-extend the result, so -1 fills the whole 64-bit register.
    ctx.r3 = uint64_t(int64_t(rex::LowS32(rex::CallGuest(ctx, base, r.read, {info, data, uint32_t(bytes)}))));
    return;
  }
  ctx.r3 = uint64_t(int64_t(-1));
}

// SndAInfoDecodeStep (r3 = info)
void SndAInfoDecodeStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  // The code is stored as 16 bits and read back signed to compare with the constants. An unknown
  // code leaves the description untouched.
  switch (int16_t(Load16(base, info + audio_a_core::sound_info::kFormatCode))) {
    case audio_a_core::sound_info::kFormatBlock: BlockDecodeStep(ctx, base, info); break;
    case audio_a_core::sound_info::kFormatWave: rex::CallGuest(ctx, base, addr::kSndAChunkedDecode, {info}); break;
    case audio_a_core::sound_info::kFormatPaged: rex::CallGuest(ctx, base, addr::kSndAConvertBe16, {info}); break;
    case audio_a_core::sound_info::kFormatAiff: rex::CallGuest(ctx, base, addr::kSndAAiffDecode, {info}); break;
    case audio_a_core::sound_info::kFormatSun: rex::CallGuest(ctx, base, addr::kSndASunDecode, {info}); break;
    default: break;
  }
}

// SndAInfoSetInput (r3 = info, r4 = address, r5 = bytes)
void SndAInfoSetInput(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  const int32_t bytes = rex::LowS32(ctx.r5);
  // Bytes in one input unit: a block for the block format, otherwise one sample of every channel.
  // With 16 bits and 2 channels that is 16 / 8 x 2 = 4, so 4096 bytes make 1024 units.
  const int32_t unit = int16_t(Load16(base, info + audio_a_core::sound_info::kFormatCode)) != audio_a_core::sound_info::kFormatBlock
                           ? int32_t(rex::Load8(base, info + audio_a_core::sound_info::kBits) / 8) * rex::Load8(base, info + audio_a_core::sound_info::kChannels)
                           : rex::Load8(base, info + audio_a_core::sound_info::kBlockBytes);
  Store32(base, info + audio_a_core::sound_info::kJobInput, uint32_t(ctx.r4));
  Store32(base, info + audio_a_core::sound_info::kJobInputUnits, uint32_t(Div(bytes, unit)));
  // The results of the previous job are zeroed, so they cannot be taken for output of the new
  // input.
  Store32(base, info + audio_a_core::sound_info::kBlockSamples, 0);
  Store32(base, info + audio_a_core::sound_info::kBlockInputBytes, 0);
}

// SndAInfoMarkInputReady (r3 = info)
void SndAInfoMarkInputReady(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  // Only an idle description moves on. A job already under way or finished but not yet
  // acknowledged keeps its state, and a second call changes nothing.
  if (Load32(base, info + audio_a_core::sound_info::kDecodeState) == uint32_t(audio_a_core::sound_info::kIdle)) {
    Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kInputReady));
  }
}

// SndAInfoResetDecoder (r3 = info)
void SndAInfoResetDecoder(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  // Unlike finishing a block, a reset does not look at the decode state first, and it leaves the
  // write offset alone.
  rex::CallGuest(ctx, base, addr::kSndABlockReset, {Decoder(base, info)});
  Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kIdle));
}

// SndAInfoFinishBlock (r3 = info)
void SndAInfoFinishBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3);
  // Without a finished block there is nothing to acknowledge, so calling this early or twice has
  // no effect.
  if (Load32(base, info + audio_a_core::sound_info::kDecodeState) != uint32_t(audio_a_core::sound_info::kBlockFinished)) return;
  // The decoder is acknowledged before the state goes to idle, because idle is what lets new input
  // be marked ready.
  rex::CallGuest(ctx, base, addr::kSndABlockAcknowledge, {Decoder(base, info)});
  Store32(base, info + audio_a_core::sound_info::kWriteOffset, 0);
  Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kIdle));
}

// SndAInfoGetDecoderParams (r3 = info): the decoder's pairs and triple into the description.
void SndAInfoGetDecoderParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3), decoder = Decoder(base, info);
  // The decoder gets addresses inside the description and writes its pairs there directly.
  rex::CallGuest(ctx, base, addr::kSndABlockSaveHistory, {decoder, info + audio_a_core::sound_info::kPairA, info + audio_a_core::sound_info::kPairB});
  rex::CallGuest(ctx, base, addr::kSndABlockGetScramble,
                 {decoder, info + audio_a_core::sound_info::kDecoderParamsC, info + audio_a_core::sound_info::kDecoderParamsC + 2, info + audio_a_core::sound_info::kDecoderParamsC + 4});
}

// SndAInfoSetDecoderParams (r3 = info): the description's pairs and triple back to the decoder.
void SndAInfoSetDecoderParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = uint32_t(ctx.r3), decoder = Decoder(base, info);
  rex::CallGuest(ctx, base, addr::kSndABlockLoadHistory, {decoder, info + audio_a_core::sound_info::kPairA, info + audio_a_core::sound_info::kPairB});
  // The triple goes back by value, three 16-bit words at offsets 0, 2 and 4, while the pairs above
  // are passed by address.
  rex::CallGuest(ctx, base, addr::kSndABlockSetScramble,
                 {decoder, Load16(base, info + audio_a_core::sound_info::kDecoderParamsC), Load16(base, info + audio_a_core::sound_info::kDecoderParamsC + 2),
                  Load16(base, info + audio_a_core::sound_info::kDecoderParamsC + 4)});
}

}  // namespace

// Guest code reaches the handlers through these addresses, which is why they can stay in the
// unnamed namespace.
REX_GUEST_FUNCTION(addr::kSndAInfoRecognise, SndAInfoRecognise)
REX_GUEST_FUNCTION(addr::kSndAInfoDecodeStep, SndAInfoDecodeStep)
REX_GUEST_FUNCTION(addr::kSndAInfoSetInput, SndAInfoSetInput)
REX_GUEST_FUNCTION(addr::kSndAInfoMarkInputReady, SndAInfoMarkInputReady)
REX_GUEST_FUNCTION(addr::kSndAInfoResetDecoder, SndAInfoResetDecoder)
REX_GUEST_FUNCTION(addr::kSndAInfoFinishBlock, SndAInfoFinishBlock)
REX_GUEST_FUNCTION(addr::kSndAInfoGetDecoderParams, SndAInfoGetDecoderParams)
REX_GUEST_FUNCTION(addr::kSndAInfoSetDecoderParams, SndAInfoSetDecoderParams)

}  // namespace game::audio_a_platform::formats
