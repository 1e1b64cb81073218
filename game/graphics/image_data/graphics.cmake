corvane_image_data(graphics SOURCES image_data/constants.cpp image_data/text.cpp
                   BOOKS game_graphics game_top_level game_shell guest)
