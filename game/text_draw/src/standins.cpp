// Subsystem 20's root module: its addresses header only. Every routine of the subsystem now lives in
// its group modules (data, draw).
#include "game/text_draw/addresses.h"
