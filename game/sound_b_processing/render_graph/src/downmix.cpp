// The downmix router: folds up to eight channels of a buffer set into mono, dual mono or stereo by
// a route table, optionally keeping the low-frequency channel 5 apart; channel 5 passes a
// second-order filter before it is folded.
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Routes, levels and filters live in the router object in guest memory. Creation allocates and
// constructs it with mode 0, in which processing passes the pulled buffers through untouched.
// Setting a mode picks the output channel count and levels, then rebuilds the route table that
// processing reads for each run. Processing pulls the attached input first, folds the present
// channels in ascending order, and at last writes the new channel count. Presence bytes steer the
// fold: they decide whether a destination is overwritten or added to, and which channels are
// skipped.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));
// The 64-bit minus one for a result register. The table's own empty marker, downmix::kNone, is a
// 32-bit word, and the lookup has to widen it.
constexpr uint64_t kNone = uint64_t(int64_t(-1));

float Cell(const uint8_t* base, uint32_t cell) { return rex::LoadF32(base, cell); }

// Notices of present channels 8 and above raised per router: a hot path, so only the first few.
std::mutex notices_mutex;
// Keyed by the router's guest address, which a later router can reuse, so both construction and
// destruction erase the entry. Hold notices_mutex for every access.
std::unordered_map<uint32_t, uint32_t> channel_notices;

// route[ch][k] with the range tests of the lookup; `notify` raises their notices.
uint32_t Route(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t ch, uint32_t k, bool notify) {
  if (ch > 7) {
    if (notify) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixRouteChannel});
    return downmix::kNone;
  }
  if (k > 1) {
    if (notify) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixRouteSlot});
    return downmix::kNone;
  }
  // Two destination words per channel, so channel 5, slot 1 lies at 8 * 5 + 4 = byte 44 of the
  // table.
  return rex::Load32(base, table + 8 * ch + 4 * k);
}

// Empties all 8 x 2 destinations and sets each gain to `one`. An empty slot 0 makes processing
// leave that channel's samples and presence alone, so a route set need name only the channels it
// moves.
void ClearRoutes(uint8_t* base, uint32_t table, float one) {
  for (uint32_t i = 0; i < 16; ++i) rex::Store32(base, table + 4 * i, downmix::kNone);
  for (uint32_t ch = 0; ch < downmix::kChannels; ++ch) rex::StoreF32(base, table + downmix::kRouteGain + 4 * ch, one);
}
// Put a lone destination in d0: processing stops at the first empty slot, so a d1 behind an empty
// d0 is never reached. Both destinations share the one gain.
void SetRoute(uint8_t* base, uint32_t table, uint32_t ch, uint32_t d0, uint32_t d1, float gain) {
  rex::Store32(base, table + 8 * ch, d0);
  rex::Store32(base, table + 8 * ch + 4, d1);
  rex::StoreF32(base, table + downmix::kRouteGain + 4 * ch, gain);
}

// SndBDownmixDefaultRoutes (r3 route table).
void SndBDownmixDefaultRoutes(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  const float level = Cell(base, addr::kDownmixLevel);
  // The levels are stored before the routes because the two gains below are read back from them.
  // Channels 0 to 3, 6 and 7 get no route and stay where they are.
  for (uint32_t w : {downmix::kMainLevel, downmix::kPairLevel, downmix::kBackLevel, downmix::kCentreLevel, downmix::kLfeLevel}) {
    rex::StoreF32(base, t + w, level);
  }
  ClearRoutes(base, t, Cell(base, addr::kOneF));
  SetRoute(base, t, 4, 0, 1, rex::LoadF32(base, t + downmix::kCentreLevel));
  SetRoute(base, t, 5, 0, 1, rex::LoadF32(base, t + downmix::kLfeLevel));
}

