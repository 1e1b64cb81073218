corvane_image_data(hud_options SOURCES image_data/options.cpp USES game_hud_menus BOOKS game_shell guest)
