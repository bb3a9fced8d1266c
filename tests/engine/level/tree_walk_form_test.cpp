// The walk form of loaded triangle trees (one array of nodes walked without recursion, the
// faces' corners, cells, words and normals from load, leaves tested only on faces whose cells
// meet the query's box) against the node-by-node walks it replaced, which the same tree takes
// once its walk form is taken away: the same answers, results, contacts and order, on random
// queries of every walk against a written level, tree by tree and through the level's query.
#include "engine/collision/bounding_volume.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every node's walk form pointer and every leaf's normals, so that they can be taken away and
// put back.
struct SWalkForm {
    std::vector<std::pair<CBoundingVolumeNode*, const SFlatTree*>> nodes;
    std::vector<std::pair<CBoundingVolumeLeaf*, const CVector*>> leaves;

    void gather(CBoundingVolumeNode* node) {
        nodes.push_back({node, node->mFlat});
        if (node->mFirstChild) {
            gather(node->mFirstChild);
            gather(node->second());
        } else {
            leaves.push_back({node->leaf(), node->leaf()->mNormals});
        }
    }
    void take() {
        for (auto& n : nodes) {
            n.first->mFlat = nullptr;
        }
        for (auto& l : leaves) {
            l.first->mNormals = nullptr;
        }
    }
    void putBack() {
        for (auto& n : nodes) {
            n.first->mFlat = n.second;
        }
        for (auto& l : leaves) {
            l.first->mNormals = l.second;
        }
    }
};

// What a query left: its answer, the nearest time, and every result field by field.
std::string outcome(bool hit, const CCollisionInfo& q) {
    std::ostringstream s;
    s.precision(9);
    s << hit << " t " << q.nearestT << " n " << q.resultCount;
    for (int i = 0; i < q.resultCount; ++i) {
        const SCollisionResult& r = q.resultList[i];
        s << " [" << r.point.x << "," << r.point.y << "," << r.point.z << " n " << r.normal.x << "," << r.normal.y
          << "," << r.normal.z << " d " << r.depth << " f " << r.faceIndex << " leaf " << r.context.leaf << " tri "
          << r.context.triIndex << " part " << r.context.part << " ground " << r.context.groundType << " brk "
          << r.context.breaker << " times " << r.firstTime << "," << r.secondTime << " tri " << r.triCopy.V0.x << ","
          << r.triCopy.V1.y << "," << r.triCopy.V2.z << "," << r.triCopy.nx << "," << r.triCopy.flags << "]";
    }
    return s.str();
}

class TreeWalkForm : public ::testing::Test {
  protected:
    void TearDown() override {
        bvt_setRoomPartFlagsToIgnore(0);
        gPortalSet->unload();
    }
    // A written level of 2 by 2 rooms whose clutter part carries flag 0x4, so that queries
    // skipping that part kind skip faces; the room trees' roots and their walk forms.
    void loadLevel() {
        SLevelSetDesc d = generatedLevel(2, 2, 30.0f, 300, 77);
        for (SSetRoom& r : d.rooms) {
            r.collisionParts[1].flags = 0x4;
        }
        mDisc.add("sets/walks.bst", writeLevelSet(d));
        mDisc.mount();
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("walks", error, messages)) << static_cast<const char*>(error);
        for (int i = 0; i < gPortalSet->mNumRooms; ++i) {
            CRoom* room = gPortalSet->mRooms[i];
            if (room && room->mTriangleTree && room->mTriangleTree->getTree()) {
                mRoots.push_back(room->mTriangleTree->getTree());
                ASSERT_NE(mRoots.back()->mFlat, nullptr);
                mForm.gather(mRoots.back());
            }
        }
        ASSERT_FALSE(mRoots.empty());
    }
    CTempDisc mDisc;
    std::vector<CBoundingVolumeNode*> mRoots;
    SWalkForm mForm;
};

