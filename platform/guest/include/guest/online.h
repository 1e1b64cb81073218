#pragma once
// The platform's online statistics service: sessions, statistics writes and reads, the statistics
// and friends enumerators, rank estimates and the storage of attachments. This platform has no
// online service: a run installs none, and every call then fails with one log line. A test installs
// a scripted service (guest::testing::FakeOnlineService). The records below are this platform's own
// layouts of the calls' arguments and results (big-endian words); they claim no likeness to any
// other platform's. The guest entry points are in guest/imports.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace guest::online {

// Statuses. Besides these a service may answer any status: one with the top bit set is a request
// that was accepted and completes with that extended error; any other nonzero one refuses the call.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kPending = 997;
constexpr uint32_t kErrorInsufficientBuffer = 122;  // the size query of a statistics read
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNoService = 1722;          // no online service on this platform
constexpr uint32_t kErrorNoMoreItems = 0x80070012u; // an enumeration is over

// Messages of the message call: the user context, the session requests, statistics read and write.
constexpr uint32_t kMessageSetContext = 0x000B0006;
constexpr uint32_t kMessageSessionDelete = 0x000B0011;
constexpr uint32_t kMessageSessionJoin = 0x000B0012;
constexpr uint32_t kMessageSessionLeave = 0x000B0013;
constexpr uint32_t kMessageSessionStart = 0x000B0014;
constexpr uint32_t kMessageSessionEnd = 0x000B0015;
constexpr uint32_t kMessageStatsRead = 0x000B0021;
constexpr uint32_t kMessageStatsWrite = 0x000B0025;

// Value types of a property.
constexpr uint8_t kTypeInt32 = 1;
constexpr uint8_t kTypeInt64 = 2;

// ---- argument records of the message call (the parameter block) ----
namespace set_context_args {
constexpr uint32_t kUser = 0, kContext = 4, kValue = 8, kSize = 12;
}
// Join and leave: the session handle, the user count, the user ids (u64 each) and, for a join, the
// private-slot flags (u32 each).
namespace session_users_args {
constexpr uint32_t kSession = 0, kCount = 4, kUsers = 8, kPrivateSlots = 12, kSize = 16;
}
// Start (with its flags), end and delete.
namespace session_args {
constexpr uint32_t kSession = 0, kFlags = 4, kSize = 8;
}
namespace stats_write_args {
constexpr uint32_t kSession = 0, kUser = 8 /* u64 */, kViewCount = 16, kViews = 20, kSize = 24;
}
// A statistics read: with no results buffer it answers 122 and the size it needs through the size
// word.
namespace stats_read_args {
constexpr uint32_t kTitle = 0, kUserCount = 4, kUsers = 8, kSpecCount = 12, kSpecs = 16, kSizeWord = 20,
                   kResults = 24, kSize = 28;
}

// ---- records the caller lays ----
// A view to write: its id, its property count and its properties.
namespace write_view {
constexpr uint32_t kViewId = 0, kPropertyCount = 4, kProperties = 8, kSize = 12;
}
// A property: id, value type, value (int32 at +8, or int64).
namespace property {
constexpr uint32_t kId = 0, kType = 4, kValue = 8, kSize = 16;
}
// A statistics request (`Spec`): the view and the columns to return.
namespace stats_spec {
constexpr uint32_t kViewId = 0, kColumnCount = 4, kColumns = 8, kMaxColumns = 64, kSize = 136;
}
// A rank request: the view and the rating whose rank is estimated (12 bytes apart).
namespace rank_request {
constexpr uint32_t kViewId = 0, kRating = 4, kSize = 12;
}
// The rank estimate's result block: a count, a pointer to the ranks, the ranks.
namespace rank_results {
constexpr uint32_t kCount = 0, kRanks = 4, kHeaderSize = 8;
}

