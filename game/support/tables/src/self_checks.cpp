// The start-up self-checks of the support routines, constructors of one-byte static objects: they
// build tables, dates and matches from sample texts, write them back through string streams,
// compare the outcome with the expected texts and keep nothing (the comparisons are not used).
#include <initializer_list>
#include <string>
#include <string_view>

#include "game/support/addresses.h"
#include "game/support/calendar_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace {

using guest::GuestString;
constexpr uint32_t kStringField = GuestString::kFieldSize;
constexpr uint32_t kStreamSize = guest::stream_layout::kSize;

// Guest records of one check on the guest stack; strings and streams are released at the end.
class Workspace {
 public:
  // The frame is taken once at its full size, so the addresses handed out stay valid until the
  // workspace is destroyed.
  Workspace(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), frame_(ctx, base, kBytes) {}
  ~Workspace() {
    // frame_ is a member and so outlives this body, which means the records are still in place
    // while their strings and streams are released.
    for (uint32_t s : strings_) GuestString(ctx_, base_, s).Release();
    for (uint32_t s : streams_) rex::CallGuest(ctx_, base_, guest::kStringStreamDestruct, {s});
  }
  uint32_t Bytes(uint32_t n) {
    // Space is handed out from the front and not given back. Sizes round up to a multiple of 8, so
    // a request for 13 bytes advances used_ by 16 and the next record starts aligned relative to
    // the frame.
    const uint32_t a = frame_.Local(used_);
    used_ += (n + 7) & ~7u;
    // Callers rely on the zero fill: a fresh table has no parent, no entries and an unsorted count
    // of 0 without a constructor call.
    rex::FillGuest(base_, a, 0, n);
    return a;
  }
  uint32_t String(std::string_view text = {}) {
    const uint32_t a = Bytes(kStringField);
    GuestString s(ctx_, base_, a);
    s.Construct();
    s.Assign(text);
    strings_.push_back(a);
    return a;
  }
  // A string a routine constructs (released with the others).
  uint32_t Out() {
    const uint32_t a = Bytes(kStringField);
    strings_.push_back(a);
    GuestString(ctx_, base_, a).Construct();
    return a;
  }
  uint32_t Stream(uint32_t mode, std::string_view text = {}) {
    const uint32_t a = Bytes(kStreamSize);
    // The extra byte stays zero after the copy, and gives even an empty text an address of its
    // own.
    const uint32_t chars = Bytes(uint32_t(text.size()) + 1);
    rex::CopyToGuest(base_, chars, text.data(), text.size());
    rex::CallGuest(ctx_, base_, guest::kStringStreamConstruct, {a, mode, chars, text.size()});
    streams_.push_back(a);
    return a;
  }
  uint64_t Call(uint32_t fn, std::initializer_list<uint64_t> args) { return rex::CallGuest(ctx_, base_, fn, args); }
  // The comparison the checks make: text of a string against the expected text.
  void Compare(uint32_t string, std::string_view expected) { Call(addr::kStringEquals, {string, String(expected)}); }
  void CompareStream(uint32_t stream, std::string_view expected) {
    // Raw bytes rather than Out(), because the stream call constructs the string itself. It is
    // recorded afterwards so that the destructor releases it.
    const uint32_t text = Bytes(kStringField);
    Call(guest::kStringStreamStr, {text, stream});
    strings_.push_back(text);
    Compare(text, expected);
  }

 private:
  // Everything one check uses must fit in this, including the expected text that each Compare
  // builds as a further string.
  static constexpr uint32_t kBytes = 4096;
  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t used_ = 0;
  std::vector<uint32_t> strings_, streams_;
};

// The string pair table: adds, parents, look-ups, expansion and writing.
void StaticSetup9FE7(PPCContext& ctx, uint8_t* base) {
  const uint64_t object = ctx.r3;
  {
    Workspace w(ctx, base);
    const uint32_t table = w.Bytes(kStringPairTableSize), parent = w.Bytes(kStringPairTableSize);
    const uint32_t ref = w.Bytes(kKeyRefSize);
    auto add = [&](uint32_t t, std::string_view key, std::string_view value) {
      // One reference record serves all the adds, since each add copies the key and value into the
      // table before returning.
      rex::Store32(base, ref + kRefTable, t);
      rex::Store32(base, ref + kRefKey, w.String(key));
      w.Call(addr::kStringPairTableAdd, {ref, w.String(value)});
    };
    add(table, "b", "1");
    add(table, "a", "2");
    // The second "b" is dropped at the first commit, because the first of equal keys is kept.
    add(table, "b", "3");
    add(parent, "home", "/corvane");
    add(table, "path", "${home}/data");
    // Linked after the adds, which do not look at parents. From here a key absent from the table
    // is sought in the parent.
    rex::Store32(base, table + kParent, parent);
    const uint32_t out = w.Stream(guest::kModeOut);
    // Writing commits the pending entries first, hence the key order. The parent's "home" is not
    // written, and the reference in "path" comes out unexpanded.
    w.Call(addr::kStringPairTableWrite, {table, out});
    w.CompareStream(out, "a=2\nb=1\npath=${home}/data\n");
    w.Call(addr::kStringPairTableLookup, {table, w.String("home")});
    const uint32_t got = w.Out();
    w.Call(addr::kStringPairTableGet, {got, table, w.String("missing"), w.String("default")});
    w.Compare(got, "default");
    const uint32_t expanded = w.Out();
    // "home" comes from the parent and "a" from the table itself, "none" is in neither and inserts
    // nothing, and "${open" has no closer, so it is copied as it stands.
    w.Call(addr::kStringPairTableExpand, {expanded, w.String("${home}/x${a}${none}y ${open"), table});
    w.Compare(expanded, "/corvane/x2y ${open");
    w.Call(addr::kStringPairTableClear, {table});
    // The workspace releases only its own strings and streams, so the tables have to free their
    // entries and storage here. Clearing alone keeps the storage.
    w.Call(addr::kStringPairTablesDestruct, {table});
    w.Call(addr::kStringPairTablesDestruct, {parent});
  }
  // Restored after the inner block, so the releases made by the workspace's destructor have
  // already run.
  ctx.r3 = object;
}

