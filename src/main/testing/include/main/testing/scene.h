#pragma once
// The whole program on the sample game data, for its test and the frame benchmark: the sample's
// files written to a game-data folder and its image data laid (sample_data/sample_data.h), the menu
// scene's first screen running the game load task through to the running machine task, then a screen
// of the test's that resumes the machine, posts each overlay kind, shows a background colour, a quad
// through the draw queue, a display object whose one element draws a sprite of an asset set the
// screen loads and a picture size whose fit leaves room for the game's fit bars, and asks for the
// exit. The renderer runs on the software Vulkan driver in an offscreen window, connected as the
// program connects it (the GL-style layer's built-in shaders known to it as to the program); the GPU
// plug-in is installed as the program installs it, so its vertical blanks retire the swaps; the audio
// output is the silent one. The test's screens and drawing object are fakes at addresses no image
// address fixes.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/audio_a_core/addresses.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/text_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/models/scene_layout.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/heap_walk.h"
#include "guest/containers.h"
#include "guest/d3d9.h"
#include "guest/files.h"
#include "kv_plume/kv_plume.h"
#include "kv_plume/testing/renderer_fixture.h"
#include "main/host_wiring.h"
#include "main/testing/scene_run.h"
#include "guest/kernel.h"
#include "guest/startup.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/graphics_system.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "sample_data/sample_data.h"

namespace main_testing {

class SceneTest : public kv_plume::testing::RendererTest {
 public:
  // The game's own HeapsInit, run where the scene wraps it.
  static rex::runtime::GuestFunction TranslatedAt(uint32_t address) {
    for (const auto& record : rex::runtime::RegisteredFunctions()) {
      if (record.address == address && record.kind == rex::runtime::FunctionKind::kTranslated) return record.function;
    }
    return nullptr;
  }

