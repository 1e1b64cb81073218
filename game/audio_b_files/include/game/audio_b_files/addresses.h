#pragma once
// Guest addresses of audio library B's file and device layer (subsystem 32) that other subsystems
// call. No image address fixes them: they take the subsystem's window (0x8F200000). Its routines
// are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_files::addr {

constexpr uint32_t kWindow = 0x8F200000;

// Devices: the three file-layer modules, reference counted.
constexpr uint32_t kSndBDevicesInit = kWindow + 0x0000;    // (status word address)
constexpr uint32_t kSndBDevicesFinish = kWindow + 0x0004;  // (status word address)
// The file system in a work area of the caller's.
constexpr uint32_t kSndBFsWorkSize = kWindow + 0x4000;     // (configuration or 0, size word address)
constexpr uint32_t kSndBFsInit = kWindow + 0x4004;         // (configuration, work area, size)
constexpr uint32_t kSndBFsFinish = kWindow + 0x4008;

// ---- services: fixed-block pools, memory hooks, in-place unpacking ----
// Memory hooks: (hooks); (hooks, function, user word) x2; (hooks, size) -> address; (hooks, address).
constexpr uint32_t kSndBMemHooksInit = kWindow + 0x0100;
constexpr uint32_t kSndBMemHooksSetAlloc = kWindow + 0x0104;
constexpr uint32_t kSndBMemHooksSetFree = kWindow + 0x0108;
constexpr uint32_t kSndBMemHooksAlloc = kWindow + 0x010C;
constexpr uint32_t kSndBMemHooksFree = kWindow + 0x0110;
// Fixed-block pools: (block size, count) -> bytes; (block size, count, area, size) -> pool; (pool);
// (pool, index) -> block; (pool, stride out) -> block; (pool, block).
constexpr uint32_t kSndBFixedPoolWorkSize = kWindow + 0x0120;
constexpr uint32_t kSndBFixedPoolCreate = kWindow + 0x0124;
constexpr uint32_t kSndBFixedPoolDestroy = kWindow + 0x0128;
constexpr uint32_t kSndBFixedPoolGet = kWindow + 0x012C;
constexpr uint32_t kSndBFixedPoolAlloc = kWindow + 0x0130;
constexpr uint32_t kSndBFixedPoolFree = kWindow + 0x0134;
// Packed blobs: (blob, size, out) -> payload / expanded size; (scratch, blob, size, buffer, total) ->
// bytes; (stream, stream size, output, output size) -> bytes.
constexpr uint32_t kSndBPackedPayloadSize = kWindow + 0x0140;
constexpr uint32_t kSndBUnpackedSize = kWindow + 0x0144;
constexpr uint32_t kSndBUnpackInPlace = kWindow + 0x0148;
constexpr uint32_t kSndBUnpackCore = kWindow + 0x014C;
// Addresses the tests put their fakes at (nothing stands there in the program).
constexpr uint32_t kTestHooks = kWindow + 0x3F00;

// ---- data in the window ----
constexpr uint32_t kData = 0x7E000000;
// Report texts, one 128-byte cell each.
constexpr uint32_t kTexts = kData + 0x1000;
constexpr uint32_t Text(uint32_t n) { return kTexts + 0x80 * n; }
namespace text {
constexpr uint32_t kMsgHooksBusy = Text(0);
constexpr uint32_t kMsgHooksNegativeSize = Text(1);
constexpr uint32_t kMsgHooksNoAlloc = Text(2);
constexpr uint32_t kMsgHooksNoFree = Text(3);
constexpr uint32_t kMsgPoolLockFailed = Text(4);
constexpr uint32_t kMsgPoolBadFree = Text(5);
constexpr uint32_t kMsgPoolBadIndex = Text(6);
constexpr uint32_t kMsgPoolInUseAtDestroy = Text(7);
constexpr uint32_t kMsgPoolBadSize = Text(8);
}  // namespace text

}  // namespace game::audio_b_files::addr