// ---- results the service lays ----
// Statistics results: the view count and a pointer to the views, then the views, rows and columns,
// all inside the buffer the caller gave.
namespace stats_results {
constexpr uint32_t kViewCount = 0, kViews = 4, kSize = 8;
}
namespace stats_view {
constexpr uint32_t kViewId = 0, kTotalRows = 4, kRowCount = 8, kRows = 12, kSize = 16;
}
namespace stats_row {
constexpr uint32_t kUserId = 0, kRank = 8, kRating = 16, kName = 24, kNameSize = 16, kColumnCount = 40,
                   kColumns = 44, kSize = 48;
}
namespace stats_column {
constexpr uint32_t kId = 0, kValue = 4, kSize = 8;
}
// A friend as the friends enumerator returns it; the count is the request's transferred count.
namespace friend_record {
constexpr uint32_t kUserId = 0, kState = 8, kSize = 16;
constexpr uint32_t kRequestSent = 0x80000000u, kRequestReceived = 0x40000000u;
}
// The download report: bytes downloaded, the owner, the creation time.
namespace download_report {
constexpr uint32_t kBytes = 0, kOwner = 4, kCreated = 12, kSize = 20;
}
constexpr uint32_t kSessionInfoSize = 60;

// ---- the service ----
struct Property {
  uint32_t id = 0;
  uint8_t type = 0;
  int64_t value = 0;
};
struct WriteView {
  uint32_t view = 0;
  std::vector<Property> properties;
};
struct Spec {
  uint32_t view = 0;
  std::vector<uint16_t> columns;
};
struct Column {
  uint16_t id = 0;
  uint32_t value = 0;
};
struct Row {
  uint64_t user = 0;
  uint32_t rank = 0;  // 0: unranked
  int64_t rating = 0;
  std::string name;
  std::vector<Column> columns;
};
struct ViewRows {
  uint32_t view = 0;
  uint32_t total = 0;
  std::vector<Row> rows;
};
struct Friend {
  uint64_t user = 0;
  uint32_t state = 0;
};
struct RankRequest {
  uint32_t view = 0;
  int64_t rating = 0;
};

// What answers the calls. Every method answers a status (see above); outputs count on 0 only.
class Service {
 public:
  virtual ~Service() = default;
  virtual uint32_t SetContext(uint32_t user, uint32_t context, uint32_t value) = 0;
  virtual uint32_t CreateSession(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots,
                                 uint32_t* session) = 0;
  // Join, leave, start, end and delete (the message says which; the users only for join and leave).
  virtual uint32_t SessionRequest(uint32_t session, uint32_t message, const std::vector<uint64_t>& users) = 0;
  virtual uint32_t WriteStats(uint32_t session, uint64_t user, const std::vector<WriteView>& views) = 0;
  virtual uint32_t ReadStats(const std::vector<uint64_t>& users, const std::vector<Spec>& specs,
                             std::vector<ViewRows>* views) = 0;
  virtual uint32_t ReadAroundUser(uint64_t user, uint32_t rows, const Spec& spec, ViewRows* view) = 0;
  virtual uint32_t ReadByRank(uint32_t rank, uint32_t rows, const Spec& spec, ViewRows* view) = 0;
  virtual uint32_t Friends(uint32_t user, uint32_t start, uint32_t count, std::vector<Friend>* friends) = 0;
  virtual uint32_t EstimateRanks(const std::vector<RankRequest>& requests, std::vector<uint32_t>* ranks) = 0;
  // The storage path of an item of a user (by user index, or by user id when `by_id`).
  virtual uint32_t StoragePath(uint64_t user, bool by_id, uint32_t facility, const std::vector<uint8_t>& info,
                               const std::string& item, std::string* path) = 0;
  virtual uint32_t Upload(uint32_t user, const std::string& path, const std::vector<uint8_t>& bytes) = 0;
  virtual uint32_t Download(uint32_t user, const std::string& path, std::vector<uint8_t>* bytes) = 0;
  // Whether an accepted request completes before its call returns; otherwise it stays pending
  // until FinishPendingRequests.
  virtual bool CompletesAtOnce() const = 0;
};

// Installs the service of the current kernel state (null: none, as in a run). Not owned.
void SetService(Service* service);
// Completes the accepted requests still pending, oldest first; how many there were. Requests
// cancelled meanwhile are skipped.
size_t FinishPendingRequests();

}  // namespace guest::online
