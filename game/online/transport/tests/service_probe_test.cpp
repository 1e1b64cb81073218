/*
 * Drives the service probe and the applying of quality results through their guest addresses, on a
 * lobby built word by word in guest memory. One fixture gives the lobby an event table that leads
 * to a single fake; the other extends it with a session list and a result whose entries are tied
 * to list entries by 64-bit key. Tests write guest words, call an address, then check the return
 * value, the lobby's words and the fakes' records. Within a test each call starts from the state
 * the previous one left, so the lines cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {
namespace {

class ServiceProbeTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    L_ = Alloc(lobby::kSize);
    const uint32_t vtable = Alloc(4 * lobby::kEventSlotCount);
    // Every slot leads to the same fake, so an event raised through any of them is recorded rather
    // than jumping through an unfilled slot.
    for (uint32_t i = 0; i < lobby::kEventSlotCount; ++i) rex::Store32(base(), vtable + 4 * i, addr::kLobbyEventStandIn);
    rex::Store32(base(), L_, vtable);
    measured_ = &FakeAt(addr::kLobbyEventStandIn);
  }
  void TearDown() override {
    // The silence switch is set through a free function and not held by the fixture, so it is put
    // back here or a later test could start with a silent service.
    guest::net::SetServiceSilent(false);
    // A probe still marked running holds a result record, which has to be released while guest
    // memory still exists.
    if (rex::Load32(base(), L_ + lobby::kProbeRunning)) Call(guest::kNetXNetQosRelease, {rex::Load32(base(), L_ + lobby::kProbeResult)});
    GuestTest::TearDown();
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Running() const { return rex::Load32(base(), L_ + lobby::kProbeRunning); }

  uint32_t L_ = 0;
  rex::testing::Fake* measured_ = nullptr;
};

TEST_F(ServiceProbeTest, AnAnsweredProbeIsFollowedByTheNextAndASilentOneEndsIt) {
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);  // nothing running
  ASSERT_EQ(Run(addr::kServiceProbeStart, {L_}), 0u);
  EXPECT_EQ(Running(), 1u);
  const uint32_t first = rex::Load32(base(), L_ + lobby::kProbeResult);
  EXPECT_EQ(rex::Load32(base(), first), 1u);            // one entry
  EXPECT_EQ(rex::Load8(base(), first + 8), 0x03);       // complete, answered
  EXPECT_EQ(Run(addr::kServiceProbeStart, {L_}), 0u);   // one at a time
  EXPECT_EQ(rex::Load32(base(), L_ + lobby::kProbeResult), first);

  // This poll consumes the answered result and starts the next probe while the service still
  // answers. That is why the poll after the switch to silence still returns 1: it reads the
  // answered result and only the probe it starts gets flags 0x01.
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);
  EXPECT_EQ(Running(), 1u);
  guest::net::SetServiceSilent(true);
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);  // the answered one, followed by a silent one
  EXPECT_EQ(rex::Load8(base(), rex::Load32(base(), L_ + lobby::kProbeResult) + 8), 0x01);
  // Complete without an answer gives 0 and stops the chain. The 0 is reported once: with nothing
  // running, the poll after it returns 1 again.
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 0u);
  EXPECT_EQ(Running(), 0u);
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);
}

TEST_F(ServiceProbeTest, AProbeStillRunningOrRefusedOrOnOwnTransport) {
  // A hand-made record replaces a real probe's result. Its flags byte is left as allocated and
  // read as 0, and the release is faked because the network layer never issued this address.
  const uint32_t record = Alloc(32);
  rex::Store32(base(), L_ + lobby::kProbeResult, record);
  rex::Store32(base(), L_ + lobby::kProbeRunning, 1);
  rex::testing::Fake& release = FakeAt(guest::kNetXNetQosRelease);
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);  // flags 0: not complete
  EXPECT_EQ(release.count(), 0u);
  // Completed and answered, but the next probe is refused: the poll still reports the link.
  rex::Store8(base(), record + 8, 0x03);
  // A non-zero lookup result makes every start from here on fail, both the one inside the poll and
  // the direct one.
  rex::testing::Fake& lookup = FakeAt(guest::kNetXNetQosServiceLookup).Returns(10050);
  EXPECT_EQ(Run(addr::kServiceProbePoll, {L_}), 1u);
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(Running(), 0u);
  EXPECT_EQ(Run(addr::kServiceProbeStart, {L_}), 0x80004005u);
  EXPECT_EQ(Running(), 0u);
  rex::Store8(base(), L_ + lobby::kOwnTransport, 1);
  EXPECT_EQ(Run(addr::kServiceProbeStart, {L_}), 0u);
  // The two lookups are the poll's restart and the refused start. The start on own transport
  // returned 0 without making a third.
  EXPECT_EQ(lookup.count(), 2u);
  EXPECT_EQ(Running(), 0u);
}

// Online session list entries with lookup keys and a quality result of probed keys.
class SessionListTest : public ServiceProbeTest {
 protected:
  void SetUp() override {
    ServiceProbeTest::SetUp();
    // An 8-byte header, whose first word is the entry count, and room for five entries of 24
    // bytes.
    result_ = Alloc(8 + 24 * 5);
    rex::Store32(base(), L_ + lobby::kQosRunning, 1);
    rex::Store32(base(), L_ + lobby::kQosResult, result_);
  }
  void Entries(const std::vector<uint64_t>& keys) {
    // Must run before Entry() is used, since it sets the base address. The 16 spare bytes keep the
    // allocation from being empty when no keys are given.
    list_ = Alloc(session_entry::kSize * uint32_t(keys.size()) + 16);
    for (size_t i = 0; i < keys.size(); ++i) {
      rex::Store32(base(), Entry(i) + session_entry::kLookupKey, uint32_t(keys[i] >> 32));
      rex::Store32(base(), Entry(i) + session_entry::kLookupKey + 4, uint32_t(keys[i]));
    }
    const uint32_t v = L_ + lobby::kOnlineSessions;
    rex::Store32(base(), v, list_);
    // The vector's three words are begin, end and end of storage. Entry(n) is one past the last
    // entry, so the list is exactly full.
    rex::Store32(base(), v + 4, Entry(keys.size()));
    rex::Store32(base(), v + 8, Entry(keys.size()));
  }
  // Result entry k measured the probed key with the figures.
  void Result(uint32_t k, uint64_t key, uint16_t f1, uint16_t f2) {
    // The count only grows: writing entries 0 and 1 takes it to 1 and then 2, while a count
    // already forced to 400 stays at 400 when entry 2 is written.
    rex::Store32(base(), result_, std::max(rex::Load32(base(), result_), k + 1));
    rex::Store32(base(), L_ + lobby::kQosKeys + 8 * k, uint32_t(key >> 32));
    rex::Store32(base(), L_ + lobby::kQosKeys + 8 * k + 4, uint32_t(key));
    // The two figures are halfwords at bytes 12 and 14 of the result entry.
    rex::Store16(base(), result_ + 8 + 24 * k + 12, f1);
    rex::Store16(base(), result_ + 8 + 24 * k + 14, f2);
  }
  uint32_t Entry(size_t i) const { return list_ + session_entry::kSize * uint32_t(i); }
  uint32_t result_ = 0, list_ = 0;
};

// Entries 1 and 2 share a key, so the test can tell "first entry of the key" from "first
// unmeasured entry of the key". Only entry 1 may ever be filled, even when the same result is
// applied twice.
TEST_F(SessionListTest, AResultGoesToTheFirstUnmeasuredEntryOfItsKey) {
  Entries({0x100000001ull, 0x200000002ull, 0x200000002ull});
  Result(0, 0x200000002ull, 30, 40);
  Result(1, 0x900000009ull, 1, 2);
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 0}), 1u);
  EXPECT_EQ(rex::Load16(base(), Entry(1) + session_entry::kFigure1), 30);
  EXPECT_EQ(rex::Load16(base(), Entry(1) + session_entry::kFigure2), 40);
  EXPECT_EQ(rex::Load8(base(), Entry(1) + session_entry::kMeasured), 1);
  ASSERT_EQ(measured_->count(), 1u);
  EXPECT_EQ(measured_->calls()[0].r3, L_);
  EXPECT_EQ(measured_->calls()[0].r4, 0x200000002ull);
  // The event receives the address of the figures inside the list entry, not a copy of their
  // values.
  EXPECT_EQ(uint32_t(measured_->calls()[0].r5), Entry(1) + session_entry::kFigure1);
  // Again: the first entry of the key is measured already; the second never is.
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 0}), 0u);
  EXPECT_EQ(rex::Load8(base(), Entry(2) + session_entry::kMeasured), 0);
  EXPECT_EQ(measured_->count(), 1u);
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 1}), 0u);   // key not listed
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 2}), 0u);   // past the result's entries
  // The count is raised to 400 so that index 300 passes the count check and only the limit on
  // probed keys can turn it down.
  rex::Store32(base(), result_, 400);
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 300}), 0u); // past the probed keys
  rex::Store32(base(), L_ + lobby::kQosRunning, 0);
  // Key 0x100000001 belongs to entry 0, which is listed and unmeasured, and index 2 is below the
  // count of 400. The cleared running word is therefore the only reason left for the 0.
  Result(2, 0x100000001ull, 5, 6);
  EXPECT_EQ(Run(addr::kSessionListApplyProbe, {L_, 2}), 0u);   // no lookup running
  EXPECT_EQ(measured_->count(), 1u);
}

TEST_F(SessionListTest, MeasuredEntriesSortFirstByTheSecondFigure) {
  struct Spec {
    bool measured;
    uint16_t figure;
  };
  const std::vector<Spec> specs = {{false, 0}, {true, 80}, {true, 20}, {true, 0xFFFF}, {false, 5}, {true, 20}};
  Entries(std::vector<uint64_t>(specs.size(), 0));
  for (size_t i = 0; i < specs.size(); ++i) {
    rex::Store8(base(), Entry(i) + session_entry::kMeasured, specs[i].measured);
    rex::Store16(base(), Entry(i) + session_entry::kFigure2, specs[i].figure);
  }
  // The guest comparison is used directly as std::sort's predicate, so it has to be a strict
  // ordering: equal figures must compare false both ways.
  auto before = [&](uint32_t a, uint32_t b) { return Run(addr::kSessionEntryBefore, {a, b}) == 1; };
  EXPECT_TRUE(before(Entry(2), Entry(1)));
  EXPECT_FALSE(before(Entry(1), Entry(2)));
  EXPECT_FALSE(before(Entry(2), Entry(5)));  // equal figures: neither first
  EXPECT_TRUE(before(Entry(3), Entry(0)));   // 0xFFFF still before unmeasured
  // Both entries are unmeasured, so their figures 0 and 5 are ignored and neither comes first.
  EXPECT_FALSE(before(Entry(0), Entry(4)));
  std::vector<uint32_t> order;
  for (size_t i = 0; i < specs.size(); ++i) order.push_back(Entry(i));
  std::sort(order.begin(), order.end(), before);
  std::vector<int> figures;
  // Unmeasured entries are written as -1, which keeps their leftover figures, and their order
  // among themselves, out of the expected list.
  for (uint32_t e : order) figures.push_back(rex::Load8(base(), e + session_entry::kMeasured) ? rex::Load16(base(), e + session_entry::kFigure2) : -1);
  EXPECT_EQ(figures, (std::vector<int>{20, 20, 80, 0xFFFF, -1, -1}));
}

}  // namespace
}  // namespace game::online::testing
