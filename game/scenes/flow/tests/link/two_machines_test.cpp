// Two racing machines in one process, each with its own work RAM, banked RAM and frame counter
// (swapped in before its turn), linked through the real broadcast registry: each machine's race
// screen subscribes the banked RAM's row listener on channels 7 and 8 and its update packs the local
// record. Either a fake lobby hands each posted packet to the other machine on channel 7 and each
// sent message on channel 8, as the lobby delivers what arrives; or each machine has a real online
// lobby of its own (swapped in with it) on a network context of its own on 127.0.0.1, and the
// packets travel as the lobbies' peer datagrams.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "../scenes_test.h"
#include "game/machine/machine_layout.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "game/scenes/race_link_layout.h"

namespace game::scenes {
namespace {

constexpr uint32_t kBankedRamSize = 0x8000;

struct Packet {
  uint32_t channel, from;
  std::vector<uint8_t> bytes;
};

// A machine's console: its network context and its lobby's session half, swapped in at the one
// lobby's address for its turns.
struct Console {
  std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
  std::vector<uint8_t> lobby = std::vector<uint8_t>(online::lobby::kSessionHalfSize);
  std::unique_ptr<guest::net::ScopedSelect> selected;
};

struct Machine {
  uint32_t slot = 0;
  std::unique_ptr<Console> console;  // none: the fake lobby hands the packets over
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
    FakeRaceScreenNeighbours({sh::kBroadcastSubscribe, sh::kBroadcastUnsubscribe, mc::kBankedRamClear,
                              on::kOnlineLobbyPostLinkPacket, on::kOnlineLobbySendLinkMessage});
    Call(sh::kBroadcastInit);
    answers_["OnlineLobbyIsActive"] = 1;
    event_ = Alloc(8);
    wire_ = Alloc(256);
  }
  void HandThroughFakeLobby() {
    FakeAt(on::kOnlineLobbyPostLinkPacket).Does([this](PPCContext& c, uint8_t* b) { Hand(7, c, b); });
    FakeAt(on::kOnlineLobbySendLinkMessage).Does([this](PPCContext& c, uint8_t* b) { Hand(8, c, b); });
  }
  void Hand(uint32_t channel, PPCContext& c, uint8_t* b) {
    const uint8_t* p = rex::HostPtr(b, uint32_t(c.r3));
    Other().inbox.push_back({channel, current_->slot, std::vector<uint8_t>(p, p + c.r4)});
  }
  Machine& Other() { return current_ == &a_ ? b_ : a_; }

  uint8_t* Work() { return rex::HostPtr(base(), mc::kWorkRam); }
  void Load(Machine& x) {
    current_ = &x;
    std::memcpy(Work(), x.work.data(), x.work.size());
    std::memcpy(rex::HostPtr(base(), mc::kBankedRam), x.bank.data(), x.bank.size());
    rex::Store8(base(), mc::kBankedRamBankRegister, x.bank_register);
    rex::Store32(base(), scenes::addr::kRaceFrameCounter, x.frame_counter);
    if (x.console) {
      std::memcpy(rex::HostPtr(base(), on::kOnlineLobby), x.console->lobby.data(), x.console->lobby.size());
      x.console->selected = std::make_unique<guest::net::ScopedSelect>(*x.console->net);
    }
  }
  void Save(Machine& x) {
    if (x.console) {
      std::memcpy(x.console->lobby.data(), rex::HostPtr(base(), on::kOnlineLobby), x.console->lobby.size());
      x.console->selected.reset();
    }
    std::memcpy(x.work.data(), Work(), x.work.size());
    std::memcpy(x.bank.data(), rex::HostPtr(base(), mc::kBankedRam), x.bank.size());
    x.bank_register = rex::Load8(base(), mc::kBankedRamBankRegister);
    x.frame_counter = rex::Load32(base(), scenes::addr::kRaceFrameCounter);
  }
  // The program's side of a machine: the link configuration the set-up wrote.
  void Configure(Machine& x, uint32_t slot) {
    x.slot = slot;
    auto poke = [&](uint32_t emulated, uint32_t v, int width) {
      for (int i = 0; i < width; ++i) x.work[emulated - 0x500000 + i] = uint8_t(v >> (8 * i));
    };
    poke(link_config::kMachineCount, 2, 1);
    poke(link_config::kLocalSlot, slot, 1);
    poke(link_config::kProgramBaseWord, 0x560000, 4);
    poke(0x560000 + link_config::kSenderWordOffset, 0x1000 * slot, 4);
  }
  uint8_t* Record(uint32_t index) { return rex::HostPtr(base(), mc::kBankedRam + link_record::kRecords + link_record::kSize * index); }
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
    for (uint32_t i = 0; i < link_record::kSize; ++i) own[i] = uint8_t(i * 7 + x.slot);
    std::memset(own + link_record::kCounter, 0, 4);
    own[link_record::kCounter] = uint8_t(frame);
    Call(scenes::addr::kRaceScreenUpdate);
    EXPECT_EQ(Result(), 0u);
    if (x.console) Call(on::kLobbyPeerTraffic, {on::kOnlineLobby});
    Save(x);
  }
  void EnterRace() {
    for (Machine* x : {&a_, &b_}) {
      Load(*x);
      SetManager(screens::manager::kScreenStep, 0);
      Call(scenes::addr::kRaceScreenEnter);
      Save(*x);
    }
  }
  std::vector<uint8_t> RecordOf(Machine& x, uint32_t index) {
    Load(x);
    std::vector<uint8_t> r(Record(index), Record(index) + link_record::kSize);
    Save(x);
    return r;
  }
  // Each machine's ring record for the other (ring position 0, record 1) holds the other's fields:
  // the host block (A is slot 1) and the fields both senders carry; the native mark.
  void ExpectCrossed() {
    const auto b_ring = RecordOf(b_, 1), b_own = RecordOf(b_, 0), a_ring = RecordOf(a_, 1), a_own = RecordOf(a_, 0);
    EXPECT_EQ(std::memcmp(b_ring.data(), a_own.data(), 8), 0);
    for (uint32_t at : {26u, 27u, 92u, 156u, 160u}) {
      EXPECT_EQ(b_ring[at], a_own[at]) << at;
      EXPECT_EQ(a_ring[at], b_own[at]) << at;
    }
    EXPECT_NE(std::memcmp(a_ring.data(), b_own.data(), 8), 0);  // B does not host: no host block
    for (const auto& ring : {a_ring, b_ring}) {
      EXPECT_EQ(std::vector<uint8_t>(ring.begin() + link_record::kUnpackedMark, ring.begin() + link_record::kUnpackedMark + 4),
                std::vector<uint8_t>(4, 0xFF));
    }
  }

