/*
 * Tests the display-list walk and the frame entry that starts it, by laying command words in guest
 * memory, calling the guest routines and reading back what they left. Results show up in three
 * places: words of the buffer, calls recorded at the scene's slots, and the polygons in
 * submitted_. Command 15 brings about the flush, so a flush is the tests' proof that the walk got
 * as far as that word. FrameHandOverTest builds on DisplayListTest and enters through the frame
 * record, with the walk replaced by a recorder except in the end-to-end test. Handles passed to
 * the routines are given back there, so the use count must return to 1.
 */
#include <bit>
#include <cmath>

#include "frame_fixture.h"

namespace game::shared_store::testing {
namespace {

// The code starts at bit 23, so codes of 16 and above reach bit 27: Cmd(17) is 0x08800000 while
// Cmd(1) is 0x00800000. The second argument is for bits beyond the code, such as bit 29.
constexpr uint32_t Cmd(uint32_t code, uint32_t bits = 0) { return code << 23 | bits; }
// The target is a word index turned into a byte offset under bit 31: Link(0x100) is 0x80000400.
constexpr uint32_t Link(uint32_t index) { return 0x80000000u | index << 2; }
uint32_t F(float f) { return std::bit_cast<uint32_t>(f); }

class DisplayListTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    list_ = Alloc(display_list::kRamBytes, 64);
  }
  // Takes index by value, so a caller laying several commands has to advance its own position.
  void Lay(uint32_t index, std::initializer_list<uint32_t> words) {
    for (const uint32_t w : words) rex::Store32(base(), list_ + 4 * index++, w);
  }
  // A walk from the start word, with the scene's handle as the model set shares it.
  void Walk(uint32_t start = 0) {
    // The walk gives back the handle it is passed, so one more use is counted in the block's first
    // word first. Without it the count would end at 0 instead of 1.
    rex::Store32(base(), block_, rex::Load32(base(), block_) + 1);
    Call(addr::kDisplayListWalk, {scene_, block_, list_, start});
  }
  // Counts run from the start of the test, so tests that walk more than once compare with a count
  // taken before the walk.
  size_t Flushes() const { return scene_slots_[scene_slot::kListFlush]->count(); }
  size_t Begins() const { return scene_slots_[scene_slot::kListBegin]->count(); }

  uint32_t list_ = 0;
};

