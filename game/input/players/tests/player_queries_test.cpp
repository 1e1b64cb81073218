// Player queries: button queries over the enabled players with the A/B exchange, the start pad,
// binding pads to players, the record copies, menu navigation and the interface sounds.

#include <string>
#include <vector>

#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "players_test.h"

namespace game::input::testing {
namespace {

// Checks the read side of the player input code: each test lays pad words and player records
// straight into guest memory, calls a guest function and compares its answer. SetWords prepares
// the buttons of one pad, and Ask runs a function and hands back its result as a signed number.
// Two services are faked with callbacks that read swapped_ and active_user_ when they are called,
// so a test can change either field between two calls without installing the fake again. The case
// tables run on one fixture, so the loops set the inputs they vary anew for each case.
class PlayerQueriesTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    FakeAt(services::addr::kTextVariantFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = swapped_; });
    // The index is widened with its sign, so -1 fills the whole 64-bit register instead of
    // arriving as 0x00000000FFFFFFFF.
    FakeAt(services::addr::kActiveUserIndex).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = uint64_t(int64_t(active_user_));
    });
  }
  // Only the held word goes through SetPad. The pressed and repeat words are stored directly,
  // which allows combinations such as Up held while Down repeats.
  void SetWords(uint32_t port, uint32_t held, uint32_t pressed, uint32_t repeat) {
    SetPad(port, held);
    rex::Store32(base(), PadAt(port) + pad_record::kPressed, pressed);
    rex::Store32(base(), PadAt(port) + pad_record::kRepeat, repeat);
  }
  // The result is narrowed to 32 bits and read as signed, so the answer for "no player" or "no
  // pad" compares equal to -1.
  int32_t Ask(uint32_t function, std::initializer_list<uint64_t> args = {}) {
    Call(function, args);
    return int32_t(Result());
  }
  // Non-zero exchanges A and B for the queries that look for those buttons by role. A query given
  // an explicit button mask keeps to that mask.
  uint32_t swapped_ = 0;
  // -1 means no active user: the start pad is then sought on all pads, and binding gives pads 0
  // and 1 to players 0 and 1.
  int32_t active_user_ = -1;
};

