// The machine's I/O registers in rows 0x1C and 0x1D: controller input carried in (three analog
// channels, two active-low digital ports), two output ports carried out as input-override bits and
// controller output, and two windows onto the backup area.
//
// Wide backup-window accesses stop at the end of the backup area: bytes past it read 0 and writes
// past it are dropped.
#include <algorithm>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/emulated_bytes.h"
#include "game/machine/machine_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::machine {
namespace {

using namespace io;

// Keeps a small byte file in guest memory between the emulated program and the host's input.
// InputPortsRefresh fills the analog, digital and read-back bytes, which the program sees through
// RegisterRead; what the program sends goes through RegisterWrite into latches that the next
// refresh acts on. IoAreaRead and IoAreaWrite choose by address between these registers and the
// backup area, which bypasses the register file. The centre word set by IoRegistersReset or
// InputCentreSet shifts the first analog channel from the next refresh on.
uint8_t Reg(uint8_t* base, uint32_t k) { return rex::Load8(base, addr::kIoRegisterFile + k); }
void SetReg(uint8_t* base, uint32_t k, uint8_t v) { rex::Store8(base, addr::kIoRegisterFile + k, v); }

// Indexes 8, 9 and 10 start at 0xFF, so offsets 0x10, 0x12 and 0x14 read 0xFF until something else
// is stored there.
void IoRegistersReset(PPCContext&, uint8_t* base) {
  static constexpr uint8_t kReset[kRegisterCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0xFF};
  rex::CopyToGuest(base, addr::kIoRegisterFile, kReset, kRegisterCount);
  rex::Store32(base, addr::kIoRegisterFile + kCentreWord, kCentreReset);
}

// Registers sit at even offsets, so offset 0x06 reads index 3, and odd offsets up to 0x14 fall
// through to 0xFF. An address below kRegistersStart wraps to a large offset and also reads 0xFF.
uint8_t RegisterRead(uint8_t* base, uint32_t address) {
  const uint32_t a = address - kRegistersStart;
  if (a <= 0x14 && (a & 1) == 0) return Reg(base, a / 2);
  switch (a) {
    case 0x1C: return 0x0F;
    // Answers the copy made by the last refresh, so a byte just written to the port does not read
    // back until InputPortsRefresh has run.
    case 0x1E: return Reg(base, kOutputAReadBack);
    case 0x20: return 0;
    case 0x22: return Reg(base, kOutputBReadBack);
    case 0x24: return 0;
    default: return 0xFF;
  }
}

// Offsets other than these three are ignored, so the program cannot overwrite the analog and
// digital inputs.
void RegisterWrite(uint8_t* base, uint32_t address, uint8_t b) {
  switch (address - kRegistersStart) {
    case 0x1E: SetReg(base, kOutputA, b); break;
    case 0x22:
      // While control bit 0 is set a write to port B is dropped, not kept for later.
      if ((Reg(base, kOutputControl) & 1) == 0) SetReg(base, kOutputB, b);
      break;
    case 0x24: SetReg(base, kOutputControl, b); break;
    default: break;
  }
}

void IoRegisterRead(PPCContext& ctx, uint8_t* base) { ctx.r3 = RegisterRead(base, uint32_t(ctx.r3)); }
void IoRegisterWrite(PPCContext& ctx, uint8_t* base) { RegisterWrite(base, uint32_t(ctx.r3), uint8_t(ctx.r4)); }

uint8_t* BackupArea(uint8_t* base) { return rex::HostPtr(base, addr::kBackupAreaData); }

template <uint32_t W>
void IoAreaRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  // The unsigned subtraction tests both ends at once, because an address below the start wraps to
  // a huge value. Only the first byte's address picks the area; with no match the destination
  // stays untouched.
  if (address - kRegistersStart < kRegistersEnd - kRegistersStart) {
    // W counts bytes. A 4-byte read at offset 0 gives register 0, 0xFF, register 1, 0xFF.
    for (uint32_t k = 0; k < W; ++k) rex::Store8(base, destination + k, RegisterRead(base, address + k));
  } else if (address - kIdStart < kIdEnd - kIdStart) {
    // 0x100 cannot be a byte answer, so it marks the addresses that leave the destination as it
    // was. Widths above 2 bytes store nothing either.
    const uint32_t value = address == kIdStart ? 0 : address == kIdStart + 2 ? 0x40 : 0x100;
    if (value == 0x100) return;
    if (W == 1) rex::Store8(base, destination, uint8_t(value));
    if (W == 2) rex::Store16(base, destination, uint16_t(value));
  } else if (address - kBackupHalfStart < kBackupHalfEnd - kBackupHalfStart) {
    // Two addresses share one backup byte here: offsets 6 and 7 both start at byte 3.
    ReadEmulated<W>(base, destination, BackupArea(base), settings::kBackupAreaSize, (address - kBackupHalfStart) >> 1);
  } else if (address - kBackupWindowStart < kBackupWindowEnd - kBackupWindowStart) {
    // Offset 0 of this window is the first byte behind the backup header.
    ReadEmulated<W>(base, destination, BackupArea(base), settings::kBackupAreaSize,
                    settings::kBackupHeaderSize + (address - kBackupWindowStart));
  }
}

