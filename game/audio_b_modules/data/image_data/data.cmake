corvane_image_data(audio_b_modules_data SOURCES image_data/data.cpp
                   BOOKS game_audio_b_modules game_sound_b_processing)
