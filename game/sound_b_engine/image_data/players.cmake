corvane_image_data(sound_b_engine_players SOURCES image_data/players.cpp BOOKS game_sound_b_engine
                                                                               game_sound_b_processing)
