// Archive images ("FArc": every entry stored plain; "FArC": entries carry an unpacked size and a
// packed one is a gzip stream). The archive parses the header and directory of an image its caller
// loaded into a vector of 144-byte entries, answers lookups by name and index, and copies or inflates
// an entry out. Images are outside input: the caller passes how many bytes it loaded, and no byte
// outside them is read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "game/support/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace game::resources {
namespace {

using rex::Load32;
using rex::Store32;

// The loaded length of every open archive, by the archive's address (the record has no word for it).
struct LoadedLengths {
  explicit LoadedLengths(rex::system::KernelState*) {}
  std::mutex mutex;
  std::unordered_map<uint32_t, uint32_t> by_archive;
};

LoadedLengths& Lengths() { return rex::system::kernel_state()->Extension<LoadedLengths>(); }

void RememberLength(uint32_t archive, uint32_t length) {
  LoadedLengths& l = Lengths();
  std::lock_guard lock(l.mutex);
  l.by_archive[archive] = length;
}
void ForgetLength(uint32_t archive) {
  LoadedLengths& l = Lengths();
  std::lock_guard lock(l.mutex);
  l.by_archive.erase(archive);
}
uint32_t LoadedLength(uint32_t archive) {
  LoadedLengths& l = Lengths();
  std::lock_guard lock(l.mutex);
  auto it = l.by_archive.find(archive);
  return it == l.by_archive.end() ? 0 : it->second;
}

guest::GuestVector Directory(PPCContext& ctx, uint8_t* base, uint32_t archive) {
  return guest::GuestVector(ctx, base, archive + archive::kDirectory, archive_entry::kSize);
}

// Forgets the image, the header copies and the entries; the directory's storage stays.
void Forget(PPCContext& ctx, uint8_t* base, uint32_t archive) {
  Store32(base, archive + archive::kImage, 0);
  Store32(base, archive + archive::kDirectoryLength, 0);
  Store32(base, archive + archive::kHeaderWord, 0);
  Directory(ctx, base, archive).Clear();
  ForgetLength(archive);
}

// The entry at a signed index, or 0 when it is out of range.
uint32_t EntryAt(PPCContext& ctx, uint8_t* base, uint32_t archive, uint64_t index_register) {
  const int32_t index = int32_t(uint32_t(index_register));
  const guest::GuestVector dir = Directory(ctx, base, archive);
  if (index < 0 || uint32_t(index) >= dir.size()) return 0;
  return dir.At(uint32_t(index));
}

std::string EntryName(uint8_t* base, uint32_t entry) { return rex::LoadString(base, entry + archive_entry::kName, archive_entry::kNameSize - 1); }

// The address of the entry's stored bytes: its data pointer, or the image plus its offset when those
// bytes lie inside what was loaded; 0 otherwise.
uint32_t EntrySource(uint8_t* base, uint32_t archive, uint32_t entry, const char* operation) {
  if (const uint32_t data = Load32(base, entry + archive_entry::kData)) return data;
  const uint32_t image = Load32(base, archive + archive::kImage);
  if (!image) return 0;
  const uint64_t end = uint64_t(Load32(base, entry + archive_entry::kOffset)) + Load32(base, entry + archive_entry::kStoredSize);
  const uint32_t loaded = LoadedLength(archive);
  if (end > loaded) {
    rex::LogError("core", "{}: entry \"{}\" of archive {:08X} ends at byte {} of an image of {} loaded bytes", operation,
                  EntryName(base, entry), archive, end, loaded);
    return 0;
  }
  return image + Load32(base, entry + archive_entry::kOffset);
}

void ArchiveInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3);
  rex::FillGuest(base, archive, 0, archive::kSize);
  ForgetLength(archive);
}

