// The block format's header reader, its descrambling parameters, and its decode step: plan how many
// blocks a job decodes, start the block decoder, account for the finished job and fold samples that
// ran past a ring's end back to its start.
#include <algorithm>
#include <cstring>

#include "formats_internal.h"

namespace game::audio_a_platform::formats {

namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;
using rex::Store16;
using rex::Store32;
using rex::Store8;

constexpr uint8_t kLastEncoding = 4;  // higher types are extensions this system does not have
constexpr uint32_t kKeyTextBytes = 16;
// The formatted key fills a 16-byte buffer, but Derive is handed just its first 8 characters, so
// text beyond the eighth has no effect on the result.
constexpr int32_t kKeyLength = 8;

uint32_t Decoder(const uint8_t* base, uint32_t info) { return Load32(base, info + audio_a_core::sound_info::kDecoder); }

struct Triple {
  uint16_t p[3] = {};
};

// Three passes over the text, each from its own start value; every character replaces the pass's
// state with a table entry chosen by the state and the character.
Triple Derive(const uint8_t* base, Bytes text) {
  // An empty text leaves each state untouched, so the result is then the three start values rather
  // than zeros.
  Triple out;
  for (uint32_t pass = 0; pass < 3; ++pass) {
    uint16_t state = Load16(base, addr::kDescrambleStarts + 2 * pass);
    for (uint8_t ch : text) {
      // The mask keeps the index below the entry count whatever the state's upper bits hold. It
      // reaches the entire table when that count is a power of two. Each entry is 2 bytes wide,
      // hence the doubling.
      state = Load16(base, addr::kDescrambleTable + 2 * ((state ^ ch) & (addr::kDescrambleTableEntries - 1)));
    }
    out.p[pass] = state;
  }
  return out;
}

// The description's descramble triple, or the configured defaults when it is all zero.
Triple GivenTriple(const uint8_t* base, uint32_t info) {
  Triple t;
  for (uint32_t i = 0; i < 3; ++i) t.p[i] = Load16(base, info + audio_a_core::sound_info::kDescramble + 2 * i);
  // The defaults replace the triple as a whole: one nonzero member is enough to keep the given
  // three, zeros included.
  if (t.p[0] == 0 && t.p[1] == 0 && t.p[2] == 0) {
    for (uint32_t i = 0; i < 3; ++i) t.p[i] = Load16(base, addr::kDescrambleDefaults + 2 * i);
  }
  return t;
}

// Picks the triple by header version and flags. Versions up to 3 get zeros. For later ones, a
// nonzero build word selects the description's triple whatever the flags are; with a zero build
// word, flags 8 to 15 select that same triple, flags from 16 up derive one from the sample count,
// and flags below 8 leave zeros. For example, version 4 with flags 9 takes GivenTriple, and with
// flags 16 takes Derive when the build word is 0.
int32_t DescrambleParams(PPCContext& ctx, uint8_t* base, uint32_t info, uint32_t key_samples, Triple& out) {
  const uint8_t version = Load8(base, info + audio_a_core::sound_info::kHeaderVersion);
  const uint8_t flags = Load8(base, info + audio_a_core::sound_info::kHeaderFlags);
  out = {};
  if (version <= 3) return 0;
  if (Load32(base, addr::kDescrambleBuild) != 0 || (flags >= 8 && flags < 16)) {
    out = GivenTriple(base, info);
  } else if (flags >= 16) {
    // The key text lives in one fixed guest buffer shared by all calls, so it must be used before
    // another call formats a new key over it.
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAFormatV,
                   {addr::kDescrambleKeyText, kKeyTextBytes, addr::kDescrambleKeyFormat, key_samples});
    out = Derive(base, View(base, addr::kDescrambleKeyText, kKeyLength));
  }
  return 0;
}

// SndADescrambleParams (r3 = info, r4 = key samples, r5/r6/r7 = out p1/p2/p3) -> 0
void SndADescrambleParams(PPCContext& ctx, uint8_t* base) {
  // The output addresses are taken out of the registers first, because DescrambleParams may make a
  // guest call through the same context before they are needed.
  const uint32_t p1 = uint32_t(ctx.r5), p2 = uint32_t(ctx.r6), p3 = uint32_t(ctx.r7);
  Triple t;
  const int32_t r = DescrambleParams(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), t);
  Store16(base, p1, t.p[0]);
  Store16(base, p2, t.p[1]);
  Store16(base, p3, t.p[2]);
  ctx.r3 = uint64_t(int64_t(r));
}

