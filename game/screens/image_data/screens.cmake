corvane_image_data(screens SOURCES image_data/screens.cpp image_data/menus.cpp
                   BOOKS game_screens game_shell game_online guest game_scenes)
