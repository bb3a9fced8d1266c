// The sky-diving mode's model contact test and geometry helpers: part-less boxes touching at a
// face, the half-diagonal sphere of a part-less model against another's meshes whichever comes
// first, skinned models behind their box and beyond the query's best time, the axes the mode
// reads from a matrix, and the small arithmetic helpers.
#include "engine/collision/collide_main.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "game/skydiving/sky_geometry.h"
#include "tests/game/skydiving/skydiving_fixture.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/sky_level_writer.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Two 2-ft cubes about their origins: "plain" without collision parts, "solid" with its cube
// as one; and the sky-diving Pibbet, a skinned model whose one part is the player box.
class SkyGeometryTest : public SkydivingTest {
  protected:
    void SetUp() override {
        SkydivingTest::SetUp();
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc plain;
        plain.parts = {quadPart("Body", -1, -1, -1, 1, 1, 0)};
        SModelDesc solid = plain;
        solid.collisionMeshes = {{"cube", cubeCollisionMesh(-1.0f, 1.0f)}};
        mDisc->add("models/plain.smb", writeModelFile(plain));
        mDisc->add("models/solid.smb", writeModelFile(solid));
        addSkyDivingAssets(*mDisc);
        mDisc->mount();
        cache(mPlain, "plain.smf");
        cache(mSolid, "solid.smf");
        mPibbet.setModelName("CharacterPibbetSkydiver.dfm");
        String error;
        CStrList warnings;
        ASSERT_TRUE(mPibbet.cache(error, warnings)) << static_cast<const char*>(error);
    }
    void TearDown() override {
        mPlain.setModelName(nullptr);
        mSolid.setModelName(nullptr);
        mPibbet.setModelName(nullptr);
        SkydivingTest::TearDown();
        mDisc.reset();
    }
    static void cache(CModelInstance& instance, const char* name) {
        instance.setModelName(name);
        String error;
        CStrList warnings;
        ASSERT_TRUE(instance.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    const CModel& plain() const { return *mPlain.getModelPtr(); }
    const CModel& solid() const { return *mSolid.getModelPtr(); }

    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    CModelInstance mPlain;
    CModelInstance mSolid;
    CDeformableModelInstance mPibbet;
};

const CMatrix kIdentity = CMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);

TEST_F(SkyGeometryTest, PartlessModelsTouchingAtAFaceIntersect) {
    const CVector origin(0.0f, 0.0f, 0.0f);
    for (const auto& c : {std::make_pair(2.0f, true), std::make_pair(2.001f, false), std::make_pair(-2.0f, true)}) {
        const CVector at(c.first, 0.0f, 0.0f);
        EXPECT_EQ(ModelsIntersect(plain(), origin, kIdentity, plain(), at, kIdentity), c.second) << c.first;
        EXPECT_EQ(ModelsIntersect(mPlain, origin, kIdentity, plain(), at, kIdentity), c.second) << c.first;
    }
    // The orientations play no part in the box test: a quarter turn keeps the result.
    const CMatrix quarter = GenMatrix(CEulerAngles(0.0f, 0.7853982f, 0.0f));
    EXPECT_TRUE(ModelsIntersect(plain(), origin, quarter, plain(), CVector(2.0f, 0.0f, 0.0f), quarter));
    EXPECT_TRUE(
        BoundingBoxesIntersect(plain().getBoundingBox(), origin, plain().getBoundingBox(), CVector(0.0f, 2.0f, -2.0f)));
    EXPECT_FALSE(BoundingBoxesIntersect(plain().getBoundingBox(), origin, plain().getBoundingBox(),
                                        CVector(0.0f, 2.0f, -2.01f)));
}

// The part-less cube's sphere reaches sqrt(3) = 1.732 ft from its centre: 1.7 ft to the solid's
// face is a hit although the boxes are 0.7 ft apart, 1.8 ft is not; either order agrees.
TEST_F(SkyGeometryTest, APartlessModelMeetsMeshesWithItsHalfDiagonalSphereWhicheverComesFirst) {
    const CVector origin(0.0f, 0.0f, 0.0f);
    for (const auto& c : {std::make_pair(2.7f, true), std::make_pair(2.8f, false)}) {
        const CVector at(c.first, 0.0f, 0.0f);
        EXPECT_EQ(ModelsIntersect(plain(), origin, kIdentity, solid(), at, kIdentity), c.second) << c.first;
        EXPECT_EQ(ModelsIntersect(solid(), at, kIdentity, plain(), origin, kIdentity), c.second) << c.first;
        EXPECT_EQ(ModelsIntersect(mSolid, at, kIdentity, plain(), origin, kIdentity), c.second) << c.first;
        EXPECT_EQ(ModelsIntersect(plain(), origin, kIdentity, mSolid, at, kIdentity), c.second) << c.first;
    }
    // Two models with parts fall back to their boxes.
    EXPECT_FALSE(ModelsIntersect(solid(), origin, kIdentity, solid(), CVector(2.7f, 0.0f, 0.0f), kIdentity));
    EXPECT_TRUE(ModelsIntersect(solid(), origin, kIdentity, solid(), CVector(2.0f, 0.0f, 0.0f), kIdentity));
    // The skinned Pibbet has a part: against the part-less cube its parts meet the cube's sphere.
    EXPECT_TRUE(ModelsIntersect(plain(), origin, kIdentity, mPibbet, CVector(2.2f, 0.0f, 0.0f), kIdentity));
    EXPECT_FALSE(ModelsIntersect(mPibbet, CVector(2.3f, 0.0f, 0.0f), kIdentity, plain(), origin, kIdentity));
    // A model instance without a model touches nothing.
    CModelInstance none;
    EXPECT_FALSE(ModelsIntersect(none, origin, kIdentity, plain(), origin, kIdentity));
}

TEST_F(SkyGeometryTest, CollisionMeshesAreMetAtTheModelsPlacement) {
    CCollisionInfo ray;
    ray.setupRay(CVector(10.0f, 0.5f, -5.0f), CVector(10.0f, 0.5f, 5.0f));
    EXPECT_TRUE(IntersectsCollisionMeshes(ray, solid(), CVector(10.0f, 0.0f, 0.0f), kIdentity));
    EXPECT_NEAR(ray.nearestT, 0.4f, 1e-4f);
    EXPECT_EQ(ray.context.part, -1);
    CCollisionInfo miss;
    miss.setupRay(CVector(10.0f, 0.5f, -5.0f), CVector(10.0f, 0.5f, 5.0f));
    EXPECT_FALSE(IntersectsCollisionMeshes(miss, solid(), CVector(0.0f, 0.0f, 0.0f), kIdentity));
    CCollisionInfo none;
    none.setupRay(CVector(0.0f, 0.0f, -5.0f), CVector(0.0f, 0.0f, 5.0f));
    EXPECT_FALSE(IntersectsCollisionMeshes(none, plain(), CVector(0.0f, 0.0f, 0.0f), kIdentity));
}

// The Pibbet's box runs from z = -0.25 to 0.25 about its placement: a ray from z = -5 to 5 meets
// it at t = 0.475.
TEST_F(SkyGeometryTest, SkinnedModelsAreRejectedByTheirBoxAndKeepAnEarlierBestTime) {
    const CVector at(3.0f, 0.0f, 0.0f);
    CCollisionInfo hit;
    hit.setupRay(CVector(3.0f, 0.0f, -5.0f), CVector(3.0f, 0.0f, 5.0f));
    ASSERT_TRUE(IntersectsCollisionMeshes(hit, mPibbet, at, kIdentity));
    EXPECT_NEAR(hit.nearestT, 0.475f, 1e-3f);

    CCollisionInfo beside; // misses the good bounding box
    beside.setupRay(CVector(5.0f, 0.0f, -5.0f), CVector(5.0f, 0.0f, 5.0f));
    EXPECT_FALSE(IntersectsCollisionMeshes(beside, mPibbet, at, kIdentity));

    CCollisionInfo nearer; // something nearer was met first
    nearer.setupRay(CVector(3.0f, 0.0f, -5.0f), CVector(3.0f, 0.0f, 5.0f));
    nearer.updateIntersectT(0.2f);
    EXPECT_FALSE(IntersectsCollisionMeshes(nearer, mPibbet, at, kIdentity));
    EXPECT_EQ(nearer.nearestT, 0.2f);

    CCollisionInfo sphere;
    sphere.setupSphere(CVector(3.0f, 0.0f, -0.75f), 1.0f);
    EXPECT_TRUE(IntersectsCollisionMeshes(sphere, mPibbet, at, kIdentity));
    CDeformableModelInstance unloaded;
    CCollisionInfo any;
    any.setupRay(CVector(0.0f, 0.0f, -5.0f), CVector(0.0f, 0.0f, 5.0f));
    EXPECT_FALSE(IntersectsCollisionMeshes(any, unloaded, CVector(0.0f, 0.0f, 0.0f), kIdentity));
}

TEST(SkyGeometry, TheModesAxesAreTheStoredRowsWithXAndZNegated) {
    EXPECT_EQ(GetForward(kIdentity), CVector(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(GetUp(kIdentity), CVector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(GetRight(kIdentity), CVector(-1.0f, 0.0f, 0.0f));
    const CMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(GetRight(m), CVector(-1, 2, -3));
    EXPECT_EQ(GetUp(m), CVector(-4, 5, -6));
    EXPECT_EQ(GetForward(m), CVector(-7, 8, -9));
    EXPECT_EQ(GetZAxis(m), CVector(7, 8, 9));
    const CMatrix rows = GenMatrix(CVector(1, 2, 3), CVector(4, 5, 6), CVector(7, 8, 9));
    EXPECT_TRUE(rows == m);
    EXPECT_EQ(Multiply(CVector(1, 0, -1), m), CVector(-2, -2, -2));
    const CMatrix product = Multiply(m, kIdentity);
    EXPECT_TRUE(product == m);
    const CXForm x = GenXForm(m); // rows of the transform are the matrix's columns
    EXPECT_EQ(x.X[0], 1.0f);
    EXPECT_EQ(x.X[1], 4.0f);
    EXPECT_EQ(x.X[4], 2.0f);
    EXPECT_EQ(x.X[12], 0.0f);
    // A quarter turn about y: the rotation the axis form builds matches the Euler form.
    const CMatrix about = GenMatrix(CVector(0.0f, 1.0f, 0.0f), 1.5707964f);
    EXPECT_TRUE(about.isEqualToWithinTolerance(GenMatrix(CEulerAngles(0.0f, 1.5707964f, 0.0f)), 1e-5f));
}

TEST(SkyGeometry, ArithmeticHelpers) {
    EXPECT_NEAR(CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(3.0f, -3.0f), -3.2831855f, 1e-5f);
    EXPECT_NEAR(CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(-3.0f, 3.0f), 3.2831855f, 1e-5f);
    EXPECT_NEAR(CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(20.0f, 0.0f), 20.0f - 3 * 6.2831855f,
                1e-4f);
    EXPECT_EQ(CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(1.0f, 0.5f), 1.0f);
    EXPECT_FALSE(Equivalent(1.0f, 1.01f, 0.01f)) << "strict bounds";
    EXPECT_TRUE(Equivalent(1.0f, 1.009f, 0.01f));
    EXPECT_EQ(Clamp(-1.0f, 0.0f, 2.0f), 0.0f);
    EXPECT_EQ(Clamp(3.0f, 0.0f, 2.0f), 2.0f);
    EXPECT_EQ(Clamp(1.5f, 0.0f, 2.0f), 1.5f);
    EXPECT_EQ(min(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(min(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(LerpVec(CVector(10, 0, 0), CVector(0, 4, 0), 0.25f), CVector(2.5f, 3.0f, 0.0f));
    EXPECT_EQ(GetNormalized(CVector(0, 0, 0)), CVector(0, 0, 0));
    EXPECT_EQ(GetNormalized(CVector(0, 3, 4)), CVector(0, 0.6f, 0.8f));
    CMatrix m(3, 0, 4, 0, 0, 0, 0, 2, 0);
    Normalize(m);
    EXPECT_TRUE(m == CMatrix(0.6f, 0, 0.8f, 0, 0, 0, 0, 1, 0)) << "a zero row stays zero";
    CBoundingBox3D box(CVector(-1, -2, -3), CVector(3, 4, 5));
    EXPECT_EQ(GetWidth(box), 4.0f);
    EXPECT_EQ(GetHeight(box), 6.0f);
}

TEST(SkyGeometry, ControllersHaveTheirShapes) {
    const Velbin::EShape expected[4] = {Velbin::eShapeStar, Velbin::eShapeCircle, Velbin::eShapeSquare,
                                        Velbin::eShapeTriangle};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Velbin::GetShapeThatMatchesControllerIndex(i), expected[i]) << i;
    }
    EXPECT_EQ(int(Velbin::GetShapeThatMatchesControllerIndex(1)), 3);
    EXPECT_EQ(int(Velbin::GetShapeThatMatchesControllerIndex(3)), 1);
}

} // namespace
