#pragma once
// What this subsystem's native hook handlers share: one call's view of the emulated registers, the
// emulated memory through the bus and the work-RAM accessors, the hook flag block, the game's float
// constants, and the sprite-slot operations in the handlers' own words.
//
// Registers and words read from emulated memory are the emulated program's: an address taken from
// them only ever reaches the bus or the work-RAM accessors, which confine it.
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "game/bridges/emulated_access.h"
#include "game/cpu/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::resources::hooks {

// Work-RAM bytes of the emulated program's state: the next state and the current state.
constexpr uint32_t kNextStateByte = 0x5010A4;
constexpr uint32_t kCurrentStateByte = 0x5010A0;

class Emu {
 public:
  Emu(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), file_(uint32_t(rex::CallGuest(ctx, base, cpu::addr::kEmuRegisters))) {}

  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }

  // ---- Registers: word n of the register file ----
  uint32_t R(uint32_t n) const { return rex::Load32(base_, file_ + 4 * n); }
  int32_t S(uint32_t n) const { return int32_t(R(n)); }
  void Set(uint32_t n, uint32_t v) { rex::Store32(base_, file_ + 4 * n, v); }
  void SetF(uint32_t n, float v) { Set(n, std::bit_cast<uint32_t>(v)); }
  // Through the interpreter's own setter (which ignores numbers above 31).
  void SetRegister(uint32_t n, uint32_t v) { Call(cpu::addr::kEmuSetRegister, {n, v}); }
  // Guest address of the register's word, of its low half and of its low byte (a bus write's source).
  uint32_t Word(uint32_t n) const { return file_ + 4 * n; }
  uint32_t LowHalf(uint32_t n) const { return file_ + 4 * n + 2; }
  uint32_t LowByte(uint32_t n) const { return file_ + 4 * n + 3; }

  // ---- Calls ----
  uint32_t Call(uint32_t function, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(ctx_, base_, function, args));
  }
  bool Is(uint32_t query, std::initializer_list<uint64_t> args = {}) { return Call(query, args) != 0; }
  // A call whose last argument is a float in f1.
  void CallWithFloat(uint32_t function, std::initializer_list<uint64_t> args, float f) {
    ctx_.f1 = double(f);
    Call(function, args);
  }
  float CallFloat(uint32_t function, std::initializer_list<uint64_t> args = {}) {
    Call(function, args);
    return float(ctx_.f1);
  }
  void Return() { Call(cpu::addr::kEmuReturn); }
  void RaiseInterrupt() { Call(cpu::addr::kEmuRaiseInterrupt); }
  void RequestYield() { Call(cpu::addr::kEmuRequestYield); }

  // ---- Work RAM, without device side effects ----
  uint32_t Peek8(uint32_t a) { return Call(machine::addr::kWorkRamPeek8, {a}); }
  uint32_t Peek16(uint32_t a) { return Call(machine::addr::kWorkRamPeek16, {a}); }
  uint32_t Peek32(uint32_t a) { return Call(machine::addr::kWorkRamPeek32, {a}); }

  // ---- The bus, with its region dispatch and device side effects ----
  uint32_t Bus8(uint32_t a) { return bridges::BusRead(ctx_, base_, a, 1); }
  uint32_t Bus16(uint32_t a) { return bridges::BusRead(ctx_, base_, a, 2); }
  uint32_t Bus32(uint32_t a) { return bridges::BusRead(ctx_, base_, a, 4); }
  // Writes from a guest variable holding the value in its own width.
  void BusWrite8From(uint32_t a, uint32_t variable) { Call(machine::addr::kBusWrite8, {a, variable}); }
  void BusWrite16From(uint32_t a, uint32_t variable) { Call(machine::addr::kBusWrite16, {a, variable}); }
  void BusWrite32From(uint32_t a, uint32_t variable) { Call(machine::addr::kBusWrite32, {a, variable}); }
  void BusWrite32(uint32_t a, uint32_t v) { bridges::BusWrite(ctx_, base_, a, v, 4); }

 private:

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t file_;
};

// ---- The hook flag block ----
inline uint8_t Flag8(uint8_t* base, uint32_t field) { return rex::Load8(base, addr::kHookFlagBlock + field); }
inline void SetFlag8(uint8_t* base, uint32_t field, uint8_t v) { rex::Store8(base, addr::kHookFlagBlock + field, v); }
inline uint32_t Flag32(uint8_t* base, uint32_t field) { return rex::Load32(base, addr::kHookFlagBlock + field); }
inline void SetFlag32(uint8_t* base, uint32_t field, uint32_t v) { rex::Store32(base, addr::kHookFlagBlock + field, v); }

// ---- The game's float constants ----
inline float HookFloat(uint8_t* base, uint32_t offset) { return rex::LoadF32(base, addr::kHookFloats + offset); }

// ---- Sprite-slot operations ----
constexpr uint32_t kShown = 0x20000, kShownB = 0x10000;  // object flags of a shown slot
constexpr uint32_t kImageFlags = 0x400000;              // draw flags of a digit or label image
inline void Show(Emu& emu, uint32_t slot, uint32_t flags, uint32_t layer, uint32_t parameter) {
  emu.Call(addr::kSpriteSlotShow, {slot, flags, layer, parameter});
}
inline void Show(Emu& emu, uint32_t slot) { Show(emu, slot, kShown, 7, 0); }
inline void Reset(Emu& emu, uint32_t slot) { emu.Call(addr::kSpriteSlotReset, {slot}); }
inline void Reset(Emu& emu, std::initializer_list<uint32_t> slots) {
  for (uint32_t s : slots) Reset(emu, s);
}
inline void Pair(Emu& emu, uint32_t slot, int32_t a, int32_t b) {
  emu.Call(addr::kSpriteSlotSetPair, {slot, uint32_t(a), uint32_t(b)});
}
inline void Image(Emu& emu, uint32_t slot, uint32_t key, uint32_t flags = kImageFlags) {
  emu.Call(addr::kSpriteSlotSetImage, {slot, key, flags});
}

// Registers a handler: `int32_t Name##Body(Emu&, uint32_t entry)` does the work and gives the count.
#define RESOURCES_HOOK(address, Name)                     \
  void Name(PPCContext& ctx, uint8_t* base) {             \
    const uint32_t entry = uint32_t(ctx.r3);              \
    Emu emu(ctx, base);                                   \
    ctx.r3 = uint64_t(uint32_t(Name##Body(emu, entry)));  \
  }                                                       \
  REX_GUEST_FUNCTION(address, Name)

// Registers a one-line entry function that hands `argument` to the handler at `target`.
#define RESOURCES_HOOK_ENTRY(address, Name, target, argument)                  \
  void Name(PPCContext& ctx, uint8_t* base) {                                  \
    ctx.r3 = uint64_t(uint32_t(rex::CallGuest(ctx, base, target, {argument}))); \
  }                                                                            \
  REX_GUEST_FUNCTION(address, Name)

}  // namespace game::resources::hooks
