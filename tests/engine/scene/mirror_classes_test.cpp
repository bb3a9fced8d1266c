// The mirror and camera-gizmo classes as level files see them: creation by name, their
// property tables, the gizmo's own "size" key, and the reflection texture a mirror samples.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/writer.h"
#include "engine/ground/strings/kstring.h"
#include "engine/objects/gizmos/mirror.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "tests/support/plain_textures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Feeds one value through the same property reader that level text uses. The stream's length
// leaves out the closing zero, so the reader has to stop at the end of the data. A refusal fails
// the test with the reader's own message but does not end it.
bool readText(CEntity& entity, const char* key, const char* text) {
    CInStreamMemory in(text, int(std::strlen(text)));
    String error;
    const bool ok = entity.readPropertyText(key, in, error);
    EXPECT_TRUE(ok) << key << ": " << static_cast<const char*>(error);
    return ok;
}

// Each test gets a fresh registry, but the registryEntry objects filled by initClass() are static
// members and outlive it.
class MirrorClassesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CActor::initClass(&mRegistry);
        CMirror::initClass(&mRegistry);
        CMirrorGizmo::initClass(&mRegistry);
        CRTTGizmo::initClass(&mRegistry);
    }
    // The cast is unchecked, so T must match the class that the name creates. The caller owns the
    // result. An unknown name gives null and only a non-fatal failure here, so a test should check
    // the pointer before using it.
    template <class T> std::unique_ptr<T> create(const char* name) {
        String error;
        CEntity* entity = mRegistry.createByClassName(name, error);
        EXPECT_NE(entity, nullptr) << static_cast<const char*>(error);
        return std::unique_ptr<T>(static_cast<T*>(entity));
    }
    CEntityClassTypeRegistry mRegistry{8};
};

} // namespace

// Values go in as text by property name and are read back from the C++ fields, which ties each
// table entry to its field and its type.
TEST_F(MirrorClassesTest, LevelFilesCreateTheClassesByNameAndFillTheirTables) {
    auto gizmo = create<CMirrorGizmo>("CMirrorGizmo");
    ASSERT_NE(gizmo, nullptr);
    EXPECT_EQ(gizmo->getClassType(), &CMirrorGizmo::registryEntry);
    readText(*gizmo, "farClip", "12.5");
    readText(*gizmo, "fogStart", "7");
    readText(*gizmo, "ambientOnly", "0");
    EXPECT_EQ(gizmo->farClip, 12.5f);
    EXPECT_EQ(gizmo->fogStart, 7.0f);
    EXPECT_FALSE(gizmo->ambientOnly);

    auto camera = create<CRTTGizmo>("CRTTGizmo");
    ASSERT_NE(camera, nullptr);
    readText(*camera, "zoom", "2");
    // Zero has to be stored as written and not taken for a missing value, since it is what turns a
    // camera gizmo off.
    readText(*camera, "farClip", "0");
    EXPECT_EQ(camera->zoom, 2.0f);
    EXPECT_EQ(camera->farClip, 0.0f);

    auto mirror = create<CMirror>("CMirror");
    ASSERT_NE(mirror, nullptr);
    const CEntityProperty* model = CMirror::registryEntry.findProperty("modelInstance");
    const CEntityProperty* handle = CMirror::registryEntry.findProperty("hMirrorGizmo");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(model->type, CEntityProperty::eDataModelInstance);
    EXPECT_EQ(handle->type, CEntityProperty::eDataActorHandle);
    // The property must lead to the field inside this very object, so comparing addresses catches
    // a wrong offset even where the type is right.
    EXPECT_EQ(handle->getAs_void(mirror.get()), static_cast<void*>(&mirror->hMirrorGizmo));
    EXPECT_EQ(model->getAs_void(mirror.get()), static_cast<void*>(&mirror->modelInstance));
}

