// Whole games through the built program. Every question of the fixture has
// the same lines, so what the game prints does not depend on the draw.
#include "console/cp852.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Game, Smoke) {
    ScratchDir dir;
    GameRun run = runGame(dir, "");
    EXPECT_EQ(run.status, 0);
}

}  // namespace
