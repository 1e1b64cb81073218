// The font set, font references and the font data file (built with python3's struct).

#include <string>

#include "game/graphics/testing/font_file.h"
#include "rex/testing/oracle.h"
#include "text_fixture.h"

namespace game::graphics::testing {
namespace {

// Checks the font set from its first use to its release at exit, the references that bind to its
// entries, and the data file that refines some of its fonts. The set is built by the first
// instance call; a file then arrives through faked resource calls and one poll, which marks the
// set processed until it is released. Glyphs are compared as six raw bytes, so a test can tell a
// grid glyph from one the file supplied. Text records, queued rectangles and the voice-chat record
// are tested here as well.
class FontTest : public TextTest {
 protected:
  uint32_t Glyph(uint32_t font, uint32_t code) {
    Call(addr::kFontGlyphAt, {font, code});
    return uint32_t(Result());
  }
  // Byte 0 says whether the glyph is defined, byte 1 is the narrow flag, bytes 2 and 3 are the
  // column and row in the texture grid. The last two reach the glyph info as its fifth and sixth
  // floats.
  std::array<uint8_t, 6> GlyphBytes(uint32_t font, uint32_t code) {
    std::array<uint8_t, 6> g;
    rex::CopyFromGuest(base(), Glyph(font, code), g.data(), 6);
    return g;
  }
  // Loads `file` as the font data file and polls it through.
  void LoadFontFile(const std::vector<uint8_t>& file) {
    // An empty vector becomes a null data pointer with size 0, which is how the case of no data is
    // made.
    const uint32_t data = file.empty() ? 0 : GuardedInput(file);
    // Not busy means that a single poll goes straight on to parsing.
    FakeAt(resources::addr::kResourceIsBusy).Returns(0);
    FakeAt(resources::addr::kResourceGetData).Returns(data);
    FakeAt(resources::addr::kResourceGetSize).Returns(file.size());
    release_ = &FakeAt(resources::addr::kResourceReleaseEx);
    Call(addr::kFontSetPoll);
    // 0 means that polling is over. It is expected for rejected files too, so a bad file does not
    // keep the caller waiting.
    EXPECT_EQ(Result(), 0u);
  }
  rex::testing::Fake* release_ = nullptr;
};

TEST_F(FontTest, TheSetHoldsTheEightGridFontsAndTheirEntries) {
  struct Row { uint32_t image; uint8_t gw, gh, cw, ch; float ratio; int32_t file_id; int16_t extra_x; uint8_t request; };
  // Only entries 1 and 6 carry a file font id (1 and 2); they also have the ratio 0.5. The others
  // have -1, and entry 0 is seen to keep its grid glyphs after a file load. Entry 1 is the one
  // whose 47-texel cells are larger than its 46-texel glyphs.
  const Row rows[8] = {{0x20001, 10, 16, 10, 16, 1.0f, -1, 0, 0}, {0, 46, 46, 47, 47, 0.5f, 1, 0, 0},
                       {0x20009, 45, 66, 45, 66, 1.0f, -1, 0, 0}, {0x20006, 24, 45, 24, 45, 1.0f, -1, 0, 0},
                       {0x20007, 27, 48, 27, 48, 1.0f, -1, 0, 0}, {0x20008, 27, 48, 27, 48, 1.0f, -1, 0, 0},
                       {0x20411, 62, 56, 62, 56, 0.5f, 2, 4, 1},  {0x20455, 24, 44, 24, 44, 1.0f, -1, 0, 0}};
  Call(addr::kFontSetInstance);
  EXPECT_EQ(Result(), addr::kFontSet);
  Call(addr::kFontSetInstance);
  EXPECT_EQ(at_exit_->count(), 1u);  // built and registered once
  EXPECT_EQ(at_exit_->calls()[0].r3, addr::kFontSetDestroyAtExit);
  for (uint32_t k = 0; k < 8; ++k) {
    const Row& r = rows[k];
    const uint32_t f = Font(k), e = addr::kFontSet + font_set::Entry(k);
    EXPECT_EQ(rex::Load32(base(), f + font_record::kImageId), r.image) << k;
    EXPECT_EQ(rex::Load8(base(), f + font_record::kGlyphWidth), r.gw) << k;
    EXPECT_EQ(rex::Load8(base(), f + font_record::kGlyphHeight), r.gh) << k;
    EXPECT_EQ(rex::Load8(base(), f + font_record::kCellWidth), r.cw) << k;
    EXPECT_EQ(rex::Load8(base(), f + font_record::kCellHeight), r.ch) << k;
    EXPECT_EQ(F(f + font_record::kRatio), r.ratio) << k;
    EXPECT_EQ(int32_t(rex::Load32(base(), f + font_record::kFileFontId)), r.file_id) << k;
    EXPECT_EQ(rex::Load32(base(), f + font_record::kGridGlyphCount), 256u);
    EXPECT_EQ(rex::Load32(base(), e + font_entry::kFont), f) << k;
    EXPECT_EQ(rex::Load16(base(), e + font_entry::kWidth), r.gw) << k;
    EXPECT_EQ(rex::Load16(base(), e + font_entry::kHeight), r.gh) << k;
    EXPECT_EQ(int16_t(rex::Load16(base(), e + font_entry::kExtraX)), r.extra_x) << k;
    EXPECT_EQ(rex::Load8(base(), e + font_entry::kProportionalRequest), r.request) << k;
    // Every grid glyph is defined at column c mod 16, row c div 16; narrow in the half-ratio fonts.
    EXPECT_EQ(GlyphBytes(f, 0xB7), (std::array<uint8_t, 6>{1, uint8_t(r.ratio != 1.0f), 7, 11, 0, r.gw})) << k;
  }
  EXPECT_EQ(GlyphBytes(Font(0), 65), (std::array<uint8_t, 6>{1, 0, 1, 4, 0, 10}));
  // A grid font has 256 slots, so code 256 is the first outside and gets the shared default glyph
  // instead of an address past the table.
  EXPECT_EQ(Glyph(Font(0), 256), addr::kDefaultGlyph);
  // Entry numbers past the end and negative ones fall back to entry 0; 8 is the first one past the
  // end.
  for (int32_t n : {8, -1, 1000}) {
    Call(addr::kFontSetEntry, {uint32_t(n)});
    EXPECT_EQ(Result(), addr::kFontSet + font_set::Entry(0)) << n;
  }
}

TEST_F(FontTest, AtExitTheGlyphTablesAreFreedAndTheHandleReleased) {
  // The fake heap has to be in place before the set is built, otherwise the glyph tables would not
  // be counted. Eight live blocks mean one table for each font.
  auto& heap = UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
  auto& release = FakeAt(resources::addr::kResourceRelease);
  Call(addr::kFontSetInstance);
  EXPECT_EQ(heap.live_blocks().size(), 8u);
  Call(addr::kFontSetDestroyAtExit);
  EXPECT_TRUE(heap.live_blocks().empty());
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].r3, addr::kFontSet);
}

