// Routines of the base services that their neighbours call before they are built: none at present
// (the stream-header reader is built in the adpcm group). New stand-ins go here.
#include "game/audio_b_base/addresses.h"
#include "guest/standin.h"
