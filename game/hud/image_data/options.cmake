corvane_image_data(hud_options SOURCES image_data/options.cpp USES game_hud game_shell guest)
