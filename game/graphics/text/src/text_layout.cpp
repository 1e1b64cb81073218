// Line layout: one textured quad per glyph of a line, clipped, wrapped and aligned against the
// record's box or coordinate space, filed as one text command with the draw queue; and the same
// rules measuring a line without drawing it.

#include <algorithm>
#include <bit>
#include <limits>
#include <cstring>

#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {

namespace {

// What the glyph metrics read of a font reference and its font, taken once per line.
struct FontView {
  // Both glyph pointers are host addresses into guest memory, so a view holds only while the
  // font's glyph array stays where it is.
  const uint8_t* glyphs;
  uint32_t count;
  const uint8_t* default_glyph;
  // k is the centring factor, used here as the width factor of narrow glyphs.
  float cell_w, cell_h, glyph_w, glyph_h, k;
  bool proportional, font_one;
};

FontView ViewOf(const uint8_t* base, uint32_t ref) {
  const uint32_t font = rex::Load32(base, ref + font_ref::kFont);
  const uint32_t first = rex::Load32(base, font + font_record::kGlyphs);
  const uint32_t last = rex::Load32(base, font + font_record::kGlyphs + 4);
  // The glyph array is held as a first and an end address, so their distance divided by the record
  // size gives the number of glyphs.
  return {rex::HostPtr(base, first), (last - first) / glyph_record::kSize, rex::HostPtr(base, addr::kDefaultGlyph),
          RefF(base, ref, font_ref::kCellWidth), RefF(base, ref, font_ref::kCellHeight), RefF(base, ref, font_ref::kGlyphWidth),
          RefF(base, ref, font_ref::kGlyphHeight), CentringFactor(base), rex::Load32(base, ref + font_ref::kVariant) == 2,
          int32_t(rex::Load32(base, ref + font_ref::kFontNumber)) == 1};
}

GlyphMetrics Metrics(const FontView& f, uint32_t code) {
  // A code past the array takes the default glyph, so every code yields metrics and nothing is
  // read beyond the last record.
  const uint8_t* g = code < f.count ? f.glyphs + code * glyph_record::kSize : f.default_glyph;
  GlyphMetrics m;
  m.texture_x = float(g[glyph_record::kColumn]) * f.cell_w;
  m.texture_y = float(g[glyph_record::kRow]) * f.cell_h;
  m.width = f.glyph_w;
  if (g[glyph_record::kNarrow]) m.width = m.width * f.k;
  m.height = f.glyph_h;
  m.x_offset = 0.0f;
  // Fixed-width text advances by the drawn width, after any narrowing; proportional text replaces
  // this with the glyph's own byte values below.
  m.advance = m.width;
  // The one glyph of font 1 that keeps its cell even in proportional text.
  if (f.proportional && !(code == 0xFF1A && f.font_one)) {
    m.x_offset = float(g[glyph_record::kXOffset]);
    m.advance = float(g[glyph_record::kAdvance]);
  }
  return m;
}

}  // namespace

// Builds a new view for every call, which suits a single glyph; RunLine builds one view and keeps
// it for the whole line.
GlyphMetrics GlyphMetricsOf(const uint8_t* base, uint32_t ref, uint32_t code) { return Metrics(ViewOf(base, ref), code); }

