corvane_image_data(hud_ranking SOURCES image_data/ranking.cpp USES game_hud game_shell guest)
