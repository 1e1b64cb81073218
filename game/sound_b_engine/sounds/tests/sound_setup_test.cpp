// Set-up of sound objects from a fake definition context: attachment texts of the base set-up,
// nested groups with children in text order, the largest value and the ratio pair, failures that
// leave nothing allocated, the key counter, and a group built by the kind dispatch whose start
// reaches the voice set with each child's merged block.
#include <cstring>
#include <map>
#include <string>

#include "game/audio_b_modules/data/layouts.h"
#include "sound_test.h"

namespace game::sound_b_engine {
namespace {

// Stands for the data behind a wave name: the lookup fake puts data_id into the record's kValue2
// and length into kValue1. The group tests also read the two as a ratio, so {3, 2} means id 3 and
// length 2 as well as 3/2.
struct Wave {
  uint32_t data_id;
  uint32_t length;
};

// Keeps definitions, controller entries and wave data in maps by name, and the fakes search those
// maps at the moment guest code asks. A test may therefore refill a map between two creations, but
// every name in a child text needs a Def, and each kind 0 name also a wave, or the creation fails.
class SoundSetupTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    context_ = Alloc(16);
    // The name comes in r4 and the whole definition is copied to the buffer in r5, so the caller
    // works on a copy whose text pointers still lead to the texts laid by Def. An unknown name
    // answers 0 and leaves the buffer untouched.
    FakeAt(bm::kSndBUtfLookupField).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = defs_.find(rex::LoadString(b, uint32_t(c.r4)));
      c.r3 = 0;
      if (it == defs_.end()) return;
      for (uint32_t i = 0; i < sound_definition::kSize; i += 4) rex::Store32(b, uint32_t(c.r5) + i, rex::Load32(b, it->second + i));
      c.r3 = 1;
    });
    // The child names are cut from the text by the sound data's own line extraction; its lookups are fakes.
    FakeAt(bm::kSndBDataObjectGetElement).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = entries_.find(rex::LoadString(b, uint32_t(c.r4)));
      c.r3 = it == entries_.end() ? 0 : it->second;
    });
    // The added 0x1000 makes a resolved value differ from its source: 0x44 becomes 0x1044, while 0
    // stays 0.
    FakeAt(bm::kSndBDataObjectNamedValue).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r4 == 0 ? 0 : uint32_t(c.r4) + 0x1000; });
    FakeAt(bm::kSndBDataObjectGetBlock).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = waves_.find(rex::LoadString(b, uint32_t(c.r4)));
      c.r3 = 0;
      if (it == waves_.end()) return;
      const uint32_t r = uint32_t(c.r5);
      // The record is cleared first, so kCode3 reads 0 and the waveform takes its reference from
      // kData. The fixed kind 1 and two channels are values the waveform accepts, which leaves a
      // length of 0 as the way a wave from waves_ gets refused.
      rex::FillGuest(b, r, 0, audio_b_modules::data::block_record::kSize);
      rex::Store32(b, r + audio_b_modules::data::block_record::kData, 0xD1);
      rex::Store32(b, r + audio_b_modules::data::block_record::kDataSize, 0xD2);
      rex::Store32(b, r + audio_b_modules::data::block_record::kCode1, 1);
      rex::Store32(b, r + audio_b_modules::data::block_record::kValue1, it->second.length);
      rex::Store8(b, r + audio_b_modules::data::block_record::kCode2, 2);
      rex::Store32(b, r + audio_b_modules::data::block_record::kValue2, it->second.data_id);
      c.r3 = 1;
    });
  }
  uint32_t Text(const std::string& s) {
    const uint32_t at = Alloc(uint32_t(s.size()) + 16);
    LayString(at, s);
    return at;
  }
  // A definition under `name`: kind 0 names its own data, kind 1 lists the child text.
  uint32_t Def(const std::string& name, uint32_t kind, const std::string& children = "", uint32_t mode = 2) {
    const uint32_t def = Alloc(sound_definition::kSize);
    // The word tells definitions apart once a sound has copied it. It counts the names known so
    // far, so the first Def gets 0xDEF00000 and the second 0xDEF00001. Redefining a name does not
    // grow the map, and the next new name then gets the same word.
    SetU(def + sound_definition::kWord, 0xDEF00000 + uint32_t(defs_.size()));
    SetU(def + sound_definition::kKind, kind);
    SetU(def + sound_definition::kMode, mode);
    // An empty list still gets a text of its own, so a kind 1 definition has a null child text
    // only if the test writes 0 there afterwards.
    if (kind == 1) SetU(def + sound_definition::kChildText, Text(children));
    SetU(def + sound_definition::kDataName, Text(name));
    // A chance of 100 passes without a random draw, so these tests need no scripted random
    // numbers.
    rex::Store8(base(), def + sound_definition::kStartChance, 100);
    defs_[name] = def;
    return def;
  }
  // The four words are allocator, context, definition and observer, in that order. The observer is
  // 0 here; a test that wants one writes it into the record before the create call.
  uint32_t Creation(uint32_t def) {
    const uint32_t creation = Alloc(sound_creation::kSize);
    LayWords(creation, {allocator(), context_, def, 0});
    return creation;
  }
  // Goes through the kind dispatch, so the same helper builds waveform sounds and groups. The
  // answer is the sound's guest address, or 0 when the creation was refused.
  uint32_t Create(uint32_t def) {
    Call(addr::kSndBSoundCreate, {Creation(def)});
    return uint32_t(Result());
  }
  std::vector<uint32_t> Children(uint32_t group) { return ListRecords(group + sound_group::kChildren, sound::kGroupLink); }

  uint32_t context_ = 0;
  std::map<std::string, uint32_t> defs_, entries_;
  std::map<std::string, Wave> waves_;
};