// SndADescrambleDerive (r3 = text, r4 = length, r5/r6/r7 = out p1/p2/p3) -> 0, or -1 for a text
// that cannot be read.
void SndADescrambleDerive(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  const int32_t length = rex::LowS32(ctx.r4);
  const uint32_t outs[3] = {uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7)};
  // Zeros go out before the checks, so both early returns below leave a defined triple: a null
  // text answers 0 with zeros, an unreadable one answers -1 with zeros.
  for (uint32_t o : outs) Store16(base, o, 0);
  ctx.r3 = 0;
  if (text == 0) return;
  // A length of 0 or less is not an error here. It becomes an empty text, for which Derive returns
  // the start values.
  const Bytes b = length > 0 ? View(base, text, length) : Bytes();
  if (length > 0 && b.empty()) {
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  const Triple t = Derive(base, b);
  for (uint32_t i = 0; i < 3; ++i) Store16(base, outs[i], t.p[i]);
}

// ---- the decode step ----

struct Plan {
  // q counts blocks per channel; overshoot is the number of samples in the last of them that lie
  // beyond the allowed count.
  int32_t q = 0, overshoot = 0;
};

// Blocks needed for the samples still allowed, and how far the last of them runs past.
Plan Need(const uint8_t* base, uint32_t info) {
  const int32_t spb = rex::LoadS32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock);
  const int32_t rem = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRemaining);
  Plan p;
  // Rounds up: with 32 samples per block and 100 remaining, (32 + 100 - 1) / 32 gives 4 blocks,
  // and the overshoot is 4 * 32 - 100 = 28. A zero block size gives 0 blocks through Div. A
  // negative remainder can make q negative, which PlanJob clamps.
  p.q = Div(int64_t(spb) + rem - 1, spb);
  p.overshoot = p.q * spb - rem;
  return p;
}

// Offsets and spans count 16-bit samples, hence the factor 2 in the addresses. With a write offset
// of 100 and a span of 1000, channel 0 starts 200 bytes past the output base and channel 1 starts
// 2200 bytes past it. `blocks` is per channel, so the stereo call doubles it. A count of 0 is
// still prepared and submitted.
void StartJob(PPCContext& ctx, uint8_t* base, uint32_t info, int32_t blocks, bool stereo) {
  const uint32_t out = Load32(base, info + audio_a_core::sound_info::kJobOutputBase);
  const uint32_t wofs = Load32(base, info + audio_a_core::sound_info::kJobWriteOffset);
  const uint32_t span = Load32(base, info + audio_a_core::sound_info::kJobRingSpanSamples);
  const uint32_t input = Load32(base, info + audio_a_core::sound_info::kJobInput);
  const uint32_t decoder = Decoder(base, info);
  if (stereo) {
    // The input holds the channels' blocks alternately; channel 1's ring follows channel 0's ring
    // and overhang.
    rex::CallGuest(ctx, base, addr::kSndABlockPreparePairs,
                   {decoder, input, uint32_t(2 * blocks), out + 2 * wofs, out + 2 * (span + wofs)});
  } else {
    rex::CallGuest(ctx, base, addr::kSndABlockPrepareMono, {decoder, input, uint32_t(blocks), out + 2 * wofs, 0});
  }
  rex::CallGuest(ctx, base, addr::kSndABlockSubmit, {decoder});
}

// Takes the smallest of four per-channel limits: input on hand, contiguous room, samples still
// allowed, and blocks up to the ring's end. It reads the offset, room and remainder from the job
// fields, so the provider must have run first. A channel count other than 2 takes the mono path.
void PlanJob(PPCContext& ctx, uint8_t* base, uint32_t info) {
  const int32_t spb = rex::LoadS32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock);
  const int32_t rem = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRemaining);
  const int32_t wofs = rex::LoadS32(base, info + audio_a_core::sound_info::kJobWriteOffset);
  const int32_t ring = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRingSamples);
  const int32_t ch = rex::LoadS32(base, info + audio_a_core::sound_info::kJobChannels);
  const int32_t units = rex::LoadS32(base, info + audio_a_core::sound_info::kJobInputUnits);
  int32_t contig = rex::LoadS32(base, info + audio_a_core::sound_info::kJobContiguous);
  const Plan p = Need(base, info);
  // Rounds up so that the last block may cross the ring's end into the overhang. With a ring of
  // 1000, an offset of 950 and 32 samples per block, this gives 2 blocks ending at 1014; Account
  // later has the 14 extra samples copied to the start.
  int32_t e = Div(int64_t(spb) + (ring - wofs) - 1, spb);
  if (p.q < e && int64_t(wofs) + int64_t(e) * spb - p.overshoot < ring) ++e;
  // An input unit without a partner for the other channel is left out: 9 units over 2 channels
  // give 4 blocks each. A zero channel count gives 0.
  const int32_t per_channel = Div(units, ch);
  // Near the end of the sound, the room is widened by the samples that will be discarded, or
  // rounding down would drop the last partial block. With 100 remaining, room for 110 and 32 per
  // block, 110 / 32 would give 3 blocks; 110 + 28 = 138 gives the needed 4.
  if (rem < contig) contig += p.overshoot;
  const int32_t c = Div(contig, spb);
  // Nothing is left to decode when the allowed samples are used up; the decoder is never handed a
  // negative count.
  const int32_t n = std::max(0, std::min({per_channel, c, p.q, e}));
  StartJob(ctx, base, info, n, ch == 2);
}

