#pragma once
// Guest addresses of the streams, shared store and loader worker (subsystem 18) that other subsystems
// call.

#include <cstdint>

namespace game::shared_store::addr {

// (control block of a counted handle) drops one use.
constexpr uint32_t kRefHandleRelease = 0x8218C1E0;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F120000;
constexpr uint32_t kSharedBufferCreate = kWindow + 0x0;  // () -> 1; the loader worker's shared buffer
constexpr uint32_t kWorkerBufferCopyIn = kWindow + 0x4;  // (2 MB texture memory)
// (frame record, 8 KB parameter and attribute block, 32 KB lookup table, attribute-dirty byte,
//  table-dirty byte, shared memory, register word 0x98000C): the emulated display list's frame.
constexpr uint32_t kDisplayListFrame = kWindow + 0x8;
constexpr uint32_t kDeviceBSnapshot = kWindow + 0xC;     // (display snapshot)
constexpr uint32_t kLayerStoreRegister = kWindow + 0x10;  // (buffer, size) -> 1 registered
constexpr uint32_t kLayerFrameUpdate = kWindow + 0x14;    // (graphics changed, colours changed, snapshot)
constexpr uint32_t kLayerBind = kWindow + 0x18;           // ()

}  // namespace game::shared_store::addr
