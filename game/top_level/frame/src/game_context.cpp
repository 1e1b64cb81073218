// The game context record and the game's command-line parser.

#include <cstring>
#include <iterator>
#include <string>

#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using namespace game_context;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Arguments are outside input: a text longer than this is taken up to this length.
constexpr uint32_t kMaxArgumentLength = 32 * 1024;
// Also the element stride of the string vectors: 28 bytes.
constexpr uint32_t kStringSize = guest::GuestString::kFieldSize;

// Wraps the string field at a guest address. Construct and Release are separate calls, so wrapping
// an existing string to read it needs no cleanup.
guest::GuestString String(PPCContext& ctx, uint8_t* base, uint32_t address) {
  return guest::GuestString(ctx, base, address);
}

guest::GuestVector StringVector(PPCContext& ctx, uint8_t* base, uint32_t address) {
  return guest::GuestVector(ctx, base, address, kStringSize);
}

// --- Option table ------------------------------------------------------------------------------

enum class Action {
  // Several enumerators share their names with record offsets from game_context; Action:: selects
  // the action, the bare name the offset.
  kUsage, kSwitchA, kValueA, kValueB, kSwitchB, kSwitchC, kSwitchD, kSize, kText, kTextExtra
};

// One recognised option: its text, what it does and, for kSize, the indexes it stores.
struct OptionRow {
  uint32_t text;    // guest address of the option's text, prefix included
  // Must equal the argument's full length, so neither a shortened nor an extended option matches.
  uint32_t length;  // characters compared
  Action action;
  int32_t size_a = 0;  // kSize: the size indexes it selects (sizeIndexB untouched when 0)
  int32_t size_b = 0;
};

// The option table, rows 1 to 21 in order.
constexpr OptionRow kOptions[] = {
    {addr::kOptionTexts[0], 6, Action::kUsage},
    {addr::kOptionTexts[1], 6, Action::kSwitchA},
    {addr::kOptionTexts[2], 2, Action::kValueA},
    {addr::kOptionTexts[3], 2, Action::kValueB},
    {addr::kOptionTexts[4], 3, Action::kSwitchB},
    {addr::kOptionTexts[5], 3, Action::kSwitchC},
    {addr::kOptionTexts[6], 3, Action::kSwitchD},
    {addr::kOptionTexts[7], 4, Action::kSize, 1},
    {addr::kOptionTexts[8], 5, Action::kSize, 2},
    {addr::kOptionTexts[9], 4, Action::kSize, 3},
    {addr::kOptionTexts[10], 5, Action::kSize, 4, 3},
    {addr::kOptionTexts[11], 5, Action::kSize, 6},
    {addr::kOptionTexts[12], 5, Action::kSize, 7},
    {addr::kOptionTexts[13], 6, Action::kSize, 8},
    {addr::kOptionTexts[14], 5, Action::kSize, 9},
    {addr::kOptionTexts[15], 9, Action::kSize, 9, 9},
    {addr::kOptionTexts[16], 6, Action::kSize, 10},
    {addr::kOptionTexts[17], 7, Action::kSize, 14},
    {addr::kOptionTexts[18], 9, Action::kSize, 15},
    {addr::kOptionTexts[19], 3, Action::kText},
    {addr::kOptionTexts[20], 5, Action::kTextExtra},
};

// Decides whether the scan consumes the following argument. An action that reads its value in
// Apply must be listed here, or it is handed address 0.
bool TakesValue(Action a) {
  return a == Action::kValueA || a == Action::kValueB || a == Action::kText || a == Action::kTextExtra;
}

// Returns the first row whose length and bytes both match, or null. Comparing lengths first keeps
// memcmp within the argument; the comparison is case-sensitive.
const OptionRow* FindOption(const uint8_t* base, uint32_t data, uint32_t length) {
  for (const OptionRow& row : kOptions) {
    if (row.length == length &&
        std::memcmp(rex::HostPtr(base, data), rex::HostPtr(base, row.text), length) == 0) {
      return &row;
    }
  }
  return nullptr;
}

