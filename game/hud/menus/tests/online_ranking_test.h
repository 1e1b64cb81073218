#pragma once
// The online ranking browser's test fixture: the shared fake heap of the registry fixture, every
// neighbour a fake that logs its call (with the arguments that matter) or answers from the test's
// fields, and result buffers built by python3's struct from rows the test describes.
#include <cstdint>
#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/online_ranking_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud::ranking_testing {

constexpr uint32_t kTask = addr::kOnlineRankingTask, kMenu = kTask + online_ranking::kMenu;
constexpr uint64_t kPlayerId = 0x0009000A000B000Cull;

struct Row {
  uint32_t rank = 0;
  uint64_t id = 0;
  std::string name;  // up to 16 bytes, unterminated at 16
  int64_t rating = 0;
  uint32_t flags = 0, data = 0, second = 0;
};

// The result buffer's bytes, packed by python3's struct: total, rows held, own index, the rows.
inline std::vector<uint8_t> PackResults(uint32_t total, int32_t held, int32_t own, const std::vector<Row>& rows) {
  std::ostringstream in;
  in << total << " " << held << " " << own << " " << rows.size() << "\n";
  for (const Row& r : rows) {
    std::string hex;
    for (unsigned char c : r.name) {
      static const char* d = "0123456789abcdef";
      hex += d[c >> 4];
      hex += d[c & 15];
    }
    in << r.rank << " " << r.id << " " << (hex.empty() ? "-" : hex) << " " << r.rating << " " << r.flags << " "
       << r.data << " " << r.second << "\n";
  }
  const auto out = support::testing::RunPython(R"PY(
import struct, sys
lines = sys.stdin.read().split("\n")
total, held, own, n = map(int, lines[0].split())
b = struct.pack('>Ihh', total, held, own)
for line in lines[1:1 + n]:
    rank, pid, name, rating, flags, data, second = line.split()
    name = b'' if name == '-' else bytes.fromhex(name)
    b += struct.pack('>I4xQ16sqIII4x', int(rank), int(pid), name, int(rating), int(flags), int(data), int(second))
sys.stdout.write(b.hex())
)PY",
                                               in.str());
  EXPECT_TRUE(out.ok);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < out.out.size(); i += 2) bytes.push_back(uint8_t(std::stoi(out.out.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Rows of consecutive ranks from `first`, player ids 100 + rank, names "P<rank>".
inline std::vector<Row> Ranks(uint32_t first, uint32_t count) {
  std::vector<Row> rows;
  for (uint32_t i = 0; i < count; ++i) {
    rows.push_back({first + i, 100 + first + i, "P" + std::to_string(first + i), int64_t(1000 + i), 0, 0, 0});
  }
  return rows;
}

class RankingTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    results_ = Alloc(8 + 56 * 110);
    Answer(sv::kOnlineServiceTaskResults, [this](PPCContext& c) { c.r3 = have_results_ ? results_ : 0; });
    Answer(text_draw::addr::kTextGet, [](PPCContext& c) { c.r3 = 0x1000 + uint32_t(c.r3); });
  }

  // Writes the buffer the online-service task holds.
  void SetResults(uint32_t total, int32_t held, int32_t own, const std::vector<Row>& rows) {
    const auto bytes = PackResults(total, held, own, rows);
    ASSERT_EQ(bytes.size(), 8 + 56 * rows.size());
    rex::FillGuest(base(), results_, 0, 8 + 56 * 110);
    rex::CopyToGuest(base(), results_, bytes.data(), bytes.size());
    have_results_ = true;
  }

  static std::string Arg(PPCContext& c) { return std::to_string(uint32_t(c.r3)); }
  static std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
  }
  // The object an address names, for the log: an offset into the task, or the address in hex.
  static std::string Where(uint32_t a) {
    if (a >= kTask && a < kTask + online_ranking::kTaskSize) return "+" + std::to_string(a - kTask);
    return Hex(a);
  }
  void Note(const std::string& name, uint32_t at, std::function<std::string(PPCContext&)> args = nullptr) {
    FakeAt(at).Does([this, name, args](PPCContext& c, uint8_t*) {
      const std::string a = args ? args(c) : std::string();
      log_.push_back(a.empty() ? name : name + "(" + a + ")");
    });
  }
  void Answer(uint32_t at, std::function<void(PPCContext&)> f) {
    FakeAt(at).Does([f](PPCContext& c, uint8_t*) { f(c); });
  }
  using Log = std::vector<std::string>;
  Log Take() { return std::exchange(log_, {}); }
  bool Has(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }
  int Count(const std::string& line) const { return int(std::count(log_.begin(), log_.end(), line)); }

  uint32_t results_ = 0;
  bool have_results_ = false;
  std::set<uint32_t> contains_;
};

}  // namespace game::hud::ranking_testing
