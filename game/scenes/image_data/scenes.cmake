corvane_image_data(scenes SOURCES image_data/scenes_data.cpp image_data/scenes_race.cpp USES game_screens game_shell game_hud guest)
