corvane_image_data(audio_a_platform_players SOURCES image_data/players.cpp
                   BOOKS game_audio_a_platform)
