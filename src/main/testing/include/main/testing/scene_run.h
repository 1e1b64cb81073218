#pragma once
// What the whole-program scene run is set up with (the test's screen and drawing object, the frames it
// runs, what it shows and plays) and the records of what a run saw (main/testing/scene.h runs it).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/testing/heap_walk.h"
#include "guest/kernel.h"
#include "kv_plume/testing/renderer_fixture.h"
#include "sample_data/sample_data.h"

namespace main_testing {

// The test's screen: its three phases are fakes at addresses no image address fixes.
constexpr uint32_t kSceneScreenEnter = 0x8FFD0000u, kSceneScreenUpdate = 0x8FFD0004u, kSceneScreenExit = 0x8FFD0008u;
constexpr uint32_t kLoadScreenUpdate = 0x8FFD000Cu;
// The test's drawing object: a registry object whose six virtual steps are fakes from here on.
constexpr uint32_t kSceneDrawerSteps = 0x8FFD0100u;
// Spare screen ids of the menu scene's table: the load screen and the test's screen.
constexpr int32_t kLoadScreen = 0, kSceneScreen = 1;
using namespace sample_data;  // the sample's groups, items, sets and sprite
// Frames the test's screen runs, with the machine running, before it asks for the exit; the kinds
// of the overlay it posts, one a frame from its first update on.
constexpr uint32_t kSceneFrames = 60;
constexpr uint32_t kOverlayPosts[] = {game::tl::kOverlayPostKind0, game::tl::kOverlayPostKind1, game::tl::kOverlayPostKind2,
                                      game::tl::kOverlayPostKind3, game::tl::kOverlayPostKind4, game::tl::kOverlayPostKind5,
                                      game::tl::kOverlayPostKind6, game::tl::kOverlayPostKind7, game::tl::kOverlayPostKind8};
// What the test's screen shows: the background colour it sets (red, green, blue in the word's
// high bytes) and a quad of one colour (red, green, blue, alpha bytes) over the middle of the
// primary coordinate space (layout 16), queued each frame.
constexpr uint32_t kSceneBackground = 0x2060A000u;
constexpr uint8_t kSceneQuadColour[4] = {0xE0, 0x40, 0x20, 0xFF};
constexpr float kSceneQuad[4] = {320.0f, 180.0f, 640.0f, 360.0f};  // x, y, width, height
// The display object the test's screen shows and the game draws: the sample's sprite item, standing
// at kSpriteAt in its item's space, scaled kSpriteScale times.
constexpr float kSpriteAt[2] = {96.0f, 64.0f}, kSpriteScale = 8.0f;
// The fit bars the game's mesh drawing puts beside the picture in every frame: the test's fit
// settings ask for them, and the test's screen gives the scene object a source picture of 1200 x 720,
// which the 1280 x 720 display fits with a free strip of 40 pixels on each side, in the sample's bar
// colour.
constexpr float kScenePicture[2] = {1200.0f, 720.0f};
constexpr uint32_t kFitBar = 40;
// The load task's first state after its last set wait.
constexpr int32_t kLoadPastSetWaits = 13;
// A run that never reaches the test's screen asks for the exit after this many frames, so the
// checks below fail instead of the test hanging.
constexpr uint32_t kFrameBound = 3000;
// The audio engine's mix the test's screen takes as it begins: blocks of library B's output it asks
// the audio worker for, more than the reverb's longest line holds (so what its comb sections feed back
// comes out), then engine frames enough to play them after the blocks the worker had queued.
constexpr uint32_t kMixBlocks = 16, kMixFrames = 24;

// A model store entry: its key, use count, each group's buffer count and its material count.
struct SceneModel {
  uint32_t key = 0, uses = 0;
  std::vector<uint32_t> buffers;
  uint32_t materials = 0;
  bool operator==(const SceneModel&) const = default;
};

// How a run of the whole program went.
struct ProgramRun {
  guest::TitleEndRecord end;
  bool renderer_ready = false;          // the renderer came up on the software driver
  bool gpu_ready = false;               // the GPU plug-in loaded and set up its guest side
  kv_plume::testing::Image last_frame;  // what was presented last
  uint32_t present_give_ups = 0;        // presents that stopped waiting for an outstanding swap
};

// What a run of the scene saw.
struct SceneRun {
  guest::TitleEndRecord end;
  size_t launches = 0;
  int32_t deepest_load_state = -1;     // the load task's furthest state
  bool load_task_alive = true;         // at the end of the test's screen
  std::vector<uint32_t> first_items;   // each group's first item when the test's screen began
  bool load_ended_itself = false;      // the load screen ended as the load task finished the title
  bool title_finished = false;         // the title object held at its end when the load ended
  std::set<uint32_t> evaluated_keys;   // element keys the display objects evaluated, test's screen
  uint32_t random_objects = 0;         // display objects of random trees alive at the screen's end
  uint32_t random_lists_walked = 0;    // evaluation walks handed their root lists
  std::vector<uint32_t> overlay_items;  // the item of each overlay slot's object after the last post
  bool fonts_processed = false;        // the font set's data file read, when the test's screen began
  bool text_table = false;             // a text table installed, when the test's screen began
  bool sound_bank = false;             // the load task's sound bank listed and done loading, then
  bool machine_task_alive = false;     // when the test's screen began
  // Each request to play the music stream (the name and the hold flag), and whether the title stream's
  // player was paused when the test's screen began.
  std::vector<std::pair<std::string, uint32_t>> stream_plays;
  bool title_music_paused = true;
  uint32_t mix_frames = 0;             // frames of the engine's mix rendered when the test's screen began
  uint32_t mix_not_numbers = 0;        // and their samples that are not numbers
  uint32_t scene_frames = 0;           // updates of the test's screen
  uint32_t machine_frames = 0;         // machine frames during the test's screen
  std::vector<uint32_t> overlay_kinds;  // the overlay's kind a frame after each post
  std::vector<game::top_level::testing::LiveBlock> after_heaps_init, after_run;
  bool heaps_seen = false;
  bool renderer_ready = false;          // the renderer came up on the software driver
  bool gpu_ready = false;               // the GPU plug-in loaded and set up its guest side
  uint32_t present_give_ups = 0;        // presents that stopped waiting for an outstanding swap
  uint32_t vblanks = 0;                 // vertical blanks the device saw during the test's screen
  uint32_t swaps_retired = 0;           // and the swaps they retired
  kv_plume::testing::Image scene_frame;  // what the renderer presented last when the exit was asked for
  kv_plume::testing::Image game_frame;   // what the game's render callback presented last (in the teardown)
  kv_plume::testing::Image last_frame;   // what was presented last, at the end of the run
  uint32_t frames_from_exit = 0;         // render callbacks from the frame that asked for the exit on
  uint32_t presents_after_game = 0;      // presents after the game's last render callback
  std::vector<uint8_t> sprite_texel;     // the set texture's first texel as Pillow decodes its file
  uint32_t sprite_frames = 0;            // test-screen frames the sprite object was alive in
  bool sprite_texture = false;           // the sprite's draw key named a texture once its set was ready
  std::vector<uint32_t> load_sets_ready;  // the load task's sets ready with their texture once it passed its set waits
  std::vector<SceneModel> models;        // the model store's entries when the test's screen began
  // The table model's groups: what the GL-style layer's buffers of each group's vertices and
  // indices hold then, and the block the scene laid.
  std::vector<std::vector<uint8_t>> table_vertices, table_indices;
  std::vector<uint8_t> model_table;
};


}  // namespace main_testing
