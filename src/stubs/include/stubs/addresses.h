#pragma once
// Import thunks of the game image that the stubs of this module answer for. Nothing else in the tree
// stands at them: the system libraries behind them are not part of this port.

#include <cstdint>

#include "guest/imports.h"

namespace stubs::addr {

// The system UI's dialogs ("blades"); the stubs report one opened and closed at once. The platform's
// import list names their thunks.
constexpr uint32_t kXamShowFriendsUIThunk = guest::kXamShowFriendsUI;
constexpr uint32_t kXamShowQuickChatUIThunk = guest::kXamShowQuickChatUI;
constexpr uint32_t kXamShowGamerCardUIForXUIDThunk = guest::kXamShowGamerCardUIForXUID;
constexpr uint32_t kXamShowAchievementsUIThunk = guest::kXamShowAchievementsUI;
constexpr uint32_t kXamShowPlayerReviewUIThunk = guest::kXamShowPlayerReviewUI;
constexpr uint32_t kXamShowGameInviteUIThunk = guest::kXamShowGameInviteUI;

// Imports that answer 0 (the image's import table names the library and ordinal of each).
constexpr uint32_t kZeroImportNetA = 0x824FF24Cu;     // after NetDll_XNetXnAddrToInAddr
constexpr uint32_t kZeroImportNetB = 0x824FF25Cu;     // before NetDll_XNetQosListen
constexpr uint32_t kZeroImportAudio = 0x824FF51Cu;    // between XAudioGetSpeakerConfig and XAudioGetDuckerLevel
constexpr uint32_t kZeroImportKernelD = 0x824FF67Cu;  // between RtlInitUnicodeString and IoCreateDevice
constexpr uint32_t kZeroImportKernelC = 0x824FF69Cu;  // between IoCreateDevice and RtlTimeFieldsToTime
constexpr uint32_t kZeroImportKernelB = 0x824FF6BCu;  // between RtlTimeFieldsToTime and NtWriteFileGather
constexpr uint32_t kZeroImportKernelG = 0x824FF6ECu;  // right after RtlUpcaseUnicodeChar
constexpr uint32_t kZeroImportKernelA = 0x824FF6FCu;
constexpr uint32_t kZeroImportKernelF = 0x824FF70Cu;
constexpr uint32_t kZeroImportKernelE = 0x824FF71Cu;  // the image's last import thunk

}  // namespace stubs::addr
