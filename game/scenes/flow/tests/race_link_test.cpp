// The online race's link: the set-up against a python3 struct model of the work RAM it writes, the
// packets against python3-built ones (malformed ones dropped without a read past what arrived),
// two machines cross-wired in one process, the member listeners and the phase watcher.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/bridges/slot_records.h"
#include "game/emu_hooks/addresses.h"
#include "game/scenes/race_link_layout.h"
#include "game/support/testing/oracle.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using support::testing::RunPython;

// Two lower-case digits per byte, high half first, so 0xAB gives "ab". This is the form Python's
// bytes.hex() prints, which lets guest memory and model output be compared as plain strings.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
// The bound i + 1 < s.size() drops an odd last character, so a line break left at the end of a
// model's output does no harm. A pair whose first character is not a hex digit makes std::stoul
// throw.
std::vector<uint8_t> Unhex(const std::string& s) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
  return v;
}

// Fixture with the lobby, mode and bridge calls replaced. Some replacements only log their
// arguments and answer from answers_; the others copy what they are handed into the members below,
// so a test sets those members first, runs a guest function and then reads back the captured
// values.
class RaceLinkTest : public testing::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    settings_ = Alloc(32);
    // The guest receives the address of this block as its settings, so a test changes a race's
    // settings by storing at settings_ + 4, + 8 and + 18 to + 21 before it runs the set-up.
    answers_["OnlineLobbyRaceSettings"] = settings_;
    // The number in each row is how many arguments the log prints. RandomStreamSeed with 2 shows
    // up as "RandomStreamSeed(seed,3)", while BridgeReset with 0 shows up as "BridgeReset()".
    LogAll({{"OnlineLobbyRaceSettings", on::kOnlineLobbyRaceSettings, 0},
            {"OnlineLobbyEntrantCount", on::kOnlineLobbyEntrantCount, 1},
            {"RandomStreamSeed", text_draw::addr::kRandomStreamReseed, 2},
            {"MachineSetRequestLatch", mc::kMachineSetRequestLatch, 1},
            {"OverlayPostKind5", top_level::addr::kOverlayPostKind5, 2},
            {"ModeObjectAttach", emu_hooks::addr::kModeObjectAttach, 0},
            {"BridgeReset", bridges::addr::kBridgeReset, 0},
            {"ScreenManagerRequestScene", scr::kScreenManagerRequestScene, 1},
            {"OnlineLobbyPostLinkPacket", on::kOnlineLobbyPostLinkPacket, 2},
            {"OnlineLobbySendLinkMessage", on::kOnlineLobbySendLinkMessage, 2},
            {"OnlineLobbyRaceFinished", on::kOnlineLobbyRaceFinished, 0}});
    // Keeps the mode number and copies the five parameter bytes during the call, because the guest
    // may build them in memory that it reuses afterwards.
    FakeAt(emu_hooks::addr::kModeSet).Does([this](PPCContext& c, uint8_t* b) {
      mode_ = int32_t(c.r3);
      std::memcpy(mode_params_, rex::HostPtr(b, uint32_t(c.r4)), 5);
    });
    FakeAt(emu_hooks::addr::kModeSetAuxRecord).Does([this](PPCContext& c, uint8_t* b) {
      std::memcpy(aux_, rex::HostPtr(b, uint32_t(c.r3)), 16);
    });
    // Answers for one lobby member, by zero-based index. r3 carries both the index and the result,
    // so the index is read before r3 is cleared. A member in missing_ yields 0 with the output
    // buffers untouched. local_member_ counts from one: 3 flags index 2, and 0 flags nobody.
    FakeAt(on::kOnlineLobbyMemberQuery).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t i = uint32_t(c.r3);
      c.r3 = 0;
      if (missing_.count(i) != 0) return;
      rex::Store64(b, uint32_t(c.r5), 0x1000 + i);
      rex::StoreString(b, uint32_t(c.r6), "racer" + std::to_string(i));
      rex::Store64(b, uint32_t(c.r4) + 8, local_value_);
      rex::Store8(b, uint32_t(c.r8), i + 1 == local_member_ ? 1 : 0);
      c.r3 = 1;
    });
    // The second and third values arrive through pointers that may be null. A null pointer is
    // recorded as 0xDEAD, which keeps "no value passed" distinct from a value of zero.
    FakeAt(on::kOnlineLobbyFindEntry).Does([this](PPCContext& c, uint8_t* b) {
      finds_.push_back({uint32_t(c.r3), c.r5 ? rex::Load32(b, uint32_t(c.r5)) : 0xDEAD,
                        c.r6 ? rex::Load32(b, uint32_t(c.r6)) : 0xDEAD});
    });
    FakeAt(emu_hooks::addr::kModeBlockFloat).Does([this](PPCContext& c, uint8_t*) { c.f1 = mode_float_; });
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // Work RAM starts at emulated address 0x500000, so 0x540002 is the byte at kWorkRam + 0x40002.
  // No range is checked; the address must lie inside the work RAM.
  uint8_t* Ram(uint32_t emulated) { return rex::HostPtr(base(), mc::kWorkRam + (emulated - 0x500000)); }
  // Writes the least significant byte first, the order the emulated program uses: 0x560000 with
  // width 4 is stored as 00 00 56 00. The aux record is different, as the set-up model packs it
  // big-endian.
  void PokeRam(uint32_t emulated, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) Ram(emulated)[i] = uint8_t(v >> (8 * i));
  }
  // The table is a four-byte count followed by records of 40 bytes, and i counts from zero.
  // Entrant(8) is therefore the first byte after the eight records, at offset 324, which the
  // bounds tests use as a guard.
  uint32_t Entrant(uint32_t i) { return scenes::addr::kEntrantTable + 4 + 40 * i; }

  struct Find {
    uint32_t index, second, third;
  };
  uint32_t settings_ = 0;
  uint32_t local_member_ = 0;
  uint64_t local_value_ = 0;
  std::set<uint32_t> missing_;
  // Starts at -1, which no test expects as a real mode, so an unchanged -1 proves that the mode
  // was not set.
  int32_t mode_ = -1;
  uint8_t mode_params_[5] = {}, aux_[16] = {};
  double mode_float_ = 0;
  std::vector<Find> finds_;
};

// ---- The set-up against a struct model ----