  Machine a_, b_;
  Machine* current_ = nullptr;
  uint32_t event_ = 0, wire_ = 0;
  uint32_t delivered_[2][2] = {};  // [receiving machine][channel 7, 8]
};

TEST_F(TwoMachinesTest, RecordsCrossThroughChannelsSevenAndEight) {
  HandThroughFakeLobby();
  Configure(a_, 1);
  Configure(b_, 2);
  EnterRace();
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
  EXPECT_EQ(RecordOf(b_, 1)[link_record::kCounter], 120);  // A's last post
  EXPECT_EQ(RecordOf(a_, 1)[link_record::kCounter], 116);  // B's last post to arrive
  ExpectCrossed();
  // Leaving the race removes the row listener: a late packet no longer reaches the bank.
  Load(a_);
  answers_["OnlineLobbyCanLeaveRace"] = 1;
  answers_["IsUserReady"] = 1;
  Call(scenes::addr::kRaceScreenExit);
  ASSERT_EQ(Result(), 1u);
  const uint8_t before = Record(1)[link_record::kCounter];
  Load(b_);
  Call(scenes::addr::kLinkRecordPack, {wire_, 256, mc::kBankedRam + link_record::kRecords});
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
  EXPECT_EQ(Record(1)[link_record::kCounter], before);
}

