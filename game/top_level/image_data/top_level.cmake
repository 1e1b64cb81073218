corvane_image_data(top_level SOURCES image_data/top_level_heaps.cpp image_data/top_level_registry.cpp
                   USES game_top_level game_assets)
