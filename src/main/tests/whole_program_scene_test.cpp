// The whole program on a synthetic scene: a game-data folder written by the owners' fixture
// writers, the menu scene's first screen running the game load task through to a running machine
// task, a test screen after it that shows display objects and the overlay kinds and then asks for
// the exit.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/assets/testing/packed_archive.h"
#include "game/assets/testing/table_builder.h"
#include "game/cpu/testing/boot_image.h"
#include "game/cpu/testing/opcode_map.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/heap_walk.h"
#include "game/screens/screen_manager_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "game/top_level/tasks_layout.h"
#include "guest/files.h"
#include "guest/kernel.h"
#include "guest/startup.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace {

namespace sa = game::screens::addr;
namespace tl = game::top_level::addr;
namespace m = game::screens::manager;

// The test's screen: its three phases are fakes at addresses no image address fixes.
constexpr uint32_t kSceneScreenEnter = 0x8FFD0000u, kSceneScreenUpdate = 0x8FFD0004u, kSceneScreenExit = 0x8FFD0008u;
constexpr uint32_t kLoadScreenUpdate = 0x8FFD000Cu;
// Spare screen ids of the menu scene's table: the load screen and the test's screen.
constexpr int32_t kLoadScreen = 0, kSceneScreen = 1;
// Frames the test's screen runs, with the machine running, before it asks for the exit; the kinds
// of the overlay it posts, one a frame from its first update on.
constexpr uint32_t kSceneFrames = 60;
constexpr uint32_t kOverlayPosts[] = {tl::kOverlayPostKind0, tl::kOverlayPostKind1, tl::kOverlayPostKind2,
                                      tl::kOverlayPostKind3, tl::kOverlayPostKind4, tl::kOverlayPostKind5,
                                      tl::kOverlayPostKind6, tl::kOverlayPostKind7, tl::kOverlayPostKind8};
// A run that never reaches the test's screen asks for the exit after this many frames, so the
// checks below fail instead of the test hanging.
constexpr uint32_t kFrameBound = 3000;

// Stand-ins the scene still reaches. The first seven are built elsewhere at the same time; the rest
// are owners' routines not built yet (the scene's loads and the machine task's frame reach them).
// Any other stand-in that logs fails the test.
constexpr uint32_t kToleratedStandIns[] = {
    game::graphics::addr::kVoiceObjectReset,     game::core::addr::kStaticSetupC131,
    game::services::addr::kGlobalTaskCDC4Construct, game::graphics::addr::kDisplayModeState,
    game::input::addr::kStartPressUser,          game::sound::addr::kSoundBankRelease,
    game::graphics::addr::kFontRelease,
    game::text_draw::addr::kDisplayParamsUpdate, game::graphics::addr::kFontLoadStart,
    game::graphics::addr::kFontLoadPoll,         game::sound::addr::kSoundBankLoadStart,
    game::sound::addr::kSoundBankLoadPoll,       game::bridges::addr::kBridgeFramePre,
    game::bridges::addr::kBridgeFramePost,       game::bridges::addr::kStateBuffersAlloc,
    game::text_draw::addr::kListOwnerShowPending, game::text_draw::addr::kListOwnerQueueDraw,
    game::text_draw::addr::kListOwnerResetAll};

// Blocks known to outlive the run, by heap and tag, each with how many may; any other survivor fails.
struct ToleratedSurvivor {
  uint32_t heap;
  const char* tag;
  size_t count;
};
constexpr ToleratedSurvivor kToleratedSurvivors[] = {
    // Known from the run without data.
    {6, "resource staging", 2}, {6, "resource inflate", 1}, {6, "AlignedNew", 5},
    // Left by this scene and not yet explained: the machine's seven memory blocks (nothing in the
    // teardown frees them), the shared buffer and its four tables, and more aligned allocations.
    {6, "machine", 7}, {6, "SharedBuffer", 5}, {6, "AlignedNew", 13}};

class WholeProgramSceneTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    root_ = std::filesystem::temp_directory_path() / ("corvane_scene_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
    guest::files::SetGameDataRoot(root_);
  }
  void TearDown() override {
    GuestTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  void LayScreen(int32_t id, uint32_t enter, uint32_t update, uint32_t exit) {
    namespace sr = game::screens::screen_row;
    const uint32_t row = sa::kScreenTable + uint32_t(id) * sr::kSize;
    rex::Store32(base(), row + sr::kEnter, enter);
    rex::Store32(base(), row + sr::kUpdate, update);
    rex::Store32(base(), row + sr::kExit, exit);
  }
  // The menu scene runs the load screen, then the test's screen.
  void LaySceneList() {
    namespace sr = game::screens::scene_row;
    const uint32_t list = sa::kSceneTable + 0 * sr::kSize + sr::kScreens;
    rex::Store32(base(), list, uint32_t(kLoadScreen));
    rex::Store32(base(), list + 4, uint32_t(kSceneScreen));
    rex::Store32(base(), list + 8, uint32_t(m::kNoScreen));
  }

  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 1);
    LayString(at, text);
    return at;
  }

  // The emulated machine's seven image files: a program that yields each frame and, on its first
  // frame, signals the machine flag; the six data images small and empty. The image's data names
  // them, limits their sizes and lists the program's one hook; the CPU's handler table is the test
  // opcode map.
  void LayMachine() {
    namespace cpu = game::cpu::testing;
    namespace hl = game::emu_hooks;
    namespace ma = game::machine::addr;
    cpu::Assembler program(cpu::boot_image::kCode);
    const auto top = program.NewLabel();
    program.Bind(top);
    const uint32_t hooked = program.Here();
    program << cpu::Ctrl(cpu::op::kNop, 0);  // the hook's displaced instruction
    program.Branch(cpu::op::kBranch, top);
    const std::vector<uint8_t> images[game::machine::blocks::kCount] = {
        cpu::ProgramImage(program), std::vector<uint8_t>(16), std::vector<uint8_t>(16), std::vector<uint8_t>(16),
        std::vector<uint8_t>(16),   std::vector<uint8_t>(16), std::vector<uint8_t>(16)};
    for (uint32_t i = 0; i < game::machine::blocks::kCount; ++i) {
      const std::string name = "machine" + std::to_string(i) + ".bin";
      WriteFile(name, images[i]);
      LayWords(ma::kImageFileNames + 4 * i, {Text(name)});
      LayWords(ma::kImageSizeLimits + 4 * i, {uint32_t(images[i].size())});
      LayString(ma::kBlockTags[i], "machine");  // the tags lie 8 bytes apart
    }
    const uint32_t list = Alloc(2 * hl::hook_entry::kSize);
    LayWords(list, {hooked, hl::addr::kHookFrameYieldStartFlag, 0, 0});
    LayWords(hl::addr::kImageDataHeader + 4 * hl::image_data::kHookList, {list});
    cpu::LayOpcodeMap(base());
  }

  // Runs one of an owner's python writers with the game-data folder as its last argument.
  static bool RunWriter(const std::string& script, const std::string& args, const std::filesystem::path& folder) {
    return rex::testing::RunCommand("/usr/bin/python3 " + script + " " + args + " " + folder.string());
  }

  // The asset-set table, from the text layer's writer.
  void LayAssetSets() {
    ASSERT_TRUE(RunWriter(std::string(TEXT_DRAW_ORACLES) + "/asset_sets.py", "5", root_));
    LayString(game::text_draw::addr::kAssetSetTableFile, "table.bin");
  }

  // The text table, from the text layer's writer, packed in the front-end archive.
  void LayTextTable() {
    rex::testing::OracleFiles files;
    ASSERT_TRUE(RunWriter(std::string(TEXT_DRAW_ORACLES) + "/text_table.py", "make 600", files.folder()));
    std::ifstream in(files.Path("text.bin"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string archive = game::assets::testing::PackedArchive({{"text_en.bin", text}});
    WriteFile("front.arc", std::vector<uint8_t>(archive.begin(), archive.end()));
    namespace td = game::text_draw::addr;
    LayString(td::kTextFileSource, "front.arc");
    LayString(td::kTextFileBaseName, "text");
    LayString(td::kTextFileSuffixA, "_en");
    LayString(td::kTextFileSuffixB, "_en");
    LayString(td::kTextFileExtension, ".bin");
  }

  // The asset catalogue's table, from the catalogue's writer.
  void LayCatalogue() {
    const std::string table = game::assets::testing::BuildTable({}).bytes;
    WriteFile("hd_assets/catalog.bin", std::vector<uint8_t>(table.begin(), table.end()));
  }

  std::filesystem::path root_;
};


// The game's own HeapsInit, run where the test wraps it.
rex::runtime::GuestFunction TranslatedAt(uint32_t address) {
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.address == address && record.kind == rex::runtime::FunctionKind::kTranslated) return record.function;
  }
  return nullptr;
}