// The tree is outer with w1, inner and w2, and inner with w3 and w4. One destroy call on outer has
// to free all six sounds, which the count of live blocks shows.
TEST_F(SoundSetupTest, NestedGroupsInTextOrderAndNothingLeaked) {
  const std::map<std::string, Wave> waves = {{"w1", {3, 2}}, {"w2", {5, 4}}, {"w3", {9, 9}}, {"w4", {2, 1}}};
  waves_ = waves;
  for (const auto& [name, w] : waves) Def(name, 0);
  Def("inner", 1, "w3\nw4\n", 3);
  const uint32_t outer_def = Def("outer", 1, "w1\ninner\nw2\n", 1);
  SetF(outer_def + sound_definition::kGroupFloat, 0.5f);
  // Taken after the definitions are laid and before the creation. Create still lays a creation
  // record with Alloc after this point, so the comparison at the end relies on Alloc memory not
  // being counted as live.
  const size_t live = live_blocks().size();
  const uint32_t outer = Create(outer_def);
  ASSERT_NE(outer, 0u);
  const auto kids = Children(outer);
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(U(kids[0] + sound::kDefinitionWord), U(defs_["w1"]));
  EXPECT_EQ(U(kids[1] + sound::kDefinitionWord), U(defs_["inner"]));
  EXPECT_EQ(U(kids[2] + sound::kDefinitionWord), U(defs_["w2"]));
  EXPECT_EQ(U(kids[1]), addr::kSndBSoundGroupClass);
  EXPECT_EQ(rex::Load16(base(), outer + sound_group::kChildCount), 3);
  // A group makes itself the observer of its direct children; w3 and w4 therefore point to inner
  // and not to outer.
  for (const uint32_t k : kids) EXPECT_EQ(U(k + sound::kObserver), outer);
  const auto grandkids = Children(kids[1]);
  ASSERT_EQ(grandkids.size(), 2u);
  // 9 is the data_id of w3, the first line of the inner text, so this checks the order on the
  // second level too.
  EXPECT_EQ(U(grandkids[0] + wave_sound::kDataId), 9u);
  EXPECT_EQ(U(grandkids[1] + sound::kObserver), kids[1]);
  // The group's own base pair 0 and bind word; the inner group's selected value before any start.
  EXPECT_EQ(F(outer + sound::kBase + param_roles::kPair0), 0.0f);
  // kGroupFloat lands in the second half of pair 0 and the first half stays 0. A waveform does it
  // the other way round: its default value goes into the first half and the second is 1.
  EXPECT_EQ(F(outer + sound::kBase + param_roles::kPair0 + 4), 0.5f);
  EXPECT_EQ(U(outer + sound::kBindWord), 1u);
  EXPECT_EQ(U(kids[0] + sound::kBindWord), 0u);
  EXPECT_EQ(U(outer + sound_group::kMode), 1u);
  Call(addr::kSndBSoundDestroy, {outer});
  EXPECT_EQ(live_blocks().size(), live);
}

