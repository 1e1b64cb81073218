#pragma once
// The translated image's descriptor: code and image ranges and the guest function table.

#include "rex/function_table.h"

// Gathers every guest function registered by the modules linked into the program.
rex::PPCImageInfo corvane_init();
