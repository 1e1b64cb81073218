#pragma once
// Guest addresses of audio library B's processing, second part (subsystem 30), that the first part
// calls. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::sound_b_processing::second_part::addr {

// () -> the address of the static random-source record {function, limit}.
constexpr uint32_t kSndBRandomSource = 0x824B6020;
// (limit) -> an integer in 0..limit: the function the record names.
constexpr uint32_t kSndBRandomFunction = 0x824B5FF0;
// () -> the address of the library's static callback record {function, user word}.
constexpr uint32_t kSndBStaticInstance = 0x824B60A8;
constexpr uint32_t kSndBStaticRecord = 0x83416AA4;
// (record, argument): calls the record's function with (argument, user word) when it has one.
constexpr uint32_t kSndBInvokeCallback = 0x824B5FF8;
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
// Work sizes the voice routines forward to.
constexpr uint32_t kSndBWorkSizeA = 0x824B6128;
constexpr uint32_t kSndBWorkSizeB = 0x824B6170;
// (any arguments): the library's empty trace hook; the base services call it with an arena.
constexpr uint32_t kSndNoOp = 0x8F1E0000;

// Source lists of the render graph: (allocator) -> a 16-byte list or 0 after a report; (list, channel
// buffer set) mixes every source in; (list) unlinks every source and releases the list.
constexpr uint32_t kSndBSourceListCreate = 0x824B8760;
constexpr uint32_t kSndBSourceListMix = 0x824B86E0;
constexpr uint32_t kSndBSourceListRelease = 0x824B87E8;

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
// (allocator, name, word) -> the holder's 48-byte output node, or 0; (node) releases it.
constexpr uint32_t kSndBOutputNodeCreate = 0x824B9268;
constexpr uint32_t kSndBOutputNodeRelease = 0x824B8FC0;

}  // namespace game::sound_b_processing::second_part::addr
