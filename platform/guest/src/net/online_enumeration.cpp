// The online service's enumerators of statistics and friends, their pages, and the rank estimate.
#include "online_internal.h"
#include "online_state_internal.h"
#include "rex/function_table.h"

namespace guest::online {
namespace {

// Shared by the three creation calls below. It makes no request to the service: it checks the
// arguments, stores the query in a new enumerator and tells the guest how large a buffer to bring.
// The service is asked when EnumerateOnline runs.
void CreateEnumerator(PPCContext& ctx, uint8_t* base, Enumerator::Kind kind, const char* call) {
  if (!Installed()) {
    ctx.r3 = NoService(call);
    return;
  }
  const bool friends = kind == Enumerator::Kind::kFriends;
  // The statistics calls have two more arguments, spec count and specs, in front of the outputs,
  // which moves size and handle from positions 3 and 4 to 5 and 6.
  const uint32_t size_out = friends ? Arg(ctx, 3) : Arg(ctx, 5), handle_out = friends ? Arg(ctx, 4) : Arg(ctx, 6);
  const uint32_t count = Arg(ctx, 2);
  if (!rex::GuestRangeWritablePointer(base, size_out, 4) || !rex::GuestRangeWritablePointer(base, handle_out, 4) ||
      count == 0 || count > (friends ? kMaxFriends : kMaxRows)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::optional<std::vector<Spec>> specs;
  if (!friends) {
    specs = ReadSpecs(base, Arg(ctx, 4), Arg(ctx, 3));
    // An enumerator holds a single spec, so a list of none or several is refused.
    if (!specs || specs->size() != 1) {
      ctx.r3 = kErrorInvalidParameter;
      return;
    }
  }
  auto* enumerator = new Enumerator(rex::system::kernel_state(), kind);
  enumerator->count = count;
  if (friends) {
    enumerator->user = Arg(ctx, 0);
    enumerator->first = Arg(ctx, 1);
    rex::Store32(base, size_out, friend_record::kSize * count);
  } else {
    enumerator->spec = specs->front();
    if (kind == Enumerator::Kind::kAroundUser) {
      // The user id is 64 bits wide, so it is taken whole from r4, the second argument's register;
      // the friends call keeps a 32-bit user from its first argument.
      enumerator->user = ctx.r4;
    } else {
      enumerator->first = Arg(ctx, 1);
    }
    // Must be the same formula as in EnumerateOnline, which refuses a buffer smaller than its own
    // result.
    rex::Store32(base, size_out, uint32_t(ResultsSize(*specs, count)));
  }
  rex::Store32(base, handle_out, CreateHandle(enumerator));
  // Gives up the creator's reference after the handle was made; enumerator must not be used after
  // this.
  enumerator->Release();
  ctx.r3 = kSuccess;
}

void XamUserCreateStatsEnumeratorByXuid(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kAroundUser, "XamUserCreateStatsEnumeratorByXuid");
}
void XamUserCreateStatsEnumeratorByRank(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kByRank, "XamUserCreateStatsEnumeratorByRank");
}
void XamFriendsCreateEnumerator(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kFriends, "XamFriendsCreateEnumerator");
}

// (count, rank requests, result size, results, block) -> status.
void XUserEstimateRankForRating(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = Arg(ctx, 0), requests = Arg(ctx, 1), size = Arg(ctx, 2), results = Arg(ctx, 3);
  const uint32_t block = Arg(ctx, 4);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XUserEstimateRankForRating");
    return;
  }
  // The buffer must have room for the header and 4 bytes for each requested rank, so 10 requests
  // need the header plus 40 bytes. The count is bounded before both multiplications.
  if (count == 0 || count > kMaxViews || !rex::GuestRangePointer(base, requests, rank_request::kSize * count) ||
      size < rank_results::kHeaderSize + 4 * count || !rex::GuestRangeWritablePointer(base, results, size) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<RankRequest> asked(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = requests + rank_request::kSize * i;
    asked[i] = {rex::Load32(base, at + rank_request::kViewId), int64_t(rex::Load64(base, at + rank_request::kRating))};
  }
  std::vector<uint32_t> ranks;
  const uint32_t status = service->EstimateRanks(asked, &ranks);
  if (status == kSuccess) {
    // The service decides how many ranks it returns, so the list is cut to what the caller's
    // buffer holds. With fewer ranks than requests, the count stored below is the smaller number.
    ranks.resize(std::min<size_t>(ranks.size(), (size - rank_results::kHeaderSize) / 4));
    rex::Store32(base, results + rank_results::kCount, uint32_t(ranks.size()));
    // The ranks follow the header directly, and the header holds their guest address, not an
    // offset.
    rex::Store32(base, results + rank_results::kRanks, results + rank_results::kHeaderSize);
    for (size_t i = 0; i < ranks.size(); ++i) rex::Store32(base, results + rank_results::kHeaderSize + 4 * uint32_t(i), ranks[i]);
  }
  ctx.r3 = Answer(base, *service, block, status);
}

}  // namespace

