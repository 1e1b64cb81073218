// Routines of this subsystem whose group is not built yet stand here, each logging once and answering
// neutrally; every routine the other groups call is built at present.
#include "game/services/addresses.h"
#include "guest/standin.h"
