// Awards: the pending award masks, the table from award numbers to achievement ids, the flush that
// hands the masks to the award writer, and the writer's registry job, which writes the achievements
// and then the gamer pictures, one platform request at a time. Awards of a write that ends in failure
// go back into the pending masks for the next flush.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "guest/containers.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "system_ui_internal.h"

namespace game::services {
namespace {

using namespace system_ui;

constexpr uint32_t kAwardCount = 96;          // award numbers 0-95: three mask words per user
constexpr uint32_t kExaminedAwards = 87;      // the writer looks at awards 0-86
constexpr uint32_t kNumberedAchievements = 12;  // awards 0-11: achievement id = award + 1
constexpr uint32_t kLastTableAward = 79;      // awards 12-79: from the award table
constexpr uint32_t kPictureAward = 80;        // award 80: gamer picture 1
constexpr uint32_t kPictureId = 1;
constexpr uint32_t kPictureLarge = 0x20000, kPictureSmall = 0x10000;
constexpr uint32_t kMaskBytes = award_writer::kMaskWords * 4;

uint32_t MaskWord(uint32_t user, uint32_t award) { return 4 * (3 * user + (award >> 5)); }
uint32_t AwardBit(uint32_t award) { return 1u << (award & 31); }

// Sets an award's bit in the pending masks and marks the awards for the next flush.
void MarkPending(uint8_t* base, uint32_t user, uint32_t award) {
  const uint32_t word = addr::kAwardMasks + MaskWord(user, award);
  rex::Store32(base, word, rex::Load32(base, word) | AwardBit(award));
  rex::Store8(base, addr::kAwardsDirty, 1);
}

guest::GuestVector AwardTable(PPCContext& ctx, uint8_t* base) {
  return guest::GuestVector(ctx, base, addr::kAwardTable, award_entry::kSize);
}

// Appends an 8-byte {user or award number, id or award number} entry.
template <typename List>
void PushEntry(List& list, uint32_t user, uint32_t value) {
  uint8_t entry[award_entry::kSize];
  rex::StoreBE32(entry + award_entry::kUser, user);
  rex::StoreBE32(entry + award_entry::kId, value);
  list.PushBack(entry);
}

// The achievement id the table gives an award number: the first pair not below it, when equal.
bool TableLookup(PPCContext& ctx, uint8_t* base, uint32_t award, uint32_t* id) {
  guest::GuestVector table = AwardTable(ctx, base);
  uint32_t lo = 0, hi = table.size();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (int32_t(rex::Load32(base, table.At(mid))) < int32_t(award)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == table.size() || int32_t(rex::Load32(base, table.At(lo))) != int32_t(award)) return false;
  *id = rex::Load32(base, table.At(lo) + award_entry::kId);
  return true;
}

// (user, award number): a ready user's award becomes pending. Numbers past 95 would land in another
// user's mask words (or past the last), so they are ignored, as are users outside 0-3.
void SetPendingAwardBit(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), award = uint32_t(ctx.r4);
  if (!ValidUser(user) || award >= kAwardCount) return;
  if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) == 0) return;
  MarkPending(base, user, award);
}

// (award number, achievement id): appended, then the table is sorted by award number; pairs with the
// same number keep the order they came in.
void AwardTableAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t award = uint32_t(ctx.r3), id = uint32_t(ctx.r4);
  guest::GuestVector table = AwardTable(ctx, base);
  PushEntry(table, award, id);
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  for (uint32_t i = 0; i < table.size(); ++i) {
    pairs.emplace_back(int32_t(rex::Load32(base, table.At(i))), rex::Load32(base, table.At(i) + award_entry::kId));
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (uint32_t i = 0; i < table.size(); ++i) {
    rex::Store32(base, table.At(i), uint32_t(pairs[i].first));
    rex::Store32(base, table.At(i) + award_entry::kId, pairs[i].second);
  }
}

void AwardTableClear(PPCContext& ctx, uint8_t* base) { AwardTable(ctx, base).Clear(); }

