// Image data of audio library B's Layer II decoder: its constant tables.
#include "game/audio_b_base/mpeg_tables.h"
#include "rex/function_table.h"

REX_IMAGE_DATA("audio_b_decoders", game::audio_b_base::mpeg::LayMpegTables)
