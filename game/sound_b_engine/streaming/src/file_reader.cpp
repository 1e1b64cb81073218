// The stream feeders' file reader over one loader of the file layer: a request's identifier is the
// binder its name is looked up in, so the files come through the runtime's file system. A scattered
// read is carried out entry by entry, each entry one loader read at the running file position.
// Also the library's streaming set-up: the shared block pool and this reader installed for the
// feeders, and their removal.
#include "game/audio_b_files/addresses.h"
#include "rex/function_table.h"
#include "streaming_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace streaming;

constexpr int32_t kLoaderLoading = 1, kLoaderComplete = 2;

uint32_t Loader(const uint8_t* base, uint32_t r) { return L(base, r + file_reader::kLoader); }
int32_t LoaderStatus(PPCContext& ctx, uint8_t* base, uint32_t r) {
  rex::GuestStackFrame frame(ctx, base, 4);
  S(base, frame.Local(), 0);
  rex::CallGuest(ctx, base, bf::kSndBLoaderGetStatus, {Loader(base, r), frame.Local()});
  return int32_t(L(base, frame.Local()));
}
uint32_t LoaderResult(PPCContext& ctx, uint8_t* base, uint32_t r) {
  rex::GuestStackFrame frame(ctx, base, 4);
  S(base, frame.Local(), 0);
  rex::CallGuest(ctx, base, bf::kSndBLoaderGetResult, {Loader(base, r), frame.Local()});
  return L(base, frame.Local());
}

// Reads entry `index` of the read list at the file position; a refused read fails the reader.
void Issue(PPCContext& ctx, uint8_t* base, uint32_t r) {
  const uint32_t entry = L(base, r + file_reader::kList) + scatter_entry::kSize * L(base, r + file_reader::kIndex);
  const int64_t length = std::min<int64_t>(L64(base, entry + scatter_entry::kLength), file_reader::kMaxRead);
  const uint32_t rc = rex::CallGuestU32(ctx, base, bf::kSndBLoaderRead,
                                        {Loader(base, r), L(base, r + file_reader::kBinder), r + file_reader::kName,
                                         uint64_t(L64(base, r + file_reader::kPosition)), uint64_t(length),
                                         L(base, entry + scatter_entry::kData), uint64_t(length)});
  S(base, r + file_reader::kStatus, rc == 0 ? file_reader::kBusy : file_reader::kFailed);
}

void SndBFileReaderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (Loader(base, r) != 0) rex::CallGuest(ctx, base, bf::kSndBLoaderDestroy, {Loader(base, r)});
  rex::CallGuest(ctx, base, ba::kSndBDelete, {r, file_reader::kSize});
}

// Open (r3 reader, r4 binder, r5 name): the loader opens the file on its first read.
void SndBFileReaderOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3), name = rex::Low32(ctx.r5);
  S(base, r + file_reader::kBinder, rex::Low32(ctx.r4));
  uint32_t n = 0;
  while (n < file_reader::kNameSize - 1 && rex::Load8(base, name + n) != 0) {
    rex::Store8(base, r + file_reader::kName + n, rex::Load8(base, name + n));
    ++n;
  }
  rex::Store8(base, r + file_reader::kName + n, 0);
  S64(base, r + file_reader::kPosition, 0);
  S(base, r + file_reader::kStatus, file_reader::kDone);
}

void SndBFileReaderStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (L(base, r + file_reader::kStatus) == file_reader::kBusy) {
    rex::CallGuest(ctx, base, bf::kSndBLoaderStop, {Loader(base, r)});
    S(base, r + file_reader::kStopping, 1);
  } else if (L(base, r + file_reader::kStatus) != file_reader::kFailed) {
    S(base, r + file_reader::kStatus, file_reader::kIdle);
  }
}

// Read (r3 reader, r4 read list, r5 entries).
void SndBFileReaderRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  S(base, r + file_reader::kList, rex::Low32(ctx.r4));
  S(base, r + file_reader::kCount, rex::Low32(ctx.r5));
  S(base, r + file_reader::kIndex, 0);
  if (rex::Low32(ctx.r5) == 0) {
    S(base, r + file_reader::kStatus, file_reader::kDone);
    return;
  }
  Issue(ctx, base, r);
}

void SndBFileReaderSeek(PPCContext& ctx, uint8_t* base) { S64(base, rex::Low32(ctx.r3) + file_reader::kPosition, int64_t(ctx.r4)); }

