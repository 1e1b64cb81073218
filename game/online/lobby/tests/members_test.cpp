// Member records: host and local lookups, slot queries and updates, totals, dropping remote members;
// player entries both ways; slot order and the ranking after a round.
#include "guest/imports.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// Exercises the member records of a lobby: who is host or local, what the slot functions read and
// write, how remote members are dropped, and how records are exchanged with player entries. Tests
// push members into the fixture's list and set the separate array of member keys, which decides
// the slot order; a slot finds its member by key and not by list position. The player entry tests
// add a fake address translation and check a full copy as well as a partial refresh. The last
// tests cover how the attribute word orders the slots and how it is renumbered after a round.
class MembersTest : public LobbyTest {};

TEST_F(MembersTest, HostMemberAndLocalMember) {
  Push({.key = 1});
  Call(addr::kLobbyHostMember, {L()});
  EXPECT_EQ(Result(), 0u) << "a client without the host's entry has no host";
  // The host flag makes the first entry the host. With the flag clear and two members present, the
  // second entry is expected instead.
  Set32(lobby::kHostFlag, 1);
  Call(addr::kLobbyHostMember, {L()});
  EXPECT_EQ(Result(), Member(0));
  Push({.key = 2});
  Set32(lobby::kHostFlag, 0);
  Call(addr::kLobbyHostMember, {L()});
  EXPECT_EQ(Result(), Member(1));

  struct Case {
    uint8_t own_transport, play_mode;
    uint32_t block;
    uint32_t expected;
  };
  // The function is given the address of a member's key field, not a member address or a key
  // value.
  const uint32_t local = Member(0) + member::kKey, remote = Member(1) + member::kKey;
  // With both bytes 0, just the local member's block counts and a null block gives 0. The play
  // mode byte makes a remote block count too, while own transport makes the answer 0 in both rows
  // that set it.
  for (const Case& c : {Case{0, 0, local, 1}, Case{0, 0, remote, 0}, Case{0, 0, 0, 0}, Case{0, 1, remote, 1},
                        Case{1, 1, local, 0}, Case{1, 0, local, 0}}) {
    Set8(lobby::kOwnTransport, c.own_transport);
    Set8(lobby::kPlayModeByte, c.play_mode);
    Call(addr::kLobbyIsLocalMember, {L(), c.block});
    EXPECT_EQ(Result(), c.expected) << int(c.own_transport) << int(c.play_mode) << std::hex << c.block;
  }
}

