// The room's messages on the wire against python3's struct encodings of the same fields: the join
// request (a member table of one player entry), member keys, member state, round start, the
// in-play value, voice, in-play data, regather and the nonce.
#include <cstdio>
#include <string>
#include <vector>

#include "protocol_test.h"

namespace game::online::testing {
namespace {

// Each expression's bytes, from one python3 run (one line of hex per expression).
std::vector<Bytes> Python(const std::vector<std::string>& expressions) {
  std::string script = "import struct,sys\n";
  // The outer parentheses make .hex() apply to a whole sum of pack calls, and one print per
  // expression keeps output line k paired with expression k.
  for (const std::string& e : expressions) script += "print((" + e + ").hex())\n";
  const std::string path = ::testing::TempDir() + "wire_test.py";
  if (FILE* f = fopen(path.c_str(), "w")) {
    fputs(script.c_str(), f);
    fclose(f);
  }
  std::vector<Bytes> out;
  FILE* p = popen(("python3 " + path).c_str(), "r");
  // An empty result does not pass unnoticed: TearDown compares the number of lines with the number
  // of encodings first.
  if (p == nullptr) return out;
  // The longest line is the join request's: 130 bytes, so 260 hex digits and a newline, well
  // within the buffer.
  char line[8192];
  while (fgets(line, sizeof line, p) != nullptr) {
    Bytes b;
    // Takes two digits at a time, so "2a" becomes 0x2A. Testing line[i + 1] as well keeps the loop
    // from stepping over the terminator when a digit is left without a partner.
    for (size_t i = 0; line[i] != 0 && line[i + 1] != 0 && line[i] != '\n'; i += 2) {
      const char hex[3] = {line[i], line[i + 1], 0};
      b.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
    }
    out.push_back(b);
  }
  pclose(p);
  return out;
}

class WireTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // One buffer of the list message's size serves all the messages of the test in turn.
    m_ = Alloc(screens::net_message::list::kSize, 16);
  }
  // Compares later, in one python3 run.
  void Expect(const Bytes& encoded, const std::string& expression) {
    // Stores a copy of the bytes, so the caller can build its next message in the same buffer
    // straight away.
    encoded_.push_back(encoded);
    expressions_.push_back(expression);
  }
  // Starts python once for all the collected expressions. The counts must agree before the loop,
  // since it indexes both lists; a python error would cut the output short and fail there.
  void TearDown() override {
    const std::vector<Bytes> expected = Python(expressions_);
    ASSERT_EQ(expected.size(), encoded_.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(encoded_[i], expected[i]) << expressions_[i];
    ProtocolTest::TearDown();
  }
  uint32_t m_ = 0;
  std::vector<Bytes> encoded_;
  std::vector<std::string> expressions_;
};

TEST_F(WireTest, MessagesMatchPythonStructEncodings) {
  // A member entry with every field set: the join request carries it as entry 0.
  const uint32_t L = NewLobby();
  const uint32_t e = Push(L, {.word = 0x0A000001, .key = 7, .players = 2, .private_slot = 1, .link = 3, .progress0 = 0x1122});
  // Fills the rest of the 36-byte address block. Its first 8 bytes are the two words packed ahead
  // of range(8, 36).
  for (uint32_t i = 8; i < 36; ++i) rex::Store8(base(), e + member::kAddressBlock + i, uint8_t(i));
  rex::Store16(base(), e + member::kFigure1, 0x0102);
  rex::Store16(base(), e + member::kFigure2, 0x0304);
  rex::Store8(base(), e + member::kFlagByte, 5);
  rex::Store64(base(), e + member::kPlayerId, 0x0009000000000042ull);
  // The name is wide in memory but travels as a 32-bit count that includes the terminator, then
  // one byte per character: 4 and "abc\0".
  rex::StoreWString(base(), e + member::kName, u"abc");
  rex::Store32(base(), e + member::kAttribute, 0x77);
  rex::Store64(base(), e + member::kProgress + 8, 0x5555);
  Table({e}, m_);
  // The 28 tail bytes follow the entries directly on the wire.
  rex::FillGuest(base(), m_ + screens::net_message::list::kTail, 0x2A, 28);
  Expect(Encode(m_), ("struct.pack('>BBIB', 0, 0, 0, 1) + struct.pack('>II', 0x0A000001, 0x7F000001) + bytes(range(8, 36)) + "
                   "struct.pack('>IHHBIBQI4sBIQQQ', 3, 0x0102, 0x0304, 2, 7, 5, 0x0009000000000042, 4, b'abc\\0', 1, 0x77, "
                   "0x1122, 0x5555, 20110826 << 32) + b'\\x2a' * 28"));

  Message(3, 0, m_);
  // The count travels as a single byte ahead of the words: 6 header bytes, 1 for the count and 12
  // for three words give 19. The '>' in each format means big-endian without padding, so gaps
  // between fields in guest memory are not sent.
  rex::Store8(base(), m_ + screens::net_message::word_list::kCount, 3);
  for (uint32_t k = 0; k < 3; ++k) rex::Store32(base(), m_ + screens::net_message::word_list::kWords + 4 * k, 0x100 + k);
  Expect(Encode(m_), ("struct.pack('>BBIB3I', 3, 0, 0, 3, 0x100, 0x101, 0x102)"));

  Message(5, 0, m_);
  rex::FillGuest(base(), m_ + member_state_message::kAddressBlock, 0x11, 36);
  rex::Store8(base(), m_ + member_state_message::kForwardRequest, 1);
  rex::Store64(base(), m_ + member_state_message::kTimestamp, 0x0102030405060708ull);
  rex::FillGuest(base(), m_ + member_state_message::kStateBlock, 0x22, 16);
  Expect(Encode(m_), ("struct.pack('>BBI36sBQ16s', 5, 0, 0, b'\\x11' * 36, 1, 0x0102030405060708, b'\\x22' * 16)"));

  Message(10, 255, m_);
  rex::FillGuest(base(), m_ + screens::net_message::pair_list::kBlock, 0x33, 24);
  rex::Store8(base(), m_ + screens::net_message::pair_list::kCount, 2);
  // Pairs lie 20 bytes apart, a 4-byte word and a 16-byte block, and each pair gets its own fill
  // value so that swapped pairs would show.
  for (uint32_t k = 0; k < 2; ++k) {
    rex::Store32(base(), m_ + screens::net_message::pair_list::kPairs + 20 * k, k + 1);
    rex::FillGuest(base(), m_ + screens::net_message::pair_list::kPairs + 20 * k + 4, uint8_t(0x40 + k), 16);
  }
  Expect(Encode(m_), ("struct.pack('>BBI24sBI16sI16s', 10, 255, 0, b'\\x33' * 24, 2, 1, b'\\x40' * 16, 2, b'\\x41' * 16)"));

  Message(12, 0, m_);
  rex::Store32(base(), m_ + screens::net_message::kBlock, 0xDEADBEEF);
  // Sets the header's flags word by hand. The next message reuses this buffer and expects 0 there,
  // so a leftover 0x11 would fail its comparison.
  rex::Store32(base(), m_ + screens::net_message::kHeaderWord, 0x11);
  Expect(Encode(m_), ("struct.pack('>BBII', 12, 0, 0x11, 0xDEADBEEF)"));

  Message(13, 255, m_);
  rex::Store64(base(), m_ + screens::net_message::blob::kTagBlock, 0x0A0B0C0D0E0F1011ull);
  // The length says how many data bytes are sent: 3 here, after the 8-byte tag block and the
  // 16-bit length itself.
  rex::Store16(base(), m_ + screens::net_message::blob::kTaggedLength, 3);
  rex::FillGuest(base(), m_ + screens::net_message::blob::kTaggedData, 0x99, 3);
  Expect(Encode(m_), ("struct.pack('>BBIQH3s', 13, 255, 0, 0x0A0B0C0D0E0F1011, 3, b'\\x99' * 3)"));

  Message(2, 255, m_);
  rex::Store8(base(), m_ + screens::net_message::blob::kByte, 4);
  rex::Store16(base(), m_ + screens::net_message::blob::kLength, 2);
  // One 16-bit store supplies both data bytes, matching the length of 2.
  rex::Store16(base(), m_ + screens::net_message::blob::kData, 0xABCD);
  Expect(Encode(m_), ("struct.pack('>BBIBHH', 2, 255, 0, 4, 2, 0xABCD)"));

  // Type 7 has no body, so just the 6 header bytes are sent.
  Expect(Encode(Message(7, 0, m_)), ("struct.pack('>BBI', 7, 0, 0)"));
  Message(8, 255, m_);
  rex::Store64(base(), m_ + screens::net_message::kBlock, 42);
  Expect(Encode(m_), ("struct.pack('>BBIQ', 8, 255, 0, 42)"));
}

}  // namespace
}  // namespace game::online::testing
