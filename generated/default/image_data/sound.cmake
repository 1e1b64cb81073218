corvane_image_data(sound SOURCES image_data/sound_output.cpp USES game_sound_output)