TEST_F(WholeProgramSceneTest, TheLoadTaskStartsTheMachineAndTheSceneEndsInAnOrderlyExit) {
  using game::top_level::testing::LiveBlock;
  namespace lt = game::top_level::load_task;
  namespace mc = game::machine::control;
  namespace ma = game::machine::addr;
  LayScreen(kLoadScreen, sa::kGlobalTask3154Enter, kLoadScreenUpdate, sa::kGlobalTask3154Exit);
  LayScreen(kSceneScreen, kSceneScreenEnter, kSceneScreenUpdate, kSceneScreenExit);
  LaySceneList();
  LayMachine();
  LayAssetSets();
  LayTextTable();
  LayCatalogue();

  // Every heap's live blocks once the heaps exist.
  const rex::runtime::GuestFunction heaps_init = TranslatedAt(tl::kHeapsInit);
  ASSERT_NE(heaps_init, nullptr);
  std::vector<LiveBlock> after_init;
  bool heaps_seen = false;
  FakeAt(tl::kHeapsInit).Does([&](PPCContext& c, uint8_t* b) {
    heaps_init(c, b);
    if (!heaps_seen) after_init = game::top_level::testing::LiveBlocks(b);
    heaps_seen = true;
  });

  // The load screen: the load task's own screen, except that the title is skipped once the load
  // waits for it to finish (the catalogue here has no title to play).
  uint32_t frames = 0;
  int32_t deepest_state = -1;
  FakeAt(kLoadScreenUpdate).Does([&](PPCContext& c, uint8_t* b) {
    const int32_t state = int32_t(rex::Load32(b, tl::kGameLoadTask + lt::kState));
    deepest_state = std::max(deepest_state, state);
    if (++frames == kFrameBound) rex::CallGuest(c, b, tl::kRequestExit);
    const bool ended = rex::CallGuest(c, b, sa::kGlobalTask3154Update) & 0xFF;
    c.r3 = ended || state == 22 ? 1 : 0;
  });
  // The test's screen: the machine task resumed, one overlay kind a frame, then the exit.
  bool load_task_alive = true, machine_task_alive = false;
  uint32_t machine_frames_at_enter = 0, scene_frames = 0;
  std::vector<uint32_t> overlay_kinds;
  FakeAt(kSceneScreenEnter).Does([&](PPCContext& c, uint8_t* b) {
    machine_task_alive = rex::CallGuest(c, b, tl::kRegistryIsAlive, {tl::kMachineTask}) & 0xFF;
    rex::CallGuest(c, b, tl::kMachineTaskSetSuspended, {0});
    machine_frames_at_enter = rex::Load32(b, ma::kMachineControlBlock + mc::kFrameCounter);
    c.r3 = 1;
  });
  uint32_t machine_frames = 0;
  FakeAt(kSceneScreenUpdate).Does([&](PPCContext& c, uint8_t* b) {
    namespace ov = game::top_level::overlay;
    if (scene_frames > 0 && scene_frames <= std::size(kOverlayPosts)) {
      overlay_kinds.push_back(rex::Load32(b, tl::kOverlayObject + ov::kKind));
    }
    if (scene_frames < std::size(kOverlayPosts)) rex::CallGuest(c, b, kOverlayPosts[scene_frames], {0, 0});
    if (++scene_frames == kSceneFrames) {
      load_task_alive = rex::CallGuest(c, b, tl::kGameLoadTaskAlive) & 0xFF;
      machine_frames = rex::Load32(b, ma::kMachineControlBlock + mc::kFrameCounter) - machine_frames_at_enter;
      rex::CallGuest(c, b, tl::kRequestExit);
    }
    c.r3 = 0;
  });
  FakeAt(kSceneScreenExit).Does([](PPCContext& c, uint8_t*) { c.r3 = 1; });

  // The game leaves through the title launch once its teardown is done: the heaps are walked there.
  std::vector<LiveBlock> after_run;
  rex::testing::Fake& launch = FakeAt(game::services::addr::kLaunchTitle).Does([&](PPCContext&, uint8_t* b) {
    after_run = game::top_level::testing::LiveBlocks(b);
    guest::EndTitle(guest::TitleEndKind::kTerminateTitle, 0);
  });
  constexpr uint64_t kStepNs = 1'000'000;
  std::atomic<bool> ended{false};
  std::thread clock([&] {
    while (!ended.load()) {
      rex::thread::WaitForFakeSleepers(1);
      if (ended.load()) break;
      rex::chrono::Clock::AdvanceFake(kStepNs);
    }
  });
  const guest::TitleEndRecord end = guest::RunTitle(ctx, base(), {"corvane"});
  ended.store(true);
  rex::chrono::Clock::SetFake(false);
  clock.join();
  rex::chrono::Clock::SetFake(true);

  EXPECT_EQ(end.kind, guest::TitleEndKind::kTerminateTitle);
  EXPECT_EQ(launch.count(), 1u);
  // The load went through the machine's start-up, its flag and the loader job to its last wait.
  EXPECT_EQ(deepest_state, 22);
  EXPECT_FALSE(load_task_alive) << "the load screen's exit ended the load task";
  EXPECT_TRUE(machine_task_alive) << "the load task registered the machine task";
  EXPECT_GE(scene_frames, kSceneFrames) << "the exit is seen a frame after it is asked for";
  EXPECT_GE(machine_frames, kSceneFrames - 2) << "the machine ran a frame in each of the scene's frames";
  EXPECT_EQ(overlay_kinds, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // No unknown address, and no stand-in beyond the tolerated ones.
  const std::set<uint32_t> tolerated(std::begin(kToleratedStandIns), std::end(kToleratedStandIns));
  std::string logged;
  for (const auto& line : LogLines()) {
    EXPECT_EQ(line.text.find("where no function is registered"), std::string::npos) << line.text;
    const size_t open = line.text.find(" ("), tail = line.text.find(") is not built yet");
    if (open == std::string::npos || tail != open + 10) continue;
    const uint32_t address = uint32_t(std::stoul(line.text.substr(open + 2, 8), nullptr, 16));
    EXPECT_TRUE(tolerated.count(address)) << "a stand-in not tolerated logged: " << line.text;
    logged += (logged.empty() ? "" : ", ") + line.text.substr(0, tail + 1);
  }
  RecordProperty("stand_ins_logged", logged);

  // Every heap as HeapsInit left it, but for the tolerated survivors.
  ASSERT_TRUE(heaps_seen);
  std::vector<LiveBlock> survivors;
  std::set_difference(after_run.begin(), after_run.end(), after_init.begin(), after_init.end(),
                      std::back_inserter(survivors));
  std::map<std::pair<uint32_t, std::string>, size_t> allowed;
  for (const auto& t : kToleratedSurvivors) allowed[{t.heap, t.tag}] += t.count;
  std::string unexpected;
  for (const LiveBlock& block : survivors) {
    const std::string tag = game::top_level::testing::TagText(base(), block.tag);
    size_t& left = allowed[{block.heap, tag}];
    if (left > 0) {
      --left;
      continue;
    }
    unexpected += "\n  heap " + std::to_string(block.heap) + " \"" + tag + "\" serial " + std::to_string(block.serial) +
                  " (" + std::to_string(block.size) + " bytes)";
  }
  EXPECT_TRUE(unexpected.empty()) << "blocks left after the run:" << unexpected;
}

}  // namespace
