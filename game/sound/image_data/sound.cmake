corvane_image_data(sound SOURCES image_data/output.cpp image_data/layer.cpp
                   BOOKS game_sound_output game_sound_layer guest)
