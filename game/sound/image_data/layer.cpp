// Data of the game sound layer: the start-up initialisers of its three static records, the music
// stream's fields as the image holds them (an empty name), and the values left to this port: the
// library B manager's tag, the path separator of music paths, the rate factor of the stream player
// (1: the player's output rate is the 48000 it is given), the five sounds of the sound-parameter
// map and the name of the parameter it sets.

#include <cstdint>

#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySoundLayerData(uint8_t* base) {
  const auto slot = [base](uint32_t number, uint32_t initialiser) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (number - 1), initialiser);
  };
  slot(game::snd::kSoundParamMapInitialiserSlot, game::snd::kSoundParamMapInitialiser);
  slot(game::snd::kSoundBlockInitialiserSlot, game::snd::kSoundBlockInitialiser);
  slot(game::snd::kSoundStreamInitialiserSlot, game::snd::kSoundStreamInitialiser);
  // An empty inline string: capacity 15, length 0.
  rex::Store32(base, game::snd::kSoundStream + game::sound::stream::kName + 20, 15);

  rex::StoreString(base, game::snd::kSoundManagerTag, "SoundManager");
  rex::StoreString(base, game::snd::kSoundPathSeparator, "\\");
  rex::StoreF32(base, game::snd::kSoundStreamRateFactor, 1.0f);
  const char* names[game::sound::param_map::kSounds] = {"param_sound_0", "param_sound_1", "param_sound_2",
                                                        "param_sound_3", "param_sound_4"};
  for (uint32_t id = 0; id < game::sound::param_map::kSounds; ++id) {
    const uint32_t text = game::snd::kSoundParamNames + 0x20 * id;
    rex::StoreString(base, text, names[id]);
    rex::Store32(base, game::snd::kSoundParamNameTable + 4 * id, text);
  }
  rex::StoreString(base, game::snd::kSoundParamName, "value");
}

}  // namespace

REX_IMAGE_DATA("sound_layer", LaySoundLayerData)
