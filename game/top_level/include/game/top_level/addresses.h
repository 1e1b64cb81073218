#pragma once
// Guest addresses of the game's top level (subsystem 4): the frame clock, random numbers, the game
// context and command line, the staged message transfer, the game's tasks and global objects, and
// the game's callbacks. The memory's and the registry's addresses, which most of the game stands on,
// are books of their own (heap_addresses.h, registry_addresses.h); a file that needs only those
// includes them alone.

#include <cstdint>

#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"

namespace game::top_level::addr {

// ---- Frame clock ----
constexpr uint32_t kFrameClockStepCount = 0x821FC560;
constexpr uint32_t kFrameClockResetFrameTimers = 0x821FC570;
constexpr uint32_t kFrameClockSampleStartTimer = 0x821FC5B0;
constexpr uint32_t kFrameClockSampleUpdateTimer = 0x821FC5F0;
constexpr uint32_t kFrameClockStartDrawTimer = 0x821FC630;
constexpr uint32_t kRequestExit = 0x821FC640;
constexpr uint32_t kIsExitRequested = 0x821FC650;
constexpr uint32_t kFrameClockFlagB = 0x821FC660;
constexpr uint32_t kFrameClockFlagC = 0x821FC670;
constexpr uint32_t kFrameClockCounter = 0x821FC680;
constexpr uint32_t kFrameClockComputeSteps = 0x821FC690;
constexpr uint32_t kFrameClockInit = 0x821FC770;
constexpr uint32_t kFrameClockResetPeaks = 0x821FC898;
constexpr uint32_t kFrameClockBeginLogic = 0x821FC8E8;
constexpr uint32_t kFrameClockPresent = 0x821FC940;

// ---- Random numbers ----
constexpr uint32_t kMtSeed = 0x821AA0B8;
constexpr uint32_t kRandomNextU32 = 0x821AA250;
constexpr uint32_t kRandomChance = 0x821AA300;

// ---- Game context and command line ----
constexpr uint32_t kGameContextInit = 0x8219B380;
constexpr uint32_t kStringVectorAppendCStrings = 0x8219B440;
constexpr uint32_t kGameParseCommandLine = 0x8219B4F0;

// ---- Staged message transfer ----
constexpr uint32_t kHandlerQueryChain = 0x8219C600;  // (stream, message) -> the stream's error word

// ---- Shared routines ----
constexpr uint32_t kSharedReturnOne = 0x824007E0;  // returns 1, whatever it is given

// ---- Data of the image: frame clock and random numbers ----
constexpr uint32_t kFrameClock = 0x833F2E28;           // FrameClock, 248 bytes
constexpr uint32_t kFrameClockThreadId = 0x833F2E20;   // u32
constexpr uint32_t kFrameClockThreadFlag = 0x833F2E24;  // u8
constexpr uint32_t kFrameClockSnapTolerance = 0x8205A7C4;  // f32
constexpr uint32_t kFrameClockRatioValue = 0x8205A7D8;     // f32: start value of numerator and denominator
constexpr uint32_t kRandomUnitScale = 0x82072DC8;          // f32: one unit of the 23-bit draw

// ---- Data of the image: game context and command line ----
constexpr uint32_t kGameContext = 0x82B3AA08;  // GameContext, 192 bytes
constexpr uint32_t kOptionPrefix = 0x82063F20;  // its first character starts every option
// The texts of the 21 rows of the option table, in row order.
constexpr uint32_t kOptionTexts[21] = {
    0x820721C4, 0x82072158, 0x82072160, 0x82072164, 0x82072168, 0x8207216C, 0x82072170,
    0x82072174, 0x8207217C, 0x82072184, 0x8207218C, 0x82072194, 0x8207219C, 0x820721A4,
    0x820721E8, 0x820721CC, 0x820721D8, 0x820721E0, 0x820721AC, 0x820721B8, 0x820721BC};
// The usage lines, in print order; the first takes the program name.
constexpr uint32_t kUsageFormats[20] = {
    0x82072140, 0x82072128, 0x82072104, 0x820720E4, 0x820720CC, 0x820720B0, 0x8207207C,
    0x82072060, 0x82072034, 0x82072010, 0x82071FF0, 0x82071FD0, 0x82071FB0, 0x82071F90,
    0x82071F70, 0x82071F50, 0x82071F2C, 0x82071F08, 0x82071EDC, 0x82071EB8};

// ---- Game load task and the game's asset loads ----
constexpr uint32_t kGameAssetsInit = 0x821FF290;
constexpr uint32_t kGameAssetsShutdown = 0x821FF2C0;
constexpr uint32_t kGameLoadTaskBegin = 0x821FF380;
constexpr uint32_t kGameLoadTaskStop = 0x821FF398;
constexpr uint32_t kGameLoadTaskAlive = 0x821FF3A8;  // -> 1 while alive
constexpr uint32_t kGameLoadTaskStart = 0x821FF3B8;
constexpr uint32_t kGameLoadTaskEnd = 0x821FF418;
constexpr uint32_t kGameLoadTaskDraw = 0x821FF470;
constexpr uint32_t kGameLoadTaskUpdate = 0x821FF708;

// ---- Machine task (the registry object that runs the emulated machine) ----
constexpr uint32_t kMachineTaskStart = 0x821FFCA0;
constexpr uint32_t kMachineTaskEnd = 0x821FFCF0;
constexpr uint32_t kMachineTaskLateDraw = 0x821FFD18;
constexpr uint32_t kMachineTaskRegister = 0x821FFD78;  // -> 1 registered, 0 refused
// (flag): a nonzero low byte asks the registry to suspend the machine task, 0 to resume it.
constexpr uint32_t kMachineTaskSetSuspended = 0x821FFD90;
// -> 1 when the machine task is registered and either not yet started or suspended.
constexpr uint32_t kMachineTaskIsSuspended = 0x821FFDB0;
// (flag): a nonzero low byte asks the registry to pause the machine task (drawn, not updated), 0 to
// resume it.
constexpr uint32_t kMachineTaskSetPaused = 0x821FFDC0;
// (): unless the task is suspended, marks it to run one frame and asks the registry to resume it.
constexpr uint32_t kMachineTaskResumeMarked = 0x821FFDE0;
constexpr uint32_t kMachineTaskUpdate = 0x821FFE30;
constexpr uint32_t kMachineTaskDraw = 0x821FFE60;

// ---- Start-up sequence ----
constexpr uint32_t kStartupRequestStart = 0x821FCA08;
constexpr uint32_t kStartupRequestUpdate = 0x821FCA50;
constexpr uint32_t kStartupRequestEnd = 0x821FCB70;
constexpr uint32_t kStartupSequenceReset = 0x821FCB98;
constexpr uint32_t kStartupSequenceStart = 0x821FCBD0;
constexpr uint32_t kStartupSequenceUpdate = 0x821FCC40;
constexpr uint32_t kStartupSequenceDelete = 0x821FCD80;  // (object, flags) -> object
constexpr uint32_t kStartupSequenceDraw = 0x821FCE40;
constexpr uint32_t kStartupSequenceListRelease = 0x821FD048;  // -> 1

// ---- Display sequence tasks ----
constexpr uint32_t kGlobalTask30E0Start = 0x821FEE48;
constexpr uint32_t kGlobalTask30E0End = 0x821FEEA8;
constexpr uint32_t kGlobalTask3088Start = 0x821FEEF0;
constexpr uint32_t kGlobalTask3088End = 0x821FEF38;
constexpr uint32_t kGlobalTask30E0Stop = 0x821FEF90;
constexpr uint32_t kGlobalTask30E0Alive = 0x821FEFA0;  // -> 1 while alive
constexpr uint32_t kGlobalTask3088Stop = 0x821FEFB0;
constexpr uint32_t kGlobalTask3088Alive = 0x821FEFC0;  // -> 1 while alive
constexpr uint32_t kGlobalTask3088Update = 0x821FEFD0;
constexpr uint32_t kGlobalTask30E0Update = 0x821FF0C0;
constexpr uint32_t kGlobalTask322CBegin = 0x821FFE90;
constexpr uint32_t kGlobalTask322CStop = 0x821FFEA8;
constexpr uint32_t kGlobalTask322CAlive = 0x821FFEB8;

// ---- The shared overlay ----
constexpr uint32_t kOverlayRegister = 0x82203870;
constexpr uint32_t kOverlayRequestEnd = 0x82203888;
constexpr uint32_t kOverlayStart = 0x82203898;
constexpr uint32_t kOverlayUpdate = 0x822038C8;
constexpr uint32_t kOverlayEnd = 0x82203918;
constexpr uint32_t kOverlaySetSlot = 0x82203978;  // (overlay, slot, key, element, flags, start, end marker)
constexpr uint32_t kOverlayDrawMessage = 0x82203A20;  // (overlay)
constexpr uint32_t kOverlayDrawPass = 0x82203DE8;
constexpr uint32_t kOverlayDrawNothing = 0x82203E04;
constexpr uint32_t kOverlayPost = 0x82203E08;  // (overlay, kind)
// Post a display of kind n (kind 5 takes its variant in r4).
constexpr uint32_t kOverlayPostKind0 = 0x822040C0;
constexpr uint32_t kOverlayPostKind1 = 0x822040D0;
constexpr uint32_t kOverlayPostKind2 = 0x822040E0;
constexpr uint32_t kOverlayPostKind3 = 0x822040F0;
constexpr uint32_t kOverlayPostKind5 = 0x82204100;
constexpr uint32_t kOverlayPostKind4 = 0x82204118;
constexpr uint32_t kOverlayPostKind6 = 0x82204128;
constexpr uint32_t kOverlayPostKind7 = 0x82204138;
constexpr uint32_t kOverlayPostKind8 = 0x82204148;
constexpr uint32_t kOverlayPostVariant = 0x82204158;  // (_, variant, flag): kind 5 with the flag, else 9

// ---- Data of the image: the top level's registry objects ----
constexpr uint32_t kStartupSequenceRecord = 0x833F2F20;  // 32 bytes
constexpr uint32_t kStartupSequenceTask = 0x833F2F50;    // the outer object; the inner one at +76
constexpr uint32_t kGlobalTask3088 = 0x833F3088;  // 84 bytes
constexpr uint32_t kGameAssetsReady = 0x833F3140;  // u8
constexpr uint32_t kGameLoadTask = 0x833F3154;     // 96 bytes
constexpr uint32_t kGlobalTask30E0 = 0x833F30E0;  // 96 bytes
constexpr uint32_t kMachineTask = 0x833F31CC;     // 96 bytes
constexpr uint32_t kGlobalTask322C = 0x833F322C;  // 188 bytes
constexpr uint32_t kOverlayManagerHolder = 0x833F3304;
constexpr uint32_t kOverlayObject = 0x833F3308;   // 104 bytes
constexpr uint32_t kStartupRequestVtable = 0x82078300;
constexpr uint32_t kStartupRequestName = 0x82078318;
constexpr uint32_t kStartupSequenceVtable = 0x82078330;
constexpr uint32_t kStartupLineB = 0x82078348;  // 39 characters
constexpr uint32_t kStartupLineA = 0x82078370;  // 29 characters
constexpr uint32_t kStartupCellHeight = 0x82044684;  // f32
constexpr uint32_t kTextColourPointer = 0x82502FA0;  // -> the default text colour word
constexpr uint32_t kGlobalTask30E0Vtable = 0x820783DC;
constexpr uint32_t kGlobalTask3088Vtable = 0x820783F8;
constexpr uint32_t kSoundBankName = 0x82078414;
constexpr uint32_t kGameLoadTaskName = 0x8207842C;
constexpr uint32_t kGameLoadTaskVtable = 0x82078440;
constexpr uint32_t kTitleCueLevel = 0x82078458;         // f32: region classes 1 and 2
constexpr uint32_t kTitleCueLevelClass0 = 0x8207845C;   // f32
constexpr uint32_t kTitleStreamName = 0x82078460;
constexpr uint32_t kNoCueLevel = 0x820009A4;            // f32 -1.0
constexpr uint32_t kLoadTextSize = 0x820474D8;          // f32: the load text's width and height
constexpr uint32_t kMachineTaskVtable = 0x82078484;
constexpr uint32_t kMachineTaskName = 0x8207849C;
constexpr uint32_t kGlobalTask322CName = 0x820784A4;
constexpr uint32_t kGlobalTask322CVtable = 0x820784B4;
constexpr uint32_t kOverlayName = 0x820785EC;
constexpr uint32_t kOverlayVtable = 0x820785FC;
constexpr uint32_t kOverlayRangeEnd = 0x82078614;    // f32: kinds 3 and 7, slot 0's range end
constexpr uint32_t kOverlayRangeStart = 0x82078618;  // f32: kinds 3 and 7, slot 0's range start
constexpr uint32_t kSharedWordDefaultPointer = 0x82502F8C;  // -> the shared word's default
// The overlay message's floats: title and body sizes, the font's two spacing floats, the vertical
// placement factor, and the one-argument format.
constexpr uint32_t kOverlayTitleSize = 0x82047134;
constexpr uint32_t kOverlayBodySize = 0x82074FD4;
constexpr uint32_t kTextCellWidth = 0x82046A6C;
constexpr uint32_t kOverlayShadowOffset = 0x82000B64;
constexpr uint32_t kVerticalPlacement = 0x82000A80;
constexpr uint32_t kOneTextFormat = 0x820470CC;

// ---- Routines no image address fixes: the subsystem's window ----
constexpr uint32_t kWindow = 0x8F040000;

// ---- Global objects: the initialisers of the game's global objects and their exit thunks ----
// One row of the object-initialiser table that the top level builds: its number (the slot, from
// 1), its initialiser, the object it builds (0: none) and the exit thunk it registers (0: none).
// The rows not listed here are built by their objects' owners.
struct GlobalRowAddresses {
  uint32_t row, initialiser, object, thunk;
};
inline constexpr GlobalRowAddresses kGlobalRows[] = {
    {1, 0x824FA918, 0x82557E14, 0x824FD798},
    {2, 0x824FA950, 0x82557D90, 0x824FD810},
    {3, 0x824FA9B8, 0x82557D80, 0x824FD7A8},
    {4, 0x824FA9C8, 0x82557E3C, 0x824FD820},
    {5, 0x824FAA00, 0x82557E8C, 0x824FD898},
    {6, 0x824FAA40, 0x82557E2C, 0x824FD840},
    {7, 0x824FAA50, 0x82557E40, 0x824FD830},
    {8, 0x824FAA98, 0x82558180, 0},
    {9, 0x824FAAA8, 0x82B27730, 0},
    {10, 0x824FAAC0, 0x82B27998, 0x824FD8E0},
    {11, 0x824FAAF8, 0x82B27A38, 0},
    {12, 0x824FAB48, 0x82B279B8, 0},
    {13, 0x824FAB58, 0x82B27B38, 0},
    {16, 0x824FABA8, 0x82B27BD8, 0},
    {17, 0x824FABC0, 0x82500678, 0x824FD930},
    {18, 0x824FABD0, 0x8250068C, 0x824FD948},
    {19, 0x824FABE0, 0x825006A0, 0x824FD960},
    {20, 0x824FABF0, 0x825006B4, 0x824FD978},
    {21, 0x824FAC00, 0x825006C8, 0x824FD990},
    {22, 0x824FAC10, 0x825006DC, 0x824FD9A8},
    {23, 0x824FAC20, 0x825006F0, 0x824FD9C0},
    {27, 0x824FAD00, 0x82B2F948, 0x824FDA08},
    {30, 0x824FADC0, 0x82B2FD4C, 0x824FDA28},
    {31, 0x824FADF8, 0x82B31374, 0x824FDA38},
    {33, 0x824FAE68, 0x82B31388, 0x824FDA58},
    {34, 0x824FAEA0, 0x82B3138C, 0x824FDA68},
    {35, 0x824FAF18, 0x82B31594, 0x824FDAB8},
    {37, 0x824FAF88, 0x82B31B48, 0x824FDAD8},
    {39, 0x824FAFF8, 0x82B33650, 0x824FDAF8},
    {41, 0x824FB068, 0x82B33664, 0x824FDB18},
    {43, 0x824FB0D8, 0x82B33824, 0x824FDB80},
    {44, 0x824FB110, 0x825020E4, 0x824FDB90},
    {45, 0x824FB120, 0x825020F0, 0x824FDBA8},
    {46, 0x824FB130, 0x825020FC, 0x824FDBC0},
    {47, 0x824FB140, 0x82502108, 0x824FDBD8},
    {48, 0x824FB150, 0x82B34434, 0x824FDBF0},
    {49, 0x824FB188, 0x82B34435, 0x824FDC00},
    {51, 0x824FB280, 0x82B34458, 0x824FDC50},
    {52, 0x824FB2B8, 0x82502400, 0},
    {53, 0x824FB428, 0x82B34484, 0x824FDC60},
    {55, 0x824FB538, 0, 0x824FDD10},
    {56, 0x824FB568, 0x825024D0, 0x824FDCC0},
    {57, 0x824FB5F0, 0x82B35B98, 0x824FDD60},
    {58, 0x824FB628, 0x82502548, 0x824FDD70},
    {59, 0x824FB638, 0x82B35BBC, 0x824FDDD8},
    {60, 0x824FB670, 0x82B35BC0, 0x824FDDE8},
    {61, 0x824FB6C8, 0x82B3A3D4, 0x824FDE38},
    {63, 0x824FB748, 0x82B3A3D8, 0x824FDE58},
    {67, 0x824FB818, 0x82B3AA00, 0x824FDEC0},
    {68, 0x824FB850, 0x82B3AA01, 0x824FDED0},
    {69, 0x824FB888, 0x82B3AA08, 0x824FDEE0},
    {70, 0x824FB8C0, 0x82B3AB18, 0},
    {71, 0x824FB8D0, 0x82B3AB68, 0x824FDF38},
    {72, 0x824FB908, 0x82502B84, 0x824FDF48},
    {73, 0x824FB918, 0x82B3AB7C, 0x824FDF60},
    {74, 0x824FB950, 0x82502BB4, 0x824FDF70},
    {75, 0x824FB960, 0x82B3B8C5, 0x824FDF88},
    {76, 0x824FB998, 0x82B3B8C4, 0x824FDF98},
    {79, 0x824FBA40, 0x82B3C024, 0x824FDFC8},
    {80, 0x824FBA78, 0x82502D00, 0x824FDFD8},
    {83, 0x824FBB40, 0x82B3C264, 0x824FE050},
    {84, 0x824FBB78, 0x82B3C270, 0x824FE060},
    {87, 0x824FBBF0, 0x82B3C660, 0x824FE0B8},
    {89, 0x824FBC60, 0x82B3CB80, 0x824FE118},
    {90, 0x824FBCA0, 0x82B3CE00, 0},
    {91, 0x824FBCF0, 0x82502E88, 0x824FE120},
    {93, 0x824FBD10, 0x82B59FE7, 0},
    {94, 0x824FBD20, 0x82B59FE8, 0},
    {95, 0x824FBD30, 0, 0},
    {96, 0x824FBD80, 0x82E1C130, 0},
    {97, 0x824FBD90, 0x82E1C131, 0},
    {98, 0x824FBDA0, 0x82E1C135, 0},
    {99, 0x824FBDB0, 0x82E1C133, 0},
    {100, 0x824FBDC0, 0x82E1C134, 0},
    {101, 0x824FBDD0, 0x82E1C132, 0},
    {102, 0x824FBDE0, 0x82E1C136, 0},
    {103, 0x824FBDF0, 0x82E1C13A, 0},
    {104, 0x824FBE00, 0x82E1C13D, 0},
    {105, 0x824FBE10, 0x82E1C13E, 0},
    {106, 0x824FBE20, 0x82E1C13F, 0},
    {107, 0x824FBE30, 0x82E1C148, 0x824FE1E8},
    {108, 0x824FBE40, 0x82E1CB50, 0x824FE1F8},
    {109, 0x824FBE50, 0x82E1CBB1, 0x824FE250},
    {110, 0x824FBE88, 0x82E1CBB2, 0x824FE260},
    {111, 0x824FBEC0, 0x82E1CBEC, 0x824FE270},
    {113, 0x824FBF30, 0x82E1ED2C, 0x824FE290},
    {115, 0x824FBFA8, 0x82E1ED68, 0x824FE320},
    {116, 0x824FBFE0, 0x82E1ED40, 0x824FE398},
    {117, 0x824FBFF0, 0x82E1ED30, 0x824FE330},
    {118, 0x824FC000, 0x82E1EE60, 0x824FE3A8},
    {119, 0x824FC038, 0x82E1EE4C, 0},
    {120, 0x824FC060, 0x82E1F48C, 0x824FE3F8},
    {121, 0x824FC098, 0x82E1F490, 0x824FE408},
    {123, 0x824FC108, 0x82E20880, 0},
    {124, 0x824FC118, 0x82E28E10, 0x824FE420},
    {125, 0x824FC138, 0x833ECD28, 0x824FE428},
    {126, 0x824FC170, 0x833ECD29, 0x824FE438},
    {127, 0x824FC1A8, 0x833EACE0, 0x824FE498},
    {129, 0x824FC2E8, 0x833ECDC4, 0x824FE458},
    {136, 0x824FC568, 0x833F2EB0, 0},
    {137, 0x824FC5C0, 0x833F3068, 0x824FE558},
    {138, 0x824FC5F8, 0x833F3069, 0x824FE568},
    {139, 0x824FC630, 0x833F2F20, 0x824FE578},
    {140, 0x824FC6A8, 0, 0x824FE5B8},
    {141, 0x824FC6D8, 0x833F30DC, 0x824FE5C0},
    {142, 0x824FC710, 0x833F30E0, 0x824FE5D0},
    {143, 0x824FC758, 0x833F3088, 0x824FE5E0},
    {144, 0x824FC7A0, 0x833F31B4, 0x824FE5F0},
    {145, 0x824FC7D8, 0x833F31B5, 0x824FE600},
    {146, 0x824FC810, 0x833F3154, 0x824FE610},
    {147, 0x824FC890, 0x833F31C8, 0x824FE620},
    {148, 0x824FC8C8, 0x833F31CC, 0x824FE630},
    {149, 0x824FC910, 0x833F32E8, 0x824FE640},
    {150, 0x824FC948, 0x833F322C, 0x824FE650},
    {151, 0x824FC9D8, 0x833F3304, 0x824FE6A0},
    {152, 0x824FCA10, 0x833F3308, 0x824FE6B0},
};
constexpr uint32_t kGlobalTask138CVtable = 0x820473E8;  // the menu object 0x82B3138C
constexpr uint32_t kEmuEventDispatcherVtable = 0x8205A868;  // the emulated-event dispatcher's own class

}  // namespace game::top_level::addr

