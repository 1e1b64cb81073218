// Sound-data descriptions: the pool of 32, creation with a block decoder, the default provider and
// consumer, and the accessor family of descriptions and readers.
#include "reader_internal.h"

namespace game::audio_a_core::reader {

namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;
using rex::Store16;
using rex::Store32;

// Manages a fixed table of sound descriptions in guest memory, each paired with a block decoder
// for as long as it is in use. SndAInfoPoolStart has to run before the first create, and
// SndAInfoFree returns both the record and its decoder. A description carries a provider, which
// answers where output may go, and a consumer, which books what was written, each with a user
// word; a stream reader puts its own provider in place. The remaining functions read fields,
// either directly from a description or through a reader that points to one.
void Free(PPCContext& ctx, uint8_t* base, uint32_t info) {
  if (info == 0) return;
  const uint32_t decoder = Load32(base, info + sound_info::kDecoder);
  // The decoder is detached from the record before it is released. The fill then also clears
  // kInUse, which is what makes the slot available to SndAInfoCreate again.
  Store32(base, info + sound_info::kDecoder, 0);
  rex::CallGuest(ctx, base, ap::kSndABlockRequestFree, {decoder});
  rex::FillGuest(base, info, 0, sound_info::kBytes);
}

// Drops every description at once without freeing them singly. The decoder pool is cleared along
// with them, because the fill erases the only decoder references the records hold.
void SndAInfoPoolStart(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ap::kSndABlockPoolClear, {});
  rex::FillGuest(base, addr::kSoundInfos, 0, size_t(sound_info::kCount) * sound_info::kBytes);
  Store32(base, addr::kOddInputAllowed, 0);
}

// SndAInfoCreate (r3 = reader channels, r4 = output base, r5 = ring samples, r6 = span samples)
void SndAInfoCreate(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied first because nested guest calls use the same registers for their own
  // arguments and results.
  const uint32_t args[4] = {uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6)};
  uint32_t info = 0;
  // Takes the lowest unused slot; the second condition ends the search at the first hit.
  for (uint32_t i = 0; i < sound_info::kCount && info == 0; ++i) {
    const uint32_t at = addr::kSoundInfos + i * sound_info::kBytes;
    if (Load16(base, at + sound_info::kInUse) == 0) info = at;
  }
  // The answer when all slots are in use. Nothing has been changed at this point.
  ctx.r3 = 0;
  if (info == 0) return;
  // The fill removes leftovers of an earlier user, so fields not set below start at zero.
  rex::FillGuest(base, info, 0, sound_info::kBytes);
  Store16(base, info + sound_info::kInUse, 1);
  const uint32_t decoder = uint32_t(rex::CallGuest(ctx, base, ap::kSndABlockRequestAlloc, {}));
  Store32(base, info + sound_info::kDecoder, decoder);
  if (decoder == 0) {
    // Undoes the claim on the slot, so a failed create leaves it unused. r3 is set again because
    // the nested calls may have left another value in it.
    Free(ctx, base, info);
    ctx.r3 = 0;
    return;
  }
  Store32(base, info + sound_info::kReaderChannels, args[0]);
  Store32(base, info + sound_info::kOutputBase, args[1]);
  Store32(base, info + sound_info::kRingSamples, args[2]);
  Store32(base, info + sound_info::kRingSpanSamples, args[3]);
  // Both defaults get the description itself as user word, as they expect it in r3.
  // SndAReaderCreate later swaps the provider and its user word for its own.
  Store32(base, info + sound_info::kProvider, addr::kSndAInfoDefaultProvider);
  Store32(base, info + sound_info::kProviderUser, info);
  Store32(base, info + sound_info::kConsumer, addr::kSndAInfoDefaultConsumer);
  Store32(base, info + sound_info::kConsumerUser, info);
  // A tag length of 0 also keeps the reader accessors for level and position on their fallback
  // answers, since HeaderValuesValid asks for more than 0.
  Store32(base, info + sound_info::kTagLength, 0);
  Store16(base, info + sound_info::kOwnLevel, 0);
  // One 16-bit entry for each of two channels, preset to the value that means no position, because
  // 0 would read as a real one.
  Store16(base, info + sound_info::kChannelPosition, uint16_t(sound_info::kNoPosition));
  Store16(base, info + sound_info::kChannelPosition + 2, uint16_t(sound_info::kNoPosition));
  ctx.r3 = info;
}

