corvane_image_data(hud SOURCES image_data/hud_data.cpp USES game_hud guest)
