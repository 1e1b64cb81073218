// The ADPCM stream over any bytes, ending at a no-access page, with the decoder's constants and code
// values from the input: every header parser on it (the stream parser into a record of exactly 104
// bytes), then the decoder set up and run over data, end markers and following headers as its player
// does, into outputs that hold exactly the room offered (stream_exercise.h).

#include <algorithm>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_base/testing/stream_exercise.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"

namespace {
constexpr uint32_t kConstants[] = {game::ba::kAdpcmAngle,       game::ba::kAdpcmCoef1Scale,     game::ba::kAdpcmCoef2Scale,
                                   game::ba::kAdpcmCoefToFloat, game::ba::kAdpcmHistoryToFloat, game::ba::kAdpcmScaleToFloat,
                                   game::ba::kAdpcmBias};
constexpr uint32_t kLargestRoom = 2048;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  auto stacked = [&](uint32_t address, std::initializer_list<uint64_t> args) {
    return rex::CallGuestWithStack(ctx, base, address, args);
  };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  FuzzedDataProvider input(data, size);
  for (uint32_t at : kConstants) rex::Store32(base, at, input.ConsumeIntegral<uint32_t>());
  rex::Store64(base, game::ba::kAdpcmRoot, input.ConsumeIntegral<uint64_t>());
  for (uint32_t i = 0; i < 16; ++i) rex::Store32(base, game::ba::kSndBAdpcmNibbleTable + 4 * i, input.ConsumeIntegral<uint32_t>());
  const uint32_t wanted = input.ConsumeIntegral<uint32_t>();
  const uint32_t room = input.ConsumeIntegralInRange<uint32_t>(0, kLargestRoom);
  const std::vector<uint8_t> stream = input.ConsumeRemainingBytes<uint8_t>();

  auto& guarded = harness.guarded();
  game::audio_b_base::testing::AdpcmPlaces at{};
  at.size = uint32_t(stream.size());
  at.bytes = guarded.Allocate(std::max<uint32_t>(at.size, 1));
  if (!stream.empty()) rex::CopyToGuest(base, at.bytes, stream.data(), stream.size());
  at.words = guarded.Allocate(64);
  at.history = guarded.Allocate(32);
  at.info = guarded.Allocate(game::audio_b_base::adpcm::info::kSize);
  at.state = guarded.Allocate(game::audio_b_base::adpcm::state::kSize);
  at.outputs = guarded.Allocate(4 * game::audio_b_base::adpcm::kMaxChannels);
  for (uint32_t c = 0; c < game::audio_b_base::adpcm::kMaxChannels; ++c)
    rex::Store32(base, at.outputs + 4 * c, guarded.Allocate(std::max<uint32_t>(4 * room, 4)));
  game::audio_b_base::testing::ExerciseAdpcmStream(base, at, wanted, room, call, stacked, [](bool ok, const char* what) {
    if (!ok) rex::fuzzing::Fail(__FILE__, __LINE__, what);
  });
  harness.EndInput();
  return 0;
}
