// The message box job frame by frame: the texts it hands the platform (against python3's UTF-16
// codec), the users and titles, the answer it reads back, a busy overlay, a box the platform keeps
// refusing, and a box whose UI the platform never reports gone.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guest/d3d9.h"
#include "rex/testing/oracle.h"
#include "system_ui_test.h"

namespace game::services::testing {
namespace {

constexpr uint32_t kBox = addr::kSystemMessageBox;

// A test starts a box with StartBox() and steps it with Frame(). The platform's side is either a
// script queued with xam().Box(), which answers, refuses or cancels the box, or a fake of the show
// call that records its arguments and leaves the request pending.
class MessageBoxTest : public SystemUiTest {
 protected:
  void SetUp() override {
    SystemUiTest::SetUp();
    xam().SignIn(0, 1, 0xA0);
    Start();
    Play(0);
    strings_ = Alloc(0x1000);
  }
  // Lays the text in the test's 0x1000-byte area and moves on by its length plus a terminating
  // zero, rounded up to 16: 15 bytes take 16, and 16 bytes take 32. Earlier texts stay valid, so
  // one box can use several.
  uint32_t Utf8(const std::string& text) {
    const uint32_t at = strings_ + next_;
    LayString(at, text);
    next_ += uint32_t(text.size() + 16) & ~15u;
    return at;
  }
  // Starts a box with the given texts (title 0: the user's).
  bool StartBox(uint32_t user, uint32_t title, const std::string& text, const std::vector<std::string>& buttons,
                uint32_t focus = 0, uint32_t flags = 0) {
    // Room for four 4-byte text addresses, so a test can pass at most four buttons.
    const uint32_t list = Alloc(16);
    for (size_t i = 0; i < buttons.size(); ++i) rex::Store32(base(), list + 4 * uint32_t(i), Utf8(buttons[i]));
    return CallBool(addr::kMessageBoxStart,
                    {kBox, user, title, Utf8(text), list, uint32_t(buttons.size()), focus, flags});
  }
  // The box lives at a fixed address, so its result and error can still be read after it has left
  // the registry.
  uint32_t BoxWord(uint32_t field) { return Word(kBox + field); }

