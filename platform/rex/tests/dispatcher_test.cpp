#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "rex/testing/guest_test.h"

namespace rex {
namespace {

constexpr uint32_t kDouble = 0x82120010u;
constexpr uint32_t kSumTwice = 0x82120020u;
constexpr uint32_t kVirtualTarget = 0x82120030u;
constexpr uint32_t kLocals = 0x82120040u;
constexpr uint32_t kOverridden = 0x82120050u;
constexpr uint32_t kElevenArguments = 0x82120060u;
constexpr uint32_t kEcho = 0x82120070u;

void DoubleIt(PPCContext& ctx, uint8_t*) { ctx.r3 = uint32_t(ctx.r3) * 2; }
// Calls its neighbour through the dispatcher, so a hook or fake stands in for it.
void SumTwice(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = uint32_t(ctx.r3);
  CallGuest(ctx, base, kDouble);
  const uint32_t a = uint32_t(ctx.r3);
  ctx.r3 = x + 1;
  CallGuest(ctx, base, kDouble);
  ctx.r3 = a + uint32_t(ctx.r3);
}
void VirtualTarget(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + 4); }
// Keeps a record on the guest stack while it calls a neighbour.
void Locals(PPCContext& ctx, uint8_t* base) {
  GuestStackFrame frame(ctx, base, 8);
  Store32(base, frame.Local(0), 7);
  ctx.r3 = 5;
  CallGuest(ctx, base, kDouble);
  ctx.r3 += Load32(base, frame.Local(0));
}
// Sums argument k times (k + 1) for its eleven arguments, so a misplaced one shows.
void ElevenArguments(PPCContext& ctx, uint8_t* base) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < 11; ++k) sum += GuestArgument(ctx, base, k) * (k + 1);
  ctx.r3 = sum;
}
// Leaves r3 as it came: answers its first argument's whole register, upper half included.
void Echo(PPCContext&, uint8_t*) {}
void TranslatedBody(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void StandIn(PPCContext& ctx, uint8_t*) { ctx.r3 = 2; }
void Hook(PPCContext& ctx, uint8_t*) { ctx.r3 = 3; }

REX_GUEST_FUNCTION(kDouble, DoubleIt)
REX_GUEST_FUNCTION(kSumTwice, SumTwice)
REX_GUEST_FUNCTION(kVirtualTarget, VirtualTarget)
REX_GUEST_FUNCTION(kLocals, Locals)
REX_GUEST_FUNCTION(kElevenArguments, ElevenArguments)
REX_GUEST_FUNCTION(kEcho, Echo)
REX_GUEST_STANDIN(kOverridden, StandIn)
REX_GUEST_HOOK(kOverridden, Hook)
REX_GUEST_FUNCTION(kOverridden, TranslatedBody)

class DispatcherTest : public testing::GuestTest {};

TEST_F(DispatcherTest, CallsGoThroughTheTable) {
  Call(kSumTwice, {10});
  EXPECT_EQ(Result(), 20u + 22u);
  auto& fake = FakeAt(kDouble).Returns(100);
  Call(kSumTwice, {10});
  EXPECT_EQ(Result(), 200u);
  EXPECT_EQ(fake.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 0}, {11, 0}}));
}

TEST_F(DispatcherTest, HookWinsOverTranslatedWinsOverStandIn) {
  Call(kOverridden);
  EXPECT_EQ(Result(), 3u);
  EXPECT_STREQ(dispatcher().NameOf(kOverridden), "Hook");
}

