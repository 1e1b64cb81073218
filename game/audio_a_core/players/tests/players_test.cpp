// Stream players over the library's real pools: building in the caller's work area, refusals, the
// pool limit, destroying, preparing, starting from memory, the queries and the prefetch.
#include <tuple>

#include "library_test.h"

namespace game::audio_a_core::testing {
namespace {

// Runs stream players on the library's own pools and checks them through the records they leave in
// guest memory. A player is carved out of the caller's work area and takes a reader, an output, a
// request queue and a source, so the tests follow those links as well as the player's fields. The
// checks go from creation and refusals through preparing, starting and querying to the service
// step and the module start counts. Helpers such as NewPlayer and TakeSink come from the base
// fixture; many tests empty the error sink just before the call whose reports they count.
class PlayersTest : public LibraryTest {};

TEST_F(PlayersTest, TheGamesWorkAreaGivesA53SectorBufferAndItsPrefetchRefills26) {
  const uint32_t boundary = Area(143844 + 40);
  // The start is off the boundary on purpose: moving it up from 40 to 64 leaves 143820 usable
  // bytes.
  const uint32_t player = Run(addr::kSndACreatePlayer, {2, boundary + 40, 143844});
  ASSERT_EQ(player, addr::kPlayers);
  const uint32_t work = boundary + 64;  // 24 bytes lost to the alignment
  EXPECT_EQ(rex::Load32(base(), player + player::kWorkArea), work);
  EXPECT_EQ(rex::Load32(base(), player + player::kBufferStart), work + 33152);
  // Two channel areas of 16576 bytes and 292 fixed bytes leave 110376, which holds 53 whole
  // sectors of 2048 bytes. The remainder is not used for the ring.
  EXPECT_EQ(S32(player + player::kBufferBytes), 108544);
  EXPECT_EQ(S16(player + player::kBufferSectors), 53);
  EXPECT_EQ(S16(player + player::kRefillSectors), 26);  // half of 53, truncated
  // The 292 fixed bytes are the 36 bytes of overhang after the ring and then 256 bytes for the
  // name.
  EXPECT_EQ(rex::Load32(base(), player + player::kNameBuffer), work + 33152 + 108544 + 36);
  EXPECT_EQ(S32(player + player::kBufferOverhangBytes), 36);
  EXPECT_EQ(S32(player + player::kChannelRingSamples), 8192);
  // Counts are in 16-bit samples: 8192 make the ring's 16384 bytes, and 8288 make the 16576 bytes
  // of a channel area with its 192 bytes of overhang.
  EXPECT_EQ(S32(player + player::kChannelAreaSamples), 8288);
  EXPECT_EQ(S32(player + player::kTicksPerSecond), 60);
  EXPECT_EQ(S16(player + player::kChannelPosition), -128);
  EXPECT_EQ(S16(player + player::kChannelPosition + 2), -128);
  EXPECT_EQ(U8(player + player::kStopCheckOff), 1);
  EXPECT_EQ(U8(player + player::kBuiltFlag), 1);
  EXPECT_EQ(U8(player + player::kUseSoundLevels), 1);
  EXPECT_EQ(U8(player + player::kInUse), 1);
  EXPECT_EQ(int8_t(U8(player + player::kState)), player::kIdle);
  const uint32_t ring1 = rex::Load32(base(), player + player::kChannelRings + 4);
  // The second ring starts one channel area into the work area, so the two rings with their
  // overhangs do not overlap.
  EXPECT_EQ(rex::Load32(base(), ring1 + ring::kBuffer), work + 16576);
  EXPECT_EQ(S32(ring1 + ring::kSize), 16384);
  EXPECT_EQ(S32(ring1 + ring::kOverhang), 192);
  // The player's queue measures the main ring.
  const uint32_t queue = rex::Load32(base(), player + player::kRequestQueue);
  EXPECT_EQ(S32(queue + audio_a_platform::request_queue::kRingBytes), 108544);
  EXPECT_EQ(rex::Load32(base(), queue + audio_a_platform::request_queue::kSource), rex::Load32(base(), player + player::kSource));

  // The sector count follows the length of sound asked for. Ten seconds would need more than the
  // buffer has and stops at its 53 sectors, while zero seconds is accepted and gives zero.
  for (auto [seconds, channels, rate, sectors] :
       {std::tuple{1.0f, 2, 48000, 26}, {0.5f, 1, 22050, 3}, {10.0f, 2, 48000, 53}, {0.0f, 2, 48000, 0}}) {
    Prefetch(player, seconds, channels, rate);
    EXPECT_EQ(S16(player + player::kRefillSectors), sectors) << seconds << " " << channels << " " << rate;
    const uint32_t source = rex::Load32(base(), player + player::kSource);
    // The source's threshold has to change together with the player's sector count, in bytes: 26
    // sectors are 53248.
    EXPECT_EQ(S32(source + source::kFillThreshold), sectors * 2048);
  }
}

TEST_F(PlayersTest, BadArgumentsAndTooSmallAreasAreRefusedWithAReport) {
  const uint32_t area = Area(200000);
  const uint32_t need2 = 2 * 16576 + 292;
  // The cases are too few and too many channels, a null area, a negative size, one byte less than
  // the minimum, and the exact minimum at an odd address, where alignment takes bytes that are
  // needed.
  for (auto [channels, at, size] : {std::tuple{0, area, 100000u}, {3, area, 100000u}, {1, 0u, 100000u},
                                    {1, area, uint32_t(-1)}, {2, area, need2 - 1}, {2, area + 1, need2}}) {
    TakeSink();
    EXPECT_EQ(Run(addr::kSndACreatePlayer, {uint32_t(channels), at, size}), 0u) << channels << " " << size;
    EXPECT_EQ(TakeSink().size(), 1u) << channels << " " << size;
  }
  // A refusal must not leave the first record claimed.
  EXPECT_EQ(U8(addr::kPlayers + player::kInUse), 0);
  // Exactly the channel areas and the fixed bytes, aligned: a buffer of no sector.
  const uint32_t player = Run(addr::kSndACreatePlayer, {2, area, need2 + 2047});
  // 2047 spare bytes are one short of a sector. The test accepts either a refusal or a player with
  // an empty buffer.
  if (player != 0) { EXPECT_EQ(S32(player + player::kBufferBytes), 0); }
}

TEST_F(PlayersTest, The33rdPlayerIsRefusedAndDestroyingGivesEveryPartBack) {
  std::vector<uint32_t> players;
  for (int i = 0; i < 32; ++i) {
    players.push_back(NewPlayer(2, 40000));
    ASSERT_NE(players.back(), 0u) << i;
  }
  TakeSink();
  EXPECT_EQ(NewPlayer(2, 40000), 0u);
  EXPECT_EQ(TakeSink().size(), 1u);
  Run(addr::kSndADestroyPlayer, {players[7]});
  EXPECT_TRUE(Cleared(players[7], player::kBytes));
  // The freed record is the only one available, and it can be taken by a player with another
  // channel count.
  EXPECT_EQ(NewPlayer(1, 40000), players[7]);
  Run(addr::kSndADestroyAllPlayers);
  EXPECT_TRUE(Cleared(addr::kPlayers, player::kCount * player::kBytes));
  EXPECT_TRUE(Cleared(addr::kStreamReaders, stream_reader::kCount * stream_reader::kBytes));
  EXPECT_TRUE(Cleared(addr::kPlayerOutputs, player_output::kCount * player_output::kBytes));
  EXPECT_TRUE(Cleared(ap::kRequestQueues, audio_a_platform::request_queue::kCount * audio_a_platform::request_queue::kBytes));
  // For sources the test looks at the in-use flag alone, not at the rest of the record.
  for (uint32_t i = 0; i < source::kCount; ++i) EXPECT_EQ(U8(addr::kSources + i * source::kBytes + source::kInUse), 0) << i;
  // Every ring and output voice came back too: the whole pool can be built again.
  for (int i = 0; i < 32; ++i) ASSERT_NE(NewPlayer(2, 40000), 0u) << i;
}

TEST_F(PlayersTest, PreparingANameCopiesItAndANameThatDoesNotFitLeavesTheAreaEmpty) {
  const uint32_t player = NewPlayer();
  const uint32_t name_area = rex::Load32(base(), player + player::kNameBuffer);
  Run(addr::kSndAPlayerPrepareNamed, {player, Text("game:\\music\\title.wav")});
  // The text is copied into the player's own area and the read request points at that copy. The
  // limit of 300 is above the 256 bytes of the area, so a missing terminator would show as a
  // longer string.
  EXPECT_EQ(rex::LoadString(base(), name_area, 300), "game:\\music\\title.wav");
  EXPECT_EQ(rex::Load32(base(), player + player::kReadName), name_area);
  EXPECT_EQ(int8_t(U8(player + player::kState)), player::kOpening);
  EXPECT_EQ(U8(player + player::kReadRequested), 1);
  EXPECT_EQ(S32(player + player::kReadSectors), 0x7FFFFFFF);
  EXPECT_EQ(U8(player + player::kSourceKind), player::kNamedFile);
  // 255 characters and the terminator fill the 256 bytes exactly.
  Run(addr::kSndAPlayerPrepareNamed, {player, Text(std::string(255, 'n'))});
  EXPECT_EQ(rex::LoadString(base(), name_area, 300).size(), 255u);
  Run(addr::kSndAPlayerPrepareNamed, {player, Text(std::string(256, 'n'))});
  // A name that is one character too long is not cut short, which could open a different file: the
  // area is left as an empty string.
  EXPECT_EQ(U8(name_area), 0);
  TakeSink();
  Run(addr::kSndAPlayerPrepareNamed, {player, 0});
  Run(addr::kSndAPlayerPrepareNamed, {0, Text("x")});
  EXPECT_EQ(TakeSink().size(), 2u);
  Run(addr::kSndAStopPlayback, {player});
  EXPECT_EQ(int8_t(U8(player + player::kState)), player::kIdle);
  // Stopping also withdraws the read request, not just the state.
  EXPECT_EQ(U8(player + player::kReadRequested), 0);
}

TEST_F(PlayersTest, SoundDataInMemoryIsReadOnlyUpToTheEndOfTheMemoryHoldingIt) {
  const uint32_t player = NewPlayer();
  const std::string data(5000, 'd');
  const uint32_t at = GuardedInput(data);
  // No length is passed, so the 5000 checked below has to be found from the memory that holds the
  // address.
  Run(addr::kSndAPlayerStartStream, {player, at});
  EXPECT_EQ(U8(player + player::kSourceKind), player::kMemory);
  EXPECT_EQ(int8_t(U8(player + player::kState)), player::kOpening);
  const uint32_t reader = rex::Load32(base(), player + player::kInput);
  ASSERT_NE(reader, 0u);
  EXPECT_EQ(rex::Load32(base(), reader + mem_reader::kBase), at);
  EXPECT_EQ(S32(reader + mem_reader::kSize), 5000);
  // The player's reader takes its input from it and starts over.
  const uint32_t stream_reader = rex::Load32(base(), player + player::kReader);
  EXPECT_EQ(rex::Load32(base(), stream_reader + stream_reader::kInput), reader);
  // The reader has to parse a header again and drops earlier limits: -1 for the limit and the
  // largest int for samples per step.
  EXPECT_EQ(int8_t(U8(stream_reader + stream_reader::kState)), stream_reader::kHeader);
  EXPECT_EQ(S32(stream_reader + stream_reader::kLimit), -1);
  EXPECT_EQ(S32(stream_reader + stream_reader::kMaxStepSamples), 0x7FFFFFFF);
  // Stopping closes the memory reader.
  Run(addr::kSndAStopPlayback, {player});
  EXPECT_EQ(rex::Load32(base(), player + player::kInput), 0u);
  // The memory reader's record is looked at after the player has let go of it, to see that it was
  // closed and not just forgotten.
  EXPECT_EQ(S32(reader + stream_handle::kOpen), 0);
  TakeSink();
  Run(addr::kSndAPlayerStartStream, {player, 0});
  EXPECT_EQ(TakeSink().size(), 1u);
  EXPECT_EQ(int8_t(U8(player + player::kState)), player::kIdle);
}

TEST_F(PlayersTest, QueriesAnswerFromTheSoundOnlyOnceItsHeaderIsRead) {
  const uint32_t player = NewPlayer();
  const uint32_t reader = rex::Load32(base(), player + player::kReader);
  const uint32_t info = rex::Load32(base(), reader + stream_reader::kInfo);
  // The sound's data is filled in before any state is tried, so the zeros expected for idle and
  // opening must come from the state check and not from empty fields.
  rex::Store32(base(), info + sound_info::kTotalSamples, 96000);
  rex::Store32(base(), info + sound_info::kSampleRate, 44100);
  rex::Store8(base(), info + sound_info::kChannels, 2);
  rex::Store16(base(), info + sound_info::kFormatCode, uint16_t(sound_info::kFormatWave));
  rex::Store32(base(), player + player::kPositionBase, 5);
  const uint32_t out = Alloc(8);
  struct Expect {
    int8_t state;
    int32_t length, rate, channels, position, position_rate, time;
  };
  // Ended: the whole length; 96005 / 44100 s = 2176.99 ms.
  for (const Expect& e : {Expect{player::kIdle, 0, 0, 0, 5, 1, 5000}, Expect{player::kOpening, 0, 0, 0, 5, 1, 5000},
                          Expect{player::kEnded, 96000, 44100, 2, 96005, 44100, 2176}}) {
    rex::Store8(base(), player + player::kState, uint8_t(e.state));
    EXPECT_EQ(RunS(addr::kSndAGetPlayerState, {player}), e.state);
    EXPECT_EQ(RunS(addr::kSndAGetPlayerLength, {player}), e.length) << int(e.state);
    EXPECT_EQ(RunS(addr::kSndAGetPlayerSampleRate, {player}), e.rate) << int(e.state);
    EXPECT_EQ(RunS(addr::kSndAGetPlayerChannels, {player}), e.channels) << int(e.state);
    Run(addr::kSndAGetPlayerPosition, {player, out, out + 4});
    EXPECT_EQ(S32(out), e.position) << int(e.state);
    EXPECT_EQ(S32(out + 4), e.position_rate) << int(e.state);
    EXPECT_EQ(RunS(addr::kSndAGetPlayerTime, {player}), e.time) << int(e.state);
  }
  rex::Store8(base(), player + player::kState, uint8_t(player::kIdle));
  TakeSink();
  for (uint32_t query : {addr::kSndAGetPlayerState, addr::kSndAGetPlayerLength, addr::kSndAGetPlayerSampleRate,
                         addr::kSndAGetPlayerChannels}) {
    EXPECT_EQ(RunS(query, {0}), -1);
  }
  rex::Store32(base(), out, 0xABCD);
  // The same address serves as the rate in the first call and as the position in the second, so
  // the marker shows that a null argument stops the call before either is written.
  Run(addr::kSndAGetPlayerPosition, {player, 0, out});
  Run(addr::kSndAGetPlayerPosition, {0, out, out + 4});
  EXPECT_EQ(rex::Load32(base(), out), 0xABCDu);
  // Four queries and two position calls with a null argument make six reports.
  EXPECT_EQ(TakeSink().size(), 6u);
}

TEST_F(PlayersTest, TheServiceStepRunsReadersThenEachPlayerThenOutputsAndIsNotEnteredAgain) {
  const uint32_t a = NewPlayer(), b = NewPlayer();
  std::vector<uint32_t> order;
  FakeAt(addr::kSndAReaderServiceAll).Does([&](PPCContext& c, uint8_t*) {
    order.push_back(1);
    // Calls the step from inside itself. If the nested call ran, the list would hold further
    // entries.
    rex::CallGuest(c, base(), addr::kSndAServiceStepBody);  // a nested step returns at once
  });
  // Records the player's address, which tells players apart and shows they run in pool order
  // between the markers 1 and 3.
  FakeAt(ap::kSndAPlayerStep).Does([&](PPCContext& c, uint8_t*) { order.push_back(uint32_t(c.r3)); });
  FakeAt(addr::kSndAOutputServiceAll).Does([&](PPCContext&, uint8_t*) { order.push_back(3); });
  Run(addr::kSndAServiceStep);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, a, b, 3}));
  // The phase has to return to 0, or the next step would also be taken for a nested one.
  EXPECT_EQ(rex::Load32(base(), addr::kServicePhase), 0u);
  order.clear();
  Run(addr::kSndADestroyPlayer, {a});
  Run(addr::kSndAServiceStep);
  // The destroyed player is skipped, and the second run shows the step can be entered again.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, b, 3}));
}

