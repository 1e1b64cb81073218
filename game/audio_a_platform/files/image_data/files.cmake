corvane_image_data(audio_a_platform_files SOURCES image_data/files.cpp
                   BOOKS game_audio_a_platform game_audio_a_platform_files)
