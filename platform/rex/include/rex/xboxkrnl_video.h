#pragma once
// The kernel's video calls as host functions: the video mode, and the GPU set-up calls that the
// runtime routes to the installed graphics system.

#include <cstdint>

namespace rex::kernel::xboxkrnl {

// The video-mode record the kernel fills. Every field holds a big-endian 32-bit word, as the guest
// reads it.
struct X_VIDEO_MODE {
  uint32_t display_width;
  uint32_t display_height;
};

// Fills the record from the video_mode_width and video_mode_height flags (negative values read 0).
void VdQueryVideoMode(X_VIDEO_MODE* mode);

// Forwarded to the installed graphics system; nothing happens when none is installed.
void VdSetGraphicsInterruptCallback(uint32_t callback, uint32_t user_data);
void VdInitializeRingBuffer(uint32_t physical_address, uint32_t size_log2);
void VdEnableRingBufferRPtrWriteBack(uint32_t physical_address, uint32_t block_size);

}  // namespace rex::kernel::xboxkrnl
