// The memory device: a file device whose paths name a range of guest memory ("HEXADDR<sep>HEXSIZE",
// at most 17 characters). Reads are copies that complete at once, zero-padded to whole units. A
// range that is not committed guest memory is refused and the read fails, so no path can reach
// past the guest's mapping.
#include <string>

#include "files_internal.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// Leaves one byte of the record's path field for the terminator. Seventeen characters are eight
// address digits, one separator and eight size digits.
constexpr uint32_t kLongestPath = mem_file::kPathBytes - 1;
// Paths are read up to this length for parsing; what follows cannot change the parse.
constexpr uint32_t kLongestParsed = 4096;

// Accepts ASCII digits and both letter cases, and is the test that has to pass before HexValue is
// called on a character.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid for hex digits only. In ASCII the digits sort below the letters, so one comparison
// separates them, and setting bit 0x20 folds upper case into lower: 'B' (0x42) becomes 'b' (0x62),
// which gives 1 + 10 = 11.
uint32_t HexValue(char c) { return c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10); }

// The standard unsigned-long conversion in base 16, for the guest's 32-bit long: leading spaces, a
// sign and a "0x" prefix; a value beyond 32 bits gives all ones; a minus negates modulo 2^32.
uint32_t StrToULong16(std::string_view s) {
  // Text with no digits gives 0, and parsing stops quietly at the first character that is not a
  // hex digit.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The prefix is skipped only when a hex digit follows it. For "0x" alone, or "0xg", the loop
  // below reads the "0", stops at the x and gives 0.
  if (i + 2 < s.size() + 0 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && IsHex(s[i + 2])) i += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (; i < s.size() && IsHex(s[i]); ++i) {
    value = value * 16 + HexValue(s[i]);
    // Clamping keeps the 64-bit accumulator from wrapping on a long run of digits; the flag
    // remembers the overflow, because later digits change the clamped value again.
    if (value > 0xFFFFFFFFu) overflow = true, value = 0xFFFFFFFFu;
  }
  // Overflow is decided before the sign, so a value that is too large gives all ones with a minus
  // as well. Without overflow "-10" gives 0xFFFFFFF0.
  if (overflow) return 0xFFFFFFFFu;
  return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

// Both halves of a path: the first guest address and the length in bytes. Neither is checked
// against guest memory here; SndAMemRead does that when it copies.
struct ParsedPath {
  uint32_t address, size;
};

// SndAMemParsePath over a host text. A path longer than 17 characters is reported and still parsed.
ParsedPath ParsePath(PPCContext& ctx, uint8_t* base, std::string_view path, uint32_t path_address) {
  if (path.size() > kLongestPath) {
    // With no reporter installed the message is not even formatted. The reporter's second word
    // goes in as its first argument.
    if (const uint32_t reporter = Load32(base, addr::kMemReporter)) {
      rex::GuestStackFrame frame(ctx, base, 0);
      rex::CallGuest(ctx, base, ac::kSndAFormatV,
                     {addr::kMemReportText, kMemReportTextBytes, FileReportText(FileReport::kMemPathTooLong), path_address,
                      mem_file::kPathBytes});
      rex::CallGuest(ctx, base, reporter, {Load32(base, addr::kMemReporter + 4), addr::kMemReportText});
    }
  }
  uint32_t address = 0;
  size_t i = 0;
  // The address takes bare digits, without the sign, prefix or clamping that the size gets. Beyond
  // eight digits the 32-bit value keeps the last eight: "123456789" gives 0x23456789.
  for (; i < path.size() && IsHex(path[i]); ++i) address = address * 16 + HexValue(path[i]);
  // Whatever single character ends the address counts as the separator. "82000000,800" gives
  // address 0x82000000 and size 0x800; a path that ends after its address leaves an empty rest and
  // so size 0.
  if (i < path.size()) ++i;  // the separator
  return {address, StrToULong16(path.substr(i))};
}

// Reports a fixed text that needs no formatting. Without an installed reporter the error is
// dropped.
void MemError(PPCContext& ctx, uint8_t* base, FileReport report) {
  if (const uint32_t reporter = Load32(base, addr::kMemReporter)) {
    rex::CallGuest(ctx, base, reporter, {Load32(base, addr::kMemReporter + 4), FileReportText(report)});
  }
}

// A null file is reported; the caller answers 0.
bool NullFile(PPCContext& ctx, uint8_t* base, uint32_t file) {
  if (file != 0) return false;
  MemError(ctx, base, FileReport::kMemFileNull);
  return true;
}

// Fields are read as signed words, so a stored size of 0x80000000 or more comes back negative.
int32_t Get(const uint8_t* base, uint32_t file, uint32_t field) { return int32_t(Load32(base, file + field)); }
void Set(uint8_t* base, uint32_t file, uint32_t field, int64_t value) { Store32(base, file + field, uint32_t(value)); }

// Rounds up so that a partial last unit counts: 5000 bytes in units of 2048 give (5000 + 2047) /
// 2048 = 3. The sum is 64-bit and cannot overflow for 32-bit inputs; a unit of 0 gives 0 instead
// of dividing by it.
int32_t UnitsOf(int64_t bytes, int64_t unit) { return unit == 0 ? 0 : int32_t((bytes + unit - 1) / unit); }

// The registry guard around record changes (no effect in this program).
class Guard : public files::CallBracket {
 public:
  Guard(PPCContext& ctx, uint8_t* base) : CallBracket(ctx, base, ac::kSndAEnable1, ac::kSndAEnable1b) {}
};

void SndAMemSetReporter(PPCContext& ctx, uint8_t* base) {
  // The reporter is two adjacent words: the guest function, then a value handed back to it on each
  // call. A function of 0 turns reporting off.
  Store32(base, addr::kMemReporter, uint32_t(ctx.r3));
  Store32(base, addr::kMemReporter + 4, uint32_t(ctx.r4));
}

// SndAMemParsePath (r3 = path, r4 = out size or 0) -> address
void SndAMemParsePath(PPCContext& ctx, uint8_t* base) {
  const uint32_t path_address = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  // When ReadText returns nothing the path is parsed as empty text, which gives address 0 and size
  // 0.
  const std::string path = files::ReadText(base, path_address, kLongestParsed).value_or("");
  const ParsedPath parsed = ParsePath(ctx, base, path, path_address);
  if (out != 0) Store32(base, out, parsed.size);
  ctx.r3 = parsed.address;
}

// The size half of a path, shared by the query by path, by open and by control codes 203 and 205.
uint32_t ParsedSize(PPCContext& ctx, uint8_t* base, uint32_t path_address) {
  const std::string path = files::ReadText(base, path_address, kLongestParsed).value_or("");
  return ParsePath(ctx, base, path, path_address).size;
}

void SndAMemSizeByPath(PPCContext& ctx, uint8_t* base) { ctx.r3 = ParsedSize(ctx, base, uint32_t(ctx.r3)); }

// SndAMemOpen (r3 = path, r4 = flags, r5 = argument) -> file or 0
void SndAMemOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t path_address = uint32_t(ctx.r3), argument = uint32_t(ctx.r5);
  ctx.r3 = 0;
  if (path_address == 0) return MemError(ctx, base, FileReport::kMemPathNull);
  // This device takes no open argument; anything but 0 is refused before a record is claimed.
  if (argument != 0) return MemError(ctx, base, FileReport::kMemArgument);
  uint32_t file = 0;
  // Takes the first record whose in-use byte is 0; the loop condition ends the search as soon as
  // one is found.
  for (uint32_t i = 0; i < mem_file::kCount && file == 0; ++i) {
    if (rex::Load8(base, addr::kMemFiles + i * mem_file::kBytes + mem_file::kInUse) == 0) file = addr::kMemFiles + i * mem_file::kBytes;
  }
  if (file == 0) return MemError(ctx, base, FileReport::kMemNoFreeFile);
  // Clearing the whole record resets the position and last-read fields and terminates the path
  // copy stored below.
  rex::FillGuest(base, file, 0, mem_file::kBytes);
  // A path that does not fit the record leaves its copy empty.
  const std::optional<std::string> path = files::ReadText(base, path_address, kLongestPath);
  if (path) rex::StoreString(base, file + mem_file::kPath, *path);
  Set(base, file, mem_file::kUnitBytes, kSectorBytes);
  // The size is parsed from the record's own copy, the same text SndAMemRead later parses for the
  // address. An empty copy therefore opens as a file of 0 bytes and 0 units.
  const int32_t size = int32_t(ParsedSize(ctx, base, file + mem_file::kPath));
  Set(base, file, mem_file::kSizeBytes, size);
  Set(base, file, mem_file::kUnitCount, UnitsOf(size, kSectorBytes));
  rex::Store8(base, file + mem_file::kState, mem_file::kStateIdle);
  // Marked in use after the other fields are filled; until this store the search above still sees
  // the record as free.
  rex::Store8(base, file + mem_file::kInUse, 1);
  ctx.r3 = file;
}

