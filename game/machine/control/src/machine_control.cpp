// The emulated machine as a whole: its control block, the staged start-up, the set-up of memories
// and devices, the reset of every memory and device, the per-step run and the restart; and the small
// service routines of the machine's code that are reached only by address.
#include "game/bridges/addresses.h"
#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::machine {
namespace {

// Drives the machine from a small control block in guest memory and hands the real work to other
// guest routines by address. MachineStartup is meant to be called again until it answers 1: it
// polls MachineStartupStage, then installs the hooks and resets the machine. From then on
// DeviceRunFrame enters the CPU once per call, provided the running byte is set and the halt word
// is not 1. MachineReset serves both start-up and MachineRestart and leaves the stage and the
// running byte alone, so a restart neither loads the images again nor stops the machine.
constexpr uint32_t kBlock = addr::kMachineControlBlock;
// The halt word is known by two names, and both must stay the same location.
static_assert(kBlock + control::kHaltWord == addr::kMachineHaltWord);

// Puts the stage back to 0, so the next start-up allocates and loads again. The halt word and the
// frame counter are left to MachineReset.
void MachineControlClear(PPCContext&, uint8_t* base) {
  rex::Store32(base, kBlock + control::kStage, 0);
  rex::Store8(base, kBlock + control::kRunning, 0);
  rex::Store8(base, kBlock + control::kRequestLatch, 0);
  rex::Store8(base, kBlock + control::kProgramSignal, 0);
}

void MemoryMapInit(PPCContext&, uint8_t* base) {
  rex::Store32(base, addr::kWorkRamPointerWord, addr::kWorkRam);
  // The base is stored with the area's start already subtracted, so adding an emulated address
  // gives the guest location directly: kWorkRamStart + 0x10 leads to kWorkRam + 0x10. The sums are
  // 32-bit and may wrap on the way.
  rex::Store32(base, addr::kWorkRamAccessorBaseWord, addr::kWorkRam - kWorkRamStart);
  // Biased the same way, but one window size further on: kProgramWindowStart leads to
  // kProgramMemory + kProgramWindowSize, not to the start of program memory.
  rex::Store32(base, addr::kProgramWindowBaseWord, addr::kProgramMemory + kProgramWindowSize - kProgramWindowStart);
}

// MachineStartup and MachineReset do not call this; it is a step of its own.
void MachineSetupMemory(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kMemoryMapInit);
  rex::CallGuest(ctx, base, addr::kDisplayDeviceReset);
  rex::CallGuest(ctx, base, addr::kRenderDeviceSetup);
  rex::CallGuest(ctx, base, addr::kEmuPageTableClear);
}

// Never waits: each call does at most one step and answers 1 once loading is finished, otherwise
// 0. An unknown stage also answers 0.
void MachineStartupStage(PPCContext& ctx, uint8_t* base) {
  const uint32_t stage = rex::Load32(base, kBlock + control::kStage);
  uint32_t answer = 0;
  if (stage == 0) {
    rex::CallGuest(ctx, base, addr::kEmuBlocksAllocate);
    rex::CallGuest(ctx, base, addr::kEmuImagesLoadStart);
    // Moving to stage 1 at once keeps a second call from allocating and starting the load again.
    // This call still answers 0, so start-up takes at least two calls.
    rex::Store32(base, kBlock + control::kStage, 1);
  } else if (stage == 1) {
    if (rex::CallGuestU32(ctx, base, addr::kEmuImagesLoadFinish) != 0) {
      rex::Store32(base, kBlock + control::kStage, 2);
      // The call that sees the load finish already answers 1, so MachineStartup goes on within
      // that same call.
      answer = 1;
    }
  } else if (stage == 2) {
    answer = 1;
  }
  ctx.r3 = answer;
}

void MachineStartup(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, addr::kMachineStartupStage) == 0) {
    ctx.r3 = 0;
    return;
  }
  // Stage 2 keeps answering 1, so every further call of MachineStartup would run these steps again
  // and reset the machine. The caller has to stop at the first 1.
  rex::CallGuest(ctx, base, addr::kServiceBlockInit);
  rex::CallGuest(ctx, base, emu_hooks::addr::kInstallHooks);
  rex::CallGuest(ctx, base, addr::kMachineReset);
  ctx.r3 = 1;
}

void WorkRamClear(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kWorkRam, 0, kWorkRamSize});
}