void SndAInfoFree(PPCContext& ctx, uint8_t* base) { Free(ctx, base, uint32_t(ctx.r3)); }

void SndAInfoOddInputAllowed(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, addr::kOddInputAllowed); }

// SndAInfoDefaultProvider (r3 = info, r4 = out offset, r5 = out contiguous, r6 = out remaining)
void SndAInfoDefaultProvider(PPCContext& ctx, uint8_t* base) {
  // All quantities are in samples. With a ring of 1000, offset 300, total 5000 and 4200 written,
  // it answers offset 300, contiguous 700 and remaining 800. The result is the start of the
  // output, not the write position, so the offset still has to be added.
  const uint32_t info = uint32_t(ctx.r3);
  const uint32_t offset = Load32(base, info + sound_info::kWriteOffset);
  Store32(base, uint32_t(ctx.r4), offset);
  Store32(base, uint32_t(ctx.r5), Load32(base, info + sound_info::kRingSamples) - offset);
  Store32(base, uint32_t(ctx.r6), Load32(base, info + sound_info::kTotalSamples) - Load32(base, info + sound_info::kWrittenSamples));
  ctx.r3 = Load32(base, info + sound_info::kOutputBase);
}

// SndAInfoDefaultConsumer (r3 = info, r4 = input bytes, r5 = samples) -> written samples
void SndAInfoDefaultConsumer(PPCContext& ctx, uint8_t* base) {
  // Adds the samples to both the offset and the running total and answers the new total, not this
  // call's count. The input bytes in r4 are not used. The offset does not wrap: offset 700 plus
  // 300 samples in a ring of 1000 makes the default provider answer 0 contiguous samples.
  const uint32_t info = uint32_t(ctx.r3), samples = uint32_t(ctx.r5);
  Store32(base, info + sound_info::kWriteOffset, Load32(base, info + sound_info::kWriteOffset) + samples);
  const uint32_t written = Load32(base, info + sound_info::kWrittenSamples) + samples;
  Store32(base, info + sound_info::kWrittenSamples, written);
  ctx.r3 = written;
}

// SndAInfoSetProvider (r3 = info, r4 = function, r5 = user word)
void SndAInfoSetProvider(PPCContext& ctx, uint8_t* base) {
  // Function and user word belong together, since the user word is what the function gets in r3; a
  // reader passes its own address here.
  Store32(base, uint32_t(ctx.r3) + sound_info::kProvider, uint32_t(ctx.r4));
  Store32(base, uint32_t(ctx.r3) + sound_info::kProviderUser, uint32_t(ctx.r5));
}

// ---- accessors of a description ----

int32_t Channels(PPCContext& ctx, uint8_t* base, uint32_t info) {
  // The one description accessor that accepts 0: it reports the error and answers -1. The others
  // need a real description.
  if (info == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {addr::kTextNoDescription});
    return -1;
  }
  // The byte is read as signed, so 0x80 and above would answer negative.
  return int8_t(Load8(base, info + sound_info::kChannels));
}

// Width of the samples as stored in the source, derived from format and encoding, whereas
// SndAInfoBits answers the stored kBits field. Every pair not listed answers 16, which includes
// WAVE data with kLinear8.
int32_t SourceBits(const uint8_t* base, uint32_t info) {
  const int16_t format = S16(base, info + sound_info::kFormatCode), encoding = S16(base, info + sound_info::kSampleEncoding);
  if (format == sound_info::kFormatPaged && encoding == sound_info::kFourBit) return 4;
  if (format == sound_info::kFormatPaged && encoding == sound_info::kLinear8) return 8;
  if (format == sound_info::kFormatWave && encoding == sound_info::kFourBit) return 4;
  return 16;
}

// Widens with the sign into the 64-bit register, so -1 fills all 64 bits. Words assigned to r3
// straight from Load32 are zero-extended instead.
void Result(PPCContext& ctx, int32_t v) { ctx.r3 = uint64_t(int64_t(v)); }

