corvane_image_data(top_level_globals SOURCES image_data/globals.cpp BOOKS game_top_level guest)
