/*
 * Holds users, prepared answers, invitations, box scripts and pending requests, and gives each
 * notification listener its own queue. Broadcasts from the kernel arrive in Deliver, which adds
 * them to the listeners whose area mask matches; NextNotification takes them out again. One mutex
 * guards this state, and the getters return copies, so callers hold no references into it.
 */
#include "rex/xam_state.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "rex/kernel.h"
#include "rex/logging.h"

namespace rex::system {

XamState::XamState(KernelState* kernel) : kernel_(kernel) {
  SetRunDefaults();
  // Subscribed after the defaults are set, since Deliver may be called from then on.
  if (kernel_) {
    broadcast_token_ = kernel_->AddNotificationListener([this](uint32_t id, uint32_t value) { Deliver(id, value); });
  }
}

XamState::~XamState() {
  if (kernel_ && broadcast_token_) kernel_->RemoveNotificationListener(broadcast_token_);
}

// Takes no lock itself: the constructor runs before the object is shared, and Clear already holds
// mutex_. Listeners and their queues are left as they are.
void XamState::SetRunDefaults() {
  users_ = {};
  users_[0].signin_state = 1;
  users_[0].xuid = kLocalUserId;
  users_[0].name = kLocalUserName;
  answers_ = XamAnswers{};
  invitations_.clear();
  boxes_.clear();
  pending_requests_.clear();
}

XamUser XamState::User(uint32_t index) const {
  std::lock_guard lock(mutex_);
  return index < kUserCount ? users_[index] : XamUser{};
}

void XamState::SetUser(uint32_t index, XamUser user) {
  std::lock_guard lock(mutex_);
  if (index < kUserCount) users_[index] = std::move(user);
}

XamAnswers XamState::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

void XamState::SetAnswers(XamAnswers answers) {
  std::lock_guard lock(mutex_);
  answers_ = std::move(answers);
}

XamInvitation XamState::Invitation(uint32_t user) const {
  std::lock_guard lock(mutex_);
  auto it = invitations_.find(user);
  return it != invitations_.end() ? it->second : XamInvitation{};
}

void XamState::SetInvitation(uint32_t user, XamInvitation invitation) {
  std::lock_guard lock(mutex_);
  invitations_[user] = invitation;
}

void XamState::Clear() {
  std::lock_guard lock(mutex_);
  SetRunDefaults();
  // Overwrites the user 0 that SetRunDefaults has just filled in, so after Clear no slot keeps the
  // local user.
  users_ = {};
}

uint32_t XamState::CreateListener(uint64_t area_mask) {
  std::lock_guard lock(mutex_);
  const uint32_t handle = next_listener_++;
  listeners_[handle].area_mask = area_mask;
  return handle;
}

bool XamState::NextNotification(uint32_t handle, uint32_t wanted, uint32_t* id, uint32_t* param) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(handle);
  if (it == listeners_.end()) return false;
  auto& queue = it->second.queue;
  // Takes the oldest match and leaves the rest in order: with ids 5, 7, 5 queued, wanted 7 leaves
  // 5, 5. A wanted of 0 matches any id. The outputs are written only when something was found.
  auto next = std::find_if(queue.begin(), queue.end(), [&](const auto& n) { return wanted == 0 || n.first == wanted; });
  if (next == queue.end()) return false;
  std::tie(*id, *param) = *next;
  queue.erase(next);
  return true;
}

void XamState::Deliver(uint32_t id, uint32_t param) {
  std::lock_guard lock(mutex_);
  const uint64_t area = AreaOf(id);
  for (auto& [handle, listener] : listeners_) {
    if ((listener.area_mask & area) == 0) continue;
    if (listener.queue.size() >= kListenerCapacity) {
      // One warning for the whole state, not one per listener. The full listener misses this
      // notification while the others still get it.
      if (!warned_full_) {
        warned_full_ = true;
        LogWarn("core", "notification listener {:08X} holds {} unread notifications; later ones are dropped",
                handle, kListenerCapacity);
      }
      continue;
    }
    listener.queue.emplace_back(id, param);
  }
}

void XamState::QueueBox(XamBoxScript script) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(script);
}

bool XamState::TakeBox(XamBoxScript* script) {
  std::lock_guard lock(mutex_);
  // Scripts come out in the order they were queued; with none left, *script is not touched.
  if (boxes_.empty()) return false;
  *script = boxes_.front();
  boxes_.pop_front();
  return true;
}

void XamState::AddPendingRequest(uint32_t block) {
  std::lock_guard lock(mutex_);
  pending_requests_.push_back(block);
}

std::vector<uint32_t> XamState::TakePendingRequests() {
  std::lock_guard lock(mutex_);
  // Hands over the whole list and leaves an empty one, so each added request is taken once.
  return std::exchange(pending_requests_, {});
}

XamState& xam_state() {
  KernelState* kernel = kernel_state();
  if (!kernel) throw std::runtime_error("the platform's user state used without a kernel state");
  return kernel->Extension<XamState>();
}

}  // namespace rex::system
