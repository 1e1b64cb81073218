// The player's run control (start, halt, stop, the stop that ends the feed), its update, which pumps
// the region stream and the voice and follows their states, and the forwarders to its voice.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// Kinds whose stream the player's update pumps on each pass. For other kinds the stop that ends
// the feed leaves the stream's run word alone.
bool PumpedKind(uint32_t kind) { return kind == 0 || kind == 1 || kind == 5 || kind == 2; }

void SndBPlayerStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  const uint32_t voice = L(base, p + player::kVoice);
  // Without a voice nothing is started and the state stays as it was.
  if (voice == 0) return;
  if (const uint32_t stream = L(base, p + player::kStream); stream != 0) {
    const uint32_t state = L(base, stream + region_stream::kState);
    // Only a stream at rest is rewound to its first region; one that is running or draining
    // carries on from where it is. Preparation is not reset, so a region table read earlier is
    // used again.
    if (state == region_stream::kIdle || state == region_stream::kFinished) {
      S(base, stream + region_stream::kRun, 1);
      S(base, stream + region_stream::kState, region_stream::kRunning);
      rex::Store8(base, stream + region_stream::kNext, 0);
    }
  }
  rex::CallGuest(ctx, base, addr::kSndBVoiceRequestRun, {voice});
  // The held word may have been set while there was no voice, so it is passed on here.
  if (L(base, p + player::kHeld) == 1) rex::CallGuest(ctx, base, addr::kSndBVoiceSetHeldFlag, {voice, 1});
  S(base, p + player::kState, player::kStarted);
  // A stop request left from an earlier run would make the next update wind the player down again.
  S(base, p + player::kStopRequest, 0);
}

// The three stop requests: halt, stop, and the stop that also ends a pumped stream's feed.
void StopRequest(PPCContext& ctx, uint8_t* base, uint32_t request, bool end_feed) {
  const uint32_t p = rex::Low32(ctx.r3);
  const uint32_t state = L(base, p + player::kState);
  if (state == player::kIdle) return;
  // A finished player has nothing left to stop, so it turns idle at once and no request is
  // recorded.
  if (state == player::kFinished) {
    S(base, p + player::kState, player::kIdle);
    return;
  }
  if (end_feed && PumpedKind(L(base, p + player::kSourceKind))) {
    // A pumped kind always has a stream; a player whose set-up failed half-way may not.
    if (const uint32_t stream = L(base, p + player::kStream); stream != 0) S(base, stream + region_stream::kRun, 0);
  }
  if (const uint32_t voice = L(base, p + player::kVoice); voice != 0) rex::CallGuest(ctx, base, request, {voice});
  // This only records the request. The update moves the state on once the voice has come to rest
  // and the stream, if there is one, has gone idle.
  S(base, p + player::kStopRequest, 1);
}
// Halt and stop differ only in the voice routine they call; both leave the stream feeding until
// the update sees the voice at rest.
void SndBPlayerHalt(PPCContext& ctx, uint8_t* base) { StopRequest(ctx, base, addr::kSndBVoiceRequestHalt, false); }
void SndBPlayerStop(PPCContext& ctx, uint8_t* base) { StopRequest(ctx, base, addr::kSndBVoiceRequestStop, false); }
void SndBPlayerStopFeed(PPCContext& ctx, uint8_t* base) { StopRequest(ctx, base, addr::kSndBVoiceRequestStop, true); }

// One stream pump; a region count the stream reports goes to the voice.
void PumpStream(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t stream, uint32_t event) {
  // The event word lies in guest memory, and the pump writes the number of regions there on the
  // update that reads the region table.
  rex::CallVirtual(ctx, base, stream, region_stream::kSlotPump, {event});
  const uint32_t voice = L(base, p + player::kVoice);
  if (L(base, event) != 0 && voice != 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceSetByte01, {voice, L(base, event) & 0xFF});
    rex::CallGuest(ctx, base, addr::kSndBVoiceMarkChanged, {voice});
    // Cleared once it is delivered, so that later passes do not send the same count to the voice
    // again.
    S(base, event, 0);
  }
}

void SndBPlayerUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  const uint32_t state = L(base, p + player::kState);
  // A failed player is not turned away here, so it can still be stopped and brought to idle.
  if (state == player::kIdle || state == player::kFinished) return;
  rex::GuestStackFrame frame(ctx, base, 4);
  // The pump takes a guest address, so the word has to live in the guest stack frame and not in a
  // C++ local.
  const uint32_t event = frame.Local();
  S(base, event, 0);
  const uint32_t stream = L(base, p + player::kStream);
  if (PumpedKind(L(base, p + player::kSourceKind)) && stream != 0) {
    // In each pass the stream is pumped before the voice, so data handed over in a pass is there
    // when the voice is pumped.
    for (uint32_t pass = 0; pass < player::kPumpsPerUpdate; ++pass) {
      PumpStream(ctx, base, p, stream, event);
      if (L(base, stream + region_stream::kState) == region_stream::kFailed) S(base, p + player::kState, player::kFailed);
      if (const uint32_t voice = L(base, p + player::kVoice); voice != 0) rex::CallGuest(ctx, base, addr::kSndBVoicePump, {voice});
    }
    const uint32_t s = L(base, stream + region_stream::kState);
    const uint32_t voice = L(base, p + player::kVoice);
    // A draining or finished stream has no further region to hand over, so the voice is told to
    // watch for its end.
    if ((s == region_stream::kDraining || s == region_stream::kFinished) && voice != 0) rex::CallGuest(ctx, base, addr::kSndBVoiceSetEndPoll, {voice});
  }
  const uint32_t voice = L(base, p + player::kVoice);
  // Asks the voice anew at each call, and counts a missing voice as ended.
  auto head = [&] { return voice != 0 ? rex::CallGuestU32(ctx, base, addr::kSndBVoiceQueueHead, {voice}) : player::kHeadEnded; };
  if (L(base, p + player::kStopRequest) == 1) {
    if (head() >= 2) return;  // the voice has not come to rest yet
    if (stream == 0) {
      S(base, p + player::kState, player::kIdle);
      return;
    }
    // The feed is cut only now, after the voice has come to rest. The extra pump lets the stream
    // act on the cleared run word in this same update. A file stream turns idle only when its
    // loader does, so this branch may run over several updates.
    S(base, stream + region_stream::kRun, 0);
    PumpStream(ctx, base, p, stream, event);
    const uint32_t s = L(base, stream + region_stream::kState);
    // The stop request stays set, which does no harm because an idle player is passed over above;
    // the next start clears it.
    if (s == region_stream::kIdle) S(base, p + player::kState, player::kIdle);
    if (s == region_stream::kFailed) S(base, p + player::kState, player::kFailed);
    return;
  }
  if (voice == 0) {
    S(base, p + player::kState, player::kFinished);
    return;
  }
  // The player state is read again for the change to playing, because the pump loop may have set
  // it to failed since the start of this update. Head values 3 and 4 turn a started player into a
  // playing one, and do not touch a failed one.
  const uint32_t h = head();
  if (h == player::kHeadEnded) {
    S(base, p + player::kState, player::kFinished);
  } else if ((h == 3 || h == 4) && L(base, p + player::kState) == player::kStarted) {
    S(base, p + player::kState, player::kPlaying);
  }
}

void SndBPlayerReleaseVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Low32(ctx.r3);
  // Must come before the voice word is cleared, because the stop request finds the voice through
  // that word. From then on the forwarders below do nothing for this player.
  rex::CallGuest(ctx, base, addr::kSndBPlayerStopFeed, {p});
  S(base, p + player::kVoice, 0);
}

void SndBPlayerSourceValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = L(base, rex::Low32(ctx.r3) + player::kStream);
  if (stream == 0) {
    // The answer is a float, so the zero goes into f1 and r3 is left alone.
    ctx.f1 = rex::LoadF32(base, addr::kZeroF);
    return;
  }
  rex::CallVirtual(ctx, base, stream, player::kSourceSlotValue);
}

// ---- forwarders ----

uint32_t Voice(uint8_t* base, const PPCContext& ctx) { return L(base, rex::Low32(ctx.r3) + player::kVoice); }

// Forwards to a voice routine with the registers after r3 unchanged; nothing without a voice.
template <uint32_t kTarget>
void ToVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = Voice(base, ctx);
  if (voice == 0) return;
  // Only r3 changes, from player to voice, so one template serves routines with different word and
  // float arguments.
  ctx.r3 = voice;
  rex::CallGuest(ctx, base, kTarget);
}
// As ToVoice, answering 0 without a voice.
template <uint32_t kTarget>
void ReadVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = Voice(base, ctx);
  if (voice == 0) {
    // Without this, r3 would still hold the player's address and the caller would take it for the
    // answer.
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = voice;
  rex::CallGuest(ctx, base, kTarget);
}