// SndBDownmixBuildRoutes (r3 route table, r4 route set): products left to right, each rounded.
void SndBDownmixBuildRoutes(PPCContext& ctx, uint8_t* base) {
  const uint32_t t = uint32_t(ctx.r3);
  const uint32_t set = uint32_t(ctx.r4);
  const float main = rex::LoadF32(base, t + downmix::kMainLevel), pair = rex::LoadF32(base, t + downmix::kPairLevel);
  const float back = rex::LoadF32(base, t + downmix::kBackLevel), centre = rex::LoadF32(base, t + downmix::kCentreLevel);
  const float lfe = rex::LoadF32(base, t + downmix::kLfeLevel), fold = Cell(base, addr::kDownmixFold);
  constexpr uint32_t N = downmix::kNone;
  ClearRoutes(base, t, Cell(base, addr::kOneF));
  switch (set) {
    case 0: {
      // With main 1, pair 0.5 and back 0.5, channels 2 and 3 get 0.5 and channels 6 and 7 get
      // 0.25. The extra fold factor applies only to channels 4 and 5, and only in this
      // one-destination set.
      const float g2 = main * pair, g4 = (main * centre) * fold, g5 = (main * lfe) * fold, g6 = (pair * back) * main;
      SetRoute(base, t, 0, 0, N, main);
      SetRoute(base, t, 1, 0, N, main);
      SetRoute(base, t, 2, 0, N, g2);
      SetRoute(base, t, 3, 0, N, g2);
      SetRoute(base, t, 4, 0, N, g4);
      SetRoute(base, t, 5, 0, N, g5);
      SetRoute(base, t, 6, 0, N, g6);
      SetRoute(base, t, 7, 0, N, g6);
      break;
    }
    case 1: {
      // Channels 0 and 1 have no route here, so they keep their samples at full level, and the
      // even and odd channels above them are added in. Channels 4 and 5 go to both sides.
      const float g6 = pair * back;
      SetRoute(base, t, 2, 0, N, pair);
      SetRoute(base, t, 3, 1, N, pair);
      SetRoute(base, t, 4, 0, 1, centre);
      SetRoute(base, t, 5, 0, 1, lfe);
      SetRoute(base, t, 6, 0, N, g6);
      SetRoute(base, t, 7, 1, N, g6);
      break;
    }
    case 2:
      SetRoute(base, t, 4, 0, 1, centre);
      SetRoute(base, t, 5, 0, 1, lfe);
      SetRoute(base, t, 6, 2, N, back);
      SetRoute(base, t, 7, 3, N, back);
      break;
    default:
      SetRoute(base, t, 4, 0, 1, centre);
      SetRoute(base, t, 5, 0, 1, lfe);
      break;
  }
}

// SndBDownmixGetRoute (r3 route table, r4 channel, r5 slot) -> r3 destination or -1.
void SndBDownmixGetRoute(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = Route(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), true);
  // Compared as 32 bits and returned as 64: passing the empty marker straight through would
  // zero-extend it, and the caller would not see -1 in the full register.
  ctx.r3 = d == downmix::kNone ? kNone : d;
}

// SndBDownmixGetMode (r3 router) -> r3 mode.
void SndBDownmixGetMode(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + downmix::kMode); }

// SndBDownmixSetMode (r3 router, r4 mode).
void SndBDownmixSetMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t router = uint32_t(ctx.r3);
  const uint32_t mode = uint32_t(ctx.r4);
  rex::Store32(base, router + downmix::kMode, mode);
  // Mode 0 keeps the old routes, levels and output count, which is harmless because processing
  // returns before it reads them.
  if (mode == 0) return;
  struct Row {
    uint32_t channels, set;
    bool lfe;
  };
  // Indexed by mode. Modes 1 to 3 fold to channel 0, 4 to 6 do the same and then copy it to
  // channel 1, and 7 to 9 fold to a pair. Modes 3, 6 and 9 report six channels because the kept
  // channel 5 is the sixth. Mode 5, for example, is {2, 0, true}: channel 5 is folded into channel
  // 0 with the rest, and two channels come out.
  static constexpr Row kRows[downmix::kMaxMode + 1] = {
      {0, 0, false}, {1, 0, false}, {1, 0, true}, {6, 0, false}, {2, 0, false},
      {2, 0, true},  {6, 0, false}, {2, 1, false}, {2, 1, true},  {6, 1, false},
  };
  const uint32_t table = router + downmix::kRoutes;
  const float level = Cell(base, addr::kDownmixLevel);
  // Set 3 falls to the default case of the route builder. It stands only for a mode above
  // kMaxMode, which also resets the stored mode to 0 and leaves the output count as it was.
  uint32_t set = 3;
  if (mode > downmix::kMaxMode) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixBadMode});
    rex::Store32(base, router + downmix::kMode, 0);
  } else {
    rex::Store32(base, router + downmix::kOutputChannels, kRows[mode].channels);
    set = kRows[mode].set;
  }
  for (uint32_t w : {downmix::kMainLevel, downmix::kPairLevel, downmix::kBackLevel, downmix::kCentreLevel}) rex::StoreF32(base, table + w, level);
  if (mode > downmix::kMaxMode) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixDefaultRoutes});
    rex::StoreF32(base, table + downmix::kLfeLevel, level);
  } else {
    // A zero level becomes a zero gain for channel 5, which processing takes as an order to drop
    // the channel.
    rex::StoreF32(base, table + downmix::kLfeLevel, kRows[mode].lfe ? level : Cell(base, addr::kZeroF));
  }
  rex::CallGuest(ctx, base, addr::kSndBDownmixBuildRoutes, {table, set});
}