// Builds the five-byte settings record the backup header is made from, on the stack for the call.
void BackupHeaderRebuild(PPCContext& ctx, uint8_t* base) {
  uint8_t record[5];
  // The argument is the address of a slot in the settings block, not the option object itself;
  // SettingsInit stores the object's address in that slot.
  record[0] =
      uint8_t(rex::CallGuestU32(ctx, base, services::addr::kSettingsCallOption, {addr::kSettingsBlock + 4 * 0}));
  // Slot 1 counts only when slot 0 answers 2, so it goes through SettingsCallOptions, which gives
  // 0 otherwise.
  record[1] = uint8_t(rex::CallGuestU32(ctx, base, addr::kSettingsCallOptions));
  record[2] =
      uint8_t(rex::CallGuestU32(ctx, base, services::addr::kSettingsCallOption, {addr::kSettingsBlock + 4 * 2}));
  // This byte is inverted: an answer of 0 gives 1 and any other answer gives 0.
  record[3] =
      rex::CallGuestU32(ctx, base, services::addr::kSettingsCallOption, {addr::kSettingsBlock + 4 * 3}) == 0 ? 1 : 0;
  record[4] =
      uint8_t(rex::CallGuestU32(ctx, base, services::addr::kSettingsCallOption, {addr::kSettingsBlock + 4 * 4}));
  // The frame must stay alive until the call below returns, because the record is passed as an
  // address inside it.
  rex::GuestStackFrame frame(ctx, base, sizeof record);
  rex::CopyToGuest(base, frame.Local(), record, sizeof record);
  rex::CallGuest(ctx, base, resources::addr::kMachineBackupAreaBuild, {frame.Local()});
}

void MachineReset(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kWorkRamClear);
  rex::CallGuest(ctx, base, cpu::addr::kEmuReset);
  rex::CallGuest(ctx, base, resources::addr::kHookFlagBlockReset);
  rex::CallGuest(ctx, base, addr::kIoRegistersReset);
  rex::CallGuest(ctx, base, addr::kCoproDeviceReset);
  rex::CallGuest(ctx, base, addr::kBankedRamClear);
  rex::CallGuest(ctx, base, addr::kRenderDeviceReset);
  rex::CallGuest(ctx, base, addr::kDisplaySetRotateEnables, {0, 0});
  // Clearing the halt word lets DeviceRunFrame enter the CPU again after a halt.
  rex::Store32(base, kBlock + control::kHaltWord, 0);
  rex::Store32(base, kBlock + control::kFrameCounter, 0);

  BackupHeaderRebuild(ctx, base);

  // A request made before the reset is not carried over it.
  rex::Store8(base, kBlock + control::kRequestLatch, 0);
  rex::CallGuest(ctx, base, bridges::addr::kEmuSetFlag82502534, {1});
}

void MachineSetRunning(PPCContext&, uint8_t* base) { rex::Store8(base, kBlock + control::kRunning, 1); }

void DeviceRunFrame(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, kBlock + control::kRunning) == 0) return;
  // Counts calls made while running, including those skipped by the halt test below, so it does
  // not measure CPU steps. It wraps to 0 after 0xFFFFFFFF.
  rex::Store32(base, kBlock + control::kFrameCounter, rex::Load32(base, kBlock + control::kFrameCounter) + 1);
  // Only the value 1 halts, and MachineHalted uses the same test; any other non-zero value lets
  // the CPU run.
  if (rex::Load32(base, kBlock + control::kHaltWord) == 1) return;
  rex::CallGuest(ctx, base, cpu::addr::kEmuRunUntilYield);
}

void MachineRestart(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound::addr::kSoundStopAllExceptCategory0);
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {0});
  // Must come before the reset, which builds the backup header; clearing afterwards would wipe
  // that header.
  rex::CallGuest(ctx, base, addr::kMachineBackupClear);
  // MachineReset does not touch this byte, so it is cleared here and survives the reset done by
  // start-up.
  rex::Store8(base, kBlock + control::kProgramSignal, 0);
  rex::CallGuest(ctx, base, addr::kMachineReset);
}

void MachineSetRequestLatch(PPCContext& ctx, uint8_t* base) {
  // Only the low byte is kept, so 0x100 stores 0.
  rex::Store8(base, kBlock + control::kRequestLatch, uint8_t(ctx.r3));
}
void MachineRequestLatch(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, kBlock + control::kRequestLatch); }
// Can only raise the signal; MachineRestart and MachineControlClear lower it.
void MachineSetProgramSignal(PPCContext&, uint8_t* base) { rex::Store8(base, kBlock + control::kProgramSignal, 1); }
void MachineProgramSignal(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, kBlock + control::kProgramSignal); }
void MachineHalted(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, kBlock + control::kHaltWord) == 1; }
void MachineEmptyRoutine(PPCContext&, uint8_t*) {}

// The service block holds nothing the routines below depend on but the toggle byte, which the
// set-up leaves as it is.
void ServiceBlockInit(PPCContext&, uint8_t*) {}

// ---- Service routines ----
template <uint32_t Answer>
void ServiceAnswer(PPCContext& ctx, uint8_t*) {
  // The answer is a template argument, so one body serves seven registered addresses with the
  // answers 0, 1 and 2.
  ctx.r3 = Answer;
}