// Carries out one option on the context at its fixed address. The value is the guest address of a
// string object, not of its characters, and is 0 for options that take none.
void Apply(PPCContext& ctx, uint8_t* base, const OptionRow& row, uint32_t value) {
  const uint32_t c = addr::kGameContext;
  switch (row.action) {
    case Action::kUsage:
      // Nothing is stored here; GameParseCommandLine remembers the request and acts on it after
      // the scan.
      break;
    case Action::kSwitchA:
      Store8(base, c + kSwitchA, 1);
      break;
    case Action::kValueA:
    case Action::kValueB:
      // Conversion is decimal with no end pointer, so trailing characters are ignored and text
      // without digits gives 0: "12x" gives 12 and "0x10" gives 0.
      Store32(base, c + (row.action == Action::kValueA ? kValueA : kValueB),
              uint32_t(rex::CallGuest(ctx, base, guest::kStrtol, {String(ctx, base, value).data(), 0, 10})));
      break;
    case Action::kSwitchB:
      Store8(base, c + kSwitchB, 1);
      break;
    case Action::kSwitchC:
      Store8(base, c + kSwitchC, 1);
      break;
    case Action::kSwitchD:
      // This switch is a 32-bit word, unlike the byte switches above.
      Store32(base, c + kSwitchD, 1);
      break;
    case Action::kSize:
      Store32(base, c + kSizeIndexA, uint32_t(row.size_a));
      // A row without a second index keeps the earlier one: the row with 4 and 3 followed by the
      // row with 2 leaves index A at 2 and B at 3.
      if (row.size_b) Store32(base, c + kSizeIndexB, uint32_t(row.size_b));
      break;
    case Action::kText:
    case Action::kTextExtra:
      Store8(base, c + kTextOptionGiven, 1);
      Store32(base, c + kTextOptionWord, 0);
      // Assign replaces the earlier text, so the last text option wins.
      String(ctx, base, c + kTextOption).Assign(String(ctx, base, value).Get());
      // The extra form sets two more fields, and a later plain text option does not clear them.
      if (row.action == Action::kTextExtra) {
        Store8(base, c + kTextOptionExtra, 1);
        Store32(base, c + kSwitchD, 1);
      }
      break;
  }
}

// Writes the usage lines in table order to the guest's standard error; the program name goes to
// the first format alone.
void PrintUsage(PPCContext& ctx, uint8_t* base, uint32_t program_name) {
  for (size_t i = 0; i < std::size(addr::kUsageFormats); ++i) {
    const uint64_t stream = rex::CallGuest(ctx, base, guest::kStreamStderr);
    if (i == 0) {
      rex::CallGuest(ctx, base, guest::kFprintf, {stream, addr::kUsageFormats[i], program_name});
    } else {
      rex::CallGuest(ctx, base, guest::kFprintf, {stream, addr::kUsageFormats[i]});
    }
  }
}

// Fills the record whose address is in r3 with its defaults. The zero fill comes first because the
// stores after it set the values that differ from zero.
void GameContextInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::FillGuest(base, c, 0, kSize);
  // Both values start at -1, which tells an option that was not given from one given as 0.
  Store32(base, c + kValueA, 0xFFFFFFFFu);
  Store32(base, c + kValueB, 0xFFFFFFFFu);
  Store8(base, c + kSwitchB, 1);
  Store32(base, c + kSizeIndexA, 1);
  Store32(base, c + kSizeIndexB, 16);
  // An empty string is not all zero bytes, so it has to be constructed after the fill.
  String(ctx, base, c + kTextOption).Construct();
}