 protected:
  void SetUp() override {
    RendererTest::SetUp();
    root_ = std::filesystem::temp_directory_path() / ("corvane_scene_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_);
    guest::files::SetGameDataRoot(root_);
  }
  void TearDown() override {
    RendererTest::TearDown();
    std::filesystem::remove_all(root_);
  }

  void LayScreen(int32_t id, uint32_t enter, uint32_t update, uint32_t exit) {
    const uint32_t row = game::scr::kScreenTable + uint32_t(id) * game::screens::screen_row::kSize;
    rex::Store32(base(), row + game::screens::screen_row::kEnter, enter);
    rex::Store32(base(), row + game::screens::screen_row::kUpdate, update);
    rex::Store32(base(), row + game::screens::screen_row::kExit, exit);
  }
  // The menu scene runs the load screen, then the test's screen.
  void LaySceneList() {
    const uint32_t list = game::scr::kSceneTable + 0 * game::screens::scene_row::kSize + game::screens::scene_row::kScreens;
    rex::Store32(base(), list, uint32_t(kLoadScreen));
    rex::Store32(base(), list + 4, uint32_t(kSceneScreen));
    rex::Store32(base(), list + 8, uint32_t(game::screens::manager::kNoScreen));
  }

  // Once the load task has passed its last set wait: each of its sets that is ready and whose sprite
  // names a texture.
  static void RecordLoadSets(PPCContext& c, uint8_t* b, SceneRun& run) {
    for (uint32_t key : kLoadTaskSets) {
      if (rex::CallGuest(c, b, game::td::kAssetSetPoll, {key}) == 0 &&
          rex::CallGuest(c, b, game::td::kAssetSetGetTexture, {key << 17 | kLoadTaskSetSprite}) != 0) {
        run.load_sets_ready.push_back(key);
      }
    }
  }

  // The model store's entries, and the table model's uploads as the GL-style layer keeps them: each
  // buffer record's GL name leads to the layer's buffer record and its device buffer's data.
  static void RecordModels(uint8_t* b, PPCContext& c, SceneRun& run) {
    const uint32_t set = rex::Load32(b, game::md::kModelSetPointer);
    if (set == 0) return;
    auto count = [b](uint32_t vector, uint32_t size) { return (rex::Load32(b, vector + 4) - rex::Load32(b, vector)) / size; };
    auto uploaded = [b](uint32_t name, uint32_t field, uint32_t bytes) {
      if (name == 0 || name > game::graphics::buffer_manager::kRecordCount) return std::vector<uint8_t>{};
      const uint32_t record = game::graphics::addr::kGlBufferManager + game::graphics::buffer_manager::Record(name - 1);
      const uint32_t resource = rex::Load32(b, record + field);
      if (resource == 0 || rex::Load32(b, record + game::graphics::buffer_record::kStorageSize) < bytes) return std::vector<uint8_t>{};
      std::vector<uint8_t> out(bytes);
      rex::CopyFromGuest(b, rex::Load32(b, resource + guest::kD3DResourceDataOffset), out.data(), bytes);
      return out;
    };
    guest::GuestMap store(c, b, set + game::models::model_set::kStore, game::models::kModelStoreNodeSize);
    for (uint32_t node = store.Begin(); node != store.End(); node = store.Next(node)) {
      const uint32_t entry = store.Payload(node);
      SceneModel model{rex::Load32(b, entry + game::models::model_entry::kKey), rex::Load32(b, entry + game::models::model_entry::kUseCount), {},
                       count(entry + game::models::model_entry::kMaterials, game::models::material::kSize)};
      const uint32_t groups = rex::Load32(b, entry + game::models::model_entry::kGroups);
      for (uint32_t g = 0; g < count(entry + game::models::model_entry::kGroups, game::models::kMeshGroupSize); ++g) {
        const uint32_t group = groups + g * game::models::kMeshGroupSize;
        model.buffers.push_back(count(group, game::models::mesh_buffer::kSize));
        if (model.key != game::models::kModelKeyBase + 4 || model.buffers.back() == 0) continue;
        const uint32_t buffer = rex::Load32(b, group);
        run.table_vertices.push_back(uploaded(rex::Load32(b, buffer + game::models::mesh_buffer::kVertexBuffer), game::graphics::buffer_record::kVertexBuffer,
                                              rex::Load32(b, buffer + game::models::mesh_buffer::kVertexCount) * game::models::kNormalVertexSize));
        run.table_indices.push_back(
            uploaded(rex::Load32(b, buffer + game::models::mesh_buffer::kIndexBuffer), game::graphics::buffer_record::kIndexBuffer, rex::Load32(b, buffer + game::models::mesh_buffer::kIndexCount) * 2));
      }
      run.models.push_back(model);
    }
  }

  // What the test's screen shows, through the game's own paths: the background colour of the
  // frame's clear stage, set as a screen sets it, and a registry object of the test's that queues one
  // quad in the draw queue in each first draw pass (the queues are emptied as the frame's draw begins).
  static void SetSceneBackground(PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, game::graphics::addr::kSharedWordSet, {kSceneBackground});
  }
  static void QueueSceneQuad(PPCContext& c, uint8_t* b) {
    rex::GuestStackFrame frame(c, b, game::text_draw::quad::kRecordSize);
    const uint32_t record = frame.Local();
    const float* at = kSceneQuad;
    for (uint32_t field : {game::text_draw::quad::kX, game::text_draw::quad::kY, game::text_draw::quad::kWidth, game::text_draw::quad::kHeight}) rex::StoreF32(b, record + field, *at++);
    rex::Store32(b, record + game::text_draw::quad::kBlend, 0);
    for (uint32_t k = 0; k < 4; ++k) rex::Store8(b, record + game::text_draw::quad::kColour + k, kSceneQuadColour[k]);
    rex::Store32(b, record + game::text_draw::quad::kLayout, uint32_t(game::graphics::coord_space_entry::kPrimaryIndex));
    constexpr uint32_t kSlot = 0, kCurrentQueue = 0xFFFFFFFFu;
    rex::CallGuest(c, b, game::text_draw::addr::kDrawQueueAddQuad, {record, kSlot, 0, kCurrentQueue});
  }
  // The test's screen's picture size, set through the scene object's source-size step.
  static void SetScenePicture(PPCContext& c, uint8_t* b) {
    const uint32_t scene = rex::Load32(b, game::models::addr::kSceneHandle);
    if (scene == 0) return;
    c.f1 = kScenePicture[0];
    c.f2 = kScenePicture[1];
    rex::CallVirtual(c, b, scene, game::models::scene::kSlotSetSourceSize);
  }

