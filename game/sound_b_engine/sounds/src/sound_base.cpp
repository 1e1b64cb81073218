// The sound object base: set-up of the base block from the definition with the inner controller and
// its attachments, the two start rules, the operations forwarded to the inner controller, the key
// lookup and the base class's deleting destructor; also the list walks the sound objects share.
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {

uint32_t UnlinkFirst(uint8_t* base, uint32_t list) {
  const uint32_t link = First(base, list);
  if (link != 0) Unlink(base, list, link);
  return link;
}

void Unlink(uint8_t* base, uint32_t list, uint32_t link) {
  const uint32_t previous = rex::Load32(base, link + sound_b_processing::list::kNodePrevious), next = Next(base, link);
  if (First(base, list) == link) rex::Store32(base, list + sound_b_processing::list::kFirst, next);
  if (rex::Load32(base, list + sound_b_processing::list::kLast) == link) rex::Store32(base, list + sound_b_processing::list::kLast, previous);
  if (previous != 0) rex::Store32(base, previous + sound_b_processing::list::kNodeNext, next);
  if (next != 0) rex::Store32(base, next + sound_b_processing::list::kNodePrevious, previous);
  rex::Store32(base, link + sound_b_processing::list::kNodePrevious, 0);
  rex::Store32(base, link + sound_b_processing::list::kNodeNext, 0);
  rex::Store32(base, list + sound_b_processing::list::kCount, rex::Load32(base, list + sound_b_processing::list::kCount) - 1);
}

uint32_t ChildAt(const uint8_t* base, uint32_t group, uint32_t k) {
  uint32_t link = First(base, group + sound_group::kChildren);
  for (uint32_t i = 0; i < k && link != 0; ++i) link = Next(base, link);
  return link == 0 ? 0 : ChildOf(link);
}

uint32_t FindBinding(const uint8_t* base, uint32_t list, uint32_t unit_id, bool match_key, uint32_t key) {
  for (uint32_t link = First(base, list); link != 0; link = Next(base, link)) {
    const uint32_t record = BindingOf(link);
    if (rex::Load32(base, record + unit_binding::kUnitId) != unit_id) continue;
    if (!match_key || rex::Load32(base, record + unit_binding::kSecondKey) == key) return record;
  }
  return 0;
}

namespace {

// Slots of the inner controller (from 0).
constexpr uint32_t kInnerAdd = 1, kInnerTakeBlock = 4, kInnerIsActive = 5, kInnerValue = 6, kInnerFind = 8;
// Attachment lines, their fields and the limit on their number.
constexpr uint32_t kLineBuffer = 128;
constexpr uint32_t kMaxAttachments = 8;

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) rex::Store32(base, to + 4 * i, rex::Load32(base, from + 4 * i));
}

void Finish(PPCContext& ctx, uint8_t* base, uint32_t sound) { rex::CallVirtual(ctx, base, sound, sound::kSlotFinish, {}); }

// The length of line `index` of a zero-terminated text (lines end at line feeds), and where it starts.
uint32_t LineLength(const uint8_t* base, uint32_t text, uint32_t index, uint32_t* start) {
  uint32_t at = text;
  for (uint32_t seen = 0; seen < index; ++at) {
    const uint8_t c = rex::Load8(base, at);
    if (c == 0) break;
    if (c == 0x0A) ++seen;
  }
  *start = at;
  uint32_t n = 0;
  while (rex::Load8(base, at + n) != 0 && rex::Load8(base, at + n) != 0x0A) ++n;
  return n;
}

