#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "guest/imports.h"
#include "guest/net.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/shutdown_hooks.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSession = 0x1122334455667788ull, kOtherSession = 0x0102030405060708ull;

// Two consoles on 127.0.0.1 (a host that listens, a searcher that looks up) and a third that never
// listens. The service thread runs on the fake clock: each Pump moves it one step.
class NetProbesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    scratch_ = Alloc(1024);
  }
  uint32_t Listen(net::Context& c, uint64_t session, uint32_t flags) {
    net::ScopedSelect in(c);
    const uint32_t id = scratch_ + 512;
    rex::Store32(base(), id, uint32_t(session >> 32));
    rex::Store32(base(), id + 4, uint32_t(session));
    Call(kNetXNetQosListen, {id, 0, 0, 0x10000, flags});
    return uint32_t(Result());
  }
  // Looks up (context, session) pairs from the searcher with 8 probes each; returns the call's result.
  uint32_t Lookup(const std::vector<std::pair<net::Context*, uint64_t>>& targets, uint32_t probes = 8) {
    const uint32_t n = uint32_t(targets.size());
    const uint32_t blocks = scratch_, ids = scratch_ + 256, lists = scratch_ + 384;
    for (uint32_t k = 0; k < n; ++k) {
      {
        net::ScopedSelect in(*targets[k].first);
        Call(kNetXNetGetTitleXnAddr, {blocks + 36 * k});
      }
      rex::Store32(base(), ids + 8 * k, uint32_t(targets[k].second >> 32));
      rex::Store32(base(), ids + 8 * k + 4, uint32_t(targets[k].second));
      rex::Store32(base(), lists + 4 * k, blocks + 36 * k);
      rex::Store32(base(), lists + 32 + 4 * k, ids + 8 * k);
      rex::Store32(base(), lists + 64 + 4 * k, 0);
    }
    net::ScopedSelect in(searcher_);
    rex::Store32(base(), scratch_ + 1020, 0);
    const uint32_t r = uint32_t(rex::CallGuestWithStack(
        ctx, base(), kNetXNetQosLookup,
        {n, lists, lists + 32, lists + 64, 0, 0, 0, probes, 0x10000, 0, 0, scratch_ + 1020}));
    record_ = rex::Load32(base(), scratch_ + 1020);
    return r;
  }
  // Moves the fake clock and waits for the service thread's step at the new time.
  void Pump(uint64_t ns) {
    const uint64_t at = rex::chrono::Clock::QueryHostTickCount() + ns;
    rex::chrono::Clock::AdvanceFake(ns);
    ASSERT_TRUE(net::WaitForServiceStep(at));
  }
  uint32_t Pending() const { return rex::Load32(base(), record_ + 4); }
  uint8_t Flags(uint32_t k) const { return rex::Load8(base(), record_ + 8 + 24 * k); }
  uint16_t Entry16(uint32_t k, uint32_t offset) const { return rex::Load16(base(), record_ + 8 + 24 * k + offset); }

  net::Context host_, searcher_, silent_;
  uint32_t scratch_ = 0, record_ = 0;
};

TEST_F(NetProbesTest, AListeningContextAnswersEveryProbe) {
  ASSERT_EQ(Listen(host_, kSession, 9), 0u);
  ASSERT_EQ(Lookup({{&host_, kSession}}), 0u);
  ASSERT_NE(record_, 0u);
  EXPECT_EQ(rex::Load32(base(), record_), 1u);
  EXPECT_EQ(Pending(), 1u);
  EXPECT_EQ(Flags(0), 0u);  // nothing measured before the service ran
  for (int step = 0; step < 10 && Pending() != 0; ++step) Pump(5 * kMs);
  ASSERT_EQ(Pending(), 0u);
  EXPECT_EQ(Flags(0), 0x03);  // complete, answered
  EXPECT_EQ(Entry16(0, 2), 8u);  // probes sent
  EXPECT_EQ(Entry16(0, 4), 8u);  // answers
  // Probes go out on one step and their answers are taken on the next: one step of the tick clock.
  EXPECT_EQ(Entry16(0, 12), 5u);
  EXPECT_EQ(Entry16(0, 14), 5u);
  Call(kNetXNetQosRelease, {record_});
}

TEST_F(NetProbesTest, SilentTargetsCompleteUnansweredAtTheDeadline) {
  ASSERT_EQ(Listen(host_, kSession, 9), 0u);
  // The host listens for another session than the second target names; the third never listens.
  ASSERT_EQ(Lookup({{&host_, kSession}, {&host_, kOtherSession}, {&silent_, kSession}}), 0u);
  Pump(5 * kMs);  // probes out
  Pump(5 * kMs);  // the answered target completes
  EXPECT_EQ(Flags(0), 0x03);
  EXPECT_EQ(Flags(1), 0u);
  EXPECT_EQ(Flags(2), 0u);
  EXPECT_EQ(Pending(), 2u);
  Pump(989 * kMs);  // one millisecond short of a second after the lookup
  EXPECT_EQ(Flags(1), 0u);
  EXPECT_EQ(Pending(), 2u);
  Pump(1 * kMs);
  EXPECT_EQ(Pending(), 0u);
  for (uint32_t k : {1u, 2u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Flags(k), 0x01);  // complete, not answered
    EXPECT_EQ(Entry16(k, 2), 8u);
    EXPECT_EQ(Entry16(k, 4), 0u);
    EXPECT_EQ(Entry16(k, 12), 0xFFFFu);
    EXPECT_EQ(Entry16(k, 14), 0xFFFFu);
  }
  EXPECT_EQ(Entry16(0, 14), 5u);  // the answered entry keeps its figures
  Call(kNetXNetQosRelease, {record_});
}

