/*
 * Scripts the platform state that a test's guest code sees. The setters for a user read the whole
 * record, change the copy and store it back, so fields they do not touch keep their values.
 * Setters return the object for chaining, while Notify and FinishRequests act on the current
 * kernel state at once.
 */
#include "rex/testing/fake_xam.h"

#include "rex/guest_access.h"
#include "rex/memory.h"

namespace rex::testing {

// Clearing here means that a second FakeXam over the same kernel state drops what the first one
// scripted.
FakeXam::FakeXam() : state_(system::xam_state()) { state_.Clear(); }

FakeXam& FakeXam::SignIn(uint32_t user, uint32_t signin_state, uint64_t xuid, uint32_t info_flags) {
  system::XamUser u = state_.User(user);
  u.signin_state = signin_state;
  u.xuid = xuid;
  u.info_flags = info_flags;
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::SignOut(uint32_t user) {
  system::XamUser u = state_.User(user);
  // Only the sign-in state changes; the xuid, name, friends, privileges and settings stay in the
  // record for a later SignIn.
  u.signin_state = 0;
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::Grant(uint32_t user, uint32_t privilege) {
  system::XamUser u = state_.User(user);
  u.privileges.insert(privilege);
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::Name(uint32_t user, const std::string& name) {
  system::XamUser u = state_.User(user);
  u.name = name;
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::Befriend(uint32_t user, uint64_t xuid) {
  system::XamUser u = state_.User(user);
  u.friends.insert(xuid);
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::Answer(const std::function<void(system::XamAnswers&)>& edit) {
  system::XamAnswers a = state_.Answers();
  edit(a);
  state_.SetAnswers(std::move(a));
  return *this;
}

FakeXam& FakeXam::AcceptedInvitation(uint32_t user, uint32_t status, const std::array<uint8_t, 84>& info) {
  state_.SetInvitation(user, {status, info});
  return *this;
}

FakeXam& FakeXam::MemberList(uint32_t status, uint32_t count,
                             const std::vector<std::pair<uint32_t, uint32_t>>& members) {
  constexpr size_t kRecords = 8, kRecordSize = 120, kUserIndex = 24, kFlags = 36;
  // Two members give 8 + 2 * 120 = 248 bytes; the second record starts at 128, with its user index
  // at 152 and its flags at 164.
  std::vector<uint8_t> list(kRecords + kRecordSize * members.size());
  // Stored as given, not taken from members, so a test can script a count that differs from the
  // records present.
  StoreBE32(list.data(), count);
  for (size_t i = 0; i < members.size(); ++i) {
    uint8_t* record = list.data() + kRecords + kRecordSize * i;
    StoreBE32(record + kUserIndex, members[i].first);
    StoreBE32(record + kFlags, members[i].second);
  }
  return Answer([&](system::XamAnswers& a) {
    a.member_list_status = status;
    a.member_list = std::move(list);
  });
}

FakeXam& FakeXam::Setting(uint32_t user, uint32_t id, uint8_t type, int32_t value) {
  system::XamUser u = state_.User(user);
  u.settings.push_back({id, type, value});
  state_.SetUser(user, u);
  return *this;
}

FakeXam& FakeXam::Box(const system::XamBoxScript& script) {
  state_.QueueBox(script);
  return *this;
}

size_t FakeXam::FinishRequests(uint32_t status) const {
  constexpr uint32_t kPending = 997, kExtendedError = 24;
  uint8_t* base = system::kernel_state()->memory()->virtual_membase();
  size_t finished = 0;
  for (uint32_t block : state_.TakePendingRequests()) {
    // A block whose status is no longer pending is left as it is and not counted.
    if (Load32(base, block) != kPending) continue;
    Store32(base, block + kExtendedError, status);
    // The status goes last because it is the word that marks the request as pending.
    Store32(base, block, status);
    ++finished;
  }
  return finished;
}

void FakeXam::Notify(uint32_t id, uint32_t param) const { system::kernel_state()->BroadcastNotification(id, param); }

}  // namespace rex::testing