// Reads lines "n local kind p18 f19 s20 v21 byte4" and prints, per line, the bytes of
// 0x540000-0x540E3F, 0x5FE5A8 (2), 0x5FE624 (2), 0x5010D0 (4), the aux record and the mode bytes.
constexpr const char* kSetupModel = R"PY(
import struct, sys
kinds = {1:(2,1,0), 2:(1,2,0), 3:(0,0,1), 4:(2,1,1), 5:(1,2,1)}
for line in sys.stdin:
    n, local, kind, p18, f19, s20, v21, b4 = map(int, line.split())
    ram = bytearray(0xE40)
    struct.pack_into('<BB', ram, 1, n, local)
    struct.pack_into('<III', ram, 4, 0x540C00 + 64*n, 0x540C40 + 64*(n-local), 0x540C40 + 64*(n-local))
    ram[0x27] = n
    hdr = bytearray(64)
    hdr[0x0B] = n
    hdr[0x0C:0x14] = bytes(range(1, 9))
    cls, ov, flag = kinds.get(kind, (0, 0, 0))
    hdr[0x17] = cls; hdr[0x18] = 1; hdr[0x19] = 1
    hdr[0x1E] = 1 if f19 == 0 else 0
    hdr[0x20:0x28] = bytes(range(8))
    hdr[0x2E] = local - 1
    hdr[0x2F] = ((1 << n) - 1) & 0xFF
    hdr[0x31] = cls; hdr[0x32] = v21
    ram[0xC00:0xC40] = hdr
    for k in range(8):
        blk = bytearray(hdr)
        if k < n - 1: blk[0x2E] = (local + k) % n
        ram[0xC40 + 64*k:0xC80 + 64*k] = blk
    sel = 0 if s20 == 1 else 1 if s20 == 2 else b4
    aux = struct.pack('>BBxxIIHxx', cls, sel, 1 if f19 == 0 else 0, cls, v21)
    mode = bytes([2, 3, p18 if p18 < 3 else 0, flag, 1 if v21 else 0])
    print((bytes(ram) + struct.pack('<HHI', 1, local - 1, 0) + aux + mode).hex())
)PY";

// Runs every case through the Python model in one go, then replays them one at a time on the guest
// function. The model's output lines are read in the order of cases, so both loops must walk the
// same vector.
TEST_F(RaceLinkTest, SetupWritesWhatTheStructModelWrites) {
  struct Case {
    uint32_t n, local, kind, p18, f19, s20, v21;
  };
  std::vector<Case> cases;
  for (uint32_t n : {1u, 4u, 8u}) {
    for (uint32_t local : {1u, 3u}) {
      // The products spread the settings over their branches. Kind 3 gives p18 = 3, which the
      // model turns into 0; kind 5 gives v21 = 45 % 5 = 0, the one zero there; kind 7 has no row
      // in the model's table and falls back to zeros.
      for (uint32_t kind : {1u, 2u, 3u, 4u, 5u, 7u}) cases.push_back({n, local, kind, kind % 4, kind % 2, kind % 3, kind * 9 % 5});
    }
  }
  std::string input;
  for (const Case& c : cases) {
    // With one member, slot 3 has no member: the local slot stays 1.
    const uint32_t local = c.local <= c.n ? c.local : 1;
    // The last column is byte 4 of the local member's value. With n = 1 and local = 3 the fake
    // would flag index 2, which a race of one does not have, so that column is 0 and the selector
    // falls back to 0 when s20 is neither 1 nor 2.
    input += std::to_string(c.n) + " " + std::to_string(local) + " " + std::to_string(c.kind) + " " +
             std::to_string(c.p18) + " " + std::to_string(c.f19) + " " + std::to_string(c.s20) + " " +
             std::to_string(c.v21) + (c.local <= c.n ? " 171\n" : " 0\n");
  }
  const auto model = RunPython(kSetupModel, input);
  ASSERT_TRUE(model.ok);
  std::istringstream lines(model.out);
  local_value_ = 0x11223344AB667788ull;  // byte 4 from the top: 0xAB = 171
  for (const Case& c : cases) {
    std::string line;
    std::getline(lines, line);
    const std::vector<uint8_t> want = Unhex(line);
    // The line holds 0xE40 bytes of work RAM, 8 bytes of scattered words, 16 of the aux record and
    // 5 of mode parameters. The offsets 0xE40, 0xE48 and 0xE58 used below follow from these sizes.
    ASSERT_EQ(want.size(), 0xE40u + 8 + 16 + 5);
    // A non-zero pattern tells a byte the set-up wrote as zero from one it did not write. It is
    // laid again for each case, so that results of the previous case cannot satisfy this one.
    std::memset(Ram(0x540000), 0x5A, 0xE40);
    // The word at +4 must reach RandomStreamSeed unchanged. Adding n makes it differ between
    // entrant counts, and since its top bit is set the log shows it as a negative number, hence
    // the int32_t cast in the expected call.
    rex::Store32(base(), settings_ + 4, 0xC0DE0000 + c.n);
    rex::Store8(base(), settings_ + 8, uint8_t(c.kind));
    rex::Store8(base(), settings_ + 18, uint8_t(c.p18));
    rex::Store8(base(), settings_ + 19, uint8_t(c.f19));
    rex::Store8(base(), settings_ + 20, uint8_t(c.s20));
    rex::Store8(base(), settings_ + 21, uint8_t(c.v21));
    answers_["OnlineLobbyEntrantCount"] = c.n;
    local_member_ = c.local;
    TakeCalls();
    EXPECT_EQ(Run(scenes::addr::kRaceSetup), 1u);
    const std::string at = "n=" + std::to_string(c.n) + " local=" + std::to_string(c.local) + " kind=" + std::to_string(c.kind);
    // The bytes the set-up leaves alone (0x540003, 0x540010-0x540026, ...) keep the pattern.
    std::vector<uint8_t> got(Ram(0x540000), Ram(0x540000) + 0xE40);
    std::vector<uint8_t> expect(want.begin(), want.begin() + 0xE40);
    // The model leaves zeros where it writes nothing, so those bytes are replaced by the fill
    // pattern. Below 0xC00 the set-up writes 1, 2, 4 to 0xF and 0x27. From 0xC00 on, the header
    // and eight blocks of 64 bytes cover everything up to 0xE40.
    for (uint32_t a = 0; a < 0xC00; ++a) {
      const bool written = a == 1 || a == 2 || (a >= 4 && a < 0x10) || a == 0x27;
      if (!written) expect[a] = 0x5A;
    }
    EXPECT_EQ(Hex(got.data(), got.size()), Hex(expect.data(), expect.size())) << at;
    uint8_t tail[8];
    std::memcpy(tail, Ram(0x5FE5A8), 2);
    std::memcpy(tail + 2, Ram(0x5FE624), 2);
    std::memcpy(tail + 4, Ram(0x5010D0), 4);
    EXPECT_EQ(Hex(tail, 8), Hex(want.data() + 0xE40, 8)) << at;
    EXPECT_EQ(Hex(aux_, 16), Hex(want.data() + 0xE48, 16)) << at;
    EXPECT_EQ(mode_, 5);
    EXPECT_EQ(Hex(mode_params_, 5), Hex(want.data() + 0xE58, 5)) << at;
    // This is the second number of the model's kinds row, which the model does not print. It is
    // not the class byte: kind 1 has class 2 but overlay value 1.
    const uint32_t overlay_value = c.kind == 1 || c.kind == 4 ? 1 : c.kind == 2 || c.kind == 5 ? 2 : 0;
    const auto calls = TakeCalls();
    const std::vector<std::string> order = {"RandomStreamSeed(" + std::to_string(int32_t(0xC0DE0000 + c.n)) + ",3)",
                                            "MachineSetRequestLatch(1)",
                                            "OverlayPostKind5(overlay," + std::to_string(overlay_value) + ")",
                                            "ModeObjectAttach()", "BridgeReset()"};
    std::vector<std::string> seen;
    // Lobby queries are left out, so the comparison covers just the order of the set-up's other
    // calls. Searching from position 0 with rfind tests for a prefix without scanning the rest of
    // the string.
    for (const auto& l : calls) {
      if (l.rfind("OnlineLobby", 0) != 0) seen.push_back(l);
    }
    EXPECT_EQ(seen, order) << at;
    EXPECT_EQ(rex::Load32(base(), scenes::addr::kEntrantTable), c.n);
  }
}

