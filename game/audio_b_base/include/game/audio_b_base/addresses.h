#pragma once
// Guest addresses of audio library B's base services (subsystem 31): start-up and allocation, the own
// heap, the notifier, locks, threads and events, region buffers and the table reader. The routines
// with an image address keep it; the others take the upper half of the subsystem's window (code
// 0x8F1F8000-0x8F1FBFFF, data 0x7DF80000-0x7DFBFFFF). Names the neighbours use for the same routine
// stand beside the first name as aliases.

#include <cstdint>

namespace game::audio_b_base::addr {

// ---- routines with an image address ----
// Allocation: (allocator, size, tag, alignment) -> block through slot 0 / 1; by mode (1 or 2).
constexpr uint32_t kSndBAllocSlot0 = 0x824C77C8;
constexpr uint32_t kSndBAllocSlot1 = 0x824C7828;
constexpr uint32_t kSndBAllocByMode = 0x824C7880;
// (allocator, block): releases the block through the allocator.
constexpr uint32_t kSndBAllocatorFree = 0x824C78D0;
// (area, size) -> heap; (heap): every block back.
constexpr uint32_t kSndBHeapCreate = 0x824C7928;
constexpr uint32_t kSndBHeapReleaseAll = 0x824C7998;
// (size, allocator, mode, tag, alignment) -> zero-filled block with the allocator in its trailing word.
constexpr uint32_t kSndBNew = 0x824C7B98;
// (block, size): releases through the allocator kept at block + size.
constexpr uint32_t kSndBDelete = 0x824C7C00;
// (alignment) -> the work size of a lock plus 4.
constexpr uint32_t kSndBLockWorkSizeExtra = 0x824C7C10;
// (size, allocator, tag, alignment): SndBNew with mode 1.
constexpr uint32_t kSndBNewMode1 = 0x824C7C38;
// (level, message[, word[, word]]): a notice to the library's notifier.
constexpr uint32_t kSndBNotify0 = 0x824C7CD8;
constexpr uint32_t kSndBNotify1 = 0x824C7CE8;
constexpr uint32_t kSndBNotify2 = 0x824C7CF8;
// (level, message, code): a notice composed from the message and the code's text.
constexpr uint32_t kSndBReportCode = 0x824C7D00;
// (area, size) -> lock; (lock).
constexpr uint32_t kSndBLockCreate = 0x824C7F98;
constexpr uint32_t kSndBLockDestroy = 0x824C8010;
// Table cells: (table, row, column) -> value.
constexpr uint32_t kSndBUtfGetU8 = 0x824C8200;
constexpr uint32_t kSndBUtfGetU16 = 0x824C82C8;
constexpr uint32_t kSndBUtfGetFloat = 0x824C8548;
// (table, source, type, value out): reads one typed big-endian value into a value record.
constexpr uint32_t kSndBUtfReadTyped = 0x824C8668;
// (table, row, column, value out) -> 1.
constexpr uint32_t kSndBUtfGetValue = 0x824C89F8;
// (user, block): the table reader's release callback (a hook forwards it to SndBAllocatorFree).
constexpr uint32_t kSndBUtfFreeCallback = 0x824C8D80;
// (allocator, kind, image, size) -> table; (table).
constexpr uint32_t kSndBUtfOpen = 0x824C8D88;
constexpr uint32_t kSndBUtfClose = 0x824C8E50;
// Bounded copies: (dst, dst size, src) / (dst, dst size, src, count).
constexpr uint32_t kSndBStrCopyN = 0x824C9090;
constexpr uint32_t kSndBMemCopyChecked = 0x824C90D8;
constexpr uint32_t kSndBMemCopyN = kSndBMemCopyChecked;
constexpr uint32_t kSndBStrAppendN = 0x824C90F8;
// (milliseconds).
constexpr uint32_t kSndBSleep = 0x824C9690;
// Region buffer slot calls: (object, ...) -> slot 0..5 of its table.
constexpr uint32_t kSndBIfaceCall0Tagged = 0x824C9820;
constexpr uint32_t kSndBObjectDestroy = kSndBIfaceCall0Tagged;
constexpr uint32_t kSndBIfaceCall1 = 0x824C9840;
constexpr uint32_t kSndBIfaceCall2 = 0x824C9850;
constexpr uint32_t kSndBStreamLock = kSndBIfaceCall2;
constexpr uint32_t kSndBIfaceCall3 = 0x824C9860;
constexpr uint32_t kSndBStreamReturn = kSndBIfaceCall3;
constexpr uint32_t kSndBIfaceCall4 = 0x824C9870;
constexpr uint32_t kSndBStreamDeliver = kSndBIfaceCall4;
constexpr uint32_t kSndBIfaceCall5 = 0x824C9880;
constexpr uint32_t kSndBStreamAvailable = kSndBIfaceCall5;
// (buffer) -> amount at index 1.
constexpr uint32_t kSndBBufferDataAmount = 0x824C9998;
constexpr uint32_t kSndBIfaceCall5On = kSndBBufferDataAmount;
constexpr uint32_t kSndBStreamReadable = kSndBBufferDataAmount;
// (buffer, out region): acquire all of index 1.
constexpr uint32_t kSndBBufferAcquireRead = 0x824C99B0;
constexpr uint32_t kSndBIfaceCall2Write = kSndBBufferAcquireRead;
constexpr uint32_t kSndBStreamLockForRead = kSndBBufferAcquireRead;
// (buffer, region, consumed): the consumed part to index 0, the rest back to index 1.
constexpr uint32_t kSndBBufferCommitRead = 0x824C99D0;
constexpr uint32_t kSndBIfaceRingWrite = kSndBBufferCommitRead;
constexpr uint32_t kSndBStreamCommitRead = kSndBBufferCommitRead;
// Events: (event); (area, size) -> event.
constexpr uint32_t kSndBEventDestroy = 0x824C9A60;
constexpr uint32_t kSndBEventWait = 0x824C9AB0;
constexpr uint32_t kSndBEventSignal = 0x824C9AF0;
constexpr uint32_t kSndBEventCreate = 0x824C9AF8;
// Worker threads.
constexpr uint32_t kSndBThreadStop = 0x824C9B78;
constexpr uint32_t kSndBThreadWake = 0x824C9C08;
constexpr uint32_t kSndBThreadMain = 0x824C9C28;
constexpr uint32_t kSndBThreadLoop = kSndBThreadMain;
constexpr uint32_t kSndBThreadCreate = 0x824C9CD8;
constexpr uint32_t kSndBThreadSetPriority = 0x824C9D70;
constexpr uint32_t kSndBThreadSetAffinity = 0x824C9D78;
// (queue) -> entries on the free list, counted under the queue's lock.
constexpr uint32_t kSndBRegionQueueFreeEntries = 0x824C9F20;
constexpr uint32_t kSndBListCountLocked = kSndBRegionQueueFreeEntries;
// The stream header reader of the ADPCM decoder (not built here).
constexpr uint32_t kSndBParseStreamHeader = 0x824CAD90;
// (allocator, merge, entries, options {locked, mode}) -> queue.
constexpr uint32_t kSndBRegionQueueCreateEx = 0x824CAFB0;
constexpr uint32_t kSndBRegionQueueCreate = kSndBRegionQueueCreateEx;  // the processing's name
// (merge, entries, options) -> bytes a private heap needs for one queue; a trace hook wraps it.
constexpr uint32_t kSndBRegionQueueHeapSizeEx = 0x824CAFF0;
constexpr uint32_t kSndBLockSizeRecordInit = kSndBRegionQueueHeapSizeEx;

// ---- image data with an address ----
// The operation table of allocator-owned region queues (six slots).
constexpr uint32_t kOwnedQueueTable = 0x82555AE4;

// ---- routines in the window ----
constexpr uint32_t kWindow = 0x8F1F0000;
constexpr uint32_t kSndBBaseInit = kWindow + 0x8000;    // the base's start-up, reference counted
constexpr uint32_t kSndBBaseFinish = kWindow + 0x8004;  // drops the base reference
constexpr uint32_t kSndBNotify = kWindow + 0x8008;      // (level, message, a, b, c)
constexpr uint32_t kSndBLockWorkSize = kWindow + 0x800C;
constexpr uint32_t kSndBCsInit = kWindow + 0x8010;
constexpr uint32_t kSndBCsDelete = kWindow + 0x8014;
constexpr uint32_t kSndBCsEnter = kWindow + 0x8018;
constexpr uint32_t kSndBCsLeave = kWindow + 0x801C;
constexpr uint32_t kSndBLockCreate2 = kWindow + 0x8020;
constexpr uint32_t kSndBLockEnter = kWindow + 0x8024;
constexpr uint32_t kSndBLockLeave = kWindow + 0x8028;
// The own heap's table operations and unlocked forms.
constexpr uint32_t kSndBHeapAllocSlot0 = kWindow + 0x8030;
constexpr uint32_t kSndBHeapAllocSlot1 = kWindow + 0x8034;
constexpr uint32_t kSndBHeapAllocSlot2 = kWindow + 0x8038;
constexpr uint32_t kSndBHeapReleaseSlot = kWindow + 0x803C;
constexpr uint32_t kSndBHeapAllocate = kWindow + 0x8040;  // (heap, placement, size, tag, alignment)
constexpr uint32_t kSndBHeapAllocate1 = kWindow + 0x8044;
constexpr uint32_t kSndBHeapAllocate2 = kWindow + 0x8048;
constexpr uint32_t kSndBHeapAllocate3 = kWindow + 0x804C;
constexpr uint32_t kSndBHeapFree = kWindow + 0x8050;
constexpr uint32_t kSndBHeapLock = kWindow + 0x8054;
constexpr uint32_t kSndBHeapUnlock = kWindow + 0x8058;
// Raw threads and naming.
constexpr uint32_t kSndBRawThreadCreate = kWindow + 0x8060;  // (area, size, stack, entry, argument, name)
constexpr uint32_t kSndBRawThreadDestroy = kWindow + 0x8064;
constexpr uint32_t kSndBRawThreadSetPriority = kWindow + 0x8068;
constexpr uint32_t kSndBRawThreadSetProcessor = kWindow + 0x806C;
constexpr uint32_t kSndBRawThreadEntry = kWindow + 0x8070;
constexpr uint32_t kSndBSetThreadName = kWindow + 0x8074;  // (thread id, name)
// Region buffers and the queue.
constexpr uint32_t kSndBArenaInit = kWindow + 0x8080;  // (area, size, arena)
constexpr uint32_t kSndBArenaTake = kWindow + 0x8084;  // (arena, size, alignment) -> address
constexpr uint32_t kSndBRegionSplit = kWindow + 0x8088;
constexpr uint32_t kSndBRingRegion = kSndBRegionSplit;
constexpr uint32_t kSndBBufferAcquireWrite = kWindow + 0x808C;
constexpr uint32_t kSndBStreamLockForWrite = kSndBBufferAcquireWrite;
constexpr uint32_t kSndBBufferCommitWrite = kWindow + 0x8090;
constexpr uint32_t kSndBStreamCommitWrite = kSndBBufferCommitWrite;
constexpr uint32_t kSndBRegionQueueWorkSize = kWindow + 0x8094;  // (config)
constexpr uint32_t kSndBRegionQueueBuild = kWindow + 0x8098;     // (config, area, size)
constexpr uint32_t kSndBRegionQueueCreateWith = kWindow + 0x809C;  // (config, allocator, mode)
constexpr uint32_t kSndBRegionQueueNew = kWindow + 0x80A0;       // (allocator, merge, entries)
constexpr uint32_t kSndBInputStreamCreate = kSndBRegionQueueNew;
constexpr uint32_t kSndBRegionQueueHeapSize = kWindow + 0x80A4;  // (merge, entries)
constexpr uint32_t kSndBInputStreamWorkSize = kSndBRegionQueueHeapSize;
constexpr uint32_t kSndBRegionBufferFinish = kWindow + 0x80A8;
constexpr uint32_t kSndBRegionBufferDelete = kWindow + 0x80AC;
constexpr uint32_t kSndBRegionQueueReset = kWindow + 0x80B0;
constexpr uint32_t kSndBRegionQueueAcquire = kWindow + 0x80B4;
constexpr uint32_t kSndBRegionQueueGiveBack = kWindow + 0x80B8;
constexpr uint32_t kSndBRegionQueueSubmit = kWindow + 0x80BC;
constexpr uint32_t kSndBRegionQueueAmount = kWindow + 0x80C0;
// The ring buffer.
constexpr uint32_t kSndBRingWorkSize = kWindow + 0x8100;  // (config)
constexpr uint32_t kSndBRingBuild = kWindow + 0x8104;     // (config, area, size)
constexpr uint32_t kSndBRingCreate = kWindow + 0x8108;    // (config, allocator, mode)
constexpr uint32_t kSndBRingNew = kWindow + 0x810C;       // (allocator, ring, mirror, alignment)
constexpr uint32_t kSndBStreamBufferCreate = kSndBRingNew;
constexpr uint32_t kSndBRingHeapSizeEx = kWindow + 0x8110;  // (ring, mirror, alignment, options)
constexpr uint32_t kSndBRingHeapSize = kWindow + 0x8114;    // (ring, mirror, alignment)
constexpr uint32_t kSndBStreamBufferWorkSize = kSndBRingHeapSize;
constexpr uint32_t kSndBRingReset = kWindow + 0x8118;
constexpr uint32_t kSndBRingAcquire = kWindow + 0x811C;
constexpr uint32_t kSndBRingGiveBack = kWindow + 0x8120;
constexpr uint32_t kSndBRingSubmit = kWindow + 0x8124;
constexpr uint32_t kSndBRingAmount = kWindow + 0x8128;
// The region view (the processing's stream adapter).
constexpr uint32_t kSndBRegionViewInit = kWindow + 0x8140;
constexpr uint32_t kSndBStreamAdapterCreate = kSndBRegionViewInit;
constexpr uint32_t kSndBRegionViewClear = kWindow + 0x8144;
constexpr uint32_t kSndBStreamAdapterClear = kSndBRegionViewClear;
constexpr uint32_t kSndBRegionViewSetInner = kWindow + 0x8148;
constexpr uint32_t kSndBStreamAdapterBind = kSndBRegionViewSetInner;
constexpr uint32_t kSndBRegionViewName = kWindow + 0x814C;
constexpr uint32_t kSndBRegionViewReset = kWindow + 0x8150;
constexpr uint32_t kSndBRegionViewAmount = kWindow + 0x8154;
constexpr uint32_t kSndBRegionViewAcquire = kWindow + 0x8158;
constexpr uint32_t kSndBRegionViewSubmit = kWindow + 0x815C;
constexpr uint32_t kSndBRegionViewGiveBack = kWindow + 0x8160;
constexpr uint32_t kSndBRegionViewPeek = kWindow + 0x8164;
constexpr uint32_t kSndBRegionViewNoOp = kWindow + 0x8168;
constexpr uint32_t kSndBRegionViewUnsupported = kWindow + 0x816C;
// Strings and memory.
constexpr uint32_t kSndBStrNCopy = kWindow + 0x8180;  // (dst, dst size, src, count)
constexpr uint32_t kSndBFormatV = kWindow + 0x8184;   // (buffer, size, format, ...)
constexpr uint32_t kSndBMemSet = kWindow + 0x8188;    // (dst, byte, count)
constexpr uint32_t kSndBMemZero = kWindow + 0x818C;   // (dst, count)
// The table reader.
constexpr uint32_t kSndBUtfOpen1 = kWindow + 0x81C0;
constexpr uint32_t kSndBUtfOpenWith = kWindow + 0x81C4;
constexpr uint32_t kSndBUtfTotalSize = kWindow + 0x81C8;
constexpr uint32_t kSndBUtfTypeWidth = kWindow + 0x81CC;
constexpr uint32_t kSndBUtfParse = kWindow + 0x81D0;
constexpr uint32_t kSndBUtfParseColumn = kWindow + 0x81D4;
constexpr uint32_t kSndBUtfPeekColumnCount = kWindow + 0x81D8;
constexpr uint32_t kSndBUtfReadPrefix = kWindow + 0x81DC;
constexpr uint32_t kSndBUtfReadHeader = kWindow + 0x81E0;
constexpr uint32_t kSndBUtfAllocCallback = kWindow + 0x81E4;
constexpr uint32_t kSndBUtfAdapterAlloc = kWindow + 0x81E8;
constexpr uint32_t kSndBUtfAdapterFree = kWindow + 0x81EC;
// A table of which only the front of the image is at hand (allocator, mode, image, bytes at hand) and
// through an adapter (adapter, kind, image, bytes at hand): what is read must lie in those bytes, the
// data pool may reach past them.
constexpr uint32_t kSndBUtfOpenFront = kWindow + 0x81F0;
constexpr uint32_t kSndBUtfOpenFrontWith = kWindow + 0x81F4;
constexpr uint32_t kSndBUtfColumnCount = kWindow + 0x8200;
constexpr uint32_t kSndBUtfFindColumn = kWindow + 0x8204;
constexpr uint32_t kSndBUtfGetU8b = kWindow + 0x8208;
constexpr uint32_t kSndBUtfGetU16b = kWindow + 0x820C;
constexpr uint32_t kSndBUtfGetU32 = kWindow + 0x8210;
constexpr uint32_t kSndBUtfGetU32b = kWindow + 0x8214;
constexpr uint32_t kSndBUtfGetU64 = kWindow + 0x8218;
constexpr uint32_t kSndBUtfGetString = kWindow + 0x821C;
constexpr uint32_t kSndBUtfFindRowByString = kWindow + 0x8220;
constexpr uint32_t kSndBUtfFindRowByU32 = kWindow + 0x8224;
constexpr uint32_t kSndBUtfFindSorted = kWindow + 0x8228;
constexpr uint32_t kSndBUtfBuildSortedIndex = kWindow + 0x822C;
constexpr uint32_t kSndBUtfReleaseIndex = kWindow + 0x8230;
constexpr uint32_t kSndBUtfCompareRows = kWindow + 0x8234;
// The block-audio stream header: parse and check, the header-start scan, channel roles, the "ath"
// table, and the module's use counts.
constexpr uint32_t kSndBBlockParseHeader = kWindow + 0xC000;   // (data, size, header) -> 0/1/2/3
constexpr uint32_t kSndBBlockHeaderCheck = kWindow + 0xC004;   // (header) -> 0 or the failed rule's code
constexpr uint32_t kSndBBlockFindHeaderStart = kWindow + 0xC008;  // (data, size) -> index of 0x48 or size
constexpr uint32_t kSndBBlockChannelRoles = kWindow + 0xC00C;  // (channels, pairing, grouping, roles, cap)
constexpr uint32_t kSndBBlockAthTable = kWindow + 0xC010;      // (sample rate, 128-byte table)
constexpr uint32_t kSndBBlockHeaderStart = kWindow + 0xC014;
constexpr uint32_t kSndBBlockHeaderStop = kWindow + 0xC018;
constexpr uint32_t kSndBBlockHeaderCountUp = kWindow + 0xC01C;
constexpr uint32_t kSndBBlockHeaderCountDown = kWindow + 0xC020;
// The block-audio frame kernels: module start and stop, synthesis-area clears, dequantisation, the
// two-pass transform and the windowed overlap synthesis.
constexpr uint32_t kSndBBlockKernelStart = kWindow + 0xC040;
constexpr uint32_t kSndBBlockKernelTables = kWindow + 0xC044;
constexpr uint32_t kSndBBlockKernelStop = kWindow + 0xC048;
constexpr uint32_t kSndBBlockClearAligned = kWindow + 0xC04C;  // (area, size) -> area rounded up to 16
constexpr uint32_t kSndBBlockClearHistory = kWindow + 0xC050;  // (synthesis area)
constexpr uint32_t kSndBBlockDequantize = kWindow + 0xC054;    // (scale factors, resolutions, last, gains)
constexpr uint32_t kSndBBlockSynthesize = kWindow + 0xC058;    // (synthesis area, channel, out)
constexpr uint32_t kSndBBlockTransform = kWindow + 0xC05C;     // (x, scratch, y)
constexpr uint32_t kSndBBlockTransformPass1 = kWindow + 0xC060;  // (x, scratch, result out, free out)
constexpr uint32_t kSndBBlockTransformPass2 = kWindow + 0xC064;  // (result, free, y)
// The block-audio decoder: module start and stop, creation in a work area, set-up, getters, range.
constexpr uint32_t kSndBBlockDecoderInit = kWindow + 0xC080;
constexpr uint32_t kSndBBlockDecoderFinish = kWindow + 0xC084;
constexpr uint32_t kSndBBlockDecoderCreate = kWindow + 0xC088;  // (channels, plain, work, size, out)
constexpr uint32_t kSndBBlockDecoderSetUp = kWindow + 0xC08C;   // (decoder, data, size, data2, size2, consumed)
constexpr uint32_t kSndBBlockDecoderConfigure = kWindow + 0xC090;  // (decoder, header)
constexpr uint32_t kSndBBlockDecoderGetChannels = kWindow + 0xC094;
constexpr uint32_t kSndBBlockDecoderGetSampleRate = kWindow + 0xC098;
constexpr uint32_t kSndBBlockDecoderGetBlockSize = kWindow + 0xC09C;
constexpr uint32_t kSndBBlockDecoderGetLength = kWindow + 0xC0A0;  // (decoder, blocks, leading, trailing)
constexpr uint32_t kSndBBlockDecoderSetRange = kWindow + 0xC0A4;   // (decoder, skip, count): 64-bit each
constexpr uint32_t kSndBBlockDecoderNeedsBlock = kWindow + 0xC0A8;
constexpr uint32_t kSndBBlockDecoderRelease = kWindow + 0xC0AC;
constexpr uint32_t kSndBBlockDecoderReset = kWindow + 0xC0B0;
// The block bitstream: side information, scale factors, intensity indices, resolutions, spectrum.
constexpr uint32_t kSndBBlockReadSideInfo = kWindow + 0xC0C0;     // (decoder)
constexpr uint32_t kSndBBlockReadScaleFactors = kWindow + 0xC0C4;  // (data, position, last, sf, position out)
constexpr uint32_t kSndBBlockReadIntensity = kWindow + 0xC0C8;    // (data, position, intensity, position out)
constexpr uint32_t kSndBBlockComputeResolutions = kWindow + 0xC0CC;
constexpr uint32_t kSndBBlockReadSpectrum = kWindow + 0xC0D0;
constexpr uint32_t kSndBBlockApplyIntensity = kWindow + 0xC0D4;
// Block input and decode steps.
constexpr uint32_t kSndBBlockDecoderPutBlock = kWindow + 0xC100;  // (decoder, data, size, data2, size2, consumed)
constexpr uint32_t kSndBBlockDecoderDecode = kWindow + 0xC104;    // (decoder, outputs, capacity, channels, count)
constexpr uint32_t kSndBBlockDecoderStep = kWindow + 0xC108;      // (decoder, outputs, count)
constexpr uint32_t kSndBBlockDecodeSubblock = kWindow + 0xC10C;   // (decoder, outputs)
// The names the processing's voices use for the block-audio decoder (their Decode takes a block in,
// their Output is the decode step).
constexpr uint32_t kSndBBlockCodecInit = kSndBBlockDecoderInit;
constexpr uint32_t kSndBBlockCodecFinish = kSndBBlockDecoderFinish;
constexpr uint32_t kSndBBlockCodecCreate = kSndBBlockDecoderCreate;
constexpr uint32_t kSndBBlockCodecDestroy = kSndBBlockDecoderRelease;
constexpr uint32_t kSndBBlockCodecParseHeader = kSndBBlockDecoderSetUp;
constexpr uint32_t kSndBBlockCodecChannels = kSndBBlockDecoderGetChannels;
constexpr uint32_t kSndBBlockCodecRate = kSndBBlockDecoderGetSampleRate;
constexpr uint32_t kSndBBlockCodecBlockBytes = kSndBBlockDecoderGetBlockSize;
constexpr uint32_t kSndBBlockCodecLength = kSndBBlockDecoderGetLength;
constexpr uint32_t kSndBBlockCodecSetRange = kSndBBlockDecoderSetRange;
constexpr uint32_t kSndBBlockCodecWantsInput = kSndBBlockDecoderNeedsBlock;
constexpr uint32_t kSndBBlockCodecDecode = kSndBBlockDecoderPutBlock;
constexpr uint32_t kSndBBlockCodecOutput = kSndBBlockDecoderDecode;
// The ADPCM stream header's small parsers (SndBParseStreamHeader keeps its image address).
constexpr uint32_t kSndBAdpcmParseBasic = kWindow + 0xC200;  // (buffer, size, header size .. samples per block)
constexpr uint32_t kSndBAdpcmParseHistory = kWindow + 0xC204;  // (buffer, size, first, second)
constexpr uint32_t kSndBAdpcmParseLoop = kWindow + 0xC208;     // (buffer, size, prefix, flag, mode, 4 words)
constexpr uint32_t kSndBAdpcmParseAinf = kWindow + 0xC20C;     // (buffer, size, length, field, first, second)
constexpr uint32_t kSndBAdpcmGetVersionFlags = kWindow + 0xC210;  // (buffer, size, version, flags)
constexpr uint32_t kSndBAdpcmParseEndMarker = kWindow + 0xC214;   // (buffer, size, length)
// The names the processing's players use for the same parsers.
constexpr uint32_t kSndBStreamHeaderCheck = kSndBAdpcmGetVersionFlags;
constexpr uint32_t kSndBStreamHeaderRead = kSndBAdpcmParseBasic;
constexpr uint32_t kSndBStreamEndMarker = kSndBAdpcmParseEndMarker;
// The ADPCM block decoder on a caller's 204-byte state (the players call it the decoder core).
constexpr uint32_t kSndBAdpcmStateClear = kWindow + 0xC220;        // (state)
constexpr uint32_t kSndBAdpcmSetChannels = kWindow + 0xC224;       // (state, count byte)
constexpr uint32_t kSndBAdpcmInitCoefficients = kWindow + 0xC228;  // (state, cutoff, sample rate)
constexpr uint32_t kSndBAdpcmSetHistory = kWindow + 0xC22C;        // (state, channel, first, second)
// (state, wanted, input, size, consumed out, channels, outputs, room) -> samples per channel
constexpr uint32_t kSndBAdpcmDecode = kWindow + 0xC230;
constexpr uint32_t kSndBAdpcmCoreClear = kSndBAdpcmStateClear;
constexpr uint32_t kSndBAdpcmCoreSetChannels = kSndBAdpcmSetChannels;
constexpr uint32_t kSndBAdpcmCoreSetUp = kSndBAdpcmInitCoefficients;
constexpr uint32_t kSndBAdpcmCoreSetHistory = kSndBAdpcmSetHistory;
constexpr uint32_t kSndBAdpcmCoreDecode = kSndBAdpcmDecode;
// The decoder base class of a voice's decoders (code 0x8F1F2000-0x8F1F3FFF, data 0x7DF20000-0x7DF3FFFF):
// (decoder, flags) -> decoder, its deleting destructor; (decoder): the deleting destructor with flag 1
// when the decoder is not null, the Destroy of kinds that hold nothing beyond the object.
constexpr uint32_t kDecoderWindow = 0x8F1F2000;
constexpr uint32_t kSndBDecoderDelete = kDecoderWindow + 0x000;
constexpr uint32_t kSndBDecoderDestroy = kDecoderWindow + 0x004;
constexpr uint32_t kDecoderData = 0x7DF20000;
constexpr uint32_t kSndBDecoderClass = kDecoderData + 0x000;  // Destroy, Process, deleting destructor
// Ours: the notifier callback the program installs, which logs each notice.
constexpr uint32_t kSndBNotifyLog = kWindow + 0x8300;
// Addresses the tests put their fakes at (nothing stands there in the program).
constexpr uint32_t kTestHooks = kWindow + 0xBF00;

// Slots of an allocator interface's class table.
constexpr uint32_t kAllocatorSlotAllocate = 0;
constexpr uint32_t kAllocatorSlotAllocate2 = 1;
constexpr uint32_t kAllocatorSlotAllocate3 = 2;
constexpr uint32_t kAllocatorSlotRelease = 3;

// ---- data in the window ----
constexpr uint32_t kData = 0x7DF80000;
// Base state: identification text, reference count, global lock, and the lock's 72-byte work area.
constexpr uint32_t kBaseIdentification = kData + 0x000;
constexpr uint32_t kBaseReferenceCount = kData + 0x004;
constexpr uint32_t kBaseGlobalLock = kData + 0x008;
constexpr uint32_t kBaseLockArea = kData + 0x010;
constexpr uint32_t kBaseLockAreaSize = 72;
// Notifier state: callback, mode (1 quiet), reported, suppressed.
constexpr uint32_t kNotifyCallback = kData + 0x100;
constexpr uint32_t kNotifyMode = kData + 0x104;
constexpr uint32_t kNotifyReported = kData + 0x108;
constexpr uint32_t kNotifySuppressed = kData + 0x10C;
// The code table: 8-byte entries {code, text}, ended by a 0 text.
constexpr uint32_t kCodeTable = kData + 0x200;
// The report buffer (256 bytes).
constexpr uint32_t kReportBuffer = kData + 0x300;
constexpr uint32_t kReportBufferSize = 256;
// The table sort context {table, column}, the out-of-memory report switch of the table reader and the
// identification word the tagged destroy call records.
constexpr uint32_t kUtfSortContextTable = kData + 0x400;
constexpr uint32_t kUtfSortContextColumn = kData + 0x404;
constexpr uint32_t kSndBUtfNoMemoryReports = kData + 0x408;
constexpr uint32_t kDestroyTagWord = kData + 0x40C;
// Operation tables: the own heap (4 slots), work-area queue, work-area ring, owned ring (6 slots each),
// the view (10 slots) and the view's kind map (words by kind).
constexpr uint32_t kHeapTable = kData + 0x500;
constexpr uint32_t kQueueTable = kData + 0x520;
constexpr uint32_t kRingTable = kData + 0x540;
constexpr uint32_t kOwnedRingTable = kData + 0x560;
constexpr uint32_t kViewTable = kData + 0x580;
constexpr uint32_t kViewKindMap = kData + 0x5C0;
constexpr uint32_t kViewKinds = 4;

// The block-audio decoders' data (image data no piece gives; zeros stand here until the image's
// values are laid): the 654-byte "ath" curve and the header module's two use counts.
constexpr uint32_t kBlockData = 0x7DFC0000;
constexpr uint32_t kBlockAthCurve = kBlockData + 0x000;
constexpr uint32_t kBlockAthCurveSize = 654;
constexpr uint32_t kBlockHeaderUseCount = kBlockData + 0x300;
constexpr uint32_t kBlockHeaderUseCount2 = kBlockData + 0x304;
// The kernels' module and pattern use counts.
constexpr uint32_t kBlockKernelUseCount = kBlockData + 0x308;
constexpr uint32_t kBlockPatternUseCount = kBlockData + 0x30C;
// The decoder module's use count.
constexpr uint32_t kBlockDecoderUseCount = kBlockData + 0x310;
// Gain by scale factor (T, 64 floats) and by resolution (U): each has room for 256 floats so that any
// byte index stays inside its table; the entries past the meaningful ones are zero.
constexpr uint32_t kBlockScaleGains = kBlockData + 0x400;
constexpr uint32_t kBlockResolutionGains = kBlockData + 0x800;
// The synthesis window (W, 128 floats) and the rotation factors: S, 7 blocks of 64 floats stored from
// the last stage's block to the first, with C directly after it in the same order.
constexpr uint32_t kBlockWindow = kBlockData + 0xC00;
constexpr uint32_t kBlockRotationSin = kBlockData + 0x1000;
constexpr uint32_t kBlockRotationCos = kBlockRotationSin + 7 * 64 * 4;
// The bitstream's tables: code widths (16 signed bytes by resolution), code values (8 rows of 16 floats)
// and code lengths (8 rows of 16 signed bytes) for resolutions below 8, delta codes (6 words), the
// resolution by level index (57 bytes), intensity ratios (16 floats) and the pair sum (one float).
constexpr uint32_t kBlockCodeWidths = kBlockData + 0x1E00;
constexpr uint32_t kBlockCodeValues = kBlockData + 0x1E10;
constexpr uint32_t kBlockCodeLengths = kBlockData + 0x2010;
constexpr uint32_t kBlockDeltaCodes = kBlockData + 0x2090;
constexpr uint32_t kBlockResolutionTable = kBlockData + 0x20B0;
constexpr uint32_t kBlockIntensityRatios = kBlockData + 0x2100;
constexpr uint32_t kBlockPairSum = kBlockData + 0x2140;

// The ADPCM decoder's constants (image data no piece gives; zeros stand here until the image's values
// are laid): the cutoff angle factor, the root's argument (a double), the two fixed-point coefficient
// scales, the fixed-point, history and block-scale conversions, the bias added to the saved history,
// and the value of each 4-bit code (16 floats).
constexpr uint32_t kAdpcmData = kBlockData + 0x3000;
constexpr uint32_t kAdpcmAngle = kAdpcmData + 0x00;
constexpr uint32_t kAdpcmRoot = kAdpcmData + 0x08;  // double
constexpr uint32_t kAdpcmCoef1Scale = kAdpcmData + 0x10;
constexpr uint32_t kAdpcmCoef2Scale = kAdpcmData + 0x14;
constexpr uint32_t kAdpcmCoefToFloat = kAdpcmData + 0x18;
constexpr uint32_t kAdpcmHistoryToFloat = kAdpcmData + 0x1C;
constexpr uint32_t kAdpcmScaleToFloat = kAdpcmData + 0x20;
constexpr uint32_t kAdpcmBias = kAdpcmData + 0x24;
constexpr uint32_t kSndBAdpcmNibbleTable = kAdpcmData + 0x40;

// Texts of the library: identification texts, tags, separator, code texts and report messages, one
// 128-byte cell each.
constexpr uint32_t kTexts = kData + 0x1000;
constexpr uint32_t Text(uint32_t n) { return kTexts + 0x80 * n; }
// ---- the filter corner update of the voices' filter nodes (code 0x8F1F0000-0x8F1F1FFF, data
// 0x7DF00000-0x7DF1FFFF) ----
namespace decoders {
constexpr uint32_t kFilterCode = 0x8F1F0000;
// (filter node, f1 low corner, f2 high corner): clamps, designs channel 0 and copies it to the rest.
constexpr uint32_t kSndBFilterNodeSetCorners = kFilterCode + 0x000;
// (destination channel filter, source channel filter): coefficients and coefficient vectors.
constexpr uint32_t kSndBChannelFilterCopy = kFilterCode + 0x004;
constexpr uint32_t kFilterData = 0x7DF00000;
// The highest allowed high corner is rate * factor - margin; then the lowest allowed high corner and
// the smallest gap between the corners (singles).
constexpr uint32_t kCornerRateFactor = kFilterData + 0x000;
constexpr uint32_t kCornerRateMargin = kFilterData + 0x004;
constexpr uint32_t kCornerLowestHigh = kFilterData + 0x008;
constexpr uint32_t kCornerGap = kFilterData + 0x00C;
}  // namespace decoders

// ---- the MPEG audio Layer II decoder (code 0x8F1F4000-0x8F1F5FFF, data 0x7DF40000-0x7DF5FFFF) ----
namespace decoders {
constexpr uint32_t kCode = 0x8F1F4000;
// The bit reader: (source, area, size) -> reader; (reader, source); (reader); (reader, n) -> 0/1;
// (reader, n) -> bits.
constexpr uint32_t kSndBBitReaderCreate = kCode + 0x000;
constexpr uint32_t kSndBBitReaderInit = kCode + 0x004;
constexpr uint32_t kSndBBitReaderRefill = kCode + 0x008;
constexpr uint32_t kSndBBitReaderEnsure = kCode + 0x00C;
constexpr uint32_t kSndBBitReaderRead = kCode + 0x010;
// The 0x80 0x00 stream header: (data, size, header offset out, info out) -> 0/-1/-2/-4; its entry parsers.
constexpr uint32_t kSndBStreamHeaderParse = kCode + 0x040;
constexpr uint32_t kSndBStreamHeaderBase = kCode + 0x044;   // (source, info)
constexpr uint32_t kSndBStreamLoopEntry = kCode + 0x048;    // (source, destination)
constexpr uint32_t kSndBStreamChannelEntry = kCode + 0x04C; // (source, destination)
// Frame sync (reader) -> 1/2/-1, header (reader, header) -> 0/-1, parameters (header, stream info).
constexpr uint32_t kSndBMpegFindSync = kCode + 0x080;
constexpr uint32_t kSndBMpegReadHeader = kCode + 0x084;
constexpr uint32_t kSndBMpegFrameParams = kCode + 0x088;
// Layer II side information and samples.
constexpr uint32_t kSndBLayer2ReadAllocation = kCode + 0x0C0;    // (reader, info, allocation)
constexpr uint32_t kSndBLayer2ReadScaleFactors = kCode + 0x0C4;  // (reader, info, allocation, scfsi, indices)
// (reader, info, allocation, indices, part, samples, scale-factor table)
constexpr uint32_t kSndBLayer2DecodeGranule = kCode + 0x0C8;
// Synthesis: tables, state (area, size), matrixing (samples, matrix, slot), step (state, row, channel,
// output), window (slot, ring position, window, output).
constexpr uint32_t kSndBMpegSynthTablesBuild = kCode + 0x100;
constexpr uint32_t kSndBMpegSynthStateCreate = kCode + 0x104;
constexpr uint32_t kSndBMpegMatrixing = kCode + 0x108;
constexpr uint32_t kSndBMpegSynthesize = kCode + 0x10C;
constexpr uint32_t kSndBMpegSynthesisWindow = kCode + 0x110;
// Shared tables: references and the four getters (first word out, second word out).
constexpr uint32_t kSndBMpegTablesAcquire = kCode + 0x140;
constexpr uint32_t kSndBMpegTablesRelease = kCode + 0x144;
constexpr uint32_t kSndBMpegClassTableGet = kCode + 0x148;
constexpr uint32_t kSndBMpegScaleFactorTableGet = kCode + 0x14C;
constexpr uint32_t kSndBMpegMatrixSourceGet = kCode + 0x150;
constexpr uint32_t kSndBMpegWindowSourceGet = kCode + 0x154;
// The decoder core.
constexpr uint32_t kSndBMpegCoreCreate = kCode + 0x180;  // (area, size) -> core
constexpr uint32_t kSndBMpegCoreDestroy = kCode + 0x184;
constexpr uint32_t kSndBMpegCoreReset = kCode + 0x188;
constexpr uint32_t kSndBMpegCoreReadStreamHeader = kCode + 0x18C;  // (core) -> 1 once the header is in
constexpr uint32_t kSndBMpegCoreStartFrame = kCode + 0x190;        // (core) -> 0/1/-1
constexpr uint32_t kSndBMpegCoreDecodeGranule = kCode + 0x194;     // (core, output) -> 96 or 0
// The front object.
constexpr uint32_t kSndBMpegFrontCreate = kCode + 0x1C0;  // (input, output count, outputs, area, size)
constexpr uint32_t kSndBMpegFrontDestroy = kCode + 0x1C4;
constexpr uint32_t kSndBMpegFrontStart = kCode + 0x1C8;
constexpr uint32_t kSndBMpegFrontStop = kCode + 0x1CC;
constexpr uint32_t kSndBMpegFrontStep = kCode + 0x1D0;
constexpr uint32_t kSndBMpegFrontState = kCode + 0x1D4;
constexpr uint32_t kSndBMpegFrontProduced = kCode + 0x1D8;
constexpr uint32_t kSndBMpegFrontSetOutputBits = kCode + 0x1DC;  // (front, bits)
constexpr uint32_t kSndBMpegFrontEndInput = kCode + 0x1E0;       // (front): no more input will come
// The voice's decoder of codec kind 1: () -> bytes, (allocator) -> decoder, (block) -> block,
// (decoder) -> 1/0, (decoder), (decoder), (decoder, count), (decoder, flags) -> decoder.
constexpr uint32_t kSndBMpegDecoderWorkSize = kCode + 0x200;
constexpr uint32_t kSndBMpegDecoderCreate = kCode + 0x204;
constexpr uint32_t kSndBMpegDecoderConstruct = kCode + 0x208;
constexpr uint32_t kSndBMpegDecoderSetUpCore = kCode + 0x20C;
constexpr uint32_t kSndBMpegDecoderReleaseCore = kCode + 0x210;
constexpr uint32_t kSndBMpegDecoderDestroy = kCode + 0x214;
constexpr uint32_t kSndBMpegDecoderProcess = kCode + 0x218;
constexpr uint32_t kSndBMpegDecoderDelete = kCode + 0x21C;
// Addresses the tests put their fakes at.
constexpr uint32_t kTestHooks = kCode + 0x1F00;

// Data.
constexpr uint32_t kData = 0x7DF40000;
// Table references and where the set-up found the tables.
constexpr uint32_t kTableUsers = kData + 0x000;
constexpr uint32_t kTableSetUps = kData + 0x004;
constexpr uint32_t kTableBuilds = kData + 0x008;
constexpr uint32_t kClassTablePtr = kData + 0x00C;
constexpr uint32_t kScaleFactorTablePtr = kData + 0x010;
constexpr uint32_t kMatrixSourcePtr = kData + 0x014;
constexpr uint32_t kWindowSourcePtr = kData + 0x018;
constexpr uint32_t kMatrixTablePtr = kData + 0x01C;  // built, 32-byte aligned
constexpr uint32_t kWindowTablePtr = kData + 0x020;  // built, 32-byte aligned, scaled
constexpr uint32_t kSynthBuilt = kData + 0x024;
constexpr uint32_t kIdentificationPtr = kData + 0x028;
// A number unique to each build of the synthesis tables in this process, so a thread's host copy of
// the built tables knows when it is stale.
constexpr uint32_t kSynthGeneration = kData + 0x02C;
// The four table descriptions {pointer, second word}: class, scale factor, matrix source, window source.
constexpr uint32_t kClassTablePair = kData + 0x040;
constexpr uint32_t kScaleFactorTablePair = kData + 0x048;
constexpr uint32_t kMatrixSourcePair = kData + 0x050;
constexpr uint32_t kWindowSourcePair = kData + 0x058;
// Output scale of the window (float) and the synthesis output factor g (float).
constexpr uint32_t kOutputScale = kData + 0x060;
constexpr uint32_t kOutputFactor = kData + 0x064;
// The kind-1 decoder's class table: Destroy, Process, deleting destructor.
constexpr uint32_t kSndBMpegDecoderClass = kData + 0x070;
// Rates by id * 4 + index (8 words); joint bounds by layer * 4 + extension (20 words); coded subbands
// of each class table (5 words).
constexpr uint32_t kRateTable = kData + 0x100;
constexpr uint32_t kJointBoundTable = kData + 0x140;
constexpr uint32_t kClassTableLimits = kData + 0x1A0;
constexpr uint32_t kScaleFactorTable = kData + 0x200;  // 64 floats
constexpr uint32_t kSegmentTable = kData + 0x300;      // 16 x 16 16-bit ring positions
constexpr uint32_t kIdentification = kData + 0x500;    // text
// The kind-1 decoder's notices (128 bytes each): no memory, no adapters, no front object, a stream
// of another version or container, bad channel count, rate or total, more than one channel.
constexpr uint32_t kMsgDecoderNoMemory = kData + 0x600;
constexpr uint32_t kMsgDecoderNoAdapter = kData + 0x680;
constexpr uint32_t kMsgDecoderNoFront = kData + 0x700;
constexpr uint32_t kMsgDecoderBadStream = kData + 0x780;
constexpr uint32_t kMsgDecoderBadHeader = kData + 0x800;
constexpr uint32_t kMsgDecoderNotMono = kData + 0x880;
// Stored window (2048 bytes) and matrix (8192 bytes), each with room to move up to 32 bytes.
constexpr uint32_t kWindowStorage = kData + 0x1004;
constexpr uint32_t kMatrixStorage = kData + 0x2004;
// The five Layer II class tables (32 subbands x 16 classes x 24 bytes each): the standard's tables for
// 27, 30, 8 and 12 subbands and the lower-rate extension's.
constexpr uint32_t kClassTables = kData + 0x5000;
constexpr uint32_t kClassTableStride = 0x3000;
}  // namespace decoders

// ---- the voices' block-audio decoder, codec kind 5 (code 0x8F1F6000-0x8F1F7FFF, data
// 0x7DF60000-0x7DF7FFFF); the codec's own routines of the same names are the block decoder above ----
namespace decoders {
constexpr uint32_t kBlockCode = 0x8F1F6000;
// (allocator, channels) -> decoder or 0; Destroy (decoder); Process (decoder, count); (decoder,
// count) -> 1 to be called again at once; (decoder, flags) -> decoder; (channels) -> bytes.
constexpr uint32_t kSndBBlockDecoderCreate = kBlockCode + 0x000;
constexpr uint32_t kSndBBlockDecoderDestroy = kBlockCode + 0x004;
constexpr uint32_t kSndBBlockDecoderProcess = kBlockCode + 0x008;
constexpr uint32_t kSndBBlockDecoderStep = kBlockCode + 0x00C;
constexpr uint32_t kSndBBlockDecoderDelete = kBlockCode + 0x010;
constexpr uint32_t kSndBBlockDecoderWorkSize = kBlockCode + 0x014;
constexpr uint32_t kBlockData = 0x7DF60000;
constexpr uint32_t kSndBBlockDecoderClass = kBlockData + 0x000;  // Destroy, Process, deleting destructor
// Allocation tags (32 bytes each) and notices (64 bytes each).
constexpr uint32_t kBlockDecoderTag = kBlockData + 0x100;
constexpr uint32_t kBlockDecoderMemoryTag = kBlockData + 0x120;
constexpr uint32_t kMsgBlockDecoderNoMemory = kBlockData + 0x200;
constexpr uint32_t kMsgBlockDecoderNoCodecMemory = kBlockData + 0x240;
constexpr uint32_t kMsgBlockDecoderBadHeader = kBlockData + 0x280;
constexpr uint32_t kMsgBlockDecoderBadValues = kBlockData + 0x2C0;
constexpr uint32_t kMsgBlockDecoderChannels = kBlockData + 0x300;
}  // namespace decoders

namespace text {
constexpr uint32_t kLibraryId = Text(0);
constexpr uint32_t kQueueId = Text(1);
constexpr uint32_t kRingId = Text(2);
constexpr uint32_t kViewId = Text(3);
constexpr uint32_t kRingLabel = Text(4);
constexpr uint32_t kUtfTableTag = Text(5);
constexpr uint32_t kUtfColumnTag = Text(6);
constexpr uint32_t kUtfIndexTag = Text(7);
constexpr uint32_t kSeparator = Text(8);
constexpr uint32_t kCodeDefault = Text(9);
constexpr uint32_t kCodeGeneral = Text(10);
constexpr uint32_t kCodeArgument = Text(11);
constexpr uint32_t kCodeMemory = Text(12);
constexpr uint32_t kCodeBusy = Text(13);
// Allocation.
constexpr uint32_t kMsgSlot0Missing = Text(16);
constexpr uint32_t kMsgSlot1Missing = Text(17);
constexpr uint32_t kMsgReleaseMissing = Text(18);
constexpr uint32_t kMsgBadMode = Text(19);
constexpr uint32_t kMsgGlobalLockFailed = Text(20);
constexpr uint32_t kMsgNewNoAllocator = Text(21);
constexpr uint32_t kMsgNoAllocator = Text(22);
constexpr uint32_t kMsgDeleteNoAllocator = Text(23);
// Locks.
constexpr uint32_t kMsgCsInitFailed = Text(24);
constexpr uint32_t kMsgLockHeldAtDestroy = Text(25);
constexpr uint32_t kMsgCsDeleteFailed = Text(26);
constexpr uint32_t kMsgCsEnterFailed = Text(27);
constexpr uint32_t kMsgCsLeaveFailed = Text(28);
constexpr uint32_t kMsgLeaveNotHeld = Text(29);
// Heap.
constexpr uint32_t kMsgPlacement3 = Text(32);
constexpr uint32_t kMsgBadPlacement = Text(33);
constexpr uint32_t kMsgFreeNull = Text(34);
constexpr uint32_t kMsgFreeOutside = Text(35);
constexpr uint32_t kMsgNoGlobalLockEnter = Text(36);
constexpr uint32_t kMsgNoGlobalLockLeave = Text(37);
// Threads and events.
constexpr uint32_t kMsgThreadFailed = Text(40);
constexpr uint32_t kMsgEventFailed = Text(41);
// Region buffers.
constexpr uint32_t kMsgQueueNoMemory = Text(44);
constexpr uint32_t kMsgQueueLockFailed = Text(45);
constexpr uint32_t kMsgQueueNoEntry = Text(46);
constexpr uint32_t kMsgRingNoMemory = Text(47);
constexpr uint32_t kMsgRingLockFailed = Text(48);
constexpr uint32_t kMsgViewBadArea = Text(49);
constexpr uint32_t kMsgViewNull = Text(50);
constexpr uint32_t kMsgViewUnsupported = Text(51);
// Tables.
constexpr uint32_t kMsgUtfBadKind = Text(56);
constexpr uint32_t kMsgUtfNoAdapter = Text(57);
constexpr uint32_t kMsgUtfNoMemory = Text(58);
constexpr uint32_t kMsgUtfBadTag = Text(59);
constexpr uint32_t kMsgUtfShort = Text(60);
constexpr uint32_t kMsgUtfNoColumns = Text(61);
constexpr uint32_t kMsgIndexNoAdapter = Text(62);
constexpr uint32_t kMsgIndexBadSlot = Text(63);
constexpr uint32_t kMsgIndexSlotUsed = Text(64);
constexpr uint32_t kMsgIndexSlotFull = Text(65);
constexpr uint32_t kMsgIndexNoMemory = Text(66);
constexpr uint32_t kMsgReleaseBadSlot = Text(67);
constexpr uint32_t kMsgReleaseNoIndex = Text(68);
// ADPCM decoding.
constexpr uint32_t kMsgAdpcmChannels = Text(72);
constexpr uint32_t kCount = 73;
}  // namespace text

}  // namespace game::audio_b_base::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace ba = audio_b_base::addr;
}  // namespace game
