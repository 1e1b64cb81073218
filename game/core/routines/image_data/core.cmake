corvane_image_data(core SOURCES image_data/core.cpp USES game_core_routines)
