// The voices' block-audio decoder (codec kind 5): library B's chunked block format decoded from the
// voice's input stream into one output stream per channel by the block codec, 1024 samples per
// channel in a block, at most 128 per channel in one output pass. The input is offered as the two
// regions before and after the ring's wrap, so the codec reads across it.
#include <algorithm>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_base {
namespace {

// Turns a voice's block-coded input stream into samples on its output streams, driven by a guest
// decoder object that keeps the phase, counts and codec handle between calls. Process repeats Step
// while it answers 1; Step reads a header when one is wanted, then runs Cycle, which feeds the
// codec a block if needed and moves samples out. Each pass keeps its regions and codec results in
// a Frame on the guest stack. Regions that are locked are returned or delivered before the pass
// ends, since the Frame that describes them goes away with it.
uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }

// Used bytes are delivered to the opposite side from the one they were locked on: read input goes
// back as room to write, written output becomes data to read.
constexpr uint32_t kSideWrite = 0, kSideRead = 1;
// The largest signed 32-bit value, so the lock's wanted size never limits the region.
constexpr uint32_t kWholeRegion = 0x7FFFFFFF;
constexpr uint32_t kOutputBytes = 4 * decoder_base::block_decoder::kBlockSamples;

// Holds only the guest address of a start and length pair; both are loaded anew on each call
// because guest functions rewrite them.
struct Region {
  uint32_t at;
  uint32_t start(const uint8_t* base) const { return L(base, at + region::kStart); }
  uint32_t size(const uint8_t* base) const { return L(base, at + region::kLength); }
};

// One pass's guest records: the two input regions, two split results, the output regions, their
// starts as the codec's destination array, and the codec's out words.
struct Frame {
  rex::GuestStackFrame frame;
  Region r1, r2, head, tail;
  // The constructor computes pointers from outputs and word from pointers, so these three must
  // stay declared in this order.
  uint32_t outputs, pointers, word;
  // Room for four single regions, then a region and a four-byte pointer per output, then 16 bytes
  // for four codec words. ReadHeader uses three of those words at once.
  Frame(PPCContext& ctx, uint8_t* base)
      : frame(ctx, base, 4 * region::kSize + decoder_base::kMaxOutputs * (region::kSize + 4) + 16),
        r1{frame.Local()}, r2{frame.Local(region::kSize)}, head{frame.Local(2 * region::kSize)}, tail{frame.Local(3 * region::kSize)},
        outputs(frame.Local(4 * region::kSize)), pointers(outputs + decoder_base::kMaxOutputs * region::kSize),
        word(pointers + 4 * decoder_base::kMaxOutputs) {}
  Region output(uint32_t k) const { return {outputs + region::kSize * k}; }
  uint32_t Word(const uint8_t* base, uint32_t i) const { return L(base, word + 4 * i); }
};

void Lock(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t side, uint32_t wanted, Region r) {
  // Cleared first, so a lock that fills in nothing reads as an empty region.
  S(base, r.at + region::kStart, 0);
  S(base, r.at + region::kLength, 0);
  rex::CallGuest(ctx, base, addr::kSndBStreamLock, {stream, side, wanted, r.at});
}

uint32_t Input(const uint8_t* base, uint32_t d) { return L(base, d + decoder_base::kInput); }
uint32_t Handle(const uint8_t* base, uint32_t d) { return L(base, d + decoder_base::kCore); }

