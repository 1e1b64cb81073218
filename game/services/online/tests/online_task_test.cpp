// The online service task frame by frame against the scripted service: the starters' flags, a
// write's whole session (with and without an attachment, a result that does not improve, a rank
// outside the top ten), reads around the user, by rank and of the friends board, attachment
// downloads sound and damaged, a cancel in the middle of a request, and the bounds kept on what the
// platform fills.
#include <zlib.h>

#include <span>
#include <string>
#include <vector>

#include "online_test.h"
#include "rex/testing/oracle.h"

namespace game::services::testing {
namespace {

using Names = std::vector<std::string>;

TEST_F(OnlineTest, AReadWithFlags0x211ReadsView2AroundTheUser) {
  // The two column ids used here come back in different fields of a stored entry: column 1 in
  // kColumn1 and 0xFFFA in kAttachmentSize. The user's row carries 5 and 120 in them, as checked
  // below.
  const guest::online::Column second{1, 77}, attachment{0xFFFA, 300};
  service().Board(2,
                  {MakeRow(1, 0xB1, -3000, "Leader", {second, attachment}), MakeRow(2, 0xB2, -3500),
                   MakeRow(3, kUser, -4000, "Me", {{1, 5}, {0xFFFA, 120}}), MakeRow(11, 0xB3, -9000, "", {attachment})},
                  50);
  ASSERT_TRUE(Read(0x211, 10, 0));
  EXPECT_NE(RunToEnd(), 0);
  // One state for the read, then the end. No session is created, as a read does not go through the
  // steps of a write.
  EXPECT_EQ(States(), (std::vector<uint32_t>{11, kOver}));
  ASSERT_EQ(service().calls().size(), 1u);
  EXPECT_EQ(service().calls()[0].name, "ReadAroundUser");
  EXPECT_EQ(service().calls()[0].args, (std::vector<uint64_t>{kUser, 10, 2}));
  EXPECT_TRUE(Success());
  Call(addr::kOnlineServiceTaskResults);
  EXPECT_EQ(Result(), Results());
  EXPECT_EQ(rex::Load32(base(), Results() + leaderboard_results::kTotalRows), 50u);
  EXPECT_EQ(StoredUsers(), (std::vector<uint64_t>{0xB1, 0xB2, kUser, 0xB3}));
  // Row index 2 is the third stored row. The index counts from 0, while the rank of that row is 3.
  EXPECT_EQ(UserRow(), 2);
  const uint32_t me = Entry(2), leader = Results() + leaderboard_results::kLeader;
  // The board holds -4000 for a time of 4000, so a shorter time has the higher rating. The stored
  // entry turns the sign back.
  EXPECT_EQ(EntryRating(me), 4000) << "the time comes back positive";
  EXPECT_EQ(rex::LoadString(base(), me + leaderboard_entry::kName), "Me");
  EXPECT_EQ(rex::Load32(base(), me + leaderboard_entry::kColumn1), 5u);
  EXPECT_EQ(rex::Load32(base(), me + leaderboard_entry::kAttachmentSize), 120u);
  // The row does carry an attachment of 300, but at rank 11 its size is stored as 0. The leader's
  // equal column is kept, which shows that the rank makes the difference.
  EXPECT_EQ(rex::Load32(base(), Entry(3) + leaderboard_entry::kAttachmentSize), 0u) << "rank 11 is outside the attachment limit";
  EXPECT_EQ(EntryUser(leader), 0xB1u);
  EXPECT_EQ(rex::LoadString(base(), leader + leaderboard_entry::kName), "Leader");
  EXPECT_EQ(rex::Load32(base(), leader + leaderboard_entry::kAttachmentSize), 300u);
  // Holds only if the end step has freed the result buffer of the read.
  EXPECT_TRUE(heap7_.empty());
}

TEST_F(OnlineTest, StartersRefuseFlagsTheyCannotServeAndAStartWhileTheTaskRuns) {
  struct Case {
    const char* name;
    uint32_t starter;
    std::vector<uint64_t> args;
  };
  const uint32_t id = words_ + 48;
  // The refused flags miss one part each. In a read, bit 4 stands for mode 0, bit 1 for mode 1 and
  // bit 2 for mode 2; mode 1 needs 0x200 and the other two need 0x100.
  const Case refused[] = {
      {"read without a mode", addr::kStartLeaderboardRead, {0x100, 10, 0}},
      {"read of mode 0 without 0x100", addr::kStartLeaderboardRead, {0x4, 10, 0}},
      {"read of mode 1 without 0x200", addr::kStartLeaderboardRead, {0x111, 10, 0}},
      {"read of mode 2 without 0x100", addr::kStartLeaderboardRead, {0x202, 10, 0}},
      {"read with only flag 8", addr::kStartLeaderboardRead, {0x308, 10, 0}},
      {"write without a property bit", addr::kStartLeaderboardWrite, {words_, 1, 0x11, 0, 0}},
      {"write without a mode", addr::kStartLeaderboardWrite, {words_, 1, 0x310, 0, 0}},
      {"download of mode 2", addr::kStartAttachmentDownload, {id, words_, 16, 0x202}},
      {"download without 0x200", addr::kStartAttachmentDownload, {id, words_, 16, 0x101}},
  };
  for (const Case& c : refused) {
    // The starters take different numbers of arguments, so missing ones are filled with 0 up to
    // five.
    Call(c.starter, {c.args[0], c.args[1], c.args[2], c.args.size() > 3 ? c.args[3] : 0, c.args.size() > 4 ? c.args[4] : 0});
    EXPECT_EQ(Result(), 0u) << c.name;
    // A refusal must also leave the task out of the registry; a zero result alone would not show
    // that.
    EXPECT_FALSE(Registered()) << c.name;
  }
  // A valid read is left registered so that the starts after it meet a task in use.
  ASSERT_TRUE(Read(0x104, 10, 5));
  const uint32_t state = Field(online_task::kState), rows = Field(online_task::kRowsRequested);
  // Asks for 19 rows where the running read has 10, so a starter that changed the fields before
  // refusing would show up below.
  EXPECT_FALSE(Read(0x211, 19, 0));
  EXPECT_FALSE(Write({1}, 0x102));
  EXPECT_EQ(Field(online_task::kState), state);
  EXPECT_EQ(Field(online_task::kRowsRequested), rows);
  // Both output addresses are 0, which the poll has to accept while it reports a job that is not
  // over.
  Call(addr::kOnlineServiceTaskPoll, {0, 0});
  EXPECT_EQ(Result(), 0u) << "not over while registered";
  Call(addr::kOnlineServiceTaskResults);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(OnlineTest, AWriteWithoutAViewBitEndsAtOnceWithoutCallingTheService) {
  // The flags 0x201 hold a mode and a property bit but no view. The starter accepts them, and the
  // begin step gives up when it cannot build the view.
  ASSERT_TRUE(Write({4000, 7}, 0x201));
  EXPECT_EQ(RunToEnd(), 2) << "the start step, then one update";
  // State 0 is the create step chosen by the starter. The begin step replaces it with kOver, so it
  // is seen but not run.
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, kOver}));
  EXPECT_TRUE(service().calls().empty());
  EXPECT_FALSE(Success());
  EXPECT_TRUE(heap7_.empty());
}

