// Bullet, the peer of the collision and rigid-body benchmarks (built where Debian's
// libbullet-dev is installed): a static triangle mesh in Bullet's own tree, a collision world to
// query it through, and the contact counter the contact queries report into.
#pragma once

#include "engine/ground/math/vector.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <memory>
#include <vector>

// Bullet's triangle mesh without its tree: every triangle's box is tested against the query's,
// as with the triangles one of our tree's leaves hands over. (Its own shape kind, so that Bullet
// takes its general concave path instead of the tree's.)
struct SBulletTriangleList : btTriangleMeshShape {
    explicit SBulletTriangleList(btStridingMeshInterface* mesh) : btTriangleMeshShape(mesh) {
        m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
    }
    const char* getName() const override { return "TRIANGLELIST"; }
};

// A static mesh of triangles given as corner triples in our winding, which is Bullet's (the
// front face is the one (b - a) x (c - a) points out of), in Bullet's tree or as a list.
struct SBulletMesh {
    btTriangleMesh triangles{true, false};
    std::unique_ptr<btTriangleMeshShape> shape;
    btCollisionObject object;

    SBulletMesh(const std::vector<btVector3>& corners, bool tree) {
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            triangles.addTriangle(corners[i], corners[i + 1], corners[i + 2], false);
        }
        if (tree) {
            shape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true);
        } else {
            shape = std::make_unique<SBulletTriangleList>(&triangles);
        }
        object.setCollisionShape(shape.get());
    }
};

// Bullet's default collision set-up: its dispatcher and its tree broad phase.
struct SBulletCollisionWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

// Counts the contacts a contact query reports where the shapes overlap (Bullet also reports
// points within its contact margin, which ours never make).
struct SBulletContactCount : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        count += point.getDistance() < 0.0f ? 1 : 0;
        return 0;
    }
};

inline btVector3 toBullet(const CVector& v) {
    return btVector3(v.x, v.y, v.z);
}
