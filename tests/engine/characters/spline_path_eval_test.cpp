// Spline path evaluation fixed to the bit: a table of times on written paths (every loop type,
// every orientation blend, follow-path keys, a key of no duration, a one-key path) with the
// exact records and by-products evaluation gives, and a digest of many evaluations of random
// paths. Evaluation is tuned for speed; these hold it to the same answers.
#include "engine/objects/paths/camera_path_actor.h"
#include "tests/support/spline_path_fixture.h"
#include "tests/support/xorshift.h"

#include <array>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// The values double as indices: the table test builds one path for each number below ePathCount
// and rows pick theirs with in.path. A new path needs its enumerator before ePathCount and its own
// branch in goldenPath, because the final else there takes whatever the earlier branches do not
// name, which for now is eNotSetUp alone.
enum EGoldenPath { eWinding, eFollowing, eOneKey, eNotSetUp, ePathCount };

// Headings on both sides of ±π, every tangent mode, a key of no duration.
const std::vector<SPathKeySpec> kWindingKeys = {{CVector(0, 0, 0), 1.0f, 2, CEulerAngles(0.1f, 3.0f, -0.2f)},
                                                {CVector(8, 1, 10), 1.5f, 0, CEulerAngles(-0.2f, -3.0f, 0.3f)},
                                                {CVector(20, -1, 14), 0.0f, 1, CEulerAngles(0.3f, 2.8f, 0.1f)},
                                                {CVector(26, 2, 30), 0.7f, 5, CEulerAngles(0.0f, -2.9f, -0.4f)},
                                                {CVector(30, 0, 40), 2.0f, 4, CEulerAngles(0.2f, 1.0f, 0.2f)},
                                                {CVector(30, 0, 52), 1.2f, 3, CEulerAngles(-0.1f, 3.1f, 0.0f)},
                                                {CVector(40, 5, 60), 1.0f, 2, CEulerAngles(0.0f, -3.1f, 0.5f)}};

// Both tests build their actors through this fixture and hold them as plain pointers that they do
// not delete. The table test gets its paths from goldenPath, while the random test places its own.
class SplinePathEvalTest : public PathActorTest {
  protected:
    // The written paths, placed and set up (but one).
    CCameraPathActor* goldenPath(int which) {
        // Stays null if no actor could be made. The gtest ASSERT macros return without a value, so
        // they cannot be used in a function that returns a pointer. Each branch therefore tests
        // the pointer before touching keys, and the caller does the asserting.
        CCameraPathActor* path = nullptr;
        if (which == eWinding) {
            // Key times are the running sum of the durations before them: 0, 1, 2.5, 2.5, 3.2, 5.2
            // and 6.4. The last key's written duration of 1 adds nothing, and records held at the
            // end show duration 0. Keys 2 and 3 share time 2.5, and the rows at 2.5 expect keys 3
            // and 4, so the key of no duration is stepped over. The offset (5, 6, 7) must not leak
            // into the records: at t 0 they expect position (0, 0, 0), as key 0 is written.
            path = placeCameraPath(kWindingKeys, 0, CVector(5, 6, 7));
            if (path) {
                // Key 1 has tangent mode 0, and what is written here survives the setup: the rows
                // at t 1.0 expect the tangent (12, -1, 3), which is the tanOut given on the next
                // line. Key 3 has mode 5, and there the rows at 2.5 expect (4, -2, 10) instead,
                // the plain difference between the positions of keys 3 and 4.
                path->getKey(1)->tanIn = CVector(4, 2, 9);
                path->getKey(1)->tanOut = CVector(12, -1, 3);
                path->getKey(2)->tanIn = CVector(6, 0, 8);
                path->getKey(3)->tanIn = CVector(1, 1, 5);
                path->getKey(4)->tanOut = CVector(0, 0, 2);
                // Has to come after the tangent writes. Evaluation works from what the setup
                // makes, as the eNotSetUp rows show with their zero positions and tangents, so
                // edits to keys count only once the setup has run over them.
                path->setupPath();
            }
        } else if (which == eFollowing) {
            // Four keys one unit of time apart, so a time splits directly into segment and
            // fraction: 2.71 lies 0.71 of the way from key 2 to key 3.
            path = placeCameraPath({{CVector(0, 0, 0), 1.0f, 2, CEulerAngles(0.1f, 0.5f, 0.2f)},
                                    {CVector(10, 0, 5), 1.0f, 2, CEulerAngles(0.0f, 1.0f, -0.3f)},
                                    {CVector(15, 3, 15), 1.0f, 2, CEulerAngles(-0.2f, 2.0f, 0.6f)},
                                    {CVector(15, 3, 25), 1.0f, 2, CEulerAngles(0.3f, -2.5f, 0.1f)}},
                                   0);
            if (path) {
                // The flag works on the segment that starts at its key. The rows at 0.4 lie
                // between keys 0 and 1 and expect follow 0, though key 1 has the flag. Those at
                // 1.3 and 2.71 expect 1, the latter although key 3 lacks it. While following,
                // pitch and heading come from the tangent: at 1.3 it is about (5.97, 3.41, 9.86),
                // and atan2(5.97, 9.86) gives the recorded heading 0.544 under each interpolation.
                // Bank is still blended from the keys: 0.7 * -0.3 + 0.3 * 0.6 = -0.03 with
                // interpolation 0.
                path->getKey(1)->orientationFollowPath = true;
                path->getKey(2)->orientationFollowPath = true;
                path->setupPath();
            }
        } else if (which == eOneKey) {
            // With one key there is no segment to blend over. The rows for it expect keyA and keyB
            // both 0, both weights 0 and duration 0 rather than the written 2, before time 0 and
            // after it. Their position is zero, not the (3, 4, 5) given here, while the
            // orientation is the written one.
            path = placeCameraPath({{CVector(3, 4, 5), 2.0f, 2, CEulerAngles(0.1f, 0.2f, 0.3f)}}, 0);
        } else {
            // Keys given and never set up: evaluation is not valid yet but reads nothing unmade.
            path = static_cast<CCameraPathActor*>(newPathActor("CCameraPathActor"));
            // The cast is unchecked, so the class name in the string and the type in the cast have
            // to agree. A null pointer passes through it as null, which the test below relies on.
            if (path) {
                // Same keys as eWinding but no setupPath, which splits the record in two. At 0.37
                // the orientation, weights and key indices equal those of the eWinding rows, so
                // they come straight from the keys, while position and tangents are zero because
                // they come from the setup.
                setPathKeys(*path, kWindingKeys);
            }
        }
        return path;
    }
};