// (writer, 12 mask words) -> whether the writer was registered with a copy of the masks.
void AwardWriterStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3), masks = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {writer}) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  uint8_t copy[kMaskBytes];
  rex::CopyFromGuest(base, masks, copy, kMaskBytes);
  rex::CopyToGuest(base, writer + award_writer::kMasks, copy, kMaskBytes);
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddUnder, {writer, 0, addr::kAwardWriterName}) != 0);
}

// Every frame: pending awards go to the writer, unless it still runs (they then wait a frame).
void AwardFlush(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, addr::kAwardsDirty) == 0) return;
  if (rex::CallGuestU8(ctx, base, addr::kAwardWriterStart, {addr::kAwardWriter, addr::kAwardMasks}) == 0) return;
  rex::Store8(base, addr::kAwardsDirty, 0);
  rex::FillGuest(base, addr::kAwardMasks, 0, kMaskBytes);
}

struct WriterLists {
  guest::GuestVector achievements;
  guest::GuestDeque pictures;
  guest::GuestVector sent;  // {user, award number} of each achievement entry
};
WriterLists Lists(PPCContext& ctx, uint8_t* base, uint32_t writer) {
  return {guest::GuestVector(ctx, base, writer + award_writer::kAchievements, award_entry::kSize),
          guest::GuestDeque(ctx, base, writer + award_writer::kPictures, award_entry::kSize),
          guest::GuestVector(ctx, base, writer + award_writer::kSentAwards, award_entry::kSize)};
}


// The achievements of a write that failed become pending again.
void ReturnAchievements(PPCContext& ctx, uint8_t* base, uint32_t writer) {
  WriterLists lists = Lists(ctx, base, writer);
  for (uint32_t i = 0; i < lists.sent.size(); ++i) {
    MarkPending(base, rex::Load32(base, lists.sent.At(i) + award_entry::kUser), rex::Load32(base, lists.sent.At(i) + award_entry::kId));
  }
}

void ReturnFrontPicture(PPCContext& ctx, uint8_t* base, uint32_t writer) {
  WriterLists lists = Lists(ctx, base, writer);
  if (lists.pictures.size() != 0) MarkPending(base, rex::Load32(base, lists.pictures.At(0) + award_entry::kUser), kPictureAward);
}

// Start step: the lists from the copied masks of the ready users; every user's copy is cleared.
void AwardWriterBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3);
  WriterLists lists = Lists(ctx, base, writer);
  lists.achievements.Clear();
  lists.pictures.Clear();
  lists.sent.Clear();
  for (uint32_t user = 0; user < kUserCount; ++user) {
    if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) != 0) {
      for (uint32_t award = 0; award < kExaminedAwards; ++award) {
        if ((rex::Load32(base, writer + award_writer::kMasks + MaskWord(user, award)) & AwardBit(award)) == 0) continue;
        uint32_t id = 0;
        if (award < kNumberedAchievements) {
          id = award + 1;
        } else if (award <= kLastTableAward) {
          if (!TableLookup(ctx, base, award, &id)) continue;
        } else {
          if (award == kPictureAward) PushEntry(lists.pictures, user, kPictureId);
          continue;
        }
        PushEntry(lists.achievements, user, id);
        PushEntry(lists.sent, user, award);
      }
    }
    rex::FillGuest(base, writer + award_writer::kMasks + MaskWord(user, 0), 0, 12);
  }
  rex::Store32(base, writer + award_writer::kState, 0);
  ReturnBool(ctx, true);
}