  // The drawing object, in the test's memory (the registry never frees an object): it starts at
  // once, runs until the teardown ends it and ends at once.
  void LaySceneDrawer() {
    drawer_ = Alloc(game::top_level::registry_object::kSize);
    drawer_vtable_ = Alloc(4 * game::top_level::registry_object::kSlotCount);
    for (uint32_t slot = 0; slot < game::top_level::registry_object::kSlotCount; ++slot) {
      LayWords(drawer_vtable_ + 4 * slot, {kSceneDrawerSteps + 4 * slot});
      FakeAt(kSceneDrawerSteps + 4 * slot).Does([slot](PPCContext& c, uint8_t* b) {
        if (slot == game::top_level::registry_object::kSlotDrawA) QueueSceneQuad(c, b);
        c.r3 = slot == game::top_level::registry_object::kSlotStart || slot == game::top_level::registry_object::kSlotEnd ? 1 : slot == game::top_level::registry_object::kSlotUpdate ? 0 : c.r3;
      });
    }
    drawer_name_ = Alloc(16);
    LayString(drawer_name_, "scene drawer");
  }
  void AddSceneDrawer(PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, game::tl::kRegistryObjectConstruct, {drawer_});
    rex::Store32(b, drawer_ + game::top_level::registry_object::kVtable, drawer_vtable_);
    rex::CallGuest(c, b, game::tl::kRegistryAdd, {drawer_, 0, drawer_name_, uint32_t(game::top_level::registry_object::kDefaultPriority)});
  }

  // The sample's files written to the game-data folder and its image data laid.
  void LaySample(Written* written) {
    std::string error;
    EXPECT_TRUE(WriteGameFiles(root_, written, &error)) << error;
    LayImage(base());
  }
  // The whole program run on what is laid, as the program runs it, until the title ends: the
  // renderer on the software Vulkan driver in an offscreen window and the GPU plug-in, connected and
  // installed as the program does, while a helper moves the fake clock whenever one of the run's
  // threads sleeps; or on the real clock, at the game's own pace.
  ProgramRun RunProgram(bool real_clock = false);

  // The folder and the image's data laid, then the whole program run: the load screen, the test's
  // screen for `scene_frames` frames, the exit.
  SceneRun RunScene(uint32_t scene_frames = kSceneFrames);

