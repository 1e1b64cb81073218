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

// ---- fs: configuration, start-up, servers, kicks, reserve pools, modules ----
constexpr uint32_t kSndBFsExecute = kWindow + 0x400C;
constexpr uint32_t kSndBFsKickAllServers = kWindow + 0x4010;
constexpr uint32_t kSndBFsConfigCheck = kWindow + 0x4014;      // (configuration) -> 0/-2
constexpr uint32_t kSndBFsCopyServerParams = kWindow + 0x4018; // (configuration) -> count << 32 | mode
constexpr uint32_t kSndBFsBuild = kWindow + 0x401C;            // (configuration, area, size)
constexpr uint32_t kSndBFsTickCallback = kWindow + 0x4020;
constexpr uint32_t kSndBFsKickRequestServersOnce = kWindow + 0x4024;
constexpr uint32_t kSndBFsKickUnpackServerOnce = kWindow + 0x4028;
constexpr uint32_t kSndBRequestServersStart = kWindow + 0x402C;  // (threaded)
constexpr uint32_t kSndBUnpackServerStart = kWindow + 0x4030;    // (threaded)
constexpr uint32_t kSndBRequestServersStop = kWindow + 0x4034;
constexpr uint32_t kSndBUnpackServerStop = kWindow + 0x4038;
constexpr uint32_t kSndBRequestServerGet = kWindow + 0x403C;  // (index) -> server or 0
constexpr uint32_t kSndBUnpackServerGet = kWindow + 0x4040;   // (0) -> server
constexpr uint32_t kSndBUnpackScratchGet = kWindow + 0x4044;  // (0) -> scratch area
constexpr uint32_t kSndBRequestServersKick = kWindow + 0x4048;
constexpr uint32_t kSndBUnpackServerKick = kWindow + 0x404C;
constexpr uint32_t kSndBFsSubmit = kWindow + 0x4050;              // (server, element)
constexpr uint32_t kSndBReservePoolsWorkSize = kWindow + 0x4054;  // (count, small count) -> bytes, <0 too large
constexpr uint32_t kSndBReserveSmallCount = kWindow + 0x4058;     // (count) -> 8 or 0
constexpr uint32_t kSndBReservePoolsInit = kWindow + 0x405C;      // (count, small count, area, size)
constexpr uint32_t kSndBReservePoolsFinish = kWindow + 0x4060;
// The three file-layer modules: (error word address) each.
constexpr uint32_t kSndBFileModuleStartA = kWindow + 0x4080;
constexpr uint32_t kSndBFileModuleStartB = kWindow + 0x4084;
constexpr uint32_t kSndBFileModuleStartC = kWindow + 0x4088;
constexpr uint32_t kSndBFileModuleStopA = kWindow + 0x408C;
constexpr uint32_t kSndBFileModuleStopB = kWindow + 0x4090;
constexpr uint32_t kSndBFileModuleStopC = kWindow + 0x4094;

