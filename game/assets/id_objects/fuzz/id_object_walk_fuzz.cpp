// The evaluation walk over package data the input chooses. The input's first four bytes are the
// time; the rest is relocated in a block that ends at a no-access page, and when the relocation
// takes it, an object evaluates every element list of every item. Nested lists, their counts and
// their elements are the input's own bytes: the walk must end, read nothing it may not, and change
// neither the data nor the object.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/assets/id_object_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  if (size <= 4) return 0;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  uint32_t time_bits;
  std::memcpy(&time_bits, data, 4);
  float t;
  std::memcpy(&t, &time_bits, 4);
  const uint32_t n = uint32_t(size - 4);
  const uint32_t block = h.guarded().Allocate(n);
  rex::CopyToGuest(base, block, data + 4, n);
  const uint32_t name = h.guarded().Place(std::string("fuzz\0", 5));
  if (h.Call(ctx, game::as::kAssetPackageRelocate, {block, n, name}) == 1) {
    const std::vector<uint8_t> relocated(base + block, base + block + n);
    const uint32_t obj = h.guarded().Allocate(game::assets::id_object::kSize);
    std::memset(base + obj, 0, game::assets::id_object::kSize);
    rex::Store32(base, obj + game::assets::id_object::kVtable, game::as::kIdObjectVtable);
    const std::vector<uint8_t> object(base + obj, base + obj + game::assets::id_object::kSize);
    const uint32_t items = rex::Load32(base, block), table = rex::Load32(base, block + 4);
    // Each walk may visit up to the walk's own budget of elements, and lists sharing lists reach it
    // with a few bytes: a few hundred walks of one input would take minutes, so the input's first
    // kMaxWalks lists are walked.
    constexpr uint32_t kMaxWalks = 16;
    uint32_t walks = 0;
    for (uint32_t k = 0; k < items && walks < kMaxWalks; ++k) {
      const uint32_t item = rex::Load32(base, table + 4 * k);
      const uint32_t groups = rex::Load32(base, item + game::assets::asset_item::kGroups);
      const uint32_t count = groups == 0 ? 0 : rex::Load32(base, item + game::assets::asset_item::kGroupCount);
      for (uint32_t g = 0; g < count && walks < kMaxWalks; ++g, ++walks) {
        ctx.f1 = double(t);
        h.Call(ctx, game::as::kIdObjectEvaluateList, {obj, groups + game::assets::element_list::kSize * g});
      }
    }
    FUZZ_CHECK(std::memcmp(base + block, relocated.data(), n) == 0);
    FUZZ_CHECK(std::memcmp(base + obj, object.data(), game::assets::id_object::kSize) == 0);
  }
  h.EndInput();
  return 0;
}
