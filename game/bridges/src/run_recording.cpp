// Run recording and playback: the two large arrays of the Recording that hold one sample of
// entity 0 and one entry per entity for every recorded step.

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

namespace rc = recording;

constexpr uint32_t kRecordingHeap = 6;
constexpr uint32_t kSampleBytes = rc::kSampleCapacity * sample_entry::kSize;   // 696,320
constexpr uint32_t kEntityBytes = rc::kEntityCapacity * entity_entry::kSize;   // 17,408,000

// The Recording's field, given its address at the entity count as every operation takes it.
uint32_t Field(uint32_t recording, uint32_t field) { return recording - rc::kEntityCount + field; }

void AllocateIfAbsent(PPCContext& ctx, uint8_t* base, uint32_t pointer, uint32_t bytes, uint32_t tag) {
  if (rex::Load32(base, pointer) != 0) return;
  rex::Store32(base, pointer,
               uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kRecordingHeap, bytes, tag, 0})));
}

void RecordingEnsureBuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t recording = uint32_t(ctx.r3);
  AllocateIfAbsent(ctx, base, Field(recording, rc::kSamples), kSampleBytes, addr::kRecordingSampleTag);
  AllocateIfAbsent(ctx, base, Field(recording, rc::kEntities), kEntityBytes, addr::kRecordingEntityTag);
}

void RecordingSetupBuffers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kRecordingEnsureBuffers, {addr::kRecording + rc::kEntityCount});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRecordingEnsureBuffers, RecordingEnsureBuffers)
REX_GUEST_FUNCTION(addr::kRecordingSetupBuffers, RecordingSetupBuffers)

}  // namespace game::bridges
