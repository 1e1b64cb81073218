// The guest standard library's string streams (layout in guest/streams.h) and their entry points.
#include "guest/streams.h"

#include <string>

#include "guest/crt.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace guest {

namespace sl = stream_layout;

namespace {
// Takes the byte as an unsigned value, which is why callers cast through uint8_t. The six
// characters are fixed here, so no host locale can change where a token ends.
bool Space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

// The fields are 32-bit words in guest memory and are read afresh on each call, so two objects
// made for the same address see each other's changes. StoreField can be const because it alters
// guest memory, not this object.
uint32_t GuestStringStream::Load(uint32_t field) const { return rex::Load32(base_, address_ + field); }
void GuestStringStream::StoreField(uint32_t field, uint32_t value) const { rex::Store32(base_, address_ + field, value); }

// Old contents are overwritten, not released, so a live stream must go through Destruct first. The
// text is stored whatever the mode; the mode is tested later, on access.
void GuestStringStream::Construct(uint32_t mode, std::string_view text) {
  StoreField(sl::kState, 0);
  StoreField(sl::kMode, mode);
  StoreField(sl::kReadPos, 0);
  StoreField(sl::kWidth, 0);
  StoreField(sl::kFill, ' ');
  StoreField(sl::kFlags, 0);
  StoreField(sl::kText + 24, 0);  // the string field's allocator word
  GuestString t = Text();
  t.Construct();
  if (!text.empty()) t.Assign(text);
}

void GuestStringStream::Destruct() {
  Text().Release();
  StoreField(sl::kReadPos, 0);
}

uint32_t GuestStringStream::state() const { return Load(sl::kState); }
// Bits only accumulate here: adding 2 to a state of 4 gives 6. Clear replaces the whole word and
// is the way to drop a bit.
void GuestStringStream::SetState(uint32_t bits) { StoreField(sl::kState, state() | bits); }
void GuestStringStream::Clear(uint32_t s) { StoreField(sl::kState, s); }
std::string GuestStringStream::Str() const { return Text().Get(); }
bool GuestStringStream::OpenFor(uint32_t mode) const { return (Load(sl::kMode) & mode) != 0; }
// Clamped to the readable length, so the substr calls that start here cannot throw when the text
// has become shorter than the stored position. Without kModeIn the view is empty and the result is
// 0.
uint32_t GuestStringStream::ReadPos() const { return std::min<uint32_t>(Load(sl::kReadPos), uint32_t(View().size())); }

// The view points straight into guest memory and holds only while the text's buffer stays
// unchanged; copy it before appending.
std::string_view GuestStringStream::View() const {
  if (!OpenFor(kModeIn)) return {};
  const GuestString t = Text();
  const uint32_t n = t.size();
  if (n > t.capacity()) return {};  // not a string: a corrupt record reads as empty
  return std::string_view(reinterpret_cast<const char*>(rex::HostPtr(base_, t.data())), n);
}

void GuestStringStream::Write(std::string_view bytes) {
  if (!good() || !OpenFor(kModeOut)) {
    SetState(kBadBit);
    return;
  }
  Text().Append(bytes);
}

void GuestStringStream::Insert(std::string_view text) {
  if (!good() || !OpenFor(kModeOut)) {
    SetState(kBadBit);
    return;
  }
  const int32_t width = int32_t(Load(sl::kWidth));
  // With width 5 and text "ab" the pad is 3: "   ab" by default, "ab   " with kFlagLeft. A zero or
  // negative width, or a text at least that long, gives no padding and never truncates.
  const size_t pad = width > 0 && size_t(width) > text.size() ? size_t(width) - text.size() : 0;
  const std::string fill(pad, char(Load(sl::kFill)));
  const bool left = (Load(sl::kFlags) & kFlagLeft) != 0;
  GuestString t = Text();
  if (!left) t.Append(fill);
  t.Append(text);
  if (left) t.Append(fill);
  // The width serves one insertion and is dropped even if no padding was needed.
  StoreField(sl::kWidth, 0);
}

void GuestStringStream::InsertFrom(GuestStringStream& source) {
  if (!good() || !OpenFor(kModeOut)) {
    SetState(kBadBit);
    return;
  }
  // Copied to the host first, because the append below may change the buffer the view points into
  // when both streams are the same.
  const std::string rest(source.View().substr(source.ReadPos()));
  source.StoreField(sl::kReadPos, source.ReadPos() + uint32_t(rest.size()));
  if (rest.empty()) {
    SetState(kFailBit);
    return;
  }
  Text().Append(rest);
}

// A byte comes back as 0 to 255, so 0xFF stays distinct from the -1 that marks the end.
int GuestStringStream::Peek() const {
  const uint32_t pos = ReadPos();
  const std::string_view all = View();
  return pos < all.size() ? uint8_t(all[pos]) : -1;
}

void GuestStringStream::Getline(GuestString out, char delimiter) {
  if (!good()) {
    SetState(kFailBit);
    return;
  }
  const std::string_view all = View();
  uint32_t pos = ReadPos();
  const size_t stop = all.find(delimiter, pos);
  const size_t end = stop == std::string_view::npos ? all.size() : stop;
  // An empty line counts as a success because its delimiter was consumed. From "ab\n" the first
  // call gives "ab" and moves to 3; the next finds nothing, empties the output and sets both end
  // and fail bits.
  const bool took_any = end > pos || stop != std::string_view::npos;
  out.Assign(all.substr(pos, end - pos));
  pos = uint32_t(stop == std::string_view::npos ? all.size() : stop + 1);
  StoreField(sl::kReadPos, pos);
  uint32_t bits = stop == std::string_view::npos ? kEofBit : 0;
  if (!took_any) bits |= kFailBit;
  if (bits) SetState(bits);
}

void GuestStringStream::ReadToken(GuestString out) {
  if (!good()) {
    SetState(kFailBit);
    return;
  }
  const std::string_view all = View();
  size_t pos = ReadPos();
  while (pos < all.size() && Space(uint8_t(all[pos]))) ++pos;
  // Only whitespace was left: it is consumed, but the output string and the width keep their
  // values.
  if (pos == all.size()) {
    StoreField(sl::kReadPos, uint32_t(pos));
    SetState(kEofBit | kFailBit);
    return;
  }
  const int32_t width = int32_t(Load(sl::kWidth));
  // Width 3 on "abcdef" takes "abc" and leaves the position at 3. Without a width the limit is the
  // full length, which never cuts a token short.
  const size_t limit = width > 0 ? size_t(width) : all.size();
  size_t end = pos;
  while (end < all.size() && end - pos < limit && !Space(uint8_t(all[end]))) ++end;
  out.Assign(all.substr(pos, end - pos));
  StoreField(sl::kReadPos, uint32_t(end));
  StoreField(sl::kWidth, 0);
  // Reaching the end while reading a token is not a failure, so the fail bit stays clear.
  if (end == all.size()) SetState(kEofBit);
}

// ---- guest entry points ----

namespace {

// Reads r3 as it stands now. Handlers that return the stream save r3 beforehand, so their result
// does not depend on what the call leaves there.
GuestStringStream S(PPCContext& c, uint8_t* b) { return GuestStringStream(c, b, rex::Low32(c.r3)); }
// The length is explicit, so zero bytes inside the text survive; with length 0 the pointer is not
// read.
std::string Bytes(uint8_t* b, uint32_t p, uint32_t n) {
  std::string s(n, '\0');
  if (n) rex::CopyFromGuest(b, p, s.data(), n);
  return s;
}

// r3 = stream, r4 = mode, r5 = text, r6 = length.
void StringStreamConstruct(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Construct(rex::Low32(c.r4), Bytes(b, rex::Low32(c.r5), rex::Low32(c.r6)));
  c.r3 = stream;
}
void StringStreamDestruct(PPCContext& c, uint8_t* b) { S(c, b).Destruct(); }
// r3 = out string, r4 = stream.
void StringStreamStr(PPCContext& c, uint8_t* b) {
  const uint32_t out = rex::Low32(c.r3);
  // The stream is in r4 here, so S does not apply. The output is treated as raw storage: it is
  // constructed, and nothing it held is released.
  const std::string text = GuestStringStream(c, b, rex::Low32(c.r4)).Str();
  GuestString s(c, b, out);
  s.Construct();
  s.Assign(text);
  c.r3 = out;
}
void OStreamPut(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Put(char(c.r4));
  c.r3 = stream;
}
void OStreamWrite(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Write(Bytes(b, rex::Low32(c.r4), rex::Low32(c.r5)));
  c.r3 = stream;
}
void OStreamInsertChars(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Insert(Bytes(b, rex::Low32(c.r4), rex::Low32(c.r5)));
  c.r3 = stream;
}
void OStreamInsertText(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Insert(rex::LoadString(b, rex::Low32(c.r4), kMaxGuestText));
  c.r3 = stream;
}
void OStreamInsertStream(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  GuestStringStream out = S(c, b);
  // A null source marks the output stream bad before any stream is formed on address 0.
  if (rex::Low32(c.r4) == 0) {
    out.SetState(kBadBit);
  } else {
    GuestStringStream source(c, b, rex::Low32(c.r4));
    out.InsertFrom(source);
  }
  c.r3 = stream;
}
void IStreamGetline(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).Getline(GuestString(c, b, rex::Low32(c.r4)), char(c.r5));
  c.r3 = stream;
}
void IStreamReadToken(PPCContext& c, uint8_t* b) {
  const uint32_t stream = rex::Low32(c.r3);
  S(c, b).ReadToken(GuestString(c, b, rex::Low32(c.r4)));
  c.r3 = stream;
}

}  // namespace
}  // namespace guest

using namespace guest;
REX_GUEST_STANDIN(kStringStreamConstruct, StringStreamConstruct)
REX_GUEST_STANDIN(kStringStreamDestruct, StringStreamDestruct)
REX_GUEST_STANDIN(kStringStreamStr, StringStreamStr)
REX_GUEST_STANDIN(kOStreamPut, OStreamPut)
REX_GUEST_STANDIN(kOStreamWrite, OStreamWrite)
REX_GUEST_STANDIN(kOStreamInsertChars, OStreamInsertChars)
REX_GUEST_STANDIN(kOStreamInsertText, OStreamInsertText)
REX_GUEST_STANDIN(kOStreamInsertStream, OStreamInsertStream)
REX_GUEST_STANDIN(kIStreamGetline, IStreamGetline)
REX_GUEST_STANDIN(kIStreamReadToken, IStreamReadToken)
