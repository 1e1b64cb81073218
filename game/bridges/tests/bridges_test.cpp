/*
 * Gives the bridge tests a fake work RAM, bus and heap in place of the guest routines. SetUp
 * allocates the RAM block and registers the accessors with the dispatcher; they reach the running
 * test through g_fixture, count each call and move values through Peek and Poke. RAM bytes are
 * little-endian while guest variables are big-endian, so every transfer converts between the two.
 * Bus accesses outside RAM go to the test's own handlers, or fail the test if there are none.
 * UseRewindHeap is a separate step for tests that need allocations.
 */
#include "bridges_test.h"

#include "game/machine/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

namespace m = game::machine::addr;

constexpr uint32_t kRamStart = emu::kWorkRamStart;
constexpr uint32_t kRamSize = emu::kWorkRamEnd - emu::kWorkRamStart;
// Where the guard-page heap behind HeapAlloc stands (test-only entries).
constexpr uint32_t kTestHeapAllocate = addr::kWindow + 0xFF00;
constexpr uint32_t kTestHeapFree = addr::kWindow + 0xFF04;

// The registered functions capture nothing, so this pointer is their only way to the test; it is
// valid from SetUp to TearDown.
BridgesTest* g_fixture = nullptr;

// The lower bound is tested first because the unsigned subtraction would wrap below it. Comparing
// with the size less the width keeps the whole access inside: at width 4, offset kRamSize - 4
// passes and kRamSize - 3 does not.
bool InRam(uint32_t address, uint32_t width) { return address >= kRamStart && address - kRamStart <= kRamSize - width; }

// A guest variable holds the value big-endian at its width.
uint32_t LoadVariable(const uint8_t* base, uint32_t variable, uint32_t width) {
  return width == 1 ? rex::Load8(base, variable) : width == 2 ? rex::Load16(base, variable) : rex::Load32(base, variable);
}
void StoreVariable(uint8_t* base, uint32_t variable, uint32_t value, uint32_t width) {
  if (width == 1) {
    rex::Store8(base, variable, uint8_t(value));
  } else if (width == 2) {
    rex::Store16(base, variable, uint16_t(value));
  } else {
    rex::Store32(base, variable, value);
  }
}

// The call is counted and logged before the range check, so a rejected access still shows in both.
// On rejection the variable keeps its old value.
template <uint32_t W>
void AccessorRead(PPCContext& ctx, uint8_t* base) {
  BridgesTest& t = *g_fixture;
  const uint32_t variable = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  ++t.counts_.accessor_reads;
  if (t.accessor_log_) t.accessor_log_->push_back({false, W, address, variable});
  if (!InRam(address, W)) {
    ADD_FAILURE() << std::hex << "work-RAM accessor read at " << address;
    return;
  }
  StoreVariable(base, variable, t.Peek(address, W), W);
}

// The arguments are the reverse of the read's: r3 holds the RAM address and r4 the variable.
template <uint32_t W>
void AccessorWrite(PPCContext& ctx, uint8_t* base) {
  BridgesTest& t = *g_fixture;
  const uint32_t address = uint32_t(ctx.r3), variable = uint32_t(ctx.r4);
  ++t.counts_.accessor_writes;
  if (t.accessor_log_) t.accessor_log_->push_back({true, W, address, variable});
  if (!InRam(address, W)) {
    ADD_FAILURE() << std::hex << "work-RAM accessor write at " << address;
    return;
  }
  t.Poke(address, LoadVariable(base, variable, W), W);
}

template <uint32_t W>
void BusRead(PPCContext& ctx, uint8_t* base) {
  BridgesTest& t = *g_fixture;
  const uint32_t variable = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  ++t.counts_.bus_reads;
  if (InRam(address, W)) {
    StoreVariable(base, variable, t.Peek(address, W), W);
  } else if (t.other_read_) {
    StoreVariable(base, variable, t.other_read_(W, address), W);
  } else {
    ADD_FAILURE() << std::hex << "unexpected bus read at " << address;
  }
}

