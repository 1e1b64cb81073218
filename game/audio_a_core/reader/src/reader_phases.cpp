// The stream reader's phases: the header phase recognises the file and consumes exactly its header;
// the data phase feeds the description, runs its decode step and delivers the decoded samples into
// the channel rings. Every region taken and not consumed goes back before a phase returns.
#include <algorithm>

#include "reader_internal.h"
#include "reader_phases.h"

namespace game::audio_a_core::reader {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Drives one stream reader from raw input bytes to 16-bit samples in its channel rings. Input and
// rings are handles with two sides, and bytes move by taking a region from one side and committing
// it to the other. HeaderPhase runs until a header is accepted, then sets kData, after which
// DataPhase feeds input to the description, runs a decode step and delivers a finished block. Feed
// leaves its input region in the reader record and Deliver settles it there, together with the
// write regions that SndAReaderProvider took for the same block.
constexpr int32_t kFree = 0, kData = 1;
// As the maximum of a take this sets no practical bound, so the handle alone decides how much it
// hands out.
constexpr int32_t kWholeSide = 0x7FFFFFFF;

uint32_t Input(const uint8_t* base, uint32_t reader) { return Load32(base, reader + stream_reader::kInput); }
void SetState(uint8_t* base, uint32_t reader, int8_t state) { Store8(base, reader + stream_reader::kState, uint8_t(state)); }

int32_t Length(const uint8_t* base, uint32_t region) { return rex::LoadS32(base, region + region::kLength); }
uint32_t Pointer(const uint8_t* base, uint32_t region) { return Load32(base, region + region::kPointer); }

// The result is read from the region record through Length and Pointer. Whatever is taken here has
// to be settled by Commit or GiveBack, and Consume does both.
void Take(PPCContext& ctx, uint8_t* base, uint32_t handle, int32_t side, int32_t max, uint32_t region) {
  rex::CallVirtual(ctx, base, handle, driver::kTake, {uint32_t(side), uint32_t(max), region});
}
void GiveBack(PPCContext& ctx, uint8_t* base, uint32_t handle, int32_t side, uint32_t region) {
  rex::CallVirtual(ctx, base, handle, driver::kGiveBack, {uint32_t(side), region});
}
void Commit(PPCContext& ctx, uint8_t* base, uint32_t handle, int32_t to_side, uint32_t region) {
  rex::CallVirtual(ctx, base, handle, driver::kCommit, {uint32_t(to_side), region});
}

// Splits the region at `bytes`: the first part is committed to `commit_side`, the rest goes back to
// the other side it came from.
void Consume(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t region, int32_t bytes, int32_t commit_side) {
  // Both halves live in a guest stack frame because the split routine writes them to guest memory.
  // The side to give back to follows from the commit side: input is taken from kData and commits
  // to kFree (1 - 0 = 1), a ring is taken from kFree and commits to kData (1 - 1 = 0).
  rex::GuestStackFrame frame(ctx, base, 2 * region::kBytes);
  const uint32_t first = frame.Local(), rest = frame.Local(region::kBytes);
  rex::CallGuest(ctx, base, addr::kSndARingRegion, {region, uint32_t(bytes), first, rest});
  Commit(ctx, base, handle, commit_side, first);
  GiveBack(ctx, base, handle, 1 - commit_side, rest);
}

// After an end block of a looping stream: consumes the zero bytes that pad the input, up to the
// first non-zero byte.
void SkipZeroPadding(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  const uint32_t input = Input(base, reader), region = reader + stream_reader::kInputRegion;
  // One take may show only part of the padding, so the loop goes on while a region is all zeros. A
  // region of 16 bytes with 5 leading zeros consumes 5, gives back 11 and ends the loop; 16 zeros
  // consume all and take again.
  for (;;) {
    Take(ctx, base, input, kData, kWholeSide, region);
    const int32_t length = Length(base, region);
    if (length <= 0) {
      GiveBack(ctx, base, input, kData, region);
      return;
    }
    const uint8_t* p = rex::GuestRangePointer(base, Pointer(base, region), uint32_t(length));
    int32_t zeros = 0;
    // An unreadable range leaves zeros at 0, so the whole region goes back and the loop ends.
    if (p != nullptr) zeros = int32_t(std::find_if(p, p + length, [](uint8_t b) { return b != 0; }) - p);
    Consume(ctx, base, input, region, zeros, kFree);
    if (zeros < length) return;
  }
}

// The end block of a block-format stream ends the sound, whether or not it is all in yet.
void EndBlock(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  // The region was already taken by Feed, so every path below has to settle it. The state is set
  // first and holds on all of them.
  const uint32_t input = Input(base, reader), region = reader + stream_reader::kInputRegion;
  SetState(base, reader, stream_reader::kFinished);
  rex::GuestStackFrame frame(ctx, base, 4);
  const int32_t r = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndABlockEndLength,
                                               {Pointer(base, region), uint32_t(Length(base, region)), frame.Local()}));
  if (r >= 0) {
    const int32_t length = rex::Load16(base, frame.Local());
    // The block is not complete in this region, so nothing is consumed and the padding skip is
    // left out as well: the rest of the block would still lie in front of the padding.
    if (length > Length(base, region)) {
      GiveBack(ctx, base, input, kData, region);
      return;
    }
    Consume(ctx, base, input, region, length, kFree);
  } else {
    GiveBack(ctx, base, input, kData, region);
  }
  // The skip takes into the same region record, so the end block's region must be settled before
  // this point.
  if (Load32(base, reader + stream_reader::kLoop) != 0) SkipZeroPadding(ctx, base, reader);
}

