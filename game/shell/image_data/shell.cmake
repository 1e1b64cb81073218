corvane_image_data(shell SOURCES image_data/shell.cpp image_data/run_display.cpp USES game_shell game_hud_menus game_hud_play game_top_level game_assets guest)
