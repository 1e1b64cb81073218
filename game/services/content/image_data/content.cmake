corvane_image_data(services_content SOURCES image_data/content.cpp
                   BOOKS game_services_content game_services game_top_level game_assets guest)
