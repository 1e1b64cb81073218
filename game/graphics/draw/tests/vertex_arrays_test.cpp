// Client vertex arrays and the non-indexed draw on the platform's stand-in device.

#include "draw_fixture.h"

namespace game::graphics::testing {
namespace {

using ArraysTest = DrawLayerTest;

TEST_F(ArraysTest, StartUp) { ASSERT_TRUE(StartUp()); }

}  // namespace
}  // namespace game::graphics::testing
