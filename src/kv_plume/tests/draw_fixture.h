#pragma once
// The draw fixture is part of the kv_plume_testing library (kv_plume/testing/draw_fixture.h); this
// forwards to it for the tests of other modules that still reach it through this folder.

#include "../testing/include/kv_plume/testing/draw_fixture.h"
