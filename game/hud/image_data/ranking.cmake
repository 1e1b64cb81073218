corvane_image_data(hud_ranking SOURCES image_data/hud_ranking.cpp USES game_hud game_shell guest)
