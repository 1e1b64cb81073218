corvane_image_data(sound_b_engine_voice SOURCES image_data/voice.cpp BOOKS game_sound_b_engine
                                                                           game_audio_b_base_decoders)
