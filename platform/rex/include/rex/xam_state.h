#pragma once
// The console's view of its users and of what its system services answer: the four user slots
// (sign-in state, user id, information flags, privileges, friends), the notification listeners the
// game creates, the answers of the network start-up, region and language queries, the accepted
// invitation query, the online and media-player state queries and the party member list, and how the
// system's requests, message boxes and profile settings answer. The platform's stand-ins
// (platform/guest) read it; one instance lives beside each kernel state.
//
// A run starts with user 0 signed in locally under a fixed id, never online; tests script it
// (rex::testing::FakeXam).

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rex::system {

class KernelState;

// One profile setting of a user: its id, the platform's value type and a 32-bit value.
struct XamProfileSetting {
  uint32_t id = 0;
  uint8_t type = 0;
  int32_t value = 0;
};

struct XamUser {
  uint32_t signin_state = 0;  // 0 signed out, 1 signed in locally, 2 signed in to the online service
  uint64_t xuid = 0;
  uint32_t info_flags = 0;  // the flags word of the sign-in information
  std::string name;         // the user's name; the platform hands out at most 15 bytes and a terminator
  std::set<uint32_t> privileges;
  std::set<uint64_t> friends;
  std::vector<XamProfileSetting> settings;  // what a profile-settings read returns (none in a run)
};

// What the platform answers where no user state decides it. A status of 0 is success.
struct XamAnswers {
  uint32_t game_region = 0x00FF;
  uint32_t language = 1;
  int32_t online_startup = 0;  // negative: failed
  uint32_t xnet_startup = 0;
  uint32_t socket_startup = 0;
  uint16_t socket_version = 0x0202;  // the version word the socket start-up hands back
  uint32_t member_list_status = kMissing;  // the system export behind the party member list
  std::vector<uint8_t> member_list;        // copied into the caller's list on success (bounded)
  uint32_t online_state_status = kMissing;
  uint32_t online_state = 1;
  uint32_t media_state_status = kMissing;
  uint32_t media_state = 0;
  uint32_t set_context_status = 0;
  // The in-process query of this console's network link: its status and the link word it answers
  // (1: the console is reached directly).
  uint32_t link_word_status = 0;
  uint32_t link_word = 1;
  // The system's requests on a request block (achievements, gamer picture, profile settings): the
  // status a call answers (997: accepted), whether an accepted request finishes at once, and the
  // status it finishes with (0: success).
  uint32_t request_start_status = 997;
  bool requests_finish_at_once = true;
  uint32_t request_result = 0;

  // The status of a query whose service this platform does not have.
  static constexpr uint32_t kMissing = 0x80004001u;
};

// An accepted invitation the platform can report for a user: the query's status and its 84 bytes.
struct XamInvitation {
  uint32_t status = XamAnswers::kMissing;
  std::array<uint8_t, 84> info{};
};

// How the next message box answers, for a scripted run; without a script a box is shown on the
// runtime's window, or answered with its focus button when there is none.
struct XamBoxScript {
  uint32_t start_status = 997;  // anything else: the box is refused with this status
  int32_t button = -1;          // the button pressed; -1: the focus button
  bool cancelled = false;       // the user backed out: an extended error instead of a button
  bool reports_closed = true;   // false: the system never reports its UI gone
};

class XamState {
 public:
  static constexpr uint32_t kUserCount = 4;
  static constexpr uint64_t kLocalUserId = 0xE000000000000001ull;  // user 0 of a run
  static constexpr const char* kLocalUserName = "Player";
  // A listener handle no call ever returns: 0 and 0xFFFFFFFF are the failures of listener creation.
  static constexpr uint32_t kNoListener = 0;
  // Notifications a listener keeps before it drops new ones (the game reads one per frame).
  static constexpr size_t kListenerCapacity = 256;

  explicit XamState(KernelState* kernel);
  ~XamState();
  XamState(const XamState&) = delete;
  XamState& operator=(const XamState&) = delete;

  // The area bit a notification id belongs to: its top seven bits count the area.
  static uint64_t AreaOf(uint32_t id) { return 1ull << (id >> 25); }

  // Users 0-3; any other index reads as a signed-out user and is not written.
  XamUser User(uint32_t index) const;
  void SetUser(uint32_t index, XamUser user);

  XamAnswers Answers() const;
  void SetAnswers(XamAnswers answers);
  XamInvitation Invitation(uint32_t user) const;
  void SetInvitation(uint32_t user, XamInvitation invitation);

  // Back to nobody signed in, no invitations and the default answers (the state tests script).
  void Clear();

  // A listener for the areas of the mask; it receives every notification broadcast through the
  // kernel state from now on whose area is in the mask. Returns its handle (never 0 or -1).
  uint32_t CreateListener(uint64_t area_mask);
  // Takes the oldest notification queued for the listener (with `wanted` not 0: the oldest with that
  // id); false when there is none or the handle names no listener.
  bool NextNotification(uint32_t handle, uint32_t wanted, uint32_t* id, uint32_t* param);
  // Queues a notification for every listener of its area (the kernel's broadcast lands here).
  void Deliver(uint32_t id, uint32_t param);

  // Scripted message boxes, taken one per box in the order queued.
  void QueueBox(XamBoxScript script);
  bool TakeBox(XamBoxScript* script);
  // Request blocks of accepted requests that did not finish at once (guest addresses), oldest first.
  void AddPendingRequest(uint32_t block);
  std::vector<uint32_t> TakePendingRequests();

 private:
  struct Listener {
    uint64_t area_mask = 0;
    std::deque<std::pair<uint32_t, uint32_t>> queue;
  };

  void SetRunDefaults();

  KernelState* kernel_;
  int broadcast_token_ = 0;
  mutable std::mutex mutex_;
  std::array<XamUser, kUserCount> users_;
  XamAnswers answers_;
  std::map<uint32_t, XamInvitation> invitations_;
  std::map<uint32_t, Listener> listeners_;
  std::deque<XamBoxScript> boxes_;
  std::vector<uint32_t> pending_requests_;
  uint32_t next_listener_ = 0xF9000001u;
  bool warned_full_ = false;
};

// The instance of the current kernel state.
XamState& xam_state();

}  // namespace rex::system
