corvane_image_data(cpu SOURCES image_data/cpu_handler_table.cpp USES game_cpu)
