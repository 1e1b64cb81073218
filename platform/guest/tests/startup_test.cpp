/*
 * Runs the title's start and end sequences on fakes placed at guest addresses, and checks the
 * guest class casts. The tests write function addresses into the guest's initialiser and
 * terminator tables, and the fakes append their names to one shared list, whose final order is
 * compared with the expected one. The tables have to be laid before the run that walks them. An
 * ending travels as a C++ exception: a direct call to the exit entry lets it out, while RunTitle
 * turns it into a record and the title's entry into a status.
 */
#include <gtest/gtest.h>

#include "test_operators.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "guest/rtti.h"
#include "guest/startup.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using rex::testing::GuestTest;

// Guest functions are fakes at made-up addresses that log their name into `order`.
class StartupTest : public GuestTest {
 protected:
  // The name is captured by value because the fake runs long after this call has returned. r3 is
  // cleared because a nonzero result from an early initialiser would stop the start sequence.
  rex::testing::Fake& Step(uint32_t address, std::string name) {
    return FakeAt(address).Does([this, name](PPCContext& c, uint8_t*) {
      order.push_back(name);
      c.r3 = 0;
    });
  }
  std::vector<std::string> order;
};

TEST_F(StartupTest, InitialisersMainAndExitRunInOrder) {
  LayWords(kRunTimeInitWord, {0x82400000});
  Step(0x82400000, "runtime init");
  // A zero word is skipped and does not end the table: the entry behind the first zero still runs.
  LayWords(kEarlyInitialisersFirst, {0, 0x82400010, 0});
  Step(0x82400010, "early");
  // Both 0 and 0xFFFFFFFF are passed over here, so B in the fourth word runs after A.
  LayWords(kObjectInitialisersFirst, {0x82400020, 0, 0xFFFFFFFFu, 0x82400030});
  // This is the table's last word. C runs only if the walk goes on to the end address across the
  // gap behind B.
  LayWords(kObjectInitialisersEnd - 4, {0x82400040});
  // Each object initialiser registers its exit thunk.
  for (auto [init, thunk, name] : {std::tuple{0x82400020u, 0x82400120u, "A"}, {0x82400030u, 0x82400130u, "B"},
                                   {0x82400040u, 0x82400140u, "C"}}) {
    FakeAt(init).Does([this, thunk = thunk, name = std::string(name)](PPCContext& c, uint8_t* b) {
      order.push_back("init " + name);
      c.r3 = thunk;
      rex::CallGuest(c, b, kRegisterAtExit);
    });
    Step(thunk, std::string("exit ") + name);
  }
  // Thunk B registers another function while the list is walked: it runs next.
  FakeAt(0x82400130).Does([this](PPCContext& c, uint8_t* b) {
    // This replaces the step laid for B in the loop. The exit list runs last in, first out: with
    // A, B and C registered, C runs, then B, which adds a new entry, then that entry, and A last.
    order.push_back("exit B");
    c.r3 = 0x82400150;
    rex::CallGuest(c, b, kRegisterAtExit);
  });
  Step(0x82400150, "registered during exit");
  LayWords(kPreTerminatorsFirst, {0x82400200, 0, 0});
  Step(0x82400200, "pre-terminator");
  LayWords(kTerminatorsFirst, {0x82400210});
  Step(0x82400210, "terminator");
  std::vector<std::string> main_args;
  auto& main = FakeAt(kGameMain).Does([&](PPCContext& c, uint8_t* b) {
    order.push_back("main");
    // r3 holds the argument count and r4 the guest address of a vector of 4-byte string addresses,
    // so argument i is found at r4 + 4 * i.
    for (uint32_t i = 0; i < uint32_t(c.r3); ++i) main_args.push_back(rex::LoadString(b, rex::Load32(b, uint32_t(c.r4) + 4 * i)));
    // The vector ends with a zero word, here at r4 + 12 for three arguments.
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r4) + 4 * uint32_t(c.r3)), 0u);
    c.r3 = 7;
  });
  // This fake returns to its caller, yet the record must still say that the title was terminated.
  auto& terminate = Step(kXamLoaderTerminateTitle, "terminate title");

  const TitleEndRecord end = RunTitle(ctx, base(), {"game.exe", "-x", "12"});
  EXPECT_EQ(order, (std::vector<std::string>{"runtime init", "early", "init A", "init B", "init C", "main", "exit C",
                                             "exit B", "registered during exit", "exit A", "pre-terminator",
                                             "terminator", "terminate title"}));
  EXPECT_EQ(main.calls()[0].r5, 0u);
  EXPECT_EQ(main_args, (std::vector<std::string>{"game.exe", "-x", "12"}));
  EXPECT_EQ(terminate.count(), 1u);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.kind, TitleEndKind::kTerminateTitle);
  EXPECT_TRUE(Logged("title main returned 7"));
}

