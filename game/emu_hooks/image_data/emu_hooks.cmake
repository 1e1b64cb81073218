corvane_image_data(emu_hooks SOURCES image_data/emu_hooks.cpp
                   BOOKS game_emu_hooks game_emu_hooks_hooks game_emu_hooks_mode game_top_level game_assets
                         guest)
