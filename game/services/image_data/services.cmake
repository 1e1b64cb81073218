corvane_image_data(services SOURCES image_data/services_data.cpp USES game_services)
