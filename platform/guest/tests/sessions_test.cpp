// The session service: the answer reader's bounds, the match rule of search procedure 0, the size
// protocol, and a cancel that returns only once the block is final.
#include <gtest/gtest.h>

#include "guest/imports.h"
#include "guest/net.h"
#include "guest/online.h"
#include "guest/sessions.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

using sessions::Answer;
using sessions::ContextValue;
using sessions::Property;
using sessions::SessionSummary;

SessionSummary Sample() {
  SessionSummary s;
  for (int i = 0; i < 60; ++i) s.info[i] = uint8_t(i * 7);
  s.open_public = 3;
  s.filled_public = 1;
  s.properties = {{0x10000004, 1, 3}, {0x1000001C, 1, 20110826}, {0x20008107, 2, 0x1122334455667788ull}};
  s.contexts = {{0x800A, 1}, {0x800B, 6}};
  return s;
}

TEST(SessionAnswerTest, ReadsWhatItWritesAndRefusesEveryCutOrOverLimit) {
  Answer a{42, {Sample(), Sample()}};
  const auto bytes = sessions::EncodeAnswer(a);
  auto back = sessions::ParseAnswer(bytes.data(), bytes.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, a);
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(sessions::ParseAnswer(bytes.data(), n).has_value()) << n;
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(sessions::ParseAnswer(longer.data(), longer.size()).has_value());
  // Counts past the limits, an unknown type, a 32-bit value too wide.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  const size_t session0 = 13, props0 = session0 + 60 + 16 + 2;
  const Case cases[] = {{"26 sessions", 12, 26},
                        {"33 properties", session0 + 76, 33},
                        {"9 contexts", session0 + 77, 9},
                        {"type 3", props0 + 4, 3},
                        {"wide 32-bit value", props0 + 5, 1}};
  for (const Case& c : cases) {
    auto bad = bytes;
    bad[c.at] = c.value;
    EXPECT_FALSE(sessions::ParseAnswer(bad.data(), bad.size()).has_value()) << c.name;
  }
  EXPECT_FALSE(sessions::ParseAnswer(nullptr, 0).has_value());
}