void SndBPlayerHasVoice(PPCContext& ctx, uint8_t* base) { ctx.r3 = Voice(base, ctx) != 0 ? 1 : 0; }
void SndBPlayerSetHeldFlag(PPCContext& ctx, uint8_t* base) {
  // Both values are copied first, because the call below loads r3 and r4 with its own arguments.
  const uint32_t p = rex::Low32(ctx.r3), value = rex::Low32(ctx.r4);
  if (const uint32_t voice = L(base, p + player::kVoice); voice != 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceSetHeldFlag, {voice, value});
  }
  // Stored with or without a voice, so that a later start can pass it on; start does so only for
  // the value 1.
  S(base, p + player::kHeld, value);
}
void SndBPlayerSetSingleLoop(PPCContext& ctx, uint8_t* base) {
  // Has an effect only if set before the region table is read, as the word is looked at only
  // there. A 1 cuts the table to its first region and repeats it; for data in memory this happens
  // only when the table marks no loop of its own.
  if (const uint32_t stream = L(base, rex::Low32(ctx.r3) + player::kStream); stream != 0) S(base, stream + region_stream::kSingleLoop, rex::Low32(ctx.r4));
}
void SndBPlayerNoOp(PPCContext&, uint8_t*) {}

}  // namespace
// The release routine calls the feed-ending stop by its guest address and so needs its entry here.
// A further plain forwarder takes just one more line that names its voice routine.
REX_GUEST_FUNCTION(addr::kSndBPlayerStart, SndBPlayerStart)
REX_GUEST_FUNCTION(addr::kSndBPlayerHalt, SndBPlayerHalt)
REX_GUEST_FUNCTION(addr::kSndBPlayerStop, SndBPlayerStop)
REX_GUEST_FUNCTION(addr::kSndBPlayerStopFeed, SndBPlayerStopFeed)
REX_GUEST_FUNCTION(addr::kSndBPlayerUpdate, SndBPlayerUpdate)
REX_GUEST_FUNCTION(addr::kSndBPlayerReleaseVoice, SndBPlayerReleaseVoice)
REX_GUEST_FUNCTION(addr::kSndBPlayerSourceValue, SndBPlayerSourceValue)
REX_GUEST_FUNCTION(addr::kSndBPlayerHasVoice, SndBPlayerHasVoice)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetParam08, ToVoice<addr::kSndBVoiceSetParam08>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetParam0C, ToVoice<addr::kSndBVoiceSetParam0C>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetLevels6, ToVoice<addr::kSndBVoiceSetLevels6>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetParam30, ToVoice<addr::kSndBVoiceSetParam30>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetArray4C, ToVoice<addr::kSndBVoiceSetArray4C>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetMatrix, ToVoice<addr::kSndBVoiceSetMatrix>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetArray16C, ToVoice<addr::kSndBVoiceSetArray16C>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetParam10, ToVoice<addr::kSndBVoiceSetParam10>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetWord19C, ToVoice<addr::kSndBVoiceSetWord19C>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetPriority, ToVoice<addr::kSndBVoiceSetWord194>)
REX_GUEST_FUNCTION(addr::kSndBPlayerGetPriority, ReadVoice<addr::kSndBVoiceGetWord40>)
REX_GUEST_FUNCTION(addr::kSndBPlayerMarkChanged, ToVoice<addr::kSndBVoiceMarkChanged>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetHeldFlag, SndBPlayerSetHeldFlag)
REX_GUEST_FUNCTION(addr::kSndBPlayerQueueWord50, ReadVoice<addr::kSndBVoiceQueueWord50>)
REX_GUEST_FUNCTION(addr::kSndBPlayerQueueWord64, ReadVoice<addr::kSndBVoiceQueueWord64>)
REX_GUEST_FUNCTION(addr::kSndBPlayerSetSingleLoop, SndBPlayerSetSingleLoop)
REX_GUEST_FUNCTION(addr::kSndBPlayerNoOp, SndBPlayerNoOp)
}  // namespace game::sound_b_processing
