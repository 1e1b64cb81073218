// Routines of the layer that its neighbours call before they are built: none at present. New
// stand-ins go here.
#include "game/graphics/addresses.h"
#include "guest/standin.h"
