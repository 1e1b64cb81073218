// Random streams against std::mt19937 (single seeds) and python's random.Random (the key of stream
// 0, seeded by the reference init_by_array), the order of seeding, one draw per chance, the entropy
// fall-back and the table's life.
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data_test.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/imports.h"

namespace game::text_draw::testing {
namespace {

// Runs the guest random-stream code on a fake heap, with its entropy source, performance counter
// and key seeding replaced by fakes, and compares what it draws with independent generators. The
// seeding fake records each key it receives, and the recorded key is replayed in python to predict
// stream 0. Three of those predicted values then serve as seeds for std::mt19937, which predicts
// streams 1 to 3. The helpers read the table through its global pointer, so they mean something
// only between init and shutdown.
class RandomStreamsTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    heap_ = &UseFakeHeap(tl::kOperatorNew, tl::kOperatorDelete);
    // The reference init_by_array, standing in until the generator's key seeding is built.
    seed_by_array_ = &FakeAt(scenes::addr::kMtSeedByArray).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t state = uint32_t(c.r3), key = uint32_t(c.r4), length = uint32_t(c.r5);
      std::vector<uint32_t> k(length);
      for (uint32_t i = 0; i < length; ++i) k[i] = rex::Load32(b, key + 4 * i);
      keys_.push_back(k);
      uint32_t m[top_level::mt_state::kN];
      m[0] = 19650218u;
      for (uint32_t i = 1; i < top_level::mt_state::kN; ++i) m[i] = 1812433253u * (m[i - 1] ^ (m[i - 1] >> 30)) + i;
      uint32_t i = 1, j = 0;
      // Enough rounds to touch the whole state and the whole key, whichever is longer; a
      // three-word key is reused as words 0, 1, 2, 0 and so on.
      for (uint32_t n = std::max(top_level::mt_state::kN, length); n > 0; --n) {
        m[i] = (m[i] ^ ((m[i - 1] ^ (m[i - 1] >> 30)) * 1664525u)) + k[j] + j;
        // Word 0 takes a copy of the last word before i returns to 1, because the next round mixes
        // from m[i - 1].
        if (++i >= top_level::mt_state::kN) { m[0] = m[top_level::mt_state::kN - 1]; i = 1; }
        if (++j >= length) j = 0;
      }
      for (uint32_t n = top_level::mt_state::kN - 1; n > 0; --n) {
        m[i] = (m[i] ^ ((m[i - 1] ^ (m[i - 1] >> 30)) * 1566083941u)) - i;
        if (++i >= top_level::mt_state::kN) { m[0] = m[top_level::mt_state::kN - 1]; i = 1; }
      }
      // Only the top bit of word 0 enters the recurrence, and setting it rules out an all-zero
      // state, which would yield zeros forever.
      m[0] = 0x80000000u;
      for (uint32_t w = 0; w < top_level::mt_state::kN; ++w) rex::Store32(b, state + top_level::mt_state::kWords + 4 * w, m[w]);
      rex::Store32(b, state + top_level::mt_state::kIndex, 0);
    });
    FakeAt(guest::kNetXNetRandom).Does([this](PPCContext& c, uint8_t* b) {
      // With the list used up the call reports failure and leaves the buffer unwritten, so the
      // length of entropy_ decides which request fails first.
      if (entropy_.empty()) {
        c.r3 = 10022;
        return;
      }
      // One word per successful call, front first, so the order of the requests shows in the key.
      rex::Store32(b, uint32_t(c.r3), entropy_.front());
      entropy_.erase(entropy_.begin());
      c.r3 = 0;
    });
    FakeAt(guest::kReadPerformanceCounter).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store64(b, uint32_t(c.r3), counter_);
      c.r3 = 1;
    });
  }
  void TearDown() override {
    Call(addr::kRandomStreamsShutdown);
    DataTest::TearDown();
  }
  uint32_t Next(uint32_t stream) { return Op(addr::kRandomStreamNext, {stream}); }
  uint32_t Entry(uint32_t stream) { return Get(addr::kRandomStreamTable) + stream * random_stream::kSize; }
  uint32_t Seed(uint32_t stream) { return Get(Entry(stream) + random_stream::kSeed); }
  uint32_t Flag(uint32_t stream) { return rex::Load8(base(), Entry(stream) + random_stream::kSeededFromValue); }
  uint32_t Generator(uint32_t stream) { return Get(Entry(stream) + random_stream::kGenerator); }

  // python's random.Random over the key words (as one integer, least significant word first).
  std::vector<uint32_t> PythonDraws(const std::vector<uint32_t>& key, int n) {
    // The leading 0 keeps the expression valid for an empty key. Python splits the integer back
    // into 32-bit words and drops zero words at the top, so the key's last word must be nonzero
    // for the lengths to match.
    std::string number = "0";
    for (size_t i = 0; i < key.size(); ++i) number += "+(" + std::to_string(key[i]) + "<<" + std::to_string(32 * i) + ")";
    rex::testing::OracleFiles files;
    const std::string out = files.Path("draws.txt");
    if (!rex::testing::RunCommand("python3 -c \"import random; r=random.Random(" + number + "); print(' '.join(str(r.getrandbits(32)) for _ in range(" +
                                  std::to_string(n) + ")))\" > " + out)) {
      return {};
    }
    std::istringstream in(ReadHost(out));
    std::vector<uint32_t> v;
    for (uint32_t x; in >> x;) v.push_back(x);
    return v;
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  rex::testing::Fake* seed_by_array_ = nullptr;
  std::vector<std::vector<uint32_t>> keys_;
  std::vector<uint32_t> entropy_{0x11111111u, 0x22222222u, 0x83333333u};
  uint64_t counter_ = 0x0000000512345678ull;
};

