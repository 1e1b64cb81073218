// The platform's user and system-service calls as a run has them: user 0 signed in locally under a
// fixed id and never online, a fixed region and language, a network start-up without sockets, no
// member-list export; and what the calls refuse.
#include <string>
#include <tuple>

#include "guest/imports.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"
#include "rex/xam_state.h"

namespace guest {
namespace {

class XamTest : public rex::testing::GuestTest {
 protected:
  // Calls a guest address and returns the low 32 bits of its result.
  uint32_t Status(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
};

TEST_F(XamTest, ARunHasUserZeroSignedInLocallyAndNoOnlineService) {
  const uint32_t out = Alloc(0x1000);
  EXPECT_EQ(Status(kXamUserGetSigninState, {0}), 1u);
  // User 4 is past the last one, yet this call answers 0 for it like any user not signed in; the
  // sign-in information below refuses it with 87.
  for (uint32_t user : {1u, 2u, 3u, 4u}) EXPECT_EQ(Status(kXamUserGetSigninState, {user}), 0u) << user;

  EXPECT_EQ(Status(kUserGetSigninInfo, {0, 2, out}), 0u);
  EXPECT_EQ(rex::Load64(base(), out), rex::system::XamState::kLocalUserId);
  EXPECT_EQ(rex::Load32(base(), out + 8), 0u);
  // 1317 answers a valid user who is not signed in, 87 an index past 3 or a missing buffer.
  EXPECT_EQ(Status(kUserGetSigninInfo, {1, 2, out}), 1317u);
  EXPECT_EQ(Status(kUserGetSigninInfo, {4, 2, out}), 87u);
  EXPECT_EQ(Status(kUserGetSigninInfo, {0, 2, 0}), 87u) << "nowhere to write";

  // The word starts as 0xEE, so the 0 read below was written by the call. The status only says
  // that the question was answered.
  rex::Store32(base(), out, 0xEE);
  EXPECT_EQ(Status(kXamUserCheckPrivilege, {0, 254, out}), 0u);
  EXPECT_EQ(rex::Load32(base(), out), 0u) << "no privilege is held";

  EXPECT_EQ(Status(kXGetGameRegion, {}), 0x00FFu);
  EXPECT_EQ(Status(kXGetLanguage, {}), 1u);
  EXPECT_EQ(Status(kXOnlineStartup, {}), 0u);
  EXPECT_EQ(Status(kNetXNetStartup, {0}), 0u);
  // Cleared first, so the version read back must have been put there by the call.
  rex::FillGuest(base(), out, 0, 8);
  EXPECT_EQ(Status(kNetWsaStartup, {0x0202, out}), 0u);
  EXPECT_EQ(rex::Load16(base(), out), 0x0202);
  EXPECT_EQ(Status(kSystemExport2815, {1, out}), 0x80004001u);
  EXPECT_EQ(Status(kXInviteGetAcceptedInfo, {0, out}), 0x80004001u);
  EXPECT_EQ(Status(kOnlineStateQuery, {out}), 0x80004001u);
  EXPECT_EQ(Status(kMediaPlayerStateQuery, {out}), 0x80004001u);
  EXPECT_EQ(Status(kLinkWordQuery, {out}), 0u);
  EXPECT_EQ(rex::Load32(base(), out), 1u);
  rex::FillGuest(base(), out, 0xEE, 16);
  EXPECT_EQ(Status(kXamUserGetName, {0, out, 16}), 0u);
  EXPECT_EQ(rex::LoadString(base(), out, 16), rex::system::XamState::kLocalUserName);
}

// Names are cut to the buffer and always terminated; a buffer past the platform's 16 bytes, an empty
// one or one that cannot be written is refused.
TEST_F(XamTest, UserNamesAreCutToTheBufferAndTerminated) {
  // These answers replace those of a plain run: user 0 is no longer signed in, hence its 1317
  // below.
  rex::testing::FakeXam xam;
  xam.SignIn(1, 1, 0x11).Name(1, "ABCDEFGHIJKLMNOPQRST");
  const uint32_t out = Alloc(32);
  // The size counts the terminator: 16 keeps 15 letters, 4 keeps three, and 1 leaves an empty name
  // but still succeeds.
  const std::tuple<uint32_t, uint32_t, uint32_t, std::string> cases[] = {
      // user, size, status, name
      {1, 16, 0, "ABCDEFGHIJKLMNO"}, {1, 4, 0, "ABC"}, {1, 1, 0, ""},
      {1, 0, 87, ""}, {1, 17, 87, ""}, {0, 16, 1317, ""}, {4, 16, 87, ""},
  };
  for (const auto& [user, size, status, name] : cases) {
    // The fill reaches past the largest size tried, so the byte just after the buffer can be
    // checked.
    rex::FillGuest(base(), out, 0xEE, 32);
    EXPECT_EQ(Status(kXamUserGetName, {user, out, size}), status) << user << " " << size;
    if (status != 0) {
      // A refusal must come before the first write.
      EXPECT_EQ(rex::Load8(base(), out), 0xEE) << "nothing written";
      continue;
    }
    EXPECT_EQ(rex::LoadString(base(), out, size), name) << size;
    EXPECT_EQ(rex::Load8(base(), out + size), 0xEE) << "nothing past the buffer";
  }
  EXPECT_EQ(Status(kXamUserGetName, {1, 0, 16}), 87u) << "nowhere to write";
  xam.Answer([](rex::system::XamAnswers& a) {
    a.link_word_status = 0x80004001u;
  });
  EXPECT_EQ(Status(kLinkWordQuery, {out}), 0x80004001u);
}

TEST_F(XamTest, ListenersThatFailedDeliverNothingAndOthersOnePerCall) {
  const uint32_t out = Alloc(16);
  // The listener is created before the broadcasts, so both are queued for it.
  const uint32_t listener = Status(kXamNotifyCreateListener, {1, 8});
  kernel().BroadcastNotification(9, 1);
  // The same notification twice with different data: both must arrive, in order, and the second
  // may not replace the first.
  kernel().BroadcastNotification(9, 0);
  // Asked while two notifications wait, so the 0 is not due to an empty queue. The reads after it
  // show that neither was used up.
  for (uint32_t failed : {0u, 0xFFFFFFFFu}) EXPECT_EQ(Status(kXNotifyGetNext, {failed, 0, out, out + 4}), 0u);
  EXPECT_EQ(Status(kXNotifyGetNext, {listener, 0, out, out + 4}), 1u);
  EXPECT_EQ(rex::Load32(base(), out + 4), 1u);
  EXPECT_EQ(Status(kXNotifyGetNext, {listener, 0, out, out + 4}), 1u);
  EXPECT_EQ(rex::Load32(base(), out + 4), 0u);
  EXPECT_EQ(Status(kXNotifyGetNext, {listener, 0, out, out + 4}), 0u);
}

TEST_F(XamTest, FriendsAndLanguagesOutsideTheSettingsRange) {
  rex::testing::FakeXam xam;
  xam.SignIn(2, 2, 0x22).Befriend(2, 0x77).Befriend(2, 0x78);
  const uint32_t ids = Alloc(64), answer = Alloc(16);
  // Each id is 64 bits, laid as two words with the high one first, so 0 and 0x77 make the id 0x77.
  LayWords(ids, {0, 0x77, 0, 0x78, 0, 0x79});
  const std::tuple<uint32_t, uint32_t, uint32_t, uint32_t> cases[] = {
      // user, count, status, answer
      {2, 1, 0, 1}, {2, 2, 0, 1}, {2, 3, 0, 0}, {1, 1, 1317, 0xEE}, {2, 0, 87, 0xEE}, {2, 101, 87, 0xEE},
  };
  // The answer is 1 only if every listed id is a friend: a count of 3 takes in 0x79, which is
  // none, and gives 0. Counts of 0 and 101 are refused, and a refusal leaves the 0xEE in place.
  for (auto [user, count, status, expected] : cases) {
    rex::Store32(base(), answer, 0xEE);
    EXPECT_EQ(Status(kXamUserAreUsersFriends, {user, ids, count, answer, 0}), status) << user << " " << count;
    EXPECT_EQ(rex::Load32(base(), answer), expected) << user << " " << count;
  }
  // Settings 0 and 13 lie just outside the range and fall back to language 1, while 2 and 12 come
  // back unchanged.
  for (auto [setting, language] : {std::pair{0u, 1u}, {13u, 1u}, {12u, 12u}, {2u, 2u}}) {
    // The capture makes a copy by name because C++17 does not let a lambda capture a structured
    // binding directly.
    xam.Answer([setting = setting](rex::system::XamAnswers& a) { a.language = setting; });
    EXPECT_EQ(Status(kXGetLanguage, {}), language) << setting;
  }
}

}  // namespace
}  // namespace guest
