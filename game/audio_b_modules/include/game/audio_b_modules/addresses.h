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
