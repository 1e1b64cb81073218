#include "id_object_fixture.h"
