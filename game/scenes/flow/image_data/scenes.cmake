corvane_image_data(scenes SOURCES image_data/scenes.cpp image_data/race.cpp USES guest BOOKS game_scenes game_screens game_shell game_hud)