TEST_F(RandomStreamsTest, StreamZeroFollowsItsKeyAndSeedsTheOthersInOrder) {
  Call(addr::kRandomStreamsInit);
  ASSERT_EQ(keys_.size(), 1u);
  EXPECT_EQ(keys_[0], (std::vector<uint32_t>{0x11111111u, 0x22222222u, 0x83333333u}));  // k0, k1, k2 in order
  const std::vector<uint32_t> python = PythonDraws(keys_[0], 8);
  if (python.empty()) GTEST_SKIP() << "no python3";
  // Streams 1-3 took stream 0's first three values as their seeds, in order.
  for (uint32_t s = 1; s < 4; ++s) {
    EXPECT_EQ(Seed(s), python[s - 1]);
    EXPECT_EQ(Flag(s), 1u);
    std::mt19937 reference(python[s - 1]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Next(s), reference()) << "stream " << s;
  }
  EXPECT_EQ(Seed(0), 0u);
  EXPECT_EQ(Flag(0), 0u);
  // Starts at 3 because values 0 to 2 went out as seeds; draws from the other streams must not
  // have advanced stream 0.
  for (int i = 3; i < 8; ++i) EXPECT_EQ(Next(0), python[i]);

  // A second start changes nothing.
  const uint32_t table = Get(addr::kRandomStreamTable), generator = Generator(2);
  Call(addr::kRandomStreamsInit);
  EXPECT_EQ(Get(addr::kRandomStreamTable), table);
  EXPECT_EQ(Generator(2), generator);
  EXPECT_EQ(keys_.size(), 1u);
}

TEST_F(RandomStreamsTest, ReseedRestartsTheReferenceSequenceAndChanceDrawsOnce) {
  Call(addr::kRandomStreamsInit);
  for (uint32_t seed : {5489u, 1u, 0xDEADBEEFu}) {
    const uint32_t generator = Generator(3);
    Call(addr::kRandomStreamReseed, {seed, 3});
    EXPECT_EQ(Generator(3), generator);  // in place
    EXPECT_EQ(Seed(3), seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Next(3), reference());
    // Each chance consumes exactly one value, whatever the probability.
    for (double p : {0.0, 0.5, 1.0}) {
      // The probability travels in a floating-point register, apart from the integer arguments.
      ctx.f1 = p;
      Call(addr::kRandomStreamChance, {3});
      // Discards one reference value per chance. If 0.0 or 1.0 were decided without a draw, the
      // comparison after the loop would be out of step.
      reference();
    }
    EXPECT_EQ(Next(3), reference());
  }
  // The published check values for 5489 and 1.
  Call(addr::kRandomStreamReseed, {5489, 3});
  // A braced list evaluates its elements left to right, so the draws land in sequence.
  EXPECT_EQ(std::vector<uint32_t>({Next(3), Next(3), Next(3)}), (std::vector<uint32_t>{3499211612u, 581869302u, 3890346734u}));
  Call(addr::kRandomStreamReseed, {1, 3});
  EXPECT_EQ(std::vector<uint32_t>({Next(3), Next(3)}), (std::vector<uint32_t>{1791095845u, 4282876139u}));
}

TEST_F(RandomStreamsTest, FailingSourceFallsBackToTheCounterHalvesXored) {
  entropy_ = {0xAAAA0001u};  // the first word from the source, the other two from the counter
  Call(addr::kRandomStreamsInit);
  ASSERT_EQ(keys_.size(), 1u);
  // The halves of counter_ give 0x1234567D. Both fallback words are equal because the fake counter
  // never advances.
  const uint32_t mixed = 0x5u ^ 0x12345678u;
  EXPECT_EQ(keys_[0], (std::vector<uint32_t>{0xAAAA0001u, mixed, mixed}));
  EXPECT_NE(Generator(0), 0u);
}

TEST_F(RandomStreamsTest, ReleaseShutdownAndReseedWithoutAGenerator) {
  Call(addr::kRandomStreamsInit);
  EXPECT_EQ(heap_->live_blocks().size(), 5u);  // the array and four generators
  // Release takes the entry's address, whereas reseed, next and chance take the stream number.
  Call(addr::kRandomStreamRelease, {Entry(2)});
  EXPECT_EQ(Generator(2), 0u);
  EXPECT_EQ(heap_->live_blocks().size(), 4u);
  // Without a generator the seed and flag are still recorded, but no generator is created.
  Call(addr::kRandomStreamReseed, {77, 2});
  EXPECT_EQ(Generator(2), 0u);
  EXPECT_EQ(Seed(2), 77u);
  EXPECT_EQ(Flag(2), 1u);
  // Stream 2 has no generator by now, so shutdown has to cope with an empty entry while freeing
  // the other four blocks.
  Call(addr::kRandomStreamsShutdown);
  EXPECT_EQ(Get(addr::kRandomStreamTable), 0u);
  EXPECT_TRUE(heap_->live_blocks().empty());
  Call(addr::kRandomStreamsShutdown);  // again: nothing
  // A new start builds and seeds a new table.
  Call(addr::kRandomStreamsInit);
  EXPECT_NE(Generator(0), 0u);
  EXPECT_EQ(heap_->live_blocks().size(), 5u);
}

}  // namespace
}  // namespace game::text_draw::testing
