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
// ---- services: servers and their request queues ----
// (area, config) -> server; (server); (server, element); (server); (server) -> 1 when a step ran;
// (server, priority); (server, processor); (server): the worker's work function.
constexpr uint32_t kSndBServerCreate = kWindow + 0x0200;
constexpr uint32_t kSndBServerDestroy = kWindow + 0x0204;
constexpr uint32_t kSndBServerSubmit = kWindow + 0x0208;
constexpr uint32_t kSndBServerKick = kWindow + 0x020C;
constexpr uint32_t kSndBServerStep = kWindow + 0x0210;
constexpr uint32_t kSndBServerSetPriority = kWindow + 0x0214;
constexpr uint32_t kSndBServerSetProcessor = kWindow + 0x0218;
constexpr uint32_t kSndBServerStepEntry = kWindow + 0x021C;
// (element, priority, function, argument).
constexpr uint32_t kSndBQueueElementInit = kWindow + 0x0220;
// (area) -> queue; (queue); (queue, link); (queue) -> link; (queue, link, keep).
constexpr uint32_t kSndBRequestQueueCreate = kWindow + 0x0224;
constexpr uint32_t kSndBRequestQueueDestroy = kWindow + 0x0228;
constexpr uint32_t kSndBRequestQueuePut = kWindow + 0x022C;
constexpr uint32_t kSndBRequestQueueTake = kWindow + 0x0230;
constexpr uint32_t kSndBRequestQueueReturn = kWindow + 0x0234;
// The list header: (list) -> list; (list); (list, link) x2; (list) -> link.
constexpr uint32_t kSndBQueueListInit = kWindow + 0x0238;
constexpr uint32_t kSndBQueueListClear = kWindow + 0x023C;
constexpr uint32_t kSndBQueueListPushFront = kWindow + 0x0240;
constexpr uint32_t kSndBQueueListAppend = kWindow + 0x0244;
constexpr uint32_t kSndBQueueListTakeBest = kWindow + 0x0248;
// (address, value) -> previous word, one atomic exchange.
constexpr uint32_t kSndBAtomicExchange = kWindow + 0x024C;
// A worker's idle and wake functions over an event: (event).
constexpr uint32_t kSndBEventIdleFn = kWindow + 0x0250;
constexpr uint32_t kSndBEventWakeFn = kWindow + 0x0254;
// ---- services: the tick service ----
// (config, thread area, size); (config); (); (function, slot); (); (); () -> 0; (service);
// () -> milliseconds; (earlier, later) -> signed difference.
constexpr uint32_t kSndBTickStart = kWindow + 0x0300;
constexpr uint32_t kSndBTickStartDefault = kWindow + 0x0304;
constexpr uint32_t kSndBTickFinish = kWindow + 0x0308;
constexpr uint32_t kSndBTickSetCallback = kWindow + 0x030C;
constexpr uint32_t kSndBTickKick = kWindow + 0x0310;
constexpr uint32_t kSndBTickRun = kWindow + 0x0314;
constexpr uint32_t kSndBTickWork = kWindow + 0x0318;
constexpr uint32_t kSndBTickWaitPeriod = kWindow + 0x031C;
constexpr uint32_t kSndBTickNow = kWindow + 0x0320;
constexpr uint32_t kSndBTickElapsed = kWindow + 0x0324;
// ---- devices: the handle pool and the handles' shared operations ----
// () -> 32; (count) -> bytes; (count, area, size); (); (block size out) -> handle; (handle);
// (handle, 64-bit out) -> 0 x3; (handle, flag out) -> 0.
constexpr uint32_t kSndBHandleSize = kWindow + 0x0400;
constexpr uint32_t kSndBHandlePoolWorkSize = kWindow + 0x0404;
constexpr uint32_t kSndBHandlePoolInit = kWindow + 0x0408;
constexpr uint32_t kSndBHandlePoolFinish = kWindow + 0x040C;
constexpr uint32_t kSndBHandleAlloc = kWindow + 0x0410;
constexpr uint32_t kSndBHandleFree = kWindow + 0x0414;
constexpr uint32_t kSndBHandleGetSize = kWindow + 0x0418;
constexpr uint32_t kSndBHandleGetReadCount = kWindow + 0x041C;
constexpr uint32_t kSndBHandleGetWriteCount = kWindow + 0x0420;
constexpr uint32_t kSndBHandleDone = kWindow + 0x0424;
// The plain-file driver: (name, flag out); (name); (name, new name); (name, mode, access, handle out);
// (handle); (handle, position, count, buffer, capacity) x2; (handle); (handle, native out);
// (handle, size); (name).
constexpr uint32_t kSndBPlainExists = kWindow + 0x0440;
constexpr uint32_t kSndBPlainRemove = kWindow + 0x0444;
constexpr uint32_t kSndBPlainRename = kWindow + 0x0448;
constexpr uint32_t kSndBPlainOpen = kWindow + 0x044C;
constexpr uint32_t kSndBPlainClose = kWindow + 0x0450;
constexpr uint32_t kSndBPlainRead = kWindow + 0x0454;
constexpr uint32_t kSndBPlainWrite = kWindow + 0x0458;
constexpr uint32_t kSndBPlainFlush = kWindow + 0x045C;
constexpr uint32_t kSndBPlainGetNative = kWindow + 0x0460;
constexpr uint32_t kSndBPlainSetSize = kWindow + 0x0464;
constexpr uint32_t kSndBPlainMakeDirectories = kWindow + 0x0468;
// The memory device: (name, mode, access, handle out); (handle); (handle, position, count, buffer, capacity).
constexpr uint32_t kSndBMemoryOpen = kWindow + 0x0480;
constexpr uint32_t kSndBMemoryClose = kWindow + 0x0484;
constexpr uint32_t kSndBMemoryRead = kWindow + 0x0488;
// Device calls: the device first, then the operation's arguments.
constexpr uint32_t kSndBDeviceExists = kWindow + 0x0500;
constexpr uint32_t kSndBDeviceRemove = kWindow + 0x0504;
constexpr uint32_t kSndBDeviceOpen = kWindow + 0x0508;
constexpr uint32_t kSndBDeviceClose = kWindow + 0x050C;
constexpr uint32_t kSndBDeviceGetSize = kWindow + 0x0510;
constexpr uint32_t kSndBDeviceRead = kWindow + 0x0514;
constexpr uint32_t kSndBDeviceReadDone = kWindow + 0x0518;
constexpr uint32_t kSndBDeviceReadCount = kWindow + 0x051C;
constexpr uint32_t kSndBDeviceWrite = kWindow + 0x0520;
constexpr uint32_t kSndBDeviceWriteDone = kWindow + 0x0524;
constexpr uint32_t kSndBDeviceWriteCount = kWindow + 0x0528;
constexpr uint32_t kSndBDeviceFlush = kWindow + 0x052C;
// Resolution: (name, server index out, device out) -> 0/-1/hook's; (name, index out) -> 0/-1;
// () -> device table x2; (destination, size, source) -> destination or 0.
constexpr uint32_t kSndBDeviceResolve = kWindow + 0x0540;
constexpr uint32_t kSndBPlainFileServerIndex = kWindow + 0x0544;
constexpr uint32_t kSndBPlainFileDevice = kWindow + 0x0548;
constexpr uint32_t kSndBMemoryDevice = kWindow + 0x054C;
constexpr uint32_t kSndBCopyPathBackslash = kWindow + 0x0550;
// Addresses the tests put their fakes at (nothing stands there in the program).
constexpr uint32_t kTestHooks = kWindow + 0x3F00;