// Copies `samples` samples of each plane from past the ring's end back to its start.
void WrapCopy(uint8_t* base, uint32_t info, int32_t samples, int32_t planes) {
  const uint32_t out = Load32(base, info + audio_a_core::sound_info::kJobOutputBase);
  const int32_t ring = rex::LoadS32(base, info + audio_a_core::sound_info::kRingSamples);
  const int32_t span = rex::LoadS32(base, info + audio_a_core::sound_info::kJobRingSpanSamples);
  // Only what the overhang can hold was written past the end.
  const int32_t n = std::clamp(samples, 0, std::max(0, span - ring));
  if (n == 0) return;
  for (int32_t plane = 0; plane < planes; ++plane) {
    // Planes lie `span` samples apart, not `ring`, because each plane carries its own overhang.
    const uint32_t start = out + 2 * uint32_t(plane) * uint32_t(span);
    uint8_t* to = rex::GuestRangeWritablePointer(base, start, uint32_t(2 * n));
    const uint8_t* from = rex::GuestRangePointer(base, start + 2 * uint32_t(ring), uint32_t(2 * n));
    // memmove, since the two ranges overlap when the overhang copied is longer than the ring. A
    // plane whose range cannot be reached is skipped.
    if (to != nullptr && from != nullptr) std::memmove(to, from, size_t(2 * n));
  }
}

// Turns the decoder's block count, which covers both channels, into samples per channel and input
// bytes in total. It calls Need again, so the job's remainder and block size must still be those
// PlanJob used.
void Account(PPCContext& ctx, uint8_t* base, uint32_t info) {
  const int32_t blocks = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndABlockGetResult, {Decoder(base, info)}));
  const int32_t spb = rex::LoadS32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock);
  const int32_t ch = rex::LoadS32(base, info + audio_a_core::sound_info::kJobChannels);
  const Plan p = Need(base, info);
  int32_t samples = Div(int64_t(blocks) * spb, ch);
  // The overshoot comes off only when the job reached the final block. With 4 blocks needed per
  // channel and 28 over, 8 stereo blocks of 32 samples give 128 - 28 = 100, while 4 stereo blocks
  // give the full 64.
  if (int64_t(blocks) >= int64_t(p.q) * ch) samples -= p.overshoot;
  Store32(base, info + audio_a_core::sound_info::kBlockSamples, uint32_t(samples));
  Store32(base, info + audio_a_core::sound_info::kBlockInputBytes, uint32_t(blocks * rex::LoadS32(base, info + audio_a_core::sound_info::kJobBlockBytes)));
  const int64_t end = int64_t(rex::LoadS32(base, info + audio_a_core::sound_info::kJobWriteOffset)) + samples;
  const int32_t ring = rex::LoadS32(base, info + audio_a_core::sound_info::kRingSamples);
  if (end >= ring) WrapCopy(base, info, int32_t(end - ring), ch == 2 ? 2 : 1);
}

// SndABlockDecodeStep (r3 = info)
void SndABlockDecodeStepEntry(PPCContext& ctx, uint8_t* base) { BlockDecodeStep(ctx, base, uint32_t(ctx.r3)); }

// SndABlockPlan (r3 = info)
void SndABlockPlan(PPCContext& ctx, uint8_t* base) { PlanJob(ctx, base, uint32_t(ctx.r3)); }

// SndABlockStartMono (r3 = info, r4 = blocks), SndABlockStartStereo (r3 = info, r4 = blocks per channel)
void SndABlockStartMono(PPCContext& ctx, uint8_t* base) { StartJob(ctx, base, uint32_t(ctx.r3), rex::LowS32(ctx.r4), false); }
void SndABlockStartStereo(PPCContext& ctx, uint8_t* base) { StartJob(ctx, base, uint32_t(ctx.r3), rex::LowS32(ctx.r4), true); }

