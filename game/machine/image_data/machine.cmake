corvane_image_data(machine SOURCES image_data/machine_bus.cpp USES game_machine)
