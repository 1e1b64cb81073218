// The machine's seven memory blocks, the loading of its seven image files into program memory and
// the blocks, and the page table through which emulated 0x2000000-0x2FFFFFF reaches them.
//
// A block that cannot be allocated is logged and left 0, and nothing is filled or copied through it.
// An image that did not load, that is over its limit or larger than its place is logged once per load
// by its file name and keeps the loading unfinished; nothing is copied then.
#include <array>
#include <cstring>
#include <string>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::machine {
namespace {

using namespace blocks;

uint32_t Block(uint8_t* base, uint32_t n) { return rex::Load32(base, addr::kEmuBlockTable + 4 * n); }
uint32_t Handle(uint32_t i) { return addr::kImageHandles + kResourceHandleSize * i; }

// Images whose problem this load has reported.
std::array<bool, kCount> g_image_reported{};

// The image's file name from the image's name table, read no further than readable memory allows.
std::string ImageName(uint8_t* base, uint32_t i) {
  const uint32_t text = rex::Load32(base, addr::kImageFileNames + 4 * i);
  std::string name;
  for (uint32_t k = 0; text != 0 && k < 64; ++k) {
    if ((k == 0 || ((text + k) & 0xFFF) == 0) && !rex::GuestRangeAccessible(text + k, 1)) break;
    const char c = char(rex::Load8(base, text + k));
    if (c == 0) break;
    name.push_back(c);
  }
  return name.empty() ? "image " + std::to_string(i) : name;
}

void EmuBlocksAllocate(PPCContext& ctx, uint8_t* base) {
  for (uint32_t n = 0; n < kCount; ++n) {
    const uint32_t block = uint32_t(
        rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kHeapIndex, kSizes[n], addr::kBlockTags[n], 0}));
    rex::Store32(base, addr::kEmuBlockTable + 4 * n, block);
    if (block == 0) {
      rex::LogError("core", "machine: memory block {} ({} bytes) could not be allocated", n, kSizes[n]);
    } else if (n == 2 || n == 6) {
      rex::CallGuest(ctx, base, guest::kMemset, {block, 0, kSizes[n]});
    }
  }
}

void EmuImagesLoadStart(PPCContext& ctx, uint8_t* base) {
  g_image_reported.fill(false);
  for (uint32_t i = 0; i < kCount; ++i) {
    rex::CallGuest(ctx, base, res::kResourceLoadStartSimple,
                   {Handle(i), rex::Load32(base, addr::kImageFileNames + 4 * i), kHeapIndex});
  }
}

// Bytes an image may have where it goes: program memory takes image 0 twice, one megabyte each;
// image i > 0 goes to block i - 1.
uint32_t Capacity(uint32_t i) { return i == 0 ? kProgramWindowSize : kSizes[i - 1]; }

struct Image {
  uint32_t size = 0;
  const uint8_t* data = nullptr;
  uint8_t* place = nullptr;
};

// Checks image i and says what is wrong with it once per load; true when it can be copied.
bool CheckImage(PPCContext& ctx, uint8_t* base, uint32_t i, Image& image) {
  const uint32_t handle = Handle(i);
  image.size = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetSize, {handle}));
  const uint32_t data = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetData, {handle}));
  const uint32_t limit = rex::Load32(base, addr::kImageSizeLimits + 4 * i);
  const uint32_t place = i == 0 ? addr::kProgramMemory : Block(base, i - 1);
  std::string problem;
  if (image.size > limit) {
    problem = fmt::format("has {} bytes, more than its limit of {}", image.size, limit);
  } else if (image.size == 0 || data == 0 || !(image.data = rex::GuestRangePointer(base, data, image.size))) {
    problem = "did not load";
  } else if (image.size > Capacity(i)) {
    problem = fmt::format("has {} bytes, more than its place in the machine holds ({})", image.size, Capacity(i));
  } else if (place == 0) {
    problem = "has no memory block to go to";
  } else {
    image.place = rex::HostPtr(base, place);
    return true;
  }
  if (!g_image_reported[i]) {
    g_image_reported[i] = true;
    rex::LogError("core", "machine: image file \"{}\" {}; the emulated machine cannot start", ImageName(base, i), problem);
  }
  return false;
}

// Whole 4-byte words with their bytes reversed; a trailing part is not copied.
void CopyWordsReversed(uint8_t* to, const uint8_t* from, uint32_t size) {
  for (uint32_t w = 0; w + 4 <= size; w += 4) {
    to[w] = from[w + 3];
    to[w + 1] = from[w + 2];
    to[w + 2] = from[w + 1];
    to[w + 3] = from[w];
  }
}

// Whole halfwords with their bytes swapped.
void CopyHalfwordsSwapped(uint8_t* to, const uint8_t* from, uint32_t size) {
  for (uint32_t h = 0; h + 2 <= size; h += 2) {
    to[h] = from[h + 1];
    to[h + 1] = from[h];
  }
}

