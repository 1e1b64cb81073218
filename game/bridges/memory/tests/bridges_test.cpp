/*
 * Host functions stand in for the emulated machine's memory routines: they are installed at those
 * routines' guest addresses, so guest calls land in the fixture's flat RAM and counters. They
 * carry no captures and find the running test through one global pointer, valid from SetUp to
 * TearDown. Emulated RAM is little-endian and guest variables are big-endian, so values cross
 * between them through Peek and Poke on one side and the variable helpers on the other. The heap,
 * the mode transfer and the blob helpers are optional parts that a test calls on after SetUp.
 */
#include "bridges_test.h"

#include <algorithm>
#include <cstring>

#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/state_stream_layout.h"
#include "game/machine/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

constexpr uint32_t kRamStart = emu::kWorkRamStart;
constexpr uint32_t kRamSize = emu::kWorkRamEnd - emu::kWorkRamStart;
// Where the guard-page heap behind HeapAlloc stands (test-only entries).
constexpr uint32_t kTestHeapAllocate = addr::kWindow + 0xFF00;
constexpr uint32_t kTestHeapFree = addr::kWindow + 0xFF04;

// One fixture at a time: a fake called while this is null would dereference a null pointer.
BridgesTest* g_fixture = nullptr;

// Subtracting the start, rather than adding the width to the address, keeps addresses near
// 0xFFFFFFFF from wrapping into range. With a megabyte of RAM and width 4, the last accepted
// offset is 0xFFFFC.
bool InRam(uint32_t address, uint32_t width) { return address >= kRamStart && address - kRamStart <= kRamSize - width; }

// A guest variable holds the value big-endian at its width.
uint32_t LoadVariable(const uint8_t* base, uint32_t variable, uint32_t width) {
  // Any width other than 1 or 2 is handled as 4.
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

template <uint32_t W>
void AccessorRead(PPCContext& ctx, uint8_t* base) {
  BridgesTest& t = *g_fixture;
  // A read takes the variable first and the address second; a write takes them the other way
  // round.
  const uint32_t variable = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  // Counting and logging come before the range check, so a rejected call still shows in both.
  ++t.counts_.accessor_reads;
  if (t.accessor_log_) t.accessor_log_->push_back({false, W, address, variable});
  if (!InRam(address, W)) {
    ADD_FAILURE() << std::hex << "work-RAM accessor read at " << address;
    return;
  }
  // The value changes byte order on the way: RAM bytes 34 12 are read as 0x1234 and stored in the
  // variable as 12 34.
  StoreVariable(base, variable, t.Peek(address, W), W);
}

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
  // Bus traffic inside RAM behaves like an accessor but is counted apart and does not enter the
  // accessor log.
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
  // The value is fetched before the address is judged, because the handler for other addresses
  // needs it too.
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

void WorkRamPointer(PPCContext& ctx, uint8_t*) {
  ++g_fixture->counts_.pointer_calls;
  // The result is a guest address; what the caller then reads or writes through it is not counted.
  ctx.r3 = g_fixture->ram_;
}

}  // namespace

void BridgesTest::SetUp() {
  // The base fixture goes first, since the allocation and the dispatcher used below come from it.
  GuestTest::SetUp();
  g_fixture = this;
  ram_ = Alloc(kRamSize);
  auto& d = dispatcher();
  d.SetFunction(mc::kWorkRamRead8, AccessorRead<1>);
  d.SetFunction(mc::kWorkRamRead16, AccessorRead<2>);
  d.SetFunction(mc::kWorkRamRead32, AccessorRead<4>);
  d.SetFunction(mc::kWorkRamWrite8, AccessorWrite<1>);
  d.SetFunction(mc::kWorkRamWrite16, AccessorWrite<2>);
  d.SetFunction(mc::kWorkRamWrite32, AccessorWrite<4>);
  d.SetFunction(mc::kBusRead8, BusRead<1>);
  d.SetFunction(mc::kBusRead16, BusRead<2>);
  d.SetFunction(mc::kBusRead32, BusRead<4>);
  d.SetFunction(mc::kBusWrite8, BusWrite<1>);
  d.SetFunction(mc::kBusWrite16, BusWrite<2>);
  d.SetFunction(mc::kBusWrite32, BusWrite<4>);
  d.SetFunction(mc::kWorkRamPointer, WorkRamPointer);
}

void BridgesTest::TearDown() {
  g_fixture = nullptr;
  GuestTest::TearDown();
}

// There is no range check here, so the address must already lie in work RAM.
uint8_t* BridgesTest::Ram(uint32_t address) const { return rex::HostPtr(base(), ram_ + (address - kRamStart)); }

