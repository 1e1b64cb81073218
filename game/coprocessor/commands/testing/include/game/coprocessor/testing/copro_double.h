#pragma once
// A test double of the coprocessor as native code reaches it through its three bus entries
// (command, parameter, result read). It knows each command's word counts and answers every command
// with a fixed hash of its number and parameters, so a result's sign and value are arbitrary but
// reproducible: a host model that runs the same engine sees the same answers. It logs each command
// with its parameters and the marker register as it stood when the command was issued.
#include <cstdint>
#include <map>
#include <vector>

namespace game::coprocessor::testing {

struct CommandShape {
  uint32_t parameters;
  uint32_t results;
};

// Word counts of the commands the native routines issue; any other command takes and gives none.
inline CommandShape ShapeOf(uint32_t command) {
  switch (command) {
    case 2: case 3: return {2, 1};
    case 10: return {2, 1};
    case 15: return {4, 1};
    case 17: return {0, 12};
    case 18: case 19: return {3, 0};
    case 20: case 21: case 22: return {1, 0};
    case 26: return {3, 3};
    case 28: return {1, 1};
    case 29: case 30: return {2, 1};
    case 36: case 38: case 39: case 40: case 41: return {1, 0};
    case 37: return {0, 1};
    case 42: return {3, 6};
    case 48: return {1, 1};
    case 49: return {12, 0};
    case 50: return {3, 1};
    case 54: return {5, 0};
    case 64: return {3, 0};
    case 65: return {2, 1};
    case 67: return {4, 1};
    case 68: return {2, 2};
    case 70: return {4, 2};
    case 71: return {4, 4};
    default: return {0, 0};
  }
}

inline uint32_t MixWord(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Result word j of a command with its parameters.
inline uint32_t HashAnswer(uint32_t command, const std::vector<uint32_t>& parameters, uint32_t j) {
  uint32_t h = MixWord(0x9E3779B9u ^ (command * 0x27D4EB2Fu));
  for (uint32_t p : parameters) h = MixWord(h ^ p) + 0x165667B1u;
  return MixWord(h + (j + 1) * 0x9E3779B9u);
}

struct CommandRecord {
  uint32_t command = 0;
  std::vector<uint32_t> parameters;
  uint32_t marker = 0;       // the marker register when the command was issued
  bool marker_held = true;   // it kept that value for every parameter and result read
  bool operator==(const CommandRecord&) const = default;
};

// The port's behaviour: a command runs when its last parameter arrives (at once without
// parameters); results are read in order; after the last one the index and count return to 0, and a
// read with nothing pending gives the buffer's first word.
class CoproEngine {
 public:
  void Command(uint32_t value, uint32_t marker) {
    current_ = (value >> 4) & 0xFF;
    log_.push_back({current_, {}, marker, true});
    if (ShapeOf(current_).parameters == 0) Run();
  }
  void Parameter(uint32_t word, uint32_t marker) {
    if (log_.empty()) return;
    Watch(marker);
    log_.back().parameters.push_back(word);
    if (log_.back().parameters.size() == ShapeOf(current_).parameters) Run();
  }
  uint32_t ReadResult(uint32_t marker) {
    if (!log_.empty()) Watch(marker);
    if (count_ == 0) return buffer_.empty() ? 0 : buffer_[0];
    const uint32_t word = buffer_[index_++];
    if (index_ >= count_) index_ = count_ = 0;
    return word;
  }
  const std::vector<CommandRecord>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // Answers a command with fixed words instead of the hash (a test that needs a given sign or value).
  void Fix(uint32_t command, std::vector<uint32_t> results) { fixed_[command] = std::move(results); }

 private:
  void Watch(uint32_t marker) {
    if (marker != log_.back().marker) log_.back().marker_held = false;
  }
  void Run() {
    const CommandShape shape = ShapeOf(current_);
    buffer_.assign(256, 0);
    const auto fixed = fixed_.find(current_);
    for (uint32_t j = 0; j < shape.results; ++j) {
      buffer_[j] = fixed != fixed_.end() && j < fixed->second.size() ? fixed->second[j]
                                                                     : HashAnswer(current_, log_.back().parameters, j);
    }
    count_ = shape.results;
    index_ = 0;
  }

  uint32_t current_ = 0;
  std::vector<uint32_t> buffer_;
  uint32_t count_ = 0, index_ = 0;
  std::vector<CommandRecord> log_;
  std::map<uint32_t, std::vector<uint32_t>> fixed_;
};

}  // namespace game::coprocessor::testing
