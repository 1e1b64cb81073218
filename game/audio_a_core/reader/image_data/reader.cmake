corvane_image_data(audio_a_core_reader SOURCES image_data/reader.cpp
                   BOOKS game_audio_a_core game_audio_a_core_reader)
