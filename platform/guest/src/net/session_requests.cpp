// The session service's requests: users' properties and contexts, members, rounds, registration,
// scores, searches and deletion, and the session messages that stand for them.
#include "session_service_internal.h"

namespace guest::sessions {
namespace {


// (user, property id, value size, value) -> 0
void UserPropertySet(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), id = Arg(ctx, 1), size = Arg(ctx, 2), value = Arg(ctx, 3);
  // The size is settled first because it is also the length of the range check. A 4-byte value is
  // widened with zeros, so the map holds one 64-bit form for both sizes.
  if (user >= kMaxUsers || (size != 4 && size != 8) || !rex::GuestRangePointer(base, value, size)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  Service& s = TheService();
  // Here() looks up the selected console, may create it and may start the service thread, so it
  // needs the mutex held.
  std::lock_guard lock(s.mutex);
  s.Here().properties[user][id] = size == 4 ? rex::Load32(base, value) : rex::Load64(base, value);
  ctx.r3 = 0;
}

// (user, context id, value) -> 0
void UserContextSet(PPCContext& ctx, uint8_t*) {
  const uint32_t user = Arg(ctx, 0);
  // The index goes straight into a fixed array of kMaxUsers maps; this test keeps it in range.
  if (user >= kMaxUsers) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  s.Here().contexts[user][Arg(ctx, 1)] = Arg(ctx, 2);
  ctx.r3 = 0;
}

// (handle, block or 0)
void SessionRequestDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 1);
  auto data = Lookup(Arg(ctx, 0));
  if (!data || !BlockUsable(base, block)) {
    // With both a dead handle and an unusable block, the handle's error wins.
    ctx.r3 = Fail(data ? kErrorInvalidParameter : kErrorInvalidHandle);
    return;
  }
  // Deletion only unlists the session, which hides it from queries; it leaves its console's map
  // when the SessionObject is destroyed. The lambda holds its own shared_ptr, so the record
  // outlives a handle closed before the request completes.
  ctx.r3 = Respond(base, block, 0, [data] { data->listed = false; });
}

// Add: (handle, count, ids, private flags, block); remove: (handle, count, ids, block). Local users
// come as user indexes and stand in the session under an id of their console's and index.
void Members(PPCContext& ctx, uint8_t* base, bool add, bool local = false) {
  // A remove has no flags argument, so its block moves up by one: index 3 instead of 4.
  const uint32_t count = Arg(ctx, 1), ids = Arg(ctx, 2), flags = add ? Arg(ctx, 3) : 0, block = Arg(ctx, add ? 4 : 3);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  const uint32_t id_size = local ? 4 : 8;
  // The count is bounded before it is multiplied, so the id range is at most 8 * 32 = 256 bytes
  // and the product can't wrap.
  if (count == 0 || count > kMaxMembers || !BlockUsable(base, block) || !rex::GuestRangePointer(base, ids, id_size * count) ||
      (add && !rex::GuestRangePointer(base, flags, 4 * count))) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  std::vector<Member> members;
  for (uint32_t i = 0; i < count; ++i) {
    // A local id is built from the console's word and the low byte of the index: word 0x0A000001
    // with index 2 gives 0xFFFF000A00000102. The same index yields the same id on add and on
    // remove, so a remove finds what the add stored.
    const uint64_t id = local ? (0xFFFF000000000000ull | uint64_t(data->word) << 8 | (rex::Load32(base, ids + 4 * i) & 0xFF))
                              : rex::Load64(base, ids + 8 * i);
    // `add` also guards the load: on a remove `flags` is 0 and must not be read through.
    members.push_back(Member{id, add && rex::Load32(base, flags + 4 * i) != 0});
  }
  Service& s = TheService();
  {
    // The lock ends with this scope, before Respond: a request with a block is queued under this
    // same mutex, which isn't recursive.
    std::lock_guard lock(s.mutex);
    // The batch is taken whole or not at all: 30 members and 3 more make 33, past 32, so none of
    // the three is added.
    if (add && data->members.size() + count > kMaxMembers) {
      ctx.r3 = Fail(kErrorInvalidParameter);  // past the session's member limit
      return;
    }
  }
  ctx.r3 = Respond(base, block, 0, [data, members, add] {
    for (const Member& m : members) {
      auto& list = data->members;
      // Erasing an equal id first makes a repeated add replace the member and its slot kind
      // instead of doubling it, and lets the last of two equal ids in a batch win. A remove is
      // this erase alone, so an id that isn't there passes quietly.
      std::erase_if(list, [&](const Member& x) { return x.id == m.id; });
      if (add) list.push_back(m);
    }
  });
}

