// Contact reduction: how contact kernels add a contact to a small result list so that it keeps
// a well-spread set (the farthest, the deepest, the opposite and the two sideways extremes).
#include "engine/collision/collide_main.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// One contact under comparison, held or new. A selected candidate is an extreme worth keeping;
// projected is filled only when there are three or more candidates.
struct SCandidate {
    int index; // held entry, or -1 for the new contact
    CVector point;
    CVector normal;
    float depth;
    CVector projected;
    bool selected;
};

// The single-step reciprocal square root estimate: 1.5 times the bits of 1.0 minus half the
// bits of x, with no refinement.
float approxInvSqrt(float x) {
    // 1.0 gives exactly 1.0 and 4.0 gives 0.5, while 2.0 gives 0.75 where the exact value is about
    // 0.707.
    uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(0x5F400000u - (bits >> 1));
}

bool inCoordinateRange(float v) {
    // NaN fails both comparisons and so is refused.
    return v >= -32767.0f && v <= 32767.0f;
}

} // namespace

// True means the contact was stored, merged, or found to add nothing to the set, so it does not
// prove that a new entry exists. False covers refused input and the cases where a full list keeps
// its deeper contact.
bool SCollisionInfoODE::createResult(float px, float py, float pz, float nx, float ny, float nz, float D,
                                     const SCollisionTri* triangle, float firstTime, float secondTime,
                                     const char* /*tag*/) {
    const CVector P(px, py, pz);
    const CVector N(nx, ny, nz);
    if (!(std::fabs(N.lengthSq() - 1.0f) < 0.001f) || !inCoordinateRange(px) || !inCoordinateRange(py) ||
        !inCoordinateRange(pz)) {
        return false;
    }
    const int n = resultCount;
    const int c = resultCapacity;
    // The candidate set holds the held results and the new contact: 13 at most.
    if (!resultList || n < 0 || n > c || c > kMaxContactResults) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        SCollisionResult& r = resultList[i];
        // The same contact again: within 0.01 and with normals within about a quarter of a degree.
        // Only the depth can grow; the held point, context and times stay.
        if ((P - r.point).lengthSq() <= 0.0001f && N * r.normal >= 0.999992f) {
            if (D > r.depth) {
                r.depth = D;
            }
            return true;
        }
    }

    int entry = -1;
    auto append = [&]() {
        entry = resultCount;
        ++resultCount;
    };

    // The first two contacts go in without comparison while there is room.
    if (n < 2 && n < c) {
        append();
    } else {
        SCandidate cand[kMaxContactResults + 1];
        int k = 0;
        CVector sumN(0.0f, 0.0f, 0.0f), sumP(0.0f, 0.0f, 0.0f);
        auto addCandidate = [&](int index, const CVector& p, const CVector& nrm, float depth) {
            cand[k].index = index;
            cand[k].point = p;
            cand[k].normal = nrm;
            cand[k].depth = depth;
            cand[k].selected = false;
            sumN += nrm;
            sumP += p;
            ++k;
        };
        for (int i = 0; i < n; ++i) {
            // Contacts facing another way are neither averaged nor compared, so the reduction of
            // three or more candidates cannot displace them.
            if (resultList[i].normal * N > kNormalTol) {
                addCandidate(i, resultList[i].point, resultList[i].normal, resultList[i].depth);
            }
        }
        // Added last, so the held candidates are exactly those before isNew.
        addCandidate(-1, P, N, D);
        const int isNew = k - 1;
        CVector avgN = sumN;
        collide_Normalize(avgN);
        CVector avgP = sumP * (1.0f / float(k));

        if (k < 3) {
            if (n < c) {
                append();
            } else if (k == 2) {
                // The list is full and one held contact has a similar normal: it is replaced
                // unless it is deeper, so at equal depth the new one wins.
                if (cand[0].depth > D) {
                    return false;
                }
                entry = cand[0].index;
            } else if (n == 1) {
                if (resultList[0].depth >= D) {
                    return false;
                }
                entry = 0;
            } else {
                // No held normal is similar and the list is full: the shallower of the two closest
                // held contacts gives up its place.
                int a = 0, b = 1;
                float best = FLT_MAX;
                for (int i = 0; i < n; ++i) {
                    for (int j = i + 1; j < n; ++j) {
                        float d = (resultList[i].point - resultList[j].point).lengthSq();
                        if (d < best) {
                            best = d;
                            a = i;
                            b = j;
                        }
                    }
                }
                entry = resultList[a].depth < resultList[b].depth ? a : b;
            }
        } else {
            for (int i = 0; i < k; ++i) {
                // Flattens the candidates into the plane through their average point, so that
                // spread is measured along the surface and height differences do not count.
                cand[i].projected = cand[i].point + avgN * ((avgP - cand[i].point) * avgN);
            }
            int far = 0;
            float farDist = -1.0f;
            int deepest = -1, second = -1;
            float deepestD = -FLT_MAX, secondD = -FLT_MAX;
            for (int i = 0; i < k; ++i) {
                float d = (cand[i].projected - avgP).lengthSq();
                if (d > farDist) {
                    farDist = d;
                    far = i;
                }
                // Ties go to the later candidate, which favours the new contact.
                if (cand[i].depth >= deepestD) {
                    second = deepest;
                    secondD = deepestD;
                    deepest = i;
                    deepestD = cand[i].depth;
                } else if (cand[i].depth >= secondD) {
                    second = i;
                    secondD = cand[i].depth;
                }
            }
            cand[far].selected = true;
            // The deepest is protected only when it leads by more than 0.01; depths 0.205 and 0.2
            // leave the choice to the spread tests.
            if (deepestD - secondD > 0.01f) {
                cand[deepest].selected = true;
            }
            CVector v = avgP - cand[far].projected;
            if (v.lengthSq() < 0.0001f) {
                // Every contact meets in one point: keep only a deeper new one.
                if (deepest != isNew) {
                    return true;
                }
                entry = cand[second].index;
            } else {
                int opposite = -1;
                // The opposite extreme has to lie past the average point as seen from the farthest
                // one; otherwise the average stands in for it.
                float best = avgP * v;
                for (int i = 0; i < k; ++i) {
                    float s = cand[i].projected * v;
                    if (s > best) {
                        best = s;
                        opposite = i;
                    }
                }
                CVector oppositePoint = avgP;
                if (opposite >= 0) {
                    cand[opposite].selected = true;
                    oppositePoint = cand[opposite].projected;
                }
                // Runs across the line from farthest to opposite within the contact plane. Its
                // length is only roughly 1 after the scaling, so the 0.01 margins below are
                // approximate distances.
                CVector w = avgN.crossProduct(cand[far].projected - oppositePoint);
                w *= approxInvSqrt(w.lengthSq());
                float s0 = w * avgP;
                float top = s0 + 0.01f, bottom = s0 - 0.01f;
                int topIndex = -1, bottomIndex = -1;
                for (int i = 0; i < k; ++i) {
                    float s = cand[i].projected * w;
                    if (s > top) {
                        top = s;
                        topIndex = i;
                    }
                    if (s < bottom) {
                        bottom = s;
                        bottomIndex = i;
                    }
                }
                if (topIndex >= 0) {
                    cand[topIndex].selected = true;
                }
                if (bottomIndex >= 0) {
                    cand[bottomIndex].selected = true;
                }

                // The new contact is not an extreme, so the list stays as it is.
                if (!cand[isNew].selected) {
                    return true;
                }
                // A held contact that is not an extreme is replaced even when the list still has
                // room, which keeps it from filling with redundant points.
                for (int i = 0; i < isNew && entry < 0; ++i) {
                    if (!cand[i].selected) {
                        entry = cand[i].index;
                    }
                }
                if (entry < 0 && n < c) {
                    append();
                } else if (entry < 0) {
                    // Everything is selected and the list is full: thin the closest pair.
                    int a = 0, b = 1;
                    float bestD = FLT_MAX;
                    for (int i = 0; i < k; ++i) {
                        for (int j = i + 1; j < k; ++j) {
                            float d = (cand[i].projected - cand[j].projected).lengthSq();
                            if (d < bestD) {
                                bestD = d;
                                a = i;
                                b = j;
                            }
                        }
                    }
                    int dropped;
                    // The deepest of the pair is kept when it is deeper than 0.1 and more than
                    // twice the other: 0.3 against 0.1 drops the 0.1.
                    if (a == deepest && cand[a].depth > 0.1f && cand[b].depth < 0.5f * cand[a].depth) {
                        dropped = b;
                    } else if (b == deepest && cand[b].depth > 0.1f && cand[a].depth < 0.5f * cand[b].depth) {
                        dropped = a;
                    } else {
                        // Otherwise the more crowded one goes, judged by its distance to the
                        // average point or the nearest candidate outside the pair. A tie drops b.
                        auto nearest = [&](int x) {
                            float d = (cand[x].projected - avgP).lengthSq();
                            for (int j = 0; j < k; ++j) {
                                if (j != a && j != b) {
                                    float e = (cand[x].projected - cand[j].projected).lengthSq();
                                    if (e < d) {
                                        d = e;
                                    }
                                }
                            }
                            return d;
                        };
                        dropped = nearest(a) < nearest(b) ? a : b;
                    }
                    if (dropped == isNew) {
                        return true;
                    }
                    entry = cand[dropped].index;
                }
            }
        }
    }

    // Runs after append has raised resultCount, so a newly added slot passes.
    if (entry < 0 || entry >= resultCount || entry >= resultCapacity) {
        return false;
    }
    SCollisionResult& r = resultList[entry];
    r.reset();
    r.context = context;
    r.point = P;
    r.normal = N;
    r.depth = D;
    r.firstTime = firstTime;
    r.secondTime = secondTime;
    r.setTriangle(triangle);
    r.sourceTri = triangle;
    return true;
}
