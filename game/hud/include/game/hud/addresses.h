#pragma once
// Guest addresses of the screen and heads-up classes (subsystem 22) that other subsystems call.

#include <cstdint>

namespace game::hud::addr {

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F160000;
// Applies the records table of options record 0 (selector 0).
constexpr uint32_t kRecordsWriteProfileRankings = 0x82150C88;
constexpr uint32_t kOptionsTableApply = kRecordsWriteProfileRankings;
// The play HUD task: (player) -> the task or 0; and its end request -> 1 when posted.
constexpr uint32_t kGlobalTask1B4CStart = 0x821594F0;
constexpr uint32_t kGlobalTask1B4CEnd = 0x82159550;
constexpr uint32_t kGroupBScreenTaskAdd = kGlobalTask1B4CStart;
constexpr uint32_t kGroupBScreenTaskEnd = kGlobalTask1B4CEnd;

// ---- The records table (1200 bytes in options record 0) and the emulated backup memory ----
// Writes the profile's (or the image's default) records of the current mode into the backup memory.
constexpr uint32_t kRecordsWriteProfile = 0x82150CB0;
constexpr uint32_t kRecordsWriteDefaults = 0x82150D28;
constexpr uint32_t kRecordsReadBackRanking = 0x82151308;  // the emulated ranking entry has ended
constexpr uint32_t kRecordsSubmitResult = 0x821513E8;     // (defer byte)
constexpr uint32_t kRecordsDefaultTable = 0x82046AD0;     // 1200 bytes of the image
// Under the names the mode block knows them by.
constexpr uint32_t kRecordsSelectForMode = kRecordsWriteProfile;
constexpr uint32_t kRecordsSelectDefaultForMode = kRecordsWriteDefaults;
// The exchange's parts: (byte) -> byte; (entry, area, index); (table, k); (block, area);
// (first run record, k); (record, k, area, variant); (record, group, variant, k); (record, group, variant).
constexpr uint32_t kRecordsSwapAreaIndex = kWindow + 0x01C;
constexpr uint32_t kRecordsWriteRankingEntry = kWindow + 0x020;
constexpr uint32_t kRecordsWriteRankingBlocks = kWindow + 0x024;
constexpr uint32_t kRecordsReadRankingBlock = kWindow + 0x028;
constexpr uint32_t kRecordsWriteRunRecords = kWindow + 0x02C;
constexpr uint32_t kRecordsReadRunRecord = kWindow + 0x030;
constexpr uint32_t kRecordsWriteRunHead = kWindow + 0x034;
constexpr uint32_t kRecordsWriteRunTail = kWindow + 0x038;

// ---- Caption track of mode 4 ----
constexpr uint32_t kCaptionTrackStep = 0x8214CB40;  // the mode block's frame step
constexpr uint32_t kCaptionTrackDraw = 0x8214D6E8;  // the machine's heads-up draw step
constexpr uint32_t kModeFourFrameStep = kCaptionTrackStep;
constexpr uint32_t kModeFourDisplayStep = kCaptionTrackDraw;
constexpr uint32_t kCaptionPositions = 0x82B2FD50;     // three (x, y) float pairs
constexpr uint32_t kCaptionPositionsFlag = 0x82B2FD68;  // bit 0: filled
constexpr uint32_t kCaptionEntryDraw = kWindow + 0x03C;       // (track)
constexpr uint32_t kCaptionLineDraw = kWindow + 0x040;        // (track, entry)
constexpr uint32_t kCaptionBannerDraw = kWindow + 0x044;      // (track, entry)
constexpr uint32_t kCaptionRunDrawReached = kWindow + 0x048;  // (record, first unit, end unit)
constexpr uint32_t kCaptionRunDrawPlain = kWindow + 0x04C;
constexpr uint32_t kCaptionPosition = kWindow + 0x050;        // (kind byte) -> address of the (x, y) pair
constexpr uint32_t kCaptionBackdropDraw = kWindow + 0x054;    // (record; f1 x, f2 y, f3 w, f4 h)

// ---- Digit texts (digit d is text 182 + d) ----
constexpr uint32_t kTimeDigitString = 0x82157D88;         // (out string, time in 1/64 s)
constexpr uint32_t kNumberDigitString = 0x82158068;       // (out string, number)
constexpr uint32_t kNumberDigitStringPadded = 0x82158148;  // (out string, number, width)
constexpr uint32_t kTimePlaceholder = 0x82047490;          // 16 characters
constexpr uint32_t kTimeFormatShort = 0x820474A4;          // six string arguments
constexpr uint32_t kTimeFormatLong = 0x820474B8;           // seven
constexpr uint32_t kDigitBlank = 0x820474CC;               // two characters

// ---- The play heads-up task ----
constexpr uint32_t kPlayHudTask = 0x82B31B4C;
constexpr uint32_t kPlayHudTaskVtable = 0x820475E8;
constexpr uint32_t kGlobalTask1B4CSetWord = 0x82159560;  // (phase)
constexpr uint32_t kPlayHudTaskStartStep = 0x821595B0;
constexpr uint32_t kPlayHudTaskEndStep = 0x82159600;
constexpr uint32_t kPlayHudTaskUpdate = 0x82159650;
constexpr uint32_t kPlayHudTaskConstruct = 0x82159E88;
constexpr uint32_t kPlayHudTaskDestruct = 0x82159F48;
constexpr uint32_t kPlayHudTaskDeletingDestruct = 0x82159FD0;  // (task, flags)
constexpr uint32_t kPlayHudTaskDraw = 0x8215A020;
constexpr uint32_t kPlayHudDrawTimeBox = 0x82159BD0;    // (task, record, font, time, x, y as f1, f2)
constexpr uint32_t kPlayHudDrawNumberBox = 0x821599C0;  // (task, record, font, value; f1 x, f2 y)
constexpr uint32_t kPlayHudTaskName = 0x820475A0;
constexpr uint32_t kPlayHudBufferTag = 0x820475AC;
constexpr uint32_t kPlayHudBannerName = 0x820475B8;
constexpr uint32_t kPlayHudPromptName = 0x820475C0;
constexpr uint32_t kPlayHudTaskInitialiser = 0x824FAFC0;
constexpr uint32_t kPlayHudTaskExit = 0x824FDAE8;
constexpr uint32_t kPlayHudTaskInitialiserSlot = 38;
// The number format of the record boxes.
constexpr uint32_t kNumberFormat = 0x820471A0;

// ---- Settings words 8 and 9 of options record 0 ----
constexpr uint32_t kOptionsSettingIsTwo = 0x8214D7A8;   // -> 1 when word 8 is 2
constexpr uint32_t kOptionsSettingIsZero = 0x8214D7D8;  // -> 1 when word 8 is 0
constexpr uint32_t kOptionsSettingNineSet = 0x8214D808;  // -> 1 when word 9 is not 0
// The empty operation a table of the image points to.
constexpr uint32_t kOptionsNoOperation = 0x8214D6E4;

// (destination): the 1200-byte default records table of an options record.
constexpr uint32_t kRecordsCopyDefaults = 0x8214D838;
constexpr uint32_t kRecordsTableDefaults = kRecordsCopyDefaults;
// The options menu's largest value of each of its eight rows (music level, effects level, ...).
constexpr uint32_t kOptionsMenuMaxima = 0x82046F98;

// (menu): the menu base's destructor (both layers' anchor caches, the layers and the registry base).
constexpr uint32_t kUiMenuDestruct = 0x82154EE0;
// (dialog, flags) -> dialog: the prompt window's deleting destructor; bit 0 frees the object.
constexpr uint32_t kResultDialogDelete = 0x82154E70;

// The play heads-up task's phase word, as the emulated program's handlers report it (1-5).
constexpr uint32_t kGlobalTaskSetValue = kGlobalTask1B4CSetWord;  // (value)
// (descriptor): a sprite descriptor's defaults (unit scales, an identity matrix).
constexpr uint32_t kSpriteDescInit = 0x82150E38;
// (out GuestString, value): the value's decimal digits as a text string.
constexpr uint32_t kDigitsToTextString = kNumberDigitString;

// The two global screen tasks: start (player, a, reset) and the alive test.
constexpr uint32_t kGlobalTaskFD80Start = 0x8214D8A8;  // the options menu set: (player mode, context, reset)
constexpr uint32_t kGlobalTaskFD80Alive = 0x8214D920;
constexpr uint32_t kGlobalTask1598Start = 0x82156998;
constexpr uint32_t kGlobalTask1598Alive = 0x82156A30;
// The online lobby's view reset: its transitions, held display objects and child view taken down.
constexpr uint32_t kLobbyViewReset = 0x8215A758;  // (lobby)

// ---- The options menu set (5620 bytes at 0x82B2FD80; layout in options_set_layout.h) ----
constexpr uint32_t kOptionsMenuSet = 0x82B2FD80;
constexpr uint32_t kOptionsContext = 0x82B2FD6C;     // 1 started from the in-game menu, 0 from the front end
constexpr uint32_t kOptionsPlayerMode = 0x82B3136C;  // the set's +5612
constexpr uint32_t kOptionsMenuSetVtable = 0x82047374;
constexpr uint32_t kOptionsTopMenuVtable = 0x82047214;        // M1
constexpr uint32_t kOptionsPagesMenuVtable = 0x82047240;      // M2
constexpr uint32_t kRecordsMenuVtable = 0x820472F0;           // M6
constexpr uint32_t kRecordsViewMenuVtable = 0x820471E8;       // M7
constexpr uint32_t kProfileSaveLoadMenuVtable = 0x8204731C;   // M8
constexpr uint32_t kOptionsAssetPagesMenuVtable = 0x82047348; // M9
constexpr uint32_t kOptionsMenuSetName = 0x820470B0;
constexpr uint32_t kOptionsAssetPagesMenuName = 0x820470A4;
constexpr uint32_t kOptionsMenuSetConstruct = 0x82155C10;
constexpr uint32_t kOptionsMenuSetDestruct = 0x82155838;
constexpr uint32_t kOptionsMenuSetDelete = 0x82155D68;  // (set, flags)
constexpr uint32_t kOptionsMenuSetStart = 0x8214D930;
constexpr uint32_t kOptionsMenuSetUpdate = 0x8214D9B0;
constexpr uint32_t kOptionsMenuSetEnd = 0x8214DC30;
constexpr uint32_t kOptionsMenuSetStartTask = kGlobalTaskFD80Start;
constexpr uint32_t kOptionsMenuSetAlive = kGlobalTaskFD80Alive;
constexpr uint32_t kOptionsAssetPagesMenuOpen = 0x8214D848;  // (menu, player mode) -> 1 registered
// The top menu (M1).
constexpr uint32_t kOptionsTopMenuDelete = 0x82155930;  // (menu, flags)
constexpr uint32_t kOptionsTopMenuStart = 0x8214DC58;
constexpr uint32_t kOptionsTopMenuUpdate = 0x8214DE40;
constexpr uint32_t kOptionsTopMenuOnCancel = 0x8214E018;  // (menu, player)
constexpr uint32_t kOptionsTopMenuOnConfirm = 0x8214E070;  // (menu, player)
// Shared with the records and profile menus, whose fields lie at the same offsets.
constexpr uint32_t kOptionsRowsEnd = 0x8214FB40;       // (menu) -> 1
constexpr uint32_t kOptionsRowsOnVertical = 0x8214FB78;  // (menu, direction) -> 1 when the new row is enabled
// The page screens: M2 (row 0) and M9 (row 7, with two asset loads and a caption layer of its own).
constexpr uint32_t kOptionsPagesMenuDelete = 0x821559A0;  // (menu, flags)
constexpr uint32_t kOptionsPagesMenuStart = 0x8214E0C0;
constexpr uint32_t kOptionsPagesMenuUpdate = 0x8214E160;
constexpr uint32_t kOptionsPagesMenuEnd = 0x8214E268;
constexpr uint32_t kOptionsPagesMenuOnCancel = 0x8214E2A0;
constexpr uint32_t kOptionsPagesMenuOnConfirm = 0x8214E2F8;
constexpr uint32_t kOptionsAssetPagesMenuDelete = 0x82155BC0;
constexpr uint32_t kOptionsAssetPagesMenuStart = 0x82150030;
constexpr uint32_t kOptionsAssetPagesMenuUpdate = 0x82150150;
constexpr uint32_t kOptionsAssetPagesMenuEnd = 0x82150250;
constexpr uint32_t kOptionsAssetPagesMenuDraw = 0x821502B0;
constexpr uint32_t kOptionsAssetPagesMenuOnCancel = 0x821503D0;
constexpr uint32_t kOptionsAssetPagesMenuOnConfirm = 0x82150430;
constexpr uint32_t kOptionsPageKinds = 0x82046A84;       // three words: M2's page transition kinds
constexpr uint32_t kOptionsAssetPageKinds = 0x82047030;  // M9's
// The records chooser (M6); its end and vertical move are the shared ones above.
constexpr uint32_t kRecordsMenuDelete = 0x82155B20;  // (menu, flags)
constexpr uint32_t kRecordsMenuStart = 0x8214F968;
constexpr uint32_t kRecordsMenuUpdate = 0x8214FA18;
constexpr uint32_t kRecordsMenuOnConfirm = 0x8214FBD0;
constexpr uint32_t kRecordsMenuOnCancel = kWindow + 0x10C;  // (menu, player)
// The records view (M7, inside M6) and its two selector tables of three words each.
constexpr uint32_t kRecordsViewMenuDelete = 0x82154FD8;  // (menu, flags): the view alone
constexpr uint32_t kRecordsViewMenuStart = 0x8214F500;
constexpr uint32_t kRecordsViewMenuUpdate = 0x8214F670;
constexpr uint32_t kRecordsViewMenuEnd = 0x8214F720;
constexpr uint32_t kRecordsViewMenuOnVertical = 0x8214F760;    // (menu, direction) -> 1 accepted
constexpr uint32_t kRecordsViewMenuOnHorizontal = 0x8214F850;  // (menu, direction) -> 1 accepted
constexpr uint32_t kRecordsViewMenuOnCancel = 0x8214F918;      // (menu, player)
constexpr uint32_t kRecordsViewInitialValues = 0x82047024;
constexpr uint32_t kRecordsViewLargestValues = 0x82047018;
// The profile save and load menu (M8); its end is the shared one above.
constexpr uint32_t kProfileSaveLoadMenuDelete = 0x82155B70;  // (menu, flags)
constexpr uint32_t kProfileSaveLoadMenuStart = 0x8214FC50;
constexpr uint32_t kProfileSaveLoadMenuUpdate = 0x8214FD10;
constexpr uint32_t kProfileSaveLoadMenuOnVertical = 0x8214FEE0;  // (menu, direction) -> 1 accepted
constexpr uint32_t kProfileSaveLoadMenuOnCancel = 0x8214FF38;    // (menu, player)
constexpr uint32_t kProfileSaveLoadMenuOnConfirm = 0x8214FF80;   // (menu, player)
// The control configuration menu (M3): six bindings as positions in the eleven-code table, and
// the vibration switch.
constexpr uint32_t kControlConfigMenuDelete = 0x82155A10;  // (menu, flags)
constexpr uint32_t kControlConfigMenuStart = 0x82150F10;
constexpr uint32_t kControlConfigMenuUpdate = 0x82151038;
constexpr uint32_t kControlConfigMenuEnd = 0x821511E8;
constexpr uint32_t kControlConfigMenuOnVertical = 0x8214E380;    // (menu, direction) -> 1
constexpr uint32_t kControlConfigMenuOnHorizontal = 0x8214E470;  // (menu, direction) -> 1
constexpr uint32_t kControlConfigMenuOnConfirm = 0x8214E548;     // (menu, player)
constexpr uint32_t kButtonCodesToIndices = 0x8214E5B8;  // (six words out, six 16-bit codes)
constexpr uint32_t kButtonCodes = 0x82046F80;           // eleven 16-bit codes
constexpr uint32_t kButtonCodeCount = 11;
constexpr uint32_t kControlConfigDialogName = 0x820470B8;  // the restore question's registry name
// The settings menu (M4): eight values of options record 0, each between 0 and its table word.
constexpr uint32_t kOptionsSettingsMenuDelete = 0x82155A60;  // (menu, flags)
constexpr uint32_t kOptionsSettingsMenuStart = 0x8214E618;
constexpr uint32_t kOptionsSettingsMenuUpdate = 0x8214E7F0;
constexpr uint32_t kOptionsSettingsMenuEnd = 0x8214E908;
constexpr uint32_t kOptionsSettingsMenuOnVertical = 0x8214EAC0;    // (menu, direction) -> 1 accepted
constexpr uint32_t kOptionsSettingsMenuOnHorizontal = 0x8214EBB0;  // (menu, direction) -> 1 accepted
constexpr uint32_t kOptionsSettingsMenuOnConfirm = 0x8214ECB8;     // (menu, player)
constexpr uint32_t kOptionsSettingsLargestValues = 0x82046F98;     // eight words
constexpr uint32_t kOptionsSettingsMenuDraw = 0x821520F0;
// The range settings menu (M5): the analog part of the player's control block, and the scales that
// turn the block's floats into row values (in) and back (out).
constexpr uint32_t kRangeSettingsMenuDelete = 0x82155AD0;  // (menu, flags)
constexpr uint32_t kRangeSettingsMenuStart = 0x82155048;
constexpr uint32_t kRangeSettingsMenuUpdate = 0x8214ED28;
constexpr uint32_t kRangeSettingsMenuEnd = 0x8214EF98;
constexpr uint32_t kRangeSettingsMenuOnVertical = 0x8214F170;    // (menu, direction) -> 1
constexpr uint32_t kRangeSettingsMenuOnHorizontal = 0x8214F2F0;  // (menu, direction) -> 1 accepted
constexpr uint32_t kRangeSettingsMenuOnConfirm = 0x8214F490;     // (menu, player)
constexpr uint32_t kRangeSettingsLargestValues = 0x82046FD8;     // eight words
constexpr uint32_t kRangeScaleIn0 = 0x820023C0, kRangeScaleIn = 0x82046A64;     // f32: row 0, rows 2-7
constexpr uint32_t kRangeScaleOut0 = 0x8204473C, kRangeScaleOut = 0x82044744;   // f32
// The range settings draw and the game data it reads (f32 unless named otherwise).
constexpr uint32_t kRangeSettingsMenuDraw = 0x82152518;
constexpr uint32_t kRangeFontSize = 0x82047130;  // the rows' list font size (the ranking's name width too)
constexpr uint32_t kRangeRowGap = kRangeScaleIn;            // added to the value rows' pitch
constexpr uint32_t kRangePairStep = 0x8204711C;             // g: from one pair to the next
constexpr uint32_t kRangeHighlightRise = 0x82047120, kRangeHighlightHeight = 0x82047124;
constexpr uint32_t kRangeSpanScale = kRangeScaleOut;        // f: a row value's part of the bar
constexpr uint32_t kRangeSpanRise = 0x82047128, kRangeSpanHeight = 0x8204712C;
constexpr uint32_t kRangeHighEndTurn = 0x82003110;          // the range cursor's turn on a high end
constexpr uint32_t kRangeArrowScale = 0x82002718;
// Draws of the set's caption and the top menu's rows, and the game data they read.
constexpr uint32_t kOptionsMenuSetDraw = 0x82151550;
constexpr uint32_t kOptionsTopMenuDraw = 0x82151650;
constexpr uint32_t kOptionsListFontSize = 0x82046A70;     // f32
constexpr uint32_t kOptionsListCharSpacing = 0x82046A6C;  // f32
constexpr uint32_t kOptionsListLineGap = 0x82000B64;      // f32, also added to the row pitch
constexpr uint32_t kOptionsDimFactor = 0x820470E0;        // f32: a dimmed row's opacity factor
constexpr uint32_t kOptionsTitleFontWidth = 0x82047118;   // f32
constexpr uint32_t kOptionsTitleFontHeight = 0x820470DC;  // f32
constexpr uint32_t kOptionsCentreFactor = 0x82000A80;     // f32: a text's middle (height or width times it)
constexpr uint32_t kOptionsArrowScale = 0x820008B8;       // f32
constexpr uint32_t kOptionsLabelFontSize = 0x82047134;    // f32: page labels; the records' second font width
constexpr uint32_t kOptionsDescriptionFontSize = 0x820470EC;  // f32
constexpr uint32_t kOptionsTwoTextFormat = 0x820470D0;    // the asset page's first two lines
// The records view's lower half: font sizes, steps, formats and the sheet's fixed strings.
constexpr uint32_t kRecordsLowerSpacing = 0x82046A68;     // f32: the list font's +44 there
constexpr uint32_t kRecordsNameFontHeight = 0x820471A8;   // f32
constexpr uint32_t kRecordsLineStep = 0x820471A4;         // f32 S
constexpr uint32_t kRecordsColumnStep = 0x82047158;       // f32 R
constexpr uint32_t kRecordsSheetFontWidth = 0x8204715C;   // f32
constexpr uint32_t kRecordsSheetFontHeight = 0x82074FD4;  // f32
constexpr uint32_t kRecordsSheetSpacing = 0x82047150;     // f32
constexpr uint32_t kRecordsNumberFormat = 0x820471A0;     // one number
constexpr uint32_t kRecordsThreeTextFormat = 0x82047194;  // three strings
constexpr uint32_t kRecordsHeading = 0x82047160;          // three 16-byte strings
constexpr uint32_t kRecordsHeadEmpty = 0x82047154;
constexpr uint32_t kRecordsHeadA1 = 0x82047148, kRecordsHeadA2 = 0x8204714C, kRecordsHeadA3 = 0x82047144;
constexpr uint32_t kRecordsHeadB1 = 0x82047140, kRecordsHeadB2 = 0x82047138, kRecordsHeadB3 = 0x8204713C;
constexpr uint32_t kRecordsMenuDraw = 0x82152F98;
constexpr uint32_t kProfileSaveLoadMenuDraw = 0x82153250;
constexpr uint32_t kOptionsPagesMenuDraw = 0x82153578;
constexpr uint32_t kRecordsViewMenuDraw = 0x82153FB0;
// The control configuration draw and the game data it reads.
constexpr uint32_t kControlConfigMenuDraw = 0x82151870;
constexpr uint32_t kControlConfigListFontSize = kRecordsSheetFontHeight;  // f32
constexpr uint32_t kControlConfigArrowScale = 0x82047114;                 // f32
constexpr uint32_t kControlConfigTableDivisor = 0x82000B68;  // f32, with the language flag set (else the spacing)
constexpr uint32_t kControlConfigValueFormat = 0x820470E4;   // the table's values
// The legend's glyph strings, entries 0, 1, 3, 4 and 5.
constexpr uint32_t kLegendGlyph0 = 0x8204710C, kLegendGlyph1 = 0x82047104, kLegendGlyph3 = 0x820470FC;
constexpr uint32_t kLegendGlyph4 = 0x820470F4, kLegendGlyph5 = 0x820470F0;
// The members' constructors and destructors, (menu) -> menu.
constexpr uint32_t kControlConfigMenuConstruct = 0x82155288;
constexpr uint32_t kControlConfigMenuDestruct = 0x82155340;
constexpr uint32_t kOptionsSettingsMenuConstruct = 0x821553C0;
constexpr uint32_t kRangeSettingsMenuConstruct = 0x82155430;
constexpr uint32_t kRangeSettingsMenuDestruct = 0x821554E8;
constexpr uint32_t kRecordsMenuDestruct = 0x82155568;  // M7 with it
constexpr uint32_t kRecordsViewMenuConstruct = 0x82154F68;
constexpr uint32_t kProfileSaveLoadMenuConstruct = 0x821555E8;
constexpr uint32_t kProfileSaveLoadMenuDestruct = 0x82155690;
constexpr uint32_t kOptionsAssetPagesMenuConstruct = 0x82155710;
constexpr uint32_t kOptionsAssetPagesMenuDestruct = 0x821557B8;
// The set's static initialiser and exit routine.
constexpr uint32_t kOptionsMenuSetInitialiser = 0x824FAE30;
constexpr uint32_t kOptionsMenuSetExit = 0x824FDA48;
constexpr uint32_t kOptionsMenuSetInitialiserSlot = 32;
constexpr uint32_t kControlConfigMenuVtable = 0x8204726C;   // M3
constexpr uint32_t kOptionsSettingsMenuVtable = 0x82047298; // M4
constexpr uint32_t kRangeSettingsMenuVtable = 0x820472C4;   // M5
// The registry names of members M1-M8 (the image's own are its data; any distinct names serve).
constexpr uint32_t kOptionsMemberNames = 0x7D600100;  // eight 16-byte strings
constexpr uint32_t kProfileDialogName = 0x7D600180;   // the load question's registry name (16 bytes)
constexpr uint32_t kRangeDialogName = 0x7D6001B0;    // the restore question's registry name (16 bytes)
// The asset page's last-page texts (no image address fixes them): font width and height, then the
// pen x, y of each of the three lines (f32).
constexpr uint32_t kAssetPageTextLayout = 0x7D600190;  // eight f32

// ---- The online ranking browser: the task (1456 bytes at 0x82B31598) and its menu at +80 ----
constexpr uint32_t kOnlineRankingTask = 0x82B31598;
constexpr uint32_t kOnlineRankingEntryMode = 0x82B31580;  // 0 full access, 1 browse, 2 fixed board
constexpr uint32_t kOnlineRankingTaskVtable = 0x8204753C;
constexpr uint32_t kOnlineRankingMenuVtable = 0x82047510;
constexpr uint32_t kOnlineRankingTaskStart = 0x82156A40;
constexpr uint32_t kOnlineRankingTaskUpdate = 0x82156A98;
constexpr uint32_t kOnlineRankingTaskEnd = 0x82156DB0;
constexpr uint32_t kOnlineRankingTaskDraw = 0x82157BB8;
constexpr uint32_t kOnlineRankingMenuStart = 0x82156E08;
constexpr uint32_t kOnlineRankingMenuEnd = 0x82157078;
constexpr uint32_t kOnlineRankingMenuOnVerticalMove = 0x821570E0;    // (menu, direction) -> 1
constexpr uint32_t kOnlineRankingMenuOnHorizontalMove = 0x821572F0;  // (menu, direction) -> 0 without a list
constexpr uint32_t kOnlineRankingMenuOnCancel = 0x821573C8;          // (menu, player)
constexpr uint32_t kOnlineRankingMenuOnConfirm = 0x82157420;         // (menu, player)
constexpr uint32_t kOnlineRankingMenuUpdate = 0x82157528;
constexpr uint32_t kOnlineRankingMenuDraw = 0x82158278;
constexpr uint32_t kOnlineRankingMenuConstruct = 0x821590F0;
constexpr uint32_t kOnlineRankingMenuDestruct = 0x82159208;
constexpr uint32_t kOnlineRankingMenuDeletingDestruct = 0x821592C0;  // (menu, flags)
constexpr uint32_t kOnlineRankingTaskConstruct = 0x82159310;
constexpr uint32_t kOnlineRankingTaskDestruct = 0x821593F0;
constexpr uint32_t kOnlineRankingTaskDeletingDestruct = 0x821594A0;  // (task, flags)
// Registry names and the download buffer's tag (strings of the image).
constexpr uint32_t kOnlineRankingMenuName = 0x82047458;
constexpr uint32_t kOnlineRankingTaskName = 0x82047468;
constexpr uint32_t kOnlineRankingNoticeName = 0x82047470;
constexpr uint32_t kOnlineRankingHintName = 0x82047478;
constexpr uint32_t kOnlineRankingQuestionName = 0x82047480;
// (menu, start): the statistics request of the current board and view.
constexpr uint32_t kOnlineRankingRequestPage = kWindow + 0x200;
constexpr uint32_t kOnlineRankingMenuClose = kWindow + 0x204;  // (menu)
constexpr uint32_t kOnlineRankingMenuBusy = kWindow + 0x208;   // (menu) -> 1 while anything is alive
constexpr uint32_t kOnlineRankingInitialiser = 0x824FAF50;
constexpr uint32_t kOnlineRankingExit = 0x824FDAC8;
constexpr uint32_t kOnlineRankingInitialiserSlot = 36;
// Game data the draws read.
constexpr uint32_t kRankFormat = kNumberFormat;            // one number argument
constexpr uint32_t kRankingGlyphLeft = 0x82047500, kRankingGlyphRight = 0x820474F8;
constexpr uint32_t kRankingMarkerSet = 0x820474D0, kRankingMarkerClear = 0x820474D4;
constexpr uint32_t kRankingGlyphGap = 0x82047508;       // f32
constexpr uint32_t kRankingListFontSize = 0x820474F4;   // f32
constexpr uint32_t kRankingListSpacingY = 0x820474F0;   // f32
constexpr uint32_t kRankingHighlightInset = 0x820474EC; // f32
constexpr uint32_t kRankingStatusOffset = 0x820474E8;   // f32
constexpr uint32_t kRankingRowSpacingX = 0x820474E4;    // f32
constexpr uint32_t kRankingRankFontWidth = 0x820474E0;  // f32, also the selection bar's height
constexpr uint32_t kRankingRankFontHeight = 0x820474DC; // f32
constexpr uint32_t kRankingRowStep = 0x820474D8;        // f32
constexpr uint32_t kRankingNameFontWidth = 0x82047130;  // f32

}  // namespace game::hud::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace hu = hud::addr;
}  // namespace game
