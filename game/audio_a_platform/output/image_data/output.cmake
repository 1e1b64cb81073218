corvane_image_data(audio_a_platform_output SOURCES image_data/output.cpp
                   BOOKS game_audio_a_platform game_audio_a_platform_output)