void LockInput(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f) {
  // The order matters: the first lock takes the bytes up to the wrap and the second what follows
  // them, so r2 is empty when the readable bytes do not wrap.
  Lock(ctx, base, Input(base, d), kSideRead, kWholeRegion, f.r1);
  Lock(ctx, base, Input(base, d), kSideRead, kWholeRegion, f.r2);
}
void HandBackInput(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f) {
  // Returned in the reverse of the lock order, so each return gives back the end of what is still
  // locked.
  rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {uint32_t(Input(base, d)), kSideRead, f.r2.at});
  rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {uint32_t(Input(base, d)), kSideRead, f.r1.at});
}
// The first c bytes of R1 and R2 are consumed, the rest handed back.
void ConsumeInput(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f, uint32_t c) {
  const uint32_t input = Input(base, d), size1 = f.r1.size(base);
  // With regions of 100 and 50 bytes and c = 30, r2 goes back whole and r1 splits into 30 bytes
  // delivered and 70 returned. The later bytes are again returned first.
  if (c < size1) {
    rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {input, kSideRead, f.r2.at});
    rex::CallGuest(ctx, base, addr::kSndBRingRegion, {f.r1.at, c, f.head.at, f.tail.at});
    rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {input, kSideRead, f.tail.at});
    rex::CallGuest(ctx, base, addr::kSndBStreamDeliver, {input, kSideWrite, f.head.at});
  } else {
    // With the same regions and c = 120, r1 is used up and r2 splits into 20 delivered and 30
    // returned. When c equals the size of r1, the split is at 0 and all of r2 is returned.
    rex::CallGuest(ctx, base, addr::kSndBRingRegion, {f.r2.at, uint32_t(c - size1), f.head.at, f.tail.at});
    rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {input, kSideRead, f.tail.at});
    rex::CallGuest(ctx, base, addr::kSndBStreamDeliver, {input, kSideWrite, f.head.at});
    rex::CallGuest(ctx, base, addr::kSndBStreamDeliver, {input, kSideWrite, f.r1.at});
  }
}
// A codec call over both input regions: (handle, start 1, size 1, start 2, size 2, consumed out).
uint32_t OverInput(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f, uint32_t address) {
  // The consumed count lands in word 0, which Getter also writes, so callers must take it before
  // asking the codec anything else.
  S(base, f.word, 0);
  return rex::CallGuestU32(ctx, base, address,
                           {Handle(base, d), f.r1.start(base), f.r1.size(base), f.r2.start(base), f.r2.size(base), f.word});
}
uint32_t Getter(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f, uint32_t address) {
  // Preset to all ones, so a getter that writes nothing reads as -1: ReadHeader then refuses the
  // channel count or rate, and Cycle does not take it as a wish for input.
  S(base, f.word, 0xFFFFFFFFu);
  rex::CallGuest(ctx, base, address, {Handle(base, d), f.word});
  return f.Word(base, 0);
}

// The output streams the voice gave the decoder.
uint32_t OutputCount(const uint8_t* base, uint32_t d) {
  // Counts up to the first empty slot, so the streams must fill the slots from 0 without a gap; a
  // stream behind a gap is not counted.
  uint32_t n = 0;
  while (n < decoder_base::kMaxOutputs && L(base, d + decoder_base::kOutputs + 4 * n) != 0) ++n;
  return n;
}

// Phase 0: a header. Answers true when decoding follows in the same pass.
bool ReadHeader(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f) {
  LockInput(ctx, base, d, f);
  // No input yet is not an error: the phase stays as it is and a later pass tries again.
  if (f.r1.size(base) == 0) {
    HandBackInput(ctx, base, d, f);
    return false;
  }
  // Gives all the input back unconsumed before the notice, then sets a phase for which Step
  // neither reads a header nor decodes.
  auto refuse = [&](uint32_t message, bool with_count, uint32_t count) {
    HandBackInput(ctx, base, d, f);
    if (with_count) {
      rex::CallGuest(ctx, base, addr::kSndBNotify1, {0, message, count});
    } else {
      rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, message});
    }
    S(base, d + decoder_base::kPhase, decoder_base::kError);
    return false;
  };
  const uint32_t result = OverInput(ctx, base, d, f, addr::kSndBBlockCodecParseHeader);
  // Saved now because the getters below overwrite word 0.
  const uint32_t consumed = f.Word(base, 0);
  if (result != 0 && result != 9) return refuse(ba::decoders::kMsgBlockDecoderBadHeader, false, 0);
  const int32_t channels = int32_t(Getter(ctx, base, d, f, addr::kSndBBlockCodecChannels));
  const int32_t rate = int32_t(Getter(ctx, base, d, f, addr::kSndBBlockCodecRate));
  for (uint32_t i = 0; i < 3; ++i) S(base, f.word + 4 * i, 0);
  rex::CallGuest(ctx, base, addr::kSndBBlockCodecLength, {Handle(base, d), f.word, f.word + 4, f.word + 8});
  const int64_t blocks = int32_t(f.Word(base, 0)), lead = int32_t(f.Word(base, 1)), trail = int32_t(f.Word(base, 2));
  // Worked out in 64 bits so that large header values cannot overflow. For example, 10 blocks with
  // a lead of 1000 and a trail of 200 give 10240 - 1200 = 9040 samples.
  const int64_t total = blocks * 1024 - (lead + trail);
  rex::CallGuest(ctx, base, addr::kSndBBlockCodecSetRange, {Handle(base, d), uint64_t(lead), uint64_t(total)});
  // The upper limit on the total is what the 32-bit total field can hold.
  if (channels < 0 || rate <= 0 || total < 0 || total > 0xFFFFFFFFll) {
    return refuse(ba::decoders::kMsgBlockDecoderBadValues, false, 0);
  }
  // More channels than the format carries, or than the voice has output streams for, cannot play.
  if (channels > int32_t(decoder_base::block_decoder::kMaxChannels) || uint32_t(channels) > OutputCount(base, d)) {
    return refuse(ba::decoders::kMsgBlockDecoderChannels, true, uint32_t(channels));
  }
  S(base, d + decoder_base::kTotalSamples, uint32_t(total));
  // The callback is optional. It runs after the total is stored but before the channels, rate and
  // phase are.
  if (const uint32_t fn = L(base, d + decoder_base::kLengthCallback); fn != 0) {
    rex::CallGuest(ctx, base, fn, {L(base, d + decoder_base::kCallbackContext), uint32_t(total)});
  }
  S(base, d + decoder_base::kChannels, uint32_t(channels));
  // A header found later in the stream, after a block error, starts a fresh count against its own
  // total.
  S(base, d + decoder_base::kProduced, 0);
  rex::StoreF32(base, d + decoder_base::kSampleRate, float(double(rate)));
  // Consumed only once the header is accepted, which is why a refusal can still hand everything
  // back.
  ConsumeInput(ctx, base, d, f, consumed);
  S(base, d + decoder_base::kPhase, decoder_base::kDecoding);
  return true;
}

