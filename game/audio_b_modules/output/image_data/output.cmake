corvane_image_data(audio_b_modules_output SOURCES image_data/output.cpp
                   BOOKS game_audio_b_modules game_sound_b_processing)