// Resets only the state. A read finishes inside its own call, so there is no transfer to stop, and
// the position and sizes stay as they are.
void SndAMemCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (NullFile(ctx, base, file)) return;
  Guard guard(ctx, base);
  rex::Store8(base, file + mem_file::kState, mem_file::kStateIdle);
  ctx.r3 = 0;
}

void SndAMemClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  // Unlike the other calls on a file, closing a null one is silent.
  if (file == 0) return;
  rex::CallGuest(ctx, base, addr::kSndAMemCancel, {file});
  // Zeroing the record also clears its in-use byte, which is what hands it back to SndAMemOpen. A
  // record already free is not wiped again.
  if (rex::Load8(base, file + mem_file::kInUse) != 0) rex::FillGuest(base, file, 0, mem_file::kBytes);
}

// SndAMemSeek (r3 = file, r4 = units, r5 = whence) -> the new position
void SndAMemSeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3), whence = uint32_t(ctx.r5);
  const int64_t offset = rex::LowS32(ctx.r4);
  ctx.r3 = 0;
  if (NullFile(ctx, base, file)) return;
  Guard guard(ctx, base);
  const int64_t count = Get(base, file, mem_file::kUnitCount);
  int64_t position = Get(base, file, mem_file::kPosition);
  // Whence 0 counts from the start, 1 from the current position and 2 from the end; another value
  // keeps the position.
  if (whence == 0) position = offset;
  if (whence == 1) position += offset;
  if (whence == 2) position = count + offset;
  // Clamps to 0 through the unit count, where the count itself means end of file. With 10 units
  // and position 4, whence 2 and offset -3 give 7, while whence 1 and offset 20 give 24, cut to
  // 10.
  position = std::max<int64_t>(0, std::min<int64_t>(position, count));
  Set(base, file, mem_file::kPosition, position);
  ctx.r3 = uint32_t(position);
}

