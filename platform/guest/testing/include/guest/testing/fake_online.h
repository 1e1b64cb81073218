#pragma once
// A scriptable online statistics service for tests: it installs itself as the platform's service
// while it lives. A test gives it leaderboards with rows, users' friends, stored attachments, rank
// estimates and failures, lets requests complete at once or on demand, and reads back every call
// with its arguments, the statistics written, the uploads and the sessions still open.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "guest/online.h"

namespace guest::testing {

class FakeOnlineService : public online::Service {
 public:
  struct Call {
    std::string name;
    std::vector<uint64_t> args;
  };
  struct Write {
    uint32_t session;
    uint64_t user;
    std::vector<online::WriteView> views;
  };

  FakeOnlineService();
  ~FakeOnlineService() override;
  FakeOnlineService(const FakeOnlineService&) = delete;
  FakeOnlineService& operator=(const FakeOnlineService&) = delete;

  // A leaderboard: its rows in rank order; the total rows it reports (default: the row count).
  FakeOnlineService& Board(uint32_t view, std::vector<online::Row> rows, uint32_t total = ~0u);
  FakeOnlineService& Friends(uint32_t user, std::vector<online::Friend> friends);
  // The bytes stored under the storage path of a user id and view.
  FakeOnlineService& Attachment(uint64_t user, uint32_t view, std::vector<uint8_t> bytes);
  // The ranks the next estimates answer (otherwise: one above the rows rated higher on the board).
  FakeOnlineService& Ranks(std::vector<uint32_t> ranks);
  // The call of that name answers the status from now on (0: normal again).
  FakeOnlineService& Fail(const std::string& call, uint32_t status);
  // Requests stay pending until Complete.
  FakeOnlineService& CompleteOnDemand(bool on_demand = true);
  size_t Complete() const;

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<std::string> CallNames() const;
  const std::vector<Write>& writes() const { return writes_; }
  const std::map<std::string, std::vector<uint8_t>>& uploads() const { return uploads_; }
  const std::set<uint32_t>& open_sessions() const { return open_; }
  // The storage path of a user id's item for a view, as this service builds it.
  static std::string PathOf(uint64_t user, uint32_t view, const std::string& item);

  uint32_t SetContext(uint32_t user, uint32_t context, uint32_t value) override;
  uint32_t CreateSession(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots,
                         uint32_t* session) override;
  uint32_t SessionRequest(uint32_t session, uint32_t message, const std::vector<uint64_t>& users) override;
  uint32_t WriteStats(uint32_t session, uint64_t user, const std::vector<online::WriteView>& views) override;
  uint32_t ReadStats(const std::vector<uint64_t>& users, const std::vector<online::Spec>& specs,
                     std::vector<online::ViewRows>* views) override;
  uint32_t ReadAroundUser(uint64_t user, uint32_t rows, const online::Spec& spec, online::ViewRows* view) override;
  uint32_t ReadByRank(uint32_t rank, uint32_t rows, const online::Spec& spec, online::ViewRows* view) override;
  uint32_t Friends(uint32_t user, uint32_t start, uint32_t count, std::vector<online::Friend>* friends) override;
  uint32_t EstimateRanks(const std::vector<online::RankRequest>& requests, std::vector<uint32_t>* ranks) override;
  uint32_t StoragePath(uint64_t user, bool by_id, uint32_t facility, const std::vector<uint8_t>& info,
                       const std::string& item, std::string* path) override;
  uint32_t Upload(uint32_t user, const std::string& path, const std::vector<uint8_t>& bytes) override;
  uint32_t Download(uint32_t user, const std::string& path, std::vector<uint8_t>* bytes) override;
  bool CompletesAtOnce() const override { return !on_demand_; }

 private:
  struct BoardRows {
    std::vector<online::Row> rows;
    uint32_t total;
  };
  uint32_t Record(const std::string& name, std::vector<uint64_t> args);
  online::ViewRows Page(uint32_t view, size_t first, uint32_t rows) const;

  std::map<uint32_t, BoardRows> boards_;
  std::map<uint32_t, std::vector<online::Friend>> friends_;
  std::map<std::string, std::vector<uint8_t>> stored_;
  std::map<std::string, std::vector<uint8_t>> uploads_;
  std::map<std::string, uint32_t> failures_;
  std::vector<uint32_t> ranks_;
  std::vector<Call> calls_;
  std::vector<Write> writes_;
  std::set<uint32_t> open_;
  uint32_t next_session_ = 1;
  bool on_demand_ = false;
};

}  // namespace guest::testing
