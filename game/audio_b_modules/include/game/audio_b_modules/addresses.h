#pragma once
// Guest addresses of audio library B's modules that the game calls (subsystem 28). No image address
// fixes them: they take the subsystem's window (0x8F1C0000). Its routines are not built yet;
// stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_modules::addr {

constexpr uint32_t kWindow = 0x8F1C0000;

// (allocator, status word address, f1 float parameter, count) -> the mixer, or 0 with the status
// word set.
constexpr uint32_t kSndBCreateSystem = kWindow + 0x00;

}  // namespace game::audio_b_modules::addr

// Lists of audio library B that its processing calls (not built yet; a stand-in holds the place).
namespace game::audio_b_modules::addr {
// (allocator) -> a zero-filled 12-byte record (list header, also a tree link), or 0 after a report.
constexpr uint32_t kSndBListCreate = 0x8249B368;
constexpr uint32_t kSndBListCreateTag = 0x820F346C;
constexpr uint32_t kMsgListCreateNoMemory = 0x820F3460;
// (list, node): links the node in at the head.
constexpr uint32_t kSndBListAppend = 0x824A02D8;
constexpr uint32_t kMsgListAppendNodeLinked = 0x820F38F4;
constexpr uint32_t kMsgListAppendLastSet = 0x820F3AE0;
// (list, node): unlinks the node from either end or the middle; a null node is refused with a notice.
constexpr uint32_t kSndBListRemove = 0x824A0358;
constexpr uint32_t kMsgListRemoveNull = 0x820F3B08;
// (group, directory text out, second word out) -> the group's binder word.
constexpr uint32_t kSndBGroupPathInfo = 0x824A4768;
}  // namespace game::audio_b_modules::addr

// The entries the game's sound layer reaches library B's manager, units and data objects through
// (the forwarders of the creators and of the update list's walk). No image address fixes them.
namespace game::audio_b_modules::addr {
// (allocator, mixer, tag text, count, error word address) -> the manager, or 0 with -3 in the word.
constexpr uint32_t kSndBCreateManager2 = kWindow + 0x100;
constexpr uint32_t kSndBCreateUnit2 = kWindow + 0x104;        // (manager, error word address) -> unit or 0
constexpr uint32_t kSndBCreateDataObject2 = kWindow + 0x108;  // (allocator, error word address) -> object or 0
constexpr uint32_t kSndBUpdateAll2 = kWindow + 0x10C;         // (result word address)
}  // namespace game::audio_b_modules::addr

// The plain getters the file layer reads its records' fields with (not built yet; a stand-in holds
// the place).
namespace game::audio_b_modules::addr {
constexpr uint32_t kSndBField8 = 0x8249D940;  // (object) -> the word at +8
}  // namespace game::audio_b_modules::addr

// Block kernels of the engine that the render graph calls (not built yet; stand-ins hold the places).
namespace game::audio_b_modules::addr {
// (channel buffer set): sample 0 of every buffer from the single at kBlockClearFirst, the rest 0.0,
// presence bytes 0.
constexpr uint32_t kSndBBlockKernel12 = 0x8249C970;
constexpr uint32_t kBlockClearFirst = 0x820F34FC;
// (destination samples, source samples, count): adds the source onto the destination.
constexpr uint32_t kSndBBlockKernel13 = 0x8249CA00;
// The names the second processing part uses for the same two kernels.
constexpr uint32_t kSndBBusClear = kSndBBlockKernel12;
constexpr uint32_t kSndBMixAdd = kSndBBlockKernel13;
// (filter record, f1 rate, f2 low edge, f3 high edge) -> 1 when the coefficients were stored: designs
// a band-pass into a channel filter record (the second processing part calls it the channel filter
// design).
constexpr uint32_t kSndBIirFilterSetBandPass = 0x8249B9E8;
constexpr uint32_t kSndBChannelFilterDesign = kSndBIirFilterSetBandPass;
}  // namespace game::audio_b_modules::addr

// The filter set-up, the mixing-node base and the system object's engine part that library B's
// render graph calls (not built yet; stand-ins hold the places).
namespace game::audio_b_modules::addr {
// (mixing node, out set): renders every received link's owner into the node's set and adds it in.
constexpr uint32_t kSndBMixNodeProcess = 0x8249CAE0;
constexpr uint32_t kSndBMixNodeClass = 0x820F34F0;
// The system object's parts: constructors, destructor step and class tables.
constexpr uint32_t kSndBSystemBaseConstruct = 0x8249D108;  // (object) -> object
constexpr uint32_t kSndBEngineConstruct = 0x8249D1B0;      // (engine, allocator, configuration)
constexpr uint32_t kSndBSetTable3454 = 0x8249D148;         // (object)
constexpr uint32_t kSndBSystemBaseClass = 0x820F3518;
constexpr uint32_t kSndBEngineClass = 0x820F3568;
constexpr uint32_t kSndBSystemDestructedClass = 0x820F3454;
// Engine operations (r3 the engine part).
constexpr uint32_t kSndBEngineStart = 0x8249D240;        // (engine, allocator, 0, error word) -> 1 or 0
constexpr uint32_t kSndBEngineShutdown = 0x8249D580;
constexpr uint32_t kSndBEngineDestroySelf = 0x8249D158;  // (engine, result word)
constexpr uint32_t kSndBEngineRender = 0x8249D740;
constexpr uint32_t kSndBEngineEffectOpA = 0x8249D948;
constexpr uint32_t kSndBEngineSetEffectFloatA = 0x8249D9B0;
constexpr uint32_t kSndBEngineEffectOpFloat = 0x8249DA20;
constexpr uint32_t kSndBEngineEffectOpFloats = 0x8249DAA8;
constexpr uint32_t kSndBEngineSetEffectFloatB = 0x8249DB40;
constexpr uint32_t kSndBEngineSetSendReturn = 0x8249DBB0;
constexpr uint32_t kSndBEngineGetSendReturn = 0x8249DC28;
constexpr uint32_t kSndBEngineSetDownmixMode = 0x8249DC98;
constexpr uint32_t kSndBEngineGetDownmixMode = 0x8249DD08;
constexpr uint32_t kSndBEngineInsertEffect = 0x8249DD78;
constexpr uint32_t kSndBEngineRemoveEffect = 0x8249DDF8;
constexpr uint32_t kSndBEngineSetWord60 = 0x8249DE68;
constexpr uint32_t kSndBEngineSetMixFloatA = 0x8249EF50;
constexpr uint32_t kSndBEngineSetMixFloatB = 0x8249EFC8;
constexpr uint32_t kSndBEngineEffectOpB = 0x8249F040;
}  // namespace game::audio_b_modules::addr