void SessionRequestAddRemote(PPCContext& ctx, uint8_t* base) { Members(ctx, base, true); }
void SessionRequestRemoveRemote(PPCContext& ctx, uint8_t* base) { Members(ctx, base, false); }
void SessionRequestAddLocal(PPCContext& ctx, uint8_t* base) { Members(ctx, base, true, true); }
void SessionRequestRemoveLocal(PPCContext& ctx, uint8_t* base) { Members(ctx, base, false, true); }

// (handle, flags, block) / (handle, block)
void Round(PPCContext& ctx, uint8_t* base, bool begin) {
  // Begin has a flags argument ahead of its block and finish has none, hence index 2 or 1.
  const uint32_t block = Arg(ctx, begin ? 2 : 1);
  auto data = Lookup(Arg(ctx, 0));
  if (!data || !BlockUsable(base, block)) {
    ctx.r3 = Fail(data ? kErrorInvalidParameter : kErrorInvalidHandle);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [data, begin] { data->started = begin; });
}
void SessionRequestBegin(PPCContext& ctx, uint8_t* base) { Round(ctx, base, true); }
void SessionRequestFinish(PPCContext& ctx, uint8_t* base) { Round(ctx, base, false); }

// (handle, flags, nonce, size in/out, buffer, block): the buffer gets the registered players.
void SessionRequestRegister(PPCContext& ctx, uint8_t* base) {
  const uint32_t size_word = Arg(ctx, 3), buffer = Arg(ctx, 4), block = Arg(ctx, 5);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, size_word, 4) || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  // A null buffer or a short size asks how much room is needed: the size word gets 8 + 8 * 32 =
  // 264, whatever the member count. This must come before the buffer's range check, or a null
  // probe would be answered as an invalid parameter.
  if (buffer == 0 || rex::Load32(base, size_word) < kRegisterBytes) {
    rex::Store32(base, size_word, kRegisterBytes);
    ctx.r3 = Fail(kErrorInsufficientBuffer);
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, buffer, kRegisterBytes)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  // With a block this runs on the service thread, so the member list is read then, with the adds
  // and removes queued ahead of it already applied.
  ctx.r3 = Respond(base, block, 0, [base, buffer, data] {
    rex::FillGuest(base, buffer, 0, kRegisterBytes);
    const uint32_t n = uint32_t(std::min<size_t>(data->members.size(), kMaxMembers));
    // Ids start at offset 8, and the fill leaves bytes 4 to 7 zero. Two members put their ids at 8
    // and 16 and the count 2 at 0.
    for (uint32_t i = 0; i < n; ++i) rex::Store64(base, buffer + 8 + 8 * i, data->members[i].id);
    rex::Store32(base, buffer, n);
  });
}

// (handle, player id, view count, views, block)
void SessionRequestWriteScore(PPCContext& ctx, uint8_t* base) {
  const uint32_t views = Arg(ctx, 2), records = Arg(ctx, 3), block = Arg(ctx, 4);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  if (views > 16 || (views && !rex::GuestRangePointer(base, records, 12 * views)) || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [data] { ++data->scores; });
}