void ServiceToggle(PPCContext& ctx, uint8_t* base) {
  // Flips bit 0 and keeps the other bits. The caller always gets 0, not the new state.
  rex::Store8(base, addr::kServiceToggleByte, rex::Load8(base, addr::kServiceToggleByte) ^ 1);
  ctx.r3 = 0;
}

template <uint32_t Address, uint32_t Value>
void ServiceSetHalfword(PPCContext& ctx, uint8_t* base) {
  // Address is an address of the emulated machine, resolved by the poke routine, and not a guest
  // pointer.
  rex::CallGuest(ctx, base, addr::kWorkRamPoke16, {Address, Value});
  ctx.r3 = 0;
}

// A comma between template arguments would split the arguments of the registration macro, so these
// four plain names are registered instead.
void ServiceFirstSetOne(PPCContext& ctx, uint8_t* base) { ServiceSetHalfword<control::kServiceFirstHalfword, 1>(ctx, base); }
void ServiceFirstSet150(PPCContext& ctx, uint8_t* base) { ServiceSetHalfword<control::kServiceFirstHalfword, 150>(ctx, base); }
void ServiceSecondSetOne(PPCContext& ctx, uint8_t* base) { ServiceSetHalfword<control::kServiceSecondHalfword, 1>(ctx, base); }
void ServiceSecondSet150(PPCContext& ctx, uint8_t* base) { ServiceSetHalfword<control::kServiceSecondHalfword, 150>(ctx, base); }

void ServiceRestart(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kMachineRestart);
  // Set after the restart, whose own calls may leave something else in r3.
  ctx.r3 = 0;
}

}  // namespace

// The routines here call each other by address, so a changed body takes effect through its
// registration. BackupHeaderRebuild is called directly and needs none.
REX_GUEST_FUNCTION(addr::kMachineControlClear, MachineControlClear)
REX_GUEST_FUNCTION(addr::kMachineSetupMemory, MachineSetupMemory)
REX_GUEST_FUNCTION(addr::kMachineStartup, MachineStartup)
REX_GUEST_FUNCTION(addr::kMachineStartupStage, MachineStartupStage)
REX_GUEST_FUNCTION(addr::kMachineReset, MachineReset)
REX_GUEST_FUNCTION(addr::kMachineRestart, MachineRestart)
REX_GUEST_FUNCTION(addr::kMachineSetRunning, MachineSetRunning)
REX_GUEST_FUNCTION(addr::kDeviceRunFrame, DeviceRunFrame)
REX_GUEST_FUNCTION(addr::kMachineSetRequestLatch, MachineSetRequestLatch)
REX_GUEST_FUNCTION(addr::kMachineRequestLatch, MachineRequestLatch)
REX_GUEST_FUNCTION(addr::kMachineSetProgramSignal, MachineSetProgramSignal)
REX_GUEST_FUNCTION(addr::kMachineProgramSignal, MachineProgramSignal)
REX_GUEST_FUNCTION(addr::kMachineHalted, MachineHalted)
REX_GUEST_FUNCTION(addr::kMemoryMapInit, MemoryMapInit)
REX_GUEST_FUNCTION(addr::kWorkRamClear, WorkRamClear)
REX_GUEST_FUNCTION(addr::kServiceBlockInit, ServiceBlockInit)
REX_GUEST_FUNCTION(addr::kMachineEmptyRoutine, MachineEmptyRoutine)

REX_GUEST_FUNCTION(addr::kServiceNoEffectA, ServiceAnswer<0>)
REX_GUEST_FUNCTION(addr::kServiceZeroA, ServiceAnswer<0>)
REX_GUEST_FUNCTION(addr::kServiceToggle, ServiceToggle)
REX_GUEST_FUNCTION(addr::kServiceFirstSetOne, ServiceFirstSetOne)
REX_GUEST_FUNCTION(addr::kServiceFirstSet150, ServiceFirstSet150)
REX_GUEST_FUNCTION(addr::kServiceSecondSetOne, ServiceSecondSetOne)
REX_GUEST_FUNCTION(addr::kServiceSecondSet150, ServiceSecondSet150)
REX_GUEST_FUNCTION(addr::kServiceOne, ServiceAnswer<1>)
REX_GUEST_FUNCTION(addr::kServiceTwoA, ServiceAnswer<2>)
REX_GUEST_FUNCTION(addr::kServiceRestart, ServiceRestart)
REX_GUEST_FUNCTION(addr::kServiceNoEffectB, ServiceAnswer<0>)
REX_GUEST_FUNCTION(addr::kServiceZeroB, ServiceAnswer<0>)
REX_GUEST_FUNCTION(addr::kServiceTwoB, ServiceAnswer<2>)

}  // namespace game::machine
