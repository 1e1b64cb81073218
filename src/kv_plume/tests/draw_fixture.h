#pragma once
// The draw fixture moved to the kv_plume_testing library (kv_plume/testing/draw_fixture.h); this
// forwards to it for the tests outside kv_plume that still include it from this folder.

#include "../testing/include/kv_plume/testing/draw_fixture.h"
