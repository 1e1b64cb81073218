corvane_image_data(graphics SOURCES image_data/graphics_constants.cpp image_data/graphics_text.cpp
                   USES game_graphics game_top_level game_shell guest)
