corvane_image_data(guest SOURCES image_data/guest_runtime.cpp USES guest)