// SndBSoundBaseInit (r3 sound, r4 creation) -> 1, or 0 after a notice and Finish.
void SndBSoundBaseInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), creation = rex::Low32(ctx.r4);
  const uint32_t def = rex::Load32(base, creation + sound_creation::kDefinition), context = rex::Load32(base, creation + sound_creation::kContext);
  const uint32_t b = BaseBlock(sound);
  rex::Store32(base, b + param_roles::kPair1, rex::Load32(base, def + sound_definition::kPair1Value));
  rex::StoreF32(base, b + param_roles::kPair1 + param_roles::kScale, 1.0f);
  rex::Store32(base, b + param_roles::kPair2, rex::Load32(base, def + sound_definition::kPair2Value));
  rex::StoreF32(base, b + param_roles::kPair2 + param_roles::kScale, 1.0f);
  CopyWords(base, b + param_roles::kHeaderWords, def + sound_definition::kHeaderWords, param_roles::kHeaderWordCount);
  CopyWords(base, b + param_roles::kRun, def + sound_definition::kRun, param_roles::kRunWords);
  CopyWords(base, b + param_roles::kTableOffsets, def + sound_definition::kTableOffsets, param_roles::kPairCount);
  CopyWords(base, b + param_roles::kTableScales, def + sound_definition::kTableScales, param_roles::kPairCount);
  rex::Store32(base, b + param_roles::kOnceWord1, rex::Load32(base, def + sound_definition::kOnceWord1));
  rex::Store32(base, b + param_roles::kOnceWord2, rex::Load32(base, def + sound_definition::kOnceWord2));
  CopyWords(base, b + param_roles::kBankOffsets, def + sound_definition::kBankOffsets, param_roles::kPairCount);
  CopyWords(base, b + param_roles::kBankScales, def + sound_definition::kBankScales, param_roles::kPairCount);
  rex::Store32(base, b + param_roles::kOnceWord3, rex::Load32(base, def + sound_definition::kOnceWord3));
  CopyWords(base, b + param_roles::kSlotWords, def + sound_definition::kSlotWords, param_roles::kPairCount);
  CopyWords(base, b + param_roles::kPair5, def + sound_definition::kPairs5To7, 2);
  CopyWords(base, b + param_roles::kPair6, def + sound_definition::kPairs5To7 + 8, 2);
  CopyWords(base, b + param_roles::kPair7, def + sound_definition::kPairs5To7 + 16, 2);
  rex::Store8(base, b + param_roles::kStartChance, rex::Load8(base, def + sound_definition::kStartChance));
  // The copied word is the name the instance limit counts by; the end word, that limit, is the value
  // the sound data's named values give the name (0xFFFF for no name, which no limit counts).
  rex::Store32(base, b + param_roles::kEndWord,
               rex::CallGuestU32(ctx, base, bm::kSndBDataObjectNamedValue, {context, rex::Load32(base, b + param_roles::kCopiedWord)}));

  const uint32_t inner =
      rex::CallGuest(ctx, base, bp::kSndBInnerControllerCreate, {rex::Load32(base, sound + sound::kAllocator), 2, kMaxAttachments});
  rex::Store32(base, sound + sound::kInner, inner);
  const auto fail = [&] {
    Finish(ctx, base, sound);
    ctx.r3 = 0;
  };
  if (inner == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgSoundControllerFailed});
    return fail();
  }
  const uint32_t text = rex::Load32(base, def + sound_definition::kAttachmentText);
  const uint32_t n = rex::CallGuestU32(ctx, base, bp::kSndBStrCountLines, {text});
  if (n > kMaxAttachments) {
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgSoundTooManyLines, kMaxAttachments, n});
    return fail();
  }
  rex::GuestStackFrame frame(ctx, base, 3 * kLineBuffer);
  const uint32_t line = frame.Local(), first = line + kLineBuffer, second = first + kLineBuffer;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t start = 0;
    if (const uint32_t length = LineLength(base, text, i, &start); length >= kLineBuffer) {
      // Longer than the line buffer: the notice carries as much of the line as fits.
      for (uint32_t k = 0; k < kLineBuffer - 1; ++k) rex::Store8(base, line + k, rex::Load8(base, start + k));
      rex::Store8(base, line + kLineBuffer - 1, 0);
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgSoundEntryNotFound, line});
      return fail();
    }
    rex::CallGuest(ctx, base, bp::kSndBTextLine, {text, i, line});
    rex::CallGuest(ctx, base, bp::kSndBTextSplitColon, {line, first, second});
    const uint32_t entry = rex::CallGuestU32(ctx, base, bm::kSndBDataObjectGetElement, {context, second});
    if (entry == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgSoundEntryNotFound, line});
      return fail();
    }
    if (rex::Low32(rex::CallVirtual(ctx, base, inner, kInnerAdd, {entry, i, context})) == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgSoundEntryRefused, line});
      return fail();
    }
  }
  rex::Store32(base, sound + sound::kObserver, rex::Load32(base, creation + sound_creation::kObserver));
  ctx.r3 = 1;
}

// SndBSoundDestroy (r3 sound): Finish, then the deleting destructor with flag 1.
void SndBSoundDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  Finish(ctx, base, sound);
  rex::CallVirtual(ctx, base, sound, sound::kSlotDelete, {1});
}

// Copy of the caller's block, hand-over to the inner controller and the sound's own merge.
void CopyHandMerge(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t block) {
  CopyWords(base, Working(sound), block, param_roles::kSize / 4);
  rex::CallVirtual(ctx, base, rex::Load32(base, sound + sound::kInner), kInnerTakeBlock, {Working(sound)});
  rex::CallVirtual(ctx, base, sound, sound::kSlotMerge, {});
}

bool GateClosed(const uint8_t* base, uint32_t w, uint32_t mode, uint32_t level) {
  return rex::Load32(base, w + mode) == 1 && rex::LoadF32(base, w + level) == 0.0f;
}

