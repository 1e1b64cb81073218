// The records exchange against a python3 struct model of both layouts: seeded random profile tables
// and backup images, every mode and index the emulated program can select, and the out-of-range
// indexes that must leave both sides untouched. The bus is a fake over a little-endian array of the
// backup memory, reached only through the four dispatchers.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/support/testing/oracle.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

// Runs the guest's records routines and a Python model over the same random bytes and compares the
// results as hex. A test seeds the table and the backup, selects mode and indexes through the
// fakes, lets the model work out both sides, and only then calls the routine, because the call
// changes the state the model reads. Further tests cover when a submit saves, which indexes are
// refused, and the small copy and swap helpers.
constexpr uint32_t kBackup = 0x1D00000, kBackupSize = 0x4000, kTable = 1200;

// The table holds nine 80-byte blocks, then six 40-byte runs from 720 for mode 0 and six from 960
// for mode 1, ending at 1200. Table groups and backup areas swap 1 and 2: with k 2, group 1 starts
// at 80 * (3 * 1 + 2) = 400 and goes to area 2, at 0x1D007E0. A block has five entries for 24
// backup rows, so rows 5 to 23 repeat the fifth. Reading back takes the first five rows only. The
// four bytes at entry offset 8 are copied unswapped.
constexpr const char* kModel = R"PY(
import struct, sys
op, mode, k, a, c, word, flag_c, table, backup = sys.stdin.read().split()
mode, k, a, c, word, flag_c = map(int, (mode, k, a, c, word, flag_c))
t = bytearray.fromhex(table); b = bytearray.fromhex(backup)
B = 0x1D00000; sw = [0, 2, 1]
def w32(at, v): struct.pack_into('<I', b, at - B, v)
def r32(at): return struct.unpack_from('<I', b, at - B)[0]
def be(o): return struct.unpack_from('>I', t, o)[0]
def p32(o, v): struct.pack_into('>I', t, o, v)
def entry(at): return 0x1D00360 + 576 * at[0] + 24 * at[1]
def values(area, var):
    if area == 1: return 0x1D00BE0 + (48 if var else 12), 6
    if area == 2: return 0x1D00BE0 + (36 if var else 0), 3
    return 0, 0
def blocks(tab_k):
    for g in range(3):
        blk = 80 * (3 * g + tab_k)
        for mm in range(24):
            e = blk + 16 * min(mm, 4); to = entry((sw[g], mm))
            w32(to, be(e)); w32(to + 16, be(e + 4)); w32(to + 4, be(e + 4))
            b[to - B + 20:to - B + 24] = t[e + 8:e + 12]; w32(to + 12, be(e + 12))
def runs(first, kk):
    for g in range(3):
        for var in range(2):
            r = first + 40 * (2 * g + var)
            w32(0x1D00B60 + 32 * var + 4 * g, be(r)); w32(0x1D00B60 + 16 + 32 * var + 4 * g, be(r + 4 + 4 * kk))
            at, n = values(sw[g], var)
            for i in range(n): w32(at + 4 * i, be(r + 16 + 4 * i))
def read_block(blk, area):
    for mm in range(5):
        fr = entry((area, mm)); e = blk + 16 * mm
        p32(e, r32(fr)); p32(e + 4, r32(fr + 16)); t[e + 8:e + 12] = b[fr - B + 20:fr - B + 24]; p32(e + 12, r32(fr + 12))
def read_run(r, kk, area, var):
    g = sw[area]
    p32(r, r32(0x1D00B60 + 32 * var + 4 * g)); p32(r + 4 + 4 * kk, r32(0x1D00B60 + 16 + 32 * var + 4 * g))
    at, n = values(area, var)
    for i in range(n): p32(r + 16 + 4 * i, r32(at + 4 * i))
ok = a < 3 and c < 2 and k < 3
if op == 'write' and k < 3:
    if mode == 0: blocks(k); runs(720, k)
    elif mode == 1: runs(960, 0)
elif op == 'rankings':
    blocks(0)
elif op == 'readback' and ok and mode == 0 and word & 0xFF == 0:
    read_block(80 * (3 * sw[a] + k), a)
elif op == 'submit' and ok and not flag_c:
    if mode == 1: read_run(960 + 40 * (2 * sw[a] + c), 0, a, c)
    elif mode == 0 and word != 0: read_run(720 + 40 * (2 * sw[a] + c), k, a, c)
