// The table reader over any bytes, the image ending directly before a no-access page: it opens or
// raises exactly one notice, every operation on an opened table stays inside the image, and the own
// heap the tables come from is balanced again after each close.

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_base/testing/utf_exercise.h"
#include "rex/fuzzing/harness.h"

namespace {
constexpr uint32_t kHeapSize = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  const uint32_t heap = uint32_t(call(game::ba::kSndBHeapCreate, {harness.guarded().Allocate(kHeapSize), kHeapSize}));
  const uint32_t scratch = harness.guarded().Allocate(64);
  const uint32_t in_use = rex::Load32(base, heap + game::audio_b_base::heap::kInUse);
  const uint32_t reported = rex::Load32(base, game::ba::kNotifyReported);
  const uint32_t image = harness.guarded().Allocate(uint32_t(size));
  rex::CopyToGuest(base, image, data, size);
  const uint32_t table = uint32_t(call(game::ba::kSndBUtfOpen, {heap, 1, image, size}));
  if (table == 0) {
    FUZZ_CHECK(rex::Load32(base, game::ba::kNotifyReported) == reported + 1);
  } else {
    game::audio_b_base::testing::ExerciseTable(base, table, scratch, call);
    call(game::ba::kSndBUtfClose, {table});
  }
  FUZZ_CHECK(rex::Load32(base, heap + game::audio_b_base::heap::kInUse) == in_use);
  harness.EndInput();
  return 0;
}
