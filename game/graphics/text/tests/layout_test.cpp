// Line layout, text output and measuring: exact vertices and queued commands, boxes, wrapping,
// alignment and the sizes measured against the sizes drawn.

#include <random>
#include <string>

#include "game/core/addresses.h"
#include "text_fixture.h"

namespace game::graphics::testing {
namespace {

// Lays out, prints and measures text through guest calls and compares the returned sizes, the pen
// and the captured draw commands. Most tests use font 0 at its native size, where a glyph is 10
// wide and 16 high, so positions can be worked out by counting characters. Box, pen and flags go
// into a text record first; layout then queues vertices relative to an origin, while measuring
// only returns a size. The random test ties the two paths together, since callers place text by
// measured sizes.
class LayoutTest : public TextTest {
 protected:
  // Lays out `text` as one line; returns the size.
  std::pair<float, float> Lay(uint32_t record, uint32_t flags, std::u16string_view text) {
    // Layout takes an end address, not a length: two bytes for each UTF-16 unit after the start.
    const uint32_t out = Alloc(8), start = Wide(text);
    Call(addr::kTextLayoutLine, {out, record, flags, start, start + 2 * uint32_t(text.size())});
    return {F(out), F(out + 4)};
  }
  // The wrap width goes in f1; a negative one turns wrapping off.
  std::pair<float, float> MeasureLine(uint32_t record, std::u16string_view text, float wrap) {
    const uint32_t out = Alloc(8), start = Wide(text);
    ctx.f1 = wrap;
    Call(addr::kTextMeasureLine, {out, record, start, start + 2 * uint32_t(text.size())});
    return {F(out), F(out + 4)};
  }
  // Unlike the line version, this one takes a count of UTF-16 units and handles line feeds.
  std::pair<float, float> MeasureWide(uint32_t record, std::u16string_view text, float wrap = -1.0f) {
    const uint32_t out = Alloc(8), start = Wide(text);
    ctx.f1 = wrap;
    Call(addr::kTextMeasureWide, {out, record, start, uint32_t(text.size())});
    return {F(out), F(out + 4)};
  }
  // Setting a box also moves the pen and the line start to its corner, so a test that needs
  // another pen position must set it afterwards.
  void Box(uint32_t record, float x, float y, float w, float h) {
    const uint32_t box = Alloc(16);
    SetF(box, x), SetF(box + 4, y), SetF(box + 8, w), SetF(box + 12, h);
    Call(addr::kTextRecordSetPosition, {record, box, 13});
  }
  // The characters of font 0 that a command's quads show (from their texture corner) and the y of each.
  static std::u16string Shown(const QueuedText& t, std::vector<float>* ys = nullptr) {
    std::u16string s;
    // Undoes the 16-column grid from the quad's first corner: u 10 and v 64 give column 1 and row
    // 4, so 4 * 16 + 1 = 65, 'A'. This holds for font 0 only, with its 10 x 16 cells.
    for (size_t q = 0; q < t.vertices.size(); q += 4) {
      s += char16_t(uint32_t(t.vertices[q].v / 16) * 16 + uint32_t(t.vertices[q].u / 10));
      if (ys) ys->push_back(t.vertices[q].y);
    }
    return s;
  }
};

TEST_F(LayoutTest, OneLineBecomesExactQuadsInOneCommand) {
  const uint32_t record = NewRecord(0);
  LayWords(record + text_record::kTextColour, {0x11223344});
  LayWords(record + text_record::kDrawFlags, {0x50});
  SetF(record + text_record::kPenX, 100), SetF(record + text_record::kPenY, 200);
  EXPECT_EQ(Lay(record, text_flags::kStartAtPen, u"AB"), std::make_pair(20.0f, 16.0f));
  ASSERT_EQ(texts.size(), 1u);
  const QueuedText& t = texts[0];
  EXPECT_EQ(t.image_id, 0x20001u);
  // The pen position goes into the command's origin; the vertices start from 0 and do not contain
  // it.
  EXPECT_EQ(std::make_pair(t.origin_x, t.origin_y), std::make_pair(100.0f, 200.0f));
  EXPECT_EQ(std::make_pair(t.scale_x, t.scale_y), std::make_pair(1.0f, 1.0f));
  EXPECT_EQ(t.blend, 2u);
  EXPECT_EQ(t.second, 1u);
  EXPECT_EQ(t.space, 13u);
  EXPECT_EQ(std::make_tuple(t.layer, t.queue_offset, t.queue), std::make_tuple(6u, 0u, 0xFFFFFFFFu));
  // Corners run top left, top right, bottom right, bottom left, as x, y, u, v. 'A' is code 65,
  // column 1 and row 4, so its texture corner is (10, 64); 'B' sits one cell to the right.
  const float want[8][4] = {{0, 0, 10, 64},  {10, 0, 20, 64}, {10, 16, 20, 80}, {0, 16, 10, 80},
                            {10, 0, 20, 64}, {20, 0, 30, 64}, {20, 16, 30, 80}, {10, 16, 20, 80}};
  ASSERT_EQ(t.vertices.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(std::make_tuple(t.vertices[i].x, t.vertices[i].y, t.vertices[i].u, t.vertices[i].v, t.vertices[i].z),
              std::make_tuple(want[i][0], want[i][1], want[i][2], want[i][3], 0.0f)) << i;
    EXPECT_EQ(t.vertices[i].colour, 0x11223344u);
  }
  EXPECT_EQ(F(record + text_record::kPenX), 120.0f);  // flag 0x1 moves the pen by the width

  // Tight cells: the texture rectangle K texels in and one texel smaller.
  texts.clear();
  Lay(record, text_flags::kTightCells, u"A");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].vertices[0].u, 10.5f);
  EXPECT_EQ(texts[0].vertices[0].v, 64.5f);
  EXPECT_EQ(texts[0].vertices[2].u, 19.5f);
  EXPECT_EQ(texts[0].vertices[2].v, 79.5f);
  // Only the texture rectangle shrinks; the quad on screen stays 10 wide.
  EXPECT_EQ(texts[0].vertices[2].x, 10.0f);
}