  // The display objects' evaluation, watched through the object class's own steps: the element
  // keys evaluated, and the walks handed a random tree object's root list; and the load task's
  // question whether its title has finished, answered yes.
  void WatchDisplayObjects(SceneRun& run) {
    const rex::runtime::GuestFunction finished = TranslatedAt(game::as::kIdObjectVcall13);
    FakeAt(game::as::kIdObjectVcall13).Does([&run, finished](PPCContext& c, uint8_t* b) {
      const bool title = uint32_t(c.r3) == rex::Load32(b, game::tl::kGameLoadTask + game::top_level::load_task::kTitleObject);
      finished(c, b);
      if (title && (c.r3 & 0xFF)) run.title_finished = true;
    });
    const rex::runtime::GuestFunction element = TranslatedAt(game::as::kIdObjectEvaluateElement);
    const rex::runtime::GuestFunction list = TranslatedAt(game::as::kIdObjectEvaluateList);
    FakeAt(game::as::kIdObjectEvaluateElement).Does([&run, element](PPCContext& c, uint8_t* b) {
      run.evaluated_keys.insert(rex::Load32(b, uint32_t(c.r4) + game::assets::id_element::kKey));
      element(c, b);
    });
    FakeAt(game::as::kIdObjectEvaluateList).Does([this, &run, list](PPCContext& c, uint8_t* b) {
      const uint32_t obj = uint32_t(c.r3);
      if (std::find(random_objects_.begin(), random_objects_.end(), obj) != random_objects_.end() &&
          uint32_t(c.r4) == rex::Load32(b, obj + game::assets::id_object::kRootList)) {
        ++run.random_lists_walked;
      }
      list(c, b);
    });
  }
  // One display object of each random tree group's first item, hidden (drawing is not what these
  // show) and looping, so that it is evaluated every frame until the test's screen ends.
  void ShowRandomTreeObjects(PPCContext& c, uint8_t* b) {
    for (uint32_t group : kRandomTreeGroups) {
      rex::GuestStackFrame frame(c, b, game::assets::id_desc::kSize);
      const uint32_t desc = frame.Local();
      rex::CallGuest(c, b, game::as::kIdObjectDescInit, {desc});
      rex::Store32(b, desc + game::assets::id_desc::kKey, group << 16 | kFirstItems[std::find(std::begin(kCatalogueGroups),
                                                                           std::end(kCatalogueGroups), group) -
                                                                 std::begin(kCatalogueGroups)]);
      const uint32_t id = uint32_t(rex::CallGuest(c, b, game::as::kIdObjectCreate, {desc}));
      guest::GuestMap(c, b, desc + game::assets::id_desc::kKeyMap, game::assets::kKeyMapNodeSize).Release();
      rex::CallGuest(c, b, game::as::kIdObjectVcall16, {id, 1});
      rex::CallGuest(c, b, game::as::kIdObjectVcall17, {id, 1});
      random_ids_.push_back(id);
      random_objects_.push_back(uint32_t(rex::CallGuest(c, b, game::as::kIdObjectFind, {id})));
    }
  }
  // The sprite object, once the screen's asset set is ready: shown, looping, at kSpriteAt and
  // scaled, its element drawn each frame by the game's draw walk.
  void ShowSpriteObject(PPCContext& c, uint8_t* b, SceneRun& run) {
    if (sprite_id_ != 0) {
      run.sprite_frames += rex::CallGuest(c, b, game::as::kIdObjectFind, {sprite_id_}) != 0;
      return;
    }
    if (rex::CallGuest(c, b, game::text_draw::addr::kAssetSetPoll, {kSpriteSet}) != 0) return;
    run.sprite_texture = rex::CallGuest(c, b, game::text_draw::addr::kAssetSetGetTexture, {kSpriteDrawKey}) != 0;
    rex::GuestStackFrame frame(c, b, game::assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(c, b, game::as::kIdObjectDescInit, {desc});
    rex::Store32(b, desc + game::assets::id_desc::kKey, kSpriteGroup << 16 | kSpriteItemKey);
    rex::StoreF32(b, desc + game::assets::id_desc::kPosition, kSpriteAt[0]);
    rex::StoreF32(b, desc + game::assets::id_desc::kPosition + 4, kSpriteAt[1]);
    rex::StoreF32(b, desc + game::assets::id_desc::kScale, kSpriteScale);
    rex::StoreF32(b, desc + game::assets::id_desc::kScale + 4, kSpriteScale);
    sprite_id_ = uint32_t(rex::CallGuest(c, b, game::as::kIdObjectCreate, {desc}));
    guest::GuestMap(c, b, desc + game::assets::id_desc::kKeyMap, game::assets::kKeyMapNodeSize).Release();
    rex::CallGuest(c, b, game::as::kIdObjectVcall17, {sprite_id_, 1});
  }

  // At the test screen's last frame: the random tree objects still alive (then given up), the
  // sprite object given up, and the items of the overlay slots' objects.
  void RecordDisplayObjects(PPCContext& c, uint8_t* b, SceneRun& run) {
    if (sprite_id_ != 0) rex::CallGuest(c, b, game::as::kIdObjectQueueDestroy, {sprite_id_});
    for (uint32_t id : random_ids_) {
      run.random_objects += rex::CallGuest(c, b, game::as::kIdObjectFind, {id}) != 0;
      rex::CallGuest(c, b, game::as::kIdObjectQueueDestroy, {id});
    }
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const uint32_t id = rex::Load32(b, game::tl::kOverlayObject + game::top_level::overlay::kSlots + 4 * slot);
      const uint32_t obj = id ? uint32_t(rex::CallGuest(c, b, game::as::kIdObjectFind, {id})) : 0;
      run.overlay_items.push_back(obj ? rex::Load32(b, obj + game::assets::id_object::kItem) : 0);
    }
  }

