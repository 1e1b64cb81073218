// The decoder core (stream header, frame start, granule) and the front object that drives it in steps
// between the input and output adapters.
//
// Input arrives in pieces through a ring that may be smaller than a frame, so nothing is started on
// bits that are not there yet: the stream header is gathered across steps, a frame starts only when
// its side information can be read whole, and a granule only when its codes are in, unless the owner
// has said that the input has ended.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;

// Widens through int64_t so the sign fills the whole 64-bit register: -1 becomes
// 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF.
uint64_t Signed(int32_t v) { return uint64_t(int64_t(v)); }

// Returns a core to the state before any stream was read, without rebuilding it. The samples and
// synthesis pointers are read after the first clear, so their fields must stay outside the range
// from kHeader through the kHeaderFill word.
void ResetCore(PPCContext& ctx, uint8_t* base, uint32_t c) {
  Zero(base, c + core::kHeader, core::kHeaderFill + 4 - core::kHeader);
  Zero(base, Get(base, c, core::kSamples), core::kSampleBytes);
  rex::Store8(base, c + core::kFrameStarted, 0);
  rex::Store8(base, c + core::kHeaderTaken, 0);
  Set(base, c, core::kGranule, 0);
  const uint32_t s = Get(base, c, core::kSynthesis);
  if (s != 0) {
    // The synthesis state is wiped and created again in the same memory, so the pointer the core
    // holds stays good and the call's answer is not needed.
    Zero(base, s, synth::kSize);
    rex::CallGuest(ctx, base, ba::decoders::kSndBMpegSynthStateCreate, {s, synth::kArea});
  }
}

// Builds a core inside the caller's memory (r3 area, r4 size) and answers its address, or 0 when
// the area is too small. The synthesis state sits directly behind the core's own kSize bytes.
void SndBMpegCoreCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  // The end is kept in 64 bits so that an area near the top of the 32-bit address space does not
  // wrap and pass the size checks.
  const uint64_t end = uint64_t(area) + size;
  ctx.r3 = 0;
  if (size < core::kMinArea) return;
  // Aligning can use up to 7 bytes of the area, so the checks below measure from the aligned
  // address even though size has already passed kMinArea.
  const uint32_t c = AlignUp(area, 8);
  if (end < uint64_t(c) + core::kSize) return;
  Zero(base, c, core::kSize);
  if (end < uint64_t(c) + core::kArea) return;
  const uint32_t s = rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegSynthStateCreate, {c + core::kSize, synth::kArea});
  if (s == 0) return;
  Set(base, c, core::kSynthesis, s);
  // Picks a 32-byte aligned address inside the core, 8 to 32 bytes past its start because c is a
  // multiple of 8. For c = 0x1000 it is 0x1020 (32 in), for c = 0x1018 it is also 0x1020 (8 in).
  // The first 8 bytes of the core are therefore never part of the sample buffer.
  Set(base, c, core::kSamples, (c + 35) & ~31u);
  rex::Store8(base, c + core::kOutputBits, 16);
  Set(base, c, core::kScaleFactorTable, Get(base, ba::decoders::kScaleFactorTablePtr, 0));
  ctx.r3 = c;
}
// Only clears the synthesis state and the core; the memory belongs to whoever passed the area to
// create. The synthesis pointer has to be read before the core is wiped.
void SndBMpegCoreDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  if (c == 0) return;
  const uint32_t s = Get(base, c, core::kSynthesis);
  if (s != 0) Zero(base, s, synth::kSize);
  Zero(base, c, core::kSize);
}
void SndBMpegCoreReset(PPCContext& ctx, uint8_t* base) {
  if (ctx.r3 != 0) ResetCore(ctx, base, uint32_t(ctx.r3));
}