TEST_F(LayoutTest, GlyphQuadAppendGrowsACallersList) {
  const uint32_t list = Alloc(16), pen = Alloc(8), info = Alloc(24);
  // Three zero words are an empty list without storage, so the first append has to allocate.
  LayWords(list, {0, 0, 0});
  SetF(pen, 3), SetF(pen + 4, 4);
  const float glyph[6] = {20, 32, 10, 16, 1, 9};
  for (uint32_t i = 0; i < 6; ++i) SetF(info + 4 * i, glyph[i]);
  // 70 quads push the list through repeated growth. Only the last one is tight, so its values also
  // show that the flag works per call.
  for (int n = 0; n < 70; ++n) Call(addr::kGlyphQuadAppend, {list, n == 69 ? text_flags::kTightCells : 0u, pen, info, 0xA1B2C3D4});
  // Read the pointers after the loop, since growth can move the storage.
  const uint32_t first = rex::Load32(base(), list), last = rex::Load32(base(), list + 4);
  ASSERT_EQ(last - first, 70u * 4 * text_vertex::kSize);
  const uint32_t v = last - 4 * text_vertex::kSize;  // the last quad, tight
  // x is the pen minus the glyph's left offset, 3 - 1 = 2. The tight texture corner is 20 + 0.5
  // and 32 + 0.5.
  EXPECT_EQ(std::make_tuple(F(v), F(v + 4), F(v + 12), F(v + 16)), std::make_tuple(2.0f, 4.0f, 20.5f, 32.5f));
  const uint32_t v2 = v + 2 * text_vertex::kSize;
  // The opposite corner adds the 10 x 16 glyph to (2, 4), giving (12, 20), and takes half a texel
  // off the texture end: 30 - 0.5 and 48 - 0.5.
  EXPECT_EQ(std::make_tuple(F(v2), F(v2 + 4), F(v2 + 12), F(v2 + 16)), std::make_tuple(12.0f, 20.0f, 29.5f, 47.5f));
  EXPECT_EQ(rex::Load32(base(), v2 + 20), 0xA1B2C3D4u);
}

