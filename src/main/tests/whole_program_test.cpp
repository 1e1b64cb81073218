// The program's function table and image data together, linked as the program links them: every
// function word the image data lays names a registered function, and the start-up path that exists
// runs to its end without stopping at an address where nothing is registered.

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/kernel.h"
#include "guest/startup.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/guest_range.h"
#include "rex/memory.h"
#include "rex/testing/guest_test.h"

namespace {

constexpr uint32_t kEntryWindowBase = 0x8F000000u;  // entry points no image address fixes
constexpr uint32_t kEntryWindowEnd = 0x90000000u;
constexpr uint32_t kDataWindowBase = 0x7C000000u;  // data no image address fixes
constexpr uint32_t kDataWindowEnd = 0x7F000000u;

bool NamesAFunction(uint32_t word) {
  const bool code = word - rex::memory::kCodeBase < rex::memory::kCodeSize && (word & 3) == 0;
  return code || (word >= kEntryWindowBase && word < kEntryWindowEnd);
}

class WholeProgramTest : public rex::testing::GuestTest {
 protected:
  // Words in the readable pages of [first, end) that name a function nobody registered.
  std::vector<std::pair<uint32_t, uint32_t>> UnresolvedWords(uint32_t first, uint32_t end) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t page = first; page < end; page += 0x1000) {
      if (!rex::GuestRangeAccessible(page, 0x1000)) continue;
      for (uint32_t a = page; a < page + 0x1000; a += 4) {
        const uint32_t w = rex::Load32(base(), a);
        // The backup block's checksum table holds 16-bit entries, which pair up into such words.
        if (a - game::shell::addr::kCrc16Table < 512) continue;
        // So does the Shift-JIS conversion's table of 16-bit code points.
        if (a - game::text_draw::addr::kSjisUnicodeTable < 2 * 94 * 94) continue;
        if (NamesAFunction(w) && !dispatcher().Lookup(w)) out.emplace_back(a, w);
      }
    }
    return out;
  }
};

TEST_F(WholeProgramTest, EveryFunctionWordTheImageDataLaysIsRegistered) {
  size_t laid = 0;
  for (uint32_t a = rex::memory::kImageBase; a < rex::memory::kImageBase + rex::memory::kImageSize; a += 4) {
    laid += NamesAFunction(rex::Load32(base(), a));
  }
  EXPECT_GT(laid, 0u) << "the image data lays vtables and tables of functions";
  for (auto [where, word] : UnresolvedWords(rex::memory::kImageBase, rex::memory::kImageBase + rex::memory::kImageSize)) {
    ADD_FAILURE() << std::hex << "image word at " << where << " names " << word << ", where nothing is registered";
  }
  for (auto [where, word] : UnresolvedWords(kDataWindowBase, kDataWindowEnd)) {
    ADD_FAILURE() << std::hex << "data word at " << where << " names " << word << ", where nothing is registered";
  }
}

TEST_F(WholeProgramTest, NoTwoFunctionsOfOneKindShareAnAddress) {
  // Owners pick addresses in their own windows; two owners taking one address would leave one of them
  // silently unreachable, so the program's table as a whole must hold one function per address and kind.
  std::map<std::pair<uint32_t, rex::runtime::FunctionKind>, const rex::runtime::FunctionRecord*> seen;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    auto [it, fresh] = seen.try_emplace({record.address, record.kind}, &record);
    if (!fresh && it->second->function != record.function) {
      ADD_FAILURE() << std::hex << record.address << " is taken by both " << it->second->name << " and " << record.name;
    }
  }
}

static std::string_view Unqualified(std::string_view name) {
  const size_t colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

TEST_F(WholeProgramTest, AStandInOnlySharesAnAddressWithTheFunctionItStandsFor) {
  // A stand-in waits for its owner's function and is outranked by it; a translated function of
  // another name at that address is a window collision that leaves the stand-in's callers reaching
  // an unrelated routine.
  using rex::runtime::FunctionKind;
  std::map<uint32_t, const rex::runtime::FunctionRecord*> translated;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind == FunctionKind::kTranslated) translated.emplace(record.address, &record);
  }
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind != FunctionKind::kStandIn) continue;
    auto it = translated.find(record.address);
    if (it != translated.end() && Unqualified(it->second->name) != Unqualified(record.name)) {
      ADD_FAILURE() << std::hex << record.address << ": stand-in " << record.name << " sits under " << it->second->name;
    }
  }
}

// The game's stand-ins that may stay in the program, each with why. A stand-in holds the place of a
// game routine whose owner is not built; once the owner is, the stand-in goes (or its routine, at
// the same address, outranks it). These stay because nothing of their routine is left to build: the
// system fixes nothing of it beyond the answer the stand-in gives.
const std::map<std::string_view, std::string_view>& AllowedGameStandIns() {
  static const std::map<std::string_view, std::string_view> allowed = {
      {"LobbyEventStandIn",
       "the lobby's event slots that no operation is named for: their callers rely on the call alone"},
      {"SndBVoicePoolBuffer0Size",
       "the voice pool's first buffer size is game data that is not at hand; the size given is the routine"},
      {"SndBVoicePoolBuffer1Size",
       "the voice pool's second buffer size is game data that is not at hand; the size given is the routine"},
  };
  return allowed;
}

