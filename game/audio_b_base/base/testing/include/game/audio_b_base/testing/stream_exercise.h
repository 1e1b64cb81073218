#pragma once
// Drives the two stream decoders over whatever bytes they are given, as their players do, checking
// what must hold on any input: results are ones the routines may give, counts never pass what was
// offered, and each loop moves on or stops. Shared by the decoders' tests (seeded flips and cuts) and
// their fuzz harnesses. `call(address, {args})` calls a guest function and answers r3;
// `stacked(address, {args})` does the same for more than eight arguments; `check(ok, what)` reports
// a property that does not hold. Each answers how much it decoded (samples per channel; subblock
// steps that delivered samples). Every place is guest memory the caller laid out, ideally each
// ending at a no-access page.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/block_layouts.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::testing {

constexpr uint32_t kExerciseSteps = 4096;

// The ADPCM stream: `words` 64 bytes, `history` 32, `info` 104, `state` 204, `outputs` eight
// pointers to `room` floats each.
struct AdpcmPlaces {
  uint32_t bytes, size, words, history, info, state, outputs;
};

template <typename Call, typename Stacked, typename Check>
uint64_t ExerciseAdpcmStream(uint8_t* base, const AdpcmPlaces& at, uint32_t wanted, uint32_t room, Call call,
                         Stacked stacked, Check check) {
  const uint32_t n = at.size;
  const auto w = [&](uint32_t k) -> uint64_t { return at.words + 4 * k; };
  const auto code = [](uint64_t r) { return int32_t(r) == 0 || int32_t(r) == -1 || int32_t(r) == -2; };

  // The small parsers on their own.
  check(code(call(addr::kSndBAdpcmGetVersionFlags, {at.bytes, n, w(0), w(0) + 1})), "version and flags");
  check(code(call(addr::kSndBAdpcmParseHistory, {at.bytes, n, at.history, at.history + 16})), "history");
  check(code(stacked(addr::kSndBAdpcmParseBasic, {at.bytes, n, w(0), w(1), w(1) + 1, w(1) + 2, w(1) + 3, w(2), w(3), w(4)})),
        "basic fields");
  check(code(stacked(addr::kSndBAdpcmParseLoop, {at.bytes, n, w(0), w(1), w(2), w(3), w(4), w(5), w(6)})), "loop");
  check(code(call(addr::kSndBAdpcmParseAinf, {at.bytes, n, w(0), w(1), w(5), w(6)})), "AINF");
  check(code(call(addr::kSndBAdpcmParseEndMarker, {at.bytes, n, w(0)})), "end marker");
  check(rex::Load32(base, uint32_t(w(0))) <= 0xFFFF + 4, "end marker length");

  // The decoding module: a header sets the decoder up, end markers are passed over, data decoded.
  uint32_t cursor = 0, channels = 0;
  uint64_t decoded = 0;
  for (uint32_t i = 0; i < kExerciseSteps && cursor < n; ++i) {
    const uint32_t p = at.bytes + cursor, left = n - cursor;
    const uint32_t header = uint32_t(call(addr::kSndBParseStreamHeader, {p, left, at.info}));
    if (header != 0) {
      check(header <= left, "header size within the bytes");
      channels = rex::Load8(base, at.info + adpcm::info::kChannels);
      check(channels <= adpcm::kMaxChannels, "header channels");
      call(addr::kSndBAdpcmStateClear, {at.state});
      call(addr::kSndBAdpcmSetChannels, {at.state, channels});
      const int32_t cutoff = int16_t(rex::Load16(base, at.info + adpcm::info::kCutoff));
      call(addr::kSndBAdpcmInitCoefficients, {at.state, uint32_t(cutoff), rex::Load32(base, at.info + adpcm::info::kSampleRate)});
      for (uint32_t c = 0; c < channels; ++c)
        call(addr::kSndBAdpcmSetHistory, {at.state, c, rex::Load16(base, at.info + adpcm::info::kFirstHistory + 2 * c),
                                          rex::Load16(base, at.info + adpcm::info::kSecondHistory + 2 * c)});
      cursor += header;
      continue;
    }
    if (int32_t(call(addr::kSndBAdpcmParseEndMarker, {p, left, w(0)})) == 0) {
      cursor += std::min(left, rex::Load32(base, uint32_t(w(0))));
      continue;
    }
    if (channels == 0) break;
    const uint32_t got = uint32_t(call(addr::kSndBAdpcmDecode, {at.state, wanted, p, left, w(1), channels, at.outputs, room}));
    const uint32_t used = rex::Load32(base, uint32_t(w(1)));
    check(got <= room && used <= left, "decoded within room and input");
    check(used == got / adpcm::kSamplesPerBlock * channels * adpcm::kBlockBytes, "consumed whole frames");
    check(rex::Load8(base, at.state + adpcm::state::kChannels) == channels, "state channels");
    if (got == 0) break;
    cursor += used;
    decoded += got;
  }
  return decoded;
}

