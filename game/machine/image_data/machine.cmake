corvane_image_data(machine SOURCES image_data/machine.cpp USES game_machine game_machine_bus)