// Index 1 of three has no member, and index 2 is the local one. The missing member must still get
// a record with its slot number, and the members after it must keep their own indices instead of
// moving up.
TEST_F(RaceLinkTest, SetupFillsEntrantsAndMarksAMissingMember) {
  answers_["OnlineLobbyEntrantCount"] = 3;
  local_member_ = 3;
  missing_ = {1};
  // 9 is neither 1 nor 2, the two values that choose a selector directly. Byte 4 of local_value_
  // from the top, 0x42, is used instead and ends up in aux_[1].
  rex::Store8(base(), settings_ + 20, 9);  // the selector comes from the local value
  local_value_ = 0x00000000'42000000ull;
  // Old contents in the missing member's record make sure that the zero id and empty name checked
  // below come from the set-up clearing them and not from fresh memory.
  std::memset(rex::HostPtr(base(), Entrant(1)), 0x77, 40);
  Call(scenes::addr::kRaceSetup);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rex::Load32(base(), Entrant(i) + entrant_record::kSlot), i);
    EXPECT_EQ(int32_t(rex::Load32(base(), Entrant(i) + entrant_record::kRanking)), -1);
    EXPECT_EQ(rex::Load8(base(), Entrant(i) + entrant_record::kReady), 0);
    EXPECT_EQ(rex::Load8(base(), Entrant(i) + entrant_record::kMarker), i == 2 ? 1 : 0);
  }
  EXPECT_EQ(rex::Load64(base(), Entrant(1)), 0u);
  EXPECT_EQ(rex::Load8(base(), Entrant(1) + entrant_record::kName), 0);
  EXPECT_EQ(rex::Load8(base(), Entrant(1) + entrant_record::kAbsent), 1);
  EXPECT_EQ(rex::Load8(base(), Entrant(0) + entrant_record::kAbsent), 0);
  EXPECT_EQ(rex::LoadString(base(), Entrant(2) + entrant_record::kName), "racer2");
  // Work RAM holds the local slot counted from one, so index 2 is stored as 3, whereas the entrant
  // records count from zero.
  EXPECT_EQ(Ram(0x540002)[0], 3);
  EXPECT_EQ(aux_[1], 0x42);
}

TEST_F(RaceLinkTest, SetupResetsTheBridgesSlotRecordsForItsEntrants) {
  // Lets the real reset run inside the set-up, so this test covers the two together. The period
  // and the mask get wrong values first to show that the reset has replaced them.
  Unfake(bridges::addr::kBridgeReset);
  rex::Store32(base(), bridges::addr::kBridgeBlock + bridges::bridge_block::kPeriod, 0);
  rex::Store8(base(), bridges::addr::kBridgeBlock + bridges::bridge_block::kSlotMask, 0xFF);
  answers_["OnlineLobbyEntrantCount"] = 3;
  Call(scenes::addr::kRaceSetup);
  EXPECT_EQ(rex::Load32(base(), bridges::addr::kBridgeBlock + bridges::bridge_block::kPeriod), 16667u);
  EXPECT_EQ(rex::Load8(base(), bridges::addr::kBridgeBlock + bridges::bridge_block::kSlotMask), 0);
  // The slots below the count stand in descending order and the rest are 0. The reset needs the
  // new count for this, so the set-up has to write it before it calls BridgeReset.
  const uint8_t order[8] = {2, 1, 0, 0, 0, 0, 0, 0};  // the slot count the set-up wrote, 3
  for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(rex::Load8(base(), bridges::addr::kBridgeBlock + bridges::bridge_block::kOrder + s), order[s]) << s;
}

TEST_F(RaceLinkTest, SetupRefusesCountsOutsideOneToEight) {
  // 0 and 9 lie just outside the range at either end. -1 would pass a signed test that checks only
  // the upper limit, and 200 would run far past the eight records if it were used as a count.
  for (int32_t n : {0, 9, -1, 200}) {
    answers_["OnlineLobbyEntrantCount"] = n;
    // The table and what follows it carry a guard pattern.
    std::memset(rex::HostPtr(base(), scenes::addr::kEntrantTable), 0xA5, 4 + 40 * 8 + 64);
    std::memset(Ram(0x540000), 0x5A, 0xE40);
    TakeCalls();
    // A refusal also returns 1, the same as a successful set-up, so the result does not tell them
    // apart. What marks a refusal is the request for scene 3 as the last call, with the mode unset
    // and both memory areas untouched.
    EXPECT_EQ(Run(scenes::addr::kRaceSetup), 1u);
    const uint8_t* table = rex::HostPtr(base(), scenes::addr::kEntrantTable);
    for (uint32_t i = 0; i < 4 + 40 * 8 + 64; ++i) ASSERT_EQ(table[i], 0xA5) << "n=" << n << " at " << i;
    for (uint32_t i = 0; i < 0xE40; ++i) ASSERT_EQ(Ram(0x540000)[i], 0x5A) << "n=" << n;
    const auto calls = TakeCalls();
    EXPECT_EQ(calls.back(), "ScreenManagerRequestScene(3)");
    EXPECT_EQ(mode_, -1);
  }
}

// ---- Packets ----

// A python3 model of the packet format: reads "host n nowords counter" and a record's hex, prints
// the packet it packs to (its length byte first).
constexpr const char* kPackModel = R"PY(
import struct, sys
fixed = [(3,27,1),(4,26,1),(5,21,1),(6,44,2),(8,52,4),(12,56,4),(16,92,4),(20,96,4),(24,100,4),(28,116,4),
         (32,156,4),(36,160,4),(44,104,2),(46,106,2),(48,108,2),(50,140,2),(52,142,2),(54,144,2),(56,222,2),
         (58,224,2),(60,226,2),(62,152,2),(64,228,2),(66,136,2),(68,175,1),(69,176,1),(70,177,1)]