namespace {

constexpr uint32_t kReservedVertices = 256;
// A glyph is four vertices. Appending, growing and removing all work in whole quads, which is why
// one glyph taken back is one quad removed.
constexpr uint32_t kQuadBytes = 4 * text_vertex::kSize;
// No index below a line's count can equal this, so it marks a line that has no space yet.
constexpr uint32_t kNoSpace = UINT32_MAX;

// Both ends are included. Icons keep their own colour in RunLine, and when drawing no extra
// spacing follows them.
bool IsIcon(uint32_t c) { return c >= 0xE000 && c <= 0xE029; }

// The line's vertex list: a guest vector whose words are kept on the host while the line is built.
class VertexList {
 public:
  // A fresh list reserved for 256 vertices, or (fresh false) the list already at the field.
  VertexList(PPCContext& ctx, uint8_t* base, uint32_t field, bool fresh)
      : base_(base), field_(field), vector_(ctx, base, field, text_vertex::kSize) {
    if (fresh) {
      // The field of a fresh list is raw stack memory, so its words must be set up before Reserve
      // reads them.
      vector_.Construct();
      vector_.Reserve(kReservedVertices);
    }
    Load();
  }
  bool empty() const { return last_ == first_; }
  void AppendQuad(const float (&xyuv)[4][4], uint32_t colour) {
    // last_ and end_ are guest addresses, so this is the room left in bytes.
    if (end_ - last_ < kQuadBytes) {
      // The vector works from its guest words, which lag behind last_ while quads are appended.
      // Sync must come first or the growth would miss the newest vertices, and Load must follow
      // because the storage may have moved. A full list of 256 vertices grows to 512 on its 65th
      // quad.
      Sync();
      vector_.Reserve(std::max(2 * vector_.capacity(), vector_.size() + 4));
      Load();
    }
    uint8_t* p = rex::HostPtr(base_, last_);
    for (const auto& v : xyuv) {
      rex::StoreBE32(p + text_vertex::kX, std::bit_cast<uint32_t>(v[0]));
      rex::StoreBE32(p + text_vertex::kY, std::bit_cast<uint32_t>(v[1]));
      rex::StoreBE32(p + text_vertex::kZ, 0);
      rex::StoreBE32(p + text_vertex::kU, std::bit_cast<uint32_t>(v[2]));
      rex::StoreBE32(p + text_vertex::kV, std::bit_cast<uint32_t>(v[3]));
      rex::StoreBE32(p + text_vertex::kColour, colour);
      p += text_vertex::kSize;
    }
    last_ += kQuadBytes;
  }
  void RemoveQuads(uint32_t n) {
    // The count is compared before it is multiplied, so asking for more quads than the list holds
    // empties it instead of moving last_ below first_.
    const uint32_t bytes = (last_ - first_) / kQuadBytes < n ? last_ - first_ : n * kQuadBytes;
    last_ -= bytes;
  }
  // Writes the end word, the second of the vector's words. Quads appended or removed since the
  // last Sync are invisible to guest code until this runs.
  void Sync() const { rex::Store32(base_, field_ + 4, last_); }
  void Release() {
    Sync();
    vector_.Release();
  }

