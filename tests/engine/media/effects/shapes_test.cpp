// Shapes, shape modules and regions with a fixed seed: the random functions behind them (with
// the bounded rejection's fallback), each kind's points, normals and inside test, and regions
// asking their shape modules in the modules' frames.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shape_modules.h"
#include "engine/media/effects/shapes.h"
#include "tests/engine/ground/math/math_test_util.h"
#include "tests/engine/media/effects/effects_test_util.h"
#include "tests/support/report_capture.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Maps a seed to the range from -1 to 1: 0 gives -1, 1073741824 gives 0, and 2147483648 would give
// 1.
float signedOf(unsigned seed) {
    return float(seed) / 1073741824.0f - 1.0f;
}

TEST(EffectRandomTest, DirectionsAreUnitAndTakeTwoDraws) {
    CEffectsRandomGuard seed(2718u);
    for (int i = 0; i < 200; ++i) {
        const unsigned s1 = nextSeed(gRandomNumber);
        // The generator's state is this one number, so a copy of it marks a place in the sequence
        // from which draws can be counted or replayed.
        const unsigned before = gRandomNumber;
        const CVector d = qfxRandomDirectionVector();
        ASSERT_EQ(drawsSince(before), 2);
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
        // The comparison is exact because z is the scaled draw itself. Taking z evenly from -1 to
        // 1 and then an angle around the axis spreads directions evenly over the sphere.
        EXPECT_EQ(d.z, signedOf(s1)); // z is the first draw
    }
}

TEST(EffectRandomTest, PointsInTheBallAndTheFallbackAfterElevenMisses) {
    CEffectsRandomGuard seed(1u);
    for (int i = 0; i < 200; ++i) {
        const unsigned before = gRandomNumber;
        const CVector p = qfxRandomPointInUnitSphere();
        const int draws = drawsSince(before);
        // Each try at a point costs three draws, one for each coordinate, so the total is a
        // multiple of 3 and eleven tries make the upper limit of 33.
        ASSERT_EQ(draws % 3, 0);
        ASSERT_LE(draws, 33);
        EXPECT_LE(p.lengthSq(), 1.0f);
    }
    // Find a seed whose first eleven triples all miss the ball: the answer is then folded from
    // the last triple, and no further draw is made.
    unsigned start = 1;
    // A random triple misses the ball with a chance of 1 - pi/6, about 0.48. Eleven misses in a
    // row come up roughly once in 3500 starts, so the search needs no limit of its own but may
    // step through thousands of seeds.
    for (;; ++start) {
        unsigned s = start;
        bool allMiss = true;
        for (int t = 0; t < 11 && allMiss; ++t) {
            const unsigned a = nextSeed(s), b = nextSeed(a), c = nextSeed(b);
            s = c;
            const float x = signedOf(a), y = signedOf(b), z = signedOf(c);
            // The first triple inside the ball ends the inner loop and rules this start out. A
            // point exactly on the surface counts as inside.
            allMiss = x * x + y * y + z * z > 1.0f;
        }
        if (allMiss) {
            break;
        }
    }
    unsigned s = start;
    // Thirty steps pass over the first ten triples, leaving s just before the eleventh, the one
    // the fallback uses.
    for (int i = 0; i < 30; ++i) {
        s = nextSeed(s);
    }
    const float x = signedOf(nextSeed(s)), y = signedOf(nextSeed(nextSeed(s))),
                z = signedOf(nextSeed(nextSeed(nextSeed(s))));
    // The first draw sets the height and the matching ring radius, the second the angle, and the
    // third the length k. Since r * r + x * x is 1, the point's length is k, which runs from 1 at
    // z = -1 to 0 at z = 1; z = 0 gives about 0.29. The fmax calls keep rounding from putting a
    // negative number under the root.
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - x * x));
    const float theta = kPi + kPi * y;
    const float k = 1.0f - std::sqrt(std::fmax(0.0f, 0.5f + 0.5f * z));
    // The search above worked on copies, so the generator is set to the found start only now.
    gRandomNumber = start;
    const CVector p = qfxRandomPointInUnitSphere();
    EXPECT_EQ(drawsSince(start), 33);
    EXPECT_TRUE(vectorNear(p, CVector(r * k * std::cos(theta), r * k * std::sin(theta), x * k), 1e-6f));
    EXPECT_LE(p.lengthSq(), 1.0f + 1e-6f);
}

