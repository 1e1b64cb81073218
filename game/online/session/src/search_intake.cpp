// The online search's intake: the platform's result records become at most five session entries
// (not the lobby's own session, not empty or full ones, not the local player's), one quality lookup
// measures those whose figures are not known yet, and later passes apply its results, count the
// sessions that did not answer and keep a quick-match list ordered.
#include <algorithm>
#include <array>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "session_internal.h"

namespace game::online {
namespace {

// Turns a finished search into list entries over several LobbySearchStep calls. While kSearchFlag
// is set, a call checks the request; once that is complete it builds an entry per accepted record
// on the guest stack and appends it to the lobby's list. Entries with unknown figures are queued
// in the lobby's probe arrays, and one lookup is started for the whole queue. Later calls go to
// QualityPass, which applies finished probes and, in quick match, reorders the list. All state
// kept between calls lives in the lobby object.
constexpr uint32_t kFail = guest::kNetGenericFailure;
constexpr uint32_t kMaxEntries = 5, kMaxRecords = 25;
constexpr uint32_t kEventFiguresKnown = 33;
constexpr uint16_t kNoFigure = 0xFFFF;
// The platform's result record (92 bytes) and its arrays.
constexpr uint32_t kRecordSize = 92, kOpenPublic = 60, kOpenPrivate = 64, kFilledPublic = 68, kFilledPrivate = 72,
                   kPropertyCount = 76, kContextCount = 80, kProperties = 84, kContexts = 88;
constexpr uint32_t kPropertySize = 24, kPropertyValue = 16, kContextSize = 8, kMaxArray = 64;
constexpr uint32_t kInfoAddress = 8, kInfoKey = 44;
constexpr uint32_t kNameProperty = 0x40008109, kKeyProperty = 0x20008107, kFirstSetting = 0x10000004;
constexpr uint32_t kModeContext = 0x800B;
// The quality lookup's result block: count, pending, then 24-byte records (flags, median at +14).
constexpr uint32_t kLookupRecords = 8, kLookupRecordSize = 24, kLookupMedian = 14;

// Fills the entry at e from the record's property and context arrays. The entry is zeroed first,
// so whatever the record lacks stays 0, and the caller has to write slots, players and figures
// afterwards or lose them. Array lengths are capped at 64, and an array that is not readable guest
// memory is skipped.
void BuildEntry(uint8_t* base, uint32_t r, uint32_t e) {
  rex::FillGuest(base, e, 0, session_entry::kSize);
  const uint32_t np = std::min(rex::Load32(base, r + kPropertyCount), kMaxArray);
  const uint32_t props = rex::Load32(base, r + kProperties);
  if (np && rex::GuestRangePointer(base, props, kPropertySize * np)) {
    for (uint32_t k = 0; k < np; ++k) {
      const uint32_t p = props + kPropertySize * k, id = rex::Load32(base, p);
      if (id == kNameProperty) {
        // A string: length (bytes), pointer to the UTF-16 text; copied bounded to 16 units.
        const uint32_t bytes = rex::Load32(base, p + kPropertyValue), text = rex::Load32(base, p + kPropertyValue + 4);
        // At most 16 units are read, and the store at offset 30 then replaces the sixteenth with
        // the terminator: a length of 40 bytes gives 20 units, capped to 16, of which 15 are kept.
        const uint32_t units = std::min<uint32_t>(bytes / 2, 16);
        if (!rex::GuestRangePointer(base, text, 2 * units)) continue;
        rex::FillGuest(base, e + session_entry::kHostName, 0, 32);
        for (uint32_t u = 0; u < units; ++u) {
          const uint16_t c = rex::Load16(base, text + 2 * u);
          if (c == 0) break;
          rex::Store16(base, e + session_entry::kHostName + 2 * u, c);
        }
        rex::Store16(base, e + session_entry::kHostName + 30, 0);
      } else if (id == kKeyProperty) {
        rex::Store64(base, e + session_entry::kLookupKey, rex::Load64(base, p + kPropertyValue));
      } else if (id >= kFirstSetting && id <= kFirstSetting + 21 && (id - kFirstSetting) % 3 == 0) {
        // Guest words are big-endian, so the byte at offset 3 is the low byte of the 32-bit value.
        // Every third id is a setting: 0x1000000A is 6 past the first, so it fills settings byte
        // 2. LobbyCreateSession publishes its eight settings with the same spacing.
        const uint8_t value = rex::Load8(base, p + kPropertyValue + 3);
        const uint32_t k2 = (id - kFirstSetting) / 3;
        rex::Store8(base, e + session_entry::kSettings + k2, value);
        if (k2 == 0) rex::Store32(base, e + session_entry::kSessionValue, uint32_t(value) + 2);
      }
    }
  }
  const uint32_t nc = std::min(rex::Load32(base, r + kContextCount), kMaxArray);
  const uint32_t ctxs = rex::Load32(base, r + kContexts);
  if (nc && rex::GuestRangePointer(base, ctxs, kContextSize * nc))
    for (uint32_t k = 0; k < nc; ++k)
      if (rex::Load32(base, ctxs + kContextSize * k) == kModeContext)
        rex::Store32(base, e + 120, rex::Load32(base, ctxs + kContextSize * k + 4));
}

// Compares two 16-unit names up to the first shared zero unit, so what follows a terminator does
// not count and two empty names are equal.
bool SameName(const uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t u = 0; u < 16; ++u) {
    const uint16_t x = rex::Load16(base, a + 2 * u), y = rex::Load16(base, b + 2 * u);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// Takes the lobby in r3 and answers there: 1 while the search runs, the search's outcome when it
// ends, kFail when the lookup does not start, and 0 on the later passes.
void LobbySearchStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load32(base, L + lobby::kSearchFlag) != 0) {
    const uint32_t block = L + lobby::kRequestA;
    if (request_block::Pending(base, block)) {
      ctx.r3 = 1;
      return;
    }
    rex::Store32(base, L + lobby::kSearchFlag, 0);
    const uint32_t outcome = uint32_t(rex::CallGuest(ctx, base, guest::kOverlappedExtendedError, {block}));
    if (int32_t(outcome) < 0) {
      ctx.r3 = outcome;
      return;
    }
    const uint32_t header = rex::Load32(base, L + lobby::kSearchBuffer);
    uint32_t count = 0, records = 0;
    if (rex::GuestRangePointer(base, header, 8)) {
      count = std::min(rex::Load32(base, header), kMaxRecords);
      records = rex::Load32(base, header + 4);
      if (count && !rex::GuestRangePointer(base, records, kRecordSize * count)) count = 0;
    }
    guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
    const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
    // In an empty member list the sentinel's next points back to the sentinel, whose address must
    // not be read as a member.
    const uint32_t first = rex::Load32(base, L + lobby::kListSentinel + member_node::kNext);
    const bool has_member = first != L + lobby::kListSentinel;
    rex::GuestStackFrame frame(ctx, base, session_entry::kSize);  // the entry is built here, then appended
    const uint32_t e = frame.Local();
    // The limit counts what the list already holds, not just what this pass adds; skipped records
    // use up none of the five places.
    for (uint32_t i = 0; i < count && list.size() < kMaxEntries; ++i) {
      const uint32_t r = records + kRecordSize * i;
      // An all-ones handle means there is no own session to leave out; otherwise the first 8 bytes
      // of record and session info decide.
      if (handle != 0xFFFFFFFFu && rex::Load64(base, r) == rex::Load64(base, L + lobby::kSessionInfo)) continue;
      const uint32_t filled = rex::Load32(base, r + kFilledPublic) + rex::Load32(base, r + kFilledPrivate);
      const uint32_t open = rex::Load32(base, r + kOpenPublic) + rex::Load32(base, r + kOpenPrivate);
      if (filled == 0 || open == 0) continue;
      BuildEntry(base, r, e);
      if (has_member && SameName(base, e + session_entry::kHostName, first + member_node::kMember + member::kName)) continue;
      for (uint32_t b = 0; b < session_entry::kInfoSize; ++b) rex::Store8(base, e + session_entry::kInfo + b, rex::Load8(base, r + b));
      rex::Store32(base, e + session_entry::kPublicSlots, rex::Load32(base, r + kOpenPublic) + rex::Load32(base, r + kFilledPublic));
      rex::Store32(base, e + session_entry::kPrivateSlots, rex::Load32(base, r + kOpenPrivate) + rex::Load32(base, r + kFilledPrivate));
      rex::Store32(base, e + session_entry::kPlayers, filled);
      rex::Store32(base, e + session_entry::kLastHeard, 0);
      // Both figures are set to none before the call below, which is given the address of the
      // first one; setting them afterwards would wipe anything written there.
      rex::Store16(base, e + session_entry::kFigure1, kNoFigure);
      rex::Store16(base, e + session_entry::kFigure2, kNoFigure);
      rex::Store8(base, e + session_entry::kMeasured, 1);
      const uint64_t key = rex::Load64(base, e + session_entry::kLookupKey);
      const bool known = uint8_t(rex::CallVirtual(ctx, base, L, kEventFiguresKnown, {key, e + session_entry::kFigure1})) != 0;
      const uint32_t k = rex::Load32(base, L + lobby::kQosProbeCount);
      if (!known && k < kMaxEntries) {
        rex::Store64(base, L + lobby::kQosKeys + 8 * k, key);
        // These are pointers into the search buffer, not copies, so the buffer must stay allocated
        // until the lookup has been issued.
        rex::Store32(base, L + lobby::kQosAddressBlocks + 4 * k, r + kInfoAddress);
        rex::Store32(base, L + lobby::kQosSessionIds + 4 * k, r);
        rex::Store32(base, L + lobby::kQosExchangeKeys + 4 * k, r + kInfoKey);
        rex::Store32(base, L + lobby::kQosProbeCount, k + 1);
        rex::Store8(base, e + session_entry::kMeasured, 0);
      }
      std::array<uint8_t, session_entry::kSize> bytes;
      for (uint32_t b = 0; b < session_entry::kSize; ++b) bytes[b] = rex::Load8(base, e + b);
      list.PushBack(bytes.data());
    }
    const uint32_t probes = rex::Load32(base, L + lobby::kQosProbeCount);
    if (probes > 0) {
      const uint32_t r = uint32_t(rex::CallGuestWithStack(
          ctx, base, guest::kNetXNetQosLookup,
          {probes, L + lobby::kQosAddressBlocks, L + lobby::kQosSessionIds, L + lobby::kQosExchangeKeys, 0, 0, 0, 8,
           0x10000, 0, 0, L + lobby::kQosResult}));
      if (r != 0) {
        ctx.r3 = kFail;
        return;
      }
      // Three arrays of five 4-byte pointers, 60 bytes in one fill, so they have to stay adjacent
      // in the lobby layout. The keys in kQosKeys are left as they are.
      rex::FillGuest(base, L + lobby::kQosAddressBlocks, 0, 3 * 4 * kMaxEntries);
      rex::Store32(base, L + lobby::kQosRunning, 1);
      rex::Store32(base, L + lobby::kQosDone, 0);
    }
    ctx.r3 = outcome;
    return;
  }
  if (rex::Load32(base, L + lobby::kQosRunning) != 0) {
    // An empty optional never equals 0, so an unreadable result block does not count as finished.
    // kQosRunning stays set here, and further steps make further passes.
    if (session::QualityPass(ctx, base, L) == 0u) rex::Store32(base, L + lobby::kQosDone, 1);
  }
  ctx.r3 = 0;
}

}  // namespace