TEST_F(MembersTest, SlotQueriesFollowTheListedKeysOnly) {
  Push({.key = 10, .figure1 = 5, .figure2 = 1, .name = u"Alice"});
  Push({.key = 20, .figure1 = 9, .figure2 = 3, .name = u"Bob"});
  Push({.key = 30, .figure1 = 20, .figure2 = 30});
  Push({.key = 40});
  // Slot 0 is key 20 (Bob, second in the list), slot 1 is key 10 (Alice, first in the list), and
  // slot 2 is key 99, which no member has.
  Keys({20, 10, 99});
  Set32(lobby::kMemberKeys + 12, 40);  // a fourth key beyond the count

  const uint32_t out = Alloc(64);
  Call(addr::kLobbyMemberFigureMaxima, {L(), out, out + 4});
  EXPECT_EQ(Result(), 1u);
  // Only listed members are compared: Bob's 9 and 3 beat Alice's 5 and 1, while key 30 with 20 and
  // 30 is left out.
  EXPECT_EQ(rex::Load32(base(), out), 9u) << "the unlisted member's 20 does not count";
  EXPECT_EQ(rex::Load32(base(), out + 4), 3u);

  // The second and third progress values are the ones the query returns; the first, at offset 0,
  // is not part of it.
  rex::Store64(base(), Member(1) + member::kProgress + 8, 0x1111);
  rex::Store64(base(), Member(1) + member::kProgress + 16, 0x2222);
  rex::Store64(base(), Member(1) + member::kPlayerId, 0xABCDEF);
  const uint32_t name = Alloc(64);
  Call(addr::kLobbyMemberInfoBySlot, {L(), 0, out, out + 16, name, 8, out + 24});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load64(base(), out), 0x1111u);
  EXPECT_EQ(rex::Load64(base(), out + 8), 0x2222u);
  EXPECT_EQ(rex::Load64(base(), out + 16), 0xABCDEFu);
  EXPECT_EQ(rex::LoadWString(base(), name), u"Bob");
  EXPECT_EQ(rex::Load8(base(), out + 24), 0);
  // Alice needs six characters with the terminator and the buffer holds five, so the result is
  // empty, not cut short. The zero addresses show that the other outputs are optional.
  Call(addr::kLobbyMemberInfoBySlot, {L(), 1, 0, 0, name, 5, out + 24});
  EXPECT_EQ(rex::LoadWString(base(), name), u"") << "a name that does not fit leaves an empty string";
  EXPECT_EQ(rex::Load8(base(), out + 24), 1) << "slot of the local member";
  // Slot 2 has a key but no member, slot 3 has a key and a member but lies beyond the count of
  // three, and the last two lie outside the eight slots.
  for (uint32_t slot : {2u, 3u, 8u, 0xFFFFFFFFu}) {
    // Seeded with 7, a value distinct from the 0 and 1 the query writes, so an unwanted write
    // would show.
    rex::Store8(base(), out + 24, 7);
    Call(addr::kLobbyMemberInfoBySlot, {L(), slot, 0, 0, 0, 0, out + 24});
    EXPECT_EQ(Result(), 0u) << slot;
    EXPECT_EQ(rex::Load8(base(), out + 24), 7) << "nothing written";
  }

  const uint32_t values = Alloc(16);
  rex::Store64(base(), values, 0x77);
  rex::Store32(base(), values + 8, 5);
  rex::Store32(base(), values + 12, 6);
  // Slot 1 leads to key 10, so the values must arrive in the first list entry and not the second.
  Call(addr::kLobbyMemberSetBySlot, {L(), 1, values, values + 8, values + 12});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load64(base(), Member(0) + member::kProgress + 8), 0x77u);
  EXPECT_EQ(rex::Load32(base(), Member(0) + member::kScore), 5u);
  EXPECT_EQ(rex::Load32(base(), Member(0) + member::kTrailing), 6u);
  Call(addr::kLobbyMemberSetBySlot, {L(), 2, values, 0, 0});
  EXPECT_EQ(Result(), 0u) << "key 99 has no member";

  // Positions count from 1, which leaves 0 free to mean not listed. Key 99 has a position although
  // no member carries it; key 40 has none because it lies beyond the count.
  for (uint32_t key : {20u, 10u, 99u}) {
    Call(addr::kOnlineListPosition, {L(), key});
    EXPECT_EQ(Result(), key == 20 ? 1u : key == 10 ? 2u : 3u);
  }
  Call(addr::kOnlineListPosition, {L(), 40});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(MembersTest, PlayerTotalWrapsAndNinthAppendIsDropped) {
  Call(addr::kLobbyMemberPlayerTotal, {L()});
  EXPECT_EQ(Result(), 0u);
  Push({.key = 1, .players = 200});
  Push({.key = 2, .players = 100});
  Call(addr::kLobbyMemberPlayerTotal, {L()});
  // The total is kept in eight bits: 200 + 100 = 300, and 300 - 256 = 44.
  EXPECT_EQ(Result(), 44u);
  // Seven more members make nine pushes in all. The list holds eight, so key 9 is dropped and key
  // 8 stays last.
  for (uint32_t k = 3; k <= 9; ++k) Push({.key = k});
  EXPECT_EQ(U32(lobby::kListCount), 8u);
  EXPECT_EQ(MemberKeys().back(), 8u);
}

