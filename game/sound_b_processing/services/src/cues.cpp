// Cues: library B's records of a unit's named sound definitions, kept in the global cue list,
// counted by reference, detached when their unit goes and destroyed.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// The second part's sound creator, which makes a cue's sound from its definition row: (creation
// record {allocator, unit, lookup record, 0}) -> sound or 0. Its owner's header calls it
// kSndBSoundCreate; this module does not link the second part.
constexpr uint32_t kSndBCueDataCreate = 0x824BCD28;

// Byte alignment passed to kSndBNew for the cue block, which is made of 32-bit words.
constexpr uint32_t kAlignment = 4;

uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }

// Undoes what SndBCueInit built: the unit hears of the detach first, then the sound is released
// and kData set to 0. Both fields may be 0, which skips that half, so a half-built cue can be
// passed. kUnit keeps its value, so the unit is notified on each call that finds it non-zero.
void ReleaseParts(PPCContext& ctx, uint8_t* base, uint32_t c) {
  if (const uint32_t unit = L(base, c + cue::kUnit); unit != 0) rex::CallVirtual(ctx, base, unit, cue::kUnitSlotDetached);
  if (const uint32_t data = L(base, c + cue::kData); data != 0) {
    rex::CallVirtual(ctx, base, data, cue::kDataSlotRelease);
    S(base, c + cue::kData, 0);
  }
}

void SndBCueReleaseParts(PPCContext& ctx, uint8_t* base) { ReleaseParts(ctx, base, rex::Low32(ctx.r3)); }

// Takes r3 allocator, r4 mode, r5 unit, r6 request and r7 error word, and returns the cue or 0.
// The error word turns non-zero only when memory runs out. After a failed SndBCueInit it is still
// 0, so callers must test the returned cue as well.
void SndBCueCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4), unit = rex::Low32(ctx.r5), request = rex::Low32(ctx.r6), error = rex::Low32(ctx.r7);
  S(base, error, 0);
  const uint32_t c = rex::CallGuestU32(ctx, base, ba::kSndBNew, {cue::kSize, allocator, mode, addr::kSndBCueTag, kAlignment});
  if (c == 0) {
    S(base, error, uint32_t(-3));
    // The code goes out sign-extended to 64 bits, while the error word above holds its 32-bit
    // form, 0xFFFFFFFD.
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgCueNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  // The zeros matter to the failure path: ReleaseParts acts on any non-zero kUnit or kData. They
  // also start the cue as unregistered, with kFreeAtLastRef off.
  for (uint32_t off = 0; off < cue::kSize; off += 4) S(base, c + off, 0);
  S(base, c + cue::kClass, addr::kSndBCueClass);
  S(base, c + cue::kAllocator, allocator);
  // This first reference belongs to the creator, and SndBCueDestroy is what gives it up.
  S(base, c + cue::kRefs, 1);
  if (rex::CallGuest(ctx, base, addr::kSndBCueInit, {c, unit, request}) == 0) {
    // SndBCueInit has already let go of the parts by now, so only the block itself is left to
    // free. Bit 0 of the argument asks for that.
    rex::CallVirtual(ctx, base, c, cue::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = c;
}

// Fills a zeroed cue from r4 unit and r5 request, and returns 1 or 0. The name is looked up, the
// sound made from the result, and the unit attached last, so nothing after the attach can fail.
void SndBCueInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = rex::Low32(ctx.r3), unit = rex::Low32(ctx.r4), request = rex::Low32(ctx.r5);
  const uint32_t name = L(base, request + cue::kRequestName);
  // The frame holds the lookup record and, right behind it, the four words (16 bytes) of the
  // creation record.
  rex::GuestStackFrame frame(ctx, base, cue::kLookupSize + 16);
  const uint32_t lookup = frame.Local(), record = frame.Local(cue::kLookupSize);
  for (uint32_t off = 0; off < cue::kLookupSize; off += 4) S(base, lookup + off, 0);
  // Shared exit of the three failures below. kUnit is not yet stored at any of them, so
  // ReleaseParts sends no detach to a unit that never got the attach.
  auto fail = [&](uint32_t level, uint32_t message, bool with_name) {
    if (with_name) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {level, message, name});
    } else {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {level, message});
    }
    ReleaseParts(ctx, base, c);
    ctx.r3 = 0;
  };
  if (rex::CallGuest(ctx, base, bm::kSndBUtfLookupField, {unit, name, lookup}) == 0) {
    return fail(0, addr::kMsgCueNameUnknown, true);
  }
  if (L(base, lookup + cue::kLookupHasData) == 0) return fail(1, addr::kMsgCueNoData, true);
  S(base, record + 0, L(base, c + cue::kAllocator));
  S(base, record + 4, unit);
  S(base, record + 8, lookup);
  S(base, record + 12, 0);
  const uint32_t data = rex::CallGuestU32(ctx, base, kSndBCueDataCreate, {record});
  S(base, c + cue::kData, data);
  if (data == 0) return fail(0, addr::kMsgCueDataNotMade, false);
  // From here on the cue counts as attached: a non-zero kUnit is what makes ReleaseParts and
  // SndBDetachMatching send the detach that pairs with the attach below.
  S(base, c + cue::kUnit, unit);
  // Copies the request's words into the cue, but not what they point to.
  for (uint32_t i = 0; i < cue::kRequestWords; ++i) S(base, c + cue::kRequest + 4 * i, L(base, request + 4 * i));
  rex::CallVirtual(ctx, base, unit, cue::kUnitSlotAttached);
  ctx.r3 = 1;
}