TEST_F(LayoutTest, AlignmentPlacesTheOrigin) {
  // "AB" is 20 x 16. Centred in the box it starts at 50 + 150 - 10 = 190 and 60 + 200 - 8 = 252;
  // without a box the 1280 x 720 space is used, giving 640 - 10 = 630 and 360 - 8 = 352. When two
  // flags compete, kEndAtPen wins over kCentreX and kCentreY over kPenMiddle.
  struct Case { uint32_t flags; bool boxed; float x, y; } cases[] = {
      {0, false, 100, 200},          {text_flags::kEndAtPen, false, 80, 200},
      {text_flags::kCentreX, true, 190, 200}, {text_flags::kCentreX, false, 630, 200},
      {text_flags::kCentreOnPen, false, 90, 200}, {text_flags::kEndAtPen | text_flags::kCentreX, false, 80, 200},
      {text_flags::kCentreY, true, 100, 252}, {text_flags::kCentreY, false, 100, 352},
      {text_flags::kPenMiddle, false, 100, 192}, {text_flags::kCentreY | text_flags::kPenMiddle, false, 100, 352}};
  for (const Case& c : cases) {
    const uint32_t record = NewRecord(0);
    if (c.boxed) Box(record, 50, 60, 300, 400);
    SetF(record + text_record::kPenX, 100), SetF(record + text_record::kPenY, 200);
    texts.clear();
    Lay(record, c.flags | (c.boxed ? text_flags::kBoxed : 0), u"AB");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(std::make_pair(texts[0].origin_x, texts[0].origin_y), std::make_pair(c.x, c.y)) << c.flags;
    // Without kStartAtPen the pen stays where it was, even though the origin moved.
    EXPECT_EQ(F(record + text_record::kPenX), 100.0f);
  }
}

TEST_F(LayoutTest, EmptyLinesAndLinesOutsideTheBoxQueueNothing) {
  const uint32_t record = NewRecord(0);
  // An empty line still has the height of one line, which callers need to step past it.
  EXPECT_EQ(Lay(record, 0, u""), std::make_pair(0.0f, 16.0f));
  EXPECT_EQ(Lay(record, 0, u"\x01\x1F\uFFFF"), std::make_pair(0.0f, 16.0f));  // unprintable and ignored codes
  Box(record, 0, 10, 100, 100);
  SetF(record + text_record::kPenY, 5);  // above the box
  EXPECT_EQ(Lay(record, text_flags::kBoxed | text_flags::kStartAtPen, u"AB"), std::make_pair(0.0f, 0.0f));
  // 100 + 16 = 116 lies below the box bottom at 110. A line that does not fit vertically returns 0
  // x 0 and leaves the pen alone, unlike an empty line inside the box.
  SetF(record + text_record::kPenY, 100);  // its bottom below the box
  EXPECT_EQ(Lay(record, text_flags::kBoxed | text_flags::kStartAtPen, u"AB"), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(F(record + text_record::kPenX), 0.0f);
  EXPECT_TRUE(texts.empty());
}

TEST_F(LayoutTest, ABoxWithoutWrapSkipsGlyphsOutsideAndEndsPastTheRightEdge) {
  const uint32_t record = NewRecord(0);
  Box(record, 15, 0, 20, 100);
  // The box spans 15 to 35 and has moved the pen to 15, so put it back to 0. A and B start left of
  // 15 and are skipped, C covers 20 to 30, and D would end at 40, past the edge.
  SetF(record + text_record::kPenX, 0);
  Lay(record, text_flags::kBoxed, u"ABCDE");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(Shown(texts[0]), u"C");
  // Skipped glyphs still advance, so C keeps its place at 20.
  EXPECT_EQ(texts[0].vertices[0].x, 20.0f);
}

TEST_F(LayoutTest, WordWrapMovesTheLastWordToTheNextLine) {
  const uint32_t record = NewRecord(0);
  Box(record, 0, 0, 45, 100);
  // d would end at 50, past 45, so the whole word "cd" moves down. The returned width stays 40,
  // the width reached before the break, although the longest line drawn is now "ab " with 30.
  EXPECT_EQ(Lay(record, text_flags::kBoxed | text_flags::kWrap | text_flags::kWordWrap, u"ab cd"), std::make_pair(40.0f, 32.0f));
  ASSERT_EQ(texts.size(), 1u);
  std::vector<float> ys;
  EXPECT_EQ(Shown(texts[0], &ys), u"ab cd");
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 0, 16, 16}));
  // Quads have four vertices, so 12 is the first vertex of the fourth glyph. The space has a quad
  // of its own.
  EXPECT_EQ(texts[0].vertices[12].x, 0.0f);  // c starts the second line

  // Without 0x1000 the line breaks at the overflowing character.
  texts.clear();
  Lay(record, text_flags::kBoxed | text_flags::kWrap, u"ab cd");
  ys.clear();
  EXPECT_EQ(Shown(texts[0], &ys), u"ab cd");
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 0, 0, 16}));
}

