// The emulated machine's reset routines (the backup record with its checksum, the hook flags), the
// started flag, and the hooks that turn the emulated program's sound codes into requests of the
// sound layer.
#include <array>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/online/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// Runs as native code at guest addresses, so arguments arrive and results leave through the
// registers in ctx, while records and tables live in guest memory. The hook bodies see the
// emulated program's registers through Emu: HookSoundCommandBody hands the code in register 16 to
// SoundCommandDispatch, which searches its tables and makes at most one sound request. The two
// parameter hooks act on the same sound ids as two of the dispatcher's codes, with IdA and IdB
// choosing between 3 and 4. HookSceneMusicBody consults EmuStartedFlagGet before it starts its
// track.
constexpr uint32_t kBackupSize = 128;
constexpr uint32_t kCrcStart = 10;
// Where the five setting bytes go, in the order of the settings record.
constexpr std::array<uint32_t, 5> kSettingPlaces = {11, 12, 32, 25, 28};

// Builds the record on the stack and copies it to the machine's area only once it is complete. r3
// is read first because the guest calls below reuse the registers. A zero settings pointer keeps
// the default bytes.
void MachineBackupAreaBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, kBackupSize);
  const uint32_t record = frame.Local();
  const uint32_t source = uint32_t(rex::CallGuest(ctx, base, shell::addr::kBackupBlockDefaults));
  for (uint32_t i = 0; i < kBackupSize; ++i) rex::Store8(base, record + i, rex::Load8(base, source + i));
  if (settings != 0) {
    for (uint32_t k = 0; k < kSettingPlaces.size(); ++k) rex::Store8(base, record + kSettingPlaces[k], rex::Load8(base, settings + k));
  }
  // The checksum covers bytes 10 to 127, 118 in all, so it must follow the setting bytes, the
  // lowest of which goes to 11. Its own place, bytes 8 and 9, lies outside that range and takes
  // the high byte first: 0x1234 is stored as 0x12, 0x34.
  const uint32_t crc = uint32_t(rex::CallGuest(ctx, base, shell::addr::kCrc16Compute, {record + kCrcStart, 1, kBackupSize - kCrcStart}));
  rex::Store8(base, record + 8, uint8_t(crc >> 8));
  rex::Store8(base, record + 9, uint8_t(crc));
  const uint32_t area = uint32_t(rex::CallGuest(ctx, base, machine::addr::kMachineBackupArea));
  for (uint32_t i = 0; i < kBackupSize; ++i) rex::Store8(base, area + i, rex::Load8(base, record + i));
}

// The reset clears the hooks' flags and counters and sets the screen flag; the marker, the pending
// event value and the gauge's last step outlive it.
void HookFlagBlockReset(PPCContext&, uint8_t* base) {
  // Both ends are included, so a flag byte placed between these two addresses is cleared as well.
  for (uint32_t b = hook_flags::kAuxByte; b <= hook_flags::kLevelByte; ++b) SetFlag8(base, b, 0);
  SetFlag32(base, hook_flags::kSavedAddress, 0);
  SetFlag32(base, hook_flags::kWrapCount, 0);
  SetFlag8(base, hook_flags::kSharedFlag, 0);
  SetFlag32(base, hook_flags::kLevelTimer, 0);
  SetFlag8(base, hook_flags::kScreenFlag, 1);
}

void EmuStartedFlagGet(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, bridges::addr::kEmuFlag82502534); }

// Sound ids 3 and 4 swap roles with the mode's flag A.
uint32_t IdA(Emu& emu) { return emu.Is(emu_hooks::addr::kModeFlagA) ? 4 : 3; }
// With the flag set A is 4 and B is 3, otherwise A is 3 and B is 4.
uint32_t IdB(Emu& emu) { return emu.Is(emu_hooks::addr::kModeFlagA) ? 3 : 4; }

