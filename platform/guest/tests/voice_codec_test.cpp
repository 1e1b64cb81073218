// The voice codec against sox's μ-law coder, both ways, on a tone, on noise and on every code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "guest/voice_codec.h"
#include "rex/testing/oracle.h"

namespace guest::voice {
namespace {

template <typename T>
void Write(const std::string& path, const std::vector<T>& v) {
  // The stream is a temporary: it closes at the end of the statement, so the whole file is written
  // before sox opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
}
template <typename T>
std::vector<T> Read(const std::string& path) {
  // A file that is missing gives an empty vector, which the size checks in the tests catch. Bytes
  // short of a whole element at the end are dropped.
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
  return v;
}

class VoiceCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is needed";
  }
  rex::testing::OracleFiles files_;
};

TEST_F(VoiceCodecTest, EncodesAsSoxDoesOnAToneAndOnNoise) {
  std::vector<int16_t> tone(8000), noise(8000), ramp;
  // One second of 440 Hz at 8000 samples a second; the peak of 30000 stays inside int16_t.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(30000 * std::sin(2 * M_PI * 440 * double(i) / 8000)));
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(76);
  for (auto& s : noise) s = int16_t(int32_t(random() & 0xFFFF) - 32768);
  // The counter is an int because an int16_t could not pass 32767 to end the loop.
  for (int v = -32768; v <= 32767; ++v) ramp.push_back(int16_t(v));  // every sample value
  for (const auto& [name, samples] : {std::pair{"tone", &tone}, std::pair{"noise", &noise}, std::pair{"ramp", &ramp}}) {
    SCOPED_TRACE(name);
    const std::string in = files_.Path(std::string(name) + ".s16"), out = files_.Path(std::string(name) + ".ul");
    Write(in, *samples);
    // -D turns dither off, as added noise would change some codes, and -L matches the byte order
    // Write leaves on a little-endian host.
    ASSERT_TRUE(rex::testing::RunCommand("sox -R -D -t raw -r 8000 -e signed -b 16 -c 1 -L " + in + " -t raw -e mu-law -b 8 " + out));
    const std::vector<uint8_t> by_sox = Read<uint8_t>(out);
    std::vector<uint8_t> ours(samples->size());
    EXPECT_EQ(MuLawEncode(*samples, ours), samples->size());
    ASSERT_EQ(by_sox.size(), ours.size());
    // Counting the differences reports one number instead of up to 65536 separate failures.
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != by_sox[i];
    EXPECT_EQ(differ, 0u);
  }
}

TEST_F(VoiceCodecTest, DecodesEveryCodeAsSoxDoes) {
  std::vector<uint8_t> codes(256);
  // A uint8_t counter would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c) codes[size_t(c)] = uint8_t(c);
  const std::string in = files_.Path("codes.ul"), out = files_.Path("codes.s16");
  Write(in, codes);
  ASSERT_TRUE(rex::testing::RunCommand("sox -R -t raw -r 8000 -e mu-law -b 8 -c 1 " + in + " -t raw -e signed -b 16 -L " + out));
  const std::vector<int16_t> by_sox = Read<int16_t>(out);
  ASSERT_EQ(by_sox.size(), 256u);
  std::vector<int16_t> ours(256);
  EXPECT_EQ(MuLawDecode(codes, ours), 256u);
  EXPECT_EQ(ours, by_sox);
}

}  // namespace
}  // namespace guest::voice