// The low-frequency filter over n samples in place: one rounded product, four fused steps, the
// history before the gain.
void RunLfeFilter(uint8_t* base, uint32_t p, uint32_t samples, uint32_t n) {
  // Computes y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2. The first denominator word is not read, so
  // the coefficients must already be scaled for a leading 1.
  const float b0 = rex::LoadF32(base, p + iir_filter::kNum), b1 = rex::LoadF32(base, p + iir_filter::kNum + 4);
  const float b2 = rex::LoadF32(base, p + iir_filter::kNum + 8);
  const float a1 = rex::LoadF32(base, p + iir_filter::kDen + 4), a2 = rex::LoadF32(base, p + iir_filter::kDen + 8);
  const float gain = rex::LoadF32(base, p + iir_filter::kGain);
  float y1 = rex::LoadF32(base, p + iir_filter::kOutputHistory + 4), y2 = rex::LoadF32(base, p + iir_filter::kOutputHistory + 8);
  float x1 = rex::LoadF32(base, p + iir_filter::kInputHistory + 4), x2 = rex::LoadF32(base, p + iir_filter::kInputHistory + 8);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = samples + 4 * i;
    const float x = rex::LoadF32(base, at);
    // The order of these steps fixes the rounding, so regrouping them can change the low bits of
    // the output.
    float t = b2 * x2;
    t = std::fmaf(b0, x, t);
    t = std::fmaf(b1, x1, t);
    t = std::fmaf(-a2, y2, t);
    const float y = std::fmaf(-a1, y1, t);
    // The older values must shift first, or x2 and y2 would receive the new sample. With b0 = 1,
    // a1 = -0.5, gain 2 and the rest 0, the input 1, 0, 0 gives y = 1, 0.5, 0.25 and stores 2, 1,
    // 0.5; feeding back the stored values would apply the gain again at each step.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    rex::StoreF32(base, at, gain * y);
  }
  // Saved so that the next run continues the signal without a break at the buffer border.
  rex::StoreF32(base, p + iir_filter::kOutputHistory + 4, y1);
  rex::StoreF32(base, p + iir_filter::kOutputHistory + 8, y2);
  rex::StoreF32(base, p + iir_filter::kInputHistory + 4, x1);
  rex::StoreF32(base, p + iir_filter::kInputHistory + 8, x2);
}

// Buffer i of a set, or 0 when the set has none there.
uint32_t Buffer(const uint8_t* base, uint32_t set, uint32_t i) {
  // The fixed bound is tested as well as the set's own count, so a count above kMaxBuffers cannot
  // lead the read past the pointer array.
  if (i >= channel_set::kMaxBuffers || i >= rex::Load32(base, set + channel_set::kBufferCount)) return 0;
  return rex::Load32(base, set + channel_set::kBuffers + 4 * i);
}