constexpr uint32_t kCodeStreamStop = 0xAE101F;
// The digit in a name is the id passed on, which does not follow the order of the codes: 0xBE1900
// gives 2 and 0xBE3700 gives 1.
constexpr uint32_t kCodeParam0 = 0xBE1700, kCodeParam2 = 0xBE1900, kCodeParam1 = 0xBE3700;
constexpr uint32_t kCodeParamA = 0xBE3500, kCodeParamB = 0xBE3400;

// The first step that matches the code acts; any other code does nothing.
void SoundCommandDispatch(PPCContext& ctx, uint8_t* base) {
  // Taken before anything is called, since a guest call may overwrite r3.
  const uint32_t code = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  for (uint32_t i = 0; i < sound_tables::kEffectCount; ++i) {
    const uint32_t r = addr::kSoundEffectTable + i * sound_tables::kEffectRecord;
    if (rex::Load32(base, r) == code) {
      emu.Call(snd::kSoundRequestByNameKind1, {rex::Load32(base, r + 4)});
      return;
    }
  }
  for (uint32_t i = 0; i < sound_tables::kPairedCount; ++i) {
    const uint32_t r = addr::kSoundPairedTable + i * sound_tables::kPairedRecord;
    if (rex::Load32(base, r) == code) {
      // A paired row holds the code and two names: the one at offset 4, and the one at offset 8
      // for when flag A is set.
      const bool alternative = emu.Is(emu_hooks::addr::kModeFlagA);
      emu.Call(snd::kSoundRequestByNameKind1, {rex::Load32(base, r + (alternative ? 8 : 4))});
      return;
    }
  }
  if (code == kCodeStreamStop) {
    emu.Call(snd::kSoundStreamStop, {0});
    return;
  }
  for (uint32_t i = 0; i < sound_tables::kMusicCount; ++i) {
    const uint32_t r = addr::kSoundMusicTable + i * sound_tables::kMusicRecord;
    if (rex::Load32(base, r) == code) {
      // Rows up to kMusicLastTrack are played by row number and their word at offset 4 is not
      // read; later rows pass that word to the stream call.
      if (i <= sound_tables::kMusicLastTrack) {
        emu.Call(online::addr::kMusicPlayTrack, {i, 0});
      } else {
        emu.Call(snd::kSoundStreamPlay, {0, rex::Load32(base, r + 4), 0});
      }
      return;
    }
  }
  uint32_t id;
  switch (code) {
    case kCodeParam0: id = 0; break;
    case kCodeParam2: id = 2; break;
    case kCodeParam1: id = 1; break;
    case kCodeParamA: id = IdA(emu); break;
    case kCodeParamB: id = IdB(emu); break;
    default: return;
  }
  emu.Call(snd::kSoundParamResetSecond, {id});
}

// Register 16 brings the code in and is then overwritten with register 5 plus one, so the dispatch
// has to come first.
int32_t HookSoundCommandBody(Emu& emu, uint32_t) {
  emu.Call(addr::kSoundCommandDispatch, {emu.R(16)});
  emu.SetRegister(16, emu.R(5) + 1);
  return 4;
}

constexpr uint32_t kMachineFlags = 0x501090;
constexpr uint32_t kParamBits = 0x100000 | 0x400000;

// Sets the pair's first value from parameter 0 and its second from the register, or resets it.
void SoundParamUpdate(Emu& emu, uint32_t reg, uint32_t skip_code, uint32_t id) {
  // An update needs one of the two bits and a register 16 that does not hold skip_code. That is
  // the code for which SoundCommandDispatch resets the same id, so both routes then make the same
  // reset call.
  const uint32_t w = emu.Peek32(kMachineFlags);
  if ((w & kParamBits) != 0 && emu.R(16) != skip_code) {
    const float f = float(emu.R(reg));
    const float product = f * HookFloat(emu.base(), hook_floats::kSoundUpdateK);
    // The product is already rounded to float here; fusing it with the subtraction could change
    // the last bit of the result.
    const float v = HookFloat(emu.base(), hook_floats::kOne) - product;
    const float first = emu.CallFloat(snd::kSoundParamGetFirst, {0});
    emu.CallWithFloat(snd::kSoundParamSetFirst, {id}, first);
    emu.CallWithFloat(snd::kSoundParamSetSecond, {id}, v);
  } else {
    emu.Call(snd::kSoundParamResetSecond, {id});
  }
}
int32_t HookSoundParamUpdateABody(Emu& emu, uint32_t) {
  SoundParamUpdate(emu, 13, kCodeParamA, IdA(emu));
  return 4;
}
int32_t HookSoundParamUpdateBBody(Emu& emu, uint32_t) {
  SoundParamUpdate(emu, 15, kCodeParamB, IdB(emu));
  return 4;
}