// The first nonzero result, here 3, becomes the result of the whole run, and neither the next
// early entry nor the object table is touched.
TEST_F(StartupTest, NonzeroEarlyInitialiserSkipsTheObjectInitialisers) {
  LayWords(kEarlyInitialisersFirst, {0x82400010, 0x82400014, 0});
  FakeAt(0x82400010).Returns(3);
  auto& second = FakeAt(0x82400014);
  LayWords(kObjectInitialisersFirst, {0x82400020});
  auto& object = FakeAt(0x82400020);
  EXPECT_EQ(RunInitialisers(ctx, base()), 3u);
  EXPECT_EQ(second.count(), 0u);
  EXPECT_EQ(object.count(), 0u);
}

TEST_F(StartupTest, ExitRunsTheSequenceAndEndsTheTitleWithItsCode) {
  Step(0x82400120, "thunk");
  Call(kRegisterAtExit, {0x82400120});
  EXPECT_EQ(Result(), 0u);
  LayWords(kPreTerminatorsFirst, {0x82400200});
  Step(0x82400200, "pre-terminator");
  // Exit never returns to its caller. It runs the sequence first and then throws, so the order can
  // be checked after the catch.
  try {
    Call(kExit, {1});
    FAIL() << "exit returned";
  } catch (const TitleEnd& e) {
    EXPECT_EQ(e.kind(), TitleEndKind::kTerminateTitle);
    EXPECT_EQ(e.code(), 1u);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"thunk", "pre-terminator"}));
  // A quick exit skips the list and the pre-terminators.
  order.clear();
  // The thunk's fake is still in place, so walking the list would leave its name in the cleared
  // order.
  Call(kRegisterAtExit, {0x82400120});
  RunExitSequence(ctx, base(), true);
  EXPECT_TRUE(order.empty());
}

TEST_F(StartupTest, UncaughtGuestExceptionEndsTheTitleLoudly) {
  FakeAt(kGameMain).Does([](PPCContext& c, uint8_t* b) {
    // A request for 0xFFFFFFF0 bytes cannot be met, so the guest's operator new throws, and
    // nothing in main catches it.
    c.r3 = 0xFFFFFFF0u;
    rex::CallGuest(c, b, guest_tests::kTestOperatorNew);
  });
  const TitleEndRecord end = RunTitle(ctx, base(), {"game.exe"});
  EXPECT_EQ(end.kind, TitleEndKind::kBugCheck);
  EXPECT_EQ(end.code, kUncaughtExceptionCode);
  EXPECT_TRUE(Logged("uncaught GuestAllocationFailure: bad allocation"));
}