// SndBDownmixProcess (r3 router, r4 buffer set).
void SndBDownmixProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t router = uint32_t(ctx.r3);
  const uint32_t set = uint32_t(ctx.r4);
  // No input attached: nothing to pull.
  if (const uint32_t link = rex::Load32(base, router + tree_object::kReceivedHead); link != 0) {
    // The input fills the same set, so this call has to come before the sample count, channel
    // count or presence bytes are read. It is made in mode 0 too.
    if (const uint32_t owner = rex::Load32(base, link + tree_link::kOwnerTop); owner != 0) {
      rex::CallVirtual(ctx, base, owner, downmix::kSlotProcess, {set});
    }
  }
  const uint32_t mode = rex::Load32(base, router + downmix::kMode);
  if (mode == 0) return;
  const uint32_t table = router + downmix::kRoutes;
  // The modes whose output has six channels; channel 5 then skips filter and fold and keeps its
  // presence byte.
  const bool keep_lfe = mode == 3 || mode == 6 || mode == 9;
  const uint32_t n = rex::Load32(base, set + channel_set::kSampleCount);
  auto present = [&](uint32_t i) { return rex::Load8(base, set + channel_set::kPresence + i); };
  auto mark = [&](uint32_t i, uint8_t v) { rex::Store8(base, set + channel_set::kPresence + i, v); };
  // Presence bytes exist for sixteen channels only.
  const uint32_t channels = std::min(rex::Load32(base, set + channel_set::kChannelCount), channel_set::kMaxBuffers);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    if (present(ch) == 0) continue;
    if (ch >= downmix::kChannels) {
      uint32_t raised;
      {
        // The lock covers the counter only and is released before the guest call below. The count
        // is per present channel, not per run: a set with channels 8 and 9 present uses up two
        // notices at once.
        std::lock_guard lock(notices_mutex);
        raised = channel_notices[router]++;
      }
      if (raised < downmix::kChannelNoticeLimit) {
        rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixChannelRange});
        if (raised + 1 == downmix::kChannelNoticeLimit) {
          rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDownmixChannelRangeMuted});
        }
      }
      continue;
    }
    if (Route(ctx, base, table, ch, 0, false) == downmix::kNone) continue;
    if (ch == downmix::kLfeChannel) {
      if (keep_lfe) continue;
      const uint32_t lfe = Buffer(base, set, downmix::kLfeChannel);
      // Without a buffer there is nothing to filter, so the channel is marked absent.
      if (rex::Load32(base, set + channel_set::kBufferCount) < 6 || lfe == 0) {
        mark(ch, 0);
        continue;
      }
      // Runs before the gain test, so the filter history keeps following the signal even in modes
      // that give channel 5 zero gain.
      RunLfeFilter(base, router + downmix::kFilters + downmix::kLfeChannel * iir_filter::kSize, lfe, n);
    }
    const float g = rex::LoadF32(base, table + downmix::kRouteGain + 4 * ch);
    if (g == 0.0f) {
      mark(ch, 0);
      continue;
    }
    // Every route leads to the channel itself or a lower one, so in ascending order a destination
    // has had its own gain applied before others are added to it. Clearing ch's presence after
    // slot 0 does not disturb slot 1, which looks at the buffer and not at that byte.
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t d = Route(ctx, base, table, ch, k, false);
      if (d == downmix::kNone) break;
      const uint32_t src = Buffer(base, set, ch), dst = Buffer(base, set, d);
      if (src == 0 || dst == 0) continue;
      // The gain travels in f1, a register a call may overwrite, so it is set again for each
      // destination.
      ctx.f1 = g;
      if (d == ch && g == 1.0f) {
        // Left as it is.
      } else if (present(d) != 0 && d != ch) {
        rex::CallGuest(ctx, base, addr::kSndBMixScaledAdd, {dst, src, n});
      } else {
        // Reached when the destination is absent, whose old samples must not be mixed in, or when
        // a channel is scaled in place. In mode 1 with channel 0 absent and 1 and 2 present,
        // channel 1 is copied to buffer 0, which is marked present, and channel 2 is then added.
        rex::CallGuest(ctx, base, addr::kSndBScaledCopy, {dst, src, n});
      }
      mark(d, 1);
      if (d != ch) mark(ch, 0);
    }
  }
  // The fold has left its sum in channel 0 and consumed channel 1, so buffer 1 is free to take the
  // copy. If channel 0 ended up absent, channel 1 is marked absent too.
  if (mode == 4 || mode == 5 || mode == 6) {
    const uint32_t b0 = Buffer(base, set, 0), b1 = Buffer(base, set, 1);
    if (present(0) == 1 && b0 != 0 && b1 != 0) {
      std::memmove(rex::HostPtr(base, b1), rex::HostPtr(base, b0), size_t(n) * 4);
      mark(1, 1);
    } else {
      mark(1, 0);
    }
  }
  rex::Store32(base, set + channel_set::kChannelCount, rex::Load32(base, router + downmix::kOutputChannels));
}

