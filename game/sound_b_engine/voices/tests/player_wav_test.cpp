// A kind-2 player of a real pool over the real voice unit and voice: a sox WAV handed over in three
// user buffers plays through the owner's send table, the player passes started, primed (held by its
// group), playing and stopped, and hands back exactly the submitted ranges.
#include <fstream>
#include <iterator>

#include "game/audio_b_base/layouts.h"
#include "game/sound_b_engine/player_layouts.h"
#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

class PlayerWavTest : public VoiceTest {};

TEST_F(PlayerWavTest, ASoxToneInThreeBuffersPlaysAndComesBackWhole) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is not available";
  rex::testing::OracleFiles files;
  const std::string wav = files.Path("in.wav");
  ASSERT_TRUE(rex::testing::RunCommand("sox -R -V1 -n -r 48000 -c 1 -b 16 " + wav + " synth 0.25 sine 1000 vol 0.5"));
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});

  // The player record: one channel of kind 2, unit volume and send.
  const auto [control, params, records] = OnePlayerRecord(48000.0f);
  rex::StoreF32(base(), params + player_params::kVolume, 1.0f);
  rex::StoreF32(base(), params + player_params::kSendMatrix, 1.0f);
  rex::StoreF32(base(), params + player_params::kFilterHigh, 1.0f);
  rex::StoreF32(base(), params + player_params::kEnvelope + 20, 1.0f);  // sustain level
  constexpr uint32_t kKey = 0x300;
  rex::Store32(base(), params + player_params::kGroupKey, kKey);
  // A queue with the group's make command; its start command follows later.
  const uint32_t make = Alloc(player_pool::kCmdSize), start = Alloc(player_pool::kCmdSize), queue = Alloc(4);
  LayWords(make, {0, 0, 0, 0, player_pool::kKindAdd, kKey, 0});
  LayWords(start, {0, 0, 0, 0, player_pool::kKindStart, kKey, 0});
  LayWords(queue, {make});
  const uint32_t pool = uint32_t(CallR(addr::kSndBPlayerPoolCreate, {allocator(), owner_, 1, 0, records, queue, 0}));
  ASSERT_NE(pool, 0u);
  const uint32_t player = Word(Word(pool + player_pool::kPlayers));

  // Three user buffers apart from one another.
  const uint32_t third = uint32_t(bytes.size() / 3);
  const uint32_t sizes[3] = {third, third, uint32_t(bytes.size()) - 2 * third};
  uint32_t buffers[3];
  for (uint32_t i = 0, from = 0; i < 3; from += sizes[i], ++i) {
    buffers[i] = Alloc(sizes[i] + 256);
    for (uint32_t k = 0; k < sizes[i]; ++k) rex::Store8(base(), buffers[i] + k, bytes[from + k]);
  }
  const uint32_t bus = NewBus(2, 128);
  std::vector<uint32_t> states;
  std::vector<float> out;
  auto update = [&, control = control](uint32_t commands) {
    rex::Store32(base(), control + player_control::kCommands, commands);
    Call(addr::kSndBPlayerPoolUpdate, {pool});
    Call(addr::kSndBSendTableRender, {table_, bus});
    const auto block = Floats(Channel(bus, 0), 128);
    out.insert(out.end(), block.begin(), block.end());
    const uint32_t s = Word(control + player_control::kState);
    if (states.empty() || states.back() != s) states.push_back(s);
  };
  update(player_control::kCmdStart);
  const uint32_t heap1 = Word(player + player2::kHeap1);
  ASSERT_NE(heap1, 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    rex::Store32(base(), control + player_control::kSubmitAddress + 4 * i, buffers[i]);
    rex::Store32(base(), control + player_control::kSubmitSize + 4 * i, sizes[i]);
  }
  rex::Store32(base(), control + player_control::kEndOfData, 1);
  update(0);
  update(0);
  rex::Store32(base(), make + player_pool::kCmdNext, start);
  for (int b = 0; b < 400 && Word(control + player_control::kState) != player_control::kStopped; ++b) update(0);
  EXPECT_EQ(states, (std::vector<uint32_t>{player_control::kStarted, player_control::kPrimed, player_control::kPlaying, player_control::kStopped}));
  // Every submitted range came back, each in one completed slot, in order.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Word(control + player_control::kCompletedAddress + 4 * (i + 1)), buffers[i]) << i;
    EXPECT_EQ(Word(control + player_control::kCompletedSize + 4 * (i + 1)), sizes[i]) << i;
  }
  // The tone is on the bus: numpy's largest bin at 1 kHz.
  files.WriteFloats("y.f32", out);
  ASSERT_TRUE(Oracle(files, "peak"));
  EXPECT_NEAR(std::stod(files.ReadText("peak.txt")) * 48000.0, 1000.0, 48000.0 / double(out.size()) * 2);
  // Released: no heap, no unit, no input stream; heap 1 was emptied before it was dropped.
  EXPECT_EQ(Word(player + player2::kHeap1), 0u);
  EXPECT_EQ(Word(player + player2::kUnit), 0u);
  EXPECT_EQ(Word(heap1 + audio_b_base::heap::kInUse), audio_b_base::heap::kHeaderSize);
  EXPECT_TRUE(notices().empty());
  Call(addr::kSndBPlayerPoolRelease, {pool});
  ReleaseFixtureAndExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