// SndABlockAccount (r3 = info)
void SndABlockAccount(PPCContext& ctx, uint8_t* base) { Account(ctx, base, uint32_t(ctx.r3)); }

// SndABlockWrapCopy (r3 = info, r4 = samples past the ring's end): both planes.
void SndABlockWrapCopy(PPCContext& ctx, uint8_t* base) { WrapCopy(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4), 2); }

// SndAHeaderRead (r3 = info, r4 = data, r5 = bytes)
void SndAHeaderReadEntry(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(HeaderRead(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), rex::LowS32(ctx.r5))));
}

}  // namespace

// Moves the description from input ready to decoding to block finished, at most one block job per
// call. Both halves can run in the same call if the decoder completes at once; otherwise later
// calls resume from the stored state.
void BlockDecodeStep(PPCContext& ctx, uint8_t* base, uint32_t info) {
  const uint32_t decoder = Decoder(base, info);
  auto status = [&] { return int32_t(rex::CallGuest(ctx, base, addr::kSndABlockGetState, {decoder})); };
  // If the decoder is not in state 0, the description stays at input ready and a later call tries
  // again.
  if (rex::LoadS32(base, info + audio_a_core::sound_info::kDecodeState) == audio_a_core::sound_info::kInputReady && status() == 0) {
    // The provider is given the addresses of the three job fields, not their values; PlanJob reads
    // those fields straight afterwards.
    rex::CallGuest(ctx, base, Load32(base, info + audio_a_core::sound_info::kProvider),
                   {Load32(base, info + audio_a_core::sound_info::kProviderUser), info + audio_a_core::sound_info::kJobWriteOffset, info + audio_a_core::sound_info::kJobContiguous,
                    info + audio_a_core::sound_info::kJobRemaining});
    PlanJob(ctx, base, info);
    Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kDecoding));
  }
  if (rex::LoadS32(base, info + audio_a_core::sound_info::kDecodeState) != audio_a_core::sound_info::kDecoding) return;
  rex::CallGuest(ctx, base, addr::kSndABlockProcess, {decoder});
  // The state is asked for afresh after processing. Anything but 3 leaves the description
  // decoding, to be polled by the next call.
  if (status() != 3) return;
  // Account comes before the acknowledgement because it asks the decoder for the finished job's
  // result, and before the consumer because it stores the two counts the consumer is passed.
  Account(ctx, base, info);
  rex::CallGuest(ctx, base, addr::kSndABlockAcknowledge, {decoder});
  rex::CallGuest(ctx, base, Load32(base, info + audio_a_core::sound_info::kConsumer),
                 {Load32(base, info + audio_a_core::sound_info::kConsumerUser), Load32(base, info + audio_a_core::sound_info::kBlockInputBytes),
                  Load32(base, info + audio_a_core::sound_info::kBlockSamples)});
  Store32(base, info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kBlockFinished));
}