// Gathers the stream header into the core's buffer from what the reader can hand out now; answers 1
// once it is taken in (parsed or refused), 0 while bytes are missing. Bytes past the buffer are read
// and dropped, so a header of any size is passed over.
int32_t GatherHeader(PPCContext& ctx, uint8_t* base, uint32_t c, bool ended) {
  // Makes repeated calls cheap and harmless: once the header is taken in, no further stream bytes
  // are consumed here.
  if (rex::Load8(base, c + core::kHeaderTaken) != 0) return 1;
  const uint32_t r = Get(base, c, core::kReader);
  if (r == 0) return 1;
  const uint32_t buffer = c + core::kHeaderBuffer;
  uint32_t fill = Get(base, c, core::kHeaderFill);
  // The total wanted is worked out anew on each pass. Four bytes are needed to see the magic and
  // the length; without the magic, the answer equals fill and the loop stops, those four bytes
  // having been consumed. With it, the length field plus 4 is wanted: a field of 32 gives 36 bytes
  // in all.
  const auto want = [&] {
    if (fill < 4) return 4u;
    if (rex::Load16(base, buffer) != stream::kMagic) return fill;
    return uint32_t(rex::Load16(base, buffer + 2)) + 4;
  };
  while (fill < want()) {
    if (ReadableBytes(ctx, base, r) == 0) {
      // The count is saved before leaving, so the next step continues at this byte. When the input
      // has ended, the loop is left instead and the parser gets whatever was gathered.
      Set(base, c, core::kHeaderFill, fill);
      if (!ended) return 0;
      break;
    }
    const uint32_t byte = ReadBits(ctx, base, r, 8);
    if (fill < core::kHeaderBufferSize) rex::Store8(base, buffer + fill, uint8_t(byte));
    ++fill;
  }
  Set(base, c, core::kHeaderFill, fill);
  // Marked before parsing, so a header the parser refuses is not gathered a second time.
  rex::Store8(base, c + core::kHeaderTaken, 1);
  rex::GuestStackFrame frame(ctx, base, stream::kSize);
  const uint32_t parsed = frame.Local();
  Zero(base, parsed, stream::kSize);
  // fill also counts bytes that were read but dropped, so the length given to the parser is capped
  // at what the buffer really holds.
  const int32_t result = int32_t(rex::CallGuestU32(ctx, base, ba::decoders::kSndBStreamHeaderParse,
                                                   {buffer, std::min(fill, core::kHeaderBufferSize), 0, parsed}));
  if (result != 0) return 1;
  const uint32_t in = c + core::kInfo;
  // The channel count is a signed byte and is widened as such: 0xFF would be stored as 0xFFFFFFFF.
  Set(base, in, info::kChannels, uint32_t(int32_t(int8_t(rex::Load8(base, parsed + stream::kChannelCount)))));
  Set(base, in, info::kSampleRate, Get(base, parsed, stream::kSampleRate));
  Set(base, in, info::kTotalSamples, Get(base, parsed, stream::kTotalSamples));
  // The header's small fields, carried as 16-bit words: type and block size, bits and channels,
  // parameter, loop count, version and flags, and the first loop entry's two words.
  const uint16_t words[12] = {rex::Load16(base, parsed + 0),  rex::Load16(base, parsed + 2),
                              rex::Load16(base, parsed + 12), rex::Load16(base, parsed + 14),
                              rex::Load16(base, parsed + 60), rex::Load16(base, parsed + 62),
                              rex::Load16(base, parsed + 16), rex::Load16(base, parsed + 18),
                              rex::Load16(base, parsed + 36), rex::Load16(base, parsed + 38),
                              rex::Load16(base, parsed + 48), rex::Load16(base, parsed + 50)};
  for (uint32_t i = 0; i < 12; ++i) rex::Store16(base, in + info::kHeaderWords + 2 * i, words[i]);
  Set(base, in, info::kValid, 1);
  for (uint32_t k = 0; k < 4; ++k) rex::Store16(base, in + info::kScfsiKeys + 2 * k, 0);
  return 1;
}
void SndBMpegCoreReadStreamHeader(PPCContext& ctx, uint8_t* base) {
  // Passing ended as true means missing bytes never make this entry ask for another call: it
  // parses what it could read and answers 1.
  ctx.r3 = uint32_t(GatherHeader(ctx, base, uint32_t(ctx.r3), true));
}