TEST_F(LayoutTest, AWordLongerThanTheLineIsCutOnceAndNothingIsDropped) {
  const uint32_t record = NewRecord(0);
  Box(record, 0, 0, 35, 100);
  // c would end at 40, past 35, so the word moves to the second line. There f overflows again, but
  // the word already starts that line, so it is cut before f instead of being moved once more.
  Lay(record, text_flags::kBoxed | text_flags::kWrap | text_flags::kWordWrap, u"ab cdefgh");
  ASSERT_EQ(texts.size(), 1u);
  std::vector<float> ys;
  EXPECT_EQ(Shown(texts[0], &ys), u"ab cdefgh");
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 0, 16, 16, 16, 32, 32, 32}));

  // Without room for another line the word keeps the glyphs that fit; the rest is clipped.
  texts.clear();
  // The second line starts at 16, inside the height of 20; a third would start at 32. So when g
  // overflows on the second line, "cde f" stays and "gh" is not drawn.
  Box(record, 0, 0, 55, 20);
  Lay(record, text_flags::kBoxed | text_flags::kWrap | text_flags::kWordWrap, u"ab cde fgh");
  ys.clear();
  EXPECT_EQ(Shown(texts[0], &ys), u"ab cde f");
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 0, 16, 16, 16, 16, 16}));

  // A glyph wider than the whole box still takes a line of its own.
  texts.clear();
  // A glyph that comes first on its line is placed even if it is too wide; breaking before it
  // again would never make progress.
  Box(record, 0, 0, 5, 100);
  Lay(record, text_flags::kBoxed | text_flags::kWrap, u"ABC");
  ys.clear();
  EXPECT_EQ(Shown(texts[0], &ys), u"ABC");
  EXPECT_EQ(ys, (std::vector<float>{0, 16, 32}));
}

TEST_F(LayoutTest, MeasuringWrapsEvenAGlyphWiderThanTheWrapWidth) {
  const uint32_t record = NewRecord(0);
  // Three lines of one glyph: the width is the glyph's 10, not the wrap width of 5, and the height
  // is 3 * 16.
  EXPECT_EQ(MeasureLine(record, u"ABC", 5.0f), std::make_pair(10.0f, 48.0f));
  EXPECT_EQ(MeasureLine(record, u"ABC", -1.0f), std::make_pair(30.0f, 16.0f));
  EXPECT_EQ(MeasureLine(record, u"ab cd", 45.0f), std::make_pair(40.0f, 32.0f));
  SetLanguageFlag(1);  // word wrap: the cut comes after the space
  // Lines "ab ", "cde" and "fgh" are each 30 wide, so 3 * 16 = 48 high.
  EXPECT_EQ(MeasureLine(record, u"ab cdefgh", 35.0f), std::make_pair(30.0f, 48.0f));
  EXPECT_TRUE(texts.empty());
}

