// The state blob as save content or the online service hands it over: first the pure check over the
// bytes, then the whole load into the live records on a fresh state, the bytes ending at a no-access
// page and the recording's two arrays at their full capacities, each ending at one too. A blob the
// check passes loads (result 1) with the counts it states; one it refuses gives 0 and leaves every
// live record, log, array and the mode block as they were.
//
// The mutator mixes libFuzzer's own mutations with the edits this format invites: cuts, bit flips
// and edits of the two counts (to the capacities' edges, or to small counts with the blob resized
// to fit them), all drawn from the seed libFuzzer passes, so a run with -seed=N is repeatable.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "../src/state_blob_check.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLiveStart = game::br::kStateBlobSaveWantedByte;
constexpr uint32_t kLiveEnd = game::br::kRecording + game::bridges::recording::kSize;
constexpr uint32_t kModeStart = game::emu_hooks::addr::kModeBlock + game::emu_hooks::mode_block::kSavedMode;
constexpr uint32_t kModeEnd = game::emu_hooks::addr::kModeBlock + game::emu_hooks::mode_block::kParams + game::emu_hooks::mode_block::kSavedParamBytes;
constexpr uint32_t kSampleBytes = game::bridges::recording::kSampleCapacity * game::bridges::sample_entry::kSize;
constexpr uint32_t kEntityBytes = game::bridges::recording::kEntityCapacity * game::bridges::entity_entry::kSize;
// The stream's copy of a blob: the largest blob is about 16 MB.
constexpr uint32_t kLargestCopy = 32u << 20;

rex::fuzzing::Harness* g_harness = nullptr;

// HeapAlloc(index, size, tag, alignment) and HeapFree(index, block) on guarded blocks.
void HeapAlloc(PPCContext& ctx, uint8_t*) {
  const uint32_t size = uint32_t(ctx.r4);
  ctx.r3 = size > kLargestCopy ? 0 : g_harness->guarded().Allocate(size);
}
void HeapFree(PPCContext& ctx, uint8_t*) {
  const uint32_t block = uint32_t(ctx.r4);
  if (block != 0 && !g_harness->guarded().Free(block)) rex::fuzzing::Fail(__FILE__, __LINE__, "free of a block that is not live");
}

struct Arrays {
  uint32_t samples, entities;
};

// The two arrays, made once: their contents do not matter to a load, only where they end.
Arrays SetUp(rex::fuzzing::Harness& h) {
  g_harness = &h;
  h.dispatcher().SetFunction(game::top_level::addr::kHeapAlloc, &HeapAlloc);
  h.dispatcher().SetFunction(game::top_level::addr::kHeapFree, &HeapFree);
  static rex::testing::GuardedMemory arrays(h.memory());
  const Arrays a{arrays.Allocate(kSampleBytes), arrays.Allocate(kEntityBytes)};
  if (a.samples == 0 || a.entities == 0) rex::fuzzing::Fail(__FILE__, __LINE__, "the recording's arrays");
  return a;
}

Bytes LiveState(const uint8_t* base) {
  Bytes s(base + kLiveStart, base + kLiveEnd);
  s.insert(s.end(), base + kModeStart, base + kModeEnd);
  return s;
}

// Where the two counts stand in a blob whose mode and course bytes are present, else 0.
size_t CountsOffset(std::span<const uint8_t> blob) {
  const size_t mode = 17 + 15;
  if (blob.size() <= mode) return 0;
  const size_t course = mode + 1 + (blob[mode] == 2 ? 2 : blob[mode] == 4 ? 3 : 5) + 2;
  if (blob.size() <= course) return 0;
  const size_t counts = course + 1 + (blob[course] == 0 ? 562 * 2 : 321 * 3);
  return blob.size() >= counts + 8 ? counts : 0;
}

void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  std::mt19937 rng(seed);
  const size_t counts = CountsOffset({data, size});
  switch (rng() % 5) {
    case 0:  // cut
      return size == 0 ? 0 : rng() % size;
    case 1:  // bit flips
      for (uint32_t f = 1 + rng() % 4; size > 0 && f > 0; --f) data[rng() % size] ^= uint8_t(1u << (rng() % 8));
      return size;
    case 2: {  // a count at an edge of the capacities or of 32-bit arithmetic
      if (counts == 0) break;
      static constexpr uint32_t kEdges[] = {0,     1,     2,      40,     41,     0x10000, 21759, 21760,
                                            21761, 870400, 870401, 0x7FFFFFFF, 1u << 31, 0xFFFFFFFF};
      PutLe32(data + counts + 4 * (rng() % 2), kEdges[rng() % std::size(kEdges)]);
      return size;
    }
    case 3: {  // small counts, with the blob resized to hold exactly their entries
      if (counts == 0) break;
      const uint32_t a = 1 + rng() % 4, b = rng() % 6;
      const size_t needed = counts + 8 + 30 * b + 18 * a * b + 1;
      if (needed > max_size) break;
      PutLe32(data + counts, a);
      PutLe32(data + counts + 4, b);
      for (size_t i = size; i < needed; ++i) data[i] = uint8_t(rng());
      return needed;
    }
    default:
      break;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const Arrays arrays = SetUp(h);
  uint8_t* base = h.base();

  const game::bridges::StateBlobCheck check = game::bridges::CheckStateBlob({data, size});
  if (check.ok) {
    FUZZ_CHECK(uint64_t(check.entities) * check.samples <= game::bridges::recording::kEntityCapacity);
    FUZZ_CHECK(check.size <= size);
  }

  // A fresh state: every live record and the mode block in a pattern, the arrays present.
  rex::FillGuest(base, kLiveStart, 0xA5, kLiveEnd - kLiveStart);
  rex::FillGuest(base, kModeStart, 0x5A, kModeEnd - kModeStart);
  rex::Store32(base, game::br::kRecording + game::bridges::recording::kSamples, arrays.samples);
  rex::Store32(base, game::br::kRecording + game::bridges::recording::kEntities, arrays.entities);
  const Bytes before = LiveState(base);

  PPCContext ctx = h.Context();
  const uint32_t blob = h.guarded().Place(std::span(data, size));
  const uint64_t loaded = h.Call(ctx, game::br::kStateBlobLoad, {size, blob});
  FUZZ_CHECK(loaded == (check.ok ? 1u : 0u));
  if (check.ok) {
    FUZZ_CHECK(rex::Load32(base, game::br::kRecording + game::bridges::recording::kEntityCount) == check.entities);
    FUZZ_CHECK(rex::Load32(base, game::br::kRecording + game::bridges::recording::kSampleCount) == check.samples);
  } else {
    FUZZ_CHECK(LiveState(base) == before);
  }
  FUZZ_CHECK(h.guarded().live_blocks() == 1);  // the stream's copy went back; only the blob is left
  h.EndInput();
  return 0;
}
