/*
 * Checks the driver that reads from a block of guest memory named by address and size, then the
 * choice of server index and device table for a name, and last the wrappers that call through such
 * a table. Calls go through guest addresses, so a failure comes back as an unsigned word that is
 * cast to int32_t before it is compared with -1. The memory tests look directly into the handle's
 * fields for address, size and read count, while the resolve tests lay down output words and read
 * them back. Fakes take the place of the resolve hook and of single device operations. Handles
 * come from the fixture's pool of four, so a test that opens many names has to close them as it
 * goes.
 */
#include <cstdio>
#include <cstdlib>
#include <random>

#include "devices_fixture.h"

namespace game::audio_b_files {
namespace {

using Msgs = std::vector<uint32_t>;
// Guest addresses where the tests place fakes. They are separate words, so calls to the hook and
// calls to a device operation are counted apart.
constexpr uint32_t kHook = addr::kTestHooks + 0x80;
constexpr uint32_t kOperation = addr::kTestHooks + 0x84;

class MemoryTest : public DevicesTest {
 protected:
  // Builds a name for a block whose address is known only at run time. Both numbers are
  // hexadecimal without a prefix: address 0x1F00 with "200" gives "sndb-mem:x1F00/200", a block of
  // 512 bytes.
  std::string Name(uint32_t address, const std::string& size_digits) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", address);
    return "sndb-mem:x" + std::string(digits) + "/" + size_digits;
  }
  // Opens the memory name; answers the handle or 0.
  uint32_t Open(const std::string& name) {
    // The two zeros stand where the plain driver's open takes its mode and access.
    const uint32_t out = Alloc(4);
    return CallR(addr::kSndBMemoryOpen, {Text(name), 0, 0, out}) == 0 ? Word(out) : 0;
  }
  // The answer says only whether the read was accepted; the number of bytes moved is in the
  // handle's kReadCount. A negative position travels as its 64-bit two's complement.
  int32_t Read(uint32_t handle, int64_t position, int64_t count, uint32_t buffer, int64_t capacity) {
    return int32_t(CallR(addr::kSndBMemoryRead, {handle, uint64_t(position), uint64_t(count), buffer, uint64_t(capacity)}));
  }
};

TEST_F(MemoryTest, NamesGiveAddressAndSizeAndReadsStopAtTheBlockEnd) {
  // No block has been laid at this address. Opening only parses the name, so it succeeds, and 200
  // in hexadecimal gives the 512 expected below.
  const uint32_t fixed = Open("sndb-mem:x1F00/200");
  ASSERT_NE(fixed, 0u);
  EXPECT_EQ(Word(fixed + file_handle::kNative), 0x1F00u);
  EXPECT_EQ(Field64(fixed, file_handle::kSize), 512);
  Call(addr::kSndBMemoryClose, {fixed});

  const uint32_t block = Alloc(512);
  // The pattern repeats after 256 bytes, so offset 500 holds 244, which is what uint8_t(500) gives
  // in the comparison.
  for (uint32_t i = 0; i < 512; ++i) rex::Store8(base(), block + i, uint8_t(i));
  const uint32_t h = Open(Name(block, "200"));
  ASSERT_NE(h, 0u);
  const uint32_t buffer = Alloc(1024);
  // From position 500 of 512 only 12 bytes are left. A read cut short by the end of the block is a
  // success.
  EXPECT_EQ(Read(h, 500, 1000, buffer, 1000), 0);
  EXPECT_EQ(Field64(h, file_handle::kReadCount), 12);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(rex::Load8(base(), buffer + i), uint8_t(500 + i));
  // Exactly at the end and far past it, a read succeeds with 0 bytes. The low 32 bits of 1 << 40
  // are zero, so a position cut to 32 bits would wrongly read 8 bytes from the start.
  for (int64_t position : {int64_t(512), int64_t(1) << 40}) {
    EXPECT_EQ(Read(h, position, 8, buffer, 8), 0);
    EXPECT_EQ(Field64(h, file_handle::kReadCount), 0);
  }
  const uint32_t size = Alloc(8);
  EXPECT_EQ(CallR(addr::kSndBHandleGetSize, {h, size}), 0u);
  EXPECT_EQ(rex::Load64(base(), size), 512u);
  Call(addr::kSndBMemoryClose, {h});
  EXPECT_EQ(InUse(), 0u);
  EXPECT_TRUE(Messages().empty());
}

// The name is outside input: a block the process does not have, or a position before the block,
// reads nothing.
TEST_F(MemoryTest, ReadsOutsideGuestMemoryOrBeforeTheBlockFail) {
  const uint32_t buffer = Alloc(64);
  // The fill lets the check near the end show that none of the failed reads wrote to the first
  // byte of the buffer.
  rex::FillGuest(base(), buffer, 0x77, 64);
  const uint32_t unmapped = Open("sndb-mem:x1F00/200");
  // A block that is not there shows up at the read and not at the open, and is reported as a bad
  // name.
  EXPECT_EQ(Read(unmapped, 0, 16, buffer, 16), -1);
  EXPECT_EQ(Field64(unmapped, file_handle::kReadCount), -1);
  const uint32_t block = Alloc(64);
  const uint32_t h = Open(Name(block, "40"));
  // Bytes 0 to 7 of the range would lie inside the block, but a range starting before it is
  // refused whole.
  EXPECT_EQ(Read(h, -8, 16, buffer, 16), -1);
  EXPECT_EQ(Field64(h, file_handle::kReadCount), -1);
  // The size is the largest the driver accepts, so it does not cut the read. The start is
  // 0xFFFFFF00 + 0xF0 = 0xFFFFFFF0, and even the 64 bytes the capacity allows pass the top of the
  // 32-bit address space after 16.
  const uint32_t past = Open(Name(0xFFFFFF00u, "7FFFFFFF"));
  EXPECT_EQ(Read(past, 0xF0, 0x100, buffer, 64), -1) << "a range that wraps past the top";
  EXPECT_EQ(rex::Load8(base(), buffer), 0x77u);
  EXPECT_EQ(Messages(), (Msgs{bf::text::kMsgMemoryBadName, bf::text::kMsgMemoryBadPosition, bf::text::kMsgMemoryBadName}));
}

TEST_F(MemoryTest, BadNamesAreRefused) {
  // In order: nothing after the prefix, a zero address in two spellings, an address that is not
  // hexadecimal, a size that is absent in two ways, a size that is not hexadecimal, and a size
  // whose 32-bit value is negative.
  for (const char* name : {"sndb-mem:x", "sndb-mem:x0/10", "sndb-mem:x000/10", "sndb-mem:xg/10", "sndb-mem:x10",
                           "sndb-mem:x10/", "sndb-mem:x10/z", "sndb-mem:x10/80000000"}) {
    ClearSeen();
    EXPECT_EQ(Open(name), 0u) << name;
    EXPECT_EQ(Messages(), Msgs{bf::text::kMsgMemoryBadName}) << name;
  }
  // The eight refusals outnumber the four handles, and none of them may keep one.
  EXPECT_EQ(InUse(), 0u);
}

// Digits against glibc strtoul: at most as many as the name holds, in 32 bits.
TEST_F(MemoryTest, DigitsMatchStrtoul) {
  // The fixed seed gives the same 200 names on every run, so a failure can be repeated.
  std::mt19937 rng(32121);
  const char hex[] = "0123456789abcdefABCDEF";
  const char separators[] = "/_-:x .Gz";
  for (int run = 0; run < 200; ++run) {
    auto digits = [&] {
      std::string d;
      // Up to 12 digits are drawn, more than 32 bits hold. The low 32 bits count: "123456789"
      // stands for 0x23456789.
      for (uint32_t n = 1 + rng() % 12; n > 0; --n) d.push_back(hex[rng() % 22]);
      return d;
    };
    const std::string a = digits(), s = digits();
    // The character before the address and the one after it vary, because the driver skips one
    // character in each place without asking which it is. None of the separators is a hexadecimal
    // digit, so the address ends where it should.
    const std::string name = "sndb-mem:" + std::string(1, "#x*"[rng() % 3]) + a + separators[rng() % 9] + s;
    const uint32_t address = uint32_t(std::strtoul(a.c_str(), nullptr, 16));
    const uint32_t size = uint32_t(std::strtoul(s.c_str(), nullptr, 16));
    // A size of 0 is accepted, an address of 0 is not. Sizes from 0x80000000 up are negative as
    // int32_t and refused.
    const bool valid = address != 0 && int32_t(size) >= 0;
    const uint32_t h = Open(name);
    ASSERT_EQ(h != 0, valid) << name;
    if (!valid) continue;
    EXPECT_EQ(Word(h + file_handle::kNative), address) << name;
    EXPECT_EQ(Field64(h, file_handle::kSize), int64_t(size)) << name;
    // Without this close the pool of four would run out, and the fifth valid name would fail to
    // open.
    Call(addr::kSndBMemoryClose, {h});
  }
}

class ResolveTest : public DevicesTest {
 protected:
  struct Resolved {
    int32_t result, index;
    uint32_t device;
  };
  Resolved Resolve(const std::string& name, bool with_device = true) {
    // The index starts as -1 and the device as 0, so a test can see when nothing was written. The
    // -1 is also the value the resolver takes as unresolved.
    const uint32_t outs = Alloc(8);
    LayWords(outs, {0xFFFFFFFFu, 0});
    const int32_t result =
        int32_t(CallR(addr::kSndBDeviceResolve, {Text(name), outs, with_device ? outs + 4 : 0}));
    return {result, SWord(outs), Word(outs + 4)};
  }
};

TEST_F(ResolveTest, ResolutionTable) {
  const uint32_t plain = addr::kPlainFileDeviceTable, memory = addr::kMemoryDeviceTable;
  // The expected indices are 4 for the memory server, 0 for the drive server and 1 for the plain
  // server. Both file servers share one device table, so the index alone tells them apart.
  const struct {
    const char* name;
    int32_t index;
    uint32_t device;
  } cases[] = {
      {"sndb-mem:x1/2", 4, memory},          // 13 characters
      {"sndb-mem:x1/", 1, plain},            // 12: a plain file
      {"SNDB-MEM:x1/2", 1, plain},           // the memory prefix keeps its case
      {"game:\\sound\\a.bin", 0, plain},     {"GaMe:\\a", 0, plain},  {"d:\\a.bin", 0, plain},
      {"D:\\a", 0, plain},                   {"game:/a", 1, plain},   {"usr:\\a.bin", 1, plain},
      {"d:", 1, plain},                      {"", 1, plain},
  };
  for (const auto& c : cases) {
    const Resolved r = Resolve(c.name);
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_EQ(r.index, c.index) << c.name;
    EXPECT_EQ(r.device, c.device) << c.name;
  }
  EXPECT_EQ(CallR(addr::kSndBPlainFileDevice), plain);
  EXPECT_EQ(CallR(addr::kSndBMemoryDevice), memory);
  EXPECT_TRUE(Messages().empty());

  const Resolved no_device = Resolve("d:\\a", false);
  EXPECT_EQ(no_device.result, -1);
  EXPECT_EQ(no_device.index, 0) << "the index is written before the failure";
  EXPECT_EQ(Messages(), Msgs{bf::text::kMsgResolveNoDevice});
}

TEST_F(ResolveTest, TheHookDecidesFirst) {
  // The built-in rule would give this name index 0. The hook's nonzero answer comes back unchanged
  // and both outputs keep their starting values.
  Fake& hook = FakeAt(kHook).Returns(5);
  rex::Store32(base(), addr::kSndBDeviceResolveHook, kHook);
  const Resolved five = Resolve("d:\\a");
  EXPECT_EQ(five.result, 5);
  EXPECT_EQ(five.index, -1);
  EXPECT_EQ(five.device, 0u);
  // The hook now claims success but writes no index, so the -1 laid by Resolve is still there and
  // the call fails. The single message also shows that the answer of 5 before it was not reported.
  hook.Returns(0);
  const Resolved unresolved = Resolve("d:\\a");
  EXPECT_EQ(unresolved.result, -1);
  EXPECT_EQ(Messages(), Msgs{bf::text::kMsgResolveUnresolved});
  // A hook that does its work writes both outputs itself. "anything" would otherwise be a plain
  // file with index 1.
  hook.Does([](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r4), 4);
    rex::Store32(b, uint32_t(c.r5), addr::kMemoryDeviceTable);
    c.r3 = 0;
  });
  const Resolved taken = Resolve("anything");
  EXPECT_EQ(taken.result, 0);
  EXPECT_EQ(taken.index, 4);
  EXPECT_EQ(taken.device, addr::kMemoryDeviceTable);
  EXPECT_EQ(hook.count(), 3u);

  const uint32_t out = Alloc(4);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainFileServerIndex, {0, out})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBPlainFileServerIndex, {Text("d:\\"), 0})), -1);
}

