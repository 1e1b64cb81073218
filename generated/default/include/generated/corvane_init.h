#pragma once
// The translated image's descriptor: code and image ranges, the guest function table and the
// title's entry point (the run time's start-up code).

#include "rex/function_table.h"

// Gathers every guest function registered by the modules linked into the program.
rex::PPCImageInfo corvane_init();