TEST_F(FontTest, ReferencesBindEntriesSizesAndVariants) {
  const uint32_t ref = Alloc(font_ref::kSize);
  Call(addr::kFontRefInit, {ref});
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kFontNumber), 0u);
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kFont), Font(0));
  // Ten floats in a row: three 10 x 16 pairs, then both scales at 1 and both extra spacings at 0.
  const float want0[10] = {10, 16, 10, 16, 10, 16, 1, 1, 0, 0};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(F(ref + font_ref::kGlyphWidth + 4 * i), want0[i]) << i;
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kVariant), 0u);

  Call(addr::kFontRefBind, {ref, 9});  // entry 0, the number kept
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kFontNumber), 9u);
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kFont), Font(0));

  Call(addr::kFontRefBind, {ref, 6});
  // The entry stores its extra spacing as a 16-bit integer, and binding turns it into a float.
  // Binding also resets the display size to the glyph size, here 62 wide.
  EXPECT_EQ(F(ref + font_ref::kExtraX), 4.0f);
  EXPECT_EQ(F(ref + font_ref::kDisplayWidth), 62.0f);
  // Entry 6 requests proportional text, but no file has made its font proportional yet, so the
  // variant is 1. After a load the same entry gives 2.
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kVariant), 1u);

  // Selector 2 falls back to 1 on entry 1, whose font is not proportional here, and to 0 on entry
  // 0. Selectors other than 1 and 2 give 0.
  struct { uint32_t font; int32_t selector; uint32_t variant; } selects[] = {
      {0, 2, 0}, {1, 2, 1}, {1, 1, 1}, {1, 0, 0}, {1, 3, 0}, {1, -1, 0}};
  for (const auto& s : selects) {
    Call(addr::kFontRefBind, {ref, s.font});
    Call(addr::kFontRefSelectVariant, {ref, uint32_t(s.selector)});
    EXPECT_EQ(Result(), s.variant) << s.font << " " << s.selector;
  }

  Call(addr::kFontRefBind, {ref, 0});
  // Sizes travel in the floating-point registers f1 and f2. The scale is the size over the glyph
  // size: 20 / 10 and 32 / 16 are both 2.
  ctx.f1 = 20.0, ctx.f2 = 32.0;
  Call(addr::kFontRefSetSize, {ref});
  EXPECT_EQ(F(ref + font_ref::kXScale), 2.0f);
  EXPECT_EQ(F(ref + font_ref::kYScale), 2.0f);
  Call(addr::kFontRefScaledTightCells, {ref});
  EXPECT_EQ(Result(), 1u);
  // Back at the native 10 x 16 the scale is 1, and tight cells are off again even though cell and
  // glyph sizes match.
  ctx.f1 = 10.0, ctx.f2 = 16.0;
  Call(addr::kFontRefSetSize, {ref});
  Call(addr::kFontRefScaledTightCells, {ref});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kFontRefBind, {ref, 1});  // cells larger than the glyphs: never tight
  ctx.f1 = 80.0, ctx.f2 = 80.0;
  Call(addr::kFontRefSetSize, {ref});
  Call(addr::kFontRefScaledTightCells, {ref});
  EXPECT_EQ(Result(), 0u);

  // The factor applies to the width alone and only with the language flag set: 40 * 0.75 = 30,
  // while the height stays 40. The loop ends on flag 1, which is why the width read back below is
  // 30.
  rex::StoreF32(base(), addr::kFontSizeLocalizedFactor, 0.75f);
  for (uint32_t flag : {0u, 1u}) {
    SetLanguageFlag(flag);
    ctx.f1 = 40.0;
    Call(addr::kFontRefSetSizeLocalized, {ref});
    EXPECT_EQ(F(ref + font_ref::kDisplayWidth), flag ? 30.0f : 40.0f);
    EXPECT_EQ(F(ref + font_ref::kDisplayHeight), 40.0f);
  }
  Call(addr::kFontRefGetWidth, {ref});
  EXPECT_EQ(float(ctx.f1), 30.0f);
}

