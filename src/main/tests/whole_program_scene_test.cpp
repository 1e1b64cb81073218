// The whole program on the synthetic scene: the load task through to the running machine task,
// the overlay kinds, then the exit; no unknown address, no stand-in but the tolerated ones, and the
// heaps as HeapsInit left them but for the tolerated survivors.

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/models/testing/model_tables.h"
#include "main/testing/scene.h"

namespace {

using namespace main_testing;

// Stand-ins the scene may still reach (none now); any other stand-in that logs fails the test.
const std::set<uint32_t> kToleratedStandIns = {};

// Blocks the game keeps until the process ends, by heap and tag, each with how many; any other
// survivor fails. Nothing in the teardown or the exit walk frees these, and none of them holds
// anything that would have to be written out, so leaving them to the end of the process loses
// nothing. Entries of one tag add up.
struct ToleratedSurvivor {
  uint32_t heap;
  const char* tag;
  size_t count;
};
constexpr ToleratedSurvivor kToleratedSurvivors[] = {
    // The emulated machine's seven memory blocks: allocated once, at its first start-up stage, and
    // never freed (the exit walk releases only the seven image files' handles).
    {6, "machine", 7},
    // The run recording's sample and entity arrays: allocated once, at the machine's set-up, and never
    // freed (the bridges' exit clean-up frees the rewind ring's buffers, not these).
    {6, "recording", 2},
    // The shared buffer, made once at the machine's device set-up and kept until the program ends, and
    // the four work-mesh blocks of the loader worker's last run, which only a next run would free.
    {6, "SharedBuffer", 5},
    // The GL-style layer's own allocations; the layer has no shutdown: its block pool's descriptor,
    // the storage of its 26 matrix stacks, its program table and the code copies of the six built-in
    // programs (programs are never deleted).
    {6, "GlNew", 34},
    // Objects from operator new. The shared buffer's six vectors (the three texture sets' entries, the
    // vertex store, the transformed positions and face vectors), made with it and never released.
    {6, "AlignedNew", 6},
    // The overlay's two display objects of the last kind posted, each with its key map's head node.
    // The teardown's first update ends the identifier-object system (priority 4) before the overlay
    // (priority 2), whose end step then queues the two for destruction; with the system ended nothing
    // flushes that queue again, and the exit walk frees only the id map's nodes and the queue's
    // storage, not the objects.
    {6, "AlignedNew", 4},
    // The application object, which the game's main creates and nothing destroys, and the shader
    // program set's variant array, loaded at game initialisation and kept for the rest of the run.
    {6, "AlignedNew", 2}};

using kv_plume::testing::Image;
using kv_plume::testing::Pixel;

// The test's background as the frame holds it: the clear stage's three bytes of the word, alpha 0.
constexpr Pixel kBackground{uint8_t(kSceneBackground >> 8), uint8_t(kSceneBackground >> 16),
                            uint8_t(kSceneBackground >> 24), 0};
constexpr Pixel kQuad{kSceneQuadColour[2], kSceneQuadColour[1], kSceneQuadColour[0], kSceneQuadColour[3]};
constexpr Pixel kBar{kFitBarColour[2], kFitBarColour[1], kFitBarColour[0], kFitBarColour[3]};

// Within the fit bars at the frame's left and right edges.
bool InFitBar(uint32_t x, uint32_t) { return x < kFitBar || x >= kv_plume::kFrameWidth - kFitBar; }

// Pixels of the frame that are not `expected` at (x, y), the first few of them described.
template <typename Expected>
std::string WrongPixels(const Image& frame, Expected&& expected) {
  size_t wrong = 0;
  std::ostringstream first;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      const Pixel want = expected(x, y), got = frame.at(x, y);
      if (got == want) continue;
      if (++wrong <= 4) first << " (" << x << "," << y << ") " << got << " not " << want << ";";
    }
  }
  return wrong ? std::to_string(wrong) + " pixels differ:" + first.str() : "";
}

class WholeProgramSceneTest : public SceneTest {};