// One evaluation as the bit patterns of the record's floats (position, orient, tanIn, tanOut,
// duration, time), then orientationFollowPath, the by-products' floats (time, weightA, weightB)
// and the indices of keyA and keyB.
using SEvalBits = std::array<uint32_t, 20>;

// Flattens one evaluation into integers so that both tests share one notion of equality: the table
// compares the words one by one and the random test hashes them. The return value of bEval is not
// part of the result, so a path that was never set up can be recorded like the others.
SEvalBits evaluate(const CSplinePath& path, float t) {
    CSplinePath::SSplineKey key;
    // Zeroed first, so a by-product that bEval might leave unwritten reads as 0 or null and not as
    // whatever was on the stack, which would make the bits differ from run to run.
    CSplinePath::SEvalResult result{};
    path.bEval(t, &key, &result);
    // keyA and keyB are addresses inside the path and change between runs, so they are turned into
    // positions in the key list. The match is by address, not by content: two keys with equal
    // values still give different indices.
    auto index = [&](const CSplinePath::SSplineKey* k) {
        for (int i = 0; i < path.getKeyCount(); ++i) {
            if (path.getKey(i) == k) {
                return uint32_t(i);
            }
        }
        // A null pointer, or one that is not a key of this path, becomes 0xFFFFFFFF. No valid
        // index can collide with it, and no row of the table expects it, so such a pointer shows
        // up as a mismatch.
        return ~0u;
    };
    // Bits are stricter than comparing floats: 0.0f and -0.0f compare equal as floats but give
    // 0x00000000 and 0x80000000, and a NaN, which never equals itself, can still be matched by its
    // pattern.
    auto b = [](float f) { return std::bit_cast<uint32_t>(f); };
    // The order is a contract with three places: the columns of kGoldenRows, the labels in kNames
    // and the byte stream behind kRandomPathDigests. Moving or adding an element invalidates all
    // of them, the digests even when evaluation itself is unchanged.
    return {b(key.position.x),   b(key.position.y),     b(key.position.z),
            b(key.orient.pitch), b(key.orient.heading), b(key.orient.bank),
            b(key.tanIn.x),      b(key.tanIn.y),        b(key.tanIn.z),
            b(key.tanOut.x),     b(key.tanOut.y),       b(key.tanOut.z),
            b(key.duration),     b(key.time),           uint32_t(key.orientationFollowPath),
            b(result.time),      b(result.weightA),     b(result.weightB),
            index(result.keyA),  index(result.keyB)};
}

// One case: the settings to apply and the 20 words they must produce. It stays an aggregate so
// that rows can be written as nested braces, settings first. A row with too few words would still
// compile, its missing tail filled with zeros.
struct SGoldenRow {
    struct {
        // Past the end, loop types 0 and 3 hold the last key, 1 starts over and 2 runs back and
        // forth. With the end at 6.4, t 6.7 evaluates at 0.3 under type 1 and at 12.8 - 6.7 = 6.1
        // under type 2. At 13.5 both are on a forward pass at 0.7 and agree. Before the start none
        // of them wraps: t -0.5 gives key 0 under all four.
        int path, loopType, orientInterpolation;
        // The literals matter to the last bit. The durations of eWinding sum in float to
        // 0x40CCCCCC, one step below 6.4f, which is 0x40CCCCCD. So t 6.4f is already past the end:
        // loop type 1 wraps it to 0x35000000, about 4.8e-7, and type 2 turns it back to
        // 0x40CCCCCB.
        float t;
    } in;
    // Floats appear as their bit patterns, while follow, keyA and keyB are plain integers. In the
    // first row 0x3EBD70A4 is 0.37f and appears three times: as the record's time, as the result
    // time and as weightB, since the first segment lasts 1. weightA is the rest, 0x3F2147AE or
    // 0.63. The two times part once a path loops: the record keeps the t asked for and the
    // by-product has the wrapped one.
    uint32_t expected[20]; // as evaluate gives them
};

