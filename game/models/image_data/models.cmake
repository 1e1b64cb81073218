corvane_image_data(models SOURCES image_data/models.cpp USES game_models)
