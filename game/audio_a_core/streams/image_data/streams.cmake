corvane_image_data(audio_a_core_streams SOURCES image_data/streams.cpp
                   BOOKS game_audio_a_core game_audio_a_core_streams)
