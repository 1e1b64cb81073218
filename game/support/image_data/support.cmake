corvane_image_data(support SOURCES image_data/support.cpp USES game_support)
