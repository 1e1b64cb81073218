// The lobby's voice object: the voice chat engine's creation and shutdown, local and remote
// talkers, collecting captured voice into a chunk list and handing received chunks to the engine.
#include <algorithm>
#include <cstring>

#include "game/online/addresses.h"
#include "game/sound/addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "traffic_internal.h"

namespace game::online {
namespace {

using namespace traffic;
// The processing mode every talker gets; the value is the platform engine's (ours: plain voice).
constexpr uint32_t kProcessingMode = guest::voice_engine::kModePlainVoice;
constexpr uint32_t kRoomBeforeSend = 41;  // a buffer with this little room is sent before it is read again
constexpr uint32_t kSendAbove = 294;      // a buffer filled past this is sent at once
constexpr uint32_t kSendAfterMs = 200;
constexpr uint32_t kMaxRemoteListed = 7;

uint32_t Engine(const uint8_t* base, uint32_t v) { return rex::Load32(base, v + voice::kEngine); }
uint32_t Flag(const uint8_t* base, uint32_t v, uint32_t u) { return rex::Load32(base, v + voice::kTalkerFlags + 4 * u); }
uint32_t Fill(const uint8_t* base, uint32_t v, uint32_t u) { return rex::Load16(base, v + voice::kFillCounts + 2 * u); }
void SetFill(uint8_t* base, uint32_t v, uint32_t u, uint32_t n) { rex::Store16(base, v + voice::kFillCounts + 2 * u, uint16_t(n)); }
uint32_t Buffer(uint32_t v, uint32_t u) { return v + voice::kBuffers + voice::kBufferSize * u; }

// A word holding the processing mode on the caller's frame.
uint32_t ModeWord(uint8_t* base, rex::GuestStackFrame& frame) {
  const uint32_t at = frame.Local();
  rex::Store32(base, at, kProcessingMode);
  return at;
}

// VoiceObjectSetup (r3 = voice object) -> r3 = the engine's creation result
void VoiceObjectSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 13 * 4 + 8);
  const uint32_t block = frame.Local(), mode_a = block + 13 * 4, mode_b = mode_a + 4;
  rex::FillGuest(base, block, 0, 13 * 4);
  rex::Store32(base, mode_a, kProcessingMode);
  rex::Store32(base, mode_b, kProcessingMode);
  const uint32_t words[6] = {7, 4, mode_a, 1, mode_b, 1};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, block + 4 * i, words[i]);
  rex::Store32(base, block + 12 * 4, uint32_t(rex::CallGuest(ctx, base, sound::addr::kAudioEnginePointer, {})));
  const uint64_t r = rex::CallGuest(ctx, base, guest::kVoiceEngineCreate, {block, 0, v + voice::kEngine});
  rex::Store32(base, v + voice::kLastSend, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  ctx.r3 = r;
}

// VoiceObjectShutdown (r3 = voice object)
void VoiceObjectShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3), engine = Engine(base, v);
  if (engine == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8 + 8 * kMaxRemoteListed);
  const uint32_t count = frame.Local(), ids = count + 8;
  rex::Store32(base, count, kMaxRemoteListed);
  rex::CallVirtual(ctx, base, engine, voice::kSlotListRemote, {count, ids});
  const uint32_t listed = std::min(rex::Load32(base, count), kMaxRemoteListed);
  for (uint32_t i = 0; i < listed; ++i)
    rex::CallVirtual(ctx, base, engine, voice::kSlotUnregisterRemote, {rex::Load64(base, ids + 8 * i)});
  for (uint32_t u = 0; u < voice::kUsers; ++u) {
    if (Flag(base, v, u) == 0) continue;
    rex::CallVirtual(ctx, base, engine, voice::kSlotUnregisterLocal, {u});
    rex::Store32(base, v + voice::kTalkerFlags + 4 * u, 0);
  }
  rex::CallVirtual(ctx, base, engine, voice::kSlotRelease, {});
  rex::Store32(base, v + voice::kEngine, 0);
}

// VoiceLocalTalkerAdd (r3 = voice object, r4 = local user 0-3)
void VoiceLocalTalkerAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3), u = uint32_t(ctx.r4), engine = Engine(base, v);
  if (engine == 0 || u >= voice::kUsers) return;
  if (Flag(base, v, u) != 1) rex::CallVirtual(ctx, base, engine, voice::kSlotRegisterLocal, {u});
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::CallVirtual(ctx, base, engine, voice::kSlotLocalModes, {u, ModeWord(base, frame), 1});
  rex::Store32(base, v + voice::kTalkerFlags + 4 * u, 1);
  rex::Store32(base, v + voice::kUserWords + 4 * u, 0);
  SetFill(base, v, u, 0);
}

// VoiceTalkerAdd (r3 = voice object, r4 = player id)
void VoiceTalkerAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3), engine = Engine(base, v);
  const uint64_t id = ctx.r4;
  if (engine == 0) return;
  rex::CallVirtual(ctx, base, engine, voice::kSlotRegisterRemote, {id, 0, 0, 0});
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::CallVirtual(ctx, base, engine, voice::kSlotRemoteModes, {id, ModeWord(base, frame), 1});
  for (uint32_t u = 0; u < voice::kUsers; ++u)
    if (Flag(base, v, u) != 0) rex::CallVirtual(ctx, base, engine, voice::kSlotHeardBy, {id, u, 0});
}

