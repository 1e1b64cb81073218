corvane_image_data(emu_hooks SOURCES image_data/emu_hooks_data.cpp USES game_emu_hooks)