// Interpolations 0 to 3 (and 6, taken as 1) inside segments: on key times, on the key of no
// duration, on follow-path keys. Then every loop type before, at and past the end, the one-key
// path, and keys never set up.
const SGoldenRow kGoldenRows[] = {
    {{eWinding, 0, 0, 0.37f},
     {0x403DA3F2u, 0x3E6A17E8u, 0x4054DA45u, 0xBC343960u, 0x4046B4B1u, 0xBC75C290u, 0x411BCC64u,
      0x3F3C08C4u, 0x412E277Cu, 0x411BCC64u, 0x3F3C08C4u, 0x412E277Cu, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eWinding, 0, 0, 1.0f}, {0x41000000u, 0x3F800000u, 0x41200000u, 0xBE4CCCCDu, 0xC0400000u, 0x3E99999Au, 0x41400000u,
                              0xBF800000u, 0x40400000u, 0x41400000u, 0xBF800000u, 0x40400000u, 0x3F800000u, 0x3F800000u,
                              0u,          0x3F800000u, 0x3F800000u, 0x00000000u, 1u,          2u}},
    {{eWinding, 0, 0, 2.5f}, {0x41D00000u, 0x40000000u, 0x41F00000u, 0x00000000u, 0xC039999Au, 0xBECCCCCDu, 0x40800000u,
                              0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40200000u,
                              0u,          0x40200000u, 0x3F800000u, 0x00000000u, 3u,          4u}},
    {{eWinding, 0, 0, 2.83f},
     {0x41DF15F1u, 0x3F875078u, 0x420ADB6Du, 0x3DC118DCu, 0xC080C086u, 0xBDEFE8A0u, 0x40800000u,
      0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40351EB8u,
      0u,          0x40351EB8u, 0x3F075076u, 0x3EF15F13u, 3u,          4u}},
    {{eWinding, 0, 0, 4.11f},
     {0x41F0A691u, 0xBD269137u, 0x4235DE6Au, 0x3D820C48u, 0x3FFA4DD4u, 0x3DDF3B63u, 0xBE5AC040u,
      0x3DDAC040u, 0x416F9E48u, 0xBE5AC040u, 0x3DDAC040u, 0x416F9E48u, 0x3F800000u, 0x4083851Fu,
      0u,          0x4083851Fu, 0x3F0B851Eu, 0x3EE8F5C4u, 4u,          5u}},
    {{eWinding, 0, 0, 5.99f},
     {0x42154B80u, 0x406A5BFEu, 0x42676F99u, 0xBD0BF25Au, 0x4049E7A6u, 0x3EA88888u, 0x41215111u,
      0x40A15111u, 0x41010DA8u, 0x41215111u, 0x40A15111u, 0x41010DA8u, 0x3F800000u, 0x40BFAE14u,
      0u,          0x40BFAE14u, 0x3EAEEEF0u, 0x3F288888u, 5u,          6u}},
    {{eFollowing, 0, 0, 0.4f},
     {0x40848FAEu, 0xBE2CC7FAu, 0x3FD320DDu, 0x3B794EA0u, 0x3F1D398Bu, 0x00000000u, 0x413B629Du,
      0xBEDE8D3Du, 0x40989C8Bu, 0x413B629Du, 0xBEDE8D3Du, 0x40989C8Bu, 0x3F800000u, 0x3ECCCCCDu,
      0u,          0x3ECCCCCDu, 0x3F19999Au, 0x3ECCCCCDu, 0u,          1u}},
    {{eFollowing, 0, 0, 1.3f},
     {0x41410799u, 0x3F4BDF26u, 0x40F64FC8u, 0xBE9369BCu, 0x3F0B4FAAu, 0xBCF5C2A0u, 0x40BEF299u,
      0x405A7352u, 0x411DC60Bu, 0x40BEF299u, 0x405A7352u, 0x411DC60Bu, 0x3F800000u, 0x3FA66666u,
      1u,          0x3FA66666u, 0x3F333334u, 0x3E999998u, 1u,          2u}},
    {{eFollowing, 0, 0, 2.71f},
     {0x417348F5u, 0x4047E24Cu, 0x41B14D04u, 0x3D464630u, 0xBDA589B2u, 0x3E7AE148u, 0xBF54359Cu,
      0xBEFEA6B8u, 0x4123BB0Cu, 0xBF54359Cu, 0xBEFEA6B8u, 0x4123BB0Cu, 0x3F800000u, 0x402D70A4u,
      1u,          0x402D70A4u, 0x3E947AE0u, 0x3F35C290u, 2u,          3u}},
    {{eWinding, 0, 1, 0.37f},
     {0x403DA3F2u, 0x3E6A17E8u, 0x4054DA45u, 0xBAFA3AD0u, 0x40462819u, 0xBCF70042u, 0x411BCC64u,
      0x3F3C08C4u, 0x412E277Cu, 0x411BCC64u, 0x3F3C08C4u, 0x412E277Cu, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eWinding, 0, 1, 1.0f}, {0x41000000u, 0x3F800000u, 0x41200000u, 0xBE4CCCCDu, 0xC0400000u, 0x3E99999Au, 0x41400000u,
                              0xBF800000u, 0x40400000u, 0x41400000u, 0xBF800000u, 0x40400000u, 0x3F800000u, 0x3F800000u,
                              0u,          0x3F800000u, 0x3F800000u, 0x00000000u, 1u,          2u}},
    {{eWinding, 0, 1, 2.5f}, {0x41D00000u, 0x40000000u, 0x41F00000u, 0x00000000u, 0xC039999Au, 0xBECCCCCDu, 0x40800000u,
                              0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40200000u,
                              0u,          0x40200000u, 0x3F800000u, 0x00000000u, 3u,          4u}},
    {{eWinding, 0, 1, 2.83f},
     {0x41DF15F1u, 0x3F875078u, 0x420ADB6Du, 0x3DBE2E52u, 0xC0803588u, 0xBDF8A83Eu, 0x40800000u,
      0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40351EB8u,
      0u,          0x40351EB8u, 0x3F075076u, 0x3EF15F13u, 3u,          4u}},
    {{eWinding, 0, 1, 4.11f},
     {0x41F0A691u, 0xBD269137u, 0x4235DE6Au, 0x3D88E76Cu, 0x3FF74DF4u, 0x3DE3CD7Bu, 0xBE5AC040u,
      0x3DDAC040u, 0x416F9E48u, 0xBE5AC040u, 0x3DDAC040u, 0x416F9E48u, 0x3F800000u, 0x4083851Fu,
      0u,          0x4083851Fu, 0x3F0B851Eu, 0x3EE8F5C4u, 4u,          5u}},
    {{eWinding, 0, 1, 5.99f},
     {0x42154B80u, 0x406A5BFEu, 0x42676F99u, 0xBCFAB7E9u, 0x404A1831u, 0x3EB1A689u, 0x41215111u,
      0x40A15111u, 0x41010DA8u, 0x41215111u, 0x40A15111u, 0x41010DA8u, 0x3F800000u, 0x40BFAE14u,
      0u,          0x40BFAE14u, 0x3EAEEEF0u, 0x3F288888u, 5u,          6u}},
    {{eFollowing, 0, 1, 0.4f},
     {0x40848FAEu, 0xBE2CC7FAu, 0x3FD320DDu, 0x3C200CECu, 0x3F221CA9u, 0xBCFF9728u, 0x413B629Du,
      0xBEDE8D3Du, 0x40989C8Bu, 0x413B629Du, 0xBEDE8D3Du, 0x40989C8Bu, 0x3F800000u, 0x3ECCCCCDu,
      0u,          0x3ECCCCCDu, 0x3F19999Au, 0x3ECCCCCDu, 0u,          1u}},
    {{eFollowing, 0, 1, 1.3f},
     {0x41410799u, 0x3F4BDF26u, 0x40F64FC8u, 0xBE9369BCu, 0x3F0B4FAAu, 0xBDB5DCCEu, 0x40BEF299u,
      0x405A7352u, 0x411DC60Bu, 0x40BEF299u, 0x405A7352u, 0x411DC60Bu, 0x3F800000u, 0x3FA66666u,
      1u,          0x3FA66666u, 0x3F333334u, 0x3E999998u, 1u,          2u}},
    {{eFollowing, 0, 1, 2.71f},
     {0x417348F5u, 0x4047E24Cu, 0x41B14D04u, 0x3D464630u, 0xBDA589B2u, 0x3E8020D4u, 0xBF54359Cu,
      0xBEFEA6B8u, 0x4123BB0Cu, 0xBF54359Cu, 0xBEFEA6B8u, 0x4123BB0Cu, 0x3F800000u, 0x402D70A4u,
      1u,          0x402D70A4u, 0x3E947AE0u, 0x3F35C290u, 2u,          3u}},
    {{eWinding, 0, 2, 0.37f},
     {0x403DA3F2u, 0x3E6A17E8u, 0x4054DA45u, 0x3BC5184Bu, 0x4047CCA3u, 0xBBB5A697u, 0x411BCC64u,
      0x3F3C08C4u, 0x412E277Cu, 0x411BCC64u, 0x3F3C08C4u, 0x412E277Cu, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eWinding, 0, 2, 1.0f}, {0x41000000u, 0x3F800000u, 0x41200000u, 0xBE4CCCCFu, 0xC0400000u, 0x3E99999Cu, 0x41400000u,
                              0xBF800000u, 0x40400000u, 0x41400000u, 0xBF800000u, 0x40400000u, 0x3F800000u, 0x3F800000u,
                              0u,          0x3F800000u, 0x3F800000u, 0x00000000u, 1u,          2u}},
    {{eWinding, 0, 2, 2.5f}, {0x41D00000u, 0x40000000u, 0x41F00000u, 0x00000000u, 0xC039999Au, 0xBECCCCCCu, 0x40800000u,
                              0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40200000u,
                              0u,          0x40200000u, 0x3F800000u, 0x00000000u, 3u,          4u}},
    {{eWinding, 0, 2, 2.83f},
     {0x41DF15F1u, 0x3F875078u, 0x420ADB6Du, 0xBDE4553Au, 0x400FB830u, 0xBD5D774Bu, 0x40800000u,
      0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40351EB8u,
      0u,          0x40351EB8u, 0x3F075076u, 0x3EF15F13u, 3u,          4u}},
    {{eWinding, 0, 2, 4.11f},
     {0x41F0A691u, 0xBD269137u, 0x4235DE6Au, 0x3C15518Fu, 0x3FF9AC51u, 0x3E49A982u, 0xBE5AC040u,
      0x3DDAC040u, 0x416F9E48u, 0xBE5AC040u, 0x3DDAC040u, 0x416F9E48u, 0x3F800000u, 0x4083851Fu,
      0u,          0x4083851Fu, 0x3F0B851Eu, 0x3EE8F5C4u, 4u,          5u}},
    {{eWinding, 0, 2, 5.99f},
     {0x42154B80u, 0x406A5BFEu, 0x42676F99u, 0xBCF03245u, 0xC0489219u, 0x3EA82B7Fu, 0x41215111u,
      0x40A15111u, 0x41010DA8u, 0x41215111u, 0x40A15111u, 0x41010DA8u, 0x3F800000u, 0x40BFAE14u,
      0u,          0x40BFAE14u, 0x3EAEEEF0u, 0x3F288888u, 5u,          6u}},
    {{eFollowing, 0, 2, 0.4f},
     {0x40848FAEu, 0xBE2CC7FAu, 0x3FD320DDu, 0x3CF530A3u, 0x3F3197F7u, 0x3BCD9E73u, 0x413B629Du,
      0xBEDE8D3Du, 0x40989C8Bu, 0x413B629Du, 0xBEDE8D3Du, 0x40989C8Bu, 0x3F800000u, 0x3ECCCCCDu,
      0u,          0x3ECCCCCDu, 0x3F19999Au, 0x3ECCCCCDu, 0u,          1u}},
    {{eFollowing, 0, 2, 1.3f},
     {0x41410799u, 0x3F4BDF26u, 0x40F64FC8u, 0xBE9369BCu, 0x3F0B4FAAu, 0xBCF5C2A0u, 0x40BEF299u,
      0x405A7352u, 0x411DC60Bu, 0x40BEF299u, 0x405A7352u, 0x411DC60Bu, 0x3F800000u, 0x3FA66666u,
      1u,          0x3FA66666u, 0x3F333334u, 0x3E999998u, 1u,          2u}},
    {{eFollowing, 0, 2, 2.71f},
     {0x417348F5u, 0x4047E24Cu, 0x41B14D04u, 0x3D464630u, 0xBDA589B2u, 0x3E7AE148u, 0xBF54359Cu,
      0xBEFEA6B8u, 0x4123BB0Cu, 0xBF54359Cu, 0xBEFEA6B8u, 0x4123BB0Cu, 0x3F800000u, 0x402D70A4u,
      1u,          0x402D70A4u, 0x3E947AE0u, 0x3F35C290u, 2u,          3u}},
    {{eWinding, 0, 3, 0.37f},
     {0x403DA3F2u, 0x3E6A17E8u, 0x4054DA45u, 0x3AFAC880u, 0x40481F2Fu, 0xBC067AB3u, 0x411BCC64u,
      0x3F3C08C4u, 0x412E277Cu, 0x411BCC64u, 0x3F3C08C4u, 0x412E277Cu, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eWinding, 0, 3, 1.0f}, {0x41000000u, 0x3F800000u, 0x41200000u, 0xBE4CCCCFu, 0xC0400000u, 0x3E99999Cu, 0x41400000u,
                              0xBF800000u, 0x40400000u, 0x41400000u, 0xBF800000u, 0x40400000u, 0x3F800000u, 0x3F800000u,
                              0u,          0x3F800000u, 0x3F800000u, 0x00000000u, 1u,          2u}},
    {{eWinding, 0, 3, 2.5f}, {0x41D00000u, 0x40000000u, 0x41F00000u, 0x00000000u, 0xC039999Au, 0xBECCCCCCu, 0x40800000u,
                              0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40200000u,
                              0u,          0x40200000u, 0x3F800000u, 0x00000000u, 3u,          4u}},
    {{eWinding, 0, 3, 2.83f},
     {0x41DF15F1u, 0x3F875078u, 0x420ADB6Du, 0xBE03EC5Eu, 0x401FD2CDu, 0xBDC125C0u, 0x40800000u,
      0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40351EB8u,
      0u,          0x40351EB8u, 0x3F075076u, 0x3EF15F13u, 3u,          4u}},
    {{eWinding, 0, 3, 4.11f},
     {0x41F0A691u, 0xBD269137u, 0x4235DE6Au, 0x3D209AFDu, 0x3FEBC97Fu, 0x3E69207Au, 0xBE5AC040u,
      0x3DDAC040u, 0x416F9E48u, 0xBE5AC040u, 0x3DDAC040u, 0x416F9E48u, 0x3F800000u, 0x4083851Fu,
      0u,          0x4083851Fu, 0x3F0B851Eu, 0x3EE8F5C4u, 4u,          5u}},
    {{eWinding, 0, 3, 5.99f},
     {0x42154B80u, 0x406A5BFEu, 0x42676F99u, 0xBBA35F30u, 0x4040D42Au, 0x3EB8A449u, 0x41215111u,
      0x40A15111u, 0x41010DA8u, 0x41215111u, 0x40A15111u, 0x41010DA8u, 0x3F800000u, 0x40BFAE14u,
      0u,          0x40BFAE14u, 0x3EAEEEF0u, 0x3F288888u, 5u,          6u}},
    {{eFollowing, 0, 3, 0.4f},
     {0x40848FAEu, 0xBE2CC7FAu, 0x3FD320DDu, 0x3D386F10u, 0x3F56EF13u, 0x3D9547FAu, 0x413B629Du,
      0xBEDE8D3Du, 0x40989C8Bu, 0x413B629Du, 0xBEDE8D3Du, 0x40989C8Bu, 0x3F800000u, 0x3ECCCCCDu,
      0u,          0x3ECCCCCDu, 0x3F19999Au, 0x3ECCCCCDu, 0u,          1u}},
    {{eFollowing, 0, 3, 1.3f},
     {0x41410799u, 0x3F4BDF26u, 0x40F64FC8u, 0xBE9369BCu, 0x3F0B4FAAu, 0xBDB5DCCEu, 0x40BEF299u,
      0x405A7352u, 0x411DC60Bu, 0x40BEF299u, 0x405A7352u, 0x411DC60Bu, 0x3F800000u, 0x3FA66666u,
      1u,          0x3FA66666u, 0x3F333334u, 0x3E999998u, 1u,          2u}},
    {{eFollowing, 0, 3, 2.71f},
     {0x417348F5u, 0x4047E24Cu, 0x41B14D04u, 0x3D464630u, 0xBDA589B2u, 0x3E8020D4u, 0xBF54359Cu,
      0xBEFEA6B8u, 0x4123BB0Cu, 0xBF54359Cu, 0xBEFEA6B8u, 0x4123BB0Cu, 0x3F800000u, 0x402D70A4u,
      1u,          0x402D70A4u, 0x3E947AE0u, 0x3F35C290u, 2u,          3u}},
    {{eWinding, 0, 6, 0.37f},
     {0x403DA3F2u, 0x3E6A17E8u, 0x4054DA45u, 0xBAFA3AD0u, 0x40462819u, 0xBCF70042u, 0x411BCC64u,
      0x3F3C08C4u, 0x412E277Cu, 0x411BCC64u, 0x3F3C08C4u, 0x412E277Cu, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eWinding, 0, 6, 1.0f}, {0x41000000u, 0x3F800000u, 0x41200000u, 0xBE4CCCCDu, 0xC0400000u, 0x3E99999Au, 0x41400000u,
                              0xBF800000u, 0x40400000u, 0x41400000u, 0xBF800000u, 0x40400000u, 0x3F800000u, 0x3F800000u,
                              0u,          0x3F800000u, 0x3F800000u, 0x00000000u, 1u,          2u}},
    {{eWinding, 0, 6, 2.5f}, {0x41D00000u, 0x40000000u, 0x41F00000u, 0x00000000u, 0xC039999Au, 0xBECCCCCDu, 0x40800000u,
                              0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40200000u,
                              0u,          0x40200000u, 0x3F800000u, 0x00000000u, 3u,          4u}},
    {{eWinding, 0, 6, 2.83f},
     {0x41DF15F1u, 0x3F875078u, 0x420ADB6Du, 0x3DBE2E52u, 0xC0803588u, 0xBDF8A83Eu, 0x40800000u,
      0xC0000000u, 0x41200000u, 0x40800000u, 0xC0000000u, 0x41200000u, 0x3F800000u, 0x40351EB8u,
      0u,          0x40351EB8u, 0x3F075076u, 0x3EF15F13u, 3u,          4u}},
    {{eWinding, 0, 6, 4.11f},
     {0x41F0A691u, 0xBD269137u, 0x4235DE6Au, 0x3D88E76Cu, 0x3FF74DF4u, 0x3DE3CD7Bu, 0xBE5AC040u,
      0x3DDAC040u, 0x416F9E48u, 0xBE5AC040u, 0x3DDAC040u, 0x416F9E48u, 0x3F800000u, 0x4083851Fu,
      0u,          0x4083851Fu, 0x3F0B851Eu, 0x3EE8F5C4u, 4u,          5u}},
    {{eWinding, 0, 6, 5.99f},
     {0x42154B80u, 0x406A5BFEu, 0x42676F99u, 0xBCFAB7E9u, 0x404A1831u, 0x3EB1A689u, 0x41215111u,
      0x40A15111u, 0x41010DA8u, 0x41215111u, 0x40A15111u, 0x41010DA8u, 0x3F800000u, 0x40BFAE14u,
      0u,          0x40BFAE14u, 0x3EAEEEF0u, 0x3F288888u, 5u,          6u}},
    {{eFollowing, 0, 6, 0.4f},
     {0x40848FAEu, 0xBE2CC7FAu, 0x3FD320DDu, 0x3C200CECu, 0x3F221CA9u, 0xBCFF9728u, 0x413B629Du,
      0xBEDE8D3Du, 0x40989C8Bu, 0x413B629Du, 0xBEDE8D3Du, 0x40989C8Bu, 0x3F800000u, 0x3ECCCCCDu,
      0u,          0x3ECCCCCDu, 0x3F19999Au, 0x3ECCCCCDu, 0u,          1u}},
    {{eFollowing, 0, 6, 1.3f},
     {0x41410799u, 0x3F4BDF26u, 0x40F64FC8u, 0xBE9369BCu, 0x3F0B4FAAu, 0xBDB5DCCEu, 0x40BEF299u,
      0x405A7352u, 0x411DC60Bu, 0x40BEF299u, 0x405A7352u, 0x411DC60Bu, 0x3F800000u, 0x3FA66666u,
      1u,          0x3FA66666u, 0x3F333334u, 0x3E999998u, 1u,          2u}},
    {{eFollowing, 0, 6, 2.71f},
     {0x417348F5u, 0x4047E24Cu, 0x41B14D04u, 0x3D464630u, 0xBDA589B2u, 0x3E8020D4u, 0xBF54359Cu,
      0xBEFEA6B8u, 0x4123BB0Cu, 0xBF54359Cu, 0xBEFEA6B8u, 0x4123BB0Cu, 0x3F800000u, 0x402D70A4u,
      1u,          0x402D70A4u, 0x3E947AE0u, 0x3F35C290u, 2u,          3u}},
    {{eWinding, 0, 1, -0.5f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
      0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0xBF000000u,
      0u,          0xBF000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 0, 1, 0.0f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
                              0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0x00000000u,
                              0u,          0x00000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 0, 1, 6.4f}, {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
                              0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x40CCCCCDu,
                              0u,          0x40CCCCCDu, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 0, 1, 6.7000003f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x40D66667u,
      0u,          0x40D66667u, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 0, 1, 13.5f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x41580000u,
      0u,          0x41580000u, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 0, 1, 32.2f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x4200CCCDu,
      0u,          0x4200CCCDu, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 0, 1, 19.2f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x4199999Au,
      0u,          0x4199999Au, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 1, 1, -0.5f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
      0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0xBF000000u,
      0u,          0xBF000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 1, 1, 0.0f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
                              0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0x00000000u,
                              0u,          0x00000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 1, 1, 6.4f}, {0x3608C950u, 0x3488C942u, 0x362AFB9Fu, 0x3DCCCCC4u, 0x40400000u, 0xBE4CCCC5u, 0x4080001Au,
                              0x3F000000u, 0x40A00018u, 0x4080001Au, 0x3F000000u, 0x40A00018u, 0x3F800000u, 0x40CCCCCDu,
                              0u,          0x35000000u, 0x3F7FFFF8u, 0x35000000u, 0u,          1u}},
    {{eWinding, 1, 1, 6.7000003f},
     {0x401022E2u, 0x3E3503B5u, 0x40224B43u, 0x3CB9232Eu, 0x4044AD0Du, 0xBD916842u, 0x4113A3EAu,
      0x3F2777B1u, 0x41233F89u, 0x4113A3EAu, 0x3F2777B1u, 0x41233F89u, 0x3F800000u, 0x40D66667u,
      0u,          0x3E9999B0u, 0x3F333328u, 0x3E9999B0u, 0u,          1u}},
    {{eWinding, 1, 1, 13.5f},
     {0x40BD936Au, 0x3F0517F7u, 0x40DA2473u, 0xBDFB15DAu, 0x404D72ACu, 0x3E2F1ABEu, 0x4110D6C4u,
      0x3F9DBB25u, 0x41395896u, 0x4110D6C4u, 0x3F9DBB25u, 0x41395896u, 0x3F800000u, 0x41580000u,
      0u,          0x3F333340u, 0x3E999980u, 0x3F333340u, 0u,          1u}},
    {{eWinding, 1, 1, 32.2f},
     {0x3FA99944u, 0x3DE4DBCCu, 0x3FC19BCBu, 0x3D5ED1B8u, 0x4042C140u, 0xBDFDF308u, 0x41008802u,
      0x3F118AA1u, 0x410E13C7u, 0x41008802u, 0x3F118AA1u, 0x410E13C7u, 0x3F800000u, 0x4200CCCDu,
      0u,          0x3E4CCD80u, 0x3F4CCCA0u, 0x3E4CCD80u, 0u,          1u}},
    {{eWinding, 1, 1, 19.2f},
     {0x3708C979u, 0x3588C942u, 0x372AFBC5u, 0x3DCCCCA6u, 0x40400001u, 0xBE4CCCADu, 0x40800067u,
      0x3F000000u, 0x40A0005Eu, 0x40800067u, 0x3F000000u, 0x40A0005Eu, 0x3F800000u, 0x4199999Au,
      0u,          0x36000000u, 0x3F7FFFE0u, 0x36000000u, 0u,          1u}},
    {{eWinding, 2, 1, -0.5f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
      0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0xBF000000u,
      0u,          0xBF000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 2, 1, 0.0f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
                              0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0x00000000u,
                              0u,          0x00000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 2, 1, 6.4f}, {0x421FFFFFu, 0x409FFFFDu, 0x42700000u, 0xB2CCCCCDu, 0x404BB94Fu, 0x3EFFFFFBu, 0x40A00015u,
                              0x40200015u, 0x40800010u, 0x40A00015u, 0x40200015u, 0x40800010u, 0x3F800000u, 0x40CCCCCDu,
                              0u,          0x40CCCCCBu, 0x35200000u, 0x3F7FFFF6u, 5u,          6u}},
    {{eWinding, 2, 1, 6.7000003f},
     {0x4218CFFEu, 0x40833FF7u, 0x426A3FFEu, 0xBCA6668Du, 0x404AA478u, 0x3ECBFFF3u, 0x4111000Cu,
      0x4091000Cu, 0x40E80014u, 0x4111000Cu, 0x4091000Cu, 0x40E80014u, 0x3F800000u, 0x40D66667u,
      0u,          0x40C33331u, 0x3E800018u, 0x3F3FFFF4u, 5u,          6u}},
    {{eWinding, 2, 1, 13.5f},
     {0x40BD936Au, 0x3F0517F7u, 0x40DA2473u, 0xBDFB15DAu, 0x404D72ACu, 0x3E2F1ABEu, 0x4110D6C4u,
      0x3F9DBB25u, 0x41395896u, 0x4110D6C4u, 0x3F9DBB25u, 0x41395896u, 0x3F800000u, 0x41580000u,
      0u,          0x3F333340u, 0x3E999980u, 0x3F333340u, 0u,          1u}},
    {{eWinding, 2, 1, 32.2f},
     {0x421BA5E8u, 0x408E979Eu, 0x426C84B9u, 0xBC4537F4u, 0x404B1541u, 0x3EE12F42u, 0x40FD55AAu,
      0x407D55AAu, 0x40CAAAEFu, 0x40FD55AAu, 0x407D55AAu, 0x40CAAAEFu, 0x3F800000u, 0x4200CCCDu,
      0u,          0x40C66660u, 0x3E2AAB4Cu, 0x3F55552Du, 5u,          6u}},
    {{eWinding, 2, 1, 19.2f},
     {0x421FFFFEu, 0x409FFFF8u, 0x426FFFFEu, 0xB3CCCCCDu, 0x404BB950u, 0x3EFFFFF1u, 0x40A0003Bu,
      0x4020003Bu, 0x40800030u, 0x40A0003Bu, 0x4020003Bu, 0x40800030u, 0x3F800000u, 0x4199999Au,
      0u,          0x40CCCCC8u, 0x35F00000u, 0x3F7FFFE2u, 5u,          6u}},
    {{eWinding, 3, 1, -0.5f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
      0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0xBF000000u,
      0u,          0xBF000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 3, 1, 0.0f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x40400000u, 0xBE4CCCCDu, 0x40800000u,
                              0x3F000000u, 0x40A00000u, 0x40800000u, 0x3F000000u, 0x40A00000u, 0x3F800000u, 0x00000000u,
                              0u,          0x00000000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eWinding, 3, 1, 6.4f}, {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
                              0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x40CCCCCDu,
                              0u,          0x40CCCCCDu, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 3, 1, 6.7000003f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x40D66667u,
      0u,          0x40D66667u, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 3, 1, 13.5f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x41580000u,
      0u,          0x41580000u, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 3, 1, 32.2f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x4200CCCDu,
      0u,          0x4200CCCDu, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eWinding, 3, 1, 19.2f},
     {0x42200000u, 0x40A00000u, 0x42700000u, 0x00000000u, 0xC0466666u, 0x3F000000u, 0x40A00000u,
      0x40200000u, 0x40800000u, 0x40A00000u, 0x40200000u, 0x40800000u, 0x00000000u, 0x4199999Au,
      0u,          0x4199999Au, 0x40CCCCCCu, 0x40CCCCCCu, 6u,          6u}},
    {{eOneKey, 1, 1, -1.0f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x00000000u,
                              0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0xBF800000u,
                              0u,          0xBF800000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eOneKey, 1, 3, 2.5f}, {0x00000000u, 0x00000000u, 0x00000000u, 0x3DCCCCCDu, 0x3E4CCCCDu, 0x3E99999Au, 0x00000000u,
                             0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x40200000u,
                             0u,          0x40200000u, 0x00000000u, 0x00000000u, 0u,          0u}},
    {{eNotSetUp, 0, 0, 0.37f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0xBC343960u, 0x4046B4B1u, 0xBC75C290u, 0x00000000u,
      0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eNotSetUp, 0, 0, 0.8f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0xBE0F5C2Au, 0x404E7FC5u, 0x3E4CCCCDu, 0x00000000u,
      0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, 0x3F4CCCCDu,
      0u,          0x3F4CCCCDu, 0x3E4CCCCCu, 0x3F4CCCCDu, 0u,          1u}},
    {{eNotSetUp, 0, 1, 0.37f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0xBAFA3AD0u, 0x40462819u, 0xBCF70042u, 0x00000000u,
      0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, 0x3EBD70A4u,
      0u,          0x3EBD70A4u, 0x3F2147AEu, 0x3EBD70A4u, 0u,          1u}},
    {{eNotSetUp, 0, 1, 0.8f},
     {0x00000000u, 0x00000000u, 0x00000000u, 0xBE1E1B0Au, 0x404F5E78u, 0x3E656046u, 0x00000000u,
      0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u, 0x3F800000u, 0x3F4CCCCDu,
      0u,          0x3F4CCCCDu, 0x3E4CCCCCu, 0x3F4CCCCDu, 0u,          1u}},
};