void EmuImagesLoadFinish(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < kCount; ++i) {
    if (rex::CallGuest(ctx, base, res::kResourceIsBusy, {Handle(i)})) {
      ctx.r3 = 0;
      return;
    }
  }
  std::array<Image, kCount> images;
  bool ready = true;
  for (uint32_t i = 0; i < kCount; ++i) ready = CheckImage(ctx, base, i, images[i]) && ready;
  if (!ready) {
    ctx.r3 = 0;
    return;
  }

  std::memcpy(images[0].place, images[0].data, images[0].size);
  std::memcpy(images[0].place + kProgramWindowSize, images[0].data, images[0].size);
  for (uint32_t i = 1; i <= 3; ++i) std::memcpy(images[i].place, images[i].data, images[i].size);
  const uint32_t block2 = Block(base, 2), block6 = Block(base, 6);
  for (uint32_t page = 0; page < kPageCount; ++page) {
    const uint32_t p = kPagedStart + kPageSize * page;
    rex::CallGuest(ctx, base, addr::kEmuPageTableSet, {p, p < kPagedBlockEnd ? block2 + (p - kPagedStart) : block6});
  }
  CopyWordsReversed(images[4].place, images[4].data, images[4].size);
  CopyHalfwordsSwapped(images[5].place, images[5].data, images[5].size);
  CopyWordsReversed(images[6].place, images[6].data, images[6].size);
  for (uint32_t i = 0; i < kCount; ++i) rex::CallGuest(ctx, base, res::kResourceReleaseEx, {Handle(i), 1});
  ctx.r3 = 1;
}

void EmuImagesBegin(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kEmuBlocksAllocate);
  rex::CallGuest(ctx, base, addr::kEmuImagesLoadStart);
}

void EmuImagesPoll(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kEmuImagesLoadFinish); }

// The two 1 MB block windows; a block that was never allocated maps nothing.
void EmuBlockMapAddress(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3);
  uint32_t block = 0, offset = 0;
  if (a - kBlock0Window < kWindowSize) {
    block = Block(base, 0), offset = a - kBlock0Window;
  } else if (a - kBlock1Window < kWindowSize) {
    block = Block(base, 1), offset = a - kBlock1Window;
  }
  ctx.r3 = block ? block + offset : 0;
}

void EmuMapAddress(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3);
  if (const uint32_t mapped = uint32_t(rex::CallGuest(ctx, base, addr::kEmuBlockMapAddress, {a}))) {
    ctx.r3 = mapped;
    return;
  }
  const uint32_t page = (a - kPagedStart) >> 12;
  const uint32_t entry = page < kPageCount ? rex::Load32(base, addr::kPageTable + 4 * page) : 0;
  ctx.r3 = entry ? entry + (a & (kPageSize - 1)) : 0;
}

void EmuPageTableClear(PPCContext&, uint8_t* base) { rex::FillGuest(base, addr::kPageTable, 0, 4 * kPageCount); }

void EmuPageTableSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t page = (uint32_t(ctx.r3) - kPagedStart) >> 12;
  if (page < kPageCount) rex::Store32(base, addr::kPageTable + 4 * page, uint32_t(ctx.r4));
}

void EmuBlock2MB(PPCContext& ctx, uint8_t* base) { ctx.r3 = Block(base, 5); }
void EmuBlock16MB(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(Block(base, 3) + uint32_t(ctx.r3)); }
void EmuBlock16MBAt(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kEmuBlock16MB, {uint32_t(ctx.r3) - kBlock3AddressBase});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuBlocksAllocate, EmuBlocksAllocate)
REX_GUEST_FUNCTION(addr::kEmuImagesLoadStart, EmuImagesLoadStart)
REX_GUEST_FUNCTION(addr::kEmuImagesLoadFinish, EmuImagesLoadFinish)
REX_GUEST_FUNCTION(addr::kEmuImagesBegin, EmuImagesBegin)
REX_GUEST_FUNCTION(addr::kEmuImagesPoll, EmuImagesPoll)
REX_GUEST_FUNCTION(addr::kEmuBlockMapAddress, EmuBlockMapAddress)
REX_GUEST_FUNCTION(addr::kEmuMapAddress, EmuMapAddress)
REX_GUEST_FUNCTION(addr::kEmuPageTableClear, EmuPageTableClear)
REX_GUEST_FUNCTION(addr::kEmuPageTableSet, EmuPageTableSet)
REX_GUEST_FUNCTION(addr::kEmuBlock2MB, EmuBlock2MB)
REX_GUEST_FUNCTION(addr::kEmuBlock16MB, EmuBlock16MB)
REX_GUEST_FUNCTION(addr::kEmuBlock16MBAt, EmuBlock16MBAt)

}  // namespace game::machine
