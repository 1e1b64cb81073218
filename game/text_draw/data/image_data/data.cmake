corvane_image_data(text_draw_data SOURCES image_data/data.cpp USES game_text_draw)
