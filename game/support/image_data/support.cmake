corvane_image_data(support SOURCES image_data/support_data.cpp USES game_support)