// ---- Game top level: the callbacks, initialisation and teardown, and the frame ----
namespace game::top_level::addr {
constexpr uint32_t kGameInit = 0x8219AC70;
constexpr uint32_t kGameTeardown = 0x8219AD20;        // -> 1 call again next frame, 0 done
constexpr uint32_t kGameExitCallback = 0x8219ADC8;
constexpr uint32_t kGameDraw = 0x8219ADF8;
constexpr uint32_t kGameRunCallback = 0x8219AEB0;
constexpr uint32_t kPhaseTimesUpdatePeaks = 0x8219B110;  // (game context)
constexpr uint32_t kGameUpdate = 0x8219B1D0;
constexpr uint32_t kGameFrameCallback = 0x8219B320;
constexpr uint32_t kGameStartCallback = 0x8219B348;
constexpr uint32_t kGamePreInit = 0x8219BC80;
constexpr uint32_t kGamePreInitCallback = 0x8219BCF0;  // (argc, argv): installs the first update callback
// No image address fixes the data below; it takes the subsystem's data window.
constexpr uint32_t kGameDataWindow = 0x7C400000;
constexpr uint32_t kTeardownFramesWaited = kGameDataWindow + 0x000;  // u32: teardown calls that found an object ending
}  // namespace game::top_level::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace tl = top_level::addr;
}  // namespace game
