#pragma once
// Guest addresses of the resource manager, file slots and archives (subsystem 17) that other
// subsystems call.

#include <cstdint>

namespace game::resources::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F110000;
constexpr uint32_t kResourceLoadStartSimple = kWindow + 0x0;  // (handle, file name, heap index) -> 1 started
constexpr uint32_t kResourceIsBusy = kWindow + 0x4;           // (handle) -> 1 while the load is pending
constexpr uint32_t kResourceGetSize = kWindow + 0x8;          // (handle) -> loaded size or 0
constexpr uint32_t kResourceGetData = kWindow + 0xC;          // (handle) -> loaded data or 0
constexpr uint32_t kResourceReleaseEx = kWindow + 0x10;       // (handle, tidy flag)

// The sprite-slot array: (slot, kind, 7, 0) shows a slot; (slot) clears it.
constexpr uint32_t kSpriteSlotShow = kWindow + 0x14;
constexpr uint32_t kSpriteSlotReset = kWindow + 0x18;

}  // namespace game::resources::addr