// Answers 0 when a frame is started, 1 when the sync search reports 2, and -1 on failure or
// without a reader. The calls share one bit position and each uses the results before it (header,
// parameters, allocation, scale factors), so their order is fixed.
int32_t StartFrame(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const uint32_t r = Get(base, c, core::kReader);
  if (r == 0) return -1;
  const int32_t found = int32_t(rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegFindSync, {r}));
  if (found < 0) return -1;
  if (found == 2) return 1;
  if (rex::CallGuestU32(ctx, base, ba::decoders::kSndBBitReaderEnsure, {r, 20}) == 0) return -1;
  const uint32_t h = c + core::kHeader, in = c + core::kInfo;
  if (int32_t(rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegReadHeader, {r, h})) < 0) return -1;
  rex::CallGuest(ctx, base, ba::decoders::kSndBMpegFrameParams, {h, in});
  rex::CallGuest(ctx, base, ba::decoders::kSndBLayer2ReadAllocation, {r, in, c + core::kAllocation});
  rex::CallGuest(ctx, base, ba::decoders::kSndBLayer2ReadScaleFactors,
                 {r, in, c + core::kAllocation, c + core::kScfsi, c + core::kScaleFactorIndex});
  // Set only here and cleared by ResetCore, so it says that at least one frame has started since
  // then. The granule counter is rewound only on success; after a failure it keeps its value,
  // which lets DecodeStep try for a frame again.
  rex::Store8(base, c + core::kFrameStarted, 1);
  Set(base, c, core::kGranule, 0);
  return 0;
}
void SndBMpegCoreStartFrame(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(StartFrame(ctx, base, uint32_t(ctx.r3))); }

