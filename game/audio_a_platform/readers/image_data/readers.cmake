corvane_image_data(audio_a_platform_readers SOURCES image_data/readers.cpp
                   BOOKS game_audio_a_platform game_audio_a_platform_readers)
