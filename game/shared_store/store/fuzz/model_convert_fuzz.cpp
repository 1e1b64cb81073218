// The model conversion over arbitrary emulated lists: the polygon list, the texture words and the
// texture coordinates come from the input and end where their memory ends (a no-access page
// follows), the mesh's four arrays have capacities the input picks and end at no-access pages too.
// Besides not reading or writing outside those, every count stays within its capacity and every
// index a polygon stores names an entry that was written.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using namespace game::shared_store::converted_mesh;

constexpr uint32_t kWordMemory = 0x1000000, kHalfwordMemory = 0x800000;
constexpr uint32_t kLargestList = 0x10000;

struct Memories {
  uint32_t buffer, words, halfwords;
};
Memories g_memories;

void WordMemory(PPCContext& ctx, uint8_t*) { ctx.r3 = g_memories.words + uint32_t(ctx.r3); }
void HalfwordMemory(PPCContext& ctx, uint8_t*) {
  const uint32_t a = uint32_t(ctx.r3);
  ctx.r3 = g_memories.halfwords + 2 * (a < 0x400000 ? a : a + 0x7FE00000);
}

Memories SetUp(rex::fuzzing::Harness& h) {
  static rex::testing::GuardedMemory memories(h.memory());
  g_memories = {memories.Allocate(game::shared_store::buffer::kSize), memories.Allocate(kWordMemory), memories.Allocate(kHalfwordMemory)};
  if (!g_memories.buffer || !g_memories.words || !g_memories.halfwords) rex::fuzzing::Fail(__FILE__, __LINE__, "memories");
  rex::Store32(h.base(), game::ss::kSharedBufferAddress, g_memories.buffer);
  h.dispatcher().SetFunction(game::ss::kMachineEmuBlock16MB, &WordMemory);
  h.dispatcher().SetFunction(game::resources::addr::kEmuBlock8MBAddress, &HalfwordMemory);
  return g_memories;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const Memories m = SetUp(h);
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);

  // Where the lists lie: word memory or the word table for the polygons, halfword memory or the
  // halfword table for the texture words and coordinates, each placed to end at its memory's end.
  const bool in_table = input.ConsumeBool();
  const bool words_in_table = input.ConsumeBool();
  uint32_t capacity[4];
  for (uint32_t& c : capacity) c = input.ConsumeIntegralInRange<uint32_t>(0, 300);
  const uint32_t mesh_id = input.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> halfwords = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kLargestList) & ~size_t(1));
  std::vector<uint8_t> polygons = input.ConsumeRemainingBytes<uint8_t>();
  polygons.resize(std::min<size_t>(polygons.size(), kLargestList) & ~size_t(3));

  // An empty list is copied as nothing (memcpy must not see its null source).
  const auto put = [base](uint32_t at, const std::vector<uint8_t>& bytes, uint32_t n) {
    if (n != 0) rex::CopyToGuest(base, at, bytes.data(), n);
  };
  const uint32_t n = uint32_t(polygons.size());
  uint32_t p;
  if (in_table) {
    const uint32_t bytes = std::min<uint32_t>(n, 4 * game::shared_store::buffer::kWordTableWords);
    put(m.buffer + game::shared_store::buffer::kWordTable + 4 * game::shared_store::buffer::kWordTableWords - bytes, polygons, bytes);
    p = game::shared_store::buffer::kWordTableWords - bytes / 4;
  } else {
    put(m.words + kWordMemory - n, polygons, n);
    p = 0x800000 + (kWordMemory - n) / 4;
  }
  const uint32_t h_bytes = uint32_t(halfwords.size());
  uint32_t t;
  if (words_in_table) {
    const uint32_t bytes = std::min<uint32_t>(h_bytes, 2 * game::shared_store::buffer::kHalfwordTableHalfwords);
    put(m.buffer + game::shared_store::buffer::kHalfwordTable + 2 * game::shared_store::buffer::kHalfwordTableHalfwords - bytes, halfwords, bytes);
    t = 0x800000 + game::shared_store::buffer::kHalfwordTableHalfwords - bytes / 2;
  } else {
    put(m.halfwords + 2 * 0x400000 - h_bytes, halfwords, h_bytes);
    t = 0x400000 - h_bytes / 2;
  }

  // The mesh and its arrays, each array ending at a no-access page.
  const uint32_t sizes[4] = {kPolygonSize, kPositionSize, kNormalSize, kTexCoordSize};
  const uint32_t mesh = h.guarded().Allocate(kSize), model = h.guarded().Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t array = h.guarded().Allocate(capacity[i] * sizes[i]);
    rex::Store32(base, mesh + kPolygons + 12 * i, 0xFFFFFFFF);
    rex::Store32(base, mesh + kPolygons + 12 * i + 4, capacity[i]);
    rex::Store32(base, mesh + kPolygons + 12 * i + 8, array);
  }
  rex::Store32(base, model, p + 4);
  rex::Store32(base, model + 4, t);
  rex::Store32(base, model + 8, t);
  rex::Store32(base, model + 12, 0);

  PPCContext ctx = h.Context();
  h.Call(ctx, game::ss::kModelConvert, {mesh, model, mesh_id});

  uint32_t count[4];
  for (uint32_t i = 0; i < 4; ++i) {
    count[i] = rex::Load32(base, mesh + kPolygons + 12 * i);
    FUZZ_CHECK(count[i] <= capacity[i]);
  }
  const uint32_t polys = rex::Load32(base, mesh + kPolygons + 8);
  for (uint32_t i = 0; i < count[0]; ++i) {
    const uint32_t r = polys + game::shared_store::polygon_record::kSize * i;
    for (uint32_t k = 0; k < 4; ++k) FUZZ_CHECK(rex::Load16(base, r + game::shared_store::polygon_record::kCorners + 2 * k) < count[1]);
    FUZZ_CHECK(rex::Load16(base, r + game::shared_store::polygon_record::kNormal) < count[2]);
    if (rex::Load16(base, r + game::shared_store::polygon_record::kTextureWord) & 0x4000) {
      FUZZ_CHECK(rex::Load16(base, r + game::shared_store::polygon_record::kTexCoord) + 4u <= count[3]);
    }
  }
  h.EndInput();
  // The copied lists are cleared again so the next input starts from zeros.
  if (in_table) {
    rex::FillGuest(base, m.buffer + game::shared_store::buffer::kWordTable, 0, 4 * game::shared_store::buffer::kWordTableWords);
  } else {
    rex::FillGuest(base, m.words + kWordMemory - n, 0, n);
  }
  rex::FillGuest(base, m.buffer + game::shared_store::buffer::kHalfwordTable, 0, 2 * game::shared_store::buffer::kHalfwordTableHalfwords);
  rex::FillGuest(base, m.halfwords + kHalfwordMemory - h_bytes, 0, h_bytes);
  return 0;
}
