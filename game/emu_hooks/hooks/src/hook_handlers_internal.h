#pragma once
// What the native hook handlers share: one call's view of the emulated CPU (its registers, the
// displaced instruction run or skipped), the emulated memory through the work-RAM accessors and the
// bus, the game's calls, and the image constants.
//
// Registers and the words read from emulated memory are the emulated program's: an address taken
// from them is only ever handed to an accessor or the bus, which confine it.
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/machine/addresses.h"
#include "hook_table_internal.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::emu_hooks {

// Work-RAM places several hook families read.
namespace emu {
constexpr uint32_t kPhase = 0x5010A0;          // u8, the emulated program's phase
constexpr uint32_t kStateByte = 0x501460;      // u8, the emulated program's state byte
constexpr uint32_t kCurrentObject = 0x501220;  // u32, the current object's emulated address
constexpr uint32_t kViewAngle = 0x5014A8;      // s16, the placement and viewing angle
constexpr uint32_t kSlotCount = 0x540027;      // u8, active link slots
constexpr uint32_t kSlotBytes = 0x540040;      // u8 per link slot
}  // namespace emu

class HookCall {
 public:
  HookCall(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), slot_(uint32_t(ctx.r3)),
        file_(uint32_t(rex::CallGuest(ctx, base, cpu::addr::kEmuRegisters))) {}

  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }
  uint32_t slot() const { return slot_; }

  // ---- The emulated registers (word n of the register file) ----
  uint32_t R(uint32_t n) const { return rex::Load32(base_, file_ + 4 * n); }
  int32_t S(uint32_t n) const { return int32_t(R(n)); }
  float F(uint32_t n) const { return std::bit_cast<float>(R(n)); }
  void Set(uint32_t n, uint32_t v) { rex::Store32(base_, file_ + 4 * n, v); }
  void SetF(uint32_t n, float v) { Set(n, std::bit_cast<uint32_t>(v)); }

  // ---- The displaced instruction ----
  uint32_t Run() { return RunDisplaced(ctx_, base_, slot_); }
  uint32_t Skip() const { return HookSlotLength(base_, slot_); }

  // ---- The game's routines ----
  uint32_t Call(uint32_t function, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(ctx_, base_, function, args));
  }
  bool Is(uint32_t query, std::initializer_list<uint64_t> args = {}) { return Call(query, args) != 0; }
  float CallFloat(uint32_t function, std::initializer_list<uint64_t> args = {}) {
    Call(function, args);
    return float(ctx_.f1);
  }
  uint32_t Mode() { return Call(addr::kGetMode); }
  bool ModeTwo() { return Is(addr::kModeIsTwo); }

  // ---- Work RAM through its accessors, which confine every address ----
  uint32_t Peek8(uint32_t a) { return Call(machine::addr::kWorkRamPeek8, {a}); }
  uint32_t Peek16(uint32_t a) { return Call(machine::addr::kWorkRamPeek16, {a}); }
  uint32_t Peek32(uint32_t a) { return Call(machine::addr::kWorkRamPeek32, {a}); }
  float PeekF(uint32_t a) { return std::bit_cast<float>(Peek32(a)); }
  void Poke8(uint32_t a, uint32_t v) { Call(machine::addr::kWorkRamPoke8, {a, v}); }
  void Poke16(uint32_t a, uint32_t v) { Call(machine::addr::kWorkRamPoke16, {a, v}); }
  void Poke32(uint32_t a, uint32_t v) { Call(machine::addr::kWorkRamPoke32, {a, v}); }
  void PokeF(uint32_t a, float v) { Poke32(a, std::bit_cast<uint32_t>(v)); }
  uint32_t Phase() { return Peek8(emu::kPhase); }

  // ---- Any emulated address through the bus's region dispatch ----
  uint32_t Bus8(uint32_t a) { return BusRead(machine::addr::kBusRead8, a, 1); }
  uint32_t Bus16(uint32_t a) { return BusRead(machine::addr::kBusRead16, a, 2); }
  uint32_t Bus32(uint32_t a) { return BusRead(machine::addr::kBusRead32, a, 4); }
  float BusF(uint32_t a) { return std::bit_cast<float>(Bus32(a)); }
  void BusWrite8(uint32_t a, uint32_t v) { BusWrite(machine::addr::kBusWrite8, a, v, 1); }
  void BusWrite32(uint32_t a, uint32_t v) { BusWrite(machine::addr::kBusWrite32, a, v, 4); }

  // ---- The game image's constants (K1-K14) and tables ----
  uint32_t ImageDatum(uint32_t word) { return rex::Load32(base_, addr::kHookImageDataHeader + 4 * word); }
  float K(uint32_t n) { return rex::LoadF32(base_, ImageDatum(hook_data::kConstantK1 + n - 1)); }
  double KDouble(uint32_t n) { return rex::LoadF64(base_, ImageDatum(hook_data::kConstantK1 + n - 1)); }

 private:
  uint32_t BusRead(uint32_t reader, uint32_t a, uint32_t width) {
    rex::GuestStackFrame frame(ctx_, base_, 4);
    const uint32_t variable = frame.Local();
    rex::Store32(base_, variable, 0);
    Call(reader, {variable, a});
    return width == 1 ? rex::Load8(base_, variable) : width == 2 ? rex::Load16(base_, variable) : rex::Load32(base_, variable);
  }
  // The source variable holds the value in its own width, as the writers take it.
  void BusWrite(uint32_t writer, uint32_t a, uint32_t v, uint32_t width) {
    rex::GuestStackFrame frame(ctx_, base_, 4);
    const uint32_t variable = frame.Local();
    if (width == 1) {
      rex::Store8(base_, variable, uint8_t(v));
    } else {
      rex::Store32(base_, variable, v);
    }
    Call(writer, {a, variable});
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t slot_;
  uint32_t file_;
};

// The handler shapes every hook family is built from. Each body gets the call's view; a shape's
// result is what the interpreter adds to the instruction pointer.
template <typename Body>
uint32_t Before(HookCall& h, Body body) {
  body();
  return h.Run();
}
template <typename Body>
uint32_t After(HookCall& h, Body body) {
  const uint32_t count = h.Run();
  body();
  return count;
}
// The work, then the displaced instruction skipped.
template <typename Body>
uint32_t Replace(HookCall& h, Body body) {
  body();
  return h.Skip();
}
// When the condition holds: the work, then the displaced instruction skipped; otherwise it runs.
template <typename Body>
uint32_t ReplaceIf(HookCall& h, bool condition, Body body) {
  if (!condition) return h.Run();
  body();
  return h.Skip();
}

// Registers a handler under its hook address: `uint32_t Name##Body(HookCall&)` does the work and
// gives the byte count.
#define EMU_HOOK(address, Name)                  \
  void Name(PPCContext& ctx, uint8_t* base) {    \
    HookCall h(ctx, base);                       \
    ctx.r3 = Name##Body(h);                      \
  }                                              \
  REX_GUEST_FUNCTION(address, Name)

}  // namespace game::emu_hooks