// A field of a file; 0 (reported) for a null file.
template <uint32_t kField>
void Field(PPCContext& ctx, uint8_t* base) {
  // The field offset is a template argument, so each getter below is one instantiation. It loads a
  // full word, which is why SndAMemStatus, whose state is a single byte, does its own load.
  const uint32_t file = uint32_t(ctx.r3);
  ctx.r3 = NullFile(ctx, base, file) ? 0 : Load32(base, file + kField);
}

void SndAMemTell(PPCContext& ctx, uint8_t* base) { Field<mem_file::kPosition>(ctx, base); }
void SndAMemUnitBytes(PPCContext& ctx, uint8_t* base) { Field<mem_file::kUnitBytes>(ctx, base); }
void SndAMemLastBytes(PPCContext& ctx, uint8_t* base) { Field<mem_file::kLastBytes>(ctx, base); }
void SndAMemStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  ctx.r3 = NullFile(ctx, base, file) ? 0 : rex::Load8(base, file + mem_file::kState);
}

// SndAMemRead (r3 = file, r4 = units, r5 = buffer) -> units read, or 0
void SndAMemRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3), buffer = uint32_t(ctx.r5);
  const int32_t units = rex::LowS32(ctx.r4);
  ctx.r3 = 0;
  if (NullFile(ctx, base, file)) return;
  if (units < 0) return MemError(ctx, base, FileReport::kMemUnitsNegative);
  if (buffer == 0) return MemError(ctx, base, FileReport::kMemBufferNull);
  Guard guard(ctx, base);
  // The guard keeps r3 across its leave call but not across its enter call, so the answer for the
  // early returns is set again here.
  ctx.r3 = 0;
  const uint8_t state = rex::Load8(base, file + mem_file::kState);
  // A read of nothing counts as done and leaves the position and the last-read fields untouched.
  if (units == 0) {
    rex::Store8(base, file + mem_file::kState, mem_file::kStateDone);
    return;
  }
  if (state == mem_file::kStateCopying) return;
  const int64_t unit = Get(base, file, mem_file::kUnitBytes), position = Get(base, file, mem_file::kPosition);
  // Cuts the request to the units left: at position 2 of 3, a request for 5 units gives 1.
  const int64_t n = std::min<int64_t>(units, Get(base, file, mem_file::kUnitCount) - position);
  Set(base, file, mem_file::kLastUnits, n);
  Set(base, file, mem_file::kLastBytes, 0);
  // At the end of the file, or with a unit size of 0, the read completes with 0 units and is not a
  // failure.
  if (n * unit <= 0) {
    rex::Store8(base, file + mem_file::kState, mem_file::kStateDone);
    return;
  }
  const int64_t offset = position * unit, bytes = n * unit;
  Set(base, file, mem_file::kReadOffset, offset);
  Set(base, file, mem_file::kReadBytes, bytes);
  // While this state stands, another read of the same file answers 0 at the check above. Each path
  // below replaces it with done or failed.
  rex::Store8(base, file + mem_file::kState, mem_file::kStateCopying);
  const std::string path = rex::LoadString(base, file + mem_file::kPath, kLongestPath);
  const uint32_t address = ParsePath(ctx, base, path, file + mem_file::kPath).address;
  // The last unit may reach beyond the file. With 5000 bytes in units of 2048, reading unit 2 has
  // offset 4096 and bytes 2048, so copy is 904 and the other 1144 are zero padding.
  const int64_t copy = std::max<int64_t>(0, std::min<int64_t>(bytes, int64_t(Get(base, file, mem_file::kSizeBytes)) - offset));
  // Added in 64 bits, so a range running past the 4 GB guest space fails the comparison below
  // instead of wrapping to a low address.
  const uint64_t from = uint64_t(address) + uint64_t(offset);
  const bool source_ok = copy == 0 || (from + uint64_t(copy) <= 0x100000000ull && rex::GuestRangeAccessible(uint32_t(from), uint32_t(copy)));
  // The buffer is checked for the whole padded length, since the zero fill writes there too. The
  // source check covers only the bytes copied.
  const bool target_ok = uint64_t(buffer) + uint64_t(bytes) <= 0x100000000ull &&
                         rex::GuestRangeAccessible(buffer, uint32_t(bytes), rex::memory::kProtectWrite);
  if (!source_ok || !target_ok) {
    if (const uint32_t reporter = Load32(base, addr::kMemReporter)) {
      rex::GuestStackFrame frame(ctx, base, 0);
      rex::CallGuest(ctx, base, ac::kSndAFormatV,
                     {addr::kMemReportText, kMemReportTextBytes, FileReportText(FileReport::kMemRangeOutside),
                      uint32_t(from), uint32_t(copy)});
      rex::CallGuest(ctx, base, reporter, {Load32(base, addr::kMemReporter + 4), addr::kMemReportText});
    }
    // A failed read moves nothing: the position stays, the last byte count is still the 0 set
    // above, and the caller gets 0.
    rex::Store8(base, file + mem_file::kState, mem_file::kStateFailed);
    ctx.r3 = 0;
    return;
  }
  // Source and buffer both lie in guest memory and may overlap, which memmove allows.
  if (copy > 0) std::memmove(rex::HostPtr(base, buffer), rex::HostPtr(base, uint32_t(from)), size_t(copy));
  if (bytes > copy) rex::FillGuest(base, buffer + uint32_t(copy), 0, size_t(bytes - copy));
  // The position advances only after the copy. The byte count stored below includes the padding.
  Set(base, file, mem_file::kPosition, position + n);
  rex::Store8(base, file + mem_file::kState, mem_file::kStateDone);
  Set(base, file, mem_file::kLastBytes, bytes);
  ctx.r3 = uint32_t(n);
}