print(t.hex()); print(b.hex())
)PY";

// Lowercase with two digits a byte, as Python's hex() prints, so the strings compare directly.
std::string Hex(const std::vector<uint8_t>& v) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t x : v) s += {d[x >> 4], d[x & 15]};
  return s;
}

// Fields left out of a case are zero. The word matters to readback by its low byte and to a mode 0
// submit as a whole.
struct Case {
  const char* op;
  uint32_t mode = 0, k = 0, area = 0, variant = 0, word = 0, flag_c = 0;
};

class RecordsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    table_ = Alloc(kTable);
    backup_.assign(kBackupSize, 0);
    // For a write r3 is the bus address and r4 points at the value; for a read r3 points at the
    // destination and r4 is the bus address. Load and Store work on guest memory, Put and Get on
    // the little-endian side.
    FakeAt(mc::kBusWrite32).Does([this](PPCContext& c, uint8_t* b) { Put(uint32_t(c.r3), rex::Load32(b, uint32_t(c.r4)), 4); });
    FakeAt(mc::kBusWrite8).Does([this](PPCContext& c, uint8_t* b) { Put(uint32_t(c.r3), rex::Load8(b, uint32_t(c.r4)), 1); });
    FakeAt(mc::kBusRead32).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3), Get(uint32_t(c.r4), 4)); });
    FakeAt(mc::kBusRead8).Does([this](PPCContext& c, uint8_t* b) { rex::Store8(b, uint32_t(c.r3), uint8_t(Get(uint32_t(c.r4), 1))); });
    FakeAt(mc::kWorkRamRead8).Does([this](PPCContext& c, uint8_t* b) { rex::Store8(b, uint32_t(c.r3), uint8_t(ram_[uint32_t(c.r4)])); });
    // Both widths read the same map entry, so a word of 0x100 is 0 to the 8-bit read and nonzero
    // to the 16-bit one. An address that was not set reads as 0.
    FakeAt(mc::kWorkRamRead16).Does([this](PPCContext& c, uint8_t* b) { rex::Store16(b, uint32_t(c.r3), uint16_t(ram_[uint32_t(c.r4)])); });
    FakeAt(shell::addr::kOptionsRecordsTable).Returns(table_);
    // Copies the submitted table over table_, where the tests look for the result; its call count
    // shows whether a routine handed back a table at all.
    set_table_ = &FakeAt(shell::addr::kOptionsSetRecordsTable).Does([this](PPCContext& c, uint8_t* b) {
      rex::CopyToGuest(b, table_, rex::HostPtr(b, uint32_t(c.r3)), kTable);
    });
    // The lambdas read the members at call time, so Select can change the mode between cases
    // without laying the fakes again.
    FakeAt(eh::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(eh::kModeLowParamByte).Does([this](PPCContext& c, uint8_t*) { c.r3 = k_; });
    FakeAt(eh::kModeFlagC).Does([this](PPCContext& c, uint8_t*) { c.r3 = flag_c_; });
    pending_ = &FakeAt(screens::addr::kSetProfileSavePending);
    save_ = &FakeAt(shell::addr::kOptionsSave);
    FakeAt(input::addr::kInputPlayerPad).Returns(1);
  }

  // Stores the low byte first: 0x01020304 becomes 04 03 02 01. The assertions leave the function
  // before an address outside the backup could index past the vector.
  void Put(uint32_t at, uint32_t v, uint32_t n) {
    ASSERT_GE(at, kBackup);
    ASSERT_LE(at + n, kBackup + kBackupSize);
    for (uint32_t i = 0; i < n; ++i) backup_[at - kBackup + i] = uint8_t(v >> (8 * i));
  }
  uint32_t Get(uint32_t at, uint32_t n) {
    EXPECT_GE(at, kBackup);
    EXPECT_LE(at + n, kBackup + kBackupSize);
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= uint32_t(backup_[at - kBackup + i]) << (8 * i);
    return v;
  }

  // One generator fills the table and then the backup, so the two differ, and a fixed seed gives
  // the same bytes on each run. The address lets the defaults table be seeded as well.
  void Seed(uint32_t seed, uint32_t table_at) {
    std::mt19937 gen(seed);
    for (uint32_t i = 0; i < kTable; ++i) rex::Store8(base(), table_at + i, uint8_t(gen()));
    for (auto& x : backup_) x = uint8_t(gen());
  }
  std::vector<uint8_t> Table(uint32_t at) {
    const uint8_t* p = rex::HostPtr(base(), at);
    return {p, p + kTable};
  }
  // Runs the model on the state before the call: {table, backup} it expects afterwards.
  std::pair<std::string, std::string> Model(const Case& c, uint32_t table_at) {
    // The model splits its input on whitespace and reads it by position, so this order must match
    // the unpacking at the top of the script.
    const std::string in = std::string(c.op) + " " + std::to_string(c.mode) + " " + std::to_string(c.k) + " " +
                           std::to_string(c.area) + " " + std::to_string(c.variant) + " " + std::to_string(c.word) + " " +
                           std::to_string(c.flag_c) + " " + Hex(Table(table_at)) + " " + Hex(backup_);
    const auto r = support::testing::RunPython(kModel, in);
    EXPECT_TRUE(r.ok);
    const size_t nl = r.out.find('\n');
    // The output is the table, a newline, the backup and a final newline; the length size - nl - 2
    // leaves that last newline out.
    return {r.out.substr(0, nl), r.out.substr(nl + 1, r.out.size() - nl - 2)};
  }
  void Select(const Case& c) {
    mode_ = c.mode;
    k_ = c.k;
    flag_c_ = c.flag_c;
    ram_[0x501460] = c.area;
    ram_[0x501464] = c.variant;
    ram_[0x501A80] = c.word;
  }

  uint32_t table_ = 0, mode_ = 0, k_ = 0, flag_c_ = 0;
  std::map<uint32_t, uint32_t> ram_;
  std::vector<uint8_t> backup_;
  rex::testing::Fake *set_table_ = nullptr, *pending_ = nullptr, *save_ = nullptr;
};

