// The voice unit: joins a player's input stream to a voice. It makes the voice with a stream buffer
// of its own as the voice's input and, whenever the voice asks for data, moves bytes over (at most
// four region pairs per call); once the player's input has ended and run empty it tells the voice.
#include <algorithm>
#include <cstring>

#include "game/audio_b_base/layouts.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

// Feeds a voice from a player's stream by way of an intermediate buffer. Create allocates the unit
// and runs Initialise through its class table; Initialise makes the buffer and the voice and then
// registers the fill hook. From then on a request from the voice arrives in Pump, which copies
// bytes from the player's input to the voice input through the Convert slot and reports the end of
// input once the ended flag is set and the player's stream is empty. Finish undoes Initialise and
// has to run before Delete, which releases only the unit's own memory.
uint32_t U(const uint8_t* base, uint32_t unit, uint32_t off) { return rex::Load32(base, unit + off); }

// The voice input's capacity in bytes for a codec kind, 0 for kinds without a decoder.
uint32_t Capacity(uint32_t kind, uint32_t channels) {
  // For two channels this gives 272 bytes for kind 0, 1024 for kinds 1 and 5, and 600 for kind 2.
  // Initialise and the stream work size both use it, so the buffer that is created and the space
  // reserved for it stay in step.
  switch (kind) {
    case 0: return 136 * channels;
    case 1: case 5: return 512 * channels;
    case 2: return 300 * channels;
    default: return 0;
  }
}

// SndBVoiceUnitFinish (r3 unit).
void SndBVoiceUnitFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = rex::Low32(ctx.r3);
  // The voice goes first, because its decoder holds the voice input as its source of data.
  // Clearing the field lets Finish run again, or after an Initialise that never got a voice.
  if (const uint32_t voice = U(base, unit, voice_unit::kVoice); voice != 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceDestroy, {voice});
    rex::Store32(base, unit + voice_unit::kVoice, 0);
  }
  // Only the handle is dropped; no release call is made for the buffer, which came from the work
  // allocator.
  rex::Store32(base, unit + voice_unit::kVoiceInput, 0);
}

// SndBVoiceUnitInitialise (r3 unit, r4 config) -> 1, or 0 after Finish.
void SndBVoiceUnitInitialise(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = rex::Low32(ctx.r3), config = rex::Low32(ctx.r4);
  const uint32_t kind = U(base, config, voice_unit::kCfgCodecKind), channels = U(base, config, voice_unit::kCfgChannels);
  const uint32_t capacity = Capacity(kind, channels);
  bool ok = true;
  // These are the kinds for which Capacity is not 0. For others no buffer is made, ok stays true,
  // and the outcome is left to SndBVoiceCreate.
  if (kind == 0 || kind == 1 || kind == 2 || kind == 5) {
    rex::Store32(base, unit + voice_unit::kInput, U(base, config, voice_unit::kCfgInput));
    const uint32_t voice_input = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferCreate,
                                                   {U(base, config, voice_unit::kCfgWorkAllocator), capacity,
                                                    voice_unit::kVoiceInputExtra, voice_unit::kVoiceInputAlignment});
    rex::Store32(base, unit + voice_unit::kVoiceInput, voice_input);
    ok = voice_input != 0;
  } else {
    rex::Store32(base, unit + voice_unit::kVoiceInput, 0);
  }
  if (ok) {
    // The voice configuration is built in guest stack memory because the callee reads it by guest
    // address. It is gone at the end of this block, so it serves only for the duration of the
    // create call.
    rex::GuestStackFrame frame(ctx, base, voice_config::kSize);
    const uint32_t vcfg = frame.Local();
    // The words are copied by position, so their order must follow the voice_config offsets. The
    // assertion below checks the total size and would not notice two entries swapped.
    const uint32_t words[] = {U(base, config, voice_unit::kCfgOwner),      U(base, config, voice_unit::kCfgAllocator),
                              U(base, config, voice_unit::kCfgWorkAllocator), addr::kVoiceUnitContext,
                              channels,                            U(base, config, voice_unit::kCfgSourceRate),
                              U(base, unit, voice_unit::kVoiceInput),      U(base, config, voice_unit::kCfgSendValue),
                              U(base, config, voice_unit::kCfgStatusWord), kind,
                              U(base, config, voice_unit::kCfgExtra),      U(base, config, voice_unit::kCfgExtra + 4)};
    static_assert(sizeof(words) == voice_config::kSize);
    for (uint32_t i = 0; i < voice_config::kSize / 4; ++i) rex::Store32(base, vcfg + 4 * i, words[i]);
    const uint32_t voice = rex::CallGuestU32(ctx, base, addr::kSndBVoiceCreate, {vcfg});
    rex::Store32(base, unit + voice_unit::kVoice, voice);
    ok = voice != 0;
  }
  if (!ok) {
    // Finish copes with both failures, no buffer or no voice, since it tests the voice handle. The
    // unit itself stays allocated; Create deletes it when it sees the 0.
    rex::CallVirtual(ctx, base, unit, voice_unit::kSlotFinish, {});
    ctx.r3 = 0;
    return;
  }
  // Without a voice input Pump would have nowhere to write, so the hook is registered only when
  // one exists. The unit is passed as context and comes back to the hook in r3.
  if (U(base, unit, voice_unit::kVoiceInput) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceSetFillCallback, {U(base, unit, voice_unit::kVoice), addr::kSndBVoiceUnitFillHook, unit});
  }
  ctx.r3 = 1;
}

