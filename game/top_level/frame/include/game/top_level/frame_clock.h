/*
 * Lays out the frame clock record in guest memory and gives the guest addresses of the routines
 * that work on it. A frame runs through shared fields: FrameClockBeginLogic copies the settings
 * into the working fields and has the logic steps computed, the sampling routines turn timers into
 * microsecond fields, and FrameClockPresent closes the frame and advances the counter.
 * FrameClockInit has to run first, because it gives the step and ratio fields their start values.
 */
#pragma once
// The frame clock: exit request, frame counter, logic steps per frame and the frame's timings.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

namespace frame_clock {
constexpr uint32_t kClock = 0x833F2E28;  // FrameClock, 248 bytes
constexpr uint32_t kSize = 248;
// This word and the flag byte after it sit just below kClock, outside the 248-byte record, so
// clearing the record does not touch them.
constexpr uint32_t kThreadIdWord = 0x833F2E20;
constexpr uint32_t kThreadFlagByte = 0x833F2E24;
constexpr uint32_t kSnapTolerance = 0x8205A7C4;  // f32 T
constexpr uint32_t kRatioValue = 0x8205A7D8;     // f32 start value of numerator and denominator

// Field offsets.
constexpr uint32_t kExitRequested = 0x00;
// While this byte is nonzero, FrameClockBeginLogic skips the step computation and the previous
// step count stands.
constexpr uint32_t kFlagB = 0x02;
constexpr uint32_t kFlagC = 0x03;
constexpr uint32_t kFrameCounter = 0x04;
// Working copy, overwritten from kStepIncrementSetting by FrameClockBeginLogic; a lasting change
// belongs in the setting.
constexpr uint32_t kStepIncrement = 0x0C;
constexpr uint32_t kStepAccumulator = 0x10;
constexpr uint32_t kLogicSteps = 0x14;
constexpr uint32_t kRatioMode = 0x18;
constexpr uint32_t kRatioNumerator = 0x1C;
constexpr uint32_t kRatioDenominator = 0x20;
// Times are signed 64-bit microseconds, each followed by its peak 8 bytes later.
// FrameClockResetPeaks relies on this 16-byte spacing.
constexpr uint32_t kFrameUs = 0x28;
constexpr uint32_t kFramePeakUs = 0x30;
constexpr uint32_t kStartGapUs = 0x38;
constexpr uint32_t kStartGapPeakUs = 0x40;
constexpr uint32_t kUpdateUs = 0x48;
constexpr uint32_t kUpdatePeakUs = 0x50;
constexpr uint32_t kDrawUs = 0x58;
constexpr uint32_t kDrawPeakUs = 0x60;
// Five 16-byte timers fill 0x88 to 0xD7; FrameClockInit leaves that whole range out of its
// clearing.
constexpr uint32_t kFrameTimer = 0x88;
constexpr uint32_t kStartTimer = 0x98;
constexpr uint32_t kUpdateTimer = 0xA8;
constexpr uint32_t kDrawTimer = 0xB8;
constexpr uint32_t kSpareTimer = 0xC8;
constexpr uint32_t kStepIncrementSetting = 0xE4;
constexpr uint32_t kRatioModeSetting = 0xE8;
}  // namespace frame_clock

// Guest addresses.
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

void FrameClockStepCount(PPCContext& ctx, uint8_t* base);
void FrameClockResetFrameTimers(PPCContext& ctx, uint8_t* base);
void FrameClockSampleStartTimer(PPCContext& ctx, uint8_t* base);
void FrameClockSampleUpdateTimer(PPCContext& ctx, uint8_t* base);
void FrameClockStartDrawTimer(PPCContext& ctx, uint8_t* base);
void RequestExit(PPCContext& ctx, uint8_t* base);
void IsExitRequested(PPCContext& ctx, uint8_t* base);
void FrameClockFlagB(PPCContext& ctx, uint8_t* base);
void FrameClockFlagC(PPCContext& ctx, uint8_t* base);
void FrameClockCounter(PPCContext& ctx, uint8_t* base);
void FrameClockComputeSteps(PPCContext& ctx, uint8_t* base);
void FrameClockInit(PPCContext& ctx, uint8_t* base);
void FrameClockResetPeaks(PPCContext& ctx, uint8_t* base);
void FrameClockBeginLogic(PPCContext& ctx, uint8_t* base);
void FrameClockPresent(PPCContext& ctx, uint8_t* base);

}  // namespace game
