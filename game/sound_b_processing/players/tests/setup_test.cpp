// Player set-up and teardown over a real voice manager and region queue.
#include <string>

#include "../../voices/tests/voices_fixture.h"
#include "game/sound_b_engine/addresses.h"

namespace game::sound_b_processing {
namespace {

// Players are set up through the real voice manager, region queue and source makers, not fakes.
// Setup takes a player and the shared descriptor and wires voice, queue and source together;
// Teardown undoes it. A test that sets a player up must tear it down, since the fixture checks for
// leaks at the end.
class PlayerSetupTest : public VoicesTest {
 protected:
  void SetUp() override {
    VoicesTest::SetUp();
    LayPoolClasses();
    Set(sound_b_engine::addr::kSndBStaticRecord, 0);
    const uint32_t capacities = Alloc(8);
    // Two pools, of two voices and of one, make three voices in total; the tests on exhaustion and
    // pool choice count on these numbers.
    LayWords(capacities, {2, 1});
    Call(addr::kSndBVoiceManagerCreate, {allocator(), 8, capacities, 2});
    manager_ = uint32_t(Result());
    core_ = Alloc(184);
    Set(core_ + engine_core::kAllocator, allocator());
    Set(core_ + engine_core::kVoiceManager, manager_);
    // The class tables hold the addresses of the real routines, so calls made through a player's
    // or stream's slots run the code under test.
    LayClass(addr::kSndBMemoryPlayerClass, {{player::kSlotTeardown, addr::kSndBPlayerTeardown},
                                            {player::kSlotMakeSource, addr::kSndBMemoryPlayerMakeSource}});
    LayClass(addr::kSndBFilePlayerClass, {{player::kSlotTeardown, addr::kSndBPlayerTeardown},
                                          {player::kSlotMakeSource, addr::kSndBFilePlayerMakeSource}});
    LayClass(addr::kSndBMemoryRegionStreamClass, {{region_stream::kSlotRelease, addr::kSndBRegionStreamRelease},
                                                  {region_stream::kSlotPump, addr::kSndBRegionStreamUpdate},
                                                  {region_stream::kSlotDelete, addr::kSndBMemoryRegionStreamDelete}});
    LayClass(addr::kSndBFileRegionStreamClass, {{region_stream::kSlotRelease, addr::kSndBFileRegionStreamDestroy},
                                                {region_stream::kSlotSetRate, addr::kSndBFileRegionStreamSetFloat},
                                                {region_stream::kSlotPump, addr::kSndBFileRegionStreamUpdate},
                                                {region_stream::kSlotDelete, addr::kSndBFileRegionStreamDelete}});
    desc_ = Alloc(48);
    LayWords(desc_, {core_, 0xC1, 2, 0x3F800000, 5, 0, 0, 0, 0x40000000, 0xB1, 0, 0});
  }
  void TearDown() override {
    // The pools go before the manager that holds them, and the leak check comes after both so that
    // their blocks don't count as leaks.
    Call(addr::kSndBVoiceManagerReleasePools, {manager_});
    Call(addr::kSndBVoiceManagerDelete, {manager_, 1});
    ExpectNoLeaks();
    VoicesTest::TearDown();
  }
  // A player constructed as the creators do, of the given source kind.
  uint32_t Player(uint32_t source_kind, uint32_t klass = addr::kSndBMemoryPlayerClass) {
    // Sized for the file player, so the same helper serves both classes.
    const uint32_t p = Alloc(player::kFileSize);
    Set(p, klass);
    Set(p + player::kOwner, core_);
    Set(p + player::kClientKey, 0xC1);
    Set(p + player::kChannels, 2);
    Set(p + player::kValue28, 0x3F800000);  // 1.0
    Set(p + player::kSourceKind, source_kind);
    Set(p + player::kData, Alloc(0x100));
    Set(p + player::kDataSize, 0x100);
    return p;
  }
  uint32_t PlayerSetup(uint32_t p) {
    Call(addr::kSndBPlayerSetup, {p, desc_});
    return uint32_t(Result());
  }
  uint32_t manager_ = 0, core_ = 0, desc_ = 0;
};

// The queue is the link between the two sides: the source has it as its interface, and the voice
// has the same address as its stream. Channel count, the 1.0 and the source kind are carried over
// from the player into the voice's parameters.
TEST_F(PlayerSetupTest, PumpedKindsGetASourceAndTheVoiceReadsTheirQueue) {
  for (uint32_t kind : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(kind);
    const uint32_t p = Player(kind);
    ASSERT_EQ(PlayerSetup(p), 1u);
    const uint32_t voice = Word(p + player::kVoice), stream = Word(p + player::kStream), queue = Word(p + player::kQueue);
    ASSERT_NE(voice, 0u);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(Word(stream + region_stream::kInterface), queue);
    EXPECT_EQ(Word(stream + region_stream::kData), Word(p + player::kData));
    EXPECT_EQ(Word(voice + voice::kStream), queue);
    EXPECT_EQ(Word(voice + voice::kOwner), p);
    EXPECT_EQ(Word(voice + voice::kClientKey), 0xC1u);
    EXPECT_EQ(rex::Load8(base(), Params(voice)), 2);
    EXPECT_EQ(rex::LoadF32(base(), Params(voice) + voice_params::kParam04), 1.0f);
    EXPECT_EQ(Word(Params(voice) + voice_params::kWord18C), kind);
    Call(addr::kSndBPlayerTeardown, {p});
    EXPECT_EQ(Word(p + player::kVoice), 0u);
    EXPECT_EQ(Word(p + player::kQueue), 0u);
  }
}

// Kind 3 still gets a queue, but the voice's stream word stays 0, so the voice isn't tied to that
// queue.
TEST_F(PlayerSetupTest, AnUnpumpedKindGetsAQueueButNoSource) {
  const uint32_t p = Player(3);
  ASSERT_EQ(PlayerSetup(p), 1u);
  EXPECT_EQ(Word(p + player::kStream), 0u);
  EXPECT_NE(Word(p + player::kQueue), 0u);
  EXPECT_EQ(Word(Word(p + player::kVoice) + voice::kStream), 0u);
  Call(addr::kSndBPlayerTeardown, {p});
}

TEST_F(PlayerSetupTest, AFailedSetupReleasesWhatItMade) {
  // The voice manager has three voices; take them all with other players' kind so nothing is stolen.
  Set(desc_ + player_desc::kKind, 9);
  std::vector<uint32_t> others;
  for (int i = 0; i < 3; ++i) {
    others.push_back(Player(3));
    ASSERT_EQ(PlayerSetup(others.back()), 1u);
  }
  // Counted before the fourth player is laid out, so the blocks the set-up itself allocates must
  // be gone again after it fails.
  const auto live = live_blocks().size();
  const uint32_t p = Player(0);
  EXPECT_EQ(PlayerSetup(p), 0u);
  EXPECT_EQ(live_blocks().size(), live);
  for (uint32_t o : others) Call(addr::kSndBPlayerTeardown, {o});
}

// A pool number out of range doesn't fail the set-up; it gives a notice and leaves the choice
// open. Pool 0 then has two free voices against one in pool 1. A valid number is followed even
// though pool 0 still has a voice free.
TEST_F(PlayerSetupTest, AWildPoolNumberFallsBackToTheManagersChoice) {
  Set(desc_ + player_desc::kPool, 0x47);  // the manager has two pools
  const uint32_t p = Player(3);
  ASSERT_EQ(PlayerSetup(p), 1u);
  EXPECT_EQ(Word(Word(p + player::kVoice) + voice::kPoolNumber), 0u);  // pool 0 has the most free voices
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgPlayerPoolRange});
  Set(desc_ + player_desc::kPool, 1);
  const uint32_t q = Player(3);
  ASSERT_EQ(PlayerSetup(q), 1u);
  EXPECT_EQ(Word(Word(q + player::kVoice) + voice::kPoolNumber), 1u);
  for (uint32_t x : {p, q}) Call(addr::kSndBPlayerTeardown, {x});
}