TEST(ShapeTest, TheFactoryMakesEachKindWithItsDefaults) {
    for (int type = 1; type <= 7; ++type) {
        // The caller owns what the factory returns; here it is deleted through the base class
        // pointer.
        std::unique_ptr<CFlarionShape> s(CFlarionShape::createNewShape(EFlarionShapeType(type)));
        EXPECT_EQ(s->getType(), type);
        EXPECT_EQ(s->mShapeType, type);
        EXPECT_FALSE(s->mSurfaceOnly);
        EXPECT_EQ(s->mThickness, 0.0f);
        EXPECT_GE(s->getMemorySizeInBytes(), int(sizeof(CFlarionShape)));
    }
    CFlarionCone cone;
    EXPECT_EQ(cone.mRadiusBottom, 1.0f);
    EXPECT_EQ(cone.mRadiusTop, 2.0f);
    CFlarionSphere sphere;
    EXPECT_EQ(sphere.mRadii, CVector(1, 1, 1));
}

TEST(ShapeDeathTest, AnUnknownKindStops) {
    EXPECT_DEATH(CFlarionShape::createNewShape(EFlarionShapeType(0)), "Unknown Flarion shape type");
    EXPECT_DEATH(CFlarionShape::createNewShape(EFlarionShapeType(8)), "Unknown Flarion shape type");
}

TEST(ShapeTest, SpherePointsLieWhereTheyShould) {
    CEffectsRandomGuard seed(7u);
    CFlarionSphere sphere;
    sphere.mRadii = CVector(2, 2, 2);
    sphere.mSurfaceOnly = true;
    for (int i = 0; i < 200; ++i) {
        CVector p, n;
        EXPECT_NEAR(sphere.getPoint().length(), 2.0f, 1e-5f);
        sphere.getPointAndNormal(&p, &n);
        EXPECT_NEAR(p.length(), 2.0f, 1e-5f);
        // On a uniform sphere about the origin the normal is the point divided by the radius, so
        // twice the normal gives back the point.
        EXPECT_TRUE(vectorNear(n * 2.0f, p, 1e-5f));
    }
    // A shell of thickness t spreads over radius ± t.
    sphere.mThickness = 0.5f;
    for (int i = 0; i < 200; ++i) {
        const float len = sphere.getPoint().length();
        EXPECT_GE(len, 1.5f - 1e-5f);
        EXPECT_LE(len, 2.5f + 1e-5f);
    }
    // Non-uniform: inside the ellipsoid, and on it for the surface with no thickness.
    sphere.mNonUniform = true;
    sphere.mRadii = CVector(1, 2, 4);
    sphere.mThickness = 0.0f;
    for (int i = 0; i < 200; ++i) {
        CVector p, n;
        sphere.getPointAndNormal(&p, &n);
        // The radii 1, 2 and 4 enter squared, as 1, 4 and 16. The normal of such a surface is not
        // simply the scaled point, so only its length is checked.
        EXPECT_NEAR(p.x * p.x + p.y * p.y / 4 + p.z * p.z / 16, 1.0f, 1e-4f);
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    }
    sphere.mSurfaceOnly = false;
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(sphere.containsPoint(sphere.getPoint()));
    }
}

TEST(ShapeTest, AHemisphereKeepsToPositiveY) {
    CEffectsRandomGuard seed(8u);
    // The two low bits of mode give the four combinations: bit 0 is the non-uniform shape and bit
    // 1 the surface. Mode 2, for example, is a uniform hemisphere shell.
    for (int mode = 0; mode < 4; ++mode) {
        CFlarionSphere half;
        half.mHemisphere = true;
        half.mNonUniform = mode & 1;
        half.mSurfaceOnly = mode & 2;
        half.mRadii = CVector(1.5f, 0.5f, 1.0f);
        for (int i = 0; i < 300; ++i) {
            CVector p, n;
            // Both ways of asking for a point are tried, since each of them has to keep to the
            // half with y of 0 or more.
            ASSERT_GE(half.getPoint().y, 0.0f) << mode;
            half.getPointAndNormal(&p, &n);
            ASSERT_GE(p.y, 0.0f) << mode;
        }
    }
    CFlarionSphere half;
    half.mHemisphere = true;
    EXPECT_FALSE(half.containsPoint(CVector(0, -0.1f, 0)));
    EXPECT_TRUE(half.containsPoint(CVector(0, 0.1f, 0)));
    // The radius is 1 by default, so this point lies exactly on the boundary, which counts as
    // inside.
    EXPECT_TRUE(half.containsPoint(CVector(0, 1, 0)));
    EXPECT_FALSE(half.containsPoint(CVector(0, 1.01f, 0)));
}

