corvane_image_data(support SOURCES image_data/support.cpp BOOKS game_support)