// Appends a copy of each C string in the pointer range from r4 up to r5 to the string vector at
// r3.
void StringVectorAppendCStrings(PPCContext& ctx, uint8_t* base) {
  const uint32_t vec = uint32_t(ctx.r3);
  const uint32_t first = uint32_t(ctx.r4);
  const uint32_t end = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, kStringSize);
  guest::GuestString temporary = String(ctx, base, frame.Local());
  // The test for p < end comes first so that the unsigned subtraction cannot wrap; the second test
  // drops a trailing piece shorter than one pointer.
  for (uint32_t p = first; p < end && end - p >= 4; p += 4) {
    const uint32_t text = Load32(base, p);
    temporary.Construct();
    // A null pointer becomes an empty string, so the vector still gains one element per pointer.
    temporary.Assign(text ? rex::LoadString(base, text, kMaxArgumentLength) : std::string());
    const uint32_t element = StringVector(ctx, base, vec).PushBack();
    // PushBack hands out a slot that holds no string yet, hence copy construction instead of
    // assignment.
    String(ctx, base, element).CopyConstructFrom(frame.Local());
    // The temporary is released in each round because the next one constructs it anew in the same
    // place.
    temporary.Release();
  }
}

// Takes the argument count in r3 and the vector's guest address in r4, copies the arguments into a
// temporary string vector and applies the options to the game context in order.
void GameParseCommandLine(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(ctx.r3);
  const uint32_t vector = uint32_t(ctx.r4);
  if (vector == 0) return;

  // The vector is outside input: it ends at the count or at its first null entry, whichever
  // comes first, and a count below 2 holds no options.
  uint32_t entries = 0;
  while (int64_t(entries) < count && Load32(base, vector + 4 * entries) != 0) ++entries;

  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t strings = frame.Local();
  StringVector(ctx, base, strings).Construct();
  if (entries > 1) {
    // Skips the program name: with 3 entries the range runs from vector + 4 to vector + 12, which
    // is two strings.
    rex::CallGuest(ctx, base, addr::kStringVectorAppendCStrings, {strings, vector + 4, vector + 4 * entries});
  }

  const uint8_t prefix = Load8(base, addr::kOptionPrefix);
  const uint32_t first = Load32(base, strings);
  // The vector's first two words are its begin and end addresses, so the byte distance divided by
  // 28 is the element count.
  const uint32_t n = (Load32(base, strings + 4) - first) / kStringSize;
  bool usage = false;
  for (uint32_t i = 0; i < n; ++i) {
    const guest::GuestString arg = String(ctx, base, first + i * kStringSize);
    const uint32_t length = arg.size();
    const uint32_t data = arg.data();
    // The empty check must come before the read of the first character. Arguments without the
    // prefix are passed over.
    if (length == 0 || Load8(base, data) != prefix) continue;
    const OptionRow* row = FindOption(base, data, length);
    // Unknown options are ignored and the scan goes on.
    if (!row) continue;
    uint32_t value = 0;
    if (TakesValue(row->action)) {
      if (i + 1 >= n) break;  // a value option at the end has no effect
      // Moving i on makes the next argument a value even when it looks like an option, so it is
      // not parsed a second time.
      value = first + ++i * kStringSize;
    }
    // Only noted here, so options after it still take effect.
    if (row->action == Action::kUsage) usage = true;
    Apply(ctx, base, *row, value);
  }

  if (usage) {
    PrintUsage(ctx, base, entries ? Load32(base, vector) : 0);
    rex::CallGuest(ctx, base, guest::kExit, {0});
    return;  // exit does not come back; nothing after the parse runs
  }
  // Releases each string and then the vector's storage; the text option keeps its own copy in the
  // context.
  StringVector(ctx, base, strings).Release([&](uint32_t s) { String(ctx, base, s).Release(); });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGameContextInit, GameContextInit)
REX_GUEST_FUNCTION(addr::kStringVectorAppendCStrings, StringVectorAppendCStrings)
REX_GUEST_FUNCTION(addr::kGameParseCommandLine, GameParseCommandLine)

}  // namespace game::top_level