// The largest value and the ratio pair are picked independently. With a = 3/2 and b = 5/4 the
// largest value is 5, from b, while the pair is 3 and 2, from a, because 1.5 is greater than 1.25.
TEST_F(SoundSetupTest, LargestValueAndRatioPair) {
  struct Case {
    std::vector<std::pair<std::string, Wave>> children;
    uint32_t largest, first, second;
  };
  const Case cases[] = {
      {{{"a", {3, 2}}, {"b", {5, 4}}}, 5, 3, 2},  // 1.5 beats 1.25
      {{{"a", {5, 4}}, {"b", {3, 2}}}, 5, 3, 2},
      {{{"a", {2, 1}}, {"b", {4, 2}}}, 4, 2, 1},  // equal ratios: the first stays
      {{{"a", {7, 0}}}, 7, 0, 1},                 // a length of 0 is refused: the group fails
  };
  for (const Case& c : cases) {
    // The cases reuse the names a, b and g, so the maps are emptied to keep a child of the
    // previous case from being found.
    defs_.clear();
    waves_.clear();
    std::string text;
    for (const auto& [name, w] : c.children) {
      waves_[name] = w;
      Def(name, 0);
      // The last name needs its line feed as well, or the group would not see it.
      text += name + "\n";
    }
    const uint32_t group = Create(Def("g", 1, text, 0));
    // The single-child row is the refused one. Its three expected numbers are not compared,
    // because the loop moves on once the creation has answered 0.
    if (c.children.size() == 1) {
      EXPECT_EQ(group, 0u);
      continue;
    }
    ASSERT_NE(group, 0u);
    EXPECT_EQ(U(group + sound_group::kLargestValue), c.largest);
    EXPECT_EQ(U(group + sound_group::kRatioFirst), c.first);
    EXPECT_EQ(U(group + sound_group::kRatioSecond), c.second);
    // Mode 0 answers from these.
    const uint32_t out = Alloc(8);
    Call(addr::kSndBSoundGroupSelectedPair, {group, out, out + 4});
    EXPECT_EQ(U(out), c.first);
    Call(addr::kSndBSoundGroupSelectedValue, {group});
    EXPECT_EQ(Result(), c.largest);
  }
}

// In "a\nb" the unfinished line b is dropped without an error, and the group is built with a
// alone. No lines at all, or a null text, still give a valid group without children.
TEST_F(SoundSetupTest, ChildTextLinesCountOnlyWithTheirLineFeed) {
  waves_ = {{"a", {1, 1}}, {"b", {2, 1}}};
  Def("a", 0);
  Def("b", 0);
  struct Case {
    const char* text;
    size_t children;
  };
  for (const Case c : {Case{"a\nb\n", 2}, Case{"a\nb", 1}, Case{"", 0}}) {
    SCOPED_TRACE(c.text);
    const uint32_t group = Create(Def("g", 1, c.text));
    ASSERT_NE(group, 0u);
    EXPECT_EQ(Children(group).size(), c.children);
    // Starting an empty group answers 0. Its selected pair still has 1 as the second number, so
    // the ratio has no zero denominator even with no child to take it from.
    if (c.children == 0) {
      Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
      EXPECT_EQ(Result(), 0u);
      const uint32_t out = Alloc(8);
      Call(addr::kSndBSoundGroupSelectedPair, {group, out, out + 4});
      EXPECT_EQ(U(out + 4), 1u);
    }
  }
  // A null child text.
  const uint32_t def = Def("n", 1);
  SetU(def + sound_definition::kChildText, 0);
  const uint32_t group = Create(def);
  ASSERT_NE(group, 0u);
  EXPECT_TRUE(Children(group).empty());
}

