#include "sample_data/sample_data.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>
#include <utility>

#include "game/assets/addresses.h"
#include "game/assets/testing/item_package.h"
#include "game/assets/testing/packed_archive.h"
#include "game/assets/testing/table_builder.h"
#include "game/audio_b_modules/addresses.h"
#include "game/bridges/addresses.h"
#include "game/cpu/testing/boot_image.h"
#include "game/cpu/testing/opcode_map.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/graphics/addresses.h"
#include "game/graphics/testing/font_file.h"
#include "game/graphics/text_layout.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/models/testing/model_tables.h"
#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/testing/bank_writer.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "kv_plume/shader_blobs.h"
#include "kv_plume/testing/texture_fixture.h"
#include "rex/entry_image.h"
#include "rex/guest_access.h"
#include "rex/memory.h"
#include "rex/testing/oracle.h"
#include "sample_data/addresses.h"

namespace sample_data {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// ---- The game's files ----

bool WriteFile(const fs::path& folder, const std::string& relative, const std::string& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories((folder / relative).parent_path(), ec);
  std::ofstream out(folder / relative, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (out) return true;
  *error = "cannot write " + (folder / relative).string();
  return false;
}
bool WriteFile(const fs::path& folder, const std::string& relative, const std::vector<uint8_t>& bytes,
               std::string* error) {
  return WriteFile(folder, relative, std::string(bytes.begin(), bytes.end()), error);
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs one of the owners' python writers with a folder as its last argument.
bool RunWriter(const std::string& script, const std::string& args, const fs::path& folder) {
  return rex::testing::RunCommand("/usr/bin/python3 " + script + " " + args + " " + folder.string());
}

// The emulated machine's program: once, at its start, its sound command asks for the title's music
// (the command's code in register 16, the hook at the instruction after it), which releases the
// load task's held start of the title stream, as the game's own emulated program starts its music;
// then it yields each frame (the frame hook at the loop's instruction).
struct MachineProgram {
  std::vector<uint8_t> image;
  uint32_t sound_hook = 0, frame_hook = 0;
};
MachineProgram Program() {
  MachineProgram out;
  game::cpu::testing::Assembler program(game::cpu::testing::boot_image::kCode);
  program << game::cpu::testing::MemInsn(game::cpu::testing::op::kLoadAddress, game::cpu::testing::Am::kOffset, {kMusicCommandRegister, 0, 0, 0, kTitleMusicCommand});
  out.sound_hook = program.Here();
  program << game::cpu::testing::Ctrl(game::cpu::testing::op::kNop, 0);  // the sound hook's displaced instruction
  const auto top = program.NewLabel();
  program.Bind(top);
  out.frame_hook = program.Here();
  program << game::cpu::testing::Ctrl(game::cpu::testing::op::kNop, 0);  // the frame hook's displaced instruction
  program.Branch(game::cpu::testing::op::kBranch, top);
  out.image = game::cpu::testing::ProgramImage(program);
  return out;
}

// The machine's seven image files: the program, the six data images small and empty.
std::vector<std::vector<uint8_t>> MachineImages() {
  std::vector<std::vector<uint8_t>> images = {Program().image};
  for (uint32_t i = 1; i < game::machine::blocks::kCount; ++i) images.emplace_back(16);
  return images;
}
std::string MachineImageName(uint32_t i) { return "machine" + std::to_string(i) + ".bin"; }

// The asset-set table from the text layer's writer with the load task's sets added, and the archives
// of set 118 and of the load task's sets: the writer's sprite tables and a texture archive of our
// own, one DXT1 file of one colour (the writer's texture members are placeholders).
bool WriteAssetSets(const fs::path& folder, Written* written, std::string* error) {
  rex::testing::OracleFiles scratch;
  std::string keys;
  for (uint32_t key : kLoadTaskSets) keys += (keys.empty() ? "" : ",") + std::to_string(key);
  if (!RunWriter(std::string(TEXT_DRAW_ORACLES) + "/asset_sets.py", "5 " + keys, scratch.folder())) {
    *error = "the asset-set writer failed";
    return false;
  }
  const std::string expect = FileBytes(scratch.folder() / "expect.txt");
  const std::string sprite_line = "S " + std::to_string(kSpriteDrawKey) + " " + std::to_string(kSpriteSetIndex) + " " +
                                  std::to_string(kSpritePosition) + " 0\n";
  if (expect.find("P index " + std::to_string(kSpriteSetIndex) + " " + std::to_string(kSpriteSet) + " ") ==
          std::string::npos ||
      expect.find(sprite_line) == std::string::npos) {
    *error = "the asset-set writer's set " + std::to_string(kSpriteSetIndex) + " is not the sprite's";
    return false;
  }
  // The blocks: both colours the same, every index 0.
  std::vector<uint8_t> blocks;
  for (uint32_t b = 0; b < (kSpriteTextureSide / 4) * (kSpriteTextureSide / 4); ++b) {
    blocks.insert(blocks.end(), {uint8_t(kSpriteTexel), uint8_t(kSpriteTexel >> 8), uint8_t(kSpriteTexel),
                                 uint8_t(kSpriteTexel >> 8), 0, 0, 0, 0});
  }
  if (written) {
    written->sprite_texel = kv_plume::testing::PillowDecodeDds(scratch.Path("texture.dds"), "DXT1", kSpriteTextureSide,
                                                               kSpriteTextureSide, blocks);
    if (written->sprite_texel.size() != size_t(kSpriteTextureSide) * kSpriteTextureSide * 4) {
      *error = "Pillow cannot decode the sets' texture";
      return false;
    }
    written->sprite_texel.resize(4);
  }
  const std::vector<uint8_t> dds = kv_plume::testing::DdsFile("DXT1", kSpriteTextureSide, kSpriteTextureSide, blocks);
  const std::string textures = game::assets::testing::PlainArchive({{"t0.dds", std::string(dds.begin(), dds.end())}});
  auto write_set = [&](uint32_t index) {
    const std::string set = "set" + std::to_string(index);
    const std::string sprites = FileBytes(scratch.folder() / (set + ".sprites"));
    const std::string archive = game::assets::testing::PackedArchive({{"sprites", sprites}, {"textures", textures}});
    if (sprites.empty() || archive.empty()) {
      *error = "the archive of " + set + " could not be written";
      return false;
    }
    return WriteFile(folder, "sets/" + set + ".arc", archive, error);
  };
  if (!write_set(kSpriteSetIndex)) return false;
  for (uint32_t k = 0; k < std::size(kLoadTaskSets); ++k) {
    const uint32_t index = kLoadTaskSetFirstIndex + k;
    if (expect.find("P index " + std::to_string(index) + " " + std::to_string(kLoadTaskSets[k]) + " ") ==
        std::string::npos) {
      *error = "the asset-set writer did not add set " + std::to_string(kLoadTaskSets[k]);
      return false;
    }
    if (!write_set(index)) return false;
  }
  return WriteFile(folder, "table.bin", FileBytes(scratch.folder() / "table.bin"), error);
}

// The text table, from the text layer's writer, packed in the front-end archive.
bool WriteTextTable(const fs::path& folder, std::string* error) {
  rex::testing::OracleFiles scratch;
  if (!RunWriter(std::string(TEXT_DRAW_ORACLES) + "/text_table.py", "make 740", scratch.folder())) {
    *error = "the text-table writer failed";
    return false;
  }
  const std::string archive = game::assets::testing::PackedArchive({{"text_en.bin", FileBytes(scratch.Path("text.bin"))}});
  if (archive.empty()) {
    *error = "the front-end archive could not be written";
    return false;
  }
  return WriteFile(folder, "front.arc", archive, error);
}

// The font data file, from the layer's font-file writer (one record for font 1), in the archive the
// font set reads it from.
bool WriteFonts(const fs::path& folder, std::string* error) {
  const std::vector<uint8_t> font = game::graphics::testing::FontFile({{1, 0x00, 1, 1, 20, {{0x41, 1, 5, 5, 1, 7}}}});
  const std::string archive =
      font.empty() ? std::string() : game::assets::testing::PackedArchive({{"FontData", std::string(font.begin(), font.end())}});
  if (archive.empty()) {
    *error = "the font data file could not be written";
    return false;
  }
  return WriteFile(folder, "hd_/fontdata.fmh", archive, error);
}

// The sound bank the load task asks for, from library B's bank writer.
bool WriteSoundBank(const fs::path& folder, std::string* error) {
  const auto bank = game::sound_b_processing::testing::RunBankWriter(BANK_ORACLE, "sections-15");
  if (bank.bytes.empty()) {
    *error = "the sound bank writer failed";
    return false;
  }
  return WriteFile(folder, "sound.bank", bank.bytes, error);
}

// The items the title and the overlay play, by catalogue group: layout elements (kind 1 with an empty
// frame sequence: points, not pictures) in a nested list, and the elements the display objects
// select, with the markers their ranges name.
std::vector<game::assets::testing::PackageItem> Items(uint32_t group) {
  auto element = [](uint32_t key, uint8_t kind = 0, int32_t child = -1, std::vector<game::assets::testing::PackageMarker> markers = {},
                    float x = 0.0f, float y = 0.0f) {
    game::assets::testing::PackageElement e;
    e.key = key;
    e.kind = kind;
    e.child = child;
    e.markers = std::move(markers);
    e.x = x;
    e.y = y;
    return e;
  };
  constexpr uint8_t kPoint = 1, kNested = 3;
  game::assets::testing::PackageItem item;
  switch (group) {
    case 19:  // the title: from the start markers at 0 to the end marker 1551 at 20, its text box
      item.sequences = {{}};
      item.lists = {{element(kTitleBox[0], kPoint, 0, {}, 100.0f, 500.0f),
                     element(kTitleBox[1], kPoint, 0, {}, 1180.0f, 560.0f)},
                    {}};
      for (uint32_t key : kTitleElements) {
        item.lists[1].push_back(element(key, kNested, 0, {{1217, 0.0f}, {1223, 0.0f}, {1225, 0.0f}, {1551, 20.0f}}));
      }
      break;
    case 1:  // the overlay's backs; 113's range marker 20
      item.lists = {{element(113, 0, -1, {{20, 10.0f}}), element(86), element(112), element(115), element(116),
                     element(117)}};
      break;
    case 0: {  // and the sprite item: one frame of the sprite's draw key
      item.lists = {{element(82)}};
      game::assets::testing::PackageItem sprite;
      sprite.sequences = {{uint16_t(kSpriteSize[0]), uint16_t(kSpriteSize[1]), 1.0f, {kSpriteDrawKey}}};
      sprite.lists = {{element(kSpriteElement, kPoint, 0)}};
      return {item, sprite};
    }
    case 8: {  // the overlay's frame: one picture
      item.sequences = {{16, 8, 1.0f, {kFramePictureDrawKey}}};
      game::assets::testing::PackageElement frame = element(557, kPoint, 0, {}, kFramePictureAt[0], kFramePictureAt[1]);
      frame.scale_x = frame.scale_y = kFramePictureScale;
      item.lists = {{frame}};
      break;
    }
    case 17:  // the message and its layout, whose points the overlay prints at
      item.sequences = {{}};
      item.lists = {{element(1449, kPoint, 0, {}, 200.0f, 200.0f), element(1456, kPoint, 0, {}, 200.0f, 260.0f),
                     element(1457, kPoint, 0, {}, 1080.0f, 460.0f)},
                    {element(1431), element(1436, kNested, 0, {{1101, 0.0f}})}};
      break;
    default: break;
  }
  return {item};
}

// The asset catalogue: its table from the catalogue's table writer, and a package for each group the
// load task requests, packed by the catalogue's archive writer around item data from its package
// writers: the written items above, or random trees (items 200, 201, ...) for groups 2 and 9.
bool WriteCatalogue(const fs::path& folder, std::string* error) {
  std::vector<game::assets::testing::TableRecord> records;
  for (size_t g = 0; g < std::size(kCatalogueGroups); ++g) {
    const uint32_t group = kCatalogueGroups[g];
    std::string data;
    if (std::find(std::begin(kRandomTreeGroups), std::end(kRandomTreeGroups), group) != std::end(kRandomTreeGroups)) {
      // Seeds for which the writer gives a package of at least one item.
      const uint32_t seed = group == 2 ? 7 : 8;
      rex::testing::OracleFiles scratch;
      if (!RunWriter(std::string(CATALOGUE_ORACLES) + "/package_tree.py", std::to_string(seed) + " 0",
                     scratch.folder())) {
        *error = "the package-tree writer failed";
        return false;
      }
      data = FileBytes(scratch.Path("data.bin"));
    } else {
      data = game::assets::testing::BuildItemPackage(Items(group));
    }
    if (data.size() <= 8) {
      *error = "the package of group " + std::to_string(group) + " is empty";
      return false;
    }
    const std::string file = "group" + std::to_string(group) + ".far";
    game::assets::testing::TableRecord record{group, "group " + std::to_string(group), file, 0, {}};
    for (uint32_t k = 0; k < uint8_t(data[3]); ++k) record.items.push_back({kFirstItems[g] + k, "item"});
    records.push_back(record);
    const std::string archive = game::assets::testing::PackedArchive({{"items", data}});
    if (archive.empty() || !WriteFile(folder, "hd_assets/" + file, archive, error)) {
      if (error->empty()) *error = "the archive of group " + std::to_string(group) + " could not be written";
      return false;
    }
  }
  return WriteFile(folder, "hd_assets/catalog.bin", game::assets::testing::BuildTable(records).bytes, error);
}

// The title's music: two seconds of a 440 Hz tone, 48 kHz stereo, 16-bit, written by Python's wave
// module.
bool WriteTitleMusic(const fs::path& folder, std::string* error) {
  const fs::path path = folder / kTitleMusicFile;
  const std::string script =
      "import math, struct, sys, wave\n"
      "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)\n"
      "w.writeframes(b''.join(struct.pack('<hh', v, v) for v in "
      "(int(8000 * math.sin(2 * math.pi * 440 * n / 48000)) for n in range(96000))))\n"
      "w.close()\n";
  rex::testing::OracleFiles scratch;
  { std::ofstream(scratch.Path("tone.py")) << script; }
  if (!rex::testing::RunCommand("/usr/bin/python3 " + scratch.Path("tone.py") + " " + path.string())) {
    *error = "the title music could not be written";
    return false;
  }
  return true;
}

// ---- The image's own data ----

// Texts and records that have no image address of their own, laid one after the other in the
// sample's block.
class ImageTexts {
 public:
  explicit ImageTexts(uint8_t* base) : base_(base) {}
  uint32_t Text(const std::string& text) {
    const uint32_t at = Place(uint32_t(text.size()) + 1);
    rex::StoreString(base_, at, text);
    return at;
  }
  uint32_t Place(uint32_t bytes) {
    const uint32_t at = next_;
    next_ += (bytes + 15u) & ~15u;
    return at;
  }

 private:
  uint8_t* base_;
  uint32_t next_ = addr::kImageTexts;
};

// The machine's file names, size limits and block tags; the program's one hook; the CPU's handler
// table (the test opcode map); the run recording's tags.
void LayMachine(uint8_t* base, ImageTexts& texts) {
  const std::vector<std::vector<uint8_t>> images = MachineImages();
  for (uint32_t i = 0; i < game::machine::blocks::kCount; ++i) {
    rex::Store32(base, game::mc::kImageFileNames + 4 * i, texts.Text(MachineImageName(i)));
    rex::Store32(base, game::mc::kImageSizeLimits + 4 * i, uint32_t(images[i].size()));
    rex::StoreString(base, game::mc::kBlockTags[i], "machine");  // the tags lie 8 bytes apart
  }
  const MachineProgram program = Program();
  const uint32_t hooks[][2] = {{program.sound_hook, game::resources::addr::kHookSoundCommand},
                               {program.frame_hook, game::eh::kHookFrameYieldStartFlag},
                               {0, 0}};
  const uint32_t list = texts.Place(uint32_t(std::size(hooks)) * game::emu_hooks::hook_entry::kSize);
  for (uint32_t k = 0; k < std::size(hooks); ++k) {
    rex::Store32(base, list + k * game::emu_hooks::hook_entry::kSize + game::emu_hooks::hook_entry::kAddress, hooks[k][0]);
    rex::Store32(base, list + k * game::emu_hooks::hook_entry::kSize + game::emu_hooks::hook_entry::kHandler, hooks[k][1]);
  }
  rex::Store32(base, game::eh::kImageDataHeader + 4 * game::emu_hooks::image_data::kHookList, list);
  // The sound command's music record: past the records that start numbered tracks, a record plays
  // the stream it names.
  const uint32_t music = game::resources::addr::kSoundMusicTable + (game::resources::sound_tables::kMusicLastTrack + 1) * game::resources::sound_tables::kMusicRecord;
  rex::Store32(base, music, kTitleMusicCommand);
  rex::Store32(base, music + 4, game::tl::kTitleStreamName);
  game::cpu::testing::LayOpcodeMap(base);
  rex::StoreString(base, game::bridges::addr::kRecordingSampleTag, "recording");
  rex::StoreString(base, game::bridges::addr::kRecordingEntityTag, "recording");
}

// The names of the asset sets' files and members, the text table's file, the sound bank, the title's
// music; the
// catalogue's playback step factor (one time unit of an item of rate 1 a frame).
void LayFileNames(uint8_t* base) {
  rex::StoreString(base, game::td::kAssetSetTableFile, "table.bin");
  rex::StoreString(base, game::td::kAssetSetPathPrefix, "sets/");
  rex::StoreString(base, game::td::kAssetSetSpriteMember, "sprites");
  rex::StoreString(base, game::td::kAssetSetTextureMember, "textures");
  rex::StoreString(base, game::td::kTextFileSource, "front.arc");
  rex::StoreString(base, game::td::kTextFileBaseName, "text");
  rex::StoreString(base, game::td::kTextFileSuffixA, "_en");
  rex::StoreString(base, game::td::kTextFileSuffixB, "_en");
  rex::StoreString(base, game::td::kTextFileExtension, ".bin");
  rex::StoreString(base, game::tl::kSoundBankName, "sound.bank");
  rex::StoreString(base, game::tl::kTitleStreamName, kTitleMusicFile);
  rex::StoreF32(base, game::assets::addr::kStepFactor, 1.0f);
}

// The renderer's side: the GL-style layer's built-in shader texts (those the program has shaders
// for), their entry-point name, the coordinate space the start-up selects at the frame's size, and the
// clear stage's colour scale (a byte of the background word to a channel of 0..1).
void LayRenderer(uint8_t* base, ImageTexts& texts) {
  for (size_t i = 0; i < kv_shader_blobs::kBuiltinProgramCount; ++i) {
    rex::Store32(base, game::gfx::kGlShaderSources + 4 * uint32_t(i), texts.Text(kv_shader_blobs::kBuiltinPrograms[i].text));
  }
  rex::Store32(base, game::gfx::kGlShaderEntryPoint, texts.Text("main"));
  rex::Store32(base, game::gfx::kCoordSpaceTable + kSelectedSpace * game::graphics::coord_space_entry::kSize + game::graphics::coord_space_entry::kWidth, kScreenWidth);
  rex::Store32(base, game::gfx::kCoordSpaceTable + kSelectedSpace * game::graphics::coord_space_entry::kSize + game::graphics::coord_space_entry::kWidth + 4, kScreenHeight);
  rex::StoreF32(base, game::td::kClearColourScale, 1.0f / 255.0f);
}

// The background word both of the image's colour pointers name.
void LayBackground(uint8_t* base, ImageTexts& texts) {
  const uint32_t word = texts.Place(4);
  rex::Store32(base, word, kBackground);
  rex::Store32(base, game::tl::kTextColourPointer, word);
  rex::Store32(base, game::tl::kSharedWordDefaultPointer, word);
}

// The drawing constants: the camera's default field of view, near and far distances, the screen
// projection's far distance and the angle and ratio its field of view comes from (tan 45 degrees
// times 0.5: the image plane lies 720 away, and the screen camera puts a point of the primary space on
// its pixel), the blend table's first row as plain alpha blending, the display objects' colour factor
// (a colour of 0..1 to its byte), and for the fit bars (which the fit settings leave off) their colour
// and the mesh drawing's default model-view matrix (row-major), which takes the bars' display pixels
// to the clip square, top row at the top.
void LayDrawing(uint8_t* base) {
  rex::StoreF32(base, game::md::kProjectionDefaults + game::models::projection_params::kFieldOfView, 1.0f);
  rex::StoreF32(base, game::md::kProjectionDefaults + game::models::projection_params::kNear, 1.0f);
  rex::StoreF32(base, game::md::kProjectionDefaults + game::models::projection_params::kFar, 10000.0f);
  rex::StoreF32(base, game::md::kScreenFarDistance, 10000.0f);
  rex::StoreF64(base, game::md::kCameraPhi, 0.78539816339744830962);
  rex::StoreF32(base, game::md::kCameraRatio, 0.5f);
  constexpr uint32_t kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kOne = 1, kZero = 0;
  const uint32_t blend[] = {kSrcAlpha, kOneMinusSrcAlpha, kOne, kZero};
  for (uint32_t k = 0; k < 4; ++k) rex::Store32(base, game::td::kDrawBlendTable + 4 * k, blend[k]);
  rex::StoreF32(base, game::assets::addr::kColourFactor, 255.0f);
  const uint32_t packed = rex::Load32(base, game::md::PackedColorPointer(1));
  for (uint32_t k = 0; k < 4; ++k) rex::Store8(base, packed + k, kFitBarColour[k]);
  const float w = float(kScreenWidth), h = float(kScreenHeight);
  const float to_clip[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  const uint32_t matrix = rex::Load32(base, game::md::kDefaultMatrixPointer);
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base, matrix + 4 * k, to_clip[k]);
}

// Audio library B's filter designs (the reverb's nine comb sections, the output filter's low band):
// the design's constant cells in their roles, the image's one half, and the output filter's rate and
// upper edge. Without them every comb section is designed with coefficients that are not numbers,
// and library B's mix, which the engine adds to the music, is not a number on four channels. The
// half's cell is the image's one half for all who read it: here the highest upper edge of a band is
// half the rate; the display objects' pivots and curves, the texts' placements and the emulated
// CPU's rounding read it as their centre or rounding factor.
void LaySoundDesign(uint8_t* base) {
  const std::pair<uint32_t, double> cells[] = {
      {game::bp::kDesignZero, 0.0},       {game::bp::kDesignOne, 1.0},
      {game::bp::kDesignMinusOne, -1.0},  {game::bp::kDesignBilinear, 2.0},
      {game::bp::kDesignPrewarp, kPi},    {game::bp::kDesignToAngular, 2.0 * kPi},
      {game::bp::kDesignDiscFactor, 4.0}, {game::bp::kDesignHalf, 0.5},
      {game::bp::kDesignNegHalf, -0.5}};
  for (const auto& [cell, value] : cells) rex::StoreF64(base, cell, value);
  rex::StoreF32(base, game::audio_b_modules::addr::kFrequencyLimit, 0.5f);
  rex::StoreF32(base, game::bp::kDownmixFilterRate, 48000.0f);
  rex::StoreF32(base, game::bp::kDownmixFilterEdge, 120.0f);
}

// The six-group model's table block, from the models' writer.
void LayModelTables(uint8_t* base) {
  const std::vector<uint8_t> block = game::models::testing::ModelTableBlock();
  rex::CopyToGuest(base, game::models::addr::kModelTableBlock, block.data(), uint32_t(block.size()));
}

}  // namespace

bool WriteGameFiles(const fs::path& folder, Written* written, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::vector<std::vector<uint8_t>> images = MachineImages();
  for (uint32_t i = 0; i < images.size(); ++i) {
    if (!WriteFile(folder, MachineImageName(i), images[i], error)) return false;
  }
  if (!WriteAssetSets(folder, written, error) || !WriteTextTable(folder, error) || !WriteCatalogue(folder, error) ||
      !WriteFonts(folder, error) || !WriteSoundBank(folder, error) || !WriteTitleMusic(folder, error)) {
    return false;
  }
  if (written) written->model_table = game::models::testing::ModelTableBlock();
  return true;
}

void LayImage(uint8_t* base) {
  ImageTexts texts(base);
  LayMachine(base, texts);
  LayFileNames(base);
  LayRenderer(base, texts);
  LayBackground(base, texts);
  LayDrawing(base);
  LayModelTables(base);
  LaySoundDesign(base);
}

bool WriteEntryImage(const fs::path& folder, uint8_t* base, std::string* error) {
  namespace m = rex::memory;
  const struct {
    uint32_t address, size;
  } ranges[] = {{m::kImageBase, m::kImageSize}, {m::kOwnDataWindow, m::kOwnDataWindowSize}};
  std::vector<std::vector<uint8_t>> before;
  for (const auto& r : ranges) {
    before.emplace_back(r.size);
    rex::CopyFromGuest(base, r.address, before.back().data(), r.size);
  }
  LayImage(base);
  std::vector<rex::entry_image::Record> records;
  std::vector<uint8_t> after;
  for (size_t i = 0; i < std::size(ranges); ++i) {
    after.resize(ranges[i].size);
    rex::CopyFromGuest(base, ranges[i].address, after.data(), ranges[i].size);
    rex::entry_image::AppendDifferences(ranges[i].address, before[i].data(), after.data(), after.size(), &records);
  }
  return WriteFile(folder, "default.xex", rex::entry_image::Encode(records), error);
}

}  // namespace sample_data