TEST_F(FontTest, RecordsSetPositionCellAndQueueRectangles) {
  const uint32_t record = Alloc(text_record::kSize);
  Call(addr::kTextDrawRecordInit, {record});
  // Two colours of four bytes each, then a zero byte. The second one, 128 128 128 255, comes back
  // below as the queued rectangle's colour 0x808080FF.
  const uint8_t colours[9] = {255, 255, 255, 255, 128, 128, 128, 255, 0};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(rex::Load8(base(), record + i), colours[i]) << i;
  EXPECT_EQ(rex::Load32(base(), record + text_record::kLayer), 6u);
  EXPECT_EQ(rex::Load32(base(), record + text_record::kSpace), 13u);
  EXPECT_EQ(rex::Load32(base(), record + text_record::kFontRef), addr::kDefaultFontRef);

  // The record already points to the default reference, but cell positions are multiplied by its
  // display size, so it must be set up first: column 2 * 10 = 20, row 3 * 16 = 48.
  Call(addr::kFontRefInit, {addr::kDefaultFontRef});
  ctx.f1 = 2.0, ctx.f2 = 3.0;
  Call(addr::kTextRecordSetCell, {record, 13});
  EXPECT_EQ(F(record + text_record::kPenX), 20.0f);
  EXPECT_EQ(F(record + text_record::kLineStartY), 48.0f);

  const uint32_t rect = Alloc(16);
  for (uint32_t i = 0; i < 4; ++i) SetF(rect + 4 * i, float(i + 1));
  // One call sets the pen, the line start and the box and raises the box flag. A later text call
  // that uses the box relies on that flag.
  Call(addr::kTextRecordSetPosition, {record, rect, 4});
  EXPECT_EQ(rex::Load8(base(), record + text_record::kBoxFlag), 1);
  EXPECT_EQ(F(record + text_record::kPenX), 1.0f);
  EXPECT_EQ(F(record + text_record::kLineStartY), 2.0f);
  EXPECT_EQ(F(record + text_record::kBoxHeight), 4.0f);

  // Of these draw flags, only 0x10 turns on blend mode 2; 0x08 and 0x20 leave it at 0.
  for (uint32_t flags : {0x10u, 0x08u, 0x20u}) {
    LayWords(record + text_record::kDrawFlags, {flags});
    Call(addr::kSpriteQueueDraw, {record, rect, 13});
  }
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].blend, 2u);
  EXPECT_EQ(quads[1].blend, 0u);
  EXPECT_EQ(quads[2].blend, 0u);
  EXPECT_EQ(quads[0].colour, 0x808080FFu);
  EXPECT_EQ(quads[0].h, 4.0f);
  EXPECT_EQ(quads[0].space, 13u);
  EXPECT_EQ(quads[0].layer, 6u);
  EXPECT_EQ(quads[0].queue, 0xFFFFFFFFu);
}

