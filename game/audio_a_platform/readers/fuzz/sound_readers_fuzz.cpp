// Sound files and ADPCM blocks of any bytes. Input 0: format recognition with the Sun audio, AIFF and
// paged readers over (bytes, length), then one conversion of what follows the header; inputs 1 and 2:
// the one-channel and the two-channel block decoders over the bytes with fuzzed words. What must hold:
// an open answers a data offset of at most 32767, 0 or -1; a conversion reports no more input than
// there is and no negative count; a decoder answers at most the blocks it was given.

#include <algorithm>
#include <string>

#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kRoom = 1024;
constexpr uint32_t kQuery = 0x8FFE0000, kNotify = 0x8FFE0004;
int32_t g_bytes = 0, g_frames = 0;

uint32_t Keep(rex::fuzzing::Harness& h, uint32_t bytes) {
  uint32_t address = 0;
  h.memory().LookupHeap(0x40000000u)->Alloc(bytes, 64, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                            rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address);
  return address;
}

struct Fixed {
  uint32_t info, out, words;
};
const Fixed& SetUp(rex::fuzzing::Harness& h) {
  static const Fixed fixed = [&] {
    h.dispatcher().SetFunction(kQuery, [](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 0);
      rex::Store32(b, uint32_t(c.r5), kRoom);
      rex::Store32(b, uint32_t(c.r6), 0);
    });
    h.dispatcher().SetFunction(kNotify, [](PPCContext& c, uint8_t*) {
      g_bytes = int32_t(c.r4);
      g_frames = int32_t(c.r5);
    });
    return Fixed{Keep(h, game::audio_a_core::sound_info::kBytes), Keep(h, 4 * kRoom + 64), Keep(h, 64)};
  }();
  return fixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  const Fixed& f = SetUp(h);
  FuzzedDataProvider input(data, size);
  // The selector and the words come from the end of the input, the bytes from its start.
  const uint8_t which = input.ConsumeIntegral<uint8_t>() % 3;
  const uint32_t c1 = input.ConsumeIntegral<uint16_t>(), c2 = input.ConsumeIntegral<uint16_t>();
  const uint32_t mul = input.ConsumeIntegral<uint16_t>(), inc = input.ConsumeIntegral<uint16_t>();
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const uint32_t length = uint32_t(bytes.size());
  const uint32_t at = h.guarded().Place(bytes);
  PPCContext ctx = h.Context();
  uint8_t* base = h.base();

  if (which == 0) {
    if (length >= 2 && uint8_t(bytes[0]) == 0x80 && bytes[1] == 0) {  // the block format's own reader
      h.EndInput();
      return 0;
    }
    rex::FillGuest(base, f.info, 0, game::audio_a_core::sound_info::kBytes);
    rex::Store32(base, f.info + game::audio_a_core::sound_info::kOutputBase, f.out);
    rex::Store32(base, f.info + game::audio_a_core::sound_info::kRingSamples, kRoom);
    rex::Store32(base, f.info + game::audio_a_core::sound_info::kRingSpanSamples, kRoom);
    const int32_t r = int32_t(uint32_t(h.Call(ctx, game::ap::kSndAInfoRecognise, {f.info, at, length})));
    // A header may place its samples past the bytes read so far (the platform layer reads on).
    FUZZ_CHECK(r >= -1 && r <= 32767);
    if (r > 0 && r <= int32_t(length)) {
      rex::Store32(base, f.info + game::audio_a_core::sound_info::kProvider, kQuery);
      rex::Store32(base, f.info + game::audio_a_core::sound_info::kConsumer, kNotify);
      h.Call(ctx, game::ap::kSndAInfoSetInput, {f.info, at + uint32_t(r), length - uint32_t(r)});
      h.Call(ctx, game::ap::kSndAInfoMarkInputReady, {f.info});
      g_bytes = g_frames = 0;
      h.Call(ctx, game::ap::kSndAInfoDecodeStep, {f.info});
      FUZZ_CHECK(g_frames >= 0 && g_frames <= int32_t(kRoom));
      FUZZ_CHECK(g_bytes >= 0 && g_bytes <= int32_t(length) - r);
    }
  } else {
    const uint32_t blocks = std::min<uint32_t>(length / 18, kRoom / 32);
    rex::FillGuest(base, f.words, 0, 16);
    int32_t r;
    if (which == 1) {
      r = int32_t(uint32_t(
          rex::CallGuestWithStack(ctx, base, game::ap::kSndABlockDecodeMono, {at, blocks, f.out, f.words, c1, c2, f.words + 8, mul, inc})));
      FUZZ_CHECK(r >= 0 && uint32_t(r) <= blocks);
    } else {
      r = int32_t(uint32_t(rex::CallGuestWithStack(
          ctx, base, game::ap::kSndABlockDecodePairs,
          {at, blocks, f.out, f.words, f.out + 2 * kRoom, f.words + 4, c1, c2, f.words + 8, mul, inc})));
      FUZZ_CHECK(r >= 0 && uint32_t(r) <= (blocks & ~1u));
    }
    FUZZ_CHECK(rex::Load16(base, f.words + 8) <= 0x7FFF);
  }
  h.EndInput();
  return 0;
}