TEST_F(TreeWalkForm, WalksGiveTheNodeByNodeWalksResults) {
    ASSERT_NO_FATAL_FAILURE(loadLevel());
    std::vector<CBoundingVolumeNode*>& roots = mRoots;
    SWalkForm& form = mForm;

    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto point = [&] { return CVector(0.5f + 59 * u(rng), 0.5f + 11 * u(rng), 0.5f + 59 * u(rng)); };
    int hits = 0, contacts = 0, compared = 0;
    for (int i = 0; i < 1500; ++i) {
        const int kind = i % 6;
        const CVector a = point();
        CVector dir(u(rng) * 2 - 1, u(rng) * 2 - 1, u(rng) * 2 - 1);
        dir = dir * (2.0f + 20.0f * u(rng));
        const float radius = 0.2f + 1.5f * u(rng);
        const bool oneSided = u(rng) < 0.7f;
        const bool firstHit = u(rng) < 0.2f;
        const CMatrix turn = [&] {
            CMatrix m;
            m.identity();
            return m;
        }();
        auto setUp = [&](CCollisionInfo& q) {
            switch (kind) {
            case 0:
                q.setupRay(a, a + dir);
                q.oneSided = oneSided;
                break;
            case 1:
                q.setupSphere(a, radius);
                break;
            case 2:
                q.setupMovingSphere(a, radius * 0.5f, dir * 0.25f);
                break;
            case 3:
                q.setupCapsule(a, a + CVector(0, radius, 0), radius * 0.5f, dir * 0.2f);
                break;
            case 4: {
                const float sides[3] = {radius, radius * 0.5f, radius};
                const float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
                q.setupBoxODE(&a.x, R, sides);
                break;
            }
            default:
                q.setupOrientedBox(CBoundingBox3D(CVector(-radius, -0.3f, -radius), CVector(radius, 0.3f, radius)), a,
                                   turn, CVector(0, 0, 0));
                break;
            }
            q.stopAtFirstHit = firstHit;
        };
        // Some queries skip a part kind, as the game's purposes do.
        bvt_setRoomPartFlagsToIgnore(i % 7 == 0 ? 0x4 : 0);
        for (CBoundingVolumeNode* root : roots) {
            SCollisionResult flatResults[12], oldResults[12];
            CCollisionInfo flat, old;
            flat.setResultList(flatResults, 0, 12);
            old.setResultList(oldResults, 0, 12);
            setUp(flat);
            setUp(old);
            const bool flatHit = flat.intersectBVT(root);
            form.take();
            const bool oldHit = old.intersectBVT(root);
            form.putBack();
            ASSERT_EQ(outcome(flatHit, flat), outcome(oldHit, old)) << "query " << i << " kind " << kind;
            hits += flatHit;
            contacts += flat.resultCount;
            ++compared;
        }
    }
    // The table reaches hits and misses of every kind.
    EXPECT_GT(hits, 300);
    EXPECT_GT(contacts, 500);
    EXPECT_GT(compared, 5000);
}