// Cuts every listed cue of the unit in r3 loose from it. The cues stay in the list and keep their
// references; only their sound and unit go.
void SndBDetachMatching(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = rex::Low32(ctx.r3);
  for (uint32_t link = L(base, addr::kSndBCueList + list::kFirst); link != 0;) {
    const uint32_t c = link - cue::kLink;
    // The next link is read before the virtual calls, so the walk goes on from it whatever they do
    // to this node.
    link = L(base, link + list::kNodeNext);
    if (L(base, c + cue::kUnit) != unit) continue;
    rex::CallVirtual(ctx, base, unit, cue::kUnitSlotDetached);
    if (const uint32_t data = L(base, c + cue::kData); data != 0) rex::CallVirtual(ctx, base, data, cue::kDataSlotRelease);
    S(base, c + cue::kData, 0);
    // With both fields at 0, a later SndBCueDestroy finds nothing to release and does not notify
    // the unit a second time.
    S(base, c + cue::kUnit, 0);
  }
}

void SndBCueAddRef(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = rex::Low32(ctx.r3);
  S(base, c + cue::kRefs, L(base, c + cue::kRefs) + 1);
}

// A cue its destroy left to its holders goes with the last reference.
void SndBCueDropRef(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = rex::Low32(ctx.r3);
  const uint32_t count = L(base, c + cue::kRefs) - 1;
  // Reaching 0 frees the cue only if SndBCueDestroy has set kFreeAtLastRef; otherwise the block
  // stays. The count is returned from the local copy because the cue may be gone by then.
  S(base, c + cue::kRefs, count);
  if (count == 0 && L(base, c + cue::kFreeAtLastRef) != 0) rex::CallVirtual(ctx, base, c, cue::kSlotDelete, {1});
  ctx.r3 = uint64_t(int64_t(int32_t(count)));
}

// Passes the call on to the cue's sound. kData is used unchecked, so the cue must still hold its
// sound, which it no longer does after SndBDetachMatching or SndBCueDestroy.
void SndBCueForward16(PPCContext& ctx, uint8_t* base) {
  rex::CallVirtual(ctx, base, L(base, rex::Low32(ctx.r3) + cue::kData), cue::kDataSlotForward);
}

// A registered cue still referenced by others is stopped in its units and unlinked, its parts go,
// and it is freed with the last reference rather than under its holders.
void SndBCueDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  S(base, out, 0);
  const bool registered = L(base, c + cue::kRegistered) != 0;
  // A count of 2 or more means somebody besides the creator holds the cue.
  if (registered && int32_t(L(base, c + cue::kRefs)) >= 2) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, addr::kMsgCueStillReferenced});
    rex::CallGuest(ctx, base, bm::kSndBStopUsesOf, {c});
  }
  // Unlinking comes before ReleaseParts, so a walk by SndBDetachMatching can no longer reach this
  // cue.
  if (registered) {
    rex::CallGuest(ctx, base, bm::kSndBListRemove, {addr::kSndBCueList, c + cue::kLink});
    S(base, c + cue::kRegistered, 0);
  }
  ReleaseParts(ctx, base, c);
  // The count is read afresh because the calls above may have dropped references. With 3 on entry
  // and 1 here, the cue is deleted at once. With 3 still here, it is left at 2 and the second
  // SndBCueDropRef frees it.
  const int32_t refs = int32_t(L(base, c + cue::kRefs));
  if (refs >= 2) {
    S(base, c + cue::kRefs, uint32_t(refs - 1));
    // Set only now, so references dropped during the stop above cannot free the cue while this
    // routine still uses it.
    S(base, c + cue::kFreeAtLastRef, 1);
    return;
  }
  rex::CallVirtual(ctx, base, c, cue::kSlotDelete, {1});
}

// Puts the base class back, frees the block if bit 0 of r4 is set, and returns the object's
// address either way. It releases neither unit nor sound, so ReleaseParts has to run first. The
// size must match the object's class, hence the two wrappers below.
void DeletingDestructor(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, object, addr::kSndBCueBaseClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBCueDelete(PPCContext& ctx, uint8_t* base) { DeletingDestructor(ctx, base, cue::kSize); }
void SndBCueBaseDelete(PPCContext& ctx, uint8_t* base) { DeletingDestructor(ctx, base, cue::kBaseSize); }

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBCueCreate, SndBCueCreate)
REX_GUEST_FUNCTION(addr::kSndBCueInit, SndBCueInit)
REX_GUEST_FUNCTION(addr::kSndBCueReleaseParts, SndBCueReleaseParts)
REX_GUEST_FUNCTION(addr::kSndBDetachMatching, SndBDetachMatching)
REX_GUEST_FUNCTION(addr::kSndBCueAddRef, SndBCueAddRef)
REX_GUEST_FUNCTION(addr::kSndBCueDropRef, SndBCueDropRef)
REX_GUEST_FUNCTION(addr::kSndBCueForward16, SndBCueForward16)
REX_GUEST_FUNCTION(addr::kSndBCueDestroy, SndBCueDestroy)
REX_GUEST_FUNCTION(addr::kSndBCueDelete, SndBCueDelete)
REX_GUEST_FUNCTION(addr::kSndBCueBaseDelete, SndBCueBaseDelete)
}  // namespace game::sound_b_processing
