#pragma once
// Guest addresses of audio library B's voice and mixing engine (subsystem 30): its routines, class
// tables, constants and texts. The routines the first part names keep their image addresses (the
// first part's own names stand beside as aliases); the others take the subsystem's window. Routines
// not built yet have stand-ins holding their places in the table.

#include <cstdint>

#include "game/audio_b_base/addresses.h"

namespace game::sound_b_engine::addr {

// () -> the address of the static random-source record {function, limit}.
constexpr uint32_t kSndBRandomSource = 0x824B6020;
// (limit) -> an integer in 0..limit: the function the record names.
constexpr uint32_t kSndBRandomFunction = 0x824B5FF0;
// () -> the address of the library's static callback record {function, user word}.
constexpr uint32_t kSndBStaticInstance = 0x824B60A8;
constexpr uint32_t kSndBStaticRecord = 0x83416AA4;
constexpr uint32_t kSndBStaticGuard = 0x83416AAC;
constexpr uint32_t kSndBGetNullCallback = kSndBStaticInstance;
constexpr uint32_t kSndBGetRandomSource = kSndBRandomSource;
// (record, argument): calls the record's function with (argument, user word) when it has one.
constexpr uint32_t kSndBInvokeCallback = 0x824B5FF8;
// (client, instance): the client's record of the instance's keys holds the instance from now on.
constexpr uint32_t kSndBClientAttachInstance = 0x824BA650;
// (): the global selection step a processing step runs first.
constexpr uint32_t kSndBRunGlobalSelector = 0x824B7B88;
// The file loader of region streams read from files (a 936-byte object).
constexpr uint32_t kSndBForwardInner8 = 0x824B7CC8;  // (loader, binder, path, offset, count, flag) -> 1 queued
constexpr uint32_t kSndBStateWord612 = 0x824B7CD0;   // (loader) -> state
constexpr uint32_t kSndBResetState612 = 0x824B7CD8;  // (loader)
constexpr uint32_t kSndBStreamMarkEnd = 0x824B7D00;  // (loader)
constexpr uint32_t kSndBStopIfActive = 0x824B8328;   // (loader)
constexpr uint32_t kSndBStreamStep = 0x824B83D0;     // (loader)
constexpr uint32_t kSndBStreamDestroy = 0x824B8660;  // (loader)
constexpr uint32_t kSndBQueueMeasure = 0x824C1AF0;   // (queue) -> f1
constexpr uint32_t kSndBQueueSetFloat28 = 0x824C1880;  // (queue, f1)
constexpr uint32_t kSndBMemoryPlayerCreate = 0x824B5DC8;  // (description) -> player or 0
constexpr uint32_t kSndBPlayerCreate = 0x824B5F18;        // (description) -> file player or 0
constexpr uint32_t kSndBStreamLoaderCreate = 0x824B8568;  // (allocator, region queue) -> loader or 0
// The sizes of a player's two heaps: () -> bytes (the voice unit with its voice and the player's input
// stream); (channels, codec kind) -> bytes (the voice's streams and decoder). The first part calls them
// the work sizes it forwards to.
constexpr uint32_t kSndBPlayerUnitHeapSize = 0x824B6128;
constexpr uint32_t kSndBPlayerDataHeapSize = 0x824B6170;
constexpr uint32_t kSndBWorkSizeA = kSndBPlayerUnitHeapSize;
constexpr uint32_t kSndBWorkSizeB = kSndBPlayerDataHeapSize;
// (any arguments): the library's empty trace hook; the base services call it with an arena.
constexpr uint32_t kSndNoOp = 0x8F1E0000;

// ---- member lists (the first part calls them source lists) ----
// (allocator) -> a 16-byte list or 0 after a report; (list, bus) mixes the send of every active
// member in; (list) unlinks every member and releases the list.
constexpr uint32_t kSndBMemberListCreate = 0x824B8760;
constexpr uint32_t kSndBMemberListMix = 0x824B86E0;
constexpr uint32_t kSndBMemberListDestroy = 0x824B87E8;
constexpr uint32_t kSndBSourceListCreate = kSndBMemberListCreate;
constexpr uint32_t kSndBSourceListMix = kSndBMemberListMix;
constexpr uint32_t kSndBSourceListRelease = kSndBMemberListDestroy;
constexpr uint32_t kMsgMemberListNoMemory = 0x820F62E8;

// ---- the send table (the first part calls it the output node) ----
// (allocator, name, capacity, user word) -> table or 0; (table): arrays, then the object.
constexpr uint32_t kSndBSendTableCreate = 0x824B9268;
constexpr uint32_t kSndBSendTableDestroy = 0x824B8FC0;
constexpr uint32_t kSndBOutputNodeCreate = kSndBSendTableCreate;
constexpr uint32_t kSndBOutputNodeRelease = kSndBSendTableDestroy;
constexpr uint32_t kSndBSendTableTag = 0x820F63F0;
constexpr uint32_t kMsgSendTableNoMemory = 0x820F63E4;

// ---- routines in the window (no image address fixes them) ----
constexpr uint32_t kWindow = 0x8F1E0000;
// Send mixing: (bus, send); (out, in, n, f1 end gain, f2 start gain); (layout, row out, variant).
constexpr uint32_t kSndBSendMix = kWindow + 0x010;
constexpr uint32_t kSndBMixRamp = kWindow + 0x014;
constexpr uint32_t kSndBOutputLayoutRow = kWindow + 0x018;
// The send table: (table) -> 1/0; (table); (table, send, value) -> index or -1; (table, index) -> 1/0;
// (table, bus) its first operation; (table, flags) its deleting destructor.
constexpr uint32_t kSndBSendTableAllocate = kWindow + 0x020;
constexpr uint32_t kSndBSendTableFree = kWindow + 0x024;
constexpr uint32_t kSndBSendTableAdd = kWindow + 0x028;
constexpr uint32_t kSndBSendTableRemove = kWindow + 0x02C;
constexpr uint32_t kSndBSendTableRender = kWindow + 0x030;
constexpr uint32_t kSndBSendTableDelete = kWindow + 0x034;
// The source node: (node, bus); (node, flags).
constexpr uint32_t kSndBSourceNodeRender = kWindow + 0x040;
constexpr uint32_t kSndBSourceNodeDelete = kWindow + 0x044;
// Node construction: (node, allocator, name); deleting destructors (node, flags) -> node; the corner
// of a filter setting (f1 x) -> f1.
constexpr uint32_t kSndBEnvelopeNodeConstruct = kWindow + 0x050;
constexpr uint32_t kSndBFilterNodeConstruct = kWindow + 0x054;
constexpr uint32_t kSndBResamplerNodeConstruct = kWindow + 0x058;
constexpr uint32_t kSndBEnvelopeNodeDelete = kWindow + 0x05C;
constexpr uint32_t kSndBResamplerNodeDelete = kWindow + 0x060;
constexpr uint32_t kSndBFilterCornerFromLevel = kWindow + 0x064;
// The envelope node: (node, delay, attack, hold, decay, release, f1 sustain); (node) -> state; start,
// release and stop (node); render (node, bus); (destination, source, count, f1 gain).
constexpr uint32_t kSndBEnvelopeNodeSetParams = kWindow + 0x070;
constexpr uint32_t kSndBEnvelopeNodeState = kWindow + 0x074;
constexpr uint32_t kSndBEnvelopeNodeStart = kWindow + 0x078;
constexpr uint32_t kSndBEnvelopeNodeRelease = kWindow + 0x07C;
constexpr uint32_t kSndBEnvelopeNodeStop = kWindow + 0x080;
constexpr uint32_t kSndBEnvelopeNodeRender = kWindow + 0x084;
constexpr uint32_t kSndBScaleCopy = kWindow + 0x088;
// The resampler node: (node, f1 step); (node, bus, unused, pull count, out count, out offset, f1 rate)
// -> frames; render (node, bus).
constexpr uint32_t kSndBResamplerNodeSetStep = kWindow + 0x090;
constexpr uint32_t kSndBResamplerNodeResample = kWindow + 0x094;
constexpr uint32_t kSndBResamplerNodeRender = kWindow + 0x098;
// The filter node: render (node, bus); (node, flags).
constexpr uint32_t kSndBFilterNodeRender = kWindow + 0x0A0;
constexpr uint32_t kSndBFilterNodeDelete = kWindow + 0x0A4;
// The start-delay and pause nodes: render (node, bus); (node, flags).
constexpr uint32_t kSndBDelayNodeRender = kWindow + 0x0B0;
constexpr uint32_t kSndBPauseNodeRender = kWindow + 0x0B4;
constexpr uint32_t kSndBDelayNodeDelete = kWindow + 0x0B8;
constexpr uint32_t kSndBPauseNodeDelete = kWindow + 0x0BC;

// ---- data in the window (no image address fixes it) ----
constexpr uint32_t kData = 0x7DE00000;
// Class tables (slot 0 render, slot 1 the deleting destructor).
constexpr uint32_t kSndBSendTableClass = kData + 0x000;
constexpr uint32_t kSndBSourceNodeClass = kData + 0x010;
constexpr uint32_t kSndBEnvelopeNodeClass = kData + 0x020;
constexpr uint32_t kSndBFilterNodeClass = kData + 0x030;
constexpr uint32_t kSndBResamplerNodeClass = kData + 0x040;
constexpr uint32_t kSndBDelayNodeClass = kData + 0x050;
constexpr uint32_t kSndBPauseNodeClass = kData + 0x060;
// Single constants: the skip band of unchanging gains, the rate a send's request announces (also the
// filter node's rate), the corner range of a filter setting, the envelope's levels and quick-fade
// slope factor, the resampler's step range and the start delay's time scale.
constexpr uint32_t kMixSkipLow = kData + 0x100;
constexpr uint32_t kMixSkipHigh = kData + 0x104;
constexpr uint32_t kSendRequestParam = kData + 0x108;
constexpr uint32_t kFilterCornerLowest = kData + 0x10C;   // FL
constexpr uint32_t kFilterCornerHighest = kData + 0x110;  // FH
constexpr uint32_t kEnvelopeDefaultLevel = kData + 0x114;
constexpr uint32_t kEnvelopeDefaultSustain = kData + 0x118;
constexpr uint32_t kEnvelopeFullLevel = kData + 0x11C;
constexpr uint32_t kEnvelopeSilentLevel = kData + 0x120;
constexpr uint32_t kEnvelopeQuickFadeFactor = kData + 0x124;
constexpr uint32_t kStepMin = kData + 0x128;
constexpr uint32_t kStepMax = kData + 0x12C;
constexpr uint32_t kDelayTimeScale = kData + 0x130;
// The output layout table: two 8-byte rows per layout 1..kLayoutCount (row (layout - 1) * 2 + variant).
constexpr uint32_t kOutputLayoutTable = kData + 0x200;
constexpr uint32_t kLayoutCount = 8;
// Node names and allocation tags (32 bytes each).
constexpr uint32_t kSourceNodeName = kData + 0x400;
constexpr uint32_t kEnvelopeNodeName = kData + 0x420;
constexpr uint32_t kFilterNodeName = kData + 0x440;
constexpr uint32_t kResamplerNodeName = kData + 0x460;
constexpr uint32_t kDelayNodeName = kData + 0x480;
constexpr uint32_t kPauseNodeName = kData + 0x4A0;
constexpr uint32_t kSndBMemberListTag = kData + 0x4C0;
constexpr uint32_t kSndBSendTableArrayTag = kData + 0x4E0;
// Notices (64 bytes each).
constexpr uint32_t kMsgStepTooSmall = kData + 0x600;
constexpr uint32_t kMsgStepTooLarge = kData + 0x640;
constexpr uint32_t kMsgLayoutRange = kData + 0x680;
constexpr uint32_t kMsgSendTableArrayNoMemory = kData + 0x6C0;

// ---- the voice's decoders of kinds 0 and 2 (code 0x8F1E3000-0x8F1E5FFF, data 0x7DE30000-0x7DE5FFFF) ----
constexpr uint32_t kVoiceWindow = 0x8F1E3000;
// ADPCM: (decoder) -> decoder; (decoder, wanted) -> frames; Destroy (decoder); (decoder, flags) ->
// decoder; (allocator) -> decoder or 0; Process (decoder, count).
constexpr uint32_t kSndBAdpcmDecoderConstruct = kVoiceWindow + 0x000;
constexpr uint32_t kSndBAdpcmDecoderStep = kVoiceWindow + 0x004;
constexpr uint32_t kSndBAdpcmDecoderDestroy = kVoiceWindow + 0x008;
constexpr uint32_t kSndBAdpcmDecoderDelete = kVoiceWindow + 0x00C;
constexpr uint32_t kSndBAdpcmDecoderCreate = kVoiceWindow + 0x010;
constexpr uint32_t kSndBAdpcmDecoderProcess = kVoiceWindow + 0x014;
// PCM: (allocator) -> decoder or 0; Process (decoder, count); (decoder, flags) -> decoder;
// (decoder, data, size) -> header bytes, 0 while incomplete, -1 when invalid;
// (decoder, max frames, source, bytes, consumed out, outputs, capacity) -> frames.
constexpr uint32_t kSndBPcmDecoderCreate = kVoiceWindow + 0x020;
constexpr uint32_t kSndBPcmDecoderProcess = kVoiceWindow + 0x024;
constexpr uint32_t kSndBPcmDecoderDelete = kVoiceWindow + 0x028;
constexpr uint32_t kSndBWaveHeaderParse = kVoiceWindow + 0x02C;
constexpr uint32_t kSndBPcm16ToFloat = kVoiceWindow + 0x030;
// The voice unit: (config) -> unit or 0; Initialise (unit, config) -> 1/0; the voice's fill hook
// (unit); (unit) pump; Convert (unit, destination, source, bytes); (unit); Finish (unit); Destroy
// (unit); (unit, flags) -> unit; () -> bytes; (channels, kind) -> bytes.
constexpr uint32_t kSndBVoiceUnitCreate = kVoiceWindow + 0x040;
constexpr uint32_t kSndBVoiceUnitInitialise = kVoiceWindow + 0x044;
constexpr uint32_t kSndBVoiceUnitFillHook = kVoiceWindow + 0x048;
constexpr uint32_t kSndBVoiceUnitPump = kVoiceWindow + 0x04C;
constexpr uint32_t kSndBVoiceUnitConvert = kVoiceWindow + 0x050;
constexpr uint32_t kSndBVoiceUnitSetInputEnded = kVoiceWindow + 0x054;
constexpr uint32_t kSndBVoiceUnitFinish = kVoiceWindow + 0x058;
constexpr uint32_t kSndBVoiceUnitDestroy = kVoiceWindow + 0x05C;
constexpr uint32_t kSndBVoiceUnitDelete = kVoiceWindow + 0x060;
constexpr uint32_t kSndBVoiceUnitWorkSize = kVoiceWindow + 0x064;
constexpr uint32_t kSndBVoiceUnitStreamWorkSize = kVoiceWindow + 0x068;
// The voice: (config) -> voice or 0; (voice); (voice, function, user word); (voice); () -> bytes;
// (channels, kind) -> bytes; (voice, config); (voice); (voice, flags) -> voice; (voice); (voice, config)
// -> 1/0.
constexpr uint32_t kSndBVoiceCreate = kVoiceWindow + 0x080;
constexpr uint32_t kSndBVoiceDestroy = kVoiceWindow + 0x084;
constexpr uint32_t kSndBVoiceSetFillCallback = kVoiceWindow + 0x088;
constexpr uint32_t kSndBVoiceEndOfInput = kVoiceWindow + 0x08C;
constexpr uint32_t kSndBVoiceWorkSize = kVoiceWindow + 0x090;
constexpr uint32_t kSndBVoiceStreamWorkSize = kVoiceWindow + 0x094;
constexpr uint32_t kSndBVoiceConstruct = kVoiceWindow + 0x098;
constexpr uint32_t kSndBVoiceDestruct = kVoiceWindow + 0x09C;
constexpr uint32_t kSndBVoiceDelete = kVoiceWindow + 0x0A0;
constexpr uint32_t kSndBVoiceTeardown = kVoiceWindow + 0x0A4;
constexpr uint32_t kSndBVoiceSetUp = kVoiceWindow + 0x0A8;
// Voice controls, each (voice, ...): start, release, stop; (flag); () -> flag; (f1 pitch); (f1..f5
// times, f6 level); (f1 low, f2 high); (f1 delay); (f1 volume); (channel, output, f1 gain); (index, f1
// gain); () -> frames; () -> position; (count); (length); (bus); (bus); () -> 1/0; ().
constexpr uint32_t kSndBVoiceStart = kVoiceWindow + 0x200;
constexpr uint32_t kSndBVoiceRelease = kVoiceWindow + 0x204;
constexpr uint32_t kSndBVoiceStop = kVoiceWindow + 0x208;
constexpr uint32_t kSndBVoiceSetPaused = kVoiceWindow + 0x20C;
constexpr uint32_t kSndBVoiceIsPaused = kVoiceWindow + 0x210;
constexpr uint32_t kSndBVoiceSetPitch = kVoiceWindow + 0x214;
constexpr uint32_t kSndBVoiceSetEnvelope = kVoiceWindow + 0x218;
constexpr uint32_t kSndBVoiceSetFilter = kVoiceWindow + 0x21C;
constexpr uint32_t kSndBVoiceSetStartDelay = kVoiceWindow + 0x220;
constexpr uint32_t kSndBVoiceSetVolume = kVoiceWindow + 0x224;
constexpr uint32_t kSndBVoiceSetSend = kVoiceWindow + 0x228;
constexpr uint32_t kSndBVoiceSetExtraSend = kVoiceWindow + 0x22C;
constexpr uint32_t kSndBVoicePlayedFrames = kVoiceWindow + 0x230;
constexpr uint32_t kSndBVoiceLoopPosition = kVoiceWindow + 0x234;
constexpr uint32_t kSndBVoiceSetSegmentCount = kVoiceWindow + 0x238;
constexpr uint32_t kSndBVoiceOnSegmentLength = kVoiceWindow + 0x23C;
constexpr uint32_t kSndBVoiceFill = kVoiceWindow + 0x240;
constexpr uint32_t kSndBVoiceFillHook = kVoiceWindow + 0x244;
constexpr uint32_t kSndBVoiceIsDrained = kVoiceWindow + 0x248;
constexpr uint32_t kSndBVoiceAfterFill = kVoiceWindow + 0x24C;
// The decoders of kinds 1 and 5 and their work sizes: (work allocator) -> decoder; (work allocator,
// channels) -> decoder; () -> bytes; (channels) -> bytes. Kind 1 is the Layer II decoder and kind 5
// the block-audio decoder of the decoders' share.
constexpr uint32_t kSndBMpegDecoderCreate = ::game::audio_b_base::addr::decoders::kSndBMpegDecoderCreate;
constexpr uint32_t kSndBBlockDecoderCreate = ::game::audio_b_base::addr::decoders::kSndBBlockDecoderCreate;
constexpr uint32_t kSndBMpegDecoderWorkSize = ::game::audio_b_base::addr::decoders::kSndBMpegDecoderWorkSize;
constexpr uint32_t kSndBBlockDecoderWorkSize = ::game::audio_b_base::addr::decoders::kSndBBlockDecoderWorkSize;
// The static records' exit-time destruction (nothing to release: both hold plain words).
constexpr uint32_t kSndBNullCallbackAtExit = kVoiceWindow + 0x100;
constexpr uint32_t kSndBRandomSourceAtExit = kVoiceWindow + 0x104;

constexpr uint32_t kVoiceData = 0x7DE30000;
// Class tables: Destroy, Process, deleting destructor.
constexpr uint32_t kSndBAdpcmDecoderClass = kVoiceData + 0x000;
constexpr uint32_t kSndBPcmDecoderClass = kVoiceData + 0x010;
// The voice unit's class table: Destroy, deleting destructor, Initialise, Finish, Convert.
constexpr uint32_t kSndBVoiceUnitClass = kVoiceData + 0x020;
// The voice's class table: its deleting destructor.
constexpr uint32_t kSndBVoiceClass = kVoiceData + 0x040;
// The 16-bit sample scales for non-negative and negative samples.
constexpr uint32_t kPcmScalePositive = kVoiceData + 0x100;
constexpr uint32_t kPcmScaleNegative = kVoiceData + 0x104;
// The voice's constants: the pitch range and scale (singles), the pitch base (a double), the envelope
// time scale and the default envelope level (singles).
constexpr uint32_t kPitchMin = kVoiceData + 0x110;
constexpr uint32_t kPitchMax = kVoiceData + 0x114;
constexpr uint32_t kPitchScale = kVoiceData + 0x118;
constexpr uint32_t kPitchBase = kVoiceData + 0x120;
constexpr uint32_t kEnvelopeTimeScale = kVoiceData + 0x128;
constexpr uint32_t kVoiceDefaultEnvelopeLevel = kVoiceData + 0x12C;
// The static random source {function, range}, its first-use guard and the random routine's state
// (a nonzero 32-bit seed; tests set it to replay a sequence).
constexpr uint32_t kSndBRandomRecord = kVoiceData + 0x200;
constexpr uint32_t kSndBRandomGuard = kVoiceData + 0x208;
constexpr uint32_t kSndBRandomState = kVoiceData + 0x20C;
constexpr uint32_t kRandomRange = 0x7FFF;
// Allocation tags (32 bytes each) and notices (64 bytes each).
constexpr uint32_t kAdpcmDecoderTag = kVoiceData + 0x400;
constexpr uint32_t kPcmDecoderTag = kVoiceData + 0x420;
constexpr uint32_t kVoiceUnitTag = kVoiceData + 0x440;
constexpr uint32_t kVoiceUnitContext = kVoiceData + 0x460;
constexpr uint32_t kVoiceTag = kVoiceData + 0x480;
constexpr uint32_t kVoiceSourceNodeTag = kVoiceData + 0x4A0;
constexpr uint32_t kMsgVoiceUnitNoMemory = kVoiceData + 0x700;
constexpr uint32_t kMsgVoiceNoMemory = kVoiceData + 0x740;
constexpr uint32_t kMsgVoiceSourceNodeNoMemory = kVoiceData + 0x780;
constexpr uint32_t kMsgVoiceCodecKind = kVoiceData + 0x7C0;
constexpr uint32_t kMsgVoiceChannels = kVoiceData + 0x800;
constexpr uint32_t kMsgAdpcmDecoderNoMemory = kVoiceData + 0x600;
constexpr uint32_t kMsgPcmDecoderNoMemory = kVoiceData + 0x640;
constexpr uint32_t kMsgAdpcmBadStream = kVoiceData + 0x680;
constexpr uint32_t kMsgPcmBadStream = kVoiceData + 0x6C0;

// ---- sound objects: parameter merge, start rules, bindings, waveform sounds and groups (code
// 0x8F1E9000-0x8F1EBFFF, data 0x7DE90000-0x7DEBFFFF; no image address fixes the routines below except
// the two the first part names) ----
constexpr uint32_t kSoundWindow = 0x8F1E9000;
// The merges: (sound) full merge of the base block into the working block; (group) the reduced one.
constexpr uint32_t kSndBWaveSoundMergeBase = kSoundWindow + 0x000;
constexpr uint32_t kSndBSoundGroupMergeBase = kSoundWindow + 0x004;
// Base set-up (sound, creation) -> 1/0; destroy (sound): Finish, then the deleting destructor.
constexpr uint32_t kSndBSoundBaseInit = kSoundWindow + 0x010;
constexpr uint32_t kSndBSoundDestroy = kSoundWindow + 0x014;
// Start rules (sound, block) -> 1/0 and 0/1/2; the forwarders to the inner controller; (sound, key)
// -> sound or 0; (sound, flags) -> sound.
constexpr uint32_t kSndBSoundStartDecision = kSoundWindow + 0x020;
constexpr uint32_t kSndBSoundStartClass = kSoundWindow + 0x024;
constexpr uint32_t kSndBSoundClearOwner = kSoundWindow + 0x028;
constexpr uint32_t kSndBSoundIsActive = kSoundWindow + 0x02C;
constexpr uint32_t kSndBSoundFindInner = kSoundWindow + 0x030;
constexpr uint32_t kSndBSoundGetValue = kSoundWindow + 0x034;
constexpr uint32_t kSndBSoundBuildEntries = kSoundWindow + 0x038;
constexpr uint32_t kSndBSoundFindByKey = kSoundWindow + 0x03C;
constexpr uint32_t kSndBSoundDelete = kSoundWindow + 0x040;
// (sound) -> 0: a sound that is not a group starts nothing together (the group's own answer is
// kSndBSoundGroupIsSimultaneous).
constexpr uint32_t kSndBSoundIsSimultaneous = kSoundWindow + 0x044;
// Unit bindings: (allocator, unit id, second key) -> record or 0; (record, flags) -> record;
// (sound, unit id, key, extra); (sound, unit id, key, extra, playback); (sound) -> 1/0; (sound);
// (sound). The first part calls the playback hand-over by its image address (its client attach).
constexpr uint32_t kSndBUnitBindingCreate = kSoundWindow + 0x050;
constexpr uint32_t kSndBUnitBindingDelete = kSoundWindow + 0x054;
constexpr uint32_t kSndBSoundAcquire = kSoundWindow + 0x058;
constexpr uint32_t kSndBSoundRelease = kSoundWindow + 0x05C;
constexpr uint32_t kSndBSoundIsBoundToOwner = kSoundWindow + 0x060;
constexpr uint32_t kSndBSoundReleaseAll = kSoundWindow + 0x064;
constexpr uint32_t kSndBWaveSoundTeardown = kSoundWindow + 0x068;
constexpr uint32_t kSndBSoundHoldPlayback = 0x824BA650;  // (sound, playback)
// The waveform sound: Initialise (sound, creation) -> 1/0; Start (sound, block) -> 1; StartOrUpdate
// (sound, block, extra) -> 0; apply (sound, block).
constexpr uint32_t kSndBWaveSoundInitialise = kSoundWindow + 0x070;
constexpr uint32_t kSndBWaveSoundStart = kSoundWindow + 0x074;
constexpr uint32_t kSndBWaveSoundStartOrUpdate = kSoundWindow + 0x078;
constexpr uint32_t kSndBWaveSoundVoicesStateFour = kSoundWindow + 0x07C;
// Construction and creation: (sound, creation) -> sound; (creation) -> sound or 0; the waveform
// sound's value and pair queries; the derived deleting destructors (object, flags) -> object. The
// first part creates a cue's sound by the image address of the kind dispatch (its cue data create).
constexpr uint32_t kSndBSoundConstruct = kSoundWindow + 0x080;
constexpr uint32_t kSndBSoundGroupConstruct = kSoundWindow + 0x084;
constexpr uint32_t kSndBWaveSoundCreate = kSoundWindow + 0x088;
constexpr uint32_t kSndBSoundGroupCreate = kSoundWindow + 0x08C;
constexpr uint32_t kSndBWaveSoundDataId = kSoundWindow + 0x090;
constexpr uint32_t kSndBWaveSoundGetInfo = kSoundWindow + 0x094;
constexpr uint32_t kSndBWaveSoundDelete = kSoundWindow + 0x098;
constexpr uint32_t kSndBSoundGroupDelete = kSoundWindow + 0x09C;
constexpr uint32_t kSndBSoundCreate = 0x824BCD28;  // (creation) -> sound or 0
constexpr uint32_t kSndBCueDataCreate = kSndBSoundCreate;
// The group's operations over its children, its queries, bindings, instance limit and teardown.
constexpr uint32_t kSndBSoundGroupStartOrUpdate = kSoundWindow + 0x0A0;
constexpr uint32_t kSndBSoundGroupClearOwner = kSoundWindow + 0x0A4;
constexpr uint32_t kSndBSoundGroupIsActive = kSoundWindow + 0x0A8;
constexpr uint32_t kSndBSoundGroupFindInner = kSoundWindow + 0x0AC;
constexpr uint32_t kSndBSoundGroupApplyToChildren = kSoundWindow + 0x0B0;
constexpr uint32_t kSndBSoundGroupGetValue = kSoundWindow + 0x0B4;
constexpr uint32_t kSndBSoundGroupFindByKey = kSoundWindow + 0x0B8;
constexpr uint32_t kSndBSoundGroupBuildEntries = kSoundWindow + 0x0BC;
constexpr uint32_t kSndBSoundGroupSelectedValue = kSoundWindow + 0x0C0;
constexpr uint32_t kSndBSoundGroupSelectedPair = kSoundWindow + 0x0C4;
constexpr uint32_t kSndBSoundGroupIsSimultaneous = kSoundWindow + 0x0C8;
constexpr uint32_t kSndBSoundGroupResetSelection = kSoundWindow + 0x0CC;
constexpr uint32_t kSndBSoundGroupAcquire = kSoundWindow + 0x0D0;
constexpr uint32_t kSndBSoundGroupRelease = kSoundWindow + 0x0D4;
constexpr uint32_t kSndBSoundGroupRegisterInstance = kSoundWindow + 0x0D8;
constexpr uint32_t kSndBSoundGroupEnforceLimit = kSoundWindow + 0x0DC;
constexpr uint32_t kSndBSoundGroupTeardown = kSoundWindow + 0x0E0;
// The group's Finish (group): every child unlinked and destroyed, then its own records released.
constexpr uint32_t kSndBSoundGroupFinish = kSoundWindow + 0x0E4;
// Start with selection (group, block) -> 1/0; Initialise (group, creation) -> 1/0.
constexpr uint32_t kSndBSoundGroupStart = kSoundWindow + 0x0F0;
constexpr uint32_t kSndBSoundGroupInitialise = kSoundWindow + 0x100;
// The output group's handles the group's all-children modes take and give back are the players' and
// outputs' (kSndBOutputGroupAcquireHandle and kSndBOutputGroupReleaseHandle below).

constexpr uint32_t kSoundData = 0x7DE90000;
// Class tables, 22 slots each: the base class, the waveform sound, the group; the binding record's
// one slot.
constexpr uint32_t kSndBSoundClass = kSoundData + 0x000;
constexpr uint32_t kSndBWaveSoundClass = kSoundData + 0x060;
constexpr uint32_t kSndBSoundGroupClass = kSoundData + 0x0C0;
constexpr uint32_t kSndBUnitBindingClass = kSoundData + 0x120;
// The library-wide key counter of sound objects.
constexpr uint32_t kSndBSoundKeyCounter = kSoundData + 0x200;
// Allocation tags (32 bytes each) and notices (96 bytes each).
constexpr uint32_t kUnitBindingTag = kSoundData + 0x400;
constexpr uint32_t kWaveSoundTag = kSoundData + 0x420;
constexpr uint32_t kSoundGroupTag = kSoundData + 0x440;
constexpr uint32_t kMsgSoundControllerFailed = kSoundData + 0x600;
constexpr uint32_t kMsgSoundTooManyLines = kSoundData + 0x660;
constexpr uint32_t kMsgSoundEntryNotFound = kSoundData + 0x6C0;
constexpr uint32_t kMsgSoundEntryRefused = kSoundData + 0x720;
constexpr uint32_t kMsgUnitBindingNoMemory = kSoundData + 0x780;
constexpr uint32_t kMsgWaveDataNotFound = kSoundData + 0x7E0;
constexpr uint32_t kMsgWaveZeroLength = kSoundData + 0x840;
constexpr uint32_t kMsgWaveChannels = kSoundData + 0x8A0;
constexpr uint32_t kMsgWaveKind = kSoundData + 0x900;
constexpr uint32_t kMsgWaveStartTrace = kSoundData + 0x960;
constexpr uint32_t kMsgWaveSoundNoMemory = kSoundData + 0x9C0;
constexpr uint32_t kMsgSoundGroupNoMemory = kSoundData + 0xA20;
constexpr uint32_t kMsgSoundBadKind = kSoundData + 0xA80;
constexpr uint32_t kMsgGroupHandleFailed = kSoundData + 0xAE0;
constexpr uint32_t kMsgGroupHandleRelease = kSoundData + 0xB40;
constexpr uint32_t kMsgGroupTimerFailed = kSoundData + 0xBA0;
constexpr uint32_t kMsgGroupChildNotFound = kSoundData + 0xC00;
constexpr uint32_t kMsgGroupChildKind = kSoundData + 0xC60;
constexpr uint32_t kMsgGroupChildFailed = kSoundData + 0xCC0;
constexpr uint32_t kMsgGroupBadMode = kSoundData + 0xD20;
constexpr uint32_t kSoundMessageSize = 96;

// Render-side creators of the engine's builders.
// (allocator, name, word, per-child words, count) -> the 184-byte engine core, or 0 after a report.
constexpr uint32_t kSndBEngineCoreCreate = 0x824B9C18;
// (allocator, name, group configuration) -> a built source group, or 0.
constexpr uint32_t kSndBSourceGroupCreate = 0x824B9D98;
constexpr uint32_t kSndBSourceGroupDerivedClass = 0x820F64E4;
// (allocator, name, 28-byte child record) -> a 372-byte child (a render object), or 0.
constexpr uint32_t kSndBGroupChildCreate = 0x824B9820;
// (allocator, holder, five words) -> the holder's 52-byte stream object, or 0.
constexpr uint32_t kSndBHolderStreamCreate = 0x824B6BC0;
// (stream object): one step over the entries of its list.
constexpr uint32_t kSndBHolderStreamStep = 0x824B7790;
// The holder's 48-byte output node is the send table above (kSndBOutputNodeCreate/Release).

// ---- link groups, players, the player pool, render-ahead outputs, output sets (code
// 0x8F1E6000-0x8F1E8FFF, data 0x7DE60000-0x7DE8FFFF) ----
// Image addresses: the pool's creator and update are the holder's stream object of the first part,
// the output set's creator its source group creator, the placed worker's creator its group child
// creator. The output group's creator is the modules' renderer creator (0x824B9C18, one routine).
constexpr uint32_t kSndBPlayerPoolCreate = kSndBHolderStreamCreate;
constexpr uint32_t kSndBPlayerPoolUpdate = kSndBHolderStreamStep;
constexpr uint32_t kSndBOutputGroupCreate = kSndBEngineCoreCreate;
constexpr uint32_t kSndBOutputSetCreate = kSndBSourceGroupCreate;
constexpr uint32_t kSndBOutputSetClass = kSndBSourceGroupDerivedClass;
constexpr uint32_t kSndBPlacedMixWorkerCreate = kSndBGroupChildCreate;
constexpr uint32_t kPlayersWindow = 0x8F1E6000;
// Pointer lists: (list, value address, allocator, mode) -> node or 0 / 1 or 0; (out next, list, node).
constexpr uint32_t kSndBLinkListNewNode = kPlayersWindow + 0x000;
constexpr uint32_t kSndBLinkListAppend = kPlayersWindow + 0x004;
constexpr uint32_t kSndBLinkListErase = kPlayersWindow + 0x008;
// Link groups: (allocator, key) -> group; (allocator, key, earlier) -> group; (group, member) -> 1/0;
// (new, earlier) -> 1/0; (group, object); (group) clear, release, start; (group) -> complete flag;
// (group) update; (group) -> 1/0 finished; (group, flags) -> group.
constexpr uint32_t kSndBLinkGroupCreate = kPlayersWindow + 0x010;
constexpr uint32_t kSndBLinkGroupCreateAfter = kPlayersWindow + 0x014;
constexpr uint32_t kSndBLinkGroupJoin = kPlayersWindow + 0x018;
constexpr uint32_t kSndBLinkGroupCopyMembers = kPlayersWindow + 0x01C;
constexpr uint32_t kSndBLinkGroupRemove = kPlayersWindow + 0x020;
constexpr uint32_t kSndBLinkGroupClear = kPlayersWindow + 0x024;
constexpr uint32_t kSndBLinkGroupRelease = kPlayersWindow + 0x028;
constexpr uint32_t kSndBLinkGroupStart = kPlayersWindow + 0x02C;
constexpr uint32_t kSndBLinkGroupIsComplete = kPlayersWindow + 0x030;
constexpr uint32_t kSndBLinkGroupUpdate = kPlayersWindow + 0x034;
constexpr uint32_t kSndBLinkGroupIsFinished = kPlayersWindow + 0x038;
constexpr uint32_t kSndBLinkGroupDelete = kPlayersWindow + 0x03C;
// The player (its creator is named apart from the first part's source factory SndBPlayerCreate
// above): (creation record) -> player; (player, record); (player) -> 1/0; (player) -> unit;
// (player) start, release, finish; (player, flags) -> player; (player, group) -> 1/0; (player, group);
// (player) apply parameters, pause sync, update, submit, collect, destroy; its heap operations
// (player) -> work area / bytes; (player) -> the alignment of its own records.
constexpr uint32_t kSndBPoolPlayerCreate = kPlayersWindow + 0x100;
constexpr uint32_t kSndBPlayerConstruct = kPlayersWindow + 0x104;
constexpr uint32_t kSndBPlayerInit = kPlayersWindow + 0x108;
constexpr uint32_t kSndBPlayerCreateUnit = kPlayersWindow + 0x10C;
constexpr uint32_t kSndBPlayerStart = kPlayersWindow + 0x110;
constexpr uint32_t kSndBPlayerReleaseResources = kPlayersWindow + 0x114;
constexpr uint32_t kSndBPlayerFinish = kPlayersWindow + 0x118;
constexpr uint32_t kSndBPlayerDelete = kPlayersWindow + 0x11C;
constexpr uint32_t kSndBPlayerAddWaitingGroup = kPlayersWindow + 0x120;
constexpr uint32_t kSndBPlayerRemoveWaitingGroup = kPlayersWindow + 0x124;
constexpr uint32_t kSndBPlayerApplyParams = kPlayersWindow + 0x128;
constexpr uint32_t kSndBPlayerSyncPause = kPlayersWindow + 0x12C;
constexpr uint32_t kSndBPlayerUpdate = kPlayersWindow + 0x130;
constexpr uint32_t kSndBPlayerSubmitBuffers = kPlayersWindow + 0x134;
constexpr uint32_t kSndBPlayerCollectBuffers = kPlayersWindow + 0x138;
constexpr uint32_t kSndBPlayerDestroy = kPlayersWindow + 0x13C;
constexpr uint32_t kSndBPlayerHeapArea1 = kPlayersWindow + 0x140;
constexpr uint32_t kSndBPlayerHeapArea2 = kPlayersWindow + 0x144;
constexpr uint32_t kSndBPlayerHeapSize1 = kPlayersWindow + 0x148;
constexpr uint32_t kSndBPlayerHeapSize2 = kPlayersWindow + 0x14C;
constexpr uint32_t kSndBPlayerRecordAlignment = kPlayersWindow + 0x150;
// The player base: (player, allocator, control, parameters, word 1, word 2); (player) -> 1/0;
// (player) finish; (player) destructor body.
constexpr uint32_t kSndBPlayerBaseConstruct = kPlayersWindow + 0x180;
constexpr uint32_t kSndBPlayerBaseInit = kPlayersWindow + 0x184;
constexpr uint32_t kSndBPlayerBaseFinish = kPlayersWindow + 0x188;
constexpr uint32_t kSndBPlayerBaseDestruct = kPlayersWindow + 0x18C;
// The player pool: (pool, unit context, records) -> 1/0; (pool) -> bytes; (pool, unit context, index,
// record) -> player; (pool) free storage, finish, release; (pool, flags) -> pool; (pool) lock, unlock;
// (pool) -> first command; (pool, command) -> command; (pool, command) end; (pool, key) -> group;
// (pool, key); (pool, key, earlier); (pool, command).
constexpr uint32_t kSndBPlayerPoolInit = kPlayersWindow + 0x200;
constexpr uint32_t kSndBPlayerPoolWorkSize = kPlayersWindow + 0x204;
constexpr uint32_t kSndBPlayerPoolMakePlayer = kPlayersWindow + 0x208;
constexpr uint32_t kSndBPlayerPoolFreeStorage = kPlayersWindow + 0x20C;
constexpr uint32_t kSndBPlayerPoolFinish = kPlayersWindow + 0x210;
constexpr uint32_t kSndBPlayerPoolRelease = kPlayersWindow + 0x214;
constexpr uint32_t kSndBPlayerPoolDelete = kPlayersWindow + 0x218;
constexpr uint32_t kSndBPlayerPoolLock = kPlayersWindow + 0x21C;
constexpr uint32_t kSndBPlayerPoolUnlock = kPlayersWindow + 0x220;
constexpr uint32_t kSndBPlayerPoolFirstCommand = kPlayersWindow + 0x224;
constexpr uint32_t kSndBPlayerPoolCommandOf = kPlayersWindow + 0x228;
constexpr uint32_t kSndBPlayerPoolEndCommand = kPlayersWindow + 0x22C;
constexpr uint32_t kSndBPlayerPoolFindGroup = kPlayersWindow + 0x230;
constexpr uint32_t kSndBPlayerPoolAddGroup = kPlayersWindow + 0x234;
constexpr uint32_t kSndBPlayerPoolAddGroupAfter = kPlayersWindow + 0x238;
constexpr uint32_t kSndBPlayerPoolRunCommand = kPlayersWindow + 0x23C;
// The mix buffer set: (object, allocator, owner word, a, b, count); (object); (object, alignment) ->
// 1/0; (object); (object, flags) -> object.
constexpr uint32_t kSndBMixBufferSetConstruct = kPlayersWindow + 0x300;
constexpr uint32_t kSndBMixBufferSetDestruct = kPlayersWindow + 0x304;
constexpr uint32_t kSndBMixBufferSetAllocate = kPlayersWindow + 0x308;
constexpr uint32_t kSndBMixBufferSetFree = kPlayersWindow + 0x30C;
constexpr uint32_t kSndBMixBufferSetDelete = kPlayersWindow + 0x310;
// The render-ahead buffer: (allocator, owner word, config) -> object; (object, allocator, owner word,
// config); (object); (object, flags) -> object; Render (object, bus); Destroy, Init (object, config)
// -> 1/0, Finalize; the worker's step, body, wait and wake (object).
constexpr uint32_t kSndBRenderAheadCreate = kPlayersWindow + 0x320;
constexpr uint32_t kSndBRenderAheadConstruct = kPlayersWindow + 0x324;
constexpr uint32_t kSndBRenderAheadDestruct = kPlayersWindow + 0x328;
constexpr uint32_t kSndBRenderAheadDelete = kPlayersWindow + 0x32C;
constexpr uint32_t kSndBRenderAheadRender = kPlayersWindow + 0x330;
constexpr uint32_t kSndBRenderAheadDestroy = kPlayersWindow + 0x334;
constexpr uint32_t kSndBRenderAheadInit = kPlayersWindow + 0x338;
constexpr uint32_t kSndBRenderAheadFinalize = kPlayersWindow + 0x33C;
constexpr uint32_t kSndBRenderAheadStep = kPlayersWindow + 0x340;
constexpr uint32_t kSndBRenderAheadThreadBody = kPlayersWindow + 0x344;
constexpr uint32_t kSndBRenderAheadWait = kPlayersWindow + 0x348;
constexpr uint32_t kSndBRenderAheadWake = kPlayersWindow + 0x34C;
// The placed mixing worker: Init (object, config) -> 1/0, Finalize, deleting destructor.
constexpr uint32_t kSndBPlacedMixWorkerInit = kPlayersWindow + 0x360;
constexpr uint32_t kSndBPlacedMixWorkerFinalize = kPlayersWindow + 0x364;
constexpr uint32_t kSndBPlacedMixWorkerDelete = kPlayersWindow + 0x368;
// The output set: CreateOutput (set, config, index) -> output; DestroyOutput (set, output); (set,
// flags) -> set. The output group's handles: (group) -> key or 0; (group, key) -> 1/0.
constexpr uint32_t kSndBOutputSetCreateOutput = kPlayersWindow + 0x400;
constexpr uint32_t kSndBOutputSetDestroyOutput = kPlayersWindow + 0x404;
constexpr uint32_t kSndBOutputSetDelete = kPlayersWindow + 0x408;
constexpr uint32_t kSndBOutputGroupAcquireHandle = kPlayersWindow + 0x410;
constexpr uint32_t kSndBOutputGroupReleaseHandle = kPlayersWindow + 0x414;

constexpr uint32_t kPlayersData = 0x7DE60000;
// Class tables: link group (deleting destructor); player (10 slots); player base (10 slots); pool
// (18 slots); mix buffer set (5 slots); render-ahead buffer and placed worker (7 slots each).
constexpr uint32_t kSndBLinkGroupClass = kPlayersData + 0x000;
constexpr uint32_t kSndBPlayerClass = kPlayersData + 0x010;
constexpr uint32_t kSndBPlayerBaseClass = kPlayersData + 0x040;
constexpr uint32_t kSndBPlayerPoolClass = kPlayersData + 0x070;
constexpr uint32_t kSndBPlayerPoolBaseClass = kPlayersData + 0x0C0;
constexpr uint32_t kSndBMixBufferSetClass = kPlayersData + 0x110;
constexpr uint32_t kSndBRenderAheadClass = kPlayersData + 0x130;
constexpr uint32_t kSndBPlacedMixWorkerClass = kPlayersData + 0x150;
// Texts (32 bytes each): tags, the worker's name, the output's name.
constexpr uint32_t kLinkNodeTag = kPlayersData + 0x400;
constexpr uint32_t kLinkGroupTag = kPlayersData + 0x420;
constexpr uint32_t kPlayerTag = kPlayersData + 0x440;
constexpr uint32_t kPlayerPoolTag = kPlayersData + 0x460;
constexpr uint32_t kPlayerPoolArrayTag = kPlayersData + 0x480;
constexpr uint32_t kPlayerPoolWorkTag = kPlayersData + 0x4A0;
constexpr uint32_t kMixBufferTag = kPlayersData + 0x4C0;
constexpr uint32_t kRenderAheadTag = kPlayersData + 0x4E0;
constexpr uint32_t kRenderAheadRendererTag = kPlayersData + 0x500;
constexpr uint32_t kRenderAheadThreadName = kPlayersData + 0x520;
constexpr uint32_t kOutputSetTag = kPlayersData + 0x540;
constexpr uint32_t kOutputName = kPlayersData + 0x560;
constexpr uint32_t kPlayerRecordsTag = kPlayersData + 0x580;
// Notices (64 bytes each).
constexpr uint32_t kMsgLinkNodeNoMemory = kPlayersData + 0x600;
constexpr uint32_t kMsgLinkGroupNoMemory = kPlayersData + 0x640;
constexpr uint32_t kMsgLinkGroupAfterNoMemory = kPlayersData + 0x680;
constexpr uint32_t kMsgPlayerNoMemory = kPlayersData + 0x6C0;
constexpr uint32_t kMsgPlayerRecordsNoMemory = kPlayersData + 0x700;
constexpr uint32_t kMsgPoolNoMemory = kPlayersData + 0x740;
constexpr uint32_t kMsgPoolArrayNoMemory = kPlayersData + 0x780;
constexpr uint32_t kMsgPoolWorkNoMemory = kPlayersData + 0x7C0;
constexpr uint32_t kMsgPoolGroupNotMade = kPlayersData + 0x800;
constexpr uint32_t kMsgPoolGroupNotFound = kPlayersData + 0x840;
constexpr uint32_t kMsgMixBufferTableNoMemory = kPlayersData + 0x880;
constexpr uint32_t kMsgMixBufferNoMemory = kPlayersData + 0x8C0;
constexpr uint32_t kMsgRenderAheadNoMemory = kPlayersData + 0x900;
constexpr uint32_t kMsgRenderAheadRenderer = kPlayersData + 0x940;
constexpr uint32_t kMsgRenderAheadLink = kPlayersData + 0x980;
constexpr uint32_t kMsgRenderAheadLock = kPlayersData + 0x9C0;
constexpr uint32_t kMsgRenderAheadEvent = kPlayersData + 0xA00;
constexpr uint32_t kMsgRenderAheadThread = kPlayersData + 0xA40;
constexpr uint32_t kMsgPlacedWorkerNoMemory = kPlayersData + 0xA80;
constexpr uint32_t kMsgOutputSetNoMemory = kPlayersData + 0xAC0;
constexpr uint32_t kMsgPlayerChannels = kPlayersData + 0xB00;

// ---- streaming: block queues, the shared block pool, stream feeders and their file reader, source
// factories (code 0x8F1EC000-0x8F1EFFFF, data 0x7DEC0000-0x7DEFFFFF) ----
// The names these routines have here beside the first part's names above.
constexpr uint32_t kSndBStreamFeederCreate = kSndBStreamLoaderCreate;      // (allocator, stream buffer)
constexpr uint32_t kSndBStreamFeederQueueRequest = kSndBForwardInner8;     // (feeder, id, name, start, length, repeat)
constexpr uint32_t kSndBStreamFeederGetState = kSndBStateWord612;
constexpr uint32_t kSndBStreamFeederRequestStart = kSndBResetState612;
constexpr uint32_t kSndBStreamFeederEndOfRequests = kSndBStreamMarkEnd;
constexpr uint32_t kSndBStreamFeederStop = kSndBStopIfActive;
constexpr uint32_t kSndBStreamFeederUpdate = kSndBStreamStep;
constexpr uint32_t kSndBStreamFeederDestroy = kSndBStreamDestroy;
constexpr uint32_t kSndBStreamFeederSchedule = kSndBRunGlobalSelector;
constexpr uint32_t kSndBBlockQueueBufferedSeconds = kSndBQueueMeasure;  // (queue) -> f1
constexpr uint32_t kSndBBlockQueueSetRate = kSndBQueueSetFloat28;       // (queue, f1 rate)
constexpr uint32_t kSndBBlockPoolRebalance = 0x824C0E78;                // (pool)
constexpr uint32_t kSndBCreateSourceKind0 = kSndBMemoryPlayerCreate;    // (configuration record)
constexpr uint32_t kSndBCreateSourceKind1 = kSndBPlayerCreate;
// The library-wide reference to the block pool (0 while none exists).
constexpr uint32_t kSndBBlockPoolRef = 0x83416AB8;
// Image texts: the feeder's allocation tag; the two source kinds' tags and out-of-memory messages.
constexpr uint32_t kSndBStreamFeederTag = 0x820F6294;
constexpr uint32_t kSndBSourceKind0Tag = 0x820F6018;
constexpr uint32_t kMsgSourceKind0NoMemory = 0x820F600C;
constexpr uint32_t kSndBSourceKind1Tag = 0x820F6030;
constexpr uint32_t kMsgSourceKind1NoMemory = 0x820F6024;

constexpr uint32_t kStreamWindow = 0x8F1EC000;
// Block queue: (pool) -> queue; (queue) for destroy and release-all; (queue, id, start, length) -> 1/0;
// (queue, owner); (queue) -> flags, seconds (f1), byte counts, blocks; (queue, block) list appends.
constexpr uint32_t kSndBBlockQueueCreate = kStreamWindow + 0x000;
constexpr uint32_t kSndBBlockQueueDestroy = kStreamWindow + 0x004;
constexpr uint32_t kSndBBlockQueueReleaseAll = kStreamWindow + 0x008;
constexpr uint32_t kSndBBlockQueueBeginRequest = kStreamWindow + 0x00C;
constexpr uint32_t kSndBBlockQueueSetOwner = kStreamWindow + 0x010;
constexpr uint32_t kSndBBlockQueueHasRate = kStreamWindow + 0x014;
constexpr uint32_t kSndBBlockQueueNeedsData = kStreamWindow + 0x018;
constexpr uint32_t kSndBBlockQueueTotalSeconds = kStreamWindow + 0x01C;
constexpr uint32_t kSndBBlockQueueUpdateNeed = kStreamWindow + 0x020;
constexpr uint32_t kSndBBlockQueueEndLoaded = kStreamWindow + 0x024;
constexpr uint32_t kSndBBlockQueueAllConsumed = kStreamWindow + 0x028;
constexpr uint32_t kSndBBlockQueueStartLoad = kStreamWindow + 0x02C;
constexpr uint32_t kSndBBlockQueueAddLoading = kStreamWindow + 0x030;
constexpr uint32_t kSndBBlockQueueLoadsDone = kStreamWindow + 0x034;
constexpr uint32_t kSndBBlockQueueTakeNext = kStreamWindow + 0x038;
constexpr uint32_t kSndBBlockQueueAddDelivered = kStreamWindow + 0x03C;
constexpr uint32_t kSndBBlockQueueTakeDelivered = kStreamWindow + 0x040;
constexpr uint32_t kSndBBlockQueueReturnBlock = kStreamWindow + 0x044;
constexpr uint32_t kSndBBlockQueueStealLast = kStreamWindow + 0x048;
constexpr uint32_t kSndBBlockQueueReadyBytes = kStreamWindow + 0x04C;
constexpr uint32_t kSndBBlockQueuePreviousBytes = kStreamWindow + 0x050;
constexpr uint32_t kSndBBlockQueueDeliveredBytes = kStreamWindow + 0x054;
constexpr uint32_t kSndBBlockQueueDeliveredCount = kStreamWindow + 0x058;
constexpr uint32_t kSndBNextOf = kStreamWindow + 0x05C;   // (link holder) -> next
constexpr uint32_t kSndBSetNext = kStreamWindow + 0x060;  // (link holder, next)
// Block pool: (pool, requester) -> block; (pool, block); (pool, queue); (pool) -> count; (pool);
// (pool, k) -> f1 seconds. Ours: (allocator, blocks, block size, f1 seconds per stream, f2 minimum
// low water) -> pool or 0; (pool); (pool) installs it as the library's pool, 0 removes it.
constexpr uint32_t kSndBBlockPoolAcquire = kStreamWindow + 0x100;
constexpr uint32_t kSndBBlockPoolRelease = kStreamWindow + 0x104;
constexpr uint32_t kSndBBlockPoolAddQueue = kStreamWindow + 0x108;
constexpr uint32_t kSndBBlockPoolRemoveQueue = kStreamWindow + 0x10C;
constexpr uint32_t kSndBBlockPoolCountRated = kStreamWindow + 0x110;
constexpr uint32_t kSndBBlockPoolFindNeediest = kStreamWindow + 0x114;
constexpr uint32_t kSndBBlockPoolLowWater = kStreamWindow + 0x118;
constexpr uint32_t kSndBBlockPoolCreate = kStreamWindow + 0x120;
constexpr uint32_t kSndBBlockPoolDestroy = kStreamWindow + 0x124;
constexpr uint32_t kSndBStreamFeederSetPool = kStreamWindow + 0x128;
// Stream feeder: (feeder, allocator, stream buffer) -> feeder; (feeder) -> 1/0; (feeder); (feeder, f1
// rate); (feeder) -> f1; (feeder) -> 1/0 read step; (feeder) feed step; request queue (queue, id, name,
// start, length, repeat) -> 1/0, (queue, out request) -> 1/0. Ours: (factory, user word).
constexpr uint32_t kSndBStreamFeederConstruct = kStreamWindow + 0x200;
constexpr uint32_t kSndBStreamFeederInit = kStreamWindow + 0x204;
constexpr uint32_t kSndBStreamFeederReleaseMembers = kStreamWindow + 0x208;
constexpr uint32_t kSndBStreamFeederSetRate = kStreamWindow + 0x20C;
constexpr uint32_t kSndBStreamFeederBufferedSeconds = kStreamWindow + 0x210;
constexpr uint32_t kSndBStreamFeederReadStep = kStreamWindow + 0x214;
constexpr uint32_t kSndBStreamFeederFeed = kStreamWindow + 0x218;
constexpr uint32_t kSndBStreamRequestQueuePush = kStreamWindow + 0x21C;
constexpr uint32_t kSndBStreamRequestQueuePeek = kStreamWindow + 0x220;
constexpr uint32_t kSndBStreamRequestQueuePop = kStreamWindow + 0x224;
constexpr uint32_t kSndBStreamFeederSetReaderFactory = kStreamWindow + 0x228;

// The library's file reader: (record {allocator}, user word) -> reader or 0 (the reader factory);
// its seven operations in slot order. Ours: (allocator) makes and installs the pool and the reader
// factory; () removes and destroys them.
constexpr uint32_t kSndBFileReaderCreate = kStreamWindow + 0x300;
constexpr uint32_t kSndBFileReaderDestroy = kStreamWindow + 0x304;
constexpr uint32_t kSndBFileReaderOpen = kStreamWindow + 0x308;
constexpr uint32_t kSndBFileReaderStop = kStreamWindow + 0x30C;
constexpr uint32_t kSndBFileReaderRead = kStreamWindow + 0x310;
constexpr uint32_t kSndBFileReaderSeek = kStreamWindow + 0x314;
constexpr uint32_t kSndBFileReaderUpdate = kStreamWindow + 0x318;
constexpr uint32_t kSndBFileReaderGetStatus = kStreamWindow + 0x31C;
constexpr uint32_t kSndBStreamingStart = kStreamWindow + 0x340;
constexpr uint32_t kSndBStreamingFinish = kStreamWindow + 0x344;

constexpr uint32_t kStreamData = 0x7DEC0000;
// Constants: the share scale, the byte-rate factor, the unbounded time, the feeder's byte-target
// factor K (singles) and the four-byte block marker.
constexpr uint32_t kPoolShareScale = kStreamData + 0x000;
constexpr uint32_t kPoolByteRateFactor = kStreamData + 0x004;
constexpr uint32_t kUnboundedSeconds = kStreamData + 0x008;
constexpr uint32_t kFeederTargetFactor = kStreamData + 0x00C;
constexpr uint32_t kBlockMarker = kStreamData + 0x010;
// Module settings of the feeders: reader factory, its user word, the read-in-flight flag.
constexpr uint32_t kSndBReaderFactory = kStreamData + 0x100;
constexpr uint32_t kSndBReaderFactoryUser = kStreamData + 0x104;
constexpr uint32_t kSndBReadInFlight = kStreamData + 0x108;
// The member-object table of the feeder's request queue (no operations).
constexpr uint32_t kSndBMemberObjectClass = kStreamData + 0x120;
// The file reader's class table (seven slots).
constexpr uint32_t kSndBFileReaderClass = kStreamData + 0x140;
// Tags (32 bytes each) and notices (64 bytes each).
constexpr uint32_t kSndBFileReaderTag = kStreamData + 0x460;
constexpr uint32_t kSndBBlockQueueTag = kStreamData + 0x400;
constexpr uint32_t kSndBReadListTag = kStreamData + 0x420;
constexpr uint32_t kSndBBlockPoolTag = kStreamData + 0x440;
constexpr uint32_t kMsgBlockQueueNoMemory = kStreamData + 0x600;
constexpr uint32_t kMsgBlockQueueNullBlock = kStreamData + 0x640;
constexpr uint32_t kMsgBlockPoolLinked = kStreamData + 0x680;
constexpr uint32_t kMsgBlockPoolMarker = kStreamData + 0x6C0;
constexpr uint32_t kMsgBlockPoolNotFound = kStreamData + 0x700;
constexpr uint32_t kMsgBlockPoolFewerRated = kStreamData + 0x740;
constexpr uint32_t kMsgBlockPoolNoShare = kStreamData + 0x780;
constexpr uint32_t kMsgBlockPoolTooManyRated = kStreamData + 0x7C0;
constexpr uint32_t kMsgBlockPoolNoMemory = kStreamData + 0x800;
constexpr uint32_t kMsgFeederNoPool = kStreamData + 0x840;
constexpr uint32_t kMsgFeederNoBuffer = kStreamData + 0x880;
constexpr uint32_t kMsgFeederNoMemory = kStreamData + 0x8C0;
constexpr uint32_t kMsgFeederNoQueue = kStreamData + 0x900;
constexpr uint32_t kMsgFeederNoReader = kStreamData + 0x940;
constexpr uint32_t kMsgFeederNothingDelivered = kStreamData + 0x980;
constexpr uint32_t kMsgFeederStopTimeout = kStreamData + 0x9C0;
constexpr uint32_t kMsgBlockPoolBusy = kStreamData + 0xA00;
constexpr uint32_t kMsgFileReaderNoMemory = kStreamData + 0xA40;
constexpr uint32_t kMsgFileReaderNoLoader = kStreamData + 0xA80;
constexpr uint32_t kMsgBlockQueueNoPool = kStreamData + 0xAC0;

}  // namespace game::sound_b_engine::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace be = sound_b_engine::addr;
}  // namespace game
