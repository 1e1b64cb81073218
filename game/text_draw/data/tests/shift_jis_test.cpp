// Shift-JIS conversion of every lead and trail pair against glibc's iconv and python's codec where
// the two agree; the arithmetic's edges; bytes that lead nothing pass through. And the sound callback
// forwarder's argument order and result.
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data_test.h"

namespace game::text_draw::testing {
namespace {

// iconv's UTF-8 for a two-byte Shift-JIS character, or nothing when it refuses it (or reads it as
// two characters).
std::optional<std::string> IconvPair(iconv_t cd, uint8_t lead, uint8_t trail) {
  char in[2] = {char(lead), char(trail)};
  char out[16];
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) return std::nullopt;
  std::string s(out, sizeof(out) - ol);
  // One character: a lead byte of UTF-8 followed only by continuation bytes.
  for (size_t i = 1; i < s.size(); ++i) {
    if ((uint8_t(s[i]) & 0xC0) != 0x80) return std::nullopt;
  }
  return s;
}

class ShiftJisTest : public DataTest {
 protected:
  std::string Convert(uint8_t lead, uint8_t trail) {
    const uint32_t in = Alloc(4), out = Alloc(8);
    rex::Store8(base(), in, lead);
    rex::Store8(base(), in + 1, trail);
    const uint32_t n = Op(addr::kConvertShiftJisText, {out, in});
    EXPECT_LE(n, 3u);
    std::string s(n, '\0');
    rex::CopyFromGuest(base(), out, s.data(), n);
    return s;
  }
};

TEST_F(ShiftJisTest, EveryPairMatchesIconvAndPythonWhereTheyAgree) {
  rex::testing::OracleFiles files;
  // python's shift_jis codec: one line per pair "lead trail hex-utf8" or "lead trail -".
  const std::string out = files.Path("python.txt");
  const std::string script =
      "import sys\n"
      "for a in range(0x81, 0x100):\n"
      "  for b in range(0x100):\n"
      "    try:\n"
      "      t = bytes([a, b]).decode('shift_jis')\n"
      "      print(a, b, t.encode('utf-8').hex() if len(t) == 1 else '-')\n"
      "    except UnicodeDecodeError:\n"
      "      print(a, b, '-')\n";
  {
    std::ofstream(files.Path("codec.py")) << script;
  }
  if (!rex::testing::RunCommand("python3 " + files.Path("codec.py") + " > " + out)) GTEST_SKIP() << "no python3";
  std::istringstream lines(ReadHost(out));
  iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
  ASSERT_NE(cd, iconv_t(-1));
  const uint32_t in = Alloc(4), dst = Alloc(8);
  int agreed = 0, mapped = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    int lead, trail;
    std::string hex;
    f >> lead >> trail >> hex;
    const bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead) continue;
    std::optional<std::string> py;
    if (hex != "-") {
      std::string bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
      py = bytes;
    }
    const std::optional<std::string> ic = IconvPair(cd, uint8_t(lead), uint8_t(trail));
    if (py != ic) continue;  // the two mappings differ here: no verdict
    ++agreed;
    rex::Store8(base(), in, uint8_t(lead));
    rex::Store8(base(), in + 1, uint8_t(trail));
    const uint32_t n = Op(addr::kConvertShiftJisText, {dst, in});
    std::string got(n, '\0');
    rex::CopyFromGuest(base(), dst, got.data(), n);
    // A character below 0x80 (or none) gives no bytes.
    const std::string expected = ic && uint8_t((*ic)[0]) >= 0x80 ? *ic : std::string();
    mapped += !expected.empty();
    ASSERT_EQ(got, expected) << std::hex << lead << " " << trail;
  }
  iconv_close(cd);
  EXPECT_GT(agreed, 15000);  // of the 15,360 pairs with a lead byte
  EXPECT_GT(mapped, 6800);
}

TEST_F(ShiftJisTest, ArithmeticEdgesAndPassThrough) {
  struct Case {
    uint32_t code, jis;
  };
  for (const Case& c : {Case{0x82A0, 0x2422}, Case{0x8140, 0x2121}, Case{0xEFFC, 0x7E7E}, Case{0x9F7E, 0x5D5F},
                        Case{0x9F80, 0x5D60}, Case{0x9F9F, 0x5E21}, Case{0xE040, 0x5F21}, Case{0xF040, 0},
                        Case{0x813F, 0}, Case{0x817F, 0}, Case{0x81FD, 0}, Case{0xA040, 0}}) {
    EXPECT_EQ(Op(addr::kSjisToJis, {c.code}), c.jis) << std::hex << c.code;
  }
  EXPECT_EQ(Op(addr::kSjisToUnicode, {0x82A0}), 0x3042u);  // hiragana A, table index 283
  EXPECT_EQ(Op(addr::kSjisToUnicode, {0x8140}), 0x3000u);  // index 0
  EXPECT_EQ(Convert(0x82, 0xA0), "\xE3\x81\x82");
  EXPECT_EQ(Convert(0xF0, 0x40), "");
  // Not a lead byte: the byte itself, whatever follows.
  for (uint8_t b : {0x41, 0xB1, 0xA0, 0xFD, 0xFF, 0x00}) EXPECT_EQ(Convert(b, 0x82), std::string(1, char(b)));
  // A table value below 0x80 writes nothing.
  rex::Store16(base(), addr::kSjisUnicodeTable, 0x41);
  EXPECT_EQ(Convert(0x81, 0x40), "");
  rex::Store16(base(), addr::kSjisUnicodeTable, 0xE9);
  EXPECT_EQ(Convert(0x81, 0x40), "\xC3\xA9");
}

TEST_F(ShiftJisTest, SoundCallbackForwardSwapsTheMiddleArgumentsAndReturnsTheLast) {
  const uint32_t object = Alloc(16), vtable = Alloc(16);
  rex::Store32(base(), object, vtable);
  const uint32_t operation = addr::kWindow + 0xFF0;  // a free address of the window for the fake
  auto& op = FakeAt(operation);
  rex::Store32(base(), vtable + 4 * sound_forward::kSlot, operation);
  op.Does([](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r7)), 0u);  // the out-word starts at 0
    rex::Store32(b, uint32_t(c.r7), 3);               // less work than asked
    c.r3 = 0xBAD;
  });
  EXPECT_EQ(Op(addr::kSoundCallbackForward, {object, 11, 22, 256}), 256u);
  ASSERT_EQ(op.count(), 1u);
  const auto& c = op.calls()[0];
  EXPECT_EQ((std::vector<uint64_t>{c.r3, c.r4, c.r5, c.r6}), (std::vector<uint64_t>{object, 11, 256, 22}));
}

}  // namespace
}  // namespace game::text_draw::testing
