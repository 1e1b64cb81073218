#pragma once
// What every native routine does with the emulated machine: its registers (words of the register
// file), the bus, the work-RAM accessors and image, the coprocessor's bus entries with the command
// marker in register 30, the rounding by the control word and the emulated return. Every access goes
// through the machine's own entries by address, so the values the emulated program hands over never
// index host memory.
#include <bit>
#include <cassert>
#include <cstdint>
#include <initializer_list>

#include "game/cpu/addresses.h"
#include "game/emu_native/records.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::emu_native {

inline float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
inline uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
inline uint32_t SignExtend16(uint32_t v) { return uint32_t(int32_t(int16_t(uint16_t(v)))); }
inline uint32_t SignExtend8(uint32_t v) { return uint32_t(int32_t(int8_t(uint8_t(v)))); }

// Counted loops of the emulated program test their count after the body: a count of 0 or 1 runs
// the body once.
inline uint32_t LoopCount(uint32_t count) { return count > 1 ? count : 1; }

class Emu {
 public:
  // Register 30 holds the command marker while a command is issued.
  static constexpr uint32_t kMarkerRegister = 30;

  Emu(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), frame_(ctx, base, kFrameBytes) {
    regs_ = uint32_t(rex::CallGuest(ctx, base, cpu::addr::kEmuRegisters));
    scratch_ = frame_.Local();
  }
  Emu(const Emu&) = delete;
  Emu& operator=(const Emu&) = delete;

  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }

  // ---- Registers ----
  uint32_t RegisterAddress(uint32_t n) const { return regs_ + 4 * n; }
  uint32_t Reg(uint32_t n) const { return rex::Load32(base_, RegisterAddress(n)); }
  void SetReg(uint32_t n, uint32_t value) { rex::Store32(base_, RegisterAddress(n), value); }

  // ---- Bus (region dispatch) ----
  uint32_t Read8(uint32_t a) { return ReadThrough(machine::addr::kBusRead8, a, 1); }
  uint32_t Read16(uint32_t a) { return ReadThrough(machine::addr::kBusRead16, a, 2); }
  uint32_t Read32(uint32_t a) { return ReadThrough(machine::addr::kBusRead32, a, 4); }
  float ReadFloat(uint32_t a) { return AsFloat(Read32(a)); }
  // A 32-bit bus read straight into a register's word.
  void ReadToRegister(uint32_t n, uint32_t a) {
    rex::CallGuest(ctx_, base_, machine::addr::kBusRead32, {RegisterAddress(n), a});
  }
  void Read96(uint32_t a, uint32_t out[3]) {
    rex::CallGuest(ctx_, base_, machine::addr::kBusRead96, {scratch_, a});
    for (uint32_t i = 0; i < 3; ++i) out[i] = rex::Load32(base_, scratch_ + 4 * i);
  }
  void Write8(uint32_t a, uint32_t v) { WriteThrough(machine::addr::kBusWrite8, a, v, 1); }
  void Write16(uint32_t a, uint32_t v) { WriteThrough(machine::addr::kBusWrite16, a, v, 2); }
  void Write32(uint32_t a, uint32_t v) { WriteThrough(machine::addr::kBusWrite32, a, v, 4); }
  void WriteFloat(uint32_t a, float v) { Write32(a, Bits(v)); }
  // A 16-bit bus write of the low half of a register's word, taken from the register file.
  void WriteRegister16(uint32_t a, uint32_t n) {
    rex::CallGuest(ctx_, base_, machine::addr::kBusWrite16, {a, RegisterAddress(n) + 2});
  }

  // ---- Work-RAM accessors (no region dispatch) ----
  uint32_t Ram8(uint32_t a) { return ReadThrough(machine::addr::kWorkRamRead8, a, 1); }
  uint32_t Ram16(uint32_t a) { return ReadThrough(machine::addr::kWorkRamRead16, a, 2); }
  uint32_t Ram32(uint32_t a) { return ReadThrough(machine::addr::kWorkRamRead32, a, 4); }
  void Poke16(uint32_t a, uint32_t v) { rex::CallGuest(ctx_, base_, machine::addr::kWorkRamPoke16, {a, v}); }
  void Poke32(uint32_t a, uint32_t v) { rex::CallGuest(ctx_, base_, machine::addr::kWorkRamPoke32, {a, v}); }

  // ---- Work-RAM image, byte by byte, at the routines' own fixed cells only ----
  uint8_t Direct8(uint32_t a) const { return rex::Load8(base_, ImageAddress(a)); }
  void SetDirect8(uint32_t a, uint32_t v) { rex::Store8(base_, ImageAddress(a), uint8_t(v)); }

  // ---- Coprocessor ----
  void Command(uint32_t number) {
    SetReg(kMarkerRegister, 0x0101 * number);
    rex::CallGuest(ctx_, base_, machine::addr::kCoproBusCommand, {number * 16});
  }
  // A command issued under a marker of the caller's choosing.
  void CommandMarked(uint32_t number, uint32_t marker) {
    SetReg(kMarkerRegister, marker);
    rex::CallGuest(ctx_, base_, machine::addr::kCoproBusCommand, {number * 16});
  }
  void Param(uint32_t word) { rex::CallGuest(ctx_, base_, machine::addr::kCoproBusParameter, {word}); }
  uint32_t Result() { return uint32_t(rex::CallGuest(ctx_, base_, machine::addr::kCoproBusReadResult)); }
  void EndCommand() { SetReg(kMarkerRegister, 0); }
  // A command with one result: marker, number, parameters, the result (the marker stays).
  uint32_t Ask(uint32_t number, std::initializer_list<uint32_t> params) {
    Command(number);
    for (uint32_t p : params) Param(p);
    return Result();
  }
  // A command without results: marker, number, parameters, marker cleared.
  void Issue(uint32_t number, std::initializer_list<uint32_t> params = {}) {
    Command(number);
    for (uint32_t p : params) Param(p);
    EndCommand();
  }

  // ---- CPU services ----
  int32_t Round(float value) {
    ctx_.f1 = double(value);
    return int32_t(uint32_t(rex::CallGuest(ctx_, base_, cpu::addr::kEmuRoundByControl)));
  }
  uint64_t Call(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return rex::CallGuest(ctx_, base_, address, args);
  }
  // The routine's end: the emulated return when the entry flag's low byte asks for it; result 0.
  void Finish(uint32_t entry_flag) {
    if (entry_flag & 0xFF) rex::CallGuest(ctx_, base_, cpu::addr::kEmuReturn);
    ctx_.r3 = 0;
  }

  // A 32-bit variable of the routine's own frame, for neighbours that take a variable's address.
  uint32_t Variable() const { return scratch_ + 12; }

 private:
  static constexpr uint32_t kFrameBytes = 16;

  static uint32_t ImageAddress(uint32_t a) {
    assert(a >= emulated::kWorkRamStart && a < emulated::kWorkRamStart + 0x100000);
    return machine::addr::kWorkRam + (a - emulated::kWorkRamStart);
  }
  uint32_t ReadThrough(uint32_t reader, uint32_t a, uint32_t width) {
    rex::Store32(base_, scratch_, 0);
    rex::CallGuest(ctx_, base_, reader, {scratch_, a});
    return width == 1 ? rex::Load8(base_, scratch_) : width == 2 ? rex::Load16(base_, scratch_) : rex::Load32(base_, scratch_);
  }
  void WriteThrough(uint32_t writer, uint32_t a, uint32_t v, uint32_t width) {
    if (width == 1) {
      rex::Store8(base_, scratch_, uint8_t(v));
    } else if (width == 2) {
      rex::Store16(base_, scratch_, uint16_t(v));
    } else {
      rex::Store32(base_, scratch_, v);
    }
    rex::CallGuest(ctx_, base_, writer, {a, scratch_});
  }

  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t regs_ = 0;
  uint32_t scratch_ = 0;
};

}  // namespace game::emu_native