// SndBVoiceUnitCreate (r3 config) -> unit or 0.
void SndBVoiceUnitCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3);
  const uint32_t unit = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {voice_unit::kSize, U(base, config, voice_unit::kCfgAllocator), addr::kVoiceUnitTag, 4});
  if (unit == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceUnitNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, unit + voice_unit::kInput, 0, voice_unit::kSize - voice_unit::kInput);
  // The class word must be in place before the next call, which finds Initialise through it. The
  // fill above leaves everything in front of kInput untouched.
  rex::Store32(base, unit + voice_unit::kClass, addr::kSndBVoiceUnitClass);
  if (rex::Low32(rex::CallVirtual(ctx, base, unit, voice_unit::kSlotInitialise, {config})) == 0) {
    // Initialise has already run Finish when it returns 0, so only the memory is left to give
    // back.
    rex::CallVirtual(ctx, base, unit, voice_unit::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = unit;
}

// SndBVoiceUnitPump (r3 unit).
void Pump(PPCContext& ctx, uint8_t* base, uint32_t unit) {
  const uint32_t input = U(base, unit, voice_unit::kInput), voice_input = U(base, unit, voice_unit::kVoiceInput);
  // A missing stream counts as empty, so Pump needs no separate null checks. Side 1 is asked
  // before reading and side 0 before writing.
  auto available = [&](uint32_t stream, uint32_t side) {
    return stream == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBStreamAvailable, {stream, side});
  };
  if (available(input, 1) != 0 && available(voice_input, 0) != 0) {
    rex::GuestStackFrame frame(ctx, base, 2 * audio_b_base::region::kSize);
    const uint32_t from = frame.Local(), to = frame.Local(audio_b_base::region::kSize);
    for (int i = 0; i < 4; ++i) {
      // Both records are cleared on every pass, so a lock that leaves its record untouched reads
      // as length 0 and not as the previous pass's region.
      for (uint32_t r : {from, to}) rex::FillGuest(base, r, 0, audio_b_base::region::kSize);
      rex::CallGuest(ctx, base, ba::kSndBStreamLockForRead, {input, from});
      rex::CallGuest(ctx, base, ba::kSndBStreamLockForWrite, {voice_input, to});
      // The shorter region sets the amount: 100 readable bytes against 60 writable ones move 60,
      // and the other 40 stay in the input for a later pass or call.
      const uint32_t n = std::min(rex::Load32(base, from + audio_b_base::region::kLength), rex::Load32(base, to + audio_b_base::region::kLength));
      if (rex::Load32(base, from + audio_b_base::region::kLength) != 0) {
        rex::CallVirtual(ctx, base, unit, voice_unit::kSlotConvert, {rex::Load32(base, to), rex::Load32(base, from), n});
      }
      // Both sides are committed with the same n, so no byte is dropped or repeated. This happens
      // even when n is 0, before the loop ends, so each lock is matched by a commit.
      rex::CallGuest(ctx, base, ba::kSndBStreamCommitWrite, {voice_input, to, n});
      rex::CallGuest(ctx, base, ba::kSndBStreamCommitRead, {input, from, n});
      if (n == 0) break;
    }
  }
  // Checked after the copying, so the last bytes are handed over before the voice hears of the
  // end. Bytes may still wait in the voice input at that point, and the call is repeated on each
  // later Pump while the condition holds.
  if (U(base, unit, voice_unit::kInputEnded) == 1 && available(input, 1) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceEndOfInput, {U(base, unit, voice_unit::kVoice)});
  }
}
// Direct calls and the voice's fill hook do the same work; both receive the unit in r3.
void SndBVoiceUnitPump(PPCContext& ctx, uint8_t* base) { Pump(ctx, base, rex::Low32(ctx.r3)); }
void SndBVoiceUnitFillHook(PPCContext& ctx, uint8_t* base) { Pump(ctx, base, rex::Low32(ctx.r3)); }

