corvane_image_data(scenes SOURCES image_data/scenes.cpp image_data/race.cpp USES game_screens game_shell game_hud guest BOOKS game_scenes)
