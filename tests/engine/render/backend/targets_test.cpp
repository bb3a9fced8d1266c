// Frame-buffer services: re-initialisation after another user of the GPU.
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/texture_table.h"
#include "tests/support/gx_textured_scene.h"

#include <gtest/gtest.h>

namespace {

// Plants a selection on stage 0 and lowers forceStateChanges, then checks that wiiReInit(false)
// succeeds, clears the selection and raises the flag again; the flag is lowered at the end for
// later tests.
TEST(BackEndTargets, ReInitialisationSetsUpGXAndResendsEveryState) {
    setUpTexturedScene();
    forceStateChanges = false;
    desiredTexture[0] = &textureList[1];
    EXPECT_TRUE(wiiReInit(false));
    EXPECT_TRUE(forceStateChanges);
    EXPECT_EQ(desiredTexture[0], nullptr) << "the GX set-up ran and reset the stages";
    forceStateChanges = false;
}

} // namespace