// A box whose random point is given, to show the normal rule.
class CBoxAt : public CFlarionBox {
  public:
    explicit CBoxAt(const CVector& p) : mAt(p) {}
    // getPointAndNormal takes its point through this virtual call, so overriding it fixes the
    // input of the normal rule and leaves the rule itself as it is in the box.
    CVector getPoint() const override { return mAt; }
    CVector mAt;
};

TEST(ShapeTest, BoxPointsNormalsAndBounds) {
    CEffectsRandomGuard seed(9u);
    CFlarionBox box;
    box.mSize = CVector(2, 4, 6);
    // mSize holds full edge lengths, so the box reaches 1, 2 and 3 from its centre. This corner
    // lies on the limit along all three axes and still counts as inside.
    EXPECT_TRUE(box.containsPoint(CVector(1, -2, 3)));
    EXPECT_FALSE(box.containsPoint(CVector(1.01f, 0, 0)));
    EXPECT_FALSE(box.containsPoint(CVector(0, 0, -3.01f)));
    for (int i = 0; i < 200; ++i) {
        const unsigned before = gRandomNumber;
        ASSERT_TRUE(box.containsPoint(box.getPoint()));
        EXPECT_EQ(drawsSince(before), 3);
    }
    // Surface: a face by seed mod 6, every face alike.
    box.mSurfaceOnly = true;
    for (int i = 0; i < 300; ++i) {
        // The third draw is worked out ahead of the call. Faces go in pairs, plus before minus,
        // for x, y and z: a seed of 16 leaves 4, which is the face at z = 3.
        const unsigned s3 = nextSeed(nextSeed(nextSeed(gRandomNumber)));
        const CVector p = box.getPoint();
        const float want[] = {1, -1, 2, -2, 3, -3};
        const int face = int(s3 % 6);
        const float got = face < 2 ? p.x : face < 4 ? p.y : p.z;
        ASSERT_EQ(got, want[face]);
        ASSERT_TRUE(box.containsPoint(p));
    }

    // The coordinate farthest from zero picks the axis and its sign the side. A tie goes to the
    // later axis: y before x, z before y. At the centre that leaves z, and since 0 does not count
    // as positive the normal is (0, 0, -1). mNormalAlongZ overrides the rule, even where x is
    // largest.
    struct {
        CVector at;
        bool alongZ;
        CVector normal;
    } normals[] = {
        {CVector(0.5f, 0.5f, 0), false, CVector(0, 1, 0)}, // a tie goes to y
        {CVector(0, 0, 0), false, CVector(0, 0, -1)},         {CVector(-0.9f, 0.2f, 0.3f), false, CVector(-1, 0, 0)},
        {CVector(0.2f, 0.3f, 0.3f), false, CVector(0, 0, 1)}, {CVector(0.9f, 0.1f, 0.1f), true, CVector(0, 0, 1)},
    };
    for (const auto& n : normals) {
        CBoxAt at(n.at);
        at.mNormalAlongZ = n.alongZ;
        CVector p, normal;
        at.getPointAndNormal(&p, &normal);
        EXPECT_EQ(p, n.at);
        EXPECT_EQ(normal, n.normal);
    }
}