  uint32_t strings_ = 0, next_ = 0;
};

// The 16-bit text at a guest address as big-endian bytes in hex.
std::string WideHex(const uint8_t* base, uint32_t address) {
  // Stops at the first zero unit, so the text must be terminated. Each unit gives four lower-case
  // digits, as Python's hex() does: the euro sign becomes 20ac.
  std::ostringstream out;
  for (uint32_t i = 0;; i += 2) {
    const uint16_t unit = rex::Load16(base, address + i);
    if (unit == 0) break;
    out << std::hex;
    // The width holds for one output only and has to be set again for each unit; without it 0x54
    // would print as 54 and not 0054.
    out.width(4);
    out.fill('0');
    out << unit;
  }
  return out.str();
}

TEST_F(MessageBoxTest, TheTextsReachThePlatformAsUtf16AndUsersPastThreeAsAnyUser) {
  struct Shown {
    uint32_t user, title, text, count, buttons, focus, flags, result, block;
  };
  std::vector<Shown> shown;
  // Eight arguments come in r3 to r10 and the ninth, the request block, from the caller's stack.
  // They are recorded before r3 is overwritten, because it carries both the first argument and the
  // return value.
  FakeAt(guest::kUiShowMessageBoxEx).Does([&](PPCContext& c, uint8_t* b) {
    shown.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8),
                     uint32_t(c.r9), uint32_t(c.r10), rex::Load32(b, uint32_t(c.r1) + rex::GuestArgumentOffset(8))});
    c.r3 = request_block::kPending;
  });
  // The first literal is split before the e because a hex escape takes in every hex digit that
  // follows it, and e is one.
  const std::vector<std::string> texts = {"Gr\xC3\xB6\xC3\x9F" "e: 5 \xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                          "ok \xE2\x9C\x93", "plain"};
  rex::testing::OracleFiles files;
  {
    std::ostringstream lines;
    for (const std::string& t : texts) lines << t << "\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(files.Path("in.txt"), std::ios::binary) << lines.str();
  }
  ASSERT_TRUE(rex::testing::RunCommand(
      "python3 -c \"import sys; print('\\n'.join(l.encode('utf-16-be').hex() for l in "
      "open(sys.argv[1], encoding='utf-8').read().splitlines()))\" " +
      files.Path("in.txt") + " > " + files.Path("out.txt")));
  std::vector<std::string> expected;
  std::istringstream oracle(files.ReadText("out.txt"));
  for (std::string line; std::getline(oracle, line);) expected.push_back(line);
  // Each text is one line of the file, so the counts must agree before expected[] is indexed like
  // texts[].
  ASSERT_EQ(expected.size(), texts.size());

  struct Case {
    uint32_t user;
    bool own_title;
    uint32_t platform_user;
  };
  // User 3 is passed on as it is, although nobody is signed in there; 4 and 200 lie past the four
  // users and both become 255.
  const Case cases[] = {{0, false, 0}, {3, true, 3}, {4, false, 255}, {200, false, 255}};
  for (const Case& c : cases) {
    shown.clear();
    const uint32_t title = c.own_title ? Utf8(texts[1]) : 0;
    ASSERT_TRUE(StartBox(c.user, title, texts[0], {texts[2], texts[3], texts[1]}, 2, 1)) << c.user;
    Frame();
    ASSERT_EQ(shown.size(), 1u) << c.user;
    const Shown& s = shown[0];
    EXPECT_EQ(s.user, c.platform_user);
    if (c.own_title) {
      EXPECT_EQ(WideHex(base(), s.title), expected[1]);
    } else if (c.user == 0) {
      EXPECT_EQ(WideHex(base(), s.title), "0054003200300030");  // "T200"
    } else {
      EXPECT_EQ(WideHex(base(), s.title), "") << "the fallback title";
    }
    EXPECT_EQ(WideHex(base(), s.text), expected[0]);
    ASSERT_EQ(s.count, 3u);
    // The platform gets the array inside the box object and not the caller's list, and the
    // addresses in it lead to the converted copies.
    EXPECT_EQ(s.buttons, kBox + message_box::kButtons);
    EXPECT_EQ(WideHex(base(), rex::Load32(base(), s.buttons)), expected[2]);
    EXPECT_EQ(WideHex(base(), rex::Load32(base(), s.buttons + 4)), expected[3]);
    EXPECT_EQ(WideHex(base(), rex::Load32(base(), s.buttons + 8)), expected[1]);
    EXPECT_EQ(s.focus, 2u);
    EXPECT_EQ(s.flags, 1u);
    EXPECT_EQ(s.result, kBox + message_box::kResult);
    EXPECT_EQ(s.block, kBox + message_box::kRequest);
    // Each copy takes 4n + 2 bytes for n bytes of UTF-8.
    EXPECT_EQ(heap_->live_blocks().at(s.text), 4 * texts[0].size() + 2);
    // The fake platform never finishes: finish the box, let the UI go, and its texts are freed.
    rex::Store32(base(), s.block + request_block::kStatus, 0);
    // A finished request is not enough for the box to end: it also waits for this word to drop.
    SetSignin(signin_state::kSystemUiShown, 0);
    // The button addresses are read from the box now, before its end step frees the copies.
    const uint32_t copies[] = {s.title, s.text, rex::Load32(base(), s.buttons), rex::Load32(base(), s.buttons + 4),
                               rex::Load32(base(), s.buttons + 8)};
    EXPECT_EQ(FramesUntilGone(kBox), 2);
    for (uint32_t copy : copies) EXPECT_EQ(heap_->live_blocks().count(copy), 0u) << "freed by the end step";
    EXPECT_EQ(BoxWord(message_box::kText), 0u);
  }
}

