// The navigation mesh tests' fixture: meshes described with the nav mesh writer are loaded into
// the one mesh through its own block reader, and the mesh is emptied again after each test.
#pragma once

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/nav_mesh/nav_mesh_query.h"
#include "tools/content/nav_mesh_writer.h"

#include <gtest/gtest.h>
#include <string>

// A row of 10-ft squares (one land part) with the one at `index` in a second part of that name
// and terrain.
inline SNavMeshDesc squaresWithPart(int count, int index, const char* name, int terrain) {
    SNavMeshDesc d = gridNavMesh(count, 1, 10.0f);
    d.parts.resize(2);
    d.parts[1].name = name;
    d.parts[1].terrain = terrain;
    d.polygons[size_t(index)].part = 1;
    return d;
}

class NavMeshTest : public ::testing::Test {
  protected:
    void TearDown() override {
        gNavMesh->empty();
        // Tests that make a game object of their own leave the global pointing nowhere when
        // it goes: the shared game takes it back.
        gGameBase = gGame;
    }

    // A whole block (version word first); the reader's message on failure.
    static bool loadBlock(const std::string& block, std::string* message = nullptr) {
        CInStreamMemory stream(block.data() + 4, int(block.size()) - 4);
        CSetReader reader(stream);
        const bool ok = gNavMesh->loadBinary(reader);
        if (message) {
            *message = reader.message();
        }
        EXPECT_EQ(ok, reader.ok());
        return ok;
    }
    static bool load(const SNavMeshDesc& desc, std::string* message = nullptr) {
        return loadBlock(writeNavMeshBlock(desc), message);
    }
    // Loads and fails the test on failure.
    static void mustLoad(const SNavMeshDesc& desc) {
        std::string message;
        ASSERT_TRUE(load(desc, &message)) << message;
    }
    static SNavPoly* poly(int i) { return &gNavMesh->mPolys[i]; }
    // A path request between two points with the defaults and the given radii.
    static SNavMeshPathQuery request(const CVector& start, const CVector& goal, float desired, float minimum) {
        SNavMeshPathQuery query;
        query.setDefaults();
        query.mStart = start;
        query.mGoal = goal;
        query.mDesiredRadius = desired;
        query.mMinimumRadius = minimum;
        query.mPolyInfo.mTerrainMask = kTerrainLand;
        return query;
    }
};