TEST(ShapeTest, CylinderDiskAndCone) {
    CEffectsRandomGuard seed(10u);
    CFlarionCylinder cylinder;
    cylinder.mHeight = 2.0f;
    cylinder.mRadiusX = 1.5f;
    // The height is centred on the origin, so a height of 2 ends at z = 1, and the end itself is
    // inside.
    EXPECT_TRUE(cylinder.containsPoint(CVector(0, 0, 1)));
    EXPECT_FALSE(cylinder.containsPoint(CVector(0, 0, 1.01f)));
    // Each coordinate alone is below 1.5, but together they lie about 1.70 from the axis.
    EXPECT_FALSE(cylinder.containsPoint(CVector(1.2f, 1.2f, 0)));
    for (int i = 0; i < 200; ++i) {
        CVector p, n;
        const unsigned before = gRandomNumber;
        cylinder.getPointAndNormal(&p, &n);
        ASSERT_EQ(drawsSince(before), 3);
        ASSERT_TRUE(cylinder.containsPoint(p));
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        // The normal points straight out from the axis, also for points within the volume, so it
        // has no z part.
        EXPECT_EQ(n.z, 0.0f);
    }
    cylinder.mElliptical = true;
    // The second radius is set together with mElliptical. The squares of 1.5 and 0.5 are the 2.25
    // and 0.25 in the check below.
    cylinder.mRadiusY = 0.5f;
    cylinder.mSurfaceOnly = true;
    for (int i = 0; i < 200; ++i) {
        const CVector p = cylinder.getPoint();
        EXPECT_NEAR(p.x * p.x / 2.25f + p.y * p.y / 0.25f, 1.0f, 1e-4f);
    }

    CFlarionDisk disk;
    disk.mRadiusX = 2.0f;
    disk.mDoubleSided = true;
    int up = 0;
    for (int i = 0; i < 400; ++i) {
        CVector p, n;
        disk.getPointAndNormal(&p, &n);
        // A disk has no inside: even the points it hands out itself are not contained.
        EXPECT_FALSE(disk.containsPoint(p));
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(p.x * p.x / 4.0f + p.y * p.y, 1.0f + 1e-5f);
        ASSERT_TRUE(n == CVector(0, 0, 1) || n == CVector(0, 0, -1));
        up += n.z > 0.0f;
    }
    // A fair choice of side over 400 draws has a standard deviation of 10, so the margin of 40 is
    // four of them. The fixed seed makes the count the same on each run.
    EXPECT_NEAR(up, 200, 40);

    // A cone with equal radii draws as a cylinder: the same draws give the same points.
    CFlarionCone cone;
    cone.mRadiusBottom = cone.mRadiusTop = 1.5f;
    cone.mHeight = 2.0f;
    CFlarionCylinder twin;
    twin.mRadiusX = 1.5f;
    twin.mHeight = 2.0f;
    for (int i = 0; i < 20; ++i) {
        // The saved state is put back before the second shape draws, so both consume the same
        // numbers and the results can be compared exactly.
        const unsigned replay = gRandomNumber;
        CVector a, na, b, nb;
        cone.getPointAndNormal(&a, &na);
        gRandomNumber = replay;
        twin.getPointAndNormal(&b, &nb);
        EXPECT_EQ(a, b);
        EXPECT_EQ(na, nb);
    }
    // A real cone: its points are inside it; the slanted normal is unit length.
    cone.mRadiusTop = 0.5f;
    for (int surface = 0; surface < 2; ++surface) {
        cone.mSurfaceOnly = surface;
        for (int i = 0; i < 200; ++i) {
            CVector p, n;
            cone.getPointAndNormal(&p, &n);
            // Points on the surface could fall just outside by rounding, so they are pulled in a
            // little first. With the radius falling from 1.5 to 0.5 over a height of 2, the
            // scaling and the small lift leave a gap of 0.00075 to the wall at whatever height the
            // point lies.
            EXPECT_TRUE(cone.containsPoint(p * 0.999f + CVector(0, 0, 0.0005f)));
            EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        }
    }
    EXPECT_FALSE(cone.containsPoint(CVector(0, 0, 1.01f)));
    // The top radius applies at z = 1, so 0.49 is inside there and 0.51 is not.
    EXPECT_TRUE(cone.containsPoint(CVector(0.49f, 0, 1)));
    EXPECT_FALSE(cone.containsPoint(CVector(0.51f, 0, 1)));
    // Height 0 contains nothing, not even its own centre.
    cone.mHeight = 0.0f;
    // With no height there is no fraction along the axis to take, and 0 / 0 is not a number. The
    // points cover the centre, a place beside the axis and negative zero.
    for (const CVector& p : {CVector(0, 0, 0), CVector(0.1f, 0, 0), CVector(0, 0, -0.0f)}) {
        EXPECT_FALSE(cone.containsPoint(p));
    }
}