// (handle, flags, buffer, size, count out or 0, block or 0) on a statistics or friends enumerator:
// one page, laid into the buffer; an enumerator gives one page, then the end.
bool EnumerateOnline(PPCContext& ctx, uint8_t* base) {
  // Holds the enumerator for the whole call, so closing its handle meanwhile doesn't destroy it.
  HandleRef<Enumerator> ref(Arg(ctx, 0));
  Enumerator* e = ref.get();
  // False means the handle isn't one of these enumerators and r3 is untouched, so the caller can
  // treat it as another kind. True means the call was answered here, errors included.
  if (!e) return false;
  const uint32_t buffer = Arg(ctx, 2), size = Arg(ctx, 3), count_out = Arg(ctx, 4), block = Arg(ctx, 5);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XamEnumerate");
    return true;
  }
  if (!BlockUsable(base, block) || (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4))) {
    ctx.r3 = kErrorInvalidParameter;
    return true;
  }
  // Computed in 64 bits and compared with size first, so the cast to 32 bits in the range check
  // loses nothing.
  const uint64_t needed = e->kind == Enumerator::Kind::kFriends ? uint64_t(friend_record::kSize) * e->count
                                                                 : ResultsSize({e->spec}, e->count);
  if (size < needed || !rex::GuestRangeWritablePointer(base, buffer, uint32_t(needed))) {
    ctx.r3 = kErrorInvalidParameter;
    return true;
  }
  if (e->done) {
    if (count_out) rex::Store32(base, count_out, 0);
    ctx.r3 = Answer(base, *service, block, kErrorNoMoreItems);
    return true;
  }
  // Set before the service is asked, so a failed read uses up the page as well, and the next call
  // reports the end.
  e->done = true;
  uint32_t status = kSuccess, items = 0;
  if (e->kind == Enumerator::Kind::kFriends) {
    std::vector<Friend> friends;
    status = service->Friends(uint32_t(e->user), e->first, e->count, &friends);
    if (status == kSuccess) {
      // The buffer was checked for e->count records, so extra friends from the service are cut
      // off.
      items = uint32_t(std::min<size_t>(friends.size(), e->count));
      for (uint32_t i = 0; i < items; ++i) {
        const uint32_t at = buffer + friend_record::kSize * i;
        rex::FillGuest(base, at, 0, friend_record::kSize);
        rex::Store64(base, at + friend_record::kUserId, friends[i].user);
        rex::Store32(base, at + friend_record::kState, friends[i].state);
      }
      // Without friends the first page is already the end, reported like a repeated call.
      if (items == 0) status = kErrorNoMoreItems;
    }
  } else {
    ViewRows view;
    status = e->kind == Enumerator::Kind::kAroundUser ? service->ReadAroundUser(e->user, e->count, e->spec, &view)
                                                      : service->ReadByRank(e->first, e->count, e->spec, &view);
    if (status == kSuccess) {
      LayResults(base, buffer, {e->spec}, {std::move(view)}, e->count);
      // The whole view counts as one item, however many rows it has.
      items = 1;
    }
  }
  // Written on failure too, where items is still 0, so the guest doesn't read an old count.
  if (count_out) rex::Store32(base, count_out, items);
  ctx.r3 = Answer(base, *service, block, status, items);
  return true;
}


}  // namespace guest::online

using namespace guest;
// EnumerateOnline isn't registered here, because it returns a bool for its caller and so lacks the
// handlers' void signature.
REX_GUEST_STANDIN(kXamUserCreateStatsEnumeratorByXuid, online::XamUserCreateStatsEnumeratorByXuid)
REX_GUEST_STANDIN(kXamUserCreateStatsEnumeratorByRank, online::XamUserCreateStatsEnumeratorByRank)
REX_GUEST_STANDIN(kXamFriendsCreateEnumerator, online::XamFriendsCreateEnumerator)
REX_GUEST_STANDIN(kXUserEstimateRankForRating, online::XUserEstimateRankForRating)