TEST_F(DispatcherTest, ReplacedFunctionIsTheBestRankedEntryBelowTheStandingOne) {
  // Registered in the order stand-in, hook, translated: the hook stands, the translated body is
  // what it replaced, whatever the order of registration.
  const uint32_t kAddr = 0x82120F00u;
  const runtime::FunctionRecord records[] = {
      {kAddr, &StandIn, "StandIn", runtime::FunctionKind::kStandIn},
      {kAddr, &Hook, "Hook", runtime::FunctionKind::kHook},
      {kAddr, &TranslatedBody, "TranslatedBody", runtime::FunctionKind::kTranslated},
      {kAddr + 4, &StandIn, "StandIn", runtime::FunctionKind::kStandIn},
      {kAddr + 4, &Hook, "Hook", runtime::FunctionKind::kHook}};
  ASSERT_TRUE(dispatcher().Install(records));
  Call(kAddr);
  EXPECT_EQ(Result(), 3u);
  dispatcher().CallReplaced(ctx, kAddr);
  EXPECT_EQ(Result(), 1u);
  // Without a translated body, the stand-in is what the hook replaced.
  dispatcher().CallReplaced(ctx, kAddr + 4);
  EXPECT_EQ(Result(), 2u);
  // A lone entry replaced nothing.
  EXPECT_EQ(dispatcher().LookupReplaced(kDouble), nullptr);
  EXPECT_THROW(dispatcher().CallReplaced(ctx, kDouble), runtime::UnknownGuestFunction);
  // A test's fake body goes under the hook, which stays in the table.
  auto& body = FakeBodyAt(kAddr).Returns(9);
  ctx.r3 = 4;
  CallReplaced(ctx, base(), kAddr);
  EXPECT_EQ(Result(), 9u);
  EXPECT_EQ(body.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}}));
  Call(kAddr);
  EXPECT_EQ(Result(), 3u);
}

TEST_F(DispatcherTest, UnknownAddressIsAClearError) {
  try {
    Call(0x82130000u);
    FAIL() << "no error";
  } catch (const runtime::UnknownGuestFunction& e) {
    EXPECT_EQ(e.address(), 0x82130000u);
    EXPECT_STREQ(e.what(), "guest call to 82130000, where no function is registered");
  }
  EXPECT_TRUE(Logged("guest call to 82130000, where no function is registered"));
  // Addresses outside the code range work the same way.
  EXPECT_THROW(Call(0x12345678u), runtime::UnknownGuestFunction);
  // An address inside the code range that is not word-aligned names no function, even beside one.
  EXPECT_THROW(Call(kDouble + 2), runtime::UnknownGuestFunction);
  // The window of our own entry points is a table of its own: entries there resolve, their neighbours
  // and unaligned addresses do not, and removing an entry removes it.
  const uint32_t kWindowEntry = 0x8F130008u;
  dispatcher().SetFunction(kWindowEntry, &DoubleIt);
  Call(kWindowEntry, {21});
  EXPECT_EQ(Result(), 42u);
  EXPECT_THROW(Call(kWindowEntry + 4), runtime::UnknownGuestFunction);
  EXPECT_THROW(Call(kWindowEntry + 1), runtime::UnknownGuestFunction);
  EXPECT_THROW(Call(0x8F140008u), runtime::UnknownGuestFunction);
  EXPECT_EQ(dispatcher().SetFunction(kWindowEntry, nullptr), &DoubleIt);
  EXPECT_THROW(Call(kWindowEntry), runtime::UnknownGuestFunction);
}

// Every block of the window names no function until one is set in it, and a block made for one entry
// leaves all other blocks, which share their empty entries, without functions.
TEST_F(DispatcherTest, EveryEmptyWindowBlockNamesNoFunction) {
  runtime::FunctionDispatcher d(nullptr);
  const auto blocks_with_functions = [&] {
    std::vector<uint32_t> found;
    for (uint32_t block = 0x8F000000u; block != 0x90000000u; block += 0x10000u) {
      for (uint32_t offset : {0x0u, 0x4u, 0xFFCu, 0x8000u, 0xFFFCu}) {
        if (d.Lookup(block + offset) != nullptr) found.push_back(block + offset);
      }
    }
    return found;
  };
  EXPECT_EQ(blocks_with_functions(), std::vector<uint32_t>{});
  EXPECT_EQ(d.SetFunction(0x8F2A0000u, nullptr), nullptr);  // clearing an empty block's entry
  EXPECT_EQ(d.SetFunction(0x8F2A0FFCu, &DoubleIt), nullptr);
  EXPECT_EQ(d.SetFunction(0x8FFFFFFCu, &StandIn), nullptr);
  EXPECT_EQ(blocks_with_functions(), (std::vector<uint32_t>{0x8F2A0FFCu, 0x8FFFFFFCu}));
  EXPECT_EQ(d.SetFunction(0x8F2A0FFCu, nullptr), &DoubleIt);
  EXPECT_EQ(d.SetFunction(0x8FFFFFFCu, nullptr), &StandIn);
  EXPECT_EQ(blocks_with_functions(), std::vector<uint32_t>{});
}

