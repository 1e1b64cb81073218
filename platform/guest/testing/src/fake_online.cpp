/*
 * Answers the online service interface from tables a test fills in, and keeps what was asked of
 * it. Each request first goes through Record, which logs it and returns the status scripted for
 * its name; anything but kSuccess ends the call before it answers data or changes the other
 * tables. Reads then draw on the boards and friend lists, while written statistics, uploads and
 * open sessions are kept for the test to inspect. Storage calls meet through PathOf: StoragePath
 * builds the path under which Attachment put the bytes, and Download looks it up.
 */
#include "guest/testing/fake_online.h"

#include <algorithm>

#include <fmt/format.h>
#include "rex/xam_state.h"

namespace guest::testing {

using namespace guest::online;

namespace {
constexpr uint32_t kNotFound = 0x80070002u;
}

FakeOnlineService::FakeOnlineService() { SetService(this); }
// Clears the installed service and does not put back an earlier one, so only one of these should
// live at a time.
FakeOnlineService::~FakeOnlineService() { SetService(nullptr); }

FakeOnlineService& FakeOnlineService::Board(uint32_t view, std::vector<Row> rows, uint32_t total) {
  // Counted before the move empties the vector. Three rows with the default total report 3; with
  // total 500 the board still holds three rows but reports 500.
  const uint32_t count = uint32_t(rows.size());
  boards_[view] = {std::move(rows), total == ~0u ? count : total};
  return *this;
}

FakeOnlineService& FakeOnlineService::Friends(uint32_t user, std::vector<Friend> friends) {
  friends_[user] = std::move(friends);
  return *this;
}

FakeOnlineService& FakeOnlineService::Attachment(uint64_t user, uint32_t view, std::vector<uint8_t> bytes) {
  stored_[PathOf(user, view, "")] = std::move(bytes);
  return *this;
}

FakeOnlineService& FakeOnlineService::Ranks(std::vector<uint32_t> ranks) {
  ranks_ = std::move(ranks);
  return *this;
}

// The name must be spelled as it is passed to Record: StoragePath and StoragePathById fail
// separately, and session requests go by Join, Leave, Start, End and Delete.
FakeOnlineService& FakeOnlineService::Fail(const std::string& call, uint32_t status) {
  failures_[call] = status;
  return *this;
}

FakeOnlineService& FakeOnlineService::CompleteOnDemand(bool on_demand) {
  // The calls here still answer immediately; the flag only changes what CompletesAtOnce reports.
  // The waiting requests are held outside this class and are finished through
  // FinishPendingRequests.
  on_demand_ = on_demand;
  return *this;
}

size_t FakeOnlineService::Complete() const { return FinishPendingRequests(); }

std::vector<std::string> FakeOnlineService::CallNames() const {
  std::vector<std::string> names;
  for (const Call& c : calls_) names.push_back(c.name);
  return names;
}

// Every item of a user and view shares one place: the item name is not part of it.
std::string FakeOnlineService::PathOf(uint64_t user, uint32_t view, const std::string&) {
  // User 0x1A and view 7 give stats/000000000000001A/7: the id as 16 hex digits, the view in
  // decimal.
  return fmt::format("stats/{:016X}/{}", user, view);
}

uint32_t FakeOnlineService::Record(const std::string& name, std::vector<uint64_t> args) {
  // Logged before the failure is looked up, so calls that are made to fail also show up in
  // calls().
  calls_.push_back({name, std::move(args)});
  auto it = failures_.find(name);
  return it == failures_.end() ? kSuccess : it->second;
}

uint32_t FakeOnlineService::SetContext(uint32_t user, uint32_t context, uint32_t value) {
  return Record("SetContext", {user, context, value});
}

uint32_t FakeOnlineService::CreateSession(uint32_t flags, uint32_t user, uint32_t public_slots,
                                          uint32_t private_slots, uint32_t* session) {
  const uint32_t status = Record("CreateSession", {flags, user, public_slots, private_slots});
  // A failed creation uses up no session number and leaves *session as it was; successful ones
  // count up from 1.
  if (status != kSuccess) return status;
  *session = next_session_++;
  open_.insert(*session);
  return kSuccess;
}

uint32_t FakeOnlineService::SessionRequest(uint32_t session, uint32_t message, const std::vector<uint64_t>& users) {
  static const std::map<uint32_t, std::string> kNames = {
      {kMessageSessionJoin, "Join"}, {kMessageSessionLeave, "Leave"}, {kMessageSessionStart, "Start"},
      {kMessageSessionEnd, "End"}, {kMessageSessionDelete, "Delete"}};
  std::vector<uint64_t> args = {session};
  args.insert(args.end(), users.begin(), users.end());
  const auto name = kNames.find(message);
  const uint32_t status = Record(name == kNames.end() ? "Session?" : name->second, std::move(args));
  // A delete that is made to fail leaves the session in open_, so a test can tell that it was not
  // closed.
  if (status == kSuccess && message == kMessageSessionDelete) open_.erase(session);
  return status;
}

uint32_t FakeOnlineService::WriteStats(uint32_t session, uint64_t user, const std::vector<WriteView>& views) {
  std::vector<uint64_t> args = {session, user};
  for (const WriteView& v : views) args.push_back(v.view);
  const uint32_t status = Record("WriteStats", std::move(args));
  if (status == kSuccess) writes_.push_back({session, user, views});
  return status;
}

// Copies up to `rows` rows starting at index `first`, fewer at the end of the board. With rows = 0
// it gives just the view and its total, which callers use as an empty answer.
ViewRows FakeOnlineService::Page(uint32_t view, size_t first, uint32_t rows) const {
  ViewRows page;
  page.view = view;
  auto it = boards_.find(view);
  if (it == boards_.end()) return page;
  page.total = it->second.total;
  for (size_t i = first; i < it->second.rows.size() && page.rows.size() < rows; ++i) page.rows.push_back(it->second.rows[i]);
  return page;
}

uint32_t FakeOnlineService::ReadStats(const std::vector<uint64_t>& users, const std::vector<Spec>& specs,
                                      std::vector<ViewRows>* views) {
  std::vector<uint64_t> args = {users.size()};
  for (const Spec& s : specs) args.push_back(s.view);
  const uint32_t status = Record("ReadStats", std::move(args));
  if (status != kSuccess) return status;
  for (const Spec& spec : specs) {
    ViewRows page = Page(spec.view, 0, 0);
    auto it = boards_.find(spec.view);
    if (it != boards_.end()) {
      // Rows come out in board order, not in the order of `users`, and users without a row are
      // left out. Every spec still adds one page, so pages follow the order of the specs.
      for (const Row& row : it->second.rows) {
        if (std::find(users.begin(), users.end(), row.user) != users.end()) page.rows.push_back(row);
      }
    }
    views->push_back(std::move(page));
  }
  return kSuccess;
}

uint32_t FakeOnlineService::ReadAroundUser(uint64_t user, uint32_t rows, const Spec& spec, ViewRows* view) {
  const uint32_t status = Record("ReadAroundUser", {user, rows, spec.view});
  if (status != kSuccess) return status;
  *view = Page(spec.view, 0, 0);
  auto it = boards_.find(spec.view);
  if (it == boards_.end()) return kSuccess;
  const auto& all = it->second.rows;
  const auto own = std::find_if(all.begin(), all.end(), [&](const Row& r) { return r.user == user; });
  if (own == all.end()) return kSuccess;  // a user without a row has nothing around it
  // Half the page goes before the user's row. With rows = 5, index 10 starts at 8 and covers 8 to
  // 12; index 1 starts at 0, as the unsigned subtraction would otherwise wrap.
  const size_t index = size_t(own - all.begin());
  *view = Page(spec.view, index > rows / 2 ? index - rows / 2 : 0, rows);
  return kSuccess;
}

// Ranks count from 1 and rows from 0: rank 11 with 10 rows reads indexes 10 to 19. Rank 0 is read
// as rank 1.
uint32_t FakeOnlineService::ReadByRank(uint32_t rank, uint32_t rows, const Spec& spec, ViewRows* view) {
  const uint32_t status = Record("ReadByRank", {rank, rows, spec.view});
  if (status != kSuccess) return status;
  *view = Page(spec.view, rank > 0 ? rank - 1 : 0, rows);
  return kSuccess;
}

uint32_t FakeOnlineService::Friends(uint32_t user, uint32_t start, uint32_t count, std::vector<Friend>* friends) {
  const uint32_t status = Record("Friends", {user, start, count});
  if (status != kSuccess) return status;
  auto it = friends_.find(user);
  if (it == friends_.end()) return kSuccess;
  // The limit is the length of the output vector, so entries already in it count towards `count`.
  // From an empty one, start 2 and count 2 give the friends at indexes 2 and 3.
  for (size_t i = start; i < it->second.size() && friends->size() < count; ++i) friends->push_back(it->second[i]);
  return kSuccess;
}

uint32_t FakeOnlineService::EstimateRanks(const std::vector<RankRequest>& requests, std::vector<uint32_t>* ranks) {
  std::vector<uint64_t> args;
  for (const RankRequest& r : requests) args.insert(args.end(), {r.view, uint64_t(r.rating)});
  const uint32_t status = Record("EstimateRanks", std::move(args));
  if (status != kSuccess) return status;
  // A scripted list is answered whole, whatever the number of requests, and stays in force until
  // Ranks sets another; an empty list brings back the computed ranks.
  if (!ranks_.empty()) {
    *ranks = ranks_;
    return kSuccess;
  }
  for (const RankRequest& r : requests) {
    uint32_t rank = 1;
    auto it = boards_.find(r.view);
    if (it != boards_.end()) {
      // Only strictly higher ratings count: on a board of 900, 700, 700 and 500, a rating of 700
      // gets rank 2.
      for (const Row& row : it->second.rows) rank += row.rating > r.rating ? 1 : 0;
    }
    ranks->push_back(rank);
  }
  return kSuccess;
}

uint32_t FakeOnlineService::StoragePath(uint64_t user, bool by_id, uint32_t facility, const std::vector<uint8_t>& info,
                                        const std::string& item, std::string* path) {
  uint32_t view = 0;
  // The view is the first four bytes of the info, high byte first: 00 00 01 02 gives 258. A
  // shorter info uses the bytes it has.
  for (size_t i = 0; i < info.size() && i < 4; ++i) view = view << 8 | info[i];
  const uint32_t status = Record(by_id ? "StoragePathById" : "StoragePath", {user, facility, view});
  if (status != kSuccess) return status;
  // Without by_id, `user` is a local user index and is turned into that user's id, so both forms
  // lead to the same path for the same user.
  const uint64_t id = by_id ? user : rex::system::xam_state().User(uint32_t(user)).xuid;
  *path = PathOf(id, view, item);
  return kSuccess;
}

uint32_t FakeOnlineService::Upload(uint32_t user, const std::string& path, const std::vector<uint8_t>& bytes) {
  const uint32_t status = Record("Upload", {user, bytes.size()});
  // Kept apart from stored_, which Download reads, so uploaded bytes do not come back from a
  // download unless the test adds them with Attachment.
  if (status == kSuccess) uploads_[path] = bytes;
  return status;
}

uint32_t FakeOnlineService::Download(uint32_t user, const std::string& path, std::vector<uint8_t>* bytes) {
  const uint32_t status = Record("Download", {user});
  if (status != kSuccess) return status;
  auto it = stored_.find(path);
  // A path with nothing stored is an error, unlike an unknown board or friend list, which succeeds
  // with no entries.
  if (it == stored_.end()) return kNotFound;
  *bytes = it->second;
  return kSuccess;
}

}  // namespace guest::testing
