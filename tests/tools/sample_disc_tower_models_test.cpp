// The sample disc holds the models a tower level opens by the names the game asks for: the
// creature walking and on a platform, each player's net bag, the shooter's plant (".dfm" names,
// read from skeletal/ as ".bfm"), and the creature drawn still, the hammer and each player's two
// net rims (".smf" names, read from models/ as ".smb").
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/render/model.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(SampleDiscTowerModelsTest, TheTowersModelsLoadByTheNamesTheGameAsksFor) {
    CFileSystemReset fileSystem;
    CTempDisc disc;
    addDiscFiles(disc, VELBIN_BINARY_DIR "/disc");
    disc.mount();
    const struct {
        const char* name;
        const char* skeleton;
    } skinned[] = {
        {"CharacterPibbetTower.dfm", "CharacterPibbetTower"},
        {"CharacterPibbetPlat.dfm", "CharacterPibbetTower"},
        {"UiNetYellow.dfm", "UiNet"},
        {"UiNetRed.dfm", "UiNet"},
        {"UiNetNew.dfm", "UiNet"},
        {"UiNetGreen.dfm", "UiNet"},
        {"props\\plant_ficus.dfm", "PlantFicus"},
    };
    for (const auto& s : skinned) {
        SCOPED_TRACE(s.name);
        CDeformableModel model;
        String error;
        ASSERT_TRUE(model.load(s.name, error)) << static_cast<const char*>(error);
        EXPECT_STREQ(model.mSkeletonName, s.skeleton);
        EXPECT_GT(model.mPartCount, 0);
        model.freeMemory();
    }
    const char* const still[] = {"CharacterTowerPibbet.smf",
                                 "CharacterPibbetTowerStatic.smf",
                                 "UIHammerG.smf",
                                 "UINet1Yellow.smf",
                                 "UINet1Red.smf",
                                 "UINet1Blue.smf",
                                 "UINet1Green.smf",
                                 "UINet2Yellow.smf",
                                 "UINet2Red.smf",
                                 "UINet2Blue.smf",
                                 "UINet2Green.smf"};
    for (const char* name : still) {
        SCOPED_TRACE(name);
        CModel model;
        String error;
        CStrList warnings;
        ASSERT_TRUE(model.load(name, error, warnings)) << static_cast<const char*>(error);
        EXPECT_GT(model.getPartCount(), 0);
    }
}

} // namespace