for line in sys.stdin:
    host, n, noword, sender, rec = line.split()
    host, n, noword, sender = int(host), int(n), int(noword), int(sender)
    rec = bytes.fromhex(rec)
    N = min(16 - n, 14) if noword == 0 and n < 16 else 0
    p = bytearray(72)
    p[1] = host; p[2] = N
    for po, ro, sz in fixed: p[po:po+sz] = rec[ro:ro+sz]
    struct.pack_into('<I', p, 40, sender)
    if host:
        hb = bytearray(16); hb[0:8] = rec[0:8]; hb[8:12] = rec[40:44]; hb[12] = rec[48]; hb[13] = rec[10]
        p += hb
    for k in range(N):
        a, b = struct.unpack_from('<HH', rec, 288 + 4*(n+k))
        p += struct.pack('<HH', a, b)
    p[0] = len(p)
    print(p.hex())
)PY";

// Adds what the packet tests share: 448-byte records with a known pattern, the emulated link
// configuration and a pack helper. Packing and unpacking read that configuration from work RAM, so
// Machines must be called before either.
class LinkPacketTest : public RaceLinkTest {
 protected:
  // The i >> 3 term keeps bytes that lie 256 apart from being equal, as i * 7 alone repeats there.
  // With seed 1, byte 0 is 131 and byte 256 is 163, so a copy from the wrong offset shows up.
  uint32_t Record(uint64_t seed) {
    const uint32_t r = Alloc(448);
    for (uint32_t i = 0; i < 448; ++i) rex::Store8(base(), r + i, uint8_t(seed * 131 + i * 7 + (i >> 3)));
    return r;
  }
  // A local slot of 1 makes the machine the host, which adds the 16-byte host block to its
  // packets. The sender word sits at the program base + 0x1FC, so the base has to be set as well
  // for packing to find it.
  void Machines(uint32_t n, uint32_t local, uint32_t noword = 0, uint32_t sender = 0x89ABCDEF) {
    Ram(link_config::kMachineCount)[0] = uint8_t(n);
    Ram(link_config::kLocalSlot)[0] = uint8_t(local);
    PokeRam(link_config::kNoEntriesWord, noword, 4);
    PokeRam(link_config::kProgramBaseWord, 0x560000, 4);
    PokeRam(0x560000 + 0x1FC, sender, 4);
  }
  // The guest's return value is the packet length, and a refused pack returns 0, so the result is
  // then an empty vector.
  std::vector<uint8_t> Pack(uint32_t record, uint32_t capacity = 256) {
    const uint32_t packet = Alloc(256);
    const uint32_t length = Run(scenes::addr::kLinkRecordPack, {packet, capacity, record});
    const uint8_t* p = rex::HostPtr(base(), packet);
    return std::vector<uint8_t>(p, p + length);
  }
};

TEST_F(LinkPacketTest, PackEqualsThePythonModel) {
  struct Case {
    uint32_t n, local, noword;
    size_t length;
  };
  // A length is 72 fixed bytes, 16 more for the host, and 4 per entry, with min(16 - n, 14)
  // entries. n = 8 as host gives 72 + 16 + 32 = 120. n = 1 has room for 15 entries but is held to
  // 14, giving 144. n = 16 and n = 20 carry none, and neither does a non-zero no-entries word.
  const std::vector<Case> cases = {{8, 1, 0, 120}, {8, 3, 0, 104}, {2, 1, 0, 72 + 16 + 56}, {2, 2, 0, 128},
                                   {4, 2, 1, 72},  {16, 1, 0, 88}, {20, 4, 0, 72},           {1, 1, 0, 144}};
  std::string input;
  std::vector<uint32_t> records;
  for (size_t i = 0; i < cases.size(); ++i) {
    records.push_back(Record(i + 1));
    // The host flag is derived from the local slot, and the sender must equal the default that
    // Machines stores, or the bytes at packet offset 40 would differ.
    input += std::to_string(cases[i].local == 1) + " " + std::to_string(cases[i].n) + " " +
             std::to_string(cases[i].noword) + " " + std::to_string(0x89ABCDEFu) + " " +
             Hex(rex::HostPtr(base(), records[i]), 448) + "\n";
  }
  const auto model = RunPython(kPackModel, input);
  ASSERT_TRUE(model.ok);
  std::istringstream lines(model.out);
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string line;
    std::getline(lines, line);
    Machines(cases[i].n, cases[i].local, cases[i].noword);
    const auto got = Pack(records[i]);
    EXPECT_EQ(got.size(), cases[i].length) << i;
    EXPECT_EQ(Hex(got.data(), got.size()), line) << "case " << i;
  }
}

TEST_F(LinkPacketTest, PackRefusesNullAndCapacitiesThatCannotHoldIt) {
  Machines(8, 1);
  const uint32_t record = Record(3);
  EXPECT_EQ(Run(scenes::addr::kLinkRecordPack, {0, 256, record}), 0u);
  const uint32_t packet = Alloc(256);
  // For a host with n = 8, the fixed part ends at 72, the host block at 88 and the entries at 120.
  // Each capacity is one byte short of one of these ends, and 120 itself must be accepted below.
  for (uint32_t capacity : {0u, 71u, 87u, 119u}) {
    EXPECT_EQ(Run(scenes::addr::kLinkRecordPack, {packet, capacity, record}), 0u) << capacity;
  }
  EXPECT_EQ(Run(scenes::addr::kLinkRecordPack, {packet, 120, record}), 120u);
}

