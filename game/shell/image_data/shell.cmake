corvane_image_data(shell SOURCES image_data/shell_data.cpp image_data/shell_run_display.cpp USES game_shell game_hud game_top_level game_assets guest)