// Runs the rows in table order over paths that are built once and shared, so it also shows that an
// evaluation leaves nothing behind that alters a later one. A deliberate change to the results of
// evaluation means recording both this table and the random digests again.
TEST_F(SplinePathEvalTest, EvaluationGivesTheRecordedRecordsToTheBit) {
    CCameraPathActor* paths[ePathCount];
    for (int p = 0; p < ePathCount; ++p) {
        paths[p] = goldenPath(p);
        // Stops the test at the first path that could not be made. Going on would dereference null
        // in the row loop, where paths are used without another check.
        ASSERT_NE(paths[p], nullptr);
    }
    // Labels for failure messages, one for each word in the order evaluate returns them. A mistake
    // here does not change what passes, but it sends the reader of a failure to the wrong field.
    static const char* const kNames[20] = {"position.x",  "position.y", "position.z", "pitch",   "heading",
                                           "bank",        "tanIn.x",    "tanIn.y",    "tanIn.z", "tanOut.x",
                                           "tanOut.y",    "tanOut.z",   "duration",   "time",    "follow",
                                           "result time", "weightA",    "weightB",    "keyA",    "keyB"};
    // Counted by hand because the range loop gives no index. It is zero-based, so "row 0" in a
    // message is the first entry of kGoldenRows.
    int rowIndex = 0;
    for (const SGoldenRow& row : kGoldenRows) {
        CCameraPathActor* path = paths[row.in.path];
        // Both settings are written for each row, since the path still has those of the row
        // before. No setup follows, so evaluation has to read them at the time of the call: the
        // eWinding rows at 13.5 differ in nothing but loopType and yet expect different records.
        path->loopType = row.in.loopType;
        // Interpolation 0 turns the heading the short way round. At t 0.37 it goes from 3.0
        // towards -3.0, which is 0.283 across π and not 6 back, giving 3.0 + 0.37 * 0.283 = 3.105.
        // The result is not brought back into ±π: at 2.83 the same blend starts from -2.9 and
        // expects about -4.02.
        path->orientInterpolation = row.in.orientInterpolation;
        const SEvalBits got = evaluate(*path, row.in.t);
        for (int i = 0; i < 20; ++i) {
            // A non-fatal check, so one run lists all the words that differ in all rows, and the
            // pattern of fields hints at the cause. The values print as decimal integers, not as
            // floats. Being on a key does not mean an exact copy: at t 1.0 interpolations 0 and 1
            // expect pitch 0xBE4CCCCD, but 2 and 3 expect 0xBE4CCCCF.
            EXPECT_EQ(got[size_t(i)], row.expected[i]) << "row " << rowIndex << " (t " << row.in.t << ") " << kNames[i];
        }
        ++rowIndex;
    }
}