// SndBVoiceUnitConvert (r3 unit, r4 destination, r5 source, r6 bytes): a plain copy.
void SndBVoiceUnitConvert(PPCContext& ctx, uint8_t* base) {
  // Pump can pass 0 bytes when the voice input has no room, and then neither address is
  // translated.
  if (const uint32_t n = rex::Low32(ctx.r6); n != 0) std::memmove(rex::HostPtr(base, rex::Low32(ctx.r4)), rex::HostPtr(base, rex::Low32(ctx.r5)), n);
}

// Only raises the flag; the voice is told by the next Pump that finds the input empty.
void SndBVoiceUnitSetInputEnded(PPCContext& ctx, uint8_t* base) { rex::Store32(base, rex::Low32(ctx.r3) + voice_unit::kInputEnded, 1); }

// SndBVoiceUnitDestroy (r3 unit).
void SndBVoiceUnitDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = rex::Low32(ctx.r3);
  // Finish must come first: Delete does not look at the voice handle, so the voice would be left
  // behind.
  rex::CallVirtual(ctx, base, unit, voice_unit::kSlotFinish, {});
  rex::CallVirtual(ctx, base, unit, voice_unit::kSlotDelete, {1});
}

// SndBVoiceUnitDelete (r3 unit, r4 flags) -> unit.
void SndBVoiceUnitDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = rex::Low32(ctx.r3);
  rex::Store32(base, unit + voice_unit::kClass, addr::kSndBVoiceUnitClass);
  // Bit 0 of the flags asks for the memory to be freed; without it only the class word is written.
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {unit, voice_unit::kSize});
  ctx.r3 = unit;
}

// SndBVoiceUnitWorkSize () -> the unit with its allocation overhead and the voice.
void SndBVoiceUnitWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t extra = rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4});
  // Covers one block for the unit, overhead included, plus what the voice asks for itself; stream
  // memory is counted separately below.
  ctx.r3 = uint32_t(extra + voice_unit::kSize + rex::CallGuestU32(ctx, base, addr::kSndBVoiceWorkSize));
}

// SndBVoiceUnitStreamWorkSize (r3 channels, r4 kind) -> the voice input and the voice's streams.
void SndBVoiceUnitStreamWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t channels = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4);
  // Uses the same capacity, extra and alignment as the creation in Initialise; two channels of
  // kind 2 ask for a 600-byte buffer in both places. A kind with capacity 0 still has its buffer
  // size queried.
  const uint32_t input = rex::CallGuestU32(ctx, base, ba::kSndBStreamBufferWorkSize,
                                           {Capacity(kind, channels), voice_unit::kVoiceInputExtra, voice_unit::kVoiceInputAlignment});
  ctx.r3 = uint32_t(input + rex::CallGuestU32(ctx, base, addr::kSndBVoiceStreamWorkSize, {channels, kind}));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBVoiceUnitCreate, SndBVoiceUnitCreate)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitInitialise, SndBVoiceUnitInitialise)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitFillHook, SndBVoiceUnitFillHook)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitPump, SndBVoiceUnitPump)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitConvert, SndBVoiceUnitConvert)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitSetInputEnded, SndBVoiceUnitSetInputEnded)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitFinish, SndBVoiceUnitFinish)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitDestroy, SndBVoiceUnitDestroy)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitDelete, SndBVoiceUnitDelete)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitWorkSize, SndBVoiceUnitWorkSize)
REX_GUEST_FUNCTION(addr::kSndBVoiceUnitStreamWorkSize, SndBVoiceUnitStreamWorkSize)

}  // namespace game::sound_b_engine
