#pragma once
// Guest addresses of audio library B's base services (subsystem 31) that other subsystems and the
// host's hooks call. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_b_base::addr {

// (allocator, block): releases the block through the allocator.
constexpr uint32_t kSndBAllocatorFree = 0x824C78D0;
// Reads one typed big-endian value into a value record.
constexpr uint32_t kSndBUtfReadTyped = 0x824C8668;
// Stores the work size of the library's lock in its record.
constexpr uint32_t kSndBLockSizeRecordInit = 0x824CAFF0;

// No image address fixes these: they take the subsystem's window (0x8F1F0000).
constexpr uint32_t kWindow = 0x8F1F0000;
constexpr uint32_t kSndBBaseInit = kWindow + 0x8000;    // the base's start-up, reference counted
constexpr uint32_t kSndBBaseFinish = kWindow + 0x8004;  // drops the base reference

}  // namespace game::audio_b_base::addr

// Allocation and notices that audio library B's processing calls (Part of the base services not
// built yet; stand-ins hold their places).
namespace game::audio_b_base::addr {
// (size, allocator, mode, tag, alignment) -> zero-filled block with the allocator in its trailing word.
constexpr uint32_t kSndBNew = 0x824C7B98;
// (size, allocator, tag, alignment): SndBNew with mode 1.
constexpr uint32_t kSndBNewMode1 = 0x824C7C38;
// (block, size): releases through the allocator kept at block + size.
constexpr uint32_t kSndBDelete = 0x824C7C00;
// (allocator, size, tag, alignment, mode) -> block (not cleared) through slot 0 or 1.
constexpr uint32_t kSndBAllocByMode = 0x824C7880;
// (level, message[, word[, word]]): a notice to the library's notifier.
constexpr uint32_t kSndBNotify0 = 0x824C7CD8;
constexpr uint32_t kSndBNotify1 = 0x824C7CE8;
constexpr uint32_t kSndBNotify2 = 0x824C7CF8;
// (level, message, code): a notice composed from the message and the code's text.
constexpr uint32_t kSndBReportCode = 0x824C7D00;
// Slots of an allocator interface's class table.
constexpr uint32_t kAllocatorSlotAllocate = 0;
constexpr uint32_t kAllocatorSlotAllocate2 = 1;
constexpr uint32_t kAllocatorSlotRelease = 3;
}  // namespace game::audio_b_base::addr
