// The block-audio decoder over any bytes: a decoder made in a work area that ends at a no-access page,
// set up from the stream in two pieces (each ending at a no-access page) as a ring hands them over,
// then fed block by block and decoded step by step into outputs of exactly 128 floats
// (stream_exercise.h).

#include <algorithm>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/block_layouts.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_base/testing/stream_exercise.h"
#include "rex/fuzzing/harness.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  static const bool started = [&] {
    call(game::ba::kSndBBlockDecoderInit, {});
    return true;
  }();
  (void)started;
  FuzzedDataProvider input(data, size);
  // One channel past the decoder's sixteen, which creation refuses.
  const uint32_t channels = input.ConsumeIntegralInRange<uint32_t>(1, game::audio_b_base::block::kMaxChannels + 1);
  const bool plain = input.ConsumeBool();
  const std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

  auto& guarded = harness.guarded();
  const auto lay = [&](const uint8_t* bytes, uint32_t n) {
    const uint32_t at = guarded.Allocate(std::max<uint32_t>(n, 1));
    if (n != 0) rex::CopyToGuest(base, at, bytes, n);
    return at;
  };
  game::audio_b_base::testing::BlockPlaces at{};
  at.size = uint32_t(stream.size());
  at.split = at.size / 2;
  at.piece1 = lay(stream.data(), at.split);
  at.piece2 = lay(stream.data() + at.split, at.size - at.split);
  at.words = guarded.Allocate(16);
  at.outputs = guarded.Allocate(4 * game::audio_b_base::block::kMaxChannels);
  for (uint32_t c = 0; c < game::audio_b_base::block::kMaxChannels; ++c)
    rex::Store32(base, at.outputs + 4 * c, guarded.Allocate(4 * game::audio_b_base::block::kCoefficients));
  at.work_size = 3584 * channels + 1024;
  at.work = guarded.Allocate(at.work_size);
  game::audio_b_base::testing::ExerciseBlockStream(base, at, channels, plain, call, [](bool ok, const char* what) {
    if (!ok) rex::fuzzing::Fail(__FILE__, __LINE__, what);
  });
  harness.EndInput();
  return 0;
}
