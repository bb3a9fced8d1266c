// The tower's gameplay camera (see velbin_tower.h): the rails it rides, the distance it eases
// toward, the view worked out from its place on the rail, the look at a twirling stack, and the
// debugging shape camera.
#include "engine/ground/math/quat.h"
#include "game/core/level_helpers.h"
#include "game/core/spline_segment.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

// Moves the gameplay camera along a rail and turns its place there into a view. switchCamRail
// picks the rail and the starting distance, mCamRailPos holds the distance, and
// getCurRailTargetPos gives the one to head for. getCurRailPlatformandSegT breaks the distance
// into a platform and a segment parameter, from which getCurRailView blends position and
// orientation. The standard and butterfly rails chain one segment per platform, while a return
// rail is measured on a single platform's segment. The bonus states bypass the rails, and
// updateShapeCamera writes the view from the stacks instead.
constexpr float kRailEndGap = 0.01f; // keeps the standard rail's distance inside its last segment
constexpr float kTSnap = 0.001f;     // a parameter this close to 0 is 0
constexpr float kVoidDistance = 50.0f;
constexpr float kShapeCamDistance = 10.0f;

// How much the camera turns to a twirling stack along the segment: not at the ends, fully in
// the middle.
constexpr float kTwirlLookGraph[] = {0.0f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
constexpr int kTwirlLookPoints = int(sizeof(kTwirlLookGraph) / sizeof(kTwirlLookGraph[0]));

float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Parameter along a segment of that length; a zero length gives 0, not a division by zero.
float paramOf(float d, float length) {
    return length > 0.0f ? clampTo(d / length, 0.0f, 1.0f) : 0.0f;
}

// A weight of 0 gives a and 1 gives b. Blending as quaternions avoids the long way round that
// plain angles take when they wrap.
CEulerAngles slerpOrient(const CEulerAngles& a, const CEulerAngles& b, float w) {
    return quat2euler_L2P(slerp(euler2quat_L2P(a), euler2quat_L2P(b), w));
}

CVector pointAt(const VelbinSplineSegment& segment, float t) {
    CVector pos;
    CVector tangent;
    segment.getPosAndTangentFromT(t, pos, tangent);
    return pos;
}

// The platform's segment of a rail; null for the rails that have none.
const VelbinSplineSegment* segmentOf(const VelbinPlatform* platform, int rail) {
    if (!platform) {
        return nullptr;
    }
    switch (rail) {
    case VelbinTower::eStandardRail:
        return &platform->mCamRail;
    case VelbinTower::eButterflyRail:
        return &platform->mButterflyCamRail;
    case VelbinTower::eReturnRail:
        return &platform->mCamRailFromFirst;
    case VelbinTower::eReturnFromButterflyRail:
        return &platform->mButterflyCamRailFromFirst;
    // The switch to the rising rail ends up here too: it is a straight line between two camera
    // positions, not a spline.
    default:
        return nullptr;
    }
}

float lengthOf(const VelbinPlatform* platform, int rail) {
    const VelbinSplineSegment* segment = segmentOf(platform, rail);
    return segment ? segment->getLength() : 0.0f;
}

bool isTwirlingNotStart(const VelbinPlatform* platform) {
    return platform && platform->isTwirlingPlatform() && platform->getType() != VelbinPlatform::eTwirlingStart;
}

} // namespace

float VelbinTower::getRailPosForPlatformCam(ECamRailType rail, int platform) const {
    switch (rail) {
    case eStandardRail: {
        // A platform's stop is the end of its own segment, so its length counts as well. Lengths
        // 0, 4 and 6 put the stop of platform 2 at 10, and platform -1 gives 0.
        float sum = 0.0f;
        for (int j = 0; j <= platform && j < mNumPlatforms; ++j) {
            sum += lengthOf(mPlatforms[j], rail);
        }
        return sum;
    }
    case eButterflyRail: {
        // The butterfly rail starts at the top of the path the platform lies on.
        float sum = 0.0f;
        // Walks up only while the platforms belong to the same unbroken path. If platforms 4 to 6
        // form a path with lengths 2, 3 and 5, platform 6 lies at 10 whatever comes before
        // platform 4.
        for (int j = platform; j >= 0 && j < mNumPlatforms && mInButterflyPath[j]; --j) {
            sum += lengthOf(mPlatforms[j], rail);
        }
        return sum;
    }
    case eReturnRail:
    case eReturnFromButterflyRail:
        return lengthOf(getPlatform(platform), rail);
    default:
        return 0.0f;
    }
}