TEST_F(WholeProgramSceneTest, TheLoadTaskStartsTheMachineAndTheSceneEndsInAnOrderlyExit) {
  using game::top_level::testing::LiveBlock;
  const SceneRun run = RunScene();
  EXPECT_EQ(run.end.kind, guest::TitleEndKind::kTerminateTitle);
  EXPECT_EQ(run.launches, 1u);
  // The load went through the machine's start-up, its flag and the loader job to its last wait,
  // and ended there once its title had played to its end marker and held.
  EXPECT_EQ(run.deepest_load_state, 22);
  EXPECT_TRUE(run.title_finished) << "the title object held at its end";
  EXPECT_TRUE(run.load_ended_itself) << "the load task ended the load screen";
  EXPECT_FALSE(run.load_task_alive) << "the load screen's exit ended the load task";
  EXPECT_TRUE(run.machine_task_alive) << "the load task registered the machine task";
  EXPECT_GE(run.scene_frames, kSceneFrames) << "the exit is seen a frame after it is asked for";
  EXPECT_GE(run.machine_frames, kSceneFrames - 2) << "the machine ran a frame in each of the scene's frames";
  EXPECT_TRUE(run.renderer_ready) << "the renderer came up on the software driver";
  EXPECT_TRUE(run.gpu_ready) << "the GPU plug-in came up";
  EXPECT_GT(run.vblanks, 0u) << "the GPU plug-in's vertical blanks reached the device";
  EXPECT_GT(run.swaps_retired, 0u) << "the vertical blanks retired the swaps";
  // How often a present still stopped waiting before a vertical blank depends on the machine's load.
  RecordProperty("present_give_ups", std::to_string(run.present_give_ups));
  EXPECT_TRUE(run.fonts_processed) << "the font data file was read";
  EXPECT_TRUE(run.text_table) << "the text table was installed";
  EXPECT_TRUE(run.sound_bank) << "the sound bank was loaded";
  // The title's music: the load task starts it held, and the machine's program releases it with its
  // sound command as it starts; the engine's mix of it and library B's output is made of numbers.
  EXPECT_EQ(run.stream_plays,
            (std::vector<std::pair<std::string, uint32_t>>{{kTitleMusicFile, 1}, {kTitleMusicFile, 0}}));
  EXPECT_FALSE(run.title_music_paused);
  EXPECT_EQ(run.mix_frames, kMixFrames);
  EXPECT_EQ(run.mix_not_numbers, 0u) << "of " << kMixFrames * rex::audio::kFrameSamples * rex::audio::kFrameChannels;
  // Every group the load requested came in through the resource manager from its package; the
  // title's group (the first) went again with the load task's end.
  ASSERT_EQ(run.first_items.size(), std::size(kCatalogueGroups));
  EXPECT_EQ(run.first_items[0], 0u) << "group " << kCatalogueGroups[0] << " is released";
  for (size_t i = 1; i < run.first_items.size(); ++i) {
    EXPECT_NE(run.first_items[i], 0u) << "group " << kCatalogueGroups[i] << " has its package's items";
  }
  EXPECT_EQ(run.overlay_kinds, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Every asset set the load task asked for came in from its archive, its sprite's texture with it.
  EXPECT_EQ(run.load_sets_ready, std::vector<uint32_t>(std::begin(kLoadTaskSets), std::end(kLoadTaskSets)));

  // Display objects beyond the title: the items of the packages played and evaluated, the title's
  // nested text box, each overlay kind's elements, the message kind's two objects still up at the
  // end; and the objects of random trees evaluated every frame without the walk leaving their data.
  const auto evaluated = [&](uint32_t key) { return run.evaluated_keys.count(key) == 1; };
  EXPECT_TRUE(evaluated(kTitleElements[0]) || evaluated(kTitleElements[1])) << "the title's element";
  for (uint32_t key : kTitleBox) EXPECT_TRUE(evaluated(key)) << "the title's nested element " << key;
  for (uint32_t key : {113u, 86u, 112u, 115u, 557u, 82u, 1431u}) EXPECT_TRUE(evaluated(key)) << "overlay element " << key;
  ASSERT_EQ(run.overlay_items.size(), 2u);
  EXPECT_EQ(run.overlay_items[0], run.first_items[1]) << "kind 8's back is group 1's item";
  EXPECT_EQ(run.overlay_items[1], run.first_items[3]) << "kind 8's message is group 17's item";
  EXPECT_EQ(run.random_objects, std::size(kRandomTreeGroups));
  EXPECT_GE(run.random_lists_walked, std::size(kRandomTreeGroups) * (kSceneFrames - 2))
      << "each random tree's root list walked a frame";

  // The built-in models, built at start-up: nine entries, each used once, one group of one buffer
  // but the table model's six groups of one buffer with their three materials; and the table model's
  // buffers hold, as the GL-style layer keeps them, its groups' slices of the block the image holds
  // (nothing draws these models).
  std::vector<SceneModel> built;
  for (uint32_t m = 0; m < 9; ++m) {
    built.push_back(m == 4 ? SceneModel{game::models::kModelKeyBase + m, 1, std::vector<uint32_t>(6, 1), 3}
                           : SceneModel{game::models::kModelKeyBase + m, 1, {1}, 0});
  }
  EXPECT_EQ(run.models, built);
  ASSERT_EQ(run.table_vertices.size(), game::models::model_tables::kGroupCount);
  ASSERT_EQ(run.table_indices.size(), game::models::model_tables::kGroupCount);
  for (uint32_t g = 0; g < game::models::model_tables::kGroupCount; ++g) {
    const game::models::model_tables::Group& t = game::models::model_tables::kGroups[g];
    const auto slice = [&](uint32_t offset, uint32_t bytes) {
      return std::vector<uint8_t>(run.model_table.begin() + offset, run.model_table.begin() + offset + bytes);
    };
    EXPECT_EQ(run.table_vertices[g], slice(t.vertex_offset, t.vertex_count * game::models::kNormalVertexSize)) << "group " << g;
    EXPECT_EQ(run.table_indices[g], slice(t.index_offset, t.index_count * 2)) << "group " << g;
    // The writer's data is sound as the layer holds it: indices within the group, unit normals.
    uint32_t outside = 0, not_unit = 0;
    for (size_t k = 0; k + 1 < run.table_indices[g].size(); k += 2) {
      outside += (uint32_t(run.table_indices[g][k]) << 8 | run.table_indices[g][k + 1]) >= t.vertex_count;
    }
    for (size_t v = 0; v + game::models::kNormalVertexSize <= run.table_vertices[g].size(); v += game::models::kNormalVertexSize) {
      double length = 0;
      for (uint32_t f = 0; f < 3; ++f) {
        const uint8_t* at = run.table_vertices[g].data() + v + 12 + 4 * f;
        const float n = std::bit_cast<float>(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
        length += double(n) * n;
      }
      not_unit += std::fabs(length - 1.0) > 1e-6;
    }
    EXPECT_EQ(outside, 0u) << "group " << g << ": indices past its vertices";
    EXPECT_EQ(not_unit, 0u) << "group " << g << ": normals not of unit length";
  }

  // The frames on the software driver. While the test's screen ran, the frame showed its background
  // (cleared into the post-effect target, resolved and drawn back as the full-screen quad) and over
  // it the draw queue's quad, pixel for pixel where the screen camera puts the primary space, and the
  // fit bars of the screen's picture at the left and right edges.
  ASSERT_EQ(run.scene_frame.width, kv_plume::kFrameWidth) << "a frame was presented";
  ASSERT_EQ(run.scene_frame.height, kv_plume::kFrameHeight);
  const auto in_quad = [](uint32_t x, uint32_t y) {
    return x >= kSceneQuad[0] && x < kSceneQuad[0] + kSceneQuad[2] && y >= kSceneQuad[1] && y < kSceneQuad[1] + kSceneQuad[3];
  };
  // And the display object of the sprite item, drawn by the game's own walk (object, element list,
  // element, frame sequence, frame, draw queue, sprite command): the texel of the set's texture, as
  // Pillow decodes its file, over the sprite's rectangle scaled from the object's position, pixel
  // for pixel.
  ASSERT_TRUE(run.sprite_texture) << "the sprite's set was loaded with its texture";
  EXPECT_GE(run.sprite_frames, kSceneFrames / 2) << "the sprite object was up while the screen ran";
  ASSERT_EQ(run.sprite_texel.size(), 4u);
  const Pixel sprite{run.sprite_texel[2], run.sprite_texel[1], run.sprite_texel[0], 0xFF};
  const auto in_sprite = [](uint32_t x, uint32_t y) {
    return x >= kSpriteAt[0] && x < kSpriteAt[0] + kSpriteSize[0] * kSpriteScale && y >= kSpriteAt[1] &&
           y < kSpriteAt[1] + kSpriteSize[1] * kSpriteScale;
  };
  EXPECT_EQ(WrongPixels(run.scene_frame,
                        [&](uint32_t x, uint32_t y) {
                          return InFitBar(x, y) ? kBar : in_sprite(x, y) ? sprite : in_quad(x, y) ? kQuad : kBackground;
                        }),
            "");
  // The end of the run. The frame that asked for the exit and the next, which sees the request,
  // render as before; the teardown's first call ends every registry object (each at once, but an
  // ending object counts as ending until the next apply removes it), so one more frame renders, the
  // game's last. Nothing of the registry draws in it (ending objects are not drawn, and what an update
  // step queues is cleared as the draw begins); the game's mesh drawing still puts the fit bars
  // beside the picture: the clear stage's background and the two bars, pixel for pixel. The
  // teardown's second call completes, the loop stops without rendering, and the shell's shutdown
  // clears and presents once more: the run's last present, the game's background everywhere, neither
  // the renderer's clear colour nor black.
  EXPECT_EQ(run.frames_from_exit, 3u) << "the request's frame, the frame that sees it, one teardown frame";
  ASSERT_EQ(run.game_frame.width, kv_plume::kFrameWidth);
  EXPECT_EQ(WrongPixels(run.game_frame, [](uint32_t x, uint32_t y) { return InFitBar(x, y) ? kBar : kBackground; }), "");
  EXPECT_EQ(run.presents_after_game, 1u) << "the shell's shutdown frame";
  ASSERT_EQ(run.last_frame.width, kv_plume::kFrameWidth);
  EXPECT_EQ(WrongPixels(run.last_frame, [](uint32_t, uint32_t) { return kBackground; }), "");

  // No unknown address, and no stand-in beyond the tolerated ones.
  const std::set<uint32_t>& tolerated = kToleratedStandIns;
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
  ASSERT_TRUE(run.heaps_seen);
  std::vector<LiveBlock> survivors;
  std::set_difference(run.after_run.begin(), run.after_run.end(), run.after_heaps_init.begin(), run.after_heaps_init.end(),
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
  // A tolerated survivor that no longer survives is taken out of the list, so the list stays exact.
  for (const auto& [where, left] : allowed) {
    EXPECT_EQ(left, 0u) << "heap " << where.first << " \"" << where.second << "\" keeps " << left
                        << " fewer blocks than tolerated";
  }
}

}  // namespace
