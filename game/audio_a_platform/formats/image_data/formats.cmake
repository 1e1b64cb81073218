corvane_image_data(audio_a_platform_formats SOURCES image_data/formats.cpp
                   BOOKS game_audio_a_platform game_audio_a_platform_formats)
