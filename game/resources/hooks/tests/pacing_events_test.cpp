// The pacing hooks, the frame-end event rule and the listener list's broadcasts.
#include <functional>

#include "game/emu_hooks/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "game/resources/testing/hooks_fixture.h"

namespace game::resources {
namespace {

// The list is embedded in the dispatcher object: broadcasts take this address, while destruction
// takes the dispatcher's own.
constexpr uint32_t kListeners = addr::kEmuEventDispatcher + emu_dispatcher::kListeners;

// Adds the two frame-end neighbours to the call notes and starts with an event value that makes no
// event due.
class PacingTest : public testing::HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    Note("MachineSnapshotFrame", machine::addr::kMachineSnapshotFrame, 0);
    Note("ModeFrameUpdate", emu_hooks::addr::kModeFrameUpdate, 0);
    // Read as signed this is -1. A value of 0 or more would make an event due by itself, so a
    // zeroed field would not do as the idle state.
    SetFlag32(hook_flags::kEventValue, 0xFFFFFFFFu);
  }
};

// Pins the order of the neighbours' calls as well as the count of 8. The two interrupt hooks that
// read a byte differ in their route: the R3 one sets its register through EmuSetRegister and notes
// no bus read, while the R4 one notes a bus read and no register call.
TEST_F(PacingTest, InterruptAndFrameEndHooksCallInOrderAndCount) {
  PutEmulated(0x500000, 0xA7, 1);
  PutEmulated(0x5FE626, 0x3C, 1);
  struct Case {
    uint32_t handler;
    testing::Calls calls;
    uint32_t reg, value;
  };
  const Case cases[] = {
      {addr::kHookRaiseInterrupt, {"EmuRaiseInterrupt()"}, 0, 0},
      {addr::kHookRaiseInterruptReadR3, {"EmuSetRegister(3)", "EmuRaiseInterrupt()"}, 3, 0xA7},
      {addr::kHookRaiseInterruptReadR4, {"BusRead8(500000)", "EmuRaiseInterrupt()"}, 4, 0xA7},
      {addr::kHookFrameEnd, {"MachineSnapshotFrame()", "EmuRequestYield()"}, 0, 0},
      {addr::kHookFrameEndReadR3, {"BusRead8(5FE626)", "EmuRequestYield()", "MachineSnapshotFrame()"}, 3, 0x3C},
  };
  for (const auto& c : cases) {
    calls_.clear();
    // All bits are set beforehand, so upper bits left over from the old value would show after the
    // byte load.
    SetReg(3, 0xFFFFFFFF);
    SetReg(4, 0xFFFFFFFF);
    EXPECT_EQ(Hook(c.handler), 8);
    EXPECT_EQ(calls_, c.calls);
    // Register number 0 in a row means that there is no register to check.
    if (c.reg) { EXPECT_EQ(Reg(c.reg), c.value) << "the byte is zero-extended"; }
  }
}

// A listener object whose OnEmuEvent (slot 1) is a fake at `function`.
class ListenerTest : public PacingTest {
 protected:
  // A copy of the event record's fields taken while the listener is being called, so the checks do
  // not depend on the record or the flag block keeping its contents afterwards.
  struct Heard {
    uint32_t listener;
    uint8_t a4, a0, fa, fb;
    int32_t value;
    uint8_t fc;
  };