// ---- data in the window ----
constexpr uint32_t kData = 0x7E000000;
// The tick service's global record (layouts.h, tick).
constexpr uint32_t kSndBTickService = kData + 0x0100;
// The tick thread's name.
constexpr uint32_t kTickThreadName = kData + 0x0300;
// The handle pool's state: started flag and pool.
constexpr uint32_t kHandlePoolStarted = kData + 0x0400;
constexpr uint32_t kHandlePool = kData + 0x0404;
// Settable switches no operation writes: write-through off when non-zero; the resolver hook.
constexpr uint32_t kSndBPlainNoWriteThrough = kData + 0x0408;
constexpr uint32_t kSndBDeviceResolveHook = kData + 0x040C;
// The device tables (layouts.h, device) and the name prefixes.
constexpr uint32_t kPlainFileDeviceTable = kData + 0x0500;
constexpr uint32_t kMemoryDeviceTable = kData + 0x0580;
constexpr uint32_t kMemoryPrefix = kData + 0x0600;
constexpr uint32_t kShortDrivePrefix = kData + 0x0620;
constexpr uint32_t kLongDrivePrefix = kData + 0x0640;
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
constexpr uint32_t kMsgTickConfigDiffers = Text(9);
constexpr uint32_t kMsgHandlePoolStarted = Text(10);
constexpr uint32_t kMsgHandlePoolNotStarted = Text(11);
constexpr uint32_t kMsgHandlePoolSmall = Text(12);
constexpr uint32_t kMsgNoHandle = Text(13);
constexpr uint32_t kMsgPlainArgument = Text(14);
constexpr uint32_t kMsgPlainOpenFailed = Text(15);
constexpr uint32_t kMsgPlainSizeFailed = Text(16);
constexpr uint32_t kMsgPlainRemoveFailed = Text(17);
constexpr uint32_t kMsgPlainRenameFailed = Text(18);
constexpr uint32_t kMsgPlainReadFailed = Text(19);
constexpr uint32_t kMsgPlainWriteFailed = Text(20);
constexpr uint32_t kMsgPlainFlushFailed = Text(21);
constexpr uint32_t kMsgPlainSetSizeFailed = Text(22);
constexpr uint32_t kMsgMemoryArgument = Text(23);
constexpr uint32_t kMsgMemoryBadName = Text(24);
constexpr uint32_t kMsgResolveUnresolved = Text(25);
constexpr uint32_t kMsgResolveNoDevice = Text(26);
constexpr uint32_t kMsgServerIndexArgument = Text(27);
constexpr uint32_t kMsgPlainBadPosition = Text(28);
constexpr uint32_t kMsgMemoryBadPosition = Text(29);
}  // namespace text

}  // namespace game::audio_b_files::addr