template <uint32_t W>
void IoAreaWrite(PPCContext& ctx, uint8_t* base) {
  // The arguments are the other way round from IoAreaRead: machine address first, guest buffer
  // second.
  const uint32_t address = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (address - kRegistersStart < kRegistersEnd - kRegistersStart) {
    // Bytes go in ascending order, so a 4-byte write at offset 0x22 meets port B under the old
    // control value and changes the control byte afterwards.
    for (uint32_t k = 0; k < W; ++k) RegisterWrite(base, address + k, rex::Load8(base, source + k));
  } else if (address - kBackupHalfStart < kBackupHalfEnd - kBackupHalfStart) {
    WriteEmulated<W>(base, source, BackupArea(base), settings::kBackupAreaSize, (address - kBackupHalfStart) >> 1);
  } else if (address - kBackupWindowStart < kBackupWindowEnd - kBackupWindowStart) {
    WriteEmulated<W>(base, source, BackupArea(base), settings::kBackupAreaSize,
                     settings::kBackupHeaderSize + (address - kBackupWindowStart));
  }
}

MACHINE_WIDTH_FAMILY(IoAreaRead, IoAreaRead)
MACHINE_WIDTH_FAMILY(IoAreaWrite, IoAreaWrite)

uint8_t Clamp(int64_t x) { return x < 0 ? 0 : x >= 0xFF ? 0xFF : uint8_t(x); }

