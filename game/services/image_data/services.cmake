corvane_image_data(services SOURCES image_data/services.cpp BOOKS game_services)
