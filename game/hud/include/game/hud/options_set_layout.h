#pragma once
// The options menu set (5620 bytes, one global registry object) and the fields of its members that
// the set writes; each member is a UiMenu subclass.

#include <cstdint>

namespace game::hud::options_set {

constexpr uint32_t kState = 76;  // 0 top menu showing, 1 member running, 2 reopen top menu
constexpr uint32_t kTopMenu = 80, kPagesMenu = 588, kControlConfigMenu = 1092, kSettingsMenu = 1836;
constexpr uint32_t kRangeSettingsMenu = 2420, kRecordsMenu = 3172, kRecordsViewMenu = 3668;
constexpr uint32_t kProfileSaveLoadMenu = 4220, kAssetPagesMenu = 4896;
constexpr uint32_t kTransition = 5552;   // UiTransition
constexpr uint32_t kPlayerMode = 5612;   // 0 player 0, 1 player 1, 2 both
constexpr uint32_t kRunningMember = 5616;  // guest pointer, 0 none
constexpr uint32_t kSize = 5620;

constexpr int32_t kShowingTop = 0, kMemberRunning = 1, kReopenTop = 2;

// Each member's own transition and player-mode word.
constexpr uint32_t kTopMenuTransition = 428, kTopMenuDone = 488, kTopMenuDisabled = 489;  // eight bytes
constexpr uint32_t kTopMenuSavedCursor = 500, kTopMenuPlayerMode = 504, kTopMenuSize = 508;
constexpr uint32_t kTopMenuRows = 8;
constexpr uint32_t kPagesTransition = 436, kPagesPlayerMode = 500;
constexpr uint32_t kControlConfigPlayerMode = 700;
constexpr uint32_t kControlConfigBindings = 428, kControlConfigVibration = 452;  // six words, then one
constexpr uint32_t kControlConfigTransition = 456, kControlConfigDialog = 516;    // ResultTask
constexpr uint32_t kControlConfigDialogOpen = 696, kControlConfigDone = 697, kControlConfigArrows = 704;
constexpr uint32_t kControlConfigSize = 744, kControlConfigBindingRows = 6, kControlConfigVibrationRow = 6;
constexpr uint32_t kSettingsTransition = 468, kSettingsPlayerMode = 540;
constexpr uint32_t kSettingsValues = 428;  // eight signed words
constexpr uint32_t kSettingsFirstLevelAtStart = 460, kSettingsSecondLevelAtStart = 464;
constexpr uint32_t kSettingsDone = 528, kSettingsHidden = 529;  // eight bytes
constexpr uint32_t kSettingsArrows = 544, kSettingsSize = 584, kSettingsRows = 8;
constexpr uint32_t kRangeSettingsPlayerMode = 704;
constexpr uint32_t kRangeValues = 428, kRangeTransition = 460, kRangeDialog = 520;  // ResultTask
constexpr uint32_t kRangeDialogOpen = 700, kRangeDone = 701, kRangeArrows = 708, kRangeObject = 748;
constexpr uint32_t kRangeSize = 752, kRangeRows = 8;
constexpr uint32_t kRecordsTransition = 428, kRecordsDone = 488, kRecordsDisabled = 489;  // three bytes
constexpr uint32_t kRecordsPlayerMode = 492, kRecordsOwnSize = 496;
constexpr uint32_t kRecordsViewValues = 428;  // three signed words: group, variant, parameter
constexpr uint32_t kRecordsViewTransition = 440, kRecordsViewDone = 500, kRecordsViewHidden = 501;  // three bytes
constexpr uint32_t kRecordsViewPlayerMode = 504, kRecordsViewMode = 508, kRecordsViewArrows = 512;  // SpriteTrio
constexpr uint32_t kRecordsViewSize = 552, kRecordsViewRows = 3;
constexpr uint32_t kProfileSaveLoadTransition = 428, kProfileSaveLoadDialog = 488;  // ResultTask
constexpr uint32_t kProfileSaveLoadDone = 668, kProfileSaveLoadHidden = 669;        // three bytes
constexpr uint32_t kProfileSaveLoadPlayerMode = 672, kProfileSaveLoadSize = 676;

}  // namespace game::hud::options_set

// The page screens M2 and M9: page index, last page, the page transition, M9's caption layer.
namespace game::hud::option_pages {
constexpr uint32_t kPage = 428, kLastPage = 432, kTransition = 436;
constexpr uint32_t kCaptionLayer = 496;  // M9 only: UiLayer
constexpr uint32_t kPagesDone = 496, kPagesPlayerMode = 500, kPagesSize = 504;
constexpr uint32_t kAssetDone = 648, kAssetPlayerMode = 652, kAssetSize = 656;
constexpr int32_t kAssetSet = 23, kAssetPackage = 21;
}  // namespace game::hud::option_pages