TEST_F(PlayerQueriesTest, ButtonQueriesOverEnabledPlayers) {
  struct Case {
    const char* name;
    uint32_t enable_mode;
    uint32_t swapped;
    uint32_t pressed0, pressed1;  // pads 0 and 1, bound to players 0 and 1
    int32_t pressing_a, pressed_a, pressed_b;
  };
  // With both players matching, the lower index answers, so disabling player 0 turns the answer
  // from 0 to 1. In the last case pad 0 presses A and pad 1 presses B with the exchange on: the
  // mask query for A still gives 0, while the A query looks for B and gives 1, and the B query
  // looks for A and gives 0.
  const Case cases[] = {
      {"both press A", 2, 0, kA, kA, 0, 0, -1},
      {"player 0 disabled", 1, 0, kA, kA, 1, 1, -1},
      {"both disabled", 3, 0, kA, kA | kB, -1, -1, -1},
      {"B by player 1", 2, 0, 0, kB, -1, -1, 1},
      {"exchanged: A answers B", 2, 1, kA, kB, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Call(addr::kInputEnablePlayers, {c.enable_mode});
    swapped_ = c.swapped;
    SetWords(0, 0, c.pressed0, 0);
    SetWords(1, 0, c.pressed1, 0);
    EXPECT_EQ(Ask(addr::kInputPlayerPressing, {kA, 0}), c.pressing_a) << c.name;
    EXPECT_EQ(Ask(addr::kInputPlayerPressedA), c.pressed_a) << c.name;
    EXPECT_EQ(Ask(addr::kInputPlayerPressedB), c.pressed_b) << c.name;
  }
  // The repeat flag asks the repeat word; holding asks the held word.
  Call(addr::kInputEnablePlayers, {2});
  SetWords(0, 0, 0, 0);
  SetWords(1, kUp, 0, kDown);
  // Pad 1 has Down in its repeat word only, so a query of the pressed word must miss it.
  EXPECT_EQ(Ask(addr::kInputPlayerPressing, {kDown, 0}), -1);
  EXPECT_EQ(Ask(addr::kInputPlayerPressing, {kDown, 0x100}), -1);  // only the low byte counts
  EXPECT_EQ(Ask(addr::kInputPlayerPressing, {kDown, 1}), 1);
  EXPECT_EQ(Ask(addr::kInputPlayerHolding, {kUp}), 1);
  // A player without a valid pad answers nothing.
  rex::Store32(base(), Record(1) + player_record::kPad, uint32_t(-1));
  // Pad 1 still holds Up and player 1 is still enabled, so only the pad index of -1 can turn the
  // earlier answer of 1 into -1.
  EXPECT_EQ(Ask(addr::kInputPlayerHolding, {kUp}), -1);
}

TEST_F(PlayerQueriesTest, PlayerAndPadQueries) {
  SetPad(1, 0, true);
  rex::Store8(base(), PadAt(1) + pad_record::kCapsFlag2, 1);
  // Player 0 is put on pad 1 so that a query using the player index as the pad index would read
  // the wrong record.
  rex::Store32(base(), Record(0) + player_record::kPad, 1);
  rex::Store32(base(), Record(1) + player_record::kPad, 7);
  struct Row {
    uint32_t function;
    uint32_t player;
    int32_t expected;
  };
  // The pad query returns the stored 7 without a range check, while the connected, state and caps
  // queries answer 0 for it. Player 2 does not exist: its pad is -1, and its state and enabled
  // answers are 0.
  const Row rows[] = {
      {addr::kInputPlayerPad, 0, 1},        {addr::kInputPlayerPad, 1, 7},        {addr::kInputPlayerPad, 2, -1},
      {addr::kPlayerPadConnected, 0, 1},    {addr::kPlayerPadConnected, 1, 0},    {addr::kPlayerPadState, 0, 1},
      {addr::kPlayerPadState, 1, 0},        {addr::kPlayerPadState, 2, 0},        {addr::kPlayerPadCapsFlag, 0, 1},
      {addr::kPlayerPadCapsFlag, 1, 0},     {addr::kInputPlayerEnabled, 1, 1},    {addr::kInputPlayerEnabled, 2, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(Ask(r.function, {r.player}), r.expected) << std::hex << r.function << " " << r.player;
  // Mode 0 enables player 0 alone, 1 player 1 alone, 2 both and 3 neither. An unknown mode such as
  // 0xFFFFFFFF also disables both.
  for (const auto& [mode, e0, e1] : std::vector<std::tuple<uint32_t, int, int>>{
           {0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 0, 0}, {0xFFFFFFFFu, 0, 0}}) {
    Call(addr::kInputEnablePlayers, {mode});
    EXPECT_EQ(Ask(addr::kInputPlayerEnabled, {0}), e0) << mode;
    EXPECT_EQ(Ask(addr::kInputPlayerEnabled, {1}), e1) << mode;
  }
}

TEST_F(PlayerQueriesTest, StartPadAndPadBinding) {
  auto& others = FakeAt(services::addr::kSetOtherUserEnabled);
  SetWords(1, 0, kA, 0);
  SetWords(2, 0, kStart, 0);
  rex::Store8(base(), PadAt(1) + pad_record::kConnected, 0);  // a pad that left still has its words
  EXPECT_EQ(Ask(addr::kInputFindStartPad), 2);
  swapped_ = 1;
  SetWords(2, 0, kA, 0);
  SetWords(3, 0, kB, 0);
  // With the exchange on, B is the button that counts, so pad 2 with A is passed over although it
  // comes first.
  EXPECT_EQ(Ask(addr::kInputFindStartPad), 3);
  active_user_ = 2;
  EXPECT_EQ(Ask(addr::kInputFindStartPad), -1);  // only the active user's pad is asked
  active_user_ = 3;
  EXPECT_EQ(Ask(addr::kInputFindStartPad), 3);

  struct Case {
    int32_t user;
    uint32_t mode;
    int32_t pad0, pad1;
    std::vector<std::pair<uint32_t, uint32_t>> disabled;
  };
  // With an active user, the mode picks the player who gets that user's pad and the other player
  // gets -1: user 2 in mode 1 gives -1 and 2. Mode 5 names neither player, so both get -1, yet the
  // other three users are still disabled.
  const Case cases[] = {
      {-1, 0, 0, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {2, 0, 2, -1, {{0, 0}, {1, 0}, {3, 0}}},
      {2, 1, -1, 2, {{0, 0}, {1, 0}, {3, 0}}},
      {0, 5, -1, -1, {{1, 0}, {2, 0}, {3, 0}}},
  };
  for (const Case& c : cases) {
    active_user_ = c.user;
    // The fake keeps the calls of earlier cases, so only those from this index on belong to the
    // current one.
    const size_t before = others.count();
    Call(addr::kInputBindPadsToPlayers, {c.mode});
    EXPECT_EQ(Word(Record(0) + player_record::kPad), c.pad0) << c.user << " " << c.mode;
    EXPECT_EQ(Word(Record(1) + player_record::kPad), c.pad1) << c.user << " " << c.mode;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (size_t i = before; i < others.count(); ++i) seen.emplace_back(others.calls()[i].r3, others.calls()[i].r4);
    EXPECT_EQ(seen, c.disabled) << c.user << " " << c.mode;
  }
}

TEST_F(PlayerQueriesTest, RecordCopiesFollowTheSelector) {
  // The patterns i and 200 - i meet only at i = 100, so a copy from the wrong record shows.
  // Neither reaches 0xEE, which marks bytes that were not written.
  for (uint32_t i = 0; i < 128; ++i) {
    rex::Store8(base(), Record(0) + player_record::kBlock + i, uint8_t(i));
    rex::Store8(base(), Record(1) + player_record::kBlock + i, uint8_t(200 - i));
  }
  const uint32_t dst = Alloc(128);
  struct Case {
    uint32_t dst, player, selector;
    int32_t result;
    uint32_t source;  // 0: nothing copied
  };
  // The selector, not the player, names the source: player 1 with selector 0 gets the block of
  // record 0. A selector or player of 2, or a null destination, gives 0 and copies nothing.
  const Case cases[] = {
      {dst, 1, 0, 1, Record(0)}, {dst, 1, 1, 1, Record(1)}, {dst, 0, 2, 0, 0},
      {dst, 2, 0, 0, 0},         {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    rex::FillGuest(base(), dst, 0xEE, 128);
    if (c.player < 2) rex::Store32(base(), Record(c.player) + player_record::kBlockSelector, c.selector);
    EXPECT_EQ(Ask(addr::kInputCopyPlayerBlock, {c.dst, c.player}), c.result) << c.player << " " << c.selector;
    for (uint32_t i = 0; i < 128; ++i) {
      const uint8_t want = c.source == 0 ? 0xEE : rex::Load8(base(), c.source + player_record::kBlock + i);
      ASSERT_EQ(rex::Load8(base(), dst + i), want) << c.player << " " << c.selector << " byte " << i;
    }
    // Puts back the start value, where each player selects its own block, so the next case does
    // not inherit this selector.
    if (c.player < 2) rex::Store32(base(), Record(c.player) + player_record::kBlockSelector, c.player);
  }

  const uint32_t preset = Alloc(4), codes = Alloc(12), settings = Alloc(32);
  rex::Store32(base(), Record(1) + player_record::kPreset, 3);
  Call(addr::kInputCopyPlayerState, {1, preset, codes, settings});
  EXPECT_EQ(rex::Load32(base(), preset), 3u);
  // The preset word was changed alone, so the codes are still those of row zero: they come from
  // the record's first six bindings, not from a lookup by preset.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(rex::Load16(base(), codes + 2 * i), kPresetRow[i].second);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rex::Load8(base(), settings + i), rex::Load8(base(), Record(1) + player_record::kControls + i));
  rex::Store32(base(), preset, 77);
  Call(addr::kInputCopyPlayerState, {1, preset, 0, 0});  // null outputs are skipped
  Call(addr::kInputCopyPlayerState, {2, preset, codes, settings});
  // One check covers both calls: the first must replace 77 with 3 despite the null outputs, and
  // the second, for a player that does not exist, must leave the 3 alone.
  EXPECT_EQ(rex::Load32(base(), preset), 3u);
}

TEST_F(PlayerQueriesTest, MenuNavigation) {
  struct Case {
    const char* name;
    bool vertical;
    uint32_t repeat0, repeat1;
    uint32_t enable_mode;
    int32_t start, last;
    uint32_t wrap;
    int32_t end;
    int32_t moved;
  };
  constexpr uint32_t kStickUp = 0x10000, kStickRight = 0x20000, kStickDown = 0x40000, kStickLeft = 0x80000;
  // The last position is inclusive, so wrapping up from 0 gives 4, not 3. In "decrement wins" pad
  // 0 asks for down and pad 1 for up, and 2 becomes 1. A press that cannot move returns 0 and
  // leaves the position as it was.
  const Case cases[] = {
      {"up at 0, no wrap", true, kUp, 0, 2, 0, 4, 0, 0, 0},
      {"up at 0, wrap", true, kUp, 0, 2, 0, 4, 1, 4, 1},
      {"stick down", true, kStickDown, 0, 2, 2, 4, 0, 3, 1},
      {"down at last, no wrap", true, kDown, 0, 2, 4, 4, 0, 4, 0},
      {"down at last, wrap", true, 0, kDown, 2, 4, 4, 1, 0, 1},
      {"decrement wins", true, kDown, kStickUp, 2, 2, 4, 0, 1, 1},
      {"right at last, wrap", false, kRight, 0, 2, 3, 3, 1, 0, 1},
      {"stick left", false, kStickLeft, 0, 2, 3, 3, 0, 2, 1},
      {"stick right", false, 0, kStickRight, 2, 1, 3, 0, 2, 1},
      {"vertical ignores left", true, kLeft, 0, 2, 1, 3, 0, 1, 0},
      {"disabled player's pad", false, kRight, 0, 1, 1, 3, 0, 1, 0},
  };
  const uint32_t position = Alloc(4);
  for (const Case& c : cases) {
    Call(addr::kInputEnablePlayers, {c.enable_mode});
    SetWords(0, 0, 0, c.repeat0);
    SetWords(1, 0, 0, c.repeat1);
    rex::Store32(base(), position, uint32_t(c.start));
    const uint32_t f = c.vertical ? addr::kMenuNavigateVertical : addr::kMenuNavigateHorizontal;
    EXPECT_EQ(Ask(f, {position, uint32_t(c.last), c.wrap}), c.moved) << c.name;
    EXPECT_EQ(Word(position), c.end) << c.name;
  }
  // A null position is answered with 0, even with wrapping on.
  EXPECT_EQ(Ask(addr::kMenuNavigateVertical, {0, 4, 1}), 0);
}

TEST_F(PlayerQueriesTest, InterfaceSoundsByName) {
  auto& kind1 = FakeAt(sound::addr::kSoundRequestByNameKind1);
  auto& by_name = FakeAt(sound::addr::kSoundRequestByName);
  Call(addr::kUiSoundMove);
  Call(addr::kUiSoundConfirm);
  Call(addr::kUiSoundCancel);
  ASSERT_EQ(kind1.count(), 1u);
  // The move sound goes through the other request function, which takes the name as its first
  // argument; confirm and cancel pass 0 first and the name second.
  EXPECT_EQ(uint32_t(kind1.calls()[0].r3), addr::kUiSoundMoveName);
  EXPECT_EQ(by_name.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, addr::kUiSoundConfirmName},
                                                                        {0, addr::kUiSoundCancelName}}));
}

}  // namespace
}  // namespace game::input::testing