// Round trip through the model's own packets: what a receiver applies, field by field.
TEST_F(LinkPacketTest, UnpackAppliesPythonBuiltPacketsAndDropsOlderOnes) {
  struct Case {
    uint32_t host, n_sender, n_receiver;
  };
  // The last case has a sender count of 20, which leaves no entries in the packet, so the two
  // machines' counts may differ there. In the others the counts agree and the entries land at the
  // offsets they came from.
  for (const Case& c : std::vector<Case>{{1, 8, 8}, {0, 8, 8}, {0, 2, 2}, {1, 4, 4}, {0, 20, 8}}) {
    const uint32_t source = Record(c.host * 10 + c.n_sender);
    const auto model = RunPython(kPackModel, std::to_string(c.host) + " " + std::to_string(c.n_sender) + " 0 " +
                                                 std::to_string(0x01020304u) + " " +
                                                 Hex(rex::HostPtr(base(), source), 448) + "\n");
    ASSERT_TRUE(model.ok);
    const std::vector<uint8_t> packet = Unhex(model.out);
    const uint32_t at = Alloc(256);
    rex::CopyToGuest(base(), at, packet.data(), packet.size());
    Machines(c.n_receiver, 2);
    const uint32_t target = Record(99);
    std::vector<uint8_t> before(rex::HostPtr(base(), target), rex::HostPtr(base(), target) + 448);
    // The target's counter: older than the packet's.
    std::memset(rex::HostPtr(base(), target + 52), 0, 4);
    // The counter comparison has to be unsigned. The sources' top counter bytes are 189, 159, 141,
    // 177 and 195, so as signed numbers they would be negative and seem older than the target's 0,
    // and these packets would be dropped.
    ASSERT_EQ(Run(scenes::addr::kLinkRecordUnpack, {target, at, uint32_t(packet.size())}), 1u);
    const uint8_t* t = rex::HostPtr(base(), target);
    const uint8_t* s = rex::HostPtr(base(), source);
    std::vector<uint8_t> expect(before);
    std::memset(expect.data() + 52, 0, 4);
    // Each row is packet offset, record offset and size, the same table as in the Python model.
    // Only the last two are used here; a change to the packet layout has to be made in both
    // tables.
    const uint32_t fixed[][3] = {{3, 27, 1},   {4, 26, 1},   {5, 21, 1},   {6, 44, 2},   {8, 52, 4},   {12, 56, 4},
                                 {16, 92, 4},  {20, 96, 4},  {24, 100, 4}, {28, 116, 4}, {32, 156, 4}, {36, 160, 4},
                                 {44, 104, 2}, {46, 106, 2}, {48, 108, 2}, {50, 140, 2}, {52, 142, 2}, {54, 144, 2},
                                 {56, 222, 2}, {58, 224, 2}, {60, 226, 2}, {62, 152, 2}, {64, 228, 2}, {66, 136, 2},
                                 {68, 175, 1}, {69, 176, 1}, {70, 177, 1}};
    for (const auto& f : fixed) std::memcpy(expect.data() + f[1], s + f[1], f[2]);
    // The sender word 0x01020304 in little-endian order. It is taken from the emulated program
    // when packing, not from the record, and the receiver keeps it at record offset 120.
    const uint8_t sender[4] = {0x04, 0x03, 0x02, 0x01};
    std::memcpy(expect.data() + 120, sender, 4);
    // Only a host's packet carries these four fields. From any other sender the target must keep
    // its own bytes there.
    if (c.host) {
      std::memcpy(expect.data(), s, 8);
      std::memcpy(expect.data() + 40, s + 40, 4);
      expect[48] = s[48];
      expect[10] = s[10];
    }
    const uint32_t entries = packet[2];
    // Entries go in after the receiver's own machine count, while the sender took them from after
    // its count: entry k moves from 288 + 4 * (n_sender + k) to 288 + 4 * (n_receiver + k).
    for (uint32_t k = 0; k < entries; ++k) {
      std::memcpy(expect.data() + 288 + 4 * (c.n_receiver + k), s + 288 + 4 * (c.n_sender + k), 4);
    }
    // Every applied packet leaves 0xFFFFFFFF at offset 60, whatever the sender's record held
    // there.
    std::memset(expect.data() + 60, 0xFF, 4);
    EXPECT_EQ(Hex(t, 448), Hex(expect.data(), 448)) << "host " << c.host << " n " << c.n_sender;
    // The same packet again (equal counter) applies; after the record moved on, it is dropped.
    EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {target, at, uint32_t(packet.size())}), 1u);
    // Byte 55 is the counter's most significant byte in little-endian order, so raising it by one
    // makes the record newer than the packet. None of the sources has 255 there, so the addition
    // does not wrap to 0.
    rex::Store8(base(), target + 52 + 3, uint8_t(s[55] + 1));
    EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {target, at, uint32_t(packet.size())}), 0u);
  }
}

// Malformed packets, each at the very end of a guarded block of the received length: dropped, the
// record unchanged, and no byte past what arrived is read (the guard page would fault).
TEST_F(LinkPacketTest, MalformedPacketsAreDroppedWithoutReadingPastWhatArrived) {
  Machines(2, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t received;
  };
  auto packet = [](uint8_t length, uint8_t host, uint8_t n_entries, size_t size) {
    std::vector<uint8_t> p(size, 0x33);
    p[0] = length;
    p[1] = host;
    p[2] = n_entries;
    // Packet bytes 8 to 11 are the counter. 0x7F in each makes the packet newer than the record's
    // zeroed counter, so a drop in this test cannot be put down to age.
    for (size_t i = 8; i < 12 && i < size; ++i) p[i] = 0x7F;
    return p;
  };
  // Each packet breaks one rule. 132 = 72 + 4 * 15 is a consistent length, so it is the limit of
  // 14 entries that refuses it. Eight entries need at least 104 bytes, so 80 is too short, and a
  // host packet needs 88, so 72 is too short.
  std::vector<Case> cases = {
      {"length byte 4 of 4 received", packet(4, 0, 0, 4), 4},
      {"one byte", {1}, 1},
      {"N = 15", packet(72 + 60, 0, 15, 132), 132},
      {"length byte says more than arrived", packet(120, 1, 8, 100), 100},
      {"short for its entries", packet(80, 0, 8, 80), 80},
      {"host block missing", packet(72, 1, 0, 72), 72},
  };
  const uint32_t record = Record(5);
  std::memset(rex::HostPtr(base(), record + 52), 0, 4);
  const std::vector<uint8_t> before(rex::HostPtr(base(), record), rex::HostPtr(base(), record) + 448);
  for (const Case& c : cases) {
    const uint32_t block = GuardedInput(c.bytes);
    EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {record, block, c.received}), 0u) << c.name;
    EXPECT_EQ(Hex(rex::HostPtr(base(), record), 448), Hex(before.data(), 448)) << c.name;
  }
  // n + N = 17: with n = 3, N = 14 is too many for the table; with n = 2, a well-formed one still applies.
  Machines(3, 1);
  auto p = packet(72 + 56, 0, 14, 128);
  const uint32_t block = GuardedInput(p);
  EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {record, block, 128}), 0u);
  Machines(2, 1);
  // The same bytes apply once the machine count is 2, since 2 + 14 fills the 16-entry table
  // exactly. That shows the drop with n = 3 came from the table bound and not from the packet.
  EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {record, block, 128}), 1u);
  EXPECT_EQ(Run(scenes::addr::kLinkRecordUnpack, {record, 0, 128}), 0u);
}

