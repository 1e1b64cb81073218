#pragma once
// Guest addresses of the start-up tables and support classes (subsystem 19) that other subsystems
// and the host's hooks call.

#include <cstdint>

namespace game::support::addr {

// (list object): frees the entries of a list object.
constexpr uint32_t kListReleaseEntries = 0x821C29D0;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F130000;
constexpr uint32_t kOStreamWriteString = kWindow + 0x0;   // (stream, GuestString) -> stream
constexpr uint32_t kThrowOutOfRangeText = kWindow + 0x4;  // (message); does not return

}  // namespace game::support::addr
