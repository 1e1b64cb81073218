// The sound-data object over any bytes, the bank ending directly before a no-access page: create,
// load in place, lookups, unload, release. Nothing may be read outside the bank and the own heap the
// object and its tables come from is balanced again afterwards. Elements are made by a small
// stand-in here (the curve controls are the processing side's).
//
// What each input runs. The whole input is the bank and every input is loaded in place in full (the
// directory, the sections' tables with their sorted indexes, the elements). A full bank answers
// hundreds of queries, each of them tens to thousands of guest calls (the set walks go up to 32
// levels deep): running all of them over both loads cost eight times the two loads. Instead the
// input's last 16 bytes choose what runs after the load: byte 0 whether the bank is also loaded by
// copy (bit 0; that load runs the same loader over a copy of the same bytes, so what it adds is its
// own measure, copy and unload) and whether the queries run over the copy too (bit 1); bytes 1-15
// five queries of three bytes each (kind, row, child; see bank_exercise.h), query i's kind offset
// by 7 * i so that the zeros most banks end in still ask five different kinds. The choice sits in
// the bank's own bytes, so the two mutate together, and a bank with 16 bytes more behind it is the
// same bank (the load reads what its header declares), so every query of every bank stays
// reachable.
#include <cstring>

#include "bank_exercise.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/testing/fuzz_start.h"
#include "game/audio_b_modules/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/fuzzing/harness.h"

namespace {
constexpr uint32_t kHeapSize = 1u << 22;
constexpr uint32_t kElementSize = 28;
constexpr size_t kChoiceBytes = 16;
constexpr uint32_t kQueries = 5;
constexpr uint32_t kFuzzWindow = 0x8FFD7800;
constexpr uint32_t kElementRelease = kFuzzWindow;
uint32_t g_element_class = 0;

// (allocator, element record) -> an element: table, allocator, label, name, scale.
void FuzzElementCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r4);
  const uint32_t e = uint32_t(rex::CallGuest(ctx, base, game::ba::kSndBNew, {kElementSize, ctx.r3, 2, 0, 4}));
  if (e != 0) {
    rex::Store32(base, e, g_element_class);
    rex::Store32(base, e + 4, uint32_t(ctx.r3));
    rex::Store32(base, e + 8, rex::Load32(base, record));
    rex::Store32(base, e + 12, rex::Load32(base, record + 4));
  }
  ctx.r3 = e;
}
void FuzzElementRelease(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, game::ba::kSndBDelete, {ctx.r3, kElementSize});
}

}  // namespace

REX_GUEST_FUNCTION(game::bm::kSndBCreateElement, FuzzElementCreate)
REX_GUEST_FUNCTION(kElementRelease, FuzzElementRelease)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& harness = rex::fuzzing::Harness::Get();
  uint8_t* base = harness.base();
  PPCContext ctx = harness.Context();
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return harness.Call(ctx, address, args); };
  game::audio_b_base::testing::StartBaseOnce(harness, ctx);
  // Guarded memory lasts one input.
  g_element_class = harness.guarded().Allocate(16);
  rex::Store32(base, g_element_class, kElementRelease);
  const uint32_t heap = uint32_t(call(game::ba::kSndBHeapCreate, {harness.guarded().Allocate(kHeapSize), kHeapSize}));
  const uint32_t scratch = harness.guarded().Allocate(16384);
  const uint32_t in_use = rex::Load32(base, heap + game::audio_b_base::heap::kInUse);
  const uint32_t bank = harness.guarded().Allocate(uint32_t(size));
  rex::CopyToGuest(base, bank, data, size);
  uint8_t choice[kChoiceBytes] = {};
  const size_t taken = size < kChoiceBytes ? size : kChoiceBytes;
  if (taken != 0) std::memcpy(choice + kChoiceBytes - taken, data + size - taken, taken);
  game::audio_b_modules::data::testing::BankQuery queries[kQueries];
  for (uint32_t i = 0; i < kQueries; ++i) {
    const uint8_t* q = choice + 1 + 3 * i;
    queries[i] = {uint8_t(q[0] + 7 * i), q[1], q[2]};
  }
  const game::audio_b_modules::data::testing::BankPlan plan{queries, (choice[0] & 1) != 0, (choice[0] & 2) != 0};
  game::audio_b_modules::data::testing::ExerciseBank(base, heap, bank, uint32_t(size), scratch, call, plan);
  FUZZ_CHECK(rex::Load32(base, heap + game::audio_b_base::heap::kInUse) == in_use);
  harness.EndInput();
  return 0;
}