TEST_F(MembersTest, DropRemoteMembersClosesConnectionsAndErasesTheOthers) {
  auto& close = FakeAt(addr::kMessagingCloseConnection);
  auto& remove = FakeAt(addr::kLobbySessionRemoveRemote);
  Push({.key = 1});
  Call(addr::kLobbyDropRemoteMembers, {L()});
  EXPECT_EQ(Result(), 0u);
  // State and timer are set even with no remote member to drop.
  EXPECT_EQ(U32(lobby::kStateWord), 19u);
  EXPECT_EQ(U32(lobby::kTimer), 240u);
  EXPECT_EQ(close.count() + remove.count(), 0u);

  // One remote member has a connection and two have none, since the two kinds are treated
  // differently.
  Push({.key = 2, .connection = 0x55});
  Push({.key = 3});
  Push({.key = 4});
  rex::Store8(base(), Member(1) + member::kInPlayByte, 1);
  // The address is saved now because the entry is erased by the call and could not be looked up
  // afterwards.
  const uint32_t third = Member(2);
  Call(addr::kLobbyDropRemoteMembers, {L()});
  // The connected member stays in the list with its connection closed and its in-play byte
  // cleared; the members without a connection are erased.
  EXPECT_EQ(MemberKeys(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(close.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{L(), 0x55}}));
  EXPECT_EQ(rex::Load8(base(), Member(1) + member::kInPlayByte), 0);
  ASSERT_EQ(remove.count(), 2u);
  EXPECT_EQ(remove.Args()[0], std::make_pair(L(), third));
}

// Adds room for three player entries and a fake for the translation of a network address block
// into an address word.
class PlayerEntryTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    FakeAt(guest::kNetXNetXnAddrToInAddr).Does([this](PPCContext& c, uint8_t* b) {
      // The second argument is noted so that a test can check which session info was used for the
      // translation.
      translations_.push_back(uint32_t(c.r4));
      if (fail_) {
        c.r3 = 0x80004005u;
        return;
      }
      // The result is built from the first byte of the block, so it shows whose block was
      // translated: 0x42 gives 0x0A000042.
      rex::Store32(b, uint32_t(c.r5), 0x0A000000u | rex::Load8(b, uint32_t(c.r3)));
      c.r3 = 0;
    });
    entries_ = Alloc(3 * player_entry::kSize);
  }
  uint32_t Entry(uint32_t i) const { return entries_ + player_entry::kSize * i; }
  uint32_t entries_ = 0;
  bool fail_ = false;
  std::vector<uint32_t> translations_;
};

TEST_F(PlayerEntryTest, FullCopyRoundTripsAndMarksTheMemberRemote) {
  Push({.key = 7, .attribute = 3, .figure1 = 11, .figure2 = 12, .players = 2, .name = u"Carol"});
  const uint32_t m = Member(0);
  rex::Store8(base(), m + member::kAddressBlock, 0x42);
  rex::Store32(base(), m + member::kLinkWord, 0xCAFE);
  rex::Store8(base(), m + member::kFlagByte, 3);
  rex::Store64(base(), m + member::kPlayerId, 0x9000000000000001ull);
  rex::Store32(base(), m + member::kPrivateSlot, 5);
  for (uint32_t i = 0; i < 3; ++i) rex::Store64(base(), m + member::kProgress + 8 * i, 100 + i);
  // The entry index comes last: the member is written to the second entry, which is why the checks
  // read Entry(1).
  Call(addr::kMemberToPlayerEntry, {L(), entries_, m, 1});
  const uint32_t e = Entry(1);
  EXPECT_EQ(rex::Load8(base(), e + player_entry::kPlayerCount), 2);
  EXPECT_EQ(rex::Load8(base(), e + player_entry::kAddressBlock), 0x42);
  EXPECT_EQ(rex::Load32(base(), e + player_entry::kKey), 7u);
  EXPECT_EQ(rex::LoadString(base(), e + player_entry::kName), "Carol");
  // The entry keeps the private slot as a yes or no byte: 5 becomes 1, and the copy back yields 1
  // as well, not 5.
  EXPECT_EQ(rex::Load8(base(), e + player_entry::kPrivateSlot), 1);
  EXPECT_EQ(rex::Load64(base(), e + player_entry::kProgress + 16), 102u);

  Push({.key = 99});
  const uint32_t r = Member(1);
  // State bytes and score are filled with nonzero values first, so the zeros expected later prove
  // that a full copy clears them.
  rex::FillGuest(base(), r + member::kStateBytes, 1, member::kStateByteCount);
  rex::Store32(base(), r + member::kScore, 77);
  // Three expected members make the trailing word 3 - 1 = 2.
  Keys({7, 99, 5});
  // The last argument asks for a full copy; the one before it is the entry index.
  Call(addr::kPlayerEntryToMember, {L(), r, entries_, 1, 1});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(translations_, (std::vector<uint32_t>{L() + lobby::kSessionInfo}));
  EXPECT_EQ(rex::Load32(base(), r + member::kAddressWord), 0x0A000042u);
  EXPECT_EQ(rex::Load32(base(), r + member::kKey), 7u);
  EXPECT_EQ(rex::Load16(base(), r + member::kFigure2), 12);
  EXPECT_EQ(rex::Load64(base(), r + member::kPlayerId), 0x9000000000000001ull);
  EXPECT_EQ(rex::LoadWString(base(), r + member::kName), u"Carol");
  // No local user index: a member taken from an entry counts as remote.
  EXPECT_EQ(rex::Load32(base(), r + member::kLocalUser), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load32(base(), r + member::kPrivateSlot), 1u);
  EXPECT_EQ(rex::Load32(base(), r + member::kAttribute), 3u);
  for (uint32_t i = 0; i < member::kStateByteCount; ++i) EXPECT_EQ(rex::Load8(base(), r + member::kStateBytes + i), 0);
  EXPECT_EQ(rex::Load32(base(), r + member::kTrailing), 2u) << "expected members minus 1";
  EXPECT_EQ(rex::Load32(base(), r + member::kScore), 0u);
  EXPECT_EQ(rex::Load64(base(), r + member::kProgress), 100u);
}

