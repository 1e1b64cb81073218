corvane_image_data(input SOURCES image_data/input.cpp USES game_input guest)
