// Image data that the game's code reads at fixed guest addresses (virtual tables, tables, constants).
// Each file in image_data/ registers one layer with REX_IMAGE_DATA; the runtime lays them all when it
// sets up guest memory.