 private:
  void Load() {
    first_ = vector_.first();
    last_ = vector_.last();
    end_ = first_ + vector_.capacity() * text_vertex::kSize;
  }
  uint8_t* base_;
  uint32_t field_;
  guest::GuestVector vector_;
  uint32_t first_ = 0, last_ = 0, end_ = 0;
};

void AppendGlyph(VertexList& list, bool tight, float k, float pen_x, float pen_y, const GlyphMetrics& g,
                 uint32_t colour) {
  // The offset moves the quad left of the pen without moving the pen itself, so it has no effect
  // on the next glyph's place.
  const float left = pen_x - g.x_offset, top = pen_y;
  const float right = left + g.width, bottom = top + g.height;
  float u = g.texture_x, v = g.texture_y, du = g.width, dv = g.height;
  // Tight cells shift the texture rectangle in by k and make it one unit smaller each way, while
  // the quad on screen keeps its size. A 16 wide cell is then sampled over 15 units starting at k.
  if (tight) {
    u = u + k;
    v = v + k;
    du = du - 1.0f;
    dv = dv - 1.0f;
  }
  // The corners run top left, top right, bottom right, bottom left.
  const float quad[4][4] = {{left, top, u, v}, {right, top, u + du, v}, {right, bottom, u + du, v + dv},
                            {left, bottom, u, v + dv}};
  list.AppendQuad(quad, colour);
}

struct LineRules {
  // The defaults describe plain measuring: one unbounded line with no quads.
  bool drawing = false;     // quads, colours, the left bound and the vertical room
  bool bounded = false;     // glyphs are tested against the bounds
  bool wrap = false;        // an overflowing glyph starts a new line
  bool word_wrap = false;   // ... after the last space
  bool tight = false;
  // Both bounds are distances from the line's starting pen, in units before the x scale, the same
  // units RunLine's pen uses.
  float left = 0.0f, right = 0.0f;
  float box_height = 0.0f;
  uint32_t colour = 0;
};

struct LineSize {
  float width, height;
};

// Lays out (or measures) count characters from text. Every wrapped line takes at least its first
// glyph, so a glyph wider than the line cannot break it forever, and a line break never drops a
// character: the room for a new line is known before any glyph is taken back.
LineSize RunLine(uint8_t* base, uint32_t ref, uint32_t text, uint32_t count, const LineRules& rules,
                 VertexList* list) {
  const float xs = RefF(base, ref, font_ref::kXScale), ys = RefF(base, ref, font_ref::kYScale);
  const float extra_y = RefF(base, ref, font_ref::kExtraY), display_h = RefF(base, ref, font_ref::kDisplayHeight);
  // The pen runs in unscaled units and the result is multiplied by xs at the end, so the spacing
  // is divided by xs to come out at its set size: 2 at a scale of 0.5 is 4 here and 2 again in the
  // width.
  const float spacing = RefF(base, ref, font_ref::kExtraX) / xs;
  const float k = CentringFactor(base);
  const uint8_t* classes = rex::HostPtr(base, addr::kCharClassTable);
  const FontView font = ViewOf(base, ref);
  const uint8_t* chars = rex::HostPtr(base, text);
  float pen = 0.0f, y = 0.0f, widest = 0.0f;
  uint32_t prev = 0, last_space = kNoSpace, since_space = 0, line_glyphs = 0;
  uint32_t i = 0;
  while (i < count) {
    const uint32_t c = rex::LoadBE16(chars + 2 * i);
    // The marker 0xFFFF and codes up to 127 without this class bit draw nothing and leave the word
    // counters alone, so since_space still equals the quads behind the last space. They do become
    // prev, so a glyph after a nonzero one of them gets the spacing.
    if (c == 0xFFFF || (c <= 127 && !(rex::LoadBE16(classes + 2 * c) & 0x0008))) {
      prev = c;
      ++i;
      continue;
    }
    const GlyphMetrics g = Metrics(font, c);
    // Spacing goes in front of a glyph, not behind it, so the first glyph of a line has none and a
    // finished line has none trailing. Measuring also counts it after an icon, which drawing does
    // not.
    if (prev != 0 && !(rules.drawing && IsIcon(prev))) pen = pen + spacing;
    // A glyph that ends exactly on the right bound still fits.
    bool outside = rules.bounded && (rules.left > pen || pen + g.advance > rules.right);
    if (outside && rules.wrap && line_glyphs == 0 && !(rules.left > pen)) outside = false;
    if (outside) {
      bool new_line = rules.wrap;
      uint32_t restart = i, take_back = 0;
      if (rules.wrap) {
        // A space that overflows is used up by the break and does not open the next line.
        if (rules.word_wrap && c == 0x20) {
          restart = i + 1;
        } else if (rules.word_wrap && last_space != kNoSpace) {
          // The part of the word already placed moves to the next line. In "ab cd" with d
          // overflowing, last_space is 2 and since_space is 1, so the quad of c is removed and the
          // new line restarts at index 3.
          take_back = since_space;
          restart = last_space + 1;
        }
        // Only drawing is held to the box height; measuring wraps as often as the text needs.
        if (rules.drawing && !(extra_y + display_h + y <= rules.box_height)) new_line = false;
      }
      if (!new_line) {
        // Text that begins left of the box is passed over glyph by glyph until the pen comes
        // inside. On the right, a glyph crossing the bound is skipped and its advance puts the pen
        // past the bound, where the next glyph ends the line.
        if (pen > rules.right) break;  // the line ends here
        pen = pen + g.advance;         // skipped, its place kept
        prev = c;
        ++i;
        continue;
      }
      if (list && take_back) list->RemoveQuads(take_back);
      if (pen > widest) widest = pen;
      pen = 0.0f;
      // y is also kept unscaled: dividing by ys here cancels the multiplication in the result.
      y = y + (extra_y + display_h) / ys;
      // Clearing prev keeps spacing away from the new line's start, and clearing last_space keeps
      // a later break from going back into a line already finished.
      prev = 0;
      last_space = kNoSpace;
      since_space = 0;
      line_glyphs = 0;
      i = restart;
      continue;
    }
    if (c == 0x20) {
      last_space = i;
      // The count leaves out the space itself, so its quad stays on the old line when the word
      // after it is taken back.
      since_space = 0;
    } else if (last_space != kNoSpace) {
      ++since_space;
    }
    if (list) {
      // An icon takes full value in the upper three bytes and only the low byte of the text
      // colour: 0x20406080 becomes 0xFFFFFF80.
      const uint32_t colour = IsIcon(c) ? (rules.colour | 0xFFFFFF00u) : rules.colour;
      AppendGlyph(*list, rules.tight, k, pen, y, g, colour);
    }
    pen = pen + g.advance;
    prev = c;
    ++i;
    ++line_glyphs;
  }
  if (pen > widest) widest = pen;
  // The last line adds its display height without extra spacing. With a display height of 20 and
  // an extra of 4, one line is 20 high and two are 44. Empty text still has the height of one
  // line.
  return {xs * widest, ys * y + display_h};
}

// Takes byte addresses of 16-bit characters. An end at or before the start gives 0 instead of a
// huge unsigned count, and an odd last byte is ignored.
uint32_t CharCount(uint32_t start, uint32_t end) { return end > start ? (end - start) / 2 : 0; }

void StoreSize(uint8_t* base, uint32_t out, LineSize s) {
  rex::StoreF32(base, out, s.width);
  rex::StoreF32(base, out + 4, s.height);
}

float SpaceSize(PPCContext& ctx, uint8_t* base, int32_t space, bool height) {
  // The guest call fills a whole record in this temporary frame, of which one integer field is
  // used.
  rex::GuestStackFrame frame(ctx, base, coord_space_record::kSize);
  rex::CallGuest(ctx, base, addr::kCoordSpaceGet, {frame.Local(), uint32_t(space)});
  return float(int32_t(rex::Load32(base, frame.Local() + (height ? coord_space_record::kHeight
                                                                   : coord_space_record::kWidth))));
}

// (out 2 f32, record, flags, start, end) -> out
void TextLayoutLine(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), record = uint32_t(ctx.r4), flags = uint32_t(ctx.r5);
  const uint32_t start = uint32_t(ctx.r6), count = CharCount(start, uint32_t(ctx.r7));
  const uint32_t ref = rex::Load32(base, record + text_record::kFontRef);
  auto rf = [&](uint32_t f) { return rex::LoadF32(base, record + f); };
  const float pen_x = rf(text_record::kPenX), pen_y = rf(text_record::kPenY);
  const float box_x = rf(text_record::kBoxX), box_y = rf(text_record::kBoxY), box_w = rf(text_record::kBoxWidth), box_h = rf(text_record::kBoxHeight);
  const float display_h = RefF(base, ref, font_ref::kDisplayHeight), xs = RefF(base, ref, font_ref::kXScale);
  const bool boxed = flags & text_flags::kBoxed;
  // The first line must fit the box vertically or nothing is drawn and the size is zero. With a
  // box at 100 that is 50 high and a display height of 20, pen positions from 100 to 130 pass.
  // Leaving here, before the list exists, means there is nothing to release.
  if (boxed && (box_y > pen_y || pen_y + display_h > box_y + box_h)) {
    StoreSize(base, out, {0.0f, 0.0f});
    ctx.r3 = out;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, text_command::kSize);
  const uint32_t command = frame.Local();
  // The list's words lie inside the command itself, so filling the list fills the command's vertex
  // field.
  VertexList list(ctx, base, command + text_command::kVertices, true);
  LineRules rules;
  rules.drawing = true;
  rules.bounded = boxed;
  rules.wrap = boxed && (flags & text_flags::kWrap);
  rules.word_wrap = rules.wrap && (flags & text_flags::kWordWrap);
  rules.tight = flags & text_flags::kTightCells;
  // Turns the box edges into distances from the pen in unscaled units. A box at 100 that is 200
  // wide, with the pen at 120 and a scale of 0.5, gives -40 and 360.
  rules.left = (1.0f / xs) * (box_x - pen_x);
  rules.right = (1.0f / xs) * (box_x + box_w - pen_x);
  rules.box_height = box_h;
  rules.colour = rex::Load32(base, record + text_record::kTextColour);
  // The quads are laid out from a pen at 0, so the line can be aligned afterwards by choosing the
  // command's origin, once its size is known.
  const LineSize size = RunLine(base, ref, start, count, rules, &list);
  StoreSize(base, out, size);