TEST_F(LinkPacketTest, SlotBlocksEnterTheBankAsTheEmulatedMachineHoldsThem) {
  for (uint32_t i = 0; i < 512; ++i) Ram(link_config::kBlocks + i)[0] = uint8_t(i * 5 + 3);
  const uint32_t bank = Alloc(0x4000);
  std::memset(rex::HostPtr(base(), bank), 0xEE, 0x4000);
  // Record 1 starts at 8192 + 448 = 8640, beyond a row of 0x2000 bytes. A shorter size must
  // therefore leave the memory alone, not merely copy less.
  Call(scenes::addr::kLinkSlotsToBank, {bank, 0x2000});
  EXPECT_EQ(rex::Load8(base(), bank + 8640), 0xEE);  // only a whole bank is visited
  Call(scenes::addr::kLinkSlotsToBank, {bank, 0x4000});
  for (uint32_t k = 0; k < 8; ++k) {
    const uint8_t* record = rex::HostPtr(base(), bank + 8640 + 448 * k);
    EXPECT_EQ(Hex(record, 64), Hex(Ram(link_config::kBlocks + 64 * k), 64)) << k;
    // Each block fills only the first 64 of a record's 448 bytes. The other 384 must be cleared,
    // which is 768 zero digits in hex.
    EXPECT_EQ(Hex(record + 64, 384), std::string(768, '0')) << k;
  }
  EXPECT_EQ(rex::Load8(base(), bank + 8192), 0xEE);  // record 0 is the program's
}

TEST_F(LinkPacketTest, ExchangeCopiesTheLocalRecordNoFurtherThanRecordEight) {
  const uint32_t bank = Alloc(0x4000 + 0x1000);
  std::memset(rex::HostPtr(base(), bank), 0xEE, 0x5000);
  for (uint32_t i = 0; i < 448; ++i) rex::Store8(base(), bank + 8192 + i, uint8_t(i));
  // The copy goes to the record numbered by the machine count. Unlimited, 200 would place it at
  // 8192 + 448 * 200 = 97792, far outside the bank; held to 8, it ends at 12224, and everything
  // after that up to 0x5000 must keep the fill.
  Machines(200, 1);  // an emulated count past the eight machines
  Call(scenes::addr::kLinkBankExchange, {bank, 0x4000});
  EXPECT_EQ(rex::Load8(base(), bank + 8192 + 448 * 8 + 1), 1);
  EXPECT_EQ(rex::Load32(base(), bank + 8192 + 448 * 8 + 60), 0xFFFFFFFFu);
  for (uint32_t i = 8192 + 448 * 9; i < 0x5000; ++i) ASSERT_EQ(rex::Load8(base(), bank + i), 0xEE) << i;
}

// ---- Two machines in one process ----

TEST_F(LinkPacketTest, TwoMachinesExchangeRecordsThroughCrossWiredLobbies) {
  // Machine A (slot 1) and machine B (slot 2) each have a bank and a work RAM of their own; the
  // test swaps the shared work RAM's configuration bytes between their turns.
  const uint32_t bank_a = Alloc(0x4000), bank_b = Alloc(0x4000);
  for (uint32_t i = 0; i < 448; ++i) rex::Store8(base(), bank_a + 8192 + i, uint8_t(i * 3 + 1));
  rex::Store32(base(), bank_a + 8192 + 52, 0);  // counter, little-endian 0
  std::vector<std::vector<uint8_t>> posted, sent;
  // The packet is copied out during the call, so later frames cannot change what was captured. r3
  // is the address and r4 the length.
  FakeAt(on::kOnlineLobbyPostLinkPacket).Does([&](PPCContext& c, uint8_t* b) {
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r3));
    posted.emplace_back(p, p + c.r4);
  });
  FakeAt(on::kOnlineLobbySendLinkMessage).Does([&](PPCContext& c, uint8_t* b) {
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r3));
    sent.emplace_back(p, p + c.r4);
  });
  // B's channel 7 delivers through the banked RAM's row listener into B's bank.
  const uint32_t event = Alloc(8), wire = Alloc(256);
  std::vector<uint32_t> post_frames, send_frames;
  for (uint32_t frame = 0; frame <= 120; ++frame) {
    // Delivering to B below leaves the configuration set to slot 2, so A's has to be restored at
    // the start of each frame. Otherwise A would run as the second machine and send no host block.
    Machines(2, 1);
    rex::Store32(base(), scenes::addr::kRaceFrameCounter, frame);
    // Only the counter's lowest byte is set, which is enough because the frames stop at 120. It
    // must grow from post to post, since B drops a packet older than the record it holds.
    rex::Store8(base(), bank_a + 8192 + 52, uint8_t(frame));  // A's program moves its counter on
    const size_t before_posts = posted.size(), before_sends = sent.size();
    Run(scenes::addr::kLinkBankExchange, {bank_a, 0x4000});
    if (posted.size() > before_posts) post_frames.push_back(frame);
    if (sent.size() > before_sends) send_frames.push_back(frame);
    if (posted.size() > before_posts) {
      Machines(2, 2);
      rex::Store8(base(), event, 1);  // from slot 1
      rex::Store16(base(), event + 2, uint16_t(posted.back().size()));
      rex::Store32(base(), event + 4, wire);
      rex::CopyToGuest(base(), wire, posted.back().data(), posted.back().size());
      rex::Store8(base(), mc::kBankedRamBankRegister, 0);
      const uint32_t current = mc::kBankedRam;  // bank 0 stands in for B's bank here
      // The listener writes to the bank selected by the register, so B's bank is copied in before
      // the call and back out after it. Without the copy back, the next delivery would start from
      // old contents.
      std::memcpy(rex::HostPtr(base(), current), rex::HostPtr(base(), bank_b), 0x4000);
      Run(mc::kBankedRamRowDraw, {0, event});
      std::memcpy(rex::HostPtr(base(), bank_b), rex::HostPtr(base(), current), 0x4000);
    }
  }
  std::vector<uint32_t> every4, every60 = {0, 60, 120};
  // Posts are due at frames 0, 4 and so on to 120. As 120 is itself a multiple of 4, the last
  // packet B receives carries counter 120, which is checked further down.
  for (uint32_t f = 0; f <= 120; f += 4) every4.push_back(f);
  EXPECT_EQ(post_frames, every4);
  EXPECT_EQ(send_frames, every60);
  // A's record 0 copied into A's record n (2) with the native mark.
  EXPECT_EQ(std::memcmp(rex::HostPtr(base(), bank_a + 8192 + 448 * 2), rex::HostPtr(base(), bank_a + 8192), 60), 0);
  EXPECT_EQ(rex::Load32(base(), bank_a + 8192 + 448 * 2 + 60), 0xFFFFFFFFu);
  // B's ring record for A's slot: record 1 (ring position 0), with A's last posted counter.
  const uint32_t ring = bank_b + 8192 + 448;
  EXPECT_EQ(rex::Load8(base(), ring + 52), 120);
  const uint8_t* a = rex::HostPtr(base(), bank_a + 8192);
  const uint8_t* b = rex::HostPtr(base(), ring);
  EXPECT_EQ(Hex(b, 8), Hex(a, 8));                 // the host block's bytes
  EXPECT_EQ(Hex(b + 156, 8), Hex(a + 156, 8));     // +156, +160
  // Two machines leave entries 2 to 15 to send, 14 of them, which is 56 bytes starting 8 bytes
  // into the table at offset 288.
  EXPECT_EQ(Hex(b + 288 + 8, 56), Hex(a + 288 + 8, 56));  // entries 2-15
  EXPECT_EQ(rex::Load32(base(), ring + 60), 0xFFFFFFFFu);
}

