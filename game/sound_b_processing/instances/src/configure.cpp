// Parameter application: the instance configures its player and voice from a parameter record, and
// a pending instance refreshes its private copy.
#include <cmath>
#include <string>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "instances_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

using namespace instances;

// Offsets of the parameter record read here.
namespace cf {
// Byte offsets into the record that r4 points to. Several of them start arrays of 4-byte floats:
// kLevels6 covers six (56 to 79), kSendBase eight (180 to 211), kMatrix eight rows of eight and
// kArray16C two. kHeld and kSingleLoop are single bytes and are read with Load8.
constexpr uint32_t kLevel = 32, kParam0C = 40, kParam10 = 48, kLevels6 = 56, kParam30 = 116, kParam38 = 124;
constexpr uint32_t kPriorityA = 152, kPriorityB = 168, kName = 148;
constexpr uint32_t kSendBase = 180, kMatrix = 244, kArray16C = 764;
constexpr uint32_t kSingleLoop = 868, kHeld = 871, kPanLevel = 872, kAzimuth = 880, kFocus = 888, kWord19C = 904;
constexpr uint32_t kOutputs = 8;
}  // namespace cf

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

// Takes the instance in r3 and the record in r4. Both are moved to locals at once because the
// guest calls below reuse the same registers.
void SndBInstanceConfigure(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), x = rex::Low32(ctx.r4);
  const uint32_t p = L(base, e + instance::kPlayer);
  // A player without a voice ends the whole configuration here, so the stored gain and the name
  // also keep their old values.
  if (rex::CallGuest(ctx, base, addr::kSndBPlayerHasVoice, {p}) == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetHeldFlag, {p, rex::Load8(base, x + cf::kHeld)});
  // The record's level is kept in the instance so that SndBInstanceSetGainFactor can rebuild the
  // product later without the record. With level 0.5 and factor 0.8 the player gets 0.4.
  rex::StoreF32(base, e + instance::kGainA, F(base, x + cf::kLevel));
  ctx.f1 = double(F(base, e + instance::kGainB) * F(base, x + cf::kLevel));
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetParam08, {p});
  ctx.f1 = F(base, x + cf::kParam0C);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetParam0C, {p});
  ctx.f1 = F(base, x + cf::kParam10);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetParam10, {p});
  // The six levels travel in f1 to f6, so they are loaded after the previous call and directly
  // before their own.
  double* levels[6] = {&ctx.f1, &ctx.f2, &ctx.f3, &ctx.f4, &ctx.f5, &ctx.f6};
  for (uint32_t i = 0; i < 6; ++i) *levels[i] = F(base, x + cf::kLevels6 + 4 * i);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetLevels6, {p});
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetWord19C, {p, L(base, x + cf::kWord19C)});
  {
    // The pan call writes its result through a guest address, so the 32-byte buffer sits on the
    // guest stack for the length of this block.
    rex::GuestStackFrame frame(ctx, base, 4 * cf::kOutputs);
    const uint32_t gains = frame.Local();
    // Cleared first, so an output that the pan call does not write adds nothing to its send level.
    for (uint32_t k = 0; k < cf::kOutputs; ++k) rex::StoreF32(base, gains + 4 * k, 0.0f);
    ctx.f1 = F(base, x + cf::kAzimuth);
    ctx.f2 = F(base, x + cf::kFocus);
    rex::CallGuest(ctx, base, addr::kSndBPanGainsToOutputs, {addr::kSpeakerLayout, 0, 0, gains});
    const float pan = F(base, x + cf::kPanLevel);
    for (uint32_t k = 0; k < cf::kOutputs; ++k) {
      // Each output gets its send level plus the scaled pan gain, rounded once: pan 0.5, gain 0.6
      // and send 0.2 give 0.5.
      ctx.f1 = double(std::fmaf(pan, F(base, gains + 4 * k), F(base, x + cf::kSendBase + 4 * k)));
      rex::CallGuest(ctx, base, addr::kSndBPlayerSetArray4C, {p, k});
    }
  }
  for (uint32_t r = 0; r < cf::kOutputs; ++r) {
    for (uint32_t c = 0; c < cf::kOutputs; ++c) {
      // Rows are 32 bytes apart, so row 1, column 2 is read from 244 + 32 + 8 = 284.
      ctx.f1 = F(base, x + cf::kMatrix + 32 * r + 4 * c);
      rex::CallGuest(ctx, base, addr::kSndBPlayerSetMatrix, {p, r, c});
    }
  }
  for (uint32_t i = 0; i < 2; ++i) {
    ctx.f1 = F(base, x + cf::kArray16C + 4 * i);
    rex::CallGuest(ctx, base, addr::kSndBPlayerSetArray16C, {p, i});
  }
  ctx.f1 = F(base, x + cf::kParam30);
  ctx.f2 = F(base, x + cf::kParam38);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetParam30, {p});
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetPriority, {p, L(base, x + cf::kPriorityA) + L(base, x + cf::kPriorityB)});
  const uint32_t state = L(base, e + instance::kState);
  // The range test depends on the numeric order of the state constants from kBegun to kStopping.
  if (state >= instance::kBegun && state <= instance::kStopping) rex::CallGuest(ctx, base, addr::kSndBPlayerMarkChanged, {p});
  // The name: a text that does not fit the 128 bytes with its terminator leaves the name empty.
  const uint32_t name = L(base, x + cf::kName);
  rex::Store8(base, e + instance::kName, 0);
  if (name != 0) {
    // 127 characters and the terminator just fit; 128 characters are refused and reported.
    if (rex::LoadString(base, name, instance::kNameSize).size() >= instance::kNameSize) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgInstanceNameTooLong, name});
    } else {
      rex::CallGuest(ctx, base, ba::kSndBStrCopyN, {e + instance::kName, instance::kNameSize, name});
    }
  }
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetSingleLoop, {p, rex::Load8(base, x + cf::kSingleLoop)});
}

// The copy's fields a reconfiguration refreshes: {offset, bytes}.
struct Span {
  uint32_t offset, size;
};
// Fields outside these spans, such as the six levels at 56, the name pointer at 148 and the
// priorities, keep the values the copy got at initialisation.
constexpr Span kRefreshed[] = {{32, 24},  {116, 16}, {180, 64}, {244, 512}, {764, 8},
                               {796, 8},  {872, 24}};

void SndBInstanceUpdatePending(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), x = rex::Low32(ctx.r4);
  const uint32_t q = L(base, e + instance::kParamsCopy);
  if (q == 0) {
    // The delayed start has been served and the copy released: the new values go to the player.
    if (L(base, e + instance::kPlayer) == 0) return;
    const uint32_t core = CoreOf(base, e);
    // The lock is held across the whole configuration, so its many player calls count as one
    // change for other holders of this lock.
    CoreSlot(ctx, base, core, sound_manager::kSlotLock);
    rex::CallVirtual(ctx, base, e, instance::kSlotConfigure, {x});
    CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
    return;
  }
  // The flag is one byte at 871, just before the span at 872, and the word loop below could not
  // copy it alone.
  rex::Store8(base, q + cf::kHeld, rex::Load8(base, x + cf::kHeld));
  for (const Span& s : kRefreshed) {
    // Copies whole words, so each span's size must be a multiple of four: {764, 8} copies the
    // words at 764 and 768.
    for (uint32_t off = s.offset; off < s.offset + s.size; off += 4) S(base, q + off, L(base, x + off));
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBInstanceConfigure, SndBInstanceConfigure)
REX_GUEST_FUNCTION(addr::kSndBInstanceUpdatePending, SndBInstanceUpdatePending)
}  // namespace game::sound_b_processing