TEST_F(RecordsTest, WritesMatchTheStructModel) {
  // Mode 1 writes only its runs and ignores k, modes 2 and 4 write nothing, and the rankings
  // routine uses k 0 although the case selects 2.
  const Case cases[] = {{"write", 0, 0}, {"write", 0, 1}, {"write", 0, 2}, {"write", 1, 2},
                        {"write", 2, 0}, {"write", 4, 0}, {"rankings", 1, 2}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    for (bool defaults : {false, true}) {
      // The rankings are written from the profile's table only, so there is no defaults round for
      // them.
      if (defaults && std::string(c.op) == "rankings") continue;
      const uint32_t source = defaults ? addr::kRecordsDefaultTable : table_;
      Seed(seed++, source);
      Select(c);
      const auto want = Model(c, source);
      const auto before = Table(source);
      const std::string op = c.op;
      Call(op == "rankings" ? addr::kRecordsWriteProfileRankings
                            : defaults ? addr::kRecordsWriteDefaults : addr::kRecordsWriteProfile);
      EXPECT_EQ(Hex(backup_), want.second) << op << " mode " << c.mode << " k " << c.k << " defaults " << defaults;
      EXPECT_EQ(Table(source), before);  // the table is only read
    }
  }
}

TEST_F(RecordsTest, ReadBackAndSubmitGiveTheModelsTables) {
  // The accepted cases reach the ends of their sections. Readback with k 2 and area 1 fills the
  // block at 80 * (3 * 2 + 2) = 640, the last before the runs. The mode 0 submit with area 1 and
  // variant 1 fills the run at 720 + 40 * (2 * 2 + 1) = 920, the last before mode 1's.
  const Case cases[] = {
      {"readback", 0, 0, 0, 0, 0},     {"readback", 0, 2, 1, 0, 0x100}, {"readback", 0, 1, 2, 0, 0},
      {"readback", 0, 1, 2, 0, 0x01},  // low byte set: nothing
      {"readback", 1, 0, 1, 0, 0},     // mode 1: nothing
      {"submit", 1, 2, 0, 1, 0},       {"submit", 1, 0, 1, 0, 0},       {"submit", 1, 0, 2, 1, 0},
      {"submit", 0, 2, 1, 1, 7},       {"submit", 0, 1, 2, 0, 0x100},   {"submit", 0, 1, 2, 0, 0},  // word 0: nothing
      {"submit", 1, 0, 1, 1, 0, 1},    // flag C: nothing
      {"submit", 3, 0, 1, 1, 5},       // another mode: nothing
  };
  uint32_t seed = 100;
  for (const Case& c : cases) {
    Seed(seed++, table_);
    Select(c);
    const auto want = Model(c, table_);
    const std::string before = Hex(backup_);
    // The argument 1 makes a submit defer its save; only the exchanged bytes matter here.
    Call(std::string(c.op) == "readback" ? addr::kRecordsReadBackRanking : addr::kRecordsSubmitResult, {1});
    EXPECT_EQ(Hex(Table(table_)), want.first) << c.op << " mode " << c.mode << " area " << c.area << " variant " << c.variant;
    EXPECT_EQ(Hex(backup_), before);  // the backup memory is only read
  }
}

