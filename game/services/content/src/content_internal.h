#pragma once
// Helpers shared by the save-content task, its content operations and its requests: the task's
// fields, the platform statuses they trade in and the shape of calls and results.

#include <cstdint>
#include <initializer_list>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::services::content {

// Platform statuses.
constexpr uint32_t kDone = 0;
constexpr uint32_t kStarted = 997;   // a request was started (and the last error of a pending file call)
constexpr uint32_t kRunning = 996;   // still running
constexpr uint32_t kFileRequestPending = 259;
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;  // -1: no record, no event, or the space check failed
constexpr uint32_t kFunctionFailed = 1627;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kContentDamagedA = 1392, kContentDamagedB = 1393;
constexpr uint32_t kContentHeap = 7;

// Content-create flags: open existing or create always, as saved game content.
constexpr uint32_t kOpenExistingContent = 0x13, kCreateAlwaysContent = 0x12;

// The task's error codes (the message shown for each is chosen by the task).
enum ErrorCode : int32_t {
  kErrorNone = 0,
  kErrorUserNotReady = 1,
  kErrorNoDevice = 2,
  kErrorNoRememberedDevice = 3,
  kErrorNothingToLoad = 4,
  kErrorDamaged = 5,
  kErrorNoSpace = 8,
  kErrorOther = 9,
};

inline uint32_t Field(const uint8_t* base, uint32_t task, uint32_t field) { return rex::Load32(base, task + field); }
inline void SetField(uint8_t* base, uint32_t task, uint32_t field, uint32_t value) {
  rex::Store32(base, task + field, value);
}
inline uint8_t Flag(const uint8_t* base, uint32_t task, uint32_t field) { return rex::Load8(base, task + field); }
inline void SetFlag(uint8_t* base, uint32_t task, uint32_t field, uint8_t value) { rex::Store8(base, task + field, value); }

inline void ReturnBool(PPCContext& ctx, bool value) { ctx.r3 = value ? 1 : 0; }

// The content-size estimate of a data file of `size` bytes: the platform's package-size rule.
uint64_t ContentSizeEstimate(uint64_t size);

}  // namespace game::services::content