constexpr uint32_t kSceneMusicTrack = 7;
constexpr uint32_t kSettingsOption3 = 12;  // the fourth option pointer of the settings holder

int32_t HookSceneMusicBody(Emu& emu, uint32_t) {
  if (emu.Is(screens::addr::kScreenManagerSceneIsOne) && emu.Is(addr::kEmuStartedFlagGet)) {
    const uint32_t holder = emu.Call(machine::addr::kMachineSettings);
    // The call gets the address of the option pointer, not its contents, and only the low byte of
    // the answer counts: 0x101 would pass as 1.
    if ((emu.Call(services::addr::kSettingsCallOption, {holder + kSettingsOption3}) & 0xFF) == 1) {
      emu.Call(online::addr::kMusicPlayTrack, {kSceneMusicTrack, 0});
    }
  }
  return 36;
}

constexpr uint32_t kModeFive = 5;

int32_t HookRecordCopyBody(Emu& emu, uint32_t entry) {
  const uint32_t r13 = emu.R(13), r14 = emu.R(14);
  // In mode 5 a zero word 12 bytes below r14 ends the body with 288, before register 3 or the
  // record is touched. In other modes that word is not read.
  if (emu.Call(emu_hooks::addr::kGetMode) == kModeFive && emu.Bus32(r14 - 12) == 0) return 288;
  emu.Set(3, emu.Bus32(r14 + 28));
  // Three words go from offsets 28, 32 and 36 of the record at r13 to 708, 712 and 716.
  for (uint32_t k = 0; k < 3; ++k) emu.BusWrite32(r13 + 708 + 4 * k, emu.Bus32(r13 + 28 + 4 * k));
  return int32_t(entry);
}

// Two guest addresses lead to the same build routine.
REX_GUEST_FUNCTION(addr::kMachineBackupAreaBuild, MachineBackupAreaBuild)
REX_GUEST_FUNCTION(addr::kMachineBackupAreaBuildWindowEntry, MachineBackupAreaBuild)
REX_GUEST_FUNCTION(addr::kHookFlagBlockReset, HookFlagBlockReset)
REX_GUEST_FUNCTION(addr::kEmuStartedFlagGet, EmuStartedFlagGet)
REX_GUEST_FUNCTION(addr::kSoundCommandDispatch, SoundCommandDispatch)
RESOURCES_HOOK(addr::kHookSoundCommand, HookSoundCommand)
RESOURCES_HOOK(addr::kHookSoundParamUpdateA, HookSoundParamUpdateA)
RESOURCES_HOOK(addr::kHookSoundParamUpdateB, HookSoundParamUpdateB)
RESOURCES_HOOK(addr::kHookSceneMusic, HookSceneMusic)
RESOURCES_HOOK(addr::kHookRecordCopy, HookRecordCopy)
RESOURCES_HOOK_ENTRY(addr::kHookRecordCopyEntry, HookRecordCopyEntry, addr::kHookRecordCopy, 4)
RESOURCES_HOOK_ENTRY(addr::kHookSoundParamUpdateAEntry, HookSoundParamUpdateAEntry, addr::kHookSoundParamUpdateA, 4)
RESOURCES_HOOK_ENTRY(addr::kHookSoundParamUpdateBEntry, HookSoundParamUpdateBEntry, addr::kHookSoundParamUpdateB, 4)

}  // namespace
}  // namespace game::resources::hooks
