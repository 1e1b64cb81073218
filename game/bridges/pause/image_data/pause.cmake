corvane_image_data(bridges_pause SOURCES image_data/pause.cpp
                   USES game_bridges_memory game_shell game_top_level game_top_level_defaults game_top_level_transfer game_assets_empty_routine guest)
