#pragma once
// The platform's session service on host sockets. Each network context (one console) keeps the
// sessions it created and answers search queries on a datagram endpoint of its own on 127.0.0.1;
// a search asks the consoles of the discovery list and lays their answers into the caller's buffer.
// Requests on a request block answer 997 and complete on the service thread: their results are
// written first, the block's status last (with release ordering). The guest entry points are in
// guest/imports.h.
//
// Search result buffer (big-endian): result count u32, pointer to the records; then the 92-byte
// records; then each record's property array (24 bytes each) and context array (8 bytes each).
// Record: session information (60 bytes: id u64, host title address block 36 bytes, key 16 bytes),
// open public, open private, filled public, filled private, property count, context count (u32
// each), pointer to the properties, pointer to the contexts.
//
// Search procedure 0 matches a session when the searched contexts have the session's values, the
// searched version (property 0x1000001D) equals the session's (property 0x1000001C), and each
// session setting 0x10000004 + 3k lies between the two values of criterion k (properties
// 0x10000005 + 3k and 0x10000006 + 3k, in either order). Properties a search leaves out match.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace guest::sessions {

constexpr uint32_t kResultRecordSize = 92, kPropertySize = 24, kContextSize = 8, kInfoSize = 60;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kMaxResults = 25;
constexpr uint32_t kMaxProperties = 32, kMaxContexts = 8;  // per session and per search
constexpr uint32_t kErrorInsufficientBuffer = 122, kPending = 997, kErrorInvalidParameter = 87,
                   kErrorInvalidHandle = 6, kErrorNotFound = 1168;

struct Property {
  uint32_t id = 0;
  uint8_t type = 1;  // 1: 32-bit, 2: 64-bit
  uint64_t value = 0;
  bool operator==(const Property&) const = default;
};
struct ContextValue {
  uint32_t id = 0, value = 0;
  bool operator==(const ContextValue&) const = default;
};

// What a console's service says of one session.
struct SessionSummary {
  uint8_t info[kInfoSize] = {};
  uint32_t open_public = 0, open_private = 0, filled_public = 0, filled_private = 0;
  std::vector<Property> properties;
  std::vector<ContextValue> contexts;
  bool operator==(const SessionSummary&) const = default;
};

// A console's answer to one query: the query's nonce and at most kMaxResults sessions.
struct Answer {
  uint32_t nonce = 0;
  std::vector<SessionSummary> sessions;
  bool operator==(const Answer&) const = default;
};

// Wire form of an answer, and its bounded reader: any byte string either reads as an answer within
// the limits above or is refused (nullopt); it never reads past `size`.
std::vector<uint8_t> EncodeAnswer(const Answer& answer);
std::optional<Answer> ParseAnswer(const uint8_t* bytes, size_t size);

// The rule of search procedure 0 (above).
bool Matches(const SessionSummary& session, const std::vector<Property>& search,
             const std::vector<ContextValue>& contexts);

// The bytes a result buffer of these sessions takes.
uint32_t ResultBytes(const std::vector<SessionSummary>& sessions);

// Tests: silenced, the consoles' services leave queries unanswered (searches then run to their
// time limit of half a second, or to a cancel).
void SetAnswersSilent(bool silent);

// Tests: blocks until the service thread has finished every request started before the call
// (false after ten seconds).
bool WaitForServiceIdle();

}  // namespace guest::sessions
