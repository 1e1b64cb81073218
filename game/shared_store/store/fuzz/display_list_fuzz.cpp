// The display-list walker over arbitrary list RAM: the list comes from the input and ends at a
// no-access page, as does the shared buffer, so a read past either faults. Every walk must end
// (the run's timeout catches one that does not), draws only through the scene's slots and the
// emission's entry, and writes its window count within the window records.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "game/shared_store/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kSceneSlots = game::ss::kWindow + 0x1F00;  // the scene object's slots, all empty

struct Memories {
  uint32_t buffer, list, scene;
};

uint32_t g_limit_seen = 0;
// The emission and conversion stand aside: the walker is what is fuzzed.
void Emit(PPCContext& ctx, uint8_t*) { g_limit_seen = uint32_t(ctx.r6); }

Memories SetUp(rex::fuzzing::Harness& h) {
  static rex::testing::GuardedMemory memories(h.memory());
  Memories m{memories.Allocate(game::shared_store::buffer::kSize), memories.Allocate(game::shared_store::display_list::kRamBytes), memories.Allocate(64)};
  if (!m.buffer || !m.list || !m.scene) rex::fuzzing::Fail(__FILE__, __LINE__, "memories");
  uint8_t* base = h.base();
  rex::Store32(base, game::ss::kSharedBufferAddress, m.buffer);
  const uint32_t vtable = m.scene + 4;
  rex::Store32(base, m.scene, vtable);
  for (uint32_t slot = 0; slot < 12; ++slot) {
    rex::Store32(base, vtable + 4 * slot, kSceneSlots + 4 * slot);
    h.dispatcher().SetFunction(kSceneSlots + 4 * slot, &rex::fuzzing::DoesNothing);
  }
  h.dispatcher().SetFunction(game::ss::kModelInstanceEmit, &Emit);
  h.dispatcher().SetFunction(game::ss::kModelConvert, &rex::fuzzing::DoesNothing);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const Memories m = SetUp(h);
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);

  const uint32_t start = input.ConsumeIntegralInRange<uint32_t>(0, game::shared_store::display_list::kWords - 1);
  rex::Store32(base, m.buffer + game::shared_store::buffer::kModelDrawEnable, input.ConsumeBool() ? 1 : 0);
  std::vector<uint8_t> words = input.ConsumeRemainingBytes<uint8_t>();
  words.resize(std::min<size_t>(words.size(), game::shared_store::display_list::kRamBytes));
  if (!words.empty()) rex::CopyToGuest(base, m.list, words.data(), uint32_t(words.size()));

  PPCContext ctx = h.Context();
  h.Call(ctx, game::ss::kDisplayListWalk, {m.scene, 0, m.list, start});
  FUZZ_CHECK(rex::Load32(base, m.buffer + game::shared_store::buffer::kWindowRecordCount) <= game::shared_store::window_record::kCapacity);
  FUZZ_CHECK(rex::Load32(base, m.buffer + game::shared_store::buffer::kVertexStoreUsed) == 0);
  h.EndInput();
  rex::FillGuest(base, m.list, 0, game::shared_store::display_list::kRamBytes);
  return 0;
}