// ---- loader: handles, pools and the read path ----
// Entries of the image that the sound layer's file adapter calls.
constexpr uint32_t kSndBLoaderGetStatus = 0x824CFFB0;   // (loader, status out or 0)
constexpr uint32_t kSndBLoaderStop = 0x824D0780;        // (loader)
// (loader, binder, path, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
constexpr uint32_t kSndBLoaderRead = 0x824D0DA0;
constexpr uint32_t kSndBLoaderDestroy = 0x824D0F80;     // (loader)
constexpr uint32_t kSndBLoaderCreateUser = 0x824D11B8;  // (handle out)
// ({user count, system count} as count << 32 | count, path capacity, size out)
constexpr uint32_t kSndBLoaderPoolsWorkSize = kWindow + 0x4400;
constexpr uint32_t kSndBLoaderPoolsInit = kWindow + 0x4404;   // (counts, path capacity, area, size)
constexpr uint32_t kSndBLoaderPoolsBuild = kWindow + 0x4408;  // (counts, path capacity, area, size)
constexpr uint32_t kSndBLoaderPoolsFinish = kWindow + 0x440C;
constexpr uint32_t kSndBLoaderCreate = kWindow + 0x4410;        // (handle out, kind)
constexpr uint32_t kSndBLoaderCreateSystem = kWindow + 0x4414;  // (handle out)
constexpr uint32_t kSndBLoaderGetResult = kWindow + 0x4418;     // (loader, count out or 0)
constexpr uint32_t kSndBLoaderGetResult64 = kWindow + 0x441C;   // (loader, 64-bit count out)
constexpr uint32_t kSndBLoaderGetHandle = kWindow + 0x4420;     // (loader, handle out or 0)
constexpr uint32_t kSndBLoaderGetFileSize = kWindow + 0x4424;   // (loader, 64-bit size out)
constexpr uint32_t kSndBLoaderSetCloseOption = kWindow + 0x4428;  // (loader, flag)
// (loader, handle, path, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
constexpr uint32_t kSndBLoaderReadWithHandle = kWindow + 0x4440;
// (loader, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
constexpr uint32_t kSndBLoaderReadAgain = kWindow + 0x4444;
constexpr uint32_t kSndBLoaderPrepareLocked = kWindow + 0x4448;  // (loader, binder, path, id, handle)
constexpr uint32_t kSndBLoaderPrepare = kWindow + 0x444C;        // (loader, binder, path, id, handle)
constexpr uint32_t kSndBLoaderIssue = kWindow + 0x4450;  // (loader, 64-bit offset, size, buffer, capacity)
constexpr uint32_t kSndBLoaderBegin = kWindow + 0x4454;  // (loader, 64-bit offset, size, buffer, capacity)
constexpr uint32_t kSndBLoaderStep = kWindow + 0x4458;   // (loader) -> step result
constexpr uint32_t kSndBLoaderRetry = kWindow + 0x445C;  // (loader) -> 1 when restarted
// (loader, transfer, event, name, 64-bit position, count)
constexpr uint32_t kSndBLoaderObserve = kWindow + 0x4460;
// ---- loader: the load transfer ----
constexpr uint32_t kSndBLoadTransferInit = kWindow + 0x4600;         // (transfer) -> transfer
constexpr uint32_t kSndBLoadTransferSetObserver = kWindow + 0x4604;  // (transfer, function, argument)
// (transfer, device, handle, close, stage-4, owner word, unpack, scratch | on the stack: name,
// check-exists, 64-bit offset, size, buffer, capacity)
constexpr uint32_t kSndBLoadTransferStart = kWindow + 0x4608;
constexpr uint32_t kSndBLoadTransferRestart = kWindow + 0x460C;  // (transfer, name, handle, 64-bit offset)
constexpr uint32_t kSndBLoadTransferStep = kWindow + 0x4610;
constexpr uint32_t kSndBLoadTransferCancel = kWindow + 0x4614;
constexpr uint32_t kSndBLoadTransferAbort = kWindow + 0x4618;
constexpr uint32_t kSndBLoadTransferGetError = kWindow + 0x461C;   // (transfer, kind out, code out)
constexpr uint32_t kSndBLoadTransferGetResult = kWindow + 0x4620;  // (transfer) -> bytes
constexpr uint32_t kSndBInfoField4 = kWindow + 0x4624;
constexpr uint32_t kSndBInfoField16 = kWindow + 0x4628;
constexpr uint32_t kSndBLoadTransferOpenStep = kWindow + 0x462C;
constexpr uint32_t kSndBLoadTransferReadStep = kWindow + 0x4630;
constexpr uint32_t kSndBLoadTransferCloseStep = kWindow + 0x4634;
constexpr uint32_t kSndBLoadTransferUnpackStep = kWindow + 0x4638;
constexpr uint32_t kSndBLoadTransferApplyCancel = kWindow + 0x463C;

