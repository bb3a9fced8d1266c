// The table of source kinds (see converters.h). A new kind of disc file gets a line here and a
// converter over its writer in tools/content.
#include "tools/mkdisc/converters.h"

// Maps the ending of a source's name to the function that makes its disc files. Each row sets
// exactly one of the two pointers: rows with nullptr need the files other sources make and use
// `gather`, the rest leave `gather` null, so a caller must test which one is set. No suffix here
// ends with another, so a name matches at most one row; a new suffix should keep that true.
const std::vector<SSourceKind>& sourceKinds() {
    static const std::vector<SSourceKind> kinds = {
        {"levelprops.dat.json", convertLevelTable},
        {".mtb.json", convertMaterial},
        {".fnt.json", convertRomFont},
        {".tex.json", convertSolidTexture},
        {".tex.png", convertPictureTexture},
        {".tga.png", convertBannerPicture},
        {"strings.lsm.json", convertStringTable},
        {".snb.json", nullptr, gatherSoundDefinition},
        {".sa.json", convertSprite},
        {".smb.json", nullptr, gatherModel},
        {".pkg.json", nullptr, gatherPackage},
        {".ani.json", convertAnimation},
        {".skb.json", nullptr, gatherSkeleton},
        {".smp.wav", convertSampleWav},
        {".smp.json", convertSampleTone},
        {".score", convertMusicScore},
        {".kelvo.asm", convertScript},
        {".smb.obj", nullptr, gatherObjModel},
        {".phys2b.json", nullptr, gatherPhysics},
        {".bfm.json", nullptr, gatherSkinnedModel},
        {".cib.json", nullptr, gatherCharacterInfo},
        {".cinemat.json", nullptr, gatherCinemat},
        {".sec", convertLevelSection},
        {".bst.json", nullptr, gatherLevelSet},
        {".lvl", nullptr, gatherLevel},
        {".qfb.json", convertEffect},
        {".wdf.json", convertWaterAnimation},
        {".thp.json", convertMovie},
    };
    // Built on the first call and kept until the program ends, so the reference stays valid.
    return kinds;
}