TEST_F(WholeProgramTest, EveryGameStandInIsOutrankedByItsRoutineOrAllowed) {
  // Game routines that no image address places take their subsystem's window above the platform's
  // block (0x8F000000-0x8F00FFFF); a stand-in there that nothing outranks is a caller reaching a
  // routine that logs once and does nothing.
  constexpr uint32_t kGameWindows = kEntryWindowBase + 0x10000;
  using rex::runtime::FunctionKind;
  std::map<uint32_t, FunctionKind> best;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    auto [it, fresh] = best.try_emplace(record.address, record.kind);
    if (!fresh && record.kind > it->second) it->second = record.kind;
  }
  std::set<std::string_view> standing;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind != FunctionKind::kStandIn || record.address < kGameWindows || record.address >= kEntryWindowEnd) {
      continue;
    }
    if (best.at(record.address) != FunctionKind::kStandIn) continue;
    const std::string_view name = Unqualified(record.name);
    standing.insert(name);
    EXPECT_TRUE(AllowedGameStandIns().contains(name))
        << std::hex << record.address << ": " << name << " stands in for a routine nothing builds";
  }
  // The list keeps only what still stands, so a routine built later leaves it.
  for (const auto& [name, why] : AllowedGameStandIns()) {
    EXPECT_TRUE(standing.contains(name)) << name << " is allowed as a stand-in but no longer is one";
  }
}

TEST_F(WholeProgramTest, NoStandInSitsUnderATranslatedRoutine) {
  // A stand-in under its translated routine never runs in the program: it is dead code that a test
  // linking less than the program reaches instead of the routine (or a fake), and it drifts from the
  // routine unseen. The only ones kept are the platform's own heap entry points, which the console
  // library's code and its tests use in programs that do not link the game's heap group.
  static const std::set<std::string_view> kept = {"OperatorNew", "OperatorNewNoThrow", "OperatorDelete"};
  using rex::runtime::FunctionKind;
  std::set<uint32_t> translated;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind == FunctionKind::kTranslated) translated.insert(record.address);
  }
  std::set<std::string_view> seen_kept;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind != FunctionKind::kStandIn || !translated.contains(record.address)) continue;
    const std::string_view name = Unqualified(record.name);
    if (kept.contains(name)) {
      seen_kept.insert(name);
      continue;
    }
    ADD_FAILURE() << std::hex << record.address << ": stand-in " << record.name << " sits under its translated routine";
  }
  EXPECT_EQ(seen_kept, kept) << "a kept heap entry point no longer sits under a translated routine";
}

TEST_F(WholeProgramTest, EveryHookHasTheBodyItStandsOver) {
  // A wrapping hook runs the function it took the place of, so something must stand beneath it; a
  // stub (named so) replaces its routine and runs nothing beneath.
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind != rex::runtime::FunctionKind::kHook || std::string_view(record.name).find("Stub") != std::string_view::npos) continue;
    EXPECT_NE(dispatcher().LookupReplaced(record.address), nullptr)
        << record.name << " at " << std::hex << record.address << " stands over nothing";
  }
}

TEST_F(WholeProgramTest, TheGamesInitialisersFillTheFirstSlotsInAscendingOrder) {
  // Every owner lays its rows; together they fill the game's 152 slots, each with its own
  // registered initialiser, at guest addresses that ascend with the slot.
  constexpr uint32_t kGameRows = 152;
  uint32_t previous = 0;
  for (uint32_t row = 1; row <= kGameRows; ++row) {
    const uint32_t f = rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (row - 1));
    EXPECT_GT(f, previous) << "row " << row;
    EXPECT_TRUE(f - rex::memory::kCodeBase < rex::memory::kCodeSize) << "row " << row << std::hex << " at " << f;
    EXPECT_NE(dispatcher().Lookup(f), nullptr) << "row " << row;
    previous = f;
  }
}

TEST_F(WholeProgramTest, TheEventDispatchersExitThunkFreesTheListTheListenersJoined) {
  // The screens' listeners join the dispatcher's list through the dispatcher's owner; the exit thunk
  // that the top level registers for the dispatcher's row frees the storage of that same list.
  rex::testing::FakeHeap& heap = UseFakeHeap(game::tl::kOperatorNew, game::tl::kOperatorDelete);
  for (uint32_t listener : {0x40001000u, 0x40002000u, 0x40001000u}) Call(game::res::kEmuEventAddListener, {listener});
  ASSERT_EQ(heap.live_blocks().size(), 1u) << "the list's storage";
  const auto row = std::find_if(std::begin(game::tl::kGlobalRows), std::end(game::tl::kGlobalRows),
                                [](const game::tl::GlobalRowAddresses& r) { return r.object == game::res::kEmuEventDispatcher; });
  ASSERT_NE(row, std::end(game::tl::kGlobalRows)) << "no row of the global objects builds the dispatcher";
  Call(row->thunk);
  EXPECT_TRUE(heap.live_blocks().empty()) << "the storage the listeners were added to is freed";
  const uint32_t list = game::res::kEmuEventDispatcher + game::resources::emu_dispatcher::kListeners;
  for (uint32_t word = 0; word < 3; ++word) EXPECT_EQ(rex::Load32(base(), list + 4 * word), 0u) << "word " << word;
}

