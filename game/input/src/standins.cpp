// Routines of controller input that its neighbours call before they are built: none at present. New
// stand-ins go here.
#include "game/input/addresses.h"
#include "guest/standin.h"