// ---- services: the record pools and the copy server ----
constexpr uint32_t kSndBPool48WorkSize = kWindow + 0x4800;  // (count, size out or 0)
constexpr uint32_t kSndBPool48Init = kWindow + 0x4804;      // (count, area, size)
constexpr uint32_t kSndBPool48Finish = kWindow + 0x4808;
constexpr uint32_t kSndBExtPoolWorkSize = kWindow + 0x480C;  // (count, extension, size out or 0)
constexpr uint32_t kSndBExtPoolInit = kWindow + 0x4810;      // (count, extension, area, size)
constexpr uint32_t kSndBExtPoolBuild = kWindow + 0x4814;     // (count, extension, area, size)
constexpr uint32_t kSndBExtPoolFinish = kWindow + 0x4818;
// Copy server parameters travel as count << 32 | mode.
constexpr uint32_t kSndBCopyServerWorkSize = kWindow + 0x481C;  // (parameters, size out)
constexpr uint32_t kSndBCopyServerInit = kWindow + 0x4820;      // (parameters, area, size)
constexpr uint32_t kSndBCopyServerBuild = kWindow + 0x4824;     // (control out, parameters, area)
constexpr uint32_t kSndBCopyServerFinish = kWindow + 0x4828;
constexpr uint32_t kSndBCopyServerDestroy = kWindow + 0x482C;  // (control block)
constexpr uint32_t kSndBCopyServerWork = kWindow + 0x4830;     // (control block) -> 1 when work moved
constexpr uint32_t kSndBCopyServerIdle = kWindow + 0x4834;
constexpr uint32_t kSndBCopyServerWake = kWindow + 0x4838;
// A copy request's step and its two sides: (request) -> 1 when something moved.
constexpr uint32_t kSndBCopyRequestStep = kWindow + 0x483C;
constexpr uint32_t kSndBCopyRequestReadStage = kWindow + 0x4840;
constexpr uint32_t kSndBCopyRequestWriteStage = kWindow + 0x4844;
// ---- services: file requests (writes and removes) ----
// (request, 64-bit offset, 64-bit size, buffer, 64-bit capacity)
constexpr uint32_t kSndBFileRequestStart = kWindow + 0x4A00;
constexpr uint32_t kSndBFileRequestIssue = kWindow + 0x4A04;
constexpr uint32_t kSndBFileRequestPrepare = kWindow + 0x4A08;
constexpr uint32_t kSndBFileRequestStop = kWindow + 0x4A0C;        // (request)
constexpr uint32_t kSndBFileRequestGetStatus = kWindow + 0x4A10;   // (request, state out or 0)
constexpr uint32_t kSndBFileRequestGetCount = kWindow + 0x4A14;    // (request, 64-bit out or 0)
constexpr uint32_t kSndBFileRequestGetFile = kWindow + 0x4A18;     // (request, handle out or 0)
constexpr uint32_t kSndBFileRequestSetFlush = kWindow + 0x4A1C;    // (request, flag)
constexpr uint32_t kSndBFileRequestSetCloseAfter = kWindow + 0x4A20;  // (request, flag)
constexpr uint32_t kSndBFileRequestExecute = kWindow + 0x4A24;     // (request) -> step result
// (transfer, device, file, remove, flush, close, name, check-exists | on the stack: 64-bit offset,
// size, buffer, capacity)
constexpr uint32_t kSndBFileTransferStart = kWindow + 0x4A40;
constexpr uint32_t kSndBFileTransferStep = kWindow + 0x4A44;
constexpr uint32_t kSndBFileTransferOpenStep = kWindow + 0x4A48;
constexpr uint32_t kSndBFileTransferWriteStep = kWindow + 0x4A4C;
constexpr uint32_t kSndBFileTransferCancel = kWindow + 0x4A50;
constexpr uint32_t kSndBFileTransferGetCount = kWindow + 0x4A54;  // (transfer) -> 64-bit result
// ---- services: the start-up parameter records' initialisers (object initialiser slots) ----
constexpr uint32_t kSndBParamRecordInitA = kWindow + 0x4C00;
constexpr uint32_t kSndBParamRecordInitB = kWindow + 0x4C04;
constexpr uint32_t kSndBParamRecordInitASlot = 190;
constexpr uint32_t kSndBParamRecordInitBSlot = 191;

