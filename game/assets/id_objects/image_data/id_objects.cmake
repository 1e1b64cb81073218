corvane_image_data(assets_id_objects SOURCES image_data/id_objects.cpp
                   USES game_assets_empty_routine game_assets_id_objects game_top_level game_top_level_defaults game_top_level_transfer)
