// The loader worker over an arbitrary model table and arbitrary emulated lists: the table ends at a
// no-access page (its count may claim more entries than lie there), the polygon lists lie at the end
// of the emulated word memory and the texture lists at the end of the halfword memory, entries may
// aim into them. Every model is really converted and welded. Besides reading and writing nothing
// outside those, the cache holds exactly the entries that describe models, sorted by key, each mesh
// inside the blocks, within its capacity, welded (no two vertices at one place) and with corners that
// name its own vertices.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "game/resources/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/exceptions.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using namespace game::shared_store::converted_mesh;

constexpr uint32_t kWordMemory = 0x1000000, kHalfwordMemory = 0x800000;
constexpr uint32_t kLargestList = 0x8000;
constexpr uint32_t kMaxEntries = 48;
constexpr uint32_t kElement[4] = {kPolygonSize, kPositionSize, kNormalSize, kTexCoordSize};

struct State {
  uint32_t buffer, words, halfwords;
  uint32_t table, count;
};
State g;

void WordMemory(PPCContext& ctx, uint8_t*) { ctx.r3 = g.words + uint32_t(ctx.r3); }
void HalfwordMemory(PPCContext& ctx, uint8_t*) {
  const uint32_t a = uint32_t(ctx.r3);
  ctx.r3 = g.halfwords + 2 * (a < 0x400000 ? a : a + 0x7FE00000);
}
void TablePointer(PPCContext& ctx, uint8_t*) { ctx.r3 = g.table; }
void TableCount(PPCContext& ctx, uint8_t*) { ctx.r3 = g.count; }
// Heap 6's blocks come from the input's guarded memory and go with it.
void HeapAlloc(PPCContext& ctx, uint8_t*) {
  ctx.r3 = rex::fuzzing::Harness::Get().guarded().Allocate(uint32_t(ctx.r4));
}
void HeapFree(PPCContext&, uint8_t*) {}

void SetUp(rex::fuzzing::Harness& h) {
  static rex::testing::GuardedMemory memories(h.memory());
  g.buffer = memories.Allocate(game::shared_store::buffer::kSize);
  g.words = memories.Allocate(kWordMemory);
  g.halfwords = memories.Allocate(kHalfwordMemory);
  if (!g.buffer || !g.words || !g.halfwords) rex::fuzzing::Fail(__FILE__, __LINE__, "memories");
  rex::Store32(h.base(), game::ss::kSharedBufferAddress, g.buffer);
  h.dispatcher().SetFunction(game::ss::kMachineEmuBlock16MB, &WordMemory);
  h.dispatcher().SetFunction(game::resources::addr::kEmuBlock8MBAddress, &HalfwordMemory);
  h.dispatcher().SetFunction(game::resources::addr::kLoaderTablePointer, &TablePointer);
  h.dispatcher().SetFunction(game::resources::addr::kLoaderTableEntryCount, &TableCount);
  h.dispatcher().SetFunction(game::top_level::addr::kHeapAlloc, &HeapAlloc);
  h.dispatcher().SetFunction(game::top_level::addr::kHeapFree, &HeapFree);
  h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
}

