#pragma once
// Guest addresses of the text, draw queue and data components (subsystem 20) that other subsystems
// and the host's hooks call.

#include <cstdint>

namespace game::text_draw::addr {

// (identifier) -> the record of a table of 31 records.
constexpr uint32_t kIdTable31Lookup = 0x821DC0E0;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F140000;
constexpr uint32_t kConvertShiftJisText = kWindow + 0x0;  // (out, in) -> UTF-8 bytes written, 0-3
constexpr uint32_t kModeAssetsReset = kWindow + 0x4;      // () forgets the mode sprites' assets
constexpr uint32_t kModeSpritesFollow = kWindow + 0x8;    // (display snapshot) places or hides them
constexpr uint32_t kTextGet = kWindow + 0x100;  // (text id) -> the text, 0 without a table or past 728
// (mixer, channel count, channel-buffer array, frame count) -> frame count: the audio worker's render
// source over library B's mixer (its body stands in the sound layer's output group for now).
constexpr uint32_t kSoundRenderCallback = kWindow + 0xC;

// (stream 0-3) -> the next unsigned 32-bit number of that random stream.
constexpr uint32_t kRandomStreamNext = kWindow + 0x400;

// The random streams' start and end, which the application's start-up and shutdown run.
constexpr uint32_t kRandomStreamsInit = kWindow + 0x404;
constexpr uint32_t kRandomStreamsShutdown = kWindow + 0x408;

// The draw queue's entries for display descriptors (IdObjectDesc3D): (descriptor, slot a, sub-index b,
// queue, -1 the current one) files a draw command built from it; (descriptor) -> a command built
// the same way but not filed, or 0.
constexpr uint32_t kDrawQueueAddDesc = kWindow + 0x500;
constexpr uint32_t kObject252Create = kWindow + 0x504;

// The deferred draw queue: a rectangle record or a text command is copied and filed under (layer,
// queue offset, queue; -1 the current queue).
constexpr uint32_t kDrawQueueAddQuad = kWindow + 0x600;  // (rectangle record, layer, queue offset, queue)
constexpr uint32_t kDrawQueueAddText = kWindow + 0x604;  // (text command, layer, queue offset, queue)

// The mode sprites and the list owner's key lists, as the native hooks reach them.
constexpr uint32_t kModeSpritesUpdate = kWindow + 0x7F00;    // shows or drops the mode sprites by the state
constexpr uint32_t kListOwnerCompact = kWindow + 0x7F04;     // (list set 0 or 1)
constexpr uint32_t kListOwnerCompactBoth = kWindow + 0x7F08;
constexpr uint32_t kListOwnerRemoveKey = kWindow + 0x7F0C;   // (key) -> 1 when it was listed and is removed

}  // namespace game::text_draw::addr