TEST_F(PlayerEntryTest, AnUnterminatedNameEndsInsideTheMembersField) {
  Push({.key = 1});
  const uint32_t m = Member(0);
  // Both names are filled to the end, so a correct result depends on the copy adding its own
  // terminator.
  rex::FillGuest(base(), m + member::kName, 0x41, 2 * member::kNameChars);  // no terminator anywhere
  rex::FillGuest(base(), Entry(0) + player_entry::kName, 'Z', player_entry::kNameBytes);
  Call(addr::kPlayerEntryToMember, {L(), m, entries_, 0, 1});
  const std::u16string name = rex::LoadWString(base(), m + member::kName, member::kNameChars);
  // Fifteen characters remain, as the last place in the member's field goes to the terminator.
  EXPECT_EQ(name, std::u16string(15, u'Z'));
  rex::FillGuest(base(), m + member::kName, 0x41, 2 * member::kNameChars);
  rex::Store16(base(), m + member::kName, u'Q');
  Call(addr::kMemberToPlayerEntry, {L(), entries_, m, 2});
  EXPECT_EQ(rex::Load8(base(), Entry(2) + player_entry::kName + 15), 0) << "the entry's name is terminated";
}

TEST_F(PlayerEntryTest, PartialRefreshTakesOnlyNewerProgressBeforeState9) {
  struct Case {
    int32_t state;
    uint64_t member_first, entry_first;
    bool copied;
  };
  Push({.key = 1});
  const uint32_t m = Member(0);
  // Progress is taken only if the entry's first value is strictly greater and the state is below
  // 9: in state 8, 6 replaces 5 but neither an equal 6 nor a 7. In states 9 and 12 even a larger
  // value is ignored.
  for (const Case& c : {Case{8, 5, 6, true}, Case{8, 6, 6, false}, Case{8, 7, 6, false}, Case{9, 5, 6, false},
                        Case{12, 0, 0xFFFFFFFFFFull, false}}) {
    Set32(lobby::kStateWord, uint32_t(c.state));
    rex::Store64(base(), m + member::kProgress, c.member_first);
    rex::Store64(base(), m + member::kProgress + 8, 0);
    rex::Store64(base(), Entry(0) + player_entry::kProgress, c.entry_first);
    // The second progress value serves as the marker: it reads 0x99 if the block was copied and
    // stays 0 if not.
    rex::Store64(base(), Entry(0) + player_entry::kProgress + 8, 0x99);
    rex::Store32(base(), Entry(0) + player_entry::kKey, 44);
    rex::Store32(base(), Entry(0) + player_entry::kAttribute, 45);
    // Differs from the member's count of 1, so a refresh that copied too much would be caught.
    rex::Store8(base(), Entry(0) + player_entry::kPlayerCount, 9);
    Call(addr::kPlayerEntryToMember, {L(), m, entries_, 0, 0});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(rex::Load32(base(), m + member::kKey), 44u);
    EXPECT_EQ(rex::Load32(base(), m + member::kAttribute), 45u);
    EXPECT_EQ(rex::Load8(base(), m + member::kPlayerCount), 1) << "a refresh copies nothing else";
    EXPECT_EQ(rex::Load64(base(), m + member::kProgress + 8), c.copied ? 0x99u : 0u) << c.state << " " << c.member_first;
  }
  // When the translation fails, its error code is passed back and the address word ends up 0, for
  // a refresh and for a full copy alike.
  fail_ = true;
  rex::Store32(base(), m + member::kAddressWord, 0x1234);
  for (uint32_t full : {0u, 1u}) {
    Call(addr::kPlayerEntryToMember, {L(), m, entries_, 0, full});
    EXPECT_EQ(Result(), 0x80004005u);
    EXPECT_EQ(rex::Load32(base(), m + member::kAddressWord), 0u);
  }
}