// All definitions carry an instance limit of 5, but only modes 2 and 6 take it over; modes 0 and 4
// leave the group's limit at 0. The other fields are copied in each accepted mode, and mode 7 is
// refused with one notice.
TEST_F(SoundSetupTest, ModeAndInstanceLimit) {
  struct Case {
    uint32_t mode;
    bool ok;
    uint8_t limit;
  };
  for (const Case c : {Case{0, true, 0}, Case{4, true, 0}, Case{2, true, 5}, Case{6, true, 5}, Case{7, false, 0}}) {
    SCOPED_TRACE(c.mode);
    const uint32_t def = Def("g", 1, "", c.mode);
    rex::Store8(base(), def + sound_definition::kInstanceLimit, 5);
    rex::Store8(base(), def + sound_definition::kShuffleRepeat, 1);
    rex::Store8(base(), def + sound_definition::kLoopBack, 2);
    SetU(def + sound_definition::kWindow, 30);
    // Notices pile up over the cases, and the refused mode compares the whole list, so it has to
    // start empty.
    ClearNotices();
    const uint32_t group = Create(def);
    if (!c.ok) {
      EXPECT_EQ(group, 0u);
      EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgGroupBadMode});
      continue;
    }
    ASSERT_NE(group, 0u);
    EXPECT_EQ(rex::Load8(base(), group + sound_group::kInstanceLimit), c.limit);
    EXPECT_EQ(rex::Load8(base(), group + sound_group::kShuffleRepeat), 1);
    EXPECT_EQ(rex::Load8(base(), group + sound_group::kLoopBack), 2);
    EXPECT_EQ(U(group + sound_group::kWindow), 30u);
    // No start has happened yet, and both words hold 0xFFFFFFFF rather than 0.
    EXPECT_EQ(U(group + sound_group::kCurrent), 0xFFFFFFFFu);
    EXPECT_EQ(U(group + sound_group::kLastStarted), 0xFFFFFFFFu);
  }
}

// Each failure is reported once at its own level and leaves nothing allocated.
TEST_F(SoundSetupTest, FailuresFailTheOuterGroupOnceAndLeakNothing) {
  waves_ = {{"w", {1, 1}}};
  Def("w", 0);
  // Its first name is valid, so by the time the second one fails there is already a built child to
  // be freed.
  Def("bad_inner", 1, "w\nmissing\n");
  Def("odd", 2);
  struct Case {
    const char* text;
    std::vector<uint32_t> notices;
  };
  // Notices run from the cause outwards: the missing name inside bad_inner is reported first, then
  // the outer group adds that its child failed. A name missing from the outer text itself gives
  // one notice only.
  const Case cases[] = {
      {"w\nbad_inner\n", {addr::kMsgGroupChildNotFound, addr::kMsgGroupChildFailed}},
      {"w\nodd\n", {addr::kMsgGroupChildKind, addr::kMsgGroupChildFailed}},
      {"w\nmissing\n", {addr::kMsgGroupChildNotFound}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t def = Def("outer", 1, c.text);
    const size_t live = live_blocks().size();
    ClearNotices();
    EXPECT_EQ(Create(def), 0u);
    EXPECT_EQ(NoticeMessages(), c.notices);
    EXPECT_EQ(live_blocks().size(), live);
  }
  // Allocation failing at every step of a two-child group's creation.
  Def("two", 1, "w\nw\n");
  // Each round lets a different allocation fail. Should the creation succeed all the same, the
  // group is destroyed, so both outcomes must end at the same count of live blocks.
  for (uint32_t n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const size_t live = live_blocks().size();
    FailNthAllocation(n);
    const uint32_t group = Create(defs_["two"]);
    if (group != 0) Call(addr::kSndBSoundDestroy, {group});
    // Moves the failing allocation far out of reach; otherwise a count still pending could hit a
    // later creation.
    FailNthAllocation(1u << 30);
    EXPECT_EQ(live_blocks().size(), live);
  }
  // A definition kind other than 0 and 1.
  ClearNotices();
  // Asked for directly, the odd kind is refused by the dispatch with its own message, not with the
  // one a group gives for a child of that kind.
  EXPECT_EQ(Create(defs_["odd"]), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgSoundBadKind});
}

// Adds one valid wave and two controller entries, so that in these tests the attachment text alone
// decides whether the sound is built.
class AttachmentTest : public SoundSetupTest {
 protected:
  void SetUp() override {
    SoundSetupTest::SetUp();
    waves_ = {{"w", {1, 10}}};
    entries_ = {{"one", 0xE1}, {"two", 0xE2}};
    // Catches the notices that carry a text. The string is copied during the call, so the checks
    // do not depend on the guest buffer keeping its contents.
    FakeAt(ba::kSndBNotify1).Does([this](PPCContext& c, uint8_t* b) {
      lines_.push_back({uint32_t(c.r4), rex::LoadString(b, uint32_t(c.r5))});
    });
  }
  // A null pointer and an empty string are separate cases in guest memory: the first stores 0, the
  // second the address of an empty text.
  uint32_t WithText(const char* text) {
    const uint32_t def = Def("w", 0);
    SetU(def + sound_definition::kAttachmentText, text ? Text(text) : 0);
    return Create(def);
  }
  std::vector<std::pair<uint32_t, std::string>> lines_;
};