// Queries that graze each leaf from outside its box, where the node tests decide: a sphere
// centred off each face of the box at a corner lying on that face, its radius just over and
// just under the distance (so a contact hangs on the box tests), the same sphere sweeping past
// the corner along the face, and a one-sided and a two-sided ray aimed just past it.
TEST_F(TreeWalkForm, QueriesGrazingEachLeafGiveTheNodeByNodeWalksResults) {
    ASSERT_NO_FATAL_FAILURE(loadLevel());
    int contacts = 0;
    auto compare = [&](CBoundingVolumeNode* root, const std::function<void(CCollisionInfo&)>& setUp) {
        SCollisionResult flatResults[12], oldResults[12];
        CCollisionInfo flat, old;
        flat.setResultList(flatResults, 0, 12);
        old.setResultList(oldResults, 0, 12);
        setUp(flat);
        setUp(old);
        const bool flatHit = flat.intersectBVT(root);
        mForm.take();
        const bool oldHit = old.intersectBVT(root);
        mForm.putBack();
        contacts += flat.resultCount;
        return outcome(flatHit, flat) == outcome(oldHit, old) ? std::string()
                                                              : outcome(flatHit, flat) + "\n" + outcome(oldHit, old);
    };
    for (CBoundingVolumeNode* root : mRoots) {
        std::vector<CBoundingVolumeNode*> leaves, pending{root};
        while (!pending.empty()) {
            CBoundingVolumeNode* node = pending.back();
            pending.pop_back();
            if (node->mFirstChild) {
                pending.push_back(node->mFirstChild);
                pending.push_back(node->second());
            } else if (node->leaf()->mNumVerts > 0) {
                leaves.push_back(node);
            }
        }
        for (size_t l = 0; l < leaves.size(); l += 3) {
            const CBoundingVolumeNode* node = leaves[l];
            const CBoundingVolumeLeaf* leaf = node->leaf();
            for (int side = 0; side < 6; ++side) {
                const int axis = side % 3;
                const bool high = side >= 3;
                const float bound = high ? (&node->mBox.max.x)[axis] : (&node->mBox.min.x)[axis];
                const CVector* corner = nullptr;
                for (int v = 0; v < leaf->mNumVerts && !corner; ++v) {
                    corner = (&leaf->mVerts[v].x)[axis] == bound ? &leaf->mVerts[v] : nullptr;
                }
                if (!corner) {
                    continue;
                }
                CVector out(0, 0, 0), along(0, 0, 0);
                (&out.x)[axis] = high ? 1.0f : -1.0f;
                (&along.x)[(axis + 2) % 3] = 1.0f;
                for (float d : {0.4f, 1.4f}) {
                    const CVector c = *corner + out * d;
                    for (float r : {d * 1.01f, d * 0.99f}) {
                        const std::string trace = "leaf " + std::to_string(l) + " side " + std::to_string(side) +
                                                  " d " + std::to_string(d) + " r " + std::to_string(r);
                        EXPECT_EQ(compare(root, [&](CCollisionInfo& q) { q.setupSphere(c, r); }), "") << trace;
                        EXPECT_EQ(compare(root,
                                          [&](CCollisionInfo& q) {
                                              q.setupMovingSphere(c - along * (2.0f * d), r, along * (4.0f * d));
                                          }),
                                  "")
                            << trace;
                        CVector past = out * (r - d);
                        (&past.x)[(axis + 1) % 3] += r - d;
                        for (bool oneSided : {true, false}) {
                            EXPECT_EQ(compare(root,
                                              [&](CCollisionInfo& q) {
                                                  q.setupRay(c + out * d, *corner + past);
                                                  q.oneSided = oneSided;
                                              }),
                                      "")
                                << trace << " one-sided " << oneSided;
                        }
                    }
                }
            }
        }
    }
    // The grazing spheres touch their corners' faces.
    EXPECT_GT(contacts, 300);
}

// The level's own query, room after room through its BSP, as the game and the benchmark pose
// it: rays (nearest hit), still spheres (every contact) and moving spheres, some stopping at the
// first hit and some skipping the clutter's part kind, with the walk forms and without.
TEST_F(TreeWalkForm, LevelQueriesGiveTheNodeByNodeWalksResults) {
    ASSERT_NO_FATAL_FAILURE(loadLevel());
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int hits = 0, contacts = 0;
    for (int i = 0; i < 1200; ++i) {
        const int kind = i % 3;
        const CVector a(0.5f + 59 * u(rng), 0.5f + 11 * u(rng), 0.5f + 59 * u(rng));
        CVector dir(u(rng) * 2 - 1, u(rng) * 2 - 1, u(rng) * 2 - 1);
        dir = dir * (5.0f + 35.0f * u(rng));
        const float radius = 0.25f + 1.0f * u(rng);
        const bool firstHit = u(rng) < 0.2f;
        // Purpose 0 skips the clutter (its mask holds 0x4), purpose 7 keeps it.
        const int purpose = u(rng) < 0.3f ? 0 : 7;
        auto run = [&](CCollisionInfo& q, SCollisionResult* results) {
            q.setResultList(results, 0, 12);
            switch (kind) {
            case 0:
                q.setupRay(a, a + dir);
                break;
            case 1:
                q.setupSphere(a, radius);
                break;
            default:
                q.setupMovingSphere(a, radius * 0.5f, dir * 0.25f);
                break;
            }
            q.stopAtFirstHit = firstHit;
            q.purpose = purpose;
            return gPortalSet->collisionDetection(q);
        };
        SCollisionResult flatResults[12], oldResults[12];
        CCollisionInfo flat, old;
        const bool flatHit = run(flat, flatResults);
        mForm.take();
        const bool oldHit = run(old, oldResults);
        mForm.putBack();
        ASSERT_EQ(outcome(flatHit, flat), outcome(oldHit, old)) << "query " << i << " kind " << kind;
        hits += flatHit;
        contacts += flat.resultCount;
    }
    EXPECT_GT(hits, 500);
    EXPECT_GT(contacts, 400);
}

} // namespace