TEST_F(DispatcherTest, DuplicateRegistrationOfOneKindIsReported) {
  const runtime::FunctionRecord twice[] = {{0x82120100u, &DoubleIt, "DoubleIt", runtime::FunctionKind::kTranslated},
                                           {0x82120100u, &StandIn, "Other", runtime::FunctionKind::kTranslated}};
  EXPECT_FALSE(dispatcher().Install(twice));
  EXPECT_TRUE(Logged("two functions registered at 82120100: DoubleIt and Other; keeping DoubleIt"));
}

// The table always covers the image's usual code range (looked up against constants) and the range a
// dispatcher was made for: each address set anywhere is found again, and only there.
TEST_F(DispatcherTest, EntriesAreFoundInTheUsualAndTheGivenCodeRangeAlike) {
  for (auto [code_base, code_size] : {std::pair{memory::kCodeBase, memory::kCodeSize}, {0x90000000u, 0x1000u},
                                      {0x80000000u, 0x00200000u}, {memory::kCodeBase + 0x100u, 0x10u}}) {
    runtime::FunctionDispatcher d(nullptr, code_base, code_size);
    const std::set<uint32_t> addresses = {memory::kCodeBase, memory::kCodeBase + memory::kCodeSize - 4, code_base,
                                          code_base + code_size - 4, 0x8F000100u, 0x40001000u};
    for (uint32_t a : addresses) EXPECT_EQ(d.Lookup(a), nullptr) << std::hex << a;
    for (uint32_t a : addresses) d.SetFunction(a, &DoubleIt);
    for (uint32_t a : addresses) {
      EXPECT_EQ(d.Lookup(a), &DoubleIt) << std::hex << a;
      EXPECT_EQ(d.Lookup(a + 4), addresses.count(a + 4) ? &DoubleIt : nullptr) << std::hex << a + 4;
      EXPECT_EQ(d.Lookup(a + 2), nullptr) << "unaligned " << std::hex << a + 2;
    }
    for (uint32_t a : addresses) EXPECT_EQ(d.SetFunction(a, nullptr), &DoubleIt) << std::hex << a;
    for (uint32_t a : addresses) EXPECT_EQ(d.Lookup(a), nullptr) << std::hex << a;
  }
}

// An image address and one of our window's resolve alike: the hook stands over the translated body,
// the body is what it replaced, a fake under the hook is what CallReplaced reaches, and an unaligned
// neighbour names only what was set there itself.
TEST_F(DispatcherTest, HooksStandInTheImageAndInTheWindowAlike) {
  for (const uint32_t address : {0x82120F10u, 0x8F1E3010u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << address);
    const runtime::FunctionRecord records[] = {
        {address, &TranslatedBody, "TranslatedBody", runtime::FunctionKind::kTranslated},
        {address, &Hook, "Hook", runtime::FunctionKind::kHook}};
    ASSERT_TRUE(dispatcher().Install(records));
    EXPECT_EQ(dispatcher().Lookup(address), &Hook);
    Call(address);
    EXPECT_EQ(Result(), 3u);
    CallReplaced(ctx, base(), address);
    EXPECT_EQ(Result(), 1u);
    FakeBodyAt(address).Returns(9);
    CallReplaced(ctx, base(), address);
    EXPECT_EQ(Result(), 9u);
    EXPECT_EQ(dispatcher().Lookup(address), &Hook);
    EXPECT_EQ(dispatcher().Lookup(address + 2), nullptr);
    EXPECT_EQ(dispatcher().SetFunction(address + 2, &StandIn), nullptr);
    EXPECT_EQ(dispatcher().Lookup(address + 2), &StandIn);
    EXPECT_EQ(dispatcher().Lookup(address), &Hook);
    EXPECT_EQ(dispatcher().SetFunction(address + 2, nullptr), &StandIn);
    EXPECT_EQ(dispatcher().Lookup(address + 2), nullptr);
  }
}

