// The game's release of a deleted material's textures: a texture the material was the last user
// of leaves the texture cache at once; any other only loses the material's reference.
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_cache.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class MaterialTexturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"red", "blue"}) {
            mTextures.add(std::string("art/") + name + ".tex",
                          makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
        }
    }
    // A material whose diffuse and specular slots name the textures, cached.
    static void useTextures(CMaterial& material, const char* diffuse, const char* specular) {
        material.diffuseMap[0].setName(diffuse);
        material.specularMap[0].setName(specular);
        CMini3D::cacheTextureUngracefully(&material.diffuseMap[0]);
        CMini3D::cacheTextureUngracefully(&material.specularMap[0]);
    }
    CTextureCacheSetup mTextures;
};

TEST_F(MaterialTexturesTest, TheLastUserTakesATextureOutOfTheCache) {
    CMaterial first;
    CMaterial second;
    useTextures(first, "red", "blue");
    useTextures(second, "red", "red");
    ASSERT_EQ(textureCacheReferenceCount("red"), 3);
    ASSERT_EQ(textureCacheReferenceCount("blue"), 1);
    ReleaseMaterialTexturesProperly(first);
    EXPECT_EQ(textureCacheReferenceCount("red"), 2) << "the second material still uses it";
    EXPECT_EQ(textureCacheReferenceCount("blue"), 0) << "its last user took it out of the cache";
    // Handle by handle: the first only releases its reference, the second is then the last.
    ReleaseMaterialTexturesProperly(second);
    EXPECT_EQ(textureCacheReferenceCount("red"), 0);
}

TEST_F(MaterialTexturesTest, AStaleSlotIsFoundByNameAndCountedBeforeTheDecision) {
    CMaterial material;
    useTextures(material, "red", "blue");
    ASSERT_EQ(textureCacheReferenceCount("red"), 1);
    // The handle remembers blue's slot: the name finds red's entry, corrects the handle and
    // counts it (2), so the release drops one reference and red stays cached.
    material.diffuseMap[0].slot = material.specularMap[0].slot;
    EXPECT_TRUE(ReleaseMaterialTexturesProperly(material));
    EXPECT_EQ(textureCacheReferenceCount("red"), 1);
    EXPECT_EQ(textureCacheReferenceCount("blue"), 0);
}

} // namespace