void SndAInfoFormatCode(PPCContext& ctx, uint8_t* base) { Result(ctx, S16(base, uint32_t(ctx.r3) + sound_info::kFormatCode)); }
void SndAInfoChannels(PPCContext& ctx, uint8_t* base) { Result(ctx, Channels(ctx, base, uint32_t(ctx.r3))); }
void SndAInfoBits(PPCContext& ctx, uint8_t* base) { Result(ctx, int8_t(Load8(base, uint32_t(ctx.r3) + sound_info::kBits))); }
void SndAInfoTotalSamples(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + sound_info::kTotalSamples); }
void SndAInfoOutputBase(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + sound_info::kOutputBase); }
void SndAInfoTagLength(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + sound_info::kTagLength); }
// The level and the positions are signed 16-bit fields: answered sign-extended, so -128 stays -128.
void SndAInfoOwnLevel(PPCContext& ctx, uint8_t* base) { Result(ctx, S16(base, uint32_t(ctx.r3) + sound_info::kOwnLevel)); }
void SndAInfoChannelPosition(PPCContext& ctx, uint8_t* base) {
  // Only the low bit of r4 selects the entry, so an index of 2 reads entry 0 and no index leaves
  // the two-entry array.
  Result(ctx, S16(base, uint32_t(ctx.r3) + sound_info::kChannelPosition + 2 * (uint32_t(ctx.r4) & 1u)));
}
void SndAInfoBlockBytes(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + sound_info::kBlockInputBytes); }
void SndAInfoBlockSamples(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + sound_info::kBlockSamples); }
void SndAInfoSourceBits(PPCContext& ctx, uint8_t* base) { Result(ctx, SourceBits(base, uint32_t(ctx.r3))); }
// Hooks of the block format's extension types; nothing registers an extension.
void SndAInfoNoEffect(PPCContext&, uint8_t*) {}

// ---- accessors of a reader (its description; a reader without one answers 0) ----

template <uint32_t kField>
void ReaderWord(PPCContext& ctx, uint8_t* base) {
  // One body serves all 32-bit fields, with the field offset as template argument. InfoOf answers
  // 0 for a null reader too, so both cases end in 0.
  const uint32_t info = InfoOf(base, uint32_t(ctx.r3));
  ctx.r3 = info != 0 ? Load32(base, info + kField) : 0;
}

void SndAReaderFormatCode(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = InfoOf(base, uint32_t(ctx.r3));
  Result(ctx, info != 0 ? S16(base, info + sound_info::kFormatCode) : 0);
}
// Differs from the word accessors: without a description the call goes through Channels, which
// reports the error and answers -1 rather than 0.
void SndAReaderChannels(PPCContext& ctx, uint8_t* base) {
  Result(ctx, Channels(ctx, base, InfoOf(base, uint32_t(ctx.r3))));
}
void SndAReaderSourceBits(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = InfoOf(base, uint32_t(ctx.r3));
  Result(ctx, info != 0 ? SourceBits(base, info) : 0);
}
// The flag is a 16-bit field, so ReaderWord, which loads 32 bits, cannot serve it.
void SndAReaderLoopEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t info = InfoOf(base, uint32_t(ctx.r3));
  Result(ctx, info != 0 ? S16(base, info + sound_info::kLoopFlag) : 0);
}

// The info chunk's values count only once a header has been read into the description.
bool HeaderValuesValid(const uint8_t* base, uint32_t reader, uint32_t info) {
  // A stopped reader, or one still looking for its header, fails this test whatever the tag length
  // says. The description is tested for 0 before its tag length is loaded.
  const int8_t state = int8_t(Load8(base, reader + stream_reader::kState));
  return info != 0 && int32_t(Load32(base, info + sound_info::kTagLength)) > 0 && (state == stream_reader::kData || state == stream_reader::kFinished);
}
// The fallback 0 is also a possible level, so a caller cannot tell the two apart from this answer.
void SndAReaderOwnLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3), info = InfoOf(base, reader);
  Result(ctx, HeaderValuesValid(base, reader, info) ? S16(base, info + sound_info::kOwnLevel) : 0);
}
// Falls back to kNoPosition instead of 0, the same value a new description holds, so both cases
// look alike to the caller.
void SndAReaderChannelPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3), info = InfoOf(base, reader);
  Result(ctx, HeaderValuesValid(base, reader, info) ? S16(base, info + sound_info::kChannelPosition + 2 * (uint32_t(ctx.r4) & 1u))
                                                    : sound_info::kNoPosition);
}

}  // namespace