// VoiceTalkerRemove (r3 = voice object, r4 = player id) -> r3 = the engine's result
void VoiceTalkerRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = Engine(base, uint32_t(ctx.r3));
  const uint64_t id = ctx.r4;
  ctx.r3 = engine == 0 ? 0 : rex::CallVirtual(ctx, base, engine, voice::kSlotUnregisterRemote, {id});
}

// VoiceOutputPending (r3 = voice object) -> r3 = 1 when the captured voice should go out now
void VoiceOutputPending(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3), engine = Engine(base, v);
  ctx.r3 = 0;
  if (engine == 0) return;
  const uint32_t mask = uint32_t(rex::CallVirtual(ctx, base, engine, voice::kSlotCapturedMask, {}));
  bool ready = false;
  uint16_t total = 0;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t size = frame.Local(), extra = size + 4;
  for (uint32_t u = 0; u < voice::kUsers; ++u) {
    if (Flag(base, v, u) == 0) continue;
    uint32_t fill = Fill(base, v, u);
    if ((mask >> u & 1) != 0) {
      const uint32_t room = voice::kBufferSize - fill;
      if (room <= kRoomBeforeSend) {
        ready = true;
      } else {
        rex::Store32(base, size, room);
        rex::Store32(base, extra, 0);
        rex::CallVirtual(ctx, base, engine, voice::kSlotReadCaptured, {u, Buffer(v, u) + fill, size, extra});
        // The engine cannot write more than the room it was given.
        fill += std::min(rex::Load32(base, size), room);
        SetFill(base, v, u, fill);
        if (fill > kSendAbove) ready = true;
      }
    }
    total = uint16_t(total + fill);
  }
  uint32_t result = 1;
  if (!ready)
    result =
        total != 0 && rex::CallGuestU32(ctx, base, guest::kReadTickCount) - rex::Load32(base, v + voice::kLastSend) >
                          kSendAfterMs
            ? 1
            : 0;
  ctx.r3 = result;
}

// VoiceOutputRead (r3 = voice object, r4 = destination, r5 = capacity) -> r3 = bytes written
void VoiceOutputRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3);
  uint32_t d = uint32_t(ctx.r4), capacity = uint16_t(ctx.r5), written = 0;
  bool all = true;
  for (uint32_t u = 0; u < voice::kUsers && capacity != 0; ++u) {
    const uint32_t n = Fill(base, v, u);
    if (n == 0) continue;
    if (capacity < n + voice::kChunkHeader) {
      all = false;
      continue;
    }
    rex::Store8(base, d, uint8_t(u));
    rex::Store16(base, d + 1, uint16_t(n));
    std::memmove(rex::HostPtr(base, d + voice::kChunkHeader), rex::HostPtr(base, Buffer(v, u)), n);
    SetFill(base, v, u, 0);
    d += n + voice::kChunkHeader;
    written += n + voice::kChunkHeader;
    capacity -= n + voice::kChunkHeader;
  }
  if (all) rex::Store32(base, v + voice::kLastSend, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  ctx.r3 = written;
}

// VoiceDataSubmit (r3 = voice object, r4 = chunk list, r5 = its length, r6 = the sender's player id).
// Reads only inside the list: a header needs 3 bytes, a chunk at most a capture buffer's size.
void VoiceDataSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = uint32_t(ctx.r3), engine = Engine(base, v);
  uint32_t p = uint32_t(ctx.r4), length = uint16_t(ctx.r5);
  const uint64_t id = ctx.r6;
  if (engine == 0) return;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t size = frame.Local();
  while (length != 0) {
    if (length < voice::kChunkHeader) return NoteDropped(uint32_t(id), "voice chunk header cut short", length);
    const uint32_t n = rex::Load16(base, p + 1);
    if (n > voice::kBufferSize) return NoteDropped(uint32_t(id), "voice chunk too long", n);
    if (n + voice::kChunkHeader > length) return NoteDropped(uint32_t(id), "voice chunk past the list", n);
    rex::Store32(base, size, n);
    rex::CallVirtual(ctx, base, engine, voice::kSlotSubmit, {id, p + voice::kChunkHeader, size});
    p += n + voice::kChunkHeader;
    length -= n + voice::kChunkHeader;
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kVoiceObjectSetup, VoiceObjectSetup)
REX_GUEST_FUNCTION(addr::kVoiceObjectShutdown, VoiceObjectShutdown)
REX_GUEST_FUNCTION(addr::kVoiceLocalTalkerAdd, VoiceLocalTalkerAdd)
REX_GUEST_FUNCTION(addr::kVoiceTalkerAdd, VoiceTalkerAdd)
REX_GUEST_FUNCTION(addr::kVoiceTalkerRemove, VoiceTalkerRemove)
REX_GUEST_FUNCTION(addr::kVoiceOutputPending, VoiceOutputPending)
REX_GUEST_FUNCTION(addr::kVoiceOutputRead, VoiceOutputRead)
REX_GUEST_FUNCTION(addr::kVoiceDataSubmit, VoiceDataSubmit)

}  // namespace game::online
