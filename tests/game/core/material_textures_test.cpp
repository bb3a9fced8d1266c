// The game's release of a deleted material's textures: a texture the material was the last user
// of leaves the texture cache at once; any other only loses the material's reference.
#include "engine/files/strings/kstring.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/support/texture_asset_writer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class MaterialTexturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        initTexture(32);
        mDisc = std::make_unique<CTempDisc>();
        for (const char* name : {"red", "blue"}) {
            mDisc->add(std::string("art/") + name + ".tex",
                       makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}, {}, {}));
        }
        mDisc->mount();
        CMini3D::resetTextureCache();
        CMini3D::removeTextureFromCache(nullptr); // stages may remember slots of an earlier table
    }
    void TearDown() override {
        killTexture();
        mDisc.reset();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
    }
    // A material whose diffuse and specular slots name the textures, cached.
    static void useTextures(CMaterial& material, const char* diffuse, const char* specular) {
        material.diffuseMap[0].setName(diffuse);
        material.specularMap[0].setName(specular);
        CMini3D::cacheTextureUngracefully(&material.diffuseMap[0]);
        CMini3D::cacheTextureUngracefully(&material.specularMap[0]);
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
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

} // namespace