void VelbinTower::switchCamRail(ECamRailType rail, int platform) {
    // Going back to the chute before the camera has even passed platform 1 would swing it down
    // and up again.
    if (mCamRailType == eStandardRail && rail == eReturnRail &&
        mCamRailPos < getRailPosForPlatformCam(eStandardRail, 1)) {
        // The refused switch changes nothing: rail, platform and distance stay as they were.
        return;
    }
    mCamRailType = rail;
    mCamRailPlatform = platform;
    switch (rail) {
    case eStandardRail:
        // The standard rail is entered at the stop of platform 1, whichever platform was passed
        // in.
        mCamRailPos = getRailPosForPlatformCam(eStandardRail, 1);
        break;
    case eButterflyRail:
    case eReturnRail:
    case eReturnFromButterflyRail:
        // The return rails start at their full length, since their target is 0 and they are ridden
        // backwards. The butterfly rail starts at the stop of the given platform.
        mCamRailPos = getRailPosForPlatformCam(rail, platform);
        break;
    case eSwitchToRisingRail:
        mCamRailPos = 0.0f;
        break;
    default:
        break;
    }
}

float VelbinTower::getCurRailTargetPos() const {
    switch (mCamRailType) {
    case eStandardRail:
    case eButterflyRail: {
        const VelbinPlatform* current = curPlatform();
        // On a twirling platform the target follows the falling stack instead of resting at the
        // platform's stop.
        if (isTwirlingNotStart(current)) {
            return getStdRailPosForCurStack();
        }
        // A platform the cameras do not stop at hands the camera on to the next one.
        const int i = mCurPlatformIdx + (current && current->mIsInvisibleToCameras ? 1 : 0);
        return getRailPosForPlatformCam(ECamRailType(mCamRailType), i);
    }
    case eSwitchToRisingRail:
        if (const VelbinPlatform* platform = getPlatform(mCamRailPlatform)) {
            return (platform->mCamPos - platform->mButterflyCamPos).length();
        }
        return 0.0f;
    default:
        // The return rails run back to their start; no rail has no target.
        return 0.0f;
    }
}

float VelbinTower::getStdRailPosForCurStack() const {
    const int i = mCurPlatformIdx;
    const VelbinPlatform* platform = getPlatform(i);
    // The stop of the platform above is also where this platform's segment begins.
    const float base = getRailPosForPlatformCam(eStandardRail, i - 1);
    if (!platform) {
        return base;
    }
    const float length = platform->mCamRail.getLength();
    const int stack = platform->mClosestStack.mStack;
    if (!mStackMgr.isLive(stack)) {
        // With no live stack to follow, a stack landed in slot 5 holds the camera at the end of
        // the segment; otherwise it waits at the start.
        return platform->hasLandedStack(PlatformSlot(5)) ? base + length : base;
    }
    const VelbinPlatform* above = getPlatform(i - 1);
    const CEulerAngles aboveOrient = above ? above->mCamOrient : platform->mCamOrient;
    // The stack's height as a share of the shape path, 1 at the top and 0 at the bottom. The rail
    // runs the other way, hence 1 - s below: height 15 on a path of 20 gives s = 0.75 and the rail
    // point at 0.25.
    const float s = paramOf(mStackMgr.stack(stack).mHeight, platform->getShapePathLength(RadialPos(5)));
    const CVector q = pointAt(platform->mCamRail, 1.0f - s);
    const CEulerAngles orient = slerpOrient(platform->mCamOrient, aboveOrient, s);
    const CVector middle = mStackMgr.getMiddleOfStack(stack);
    const float d = (q - middle).length();
    // Steps back from the stack's middle against the view direction by the distance just measured,
    // then takes the rail point closest to that spot, so the stack stays near the centre of the
    // view.
    float param = platform->mCamRail.findClosestTime(middle - orient2Delta(orient) * d);
    if (param < 0.0f) {
        param = s;
    }
    return base + param * length;
}

