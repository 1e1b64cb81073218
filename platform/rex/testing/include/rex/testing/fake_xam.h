#pragma once
// A scriptable stand-in for the console's users and system answers in a test: it clears the
// platform's user state of the test's kernel (nobody signed in, every query missing) and lets the
// test sign users in and out, grant privileges, make friends, give them profile settings, queue
// notifications, script message boxes, finish the system's requests and set what the queries answer.
// The platform's own stand-ins then answer from it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rex/kernel.h"
#include "rex/xam_state.h"

namespace rex::testing {

class FakeXam {
 public:
  // Scripts the platform state of the current kernel state.
  FakeXam();

  system::XamState& state() const { return state_; }

  // state: 1 signed in locally, 2 signed in to the online service.
  FakeXam& SignIn(uint32_t user, uint32_t signin_state, uint64_t xuid, uint32_t info_flags = 0);
  FakeXam& SignOut(uint32_t user);
  FakeXam& Grant(uint32_t user, uint32_t privilege);
  FakeXam& Befriend(uint32_t user, uint64_t xuid);
  FakeXam& Name(uint32_t user, const std::string& name);
  // Changes the answers (a copy is edited and put back).
  FakeXam& Answer(const std::function<void(system::XamAnswers&)>& edit);
  FakeXam& AcceptedInvitation(uint32_t user, uint32_t status, const std::array<uint8_t, 84>& info = {});
  // The party member list the system export answers: count, then (user index, flags) records.
  FakeXam& MemberList(uint32_t status, uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& members);

  // A profile setting the user's profile-settings read returns.
  FakeXam& Setting(uint32_t user, uint32_t id, uint8_t type, int32_t value);
  // How the next message box answers (queued: one script per box).
  FakeXam& Box(const system::XamBoxScript& script);

  // Broadcasts a notification through the kernel state, as the platform would.
  void Notify(uint32_t id, uint32_t param) const;
  // Finishes every accepted request still pending (status 997) with the status, which is also its
  // extended error; returns how many there were.
  size_t FinishRequests(uint32_t status) const;

 private:
  system::XamState& state_;
};

}  // namespace rex::testing