TEST_F(MembersTest, SlotListOrderAndRankAfterRound) {
  // Six members with attribute words 5..0: slots take the four lowest.
  for (uint32_t i = 0; i < 6; ++i) Push({.key = 100 + i, .attribute = 5 - i});
  Set32(lobby::kExpectedMembers, 4);
  Call(addr::kLobbySlotListOrder, {L()});
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 8; ++i) keys.push_back(U32(lobby::kMemberKeys + 4 * i));
  // Key 105 has attribute 0 and so comes first. Slots beyond the expected four are filled with all
  // ones.
  EXPECT_EQ(keys, (std::vector<uint32_t>{105, 104, 103, 102, ~0u, ~0u, ~0u, ~0u}));
  Set32(lobby::kExpectedMembers, 8);
  Call(addr::kLobbySlotListOrder, {L()});
  keys.clear();
  for (uint32_t i = 0; i < 8; ++i) keys.push_back(U32(lobby::kMemberKeys + 4 * i));
  EXPECT_EQ(keys, (std::vector<uint32_t>{105, 104, 103, 102, 101, 100, ~0u, ~0u})) << "fewer members than slots";
}

TEST_F(MembersTest, RankAfterRoundMovesPlayersBehindWaiters) {
  Call(addr::kLobbyRankAfterRound, {L()});  // empty: nothing happens
  // A, B played (ranks 0, 1); C, D waited (2, 3); E played with a large word that keeps its low bits.
  Push({.key = 'A', .attribute = 0});
  Push({.key = 'B', .attribute = 1});
  Push({.key = 'C', .attribute = 2});
  Push({.key = 'D', .attribute = 3});
  Keys({'A', 'B'});
  Call(addr::kLobbyRankAfterRound, {L()});
  std::vector<uint32_t> ranks;
  for (uint32_t m : Members()) ranks.push_back(rex::Load32(base(), m + member::kAttribute));
  // The waiting players C and D move up to 0 and 1, and the players A and B follow with 2 and 3.
  // The list order itself stays the same; only the attribute words change.
  EXPECT_EQ(ranks, (std::vector<uint32_t>{2, 3, 0, 1}));

  // Sorted as 0x01000005 (C), 0x02000000 (D), 0xF0000004 (B) and 0xF0000005 (A), the members get
  // ranks 0 to 3. Read in list order A, B, C, D, that gives 3, 2, 0, 1.
  rex::Store32(base(), Member(0) + member::kAttribute, 0x01000005u);  // played: sorts as 0xF0000005
  rex::Store32(base(), Member(2) + member::kAttribute, 0x01000005u);  // waited: keeps 0x01000005
  rex::Store32(base(), Member(1) + member::kAttribute, 0xF0000004u);
  rex::Store32(base(), Member(3) + member::kAttribute, 0x02000000u);
  Keys({'A', 'B'});
  Call(addr::kLobbyRankAfterRound, {L()});
  ranks.clear();
  for (uint32_t m : Members()) ranks.push_back(rex::Load32(base(), m + member::kAttribute));
  EXPECT_EQ(ranks, (std::vector<uint32_t>{3, 2, 0, 1}));
}

}  // namespace
}  // namespace game::online::testing