TEST_F(AttachmentTest, LinesNameTheControllerEntries) {
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    const uint32_t sound = WithText(text);
    ASSERT_NE(sound, 0u);
    EXPECT_EQ(added_->count(), 0u);
  }
  const uint32_t def = Def("w", 0);
  // The second line reads b, an empty field, two and ignored. The empty field is skipped and the
  // rest after two has no effect, so the entry is two, 0xE2. Unlike a child text, the last line
  // counts without a line feed.
  SetU(def + sound_definition::kAttachmentText, Text("a:one\nb::two:ignored"));
  SetU(def + sound_definition::kRun + 4 * 17, 0x44);  // the copied word, resolved into the end word
  SetF(def + sound_definition::kPair1Value, 0.25f);
  const uint32_t creation = Creation(def);
  SetU(creation + sound_creation::kObserver, 0x0B5E);
  Call(addr::kSndBWaveSoundCreate, {creation});
  const uint32_t sound = uint32_t(Result());
  ASSERT_NE(sound, 0u);
  ASSERT_EQ(added_->count(), 2u);
  EXPECT_EQ(uint32_t(added_->calls()[0].r4), 0xE1u);
  // r5 is the position of the line in the text, counted from 0.
  EXPECT_EQ(uint32_t(added_->calls()[0].r5), 0u);
  EXPECT_EQ(uint32_t(added_->calls()[1].r4), 0xE2u);
  EXPECT_EQ(uint32_t(added_->calls()[1].r5), 1u);
  EXPECT_EQ(uint32_t(added_->calls()[1].r6), context_);
  EXPECT_EQ(U(sound + sound::kObserver), 0x0B5Eu);
  const uint32_t b = sound + sound::kBase;
  EXPECT_EQ(F(b + param_roles::kPair1), 0.25f);
  EXPECT_EQ(F(b + param_roles::kPair1 + 4), 1.0f);
  EXPECT_EQ(F(b + param_roles::kPair2 + 4), 1.0f);
  EXPECT_EQ(U(b + param_roles::kCopiedWord), 0x44u);
  // 0x44 passes through the named-value fake, which adds 0x1000; the untouched word is kept beside
  // it in kCopiedWord.
  EXPECT_EQ(U(b + param_roles::kEndWord), 0x1044u);
  EXPECT_EQ(rex::Load8(base(), b + param_roles::kChannelCount), 2);
  EXPECT_EQ(F(b + param_roles::kLength), 10.0f);
  EXPECT_EQ(U(b + param_roles::kDataReference), 0xD1u);
  EXPECT_EQ(U(b + param_roles::kFormatCode), 0u);
}

TEST_F(AttachmentTest, RefusedTexts) {
  // The line is 200 characters long, and the notice is expected to carry only its first 127.
  const std::string long_line = "x:" + std::string(198, 'y');
  struct Case {
    std::string text;
    uint32_t message;
    std::string line;  // the line the notice carries
  };
  // Nine lines are one more than the eight allowed. That is found before any line is attached,
  // whereas a bad name is found when its line is reached, so noColon fails after a:one has been
  // looked up.
  const Case cases[] = {
      {"a:one\nb:one\nc:one\nd:one\ne:one\nf:one\ng:one\nh:one\ni:one", addr::kMsgSoundTooManyLines, ""},
      {"a:one\nnoColon", addr::kMsgSoundEntryNotFound, "noColon"},
      {"a:three", addr::kMsgSoundEntryNotFound, "a:three"},
      {long_line, addr::kMsgSoundEntryNotFound, long_line.substr(0, 127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    // added_ counts over all the cases, so each case compares with the count at its own start.
    const size_t added = added_->count(), live = live_blocks().size();
    lines_.clear();
    ClearNotices();
    EXPECT_EQ(WithText(c.text.c_str()), 0u);
    if (c.message == addr::kMsgSoundTooManyLines) {
      ASSERT_EQ(notices().size(), 1u);
      EXPECT_EQ(notices()[0].message, c.message);
      // The limit comes first, then the number of lines found.
      EXPECT_EQ(notices()[0].words, (std::vector<uint32_t>{8, 9}));
      EXPECT_EQ(added_->count(), added);
    } else {
      ASSERT_EQ(lines_.size(), 1u);
      EXPECT_EQ(lines_[0].first, c.message);
      EXPECT_EQ(lines_[0].second, c.line);
    }
    EXPECT_EQ(live_blocks().size(), live);
  }
  // The name is found this time, but the inner controller's add answers 0, which has a message of
  // its own.
  add_result_ = 0;
  lines_.clear();
  EXPECT_EQ(WithText("a:one"), 0u);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], (std::pair<uint32_t, std::string>{addr::kMsgSoundEntryRefused, "a:one"}));
}