constexpr uint32_t kOwnInImage = 0x82120F40u;
constexpr uint32_t kOwnInWindow = 0x8F1E3040u;
REX_GUEST_FUNCTION(kOwnInImage, DoubleIt)
REX_GUEST_FUNCTION(kOwnInWindow, TranslatedBody)
constexpr OwnFunction kOwnFunctions[] = {{kOwnInImage, &DoubleIt}, {kOwnInWindow, &TranslatedBody}};

// Own functions in the image and in the window stand while both addresses lead to them; a fake at
// either address ends that, and removing the fake brings them back.
TEST_F(DispatcherTest, OwnFunctionsStandWhileImageAndWindowEntriesLeadToThem) {
  EXPECT_TRUE(OwnFunctionsStand<kOwnFunctions>());
  for (const uint32_t address : {kOwnInImage, kOwnInWindow}) {
    SCOPED_TRACE(::testing::Message() << std::hex << address);
    const runtime::GuestFunction own = dispatcher().Lookup(address);
    auto& fake = FakeAt(address).Returns(7);
    EXPECT_FALSE(OwnFunctionsStand<kOwnFunctions>());
    Call(address);
    EXPECT_EQ(Result(), 7u);
    EXPECT_EQ(fake.count(), 1u);
    dispatcher().SetFunction(address, own);
    EXPECT_TRUE(OwnFunctionsStand<kOwnFunctions>());
  }
}

// A call the way a module makes it to its own function: directly while its list stands, else through
// the dispatcher.
void CallOwnDouble(PPCContext& ctx, uint8_t* base, uint32_t x) {
  ctx.r3 = x;
  if (OwnFunctionsStand<kOwnFunctions>()) {
    DoubleIt(ctx, base);
  } else {
    CallGuest(ctx, base, kOwnInImage);
  }
}

// A fake put in part way through an operation, by a call the operation makes or by another thread
// while the operation waits between two of its own calls, is what the operation's next own call reaches,
// and once it is taken out the calls reach the own function again.
TEST_F(DispatcherTest, AFakePutInMidOperationIsReachedOnTheNextOwnCall) {
  constexpr uint32_t kMidway = 0x82120F80u;  // a call the operation makes between its own calls
  for (const bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "put in by another thread" : "put in by a call of the operation");
    const runtime::GuestFunction own = dispatcher().Lookup(kOwnInImage);
    std::atomic<int> step{0};
    const auto await = [&](int s) {
      while (step.load(std::memory_order_acquire) != s) std::this_thread::yield();
    };
    testing::Fake* fake = nullptr;
    const auto put_in = [&] { fake = &FakeAt(kOwnInImage).Returns(7); };
    FakeAt(kMidway).Does([&](PPCContext&, uint8_t*) {
      if (!other_thread) put_in();
    });
    std::vector<uint64_t> results;
    std::thread worker = OnHostThread([&](PPCContext& c) {
      CallOwnDouble(c, base(), 5);
      results.push_back(c.r3);
      CallGuest(c, base(), kMidway);
      step.store(1, std::memory_order_release);  // between two own calls
      await(2);
      CallOwnDouble(c, base(), 6);
      results.push_back(c.r3);
      step.store(3, std::memory_order_release);
      await(4);
      CallOwnDouble(c, base(), 5);
      results.push_back(c.r3);
      CallOwnDouble(c, base(), 6);
      results.push_back(c.r3);
    });
    await(1);
    if (other_thread) put_in();
    step.store(2, std::memory_order_release);
    await(3);
    dispatcher().SetFunction(kOwnInImage, own);  // the fake taken out again
    step.store(4, std::memory_order_release);
    worker.join();
    EXPECT_EQ(results, (std::vector<uint64_t>{10, 7, 10, 12}));
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->count(), 1u);
    EXPECT_TRUE(OwnFunctionsStand<kOwnFunctions>());
  }
}