  std::filesystem::path root_;
  std::vector<uint32_t> random_ids_, random_objects_;
  uint32_t drawer_ = 0, drawer_vtable_ = 0, drawer_name_ = 0;
  uint32_t sprite_id_ = 0;
};

inline SceneRun SceneTest::RunScene(uint32_t scene_frames) {
  using game::top_level::testing::LiveBlock;
  SceneRun run;
  LayScreen(kLoadScreen, game::scenes::addr::kGlobalTask3154Enter, kLoadScreenUpdate, game::scenes::addr::kGlobalTask3154Exit);
  LayScreen(kSceneScreen, kSceneScreenEnter, kSceneScreenUpdate, kSceneScreenExit);
  LaySceneList();
  Written written;
  LaySample(&written);
  run.sprite_texel = written.sprite_texel;
  run.model_table = written.model_table;
  // The fit bars beside the test screen's picture: the settings' bars flag (the fill flag clear: bars
  // left and right).
  rex::Store32(base(), game::models::addr::kDisplayFitSettings + game::models::display_fit::kBarsFlag, 1);
  LaySceneDrawer();

  // Every heap's live blocks once the heaps exist.
  const rex::runtime::GuestFunction heaps_init = TranslatedAt(game::tl::kHeapsInit);
    FakeAt(game::tl::kHeapsInit).Does([&](PPCContext& c, uint8_t* b) {
    heaps_init(c, b);
    if (!run.heaps_seen) run.after_heaps_init = game::top_level::testing::LiveBlocks(b);
    run.heaps_seen = true;
  });

  // The load screen: the load task's own screen, watched. The load ends when its title has played
  // to its end.
  uint32_t frames = 0;
  FakeAt(kLoadScreenUpdate).Does([&](PPCContext& c, uint8_t* b) {
    const int32_t state = int32_t(rex::Load32(b, game::tl::kGameLoadTask + game::top_level::load_task::kState));
    if (state >= kLoadPastSetWaits && run.deepest_load_state < kLoadPastSetWaits) RecordLoadSets(c, b, run);
    run.deepest_load_state = std::max(run.deepest_load_state, state);
    if (++frames == kFrameBound) rex::CallGuest(c, b, game::tl::kRequestExit);
    const bool ended = rex::CallGuest(c, b, game::scenes::addr::kGlobalTask3154Update) & 0xFF;
    if (ended) run.load_ended_itself = frames < kFrameBound;
    c.r3 = ended ? 1 : 0;
  });
  WatchDisplayObjects(run);
  // The test's screen: the machine task resumed, one overlay kind a frame, then the exit.
  uint32_t machine_frames_at_enter = 0;
  // The device's vertical-blank and retired-swap counts.
  // The vertical blank thread moves these counts as the game runs: read as it writes them.
  auto device_count = [](uint8_t* b, uint32_t offset) {
    const uint32_t device = rex::Load32(b, game::graphics::addr::kGlDeviceBlock + game::graphics::device_block::kActiveDevice);
    return device ? rex::AtomicWord32(b, device + offset).Load() : 0;
  };
  uint32_t vblanks_at_enter = 0, retired_at_enter = 0;
  // The music stream's play requests.
  const rex::runtime::GuestFunction stream_play = TranslatedAt(game::sound::addr::kSoundStreamPlay);
  FakeAt(game::sound::addr::kSoundStreamPlay).Does([&run, stream_play](PPCContext& c, uint8_t* b) {
    run.stream_plays.emplace_back(rex::LoadString(b, uint32_t(c.r4), 64), uint32_t(c.r5) & 0xFF);
    stream_play(c, b);
  });
  FakeAt(kSceneScreenEnter).Does([&](PPCContext& c, uint8_t* b) {
    run.machine_task_alive = rex::CallGuest(c, b, game::tl::kRegistryIsAlive, {game::tl::kMachineTask}) & 0xFF;
    const uint32_t player = rex::Load32(b, game::sound::addr::kSoundStream + game::sound::stream::kPlayer);
    run.title_music_paused =
        player != 0 && rex::CallGuest(c, b, game::audio_a_core::addr::kSndAIsPlayerPaused, {player}) == 1;
    // The engine's mix as the driver takes it, frame by frame: the audio worker's queued blocks, then
    // library B's output, asked for here as the worker asks for it.
    for (uint32_t k = 0; k < kMixBlocks; ++k) {
      rex::CallGuest(c, b, game::sound::addr::kAudioWorkerRenderBlock, {rex::Load32(b, game::sound::addr::kWorker)});
    }
    if (audio().Pull(kMixFrames)) {
      for (const std::vector<float>& frame : audio().Frames()) {
        ++run.mix_frames;
        run.mix_not_numbers += uint32_t(std::count_if(frame.begin(), frame.end(), [](float v) { return !std::isfinite(v); }));
      }
    }
    run.fonts_processed = rex::Load8(b, game::graphics::addr::kFontSet + game::graphics::font_set::kProcessed) != 0;
    run.text_table = rex::Load32(b, game::text_draw::addr::kTextTable) != 0;
    run.sound_bank = rex::CallGuest(c, b, game::sound::addr::kSoundDataFind, {game::tl::kSoundBankName}) != 0 &&
                     rex::CallGuest(c, b, game::sound::addr::kSoundDataPoll, {game::tl::kSoundBankName}) == 0;
    for (size_t g = 0; g < std::size(kCatalogueGroups); ++g) {
      run.first_items.push_back(uint32_t(
          rex::CallGuest(c, b, game::assets::addr::kAssetCatalogGetItem, {(kCatalogueGroups[g] << 16) | kFirstItems[g]})));
    }
    RecordModels(b, c, run);
    rex::CallGuest(c, b, game::tl::kMachineTaskSetSuspended, {0});
    ShowRandomTreeObjects(c, b);
    rex::CallGuest(c, b, game::text_draw::addr::kAssetSetRequest, {kSpriteSet});
    SetSceneBackground(c, b);
    SetScenePicture(c, b);
    AddSceneDrawer(c, b);
    machine_frames_at_enter = rex::Load32(b, game::mc::kMachineControlBlock + game::machine::control::kFrameCounter);
    vblanks_at_enter = device_count(b, guest::kD3DVblankCountOffset);
    retired_at_enter = device_count(b, guest::kD3DSwapsRetiredOffset);
    c.r3 = 1;
  });
  FakeAt(kSceneScreenUpdate).Does([&](PPCContext& c, uint8_t* b) {
    if (run.scene_frames > 0 && run.scene_frames <= std::size(kOverlayPosts)) {
      run.overlay_kinds.push_back(rex::Load32(b, game::tl::kOverlayObject + game::top_level::overlay::kKind));
    }
    if (run.scene_frames < std::size(kOverlayPosts)) rex::CallGuest(c, b, kOverlayPosts[run.scene_frames], {0, 0});
    ShowSpriteObject(c, b, run);
    if (++run.scene_frames == scene_frames) {
      run.load_task_alive = rex::CallGuest(c, b, game::tl::kGameLoadTaskAlive) & 0xFF;
      run.machine_frames = rex::Load32(b, game::mc::kMachineControlBlock + game::machine::control::kFrameCounter) - machine_frames_at_enter;
      run.vblanks = device_count(b, guest::kD3DVblankCountOffset) - vblanks_at_enter;
      run.swaps_retired = device_count(b, guest::kD3DSwapsRetiredOffset) - retired_at_enter;
      RecordDisplayObjects(c, b, run);
      run.scene_frame = Presented();
      rex::CallGuest(c, b, game::tl::kRequestExit);
    }
    c.r3 = 0;
  });
  // The screen's exit lets its asset set go.
  FakeAt(kSceneScreenExit).Does([](PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, game::text_draw::addr::kAssetSetRelease, {kSpriteSet});
    c.r3 = 1;
  });

  // The game's frames from the exit request on: the last one the render callback presented, and the
  // presents that follow it.
  const rex::runtime::GuestFunction render = TranslatedAt(game::tl::kGameFrameCallback);
  FakeAt(game::tl::kGameFrameCallback).Does([this, &run, render, scene_frames](PPCContext& c, uint8_t* b) {
    render(c, b);
    if (run.scene_frames < scene_frames) return;
    ++run.frames_from_exit;
    run.game_frame = Presented();
    run.presents_after_game = 0;
  });
  const rex::runtime::GuestFunction swap = TranslatedAt(game::graphics::addr::kGlSwapBuffers);
  FakeAt(game::graphics::addr::kGlSwapBuffers).Does([&run, swap](PPCContext& c, uint8_t* b) {
    swap(c, b);
    ++run.presents_after_game;
  });

  // The game leaves through the title launch once its teardown is done, which would end the process;
  // here the exit walk runs instead, the heaps are walked after it, and the title ends.
  FakeAt(game::services::addr::kLaunchTitle).Does([&run](PPCContext& c, uint8_t* b) {
    ++run.launches;
    guest::RunExitSequence(c, b, false);
    run.after_run = game::top_level::testing::LiveBlocks(b);
    guest::EndTitle(guest::TitleEndKind::kTerminateTitle, 0);
  });
  const ProgramRun program = RunProgram();
  run.end = program.end;
  run.renderer_ready = program.renderer_ready;
  run.gpu_ready = program.gpu_ready;
  run.last_frame = program.last_frame;
  run.present_give_ups = program.present_give_ups;

  return run;
}

