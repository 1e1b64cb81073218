corvane_image_data(assets SOURCES image_data/catalogue.cpp USES game_assets_catalogue)
