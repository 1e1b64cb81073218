#pragma once
// The in-play traffic's fixture: lobbies of the room protocol's fixture (broadcasts and voice
// submissions recorded), each a console on 127.0.0.1 with its own network context and lobby
// socket, in a running session (handle open, state 10, the room's mode) with its members laid.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "../../protocol/tests/protocol_test.h"
#include "guest/net.h"

namespace game::online::testing {

struct Console {
  std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
  uint32_t L = 0;
  uint32_t local = 0;
};

class TrafficTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    FakeAt(guest::kLobbyConnectStatus).Returns(0);
    FakeAt(addr::kMayCommunicateWith).Does([this](PPCContext& c, uint8_t*) { c.r3 = allowed_.count(c.r4) ? 1 : 0; });
    FakeAt(addr::kMayTalkToMember).Does([this](PPCContext& c, uint8_t* b) {
      c.r3 = c.r4 != 0 && allowed_.count(rex::Load64(b, uint32_t(c.r4) + member::kPlayerId - member::kKey)) ? 1 : 0;
    });
    voice_ = &FakeAt(addr::kVoiceDataSubmit).Does([this](PPCContext& c, uint8_t*) {
      voice_bytes_.push_back(Read(uint32_t(c.r4), uint16_t(c.r5)));
    });
    pending_ = &FakeAt(addr::kVoiceOutputPending).Returns(0);
    // The engine's voice: one chunk of user 0 with 10 bytes 0x5A.
    FakeAt(addr::kVoiceOutputRead).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r4);
      rex::Store8(b, d, 0);
      rex::Store16(b, d + 1, 10);
      rex::FillGuest(b, d + 3, 0x5A, 10);
      c.r3 = 13;
    });
  }
  void TearDown() override {
    for (auto& c : consoles_) {
      guest::net::ScopedSelect in(*c->net);
      Call(guest::kNetDllCloseSocket, {Get32(c->L, lobby::kLobbySocket)});
    }
    consoles_.clear();
    ProtocolTest::TearDown();
  }

  static uint64_t PlayerOf(uint32_t key) { return 0x0009000000000000ull | key; }
  // A console whose local member has `key`, its lobby socket open on guest port 1000.
  Console& NewConsole(uint32_t key) {
    Console& c = *consoles_.emplace_back(std::make_unique<Console>());
    guest::net::ScopedSelect in(*c.net);
    c.L = NewLobby();
    Call(addr::kLobbySocketOpen, {c.L, 254, 1000});
    EXPECT_NE(uint32_t(Result()), 0xFFFFFFFFu);
    Set32(c.L, lobby::kLobbySocket, uint32_t(Result()));
    Set32(c.L, lobby::kSessionHandle, 1);
    Set32(c.L, lobby::kStateWord, 10);
    guest::GuestDeque modes(ctx, base(), c.L + lobby::kModeStack, 4);
    rex::Store32(base(), modes.PushBack(), kModeHostRoom);
    c.local = AddMember(c, key, c.net->address_word());
    return c;
  }
  uint32_t AddMember(Console& c, uint32_t key, uint32_t word) {
    const uint32_t m = Push(c.L, {.word = word, .key = key});
    rex::Store32(base(), m + member::kAddressWord, word);
    rex::Store64(base(), m + member::kPlayerId, PlayerOf(key));
    return m;
  }
  // Lists `b`'s local member among `a`'s remote members.
  uint32_t Meet(Console& a, Console& b) {
    return AddMember(a, rex::Load32(base(), b.local + member::kKey), b.net->address_word());
  }
  void Frame(Console& c) {
    guest::net::ScopedSelect in(*c.net);
    current_lobby_ = c.L;
    Call(addr::kLobbyPeerTraffic, {c.L});
  }
  void Drain(Console& c) {
    guest::net::ScopedSelect in(*c.net);
    current_lobby_ = c.L;
    Call(addr::kDatagramReceiveAll, {c.L});
  }
  // Drains `c` once a frame until `done` holds: at most 400 frames and 5 seconds. A frame that leaves
  // `done` unmet waits for the next datagram at the lobby socket (guest port 1000).
  bool DrainUntil(Console& c, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int f = 0; f < 400 && std::chrono::steady_clock::now() < deadline; ++f) {
      if (done()) return true;
      Drain(c);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!done() && !c.net->WaitForDatagram(1000, left)) break;
    }
    return done();
  }
  void Queue(Console& c, uint32_t size, uint8_t fill) {
    const uint32_t d = Alloc(size + 1, 16);
    for (uint32_t i = 0; i < size; ++i) rex::Store8(base(), d + i, uint8_t(fill + i));
    Call(addr::kLobbyQueueInPlayData, {c.L, d, size});
  }
  std::vector<Broadcast> Channel(uint32_t L, uint32_t channel) const {
    std::vector<Broadcast> out;
    for (const Broadcast& b : broadcasts_)
      if (b.lobby == L && b.channel == channel) out.push_back(b);
    return out;
  }
  size_t VoiceSubmittedTo(uint32_t L) const {
    size_t n = 0;
    for (const auto& call : voice_->calls()) n += uint32_t(call.r3) == L + lobby::kVoiceObject;
    return n;
  }
  bool LoggedPart(std::string_view part) {
    for (const auto& t : LogTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::unique_ptr<Console>> consoles_;
  std::set<uint64_t> allowed_;
  std::vector<Bytes> voice_bytes_;  // what each voice submission carried
  rex::testing::Fake* pending_ = nullptr;
};

}  // namespace game::online::testing