bool Describes(uint32_t w0, uint32_t w1, uint32_t w2) {
  return w0 >= 0x800000 && w0 <= 0xFFFFFF && w1 < 0x800000 && w2 < 0x800000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool ready = (SetUp(h), true);
  (void)ready;
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);

  // The lists first: polygons at the end of the word memory, texture words and coordinates at the
  // end of the low halfword memory.
  std::vector<uint8_t> polygons =
      input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kLargestList) & ~size_t(3));
  std::vector<uint8_t> halfwords =
      input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, kLargestList) & ~size_t(1));
  const uint32_t np = uint32_t(polygons.size()), nh = uint32_t(halfwords.size());
  if (np) rex::CopyToGuest(base, g.words + kWordMemory - np, polygons.data(), np);
  if (nh) rex::CopyToGuest(base, g.halfwords + 2 * 0x400000 - nh, halfwords.data(), nh);
  const uint32_t first_word = 0x800000 + (kWordMemory - np) / 4, first_half = 0x400000 - nh / 2;

  // The table: entries as little-endian words, some aimed into the lists.
  const uint32_t n = input.ConsumeIntegralInRange<uint32_t>(0, kMaxEntries);
  const bool overclaimed = input.ConsumeIntegralInRange<uint32_t>(0, 15) == 0;
  std::vector<uint8_t> table(20 * n);
  std::vector<std::array<uint32_t, 4>> entries;
  for (uint32_t i = 0; i < n; ++i) {
    std::array<uint32_t, 4> w{};
    if (input.ConsumeBool()) {
      w[0] = first_word + input.ConsumeIntegralInRange<uint32_t>(0, np / 4 + 1);
      w[1] = first_half + input.ConsumeIntegralInRange<uint32_t>(0, nh / 2 + 1);
      w[2] = first_half + input.ConsumeIntegralInRange<uint32_t>(0, nh / 2 + 1);
      w[3] = input.ConsumeIntegral<uint32_t>();
    } else {
      for (uint32_t& x : w) x = input.ConsumeIntegral<uint32_t>();
    }
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t b = 0; b < 4; ++b) table[20 * i + 4 * k + b] = uint8_t(w[k] >> (8 * b));
    }
    entries.push_back(w);
  }
  g.table = h.guarded().Allocate(uint32_t(table.size()));
  if (!table.empty()) rex::CopyToGuest(base, g.table, table.data(), table.size());
  g.count = n + (overclaimed ? 1 : 0);

  PPCContext ctx = h.Context();
  bool failed = false;
  try {
    h.Call(ctx, game::ss::kLoaderWorkerRun, {});
  } catch (const guest::GuestThrow&) {
    failed = true;  // an allocation the guarded allocator refused
  }

  const uint32_t cache = g.buffer + game::shared_store::buffer::kModelCache;
  const uint32_t first = rex::Load32(base, cache), last = rex::Load32(base, cache + 4);
  if (!failed) {
    std::vector<uint32_t> expected;
    if (!overclaimed) {
      for (uint32_t i = 0; i < n; ++i) {
        if (Describes(entries[i][0], entries[i][1], entries[i][2])) expected.push_back(i);
      }
    }
    FUZZ_CHECK((last - first) / game::shared_store::model_record::kSize == expected.size());
    std::set<uint32_t> ids;
    uint32_t blocks[4], capacity[4];
    for (uint32_t i = 0; i < 4; ++i) {
      blocks[i] = rex::Load32(base, g.buffer + game::shared_store::buffer::kWorkMeshBlocks + 4 * i);
      const uint32_t work = g.buffer + game::shared_store::buffer::kWorkMesh + kPolygons + 12 * i;
      capacity[i] = (rex::Load32(base, work + 8) - blocks[i]) / kElement[i] + rex::Load32(base, work + 4);
    }
    std::array<uint32_t, 3> previous{};
    for (uint32_t r = first; r < last; r += game::shared_store::model_record::kSize) {
      const std::array<uint32_t, 3> key = {rex::Load32(base, r), rex::Load32(base, r + 4), rex::Load32(base, r + 8)};
      FUZZ_CHECK(r == first || !(key < previous));
      previous = key;
      const uint32_t mesh = r + game::shared_store::model_record::kMesh, id = rex::Load32(base, mesh + kId);
      FUZZ_CHECK(id < n && ids.insert(id).second);
      FUZZ_CHECK(std::binary_search(expected.begin(), expected.end(), id));
      FUZZ_CHECK(key[0] == entries[id][0] && key[1] == entries[id][2] && key[2] == entries[id][1]);
      uint32_t count[4];
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t array = mesh + kPolygons + 12 * i;
        count[i] = rex::Load32(base, array);
        const uint32_t at = rex::Load32(base, array + 8);
        FUZZ_CHECK(count[i] <= rex::Load32(base, array + 4));
        FUZZ_CHECK(count[i] == 0 || (at >= blocks[i] && (at - blocks[i]) / kElement[i] + count[i] <= capacity[i]));
      }
      const uint32_t polys = rex::Load32(base, mesh + kPolygons + 8), positions = rex::Load32(base, mesh + kPositions + 8);
      for (uint32_t p = 0; p < count[0]; ++p) {
        const uint32_t corners = polys + kPolygonSize * p + game::shared_store::polygon_record::kCorners;
        for (uint32_t k = 0; k < 4; ++k) FUZZ_CHECK(rex::Load16(base, corners + 2 * k) < count[1]);
      }
      // Welded: no two vertices at one place (positions with a NaN have no place in the order).
      std::vector<std::array<float, 3>> seen;
      bool ordered = true;
      for (uint32_t v = 0; v < count[1]; ++v) {
        std::array<float, 3> q;
        for (uint32_t k = 0; k < 3; ++k) q[k] = std::bit_cast<float>(rex::Load32(base, positions + 12 * v + 4 * k));
        ordered = ordered && q[0] == q[0] && q[1] == q[1] && q[2] == q[2];
        seen.push_back(q);
      }
      if (!ordered) continue;
      const auto less = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return a[0] < b[0] || (!(b[0] < a[0]) && (a[1] < b[1] || (!(b[1] < a[1]) && a[2] < b[2])));
      };
      std::sort(seen.begin(), seen.end(), less);
      for (size_t v = 1; v < seen.size(); ++v) FUZZ_CHECK(less(seen[v - 1], seen[v]));
    }
  }

  // What the run left goes before the next input: the cache's records, the blocks (with the
  // input's guarded memory), and the lists.
  if (first != 0) h.Call(ctx, game::top_level::addr::kOperatorDelete, {first});
  rex::FillGuest(base, cache, 0, 12);
  rex::FillGuest(base, g.buffer + game::shared_store::buffer::kWorkMesh, 0, kSize);
  rex::FillGuest(base, g.buffer + game::shared_store::buffer::kWorkMeshBlocks, 0, 16);
  h.EndInput();
  if (np) rex::FillGuest(base, g.words + kWordMemory - np, 0, np);
  if (nh) rex::FillGuest(base, g.halfwords + 2 * 0x400000 - nh, 0, nh);
  return 0;
}