  const float k = CentringFactor(base);
  const int32_t space = int32_t(rex::Load32(base, record + text_record::kSpace));
  float origin_x = pen_x;
  // The first matching flag wins. Only this case moves the record's pen, so that the next output
  // carries on behind this line.
  if (flags & text_flags::kStartAtPen) {
    rex::StoreF32(base, record + text_record::kPenX, rf(text_record::kPenX) + size.width);
  } else if (flags & text_flags::kEndAtPen) {
    origin_x = pen_x - size.width;
  } else if (flags & text_flags::kCentreX) {
    origin_x = boxed ? box_x + k * box_w - k * size.width : k * SpaceSize(ctx, base, space, false) - k * size.width;
  } else if (flags & text_flags::kCentreOnPen) {
    origin_x = pen_x - k * size.width;
  }
  float origin_y = pen_y;
  if (flags & text_flags::kCentreY) {
    origin_y = boxed ? box_y + k * box_h - k * size.height : k * SpaceSize(ctx, base, space, true) - k * size.height;
  } else if (flags & text_flags::kPenMiddle) {
    // Uses the height of a single line, so a wrapped text has its first line centred on the pen,
    // not the whole block.
    origin_y = pen_y - k * display_h;
  }

  if (!list.empty()) {
    // The queue gets the command as guest memory, so the end word must be written first or the
    // list would still read as empty.
    list.Sync();
    const uint32_t draw_flags = rex::Load32(base, record + text_record::kDrawFlags);
    rex::Store32(base, command + text_command::kImageId, rex::Load32(base, rex::Load32(base, ref + font_ref::kFont) + font_record::kImageId));
    rex::Store32(base, command + text_command::kPivotFlags, 0);
    rex::StoreF32(base, command + text_command::kOriginX, origin_x);
    rex::StoreF32(base, command + text_command::kOriginY, origin_y);
    for (uint32_t f : {text_command::kOriginZ, text_command::kRotationX, text_command::kRotationY, text_command::kRotationZ}) rex::StoreF32(base, command + f, 0.0f);
    rex::StoreF32(base, command + text_command::kScaleX, xs);
    rex::StoreF32(base, command + text_command::kScaleY, RefF(base, ref, font_ref::kYScale));
    rex::StoreF32(base, command + text_command::kScaleZ, 1.0f);
    // Bit 4 of the draw flags becomes the value 2 and bit 6 becomes 1, so 0x50 sets both fields
    // and 0 clears both.
    rex::Store32(base, command + text_command::kBlendMode, (draw_flags >> 3) & 2);
    rex::Store32(base, command + text_command::kSecondFlag, (draw_flags >> 6) & 1);
    rex::Store32(base, command + text_command::kSpace, uint32_t(space));
    rex::Store32(base, command + text_command::kSpace2, uint32_t(space));
    rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddText,
                   {command, rex::Load32(base, record + text_record::kLayer), rex::Load32(base, record + text_record::kQueueOffset),
                    uint32_t(-1)});
  }
  // Runs for an empty list too, because the 256 vertices were reserved up front. It must stay
  // behind the queue call, which is given a command pointing at this storage.
  list.Release();
  ctx.r3 = out;
}