// Update (r3 reader): a finished entry moves the position on and starts the next one; a short entry
// is the file's end and completes the read.
void SndBFileReaderUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (L(base, r + file_reader::kStatus) != file_reader::kBusy || L(base, r + file_reader::kStopping) == 1) return;
  const int32_t status = LoaderStatus(ctx, base, r);
  if (status == kLoaderLoading) return;
  if (status != kLoaderComplete) {
    S(base, r + file_reader::kStatus, file_reader::kFailed);
    return;
  }
  const uint32_t index = L(base, r + file_reader::kIndex);
  const uint32_t entry = L(base, r + file_reader::kList) + scatter_entry::kSize * index;
  const uint32_t got = LoaderResult(ctx, base, r);
  S64(base, r + file_reader::kPosition, L64(base, r + file_reader::kPosition) + got);
  if (int64_t(got) < L64(base, entry + scatter_entry::kLength) || index + 1 >= L(base, r + file_reader::kCount)) {
    S(base, r + file_reader::kStatus, file_reader::kDone);
    return;
  }
  S(base, r + file_reader::kIndex, index + 1);
  Issue(ctx, base, r);
}

// GetStatus (r3 reader) -> 0 idle, 1 busy, 2 done, 5 failed. A stop is over once the loader is.
void SndBFileReaderGetStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = rex::Low32(ctx.r3);
  if (L(base, r + file_reader::kStopping) == 1 && LoaderStatus(ctx, base, r) != kLoaderLoading) {
    S(base, r + file_reader::kStopping, 0);
    S(base, r + file_reader::kStatus, file_reader::kIdle);
  }
  ctx.r3 = L(base, r + file_reader::kStatus);
}

// SndBFileReaderCreate (r3 record {allocator}, r4 user word) -> reader or 0.
void SndBFileReaderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = L(base, rex::Low32(ctx.r3));
  const uint32_t r = rex::CallGuestU32(ctx, base, ba::kSndBNew, {file_reader::kSize, allocator, 2, addr::kSndBFileReaderTag, 4});
  if (r == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFileReaderNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  S(base, r + file_reader::kClass, addr::kSndBFileReaderClass);
  S(base, r + file_reader::kAllocator, allocator);
  if (rex::CallGuestU32(ctx, base, bf::kSndBLoaderCreateUser, {r + file_reader::kLoader}) != 0 || Loader(base, r) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFileReaderNoLoader});
    S(base, r + file_reader::kLoader, 0);
    rex::CallGuest(ctx, base, ba::kSndBDelete, {r, file_reader::kSize});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = r;
}

// SndBStreamingStart (r3 allocator): the block pool made and installed with this reader as the
// feeders' reader factory.
void SndBStreamingStart(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = streaming_setup::kSecondsPerStream;
  ctx.f2 = streaming_setup::kMinLowWater;
  const uint32_t pool = rex::CallGuestU32(ctx, base, addr::kSndBBlockPoolCreate, {rex::Low32(ctx.r3), streaming_setup::kBlocks, streaming_setup::kBlockSize});
  rex::CallGuest(ctx, base, addr::kSndBStreamFeederSetPool, {pool});
  rex::CallGuest(ctx, base, addr::kSndBStreamFeederSetReaderFactory, {pool != 0 ? addr::kSndBFileReaderCreate : 0, 0});
}

// SndBStreamingFinish (): the pool and the reader factory removed, the pool destroyed.
void SndBStreamingFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = L(base, addr::kSndBBlockPoolRef);
  rex::CallGuest(ctx, base, addr::kSndBStreamFeederSetReaderFactory, {0, 0});
  if (pool == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBStreamFeederSetPool, {0});
  rex::CallGuest(ctx, base, addr::kSndBBlockPoolDestroy, {pool});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBFileReaderCreate, SndBFileReaderCreate)
REX_GUEST_FUNCTION(addr::kSndBFileReaderDestroy, SndBFileReaderDestroy)
REX_GUEST_FUNCTION(addr::kSndBFileReaderOpen, SndBFileReaderOpen)
REX_GUEST_FUNCTION(addr::kSndBFileReaderStop, SndBFileReaderStop)
REX_GUEST_FUNCTION(addr::kSndBFileReaderRead, SndBFileReaderRead)
REX_GUEST_FUNCTION(addr::kSndBFileReaderSeek, SndBFileReaderSeek)
REX_GUEST_FUNCTION(addr::kSndBFileReaderUpdate, SndBFileReaderUpdate)
REX_GUEST_FUNCTION(addr::kSndBFileReaderGetStatus, SndBFileReaderGetStatus)
REX_GUEST_FUNCTION(addr::kSndBStreamingStart, SndBStreamingStart)
REX_GUEST_FUNCTION(addr::kSndBStreamingFinish, SndBStreamingFinish)

}  // namespace game::sound_b_engine
