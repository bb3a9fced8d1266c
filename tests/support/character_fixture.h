// The characters' and cinematics' test world: a scratch disc with a skinned "figure" (four bones,
// six parts, a named material, animations with signal events and a "sync" tag, a cloth
// definition), a two-bone "pet" that shares some of its animations, three materials, and the
// skeletal caches, the character infos, the streamed cinematics and the script machine's native
// fault put back after every test.
#pragma once

#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <gtest/gtest.h>
#include <string>

class CDeformableModelInstance;

// The figure's bones and parts, in file order.
enum { kFigureRoot, kFigureSpine, kFigureHead, kFigureArm, kFigureBones };
enum { kPartBody, kPartHull, kPartTrim, kPartHat, kPartCap, kPartScarf, kFigureParts };
// The figure's animations: 1 is what a model plays after set-up; "signals" fires signal 1 at
// frame 2, 2 at frame 4 and 77 at frame 6; "dance" carries the "sync" tag 3 ft ahead of the
// root; "bow" is the figure's alone.
enum { kAnimIdle, kAnimStand, kAnimDance, kAnimSignals, kAnimBow };

constexpr const char* kFigureModel = "props\\figure.dfm";
constexpr const char* kPetModel = "props\\pet.dfm";

class CharacterTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the figure, the pet and their materials and cloth (not mounted).
    void addFigureFiles();
    // A model instance bound to a model on the mounted disc.
    static void bind(CDeformableModelInstance& instance, const char* name = kFigureModel);
    // The name hash the skeleton stores for a bone.
    static uint32_t boneHash(const char* name);

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    // The figure's skeleton names its head bone, so characters built on it turn their heads.
    bool mFigureLooks = false;

  private:
    unsigned mSavedSeed = 0;
};
