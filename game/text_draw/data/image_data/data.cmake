corvane_image_data(text_draw_data SOURCES image_data/data.cpp BOOKS game_text_draw)
