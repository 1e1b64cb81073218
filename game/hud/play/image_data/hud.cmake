corvane_image_data(hud SOURCES image_data/hud.cpp USES game_hud_play BOOKS guest)