// ---- Listeners ----

TEST_F(RaceLinkTest, ReadyAndAbsentListenersTakeOnlySlotsOneToEight) {
  // Replaces the real function with a logged one, so that the test sees which slot is passed on
  // without any player objects in work RAM.
  Log("LinkSlotApply", scenes::addr::kLinkSlotApply, 1);
  rex::Store32(base(), scenes::addr::kEntrantTable, 8);
  const uint32_t arg = Alloc(4);
  Ram(link_config::kLocalSlot)[0] = 2;
  rex::StoreF32(base(), scenes::addr::kRaceTimeScale, 64.0f);
  mode_float_ = 1.5;
  struct Case {
    bool null;
    uint8_t c;
    bool marks;
  };
  // Slots count from one: 1 and 8 are the ends of the valid range, 0 and 9 lie just outside it. A
  // slot of 0 would otherwise become index -1 and reach memory before the records.
  for (const Case& k : std::vector<Case>{{true, 1, false}, {false, 0, false}, {false, 1, true}, {false, 8, true}, {false, 9, false}}) {
    std::memset(rex::HostPtr(base(), scenes::addr::kEntrantTable + 4), 0, 40 * 8 + 8);
    rex::Store8(base(), arg, k.c);
    TakeCalls();
    finds_.clear();
    Run(scenes::addr::kEntrantReadyListener, {0, k.null ? 0 : arg});
    Run(scenes::addr::kEntrantAbsentListener, {0, k.null ? 0 : arg});
    uint32_t marked = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      marked += rex::Load8(base(), Entrant(i) + entrant_record::kReady) + rex::Load8(base(), Entrant(i) + entrant_record::kAbsent);
    }
    // Each listener sets one flag in the entrant's record, so a valid slot adds up to 2 over the
    // whole table. Summing all eight records also catches a flag set on the wrong entrant.
    EXPECT_EQ(marked, k.marks ? 2u : 0u) << int(k.c);
    if (k.marks) {
      EXPECT_EQ(rex::Load8(base(), Entrant(k.c - 1) + entrant_record::kReady), 1);
      EXPECT_EQ(TakeCalls(), std::vector<std::string>{"LinkSlotApply(" + std::to_string(k.c) + ")"});
      ASSERT_EQ(finds_.size(), 1u);
      // The entry that is updated belongs to the local machine, not to the one that left: local
      // slot 2 gives index 1. The time is 1.5 * 64 = 96, and no third value is passed.
      EXPECT_EQ(finds_[0].index, 1u);
      EXPECT_EQ(finds_[0].second, 96u);
      EXPECT_EQ(finds_[0].third, 0xDEADu);
    } else {
      EXPECT_TRUE(TakeCalls().empty());
      EXPECT_TRUE(finds_.empty());
    }
  }
}

// The race time: the single-precision product truncated to 64 bits, saturating, NaN the most
// negative; its low 32 bits. numpy's float32 product is the oracle of the product.
TEST_F(RaceLinkTest, AbsentListenerRaceTimeSaturatesAgainstNumpy) {
  const auto np = RunPython(
      "import numpy as np, sys\n"
      "for l in sys.stdin:\n"
      "  a, s = l.split()\n"
      "  t = np.float32(float(a)) * np.float32(float(s))\n"
      "  lo, hi = -2.0**63, 2.0**63\n"
      "  if np.isnan(t) or float(t) <= lo: v = -2**63\n"
      "  elif float(t) >= hi: v = 2**63 - 1\n"
      "  else: v = int(float(t))\n"
      "  print(v & 0xFFFFFFFF)\n",
      "nan 64\n1e30 64\n-1e30 64\n3.3 64.1\n-2.75 64\n100000.7 64\n0.0001 64\n");
  if (!np.ok) GTEST_SKIP() << "numpy is missing";
  std::istringstream lines(np.out);
  // The values and scales must stay in the order of the input lines above, as each result is
  // matched by position. -2.75 * 64 = -176 becomes 0xFFFFFF50 in the low 32 bits; 1e30 saturates
  // to 2^63 - 1 and gives 0xFFFFFFFF; NaN and -1e30 give 0.
  const double values[] = {std::nan(""), 1e30, -1e30, 3.3, -2.75, 100000.7, 0.0001};
  const float scales[] = {64, 64, 64, 64.1f, 64, 64, 64};
  rex::Store32(base(), scenes::addr::kEntrantTable, 8);
  const uint32_t arg = Alloc(4);
  rex::Store8(base(), arg, 3);
  Ram(link_config::kLocalSlot)[0] = 1;
  for (size_t i = 0; i < std::size(values); ++i) {
    uint64_t want;
    lines >> want;
    mode_float_ = values[i];
    rex::StoreF32(base(), scenes::addr::kRaceTimeScale, scales[i]);
    finds_.clear();
    Run(scenes::addr::kEntrantAbsentListener, {0, arg});
    ASSERT_EQ(finds_.size(), 1u);
    EXPECT_EQ(finds_[0].second, uint32_t(want)) << values[i];
  }
  // No local slot: no entry is updated.
  Ram(link_config::kLocalSlot)[0] = 0;
  finds_.clear();
  Run(scenes::addr::kEntrantAbsentListener, {0, arg});
  EXPECT_TRUE(finds_.empty());
}