TEST_F(NetProbesTest, ListenFlagsStopAndResumeAnswering) {
  struct Case {
    uint32_t flags;
    uint8_t expected;  // flags byte of the entry after the lookup
  };
  const std::vector<Case> cases = {{9, 0x03}, {10, 0x01}, {9, 0x03}, {16, 0x01}, {1, 0x03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(Listen(host_, kSession, c.flags), 0u);
    ASSERT_EQ(Lookup({{&host_, kSession}}), 0u);
    for (int step = 0; step < 4 && Pending() != 0; ++step) Pump(500 * kMs);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(Flags(0), c.expected);
    Call(kNetXNetQosRelease, {record_});
  }
}

TEST_F(NetProbesTest, AReleasedLookupIsNeverWrittenAgain) {
  ASSERT_EQ(Lookup({{&silent_, kSession}}), 0u);
  const uint32_t released = record_;
  Pump(5 * kMs);
  Call(kNetXNetQosRelease, {released});
  Pump(2000 * kMs);
  EXPECT_EQ(rex::Load8(base(), released + 8), 0u);
  // The service keeps working for new lookups.
  ASSERT_EQ(Listen(host_, kSession, 9), 0u);
  ASSERT_EQ(Lookup({{&host_, kSession}}), 0u);
  Pump(5 * kMs);
  Pump(5 * kMs);
  EXPECT_EQ(Flags(0), 0x03);
  Call(kNetXNetQosRelease, {record_});
}

TEST_F(NetProbesTest, AContextThatEndsStopsAnswering) {
  auto leaving = std::make_unique<net::Context>();
  ASSERT_EQ(Listen(*leaving, kSession, 9), 0u);
  ASSERT_EQ(Lookup({{leaving.get(), kSession}}), 0u);
  Pump(5 * kMs);
  Pump(5 * kMs);
  ASSERT_EQ(Flags(0), 0x03);
  Call(kNetXNetQosRelease, {record_});
  // The same title address block, looked up again once the context has gone.
  const uint32_t lists = scratch_ + 384;
  leaving.reset();
  {
    net::ScopedSelect in(searcher_);
    ASSERT_EQ(uint32_t(rex::CallGuestWithStack(ctx, base(), kNetXNetQosLookup,
                                               {1, lists, lists + 32, lists + 64, 0, 0, 0, 8, 0x10000, 0, 0, scratch_ + 1020})),
              0u);
  }
  record_ = rex::Load32(base(), scratch_ + 1020);
  for (int step = 0; step < 4 && Pending() != 0; ++step) Pump(500 * kMs);
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(Flags(0), 0x01);
  Call(kNetXNetQosRelease, {record_});
}

TEST_F(NetProbesTest, ShutdownStopsTheServiceThread) {
  ASSERT_EQ(Listen(host_, kSession, 9), 0u);
  ASSERT_EQ(Lookup({{&silent_, kSession}}), 0u);
  const uint32_t pending = record_;
  Pump(5 * kMs);
  rex::system::RunShutdownHooks(kernel());  // returns only once the thread has ended
  rex::chrono::Clock::AdvanceFake(2000 * kMs);
  EXPECT_EQ(rex::Load8(base(), pending + 8), 0u);  // nobody completes it any more
  EXPECT_EQ(Listen(host_, kSession, 9), 0x80004005u);
  EXPECT_EQ(Lookup({{&host_, kSession}}), 0x80004005u);
  Call(kNetXNetQosRelease, {pending});
}

TEST_F(NetProbesTest, BadLookupsAreRefused) {
  ASSERT_EQ(Listen(host_, kSession, 9), 0u);
  EXPECT_EQ(Lookup({}), 0x80004005u);
  EXPECT_EQ(Lookup({{&host_, kSession}}, 0), 0x80004005u);
  EXPECT_EQ(Lookup({{&host_, kSession}}, 33), 0x80004005u);
  net::ScopedSelect in(searcher_);
  const uint32_t out = scratch_ + 1020, lists = scratch_ + 384;
  EXPECT_EQ(uint32_t(rex::CallGuestWithStack(ctx, base(), kNetXNetQosLookup,
                                             {65, lists, lists + 32, lists + 64, 0, 0, 0, 8, 0x10000, 0, 0, out})),
            0x80004005u);
  // A pointer list that points nowhere.
  EXPECT_EQ(uint32_t(rex::CallGuestWithStack(ctx, base(), kNetXNetQosLookup,
                                             {1, 0x10, 0x10, 0, 0, 0, 0, 8, 0x10000, 0, 0, out})),
            0x80004005u);
  Call(kNetXNetQosListen, {0x10, 0, 0, 0x10000, 9});
  EXPECT_EQ(uint32_t(Result()), 0x80004005u);
}

}  // namespace
}  // namespace guest