// (out 2 f32, record, start, end; f1 wrap width) -> out
void TextMeasureLine(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  const uint32_t start = uint32_t(ctx.r5), count = CharCount(start, uint32_t(ctx.r6));
  // Read before any guest call, since f1 is also a register that calls use.
  const float wrap = float(ctx.f1);
  const uint32_t ref = rex::Load32(base, record + text_record::kFontRef);
  LineRules rules;
  // A width of zero or less measures one unbroken line. Otherwise the left bound is minus
  // infinity, so only the right edge can cause a break; a width of 300 at a scale of 0.5 gives a
  // bound of 600.
  if (wrap > 0.0f) {
    rules.bounded = rules.wrap = true;
    rules.left = -std::numeric_limits<float>::infinity();
    rules.right = wrap / RefF(base, ref, font_ref::kXScale);
    rules.word_wrap = int32_t(rex::CallGuest(ctx, base, services::addr::kLanguageFlag)) != 0;
  }
  StoreSize(base, out, RunLine(base, ref, start, count, rules, nullptr));
  ctx.r3 = out;
}

// (out, ref, code) -> out
void GlyphInfoGet(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  // Only the low 16 bits of the register are the character code.
  const GlyphMetrics m = GlyphMetricsOf(base, uint32_t(ctx.r4), uint32_t(ctx.r5) & 0xFFFF);
  // This order of six floats, 24 bytes in all, is the layout GlyphQuadAppend reads back, so the
  // two lists must change together.
  const float fields[6] = {m.texture_x, m.texture_y, m.width, m.height, m.x_offset, m.advance};
  for (uint32_t f = 0; f < 6; ++f) rex::StoreF32(base, out + 4 * f, fields[f]);
  ctx.r3 = out;
}