inline ProgramRun SceneTest::RunProgram(bool real_clock) {
  ProgramRun run;
  constexpr uint64_t kStepNs = 1'000'000;
  std::atomic<bool> ended{false};
  std::thread clock;
  if (real_clock) {
    rex::chrono::Clock::SetFake(false);
  } else {
    clock = std::thread([&] {
      while (!ended.load()) {
        rex::thread::WaitForFakeSleepers(1);
        if (ended.load()) break;
        rex::chrono::Clock::AdvanceFake(kStepNs);
      }
    });
  }
  corvane::ConnectHost();
  AppWindow();
  run.renderer_ready = kv_plume::Init();
  // The GPU plug-in's vertical blanks, on the guest clock, reach the device's interrupt callback,
  // which retires the submitted swaps.
  if (std::unique_ptr<rex::system::IGraphicsSystem> gpu = rex::system::LoadGpuPlugin("plume")) {
    run.gpu_ready = gpu->SetupGuestGpu(&dispatcher(), &kernel()) == 0;
    if (run.gpu_ready) rex::system::SetGraphicsSystem(std::move(gpu));
  }
  run.end = guest::RunTitle(ctx, base(), {"game:\\default.xex"});
  run.last_frame = Presented();
  // Its threads sleep on the fake clock, so it is shut down while the clock still moves.
  rex::system::SetGraphicsSystem(nullptr);
  run.present_give_ups = rex::Load32(base(), game::graphics::addr::kGlPresentWaitGiveUps);
  ended.store(true);
  rex::chrono::Clock::SetFake(false);
  if (clock.joinable()) clock.join();
  rex::chrono::Clock::SetFake(true);
  return run;
}

}  // namespace main_testing
