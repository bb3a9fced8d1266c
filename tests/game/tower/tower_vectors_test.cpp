// The tower's screen projection: a world point lands where the tower's camera sees it, wherever
// the camera stands; a point behind the camera is not on screen and is placed only when asked.
#include "engine/render/mini3d.h"
#include "game/tower/tower_vectors.h"
#include "tests/support/mini3d_camera_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(TowerWorldToScreen, WorldPointsProjectFromWhereTheCameraStands) {
    CMini3DCameraGuard camera; // looking down +z, zoom 1
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    const struct {
        const char* what;
        CVector camera;
        CVector point;
        bool project;
        bool onScreen;
        float x, y;
    } cases[] = {
        {"straight ahead: the middle", {0, -10, -20}, {0, -10, 0}, false, true, 320, 240},
        {"to the right", {0, -10, -20}, {5, -10, 0}, false, true, 400, 240},
        {"above: screen y grows down", {0, -10, -20}, {0, -5, 0}, false, true, 320, 180},
        {"another camera", {30, 5, -50}, {20, 5, -30}, false, true, 160, 240},
        {"behind the camera, projected anyway", {0, -10, -20}, {2, -10, -30}, true, false, 256, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMini3D::setViewPosition(c.camera);
        CMini3D::setViewOrientation(kMatrixIdentity);
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        CVector2D screen(-1.0f, -1.0f);
        EXPECT_EQ(VelbinTowerMath::WorldToScreen(c.point, screen, c.project), c.onScreen);
        EXPECT_NEAR(screen.x, c.x, 1e-3f);
        EXPECT_NEAR(screen.y, c.y, 1e-3f);
    }
    // Behind the camera and not asked: left as it was.
    CVector2D untouched(-1.0f, -1.0f);
    EXPECT_FALSE(VelbinTowerMath::WorldToScreen(CVector(0.0f, -10.0f, -30.0f), untouched, false));
    EXPECT_EQ(untouched.x, -1.0f);
    EXPECT_EQ(untouched.y, -1.0f);
}

} // namespace
