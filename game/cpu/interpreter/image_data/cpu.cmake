corvane_image_data(cpu SOURCES image_data/cpu.cpp USES game_cpu_interpreter)