void InputPortsRefresh(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(rex::CallGuest(ctx, base, input::addr::kInputStateGet, {0}));
  // Signed analog value n divided by 256 toward zero.
  const auto d = [&](uint32_t n) {
    // The cast to int32_t keeps the sign before dividing: -300 gives -1, where an arithmetic shift
    // by 8 would give -2.
    return int64_t(int32_t(rex::CallGuest(ctx, base, input::addr::kInputAnalogValue, {state, n}))) / 256;
  };
  const auto down = [&](uint32_t action) {
    return uint32_t(rex::CallGuest(ctx, base, input::addr::kInputActionDown, {state, action})) != 0;
  };
  // Sends the off state as well as the on state, so an override ends at the first refresh that no
  // longer asks for it.
  const auto override_bit = [&](uint32_t bit, bool on) {
    rex::CallGuest(ctx, base, input::addr::kInputOverrideSet, {state, bit, on ? 1u : 0u});
  };

  const int64_t centre = int32_t(rex::Load32(base, addr::kIoRegisterFile + kCentreWord));
  const int64_t d0 = d(0);
  const bool mirrored = rex::CallGuestBool(ctx, base, emu_hooks::addr::kModeFlagA);
  // 127 is the rest position and mirroring flips the deflection around it. With d0 = 40 and centre
  // = 5 the result is 162, or 92 when mirrored. Clamp keeps large deflections from wrapping in the
  // byte.
  SetReg(base, kAnalog0, Clamp(mirrored ? 127 + centre - d0 : 127 + d0 - centre));
  // These two channels have no centre, so a negative value becomes 0.
  SetReg(base, kAnalog1, Clamp(d(1)));
  SetReg(base, kAnalog2, Clamp(d(2)));

  // A held action clears its bit: actions 109 and 4 together give 0xAF.
  uint8_t port0 = 0xFF;
  if (down(109)) port0 &= ~0x10;
  if (down(3)) port0 &= ~0x20;
  if (down(4)) port0 &= ~0x40;
  if (down(5)) port0 &= ~0x80;
  SetReg(base, kPort0, port0);

  uint8_t port1 = 0xFF;
  if (down(6)) port1 &= ~0x01;
  // When either flag is set, actions 11 to 13 are not asked for and their bits stay 1, that is,
  // released.
  if (!rex::CallGuestBool(ctx, base, bridges::addr::kStateFlagsFirstOnly) &&
      !rex::CallGuestBool(ctx, base, emu_hooks::addr::kModeFourParamByte2)) {
    if (down(11)) port1 &= ~0x10;
    if (down(12)) port1 &= ~0x20;
    if (down(13)) port1 &= ~0x40;
  }
  SetReg(base, kPort1, port1);

  // Output port A: bits 2-7 drive overrides 2, 3, 6, 4, 7, 5 while set; it acts once per refresh.
  const uint8_t a = Reg(base, kOutputA);
  static constexpr uint32_t kOverrideOfBit[8] = {0, 0, 2, 3, 6, 4, 7, 5};
  // Bit 4, for example, drives override 6. Entries 0 and 1 of the table are not used.
  for (uint32_t bit = 2; bit < 8; ++bit) override_bit(kOverrideOfBit[bit], (a >> bit) & 1);
  SetReg(base, kOutputAReadBack, a);
  // The latch is emptied after its value went to the read-back, so without a new write the next
  // refresh turns these six overrides off.
  SetReg(base, kOutputA, 0);

  // With control bit 0 set, this refresh sends neither overrides 8 to 15 nor controller output.
  if (Reg(base, kOutputControl) & 1) {
    SetReg(base, kOutputBReadBack, 0xFF);
    return;
  }
  // Output port B: overrides 8-15 while its bits are clear, then the controller output.
  const uint8_t v = Reg(base, kOutputB);
  for (uint32_t i = 0; i < 8; ++i) override_bit(8 + i, ((v >> i) & 1) == 0);
  SetReg(base, kOutputBReadBack, v);

  if (rex::CallGuestBool(ctx, base, bridges::addr::kRewindIsBrowsing) ||
      rex::CallGuestBool(ctx, base, bridges::addr::kStateFlagsFirstOnly) ||
      rex::CallGuestBool(ctx, base, emu_hooks::addr::kModeFourParamByte2)) {
    return;
  }
  // The low four bits are the level and the high four select the channel.
  uint32_t level = v & 0x0F;
  uint32_t channel;
  switch (v & 0xF0) {
    case 0x10: channel = 1; break;
    case 0x20: channel = 2; break;
    case 0x30:
      channel = 3;
      // This group uses only the lower three level bits: 0x3A has level 10, which becomes 2.
      if (level >= 8) level -= 8;
      break;
    case 0x40: channel = 4; break;
    // Channels 5 and 6 trade places under the same flag that mirrors the first analog channel.
    case 0x50: channel = rex::CallGuestBool(ctx, base, emu_hooks::addr::kModeFlagA) ? 5 : 6; break;
    case 0x60: channel = rex::CallGuestBool(ctx, base, emu_hooks::addr::kModeFlagA) ? 6 : 5; break;
    default: return;
  }
  // 0x25 sends (5 + 13) times the scale to channel 2, so level 0 still gives 13 times the scale.
  // The float travels in f1, apart from the integer arguments.
  ctx.f1 = double(float(level + 13) * rex::LoadF32(base, addr::kPadOutputScale));
  rex::CallGuest(ctx, base, input::addr::kPlayerPadSetFloat, {0, channel});
}

void InputCentreSet(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kIoRegisterFile + kCentreWord, uint32_t(ctx.r3));
}

}  // namespace

// The index into each address table rises with the access width, from 8 to 128 bits.
REX_GUEST_FUNCTION(addr::kIoAreaRead[0], IoAreaRead8)
REX_GUEST_FUNCTION(addr::kIoAreaRead[1], IoAreaRead16)
REX_GUEST_FUNCTION(addr::kIoAreaRead[2], IoAreaRead32)
REX_GUEST_FUNCTION(addr::kIoAreaRead[3], IoAreaRead64)
REX_GUEST_FUNCTION(addr::kIoAreaRead[4], IoAreaRead96)
REX_GUEST_FUNCTION(addr::kIoAreaRead[5], IoAreaRead128)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[0], IoAreaWrite8)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[1], IoAreaWrite16)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[2], IoAreaWrite32)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[3], IoAreaWrite64)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[4], IoAreaWrite96)
REX_GUEST_FUNCTION(addr::kIoAreaWrite[5], IoAreaWrite128)
REX_GUEST_FUNCTION(addr::kIoRegistersReset, IoRegistersReset)
REX_GUEST_FUNCTION(addr::kIoRegisterRead, IoRegisterRead)
REX_GUEST_FUNCTION(addr::kIoRegisterWrite, IoRegisterWrite)
REX_GUEST_FUNCTION(addr::kInputPortsRefresh, InputPortsRefresh)
REX_GUEST_FUNCTION(addr::kInputCentreSet, InputCentreSet)

}  // namespace game::machine