// Reads the directory of an image of `length` bytes into the archive; false (with one error logged)
// when the image breaks the format.
bool ParseDirectory(PPCContext& ctx, uint8_t* base, uint32_t archive, uint32_t image, uint32_t length, const uint8_t* bytes,
                    uint32_t magic) {
  const uint32_t d = rex::LoadBE32(bytes + 4);
  const uint64_t directory_end = uint64_t(archive::kDirectoryStart) + d;
  if (directory_end > length) {
    rex::LogError("core", "ArchiveOpen: the directory of archive image {:08X} ends at byte {}, past its {} loaded bytes",
                  image, directory_end, length);
    return false;
  }
  // An image that holds its header and directory and nothing more is read for its directory alone:
  // the entries' bytes stay in the file, and are checked where they are read.
  const bool directory_only = directory_end == length;
  const uint32_t fields = magic == archive::kMagicPacked ? 12 : 8;
  guest::GuestVector dir = Directory(ctx, base, archive);
  uint8_t record[archive_entry::kSize];
  uint32_t index = 0;
  for (uint64_t at = archive::kDirectoryStart + 4; at < directory_end; ++index) {
    const uint8_t* name = bytes + at;
    const uint64_t room = directory_end - at;
    const size_t name_length = strnlen(reinterpret_cast<const char*>(name), size_t(std::min<uint64_t>(room, archive_entry::kNameSize)));
    if (name_length >= archive_entry::kNameSize) {
      rex::LogError("core", "ArchiveOpen: entry {} of archive image {:08X} has a name of 128 bytes or more", index, image);
      return false;
    }
    if (name_length + 1 + fields > room) {
      rex::LogError("core", "ArchiveOpen: entry {} of archive image {:08X} runs past the end of its directory", index,
                    image);
      return false;
    }
    const uint8_t* words = name + name_length + 1;
    const uint32_t offset = rex::LoadBE32(words), stored = rex::LoadBE32(words + 4);
    const uint32_t unpacked = fields == 12 ? rex::LoadBE32(words + 8) : 0;
    const std::string_view entry_name(reinterpret_cast<const char*>(name), name_length);
    if (uint64_t(offset) + stored > (directory_only ? uint64_t(1) << 32 : length)) {
      rex::LogError("core", "ArchiveOpen: entry \"{}\" of archive image {:08X} (offset {}, {} bytes) lies outside its {} bytes",
                    entry_name, image, offset, stored, length);
      return false;
    }
    std::memset(record, 0, sizeof record);
    std::memcpy(record + archive_entry::kName, name, name_length);
    rex::StoreBE32(record + archive_entry::kOffset, offset);
    rex::StoreBE32(record + archive_entry::kStoredSize, stored);
    rex::StoreBE32(record + archive_entry::kUnpackedSize, unpacked);
    dir.PushBack(record);
    at += name_length + 1 + fields;
  }
  Store32(base, archive + archive::kDirectoryLength, d);
  Store32(base, archive + archive::kHeaderWord, rex::LoadBE32(bytes + 8));
  return true;
}

// r3 = archive, r4 = image, r5 = the bytes of the image that are loaded -> r3 = 1 opened. A null
// image changes nothing; any other refusal leaves the archive closed.
void ArchiveOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3), image = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  if (!image) {
    ctx.r3 = 0;
    return;
  }
  Forget(ctx, base, archive);
  const uint8_t* bytes = length >= archive::kHeaderSize ? rex::GuestRangePointer(base, image, length) : nullptr;
  if (!bytes) {
    rex::LogError("core", "ArchiveOpen: archive image {:08X} of {} bytes is too short or cannot be read", image, length);
    ctx.r3 = 0;
    return;
  }
  const uint32_t magic = rex::LoadBE32(bytes);
  rex::CopyToGuest(base, archive + archive::kMagic, bytes, 4);
  if ((magic != archive::kMagicStored && magic != archive::kMagicPacked) ||
      !ParseDirectory(ctx, base, archive, image, length, bytes, magic)) {
    Forget(ctx, base, archive);
    ctx.r3 = 0;
    return;
  }
  Store32(base, archive + archive::kImage, image);
  RememberLength(archive, length);
  ctx.r3 = 1;
}

void ArchiveIsOpen(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + archive::kImage) ? 1 : 0; }

void ArchiveEntryCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = Directory(ctx, base, uint32_t(ctx.r3)).size(); }

// r3 = archive, r4 = name -> r3 = the first entry whose name equals it byte for byte, or -1.
void ArchiveFind(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  ctx.r3 = uint64_t(int64_t(-1));
  if (!name) return;
  const std::string wanted = rex::LoadString(base, name, archive_entry::kNameSize);
  if (wanted.size() >= archive_entry::kNameSize) return;  // no entry has a name that long
  const guest::GuestVector dir = Directory(ctx, base, archive);
  const uint32_t count = dir.size();
  for (uint32_t i = 0; i < count; ++i) {
    if (std::memcmp(rex::HostPtr(base, dir.At(i) + archive_entry::kName), wanted.c_str(), wanted.size() + 1) == 0) {
      ctx.r3 = i;
      return;
    }
  }
}