// The waveform's data lookup: kinds, lengths, channel counts and the two kinds of source.
TEST_F(SoundSetupTest, WaveformBindsToItsData) {
  struct Case {
    uint32_t kind, length, channels;
    uint8_t source;
    bool ok;
    uint32_t format;
  };
  // Kinds 0 to 6 give the format codes 0, 0, 1, 3, 4, 2 and 5, so the mapping is not in order. One
  // to eight channels are accepted, while 0 and 9 are refused.
  const Case cases[] = {
      {0, 5, 1, 0, true, 0}, {1, 5, 8, 0, true, 0}, {2, 5, 2, 1, true, 1}, {3, 5, 2, 0, true, 3},
      {4, 0, 2, 0, true, 4},   // kind 4 may have no length
      {5, 5, 2, 0, true, 2},   {6, 5, 2, 0, true, 5},
      {3, 0, 2, 0, false, 0},  // any other kind may not
      {1, 5, 9, 0, false, 0},  {1, 5, 0, 0, false, 0}, {7, 5, 2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.length << " " << c.channels << " " << int(c.source));
    // The case is captured by value because the fake stays installed after this round of the loop
    // has ended.
    FakeAt(bm::kSndBDataObjectGetBlock).Does([c](PPCContext& x, uint8_t* b) {
      const uint32_t r = uint32_t(x.r5);
      rex::FillGuest(b, r, 0, audio_b_modules::data::block_record::kSize);
      rex::Store32(b, r + audio_b_modules::data::block_record::kData, 0xD1);
      rex::Store32(b, r + audio_b_modules::data::block_record::kDataSize, 0xD2);
      rex::Store32(b, r + audio_b_modules::data::block_record::kCode1, c.kind);
      rex::Store32(b, r + audio_b_modules::data::block_record::kValue1, c.length);
      rex::Store8(b, r + audio_b_modules::data::block_record::kCode2, uint8_t(c.channels));
      rex::Store8(b, r + audio_b_modules::data::block_record::kCode3, c.source);
      rex::Store32(b, r + audio_b_modules::data::block_record::kValue2, 42);
      x.r3 = 1;
    });
    const uint32_t def = Def("w", 0);
    // This reference is used only with source 1, where it replaces 0xD1 and the second data word
    // becomes 0. With source 0 it is ignored.
    SetU(def + sound_definition::kNameReference, 0x4E4D);
    SetF(def + sound_definition::kDefaultValue, 0.75f);
    const uint32_t sound = Create(def);
    if (!c.ok) {
      EXPECT_EQ(sound, 0u);
      continue;
    }
    ASSERT_NE(sound, 0u);
    const uint32_t b = sound + sound::kBase;
    EXPECT_EQ(U(b + param_roles::kFormatCode), c.format);
    EXPECT_EQ(U(b + param_roles::kSourceKind), c.source == 1 ? 1u : 0u);
    EXPECT_EQ(U(b + param_roles::kDataReference), c.source == 1 ? 0x4E4Du : 0xD1u);
    EXPECT_EQ(U(b + param_roles::kDataWord2), c.source == 1 ? 0u : 0xD2u);
    EXPECT_EQ(F(b + param_roles::kPair0), 0.75f);
    EXPECT_EQ(F(b + param_roles::kPair0 + 4), 1.0f);
    const uint32_t out = Alloc(8);
    // The first output is the record's kValue2, the second its length, which may be 0 for kind 4.
    Call(addr::kSndBWaveSoundGetInfo, {sound, out, out + 4});
    EXPECT_EQ(U(out), 42u);
    EXPECT_EQ(U(out + 4), c.length);
  }
  // An answer of 0 means there is no record at all; this is reported as missing data.
  FakeAt(bm::kSndBDataObjectGetBlock).Returns(0);
  ClearNotices();
  EXPECT_EQ(Create(Def("w", 0)), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgWaveDataNotFound});
}

