// Seeding by key array against python3's random.seed, which seeds its generator with the reference
// init_by_array over the integer's 32-bit words (least significant first).
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::scenes {
namespace {

class MtSeedTest : public rex::testing::GuestTest {
 protected:
  // The 624 state words python3 holds after random.seed of the integer made of the key words.
  std::vector<uint32_t> PythonState(const std::vector<uint32_t>& key) {
    rex::testing::OracleFiles files;
    std::ostringstream words;
    for (uint32_t w : key) words << w << ",";
    const std::string script = files.Path("seed.py"), out = files.Path("state.txt");
    {
      std::ostringstream py;
      py << "import random\nk=[" << words.str() << "]\nn=sum(w<<(32*i) for i,w in enumerate(k))\n"
         << "random.seed(n)\nopen('" << out << "','w').write(' '.join(map(str,random.getstate()[1][:624])))\n";
      FILE* f = fopen(script.c_str(), "w");
      fputs(py.str().c_str(), f);
      fclose(f);
    }
    if (!rex::testing::RunCommand("python3 " + script)) return {};
    std::istringstream in(files.ReadText("state.txt"));
    std::vector<uint32_t> state;
    for (uint64_t w; in >> w;) state.push_back(uint32_t(w));
    return state;
  }
  std::vector<uint32_t> Seed(const std::vector<uint32_t>& key) {
    const uint32_t state = Alloc(2504), words = Alloc(4 * uint32_t(key.size()));
    for (uint32_t i = 0; i < key.size(); ++i) rex::Store32(base(), words + 4 * i, key[i]);
    rex::Store32(base(), state, 0x5EED5EED);          // the owner's word
    rex::Store32(base(), state + 2500, 0xFFFFFFFF);   // the index word
    Call(scenes::addr::kMtSeedByArray, {state, words, key.size()});
    EXPECT_EQ(rex::Load32(base(), state), 0x5EED5EEDu);
    EXPECT_EQ(rex::Load32(base(), state + 2500), 0u);
    std::vector<uint32_t> mt;
    for (uint32_t i = 0; i < 624; ++i) mt.push_back(rex::Load32(base(), state + 4 + 4 * i));
    return mt;
  }
};

TEST_F(MtSeedTest, StateEqualsPythonsForShortAndLongKeys) {
  std::mt19937 gen(20110826);
  std::vector<std::vector<uint32_t>> keys = {{0x123, 0x234, 0x345, 0x456}, {1}, {0xFFFFFFFF, 7}};
  for (size_t length : {3u, 623u, 624u, 625u, 700u}) {
    std::vector<uint32_t> key(length);
    for (uint32_t& w : key) w = gen();
    key.back() |= 1;  // python keeps no leading zero words
    keys.push_back(key);
  }
  for (const auto& key : keys) {
    const std::vector<uint32_t> expected = PythonState(key);
    ASSERT_EQ(expected.size(), 624u) << "python3 did not answer";
    EXPECT_EQ(Seed(key), expected) << "key of " << key.size() << " words";
  }
}

TEST_F(MtSeedTest, StdMt19937ContinuesFromTheSeededState) {
  // After seeding, the generator draws what std::mt19937 draws from the same 624 words.
  const std::vector<uint32_t> mt = Seed({0x123, 0x234, 0x345, 0x456});
  std::mt19937 reference;
  std::stringstream text;
  for (uint32_t w : mt) text << w << ' ';
  text << 624;
  text >> reference;
  // The reference procedure's first outputs for this key.
  EXPECT_EQ(reference(), 1067595299u);
  EXPECT_EQ(reference(), 955945823u);
}

}  // namespace
}  // namespace game::scenes
