#pragma once
// Guest addresses of the native routines of the emulated machine (subsystem 13) and the game-image
// data they read.

#include <cstdint>

namespace game::emu_native::addr {

// No image address fixes these routines; they take the subsystem's window of the table. Each takes
// the entry flag (only its low byte counts: non-zero ends with the emulated return) and returns 0,
// unless its line says otherwise.
constexpr uint32_t kWindow = 0x8F0D0000;

// ---- Contact pass ----
constexpr uint32_t kNativeProcA = kWindow + 0x000;
constexpr uint32_t kContactScan = kWindow + 0x004;            // (budget)
constexpr uint32_t kSlotCornerPointsUpdate = kWindow + 0x008; // (emulated address of a slot entry)
constexpr uint32_t kContactPairCheck = kWindow + 0x00C;
constexpr uint32_t kContactResolveChooseAxis = kWindow + 0x010;
constexpr uint32_t kContactResolveAxisOne = kWindow + 0x014;
constexpr uint32_t kContactResolveAxisTwo = kWindow + 0x018;
constexpr uint32_t kContactSeparateAxisOne = kWindow + 0x01C;
constexpr uint32_t kContactSeparateAxisTwo = kWindow + 0x020;
constexpr uint32_t kContactReactionSelect = kWindow + 0x024;
constexpr uint32_t kObjectRouteOffsetUpdate = kWindow + 0x028;
constexpr uint32_t kContactImpactEffects = kWindow + 0x02C;
constexpr uint32_t kContactSpeedExchange = kWindow + 0x030;

// ---- Object send ----
constexpr uint32_t kObjectListSendPass = kWindow + 0x100;
constexpr uint32_t kObjectSendClass1 = kWindow + 0x104;
constexpr uint32_t kObjectSendClass2 = kWindow + 0x108;
constexpr uint32_t kObjectSendClass3 = kWindow + 0x10C;
constexpr uint32_t kObjectSendClass4 = kWindow + 0x110;
constexpr uint32_t kEntryListSendWithBlock = kWindow + 0x114;
constexpr uint32_t kEntryListSend = kWindow + 0x118;

// ---- Grid cell and classification ----
constexpr uint32_t kNativeProcB = kWindow + 0x200;
constexpr uint32_t kObjectListClassify = kWindow + 0x204;

// ---- Surface settling, surface probe and route node lookup (the linked race's replay calls them) ----
constexpr uint32_t kNativeProcC = kWindow + 0x300;
constexpr uint32_t kSurfaceProbeAround = kWindow + 0x304;  // registers 16-20 in and out
constexpr uint32_t kNativeProcD = kWindow + 0x308;         // register 29: the slot object
constexpr uint32_t kSlotCornerPointsCompute = kWindow + 0x30C;  // register 29: the slot entry
constexpr uint32_t kSurfaceGridCell = kWindow + 0x310;          // registers 21, 22 in and out
constexpr uint32_t kSurfaceProbe = kWindow + 0x314;             // no argument; registers 16-22

// ---- Path following (register 29: the slot entry) ----
constexpr uint32_t kNodeAdvanceCheck = kWindow + 0x400;
constexpr uint32_t kNodeRetreatCheck = kWindow + 0x404;
constexpr uint32_t kLateralTargetChoice = kWindow + 0x408;  // registers 25: reference entry, 16: next node
constexpr uint32_t kLateralMoveStep = kWindow + 0x40C;
constexpr uint32_t kPathFollowStep = kWindow + 0x410;

// ---- Route flag watch and its display-list emitters (registers 16: list, 26: device, 28: port) ----
constexpr uint32_t kPointListEmit = kWindow + 0x414;
constexpr uint32_t kMaskedListEmit = kWindow + 0x418;
constexpr uint32_t kRouteFlagWatch = kWindow + 0x41C;  // register 25: the slot entry

// ---- Slope, limits and scale factors (register 29: the slot entry) ----
constexpr uint32_t kNativeProcE = kWindow + 0x500;
constexpr uint32_t kScaleFactorsUpdate = kWindow + 0x504;
constexpr uint32_t kCounterRearmA = kWindow + 0x508;
constexpr uint32_t kCounterRearmB = kWindow + 0x50C;

// ---- Game-image data (no image address fixes it: the subsystem's data window) ----
constexpr uint32_t kDataWindow = 0x7CD00000;
// The object send's factor K of the pre-pass (single float; the game's own value).
constexpr uint32_t kObjectSendFactor = kDataWindow + 0x000;
// The surface probe's height tolerance and offset distance (single floats; the game's own values).
constexpr uint32_t kSurfaceTolerance = kDataWindow + 0x004;
constexpr uint32_t kSurfaceOffset = kDataWindow + 0x008;

}  // namespace game::emu_native::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace en = emu_native::addr;
}  // namespace game
