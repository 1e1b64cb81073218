corvane_image_data(text_draw SOURCES image_data/data.cpp USES game_text_draw)