// The finding one thread made holds for every other thread, and it follows the current dispatcher:
// another dispatcher with a fake in the list gives its own answer, and coming back gives the first.
TEST_F(DispatcherTest, OwnFunctionsFindingsAreSharedByThreadsAndFollowTheCurrentDispatcher) {
  std::vector<int> answers;
  const auto ask_elsewhere = [&] {
    OnHostThread([&](PPCContext&) { answers.push_back(OwnFunctionsStand<kOwnFunctions>()); }).join();
  };
  ask_elsewhere();
  auto& fake = FakeAt(kOwnInWindow);
  EXPECT_FALSE(OwnFunctionsStand<kOwnFunctions>());
  ask_elsewhere();
  runtime::FunctionDispatcher other(nullptr);
  ASSERT_TRUE(other.InstallRegistered());
  runtime::FunctionDispatcher& mine = dispatcher();
  runtime::SetCurrentDispatcher(&other);
  answers.push_back(OwnFunctionsStand<kOwnFunctions>());
  other.SetFunction(kOwnInImage, &Hook);
  answers.push_back(OwnFunctionsStand<kOwnFunctions>());
  runtime::SetCurrentDispatcher(&mine);
  answers.push_back(OwnFunctionsStand<kOwnFunctions>());
  mine.SetFunction(kOwnInWindow, &TranslatedBody);
  answers.push_back(OwnFunctionsStand<kOwnFunctions>());
  ask_elsewhere();
  EXPECT_EQ(answers, (std::vector<int>{1, 0, 1, 0, 0, 1, 1}));
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(DispatcherTest, TheStampChangesWithEveryChangeAndNamesOneDispatcher) {
  runtime::FunctionDispatcher& d = dispatcher();
  runtime::FunctionDispatcher other(nullptr);
  EXPECT_NE(other.stamp(), d.stamp());
  uint64_t stamp = d.stamp();
  const auto changed = [&] {
    const bool c = d.stamp() != stamp;
    stamp = d.stamp();
    return c;
  };
  d.Lookup(kDouble);
  Call(kSumTwice, {1});
  EXPECT_FALSE(changed()) << "looking up and calling change nothing";
  d.SetFunction(kDouble, &TranslatedBody);
  EXPECT_TRUE(changed());
  d.SetReplaced(kDouble, &StandIn);
  EXPECT_TRUE(changed());
  FakeAt(0x8F00FF00u);
  EXPECT_TRUE(changed()) << "a fake in the window";
  const runtime::FunctionRecord record{kDouble, &DoubleIt, "DoubleIt", runtime::FunctionKind::kHook};
  d.Install({&record, 1});
  EXPECT_TRUE(changed());
}

void ReturnsOne(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void ReturnsTwo(PPCContext& ctx, uint8_t*) { ctx.r3 = 2; }

// Hooks put in and taken out by one thread while other threads call through the dispatcher: each
// look-up and call finds one of the functions that stood at its address, whole, in the image, in
// window blocks made meanwhile and among the addresses outside both (whose map grows meanwhile), and
// the replaced function under a hook is always one that was set.
TEST_F(DispatcherTest, EntriesChangedWhileOtherThreadsCallAreFoundWhole) {
  constexpr uint32_t kInImage = 0x82120FA0u;
  constexpr uint32_t kFirstNewBlock = 0x8FF00000u;  // window blocks nothing else fills
  constexpr uint32_t kNewBlocks = 16;
  constexpr uint32_t kElsewhere = 0x10000010u;       // outside the table and the window
  constexpr uint32_t kRounds = 400;
  runtime::FunctionDispatcher& d = dispatcher();
  d.SetFunction(kInImage, &ReturnsOne);
  d.SetFunction(kElsewhere, &ReturnsOne);
  d.SetReplaced(kInImage, &ReturnsOne);
  const auto either = [](runtime::GuestFunction f) { return f == &ReturnsOne || f == &ReturnsTwo; };
  std::atomic<bool> done{false};
  std::atomic<int> faults{0};
  std::atomic<int> readers_started{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    readers.emplace_back([&] {
      PPCContext c{};
      readers_started.fetch_add(1);
      // At least one pass after the writer is done, so every reader sees the final entries too.
      for (bool last = false; !last;) {
        last = done.load(std::memory_order_acquire);
        c.r3 = 0;
        CallGuest(c, base(), kInImage);
        faults += c.r3 != 1 && c.r3 != 2;
        faults += !either(d.Lookup(kElsewhere));
        faults += !either(d.LookupReplaced(kInImage));
        for (uint32_t b = 0; b < kNewBlocks; ++b) {
          const runtime::GuestFunction f = d.Lookup(kFirstNewBlock + (b << 16) + 0x40);
          faults += f != nullptr && !either(f);
        }
      }
    });
  }
  while (readers_started.load() != 2) std::this_thread::yield();
  for (uint32_t i = 0; i < kRounds; ++i) {
    const runtime::GuestFunction f = i % 2 ? &ReturnsOne : &ReturnsTwo;
    d.SetFunction(kInImage, f);
    d.SetFunction(kElsewhere, f);
    d.SetFunction(kElsewhere + 0x1000 + 4 * i, f);  // the map grows and is rebuilt under the readers
    d.SetReplaced(kInImage, f);
    d.SetReplaced(kInImage + 0x1000 + 4 * i, f);
    if (i < kNewBlocks) d.SetFunction(kFirstNewBlock + (i << 16) + 0x40, f);
  }
  done.store(true, std::memory_order_release);
  for (auto& r : readers) r.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(d.Lookup(kInImage), &ReturnsOne);
  EXPECT_EQ(d.Lookup(kElsewhere + 0x1000), &ReturnsTwo);
  EXPECT_EQ(d.LookupReplaced(kInImage + 0x1000 + 4 * (kRounds - 1)), &ReturnsOne);
  EXPECT_EQ(d.Lookup(kFirstNewBlock + ((kNewBlocks - 1) << 16) + 0x40), &ReturnsOne);
}

TEST_F(DispatcherTest, VirtualCallReadsTheSlotFromGuestMemory) {
  const uint32_t vtable = Alloc(16);
  const uint32_t object = Alloc(16);
  LayWords(vtable, {0, 0, kVirtualTarget});
  LayWords(object, {vtable, 0xABCD});
  EXPECT_EQ(CallVirtual(ctx, base(), object, 2), 0xABCDu);
  EXPECT_EQ(Result(), 0xABCDu);
}

TEST_F(DispatcherTest, ArgumentsFillR3OnwardsAndTheResultIsR3) {
  auto& fake = FakeAt(0x82120F80u).Returns(0x1234);
  ctx.r5 = 0xEEEE;
  EXPECT_EQ(CallGuest(ctx, base(), 0x82120F80u, {7, 8}), 0x1234u);
  ASSERT_EQ(fake.count(), 1u);
  EXPECT_EQ(fake.calls()[0].r3, 7u);
  EXPECT_EQ(fake.calls()[0].r4, 8u);
  EXPECT_EQ(fake.calls()[0].r5, 0xEEEEu);  // registers past the arguments stay as the caller set them
  // A virtual call's arguments start at r4; r3 is the object.
  const uint32_t vtable = Alloc(16);
  const uint32_t object = Alloc(16);
  LayWords(vtable, {0x82120F80u});
  LayWords(object, {vtable});
  EXPECT_EQ(CallVirtual(ctx, base(), object, 0, {5, 6}), 0x1234u);
  ASSERT_EQ(fake.count(), 2u);
  EXPECT_EQ(fake.calls()[1].r3, object);
  EXPECT_EQ(fake.calls()[1].r4, 5u);
  EXPECT_EQ(fake.calls()[1].r5, 6u);
}

TEST_F(DispatcherTest, TypedAnswersReadTheLowWordOfR3) {
  struct Case {
    uint64_t r3;
    uint32_t u32;
    int32_t s32;
    uint8_t u8;
    bool truth;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false},
      {5, 5, 5, 5, true},
      {0xFFFFFFFFu, 0xFFFFFFFFu, -1, 0xFF, true},
      {0x80000000u, 0x80000000u, INT32_MIN, 0, true},          // a set sign bit extends as signed only
      {0xFFFFFFFF00000000ull, 0, 0, 0, false},                       // the upper half alone is no answer
      {0x1234567800000100ull, 0x100, 0x100, 0, true},                // the byte answer looks at the byte only
      {0x00000001FFFFFFFEull, 0xFFFFFFFEu, -2, 0xFE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r3);
    EXPECT_EQ(CallGuestU32(ctx, base(), kEcho, {c.r3}), c.u32);
    EXPECT_EQ(CallGuestS32(ctx, base(), kEcho, {c.r3}), c.s32);
    EXPECT_EQ(CallGuestU8(ctx, base(), kEcho, {c.r3}), c.u8);
    EXPECT_EQ(CallGuestBool(ctx, base(), kEcho, {c.r3}), c.truth);
    EXPECT_EQ(Low32(c.r3), c.u32);
    EXPECT_EQ(LowS32(c.r3), c.s32);
  }
  const uint32_t word = Alloc(4);
  LayWords(word, {0xFFFFFFF6u});
  EXPECT_EQ(LoadS32(base(), word), -10);
}

TEST_F(DispatcherTest, StackFrameIsRestoredAndHoldsLocals) {
  const uint64_t r1 = ctx.r1;
  Call(kLocals);
  EXPECT_EQ(Result(), 17u);
  EXPECT_EQ(ctx.r1, r1);
}

TEST_F(DispatcherTest, StackFrameLiesBelowTheCallersFrameWithItsBackChain) {
  // The caller's frame: its back chain at r1 and its locals just above.
  const uint32_t caller = uint32_t(ctx.r1);
  LayWords(caller, {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u});
  for (uint32_t size : {0u, 1u, 8u, 17u, 100u}) {
    GuestStackFrame frame(ctx, base(), size);
    const uint32_t r1 = uint32_t(ctx.r1);
    EXPECT_EQ(r1 % 16, 0u) << size;
    EXPECT_EQ(Load32(base(), r1), caller) << size;  // back chain names the caller's frame
    EXPECT_GE(frame.Local(0), r1 + 16 + 64) << size;  // locals past the link area and the argument area
    EXPECT_LE(frame.Local(0) + size, caller) << size;  // and below the caller's frame
    FillGuest(base(), frame.Local(0), 0xAB, size);
    EXPECT_EQ(Load32(base(), caller), 0x11111111u) << size;
    EXPECT_EQ(Load32(base(), caller + 12), 0x44444444u) << size;
  }
  EXPECT_EQ(uint32_t(ctx.r1), caller);
}

TEST_F(DispatcherTest, ArgumentsPastEightTravelOnTheStackInTheConsolesPlaces) {
  const uint64_t r1 = ctx.r1;
  std::vector<uint32_t> seen_at;
  FakeAt(kDouble).Does([&](PPCContext& c, uint8_t* b) {
    // The ninth argument's word at r1 + 0x54, the tenth at r1 + 0x5C; the back chain names the caller.
    seen_at = {Load32(b, uint32_t(c.r1) + 0x54), Load32(b, uint32_t(c.r1) + 0x5C), Load32(b, uint32_t(c.r1))};
  });
  CallGuestWithStack(ctx, base(), kDouble, {1, 2, 3, 4, 5, 6, 7, 8, 0x99, 0xAA});
  EXPECT_EQ(seen_at, (std::vector<uint32_t>{0x99, 0xAA, uint32_t(r1)}));
  EXPECT_EQ(ctx.r1, r1);

  uint32_t expected = 0;
  for (uint32_t k = 0; k < 11; ++k) expected += (100 + k) * (k + 1);
  EXPECT_EQ(CallGuestWithStack(ctx, base(), kElevenArguments,
                               {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}),
            expected);
  EXPECT_EQ(ctx.r1, r1);
}

}  // namespace
}  // namespace rex
