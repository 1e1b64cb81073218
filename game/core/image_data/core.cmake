corvane_image_data(core SOURCES image_data/core_texts.cpp USES game_core)
