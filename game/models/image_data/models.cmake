corvane_image_data(models SOURCES image_data/models.cpp BOOKS game_models)