TEST_F(RaceLinkTest, ResultListenerRanksEntrantsBoundedByTheTable) {
  rex::StoreF32(base(), scenes::addr::kRaceTimeScale, 2.0f);
  mode_float_ = 10.25;
  // The ranking bytes sit where kFirstBlock points. The 9s after the eight real positions would
  // show up in the results if the listener read past the eighth.
  const uint8_t order[12] = {2, 0, 3, 1, 5, 4, 7, 6, 9, 9, 9, 9};
  std::memcpy(Ram(0x540C40), order, 12);
  PokeRam(link_config::kFirstBlock, 0x540C40, 4);
  struct Case {
    uint32_t n, table, local;
    size_t finds;
  };
  // The number of updates is the smaller of the machine count and the table's count: 12 machines
  // with 8 records give 8, and 6 with 3 give 3. The last record of a short table is thus also its
  // limit.
  for (const Case& c : std::vector<Case>{{4, 4, 2, 4}, {0, 4, 1, 0}, {1, 1, 1, 1}, {8, 8, 8, 8}, {12, 8, 1, 8}, {6, 3, 1, 3}}) {
    Ram(link_config::kMachineCount)[0] = uint8_t(c.n);
    Ram(link_config::kLocalSlot)[0] = uint8_t(c.local);
    std::memset(rex::HostPtr(base(), scenes::addr::kEntrantTable + 4), 0xEE, 40 * 8 + 40);
    rex::Store32(base(), scenes::addr::kEntrantTable, c.table);
    finds_.clear();
    TakeCalls();
    Run(scenes::addr::kRaceResultListener, {0, 0});
    ASSERT_EQ(finds_.size(), c.finds) << c.n;
    for (uint32_t i = 0; i < c.finds; ++i) {
      EXPECT_EQ(rex::Load32(base(), Entrant(i) + entrant_record::kRanking), order[i]);
      EXPECT_EQ(finds_[i].index, i);
      // Only the local machine has a time to report, 10.25 * 2 = 20.5 cut to 20. The others get 0.
      EXPECT_EQ(finds_[i].second, i + 1 == c.local ? 20u : 0u);
      // The third value is the number of machines ranked behind: with four machines and positions
      // 2, 0, 3, 1 it is 1, 3, 0, 2. With one machine and position 2 it is 1 - 2 - 1 = -2, which
      // wraps to 0xFFFFFFFE.
      EXPECT_EQ(finds_[i].third, uint32_t(c.n - order[i] - 1));
    }
    // Nothing past the table's records (nor its guard) is touched.
    EXPECT_EQ(rex::Load8(base(), Entrant(8)), 0xEE);
    // The lobby is told once per result, even when there are no entrants to rank.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OnlineLobbyRaceFinished()"});
  }
}

TEST_F(RaceLinkTest, LinkSlotApplyMarksTheSlotsPlayerObject) {
  struct Case {
    uint32_t m, slot;
    int marked;  // player object index, -1 none
  };
  PokeRam(link_config::kProgramBaseWord, 0x580000, 4);
  const uint8_t slots[8] = {3, 1, 4, 2, 8, 7, 6, 5};
  const uint8_t indices[9] = {7, 6, 5, 4, 3, 2, 1, 0, 1};
  // The slot's place in the slot list is looked up first, then the object whose byte at +4 holds
  // that place. With m = 4, slot 4 is at place 2 and object 1 holds 3 - 1 = 2. Slot 8 is at place
  // 4, past the four in use. With m = 1 nothing is marked although object 7 holds place 0, and 200
  // is held to 8.
  for (const Case& c : std::vector<Case>{{4, 4, 1}, {4, 3, 3}, {4, 8, -1}, {1, 3, -1}, {0, 3, -1}, {8, 5, 0}, {200, 5, 0}}) {
    std::memcpy(Ram(link_config::kSlotList), slots, 8);
    Ram(link_config::kMachineCountCopy)[0] = uint8_t(c.m);
    for (uint32_t i = 0; i < 9; ++i) {
      Ram(0x580000 + 768 * i + 4)[0] = c.m == 4 ? uint8_t(3 - i) : indices[i];
      Ram(0x580000 + 768 * i + 760)[0] = 0;
    }
    Call(scenes::addr::kLinkSlotApply, {c.slot});
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Ram(0x580000 + 768 * i + 760)[0], i == c.marked ? 1 : 0) << c.m << "/" << c.slot << " " << i;
  }
}

// ---- The phase watcher ----

TEST_F(RaceLinkTest, RaceStateClassifyAndTheWatcher) {
  // The classes are not one rising scale: 24 is class 3, 25 falls back to 2, and 26 is 3 again.
  // The keys sit on both sides of the changes, so a plain chain of thresholds would fail at 25.
  const std::map<uint32_t, uint32_t> table = {{0, 0},  {16, 0}, {17, 1}, {18, 1}, {19, 2},  {23, 2}, {24, 3},
                                              {25, 2}, {26, 3}, {28, 3}, {29, 4}, {30, 4},  {31, 5}, {255, 5}};
  for (auto [v, k] : table) EXPECT_EQ(Run(scenes::addr::kRaceStateClassify, {v}), k) << v;
  const uint32_t watcher = Alloc(8), event = Alloc(4);
  struct Case {
    uint8_t first, second;
    bool sets;
  };
  // It is the classes that decide, not the raw values. Going from class 0 to 1 sets the flag (5,
  // 17), and so does dropping out of class 4 or 5 (30, 20 and 31, 5). Staying in a class, rising
  // from 2 to 4, or falling from 3 to 0 does not.
  for (const Case& c : std::vector<Case>{{17, 18, false}, {20, 29, false}, {30, 20, true}, {31, 5, true},
                                          {31, 40, false}, {5, 17, true}, {24, 26, false}, {24, 5, false}}) {
    rex::Store8(base(), watcher + 4, 0);
    rex::Store8(base(), event, c.first);
    rex::Store8(base(), event + 1, c.second);
    Run(scenes::addr::kRaceStateWatchOnEvent, {watcher, event});
    EXPECT_EQ(rex::Load8(base(), watcher + 4), c.sets ? 1 : 0) << int(c.first) << "," << int(c.second);
  }
  // The static watcher through its laid table; its deleting destructor frees only with bit 0.
  const uint32_t vtable = rex::Load32(base(), scenes::addr::kRaceStateWatch);
  rex::Store8(base(), scenes::addr::kRaceStateWatch + 4, 0);
  rex::Store8(base(), event, 29);
  rex::Store8(base(), event + 1, 3);
  Call(rex::Load32(base(), vtable + 4), {scenes::addr::kRaceStateWatch, event});
  EXPECT_EQ(rex::Load8(base(), scenes::addr::kRaceStateWatch + 4), 1);
  Log("OperatorDelete", top_level::addr::kOperatorDelete, 1);
  TakeCalls();
  for (uint32_t flags : {0u, 1u}) {
    // The destructor leaves the base class's table in the object, as checked below, so the derived
    // one is put back before each round.
    rex::Store32(base(), watcher, vtable);
    EXPECT_EQ(Run(rex::Load32(base(), vtable), {watcher, flags}), watcher);
    EXPECT_EQ(rex::Load32(base(), watcher), scenes::addr::kEmuEventListenerBaseVtable);
  }
  // Two destructor calls but one delete, which comes from the round with flags 1. The log prints
  // arguments as signed numbers, hence the cast.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OperatorDelete(" + std::to_string(int32_t(watcher)) + ")"});
}

}  // namespace
}  // namespace game::scenes