// Runs only while the decoder is idle. It either hands one input region to the description or
// gives it back and leaves the decoder without new input.
void Feed(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  const uint32_t info = InfoOf(base, reader), input = Input(base, reader), region = reader + stream_reader::kInputRegion;
  const int32_t limit = rex::LoadS32(base, reader + stream_reader::kLimit);
  const uint32_t callback = Load32(base, reader + stream_reader::kLimitCallback);
  // A negative limit switches the check off. The callback runs before the decode step, so a new
  // limit or mark it sets is what SndAReaderProvider reads when asked for space.
  if (limit >= 0 && rex::LoadS32(base, reader + stream_reader::kMarkSamples) >= limit && callback != 0) {
    rex::CallGuest(ctx, base, callback, {Load32(base, reader + stream_reader::kLimitUser)});
  }
  // Tested before the take, so this way out has no region to give back. HeaderPhase sets the flag
  // for kFormatSun.
  if (Load8(base, reader + stream_reader::kEndAtInputEnd) == 1 &&
      rex::LowS32(rex::CallVirtual(ctx, base, input, driver::kQuery, {uint32_t(kData)})) == 0) {
    SetState(base, reader, stream_reader::kFinished);
    return;
  }
  Take(ctx, base, input, kData, kWholeSide, region);
  const int16_t format = S16(base, info + sound_info::kFormatCode);
  // The length test comes first so that the 16-bit marker is read only from a region that holds
  // it. This check also precedes the position check, so an end block is consumed even when all
  // samples have been played.
  if (format == sound_info::kFormatBlock && Length(base, region) >= 4 &&
      rex::Load16(base, Pointer(base, region)) == 0x8001) {
    EndBlock(ctx, base, reader);
    return;
  }
  const int64_t total = Load32(base, info + sound_info::kTotalSamples);
  const int64_t position = rex::LoadS32(base, reader + stream_reader::kPosition);
  // Such data is exempt both from the end at the total and from the trimming further down.
  const bool plays_on = PlaysOn(base, info);
  if (position >= total && !plays_on) {
    SetState(base, reader, stream_reader::kFinished);
    GiveBack(ctx, base, input, kData, region);
    return;
  }
  const uint32_t ring0 = Load32(base, reader + stream_reader::kChannelRings);
  const int32_t free0 = rex::LowS32(rex::CallVirtual(ctx, base, ring0, driver::kQuery, {uint32_t(kFree)}));
  // Free bytes are halved into 16-bit samples: 100 free bytes hold 50, so a block of 64 has to
  // wait and the input goes back for a later service to retry. Only ring 0 is asked, so it stands
  // for all channels.
  if (int64_t(Load32(base, info + sound_info::kSamplesPerBlock)) > free0 / 2) {
    GiveBack(ctx, base, input, kData, region);
    return;
  }
  if (format == sound_info::kFormatWave && !plays_on) {
    const int32_t channels = Load8(base, info + sound_info::kChannels);
    // The trimming arithmetic assumes two bytes per sample. Other widths are reported and fed
    // untrimmed.
    if (Load8(base, info + sound_info::kBits) != 16) {
      rex::CallGuest(ctx, base, addr::kSndAReportError2, {addr::kTextWaveTrim, addr::kTextWaveNot16Bit});
    } else if (channels != 0) {
      // Bytes after the sample data (a trailing chunk) are never decoded.
      const int64_t end = Length(base, region) / channels / 2 + position;
      // With total 1000, position 900, 2 channels and 600 bytes, the input reaches sample 900 +
      // 150 = 1050. So keep is 100 * 2 * 2 = 400 bytes and 200 go back. The first part is written
      // over the region itself, so Deliver later splits the trimmed region.
      if (total < end) {
        rex::GuestStackFrame frame(ctx, base, region::kBytes);
        const uint32_t rest = frame.Local();
        const int64_t keep = (total - position) * channels * 2;
        rex::CallGuest(ctx, base, addr::kSndARingRegion, {region, uint32_t(int32_t(keep)), region, rest});
        GiveBack(ctx, base, input, kData, rest);
      }
    }
  }
  // The region stays taken from here until Deliver consumes it, which may be several services
  // later if the block needs more than one decode step.
  rex::CallGuest(ctx, base, ap::kSndAInfoSetInput, {info, Pointer(base, region), uint32_t(Length(base, region))});
  rex::CallGuest(ctx, base, ap::kSndAInfoMarkInputReady, {info});
}

