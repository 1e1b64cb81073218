corvane_image_data(screens SOURCES image_data/screens_data.cpp USES game_screens game_online guest)
