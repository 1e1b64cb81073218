/*
 * Lays the records of an unpacked game image into guest memory, and builds such images from the
 * differences between two memory states. Load finds the file under the game data folder, sorts it
 * by its first four bytes into packed, unpacked or damaged, and has Parse check the whole file
 * before the first byte is copied, so a damaged file leaves guest memory as it was. Encode writes
 * the layout that Parse reads: three big-endian header words, then per record an address, a length
 * and the bytes, zero-filled to a multiple of four.
 */
#include "rex/entry_image.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "rex/filesystem.h"
#include "rex/guest_access.h"
#include "rex/memory.h"
#include "rex/runtime.h"

namespace rex::entry_image {
namespace {

uint32_t ReadBE32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void PutBE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}
// Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8. Above 0xFFFFFFFC the sum wraps to 0,
// which Parse detects as a padded length below the real one.
uint32_t Padded(uint32_t n) { return (n + 3u) & ~3u; }

// Whether [address, address + size) lies in the image range or in the window of the game's own data.
bool Placeable(uint32_t address, uint32_t size) {
  const auto within = [&](uint32_t first, uint32_t bytes) {
    // Written with subtractions so that nothing wraps: address + size could pass 2^32 and make a
    // record that runs off the end look small.
    return address >= first && address - first <= bytes && size <= bytes - (address - first);
  };
  return within(memory::kImageBase, memory::kImageSize) || within(memory::kOwnDataWindow, memory::kOwnDataWindowSize);
}

// Spans refer to the file by offset, so the file buffer must still exist when Load copies them.
// They are to be used only while error is empty.
struct Parsed {
  struct Span {
    uint32_t address, size;
    size_t offset;
  };
  std::vector<Span> spans;
  std::string error;
};

Parsed Parse(const std::vector<uint8_t>& file) {
  Parsed p;
  if (file.size() < kHeaderBytes) {
    p.error = fmt::format("it holds {} bytes, fewer than its header", file.size());
    return p;
  }
  if (const uint32_t version = ReadBE32(file, 4); version != kVersion) {
    p.error = fmt::format("version {} is not one this build reads (it reads {})", version, kVersion);
    return p;
  }
  const uint32_t count = ReadBE32(file, 8);
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    // at never passes file.size(), so the difference cannot wrap, and a count larger than the file
    // can hold ends here.
    if (file.size() - at < kRecordHeaderBytes) {
      p.error = fmt::format("it ends before record {} of {}", i + 1, count);
      return p;
    }
    const uint32_t address = ReadBE32(file, at), size = ReadBE32(file, at + 4);
    at += kRecordHeaderBytes;
    if (file.size() - at < Padded(size) || Padded(size) < size) {
      p.error = fmt::format("it ends inside record {} ({} bytes at {:08X})", i + 1, size, address);
      return p;
    }
    if (!Placeable(address, size)) {
      p.error = fmt::format("record {} ({} bytes at {:08X}) lies outside the image and the game's data window", i + 1,
                            size, address);
      return p;
    }
    p.spans.push_back({address, size, at});
    at += Padded(size);
  }
  if (at != file.size()) p.error = fmt::format("{} bytes follow its last record", file.size() - at);
  return p;
}

}  // namespace

std::vector<uint8_t> Encode(const std::vector<Record>& records) {
  std::vector<uint8_t> out;
  PutBE32(out, kMagic);
  PutBE32(out, kVersion);
  PutBE32(out, uint32_t(records.size()));
  for (const Record& r : records) {
    PutBE32(out, r.address);
    PutBE32(out, uint32_t(r.bytes.size()));
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    out.resize(out.size() + (Padded(uint32_t(r.bytes.size())) - r.bytes.size()), 0);
  }
  return out;
}

// Differences separated by fewer than join equal bytes share one record, which saves record
// headers. With join 4 and differences at offsets 10, 12 and 20, the single equal byte at 11 is
// absorbed, the four at 13 to 16 end the run, and the records cover 10 to 12 and 20 alone. join
// must be at least 1, since the inner loop is what moves last past first.
void AppendDifferences(uint32_t address, const uint8_t* before, const uint8_t* after, size_t size,
                       std::vector<Record>* records, size_t join) {
  size_t i = 0;
  while (i < size) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    const size_t first = i;
    size_t last = i;  // one past the last differing byte of the run
    for (size_t equal = 0; i < size && equal < join; ++i) {
      if (before[i] != after[i]) {
        last = i + 1;
        equal = 0;
      } else {
        ++equal;
      }
    }
    records->push_back({uint32_t(address + first), std::vector<uint8_t>(after + first, after + last)});
    i = last;
  }
}

Outcome Load(const std::filesystem::path& game_data_root, uint8_t* base) {
  Outcome out;
  const auto path = filesystem::ResolveGuestPath(game_data_root, kEntryImagePath);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) {
    out.message = fmt::format(
        "no default.xex in the game data folder \"{}\": the title runs on the image this program carries",
        game_data_root.string());
    return out;
  }
  out.path = *path;
  const auto damaged = [&](const std::string& what) {
    out.status = Status::kDamaged;
    out.message = fmt::format("the game image \"{}\" cannot be read: {}", out.path.string(), what);
    return out;
  };
  const uintmax_t size = std::filesystem::file_size(*path, ec);
  if (ec) return damaged(ec.message());
  // Checked before the read, so an oversized file is never pulled into memory.
  if (size > kMaxFileBytes) return damaged(fmt::format("it is larger than {} MiB", kMaxFileBytes >> 20));
  std::ifstream in(*path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return damaged("it could not be read");
  if (file.size() >= 4 && ReadBE32(file, 0) == kPackedMagic) {
    out.status = Status::kPacked;
    out.message = fmt::format(
        "the game image \"{}\" is the console's packed executable, which this build cannot decode: the title runs "
        "on the image this program carries",
        out.path.string());
    return out;
  }
  if (file.size() < 4 || ReadBE32(file, 0) != kMagic) {
    return damaged("it is neither the console's packed executable nor this build's unpacked image");
  }
  const Parsed parsed = Parse(file);
  if (!parsed.error.empty()) return damaged(parsed.error);
  for (const Parsed::Span& s : parsed.spans) {
    CopyToGuest(base, s.address, file.data() + s.offset, s.size);
    out.bytes += s.size;
  }
  out.records = parsed.spans.size();
  out.status = Status::kLoaded;
  out.message = fmt::format("game image \"{}\": {} records of the image's own data ({} bytes)", out.path.string(),
                            out.records, out.bytes);
  return out;
}

}  // namespace rex::entry_image
