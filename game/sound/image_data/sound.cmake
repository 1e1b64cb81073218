corvane_image_data(sound SOURCES image_data/sound_output.cpp image_data/sound_layer.cpp
                   USES game_sound_output game_sound_layer guest)