TEST_F(MessageBoxTest, TheAnswerComesBackOnceTheBoxClosedAndTheUiIsGone) {
  xam().Box({.button = 1});
  ASSERT_TRUE(StartBox(0, 0, "Overwrite?", {"Yes", "No"}));
  EXPECT_FALSE(StartBox(0, 0, "Another", {"Ok"})) << "one box at a time";
  // frame: UI-shown word after the frame, box registered
  const std::pair<uint32_t, bool> frames[] = {{1, true}, {1, true}, {0, true}, {0, false}};
  for (const auto& [shown, registered] : frames) {
    Frame();
    EXPECT_EQ(Signin(signin_state::kSystemUiShown), shown);
    EXPECT_EQ(Registered(kBox), registered);
  }
  // The result counts buttons from zero, so 1 is "No". The extended error has to be read with it,
  // as that is what tells a choice from a cancelled box.
  EXPECT_EQ(BoxWord(message_box::kResult), 1u);
  EXPECT_EQ(BoxWord(message_box::kRequest + request_block::kExtendedError), 0u);
  EXPECT_TRUE(CallBool(addr::kMessageBoxIdle));

  xam().Box({.cancelled = true});
  ASSERT_TRUE(StartBox(0, 0, "Overwrite?", {"Yes", "No"}));
  EXPECT_EQ(FramesUntilGone(kBox), 4);
  EXPECT_NE(BoxWord(message_box::kRequest + request_block::kExtendedError), 0u) << "the caller takes it as the second choice";
}

TEST_F(MessageBoxTest, ABoxWaitsForTheOtherSystemUiBeforeItIsShown) {
  uint32_t calls = 0;
  FakeAt(guest::kUiShowMessageBoxEx).Does([&](PPCContext& c, uint8_t*) {
    ++calls;
    c.r3 = request_block::kPending;
  });
  ASSERT_TRUE(StartBox(0, 0, "Hello", {"Ok"}));
  // The registry's steps alone: the services' poll would act on the words.
  for (auto [shown, requested] : {std::pair{1u, 0u}, {0u, 1u}, {1u, 1u}}) {
    SetSignin(signin_state::kSystemUiShown, shown);
    SetSignin(signin_state::kSigninUiRequested, requested);
    Call(top_level::addr::kRegistryUpdateAll);
    EXPECT_EQ(calls, 0u) << shown << requested;
  }
  SetSignin(signin_state::kSystemUiShown, 0);
  SetSignin(signin_state::kSigninUiRequested, 0);
  Call(top_level::addr::kRegistryUpdateAll);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u) << "the box raises the word itself";
}

TEST_F(MessageBoxTest, ABoxThePlatformKeepsRefusingEndsAsCancelledAfterFiveTries) {
  struct Case {
    uint32_t refusals;
    int frames;       // until the box left the registry
    bool cancelled;
  };
  // A refused box is tried again on the next frame. Two refusals take two frames and the box shown
  // after them the usual four, six in all; five refusals use up the tries, and the sixth frame
  // finds the box gone. With nine the outcome is the same, as tries six to nine are not made.
  const Case cases[] = {{2, 6, false}, {5, 6, true}, {9, 6, true}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < c.refusals; ++i) xam().Box({.start_status = 1627});
    ASSERT_TRUE(StartBox(0, 0, "Hello", {"Ok"}));
    EXPECT_EQ(FramesUntilGone(kBox), c.frames) << c.refusals;
    EXPECT_EQ(BoxWord(message_box::kRequest + request_block::kExtendedError) != 0, c.cancelled) << c.refusals;
    EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u);
    rex::system::XamBoxScript left;
    // The case with nine refusals leaves four scripts unused; they are taken out so that they
    // cannot answer a later box.
    while (xam().state().TakeBox(&left)) {
    }
  }
  EXPECT_TRUE(Logged("the system refused a message box 5 times (last status 1627); it ends as cancelled"));
}

TEST_F(MessageBoxTest, AClosedBoxWhoseUiIsNeverReportedGoneEndsAfterTwoSeconds) {
  xam().Box({.reports_closed = false});
  ASSERT_TRUE(StartBox(0, 0, "Hello", {"Ok"}));
  Frame();
  Frame();
  // One millisecond short of the limit the box must still wait; the next one makes it 2000 and
  // lets it end.
  AdvanceMs(1999);
  Frame();
  EXPECT_TRUE(Registered(kBox));
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 1u);
  AdvanceMs(1);
  EXPECT_EQ(FramesUntilGone(kBox), 2);
  // Left at 1, the word would hold back the next box, which waits for it to be zero.
  EXPECT_EQ(Signin(signin_state::kSystemUiShown), 0u) << "the word the box raised is taken back";
  EXPECT_TRUE(Logged("a message box closed 2000 ms ago and the system never reported its UI gone; it ends"));
  ASSERT_TRUE(StartBox(0, 0, "Next", {"Ok"}));
  EXPECT_EQ(FramesUntilGone(kBox), 4) << "the next box is shown";
}

}  // namespace
}  // namespace game::services::testing