TEST_F(ResolveTest, BackslashCopyFitsOrWritesNothing) {
  const uint32_t source = Text("a/b\\c/d");
  const uint32_t destination = Alloc(16);
  rex::FillGuest(base(), destination, 0xEE, 16);
  // The 7 characters need 8 bytes with the terminator. The first fill byte surviving shows that a
  // copy that does not fit is not started.
  EXPECT_EQ(CallR(addr::kSndBCopyPathBackslash, {destination, 7, source}), 0u);
  EXPECT_EQ(rex::Load8(base(), destination), 0xEEu);
  EXPECT_EQ(CallR(addr::kSndBCopyPathBackslash, {destination, 8, source}), destination);
  EXPECT_EQ(rex::LoadString(base(), destination), "a\\b\\c\\d");
  EXPECT_EQ(CallR(addr::kSndBCopyPathBackslash, {0, 8, source}), 0u);
  EXPECT_EQ(CallR(addr::kSndBCopyPathBackslash, {destination, 8, 0}), 0u);
}

// A device with no operations: every call answers -1 and leaves its preset in the output.
TEST_F(ResolveTest, WrappersPresetOutputsAndMissingSlotsAnswerMinusOne) {
  // Nothing clears these slots, so the test counts on Alloc handing out zeroed memory: a zero slot
  // is a missing operation.
  const uint32_t empty = Alloc(4 * device::kPlainSlots);
  const uint32_t out = Alloc(8);
  const struct {
    uint32_t wrapper, out_register;
    uint64_t preset;  // 64-bit outputs are doublewords, flags and handles words
    bool wide;
  } cases[] = {
      {addr::kSndBDeviceExists, 5, 0, false},          {addr::kSndBDeviceOpen, 7, 0, false},
      {addr::kSndBDeviceGetSize, 5, ~0ull, true},      {addr::kSndBDeviceReadDone, 5, 1, false},
      {addr::kSndBDeviceReadCount, 5, ~0ull, true},    {addr::kSndBDeviceWriteDone, 5, 1, false},
      {addr::kSndBDeviceWriteCount, 5, ~0ull, true},   {addr::kSndBDeviceRemove, 0, 0, false},
      {addr::kSndBDeviceRead, 0, 0, false},            {addr::kSndBDeviceWrite, 0, 0, false},
      {addr::kSndBDeviceFlush, 0, 0, false},           {addr::kSndBDeviceClose, 0, 0, false},
  };
  for (const auto& c : cases) {
    // The pattern matches none of the presets, so a wrapper that forgot its preset would be
    // noticed.
    rex::Store64(base(), out, 0x5555555555555555ull);
    uint64_t args[5] = {empty, 0x11, 0x22, 0x33, 0x44};
    // The first argument travels in r3, so an output in r5 is args[2] and one in r7 is args[4].
    if (c.out_register != 0) args[c.out_register - 3] = out;
    EXPECT_EQ(int32_t(CallR(c.wrapper, {args[0], args[1], args[2], args[3], args[4]})), -1) << c.wrapper;
    if (c.out_register == 0) continue;
    if (c.wide) {
      EXPECT_EQ(rex::Load64(base(), out), c.preset) << c.wrapper;
    } else {
      EXPECT_EQ(Word(out), uint32_t(c.preset)) << c.wrapper;
    }
  }
  // Present operations get the arguments after the device; a failing close still answers 0.
  Fake& op = FakeAt(kOperation).Returns(uint64_t(int64_t(-1)));
  // Close and read share one fake, so the order of the calls tells them apart: entry 0 is the
  // close, entry 1 the read.
  for (uint32_t slot : {device::kClose, device::kRead}) rex::Store32(base(), empty + 4 * slot, kOperation);
  EXPECT_EQ(CallR(addr::kSndBDeviceClose, {empty, 0x99}), 0u);
  EXPECT_EQ(int32_t(CallR(addr::kSndBDeviceRead, {empty, 1, 2, 3, 4, 5})), -1);
  ASSERT_EQ(op.count(), 2u);
  EXPECT_EQ(op.calls()[0].r3, 0x99u);
  EXPECT_EQ((std::vector<uint64_t>{op.calls()[1].r3, op.calls()[1].r4, op.calls()[1].r5, op.calls()[1].r6,
                                   op.calls()[1].r7}),
            (std::vector<uint64_t>{1, 2, 3, 4, 5}));
}

