corvane_image_data(resources_hud SOURCES image_data/hud.cpp USES game_resources_hud)
