corvane_image_data(audio_a_core_service SOURCES image_data/service.cpp
                   BOOKS game_audio_a_core game_audio_a_platform game_audio_a_core_service)