template <uint32_t W>
void BusWrite(PPCContext& ctx, uint8_t* base) {
  BridgesTest& t = *g_fixture;
  const uint32_t address = uint32_t(ctx.r3), value = LoadVariable(base, uint32_t(ctx.r4), W);
  ++t.counts_.bus_writes;
  if (InRam(address, W)) {
    t.Poke(address, value, W);
  } else if (t.other_write_) {
    t.other_write_(W, address, value);
  } else {
    ADD_FAILURE() << std::hex << "unexpected bus write at " << address;
  }
}

// Returns the guest address of the block that stands for kRamStart. Accesses made through this
// pointer bypass the accessor counts and log.
void WorkRamPointer(PPCContext& ctx, uint8_t*) {
  ++g_fixture->counts_.pointer_calls;
  ctx.r3 = g_fixture->ram_;
}

}  // namespace

void BridgesTest::SetUp() {
  GuestTest::SetUp();
  g_fixture = this;
  ram_ = Alloc(kRamSize);
  auto& d = dispatcher();
  d.SetFunction(m::kWorkRamRead8, AccessorRead<1>);
  d.SetFunction(m::kWorkRamRead16, AccessorRead<2>);
  d.SetFunction(m::kWorkRamRead32, AccessorRead<4>);
  d.SetFunction(m::kWorkRamWrite8, AccessorWrite<1>);
  d.SetFunction(m::kWorkRamWrite16, AccessorWrite<2>);
  d.SetFunction(m::kWorkRamWrite32, AccessorWrite<4>);
  d.SetFunction(m::kBusRead8, BusRead<1>);
  d.SetFunction(m::kBusRead16, BusRead<2>);
  d.SetFunction(m::kBusRead32, BusRead<4>);
  d.SetFunction(m::kBusWrite8, BusWrite<1>);
  d.SetFunction(m::kBusWrite16, BusWrite<2>);
  d.SetFunction(m::kBusWrite32, BusWrite<4>);
  d.SetFunction(m::kWorkRamPointer, WorkRamPointer);
}

void BridgesTest::TearDown() {
  g_fixture = nullptr;
  GuestTest::TearDown();
}

// Makes no range check; the accessors above call InRam before they get here.
uint8_t* BridgesTest::Ram(uint32_t address) const { return rex::HostPtr(base(), ram_ + (address - kRamStart)); }

// Assembles the lowest byte first: bytes 78 56 34 12 at width 4 give 0x12345678, which
// StoreVariable then writes to the guest variable as 12 34 56 78.
uint32_t BridgesTest::Peek(uint32_t address, uint32_t width) const {
  const uint8_t* p = Ram(address);
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void BridgesTest::Poke(uint32_t address, uint32_t value, uint32_t width) {
  uint8_t* p = Ram(address);
  for (uint32_t i = 0; i < width; ++i) p[i] = uint8_t(value >> (8 * i));
}

void BridgesTest::UseRewindHeap() {
  heap_ = &UseFakeHeap(kTestHeapAllocate, kTestHeapFree, 64u << 20, rex::testing::FakeHeapMode::kGuardPages);
  heap_alloc_ = &FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& ctx, uint8_t* b) {
    // The counter advances on refused calls too, so failing_ names allocation attempts, not
    // successful allocations.
    if (failing_.count(allocations_++) != 0) {
      ctx.r3 = 0;
      return;
    }
    // HeapAlloc takes the heap in r3 and the size in r4; the test allocator expects the size
    // first, so it is moved down.
    ctx.r3 = ctx.r4;
    rex::CallGuest(ctx, b, kTestHeapAllocate);
  });
  heap_free_ = &FakeAt(top_level::addr::kHeapFree).Does([](PPCContext& ctx, uint8_t* b) {
    // The block to free is likewise the second argument and moves to r3.
    ctx.r3 = ctx.r4;
    rex::CallGuest(ctx, b, kTestHeapFree);
  });
}

}  // namespace game::bridges::testing
