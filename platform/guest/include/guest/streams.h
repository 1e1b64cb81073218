#pragma once
// The guest standard library's string streams, in a layout of ours: one record serves as input,
// output or both. Output appends to the stream's text; input reads it from a read position. The
// state bits are the library's (end of file, failure, bad), and a stream that is not good reads and
// writes nothing. Game code reaches the operations by address (guest/imports.h); host code and tests
// use the class below.

#include <cstdint>
#include <string>
#include <string_view>

#include "guest/containers.h"
#include "rex/ppc_context.h"

namespace guest {

namespace stream_layout {
constexpr uint32_t kState = 0;    // u32 state bits (0: good)
constexpr uint32_t kMode = 4;     // u32 open mode: kModeIn, kModeOut or both
constexpr uint32_t kReadPos = 8;  // u32 index of the next character to read
constexpr uint32_t kWidth = 12;   // i32 field width of the next formatted insertion (0: none)
constexpr uint32_t kFill = 16;    // u32 fill character of formatted insertions
constexpr uint32_t kFlags = 20;   // u32 format flags
constexpr uint32_t kText = 24;    // GuestString (28 bytes as a field): the stream's characters
constexpr uint32_t kSize = 52;
}  // namespace stream_layout

constexpr uint32_t kEofBit = 1, kFailBit = 2, kBadBit = 4;
constexpr uint32_t kModeIn = 1, kModeOut = 2;
constexpr uint32_t kFlagLeft = 1;  // formatted insertions pad on the right

class GuestStringStream {
 public:
  GuestStringStream(PPCContext& ctx, uint8_t* base, uint32_t address) : ctx_(ctx), base_(base), address_(address) {}

  // A good stream of the mode over a copy of the text (read from its start, written at its end).
  void Construct(uint32_t mode, std::string_view text = {});
  // Frees the text; the record is left an empty stream.
  void Destruct();

  uint32_t state() const;
  bool good() const { return state() == 0; }
  void SetState(uint32_t bits);  // adds bits
  void Clear(uint32_t state = 0);
  std::string Str() const;
  GuestString Text() const { return GuestString(ctx_, base_, address_ + stream_layout::kText); }

  // Output. Unformatted: put and write; formatted: the text padded to the width with the fill (the
  // width is then reset). Each sets the bad bit instead of writing when the stream is not good or
  // not open for output.
  void Put(char c) { Write(std::string_view(&c, 1)); }
  void Write(std::string_view bytes);
  void Insert(std::string_view text);
  // Copies every character the source has left to read; none copied sets the fail bit.
  void InsertFrom(GuestStringStream& source);

  // Input. A line up to the delimiter (taken, not kept); a whitespace-delimited token. Both set
  // the fail bit when they extract nothing and the end-of-file bit when they reach the end.
  void Getline(GuestString out, char delimiter = '\n');
  void ReadToken(GuestString out);
  // The next character without taking it, or -1 at the end.
  int Peek() const;

 private:
  uint32_t Load(uint32_t field) const;
  void StoreField(uint32_t field, uint32_t value) const;
  bool OpenFor(uint32_t mode) const;
  uint32_t ReadPos() const;
  // The characters as input sees them (none when the stream is not open for input).
  std::string_view View() const;

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
};

}  // namespace guest
