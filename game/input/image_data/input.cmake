corvane_image_data(input SOURCES image_data/input.cpp BOOKS game_input guest)
