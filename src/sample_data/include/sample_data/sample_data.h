#pragma once
// The sample game data: a small synthetic game-data folder for this build, written by the owners'
// fixture writers, and the image's own data that goes with it. It is test data, not game content.
//
// The folder holds the emulated machine's seven images (a tiny program that asks for the title's music
// once and then yields each frame, the six data images small and empty), the asset-set table with the
// sets the load task asks for and one more (each with a sprite of a one-colour DXT1 texture), the text
// table in the front-end archive, the catalogue's table and a package for each group the load task
// requests (items written whole, or random item trees), the font data file, a sound bank and the
// title's music. The image's own data (the files' names, the emulated CPU's handler table, the
// program's hook list and its sound command's music record, the built-in shader texts, the coordinate
// space, the drawing constants and fit settings, the six-group model's table block, audio library B's
// filter-design constants) is laid into guest memory by LayImage, and the folder carries it as its
// default.xex in this build's unpacked form.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_data {

// The catalogue groups the load task requests (the title's first) and the first item key of each
// group's package: the items the title and the overlay play, written whole; groups 2 and 9 hold
// random item trees, keys 200, 201, ...
inline constexpr uint32_t kCatalogueGroups[] = {19, 1, 0, 17, 2, 9, 8};
inline constexpr uint32_t kFirstItems[] = {0x43, 6, 2, 0x40, 200, 200, 0x1D};
inline constexpr uint32_t kRandomTreeGroups[] = {2, 9};
// Element keys of the written items: the title's element (both region classes') and its text box
// corners, the overlay's back, frame, picture and message elements and its message layout.
inline constexpr uint32_t kTitleElements[] = {1199, 1213}, kTitleBox[] = {1554, 1555};
inline constexpr uint32_t kOverlayElements[] = {113, 86, 112, 115, 116, 117, 557, 82, 1431};
// A sprite item: the second item of group 0's package, one element whose one-frame sequence names a
// sprite of the asset-set table's set 118 (the table writer's set 2 for the sample's seed: its sprite
// 232 lies at position 5 of its sprite table, 21 x 8 texels of its one texture).
inline constexpr uint32_t kSpriteSet = 118, kSpriteSetIndex = 2, kSpriteItem = 232, kSpritePosition = 5;
inline constexpr uint32_t kSpriteDrawKey = kSpriteSet << 17 | kSpriteItem;
inline constexpr uint32_t kSpriteGroup = 0, kSpriteItemKey = kFirstItems[2] + 1, kSpriteElement = 700;
inline constexpr float kSpriteSize[2] = {21.0f, 8.0f};
// Every set's texture: a DXT1 file of one colour.
inline constexpr uint16_t kSpriteTexel = 0xFD20;  // 5:6:5, orange
inline constexpr uint32_t kSpriteTextureSide = 32;
// The asset sets the load task requests: the title's, the two of its fonts' stage, then six more.
// The table holds each after the seed's seven sets (indices 7, 8, ...), with one sprite (item 1) of
// the same texture as set 118's.
inline constexpr uint32_t kLoadTaskSets[] = {21, 0, 1, 3, 2, 19, 4, 11, 10};
inline constexpr uint32_t kLoadTaskSetFirstIndex = 7, kLoadTaskSetSprite = 1;
// The fit bars' colour (red, green, blue, alpha bytes): the image's first packed colour.
inline constexpr uint8_t kFitBarColour[4] = {0x30, 0xC0, 0x50, 0xFF};
// What the title shows: the background the menu scene and the end of the load set (the word the
// image's two colour pointers point at: red, green and blue in its high bytes), and the overlay's
// frame (kind 7, group 8's item 0x1D, element 557) as a picture of one of the load task's sets: its
// sprite (16 x 8 texels) at kFramePictureAt in the selected coordinate space, scaled
// kFramePictureScale times.
inline constexpr uint32_t kBackground = 0x20406000u;
inline constexpr uint32_t kFramePictureSet = 3;
inline constexpr uint32_t kFramePictureDrawKey = kFramePictureSet << 17 | kLoadTaskSetSprite;
inline constexpr float kFramePictureAt[2] = {320.0f, 200.0f}, kFramePictureScale = 40.0f;
// The frame size the image's selected coordinate space (the configuration word's 13) has.
inline constexpr uint32_t kScreenWidth = 1280, kScreenHeight = 720;
inline constexpr uint32_t kSelectedSpace = 13;

// The title's music, a WAVE file the load task starts held as the title stream. The machine's program
// releases it at its start: its sound command (the code in the register named here) finds the
// music record that names the title stream.
inline constexpr const char* kTitleMusicFile = "title.wav";
inline constexpr uint32_t kTitleMusicCommand = 0x300, kMusicCommandRegister = 16;

// What writing the files found out, for the checks of those who run on them.
struct Written {
  // The set texture's first texel as Pillow decodes its file (blue, green, red, alpha).
  std::vector<uint8_t> sprite_texel;
  // The six-group model's table block, as the image holds it.
  std::vector<uint8_t> model_table;
};

// Writes the game's files into `folder` (created when missing). False, with the reason, when a writer
// fails.
bool WriteGameFiles(const std::filesystem::path& folder, Written* written, std::string* error);
// Lays the sample's image data into guest memory (the image range and the data window committed).
void LayImage(uint8_t* base);
// Writes the folder's default.xex: the image data LayImage lays, as records over what the image held
// in `base` before (which it leaves laid). False, with the reason, when it cannot be written.
bool WriteEntryImage(const std::filesystem::path& folder, uint8_t* base, std::string* error);

}  // namespace sample_data