TEST_F(FontTest, TheFileRefinesMatchingFontsWithRemapsAndLaterEntriesWinning) {
  Call(addr::kFontSetInstance);
  // Two records for font 1: the second one's table replaces the first one's.
  const auto file = FontFile({{1, 0x00, 1, 1, 20, {{0x42, 1, 5, 5, 1, 7}}},
                              {1, 0x00, 1, 1, 20, {{0xE000, 0, 1, 1, 0, 9}, {0xE029, 0, 2, 2, 0, 9}, {0xE02A, 0, 3, 3, 0, 9},
                                                   {0xDFFF, 0, 4, 4, 0, 9}, {0x41, 1, 5, 5, 1, 7}, {0x41, 0, 6, 6, 2, 8}}},
                              {2, 0x02, 3, 4, 12, {{0xFF1A, 0, 1, 2, 3, 4}}},
                              {5, 0x02, 1, 1, 1, {{0x42, 0, 1, 1, 1, 1}}}});
  // An empty vector would send the load down the no-data path, so stop here if the file could not
  // be built.
  ASSERT_FALSE(file.empty());
  LoadFontFile(file);
  EXPECT_EQ(release_->count(), 1u);
  EXPECT_EQ(rex::Load8(base(), addr::kFontSet + font_set::kProcessed), 1);
  // The remap swaps two runs of 21 codes at the ends tested: 0xE000 + 21 = 0xE015 and 0xE029 - 21
  // = 0xE014. 0xDFFF and 0xE02A lie just outside and stay put, and 0xE000 ends up undefined
  // because the file has no entry for 0xE015.
  EXPECT_EQ(GlyphBytes(Font(1), 0xE015)[2], 1);  // 0xE000 moves up by 21
  EXPECT_EQ(GlyphBytes(Font(1), 0xE014)[2], 2);  // 0xE029 moves down by 21
  EXPECT_EQ(GlyphBytes(Font(1), 0xE02A)[2], 3);
  EXPECT_EQ(GlyphBytes(Font(1), 0xDFFF)[2], 4);
  EXPECT_EQ(GlyphBytes(Font(1), 0xE000)[0], 0);
  EXPECT_EQ(GlyphBytes(Font(1), 0x41), (std::array<uint8_t, 6>{1, 0, 6, 6, 2, 8}));  // the later entry won
  // 0x42 was only in the first record for font 1, whose whole table was replaced by the second.
  EXPECT_EQ(GlyphBytes(Font(1), 0x42)[0], 0);
  EXPECT_EQ(rex::Load32(base(), Font(1) + font_record::kGridColumns), 20u);
  EXPECT_EQ(rex::Load32(base(), Font(1) + font_record::kGridGlyphCount), 256u);
  EXPECT_EQ(F(Font(1) + font_record::kRatio), 1.0f);
  EXPECT_EQ(rex::Load8(base(), Font(1) + font_record::kProportional), 0);
  // File font id 2 belongs to entry 6, not entry 2. Its record has flag 0x02, which makes the font
  // proportional, and its ratio is 3 / 4 = 0.75.
  EXPECT_EQ(rex::Load8(base(), Font(6) + font_record::kProportional), 1);
  EXPECT_EQ(F(Font(6) + font_record::kRatio), 0.75f);
  EXPECT_EQ(GlyphBytes(Font(6), 0xFFFF)[0], 0);  // 65536 slots
  EXPECT_EQ(GlyphBytes(Font(0), 0x42)[2], 2);    // untouched grid font

  // A proportional reference on entry 6 now; 0xFF1A keeps its cell only on font number 1.
  const uint32_t ref = Alloc(font_ref::kSize), info = Alloc(24);
  Call(addr::kFontRefInitKind, {ref, 6});
  EXPECT_EQ(rex::Load32(base(), ref + font_ref::kVariant), 2u);
  Call(addr::kGlyphInfoGet, {info, ref, 0xFF1A});
  EXPECT_EQ(F(info + 16), 3.0f);
  EXPECT_EQ(F(info + 20), 4.0f);
  // Only the number changes; the reference still points to font 6. That is why the advance falls
  // back to 62, that font's full glyph width, and the offset to 0.
  LayWords(ref + font_ref::kFontNumber, {1});
  Call(addr::kGlyphInfoGet, {info, ref, 0xFF1A});
  EXPECT_EQ(F(info + 16), 0.0f);
  EXPECT_EQ(F(info + 20), 62.0f);

  // Polled again: done, the handle not touched.
  Call(addr::kFontSetPoll);
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(release_->count(), 1u);
  auto& start = FakeAt(resources::addr::kResourceLoadStart);
  // Starting a load is ignored while the set is marked processed. Releasing clears the mark, so
  // the second start goes through.
  Call(addr::kFontSetLoadStart);
  EXPECT_EQ(start.count(), 0u);
  Call(addr::kFontSetRelease);
  Call(addr::kFontSetLoadStart);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].r4, addr::kFontFilePath);
  EXPECT_EQ(start.calls()[0].r6, 6u);
}