// The size a search of `max_results` may need; 122 and that size unless the buffer holds it. A search
// that may start gets its query's nonce.
bool SizeChecked(uint8_t* base, uint32_t size_word, uint32_t buffer, uint32_t max_results, uint32_t& status,
                 uint32_t& nonce) {
  // The worst case, with full property and context arrays for each result, so it depends on
  // `max_results` alone and not on what will be found. The callers bound `max_results` first: one
  // passes 1, the other refuses more than kMaxResults.
  const uint32_t needed =
      kHeaderSize + max_results * (kResultRecordSize + kMaxProperties * kPropertySize + kMaxContexts * kContextSize);
  if (!rex::GuestRangeWritablePointer(base, size_word, 4)) {
    status = kErrorInvalidParameter;
    return false;
  }
  const uint32_t given = rex::Load32(base, size_word);
  if (buffer == 0 || given < needed) {
    rex::Store32(base, size_word, needed);
    status = kErrorInsufficientBuffer;
    return false;
  }
  // All the bytes the caller states must be writable, not just those needed, because the search
  // takes the stated size as its limit when it lays the results.
  if (!rex::GuestRangeWritablePointer(base, buffer, given)) {
    status = kErrorInvalidParameter;
    return false;
  }
  Service& service = TheService();
  // NextNonce takes no lock itself.
  std::lock_guard lock(service.mutex);
  nonce = service.NextNonce();
  return true;
}

void StartSearch(PPCContext& ctx, uint8_t* base, std::vector<uint8_t> query, uint32_t nonce, uint32_t max_results,
                 uint32_t size_word, uint32_t buffer, uint32_t block) {
  if (block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);  // a search always runs on a block
    return;
  }
  Search s;
  s.base = base;
  s.block = block;
  s.buffer = buffer;
  s.size = rex::Load32(base, size_word);
  s.max_results = max_results;
  s.nonce = nonce;
  s.query = std::move(query);
  Service& service = TheService();
  {
    std::lock_guard lock(service.mutex);
    // Called for its side effect: it opens the calling console's endpoint, so that this console
    // can be among the targets too. It must therefore come before Targets().
    service.Here();
    s.targets = service.Targets();
  }
  // The count and the record pointer are cleared before the search is queued, since afterwards the
  // service thread may already be writing them. A cancelled search lays nothing, so they stay 0.
  rex::Store32(base, buffer, 0);
  rex::Store32(base, buffer + 4, 0);
  service.AddSearch(std::move(s));
  ctx.r3 = kPending;
}

// (id, user, size in/out, buffer, block)
void SessionRequestSearchById(PPCContext& ctx, uint8_t* base) {
  const uint64_t id = ctx.r3;
  const uint32_t user = Arg(ctx, 1), size_word = Arg(ctx, 2), buffer = Arg(ctx, 3), block = Arg(ctx, 4);
  uint32_t status = 0;
  if (user >= kMaxUsers) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  uint32_t nonce = 0;
  if (!SizeChecked(base, size_word, buffer, 1, status, nonce)) {
    ctx.r3 = Fail(status);
    return;
  }
  std::vector<uint8_t> q = Query(kKindById, nonce);
  // High byte first, as ReadQuery reads it back from offsets 12 and 16. It refuses a query of this
  // kind unless it is 20 bytes long: 12 of head and these 8.
  for (int i = 0; i < 8; ++i) q.push_back(uint8_t(id >> (56 - 8 * i)));
  StartSearch(ctx, base, std::move(q), nonce, 1, size_word, buffer, block);
}