namespace session {

void SortQuickMatch(PPCContext& ctx, uint8_t* base, uint32_t L) {
  guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
  const uint32_t n = list.size();
  std::vector<std::array<uint8_t, session_entry::kSize>> entries(n);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t b = 0; b < session_entry::kSize; ++b) entries[i][b] = rex::Load8(base, list.At(i) + b);
  // The copies keep guest byte order, high byte first: bytes 0x01 and 0x2C read as 300.
  auto figure2 = [](const std::array<uint8_t, session_entry::kSize>& e) { return uint16_t(e[session_entry::kFigure2] << 8 | e[session_entry::kFigure2 + 1]); };
  // The order of SessionEntryBefore: measured entries first, by their second figure.
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    // An unmeasured entry never goes before another, and two unmeasured ones tie, which gives the
    // sort the strict order it needs. Figures 80, unmeasured, 30 become 30, 80, unmeasured.
    if (a[session_entry::kMeasured] == 0) return false;
    if (b[session_entry::kMeasured] == 0) return true;
    return figure2(a) < figure2(b);
  });
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t b = 0; b < session_entry::kSize; ++b) rex::Store8(base, list.At(i) + b, entries[i][b]);
}

std::optional<uint32_t> QualityPass(PPCContext& ctx, uint8_t* base, uint32_t L) {
  // Reset because the pass starts again at record 0 each time; without it the same silent session
  // would be counted once per pass.
  rex::Store32(base, L + lobby::kQosUnreachable, 0);
  const uint32_t result = rex::Load32(base, L + lobby::kQosResult);
  if (!rex::GuestRangePointer(base, result, kLookupRecords)) return std::nullopt;
  const uint32_t n = std::min(rex::Load32(base, result), kMaxEntries);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t rec = result + kLookupRecords + kLookupRecordSize * k;
    // Stops at the first incomplete record instead of skipping it: with records 0 and 2 complete
    // and 1 not, only 0 is applied in this pass.
    if (!rex::GuestRangePointer(base, rec, kLookupRecordSize) || (rex::Load8(base, rec) & 1) == 0) break;
    if (rex::Load16(base, rec + kLookupMedian) == kNoFigure)
      rex::Store32(base, L + lobby::kQosUnreachable, rex::Load32(base, L + lobby::kQosUnreachable) + 1);
    // k is the lookup slot, the index under which the intake stored the session's key, and not a
    // list position, so sorting inside the loop does not upset it.
    if (rex::CallGuest(ctx, base, addr::kSessionListApplyProbe, {L, k}) != 0 && rex::Load8(base, L + lobby::kQuickMatch) != 0)
      SortQuickMatch(ctx, base, L);
  }
  return rex::Load32(base, result + 4);
}

}  // namespace session

REX_GUEST_FUNCTION(addr::kLobbySearchStep, LobbySearchStep)

}  // namespace game::online