TEST_F(WholeProgramTest, TheStartUpPathRunsToTheTitlesEnd) {
  // The whole game without game data: the initialisers, GameInit, frames of the real update and
  // draw, the teardown and the exit walk. Missing data leaves every subsystem empty, never stopped.
  // The exit is asked for once kFrames frames have run; the frame that sees it still renders.
  constexpr uint32_t kFrames = 10;
  uint32_t asked = 0;
  FakeAt(game::top_level::addr::kIsExitRequested).Does([&asked](PPCContext& c, uint8_t*) {
    c.r3 = ++asked > kFrames ? 1 : 0;
  });
  // The game leaves through the title launch, which ends the process outright; here it ends the
  // title instead, so the run comes back to this test and its checks run.
  rex::testing::Fake& launch = FakeAt(game::services::addr::kLaunchTitle).Does([](PPCContext&, uint8_t*) {
    guest::EndTitle(guest::TitleEndKind::kTerminateTitle, 0);
  });
  // The run's threads (the game's, the audio worker's, the audio libraries') wait on the fake clock:
  // a helper moves it on whenever one of them sleeps, and notes the audio engine's output drivers.
  constexpr uint64_t kStepNs = 1'000'000;
  std::atomic<bool> ended{false};
  std::atomic<size_t> peak_drivers{0};
  std::thread clock([&] {
    while (!ended.load()) {
      rex::thread::WaitForFakeSleepers(1);
      if (ended.load()) break;
      peak_drivers.store(std::max(peak_drivers.load(), audio().live_drivers()));
      rex::chrono::Clock::AdvanceFake(kStepNs);
    }
  });
  const guest::TitleEndRecord end = guest::RunTitle(ctx, base(), {"corvane"});
  // The real clock ends the helper's wait for a sleeper; the fake one comes back for the checks.
  ended.store(true);
  rex::chrono::Clock::SetFake(false);
  clock.join();
  rex::chrono::Clock::SetFake(true);
  EXPECT_EQ(end.kind, guest::TitleEndKind::kTerminateTitle);
  EXPECT_EQ(launch.count(), 1u);
  EXPECT_EQ(asked, kFrames + 1) << "one exit query a frame until the exit is seen";
  // Frames presented: the first (GameInit's), the kFrames, the one that sees the exit, and one more
  // while the teardown waits a frame for the objects it asked to end.
  Call(game::top_level::addr::kFrameClockCounter);
  EXPECT_EQ(uint32_t(ctx.r3), kFrames + 3);
  // The boot set-up started the sound output and the base shutdown stopped it: the game's sound
  // layer found its allocator, and the engine's output went with the shutdown.
  for (const auto& line : LogLines()) {
    EXPECT_EQ(line.text.find("no memory for the manager"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("sound library A: lock"), std::string::npos) << line.text;
  }
  EXPECT_GT(peak_drivers.load(), 0u) << "the audio engine opened an output";
  EXPECT_EQ(audio().live_drivers(), 0u) << "the audio engine's output is closed again";

  // Every routine this run reaches is built: no stand-in says it is not. A line of that form must
  // also come from a registered stand-in at its address, with nothing translated there.
  std::map<uint32_t, rex::runtime::FunctionKind> kinds;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    auto [it, fresh] = kinds.try_emplace(record.address, record.kind);
    if (!fresh && record.kind > it->second) it->second = record.kind;
  }
  std::vector<std::string> stand_ins;
  for (const auto& line : LogLines()) {
    EXPECT_EQ(line.text.find("where no function is registered"), std::string::npos) << line.text;
    const size_t open = line.text.find(" ("), tail = line.text.find(") is not built yet");
    if (open == std::string::npos || tail != open + 10) continue;
    const uint32_t address = uint32_t(std::stoul(line.text.substr(open + 2, 8), nullptr, 16));
    const auto it = kinds.find(address);
    EXPECT_TRUE(it != kinds.end() && it->second == rex::runtime::FunctionKind::kStandIn) << line.text;
    stand_ins.push_back(line.text.substr(0, tail + 1));
  }
  std::string listed;
  for (const auto& name : stand_ins) listed += (listed.empty() ? "" : ", ") + name;
  EXPECT_TRUE(stand_ins.empty()) << stand_ins.size() << " stand-ins logged: " << listed;
}

}  // namespace