// The head word is set to sounding by hand and nothing will change it, so waiting for rest would
// not end. Teardown gives up, posts a notice, sets the player idle and still lets go of the voice.
TEST_F(PlayerSetupTest, TeardownOfAVoiceThatNeverRestsIsBounded) {
  const uint32_t p = Player(0);
  ASSERT_EQ(PlayerSetup(p), 1u);
  const uint32_t voice = Word(p + player::kVoice);
  Call(addr::kSndBPlayerStart, {p});
  Set(Word(voice + voice::kQueue) + voice_queue::kHead, 3);  // sounding, and nothing renders any more
  Call(addr::kSndBPlayerTeardown, {p});
  EXPECT_EQ(Word(p + player::kState), player::kIdle);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgPlayerTeardownForced);
  EXPECT_EQ(Word(p + player::kVoice), 0u);
}

// Directory and name are joined without a separator and the limit applies to the sum: 200 + 55 =
// 255 is accepted, 200 + 56 = 256 is refused.
TEST_F(PlayerSetupTest, TheFilePathMayHave255CharactersAtMost) {
  FakeAt(sound_b_engine::addr::kSndBStreamLoaderCreate).Returns(Alloc(936));
  auto& read = FakeAt(sound_b_engine::addr::kSndBForwardInner8).Returns(1);
  FakeAt(sound_b_engine::addr::kSndBStreamDestroy);
  const uint32_t directory = Alloc(256), name = Alloc(64);
  LayString(directory, std::string(200, 'd'));
  for (uint32_t length : {55u, 56u}) {
    SCOPED_TRACE(length);
    // Drops earlier notices, so the refused length is compared with its own notice alone.
    ClearNotices();
    LayString(name, std::string(length, 'n'));
    const uint32_t p = Player(1, addr::kSndBFilePlayerClass);
    Set(p + player::kData, 0xB1);
    // In a file player this word holds the address of the directory text instead of a data size,
    // and the word before it holds 0xB1 instead of a data address.
    Set(p + player::kDataSize, directory);
    Set(p + player::kFileName, name);
    FakeAt(sound_b_engine::addr::kSndBQueueSetFloat28);
    const uint32_t ok = PlayerSetup(p);
    EXPECT_EQ(ok, length == 55 ? 1u : 0u);
    if (ok) {
      const uint32_t stream = Word(p + player::kStream);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::HostPtr(base(), stream + region_stream::kPath))),
                std::string(200, 'd') + std::string(55, 'n'));
      EXPECT_EQ(read.count(), 1u);
      Call(addr::kSndBPlayerTeardown, {p});
    } else {
      // The refused player isn't torn down here, so the leak check at the end also covers what its
      // set-up had made by then.
      EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgPlayerPathTooLong});
    }
  }
}

}  // namespace
}  // namespace game::sound_b_processing
