corvane_image_data(sound_b_processing_render_graph SOURCES image_data/render_graph.cpp
                   BOOKS game_sound_b_processing game_audio_b_modules)