TEST_F(FontTest, BadFilesAreLoggedAndLeaveTheFontsAsTheyWere) {
  Call(addr::kFontSetInstance);
  const auto good = FontFile({{1, 0x02, 1, 1, 20, {{0x41, 0, 9, 9, 0, 5}}}});
  ASSERT_FALSE(good.empty());
  // Returns a copy of the good file with one 32-bit word replaced, low byte first.
  auto with_word = [&](uint32_t at, uint32_t v) {
    auto f = good;
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    return f;
  };
  // In these files the record count is at byte 8, the table offset at 12, the only table slot at
  // 16 and the record at 20, with its glyph count and glyph offset 20 and 24 bytes in. Most cases
  // break one of these fields and leave the rest valid.
  const std::vector<std::vector<uint8_t>> bad = {
      FontFile({{1, 0x02, 1, 1, 20, {{0x41, 0, 9, 9, 0, 5}}}}, "FMH2"),  // wrong magic
      with_word(8, 0x40000000),                                          // record count past the end
      with_word(12, uint32_t(good.size()) - 2),                          // table offset past the end
      with_word(16, uint32_t(good.size()) - 20),                         // record offset past the end
      with_word(20 + 20, 1000),                                          // glyph count past the end
      with_word(20 + 24, 0xFFFFFFF8),                                    // glyph offset wraps
      std::vector<uint8_t>(good.begin(), good.begin() + 10),             // shorter than the header
      {},                                                                // no data at all
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // The previous pass left the set marked processed, and without a release the poll would not
    // look at this file.
    Call(addr::kFontSetRelease);
    ClearLog();
    LoadFontFile(bad[i]);
    // A rejected file still counts as processed. The glyph keeps grid column 1 rather than the
    // file's 9, and the font does not turn proportional.
    EXPECT_EQ(rex::Load8(base(), addr::kFontSet + font_set::kProcessed), 1) << i;
    EXPECT_EQ(GlyphBytes(Font(1), 0x41)[2], 1) << i;  // still the grid glyph
    EXPECT_EQ(rex::Load8(base(), Font(1) + font_record::kProportional), 0) << i;
    EXPECT_FALSE(LogTexts().empty()) << i;
  }
}

TEST_F(FontTest, VoiceChatRecordClearsAroundItsBlockAndReleasesOnce) {
  const uint32_t record = Alloc(voice_chat_record::kSize);
  // The 0xAB pattern shows which bytes the init leaves alone: the block between kBlock and
  // kHalfwords keeps it, the bytes around it become 0.
  rex::FillGuest(base(), record, 0xAB, voice_chat_record::kSize);
  Call(addr::kVoiceChatRecordInit, {record});
  for (uint32_t i = 0; i < voice_chat_record::kSize; ++i) {
    const bool block = i >= voice_chat_record::kBlock && i < voice_chat_record::kHalfwords;
    ASSERT_EQ(rex::Load8(base(), record + i), block ? 0xAB : 0) << i;
  }
  const uint32_t engine = Alloc(4), vtable = Alloc(8);
  // Release is the second slot, so only the function at 0x8F7F0004 gets a fake.
  LayWords(vtable, {0x8F7F0000, 0x8F7F0004});
  LayWords(engine, {vtable});
  auto& release = FakeAt(0x8F7F0004);
  LayWords(record, {engine});
  Call(addr::kVoiceChatEngineRelease, {record});
  // The first release cleared the pointer, so this one returns before the virtual call and the
  // count stays 1.
  Call(addr::kVoiceChatEngineRelease, {record});
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].r3, engine);
  EXPECT_EQ(rex::Load32(base(), record), 0u);
}

}  // namespace
}  // namespace game::graphics::testing
