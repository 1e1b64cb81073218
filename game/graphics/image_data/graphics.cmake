corvane_image_data(graphics SOURCES image_data/constants.cpp image_data/text.cpp
                   USES game_graphics game_top_level game_shell guest)