// Decodes one granule of the current frame into output and answers the samples produced, or 0 with
// nothing written once the frame is used up. The caller must have made sure that the granule's
// bits are in.
uint32_t DecodeGranule(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t output) {
  const uint32_t g = Get(base, c, core::kGranule);
  if (int32_t(g) >= int32_t(core::kGranules)) return 0;
  const uint32_t samples = Get(base, c, core::kSamples), in = c + core::kInfo;
  // g / 4 picks the scale factor part, each serving four granules in a row: granules 0 to 3 use
  // part 0, granule 5 uses part 1.
  rex::CallGuest(ctx, base, ba::decoders::kSndBLayer2DecodeGranule,
                 {Get(base, c, core::kReader), in, c + core::kAllocation, c + core::kScaleFactorIndex, g / 4, samples,
                  Get(base, c, core::kScaleFactorTable)});
  // Each row is 32 floats, 128 bytes, in both the subband samples and the output. The rows go
  // through one synthesis state that carries over from call to call, so they must run in time
  // order.
  for (uint32_t row = 0; row < 3; ++row)
    rex::CallGuest(ctx, base, ba::decoders::kSndBMpegSynthesize, {Get(base, c, core::kSynthesis), samples + 128 * row, 0, output + 128 * row});
  Set(base, c, core::kGranule, g + 1);
  return core::kGranuleSamples;
}
void SndBMpegCoreDecodeGranule(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = DecodeGranule(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

// Bytes a frame start may need after its sync: header, check word and the largest side information
// of 30 subbands (94 allocation bits, 60 selection bits, 540 index bits), rounded up, plus the sync.
constexpr uint32_t kFrameStartBytes = 100;
// What a step waits for, bounded by half the input ring: the rest may be consumed bytes that the
// reader hands back only when it moves to its next region (a ring smaller than a frame start is read
// as it comes rather than waited on for ever).
uint32_t Within(const uint8_t* base, uint32_t r, uint32_t bytes) {
  // With a capacity of 64 a request for 100 bytes becomes 32; with 400 it stays 100. The floor of
  // 1 keeps the wait from becoming zero on a tiny ring.
  const int32_t capacity = int32_t(Get(base, r, reader::kCapacity));
  return std::min<uint32_t>(bytes, uint32_t(std::max(capacity / 2, 1)));
}
// Bits the next granule's codes take, from the frame's allocations.
uint32_t GranuleBits(const uint8_t* base, uint32_t c) {
  const uint32_t in = c + core::kInfo, table = Get(base, in, info::kClassTable);
  // The limit of 32 subbands and the 4-bit mask below bound the allocation and class table lookups
  // whatever the fields hold.
  const uint32_t limit = std::min(Get(base, in, info::kSubbandLimit), 32u);
  uint32_t bits = 0;
  for (uint32_t sb = 0; sb < limit; ++sb) {
    const uint32_t a = Get(base, c + core::kAllocation, 4 * sb) & 15;
    // Allocation 0 means the subband sends no codes in this frame.
    if (a == 0) continue;
    const uint32_t e = table + sb * qclass::kSubbandStride + a * qclass::kSize;
    const uint32_t b = std::min(Get(base, e, qclass::kBits), 16u);
    // A class either codes its three samples separately or packs them into one code. With 5 bits,
    // that is 15 bits for the first kind and 5 for the second.
    bits += Get(base, e, qclass::kCodesPerTriplet) == 3 ? 3 * b : b;
  }
  return bits;
}

// ---- the front object ----
void SndBMpegFrontCreate(PPCContext& ctx, uint8_t* base) {
  // Takes r3 input adapter, r4 output count (low byte only), r5 array of output adapters, r6 area
  // and r7 size. The front, the bit reader and the core are laid one after another in the area,
  // with the remaining room checked before each is built.
  const uint32_t input = uint32_t(ctx.r3), count = uint32_t(ctx.r4) & 0xFF, outputs = uint32_t(ctx.r5),
                 area = uint32_t(ctx.r6), size = uint32_t(ctx.r7);
  const uint64_t end = uint64_t(area) + size;
  ctx.r3 = 0;
  if (size < front::kMinArea) return;
  const uint32_t f = AlignUp(area, 8);
  if (end < uint64_t(f) + front::kSize) return;
  Zero(base, f, front::kSize);
  if (end < uint64_t(f) + front::kSize + reader::kArea) return;
  const uint32_t r = rex::CallGuestU32(ctx, base, ba::decoders::kSndBBitReaderCreate, {input, f + front::kSize, reader::kArea});
  if (r == 0) return;
  Set(base, f, front::kReader, r);
  const uint32_t core_area = f + front::kSize + reader::kArea;
  if (end < uint64_t(core_area) + core::kMinArea) {
    // The reader was already built in the area, so it is wiped again when the core cannot follow
    // it.
    Zero(base, r, reader::kSize);
    return;
  }
  const uint32_t c = rex::CallGuestU32(ctx, base, ba::decoders::kSndBMpegCoreCreate, {core_area, core::kMinArea});
  if (c == 0) {
    Zero(base, r, reader::kSize);
    return;
  }
  Set(base, f, front::kCore, c);
  Set(base, f, front::kInput, input);
  // Outputs beyond kMaxOutputs are ignored. The adapter addresses are copied into the front, so
  // the caller's array is not needed afterwards.
  const uint32_t kept = std::min(count, front::kMaxOutputs);
  rex::Store8(base, f + front::kOutputCount, uint8_t(kept));
  for (uint32_t i = 0; i < kept; ++i) Set(base, f, front::kOutputs + 4 * i, Get(base, outputs, 4 * i));
  ctx.r3 = f;
}
void SndBMpegFrontDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t f = uint32_t(ctx.r3);
  if (f == 0) return;
  // Both addresses are read first because the final clear erases the fields that hold them.
  // Nothing is released; the area stays with its owner.
  const uint32_t r = Get(base, f, front::kReader), c = Get(base, f, front::kCore);
  if (r != 0) Zero(base, r, reader::kSize);
  if (c != 0) rex::CallGuest(ctx, base, ba::decoders::kSndBMpegCoreDestroy, {c});
  Zero(base, f, front::kSize);
}
// Begins a stream from its header, and may be used again after a stop or an end. It clears the
// input-ended mark, so SndBMpegFrontEndInput has to be called after this, not before.
void SndBMpegFrontStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t f = uint32_t(ctx.r3);
  if (f == 0) return;
  Set(base, f, front::kDecodedSamples, 0);
  Set(base, f, front::kOutputSamples, 0);
  Set(base, f, front::kEarlierOutput, 0);
  rex::Store8(base, f + front::kInputEnded, 0);
  const uint32_t r = Get(base, f, front::kReader), c = Get(base, f, front::kCore);
  rex::CallGuest(ctx, base, ba::decoders::kSndBBitReaderInit, {r, Get(base, f, front::kInput)});
  if (c != 0) {
    ResetCore(ctx, base, c);
    // Creating the core gives it no reader; this is where it gets one, after the reset. Without
    // it, GatherHeader and StartFrame give up at once.
    Set(base, c, core::kReader, r);
  }
  rex::Store8(base, f + front::kState, uint8_t(front::kHeaderWanted));
}
// Drops the core's stream state but leaves the sample counters, so SndBMpegFrontProduced still
// gives the total until the next start.
void SndBMpegFrontStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t f = uint32_t(ctx.r3);
  if (f == 0) return;
  const uint32_t c = Get(base, f, front::kCore);
  if (c != 0) ResetCore(ctx, base, c);
  rex::Store8(base, f + front::kState, uint8_t(front::kStopped));
}

