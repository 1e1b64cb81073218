// Two racing machines in one process, each with its own work RAM, banked RAM and frame counter
// (swapped in before its turn), linked through the real broadcast registry: each machine's race
// screen subscribes the banked RAM's row listener on channels 7 and 8, its update packs the local
// record, and the fake lobby hands each posted packet to the other machine on channel 7 and each
// sent message on channel 8, as the lobby delivers what arrives.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "../scenes_test.h"
#include "game/machine/machine_layout.h"
#include "game/scenes/race_link_layout.h"

namespace game::scenes {
namespace {

namespace m = screens::manager;
namespace sa = screens::addr;
namespace ma = machine::addr;
namespace on = online::addr;
namespace sh = shell::addr;
namespace lc = link_config;
namespace lr = link_record;

constexpr uint32_t kBankedRamSize = 0x8000;

struct Packet {
  uint32_t channel, from;
  std::vector<uint8_t> bytes;
};

struct Machine {
  uint32_t slot = 0;
  std::vector<uint8_t> work = std::vector<uint8_t>(machine::kWorkRamSize);
  std::vector<uint8_t> bank = std::vector<uint8_t>(kBankedRamSize);
  uint8_t bank_register = 0;
  uint32_t frame_counter = 0;
  std::deque<Packet> inbox;
};

class TwoMachinesTest : public testing::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    FakeRaceScreenNeighbours({sh::kBroadcastSubscribe, sh::kBroadcastUnsubscribe, ma::kBankedRamClear});
    Call(sh::kBroadcastInit);
    answers_["OnlineLobbyIsActive"] = 1;
    FakeAt(on::kOnlineLobbyPostLinkPacket).Does([this](PPCContext& c, uint8_t* b) { Hand(7, c, b); });
    FakeAt(on::kOnlineLobbySendLinkMessage).Does([this](PPCContext& c, uint8_t* b) { Hand(8, c, b); });
    event_ = Alloc(8);
    wire_ = Alloc(256);
  }
  void Hand(uint32_t channel, PPCContext& c, uint8_t* b) {
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r3));
    Other().inbox.push_back({channel, current_->slot, std::vector<uint8_t>(p, p + c.r4)});
  }
  Machine& Other() { return current_ == &a_ ? b_ : a_; }

  uint8_t* Work() { return rex::HostPtr(base(), ma::kWorkRam); }
  void Load(Machine& x) {
    current_ = &x;
    std::memcpy(Work(), x.work.data(), x.work.size());
    std::memcpy(rex::HostPtr(base(), ma::kBankedRam), x.bank.data(), x.bank.size());
    rex::Store8(base(), ma::kBankedRamBankRegister, x.bank_register);
    rex::Store32(base(), sa::kRaceFrameCounter, x.frame_counter);
  }
  void Save(Machine& x) {
    std::memcpy(x.work.data(), Work(), x.work.size());
    std::memcpy(x.bank.data(), rex::HostPtr(base(), ma::kBankedRam), x.bank.size());
    x.bank_register = rex::Load8(base(), ma::kBankedRamBankRegister);
    x.frame_counter = rex::Load32(base(), sa::kRaceFrameCounter);
  }
  // The program's side of a machine: the link configuration the set-up wrote.
  void Configure(Machine& x, uint32_t slot) {
    x.slot = slot;
    auto poke = [&](uint32_t emulated, uint32_t v, int width) {
      for (int i = 0; i < width; ++i) x.work[emulated - 0x500000 + i] = uint8_t(v >> (8 * i));
    };
    poke(lc::kMachineCount, 2, 1);
    poke(lc::kLocalSlot, slot, 1);
    poke(lc::kProgramBaseWord, 0x560000, 4);
    poke(0x560000 + lc::kSenderWordOffset, 0x1000 * slot, 4);
  }
  uint8_t* Record(uint32_t index) { return rex::HostPtr(base(), ma::kBankedRam + lr::kRecords + lr::kSize * index); }
  // One frame of machine x: what arrived is delivered, then the race screen's update runs.
  void Turn(Machine& x, uint32_t frame) {
    Load(x);
    while (!x.inbox.empty()) {
      const Packet p = x.inbox.front();
      x.inbox.pop_front();
      rex::CopyToGuest(base(), wire_, p.bytes.data(), p.bytes.size());
      rex::Store8(base(), event_, uint8_t(p.from));
      rex::Store16(base(), event_ + 2, uint16_t(p.bytes.size()));
      rex::Store32(base(), event_ + 4, wire_);
      Call(sh::kBroadcastSend, {p.channel, event_});
      ++delivered_[x.slot - 1][p.channel == 7 ? 0 : 1];
    }
    // The program moves its record on: a pattern of its own and the frame as its counter.
    uint8_t* own = Record(0);
    for (uint32_t i = 0; i < lr::kSize; ++i) own[i] = uint8_t(i * 7 + x.slot);
    std::memset(own + lr::kCounter, 0, 4);
    own[lr::kCounter] = uint8_t(frame);
    Call(sa::kRaceScreenUpdate);
    EXPECT_EQ(Result(), 0u);
    Save(x);
  }

  Machine a_, b_;
  Machine* current_ = nullptr;
  uint32_t event_ = 0, wire_ = 0;
  uint32_t delivered_[2][2] = {};  // [receiving machine][channel 7, 8]
};