// The calendar and the date and time texts.
void StaticSetup9FE8(PPCContext& ctx, uint8_t* base) {
  const uint64_t object = ctx.r3;
  {
    Workspace w(ctx, base);
    const uint32_t t = w.Bytes(calendar::kDateTimeSize), back = w.Bytes(calendar::kDateTimeSize);
    // 13347 days and 26893 seconds after the start of 1970: 18 July 2006, 07:28:13, with no time
    // zone shift.
    w.Call(addr::kDateTimeFromUnixSeconds, {t, 1153207693});
    const uint32_t text = w.Out();
    w.Call(addr::kDateTimeToExtendedText, {text, t});
    w.Compare(text, "2006-07-18T07:28:13");
    w.Call(addr::kDateTimeFromText, {back, text});
    const uint32_t compact = w.Out();
    // Written from the parsed copy, so this covers reading the extended text as well as writing
    // the compact one.
    w.Call(addr::kDateTimeToCompactText, {compact, back});
    w.Compare(compact, "20060718T072813");
    // The input has a space between date and time while the output has a "T"; all nine fraction
    // digits are expected back.
    const uint32_t stream = w.Stream(guest::kModeIn, "2002-01-31 10:00:01.123456789");
    w.Call(addr::kReadDateTime, {stream, back});
    const uint32_t read = w.Out();
    w.Call(addr::kDateTimeToExtendedText, {read, back});
    w.Compare(read, "2002-01-31T10:00:01.123456789");
    const uint32_t duration = w.Bytes(calendar::kDurationSize);
    w.Call(addr::kDurationFromText, {duration, w.String("-00:30:00")});
    const uint32_t duration_text = w.Out();
    w.Call(addr::kDurationToExtendedText, {duration_text, duration});
    w.Compare(duration_text, "-00:30:00");
  }
  ctx.r3 = object;
}

// Tables read through string streams from sample texts, written back; key path patterns.
void StaticSetupC130(PPCContext& ctx, uint8_t* base) {
  const uint64_t object = ctx.r3;
  {
    Workspace w(ctx, base);
    // Covers both comment marks, CR LF line ends, "=" and ":" as assignment, a continued line, a
    // repeated key, a reference and escapes.
    constexpr std::string_view kSample =
        "# settings\r\n! more\r\nname = corvane\r\nlist: one \\\n    two\r\nname=again\r\npath=${root}/x\r\n"
        "caf\\u00e9=\\tyes\r\n";
    const uint32_t table = w.Bytes(kStringPairTableSize);
    // With this flag "${root}" is consumed and inserts nothing, leaving "/x". Without it the
    // characters would be stored as they are.
    w.Call(addr::kStringPairTableRead, {table, w.Stream(guest::kModeIn, kSample), kReadReferences});
    const uint32_t written = w.Stream(guest::kModeOut);
    w.Call(addr::kStringPairTableWrite, {table, written});
    w.CompareStream(written, "caf\xC3\xA9=\tyes\nlist=one two\nname=corvane\npath=/x\n");
    w.Call(addr::kStringPairTablesDestruct, {table});

    const uint32_t ranges = w.Bytes(kRangePairTableSize);
    // The table's text member is a string and is constructed before the load; the rest starts from
    // zeroed bytes.
    GuestString(ctx, base, ranges + kRangeText).Construct();
    w.Call(addr::kRangePairTableLoad, {ranges, w.Stream(guest::kModeIn, "b=1\n# c\na=2\nb=3\nk\\tey=v\n")});
    const uint32_t range_written = w.Stream(guest::kModeOut);
    w.Call(addr::kRangePairTableWrite, {ranges, range_written});
    // The same rules hold for this table: key order, comment skipped, first "b" kept, and the
    // escape in the key turned into a tab.
    w.CompareStream(range_written, "a=2\nb=1\nk\tey=v\n");
    w.Call(addr::kRangePairTableDestruct, {ranges});

    // Each round takes two more strings from the workspace, which are released only at its end, so
    // added pairs use up its space.
    for (auto [pattern, key] : {std::pair("a*b", "a.x.y.b"), std::pair("*b", "x.y.b"), std::pair("a.?", "a.x")}) {
      w.Call(addr::kMatchDottedPattern, {w.String(pattern), w.String(key)});
    }
    for (auto [pattern, key] : {std::pair("/a//b", "a.x.b"), std::pair("//b", "b"), std::pair("/a/*", "a.x")}) {
      w.Call(addr::kMatchSlashPattern, {w.String(pattern), w.String(key)});
    }
  }
  ctx.r3 = object;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStaticSetup9FE7, StaticSetup9FE7)
REX_GUEST_FUNCTION(addr::kStaticSetup9FE8, StaticSetup9FE8)
REX_GUEST_FUNCTION(addr::kStaticSetupC130, StaticSetupC130)

}  // namespace game::support::tables
