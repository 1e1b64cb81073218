// Stream readers: the pool of 32, creation over the channel rings, the service of all readers, the
// output provider the decoder asks for space, and the reader's setters.
#include <algorithm>

#include "reader_internal.h"
#include "reader_phases.h"

namespace game::audio_a_core::reader {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// SndAReaderCreate (r3 = input, r4 = channel count, r5 = channel rings)
void SndAReaderCreate(PPCContext& ctx, uint8_t* base) {
  // Copied before the nested guest calls below, which reuse the argument registers.
  const uint32_t input = uint32_t(ctx.r3), rings = uint32_t(ctx.r5);
  // Only the low byte counts: a value of 0x102 creates a reader with 2 channels.
  const uint32_t channel_count = uint32_t(ctx.r4) & 0xFF;
  uint32_t reader = 0;
  // The slot found here is not marked as used until the end, so a failure in between needs no
  // undo.
  for (uint32_t i = 0; i < stream_reader::kCount && reader == 0; ++i) {
    const uint32_t at = addr::kStreamReaders + i * stream_reader::kBytes;
    if (Load8(base, at + stream_reader::kInUse) == 0) reader = at;
  }
  ctx.r3 = 0;
  if (reader == 0) return;
  // Only ring 0 is measured, and its buffer becomes the description's output base. The other rings
  // are expected to share its size and to advance with it, as SndAReaderProvider answers one
  // offset for all channels.
  const uint32_t ring0 = Load32(base, rings);
  const uint32_t buffer = uint32_t(rex::CallGuest(ctx, base, addr::kSndARingGetBuffer, {ring0}));
  const int32_t size = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndARingGetSize, {ring0}));
  const int32_t overhang = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndARingGetOverhang, {ring0}));
  // Ring sizes are in bytes, the description counts 16-bit samples: size 8192 with overhang 256
  // gives 4096 ring samples and a span of 4096 + 128 = 4224.
  const uint32_t info = uint32_t(rex::CallGuest(
      ctx, base, addr::kSndAInfoCreate, {channel_count, buffer, uint32_t(size / 2), uint32_t(size / 2 + overhang / 2)}));
  Store32(base, reader + stream_reader::kInfo, info);
  if (info == 0) {
    ctx.r3 = 0;
    return;
  }
  // Replaces the default provider set by SndAInfoCreate. The reader is the user word, so it
  // arrives in r3 of SndAReaderProvider.
  rex::CallGuest(ctx, base, addr::kSndAInfoSetProvider, {info, addr::kSndAReaderProvider, reader});
  Store32(base, reader + stream_reader::kInput, input);
  Store8(base, reader + stream_reader::kChannelCount, uint8_t(channel_count));
  // The record holds two ring pointers.
  for (uint32_t i = 0; i < std::min(channel_count, stream_reader::kMaxChannels); ++i) {
    Store32(base, reader + stream_reader::kChannelRings + 4 * i, Load32(base, rings + 4 * i));
  }
  // Service ignores a stopped reader, so a new one stays idle until its state becomes kHeader.
  Store8(base, reader + stream_reader::kState, uint8_t(stream_reader::kStopped));
  for (uint32_t field : {stream_reader::kHeaderBytes, stream_reader::kDeliveredSamples, stream_reader::kConsumedBytes, stream_reader::kPosition, stream_reader::kMarkSamples,
                         stream_reader::kMarkBytes, stream_reader::kLimitCallback, stream_reader::kLimitUser}) {
    Store32(base, reader + field, 0);
  }
  // The largest value leaves the step uncapped, because the provider takes the smaller of this and
  // the free space.
  SetS32(base, reader + stream_reader::kMaxStepSamples, 0x7FFFFFFF);
  // Negative means no limit, both for the callback check in Feed and for the remaining count in
  // the provider. 0 would be a limit already reached.
  SetS32(base, reader + stream_reader::kLimit, -1);
  Store8(base, reader + stream_reader::kEndAtInputEnd, 0);
  // Set last, so SndAReaderServiceAll only meets records that are filled in.
  Store8(base, reader + stream_reader::kInUse, 1);
  ctx.r3 = reader;
}

// SndAReaderStop (r3 = reader)
void SndAReaderStop(PPCContext& ctx, uint8_t* base) {
  // Resets the decoder and stops servicing, but the slot stays in use and the counters keep their
  // values.
  const uint32_t reader = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, ap::kSndAInfoResetDecoder, {InfoOf(base, reader)});
  Store8(base, reader + stream_reader::kState, uint8_t(stream_reader::kStopped));
}

void Service(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  // The state is read once per call, so a header accepted now gets its first data phase in the
  // next service. States other than these two do nothing.
  switch (int8_t(Load8(base, reader + stream_reader::kState))) {
    case stream_reader::kHeader: HeaderPhase(ctx, base, reader); break;
    case stream_reader::kData: DataPhase(ctx, base, reader); break;
    default: break;
  }
}

void SndAReaderServiceAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < stream_reader::kCount; ++i) {
    const uint32_t reader = addr::kStreamReaders + i * stream_reader::kBytes;
    if (Load8(base, reader + stream_reader::kInUse) == 1) Service(ctx, base, reader);
  }
}

// Serves the given reader without the in-use test that SndAReaderServiceAll makes.
void SndAReaderService(PPCContext& ctx, uint8_t* base) { Service(ctx, base, uint32_t(ctx.r3)); }