// kStop leaves the cycle loop but still lets Step check for the end of the stream; kAgain makes
// Step return at once.
enum class Pass { kGoOn, kStop, kAgain };

// One cycle of phase 1: a block in when the codec wants one, then up to 128 samples per channel out.
Pass Cycle(PPCContext& ctx, uint8_t* base, uint32_t d, const Frame& f, uint32_t* produced, uint32_t* result) {
  if (Getter(ctx, base, d, f, addr::kSndBBlockCodecWantsInput) == 1) {
    LockInput(ctx, base, d, f);
    const int32_t need = int32_t(Getter(ctx, base, d, f, addr::kSndBBlockCodecBlockBytes));
    // A block is decoded only when all its bytes are there; until then nothing is consumed.
    if (need > int32_t(f.r1.size(base) + f.r2.size(base))) {
      HandBackInput(ctx, base, d, f);
      *result = 0;
      return Pass::kStop;
    }
    const uint32_t r = OverInput(ctx, base, d, f, addr::kSndBBlockCodecDecode);
    if (r != 0 && r != 9) {
      // The failed block is given back whole, so the header parse in the next pass starts at its
      // first byte.
      HandBackInput(ctx, base, d, f);
      S(base, d + decoder_base::kPhase, decoder_base::kHeaderWanted);  // look for a header in the following bytes
      return Pass::kAgain;
    }
    ConsumeInput(ctx, base, d, f, f.Word(base, 0));
  }
  // The cap keeps k within the Frame's region and pointer arrays.
  const uint32_t channels = std::min(L(base, d + decoder_base::kChannels), decoder_base::kMaxOutputs);
  auto output = [&](uint32_t k) { return L(base, d + decoder_base::kOutputs + 4 * k); };
  for (uint32_t k = 0; k < channels; ++k) {
    const Region r = f.output(k);
    Lock(ctx, base, output(k), kSideWrite, kOutputBytes, r);
    // Every channel needs room for a full output block before the codec is asked for samples, so a
    // full stream loses none. If channel 1 falls short, the regions of channels 0 and 1 are both
    // returned.
    if (r.start(base) == 0 || r.size(base) < kOutputBytes) {
      for (uint32_t j = 0; j <= k; ++j)
        rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {uint32_t(output(j)), kSideWrite, f.output(j).at});
      *result = 0;
      return Pass::kAgain;  // ends the pass at once; the caller answers the result
    }
    S(base, f.pointers + 4 * k, r.start(base));
  }
  S(base, f.word, 0);
  rex::CallGuest(ctx, base, addr::kSndBBlockCodecOutput, {Handle(base, d), f.pointers, channels, decoder_base::block_decoder::kBlockSamples, f.word});
  const int32_t n = int32_t(f.Word(base, 0));
  for (uint32_t k = 0; k < channels; ++k) {
    const Region r = f.output(k);
    if (n <= 0) {
      rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {uint32_t(output(k)), kSideWrite, r.at});
      continue;
    }
    // With n = 100, the first 400 bytes are delivered and the other 112 of the 512 go back as
    // room.
    if (uint32_t(n) < decoder_base::block_decoder::kBlockSamples) {
      rex::CallGuest(ctx, base, addr::kSndBRingRegion, {r.at, uint32_t(uint32_t(n) * 4), f.head.at, f.tail.at});
      rex::CallGuest(ctx, base, addr::kSndBStreamReturn, {uint32_t(output(k)), kSideWrite, f.tail.at});
      rex::CallGuest(ctx, base, addr::kSndBStreamDeliver, {uint32_t(output(k)), kSideRead, f.head.at});
    } else {
      rex::CallGuest(ctx, base, addr::kSndBStreamDeliver, {uint32_t(output(k)), kSideRead, r.at});
    }
  }
  // A cycle without samples asks for another call; a later cycle in the same pass that lacks a
  // block's bytes or output room sets the result back to 0.
  if (n > 0) {
    *produced += uint32_t(n);
  } else {
    *result = 1;
  }
  return Pass::kGoOn;
}