// ---- the binder: bind nodes, lookups, path rules, archive tables of contents, group lookup ----
constexpr uint32_t kSndBBinderWorkSize = kWindow + 0x8000;  // (count, path length) -> bytes
constexpr uint32_t kSndBBinderInit = kWindow + 0x8004;      // (count, path length, area, size) -> nodes
constexpr uint32_t kSndBBinderFinish = kWindow + 0x8008;
constexpr uint32_t kSndBBinderSetMemoryHooks = kWindow + 0x800C;  // (allocate, release, user)
constexpr uint32_t kSndBBinderGetStatus = kWindow + 0x8010;       // (binder, 8-byte out)
// (binder, path, location, plain path, plain path size, found out)
constexpr uint32_t kSndBBinderLocateForLoad = kWindow + 0x8014;
constexpr uint32_t kSndBBinderLocateById = kWindow + 0x8018;  // (binder, id, location, found out)
constexpr uint32_t kSndBBinderCheck = kWindow + 0x801C;       // () -> 0 / -1
constexpr uint32_t kSndBBindLookupId = kWindow + 0x8020;      // (id) -> index entry or 0
constexpr uint32_t kSndBBindFindById = kWindow + 0x8024;      // (id) -> node or 0
constexpr uint32_t kSndBBindRelease = kWindow + 0x8028;       // (node)
constexpr uint32_t kSndBBindReleaseTree = kWindow + 0x802C;   // (node)
constexpr uint32_t kSndBBinderReleaseTopLevel = kWindow + 0x8030;  // (owner key)
constexpr uint32_t kSndBBinderReleaseAll = kWindow + 0x8034;
constexpr uint32_t kSndBBinderHookAlloc = kWindow + 0x8038;   // (user hooks, size) -> block or 0
constexpr uint32_t kSndBBinderHookFree = kWindow + 0x803C;    // (user hooks, block)
// Path rules: (dst, dst size, src, length); (dst, dst size, dir, name); (entry, name, dst, dst size);
// (entry image, stored name, query, out) -> 1/0; (name) -> hash.
constexpr uint32_t kSndBPathCopy = kWindow + 0x8100;
constexpr uint32_t kSndBPathJoin = kWindow + 0x8104;
constexpr uint32_t kSndBEntryPathBuild = kWindow + 0x8108;
constexpr uint32_t kSndBNameMatch = kWindow + 0x810C;
constexpr uint32_t kSndBNameHash = kWindow + 0x8110;
// Lookups: (node, query) -> node; (binder, query, node out, found out) -> 0/-2;
// (binder, id, entry, span, node out, found out); (binder, path, nested, entry, span, found out);
// (binder, path, entry, found out); (node) -> archive record or 0.
constexpr uint32_t kSndBBindTryNode = kWindow + 0x8140;
constexpr uint32_t kSndBBindSearchTree = kWindow + 0x8144;
constexpr uint32_t kSndBBinderSearch = kWindow + 0x8148;
constexpr uint32_t kSndBBinderFindById = kWindow + 0x814C;
constexpr uint32_t kSndBBinderFindByPath = kWindow + 0x8150;
constexpr uint32_t kSndBBinderFindEntry = kWindow + 0x8154;
constexpr uint32_t kSndBBindArchiveSource = kWindow + 0x8158;
// (path) -> 64-bit size or -1; (loader) -> 0 / -1.
constexpr uint32_t kSndBPlainFileSize = kWindow + 0x8160;
constexpr uint32_t kSndBLoaderWaitDone = kWindow + 0x8164;
// Entry of the image that the sound layer's file adapter calls: (binder, path, 64-bit size out).
constexpr uint32_t kSndBFileGetSize = 0x824D2F90;
// Archive tables of contents: (toc, result, name); (toc, result, row); (toc, result, id);
// (toc, info, result, id); (toc, id, info, result); (file table, info, row); (file table, info, name) x2;
// (name, directory, file) -> order; (a, b) -> order; (id tables, info, id, file table);
// (id tables, out, id); (table, id, count); (id tables, rows16, rows32, alignment) -> 64-bit offset x2;
// (toc, source info, destination info).
constexpr uint32_t kSndBTocFindByName = kWindow + 0x8200;
constexpr uint32_t kSndBTocFindByRow = kWindow + 0x8204;
constexpr uint32_t kSndBTocFindById = kWindow + 0x8208;
constexpr uint32_t kSndBTocFindByIdInfo = kWindow + 0x820C;
constexpr uint32_t kSndBTocFindIdMapped = kWindow + 0x8210;
constexpr uint32_t kSndBTocReadRow = kWindow + 0x8214;
constexpr uint32_t kSndBTocScanByName = kWindow + 0x8218;
constexpr uint32_t kSndBTocSearchByName = kWindow + 0x821C;
constexpr uint32_t kSndBTocNameCompare = kWindow + 0x8220;
constexpr uint32_t kSndBNameCharCompare = kWindow + 0x8224;
constexpr uint32_t kSndBTocIdToRow = kWindow + 0x8228;
constexpr uint32_t kSndBTocIdLookup = kWindow + 0x822C;
constexpr uint32_t kSndBTocIdSearch = kWindow + 0x8230;
constexpr uint32_t kSndBTocIdOffsetSum = kWindow + 0x8234;
constexpr uint32_t kSndBTocIdOffsetCached = kWindow + 0x8238;
constexpr uint32_t kSndBTocCopyInfo = kWindow + 0x823C;
// Group lookup: (toc, directory, group, name, result); (toc, directory, group, id, result);
// (toc, request, result); (group tables, cursor, request, capacity rule) -> replies;
// (group tables, name, row out, count out); (group tables, row record, path); (group tables, record, row) x2;
// (group tables, name out, count out, row); (cursor, value).
constexpr uint32_t kSndBTocGroupFindByName = kWindow + 0x8300;
constexpr uint32_t kSndBTocGroupFindById = kWindow + 0x8304;
constexpr uint32_t kSndBTocGroupFind = kWindow + 0x8308;
constexpr uint32_t kSndBTocGroupCollect = kWindow + 0x830C;
constexpr uint32_t kSndBTocGroupFindGroup = kWindow + 0x8310;
constexpr uint32_t kSndBTocGroupWalkTree = kWindow + 0x8314;
constexpr uint32_t kSndBTocGroupReadTreeRow = kWindow + 0x8318;
constexpr uint32_t kSndBTocGroupReadEntryRow = kWindow + 0x831C;
constexpr uint32_t kSndBTocGroupReadGroup = kWindow + 0x8320;
constexpr uint32_t kSndBTocCursorSetSecond = kWindow + 0x8324;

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
// ---- data of the file system, loaders and services (0x7E040000 up) ----
constexpr uint32_t kFsData = 0x7E040000;
constexpr uint32_t kFsStarted = kFsData + 0x00;
constexpr uint32_t kFsOwnBlock = kFsData + 0x04;
constexpr uint32_t kFsMemHooksAddress = kFsData + 0x08;  // holds the address of kFsMemHooks
constexpr uint32_t kFsMemHooks = kFsData + 0x20;         // SndBMemHooks, 20 bytes
// {allocate function, user word, release function}: installed into the binder when set.
constexpr uint32_t kSndBFsMemoryHookWords = kFsData + 0x40;
constexpr uint32_t kFsKickRequestBusy = kFsData + 0x50;
constexpr uint32_t kFsKickUnpackBusy = kFsData + 0x54;
constexpr uint32_t kDevicesCount = kFsData + 0x60;
constexpr uint32_t kModuleCountA = kFsData + 0x64;
constexpr uint32_t kModuleCountB = kFsData + 0x68;
constexpr uint32_t kModuleCountC = kFsData + 0x6C;
constexpr uint32_t kModuleScratchError = kFsData + 0x70;
// Settable words no operation writes, and the constants of the read path.
constexpr uint32_t kSndBFsRetryDelay = kFsData + 0x80;     // milliseconds
constexpr uint32_t kSndBFsAccessHook = kFsData + 0x84;     // {function, user word}
constexpr uint32_t kSndBLoaderRetryOpenSwitch = kFsData + 0x8C;
constexpr uint32_t kSndBLoaderRetryReadSwitch = kFsData + 0x90;
constexpr uint32_t kSndBLoadHold = kFsData + 0x94;
constexpr uint32_t kLoadReadLimit = kFsData + 0x98;  // the default per-read limit
// SndBLoaderPools: started, user pool, system pool, path capacity.
constexpr uint32_t kLoaderPools = kFsData + 0xA0;
// SndBReservePools: started, record address, record {count, small count, pool, small pool}.
constexpr uint32_t kReservePools = kFsData + 0xB0;
// The record pools and the copy server: started flags and objects.
constexpr uint32_t kPool48Started = kFsData + 0xD0;
constexpr uint32_t kPool48 = kFsData + 0xD4;
constexpr uint32_t kExtPoolStarted = kFsData + 0xD8;
constexpr uint32_t kExtPool = kFsData + 0xDC;
constexpr uint32_t kExtPoolExtension = kFsData + 0xE0;
constexpr uint32_t kCopyServerStarted = kFsData + 0xE4;
constexpr uint32_t kCopyServerControl = kFsData + 0xE8;
// SndBRequestServers and SndBUnpackServer (layouts.h, fs).
constexpr uint32_t kSndBRequestServers = kFsData + 0x1000;
constexpr uint32_t kSndBUnpackServer = kFsData + 0x1900;
// Server-name formats and base texts: request servers 0-3, the memory-device server, the unpack server.
constexpr uint32_t kServerNameFormat1 = kFsData + 0x1D00;
constexpr uint32_t kServerNameBase1 = kFsData + 0x1D20;
constexpr uint32_t kServerNameFormat2 = kFsData + 0x1D40;
constexpr uint32_t kServerNameBase2 = kFsData + 0x1D60;
constexpr uint32_t kServerNameFormat3 = kFsData + 0x1D80;
constexpr uint32_t kServerNameBase3 = kFsData + 0x1DA0;
// The two start-up parameter records (40 bytes each) and their four float constants.
constexpr uint32_t kSndBParamRecordA = kFsData + 0x1E00;
constexpr uint32_t kSndBParamRecordB = kFsData + 0x1E28;
constexpr uint32_t kParamConstants = kFsData + 0x1E50;
// Report texts of the file system, loaders and services, one 128-byte cell each.
constexpr uint32_t kFsTexts = kFsData + 0x2000;
constexpr uint32_t FsText(uint32_t n) { return kFsTexts + 0x80 * n; }