// FNV-1a over the bit patterns of evaluations.
struct SDigest {
    // The standard 64-bit offset basis, which is also the digest of no input. A fresh SDigest is
    // needed for each path, or its value would depend on the paths before it.
    uint64_t h = 14695981039346656037ull;
    // Feeds the four bytes lowest first by shifting, so the digest does not depend on the byte
    // order of the machine: 0x3F800000 goes in as 00, 00, 80, 3F. Order matters, so the same words
    // in another sequence give another digest.
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // The exclusive or comes before the multiplication, which is what makes this the 1a
            // variant. The product overflows on purpose, as unsigned arithmetic wraps modulo 2^64
            // by definition.
            h = (h ^ ((v >> (8 * i)) & 0xFFu)) * 1099511628211ull;
        }
    }
};

// Per random path (random modes, free tangents, follow-path keys, keys of no duration, every
// loop type and interpolation): the digest of 400 evaluations before, along and past its end.
const uint64_t kRandomPathDigests[] = {
    0x7fcbc371fe0cd55bull, 0xb3207bc9bec57cb9ull, 0xb58d524f7be581a0ull, 0x082205b18c56a430ull, 0x7917bd6286903af4ull,
    0x19cf600c2fb28370ull, 0x6234b986c6e99d70ull, 0x5c6607916bc24826ull, 0xa65f4f76b3199780ull, 0x4fecbe503b94e6a5ull,
    0xa7181148eb528b25ull, 0x3a6882f2a76bce5full, 0xa76bf443b1e64726ull, 0x030601f86d3dc782ull, 0xed4bedce0c3d7463ull,
    0x32e569e499ae9d5eull, 0xd288876e2a857089ull, 0x7ca10bf8cd4207e1ull, 0x67ee264a7399edeaull, 0x119d6551133d6415ull,
    0xbab3d0146c58554full, 0x3bfbdaa95e573b65ull, 0x00ba6475387a8500ull, 0x784f088ca0bb3019ull,
};