  void SetUp() override {
    PacingTest::SetUp();
    // The heap has to be faked before the first listener is added, because the list's storage
    // comes from it.
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 1u << 20,
                         rex::testing::FakeHeapMode::kGuardPages);
  }

  uint32_t MakeListener(std::function<void(PPCContext&, uint8_t*, uint32_t)> extra = nullptr) {
    const uint32_t k = uint32_t(listeners_.size());
    // Each listener gets a function address of its own, 4 bytes apart: the third one is kFunctions
    // + 8.
    const uint32_t function = kFunctions + 4 * k;
    const uint32_t object = Alloc(16), vtable = Alloc(16);
    LayWords(vtable, {0, function});
    // The object's first word points to its table of functions, whose second word is the fake's
    // address.
    LayWords(object, {vtable});
    FakeAt(function).Does([this, extra](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r4);
      heard_.push_back({uint32_t(c.r3), rex::Load8(b, e + emu_event::kRamByteA4), rex::Load8(b, e + emu_event::kRamByteA0),
                        rex::Load8(b, e + emu_event::kEventFlagA), rex::Load8(b, e + emu_event::kEventFlagB),
                        int32_t(rex::Load32(b, e + emu_event::kValue)), rex::Load8(b, e + emu_event::kEventFlagC)});
      // The extra action runs after the event has been recorded, so a listener that removes itself
      // still counts as having heard it.
      if (extra) extra(c, b, uint32_t(c.r3));
    });
    listeners_.push_back(object);
    return object;
  }
  void Add(uint32_t listener) { Call(addr::kEmuEventAddListener, {listener}); }
  void Remove(uint32_t listener) { Call(addr::kEmuEventRemoveListener, {listener}); }
  std::vector<uint32_t> HeardFrom() {
    std::vector<uint32_t> out;
    for (const auto& h : heard_) out.push_back(h.listener);
    return out;
  }
  void Broadcast() {
    // The record's fields are left unset; the tests that broadcast directly look only at who was
    // called and in what order.
    const uint32_t event = Alloc(16);
    Call(addr::kEmuEventBroadcast, {kListeners, event});
  }

  static constexpr uint32_t kFunctions = 0x8F11FF00;
  rex::testing::FakeHeap* heap_ = nullptr;
  std::vector<uint32_t> listeners_;
  std::vector<Heard> heard_;
};

// An event is due when the two state bytes differ, when one of the three flags is non-zero, or
// when the value is 0 or more. With equal bytes and clear flags, 0 and 7 send while -1 and -5 do
// not.
TEST_F(ListenerTest, FrameEndSendsAnEventWhenTheRuleSaysSo) {
  const uint32_t listener = MakeListener();
  Add(listener);
  struct Case {
    uint8_t a4, a0, fa, fb;
    int32_t value;
    uint8_t fc;
    bool due;
  };
  const Case cases[] = {
      {3, 3, 0, 0, -1, 0, false}, {4, 3, 0, 0, -1, 0, true},  {3, 3, 1, 0, -1, 0, true},
      {3, 3, 0, 2, -1, 0, true},  {3, 3, 0, 0, 0, 0, true},   {3, 3, 0, 0, 7, 0, true},
      {3, 3, 0, 0, -5, 0, false}, {3, 3, 0, 0, -1, 1, true},  {9, 8, 1, 1, 2, 1, true},
  };
  for (const auto& c : cases) {
    heard_.clear();
    calls_.clear();
    PutEmulated(0x5010A4, c.a4, 1);
    PutEmulated(0x5010A0, c.a0, 1);
    SetFlag8(hook_flags::kEventFlagA, c.fa);
    SetFlag8(hook_flags::kEventFlagB, c.fb);
    SetFlag32(hook_flags::kEventValue, uint32_t(c.value));
    SetFlag8(hook_flags::kEventFlagC, c.fc);
    SetFlag8(hook_flags::kEventRequest, 1);
    // A non-zero start makes the handler's clearing of R30 visible.
    SetReg(30, 99);
    EXPECT_EQ(Hook(addr::kHookFrameEndEventsEntry), 4);
    EXPECT_EQ(calls_, (testing::Calls{"EmuSetRegister(30)", "EmuRequestYield()", "MachineSnapshotFrame()",
                                      "ModeFrameUpdate()"}));
    EXPECT_EQ(Reg(30), 0u);
    EXPECT_EQ(Flag8(hook_flags::kEventRequest), 1) << "the request is neither sent nor changed";
    if (!c.due) {
      EXPECT_TRUE(heard_.empty());
      // Nothing is reset when no event is due: -5 stays -5 and is not turned into -1.
      EXPECT_EQ(int32_t(Flag32(hook_flags::kEventValue)), c.value);
      EXPECT_EQ(Flag8(hook_flags::kEventFlagA), c.fa);
      continue;
    }
    ASSERT_EQ(heard_.size(), 1u);
    const Heard& h = heard_[0];
    EXPECT_EQ(h.listener, listener);
    EXPECT_EQ(h.a4, c.a4);
    EXPECT_EQ(h.a0, c.a0);
    EXPECT_EQ(h.fa, c.fa);
    EXPECT_EQ(h.fb, c.fb);
    EXPECT_EQ(h.value, c.value);
    EXPECT_EQ(h.fc, c.fc);
    // The OR is 0 only when all three flags were cleared by the send.
    EXPECT_EQ(Flag8(hook_flags::kEventFlagA) | Flag8(hook_flags::kEventFlagB) | Flag8(hook_flags::kEventFlagC), 0);
    EXPECT_EQ(int32_t(Flag32(hook_flags::kEventValue)), -1);
  }
}