// Both drivers through the table: the plain driver's slots read a real file, the memory device's
// empty slots answer -1.
TEST_F(ResolveTest, DeviceTablesServeTheirDrivers) {
  HostWrite(root_ / "game/t.bin", "table");
  const Resolved r = Resolve("game:\\t.bin");
  const uint32_t out = Alloc(8), buffer = Alloc(16);
  ASSERT_EQ(CallR(addr::kSndBDeviceOpen, {r.device, Text("game:\\t.bin"), 3, 0, out}), 0u);
  // The handle is copied out at once, because the same area receives the size, the flag and the
  // count afterwards.
  const uint32_t handle = Word(out);
  EXPECT_EQ(CallR(addr::kSndBDeviceGetSize, {r.device, handle, out}), 0u);
  EXPECT_EQ(rex::Load64(base(), out), 5u);
  // Three bytes from position 1 of "table" are "abl".
  EXPECT_EQ(CallR(addr::kSndBDeviceRead, {r.device, handle, 1, 3, buffer, 16}), 0u);
  EXPECT_EQ(CallR(addr::kSndBDeviceReadDone, {r.device, handle, out}), 0u);
  EXPECT_EQ(Word(out), 1u);
  EXPECT_EQ(CallR(addr::kSndBDeviceReadCount, {r.device, handle, out}), 0u);
  EXPECT_EQ(rex::Load64(base(), out), 3u);
  EXPECT_EQ(rex::LoadString(base(), buffer, 3), "abl");
  EXPECT_EQ(CallR(addr::kSndBDeviceClose, {r.device, handle}), 0u);
  // The handle is already closed, but that does not matter: the empty slot answers -1 before
  // anything could look at it.
  EXPECT_EQ(int32_t(CallR(addr::kSndBDeviceWrite, {addr::kMemoryDeviceTable, handle, 0, 1, buffer, 1})), -1);
  EXPECT_EQ(int32_t(CallR(addr::kSndBDeviceExists, {addr::kMemoryDeviceTable, Text("x"), out})), -1);
  EXPECT_EQ(InUse(), 0u);
}

}  // namespace
}  // namespace game::audio_b_files
