// An independent peer written with python3's struct and socket modules, as host and as searcher,
// against the transport on 127.0.0.1. The transport's frames run when the peer's datagrams have
// arrived, until the peer's process ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "game/support/testing/oracle.h"
#include "transport_test.h"

namespace game::online::testing {
namespace {

using game::support::testing::RunPython;
using game::support::testing::ToolResult;

// A free host port on 127.0.0.1 for the peer to bind (taken and given back at once).
uint16_t FreePort() {
  RawPeer probe;
  return probe.endpoint().port;
}

class PythonPeerTest : public TransportTest {
 protected:
  // Runs the script with the input beside the side: each datagram the peer sends is taken in by a
  // frame pumped once the side's socket holds it (the socket's readiness is the signal; nothing
  // pumps in between), until the peer's process has ended and the socket is empty; then a few frames
  // more for what is still queued. The wait for a datagram is bounded only to report a peer that
  // never sends.
  ToolResult RunBeside(Side& side, const std::string& script, const std::string& input) {
    std::atomic<bool> done{false};
    ToolResult result;
    std::thread peer([&] {
      result = RunPython(script, input);
      done = true;
    });
    bool heard = false;
    while (!done) {
      if (!side.net->WaitForDatagram(lan_datagram::kPort, std::chrono::milliseconds(20))) continue;
      heard = true;
      PumpWhileDatagramsWait(side);
    }
    peer.join();
    PumpWhileDatagramsWait(side);
    for (int frame = 0; frame < 64; ++frame) Pump(side);
    EXPECT_TRUE(heard || !result.ok) << "the peer ended without sending";
    return result;
  }
  void PumpWhileDatagramsWait(Side& side) {
    for (int frame = 0; frame < 1000 && side.net->WaitForDatagram(lan_datagram::kPort, std::chrono::milliseconds(0)); ++frame) {
      Pump(side);
    }
  }
};

constexpr const char* kPeerCommon = R"(
import socket, struct, sys
MAGIC = 0x0132DDEA
args = sys.stdin.read().split()
own_port, target_port = int(args[0]), int(args[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', own_port))
s.settimeout(10)
)";

TEST_F(PythonPeerTest, APythonSearcherGetsTheHostsEntry) {
  const uint16_t port = FreePort();
  host_.net->AddPeer({INADDR_LOOPBACK, port}, lan_datagram::kPort);
  ASSERT_EQ(StartHost(host_, 2, 6, u"Pyhost"), 0u);
  const std::string script = std::string(kPeerCommon) + R"(
nonce = b'\x01\x02\x03\x04\x05\x06\x07\x08'
s.sendto(struct.pack('>II8s', MAGIC, 1, nonce), ('127.0.0.1', target_port))
data, _ = s.recvfrom(4096)
magic, kind, echoed = struct.unpack('>II8s', data[:16])
assert len(data) == 160 and magic == MAGIC and kind == 0 and echoed == nonce, data
entry = data[16:]
name = entry[:32].decode('utf-16-be').split('\0')[0]
public, private, players, heard = struct.unpack('>IIII', entry[92:108])
print(name, public, private, players, heard, entry[140], entry.hex())
)";
  const ToolResult r = RunBeside(host_, script, std::to_string(port) + " " + std::to_string(Discovery(host_).port));
  ASSERT_TRUE(r.ok) << r.out;
  std::istringstream out(r.out);
  std::string name, hex;
  uint32_t pub = 0, priv = 0, players = 0, heard = 0, measured = 0;
  out >> name >> pub >> priv >> players >> heard >> measured >> hex;
  EXPECT_EQ(name, "Pyhost");
  EXPECT_EQ(pub, 6u);
  EXPECT_EQ(priv, 0u);
  EXPECT_EQ(players, 2u);
  EXPECT_EQ(heard, 0u);
  EXPECT_EQ(measured, 1u);
  std::string expected;
  for (uint8_t b : Bytes(host_.t + lan_transport::kOwnEntry, session_entry::kSize)) {
    char two[3];
    snprintf(two, sizeof two, "%02x", b);
    expected += two;
  }
  EXPECT_EQ(hex, expected);
}

TEST_F(PythonPeerTest, APythonHostsMalformedAnswersAreDroppedAndValidOnesTaken) {
  const uint16_t port = FreePort();
  searcher_.net->AddPeer({INADDR_LOOPBACK, port}, lan_datagram::kPort);
  ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
  // The peer answers the search it is told of (its nonce on the input), as a host that heard it.
  std::string nonce_hex;
  for (uint8_t b : Bytes(searcher_.t + lan_transport::kNonce, 8)) {
    char two[3];
    snprintf(two, sizeof two, "%02x", b);
    nonce_hex += two;
  }
  const std::string script = std::string(kPeerCommon) + R"(
nonce = bytes.fromhex(args[2])
searcher = ('127.0.0.1', target_port)
def entry(session, name, players=1, slots=8):
    return (name.encode('utf-16-be') + b'\0' * 32)[:32] + struct.pack('>Q', session) + bytes(52) + \
        struct.pack('>IIII', slots, 0, players, 0) + bytes(36)
def answer(e, n=nonce, m=MAGIC):
    return struct.pack('>II8s', m, 0, n) + e
send = lambda d: s.sendto(d, searcher)
send(answer(entry(1, 'Valid')))
send(answer(entry(2, 'Short'))[:-1])
send(answer(entry(3, 'Long')) + b'!')
send(answer(entry(4, 'Magic'), m=0x0132DDEB))
send(answer(entry(5, 'Nonce'), n=b'\xff' * 8))
send(answer(entry(6, 'A' * 16)))
for i in range(40):
    send(answer(entry(100 + i, 'Host%d' % i)))
assert len(entry(0, '')) == 144
print('sent')
)";
  const ToolResult r =
      RunBeside(searcher_, script, std::to_string(port) + " " + std::to_string(Discovery(searcher_).port) + " " + nonce_hex);
  ASSERT_TRUE(r.ok) << r.out;
  const auto found = Found(searcher_);
  ASSERT_EQ(found.size(), 32u);
  EXPECT_EQ(rex::LoadWString(base(), found[0]), u"Valid");
  EXPECT_EQ(rex::LoadWString(base(), found[1]), u"AAAAAAAAAAAAAAA");
  EXPECT_EQ(rex::LoadWString(base(), found[2]), u"Host0");
  EXPECT_EQ(rex::LoadWString(base(), found[31]), u"Host29");
  for (const char* kind : {"answer of wrong length", "datagram too long", "foreign datagram", "answer to another search",
                           "capacity"})
    EXPECT_GE(LogCount(kind), 1) << kind;
}

}  // namespace
}  // namespace game::online::testing