// The lobbies: each machine's console has its lobby socket on guest port 1000 of its own network
// context, a session in state 10 in its room mode, and both consoles listed with A in slot 1.
class TwoLobbiesTest : public TwoMachinesTest {
 protected:
  void SetUp() override {
    TwoMachinesTest::SetUp();
    // The lobby's registry part runs; every other object answers from its own fields.
    FakeAt(tl::kRegistryIsRunning).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t o = uint32_t(c.r3);
      c.r3 = o == on::kOnlineLobbyRegistryPart ||
             (rex::Load32(b, o + top_level::registry_object::kLifeState) == uint32_t(top_level::kLifeRunning) &&
              rex::Load32(b, o + top_level::registry_object::kRunMode) == uint32_t(top_level::kRunActive));
    });
    // The drains free and reuse their buffers: the platform's default heap serves the run.
    FakeAt(tl::kOperatorNew).Does([](PPCContext& c, uint8_t*) { c.r3 = guest::DefaultHeapAllocate(uint32_t(c.r3)); });
    FakeAt(tl::kOperatorDelete).Does([](PPCContext& c, uint8_t*) { guest::DefaultHeapFree(uint32_t(c.r3)); });
    FakeAt(guest::kLobbyConnectStatus).Returns(0);
    FakeAt(on::kMayTalkToMember).Returns(0);
    FakeAt(on::kVoiceOutputPending).Returns(0);
    sends_ = &FakeAt(on::kLobbySendInPlayBlock);  // the messages need the room's connections: recorded
    record_ = Alloc(online::member::kSize, 16);
    for (Machine* x : {&a_, &b_}) x->console = std::make_unique<Console>();
    Open(a_, kKeyA);
    Open(b_, kKeyB);
    for (Machine* x : {&a_, &b_}) {
      Machine& other = x == &a_ ? b_ : a_;
      Load(*x);
      List(x == &a_ ? kKeyA : kKeyB, x->console->net->address_word());
      List(x == &a_ ? kKeyB : kKeyA, other.console->net->address_word());
      rex::Store32(base(), L + online::lobby::kExpectedMembers, 2);
      rex::Store32(base(), L + online::lobby::kMemberKeys, kKeyA);
      rex::Store32(base(), L + online::lobby::kMemberKeys + 4, kKeyB);
      Save(*x);
    }
  }
  void TearDown() override {
    for (Machine* x : {&a_, &b_}) {
      Load(*x);
      Call(guest::kNetDllCloseSocket, {rex::Load32(base(), L + online::lobby::kLobbySocket)});
      Save(*x);
    }
    TwoMachinesTest::TearDown();
  }
  void Open(Machine& x, uint32_t key) {
    Load(x);
    Call(on::kOnlineSessionConstruct, {L});
    rex::Store32(base(), L + online::lobby::kSessionHandle, 1);
    rex::Store32(base(), L + online::lobby::kStateWord, 10);
    guest::GuestDeque modes(ctx, base(), L + online::lobby::kModeStack, 4);
    rex::Store32(base(), modes.PushBack(), key == kKeyA ? online::kModeHostRoom : online::kModeClientRoom);
    Call(on::kLobbySocketOpen, {L, 254, 1000});
    ASSERT_NE(uint32_t(Result()), 0xFFFFFFFFu);
    rex::Store32(base(), L + online::lobby::kLobbySocket, uint32_t(Result()));
    Save(x);
  }
  // Appends a member to the lobby in place (the local console's comes first): its key and address word.
  void List(uint32_t key, uint32_t word) {
    rex::FillGuest(base(), record_, 0, online::member::kSize);
    rex::Store32(base(), record_ + online::member::kAddressBlock, word);
    rex::Store32(base(), record_ + online::member::kAddressWord, word);
    rex::Store32(base(), record_ + online::member::kKey, key);
    rex::Store8(base(), record_ + online::member::kPlayerCount, 1);
    Call(on::kMemberListPushBack, {L + online::lobby::kPool, record_});
  }
  // Datagrams on the loopback interface may reach the other context's socket a little later than
  // their send returns: before its turn, x drains until what the other posted last is in (at most
  // five seconds, no sleeping).
  void AwaitCounter(Machine& x, int expected) {
    if (expected < 0) return;
    Load(x);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Record(1)[link_record::kCounter] != uint8_t(expected) && std::chrono::steady_clock::now() < deadline) {
      Call(on::kDatagramReceiveAll, {L});
      if (Record(1)[link_record::kCounter] != uint8_t(expected)) std::this_thread::yield();
    }
    EXPECT_EQ(Record(1)[link_record::kCounter], uint8_t(expected));
    Save(x);
  }

  static constexpr uint32_t kKeyA = 10, kKeyB = 20;
  static constexpr uint32_t L = on::kOnlineLobby;
  rex::testing::Fake* sends_ = nullptr;
  uint32_t record_ = 0;
};

TEST_F(TwoLobbiesTest, LinkPacketsTravelAsTheLobbiesPeerDatagrams) {
  Configure(a_, 1);
  Configure(b_, 2);
  EnterRace();
  for (int frame = 0; frame <= 120; ++frame) {
    // A's post of a frame is sent in its own turn and taken in by B's turn of that frame; B's is
    // taken in by A's next turn. Nothing arrives before the first post.
    AwaitCounter(a_, frame == 0 ? -1 : (frame - 1) / 4 * 4);
    Turn(a_, uint32_t(frame));
    AwaitCounter(b_, frame / 4 * 4);
    Turn(b_, uint32_t(frame));
    for (Machine* x : {&a_, &b_}) {
      EXPECT_EQ(rex::LoadBE16(&x->console->lobby[online::lobby::kInPlayLength]), 0u)
          << "frame " << frame << ": the post went out in the machine's own turn";
    }
    if (HasFailure()) break;
  }
  ExpectCrossed();
  // Every 60th frame the packet also goes out as an in-play message, to the lobby in place.
  ASSERT_EQ(sends_->count(), 6u);
  for (const auto& c : sends_->calls()) EXPECT_EQ(uint32_t(c.r3), L);
}

}  // namespace
}  // namespace game::scenes
