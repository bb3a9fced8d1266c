// The game's curve pieces and colour blend (see spline_segment.h).
#include "game/core/spline_segment.h"

#include <cmath>

namespace {
constexpr int kLengthSteps = 255; // chords summed for the length
constexpr float kMinChord = 0.001f;
} // namespace

unsigned LerpARGB(unsigned from, unsigned to, float t) {
    if (t < 0.0f) {
        t = 0.0f;
    } else if (!(t <= 1.0f)) {
        t = 1.0f;
    }
    unsigned result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float a = float((from >> shift) & 0xFF);
        float b = float((to >> shift) & 0xFF);
        unsigned c = unsigned(a + (b - a) * t + 0.5f);
        result |= (c > 255 ? 255 : c) << shift;
    }
    return result;
}

void VelbinSplineSegment::resetVars() {
    mStart = mStartArm = mEnd = mEndArm = CVector(0.0f, 0.0f, 0.0f);
    mStraight = false;
    mDegenerate = false;
    mLength = 0.0f;
}

void VelbinSplineSegment::init(const CVector& p0, const CVector& p1, const CVector& d0, const CVector& d1,
                               float tension0, float tension1) {
    resetVars();
    mStart = p0;
    mEnd = p1;
    const CVector chord = p1 - p0;
    const float c = chord.length();
    if (c < kMinChord) {
        mStraight = true;
        mDegenerate = true;
        return;
    }
    mStartArm = d0 * ((4.0f - tension0) * c);
    mEndArm = d1 * ((4.0f - tension1) * c);
    const CVector u = chord / c;
    mStraight = d0 * (-d1) > 0.99f && std::fabs(d0 * u) > 0.999f;
    if (mStraight) {
        mLength = c;
        return;
    }
    CVector last = p0;
    for (int i = 1; i <= kLengthSteps; ++i) {
        const CVector next = curvePoint(float(i) / float(kLengthSteps));
        mLength += (next - last).length();
        last = next;
    }
}

CVector VelbinSplineSegment::curvePoint(float t) const {
    // Bezier P0, C0 = P0 + T0, C1 = P1 + T1, P1.
    const CVector c0 = mStart + mStartArm;
    const CVector c1 = mEnd + mEndArm;
    const float s = 1.0f - t;
    return mStart * (s * s * s) + c0 * (3.0f * s * s * t) + c1 * (3.0f * s * t * t) + mEnd * (t * t * t);
}

void VelbinSplineSegment::getPosAndTangentFromT(float t, CVector& pos, CVector& tangent) const {
    if (mDegenerate) {
        pos = mStart;
        tangent = CVector(0.0f, 1.0f, 0.0f);
        return;
    }
    if (mStraight) {
        tangent = mEnd - mStart;
        tangent.normalize();
        pos = mStart + (mEnd - mStart) * t;
        return;
    }
    const float clamped = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const float s = 1.0f - clamped;
    const CVector c0 = mStart + mStartArm;
    const CVector c1 = mEnd + mEndArm;
    tangent =
        (c0 - mStart) * (3.0f * s * s) + (c1 - c0) * (6.0f * s * clamped) + (mEnd - c1) * (3.0f * clamped * clamped);
    tangent.normalize();
    if (tangent.lengthSq() < kMinChord) {
        tangent = CVector(0.0f, 1.0f, 0.0f);
    }
    pos = curvePoint(clamped);
    if (t > 1.0f) {
        pos += tangent * (mLength * (t - 1.0f));
    }
}

void VelbinSplineSegment::getPosAndTangent(float distance, CVector& pos, CVector& tangent) const {
    if (mDegenerate || !(mLength > 0.0f)) {
        getPosAndTangentFromT(0.0f, pos, tangent);
        return;
    }
    if (mStraight || distance < 0.0f || distance > mLength) {
        getPosAndTangentFromT(distance / mLength, pos, tangent);
        return;
    }
    // The chords the length was summed over, walked until the one the distance ends on.
    float walked = 0.0f;
    CVector last = mStart;
    float t = 1.0f;
    for (int i = 1; i <= kLengthSteps; ++i) {
        const CVector next = curvePoint(float(i) / float(kLengthSteps));
        const float chord = (next - last).length();
        if (walked + chord >= distance) {
            const float f = chord > 0.0f ? (distance - walked) / chord : 0.0f;
            t = (float(i - 1) + f) / float(kLengthSteps);
            break;
        }
        walked += chord;
        last = next;
    }
    getPosAndTangentFromT(t, pos, tangent);
}