// Maps a seed to the range from 0 to 1: 1073741824 gives 0.5. It serves for angles and fractions,
// where signedOf serves for offsets to either side.
float unitOf(unsigned seed) {
    return float(seed) / 2147483648.0f;
}

// The next three seeds.
struct SDraws {
    unsigned s1, s2, s3;
    // Each seed is made from the one before, which relies on the members being declared in this
    // order. The generator is only read, not advanced, so the object has to be made just before
    // the call whose draws it predicts.
    SDraws() : s1(nextSeed(gRandomNumber)), s2(nextSeed(s1)), s3(nextSeed(s2)) {}
};

TEST(ShapeTest, EachKindDrawsInItsOrder) {
    CEffectsRandomGuard seed(4711u);
    {
        CFlarionSphere shell; // non-uniform surface: the shell offset first
        shell.mNonUniform = shell.mSurfaceOnly = true;
        shell.mThickness = 0.5f;
        shell.mRadii = CVector(1, 2, 3);
        const SDraws d;
        // The offset lies between -0.5 and 0.5 and is added to each radius, not multiplied: an
        // offset of 0.25 turns the radii 1, 2, 3 into 1.25, 2.25, 3.25.
        const float o = 0.5f * signedOf(d.s1), z = signedOf(d.s2), theta = kTwoPi * unitOf(d.s3);
        const float rho = std::sqrt(1.0f - z * z);
        EXPECT_TRUE(vectorNear(shell.getPoint(),
                               CVector(rho * std::cos(theta) * (1 + o), rho * std::sin(theta) * (2 + o), z * (3 + o)),
                               1e-5f));
    }
    {
        CFlarionSphere shell; // uniform surface: the direction first, then the offset
        shell.mSurfaceOnly = true;
        shell.mThickness = 0.5f;
        shell.mRadii = CVector(2, 2, 2);
        const SDraws d;
        // The same three quantities as for the non-uniform shell, but with the offset last.
        // Exchanging two draws would still spread the points alike, yet a given seed would produce
        // different ones.
        const float z = signedOf(d.s1), theta = kTwoPi * unitOf(d.s2), o = 0.5f * signedOf(d.s3);
        const float rho = std::sqrt(1.0f - z * z);
        EXPECT_TRUE(
            vectorNear(shell.getPoint(), CVector(rho * std::cos(theta), rho * std::sin(theta), z) * (2 + o), 1e-5f));
    }
    {
        CFlarionBox box; // volume: z, then y, then x
        box.mSize = CVector(2, 4, 6);
        const SDraws d;
        // The factors 1, 2 and 3 are half the edge lengths; the first draw goes to z and the last
        // to x.
        EXPECT_TRUE(vectorNear(box.getPoint(), CVector(signedOf(d.s3), 2 * signedOf(d.s2), 3 * signedOf(d.s1)), 1e-6f));
    }
    {
        CFlarionCylinder cylinder; // the angle, the radius, the height
        cylinder.mRadiusX = 2.0f;
        cylinder.mHeight = 4.0f;
        const SDraws d;
        // The square root spreads points evenly over the area: a draw of 0.25 gives half the
        // radius, inside which a quarter of the circle lies. The angle counts from the y axis, so
        // the sine goes to x.
        const float theta = kTwoPi * unitOf(d.s1), rho = 2.0f * std::sqrt(unitOf(d.s2));
        EXPECT_TRUE(vectorNear(cylinder.getPoint(),
                               CVector(std::sin(theta) * rho, std::cos(theta) * rho, 4.0f * (unitOf(d.s3) - 0.5f)),
                               1e-5f));
    }
    {
        CFlarionDisk disk; // the angle, the radius, the spread across the thickness
        disk.mThickness = 0.25f;
        const SDraws d;
        const float theta = kTwoPi * unitOf(d.s1), c = std::sqrt(unitOf(d.s2));
        // The thickness applies to each side of the plane, so 0.25 spreads z from -0.25 to 0.25.
        EXPECT_TRUE(vectorNear(disk.getPoint(),
                               CVector(c * std::sin(theta), c * std::cos(theta), -0.25f + 0.5f * unitOf(d.s3)), 1e-5f));
    }
}

