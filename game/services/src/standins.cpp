// Routines of this subsystem whose group is not built yet: none at present. New stand-ins go here.
#include "game/services/addresses.h"
#include "guest/standin.h"