// Update step: achievements (0, 1), then the pictures one by one (2, 3), then done (4, 6).
void AwardWriterUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3);
  const uint32_t block = writer + award_writer::kRequest;
  WriterLists lists = Lists(ctx, base, writer);
  const int32_t state = int32_t(rex::Load32(base, writer + award_writer::kState));
  int32_t next = state;
  switch (state) {
    case 0:
      if (lists.achievements.size() == 0) {
        next = 2;
        break;
      }
      ClearRequest(base, block);
      next = rex::CallGuestU32(ctx, base, guest::kWriteAchievements, {lists.achievements.size(), lists.achievements.first(), block}) ==
                     request_block::kPending
                 ? 1
                 : award_writer::kStateDone;
      break;
    case 1:
      if (RequestPending(base, block)) break;
      if (RequestStatus(base, block) != 0) {
        rex::LogWarn("core", "writing {} achievements failed (status {}); they stay pending", lists.achievements.size(),
                     RequestStatus(base, block));
        ReturnAchievements(ctx, base, writer);
      }
      next = 2;
      break;
    case 2: {
      if (lists.pictures.size() == 0) {
        next = 4;
        break;
      }
      // The picture leaves the queue once its request is over, so a failure can return it.
      ClearRequest(base, block);
      const uint32_t front = lists.pictures.At(0);
      const uint32_t user = rex::Load32(base, front + award_entry::kUser), id = rex::Load32(base, front + award_entry::kId);
      next = rex::CallGuestU32(ctx, base, guest::kXamWriteGamerTile, {user, 0, id | kPictureLarge, id | kPictureSmall, 1, block}) ==
                     request_block::kPending
                 ? 3
                 : award_writer::kStateDone;
      break;
    }
    case 3:
      if (RequestPending(base, block)) break;
      if (RequestStatus(base, block) != 0) {
        rex::LogWarn("core", "writing a gamer picture failed (status {}); it stays pending", RequestStatus(base, block));
        ReturnFrontPicture(ctx, base, writer);
      }
      lists.pictures.PopFront();
      next = 2;
      break;
    case 4:
      next = award_writer::kStateDone;
      break;
    default:
      ReturnBool(ctx, true);
      return;
  }
  rex::Store32(base, writer + award_writer::kState, uint32_t(next));
  ReturnBool(ctx, false);
}

// End step: a request still running is cancelled (its awards stay pending), then the lists empty.
void AwardWriterEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3);
  const uint32_t block = writer + award_writer::kRequest;
  if (RequestPending(base, block)) {
    rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {block});
    const int32_t state = int32_t(rex::Load32(base, writer + award_writer::kState));
    if (state == 1) ReturnAchievements(ctx, base, writer);
    if (state == 3) ReturnFrontPicture(ctx, base, writer);
  }
  WriterLists lists = Lists(ctx, base, writer);
  lists.achievements.Clear();
  lists.pictures.Clear();
  lists.sent.Clear();
  ReturnBool(ctx, true);
}

// (writer) -> writer: the writer finished (state 6), with empty lists and no request.
void AwardWriterConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {writer});
  rex::Store32(base, writer, addr::kAwardWriterVtable);
  WriterLists lists = Lists(ctx, base, writer);
  lists.achievements.Construct();
  lists.pictures.Construct();
  lists.sent.Construct();
  rex::FillGuest(base, writer + award_writer::kMasks, 0, kMaskBytes);
  rex::Store32(base, writer + award_writer::kState, uint32_t(award_writer::kStateDone));
  ClearRequest(base, writer + award_writer::kRequest);
  ctx.r3 = writer;
}

void AwardWriterDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3);
  WriterLists lists = Lists(ctx, base, writer);
  lists.sent.Release();
  lists.achievements.Release();
  lists.pictures.Release();
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {writer});
}

// (writer, flags) -> writer; bit 0 of the flags frees the storage.
void AwardWriterDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t writer = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kAwardWriterDestruct, {writer});
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {writer});
  ctx.r3 = writer;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSetPendingAwardBit, SetPendingAwardBit)
REX_GUEST_FUNCTION(addr::kAwardTableAdd, AwardTableAdd)
REX_GUEST_FUNCTION(addr::kAwardTableClear, AwardTableClear)
REX_GUEST_FUNCTION(addr::kAwardWriterStart, AwardWriterStart)
REX_GUEST_FUNCTION(addr::kAwardFlush, AwardFlush)
REX_GUEST_FUNCTION(addr::kAwardWriterBegin, AwardWriterBegin)
REX_GUEST_FUNCTION(addr::kAwardWriterUpdate, AwardWriterUpdate)
REX_GUEST_FUNCTION(addr::kAwardWriterEnd, AwardWriterEnd)
REX_GUEST_FUNCTION(addr::kAwardWriterConstruct, AwardWriterConstruct)
REX_GUEST_FUNCTION(addr::kAwardWriterDestruct, AwardWriterDestruct)
REX_GUEST_FUNCTION(addr::kAwardWriterDeletingDestruct, AwardWriterDeletingDestruct)

}  // namespace game::services