// SndAMemSetUnitBytes (r3 = file, r4 = bytes per unit)
void SndAMemSetUnitBytes(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  const int64_t bytes = rex::LowS32(ctx.r4);
  if (NullFile(ctx, base, file)) return;
  const int64_t old_unit = Get(base, file, mem_file::kUnitBytes);
  // A unit size of 0 is stored without dividing by it; reads then complete with 0 units.
  if (bytes == 0) {
    Set(base, file, mem_file::kPosition, 0);
    Set(base, file, mem_file::kUnitCount, 0);
  } else {
    // Keeps the byte position, rounded down to a whole new unit: position 3 in units of 2048 is
    // byte 6144, which becomes position 1 in units of 4096. The unit count is rounded up instead.
    Set(base, file, mem_file::kPosition, Get(base, file, mem_file::kPosition) * old_unit / bytes);
    Set(base, file, mem_file::kUnitCount, UnitsOf(Get(base, file, mem_file::kSizeBytes), bytes));
  }
  Set(base, file, mem_file::kLastBytes, Get(base, file, mem_file::kLastUnits) * bytes);
  Set(base, file, mem_file::kUnitBytes, bytes);
}

// SndAMemControl (r3 = file or path, r4 = code) -> per code
void SndAMemControl(PPCContext& ctx, uint8_t* base) {
  // r3 depends on the code: a file for 201, 300 and 302, a path for 203 and 205, and unused for
  // the others. A null one answers 0 without a report, and an unknown code answers -1.
  const uint32_t argument = uint32_t(ctx.r3), code = uint32_t(ctx.r4);
  switch (code) {
    case 200: case 202: case 204: case 299: case 301: case 400: ctx.r3 = 0; break;
    case 201: ctx.r3 = argument ? Load32(base, argument + mem_file::kLastBytes) : 0; break;
    case 203: case 205: ctx.r3 = argument ? ParsedSize(ctx, base, argument) : 0; break;
    case 300: case 302: ctx.r3 = argument ? Load32(base, argument + mem_file::kSizeBytes) : 0; break;
    case 600: ctx.r3 = 1; break;
    default: ctx.r3 = uint32_t(-1); break;
  }
}