uint32_t Step(PPCContext& ctx, uint8_t* base, uint32_t d, uint32_t count) {
  uint32_t result = 0;
  // Clearing the enable word stops the decoder at its next step, whatever state it was in.
  if (L(base, d + decoder_base::kEnable) == 0) S(base, d + decoder_base::kRunState, decoder_base::kIdle);
  if (L(base, d + decoder_base::kRunState) == decoder_base::kRunning) {
    Frame f(ctx, base);
    uint32_t phase = L(base, d + decoder_base::kPhase);
    if (phase == decoder_base::kHeaderWanted) {
      if (!ReadHeader(ctx, base, d, f)) return 0;
      phase = decoder_base::kDecoding;
    }
    if (phase == decoder_base::kDecoding) {
      // The extra cycle covers the remainder, so a pass can exceed the count: 300 gives 3 cycles,
      // up to 384 samples, and 0 still gives one.
      const uint32_t cycles = count / decoder_base::block_decoder::kBlockSamples + 1;
      uint32_t p = 0;
      for (uint32_t i = 0; i < cycles; ++i) {
        // Within a cycle only a block error changes the phase, which is how the two kAgain cases
        // are told apart below.
        const uint32_t phase_before = L(base, d + decoder_base::kPhase);
        const Pass pass = Cycle(ctx, base, d, f, &p, &result);
        if (pass == Pass::kStop) break;
        if (pass == Pass::kAgain) {
          // A block error asks to be called again; a full output ends the pass with 0. The samples
          // this pass delivered before still count, or the stream would never reach its total.
          S(base, d + decoder_base::kProduced, L(base, d + decoder_base::kProduced) + p);
          return L(base, d + decoder_base::kPhase) != phase_before ? 1 : 0;
        }
      }
      S(base, d + decoder_base::kProduced, L(base, d + decoder_base::kProduced) + p);
      // A pass that delivered something but less than the count is repeated even after kStop. If
      // the repeat delivers nothing, this line leaves the result alone and the loop in Process can
      // end.
      if (count > p && p != 0) result = 1;
    }
    const uint32_t a = rex::CallGuestU32(ctx, base, addr::kSndBStreamAvailable, {Input(base, d), kSideRead});
    const uint32_t b = rex::CallGuestU32(ctx, base, addr::kSndBStreamAvailable, {L(base, d + decoder_base::kOutputs), kSideRead});
    // Finished means the input has ended and been read, the output has been drained and the total
    // reached. Looking at the first output alone is enough for the drain test only while the
    // channels are drained together.
    if (rex::Load8(base, d + decoder_base::kInputEnded) == 1 && a == 0 && b == 0 &&
        L(base, d + decoder_base::kProduced) >= L(base, d + decoder_base::kTotalSamples)) {
      S(base, d + decoder_base::kRunState, decoder_base::kFinished);
    }
  }
  // Matters only when the enable word was cleared during this pass, as the check at the top
  // handles the earlier case.
  if (L(base, d + decoder_base::kRunState) == decoder_base::kFinished && L(base, d + decoder_base::kEnable) == 0) S(base, d + decoder_base::kRunState, decoder_base::kIdle);
  return result;
}

// SndBBlockDecoderStep (r3 decoder, r4 count) -> 1 when it should be called again at once.
void SndBBlockDecoderStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// SndBBlockDecoderProcess (r3 decoder, r4 count).
void SndBBlockDecoderProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = rex::Low32(ctx.r3), count = rex::Low32(ctx.r4);
  // The body is empty because Step does all the work; any answer other than 1 ends the loop.
  while (rex::CallGuestU32(ctx, base, ba::decoders::kSndBBlockDecoderStep, {d, count}) == 1) {
  }
}

// SndBBlockDecoderDelete (r3 decoder, r4 flags) -> decoder.
void SndBBlockDecoderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, d + decoder_base::kClass, addr::kSndBDecoderClass);
  // Bit 0 of the flags asks for the object's memory to be freed too; the address returned
  // afterwards must then not be used.
  if ((flags & 1) != 0) rex::CallGuest(ctx, base, addr::kSndBDelete, {d, decoder_base::block_decoder::kSize});
  ctx.r3 = d;
}