// Does at most one granule per call. Output room and input bits are both checked before anything
// is decoded, so a step that has to wait loses no data and can simply be repeated.
void DecodeStep(PPCContext& ctx, uint8_t* base, uint32_t f) {
  const uint32_t c = Get(base, f, front::kCore), r = Get(base, f, front::kReader);
  const uint32_t out = Get(base, f, front::kOutputs);
  const bool ended = rex::Load8(base, f + front::kInputEnded) != 0;
  // The core always writes 32-bit floats, whatever width its owner recorded.
  constexpr uint32_t kBytesPerSample = 4, kWanted = core::kGranuleSamples * kBytesPerSample;
  if (Available(ctx, base, out, adapter::kSideWrite) / kBytesPerSample < core::kGranuleSamples) return;
  // A counter at kGranules means that the frame is used up, or that the first one could not be
  // read, so a new frame is needed first.
  if (int32_t(Get(base, c, core::kGranule)) >= int32_t(core::kGranules)) {
    if (!ended && ReadableBytes(ctx, base, r) < Within(base, r, kFrameStartBytes)) return;
    const int32_t started = StartFrame(ctx, base, c);
    // A failed start is the end only if the input has ended and nothing is left to read. Otherwise
    // the counter still stands at kGranules and the next step searches on.
    if (started == 1 || (started < 0 && ended && ReadableBytes(ctx, base, r) == 0)) {
      rex::Store8(base, f + front::kState, uint8_t(front::kEnded));
      return;
    }
    if (started != 0) return;
  }
  // Counts the bits on hand: those already in the reader's bit store plus the readable bytes, less
  // the whole bytes in that store so they are not counted twice. With 13 stored bits and 10
  // readable bytes that is 13 + 8 * (10 - 1) = 85. The need is capped at half the ring, since a
  // small ring might never show a whole granule at once.
  if (!ended && rex::Load8(base, c + core::kFrameStarted) != 0 &&
      Get(base, r, reader::kBitCount) + 8 * uint64_t(ReadableBytes(ctx, base, r) - Get(base, r, reader::kBitCount) / 8) <
          std::min<uint64_t>(GranuleBits(base, c), 8ull * Within(base, r, ~0u)))
    return;
  uint32_t start = 0, size = 0;
  Lock(ctx, base, out, adapter::kSideWrite, kWanted, &start, &size);
  // The granule is written in one piece, so a shorter region is handed back whole and no input is
  // used.
  if (size != kWanted) {
    Pass(ctx, base, out, adapter::kReturn, adapter::kSideWrite, start, size);
    return;
  }
  const uint32_t produced = DecodeGranule(ctx, base, c, start);
  const uint32_t decoded = Get(base, f, front::kDecodedSamples), delivered = Get(base, f, front::kOutputSamples);
  // The first granules are decoded to run the synthesis in but not delivered. The choice is made
  // for a whole granule, from the count before it, which is why decoded and delivered samples are
  // counted apart.
  uint32_t keep = decoded >= front::kDroppedSamples ? produced : 0;
  // If no frame has started since the reset, the limit is 0: nothing is delivered and the state
  // becomes ended below.
  const uint32_t limit = rex::Load8(base, c + core::kFrameStarted) != 0 ? Get(base, c, core::kInfo + info::kTotalSamples) : 0;
  // Cuts the last granule to the stream's length. With a limit of 1000, 960 delivered and 96
  // produced, 40 are kept. The sum is taken in 64 bits so it cannot wrap.
  if (uint64_t(delivered) + keep > limit) keep = limit > delivered ? limit - delivered : 0;
  const uint32_t kept_bytes = keep * kBytesPerSample;
  Pass(ctx, base, out, adapter::kDeliver, adapter::kSideRead, start, kept_bytes);
  // The part of the locked region that was not delivered goes back to the write side. With 40 of
  // 96 samples kept, 160 bytes are delivered and 224 returned. A fully kept granule still makes
  // the return call, with an empty region.
  if (kept_bytes < size)
    Pass(ctx, base, out, adapter::kReturn, adapter::kSideWrite, start + kept_bytes, size - kept_bytes);
  else
    Pass(ctx, base, out, adapter::kReturn, adapter::kSideWrite, 0, 0);
  Set(base, f, front::kDecodedSamples, decoded + produced);
  Set(base, f, front::kOutputSamples, delivered + keep);
  if (delivered + keep >= limit) rex::Store8(base, f + front::kState, uint8_t(front::kEnded));
}