// The bytes a packed attachment must hold, laid by hand and checked with zlib's CRC.
std::vector<uint8_t> Blob(const std::string& payload, uint32_t version = 0x20110517) {
  // A header of four big-endian words, 16 bytes in all, comes before the payload: 100, the
  // version, the CRC and the payload length. The CRC covers the payload alone, so a change in the
  // header does not alter it.
  std::vector<uint8_t> blob(16 + payload.size());
  rex::StoreBE32(blob.data(), 100);
  rex::StoreBE32(blob.data() + 4, version);
  rex::StoreBE32(blob.data() + 8, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size()))));
  rex::StoreBE32(blob.data() + 12, uint32_t(payload.size()));
  std::copy(payload.begin(), payload.end(), blob.begin() + 16);
  return blob;
}

TEST_F(OnlineTest, WritesRunTheirSessionAndWriteOnlyWhatImproves) {
  const std::string payload = "replay bytes";
  // The calls of a write that takes every step. The shorter lists below drop the steps their case
  // skips, while the order of the rest stays the same.
  const Names full = {"SetContext", "CreateSession", "Join", "Start", "ReadStats", "EstimateRanks", "StoragePath",
                      "Upload", "WriteStats", "End", "Leave", "Delete"};
  struct Case {
    const char* name;
    std::vector<guest::online::Row> board;
    std::vector<uint32_t> ranks;  // empty: estimated from the board
    uint32_t flags;
    std::vector<uint32_t> states;
    Names calls;
    int64_t p3;  // the attachment-size property written; -1: no write
    bool uploaded;
  };
  // A time of 4000 is written as -4000 and falls between these two ratings, so it would rank
  // second and earn its upload.
  const std::vector<guest::online::Row> others = {MakeRow(1, 0xB1, -3000), MakeRow(2, 0xB2, -5000)};
  // The first case visits states 0 to 10. Rank 11 lies one past the limit, so state 5, the upload,
  // is missing but the result is still written. A stored -3000 beats -4000 and leads from the read
  // in state 3 straight to state 7. Without an attachment the estimate in state 4 drops out as
  // well.
  const Case cases[] = {
      {"in the top ten with an attachment", others, {}, 0x2211, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kOver}, full,
       int64_t(16 + payload.size()), true},
      {"rank 11", others, {11}, 0x2211, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, kOver},
       {"SetContext", "CreateSession", "Join", "Start", "ReadStats", "EstimateRanks", "WriteStats", "End", "Leave",
        "Delete"},
       0, false},
      {"not better than the stored result", {MakeRow(1, kUser, -3000)}, {}, 0x2211, {0, 1, 2, 3, 7, 8, 9, 10, kOver},
       {"SetContext", "CreateSession", "Join", "Start", "ReadStats", "End", "Leave", "Delete"}, -1, false},
      {"better than the stored result, no attachment", {MakeRow(5, kUser, -9000)}, {}, 0x211,
       {0, 1, 2, 3, 6, 7, 8, 9, 10, kOver},
       {"SetContext", "CreateSession", "Join", "Start", "ReadStats", "WriteStats", "End", "Leave", "Delete"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a service of its own, because calls, writes and uploads are counted from the
    // start.
    NewService();
    service().Board(2, c.board).Ranks(c.ranks);
    states_.clear();
    // The top digit of the flags decides whether the case hands over an attachment: 0x2211 does
    // and 0x211 does not.
    const std::string bytes = c.flags & 0xF000 ? payload : "";
    ASSERT_TRUE(Write({4000, 7}, c.flags, std::vector<uint8_t>(bytes.begin(), bytes.end())));
    const int frames = RunToEnd();
    EXPECT_GT(frames, 60) << "the write waits 60 updates after its session was deleted";
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(service().CallNames(), c.calls);
    // Success holds in all four cases, including the one that writes nothing: a result that does
    // not improve is a finished job, not a failed one.
    EXPECT_TRUE(Success());
    EXPECT_TRUE(service().open_sessions().empty());
    EXPECT_TRUE(heap7_.empty());
    ASSERT_GE(service().calls().size(), 2u);
    // The session arguments are checked at index 1 and the context at index 0, so this also pins
    // their order: the context is set before the session is created.
    EXPECT_EQ(service().calls()[1].args, (std::vector<uint64_t>{0x706, 0, 1, 0}));
    EXPECT_EQ(service().calls()[0].args, (std::vector<uint64_t>{0, 0x800A, 1}));
    if (c.p3 < 0) {
      EXPECT_TRUE(service().writes().empty());
    } else {
      ASSERT_EQ(service().writes().size(), 1u);
      const auto& view = service().writes()[0].views.at(0);
      EXPECT_EQ(service().writes()[0].user, kUser);
      EXPECT_EQ(view.view, 2u);
      ASSERT_EQ(view.properties.size(), 3u);
      EXPECT_EQ(view.properties[0].id, 0x20000002u);
      EXPECT_EQ(view.properties[0].type, guest::online::kTypeInt64);
      // The starter was given 4000; mode 1 writes the time negated, so the better time is the
      // larger number.
      EXPECT_EQ(view.properties[0].value, -4000);
      EXPECT_EQ(view.properties[1].id, 0x10000003u);
      EXPECT_EQ(view.properties[1].value, 7);
      EXPECT_EQ(view.properties[2].id, 0x10008011u);
      // The attachment property is written even when there is no attachment, with the value 0.
      // With one it counts the header too: 16 + 12 = 28 bytes for this payload.
      EXPECT_EQ(view.properties[2].value, c.p3);
    }
    if (c.uploaded) {
      ASSERT_EQ(service().uploads().size(), 1u);
      EXPECT_EQ(service().uploads().begin()->first, guest::testing::FakeOnlineService::PathOf(kUser, 2, ""));
      // The uploaded bytes must equal the blob laid by hand, so header and payload are both
      // compared.
      EXPECT_EQ(service().uploads().begin()->second, Blob(payload));
    } else {
      EXPECT_TRUE(service().uploads().empty());
    }
  }
}