void VelbinTower::getCurRailPlatformandSegT(int& platform, float& t) const {
    const int last = mNumPlatforms - 1;
    platform = 0;
    t = 0.0f;
    switch (mCamRailType) {
    case eStandardRail:
    case eButterflyRail: {
        int k = 0;
        float d = mCamRailPos;
        if (mCamRailType == eStandardRail) {
            // At the exact total length the walk below would leave the last segment, so the
            // distance stops just short of it.
            d = d > mTotalPlatformSplineLength - kRailEndGap ? mTotalPlatformSplineLength - kRailEndGap : d;
            d = d < 0.0f ? 0.0f : d;
        } else {
            // The butterfly rail's distance counts from the top of its path.
            k = mCamRailPlatform;
            // Climbs to the first platform of the path, the same origin getRailPosForPlatformCam
            // counts from.
            while (k - 1 >= 0 && k - 1 < mNumPlatforms && mInButterflyPath[k - 1]) {
                --k;
            }
        }
        // Takes off whole segments until the rest fits in one. With lengths 0, 4 and 6, a distance
        // of 7 leaves 3 on platform 2, so t is 0.5. A distance exactly on a joint belongs to the
        // next segment at t = 0, and segments of zero length are passed over.
        while (k >= 0 && k < last && d - lengthOf(mPlatforms[k], mCamRailType) >= 0.0f) {
            d -= lengthOf(mPlatforms[k], mCamRailType);
            ++k;
        }
        // Keeps the index at 0 or above even for a tower without platforms, where last is -1.
        platform = k < 0 ? 0 : (k > last ? (last < 0 ? 0 : last) : k);
        t = paramOf(d, lengthOf(getPlatform(platform), mCamRailType));
        break;
    }
    case eReturnRail:
    case eReturnFromButterflyRail:
        platform = mCamRailPlatform;
        t = paramOf(mCamRailPos, lengthOf(getPlatform(platform), mCamRailType));
        break;
    case eSwitchToRisingRail:
        platform = mCamRailPlatform;
        if (const VelbinPlatform* p = getPlatform(platform)) {
            t = paramOf(mCamRailPos, (p->mCamPos - p->mButterflyCamPos).length());
        }
        break;
    default:
        break;
    }
}

void VelbinTower::getCurRailView(CVector& pos, CEulerAngles& orient) const {
    // With no platforms the caller's position and orientation are left as they came in.
    if (mNumPlatforms <= 0) {
        return;
    }
    const int last = mNumPlatforms - 1;
    const VelbinPlatform* terminal = getPlatform(last);
    if (terminal && mState == eBonusRising) {
        const VelbinPlatform* current = curPlatform();
        const float delay = current ? current->getRiseDelay() : 0.0f;
        // The camera glides to the bonus view over the rise delay: 0.5 seconds into a delay of 2
        // gives s = 0.25. Without a delay it is there at once.
        const float s = delay > 0.0f ? clampTo(mStateTimer / delay, 0.0f, 1.0f) : 1.0f;
        pos = terminal->mCamPos + (terminal->mBonusCamPos - terminal->mCamPos) * s;
        orient = slerpOrient(terminal->mCamOrient, terminal->mBonusCamOrient, s);
        return;
    }
    if (terminal && (mState == eBonusPlaying || mState == eBonusResults)) {
        pos = terminal->mBonusCamPos;
        orient = terminal->mBonusCamOrient;
        return;
    }

    int k = 0;
    float t = 0.0f;
    getCurRailPlatformandSegT(k, t);
    if (t > -kTSnap && t < kTSnap) {
        t = 0.0f;
    }
    const VelbinPlatform* p = getPlatform(k);
    // Platform 0 has none above it and stands in for its own neighbour, which keeps the index
    // valid.
    const int aboveIdx = k - 1 < 0 ? 0 : k - 1;
    const VelbinPlatform* above = getPlatform(aboveIdx);
    // Platform 1 is where the return rails lead; a tower with a single platform uses that one.
    const VelbinPlatform* first = getPlatform(last < 1 ? last : 1);
    if (!p || !above || !first) {
        return;
    }
    switch (mCamRailType) {
    case eReturnRail:
        pos = pointAt(p->mCamRailFromFirst, t);
        orient = slerpOrient(p->mCamOrient, first->mCamOrient, 1.0f - t);
        break;
    case eStandardRail: {
        pos = pointAt(p->mCamRail, t);
        // At t = 1 the camera has the platform's own orientation, at t = 0 that of the platform
        // above, so neighbouring segments meet without a jump.
        orient = slerpOrient(p->mCamOrient, above->mCamOrient, 1.0f - t);
        const VelbinPlatform* current = curPlatform();
        const int stack = current ? current->mClosestStack.mStack : -1;
        if (isTwirlingNotStart(current) && mStackMgr.isLive(stack)) {
            const VelbinStack& s = mStackMgr.stack(stack);
            CVector aim;
            // A stack that is twirling is watched at its pivot on the shape path, so its spin does
            // not shake the view; any other stack is watched at its middle.
            if (mStackMgr.stackIsReadyForTwirling(stack) && s.mTwirling) {
                CVector up;
                current->getShapePathPosAndUp(RadialPos(s.mRadialPos), mStackMgr.getPivotY(stack), aim, up);
            } else {
                aim = mStackMgr.getMiddleOfStack(stack);
            }
            // The weight is 0 at both ends of the segment, which leaves the rail's own orientation
            // in place where segments join.
            const float w = EvaluateEquidistantGraphPoints(t, kTwirlLookGraph, kTwirlLookPoints);
            orient = slerpOrient(orient, delta2Orient(aim - pos), w);
        }
        break;
    }
    case eButterflyRail:
        if (mInButterflyPath[aboveIdx]) {
            pos = pointAt(p->mButterflyCamRail, t);
            orient = slerpOrient(p->mButterflyCamOrient, above->mButterflyCamOrient, 1.0f - t);
        } else {
            // The top platform of a butterfly path has no path neighbour to come from, so the
            // camera holds at the far end of its return rail.
            pos = pointAt(p->mButterflyCamRailFromFirst, 1.0f);
            orient = p->mButterflyCamOrient;
        }
        break;
    case eSwitchToRisingRail:
        pos = p->mCamPos + (above->mButterflyCamPos - p->mCamPos) * t;
        orient = slerpOrient(p->mCamOrient, above->mButterflyCamOrient, t);
        break;
    case eReturnFromButterflyRail: {
        pos = pointAt(p->mButterflyCamRailFromFirst, t);
        CVector look = first->getCamTargetPos() - pos;
        // A zero vector has no direction, and normalizing it would divide by zero.
        if (look.length() > 0.0f) {
            look.normalize();
        }
        orient = delta2Orient(look);
        break;
    }
    default:
        break;
    }
}