TEST_F(PlayersTest, PoolsStartTwiceStopTwiceAndAStopWithoutAStartIsRefused) {
  struct Pool {
    uint32_t start, stop, count, records, bytes;
  };
  for (const Pool& p : {Pool{addr::kSndAPlayerOutputModuleStart, addr::kSndAPlayerOutputModuleStop, addr::kPlayerOutputStarts,
                             addr::kPlayerOutputs, player_output::kCount * player_output::kBytes},
                        Pool{addr::kSndARequestQueueModuleStart, addr::kSndARequestQueueModuleStop,
                             addr::kRequestQueueStarts, ap::kRequestQueues, audio_a_platform::request_queue::kCount * audio_a_platform::request_queue::kBytes},
                        Pool{addr::kSndAReaderModuleStart, addr::kSndAReaderModuleStop, addr::kReaderStarts,
                             addr::kStreamReaders, stream_reader::kCount * stream_reader::kBytes}}) {
    // The records must hold something, or the check that the first stop keeps them would prove
    // nothing.
    const uint32_t player = NewPlayer();  // takes a record of each pool
    Run(p.start);
    Run(p.stop);
    // The library's start already counted 1, so this start and stop go to 2 and back to 1. The
    // records are cleared when the count reaches 0.
    EXPECT_EQ(S32(p.count), 1);
    EXPECT_FALSE(Cleared(p.records, p.bytes));
    Run(p.stop);
    EXPECT_EQ(S32(p.count), 0);
    EXPECT_TRUE(Cleared(p.records, p.bytes));
    TakeSink();
    Run(p.stop);
    // The refused stop must leave the count at 0; a negative count would make the next start fall
    // short of 1.
    EXPECT_EQ(S32(p.count), 0);
    EXPECT_EQ(TakeSink().size(), 1u);
    Run(p.start);  // as the library's start left it
    // The stop cleared a pool this player has a part in, so its record is wiped directly instead
    // of being destroyed through links to cleared records.
    rex::FillGuest(base(), player, 0, player::kBytes);
  }
}

}  // namespace
}  // namespace game::audio_a_core::testing