// Answers the header's length on success, 0 when a required piece does not parse, and -1 for a
// refused odd address or an extension encoding. Fields are stored as each piece parses, so a 0 or
// -1 can leave the description partly filled, with the job fields not yet copied.
int32_t HeaderRead(PPCContext& ctx, uint8_t* base, uint32_t info, uint32_t data, int32_t bytes) {
  if ((data & 1u) != 0 && rex::CallGuest(ctx, base, audio_a_core::addr::kSndAInfoOddInputAllowed, {}) == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAReportError2, {addr::kTextBlockHeader, addr::kTextOddAddress});
    return -1;
  }
  Store16(base, info + audio_a_core::sound_info::kHeaderRead, 1);
  const Bytes b = View(base, data, bytes);
  BaseHeader h;
  if (ParseBase(b, h) < 0) return 0;
  // The shape is stored before the encoding check, so the description holds the encoding even when
  // it is refused.
  StoreShape(base, info, {h.encoding, h.bits, h.block_bytes, h.channels, h.rate, h.samples, h.samples_per_block});
  if (h.encoding > kLastEncoding) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAReportError2,
                   {addr::kTextBlockHeader, addr::kTextExtensionEncoding});
    return -1;
  }
  uint8_t version = 0, flags = 0;
  if (ParseVersion(b, version, flags) < 0) return 0;
  Store8(base, info + audio_a_core::sound_info::kHeaderVersion, version);
  Store8(base, info + audio_a_core::sound_info::kHeaderFlags, flags);
  Triple t;
  if (DescrambleParams(ctx, base, info, h.samples, t) < 0) return -1;
  const uint32_t decoder = Decoder(base, info);
  rex::CallGuest(ctx, base, addr::kSndABlockSetScramble, {decoder, t.p[0], t.p[1], t.p[2]});
  uint16_t cutoff = 0;
  if (ParseCutoff(b, cutoff) < 0) return 0;
  Store16(base, info + audio_a_core::sound_info::kCutoff, cutoff);
  uint16_t pair_a[2], pair_b[2];
  // Versions above 3 need 32 bytes and a length field of at least 28 here. Both decoder calls
  // below wait for this check, so a shorter header sets neither cutoff nor history.
  if (ParseDecoderWords(b, pair_a, pair_b) < 0) return 0;
  rex::CallGuest(ctx, base, addr::kSndABlockSetCutoff, {decoder, h.rate, cutoff});
  {
    // The history call takes guest addresses, so the four 16-bit words are laid out in 8 bytes of
    // guest stack: pair A at offsets 0 and 2, pair B at 4 and 6.
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t pairs = frame.Local();
    for (uint32_t i = 0; i < 2; ++i) {
      Store16(base, pairs + 2 * i, pair_a[i]);
      Store16(base, pairs + 4 + 2 * i, pair_b[i]);
    }
    rex::CallGuest(ctx, base, addr::kSndABlockLoadHistory, {decoder, pairs, pairs + 4});
  }
  // A header without a loop block or info chunk leaves the loop flag and the tag length 0.
  LoopBlock loop;
  LoopOutputs written;
  // The result is not needed, as `written` tells which outputs hold values. A header whose loop
  // flag is 0 still stores its value and flag, while the loop positions in the description keep
  // what they held.
  ParseLoop(b, loop, written);
  Store16(base, info + audio_a_core::sound_info::kLoopFlag, loop.flag);
  if (written != LoopOutputs::kFlag) Store32(base, info + audio_a_core::sound_info::kLoopValue, uint32_t(loop.value));
  if (written == LoopOutputs::kAll) {
    Store16(base, info + audio_a_core::sound_info::kLoopWord, loop.word);
    Store32(base, info + audio_a_core::sound_info::kLoopStartSample, loop.start_sample);
    Store32(base, info + audio_a_core::sound_info::kLoopStartByte, loop.start_byte);
    Store32(base, info + audio_a_core::sound_info::kLoopEndSample, loop.end_sample);
    Store32(base, info + audio_a_core::sound_info::kLoopEndByte, loop.end_byte);
  }
  InfoChunk chunk;
  if (ParseInfoChunk(b, chunk) == 0) {
    rex::CopyToGuest(base, info + audio_a_core::sound_info::kTagData, chunk.identifier, audio_a_core::sound_info::kTagDataBytes);
    Store16(base, info + audio_a_core::sound_info::kOwnLevel, chunk.level);
    Store16(base, info + audio_a_core::sound_info::kChannelPosition, chunk.positions[0]);
    Store16(base, info + audio_a_core::sound_info::kChannelPosition + 2, chunk.positions[1]);
  }
  Store32(base, info + audio_a_core::sound_info::kTagLength, chunk.length);
  Store16(base, info + audio_a_core::sound_info::kFormatCode, uint16_t(audio_a_core::sound_info::kFormatBlock));
  // Must follow StoreShape, whose fields it copies. The output base, ring size and span are copied
  // too, so they have to be in the description before the header is read.
  CopyJobFields(base, info);
  Store32(base, info + audio_a_core::sound_info::kWriteOffset, 0);
  // This is the header's own length field plus 4, so a field of 28 answers 32; it is not the
  // number of bytes examined.
  return h.header_length;
}

REX_GUEST_FUNCTION(addr::kSndAHeaderRead, SndAHeaderReadEntry)
REX_GUEST_FUNCTION(addr::kSndADescrambleParams, SndADescrambleParams)
REX_GUEST_FUNCTION(addr::kSndADescrambleDerive, SndADescrambleDerive)
REX_GUEST_FUNCTION(addr::kSndABlockDecodeStep, SndABlockDecodeStepEntry)
REX_GUEST_FUNCTION(addr::kSndABlockPlan, SndABlockPlan)
REX_GUEST_FUNCTION(addr::kSndABlockStartMono, SndABlockStartMono)
REX_GUEST_FUNCTION(addr::kSndABlockStartStereo, SndABlockStartStereo)
REX_GUEST_FUNCTION(addr::kSndABlockAccount, SndABlockAccount)
REX_GUEST_FUNCTION(addr::kSndABlockWrapCopy, SndABlockWrapCopy)

}  // namespace game::audio_a_platform::formats
