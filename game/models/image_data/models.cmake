corvane_image_data(models SOURCES image_data/models_data.cpp USES game_models)