// Moves the stream on by one stage per call and returns early whenever input or room is short, so
// the owner calls it repeatedly.
void SndBMpegFrontStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t f = uint32_t(ctx.r3);
  if (f == 0 || Get(base, f, front::kCore) == 0) return;
  const uint32_t c = Get(base, f, front::kCore), r = Get(base, f, front::kReader);
  const bool ended = rex::Load8(base, f + front::kInputEnded) != 0;
  switch (rex::Load8(base, f + front::kState)) {
    case front::kHeaderWanted: {
      if (GatherHeader(ctx, base, c, ended) == 0) return;
      // The header may be complete while the frame start is not yet in. The state then stays as it
      // is, and the next call passes straight through GatherHeader.
      if (!ended && ReadableBytes(ctx, base, r) < Within(base, r, kFrameStartBytes)) return;
      // A first frame that cannot be read is skipped like any later one: the next step looks again.
      if (StartFrame(ctx, base, c) < 0) Set(base, c, core::kGranule, core::kGranules);
      // The state moves on whatever StartFrame answered, so the header stage runs to its end once
      // per start.
      rex::Store8(base, f + front::kState, uint8_t(front::kDecoding));
      return;
    }
    case front::kDecoding:
      DecodeStep(ctx, base, f);
      return;
    // Stopped and ended fronts do nothing here until SndBMpegFrontStart sets the state again.
    default:
      return;
  }
}
void SndBMpegFrontState(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(int8_t(rex::Load8(base, uint32_t(ctx.r3) + front::kState)));
}
// Counts delivered samples only: the dropped lead-in and anything cut at the stream's end are not
// included.
void SndBMpegFrontProduced(PPCContext& ctx, uint8_t* base) {
  const uint32_t f = uint32_t(ctx.r3);
  ctx.r3 = Get(base, f, front::kOutputSamples) + Get(base, f, front::kEarlierOutput);
}
void SndBMpegFrontSetOutputBits(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = Get(base, uint32_t(ctx.r3), front::kCore);
  if (c != 0) rex::Store8(base, c + core::kOutputBits, uint8_t(ctx.r4));
}
// Tells the steps to stop waiting for more input: a short header is parsed as it is, and frames
// and granules are tried with what is left. The mark holds until the next start.
void SndBMpegFrontEndInput(PPCContext& ctx, uint8_t* base) {
  if (ctx.r3 != 0) rex::Store8(base, uint32_t(ctx.r3) + front::kInputEnded, 1);
}

}  // namespace

// Ties each guest address to its function here. The front reaches the core's create and destroy
// through these same addresses, so arguments and results must keep to the guest registers, r3
// onwards.
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreCreate, SndBMpegCoreCreate)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreDestroy, SndBMpegCoreDestroy)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreReset, SndBMpegCoreReset)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreReadStreamHeader, SndBMpegCoreReadStreamHeader)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreStartFrame, SndBMpegCoreStartFrame)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegCoreDecodeGranule, SndBMpegCoreDecodeGranule)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontCreate, SndBMpegFrontCreate)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontDestroy, SndBMpegFrontDestroy)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontStart, SndBMpegFrontStart)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontStop, SndBMpegFrontStop)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontStep, SndBMpegFrontStep)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontState, SndBMpegFrontState)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontProduced, SndBMpegFrontProduced)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontSetOutputBits, SndBMpegFrontSetOutputBits)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegFrontEndInput, SndBMpegFrontEndInput)

}  // namespace game::audio_b_base::mpeg