void VelbinTower::updateShapeCamera(float) {
    // Shows the previous shot first, so the early return below keeps the last view when no stack
    // can be framed.
    mViewPos = mShapeCamPos;
    mViewOrient = mShapeCamOrient;
    const VelbinPlatform* current = curPlatform();
    CVector a(0.0f, 0.0f, 0.0f);
    CVector b(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (int r = 0; current && r < mStage.mNumSlots && r < VelbinPlatform::kMaxSlots; ++r) {
        const int stack = current->mClosestStacks[r].mStack;
        if (!mStackMgr.isLive(stack)) {
            continue;
        }
        const VelbinStack& s = mStackMgr.stack(stack);
        const float h = GetShapeHeight(Velbin::EShape(s.mShape), Velbin::EShapeSet(mShapeSet));
        CVector point;
        CVector up;
        current->getShapePathPosAndUp(RadialPos(r), s.mHeight, point, up);
        // a sums the base points and b the top points of the closest live stack in each slot; both
        // are averaged below.
        a = a + point;
        current->getShapePathPosAndUp(RadialPos(r), s.mHeight + h, point, up);
        b = b + point;
        ++count;
    }
    if (count == 0) {
        const int bouncing = mStackMgr.getFirstBouncingStack();
        if (!mStackMgr.isLive(bouncing)) {
            return;
        }
        // A bouncing stack offers only its last base, so a point one unit above it stands in for
        // the top.
        a = mStackMgr.stack(bouncing).mLastBasePos;
        b = a + kUnitVectorY;
        count = 1;
    }
    a = a * (1.0f / float(count));
    b = b * (1.0f / float(count));
    CVector d = a - b;
    if (d.length() > 0.0f) {
        d.normalize();
    }
    // d points from top to base, so the camera sits on the top side looking down the stack. A base
    // at (0, 3, 0) with its top at (0, 4, 0) puts the camera at (0, 13, 0).
    mShapeCamPos = a - d * kShapeCamDistance;
    mShapeCamOrient = delta2Orient(d);
    mViewPos = mShapeCamPos;
    mViewOrient = mShapeCamOrient;
}

CVector VelbinTower::theVoid() const {
    // A point behind the camera, against its view direction, and so outside what it shows.
    return mViewPos - orient2Delta(mViewOrient) * kVoidDistance;
}
