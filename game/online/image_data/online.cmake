corvane_image_data(online SOURCES image_data/lobby.cpp image_data/protocol.cpp
                   BOOKS game_online game_shell game_top_level guest)