// SndBDownmixConstruct (r3 router, r4 allocator, r5 name) -> r3 router.
void SndBDownmixConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t router = uint32_t(ctx.r3);
  rex::Store32(base, router + 4, uint32_t(ctx.r5));
  rex::Store32(base, router + tree_object::kAllocator, uint32_t(ctx.r4));
  rex::Store32(base, router + tree_object::kReceivedHead, 0);
  rex::Store32(base, router + tree_object::kClass, addr::kSndBDownmixClass);
  // With mode 0 a new router passes buffers through until a mode is set.
  for (uint32_t w : {tree_object::kOwnedHead, tree_object::kReceiverChain, tree_object::kOwnerChain, downmix::kMode}) rex::Store32(base, router + w, 0);
  rex::Store32(base, router + downmix::kOutputChannels, 8);
  for (uint32_t i = 0; i < downmix::kChannels; ++i) {
    const uint32_t f = router + downmix::kFilters + iir_filter::kSize * i;
    rex::Store32(base, f + iir_filter::kClass, addr::kSndBFilterClass);
    rex::Store32(base, f + iir_filter::kDenCount, 0);
    rex::Store32(base, f + iir_filter::kNumCount, 0);
    for (uint32_t area : {iir_filter::kDen, iir_filter::kOutputHistory, iir_filter::kNum, iir_filter::kInputHistory}) {
      // Clears 32 bytes, eight floats, of each coefficient and history area, so the filter starts
      // from silence.
      std::memset(rex::HostPtr(base, f + area), 0, 32);
    }
  }
  {
    std::lock_guard lock(notices_mutex);
    channel_notices.erase(router);
  }
  rex::CallGuest(ctx, base, addr::kSndBDownmixDefaultRoutes, {router + downmix::kRoutes});
  const uint32_t first = router + downmix::kFilters;
  // The filter setup takes its three float arguments in f1 to f3, so these must be loaded right
  // before the call.
  ctx.f1 = Cell(base, addr::kDownmixFilterRate);
  ctx.f2 = 1.0;
  ctx.f3 = Cell(base, addr::kDownmixFilterEdge);
  rex::CallGuest(ctx, base, bm::kSndBIirFilterSetBandPass, {first});
  // The band-pass is worked out once and copied to the other seven filters. Processing runs only
  // filter 5, which thus depends on this copy.
  for (uint32_t i = 1; i < downmix::kChannels; ++i) {
    rex::CallGuest(ctx, base, addr::kSndBFilterCopyCoefs, {first + iir_filter::kSize * i, first});
  }
  ctx.r3 = router;
}

// SndBDownmixCreate (r3 allocator, r4 name) -> r3 router or 0.
void SndBDownmixCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t name = uint32_t(ctx.r4);
  const uint32_t router = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {downmix::kSize, allocator, addr::kSndBDownmixTag, 4}));
  if (router == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgDownmixNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBDownmixConstruct, {router, allocator, name});
}

// SndBDownmixDestroy (r3 router, r4 flags) -> r3 router.
void SndBDownmixDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t router = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  // The class words are put back to this class's own, the filters' from last to first, before the
  // base destructor runs.
  rex::Store32(base, router + tree_object::kClass, addr::kSndBDownmixClass);
  for (uint32_t i = downmix::kChannels; i-- > 0;) {
    rex::Store32(base, router + downmix::kFilters + iir_filter::kSize * i + iir_filter::kClass, addr::kSndBFilterClass);
  }
  {
    std::lock_guard lock(notices_mutex);
    channel_notices.erase(router);
  }
  rex::CallGuest(ctx, base, addr::kSndBBaseDestruct, {router});
  // Bit 0 of the flags asks for the memory to be freed as well. The address is returned either
  // way, so after a delete the caller must not use it.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {router, downmix::kSize});
  ctx.r3 = router;
}

}  // namespace
// Construction, default routes and route building are called above by guest address, so they
// depend on these registrations as outside callers do.
REX_GUEST_FUNCTION(addr::kSndBDownmixDefaultRoutes, SndBDownmixDefaultRoutes)
REX_GUEST_FUNCTION(addr::kSndBDownmixBuildRoutes, SndBDownmixBuildRoutes)
REX_GUEST_FUNCTION(addr::kSndBDownmixGetRoute, SndBDownmixGetRoute)
REX_GUEST_FUNCTION(addr::kSndBDownmixGetMode, SndBDownmixGetMode)
REX_GUEST_FUNCTION(addr::kSndBDownmixSetMode, SndBDownmixSetMode)
REX_GUEST_FUNCTION(addr::kSndBDownmixProcess, SndBDownmixProcess)
REX_GUEST_FUNCTION(addr::kSndBDownmixConstruct, SndBDownmixConstruct)
REX_GUEST_FUNCTION(addr::kSndBDownmixCreate, SndBDownmixCreate)
REX_GUEST_FUNCTION(addr::kSndBDownmixDestroy, SndBDownmixDestroy)
}  // namespace game::sound_b_processing
