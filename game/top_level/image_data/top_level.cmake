corvane_image_data(top_level SOURCES image_data/heaps.cpp image_data/registry.cpp
                   BOOKS game_top_level game_assets)
