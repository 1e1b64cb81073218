/*
 * Drives the online service task by calling guest routines by address and reading the guest memory
 * they leave behind. A test starts a job with `Write` or `Read`, steps it with `Frame` or
 * `RunToEnd`, then asks `Success` for the outcome and the row accessors for the stored
 * leaderboard. The helpers share one small guest block for arguments and the poll's output, and a
 * state history that grows for the whole test.
 */
#pragma once
// The online service task's fixture: the platform's users scripted through FakeXam (user 0 signed
// in online as 0xA0 and playing), the online service through FakeOnlineService, the real registry
// and the services' start-up, and heap 7 over a guard-page heap, whose live blocks a test reads.
// A frame is one registry update; it records the task's state at its start.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/addresses.h"
#include "guest/online.h"
#include "guest/testing/fake_online.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {

constexpr uint32_t kTask = addr::kOnlineServiceTask;
constexpr uint64_t kUser = 0xA0;
constexpr uint32_t kOver = 16;

// The parameters run rank then user, while the row is built user first. An empty name becomes "P"
// and the user in decimal, so user 0xA0 is named "P160".
inline guest::online::Row MakeRow(uint32_t rank, uint64_t user, int64_t rating, std::string name = "",
                       std::vector<guest::online::Column> columns = {}) {
  return {user, rank, rating, name.empty() ? "P" + std::to_string(user) : name, std::move(columns)};
}

class OnlineTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    xam_ = std::make_unique<rex::testing::FakeXam>();
    xam_->SignIn(0, 2, kUser);
    service_ = std::make_unique<guest::testing::FakeOnlineService>();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 8u << 20,
                         rex::testing::FakeHeapMode::kGuardPages);
    // r3 carries the heap number and r4 the size. Forwarding to operator new puts the block on the
    // fake heap installed above.
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3, 7u) << "the task's blocks come from heap 7";
      c.r3 = rex::CallGuest(c, b, top_level::addr::kOperatorNew, {c.r4});
      heap7_.insert(uint32_t(c.r3));
    });
    // The block is in r4 here. `erase` returns 0 for an address that is not live, so a second free
    // or a foreign pointer fails the test.
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(heap7_.erase(uint32_t(c.r4)), 1u) << "a block of heap 7 is freed once";
      rex::CallGuest(c, b, top_level::addr::kOperatorDelete, {c.r4});
    });
    FakeAt(top_level::addr::kFrameClockStepCount).Returns(1);
    Call(addr::kCrc32BuildTable);
    Call(top_level::addr::kRegistryManagerAcquire);
    Call(addr::kOnlineServiceTaskInitialiser);
    Call(addr::kSystemServicesStart);
    // Stored after the start-up call, so nothing that call writes can replace it.
    rex::Store8(base(), addr::kSystemServices + services_record::kOnlineConnected, 1);
    Call(addr::kSetUserEnabled, {0, 1});
    Call(addr::kClaimActiveUser, {0});
    words_ = Alloc(64);
  }
  // The fakes go in the reverse of the order they were made, before the base fixture is torn down.
  void TearDown() override {
    service_.reset();
    xam_.reset();
    GuestTest::TearDown();
  }

  guest::testing::FakeOnlineService& service() { return *service_; }
  // A fresh service in place of the one installed (the old one uninstalls itself first).
  void NewService() {
    service_.reset();
    service_ = std::make_unique<guest::testing::FakeOnlineService>();
  }

  bool Start(uint32_t starter, std::initializer_list<uint64_t> args) {
    Call(starter, args);
    return Result() != 0;
  }
  // Values fill `words_` from its first byte: eight end just below the poll's output at byte 32,
  // and sixteen fill the block. An empty attachment is passed as address 0 and size 0.
  bool Write(std::vector<uint32_t> values, uint32_t flags, const std::vector<uint8_t>& attachment = {}) {
    for (size_t i = 0; i < values.size(); ++i) rex::Store32(base(), words_ + 4 * uint32_t(i), values[i]);
    const uint32_t bytes = attachment.empty() ? 0 : Alloc(uint32_t(attachment.size()));
    if (bytes) rex::CopyToGuest(base(), bytes, attachment.data(), attachment.size());
    return Start(addr::kStartLeaderboardWrite, {words_, values.size(), flags, bytes, attachment.size()});
  }
  // The start is sign-extended to 64 bits, so -1 arrives as all ones.
  bool Read(uint32_t flags, uint32_t rows, int32_t start) {
    return Start(addr::kStartLeaderboardRead, {flags, rows, uint64_t(int64_t(start))});
  }
  bool Registered() {
    Call(top_level::addr::kRegistryContains, {kTask});
    return Result() != 0;
  }
  void Frame() {
    // Taken before the update, so the state the last update leaves is not in the history.
    states_.push_back(Field(online_task::kState));
    Call(top_level::addr::kRegistryUpdateAll);
  }
  // Frames until the task leaves the registry; how many (0: not within the limit).
  int RunToEnd(int limit = 200) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frame();
      if (!Registered()) return frame;
    }
    return 0;
  }
  // The states the frames began in, each once in a row.
  std::vector<uint32_t> States() const {
    // Only neighbours are merged: 0, 0, 1, 1, 0 gives 0, 1, 0.
    std::vector<uint32_t> out;
    for (uint32_t s : states_) {
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }
  // The byte means something only once the poll returns 1; the expectation records a failure but
  // does not stop the test.
  bool Success() {
    const uint32_t out = words_ + 32;
    Call(addr::kOnlineServiceTaskPoll, {out, 0});
    EXPECT_EQ(Result(), 1u) << "the job is over";
    return rex::Load8(base(), out) != 0;
  }

  uint32_t Field(uint32_t field) { return rex::Load32(base(), kTask + field); }
  uint32_t Results() { return kTask + online_task::kResults; }
  uint16_t RowCount() { return rex::Load16(base(), Results() + leaderboard_results::kRowCount); }
  // Signed, so a stored 0xFFFF reads as -1.
  int16_t UserRow() { return int16_t(rex::Load16(base(), Results() + leaderboard_results::kUserRow)); }
  // The index is not checked against `RowCount`.
  uint32_t Entry(uint32_t i) { return Results() + leaderboard_results::kRows + leaderboard_entry::kSize * i; }
  uint64_t EntryUser(uint32_t entry) { return rex::Load64(base(), entry + leaderboard_entry::kUserId); }
  uint32_t EntryRank(uint32_t entry) { return rex::Load32(base(), entry + leaderboard_entry::kRank); }
  int64_t EntryRating(uint32_t entry) { return int64_t(rex::Load64(base(), entry + leaderboard_entry::kRating)); }
  std::vector<uint64_t> StoredUsers() {
    std::vector<uint64_t> users;
    for (uint32_t i = 0; i < RowCount(); ++i) users.push_back(EntryUser(Entry(i)));
    return users;
  }

  std::unique_ptr<rex::testing::FakeXam> xam_;
  std::unique_ptr<guest::testing::FakeOnlineService> service_;
  // Not owned; null until `SetUp` has run.
  rex::testing::FakeHeap* heap_ = nullptr;
  std::set<uint32_t> heap7_;  // live blocks of heap 7
  uint32_t words_ = 0;
  std::vector<uint32_t> states_;
};

}  // namespace game::services::testing
