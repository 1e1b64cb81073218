corvane_image_data(online SOURCES image_data/online.cpp image_data/online_protocol.cpp
                   USES game_online game_shell game_top_level guest)
