corvane_image_data(guest SOURCES image_data/runtime.cpp image_data/audio.cpp
                   image_data/shader_compiler.cpp image_data/voice.cpp USES guest)