// Binds the guest addresses to these functions. Each ReaderWord line creates the accessor for one
// field, and the last three addresses share the function without effect.
REX_GUEST_FUNCTION(addr::kSndAInfoPoolStart, SndAInfoPoolStart)
REX_GUEST_FUNCTION(addr::kSndAInfoCreate, SndAInfoCreate)
REX_GUEST_FUNCTION(addr::kSndAInfoFree, SndAInfoFree)
REX_GUEST_FUNCTION(addr::kSndAInfoOddInputAllowed, SndAInfoOddInputAllowed)
REX_GUEST_FUNCTION(addr::kSndAInfoDefaultProvider, SndAInfoDefaultProvider)
REX_GUEST_FUNCTION(addr::kSndAInfoDefaultConsumer, SndAInfoDefaultConsumer)
REX_GUEST_FUNCTION(addr::kSndAInfoSetProvider, SndAInfoSetProvider)
REX_GUEST_FUNCTION(addr::kSndAInfoFormatCode, SndAInfoFormatCode)
REX_GUEST_FUNCTION(addr::kSndAInfoChannels, SndAInfoChannels)
REX_GUEST_FUNCTION(addr::kSndAInfoBits, SndAInfoBits)
REX_GUEST_FUNCTION(addr::kSndAInfoTotalSamples, SndAInfoTotalSamples)
REX_GUEST_FUNCTION(addr::kSndAInfoOutputBase, SndAInfoOutputBase)
REX_GUEST_FUNCTION(addr::kSndAInfoTagLength, SndAInfoTagLength)
REX_GUEST_FUNCTION(addr::kSndAInfoOwnLevel, SndAInfoOwnLevel)
REX_GUEST_FUNCTION(addr::kSndAInfoChannelPosition, SndAInfoChannelPosition)
REX_GUEST_FUNCTION(addr::kSndAInfoBlockBytes, SndAInfoBlockBytes)
REX_GUEST_FUNCTION(addr::kSndAInfoBlockSamples, SndAInfoBlockSamples)
REX_GUEST_FUNCTION(addr::kSndAInfoSourceBits, SndAInfoSourceBits)
REX_GUEST_FUNCTION(addr::kSndAReaderFormatCode, SndAReaderFormatCode)
REX_GUEST_FUNCTION(addr::kSndAReaderSampleRate, ReaderWord<sound_info::kSampleRate>)
REX_GUEST_FUNCTION(addr::kSndAReaderChannels, SndAReaderChannels)
REX_GUEST_FUNCTION(addr::kSndAReaderSourceBits, SndAReaderSourceBits)
REX_GUEST_FUNCTION(addr::kSndAReaderSamplesPerBlock, ReaderWord<sound_info::kSamplesPerBlock>)
REX_GUEST_FUNCTION(addr::kSndAReaderTotalSamples, ReaderWord<sound_info::kTotalSamples>)
REX_GUEST_FUNCTION(addr::kSndAReaderLoopEnabled, SndAReaderLoopEnabled)
REX_GUEST_FUNCTION(addr::kSndAReaderLoopStartSample, ReaderWord<sound_info::kLoopStartSample>)
REX_GUEST_FUNCTION(addr::kSndAReaderLoopStartByte, ReaderWord<sound_info::kLoopStartByte>)
REX_GUEST_FUNCTION(addr::kSndAReaderLoopEndSample, ReaderWord<sound_info::kLoopEndSample>)
REX_GUEST_FUNCTION(addr::kSndAReaderLoopEndByte, ReaderWord<sound_info::kLoopEndByte>)
REX_GUEST_FUNCTION(addr::kSndAReaderOwnLevel, SndAReaderOwnLevel)
REX_GUEST_FUNCTION(addr::kSndAReaderChannelPosition, SndAReaderChannelPosition)
REX_GUEST_FUNCTION(addr::kSndAInfoSetStepSize, SndAInfoNoEffect)
REX_GUEST_FUNCTION(addr::kSndAInfoExtAttach, SndAInfoNoEffect)
REX_GUEST_FUNCTION(addr::kSndAInfoExtHook3, SndAInfoNoEffect)

}  // namespace game::audio_a_core::reader