TEST_F(LayoutTest, IconsAreWhiteAndGetNoSpacingWhenDrawnButDoWhenMeasured) {
  const uint32_t record = NewRecord(0);
  SetF(RefOf(record) + font_ref::kExtraX, 2.0f);
  LayWords(record + text_record::kTextColour, {0x11223344});
  // A advances 10 + 2, the icon only 10, and the last glyph adds no spacing to the size: 12 + 10 +
  // 10 = 32. Measuring gives the icon its 2 as well, hence 34 below.
  EXPECT_EQ(Lay(record, 0, u"A\uE000B").first, 32.0f);
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(texts[0].vertices.size(), 12u);
  EXPECT_EQ(texts[0].vertices[4].x, 12.0f);
  // The icon's red, green and blue become white, but the alpha 0x44 of the text colour is kept, so
  // icons fade with the text.
  EXPECT_EQ(texts[0].vertices[4].colour, 0xFFFFFF44u);
  EXPECT_EQ(texts[0].vertices[8].x, 22.0f);
  EXPECT_EQ(texts[0].vertices[8].colour, 0x11223344u);
  EXPECT_EQ(MeasureLine(record, u"A\uE000B", -1.0f).first, 34.0f);
}

TEST_F(LayoutTest, OutputCutsLinesAndMovesThePen) {
  const uint32_t record = NewRecord(0);
  SetF(record + text_record::kPenX, 5), SetF(record + text_record::kLineStartX, 5), SetF(record + text_record::kPenY, 7);
  SetF(RefOf(record) + font_ref::kExtraY, 3.0f);
  const uint32_t text = Wide(u"A\nBC\n");
  // A length of 0 outputs nothing; the text is not scanned for a terminator.
  Call(addr::kTextOutput, {record, 0, text, 0});
  EXPECT_TRUE(texts.empty());
  Call(addr::kTextOutput, {record, 0, text, 5});
  ASSERT_EQ(texts.size(), 2u);
  // Each line feed moves down by line height plus extra spacing, 16 + 3 = 19, and returns to the
  // line start: 7 + 19 = 26, then 45.
  EXPECT_EQ(std::make_pair(texts[1].origin_x, texts[1].origin_y), std::make_pair(5.0f, 26.0f));
  EXPECT_EQ(F(record + text_record::kPenY), 45.0f);  // moved down after each of the two line feeds
  EXPECT_EQ(F(record + text_record::kLineStartY), 45.0f);
  // 16 + 3 + 16 = 35: the closing line feed adds neither an empty line nor its spacing to the
  // measured size, although output moves the pen past it.
  EXPECT_EQ(MeasureWide(record, u"A\nBC\n"), std::make_pair(20.0f, 35.0f));
  EXPECT_EQ(MeasureWide(record, u""), std::make_pair(0.0f, 0.0f));

  // A lone line feed lays out one empty line.
  texts.clear();
  Call(addr::kTextOutput, {record, 0, Wide(u"\n"), 1});
  EXPECT_TRUE(texts.empty());
  // From 45 down by 19 again, with no command queued.
  EXPECT_EQ(F(record + text_record::kPenY), 64.0f);
}

TEST_F(LayoutTest, OutputAddsBoxTightCellAndWordWrapFlags) {
  // Replaces line layout by a fake, so only the flags that output passes on in r5 are checked.
  auto& layout = FakeAt(addr::kTextLayoutLine);
  const uint32_t record = NewRecord(0);
  const uint32_t text = Wide(u"A");
  // Width 20 scales the 10-wide glyphs by 2, which adds tight cells. The language flag adds word
  // wrap only together with kWrap.
  struct Case { bool box; float width; uint32_t language, flags, passed; } cases[] = {
      {false, 10, 0, 0, 0}, {true, 10, 0, 0, text_flags::kBoxed}, {false, 20, 0, 0, text_flags::kTightCells},
      {false, 10, 1, text_flags::kWrap, text_flags::kWrap | text_flags::kWordWrap}, {false, 10, 0, text_flags::kWrap, text_flags::kWrap}};
  for (const Case& c : cases) {
    rex::Store8(base(), record + text_record::kBoxFlag, c.box);
    ctx.f1 = c.width, ctx.f2 = 16.0;
    Call(addr::kFontRefSetSize, {RefOf(record)});
    SetLanguageFlag(c.language);
    Call(addr::kTextOutput, {record, c.flags, text, 1});
    EXPECT_EQ(uint32_t(layout.calls().back().r5), c.passed);
  }
}

