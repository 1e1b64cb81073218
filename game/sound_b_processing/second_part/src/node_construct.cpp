#include "second_part_internal.h"