uint32_t BridgesTest::Peek(uint32_t address, uint32_t width) const {
  const uint8_t* p = Ram(address);
  uint32_t v = 0;
  // Byte i supplies bits 8i and up, so 78 56 34 12 gives 0x12345678. Tests can look at RAM this
  // way without changing the counts.
  for (uint32_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void BridgesTest::Poke(uint32_t address, uint32_t value, uint32_t width) {
  uint8_t* p = Ram(address);
  // Bits above the width are dropped: 0x12345 at width 2 is stored as 45 23.
  for (uint32_t i = 0; i < width; ++i) p[i] = uint8_t(value >> (8 * i));
}

void BridgesTest::UseRewindHeap() {
  heap_ = &UseFakeHeap(kTestHeapAllocate, kTestHeapFree, 64u << 20, rex::testing::FakeHeapMode::kGuardPages);
  heap_alloc_ = &FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& ctx, uint8_t* b) {
    // The number advances on failed calls as well, so the set {1} fails the second call and no
    // later one.
    if (failing_.count(allocations_++) != 0) {
      ctx.r3 = 0;
      return;
    }
    // HeapAlloc has its size in the second argument, while the fake heap expects it in the first.
    ctx.r3 = ctx.r4;
    rex::CallGuest(ctx, b, kTestHeapAllocate);
  });
  heap_free_ = &FakeAt(top_level::addr::kHeapFree).Does([](PPCContext& ctx, uint8_t* b) {
    ctx.r3 = ctx.r4;
    rex::CallGuest(ctx, b, kTestHeapFree);
  });
}

uint32_t BridgesTest::FakeModeTransfer() {
  const uint32_t mode_record = Alloc(16);
  FakeAt(eh::kModeBlockSerialize).Does([this, mode_record](PPCContext& c, uint8_t* b) {
    const uint32_t stream = uint32_t(c.r3);
    const bool writing = rex::Load8(b, stream + emu_hooks::state_stream::kWriting) != 0;
    // Eight bytes hold the mode and its parameters, at most 1 + 5.
    const uint32_t scratch = Alloc(8);
    if (writing) rex::Store8(b, scratch, uint8_t(rex::Load32(b, mode_record)));
    // A failed transfer or a mode above 6 ends with 0 before any parameter moves, in both
    // directions.
    if (rex::CallGuest(c, b, eh::kStateStreamU8, {stream, scratch}) == 0 || rex::Load8(b, scratch) > 6) {
      c.r3 = 0;
      return;
    }
    const uint8_t mode = rex::Load8(b, scratch);
    const uint32_t u8 = eh::kStateStreamU8, flag = eh::kStateStreamBool;
    // The mode fixes how many parameters follow: two for mode 2, three for mode 4 and five for the
    // rest.
    const std::vector<uint32_t> layout = mode == 2   ? std::vector<uint32_t>{u8, u8}
                                         : mode == 4 ? std::vector<uint32_t>{u8, u8, flag}
                                                     : std::vector<uint32_t>{u8, u8, u8, flag, flag};
    for (uint32_t i = 0; i < layout.size(); ++i) {
      // Writing takes parameters straight from the record, while reading gathers them in scratch,
      // so a blob that ends early leaves the record unchanged.
      const uint32_t at = writing ? mode_record + 4 + i : scratch + 1 + i;
      if (rex::CallGuest(c, b, layout[i], {stream, at}) == 0) {
        c.r3 = 0;
        return;
      }
    }
    if (!writing) {
      rex::Store32(b, mode_record, mode);
      std::memcpy(b + mode_record + 4, b + scratch + 1, layout.size());
    }
    c.r3 = 1;
  });
  return mode_record;
}

std::vector<uint8_t> BridgesTest::SaveStateBlob(uint32_t* result) {
  const uint32_t stream = Alloc(emu_hooks::state_stream::kSize);
  Call(eh::kStateStreamInitWrite, {stream});
  const uint32_t r = Run(addr::kStateBlobSave, {stream, 0});
  if (result) *result = r;
  const uint32_t data = Run(eh::kStateStreamData, {stream}), size = Run(eh::kStateStreamSize, {stream});
  // The bytes are copied to the host before the stream is reset, and they are returned even when
  // the save reports failure.
  std::vector<uint8_t> out(base() + data, base() + data + size);
  Call(eh::kStateStreamReset, {stream});
  return out;
}

uint32_t BridgesTest::LoadStateBlob(const std::vector<uint8_t>& blob) {
  // An empty blob still gets one byte, so the load receives a real address together with size 0.
  const uint32_t data = Alloc(uint32_t(std::max<size_t>(blob.size(), 1)));
  if (!blob.empty()) std::memcpy(base() + data, blob.data(), blob.size());
  return Run(addr::kStateBlobLoad, {blob.size(), data});
}

}  // namespace game::bridges::testing
