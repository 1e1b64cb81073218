// A player's voice in the renderer of a render-ahead output: the first part's source holder makes the
// player pool (the holder is its unit context) and the send table, and the voice a started player
// makes takes the holder as its owner: its send goes into the holder's send table, its rate ratio
// comes from the holder's output rate.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/player_layouts.h"
#include "voice_test.h"

namespace game::sound_b_engine {
namespace {

class RendererVoiceTest : public VoiceTest {};

TEST_F(RendererVoiceTest, AStartedPlayersVoiceSendsIntoItsRenderersSendTableAtItsRate) {
  const auto [control, params, records] = OnePlayerRecord(32000.0f);

  // The renderer of one player at 48 kHz: (allocator, name, players, kept word, records, no command
  // queue, f1 rate, no lock).
  ctx.f1 = 48000.0;
  const uint32_t holder = uint32_t(CallR(bp::kSndBSourceHolderCreate, {allocator(), 0, 1, 0, records, 0, 0, 0}));
  ASSERT_NE(holder, 0u);
  const uint32_t pool = Word(holder + sound_b_processing::source_holder::kStream), table = Word(holder + sound_b_processing::source_holder::kOutput);
  EXPECT_EQ(Word(pool + player_pool::kUnitContext), holder);
  EXPECT_EQ(Word(table + send_table::kCapacity), 1u) << "one send per player";
  EXPECT_EQ(Word(table + send_table::kUserWord), 0u);

  rex::Store32(base(), control + player_control::kCommands, player_control::kCmdStart);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  const uint32_t player = Word(Word(pool + player_pool::kPlayers));
  const uint32_t unit = Word(player + player2::kUnit);
  ASSERT_NE(unit, 0u);
  const uint32_t voice = Word(unit + voice_unit::kVoice);
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(Word(voice + voice::kOwner), holder);
  EXPECT_EQ(Word(Word(table + send_table::kEntries)), voice + voice::kSend);
  EXPECT_EQ(F(voice + voice::kRateRatio), 32000.0f / 48000.0f);

  // With the player's resources given back the voice takes its send out of the holder's table again.
  rex::Store32(base(), control + player_control::kCommands, player_control::kCmdFree);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  EXPECT_EQ(Word(player + player2::kUnit), 0u);
  EXPECT_EQ(Word(Word(table + send_table::kEntries)), 0u);

  // Started again and destroyed with its voice playing, as a render-ahead output ends at shutdown: the
  // voice ends before the table its send is in.
  rex::Store32(base(), control + player_control::kCommands, player_control::kCmdStart);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  ASSERT_NE(Word(player + player2::kUnit), 0u);
  EXPECT_NE(Word(Word(table + send_table::kEntries)), 0u);
  EXPECT_TRUE(notices().empty());
  Call(bp::kSndBSourceHolderDestroy, {holder});
  ReleaseFixtureAndExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