TEST_F(OnlineTest, ASingleValueWriteOfMode2WritesP0ToItsView) {
  // Mode 2 with one value gives a view with a single property. The rating goes out as 12345 with
  // its sign unchanged, unlike the times of mode 1, and under another property id.
  ASSERT_TRUE(Write({12345}, 0x122));
  EXPECT_NE(RunToEnd(), 0);
  EXPECT_TRUE(Success());
  ASSERT_EQ(service().writes().size(), 1u);
  const auto& view = service().writes()[0].views.at(0);
  EXPECT_EQ(view.view, 6u);
  ASSERT_EQ(view.properties.size(), 1u);
  EXPECT_EQ(view.properties[0].id, 0x20000001u);
  EXPECT_EQ(view.properties[0].value, 12345);
}

TEST_F(OnlineTest, AttachmentsAboveOneMegabyteWithTheirHeaderAreNotPacked) {
  struct Case {
    uint32_t length;
    uint32_t packed_size;
  };
  // The source buffer is as large as the limit, so both lengths close to the limit lie inside it.
  const uint32_t bytes = Alloc(0x100000);
  // The limit of 0x100000 includes the 16 header bytes: 0x100000 - 16 fits exactly and one byte
  // more does not. 0xFFFFFFF8 plus 16 wraps to 8 in 32 bits, so a check on the plain sum would let
  // it through. Length 0 packs nothing.
  for (const Case c : {Case{0x100000 - 16, 0x100000}, Case{0x100000 - 15, 0}, Case{0xFFFFFFF8u, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.length);
    // The start succeeds for all four lengths: an attachment that cannot be packed is dropped and
    // does not refuse the write.
    ASSERT_TRUE(Start(addr::kStartLeaderboardWrite, {words_, 2, 0x2211, bytes, c.length}));
    EXPECT_EQ(Field(online_task::kAttachmentSize), c.packed_size);
    EXPECT_EQ(Field(online_task::kAttachment) != 0, c.packed_size != 0);
    // The cancel comes before a frame has run, so the packed attachment has to be freed by a job
    // that made no request.
    Call(addr::kOnlineServiceTaskCancel);
    ASSERT_NE(RunToEnd(5), 0);
    EXPECT_TRUE(heap7_.empty());
  }
}

TEST_F(OnlineTest, AroundTheUserThenTheTopRowsStoresThePageThatHoldsRowsForTheUser) {
  std::vector<guest::online::Row> board;
  // Ranks 1 to 12 belong to users 0xC1 to 0xCC with ratings from 999 down to 988, so the expected
  // page follows from the rank alone.
  for (uint32_t rank = 1; rank <= 12; ++rank) board.push_back(MakeRow(rank, 0xC0 + rank, 1000 - rank));
  struct Case {
    const char* name;
    bool user_on_board;
    std::vector<uint64_t> stored;
    int16_t user_row;
  };
  std::vector<uint64_t> top;
  for (uint32_t rank = 1; rank <= 10; ++rank) top.push_back(0xC0 + rank);
  std::vector<uint64_t> with_user = top;
  // Index 3 is rank 4, the row that the second case gives to the user.
  with_user[3] = kUser;
  for (const Case& c : {Case{"no row for the user", false, top, -1}, Case{"the user at rank 4", true, with_user, 3}}) {
    SCOPED_TRACE(c.name);
    NewService();
    std::vector<guest::online::Row> rows = board;
    if (c.user_on_board) rows[3].user = kUser;
    service().Board(5, rows, 12);
    states_.clear();
    // The row start passed is 0, yet a second read follows: the 0x10000 flag asks for the top rows
    // after those around the user.
    ASSERT_TRUE(Read(0x10102, 10, 0));
    EXPECT_NE(RunToEnd(), 0);
    EXPECT_EQ(States(), (std::vector<uint32_t>{11, 12, kOver}));
    EXPECT_EQ(service().CallNames(), (Names{"ReadAroundUser", "ReadByRank"}));
    // The second read starts at rank 1 and takes ten rows of view 5, so ranks 11 and 12 must not
    // appear in the stored page.
    EXPECT_EQ(service().calls()[1].args, (std::vector<uint64_t>{1, 10, 5}));
    EXPECT_TRUE(Success());
    EXPECT_EQ(StoredUsers(), c.stored);
    EXPECT_EQ(UserRow(), c.user_row);
    // The leader comes from the first stored row, which is rank 1 in both cases.
    EXPECT_EQ(EntryUser(Results() + leaderboard_results::kLeader), c.stored[0]);
    EXPECT_EQ(EntryRating(Entry(0)), 999) << "mode 2 keeps the rating as it is";
    EXPECT_EQ(rex::Load32(base(), Results() + leaderboard_results::kTotalRows), 12u);
    EXPECT_TRUE(heap7_.empty());
  }
}

TEST_F(OnlineTest, AReadByRankStoresThePageFromThatRank) {
  service().Board(1, {MakeRow(1, 0xB1, 90), MakeRow(2, 0xB2, 80), MakeRow(3, 0xB3, 70)});
  // The page starts at rank 2 and asks for ten rows, but the board has two from there on, so two
  // are stored.
  ASSERT_TRUE(Read(0x104, 10, 2));
  EXPECT_NE(RunToEnd(), 0);
  EXPECT_EQ(States(), (std::vector<uint32_t>{12, kOver}));
  EXPECT_TRUE(Success());
  EXPECT_EQ(StoredUsers(), (std::vector<uint64_t>{0xB2, 0xB3}));
  // The leader entry is filled from a row of rank 1. The page does not hold one, so its rank keeps
  // the empty mark.
  EXPECT_EQ(EntryRank(Results() + leaderboard_results::kLeader), 0xFFFFFFFFu) << "rank 1 is not on this page";
}

TEST_F(OnlineTest, TheFriendsBoardQueriesTheUserAndAcceptedFriendsAndOrdersRankedRowsByRating) {
  // The second word of a friend is its status. 0xF2 and 0xF3 have a high bit set and must not be
  // asked about, which leaves the user, 0xF1 and 0xF4.
  service().Friends(0, {{0xF1, 0}, {0xF2, 0x80000000u}, {0xF3, 0x40000000u}, {0xF4, 0}});
  // 0xF2 has the best rating of all and 0xF5 is on the board without being a friend, so including
  // either by mistake would change the stored rows. 0xF4 has a rating of 1000 but rank 0, which
  // means unranked.
  service().Board(6, {MakeRow(2, 0xF2, 5000), MakeRow(10, 0xF1, 900), MakeRow(30, kUser, 500), MakeRow(0, 0xF4, 1000),
                      MakeRow(40, 0xF5, 400)});
  ASSERT_TRUE(Read(0x20122, 10, 0));
  EXPECT_NE(RunToEnd(), 0);
  EXPECT_EQ(States(), (std::vector<uint32_t>{13, 14, kOver}));
  EXPECT_EQ(service().CallNames(), (Names{"Friends", "ReadStats"}));
  EXPECT_EQ(service().calls()[0].args, (std::vector<uint64_t>{0, 0, 100}));
  // Three ids in one statistics read of view 6: the friends list is turned into a list of users,
  // and the user is added to it.
  EXPECT_EQ(service().calls()[1].args, (std::vector<uint64_t>{3, 6})) << "the user, 0xF1 and 0xF4";
  EXPECT_TRUE(Success());
  EXPECT_EQ(StoredUsers(), (std::vector<uint64_t>{0xF1, kUser})) << "unranked 0xF4 is left out";
  // 0xF1 with 900 comes before the user with 500, which puts the user at index 1.
  EXPECT_EQ(UserRow(), 1);
  EXPECT_TRUE(heap7_.empty());
}

TEST_F(OnlineTest, AFriendsBoardWithoutARankedRowEndsWithoutSuccess) {
  // No friends are set up, so the enumeration ends with the no-more-items error. The update must
  // take that as an empty list and go on to state 14.
  service().Board(5, {MakeRow(0, kUser, 10)});
  ASSERT_TRUE(Read(0x20102, 10, 0));
  EXPECT_NE(RunToEnd(), 0);
  EXPECT_EQ(States(), (std::vector<uint32_t>{13, 14, kOver})) << "no friends: the end of the list goes on";
  EXPECT_EQ(service().calls().at(1).args, (std::vector<uint64_t>{1, 5}));
  // The only row has rank 0 and is not stored. Both requests went well, so this shows that success
  // depends on the rows and not on the requests.
  EXPECT_FALSE(Success());
  Call(addr::kOnlineServiceTaskResults);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(OnlineTest, DownloadsAcceptSoundAttachmentsAndLeaveTheDestinationUntouchedOtherwise) {
  constexpr uint32_t kCapacity = 64;
  constexpr uint64_t kOwner = 0xB7;
  const std::string payload = "lap data 0123456789";
  // The sound attachment as python3 packs it, with zlib's CRC.
  const std::vector<uint8_t> sound = rex::testing::PythonStructPack(
      ">IIII19s", "100, 0x20110517, __import__('zlib').crc32(b'" + payload + "'), 19, b'" + payload + "'");
  // 16 header bytes and 19 of payload. Another size, such as an empty result, means that the
  // script did not run.
  ASSERT_EQ(sound.size(), 35u) << "python3 is needed";
  // Each damaged case is a fresh copy of the sound bytes with one edit, so a refusal can be traced
  // to that edit.
  auto with = [&](auto edit) {
    std::vector<uint8_t> b = sound;
    edit(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    bool accepted;
  };
  // Header words lie at offsets 0, 4, 8 and 12, so byte 9 is in the CRC and byte 20 is the fifth
  // payload byte. A length of 20 claims one byte more than the 19 present; cutting to 30 leaves 14
  // of them. The last case is sound in itself, but its 65 payload bytes exceed the capacity of 64.
  const Case cases[] = {
      {"sound", sound, true},
      {"forged length", with([](auto& b) { rex::StoreBE32(b.data() + 12, 0x7FFFFFF0); }), false},
      {"length one past the bytes", with([](auto& b) { rex::StoreBE32(b.data() + 12, 20); }), false},
      {"short download", with([](auto& b) { b.resize(30); }), false},
      {"header only cut", with([](auto& b) { b.resize(12); }), false},
      {"flipped CRC bit", with([](auto& b) { b[9] ^= 0x10; }), false},
      {"flipped payload bit", with([](auto& b) { b[20] ^= 0x01; }), false},
      {"other version", with([](auto& b) { rex::StoreBE32(b.data() + 4, 0x20110812); }), false},
      {"other magic", with([](auto& b) { rex::StoreBE32(b.data(), 101); }), false},
      {"payload above the capacity", Blob(std::string(kCapacity + 1, 'x')), false},
  };
  const uint32_t id = words_ + 48;
  rex::Store64(base(), id, kOwner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewService();
    service().Attachment(kOwner, 3, c.stored);
    // The 16 bytes beyond the capacity are filled with the same pattern, so a write past the end
    // would be seen.
    const uint32_t destination = Alloc(kCapacity + 16);
    rex::FillGuest(base(), destination, 0xEE, kCapacity + 16);
    ASSERT_TRUE(Start(addr::kStartAttachmentDownload, {id, destination, kCapacity, 0x221}));
    EXPECT_NE(RunToEnd(), 0);
    EXPECT_EQ(service().CallNames(), (Names{"StoragePathById", "Download"}));
    // The path is asked for under the owner's id, not the active user's, and for view 3.
    EXPECT_EQ(service().calls()[0].args, (std::vector<uint64_t>{kOwner, 1, 3}));
    const uint32_t length = words_ + 40;
    // The poll delivers the success byte and the payload length through these two addresses.
    Call(addr::kOnlineServiceTaskPoll, {words_ + 36, length});
    EXPECT_EQ(rex::Load8(base(), words_ + 36) != 0, c.accepted);
    const std::string landed = rex::LoadString(base(), destination, kCapacity + 16);
    if (c.accepted) {
      EXPECT_EQ(rex::Load32(base(), length), payload.size());
      EXPECT_EQ(landed.substr(0, payload.size()), payload);
      // The byte after the payload keeps its pattern: exactly 19 bytes are copied, with no
      // terminator and no header.
      EXPECT_EQ(rex::Load8(base(), destination + uint32_t(payload.size())), 0xEE);
    } else {
      EXPECT_EQ(rex::Load32(base(), length), 0u);
      // A refused attachment must not leave even a part of itself behind, so the whole destination
      // is compared.
      for (uint32_t i = 0; i < kCapacity + 16; ++i) ASSERT_EQ(rex::Load8(base(), destination + i), 0xEE) << i;
    }
    EXPECT_TRUE(heap7_.empty());
  }
}

TEST_F(OnlineTest, ACancelInTheMiddleOfARequestDeletesTheSessionFreesEveryBlockAndKeepsTheSuccessByte) {
  // Requests now stay pending until Complete is called, which lets the test stop between the start
  // of a request and its end. The stored -3000 beats the new -4000, so the write skips to the
  // session's end.
  service().CompleteOnDemand().Board(2, {MakeRow(1, kUser, -3000)});
  const std::vector<uint8_t> attachment(100, 0x5A);
  ASSERT_TRUE(Write({4000, 7}, 0x2211, attachment));
  // Through the stored result's read (which finds nothing better to write) into the session's end.
  for (int frame = 0; frame < 40 && Field(online_task::kState) != 7; ++frame) {
    // A frame may start a request and the call after it finishes that request. The limit of 40
    // frames stops the loop if state 7 does not come.
    Frame();
    service().Complete();
  }
  ASSERT_EQ(Field(online_task::kState), 7u);
  // This frame starts the request of state 7 and, without a Complete after it, leaves it pending.
  Frame();
  ASSERT_EQ(rex::Load8(base(), kTask + online_task::kBusy), 1) << "the session's end is pending";
  ASSERT_EQ(rex::Load32(base(), kTask + online_task::kRequest), 997u);
  Call(addr::kOnlineServiceTaskCancel);
  ASSERT_NE(RunToEnd(5), 0);
  EXPECT_NE(rex::Load32(base(), kTask + online_task::kRequest), 997u) << "the request was cancelled";
  // This delete comes from the end step, since the states that leave and delete the session did
  // not run.
  EXPECT_EQ(service().CallNames().back(), "Delete");
  EXPECT_TRUE(service().open_sessions().empty());
  EXPECT_EQ(Field(online_task::kSession), 0xFFFFFFFFu);
  EXPECT_TRUE(heap7_.empty()) << "every buffer of the task is freed";
  // A request still outstanding here could write into memory that has already been freed.
  EXPECT_EQ(service().Complete(), 0u) << "nothing completes into the block afterwards";
  // The success byte was set when the read of the stored result completed, and the end step does
  // not change it.
  EXPECT_TRUE(Success()) << "the write had nothing better to write";
}

TEST_F(OnlineTest, AFailedRequestEndsTheJobAtOnceWithoutSuccess) {
  struct Case {
    const char* call;
    uint32_t status;
    Names calls;
  };
  // The last call tells how far the session got. When its creation fails there is nothing to
  // delete; after a later failure the Delete is the one sent by the end step, without End or Leave
  // before it.
  const Case cases[] = {
      {"CreateSession", 1627, {"SetContext", "CreateSession"}},
      {"Join", 0x80151001u, {"SetContext", "CreateSession", "Join", "Delete"}},
      {"ReadStats", 1627, {"SetContext", "CreateSession", "Join", "Start", "ReadStats", "Delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    NewService();
    service().Fail(c.call, c.status);
    ASSERT_TRUE(Write({4000, 7}, 0x211));
    // Twenty frames are fewer than the wait of a finished write, so a failed job must not pass
    // through that wait.
    EXPECT_NE(RunToEnd(20), 0);
    EXPECT_EQ(service().CallNames(), c.calls);
    EXPECT_FALSE(Success());
    EXPECT_TRUE(service().open_sessions().empty()) << "the end step deletes a session that was created";
    EXPECT_TRUE(heap7_.empty());
  }
}

// ---- what the platform filled, read inside its buffer ----

class FilledBufferTest : public OnlineTest {
 protected:
  // A result buffer of `size` bytes holding one view of `rows` rows of which `fit` lie inside it.
  uint32_t LayResults(uint32_t claimed_rows, uint32_t fit, uint32_t view_id) {
    // The size covers only the rows that fit, while the view below may claim more. A reader that
    // trusts the claimed count would run past the end.
    const uint32_t size = guest::online::stats_results::kSize + guest::online::stats_view::kSize + guest::online::stats_row::kSize * fit;
    const std::vector<uint8_t> zeros(size);
    const uint32_t buffer = GuardedInput(std::span<const uint8_t>(zeros));
    rex::Store32(base(), buffer + guest::online::stats_results::kViewCount, 1);
    // The links inside the buffer are guest addresses, not offsets, so a reader has to check them
    // against the buffer and its size.
    rex::Store32(base(), buffer + guest::online::stats_results::kViews, buffer + guest::online::stats_results::kSize);
    const uint32_t view = buffer + guest::online::stats_results::kSize;
    rex::Store32(base(), view + guest::online::stats_view::kViewId, view_id);
    rex::Store32(base(), view + guest::online::stats_view::kTotalRows, 900);
    rex::Store32(base(), view + guest::online::stats_view::kRowCount, claimed_rows);
    rex::Store32(base(), view + guest::online::stats_view::kRows, view + guest::online::stats_view::kSize);
    for (uint32_t i = 0; i < fit; ++i) {
      const uint32_t row = view + guest::online::stats_view::kSize + guest::online::stats_row::kSize * i;
      rex::Store64(base(), row + guest::online::stats_row::kUserId, 0xD0 + i);
      rex::Store32(base(), row + guest::online::stats_row::kRank, i + 1);
      rex::Store64(base(), row + guest::online::stats_row::kRating, 100 - i);
      rex::FillGuest(base(), row + guest::online::stats_row::kName, 'N', guest::online::stats_row::kNameSize);  // not terminated
    }
    rex::Store32(base(), kTask + online_task::kStatsResults, buffer);
    rex::Store32(base(), kTask + online_task::kStatsResultsSize, size);
    // View 5 is what the task asked for. Results laid with another view id must be ignored.
    rex::Store32(base(), kTask + online_task::kSpecs, 5);
    rex::Store32(base(), kTask + online_task::kBoardMode, 2);
    // The reset clears rows left by an earlier layout in the same test.
    Call(addr::kOnlineServiceStateReset, {Results()});
    return buffer;
  }
};

TEST_F(FilledBufferTest, RowsAreReadOnlyInsideTheResultBufferAndTheRowCountIsTheRowsStored) {
  // The view claims 200 rows and three fit, so three must be stored and counted.
  LayResults(200, 3, 5);
  Call(addr::kLeaderboardRowsApply);
  EXPECT_EQ(RowCount(), 3u);
  EXPECT_EQ(StoredUsers(), (std::vector<uint64_t>{0xD0, 0xD1, 0xD2}));
  EXPECT_EQ(rex::LoadString(base(), Entry(0) + leaderboard_entry::kName), std::string(15, 'N')) << "an unterminated name is cut";
  Call(addr::kFriendsBoardApply);
  // The friends path reads the same buffer with no reset in between and again gives three rows,
  // not six.
  EXPECT_EQ(RowCount(), 3u);

  // The buffer is well formed but holds view 6 where the task asked for 5. The total keeps its
  // reset value and does not become 900.
  LayResults(2, 2, 6);
  Call(addr::kLeaderboardRowsApply);
  EXPECT_EQ(rex::Load32(base(), Results() + leaderboard_results::kTotalRows), 0xFFFFFFFFu) << "another view is not applied";

  const uint32_t buffer = LayResults(2, 2, 5);
  // Moves the pointer to the views out of the buffer while the count still claims one view.
  rex::Store32(base(), buffer + guest::online::stats_results::kViews, buffer + 0x1000);
  Call(addr::kLeaderboardRowsApply);
  Call(addr::kFriendsBoardApply);
  EXPECT_EQ(RowCount(), 0u) << "a view pointer outside the buffer is not followed";
}

TEST_F(FilledBufferTest, TheFriendsListIsReadOnlyInsideItsBuffer) {
  std::vector<uint8_t> list(2 * guest::online::friend_record::kSize);
  // The friend's id is the first field of a record, in big-endian order. The zeros after it leave
  // the status bits clear, so both friends count as accepted.
  rex::StoreBE64(list.data(), 0xF1);
  rex::StoreBE64(list.data() + guest::online::friend_record::kSize, 0xF2);
  rex::Store32(base(), kTask + online_task::kFriendsList, GuardedInput(std::span<const uint8_t>(list)));
  rex::Store32(base(), kTask + online_task::kFriendsListSize, uint32_t(list.size()));
  rex::Store64(base(), kTask + online_task::kUserId, kUser);
  rex::Store32(base(), kTask + online_task::kRequest + request_block::kStatus, 0);
  // The block claims 50 records, but the list has room for two. With the user in front that gives
  // the three ids expected below.
  rex::Store32(base(), kTask + online_task::kRequest + request_block::kTransferred, 50);
  Call(addr::kFriendsListApply);
  ASSERT_EQ(Field(online_task::kListedCount), 3u);
  const uint32_t users = Field(online_task::kListedUsers);
  EXPECT_EQ(rex::Load64(base(), users), kUser);
  // Entries are 8 bytes wide, so offset 16 is the third one, the second friend.
  EXPECT_EQ(rex::Load64(base(), users + 16), 0xF2u);
  // The list is memory laid by the test and not a block of the task's heap, so it is taken out of
  // the field before the end step frees what the task owns.
  rex::Store32(base(), kTask + online_task::kFriendsList, 0);
  Call(addr::kOnlineServiceTaskEnd, {kTask});
  EXPECT_TRUE(heap7_.empty());
}

}  // namespace
}  // namespace game::services::testing
