// The backup block checksum against python's binascii.crc_hqx (the same CRC with the generator
// 0x1021 and initial value 0), and a backup block built as its writer builds it, checked by python.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "game/support/testing/oracle.h"
#include "shell_test.h"

namespace game::shell {
namespace {

using game::support::testing::RunPython;

class BackupChecksumTest : public testing::ShellTest {
 protected:
  uint32_t Crc(uint32_t data, int32_t stride, int32_t count) {
    Call(addr::kCrc16Compute, {data, uint64_t(int64_t(stride)), uint64_t(int64_t(count))});
    return uint32_t(Result());
  }
};

std::string Hex(const std::string& s) {
  std::ostringstream o;
  for (unsigned char c : s) o << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  return o.str();
}

TEST_F(BackupChecksumTest, MatchesCrcHqxOverRandomDataAndEverySecondByte) {
  std::mt19937 rng(35);
  std::string inputs, ours;
  for (int run = 0; run < 24; ++run) {
    std::string data(1 + rng() % 300, '\0');
    for (char& c : data) c = char(rng());
    const uint32_t at = GuardedInput(data);
    const int32_t n = int32_t(data.size());
    inputs += Hex(data) + "\n";
    ours += std::to_string(Crc(at, 1, n)) + " " + std::to_string(Crc(at, 2, (n + 1) / 2)) + "\n";
  }
  const auto r = RunPython(R"(import sys, binascii
for line in sys.stdin.read().split():
    b = bytes.fromhex(line)
    print(binascii.crc_hqx(b, 0), binascii.crc_hqx(b[::2], 0))
)", inputs);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ours, r.out);
}

TEST_F(BackupChecksumTest, ZeroOrNegativeCountReadsNothing) {
  for (int32_t count : {0, -1, INT32_MIN}) EXPECT_EQ(Crc(0, 1, count), 0u) << count;  // address 0 is not mapped
}

// The writer copies the default block, stores the checksum of bytes 10-127 big-endian in bytes 8-9.
TEST_F(BackupChecksumTest, BuiltBackupBlockChecksIn) {
  Call(addr::kBackupBlockDefaults);
  const uint32_t defaults = uint32_t(Result());
  const uint32_t block = Alloc(128);
  rex::CopyToGuest(base(), block, rex::HostPtr(base(), defaults), 128);
  rex::Store16(base(), block + 8, uint16_t(Crc(block + 10, 1, 118)));
  std::string bytes(128, '\0');
  rex::CopyFromGuest(base(), block, bytes.data(), 128);
  const auto r = RunPython(R"(import sys, binascii, struct
b = bytes.fromhex(sys.stdin.read().strip())
assert len(b) == 128
assert struct.unpack('>H', b[8:10])[0] == binascii.crc_hqx(b[10:], 0)
assert list(b[17:20]) == [1, 1, 1] and b[26] == 3 and list(b[48:58]) == [2, 2, 20, 28, 0, 1, 0, 1, 4, 1]
assert b[58:128] == bytes(70)
print('ok')
)", Hex(bytes));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
}  // namespace game::shell