// A key is the counter plus one. From 0xFFFFFFFD the first is 0xFFFFFFFE; the next would be
// 0xFFFFFFFF, which is passed over, so the counter wraps to 0 and then 1. 0 is therefore a valid
// key.
TEST_F(SoundSetupTest, KeysSkipTheLastValue) {
  waves_ = {{"w", {1, 1}}};
  const uint32_t def = Def("w", 0);
  SetU(addr::kSndBSoundKeyCounter, 0xFFFFFFFD);
  std::vector<uint32_t> keys;
  for (int i = 0; i < 3; ++i) keys.push_back(U(Create(def) + sound::kKey));
  EXPECT_EQ(keys, (std::vector<uint32_t>{0xFFFFFFFE, 0, 1}));
}

// The kind dispatch builds a two-child group; its start reaches the voice set once per child with
// that child's merged block.
TEST_F(SoundSetupTest, GroupStartReachesTheVoiceSetWithEachChildsMergedBlock) {
  FakeAt(addr::kSndBOutputGroupAcquireHandle).Returns(0x77);
  FakeAt(addr::kSndBOutputGroupReleaseHandle).Returns(1);
  waves_ = {{"a", {11, 100}}, {"b", {12, 200}}};
  SetF(Def("a", 0) + sound_definition::kDefaultValue, 0.8f);
  SetF(Def("b", 0) + sound_definition::kDefaultValue, 0.6f);
  const uint32_t gdef = Def("g", 1, "a\nb\n", 0);
  // The group's pair 0 is {0, 0.5} and the children's are {0.8, 1} and {0.6, 1}. Applied one after
  // the other, they give {0.4, 0.5} for a and {0.3, 0.5} for b.
  SetF(gdef + sound_definition::kGroupFloat, 0.5f);
  const uint32_t group = Create(gdef);
  ASSERT_NE(group, 0u);
  const auto kids = Children(group);
  Call(addr::kSndBSoundGroupStart, {group, FreshBlock()});
  EXPECT_EQ(Result(), 1u);
  ASSERT_EQ(started_blocks_.size(), 2u);
  ASSERT_EQ(voices_start_->count(), 2u);
  const float defaults[] = {0.8f, 0.6f};
  const float lengths[] = {100.0f, 200.0f};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& block = started_blocks_[i];
    // The snapshot holds guest bytes, highest first, so they are joined in that order: 3F 00 00 00
    // gives 0x3F000000, which is 0.5.
    const auto f = [&](uint32_t at) {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v = (v << 8) | block[at + k];
      return std::bit_cast<float>(v);
    };
    const auto u = [&](uint32_t at) { return std::bit_cast<uint32_t>(f(at)); };
    // Each child starts from its own working copy and passes its own key, not the group's block or
    // key.
    EXPECT_EQ(uint32_t(voices_start_->calls()[i].r4), kids[i] + sound::kWorking);
    EXPECT_EQ(uint32_t(voices_start_->calls()[i].r5), U(kids[i] + sound::kKey));
    EXPECT_EQ(f(param_roles::kPair0), 0.5f * defaults[i]);  // the group's map, then the child's
    EXPECT_EQ(f(param_roles::kPair0 + 4), 0.5f);
    EXPECT_EQ(f(param_roles::kLength), lengths[i]);
    EXPECT_EQ(u(param_roles::kOwningSound), kids[i]);
    EXPECT_EQ(u(param_roles::kMergedMarker), 1u);
    // Both children carry the one handle that the faked acquire call answered.
    EXPECT_EQ(u(param_roles::kGroupHandle), 0x77u);
    EXPECT_EQ(u(param_roles::kOwnerUnit), unit_);
  }
}

}  // namespace
}  // namespace game::sound_b_engine