// The comparison is made afresh at each frame end, with no memory of what was already sent: 5
// against 4 sends twice in two frames. The event value is still -1 and no flag is set, so the
// bytes alone decide.
TEST_F(ListenerTest, DifferingStateBytesAreSentAtEveryFrameEnd) {
  Add(MakeListener());
  PutEmulated(0x5010A4, 5, 1);
  PutEmulated(0x5010A0, 4, 1);
  Hook(addr::kHookFrameEndEvents);
  Hook(addr::kHookFrameEndEvents);
  EXPECT_EQ(heard_.size(), 2u);
  PutEmulated(0x5010A0, 5, 1);
  Hook(addr::kHookFrameEndEvents);
  EXPECT_EQ(heard_.size(), 2u);
}

// A listener is held once for each time it was added and is called that many times, in the order
// of addition. Removing a from {a, b, a, c} leaves {b, a, c}.
TEST_F(ListenerTest, DuplicatesRemovalAndOrder) {
  const uint32_t a = MakeListener(), b = MakeListener(), c = MakeListener();
  Broadcast();
  EXPECT_TRUE(heard_.empty()) << "an empty list calls nothing";
  for (uint32_t l : {a, b, a, c}) Add(l);
  Broadcast();
  EXPECT_EQ(HeardFrom(), (std::vector<uint32_t>{a, b, a, c}));
  heard_.clear();
  Remove(a);  // the first occurrence only
  Remove(0x12345678);  // not listed: nothing changes
  Broadcast();
  EXPECT_EQ(HeardFrom(), (std::vector<uint32_t>{b, a, c}));
  // Destruction must both zero the list's three words and give its storage back, which the empty
  // set of live blocks confirms.
  Call(addr::kEmuEventDispatcherDestroy, {addr::kEmuEventDispatcher, 0});
  for (uint32_t word = 0; word < 3; ++word) EXPECT_EQ(rex::Load32(base(), kListeners + 4 * word), 0u) << word;
  EXPECT_TRUE(heap_->live_blocks().empty());
}

// A listener that removes itself must not make the next one miss the event.
TEST_F(ListenerTest, SelfRemovalDoesNotSkipTheNextListener) {
  // Removal moves the later entries down. A walk by plain index would go from position 1 to 2
  // while `after` had slid from 2 to 1, and would miss it.
  const uint32_t a = MakeListener();
  const uint32_t self = MakeListener([](PPCContext& c, uint8_t* b, uint32_t me) {
    rex::CallGuest(c, b, addr::kEmuEventRemoveListener, {me});
  });
  const uint32_t after = MakeListener();
  for (uint32_t l : {a, self, after}) Add(l);
  Broadcast();
  EXPECT_EQ(HeardFrom(), (std::vector<uint32_t>{a, self, after}));
  heard_.clear();
  Broadcast();
  EXPECT_EQ(HeardFrom(), (std::vector<uint32_t>{a, after}));
}

// Listeners added during a broadcast grow the storage under the walk (the guard-page heap faults on
// any read of the freed block); they hear the next broadcast.
TEST_F(ListenerTest, AdditionsDuringABroadcastAreSafeAndHeardNextTime) {
  // The 20 additions happen inside the first broadcast, yet only the two original listeners hear
  // it.
  const uint32_t late = MakeListener();
  const uint32_t adder = MakeListener([late](PPCContext& c, uint8_t* b, uint32_t) {
    for (int i = 0; i < 20; ++i) rex::CallGuest(c, b, addr::kEmuEventAddListener, {late});
  });
  const uint32_t last = MakeListener();
  Add(adder);
  Add(last);
  Broadcast();
  EXPECT_EQ(HeardFrom(), (std::vector<uint32_t>{adder, last}));
  heard_.clear();
  Remove(adder);
  Broadcast();
  // With the adder gone, the list holds `last` and the 20 entries for `late`, so 21 calls are
  // heard.
  EXPECT_EQ(HeardFrom().size(), 21u);
}

}  // namespace
}  // namespace game::resources
