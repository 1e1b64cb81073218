#pragma once
// The online ranking task (1456 bytes, one global registry object) and the ranking menu embedded in
// it (952 bytes, a UiMenu subclass).

#include <cstdint>

namespace game::hud::online_ranking {

// ---- The task ----
constexpr uint32_t kState = 76;           // s32: 0-6
constexpr uint32_t kMenu = 80;            // the ranking menu
constexpr uint32_t kDialog = 1032;        // ResultTask, 180 bytes
constexpr uint32_t kDialogText = 1128;    // its +96
constexpr uint32_t kDialogPlayer = 1148;  // its +116
constexpr uint32_t kDialogElements = 1184;
constexpr uint32_t kDialogFloats = 1204;
constexpr uint32_t kHint = 1212;          // UiLayer, 152 bytes
constexpr uint32_t kHintText = 1288;      // its +76
constexpr uint32_t kHintElements = 1324;
constexpr uint32_t kHintFloats = 1344;
constexpr uint32_t kHintFlags = 1360;     // its +148
constexpr uint32_t kLoading = 1364;       // UiTransition of the loading notice
constexpr uint32_t kLoadingElements = 1396;
constexpr uint32_t kLoadingFloats = 1416;
constexpr uint32_t kPlayerMode = 1424;    // s32, values of InputEnablePlayers
constexpr uint32_t kBuffer = 1428;        // u32: the download buffer, 0 when none
constexpr uint32_t kCancelled = 1432;     // u8
constexpr uint32_t kTaskSize = 1456;

constexpr int32_t kStartMenu = 0, kAwaitDialog = 1, kMenuRunning = 2, kDownloading = 3, kFailed = 4,
                  kAwaitNotice = 5, kLoaded = 6;
constexpr uint32_t kBufferSize = 0x100000;
constexpr uint32_t kBufferHeap = 7;
constexpr uint32_t kElementNodeSize = 116;

// ---- The menu (offsets from the menu) ----
constexpr uint32_t kBoard = 428, kLastBoard = 432;
constexpr uint32_t kFirst = 436;          // s32: row index (view 0) or rank (views 1, 2); -1 centre on the own row
constexpr uint32_t kRequesting = 440, kResultsValid = 441, kListActive = 442, kRowSelected = 443;  // u8
constexpr uint32_t kDialogPending = 444, kCancelAsked = 445;                                      // u8
constexpr uint32_t kPickedPlayer = 448;   // u64: the row under the cursor that can be downloaded, else 0
constexpr uint32_t kPickedSecond = 456;   // u8
constexpr uint32_t kTitle = 460, kPanel = 520, kNotice = 580;  // UiTransition each
constexpr uint32_t kBoardArrows = 640, kViewArrows = 680;      // SpriteTrio each
constexpr uint32_t kListArrows = 720;                          // SpriteTrioPoints
constexpr uint32_t kMenuDialog = 764;                          // ResultTask
constexpr uint32_t kMenuDialogText = 860, kMenuDialogPlayer = 880;
constexpr uint32_t kClosing = 944;        // u8
constexpr uint32_t kMenuPlayerMode = 948; // s32
constexpr uint32_t kMenuSize = 952;

constexpr int32_t kBoards = 7, kViews = 3, kPageRows = 10;
constexpr int32_t kFriendsView = 0, kAroundView = 1, kTopView = 2;
constexpr uint32_t kFriendsFlag = 0x20000;
// The statistics kind word of each board; boards 0-2 show times, the others numbers.
constexpr uint32_t kBoardKinds[kBoards] = {0x211, 0x221, 0x241, 0x112, 0x122, 0x142, 0x104};
constexpr int32_t kTimeBoards = 3;

}  // namespace game::hud::online_ranking
