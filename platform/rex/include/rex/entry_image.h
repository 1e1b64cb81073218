#pragma once
// The entry image's own data. The program carries the game's image: its translated functions and
// the data its owners lay. What only the game's own copy of the image holds (its file names, tables
// and constants) is read at start-up from "game:\default.xex" when that file is in this build's
// unpacked form: a list of records, each a guest address and the bytes found there. The console's
// packed executable cannot be decoded here.
//
// Unpacked form (big-endian): magic "CVIM", version 1, record count, then each record: its guest
// address, its byte count and the bytes, padded with zeros to a multiple of four. Every record lies
// in the image range or in the window of the game's own data; the file is at most kMaxFileBytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rex::entry_image {

constexpr uint32_t kMagic = 0x4356494Du;         // "CVIM"
constexpr uint32_t kPackedMagic = 0x58455832u;   // "XEX2": the console's packed executable
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kRecordHeaderBytes = 8;
constexpr uint64_t kMaxFileBytes = 64ull << 20;

struct Record {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};

// The file's bytes for the records (each must lie where Load accepts it).
std::vector<uint8_t> Encode(const std::vector<Record>& records);
// The records that differ between two images of the same guest range starting at `address`: runs
// of differing bytes, joined where fewer than `join` equal bytes lie between two runs.
void AppendDifferences(uint32_t address, const uint8_t* before, const uint8_t* after, size_t size,
                       std::vector<Record>* records, size_t join = 16);

enum class Status { kMissing, kPacked, kLoaded, kDamaged };
struct Outcome {
  Status status = Status::kMissing;
  std::filesystem::path path;
  size_t records = 0;
  uint64_t bytes = 0;        // bytes laid
  std::string message;       // what was found, one line
};

// Looks for "game:\default.xex" below the game data root and, when it is in the unpacked form,
// lays its records into guest memory at `base` (which must have the image range and the own-data
// window committed). A damaged file lays nothing.
Outcome Load(const std::filesystem::path& game_data_root, uint8_t* base);

}  // namespace rex::entry_image