// The size is written by the gizmo itself and not by its property table, so both directions need a
// check: its place in the text, and reading it back into a second gizmo.
TEST_F(MirrorClassesTest, TheGizmoWritesItsSizeAfterTheTableAndReadsItBack) {
    auto gizmo = create<CMirrorGizmo>("CMirrorGizmo");
    gizmo->size = CVector(4, 5, 6);
    COutStreamMemory out;
    String error;
    {
        // The writer lives in a scope of its own, so it is finished and destroyed before the
        // stream's bytes are read.
        CWriter writer(out);
        ASSERT_TRUE(writer.beginBlock("CMirrorGizmo", error));
        ASSERT_TRUE(gizmo->writeText(writer, error)) << static_cast<const char*>(error);
        ASSERT_TRUE(writer.endBlock(error));
    }
    // The stream holds bytes with a length, not a closed string, so the length has to be passed
    // along.
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    const size_t sizeAt = text.find("size");
    ASSERT_NE(sizeAt, std::string::npos) << text;
    EXPECT_GT(sizeAt, text.find("ambientOnly")) << "after the table's keys";

    // The expected text comes from the vector writer itself, so the test does not depend on how
    // numbers are formatted.
    COutStreamMemory value;
    ASSERT_TRUE(CRWBase::writeText_CVector(value, &gizmo->size, error));
    const std::string valueText(reinterpret_cast<const char*>(value.getBuffer()), size_t(value.getLength()));
    // The search starts at the size key, so an equal value earlier in the block cannot satisfy it.
    EXPECT_NE(text.find(valueText, sizeAt), std::string::npos) << text;
    auto other = create<CMirrorGizmo>("CMirrorGizmo");
    // The key is given in capitals: the gizmo's own key is matched without regard to case.
    readText(*other, "SIZE", valueText.c_str());
    EXPECT_EQ(other->size, CVector(4, 5, 6));
}

namespace {

std::vector<std::pair<int, int>> renderTextureCalls, clampCalls;
int catchRenderTexture(int n, int stage) {
    renderTextureCalls.emplace_back(n, stage);
    return 0;
}
int catchClamp(int clamp, int stage) {
    clampCalls.emplace_back(clamp, stage);
    return 0;
}

} // namespace

TEST(MirrorReflectionMap, TheGizmosTextureOrBlackClampedOnTheMirrorStage) {
    CCachedPlainTextures textures;
    const int savedMode = APImode;
    const auto savedRender = pAPIDLLselectRenderTexture;
    const auto savedClamp = pAPIDLLsetTextureClamp;
    // The mode and the two entry points are changed together and put back at the end. The checks
    // in between do not stop the test, so the restoring lines are reached even when one fails.
    APImode = 1;
    pAPIDLLselectRenderTexture = catchRenderTexture;
    pAPIDLLsetTextureClamp = catchClamp;
    renderTextureCalls.clear();
    clampCalls.clear();

    auto gizmo = std::make_unique<CMirrorGizmo>();
    gizmo->renderTextureSlot = 2;
    gizmo->selectReflectionMap();
    // The clamp pair is the same with a reflection and without one, so it is compared again after
    // the second call.
    const std::vector<std::pair<int, int>> two{{2, kReflectionStage}}, clamp{{7, kReflectionStage}};
    EXPECT_EQ(renderTextureCalls, two);
    EXPECT_EQ(clampCalls, clamp);

    renderTextureCalls.clear();
    clampCalls.clear();
    gizmo->renderTextureSlot = -1; // no scene this frame: black
    // Makes the stage forget its current texture. Otherwise a black texture already in place could
    // be skipped and the select count would not move.
    CMini3D::invalidateTextureStage(ETextureStage{kReflectionStage});
    const int selected = CMini3D::stats.textureSelectCount;
    gizmo->selectReflectionMap();
    EXPECT_TRUE(renderTextureCalls.empty());
    EXPECT_EQ(clampCalls, clamp);
    // Exactly one ordinary texture is selected, while the render texture call stays unused.
    EXPECT_EQ(CMini3D::stats.textureSelectCount, selected + 1) << "a texture (the black one) instead";

    APImode = savedMode;
    pAPIDLLselectRenderTexture = savedRender;
    pAPIDLLsetTextureClamp = savedClamp;
}
