// Guest textures from fetch constants and texel data the input chooses: decoding a fetch constant
// from guest memory gives what its words say and reads nothing past its 24 bytes, every element of
// a tiled surface lies within the extent the tiler reports, decoding in two bands of rows gives what
// one pass gives (also from a source that ends directly before a no-access page), so does every row
// kernel the processor runs, and the whole decode through guest memory gives the same pixels.

#include <algorithm>
#include <cstring>
#include <vector>

#include "kv_plume/textures.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using rex::fuzzing::Harness;

constexpr uint32_t kFetchBytes = 24;
constexpr uint32_t kHandled[] = {kv_plume::kGuestFormat8888, kv_plume::kGuestFormat88, kv_plume::kGuestFormatDxt1,
                                 kv_plume::kGuestFormatDxt23, kv_plume::kGuestFormatDxt45};

bool SameFetch(const kv_plume::TextureFetch& a, const kv_plume::TextureFetch& b) {
  return a.base == b.base && a.width == b.width && a.height == b.height && a.format == b.format &&
         a.pitch == b.pitch && a.tiled == b.tiled && a.endianness == b.endianness && a.swizzle == b.swizzle &&
         a.magFilter == b.magFilter && a.minFilter == b.minFilter && a.clampX == b.clampX && a.clampY == b.clampY &&
         a.signX == b.signX && a.signY == b.signY && a.signZ == b.signZ && a.signW == b.signW &&
         a.numberFormat == b.numberFormat && a.valid == b.valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  uint32_t words[6];
  for (uint32_t& w : words) w = input.ConsumeIntegral<uint32_t>();

  // The constant as it lies in guest memory, its last byte before the guard.
  uint8_t bytes[kFetchBytes];
  for (int i = 0; i < 6; ++i) rex::StoreBE32(bytes + 4 * i, words[i]);
  const uint32_t at = h.guarded().Place(std::span<const uint8_t>(bytes, kFetchBytes));
  kv_plume::TextureFetch f;
  kv_plume::DecodeFetchAt(f, at, base);
  FUZZ_CHECK(SameFetch(f, kv_plume::DecodeFetchWords(words[0], words[1], words[2], words[3])));
  // One that runs into the guard is not read at all.
  kv_plume::TextureFetch cut;
  kv_plume::DecodeFetchAt(cut, at + 4, base);
  FUZZ_CHECK(SameFetch(cut, kv_plume::TextureFetch{}));

  // Sizes the harness decodes quickly: up to 128 x 128 texels (four macro tiles a side), a pitch of up
  // to 7 x 32.
  words[0] &= ~(0x1F8u << 22);
  words[2] &= ~((0x1F80u << 13) | 0x1F80u);
  if (input.ConsumeBool()) words[1] = (words[1] & ~0x3Fu) | kHandled[input.ConsumeIntegralInRange<size_t>(0, 4)];
  f = kv_plume::DecodeFetchWords(words[0], words[1], words[2], words[3]);

  kv_plume::DecodedTexture one;
  kv_plume::DecodePlan plan;
  uint64_t extent = 0;
  const bool planned = kv_plume::PlanDecode(f, one, plan, extent);
  FUZZ_CHECK(planned == kv_plume::GuestFormatHandled(f.format));
  if (!planned || extent == 0) {
    h.EndInput();
    return 0;
  }
  if (plan.tiled) {
    for (uint32_t y = 0; y < plan.H; ++y) {
      for (uint32_t x = 0; x < plan.W; ++x) {
        FUZZ_CHECK(uint64_t(kv_plume::TiledOffset2D(x, y, plan.P, plan.b)) + (1u << plan.b) <= extent);
      }
    }
  }

  // The texel data: the rest of the input, repeated.
  const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
  std::vector<uint8_t> texels(extent);
  if (rest.empty()) {
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 131);
  } else {
    // Copied in doubling runs: texel i is rest[i % rest.size()].
    const size_t first = std::min(rest.size(), texels.size());
    std::memcpy(texels.data(), rest.data(), first);
    for (size_t done = first; done < texels.size();) {
      const size_t run = std::min(done, texels.size() - done);
      std::memcpy(texels.data() + done, texels.data(), run);
      done += run;
    }
  }
  const uint32_t source = h.guarded().Place(texels);
  const uint8_t* host = rex::HostPtr(base, source);

  one.pixels.assign(size_t(one.rowBytes) * one.rows, 0);
  kv_plume::DecodeRows(f, plan, host, uint32_t(extent), one, 0, one.rows);
  kv_plume::DecodedTexture two = one;
  std::fill(two.pixels.begin(), two.pixels.end(), 0);
  const uint32_t split = size_t(data[0]) * one.rows / 255;
  kv_plume::DecodeRows(f, plan, host, uint32_t(extent), two, 0, split);
  kv_plume::DecodeRows(f, plan, host, uint32_t(extent), two, split, one.rows);
  FUZZ_CHECK(two.pixels == one.pixels);
  // Every row kernel the processor runs gives the same bytes (the best of them made `one`).
  for (const kv_plume::UntileIsa isa :
       {kv_plume::UntileIsa::kPortable, kv_plume::UntileIsa::kSsse3, kv_plume::UntileIsa::kAvx2}) {
    if (isa >= kv_plume::BestUntileIsa()) break;
    std::fill(two.pixels.begin(), two.pixels.end(), 0);
    kv_plume::DecodeRowsWith(isa, f, plan, host, uint32_t(extent), two, 0, one.rows);
    FUZZ_CHECK(two.pixels == one.pixels);
  }

  // Through guest memory: the texture's base is a page of the physical window.
  const uint32_t pages = uint32_t((extent + 0xFFF) & ~uint64_t(0xFFF));
  const uint32_t block = h.guarded_physical().Allocate(pages);
  rex::CopyToGuest(base, block, texels.data(), texels.size());
  f.base = block & 0x1FFFFFFFu;
  kv_plume::DecodedTexture whole;
  FUZZ_CHECK(kv_plume::DecodeTexture(f, base, whole));
  FUZZ_CHECK(whole.extent == extent && whole.alias == 0xE0000000u);
  FUZZ_CHECK(whole.pixels == one.pixels);
  h.EndInput();
  return 0;
}