// Settles everything held for a finished block: the input region from Feed and the ring regions
// from SndAReaderProvider.
void Deliver(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  const uint32_t info = InfoOf(base, reader), input = Input(base, reader);
  const int32_t bytes = rex::LoadS32(base, info + sound_info::kBlockInputBytes);
  int32_t samples = rex::LoadS32(base, info + sound_info::kBlockSamples);
  if (!PlaysOn(base, info)) {
    // The last block may decode past the end. With total 1000 and position 990, a block of 28
    // samples delivers 10, yet its input bytes are consumed in full.
    const int64_t left = int64_t(Load32(base, info + sound_info::kTotalSamples)) - rex::LoadS32(base, reader + stream_reader::kPosition);
    if (samples > left) samples = int32_t(left);
  }
  Consume(ctx, base, input, reader + stream_reader::kInputRegion, bytes, kFree);
  // The same cap and the same skip of null rings as in SndAReaderProvider. The two loops must
  // agree, or a region would stay taken or be settled without a take.
  const uint32_t channels = std::min<uint32_t>(Load8(base, info + sound_info::kChannels), stream_reader::kMaxChannels);
  for (uint32_t i = 0; i < channels; ++i) {
    const uint32_t ring = Load32(base, reader + stream_reader::kChannelRings + 4 * i);
    if (ring != 0) Consume(ctx, base, ring, reader + stream_reader::kChannelRegions + region::kBytes * i, samples * 2, kData);
  }
  // All three advance alike here, but position and mark have setters of their own and can differ
  // from the delivered count. Feed checks the position against the total and the mark against the
  // limit.
  for (uint32_t field : {stream_reader::kDeliveredSamples, stream_reader::kPosition, stream_reader::kMarkSamples}) {
    Store32(base, reader + field, Load32(base, reader + field) + uint32_t(samples));
  }
  for (uint32_t field : {stream_reader::kConsumedBytes, stream_reader::kMarkBytes}) {
    Store32(base, reader + field, Load32(base, reader + field) + uint32_t(bytes));
  }
  rex::CallGuest(ctx, base, ap::kSndAInfoFinishBlock, {info});
}

// Guest callers pass the reader in r3; the entries unpack it, while calls within this code use the
// C++ functions directly.
void SndAReaderHeaderPhaseEntry(PPCContext& ctx, uint8_t* base) { HeaderPhase(ctx, base, uint32_t(ctx.r3)); }
void SndAReaderDataPhaseEntry(PPCContext& ctx, uint8_t* base) { DataPhase(ctx, base, uint32_t(ctx.r3)); }
void SndAReaderFeed(PPCContext& ctx, uint8_t* base) { Feed(ctx, base, uint32_t(ctx.r3)); }
void SndAReaderDeliver(PPCContext& ctx, uint8_t* base) { Deliver(ctx, base, uint32_t(ctx.r3)); }

}  // namespace