// Covers mixes of settings that nobody wrote down by hand: 24 paths with 400 evaluations each. One
// generator runs through all the paths, so an added, removed or reordered draw anywhere changes
// that path and the ones after it, and their digests with them.
TEST_F(SplinePathEvalTest, RandomPathsEvaluateToTheRecordedDigests) {
    // The recorded digests belong to this seed and to the exact sequence the generator makes from
    // it. A xorshift generator needs a seed other than zero, since a zero state only ever yields
    // zero.
    SXorShift32 random{0xB17E5EEDu};
    // Picks from a grid of 10000 steps between lo and hi: a draw of 5000 in frand(-0.2f, 1.0f)
    // gives about 0.4. The order of the float operations is part of the recorded data. Dividing
    // before multiplying could round differently and alter the inputs of the digests.
    auto frand = [&](float lo, float hi) { return lo + (hi - lo) * float(random.below(10001)) / 10000.0f; };
    // The table of digests sets how many paths are made. Appending an entry adds a path at the end
    // and leaves the earlier ones as they were.
    for (int p = 0; p < int(std::size(kRandomPathDigests)); ++p) {
        // From 1 to 9 keys, so paths without any segment come up among the random ones too.
        const int n = 1 + random.below(9);
        // Every draw its own statement: the order of a call's arguments is the compiler's.
        auto vector = [&](float x, float y, float z) {
            const float a = frand(-x, x);
            const float b = frand(-y, y);
            // The third draw can stay inside the call because a and b are already fixed, leaving
            // it the only draw among the arguments.
            return CVector(a, b, frand(-z, z));
        };
        std::vector<SPathKeySpec> keys(static_cast<size_t>(n));
        for (SPathKeySpec& key : keys) {
            key.position = vector(30, 5, 30);
            // Uses one draw for a key of no duration and two for the others, since only the chosen
            // side of the conditional runs. Computing both sides up front would shift the sequence
            // for everything that follows.
            key.duration = random.below(5) == 0 ? 0.0f : frand(0.05f, 2.5f);
            // Modes 0 to 5, the same set that kWindingKeys goes through.
            key.tangentMode = random.below(6);
            // Goes through vector for its fixed order of draws: pitch, then heading, then bank.
            // Headings reach 3.14 on either side, so neighbouring keys often lie across ±π and the
            // blend has to choose which way to turn.
            const CVector angles = vector(1.5f, 3.14f, 1.0f);
            key.orient = CEulerAngles(angles.x, angles.y, angles.z);
        }
        // The loop type is drawn once and kept for the whole path, unlike the interpolation, which
        // is drawn anew for each evaluation. It is the only draw among these arguments, so their
        // order of evaluation does not matter.
        CCameraPathActor* path = placeCameraPath(keys, random.below(4));
        // Ends the whole test, not just this round, so the digests of later paths go unchecked
        // when an actor cannot be made.
        ASSERT_NE(path, nullptr);
        for (int i = 0; i < n; ++i) {
            CSplinePath::SSplineKey* key = path->getKey(i);
            // Both tangents are written on each key whatever its mode, so the setup also meets
            // modes that come with leftover tangents. tanIn is drawn before tanOut, and the two
            // statements cannot be swapped without changing the digests.
            key->tanIn = vector(9, 2, 9);
            key->tanOut = vector(9, 2, 9);
            key->orientationFollowPath = random.below(4) == 0;
        }
        // Run after the tangents and flags are in place, for the same reason as in goldenPath.
        path->setupPath();
        // Query times are scaled by this, so a short path and a long one are probed in the same
        // proportions. Should it be 0, as with nothing but keys of no duration, each t below is a
        // zero, some of them negative zero.
        const float T = path->getTotalTime();
        SDigest digest;
        for (int q = 0; q < 400; ++q) {
            // Drawn before t, and that order is part of the recorded sequence. The range is 0 to
            // 4, and 4 has no row in the table, so this test alone exercises it.
            path->orientInterpolation = random.below(5);
            // The first 300 times run from a little before the start up to the end, the last 100
            // from the end to four times the length. With T at 5 that is -1 to 5, then 5 to 20,
            // enough for the looping types to make several passes. Either side takes exactly one
            // draw.
            const float t = q < 300 ? frand(-0.2f, 1.0f) * T : frand(1.0f, 4.0f) * T;
            // Adds 20 words for each evaluation, so a digest covers 32000 bytes and a single
            // differing bit in any of the 400 results is all but certain to change it.
            for (uint32_t v : evaluate(*path, t)) {
                digest.add(v);
            }
        }
        // A mismatch tells which path changed but not which time or field, so the table test is
        // the place to look for detail. The check is non-fatal, and no draw depends on an
        // evaluated value, so one failing path does not disturb the inputs of the next.
        EXPECT_EQ(digest.h, kRandomPathDigests[p]) << "path " << p << " of " << n << " keys";
    }
}

} // namespace
