/*
 * Checks the library's bounded string and memory helpers, its formatting and its notices, by
 * calling them on guest memory and comparing bytes, results and counters. A copy or append that
 * doesn't fit must return 0 and leave the destination alone, and must not read beyond its bounds,
 * which guarded inputs turn into a fault. Notices pass through a mode filter to a callback, and
 * SeenNotices keeps each text as it was at the call. Code reports first join message, separator
 * and code text in one shared buffer, so the last cases look at overlong and concurrent reports.
 */
#include <cstdio>
#include <set>
#include <thread>

#include "game/audio_b_base/testing/audio_b_test.h"

namespace game::audio_b_base {
namespace {

class StringsTest : public AudioBTest {};

TEST_F(StringsTest, BoundedCopiesRefuseWhatDoesNotFit) {
  struct Case {
    const char* name;
    uint32_t fn;
    const char* dst_text;
    uint32_t size;
    const char* src;
    uint32_t count;
    bool refused;
    std::string expect;  // the destination's bytes up to the first 8
  };
  // The size has to cover the terminator: "abc" needs 4 bytes, and "abc" with "de" appended needs
  // 3 + 2 + 1 = 6. The counted copy is different: it stops after count bytes without a terminator,
  // or pads a shorter source with zeros up to the count.
  const Case cases[] = {
      {"copy fits", addr::kSndBStrCopyN, "", 4, "abc", 0, false, std::string("abc\0", 4)},
      {"copy one short", addr::kSndBStrCopyN, "", 3, "abc", 0, true, ""},
      {"append refused at 5", addr::kSndBStrAppendN, "abc", 5, "de", 0, true, ""},
      {"append fits at 6", addr::kSndBStrAppendN, "abc", 6, "de", 0, false, std::string("abcde\0", 6)},
      {"ncopy cuts without terminator", addr::kSndBStrNCopy, "", 8, "abcdef", 4, false, "abcd"},
      {"ncopy pads", addr::kSndBStrNCopy, "", 8, "ab", 4, false, std::string("ab\0\0", 4)},
      {"ncopy count above size", addr::kSndBStrNCopy, "", 8, "ab", 9, true, ""},
      {"memcopy at the size", addr::kSndBMemCopyChecked, "", 4, "wxyz", 4, false, "wxyz"},
      {"memcopy one more", addr::kSndBMemCopyChecked, "", 4, "wxyz!", 5, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t dst = Alloc(16), src = Alloc(16);
    // The filler shows where writing stopped, since none of the sources contains the byte 0x55.
    rex::FillGuest(base(), dst, 0x55, 16);
    LayString(dst, c.dst_text);
    LayString(src, c.src);
    std::vector<uint8_t> before(16);
    rex::CopyFromGuest(base(), dst, before.data(), 16);
    // All functions are called with four arguments; the plain copy and the append take three, so
    // the count of 0 in their rows has no effect.
    Call(c.fn, {dst, c.size, src, c.count});
    std::vector<uint8_t> after(16);
    rex::CopyFromGuest(base(), dst, after.data(), 16);
    if (c.refused) {
      EXPECT_EQ(Result(), 0u);
      // All 16 bytes are compared, so a copy that wrote a part or a terminator before refusing
      // would fail here.
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(Result(), dst);
      EXPECT_EQ(std::string(after.begin(), after.begin() + c.expect.size()), c.expect);
      EXPECT_EQ(after[c.expect.size()], 0x55);  // nothing written past the copy
    }
  }
}

TEST_F(StringsTest, ACopyReadsItsSourceNoFurtherThanTheDestinationSizeOrReadableMemory) {
  // Sources whose last byte lies directly before a no-access page: reading one byte past it faults.
  const uint32_t dst = Alloc(16);
  struct Case {
    std::string_view src;  // placed without a terminator unless it holds one
    uint32_t size;
    bool fits;
  };
  using namespace std::literals;
  // Four letters without a terminator are refused at each size. With size 8 the copy would still
  // have room, but the next source byte is unreadable, and the answer has to be 0 instead of a
  // fault.
  const Case cases[] = {{"abcd"sv, 4, false}, {"abcd"sv, 3, false}, {"abcd"sv, 8, false},
                        {"abc\0"sv, 4, true},  {"abc\0"sv, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.src.size() << " bytes, size " << c.size);
    rex::FillGuest(base(), dst, 0x55, 16);
    EXPECT_EQ(CallR(addr::kSndBStrCopyN, {dst, c.size, GuardedInput(c.src)}), c.fits ? dst : 0u);
    // A refused copy leaves the filler untouched, so reading up to 16 bytes finds 16 of them and
    // no terminator.
    EXPECT_EQ(rex::LoadString(base(), dst, 16), c.fits ? "abc" : std::string(16, '\x55'));
  }
}

TEST_F(StringsTest, AnAppendReadsNeitherTextPastItsRoomOrReadableMemory) {
  // A guarded text's last byte lies directly before a no-access page; the other text is in plain
  // memory with 0x55 behind it.
  struct Case {
    const char* name;
    std::string_view dst;  // placed without a terminator unless it holds one
    bool dst_guarded;
    uint32_t size;
    std::string_view src;
    bool src_guarded;
    const char* joined;  // nullptr: refused
  };
  using namespace std::literals;
  // The room for the source is the size minus the destination's text. With "ab" in 6 bytes there
  // is room for three letters and the terminator, so "wxy" fits and "wxyz" does not. An empty
  // source fits even when the destination's terminator is in its last byte.
  const Case cases[] = {
      {"destination without a terminator in its size", "abcd"sv, true, 4, "x\0"sv, false, nullptr},
      {"destination running into unreadable memory", "abcd"sv, true, 16, "x\0"sv, false, nullptr},
      {"source longer than the room", "ab\0"sv, false, 6, "wxyz"sv, true, nullptr},
      {"source running into unreadable memory", "ab\0"sv, false, 16, "wxyz"sv, true, nullptr},
      {"source filling the room", "ab\0"sv, false, 6, "wxy\0"sv, true, "abwxy"},
      {"destination full to its last byte", "abc\0"sv, true, 4, "\0"sv, true, "abc"},
  };
  auto place = [&](std::string_view bytes, bool guarded) {
    if (guarded) return GuardedInput(bytes);
    const uint32_t at = Alloc(16);
    rex::FillGuest(base(), at, 0x55, 16);
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  };
  auto bytes_at = [&](uint32_t at, size_t n) {
    std::string out(n, '\0');
    rex::CopyFromGuest(base(), at, out.data(), n);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t dst = place(c.dst, c.dst_guarded), src = place(c.src, c.src_guarded);
    // Behind a guarded destination the memory can't be read, so only its own bytes are compared
    // there.
    const size_t dst_bytes = c.dst_guarded ? c.dst.size() : 16;
    const std::string before = bytes_at(dst, dst_bytes);
    EXPECT_EQ(CallR(addr::kSndBStrAppendN, {dst, c.size, src}), c.joined ? dst : 0u);
    if (c.joined) {
      EXPECT_EQ(rex::LoadString(base(), dst, dst_bytes), c.joined);
    } else {
      EXPECT_EQ(bytes_at(dst, dst_bytes), before);
    }
  }
}

TEST_F(StringsTest, FillsReturnTheDestination) {
  const uint32_t dst = Alloc(8);
  // Only the low byte of 0x1A7 is used as the fill value. Five bytes are set, and they show up as
  // the upper five of the loaded word because guest memory is big endian.
  EXPECT_EQ(CallR(addr::kSndBMemSet, {dst, 0x1A7, 5}), dst);
  EXPECT_EQ(rex::Load64(base(), dst), 0xA7A7A7A7A7000000ull);
  EXPECT_EQ(CallR(addr::kSndBMemZero, {dst, 3}), dst);
  EXPECT_EQ(rex::Load64(base(), dst), 0x000000A7A7000000ull);
}

TEST_F(StringsTest, FormatAgreesWithGlibc) {
  struct Case {
    const char* format;
    uint32_t size;
    int32_t a;
    const char* s;
  };
  // The result is the full length even if the text was cut: "server 03 name" has 14 characters, of
  // which a size of 8 keeps 7 and the terminator.
  const Case cases[] = {{"%d-%s", 32, -42, "srv"}, {"server %02d %s", 8, 3, "name"}, {"%x|%5s|", 64, 255, "ab"},
                        {"%s%s", 1, 7, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char expect[128];
    // The two conversions are an integer and a text, in that order, except for "%s%s".
    const bool two_texts = std::string(c.format) == "%s%s";
    const int n = two_texts ? std::snprintf(expect, c.size, c.format, c.s, c.s)
                            : std::snprintf(expect, c.size, c.format, c.a, c.s);
    const uint32_t buffer = Alloc(128), format = Alloc(64), text = Alloc(32);
    LayString(format, c.format);
    LayString(text, c.s);
    if (two_texts) {
      Call(addr::kSndBFormatV, {buffer, c.size, format, text, text});
    } else {
      // The integer is sign extended to 64 bits, the way a guest register holds a negative int
      // such as -42.
      Call(addr::kSndBFormatV, {buffer, c.size, format, uint64_t(int64_t(c.a)), text});
    }
    EXPECT_EQ(int32_t(Result()), n);
    EXPECT_EQ(rex::LoadString(base(), buffer), std::string(expect));
  }
}

class NotifyTest : public AudioBTest {
 protected:
  uint32_t Msg(const char* text) {
    // Leaves enough room for the 300 letter message used further down.
    const uint32_t m = Alloc(512);
    LayString(m, text);
    return m;
  }
};

TEST_F(NotifyTest, QuietModeCountsWarningsAndLetsErrorsThrough) {
  struct Case {
    int32_t mode;
    uint32_t level;
    bool delivered;
  };
  // Just one pairing is held back, level 1 in mode 1. Level 0 passes in that mode, and modes 0 and
  // 2 let level 1 through.
  const Case cases[] = {{1, 1, false}, {1, 0, true}, {0, 1, true}, {2, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " level " << c.level);
    ClearSeen();
    rex::Store32(base(), addr::kNotifyMode, uint32_t(c.mode));
    // The counters run on from case to case, so each case looks at the difference. Every notice
    // must raise exactly one of the two.
    const uint32_t reported = Word(addr::kNotifyReported), suppressed = Word(addr::kNotifySuppressed);
    const uint32_t m = Msg("x");
    Call(addr::kSndBNotify2, {c.level, m, 7, 9});
    EXPECT_EQ(Word(addr::kNotifyReported) - reported, c.delivered ? 1u : 0u);
    EXPECT_EQ(Word(addr::kNotifySuppressed) - suppressed, c.delivered ? 0u : 1u);
    EXPECT_EQ(Messages().size(), c.delivered ? 1u : 0u);
  }
  // Without a callback there is no one to deliver to, yet the notice still counts as reported.
  rex::Store32(base(), addr::kNotifyCallback, 0);
  const uint32_t reported = Word(addr::kNotifyReported);
  Call(addr::kSndBNotify0, {0, Msg("y")});
  EXPECT_EQ(Word(addr::kNotifyReported), reported + 1);
}

// The callback gets the message in r3 and the three words in r4 to r6. The shorter form fills the
// words it wasn't given with 0.
TEST_F(NotifyTest, PassesTheThreeWords) {
  Fake& callback = FakeAt(kCallback);
  const uint32_t m = Msg("w");
  Call(addr::kSndBNotify1, {0, m, 5});
  Call(addr::kSndBNotify, {0, m, 1, 2, 3});
  ASSERT_EQ(callback.count(), 2u);
  EXPECT_EQ(callback.calls()[0].r3, m);
  EXPECT_EQ(callback.calls()[0].r4, 5u);
  EXPECT_EQ(callback.calls()[0].r5, 0u);
  EXPECT_EQ(callback.calls()[1].r6, 3u);
}

// Code -3 has a text of its own. Code -9 has none and gets the default, as does -3 once the table
// is empty, so the lookup must respect the entry count.
TEST_F(NotifyTest, CodeReportsJoinMessageSeparatorAndCodeText) {
  const std::string sep = rex::LoadString(base(), addr::text::kSeparator);
  const std::string memory = rex::LoadString(base(), addr::text::kCodeMemory);
  const std::string unknown = rex::LoadString(base(), addr::text::kCodeDefault);
  Call(addr::kSndBReportCode, {0, Msg("open"), uint64_t(int64_t(-3))});
  Call(addr::kSndBReportCode, {0, Msg("open"), uint64_t(int64_t(-9))});
  rex::Store32(base(), addr::kCodeTable + 4, 0);  // a table without entries
  Call(addr::kSndBReportCode, {0, Msg("open"), uint64_t(int64_t(-3))});
  const auto seen = SeenNotices();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, addr::kReportBuffer);
  EXPECT_EQ(seen[0].text, "open" + sep + memory);
  EXPECT_EQ(seen[1].text, "open" + sep + unknown);
  EXPECT_EQ(seen[2].text, "open" + sep + unknown);
}

// The text is cut at 255 letters, which leaves no room for the separator and code text. If the
// long message were refused, as the bounded copy does, the buffer would still hold the first
// report and the new code text would be joined to that.
TEST_F(NotifyTest, OverlongMessagesAreCutInsteadOfJoiningThePreviousReport) {
  Call(addr::kSndBReportCode, {0, Msg("first"), uint64_t(int64_t(-1))});
  const std::string longer(300, 'L');
  Call(addr::kSndBReportCode, {0, Msg(longer.c_str()), uint64_t(int64_t(-3))});
  const auto seen = SeenNotices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, std::string(255, 'L'));
}

TEST_F(NotifyTest, ConcurrentReportsDoNotMixTheirTexts) {
  const std::string sep = rex::LoadString(base(), addr::text::kSeparator);
  const std::string memory = rex::LoadString(base(), addr::text::kCodeMemory);
  std::vector<uint32_t> messages;
  // Each thread has its own digit and a run of 100 equal letters, so a text put together from two
  // reports would match none of the allowed ones.
  for (int i = 0; i < 4; ++i) messages.push_back(Msg(("thread " + std::to_string(i) + std::string(100, 'a' + i)).c_str()));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(OnHostThread([&, i](PPCContext& c) {
      for (int k = 0; k < 50; ++k) rex::CallGuest(c, base(), addr::kSndBReportCode, {0, messages[i], uint64_t(int64_t(-3))});
    }));
  }
  for (auto& t : threads) t.join();
  std::set<std::string> allowed;
  for (uint32_t m : messages) allowed.insert(rex::LoadString(base(), m) + sep + memory);
  const auto seen = SeenNotices();
  // Four threads with 50 reports each make 200, so none may be lost. The counter is compared with
  // 200 directly, which relies on it being 0 when the test starts.
  EXPECT_EQ(seen.size(), 200u);
  for (const auto& s : seen) EXPECT_TRUE(allowed.count(s.text)) << s.text;
  EXPECT_EQ(Word(addr::kNotifyReported), 200u);
}

}  // namespace
}  // namespace game::audio_b_base