TEST_F(TwoMachinesTest, RecordsCrossThroughChannelsSevenAndEight) {
  Configure(a_, 1);
  Configure(b_, 2);
  for (Machine* x : {&a_, &b_}) {
    Load(*x);
    SetManager(m::kScreenStep, 0);
    Call(sa::kRaceScreenEnter);
    Save(*x);
  }
  for (uint32_t frame = 0; frame <= 120; ++frame) {
    Turn(a_, frame);
    Turn(b_, frame);
  }
  // Posts on frames 0, 4, ... 120 and sends on 0, 60, 120: 31 and 3 arrivals each way (B's last
  // ones are still on their way to A).
  EXPECT_EQ(delivered_[1][0], 31u);
  EXPECT_EQ(delivered_[1][1], 3u);
  EXPECT_EQ(delivered_[0][0], 30u);
  EXPECT_EQ(delivered_[0][1], 2u);
  // Each machine's ring record for the other (ring position 0, record 1) holds the other's fields.
  Load(b_);
  std::vector<uint8_t> b_ring(Record(1), Record(1) + lr::kSize), b_own(Record(0), Record(0) + lr::kSize);
  Load(a_);
  std::vector<uint8_t> a_ring(Record(1), Record(1) + lr::kSize), a_own(Record(0), Record(0) + lr::kSize);
  EXPECT_EQ(b_ring[lr::kCounter], 120);  // A's last post
  EXPECT_EQ(a_ring[lr::kCounter], 116);  // B's last post to arrive
  // The host block (A is slot 1) and the fields both senders carry; the native mark.
  EXPECT_EQ(std::memcmp(b_ring.data(), a_own.data(), 8), 0);
  for (uint32_t at : {26u, 27u, 92u, 156u, 160u}) {
    EXPECT_EQ(b_ring[at], a_own[at]) << at;
    EXPECT_EQ(a_ring[at], b_own[at]) << at;
  }
  EXPECT_NE(std::memcmp(a_ring.data(), b_own.data(), 8), 0);  // B does not host: no host block
  for (const auto& ring : {a_ring, b_ring}) {
    EXPECT_EQ(std::vector<uint8_t>(ring.begin() + lr::kUnpackedMark, ring.begin() + lr::kUnpackedMark + 4),
              std::vector<uint8_t>(4, 0xFF));
  }
  // Leaving the race removes the row listener: a late packet no longer reaches the bank.
  answers_["OnlineLobbyCanLeaveRace"] = 1;
  answers_["IsUserReady"] = 1;
  Call(sa::kRaceScreenExit);
  ASSERT_EQ(Result(), 1u);
  const uint8_t before = Record(1)[lr::kCounter];
  Load(b_);
  Call(sa::kLinkRecordPack, {wire_, 256, ma::kBankedRam + lr::kRecords});
  const uint32_t length = uint32_t(Result());
  ASSERT_GT(length, 0u);
  rex::Store8(base(), wire_ + 8, 200);  // a newer counter
  const std::vector<uint8_t> late(rex::HostPtr(base(), wire_), rex::HostPtr(base(), wire_) + length);
  Load(a_);
  rex::CopyToGuest(base(), wire_, late.data(), late.size());
  rex::Store8(base(), event_, 2);
  rex::Store16(base(), event_ + 2, uint16_t(late.size()));
  rex::Store32(base(), event_ + 4, wire_);
  Call(sh::kBroadcastSend, {7, event_});
  EXPECT_EQ(Record(1)[lr::kCounter], before);
}

}  // namespace
}  // namespace game::scenes