void SndAMemDeviceDescriptor(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kMemoryDevice; }

}  // namespace

// Pairs each guest address with its function. SndAMemClose reaches SndAMemCancel through such an
// address, not by a direct call.
REX_GUEST_FUNCTION(addr::kSndAMemSetReporter, SndAMemSetReporter)
REX_GUEST_FUNCTION(addr::kSndAMemParsePath, SndAMemParsePath)
REX_GUEST_FUNCTION(addr::kSndAMemSizeByPath, SndAMemSizeByPath)
REX_GUEST_FUNCTION(addr::kSndAMemOpen, SndAMemOpen)
REX_GUEST_FUNCTION(addr::kSndAMemCancel, SndAMemCancel)
REX_GUEST_FUNCTION(addr::kSndAMemClose, SndAMemClose)
REX_GUEST_FUNCTION(addr::kSndAMemSeek, SndAMemSeek)
REX_GUEST_FUNCTION(addr::kSndAMemTell, SndAMemTell)
REX_GUEST_FUNCTION(addr::kSndAMemUnitBytes, SndAMemUnitBytes)
REX_GUEST_FUNCTION(addr::kSndAMemLastBytes, SndAMemLastBytes)
REX_GUEST_FUNCTION(addr::kSndAMemStatus, SndAMemStatus)
REX_GUEST_FUNCTION(addr::kSndAMemRead, SndAMemRead)
REX_GUEST_FUNCTION(addr::kSndAMemSetUnitBytes, SndAMemSetUnitBytes)
REX_GUEST_FUNCTION(addr::kSndAMemControl, SndAMemControl)
REX_GUEST_FUNCTION(addr::kSndAMemDeviceDescriptor, SndAMemDeviceDescriptor)

}  // namespace game::audio_a_platform
