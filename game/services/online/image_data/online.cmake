corvane_image_data(services_online SOURCES image_data/online.cpp
                   BOOKS game_services_online game_top_level game_assets guest)