TEST(ShapeTest, PointsAndTheInfiniteVolume) {
    CEffectsRandomGuard seed(12u);
    CFlarionPoint point;
    CVector p, n;
    EXPECT_EQ(point.getPoint(), CVector(0, 0, 0));
    point.getPointAndNormal(&p, &n);
    EXPECT_EQ(p, CVector(0, 0, 0));
    // A point has no surface to take a direction from, but the caller still gets a normal of unit
    // length and need not handle a zero vector.
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    EXPECT_FALSE(point.containsPoint(CVector(0, 0, 0)));

    CFlarionInfiniteVolume everywhere;
    CReportCapture report;
    EXPECT_EQ(everywhere.getPoint(), CVector(0, 0, 0));
    // Asking for a point here is reported and not fatal: the call still returns, with the origin
    // as its answer.
    EXPECT_NE(report.text().find("Trying to get a point in a infinite volume!\n"), std::string::npos);
    everywhere.getPointAndNormal(&p, &n);
    EXPECT_EQ(p, CVector(0, 0, 0));
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    EXPECT_FALSE(everywhere.containsPoint(CVector(0, 0, 0)));
}

// An effect with one effect frame and an instance placed at `position`.
struct SRegionFixture {
    CEffect effect;
    CEffectInstance instance;

    explicit SRegionFixture(const CVector& position) {
        std::string frames;
        writeFramesBlock(frames, {SRefFrameDesc{}});
        EXPECT_TRUE(loadFromBytes(effect.mFrames, frames));
        instance.mEffect = &effect;
        instance.mUseEffectHeap = false;
        // The position has to be set before the transforms are computed at the end. Moving the
        // instance later has no effect on containsPoint until they are computed again.
        instance.mPosition = position;
        EXPECT_TRUE(instance.mFrameInstances.setFrameInstanceCount(1, &instance));
        instance.mFrameInstances.mInstances[0]->mEffectInstance = &instance;
        effect.mFrames.computeAllXForms(0.0f, &instance);
    }
    CFlarionModule* add(CFlarionModule* module, const std::string& body) {
        module->mEffect = &effect;
        // The index is the slot the module is about to take, so modules are numbered in the order
        // they are added. The child lists below rely on this: sphere 0, box 1, region 2.
        module->mIndex = effect.mModuleCount;
        effect.mModules[effect.mModuleCount++] = module;
        int left = -1;
        EXPECT_TRUE(loadFromBytes(*module, body, &left));
        EXPECT_EQ(left, 0);
        return module;
    }
};

