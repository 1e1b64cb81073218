corvane_image_data(hud_ranking SOURCES image_data/ranking.cpp USES game_hud_menus BOOKS game_shell guest)
