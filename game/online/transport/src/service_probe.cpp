// The service probe (one probe of the link to the matchmaking service kept running while it is
// answered) and the link quality of the online session list: storing a quality lookup's result in
// the matching entry and the list's order.
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

constexpr uint32_t kFail = guest::kNetGenericFailure;
// A probe result record: entry count, pending count, then 24-byte entries (flags byte at +0, the two
// figures at +12 and +14).
constexpr uint32_t kResultEntries = 8, kResultEntrySize = 24, kEntryFigure1 = 12, kEntryFigure2 = 14;
constexpr uint8_t kComplete = 0x01, kAnswered = 0x02;

void ServiceProbeStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0 || rex::Load32(base, L + lobby::kProbeRunning) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (rex::CallGuestBool(ctx, base, guest::kNetXNetQosServiceLookup, {0, 0, L + lobby::kProbeResult})) {
    ctx.r3 = kFail;
    return;
  }
  rex::Store32(base, L + lobby::kProbeRunning, 1);
  ctx.r3 = 0;
}

void ServiceProbePoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ctx.r3 = 1;
  if (rex::Load32(base, L + lobby::kProbeRunning) == 0) return;
  const uint32_t result = rex::Load32(base, L + lobby::kProbeResult);
  const uint8_t flags = rex::Load8(base, result + kResultEntries);
  if ((flags & kComplete) == 0) return;
  const bool answered = (flags & kAnswered) != 0;
  rex::CallGuest(ctx, base, guest::kNetXNetQosRelease, {result});
  if (answered) {
    if (rex::CallGuestBool(ctx, base, guest::kNetXNetQosServiceLookup, {0, 0, L + lobby::kProbeResult}))
      rex::Store32(base, L + lobby::kProbeRunning, 0);
    ctx.r3 = 1;
    return;
  }
  rex::Store32(base, L + lobby::kProbeRunning, 0);
  ctx.r3 = 0;
}

uint64_t Load64(const uint8_t* base, uint32_t a) { return uint64_t(rex::Load32(base, a)) << 32 | rex::Load32(base, a + 4); }

void SessionListApplyProbe(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), k = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (rex::Load32(base, L + lobby::kQosRunning) == 0) return;
  const uint32_t result = rex::Load32(base, L + lobby::kQosResult);
  if (k >= rex::Load32(base, result)) return;
  // The probed keys hold one per probed session: an index past them belongs to no session.
  constexpr uint32_t kMaxProbed = (lobby::kQosAddressBlocks - lobby::kQosKeys) / 8;
  if (k >= kMaxProbed) return;
  guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
  const uint64_t key = Load64(base, L + lobby::kQosKeys + 8 * k);
  for (uint32_t i = 0; i < list.size(); ++i) {
    const uint32_t e = list.At(i);
    if (Load64(base, e + session_entry::kLookupKey) != key) continue;
    if (rex::Load8(base, e + session_entry::kMeasured) != 0) return;
    const uint32_t r = result + kResultEntries + kResultEntrySize * k;
    rex::Store16(base, e + session_entry::kFigure1, rex::Load16(base, r + kEntryFigure1));
    rex::Store16(base, e + session_entry::kFigure2, rex::Load16(base, r + kEntryFigure2));
    rex::Store8(base, e + session_entry::kMeasured, 1);
    rex::CallVirtual(ctx, base, L, lobby::kEventSessionMeasured, {key, e + session_entry::kFigure1});
    ctx.r3 = 1;
    return;
  }
}

void SessionEntryBefore(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  if (rex::Load8(base, a + session_entry::kMeasured) == 0)
    ctx.r3 = 0;
  else if (rex::Load8(base, b + session_entry::kMeasured) == 0)
    ctx.r3 = 1;
  else
    ctx.r3 = rex::Load16(base, a + session_entry::kFigure2) < rex::Load16(base, b + session_entry::kFigure2) ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kServiceProbeStart, ServiceProbeStart)
REX_GUEST_FUNCTION(addr::kServiceProbePoll, ServiceProbePoll)
REX_GUEST_FUNCTION(addr::kSessionListApplyProbe, SessionListApplyProbe)
REX_GUEST_FUNCTION(addr::kSessionEntryBefore, SessionEntryBefore)

}  // namespace game::online
