corvane_image_data(scenes SOURCES image_data/scenes_data.cpp USES game_screens game_shell game_hud guest)