// (vertex list, flags, pen 2 f32, glyph info, colour)
void GlyphQuadAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t vertices = uint32_t(ctx.r3), flags = uint32_t(ctx.r4), pen = uint32_t(ctx.r5);
  const uint32_t info = uint32_t(ctx.r6), colour = uint32_t(ctx.r7);
  GlyphMetrics g;
  float* fields[6] = {&g.texture_x, &g.texture_y, &g.width, &g.height, &g.x_offset, &g.advance};
  for (uint32_t f = 0; f < 6; ++f) *fields[f] = rex::LoadF32(base, info + 4 * f);
  // The list belongs to the caller: it is opened where it stands, grown if full, and left
  // unreleased. The Sync at the end makes the new quad visible to the caller.
  VertexList list(ctx, base, vertices, false);
  AppendGlyph(list, flags & text_flags::kTightCells, CentringFactor(base), rex::LoadF32(base, pen), rex::LoadF32(base, pen + 4),
              g, colour);
  list.Sync();
}

}  // namespace

// TextOutput and its relatives reach the first two through these guest addresses, so the register
// order in each signature is their contract.
REX_GUEST_FUNCTION(addr::kTextLayoutLine, TextLayoutLine)
REX_GUEST_FUNCTION(addr::kTextMeasureLine, TextMeasureLine)
REX_GUEST_FUNCTION(addr::kGlyphInfoGet, GlyphInfoGet)
REX_GUEST_FUNCTION(addr::kGlyphQuadAppend, GlyphQuadAppend)

}  // namespace game::graphics::text
