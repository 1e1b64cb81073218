// The players' service step (readers, then one step of every player, then the outputs), and the
// reference-counted starts and stops of the pools behind the players: player outputs, request
// queues and stream readers. A stop without a start is refused, so a count never goes below 0. The
// stops empty their pools under the global lock: the library threads' steps, which read the
// records under that lock, may still run while the library finishes.
#include "game/audio_a_platform/queue_records.h"
#include "players_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_core::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;

constexpr uint32_t kIdlePhase = 0, kReaderPhase = 1, kPlayerPhase = 2, kOutputPhase = 3;

void SndAServiceStepBody(PPCContext& ctx, uint8_t* base) {
  // A step entered again on the same thread (through the recursive lock) returns at once.
  if (Load32(base, addr::kServicePhase) != kIdlePhase) return;
  Store32(base, addr::kServicePhase, kReaderPhase);
  rex::CallGuest(ctx, base, addr::kSndAReaderServiceAll);
  Store32(base, addr::kServicePhase, kPlayerPhase);
  for (uint32_t i = 0; i < player::kCount; ++i) {
    const uint32_t p = addr::kPlayers + i * player::kBytes;
    if (Load8(base, p + player::kInUse) == 1) rex::CallGuest(ctx, base, ap::kSndAPlayerStep, {p});
  }
  Store32(base, addr::kServicePhase, kOutputPhase);
  rex::CallGuest(ctx, base, addr::kSndAOutputServiceAll);
  Store32(base, addr::kServicePhase, kIdlePhase);
}

void SndAServiceStep(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  SndAServiceStepBody(ctx, base);
}

// Lowers a start count by one unless it is 0; answers the count before, or 0 when refused.
int32_t CountDown(PPCContext& ctx, uint8_t* base, uint32_t count) {
  rex::AtomicWord32 word(base, count);
  uint32_t before = word.Load();
  do {
    if (int32_t(before) <= 0) {
      rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kPoolStopWithoutStart)});
      return 0;
    }
  } while (!word.CompareExchange(before, before - 1));
  return int32_t(before);
}

void SndAPlayerOutputModuleStart(PPCContext& ctx, uint8_t* base) {
  if (rex::AtomicWord32(base, addr::kPlayerOutputStarts).FetchAdd(1) + 1 != 1) return;
  rex::CallGuest(ctx, base, ap::kSndAOutputStartup);
  rex::FillGuest(base, addr::kPlayerOutputs, 0, size_t(player_output::kCount) * player_output::kBytes);
}

void SndAPlayerOutputModuleStop(PPCContext& ctx, uint8_t* base) {
  if (CountDown(ctx, base, addr::kPlayerOutputStarts) != 1) return;
  GlobalHold hold(ctx, base);
  for (uint32_t i = 0; i < player_output::kCount; ++i) {
    const uint32_t o = addr::kPlayerOutputs + i * player_output::kBytes;
    if (Load32(base, o + player_output::kInUse) != 0) rex::CallGuest(ctx, base, addr::kSndAPlayerOutputDestroy, {o});
  }
  rex::CallGuest(ctx, base, ap::kSndAOutputShutdown);
  rex::FillGuest(base, addr::kPlayerOutputs, 0, size_t(player_output::kCount) * player_output::kBytes);
}

void SndARequestQueueModuleStart(PPCContext& ctx, uint8_t* base) {
  if (rex::LoadS32(base, addr::kRequestQueueStarts) == 0) {
    rex::CallGuest(ctx, base, addr::kSndAGlobalLockAcquire);
    rex::FillGuest(base, ap::kRequestQueues, 0, size_t(audio_a_platform::request_queue::kCount) * audio_a_platform::request_queue::kBytes);
    rex::CallGuest(ctx, base, addr::kSndASetLayerErrorCallback, {0, 0});
  }
  SetS32(base, addr::kRequestQueueStarts, rex::LoadS32(base, addr::kRequestQueueStarts) + 1);
}

void SndARequestQueueModuleStop(PPCContext& ctx, uint8_t* base) {
  if (CountDown(ctx, base, addr::kRequestQueueStarts) != 1) return;
  {
    GlobalHold hold(ctx, base);
    for (uint32_t i = 0; i < audio_a_platform::request_queue::kCount; ++i) {
      const uint32_t q = ap::kRequestQueues + i * audio_a_platform::request_queue::kBytes;
      if (Load8(base, q + audio_a_platform::request_queue::kInUse) != 0) rex::CallGuest(ctx, base, ap::kSndAReleaseQueue, {q});
    }
    rex::FillGuest(base, ap::kRequestQueues, 0, size_t(audio_a_platform::request_queue::kCount) * audio_a_platform::request_queue::kBytes);
    rex::CallGuest(ctx, base, addr::kSndASetLayerErrorCallback, {0, 0});
  }
  rex::CallGuest(ctx, base, addr::kSndAGlobalLockRelease);
}

void SndAReaderModuleStart(PPCContext& ctx, uint8_t* base) {
  if (rex::LoadS32(base, addr::kReaderStarts) == 0) {
    rex::CallGuest(ctx, base, addr::kSndAInfoPoolStart);
    rex::FillGuest(base, addr::kStreamReaders, 0, size_t(stream_reader::kCount) * stream_reader::kBytes);
  }
  SetS32(base, addr::kReaderStarts, rex::LoadS32(base, addr::kReaderStarts) + 1);
}

void SndAReaderModuleStop(PPCContext& ctx, uint8_t* base) {
  if (CountDown(ctx, base, addr::kReaderStarts) != 1) return;
  GlobalHold hold(ctx, base);
  rex::FillGuest(base, addr::kStreamReaders, 0, size_t(stream_reader::kCount) * stream_reader::kBytes);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAServiceStepBody, SndAServiceStepBody)
REX_GUEST_FUNCTION(addr::kSndAServiceStep, SndAServiceStep)
REX_GUEST_FUNCTION(addr::kSndAPlayerOutputModuleStart, SndAPlayerOutputModuleStart)
REX_GUEST_FUNCTION(addr::kSndAPlayerOutputModuleStop, SndAPlayerOutputModuleStop)
REX_GUEST_FUNCTION(addr::kSndARequestQueueModuleStart, SndARequestQueueModuleStart)
REX_GUEST_FUNCTION(addr::kSndARequestQueueModuleStop, SndARequestQueueModuleStop)
REX_GUEST_FUNCTION(addr::kSndAReaderModuleStart, SndAReaderModuleStart)
REX_GUEST_FUNCTION(addr::kSndAReaderModuleStop, SndAReaderModuleStop)

}  // namespace game::audio_a_core::players
