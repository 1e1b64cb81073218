#pragma once
// What the options block's files share: where the block and its records lie, the level bounds and
// the steps the load completions and the reset for the active user run alike.
#include <cstdint>

#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "rex/ppc_context.h"

namespace game::shell::internal {

constexpr uint32_t kBlock = addr::kOptionsRecord0Data;
constexpr uint32_t kRecord0 = kBlock + profile_options::kRecord0;
constexpr uint32_t kRecord1 = kBlock + profile_options::kRecord1;
constexpr uint32_t Field(uint32_t offset) { return kBlock + offset; }

// The largest music and effects levels (the options menu's rows 0 and 1; never below 0).
int32_t MaxMusicLevel(const uint8_t* base);
int32_t MaxEffectsLevel(const uint8_t* base);
// Brings both levels of a record into 0 to their largest value.
void ClampLevels(uint8_t* base, uint32_t record);
// Whether a record read from save content holds levels and a preset in range.
bool RecordInRange(const uint8_t* base, uint32_t record);
// Re-grants awards 0-11 set in the record's mask to the pad, in increasing order.
void RegrantAwards(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t pad);
// Record 0's completion once its bytes are in place (the reset for the active user runs it too).
void Record0Loaded(PPCContext& ctx, uint8_t* base, bool success, uint8_t loaded);

}  // namespace game::shell::internal
