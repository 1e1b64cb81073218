corvane_image_data(screens SOURCES image_data/screens_data.cpp image_data/screens_menus.cpp
                   USES game_screens game_shell game_online guest)
