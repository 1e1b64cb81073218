corvane_image_data(services SOURCES image_data/services.cpp USES game_services)