// ---- data of the binder (0x7E080000 up) ----
constexpr uint32_t kBinderData = 0x7E080000;
// SndBBinderState (layouts.h, binder_state).
constexpr uint32_t kSndBBinderState = kBinderData + 0x0000;
// The group lookup's stack of pending rows, shared by every caller.
constexpr uint32_t kSndBTocGroupStack = kBinderData + 0x0400;
// Texts: the number marker, the file table's, tree's and group table's column names.
constexpr uint32_t kBindNumberMarker = kBinderData + 0x0800;
constexpr uint32_t kTocColumnNames = kBinderData + 0x0840;  // 32-byte cells
constexpr uint32_t TocColumn(uint32_t n) { return kTocColumnNames + 0x20 * n; }
// Report texts of the binder, one 128-byte cell each.
constexpr uint32_t kBinderTexts = kBinderData + 0x1000;
constexpr uint32_t BinderText(uint32_t n) { return kBinderTexts + 0x80 * n; }
namespace binder_text {
constexpr uint32_t kStartedTwice = BinderText(0);
constexpr uint32_t kNegativeCount = BinderText(1);
constexpr uint32_t kAreaSmall = BinderText(2);
constexpr uint32_t kNotRunning = BinderText(3);
constexpr uint32_t kHooksNotRunning = BinderText(4);
constexpr uint32_t kNoReleaseHook = BinderText(5);
constexpr uint32_t kTooManyDirectories = BinderText(6);
constexpr uint32_t kNoQuery = BinderText(7);
constexpr uint32_t kFileSizeArgument = BinderText(8);
constexpr uint32_t kTocNoTable = BinderText(9);
constexpr uint32_t kTocBadRow = BinderText(10);
constexpr uint32_t kGroupTooDeep = BinderText(11);
}  // namespace binder_text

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
namespace fs_text {
constexpr uint32_t kConfigNegative = FsText(0);
constexpr uint32_t kConfigNoPath = FsText(1);
constexpr uint32_t kConfigBadMode = FsText(2);
constexpr uint32_t kWorkSizeOut = FsText(3);
constexpr uint32_t kWorkSizeTooLarge = FsText(4);
constexpr uint32_t kFsStartedTwice = FsText(5);
constexpr uint32_t kFsNoBlock = FsText(6);
constexpr uint32_t kFsAreaSmall = FsText(7);
constexpr uint32_t kFsNotStarted = FsText(8);
constexpr uint32_t kServerCreateFailed = FsText(9);
constexpr uint32_t kServerIndex = FsText(10);
constexpr uint32_t kReserveStarted = FsText(11);
constexpr uint32_t kReserveCounts = FsText(12);
constexpr uint32_t kReserveSmall = FsText(13);
constexpr uint32_t kReserveNotStarted = FsText(14);
constexpr uint32_t kLoaderArgument = FsText(15);
constexpr uint32_t kLoaderPoolsStarted = FsText(16);
constexpr uint32_t kLoaderPoolsSmall = FsText(17);
constexpr uint32_t kLoaderPoolsNotStarted = FsText(18);
constexpr uint32_t kLoaderNotStarted = FsText(19);
constexpr uint32_t kLoaderNoneFree = FsText(20);
constexpr uint32_t kLoaderNoTransfer = FsText(21);
constexpr uint32_t kLoaderBusy = FsText(22);
constexpr uint32_t kLoaderTooLarge = FsText(23);
constexpr uint32_t kLoaderLoading = FsText(24);
constexpr uint32_t kLoaderMemoryOpen = FsText(25);
constexpr uint32_t kLoaderBadLocate = FsText(26);
constexpr uint32_t kLoaderNotBound = FsText(27);
constexpr uint32_t kLoaderIdNotFound = FsText(28);
constexpr uint32_t kLoaderNoName = FsText(29);
constexpr uint32_t kLoaderPackedOffset = FsText(30);
constexpr uint32_t kLoaderPackedSize = FsText(31);
constexpr uint32_t kLoaderPackedCapacity = FsText(32);
constexpr uint32_t kLoaderNoServer = FsText(33);
constexpr uint32_t kLoaderBadState = FsText(34);
constexpr uint32_t kLoaderOrphan = FsText(35);
constexpr uint32_t kTransferActive = FsText(36);
constexpr uint32_t kTransferCapacity = FsText(37);
constexpr uint32_t kTransferOffset = FsText(38);
constexpr uint32_t kTransferStage4 = FsText(39);
constexpr uint32_t kTransferUnpackSize = FsText(40);
constexpr uint32_t kTransferUnpackFailed = FsText(41);
constexpr uint32_t kTransferAbort = FsText(42);
constexpr uint32_t kPoolArgument = FsText(43);
constexpr uint32_t kPoolStarted = FsText(44);
constexpr uint32_t kPoolSmall = FsText(45);
constexpr uint32_t kPoolNotStarted = FsText(46);
constexpr uint32_t kCopyServerArgument = FsText(47);
constexpr uint32_t kCopyServerStarted = FsText(48);
constexpr uint32_t kCopyServerNotStarted = FsText(49);
constexpr uint32_t kRequestArgument = FsText(50);
constexpr uint32_t kRequestBusy = FsText(51);
constexpr uint32_t kRequestRunning = FsText(52);
constexpr uint32_t kRequestNoServer = FsText(53);
constexpr uint32_t kRequestBadState = FsText(54);
constexpr uint32_t kFileTransferActive = FsText(55);
constexpr uint32_t kFileTransferCapacity = FsText(56);
}  // namespace fs_text

}  // namespace game::audio_b_files::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace bf = audio_b_files::addr;
}  // namespace game