// Finds a command's length from outside: a flush command is laid exactly at word c.length, and the
// walk flushes only if it steps onto that word.
TEST_F(DisplayListTest, EveryCommandTakesItsLength) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;  // the command and its parameters, laid from word 0
    uint32_t length;              // 0: the command ends the walk
  };
  // The 2 in word 33 makes the command 40 words long, six more than are laid here. Those six keep
  // the fill, so a walk that stopped skipping after word 33 would end without a flush.
  std::vector<uint32_t> skip_block(34, 0);
  skip_block[0] = Cmd(14);
  skip_block[33] = 2;
  // Counted commands add their data to a head of three words: command 4 with n = 2 takes 3 + 2 =
  // 5, command 6 uses two words a record and takes 3 + 2 x 1 = 5, and command 20 takes 3 + 5 = 8.
  std::vector<Case> cases = {
      {"0 nop", {Cmd(0)}, 1},
      {"1 draw, drawing off", {Cmd(1), 1, 2, 3, 4}, 5},
      {"17 draw, drawing off", {Cmd(17), 1, 2, 3, 4}, 5},
      {"2 skip polygons, word 8 low bits 0", {Cmd(2), 1, 1, 1, 1, 1, 1, 1, 4}, 11},
      {"3 window", {Cmd(3), 0, 0, 0, 0, 0, 0}, 7},
      {"4 halfwords n = 2", {Cmd(4), 0, 2, 7, 8}, 5},
      {"5 words n = 0", {Cmd(5), 0, 0}, 3},
      {"6 lighting n = 1", {Cmd(6), 0, 1, 0, 0}, 5},
      {"7 lighting flags", {Cmd(7), 0}, 2},
      {"8 depth key", {Cmd(8), 0}, 2},
      {"9 float pair", {Cmd(9), 0, 0}, 3},
      {"10 light vector", {Cmd(10), 0, 0, 0}, 4},
      {"11 matrix", {Cmd(11), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13},
      {"12 translation", {Cmd(12), 0, 0, 0}, 4},
      {"13", {Cmd(13), 0, 0, 0}, 4},
      {"14 skip block, w33 = 2", skip_block, 40},
      {"16", {Cmd(16), 0}, 2},
      {"20 skip counted, w2 = 5", {Cmd(20), 0, 5}, 8},
      {"22 log value", {Cmd(22), F(10.0f)}, 2},
      {"19 ends", {Cmd(19)}, 0},
      {"21 ends", {Cmd(21)}, 0},
      {"23 ends", {Cmd(23)}, 0},
      {"31 ends", {Cmd(31)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends everywhere, so a command of the wrong length ends the walk before the flush.
    for (uint32_t k = 0; k < 60; ++k) rex::Store32(base(), list_ + 4 * k, Cmd(19));
    for (uint32_t k = 0; k < c.words.size(); ++k) rex::Store32(base(), list_ + 4 * k, c.words[k]);
    // Laid after the command's own words. A case of length 0 gets no flush command and expects the
    // count to stay as it was.
    if (c.length != 0) rex::Store32(base(), list_ + 4 * c.length, Cmd(15));
    const size_t before = Flushes();
    Walk();
    EXPECT_EQ(Flushes() - before, c.length != 0 ? 1u : 0u);
  }
  // Skip polygons over two records: word 8 has low bits set (as every word here), word 17 not.
  for (uint32_t k = 0; k < 60; ++k) rex::Store32(base(), list_ + 4 * k, Cmd(19) | 1);
  Lay(0, {Cmd(2)});
  // Word 17 is the second record's word 8 (9 + 8). Its clear low bits stop the run there, so the
  // command ends at 9 + 9 + 2 = 20, where the flush lies.
  Lay(17, {0});
  Lay(20, {Cmd(15)});
  const size_t before = Flushes();
  Walk();
  EXPECT_EQ(Flushes() - before, 1u) << "nine words, nine more, then two";
}

// Runs one list of nearly all the data commands in a single walk and then checks their traces.
// Since the commands lie end to end, one that took a wrong number of words would upset those
// behind it.
TEST_F(DisplayListTest, CommandsFillTheBufferAndReachTheScene) {
  // Stale counts from an earlier walk. If the walk did not clear them, the window would be stored
  // as the sixth record and the flush would not report 0 vertices.
  SetWord(buffer::kWindowRecordCount, 5);
  SetWord(buffer::kVertexStoreUsed, 9);
  uint32_t i = 0;
  // Appends at i and moves it on by the words laid, so the size of each list here must be the
  // command's true length.
  const auto lay = [&](std::initializer_list<uint32_t> w) {
    Lay(i, w);
    i += uint32_t(w.size());
  };
  // Bit 15 of the start is not part of the index: the words go to 0x7FFE and 0x7FFF, the table's
  // last two, and 13 and 14 are dropped though still stepped over.
  lay({Cmd(5), 0x8000 | 0x7FFE, 4, 11, 12, 13, 14});          // two fit, seven words
  // Words are cut to their low half, so 0xABCD1234 is stored as 0x1234.
  lay({Cmd(4), 0xFFFF, 2, 0xABCD1234, 0x5678});              // one fits
  lay({Cmd(6), 30 << 2, 3, 1, 2, 3, 4, 5, 6});                // 30 + 3 > 32: nothing
  // The record index is shifted left by two, so this writes record 2. The packed word 0x07102030
  // reads from the top byte down as power code 7, specular 0x10, ambient 0x20 and diffuse 0x30;
  // the float after it is the extra value.
  lay({Cmd(6), 2 << 2, 1, 0x07102030, F(2.5f)});
  lay({Cmd(7), 3});
  lay({Cmd(8), 0xDEADBEEF});
  lay({Cmd(9), F(1.5f), F(-2.0f)});
  lay({Cmd(10), F(1), F(2), F(3)});
  lay({Cmd(11), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)});
  // Must follow the matrix command, which loads a translation of its own (10, 11, 12) that this
  // one replaces.
  lay({Cmd(12), F(-1), F(-2), F(-3)});
  lay({Cmd(3), 0x00010002, 0x00030004, 0x0005FFFF, 0xFFFE0000, 0x7FFF8000, 0x80000200});
  lay({Cmd(22), F(100.0f)});
  lay({Cmd(22), F(-5.0f)});
  lay({Cmd(15)});
  Walk();

  EXPECT_EQ(Word(buffer::kWordTable + 4 * 0x7FFE), 11u);
  EXPECT_EQ(Word(buffer::kWordTable + 4 * 0x7FFF), 12u);
  EXPECT_EQ(Word(buffer::kWordTable), 0u) << "no wrap to the table's start";
  EXPECT_EQ(rex::Load16(base(), buffer_ + buffer::kHalfwordTable + 2 * 0xFFFF), 0x1234);
  EXPECT_EQ(rex::Load16(base(), buffer_ + buffer::kHalfwordTable), 0);
  for (uint32_t r : {30u, 31u}) EXPECT_EQ(Word(buffer::kLightingTable + 20 * r + 4), 0u);
  const uint32_t light2 = buffer::kLightingTable + 2 * lighting_record::kSize;
  EXPECT_EQ(Float(light2 + lighting_record::kDiffuse), 0x30);
  EXPECT_EQ(Float(light2 + lighting_record::kAmbient), 0x20);
  EXPECT_EQ(Float(light2 + lighting_record::kSpecular), 0x10);
  EXPECT_EQ(Word(light2 + lighting_record::kPowerCode), 7u);
  EXPECT_EQ(Float(light2 + lighting_record::kExtra), 2.5f);
  EXPECT_EQ(Word(buffer::kLightingFlag), 3u);
  EXPECT_EQ(Word(buffer::kDepthKeyWord), 0xDEADBEEFu);
  EXPECT_EQ(Float(buffer::kFloatPair + 4), -2.0f);
  EXPECT_EQ(Float(buffer::kLightVector + 8), 3.0f);
  // Columns of three: element (r, c) = w(1 + 3c + r); then the translation column replaced.
  const float matrix[12] = {1, 4, 7, -1, 2, 5, 8, -2, 3, 6, 9, -3};
  // The matrix is stored row by row, k = 4r + c, unlike the list: k = 1 is row 0, column 1, which
  // is w(1 + 3) = 4.
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(Float(buffer::kCurrentMatrix + 4 * k), matrix[k]) << k;

  EXPECT_EQ(Word(buffer::kWindowRecordCount), 1u) << "reset by the walk, then one window";
  EXPECT_EQ(Word(buffer::kWindowRecords), 0x00020001u) << "low half first";
  // Halves are signed. The first two words, 0x00010002 and 0x00030004, give 1, 512 - 4, 3, 512 -
  // 2, so the two flipped values trade places. The other four words give the high half and then
  // 512 less the low half: 0x0005FFFF gives 5 and 512 + 1 = 513. The flip is done in 16 bits, so
  // 512 + 32768 = 33280 becomes -32256.
  const float window[12] = {1, 512 - 4, 3, 512 - 2, 5, 513, -2, 512, 32767, -32256, -32768, 0};  // 512 + 32768 wraps
  const auto& set_window = scene_slots_[scene_slot::kWindowSet]->calls();
  ASSERT_EQ(set_window.size(), 1u);
  // r4 is a guest address read after the walk has returned, so the floats must still be lying
  // where the call pointed.
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(rex::LoadF32(base(), uint32_t(set_window[0].r4) + 4 * k), window[k]) << k;

  const auto& pair = scene_slots_[scene_slot::kSetFloatPair]->calls();
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_EQ(float(pair[0].f1), 1.5f);
  EXPECT_EQ(float(pair[0].f2), -2.0f);
  const auto& log = scene_slots_[scene_slot::kSetLogValue]->calls();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(float(log[0].f1), 0.0f) << "1 - 0.5 log10(100)";
  EXPECT_EQ(float(log[1].f1), 1.0f) << "below the floor: log10(1) = 0, 1 is the ceiling";
  // The buffer keeps the operand as it came; the floor applies to what the scene is sent.
  EXPECT_EQ(Word(buffer::kLogValue), F(-5.0f));
  ASSERT_EQ(Begins(), 1u);
  EXPECT_EQ(float(scene_slots_[scene_slot::kListBegin]->calls()[0].f2), 65536.0f);
  const auto& flush = scene_slots_[scene_slot::kListFlush]->calls();
  ASSERT_EQ(flush.size(), 1u);
  EXPECT_EQ(flush[0].r4, Word(buffer::kVertexStore));
  EXPECT_EQ(flush[0].r5, 0u) << "the vertex count starts at 0 every walk";
  EXPECT_EQ(Uses(), 1) << "the walk gives back both uses";
}

// The first parameter's high half becomes the window's first float, so window k sends k + 1. The
// float left at the end is 8, not 9, which shows the ninth was not written. It still takes its
// seven words, or the flush at 9 x 7 = 63 would not be reached.
TEST_F(DisplayListTest, NinthWindowIsIgnored) {
  for (uint32_t k = 0; k < 9; ++k) Lay(7 * k, {Cmd(3), 0x00010000u * (k + 1), 0, 0, 0, 0, 0});
  Lay(63, {Cmd(15)});
  Walk();
  EXPECT_EQ(Word(buffer::kWindowRecordCount), 8u);
  EXPECT_EQ(scene_slots_[scene_slot::kWindowSet]->count(), 8u);
  EXPECT_EQ(Float(buffer::kWindowFloats), 8.0f);
  EXPECT_EQ(Flushes(), 1u);
}

// Walks lists that jump, run off the end or loop. The list has 0x8000 words, so 0x7FFF is the last
// index. Running off the end is a quiet finish, while cycles and commands whose needed words lie
// outside the list leave one notice in the log.
TEST_F(DisplayListTest, LinksAndTheListsEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> words;  // index, word
    uint32_t start;
    // flushed tells whether the walk came upon command 15, and logged whether it left a notice.
    bool flushed, logged;
  };
  // Worked indices: the matrix at 0x7FF8 needs 13 words and would end at 0x8005; the skip block at
  // 0x7FF0 has its count at 0x7FF0 + 33 = 0x8011; the count 0xFFFFFFFD plus the three head words
  // is 0 in 32 bits, which would put the walk back on the same command.
  const Case cases[] = {
      {"a link to 0x8000 ends at once", {{0, Link(0x8000)}}, 0, false, false},
      {"links are followed", {{0, Link(0x100)}, {0x100, Link(0x7FF0)}, {0x7FF0, Cmd(15)}}, 0, true, false},
      {"a link's low bits and bit 31 are not its target", {{0, Link(0x10) | 3}, {0x10, Cmd(15)}}, 0, true, false},
      {"the last word runs, then the walk ends", {{0x7FFF, Cmd(0)}}, 0x7FFF, false, false},
      {"a skip past the end ends the walk", {{0x7FF0, Cmd(20)}, {0x7FF2, 100}}, 0x7FF0, false, false},
      {"a matrix whose words pass the end is not read", {{0x7FF8, Cmd(11)}}, 0x7FF8, false, true},
      {"a link cycle", {{0, Cmd(0)}, {1, Link(0)}}, 0, false, true},
      {"a long run of filler is walked to what follows it", {{0x7FF3, Cmd(15)}}, 1, true, false},
      {"a cycle through a long run of filler ends within it", {{0x7FFF, Link(3)}}, 0, false, true},
      {"a link to itself", {{5, Link(5)}}, 5, false, true},
      {"a chain of links that comes back on itself",
       {{0, Link(10)}, {10, Link(11)}, {11, Link(12)}, {12, Link(13)}, {13, Link(14)}, {14, Link(10)}}, 0, false, true},
      {"a count that would wrap the index", {{0, Cmd(5)}, {1, 0}, {2, 0xFFFFFFFDu}, {3, 0x11}}, 0, false, true},
      {"a skip block whose count word lies past the end", {{0x7FF0, Cmd(14)}}, 0x7FF0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Notices are reset and the log cleared for each case, so the one text a logged case expects
    // is its own.
    display_list::ResetNoticesForTest();
    // A zero word is command 0, one word long, so gaps between the laid words are walked through
    // up to the next laid word or the list's end.
    rex::FillGuest(base(), list_, 0, display_list::kRamBytes);
    for (const auto& [index, word] : c.words) Lay(index, {word});
    // A stale count again, to show that the reset happens at the start and also holds for walks
    // that end without a flush.
    SetWord(buffer::kWindowRecordCount, 3);
    ClearLog();
    const size_t flushes = Flushes(), begins = Begins();
    Walk(c.start);
    EXPECT_EQ(Begins() - begins, 1u);
    EXPECT_EQ(Flushes() - flushes, c.flushed ? 1u : 0u);
    EXPECT_EQ(Word(buffer::kWindowRecordCount), 0u);
    EXPECT_EQ(LogTexts().size(), c.logged ? 1u : 0u);
    EXPECT_EQ(Uses(), 1);
  }
  // The loop clears the list but not the buffer's tables, so what the earlier cases wrote can
  // still be seen here.
  EXPECT_EQ(Word(buffer::kWordTable), 0x11u) << "the wrapping count wrote what lay in the list";
  EXPECT_EQ(Float(buffer::kCurrentMatrix), 1.0f) << "the cut matrix was not loaded";
}

TEST_F(DisplayListTest, ModelsDrawFromTheCacheOrAreConvertedOnTheSpot) {
  // Cached model: key (w3, w2, w1) = (0x900004, 0x10, 0x20); its mesh is one quad.
  MeshData quad;
  quad.positions = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  quad.faces = {{0, 0, 1}};
  quad.polys = {Poly{}};
  const uint32_t source = Mesh(quad);
  const uint32_t records = Alloc(model_record::kSize);
  LayWords(records, {0x900004, 0x10, 0x20, 0});
  // Copies the mesh header that Mesh() laid out into the record, word by word; the key words in
  // front of it stay as laid.
  for (uint32_t k = 0; k < converted_mesh::kSize; k += 4) {
    rex::Store32(base(), records + model_record::kMesh + k, rex::Load32(base(), source + k));
  }
  SetWord(buffer::kModelCache, records);
  // The cache is given as a start and an end address one record apart, so it holds a single model.
  SetWord(buffer::kModelCache + 4, records + model_record::kSize);
  // The on-the-spot conversion puts two quads into the work mesh.
  std::vector<std::array<uint32_t, 3>> converted;
  // Stands in for the converter: r4 points at the three key words, r3 at the mesh to fill. The key
  // arrives with w3 first, the reverse of the order in the list.
  FakeAt(addr::kModelConvert).Does([&](PPCContext& c, uint8_t* b) {
    converted.push_back({rex::Load32(b, uint32_t(c.r4)), rex::Load32(b, uint32_t(c.r4) + 4), rex::Load32(b, uint32_t(c.r4) + 8)});
    EXPECT_EQ(uint32_t(c.r5), 0xFFFFFFFFu);
    MeshData two = quad;
    two.polys = {Poly{}, Poly{}};
    const uint32_t made = Mesh(two);
    for (uint32_t k = 0; k < converted_mesh::kSize; k += 4) rex::Store32(b, uint32_t(c.r3) + k, rex::Load32(b, made + k));
  });
  SetWord(buffer::kModelDrawEnable, 1);
  // The first draw has a limit of 5 but a single quad, giving vertices 0 to 3. The second is
  // converted to two quads and cut to one by its limit, giving vertices 4 to 7. The third draws
  // nothing, so the flush reports 8.
  Lay(0, {Cmd(1), 0x20, 0x10, 0x900004, 5,           // cached
          Cmd(17, 0x20000000), 0x21, 0x10, 0x900004, 1,  // not cached, limit 1
          Cmd(1), 0x20, 0x10, 0x900004, 0,               // limit 0
          Cmd(15)});
  Walk();
  EXPECT_EQ(converted, (std::vector<std::array<uint32_t, 3>>{{0x900004, 0x10, 0x21}}));
  ASSERT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(submitted_[0].flags2 & 0x103, 0);
  // Bit 27 comes from code 17 itself and becomes 0x100; 0x20000000 is bit 29 and becomes the low
  // 1.
  EXPECT_EQ(submitted_[1].flags2 & 0x103, 0x101) << "the command word's bits 29-30 and 27";
  EXPECT_EQ(submitted_[1].first, 4);
  EXPECT_EQ(scene_slots_[scene_slot::kListFlush]->calls().at(0).r5, 8u);

  // Drawing off: five words consumed, nothing drawn.
  SetWord(buffer::kModelDrawEnable, 0);
  submitted_.clear();
  Walk();
  EXPECT_TRUE(submitted_.empty());
  // The second flush shows that the three draw commands were still stepped over by their full
  // length.
  EXPECT_EQ(Flushes(), 2u);
}

// ---- the frame hand-over ----

class FrameHandOverTest : public DisplayListTest {
 protected:
  void SetUp() override {
    DisplayListTest::SetUp();
    record_ = Alloc(64, 64);
    colours_ = Alloc(buffer::kColourBlockSize, 64);
    block32_ = Alloc(dl_frame::kBlock32Size, 64);
    palette_ = &FakeAt(addr::kPaletteImageBuild).Does([](PPCContext& c, uint8_t* b) {
      if (c.r4 != 0) rex::CallGuest(c, b, addr::kRefHandleRelease, {uint32_t(c.r4)});
    });
  }
  // Walks recorded, not run.
  void FakeWalk() {
    walks_ = &FakeAt(addr::kDisplayListWalk).Does([](PPCContext& c, uint8_t* b) {
      if (c.r4 != 0) rex::CallGuest(c, b, addr::kRefHandleRelease, {uint32_t(c.r4)});
    });
  }
  // Fills a frame record, with the list start as a byte offset and the list address after it, and
  // hands it over. A record of 0 means the fixture's own, so a test can pass a misplaced one.
  void Frame(uint32_t list_start, bool colours_changed = false, uint32_t record = 0) {
    const uint32_t r = record ? record : record_;
    LayWords(r, {list_start, list_, 0, 0, 0});
    rex::Store8(base(), r + dl_frame::kDrawEnable, 1);
    Call(addr::kDisplayListFrame, {r, colours_, block32_, colours_changed ? 1u : 0u});
  }
  uint32_t record_ = 0, colours_ = 0, block32_ = 0;
  rex::testing::Fake* palette_ = nullptr;
  rex::testing::Fake* walks_ = nullptr;
};

TEST_F(FrameHandOverTest, ParityFlipsAndBlocksAreCopiedEveryFrame) {
  FakeWalk();
  std::vector<int32_t> parity;
  for (int k = 0; k < 3; ++k) {
    Frame(0xFFFFFFFF);
    parity.push_back(int32_t(Word(buffer::kFrameParity)));
  }
  EXPECT_EQ(parity, (std::vector<int32_t>{1, 0, 1}));
  // The word is taken as signed, and the results fit adding one and falling back to 0 above 1: 5 +
  // 1 = 6 gives 0, while -3 + 1 = -2 stays.
  for (const auto& [stored, next] : {std::pair{5, 0}, {-3, -2}}) {
    SetWord(buffer::kFrameParity, uint32_t(stored));
    Frame(0xFFFFFFFF);
    EXPECT_EQ(int32_t(Word(buffer::kFrameParity)), next);
  }
  // The last words of a 0x8000-byte and a 0x2000-byte block, so a copy that stopped short would be
  // noticed.
  rex::Store32(base(), block32_ + 0x7FFC, 0x12345678);
  rex::Store32(base(), colours_ + 0x1FFC, 0x9ABCDEF0);
  Frame(0xFFFFFFFF);
  EXPECT_EQ(Word(buffer::kIntensityTables + 0x7FFC), 0x12345678u);
  EXPECT_EQ(Word(buffer::kColourBlock + 0x1FFC), 0x9ABCDEF0u);
  EXPECT_EQ(walks_->count(), 0u) << "no list marked";
  EXPECT_EQ(palette_->count(), 0u) << "colours unchanged";
  EXPECT_EQ(Uses(), 1);
}

TEST_F(FrameHandOverTest, TheMarkedListIsWalkedAndTheColoursRebuiltWhenChanged) {
  FakeWalk();
  struct Case {
    uint32_t start;
    bool walked;
    uint32_t first_word;
  };
  // Bits 2 to 18 of the start give the word index. 0x103 drops its low bits and gives 0x40, and
  // 0xFFF80400 drops its top bits and gives 0x100. 0x20000 gives 0x8000, one past the list, and
  // 0x7FFFC gives 0x1FFFF, so neither is walked.
  for (const Case c : {Case{0x1FFFC, true, 0x7FFF}, Case{0x20000, false, 0}, Case{0x103, true, 0x40},
                       Case{0x7FFFC, false, 0}, Case{0xFFF80000u | 0x400, true, 0x100}}) {
    SCOPED_TRACE(c.start);
    const size_t before = walks_->count();
    // 7 is a marker: a frame with a list replaces it with the record's 1, and one without leaves
    // it alone.
    SetWord(buffer::kModelDrawEnable, 7);
    Frame(c.start);
    ASSERT_EQ(walks_->count() - before, c.walked ? 1u : 0u);
    if (!c.walked) {
      EXPECT_EQ(Word(buffer::kModelDrawEnable), 7u) << "kept";
      continue;
    }
    const auto& call = walks_->calls().back();
    EXPECT_EQ(call.r3, scene_);
    EXPECT_EQ(call.r4, block_);
    EXPECT_EQ(call.r5, list_);
    EXPECT_EQ(call.r6, c.first_word);
    EXPECT_EQ(Word(buffer::kModelDrawEnable), 1u);
  }
  // The palette is rebuilt even though this frame marks no list.
  Frame(0xFFFFFFFF, true);
  ASSERT_EQ(palette_->count(), 1u);
  EXPECT_EQ(palette_->calls()[0].r3, scene_);
  EXPECT_EQ(Uses(), 1);
}

TEST_F(FrameHandOverTest, MisalignedOrMissingArgumentsChangeNothing) {
  FakeWalk();
  // A multiple of 32 but not of 64. The list start 0 would be valid, so it is the alignment that
  // stops this frame, before the parity flips.
  const uint32_t odd = Alloc(128, 64) + 32;
  Frame(0, false, odd);
  Call(addr::kDisplayListFrame, {record_, 0, block32_, 0});
  EXPECT_EQ(Word(buffer::kFrameParity), 0u);
  EXPECT_EQ(walks_->count(), 0u);
  EXPECT_EQ(Uses(), 1);
}

// Runs the real walk from a frame record down to the submitted polygon, so matrix, lighting,
// colour and model lookup have to work on each other's results.
TEST_F(FrameHandOverTest, EndToEndAHandBuiltListReachesTheScene) {
  MeshData quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  quad.polys = {Poly{}};
  quad.polys[0].flags0 = 0x8000 | 1 << 8;
  quad.polys[0].flags1 = 3;
  const uint32_t source = Mesh(quad);
  const uint32_t records = Alloc(model_record::kSize);
  LayWords(records, {0x900004, 0x10, 0x20, 0});
  for (uint32_t k = 0; k < converted_mesh::kSize; k += 4) {
    rex::Store32(base(), records + model_record::kMesh + k, rex::Load32(base(), source + k));
  }
  SetWord(buffer::kModelCache, records);
  SetWord(buffer::kModelCache + 4, records + model_record::kSize);
  FakeAt(addr::kModelConvert);  // an uncached model converts to nothing
  // Entry 3 of the colours, two bytes each, matching flags1 = 3 above. Bit 15 keeps the channels
  // unhalved, and 31 fills the lowest five-bit field.
  rex::Store16(base(), colours_ + 6, 0x8000 | 31);
  // The device's colour block brings the fixture's level table along.
  for (uint32_t k = 0; k < 0x1800; k += 4) {
    // The frame copies the whole colour block over the buffer's, level table included. Without
    // this step the table would be lost before the polygon's colour is looked up.
    rex::Store32(base(), colours_ + 0x800 + k, rex::Load32(base(), buffer_ + buffer::kLevelTable + k));
  }
  Lay(0x40, {Cmd(11), F(2), 0, 0, 0, F(2), 0, 0, 0, F(2), F(1), F(1), F(10),  // scale 2, then (1, 1, 10)
             Cmd(6), 1 << 2, 1, 0x00000A00 | 40, 0,                            // record 1: ambient 10, diffuse 40
             Cmd(7), 2,                                                        // normals from the positions
             Cmd(1), 0x20, 0x10, 0x900004, 1,
             Cmd(1), 0x99, 0x10, 0x900004, 1,
             Cmd(15)});
  // 0x100 is a byte offset, which is word 0x40, where the list was laid.
  Frame(0x100, true);
  ASSERT_EQ(submitted_.size(), 1u);
  const Submitted& s = submitted_[0];
  // Positions are doubled and then moved: (1, 0, 0) becomes (3, 1, 10). Vertex 2 is the quad's
  // fourth corner, (1, 1, 0), hence (3, 3, 10).
  EXPECT_EQ(s.vertices[0].p, (Vec3f{1, 1, 10}));
  EXPECT_EQ(s.vertices[1].p, (Vec3f{3, 1, 10}));
  EXPECT_EQ(s.vertices[2].p, (Vec3f{3, 3, 10}));
  // Normal (0, 0, 1), light vector 0: no diffuse; level trunc(10 + 0.5) = 10, level6 2.
  EXPECT_EQ((s.flags2 >> 2) & 63, 2);
  // The table's value is 0x40c + 2x plus the low bit of level6, which is 0 here: 0x80, 0x40 and
  // 62.
  EXPECT_EQ(s.vertices[0].colour, 0xFF000000u | 0x80u << 16 | 0x40u << 8 | (2 * 31));
  EXPECT_EQ(scene_slots_[scene_slot::kListFlush]->calls().at(0).r5, 4u);
  EXPECT_EQ(palette_->count(), 1u);
  EXPECT_EQ(Uses(), 1) << "the scene object's use count is as before";
}

}  // namespace
}  // namespace game::shared_store::testing
