corvane_image_data(services_system_ui SOURCES image_data/system_ui.cpp
                   BOOKS game_services_system_ui game_top_level game_assets guest)