// SndBSoundStartDecision (r3 sound, r4 block) -> 1 to play, else 0; stores the start state.
void SndBSoundStartDecision(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  CopyHandMerge(ctx, base, sound, rex::Low32(ctx.r4));
  const uint32_t w = Working(sound);
  uint32_t state = sound::kPlaying;
  if (GateClosed(base, w, param_roles::kGateAMode, param_roles::kGateALevel) || GateClosed(base, w, param_roles::kGateBMode, param_roles::kGateBLevel)) {
    state = sound::kSilenced;
  } else if (const uint8_t chance = rex::Load8(base, w + param_roles::kStartChance); chance != 100) {
    const uint32_t source = rex::CallGuestU32(ctx, base, addr::kSndBGetRandomSource, {});
    const int32_t r = DrawRandom(ctx, base, source);
    if (uint8_t(SignedRemainder(r, 100)) >= chance) state = sound::kSkipped;
  }
  rex::Store32(base, sound + sound::kStartState, state);
  ctx.r3 = state == sound::kPlaying ? 1 : 0;
}

// SndBSoundStartClass (r3 sound, r4 block) -> 0, 1 or 2.
void SndBSoundStartClass(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  CopyHandMerge(ctx, base, sound, rex::Low32(ctx.r4));
  const uint32_t w = Working(sound);
  uint32_t c = 0;
  if (rex::Load32(base, w + param_roles::kGateBMode) == 1) {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t record = frame.Local();
    if (rex::Low32(rex::CallVirtual(ctx, base, OwnerUnit(base, w), 1, {record})) == 0 ||
        rex::LoadF32(base, w + param_roles::kGateBLevel) == 0.0f) {
      c = 2;
    } else {
      c = GateClosed(base, w, param_roles::kGateAMode, param_roles::kGateALevel) ? 0 : 1;
    }
  }
  ctx.r3 = c;
}

// SndBSoundClearOwner (r3 sound).
void SndBSoundClearOwner(PPCContext& ctx, uint8_t* base) { rex::Store32(base, Working(rex::Low32(ctx.r3)) + param_roles::kOwnerUnit, 0); }

// The queries forwarded to the inner controller with every argument as it came.
void ForwardInner(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  rex::CallVirtual(ctx, base, rex::Load32(base, rex::Low32(ctx.r3) + sound::kInner), slot,
                   {ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8, ctx.r9, ctx.r10});
}
void SndBSoundIsActive(PPCContext& ctx, uint8_t* base) { ForwardInner(ctx, base, kInnerIsActive); }
void SndBSoundFindInner(PPCContext& ctx, uint8_t* base) { ForwardInner(ctx, base, kInnerFind); }
void SndBSoundGetValue(PPCContext& ctx, uint8_t* base) { ForwardInner(ctx, base, kInnerValue); }

// SndBSoundBuildEntries (r3 sound, r4 unit): the unit gets a parameter for every control the inner
// controller binds.
void SndBSoundBuildEntries(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bp::kSndBBindingSetEnsureParams, {rex::Load32(base, rex::Low32(ctx.r3) + sound::kInner), ctx.r4});
}

// SndBSoundFindByKey (r3 sound, r4 key) -> the sound or 0.
void SndBSoundFindByKey(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  ctx.r3 = rex::Load32(base, sound + sound::kKey) == rex::Low32(ctx.r4) ? sound : 0;
}

// SndBSoundIsSimultaneous (r3 sound) -> 0: only a group starts children together.
void SndBSoundIsSimultaneous(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

// SndBSoundDelete (r3 sound, r4 flags) -> the sound.
void SndBSoundDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  rex::Store32(base, sound + sound::kClass, addr::kSndBSoundClass);
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {sound, sound::kSize});
  ctx.r3 = sound;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSoundBaseInit, SndBSoundBaseInit)
REX_GUEST_FUNCTION(addr::kSndBSoundDestroy, SndBSoundDestroy)
REX_GUEST_FUNCTION(addr::kSndBSoundStartDecision, SndBSoundStartDecision)
REX_GUEST_FUNCTION(addr::kSndBSoundStartClass, SndBSoundStartClass)
REX_GUEST_FUNCTION(addr::kSndBSoundClearOwner, SndBSoundClearOwner)
REX_GUEST_FUNCTION(addr::kSndBSoundIsActive, SndBSoundIsActive)
REX_GUEST_FUNCTION(addr::kSndBSoundFindInner, SndBSoundFindInner)
REX_GUEST_FUNCTION(addr::kSndBSoundGetValue, SndBSoundGetValue)
REX_GUEST_FUNCTION(addr::kSndBSoundBuildEntries, SndBSoundBuildEntries)
REX_GUEST_FUNCTION(addr::kSndBSoundFindByKey, SndBSoundFindByKey)
REX_GUEST_FUNCTION(addr::kSndBSoundIsSimultaneous, SndBSoundIsSimultaneous)
REX_GUEST_FUNCTION(addr::kSndBSoundDelete, SndBSoundDelete)

}  // namespace game::sound_b_engine
