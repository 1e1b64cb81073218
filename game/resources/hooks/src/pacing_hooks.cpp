// The hooks that pace the emulated machine: three raise its interrupt, three end its logic step; the
// third frame-end hook also sends the emulated state to the screens' listeners.
#include "game/emu_hooks/addresses.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// The same emulated address that HookWaitByteChangeBody polls.
constexpr uint32_t kInputByte = 0x500000;
constexpr uint32_t kFrameByte = 0x5FE626;

int32_t HookRaiseInterruptBody(Emu& emu, uint32_t) {
  emu.RaiseInterrupt();
  return 8;
}
int32_t HookRaiseInterruptReadR3Body(Emu& emu, uint32_t) {
  // The input byte is fetched before the interrupt is raised, so R3 holds the value from before
  // it. The R4 variant keeps the same order but reads through the bus.
  emu.SetRegister(3, emu.Peek8(kInputByte));
  emu.RaiseInterrupt();
  return 8;
}
int32_t HookRaiseInterruptReadR4Body(Emu& emu, uint32_t) {
  emu.Set(4, emu.Bus8(kInputByte));
  emu.RaiseInterrupt();
  return 8;
}
int32_t HookFrameEndBody(Emu& emu, uint32_t) {
  // Here the snapshot comes before the yield request; the two other frame-end hooks request the
  // yield first.
  emu.Call(machine::addr::kMachineSnapshotFrame);
  emu.RequestYield();
  return 8;
}
int32_t HookFrameEndReadR3Body(Emu& emu, uint32_t) {
  // R3 is loaded before the snapshot call, so the register already has its new value when that
  // runs.
  emu.Set(3, emu.Bus8(kFrameByte));
  emu.RequestYield();
  emu.Call(machine::addr::kMachineSnapshotFrame);
  return 8;
}

// An event is due when the state bytes differ or anything is pending; the pending flags and value
// are sent once and cleared.
int32_t HookFrameEndEventsBody(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  emu.SetRegister(30, 0);
  // This is a request, not a stop: the snapshot, the broadcast and the mode update below still run
  // within this hook.
  emu.RequestYield();
  emu.Call(machine::addr::kMachineSnapshotFrame);
  // The pending state is copied to locals once, so the test and the record sent agree with each
  // other.
  const uint8_t a4 = uint8_t(emu.Peek8(kNextStateByte)), a0 = uint8_t(emu.Peek8(kCurrentStateByte));
  const uint8_t flag_a = Flag8(base, hook_flags::kEventFlagA), flag_b = Flag8(base, hook_flags::kEventFlagB);
  const uint8_t flag_c = Flag8(base, hook_flags::kEventFlagC);
  const int32_t value = int32_t(Flag32(base, hook_flags::kEventValue));
  // The value counts as pending from 0 up, because -1 stands for none. A state difference is not
  // cleared below, so it makes an event due at every such frame end until the bytes match: next 5
  // with current 3 is sent as A4 = 5, A0 = 3.
  if (a4 != a0 || flag_a != 0 || flag_b != 0 || value >= 0 || flag_c != 0) {
    rex::GuestStackFrame frame(emu.ctx(), base, emu_event::kSize);
    const uint32_t event = frame.Local();
    // The fields cover 9 of the 12 bytes; clearing first keeps old stack contents out of the other
    // three.
    rex::FillGuest(base, event, 0, emu_event::kSize);
    rex::Store8(base, event + emu_event::kRamByteA4, a4);
    rex::Store8(base, event + emu_event::kRamByteA0, a0);
    rex::Store8(base, event + emu_event::kEventFlagA, flag_a);
    rex::Store8(base, event + emu_event::kEventFlagB, flag_b);
    rex::Store32(base, event + emu_event::kValue, uint32_t(value));
    rex::Store8(base, event + emu_event::kEventFlagC, flag_c);
    // The broadcast takes the address of the listener list, not of the dispatcher that contains
    // it. The event lives in this stack frame, so a listener must not keep its address after
    // OnEmuEvent returns.
    emu.Call(addr::kEmuEventBroadcast, {addr::kEmuEventDispatcher + emu_dispatcher::kListeners, event});
    // Cleared after the broadcast, so the flags can still be read in the block while the listeners
    // run. The value goes back to -1 rather than 0, since 0 would count as pending.
    SetFlag8(base, hook_flags::kEventFlagA, 0);
    SetFlag8(base, hook_flags::kEventFlagB, 0);
    SetFlag32(base, hook_flags::kEventValue, 0xFFFFFFFFu);
    SetFlag8(base, hook_flags::kEventFlagC, 0);
  }
  // Runs at each of these frame ends, with or without an event, and after the listeners have heard
  // it.
  emu.Call(emu_hooks::addr::kModeFrameUpdate);
  return 4;
}

RESOURCES_HOOK(addr::kHookRaiseInterrupt, HookRaiseInterrupt)
RESOURCES_HOOK(addr::kHookRaiseInterruptReadR3, HookRaiseInterruptReadR3)
RESOURCES_HOOK(addr::kHookRaiseInterruptReadR4, HookRaiseInterruptReadR4)
RESOURCES_HOOK(addr::kHookFrameEnd, HookFrameEnd)
RESOURCES_HOOK(addr::kHookFrameEndReadR3, HookFrameEndReadR3)
RESOURCES_HOOK(addr::kHookFrameEndEvents, HookFrameEndEvents)
RESOURCES_HOOK_ENTRY(addr::kHookFrameEndEventsEntry, HookFrameEndEventsEntry, addr::kHookFrameEndEvents,
                     uint32_t(ctx.r3))

}  // namespace
}  // namespace game::resources::hooks