// SndBBlockDecoderDestroy (r3 decoder): the codec handle, the library reference, the codec memory,
// then the object.
void SndBBlockDecoderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = rex::Low32(ctx.r3);
  // The handle goes before the memory because the codec was created inside that memory.
  if (const uint32_t handle = Handle(base, d); handle != 0) {
    rex::CallGuest(ctx, base, addr::kSndBBlockCodecDestroy, {handle});
    S(base, d + decoder_base::kCore, 0);
  }
  // Called even without a handle, to pair with the Init in Create, so Destroy is only for decoders
  // that got as far as Init.
  rex::CallGuest(ctx, base, addr::kSndBBlockCodecFinish, {});
  if (const uint32_t memory = L(base, d + decoder_base::block_decoder::kCodecMemory); memory != 0) {
    rex::CallGuest(ctx, base, addr::kSndBAllocatorFree, {L(base, d + decoder_base::block_decoder::kAllocator), memory});
    S(base, d + decoder_base::block_decoder::kCodecMemory, 0);
  }
  rex::CallVirtual(ctx, base, d, decoder_base::kSlotDelete, {1});
}

// SndBBlockDecoderCreate (r3 allocator, r4 channels) -> decoder or 0. The channel count comes from
// the voice: 1 to 8.
void SndBBlockDecoderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), channels = rex::Low32(ctx.r4);
  ctx.r3 = 0;
  if (channels == 0 || channels > decoder_base::kMaxOutputs) {
    rex::CallGuest(ctx, base, addr::kSndBNotify1, {0, ba::decoders::kMsgBlockDecoderChannels, channels});
    ctx.r3 = 0;
    return;
  }
  const uint32_t d = rex::CallGuestU32(ctx, base, addr::kSndBNewMode1, {decoder_base::block_decoder::kSize, allocator, ba::decoders::kBlockDecoderTag, 4});
  if (d == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, ba::decoders::kMsgBlockDecoderNoMemory});
    ctx.r3 = 0;
    return;
  }
  // Zeroing matters for cleanup: Destroy skips a handle or codec memory that is still 0.
  rex::FillGuest(base, d, 0, decoder_base::block_decoder::kSize);
  S(base, d + decoder_base::kClass, ba::decoders::kSndBBlockDecoderClass);
  S(base, d + decoder_base::block_decoder::kAllocator, allocator);
  const uint32_t size = channels * decoder_base::block_decoder::kMemoryPerChannel + decoder_base::block_decoder::kMemoryExtra;
  const uint32_t memory = rex::CallGuestU32(ctx, base, addr::kSndBAllocSlot0, {allocator, size, ba::decoders::kBlockDecoderMemoryTag, 4});
  if (memory == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, ba::decoders::kMsgBlockDecoderNoCodecMemory});
    // Init has not run yet, so this goes straight to the delete slot and not through Destroy,
    // whose Finish would have no matching Init.
    rex::CallVirtual(ctx, base, d, decoder_base::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  S(base, d + decoder_base::block_decoder::kCodecMemory, memory);
  rex::CallGuest(ctx, base, addr::kSndBBlockCodecInit, {});
  // The codec writes its handle directly into the decoder, and any nonzero answer is a failure.
  // Destroy then undoes Init and frees both allocations.
  if (rex::CallGuestU32(ctx, base, addr::kSndBBlockCodecCreate, {channels, 0, memory, size, d + decoder_base::kCore}) != 0) {
    rex::CallGuest(ctx, base, ba::decoders::kSndBBlockDecoderDestroy, {d});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = d;
}

// SndBBlockDecoderWorkSize (r3 channels) -> bytes: twice (1792 per channel, a lock's work size, 560).
void SndBBlockDecoderWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t channels = rex::Low32(ctx.r3);
  const uint32_t lock = rex::CallGuestU32(ctx, base, addr::kSndBLockWorkSizeExtra, {4});
  // For 2 channels this is 2 * (3584 + lock + 560), or 8288 bytes plus twice the lock's size.
  ctx.r3 = 2 * (1792 * channels + lock + 560);
}

}  // namespace

REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderCreate, SndBBlockDecoderCreate)
REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderDestroy, SndBBlockDecoderDestroy)
REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderProcess, SndBBlockDecoderProcess)
REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderStep, SndBBlockDecoderStep)
REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderDelete, SndBBlockDecoderDelete)
REX_GUEST_FUNCTION(addr::decoders::kSndBBlockDecoderWorkSize, SndBBlockDecoderWorkSize)

}  // namespace game::audio_b_base
