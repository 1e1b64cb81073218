corvane_image_data(guest SOURCES image_data/guest_runtime.cpp image_data/guest_audio.cpp
                   image_data/guest_shader_compiler.cpp image_data/guest_voice.cpp USES guest)