// (procedure, user, max results, user count, property count, context count, properties, contexts,
//  [stack] size in/out, buffer, block)
void SessionRequestSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t procedure = Arg(ctx, 0), user = Arg(ctx, 1), max_results = Arg(ctx, 2), np = Arg(ctx, 4),
                 nc = Arg(ctx, 5), props = Arg(ctx, 6), ctxs = Arg(ctx, 7);
  const uint32_t size_word = rex::GuestArgument(ctx, base, 8), buffer = rex::GuestArgument(ctx, base, 9),
                 block = rex::GuestArgument(ctx, base, 10);
  uint32_t status = 0;
  // The counts are bounded before they size the range checks; further down they go into the query
  // as one byte each.
  if (user >= kMaxUsers || max_results == 0 || max_results > kMaxResults || np > kMaxProperties || nc > kMaxContexts ||
      (np && !rex::GuestRangePointer(base, props, kPropertySize * np)) ||
      (nc && !rex::GuestRangePointer(base, ctxs, kContextSize * nc))) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  uint32_t nonce = 0;
  if (!SizeChecked(base, size_word, buffer, max_results, status, nonce)) {
    ctx.r3 = Fail(status);
    return;
  }
  std::vector<uint8_t> q = Query(kKindSearch, nonce);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) q.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  // After the 12-byte head come the procedure, the two counts, 13 bytes a property and 8 a
  // context. ReadQuery refuses any other length: 2 properties and 1 context must make 18 + 26 + 8
  // = 52 bytes.
  put32(procedure);
  q.push_back(uint8_t(np));
  q.push_back(uint8_t(nc));
  for (uint32_t k = 0; k < np; ++k) {
    const uint32_t p = props + kPropertySize * k;
    const uint8_t type = rex::Load8(base, p + 8);
    // Only type 2 is read as 8 bytes; other types are read as 4 and widened with zeros. Lay makes
    // the same split when it writes properties back.
    const uint64_t value = type == 2 ? rex::Load64(base, p + 16) : rex::Load32(base, p + 16);
    put32(rex::Load32(base, p));
    q.push_back(type);
    put32(uint32_t(value >> 32));
    put32(uint32_t(value));
  }
  for (uint32_t k = 0; k < nc; ++k) {
    put32(rex::Load32(base, ctxs + kContextSize * k));
    put32(rex::Load32(base, ctxs + kContextSize * k + 4));
  }
  StartSearch(ctx, base, std::move(q), nonce, max_results, size_word, buffer, block);
}

}  // namespace

// Fills a copy of the context and runs the matching request on it, so the guest's own registers
// stay as they were and the request's r3 becomes the result. Argument n travels in register 3 + n,
// so the block's register follows the request's argument order: r7 for join, r6 for leave, r5 for
// start, r4 for end and delete.
uint32_t SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t args, uint32_t block) {
  namespace su = online::session_users_args;
  // The message's parameters become the matching request's arguments.
  PPCContext c = ctx;
  c.r3 = rex::Load32(base, args);
  switch (message) {
    case online::kMessageSessionJoin:
      c.r4 = rex::Load32(base, args + su::kCount);
      c.r5 = rex::Load32(base, args + su::kUsers);
      c.r6 = rex::Load32(base, args + su::kPrivateSlots);
      c.r7 = block;
      // `local` stays false, so the users are read as 64-bit ids and not as user indexes.
      Members(c, base, true);
      break;
    case online::kMessageSessionLeave:
      c.r4 = rex::Load32(base, args + su::kCount);
      c.r5 = rex::Load32(base, args + su::kUsers);
      c.r6 = block;
      Members(c, base, false);
      break;
    case online::kMessageSessionStart:
      c.r4 = 0;
      c.r5 = block;
      Round(c, base, true);
      break;
    case online::kMessageSessionEnd:
      c.r4 = block;
      Round(c, base, false);
      break;
    case online::kMessageSessionDelete:
      c.r4 = block;
      SessionRequestDelete(c, base);
      break;
    default: return Fail(kErrorInvalidParameter);
  }
  return uint32_t(c.r3);
}


REX_GUEST_STANDIN(kUserPropertySet, UserPropertySet)
REX_GUEST_STANDIN(kUserContextSet, UserContextSet)
REX_GUEST_STANDIN(kSessionRequestDelete, SessionRequestDelete)
REX_GUEST_STANDIN(kSessionRequestAddRemote, SessionRequestAddRemote)
REX_GUEST_STANDIN(kSessionRequestRemoveRemote, SessionRequestRemoveRemote)
REX_GUEST_STANDIN(kSessionRequestAddLocal, SessionRequestAddLocal)
REX_GUEST_STANDIN(kSessionRequestRemoveLocal, SessionRequestRemoveLocal)
REX_GUEST_STANDIN(kSessionRequestBegin, SessionRequestBegin)
REX_GUEST_STANDIN(kSessionRequestFinish, SessionRequestFinish)
REX_GUEST_STANDIN(kSessionRequestRegister, SessionRequestRegister)
REX_GUEST_STANDIN(kSessionRequestSearchById, SessionRequestSearchById)
REX_GUEST_STANDIN(kSessionRequestSearch, SessionRequestSearch)
REX_GUEST_STANDIN(kSessionRequestWriteScore, SessionRequestWriteScore)

}  // namespace guest::sessions