TEST(SessionAnswerTest, ProcedureZeroMatchesVersionContextsAndSettingRanges) {
  const SessionSummary s = Sample();
  struct Case {
    const char* name;
    std::vector<Property> search;
    std::vector<ContextValue> contexts;
    bool match;
  };
  const Case cases[] = {
      {"nothing asked", {}, {}, true},
      {"version and contexts equal", {{0x1000001D, 1, 20110826}}, {{0x800A, 1}, {0x800B, 6}}, true},
      {"other version", {{0x1000001D, 1, 20110827}}, {}, false},
      {"other mode", {}, {{0x800B, 5}}, false},
      {"context the session lacks", {}, {{0x800C, 0}}, false},
      {"setting within", {{0x10000005, 1, 2}, {0x10000006, 1, 4}}, {}, true},
      {"bounds either way round", {{0x10000005, 1, 3}, {0x10000006, 1, 0}}, {}, true},
      {"setting above", {{0x10000005, 1, 0}, {0x10000006, 1, 2}}, {}, false},
      {"setting the session lacks", {{0x10000008, 1, 0}, {0x10000009, 1, 9}}, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sessions::Matches(s, c.search, c.contexts), c.match) << c.name;
}

class SessionServiceTest : public rex::testing::GuestTest {};

TEST_F(SessionServiceTest, SizeProtocolAndCancelThatWaits) {
  net::Context console;
  net::ScopedSelect in(console);
  const uint32_t size = Alloc(4), block = Alloc(28), buffer = Alloc(0x6000);
  rex::Store32(base(), size, 0);
  Call(kSessionRequestSearchById, {0x1234, 0, size, 0, 0});
  EXPECT_EQ(uint32_t(Result()), 122u);
  EXPECT_EQ(rex::Load32(base(), size), 8u + 92 + 32 * 24 + 8 * 8);
  Call(kOverlappedExtendedError, {0});
  EXPECT_EQ(uint32_t(Result()), 122u);  // the thread's last error
  rex::Store32(base(), size, 100);  // too small for its answer: 122 again
  Call(kSessionRequestSearchById, {0x1234, 0, size, buffer, block});
  EXPECT_EQ(uint32_t(Result()), 122u);
  rex::Store32(base(), size, 0x6000);
  // Another console that does not answer keeps the search running until the cancel.
  sessions::SetAnswersSilent(true);
  net::Context quiet;
  {
    net::ScopedSelect q(quiet);
    Call(kUserContextSet, {0, 0x800B, 1});  // its service opens its endpoint
  }
  Call(kSessionRequestSearchById, {0x1234, 0, size, buffer, block});
  ASSERT_EQ(uint32_t(Result()), 997u);
  Call(kCancelAsyncRequest, {block});
  EXPECT_EQ(uint32_t(Result()), 0u);
  EXPECT_EQ(rex::Load32(base(), block), 995u);  // final when the cancel returned
  sessions::SetAnswersSilent(false);
  Call(kCancelAsyncRequest, {block});
  EXPECT_EQ(uint32_t(Result()), 1168u);
}

TEST_F(SessionServiceTest, RequestsOnABlockCompleteResultsFirst) {
  net::Context console;
  net::ScopedSelect in(console);
  const uint32_t out = Alloc(128), block = Alloc(28);
  const uint32_t nonce = out, info = out + 8, handle = out + 72;
  Call(kSessionCreate, {0x42F, 0, 4, 0, nonce, info, block, handle});
  ASSERT_EQ(uint32_t(Result()), 997u);
  ASSERT_TRUE(sessions::WaitForServiceIdle());
  EXPECT_EQ(rex::Load32(base(), block), 0u);
  EXPECT_NE(rex::Load64(base(), info), 0u);
  const uint32_t h = rex::Load32(base(), handle);
  Call(kSessionRequestDelete, {h, 0});
  EXPECT_EQ(uint32_t(Result()), 0u);
  Call(kCloseObjectHandle, {h});
  Call(kSessionRequestDelete, {h, 0});
  EXPECT_EQ(uint32_t(Result()), 6u);  // closed
  // Bad arguments are refused at once with the thread's last error.
  Call(kSessionCreate, {0, 7, 4, 0, nonce, info, 0, handle});
  EXPECT_EQ(uint32_t(Result()), 87u);
}

// A console that joins names the host's session: the information it passes stays as it is, and its
// own view of the session is not listed to other consoles.
TEST_F(SessionServiceTest, AJoinersCreateKeepsTheHostsInformationAndIsNotListed) {
  net::Context host, joiner;
  const uint32_t out = Alloc(256), block = Alloc(28), size = Alloc(4), buffer = Alloc(0x2000);
  const uint32_t nonce = out, info = out + 8, handle = out + 72, joined_info = out + 128;
  {
    net::ScopedSelect in(host);
    Call(kSessionCreate, {0x42F, 0, 4, 0, nonce, info, block, handle});
    ASSERT_EQ(uint32_t(Result()), 997u);
    ASSERT_TRUE(sessions::WaitForServiceIdle());
  }
  for (uint32_t i = 0; i < 60; ++i) rex::Store8(base(), joined_info + i, rex::Load8(base(), info + i));
  {
    net::ScopedSelect in(joiner);
    rex::Store64(base(), nonce, 0x5555);
    Call(kSessionCreate, {0x42E, 0, 4, 0, nonce, joined_info, block, handle + 4});
    ASSERT_EQ(uint32_t(Result()), 997u);
    ASSERT_TRUE(sessions::WaitForServiceIdle());
    EXPECT_EQ(rex::Load32(base(), block), 0u);
  }
  for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(rex::Load8(base(), joined_info + i), rex::Load8(base(), info + i)) << i;
  EXPECT_EQ(rex::Load64(base(), nonce), 0x5555u);
  // Only the host's console answers for the session: a third console finds exactly one.
  net::Context third;
  net::ScopedSelect in(third);
  rex::Store32(base(), size, 0x2000);
  Call(kSessionRequestSearchById, {rex::Load64(base(), info), 0, size, buffer, block});
  ASSERT_EQ(uint32_t(Result()), 997u);
  ASSERT_TRUE(sessions::WaitForServiceIdle());
  EXPECT_EQ(rex::Load32(base(), block), 0u);
  EXPECT_EQ(rex::Load32(base(), buffer), 1u);
  for (uint32_t h : {rex::Load32(base(), handle), rex::Load32(base(), handle + 4)}) Call(kCloseObjectHandle, {h});
}

// Without a statistics service the online task's session messages go to this service: join, leave,
// start, end and delete through the messaging call on the session's object; other handles still
// find no service.
TEST_F(SessionServiceTest, SessionMessagesOfItsSessionsWithoutAStatisticsService) {
  net::Context console, other;
  const uint32_t out = Alloc(256), block = Alloc(28), size = Alloc(4), buffer = Alloc(0x2000), args = Alloc(32);
  const uint32_t nonce = out, info = out + 8, handle = out + 72, object = out + 76, users = out + 80, slots = out + 96;
  net::ScopedSelect in(console);
  rex::FillGuest(base(), info, 0, 60);
  Call(kSessionCreate, {0x706, 0, 1, 0, nonce, info, block, handle});
  ASSERT_EQ(uint32_t(Result()), 997u);
  ASSERT_TRUE(sessions::WaitForServiceIdle());
  const uint64_t id = rex::Load64(base(), info);
  ASSERT_NE(id, 0u) << "a session of its own draws its information";
  {
    // A second create with the first one's information left in place is a session of its own too.
    const uint32_t again = Alloc(128);
    for (uint32_t i = 0; i < 60; ++i) rex::Store8(base(), again + 8 + i, rex::Load8(base(), info + i));
    Call(kSessionCreate, {0x706, 0, 1, 0, again, again + 8, block, again + 72});
    ASSERT_EQ(uint32_t(Result()), 997u);
    ASSERT_TRUE(sessions::WaitForServiceIdle());
    EXPECT_NE(rex::Load64(base(), again + 8), id);
    Call(kCloseObjectHandle, {rex::Load32(base(), again + 72)});
  }
  const uint32_t h = rex::Load32(base(), handle);
  Call(kXamSessionRefObjByHandle, {h, object});
  ASSERT_EQ(uint32_t(Result()), 0u);
  // Filled slots as another console's search by id sees them.
  auto filled = [&]() -> int {
    net::ScopedSelect look(other);
    rex::Store32(base(), size, 0x2000);
    Call(kSessionRequestSearchById, {id, 0, size, buffer, block});
    if (uint32_t(Result()) != 997u || !sessions::WaitForServiceIdle()) return -2;
    if (rex::Load32(base(), buffer) == 0) return -1;
    const uint32_t record = rex::Load32(base(), buffer + 4);
    return int(rex::Load32(base(), record + 68) + rex::Load32(base(), record + 72));
  };
  rex::Store64(base(), users, 0x0009000000000042ull);
  rex::Store32(base(), slots, 0);
  auto message = [&](uint32_t m, std::initializer_list<uint32_t> words) {
    uint32_t i = 0;
    for (uint32_t w : words) rex::Store32(base(), args + 4 * i++, w);
    Call(kXMsgStartIORequest, {rex::Load32(base(), object), m, block, args, 16});
    const uint32_t r = uint32_t(Result());
    EXPECT_TRUE(sessions::WaitForServiceIdle());
    EXPECT_EQ(rex::Load32(base(), block), 0u) << std::hex << m;
    return r;
  };
  EXPECT_EQ(message(online::kMessageSessionJoin, {h, 1, users, slots}), 997u);
  EXPECT_EQ(filled(), 2);
  EXPECT_EQ(message(online::kMessageSessionStart, {h, 0}), 997u);
  EXPECT_EQ(message(online::kMessageSessionEnd, {h}), 997u);
  EXPECT_EQ(message(online::kMessageSessionLeave, {h, 1, users}), 997u);
  EXPECT_EQ(filled(), 1);
  EXPECT_EQ(message(online::kMessageSessionDelete, {h}), 997u);
  EXPECT_EQ(filled(), -1);
  // Statistics messages and foreign handles still find no service.
  Call(kXMsgStartIORequest, {h, online::kMessageStatsWrite, block, args, 24});
  EXPECT_EQ(uint32_t(Result()), online::kErrorNoService);
  Call(kXamSessionRefObjByHandle, {0x1234, object});
  EXPECT_EQ(uint32_t(Result()), online::kErrorNoService);
  Call(kCloseObjectHandle, {h});
}

}  // namespace
}  // namespace guest
