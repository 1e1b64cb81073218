// Routines of this subsystem that its callers reach before their owners are built: none at present.
// New stand-ins go here.
#include "game/resources/addresses.h"
#include "guest/standin.h"
