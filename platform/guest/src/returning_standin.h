#pragma once
// Stand-ins for routines inside the image of which every caller here relies on nothing but their
// normal return: they leave every register as they found it. The translated routine, once it is in
// the table, takes their place.

#include "rex/function_table.h"

#define GUEST_RETURNING_STANDIN(address, Name)  \
  void Name(PPCContext&, uint8_t*) {}           \
  REX_GUEST_STANDIN(address, Name)