// SndAReaderProvider (r3 = reader, r4 = out offset, r5 = out contiguous, r6 = out remaining) -> the
// description's output base. The write regions stay taken until the deliver step.
void SndAReaderProvider(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3);
  // Saved first, because the takes and the ring call below overwrite the registers that hold the
  // output addresses.
  const uint32_t outs[3] = {uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6)};
  const uint32_t info = InfoOf(base, reader);
  // The count comes from the description, not from the count given at creation, and is capped to
  // the ring pointers in the record. Deliver loops over the same set to settle these regions.
  const uint32_t channels = std::min<uint32_t>(Load8(base, info + sound_info::kChannels), stream_reader::kMaxChannels);
  for (uint32_t i = 0; i < channels; ++i) {
    const uint32_t ring = Load32(base, reader + stream_reader::kChannelRings + 4 * i);
    if (ring == 0) continue;
    // Side 0 is the free side. The region goes into the reader record, where Deliver finds it and
    // commits the samples actually decoded.
    rex::CallVirtual(ctx, base, ring, driver::kTake,
                     {0, uint32_t(stream_reader::kChannelTakeBytes), reader + stream_reader::kChannelRegions + region::kBytes * i});
  }
  const uint32_t ring0 = Load32(base, reader + stream_reader::kChannelRings);
  const uint32_t buffer0 = uint32_t(rex::CallGuest(ctx, base, addr::kSndARingGetBuffer, {ring0}));
  const uint32_t region0 = reader + stream_reader::kChannelRegions;
  const uint32_t pointer = Load32(base, region0 + region::kPointer);
  const int32_t length = rex::LoadS32(base, region0 + region::kLength);
  // Byte distance from the start of ring 0, halved into samples: a pointer 0x400 bytes in gives
  // offset 512.
  SetS32(base, outs[0], int32_t(pointer - buffer0) / 2);
  SetS32(base, outs[1], std::min(length / 2, rex::LoadS32(base, reader + stream_reader::kMaxStepSamples)));
  const int32_t limit = rex::LoadS32(base, reader + stream_reader::kLimit);
  // With limit 1000 and mark 900, 100 samples remain. The mark moves on with each delivery.
  SetS32(base, outs[2], limit >= 0 ? limit - rex::LoadS32(base, reader + stream_reader::kMarkSamples) : stream_reader::kNoLimitRemaining);
  ctx.r3 = Load32(base, info + sound_info::kOutputBase);
}

template <uint32_t kField>
void SetWord(PPCContext& ctx, uint8_t* base) {
  // Stores r4 as it is, without a range check, so the reader's rules apply to the raw value:
  // 0xFFFFFFFF as limit reads as -1 and switches it off.
  Store32(base, uint32_t(ctx.r3) + kField, uint32_t(ctx.r4));
}

void SndAReaderSetLimitCallback(PPCContext& ctx, uint8_t* base) {
  // A callback of 0 only stops Feed from calling; the limit itself still bounds the remaining
  // count.
  Store32(base, uint32_t(ctx.r3) + stream_reader::kLimitCallback, uint32_t(ctx.r4));
  Store32(base, uint32_t(ctx.r3) + stream_reader::kLimitUser, uint32_t(ctx.r5));
}

// Answers an address inside the reader record and copies nothing. HeaderPhase fills that area only
// for kFormatPaged.
void SndAReaderHeaderBytes(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) + stream_reader::kHeaderCopy; }

// Like its counterpart below, swaps the reader in r3 for its description and leaves the work to
// the called routine.
void SndAReaderGetDecoderParams(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ap::kSndAInfoGetDecoderParams, {InfoOf(base, uint32_t(ctx.r3))});
}
void SndAReaderSetDecoderParams(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ap::kSndAInfoSetDecoderParams, {InfoOf(base, uint32_t(ctx.r3))});
}

}  // namespace

// Each SetWord line creates the setter for one field. The one for kLoop decides whether EndBlock
// skips zero padding after an end block.
REX_GUEST_FUNCTION(addr::kSndAReaderCreate, SndAReaderCreate)
REX_GUEST_FUNCTION(addr::kSndAReaderStop, SndAReaderStop)
REX_GUEST_FUNCTION(addr::kSndAReaderServiceAll, SndAReaderServiceAll)
REX_GUEST_FUNCTION(addr::kSndAReaderService, SndAReaderService)
REX_GUEST_FUNCTION(addr::kSndAReaderProvider, SndAReaderProvider)
REX_GUEST_FUNCTION(addr::kSndAReaderSetPosition, SetWord<stream_reader::kPosition>)
REX_GUEST_FUNCTION(addr::kSndAReaderSetLimit, SetWord<stream_reader::kLimit>)
REX_GUEST_FUNCTION(addr::kSndAReaderSetMarkSamples, SetWord<stream_reader::kMarkSamples>)
REX_GUEST_FUNCTION(addr::kSndAReaderSetMarkBytes, SetWord<stream_reader::kMarkBytes>)
REX_GUEST_FUNCTION(addr::kSndAReaderSetLimitCallback, SndAReaderSetLimitCallback)
REX_GUEST_FUNCTION(addr::kSndASetReaderLoop, SetWord<stream_reader::kLoop>)
REX_GUEST_FUNCTION(addr::kSndAReaderHeaderBytes, SndAReaderHeaderBytes)
REX_GUEST_FUNCTION(addr::kSndAReaderGetDecoderParams, SndAReaderGetDecoderParams)
REX_GUEST_FUNCTION(addr::kSndAReaderSetDecoderParams, SndAReaderSetDecoderParams)

}  // namespace game::audio_a_core::reader