TEST(RegionTest, RegionsAskTheirShapeModulesInTheModulesFrames) {
    SRegionFixture fx(CVector(10, 0, 0));
    // A sphere of radius 2 in the effect's frame, a box of 2 x 2 x 2 in the world.
    SModuleBaseDesc inEffect;
    inEffect.frame = 0;
    SShapeDesc ball;
    ball.type = 3;
    // Only the first radius is given, which is enough for a uniform sphere.
    ball.radii[0] = 2.0f;
    std::string body;
    writeShapeModuleBody(body, inEffect, ball);
    fx.add(new CSphereShapeModule, body);
    SModuleBaseDesc inWorld;
    inWorld.frame = -2;
    SShapeDesc cube;
    cube.type = 4;
    cube.size[0] = cube.size[1] = cube.size[2] = 2.0f;
    // One buffer holds the bodies in turn, so it is emptied before the next one is written.
    body.clear();
    writeShapeModuleBody(body, inWorld, cube);
    fx.add(new CBoxShapeModule, body);
    SModuleBaseDesc regionBody;
    regionBody.children = {0, 1};
    body.clear();
    writeModuleBase(body, regionBody);
    auto* region = static_cast<CFlarionRegion*>(fx.add(new CFlarionRegion, body));
    body.clear();
    SModuleBaseDesc effectBody;
    // The effect names only the region, which in turn names the two shapes, so the tree has three
    // levels when checkModuleTree looks at it.
    effectBody.children = {2};
    writeModuleBase(body, effectBody);
    ASSERT_TRUE(loadEffectBlock(fx.effect, body));
    String message;
    ASSERT_TRUE(fx.effect.checkModuleTree(message)) << static_cast<const char*>(message);

    auto* sphereModule = static_cast<CShapeModule*>(fx.effect.mModules[0]);
    // The point is given in world space. In the effect's frame at x = 10 it becomes 1.5, inside
    // the radius of 2, while the world point 1.5 becomes -8.5 and is outside.
    EXPECT_TRUE(sphereModule->containsPoint(&fx.instance, CVector(11.5f, 0, 0)));
    EXPECT_FALSE(sphereModule->containsPoint(&fx.instance, CVector(1.5f, 0, 0)));
    EXPECT_EQ(static_cast<CFlarionSphere*>(sphereModule->mVolume)->mRadii.x, 2.0f);

    EXPECT_TRUE(region->containsPoint(&fx.instance, CVector(11.5f, 0, 0))); // the sphere
    // One shape is enough for the region. In the sphere's frame this point is at x = -9.5, so the
    // yes can only come from the box, which reaches 1 along each axis and includes its faces.
    EXPECT_TRUE(region->containsPoint(&fx.instance, CVector(0.5f, -1, 1))); // the box
    // Halfway between the two: 5 units from the sphere's centre, with its radius of 2, and 4 units
    // beyond the box's face.
    EXPECT_FALSE(region->containsPoint(&fx.instance, CVector(5, 0, 0)));

    // Without shape modules a region contains nothing.
    CFlarionRegion empty;
    EXPECT_FALSE(empty.containsPoint(&fx.instance, CVector(0, 0, 0)));
    // With no children there is no frame to look up, so even a null instance is accepted.
    EXPECT_FALSE(empty.containsPoint(nullptr, CVector(10, 0, 0)));
}

TEST(RegionTest, ShapeModuleKinds) {
    struct {
        CShapeModule* module;
        EFlarionModuleType type;
        EFlarionShapeType volume;
    } kinds[] = {
        {new CSphereShapeModule, eFlarionModule_SphereShape, eFlarionShape_Sphere},
        {new CBoxShapeModule, eFlarionModule_BoxShape, eFlarionShape_Box},
        {new CCylinderShapeModule, eFlarionModule_CylinderShape, eFlarionShape_Cylinder},
        {new CConeShapeModule, eFlarionModule_ConeShape, eFlarionShape_Cone},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(k.module->getType(), k.type);
        // A shape module comes with its shape already made, of the kind that matches its own type.
        EXPECT_EQ(k.module->mVolume->getType(), k.volume);
        EXPECT_EQ(k.module->mModuleFlags, kFlarionModuleFlag_Container);
        EXPECT_GE(k.module->getMemorySizeInBytes(), int(sizeof(CShapeModule)));
        // The modules are plain pointers owned by this loop. The checks above do not leave the
        // test when one fails, so the delete is still reached.
        delete k.module;
    }
    CFlarionRegion region;
    EXPECT_EQ(region.getType(), eFlarionModule_Region);
    EXPECT_EQ(region.mModuleFlags, kFlarionModuleFlag_Container);
}

TEST(RegionTest, ARegionSkipsAChildThatIsNoShapeModule) {
    // A tree built by hand, past the effect's check: the stranger is never called as a shape.
    CFlarionRegion region;
    CFlarionRegion stranger;
    region.mChildren[0] = &stranger;
    region.mChildCount = 1;
    // The instance is null, which works because the child is passed over before any frame or shape
    // is needed.
    EXPECT_FALSE(region.containsPoint(nullptr, CVector(0, 0, 0)));
    // Locals are destroyed in reverse order, so stranger goes before region. With the count at 0
    // the region's clean-up does not reach for it.
    region.mChildCount = 0; // not owned here
}

} // namespace