// What a submit saves: mode 1 saves at once unless deferred; mode 0 always defers.
TEST_F(RecordsTest, SubmitSavesOrDefers) {
  struct Row {
    uint32_t mode, defer, saves, pending;
  } rows[] = {{1, 0, 1, 0}, {1, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}};
  for (const Row& r : rows) {
    // The word 3 is nonzero because a mode 0 submit with word 0 would be ignored and flag nothing.
    Select({"submit", r.mode, 0, 1, 0, 3});
    // The fakes keep counting across rows, so each row compares against the counts taken before
    // its call.
    const size_t saves = save_->count(), pendings = pending_->count();
    Call(addr::kRecordsSubmitResult, {r.defer});
    ASSERT_EQ(save_->count() - saves, r.saves) << "mode " << r.mode << " defer " << r.defer;
    if (r.saves) {
      EXPECT_EQ(save_->Args().back(), std::make_pair(1u, 1u));  // only if flagged, player 0's pad
    }
    // The pending flag is written once per submit, with 0 as well when the save was made at once.
    ASSERT_EQ(pending_->count(), pendings + 1);
    EXPECT_EQ(uint32_t(pending_->calls().back().r3), r.pending);
  }
}

// An area, variant or parameter the tables do not have would write past the 1200-byte copy (and
// save it) or past the slot areas: nothing moves, and the first skip is logged.
TEST_F(RecordsTest, IndexesOutOfRangeExchangeNothing) {
  // A bad index need not leave the table to do harm: readback with k 3 and area 0 would land at 80
  // * 3 = 240, the first block of the next group, and a submit with k 3 would put its second word
  // at offset 16, over the run's first value.
  const Case cases[] = {{"readback", 0, 0, 3}, {"readback", 0, 3, 0}, {"submit", 1, 0, 0, 2, 0},
                        {"submit", 0, 0, 0xFF, 0, 1}, {"submit", 0, 3, 0, 0, 1}, {"write", 0, 3}};
  uint32_t seed = 200;
  for (const Case& c : cases) {
    Seed(seed++, table_);
    Select(c);
    const auto table = Table(table_);
    const std::string backup = Hex(backup_);
    const std::string op = c.op;
    Call(op == "readback" ? addr::kRecordsReadBackRanking : op == "submit" ? addr::kRecordsSubmitResult
                                                                            : addr::kRecordsWriteProfile, {1});
    EXPECT_EQ(Table(table_), table) << op;
    EXPECT_EQ(Hex(backup_), backup) << op;
  }
  EXPECT_EQ(set_table_->count(), 0u);
  EXPECT_EQ(pending_->count(), 0u);
  size_t logged = 0;
  for (const auto& line : LogTexts()) logged += line.find("out of range") != std::string::npos;
  // Six calls are refused but at most one line may appear, so a bad index met repeatedly does not
  // flood the log.
  EXPECT_LE(logged, 1u);
}

TEST_F(RecordsTest, CopyDefaultsCopiesTheImagesTable) {
  Seed(7, addr::kRecordsDefaultTable);
  // The record is 8 bytes longer than the table, which leaves room to check that the word after
  // the copied 1200 bytes is zero.
  const uint32_t record = Alloc(kTable + 8);
  Call(addr::kRecordsCopyDefaults, {record});
  EXPECT_EQ(Table(record), Table(addr::kRecordsDefaultTable));
  EXPECT_EQ(rex::Load32(base(), record + kTable), 0u);
  Call(addr::kRecordsSwapAreaIndex, {0x101});  // the low byte only: 1 -> 2
  EXPECT_EQ(Result(), 2u);
  // An index past the three areas gives 0 rather than an error, so a caller has to check the range
  // itself before trusting the result.
  Call(addr::kRecordsSwapAreaIndex, {7});
  EXPECT_EQ(Result(), 0u);
}

}  // namespace
}  // namespace game::hud