// The block-audio stream in two pieces as a ring offers it (`piece1` holds bytes [0, split),
// `piece2` the rest, `size` in all); `words` 16 bytes; `outputs` sixteen pointers to 128 floats each;
// the decoder made in `work` (`work_size` bytes).
struct BlockPlaces {
  uint32_t piece1, piece2, split, size, words, outputs, work, work_size;
};

template <typename Call, typename Check>
uint64_t ExerciseBlockStream(uint8_t* base, const BlockPlaces& at, uint32_t channels, bool plain, Call call, Check check) {
  using namespace block;
  const uint32_t consumed = at.words, count = at.words + 4, out = at.words + 8, flag = at.words + 12;
  uint32_t cursor = 0;
  // The bytes at the cursor as the two pieces a ring would offer.
  const auto offer = [&](uint32_t fn, uint32_t decoder) {
    const uint32_t left = at.size - cursor;
    const uint32_t r = uint32_t(cursor < at.split ? call(fn, {decoder, at.piece1 + cursor, at.split - cursor, at.piece2,
                                                              at.size - at.split, consumed})
                                                  : call(fn, {decoder, at.piece2 + (cursor - at.split), left, 0, 0, consumed}));
    check(rex::Load32(base, consumed) <= left, "consumed within the offer");
    return r;
  };

  const uint32_t created = uint32_t(call(addr::kSndBBlockDecoderCreate, {channels, plain ? 1u : 0u, at.work, at.work_size, out}));
  check(created == kDecoderOk || created == kDecoderAreaTooSmall || created == kDecoderRecordsDoNotFit, "create result");
  if (created != kDecoderOk) return 0;
  const uint32_t decoder = rex::Load32(base, out);
  check(decoder >= at.work && decoder + decoder::kSize <= at.work + at.work_size, "decoder inside its area");
  // Set-up: drop what it asks to drop until it takes a header, wants more or refuses the stream.
  uint32_t r = kDecoderDrop;
  uint64_t steps = 0;
  for (uint32_t i = 0; i < kExerciseSteps && r == kDecoderDrop; ++i) {
    r = offer(addr::kSndBBlockDecoderSetUp, decoder);
    check(r == kDecoderOk || r == kDecoderNeedMore || r == kDecoderDrop || r == kDecoderUnsupported, "set-up result");
    check(r != kDecoderDrop || rex::Load32(base, consumed) > 0, "a drop moves on");
    cursor += rex::Load32(base, consumed);
  }
  if (r == kDecoderOk) {
    call(addr::kSndBBlockDecoderSetRange, {decoder, 0, uint64_t(INT64_MAX)});
    for (uint32_t i = 0; i < kExerciseSteps; ++i) {
      call(addr::kSndBBlockDecoderNeedsBlock, {decoder, flag});
      if (rex::Load32(base, flag) != 0) {
        r = offer(addr::kSndBBlockDecoderPutBlock, decoder);
        check(r == kDecoderOk || r == kDecoderNeedMore || r == kDecoderDrop, "block result");
        if (r == kDecoderNeedMore || rex::Load32(base, consumed) == 0) break;
        cursor += rex::Load32(base, consumed);
      } else {
        check(call(addr::kSndBBlockDecoderDecode, {decoder, at.outputs, kCoefficients, channels, count}) == kDecoderOk,
              "decode result");
        check(rex::Load32(base, count) <= kCoefficients, "at most one subblock");
        steps += rex::Load32(base, count) != 0;
      }
    }
  }
  call(addr::kSndBBlockDecoderRelease, {decoder});
  return steps;
}

}  // namespace game::audio_b_base::testing