TEST_F(LayoutTest, MeasuredSizesEqualTheDrawnOnes) {
  // The fixed seed gives the same texts on each run, so a failing run number can be repeated.
  std::mt19937 rng(24);
  for (int run = 0; run < 20; ++run) {
    const uint32_t record = NewRecord(run % 2 ? 0 : 3);
    // Widths from 15 to 34 give fractional scales as well, for the 10-wide font 0 and the 24-wide
    // font 3.
    ctx.f1 = 15.0 + run, ctx.f2 = 24.0;
    Call(addr::kFontRefSetSize, {RefOf(record)});
    SetF(RefOf(record) + font_ref::kExtraY, float(run % 4));
    std::u16string text;
    const int n = 1 + int(rng() % 60);
    for (int i = 0; i < n; ++i) text += rng() % 8 == 0 ? u'\n' : char16_t(0x20 + rng() % 95);
    texts.clear();
    const float y0 = F(record + text_record::kPenY);
    Call(addr::kTextOutput, {record, 0, Wide(text), uint32_t(text.size())});
    float widest = 0;
    for (const auto& t : texts) {
      // Vertices are in unscaled glyph units, so the command's scale has to be applied before
      // comparing.
      for (const auto& v : t.vertices) widest = std::max(widest, v.x * t.scale_x);
    }
    const auto [w, h] = MeasureWide(record, text);
    EXPECT_FLOAT_EQ(w, widest) << run;
    const float moved = F(record + text_record::kPenY) - y0;
    const float last = text.back() == u'\n' ? 0.0f : 24.0f;
    // The pen moves 24 plus the extra spacing per line feed. An unfinished last line adds its 24;
    // after a closing line feed, the spacing comes off instead. With run 3 and "A\n" the pen moves
    // 27 and the height is 24.
    EXPECT_FLOAT_EQ(h, moved + last - (text.back() == u'\n' ? float(run % 4) : 0.0f)) << run;
  }
}

TEST_F(LayoutTest, FormattedTextIsCutAt1023BytesAndMeasuredFromUtf8) {
  const uint32_t record = NewRecord(0);
  std::string arg;
  for (int i = 0; i < 700; ++i) arg += "\xE3\x81\x82";  // 2100 bytes of three-byte characters
  const uint32_t format = Alloc(8), s = Alloc(uint32_t(arg.size() + 1));
  LayString(format, "%s");
  LayString(s, arg);
  Call(addr::kTextPrintfFlags, {record, 0, format, s});
  // The result is the full formatted length, not the number of bytes kept.
  EXPECT_EQ(Result(), 2100u);
  ASSERT_EQ(texts.size(), 1u);
  // 1023 / 3 = 341 exactly, so the cut falls between two characters and splits none.
  EXPECT_EQ(texts[0].vertices.size(), 4u * 341);  // 1023 bytes: 341 characters

  texts.clear();
  LayString(format, "%d%s");
  const uint32_t ab = Alloc(4);
  LayString(ab, "AB");
  // The long line was drawn with flags 0 and did not move the pen; starting from 0 makes the final
  // 30 the width of "7AB".
  SetF(record + text_record::kPenX, 0);
  Call(addr::kTextPrintfDefault, {record, format, 7, ab});
  EXPECT_EQ(Result(), 3u);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].vertices.size(), 12u);
  EXPECT_EQ(F(record + text_record::kPenX), 30.0f);  // flags 1 moved the pen

  const uint32_t out = Alloc(8), bad = Alloc(4), good = Alloc(4);
  // 0xC3 announces a two-byte character, but "(" cannot continue it. The whole text then measures
  // 0 x 0, including the valid 'A' before it.
  LayString(bad, "A\xC3(");
  LayString(good, "A\nBB");
  ctx.f1 = -1.0;
  Call(addr::kTextMeasure, {out, record, bad, 3});
  EXPECT_EQ(std::make_pair(F(out), F(out + 4)), std::make_pair(0.0f, 0.0f));
  // The register context is shared between calls, so the wrap width is set again before each
  // measurement.
  ctx.f1 = -1.0;
  Call(addr::kTextMeasure, {out, record, good, 4});
  EXPECT_EQ(std::make_pair(F(out), F(out + 4)), std::make_pair(20.0f, 32.0f));
}

}  // namespace
}  // namespace game::graphics::testing
