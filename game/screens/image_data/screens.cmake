corvane_image_data(screens SOURCES image_data/screens.cpp image_data/menus.cpp
                   USES game_screens game_shell game_online game_online_lobby_events guest BOOKS game_scenes)