TEST_F(StartupTest, TheTitlesEntryRunsTheTitleAndReturnsTheStatusItEndedWith) {
  // The game's main sees the image it was started from as its program name.
  std::string name;
  FakeAt(kGameMain).Does([&](PPCContext& c, uint8_t* b) {
    name = rex::LoadString(b, rex::Load32(b, uint32_t(c.r4)));
    rex::CallGuest(c, b, kExit, {0x105});
  });
  Call(kTitleEntry);
  EXPECT_EQ(name, "game:\\default.xex");
  EXPECT_EQ(Result(), 5u) << "exit(0x105) ends the process with the code's low byte";
  // A bug check is a failure, whatever its code's low byte.
  FakeAt(kGameMain).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, kKeBugCheck, {0x100}); });
  Call(kTitleEntry);
  // The bug check's code 0x100 has a low byte of 0, which would read as success, so the status is
  // a fixed 1.
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(TitleExitStatus({true, TitleEndKind::kTerminateTitle, 0}), 0);
}

TEST_F(StartupTest, ArgumentsThatDoNotFitEndTheTitleInsteadOfWritingToAddressZero) {
  // Leave the run time's heap less room than the argument vector needs.
  ASSERT_NE(memory().SystemHeapAlloc(0x3FE00000u), 0u);
  auto& main = FakeAt(kGameMain);
  const TitleEndRecord end = RunTitle(ctx, base(), {"game.exe", std::string(0x300000, 'a')});
  EXPECT_EQ(main.count(), 0u);
  EXPECT_EQ(end.kind, TitleEndKind::kBugCheck);
  EXPECT_EQ(end.code, rex::system::X_STATUS_NO_MEMORY);
  // The total is 9 bytes for "game.exe" with its end, 3145729 for the long argument with its end,
  // and 12 for two addresses and the closing zero word.
  EXPECT_TRUE(Logged("no guest memory for the title's 2 arguments (3145750 bytes)"));
}

TEST_F(StartupTest, DynamicCastAcceptsIdObjectsAndTheirCollector) {
  const uint32_t object = Alloc(8);
  struct Case {
    uint32_t vtable;
    bool is_id_object;
  } cases[] = {{kIdObjectVtable, true}, {kIdObjectCollectorVtable, true}, {kIdObjectBaseVtable, false}, {0x82001234u, false}};
  for (const Case& c : cases) {
    // The object's first word is its vtable address, and it alone decides which class the cast
    // sees.
    LayWords(object, {c.vtable});
    EXPECT_EQ(DynamicCast(base(), object, kIdObjectBaseType, kIdObjectType), c.is_id_object ? object : 0u) << std::hex << c.vtable;
  }
  EXPECT_EQ(DynamicCast(base(), 0, kIdObjectBaseType, kIdObjectType), 0u);
  // A further class derived from IdObject.
  RegisterGuestClass(0x82001240u, {0x82509000u, kIdObjectType, kIdObjectBaseType});
  LayWords(object, {0x82001240u});
  EXPECT_EQ(DynamicCast(base(), object, kIdObjectBaseType, kIdObjectType), object);
  EXPECT_EQ(DynamicCast(base(), object, kIdObjectBaseType, 0x82509000u), object);
  // The target type fits, but the object must also be of the source type, or the cast gives 0.
  EXPECT_EQ(DynamicCast(base(), object, 0x82509004u, kIdObjectType), 0u) << "not of the source type";
}

TEST_F(StartupTest, DynamicCastThroughTheTable) {
  const uint32_t object = Alloc(8);
  LayWords(object, {kIdObjectBaseVtable});
  Call(kDynamicCast, {object, 0, kIdObjectBaseType, kIdObjectType, 0});
  EXPECT_EQ(Result(), 0u);
  // With 1 as the last argument a failed cast throws into the guest instead of returning 0, as a
  // C++ cast to a reference does.
  EXPECT_THROW(Call(kDynamicCast, {object, 0, kIdObjectBaseType, kIdObjectType, 1}), GuestThrow);
  LayWords(object, {kIdObjectVtable});
  Call(kDynamicCast, {object, 0, kIdObjectBaseType, kIdObjectType, 0});
  EXPECT_EQ(Result(), object);
}

}  // namespace