// The region is a local one, since each path settles it before returning. A failed attempt
// consumes nothing, so the next service sees the same bytes again, with more behind them if input
// has arrived.
void HeaderPhase(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  const uint32_t info = InfoOf(base, reader), input = Input(base, reader);
  rex::GuestStackFrame frame(ctx, base, region::kBytes);
  const uint32_t rg = frame.Local();
  Take(ctx, base, input, kData, stream_reader::kLookAheadBytes, rg);
  const int32_t count = Length(base, rg);
  if (count < stream_reader::kMinimumHeaderBytes) {
    GiveBack(ctx, base, input, kData, rg);
    return;
  }
  const int32_t n = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAInfoRecognise, {info, Pointer(base, rg), uint32_t(count)}));
  // Zero or a length beyond the bytes in view means the header is not complete yet: for count 100,
  // an answer of 120 waits for more input. A negative answer is a refusal and is handled below.
  if (n == 0 || n > count) {
    GiveBack(ctx, base, input, kData, rg);
    // With the whole look-ahead in view, more input cannot help: the header is beyond what the phase
    // may look at, or the reader refuses it.
    if (count >= stream_reader::kLookAheadBytes) {
      rex::CallGuest(ctx, base, addr::kSndAReportError2, {addr::kTextHeaderRefused, addr::kTextHeaderBeyondLookAhead});
      SetState(base, reader, stream_reader::kHeaderFailed);
    }
    return;
  }
  if (n < 0) {
    GiveBack(ctx, base, input, kData, rg);
    rex::CallGuest(ctx, base, addr::kSndAReportError2, {addr::kTextHeaderRefused, addr::kTextHeaderUnrecognised});
    SetState(base, reader, stream_reader::kHeaderFailed);
    return;
  }
  Store32(base, reader + stream_reader::kHeaderBytes, uint32_t(n));
  const int16_t format = S16(base, info + sound_info::kFormatCode);
  if (format == sound_info::kFormatSun) Store8(base, reader + stream_reader::kEndAtInputEnd, 1);
  if (format == sound_info::kFormatPaged) {
    // The copy takes as much of the view as fits, which can reach past the n header bytes. It has
    // to precede Consume, which hands the header's bytes back to the input's free side.
    const uint32_t copy = uint32_t(std::min<int32_t>(count, stream_reader::kHeaderCopyBytes));
    if (const uint8_t* p = rex::GuestRangePointer(base, Pointer(base, rg), copy)) {
      rex::CopyToGuest(base, reader + stream_reader::kHeaderCopy, p, copy);
    }
  }
  // With 1000 bytes in view and n = 44, 44 are committed and 956 go back, so the first data take
  // starts right behind the header.
  Consume(ctx, base, input, rg, n, kFree);
  SetState(base, reader, stream_reader::kData);
}

void DataPhase(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  const uint32_t info = InfoOf(base, reader);
  // The decode state is read again after the step, so a block can be fed, decoded and delivered in
  // one call. A block still in progress skips both Feed and Deliver and only gets another step.
  if (rex::LoadS32(base, info + sound_info::kDecodeState) == sound_info::kIdle) Feed(ctx, base, reader);
  rex::CallGuest(ctx, base, ap::kSndAInfoDecodeStep, {info});
  if (rex::LoadS32(base, info + sound_info::kDecodeState) == sound_info::kBlockFinished) Deliver(ctx, base, reader);
}

REX_GUEST_FUNCTION(addr::kSndAReaderHeaderPhase, SndAReaderHeaderPhaseEntry)
REX_GUEST_FUNCTION(addr::kSndAReaderDataPhase, SndAReaderDataPhaseEntry)
REX_GUEST_FUNCTION(addr::kSndAReaderFeed, SndAReaderFeed)
REX_GUEST_FUNCTION(addr::kSndAReaderDeliver, SndAReaderDeliver)

}  // namespace game::audio_a_core::reader