// r3 = archive, r4 = index -> r3 = a word of the entry, or 0 out of range.
void EntryWord(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t entry = EntryAt(ctx, base, uint32_t(ctx.r3), ctx.r4);
  ctx.r3 = entry ? Load32(base, entry + field) : 0;
}
void ArchiveEntryOffset(PPCContext& ctx, uint8_t* base) { EntryWord(ctx, base, archive_entry::kOffset); }
void ArchiveEntrySize(PPCContext& ctx, uint8_t* base) { EntryWord(ctx, base, archive_entry::kStoredSize); }
// 0 for an entry stored plain.
void ArchiveEntryUnpackedSize(PPCContext& ctx, uint8_t* base) { EntryWord(ctx, base, archive_entry::kUnpackedSize); }

// r3 = archive, r4 = index -> r3 = the address of the entry's stored bytes, or 0.
void ArchiveEntryData(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3);
  const uint32_t entry = EntryAt(ctx, base, archive, ctx.r4);
  ctx.r3 = entry ? EntrySource(base, archive, entry, "ArchiveEntryData") : 0;
}

// r3 = archive, r4 = destination, r5 = index, r6 = the destination's capacity -> r3 = 1 when the entry
// was copied (unpacked size 0) or inflated to exactly its unpacked size.
void ArchiveEntryExtract(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), capacity = uint32_t(ctx.r6);
  const uint32_t entry = destination ? EntryAt(ctx, base, archive, ctx.r5) : 0;
  ctx.r3 = 0;
  if (!entry) return;
  const uint32_t stored = Load32(base, entry + archive_entry::kStoredSize);
  const uint32_t unpacked = Load32(base, entry + archive_entry::kUnpackedSize);
  const uint32_t source = EntrySource(base, archive, entry, "ArchiveEntryExtract");
  if (!source || stored == 0) return;
  const uint32_t needed = unpacked ? unpacked : stored;
  if (needed > capacity) {
    rex::LogError("core", "ArchiveEntryExtract: entry \"{}\" needs {} bytes, its destination holds {}",
                  EntryName(base, entry), needed, capacity);
    return;
  }
  const uint8_t* from = rex::GuestRangePointer(base, source, stored);
  uint8_t* to = rex::GuestRangeWritablePointer(base, destination, needed);
  if (!from || !to) {
    rex::LogError("core", "ArchiveEntryExtract: entry \"{}\": its {} bytes at {:08X} or the destination {:08X} cannot be reached",
                  EntryName(base, entry), stored, source, destination);
    return;
  }
  if (unpacked == 0) {
    std::memmove(to, from, stored);
    ctx.r3 = 1;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t size = frame.Local(0);
  Store32(base, size, unpacked);
  const int32_t r = int32_t(rex::CallGuest(ctx, base, support::addr::kGzipUncompress, {destination, size, source, stored}));
  ctx.r3 = r == 0 && Load32(base, size) == unpacked ? 1 : 0;
}

void ArchiveClear(PPCContext& ctx, uint8_t* base) { Forget(ctx, base, uint32_t(ctx.r3)); }

void ArchiveClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t archive = uint32_t(ctx.r3);
  Forget(ctx, base, archive);
  Directory(ctx, base, archive).Release();
}

}  // namespace

REX_GUEST_FUNCTION(addr::kArchiveInit, ArchiveInit)
REX_GUEST_FUNCTION(addr::kArchiveInitWindowEntry, ArchiveInit)
REX_GUEST_FUNCTION(addr::kArchiveOpen, ArchiveOpen)
REX_GUEST_FUNCTION(addr::kArchiveIsOpen, ArchiveIsOpen)
REX_GUEST_FUNCTION(addr::kArchiveEntryCount, ArchiveEntryCount)
REX_GUEST_FUNCTION(addr::kArchiveFind, ArchiveFind)
REX_GUEST_FUNCTION(addr::kArchiveEntryOffset, ArchiveEntryOffset)
REX_GUEST_FUNCTION(addr::kArchiveEntrySize, ArchiveEntrySize)
REX_GUEST_FUNCTION(addr::kArchiveEntryUnpackedSize, ArchiveEntryUnpackedSize)
REX_GUEST_FUNCTION(addr::kArchiveEntryData, ArchiveEntryData)
REX_GUEST_FUNCTION(addr::kArchiveEntryExtract, ArchiveEntryExtract)
REX_GUEST_FUNCTION(addr::kArchiveClear, ArchiveClear)
REX_GUEST_FUNCTION(addr::kArchiveClose, ArchiveClose)

}  // namespace game::resources
