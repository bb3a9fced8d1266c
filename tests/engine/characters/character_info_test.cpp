// Character infos: the ".cib" file and the checks on its data, the manager of 64 with its "_cib"
// chunks, variants by index and name, applying a variant to a model (flags, materials, rules)
// and the animation table.
#include "engine/characters/character_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/material.h"
#include "tests/support/character_fixture.h"
#include "tools/content/character_info_writer.h"
#include "tools/content/package_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test describes an info in memory, writes it to the test disc with addInfo(), mounts the
// disc and asks the manager for the info through get(). The loader thus reads bytes made by the
// content tool's writer, and a test breaks the data simply by changing the description before it
// is written.
class CharacterInfoTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        addFigureFiles();
    }

    // A variant of the figure: every part defined and shown but the hull.
    static SCibVariantDesc figureVariant(const std::string& name) {
        // The names are pushed in the order of the kPart constants, which tests use as indices
        // into parts, rules and the shown() result. A name added or moved here needs the same
        // change in those constants, or a test edits one part and checks another.
        SCibVariantDesc v;
        v.modelName = kFigureModel;
        v.variantName = name;
        for (const char* part : {"body", "c_hull", "xc_trim", "hat", "cap", "scarf"}) {
            SCibPartDesc p;
            p.name = part;
            // The flags are two bits: 1 makes a part defined, 2 makes it shown. So 3 is both, the
            // hull's 1 is defined but hidden, and a 2 is shown but undefined.
            p.flags = 3;
            v.parts.push_back(p);
        }
        v.parts[kPartHull].flags = 1;
        return v;
    }
    // The variants are named v0, v1 and so on, so names in error messages tell the index. A count
    // of 0 gives a file without variants, which the loader refuses.
    static SCharacterInfoDesc figureInfo(const std::string& name, int variants = 1) {
        SCharacterInfoDesc info;
        info.name = name;
        info.dependencies = {"skeletal\\props\\figure.bfm"};
        for (int i = 0; i < variants; ++i) {
            info.variants.push_back(figureVariant("v" + std::to_string(i)));
        }
        return info;
    }
    // The file name and the name stored inside the info are separate, so a test can make them
    // differ.
    void addInfo(const std::string& file, const SCharacterInfoDesc& info) {
        mDisc.add("data/" + file + ".cib", writeCharacterInfoFile(info));
    }
    // Without a list of names no animation table is asked for. The collected messages are dropped;
    // a failure shows as a null result with its reason in error.
    CCharacterInfo* get(const char* name, String& error, const char** animations = nullptr, int count = 0) {
        CStrList messages;
        return CCharacterInfoManager::getCharacterInfo(name, animations, count, error, messages);
    }
    // Gives one entry per part in index order, so a whole model can be compared with a literal
    // list.
    static std::vector<bool> shown(const CDeformableModelInstance& instance) {
        std::vector<bool> out;
        for (int i = 0; i < instance.getPartCount(); ++i) {
            out.push_back(instance.getPartStatus(i));
        }
        return out;
    }
};
using CharacterInfoDeathTest = CharacterInfoTest;

// Only variant 1 is changed, and variant 0 keeps the defaults. A value that lands in the wrong
// variant is noticed, as with the lip sync that only variant 1 may have.
TEST_F(CharacterInfoTest, EveryFieldOfTheFileIsRead) {
    SCharacterInfoDesc desc = figureInfo("guard", 2);
    SCibVariantDesc& v = desc.variants[1];
    // The values after the name are flags, auxiliary index, parent, effect type and bleed type.
    // They all differ, so two fields read in swapped order fail the checks below.
    v.parts[kPartHat] = {"hat", 3, 7, kPartBody, 4, 5};
    // A parent is written here on purpose: getParent() must still answer -1, because the flag for
    // a defined part is missing.
    v.parts[kPartCap] = {"cap", 2, -1, kPartHat, 1, 2}; // shown, not defined
    v.hasCloth = 2;
    v.voiceName = "gruff";
    v.auxName = "aux";
    v.voiceBone = "head";
    v.lipsync = "lips";
    // Each pair is the material to use and the one it replaces. The second pair has no material
    // name, yet it stays in the list with a null material, so code that walks the list must expect
    // null.
    v.materials = {{"cloth_blue", "cloth_red"}, {"", "nothing"}};
    v.decals = {{"decal_mud", "mud"}};
    // A rule is its kind, the parts it acts on and a reference part, with -1 for none.
    v.rules = {{1, {kPartHat, kPartCap}, -1}, {3, {kPartScarf}, kPartHat}};
    addInfo("guard", desc);
    mDisc.mount();

    String error;
    CCharacterInfo* info = get("guard", error);
    ASSERT_NE(info, nullptr) << static_cast<const char*>(error);
    EXPECT_STREQ(info->mName, "guard");
    ASSERT_EQ(info->mNumVariants, 2);
    const CCharacterInfoVariant& read = info->mVariants[1];
    EXPECT_STREQ(read.mModelName, kFigureModel);
    EXPECT_STREQ(read.mVariantName, "v1");
    ASSERT_EQ(read.mParts.mCount, kFigureParts);
    EXPECT_EQ(read.mParts[kPartHat].mFlags, 3);
    EXPECT_EQ(read.mParts[kPartHat].mAuxIndex, 7);
    EXPECT_EQ(read.getParent(kPartHat), kPartBody);
    EXPECT_EQ(read.getPartFxType(kPartHat), 4);
    EXPECT_EQ(read.getPartBleedType(kPartHat), 5);
    EXPECT_EQ(read.getParent(kPartCap), -1) << "an undefined part has no parent";
    EXPECT_FALSE(read.isDefinedPart(kPartCap));
    EXPECT_TRUE(read.isDefinedPart(kPartHat));
    // kFigureParts is one past the last index. The getters answer false or 0 for such an index and
    // for -1, so callers need not check the range first.
    EXPECT_FALSE(read.isDefinedPart(kFigureParts));
    EXPECT_EQ(read.getPartFxType(kFigureParts), 0);
    EXPECT_EQ(read.getPartBleedType(-1), 0);
    EXPECT_EQ(read.mHasCloth, 2);
    EXPECT_STREQ(read.getVoiceName(), "gruff");
    EXPECT_STREQ(read.mAuxName, "aux");
    EXPECT_STREQ(read.getVoiceBone(), "head");
    EXPECT_TRUE(read.hasLipsync());
    EXPECT_FALSE(info->mVariants[0].hasLipsync());
    ASSERT_EQ(read.mMaterials.mCount, 2);
    ASSERT_NE(read.mMaterials[0].mMaterial, nullptr);
    EXPECT_STREQ(read.mMaterials[0].mMaterial->name, "cloth_blue");
    EXPECT_STREQ(read.mMaterials[0].mReplaces, "cloth_red");
    EXPECT_EQ(read.mMaterials[1].mMaterial, nullptr) << "no name, no material";
    ASSERT_EQ(read.mDecals.mCount, 1);
    EXPECT_STREQ(read.mDecals[0].mMaterial->name, "decal_mud");
    ASSERT_EQ(read.mRules.mCount, 2);
    EXPECT_EQ(read.mRules[1].mType, 3);
    ASSERT_EQ(read.mRules[1].mNumParts, 1);
    EXPECT_EQ(read.mRules[1].mParts[0], kPartScarf);
    EXPECT_EQ(read.mRules[1].mRefPart, kPartHat);

    // Part names are matched without regard to case. A miss returns -1 and names both the part and
    // the variant in the error.
    EXPECT_EQ(read.getKeyPart("SCARF", error), kPartScarf);
    EXPECT_EQ(read.getKeyPart("tail", error), -1);
    EXPECT_STREQ(error, "Can't find key part tail in variant v1");
    CStrList messages;
    EXPECT_TRUE(read.cache(error, messages)) << static_cast<const char*>(error);

    // The info holds one reference to each material it names; reset lets them go.
    CCharacterInfoManager::reset();
    // A material stays in the cache until this call, even when nobody refers to it. Without it the
    // count would not tell a leaked reference from a material that merely waits to be removed.
    CMaterialCache::removeUnused(false);
    EXPECT_EQ(CMaterialCache::getUsedCount(), 0);
}

// Each case spoils one thing in an otherwise good info and expects the whole error text, so a
// refusal for another reason does not pass.
TEST_F(CharacterInfoTest, BadFilesAndDataThatDoesNotHoldTogetherAreRefused) {
    struct SCase {
        const char* what;
        SCharacterInfoDesc desc;
        std::string error;
        size_t cut = 0; // bytes cut off the end
    };
    std::vector<SCase> cases;
    cases.push_back({"version 13", figureInfo("a"), "CCharacterInfo::loadBinary - Bad version 13 must be 14"});
    cases.back().desc.version = 13;
    cases.push_back(
        {"variant version 11", figureInfo("a"), "CCharacterInfo::loadBinary - Bad variant version 11 must be 12"});
    // This is the variant version kept in the info's own header, and a wrong one is refused with
    // an error. The version each variant carries itself is another field; a wrong one there stops
    // the program when the info is loaded from a file.
    cases.back().desc.variantVersion = 11;
    cases.push_back({"no variant", figureInfo("empty", 0), "CCharacterInfo::loadBinary - empty has 0 variants"});
    cases.push_back({"a rule without parts", figureInfo("a"), "Rule 0 of variant v0 has 0 parts"});
    cases.back().desc.variants[0].rules = {{1, {}, -1}};
    cases.push_back({"a rule part outside", figureInfo("a"), "Rule 1 of variant v0 names part 6 of 6"});
    // Rule 0 is good, so the message must count up to rule 1. Parts run from 0 to 5 here, which
    // makes 6 the first index outside.
    cases.back().desc.variants[0].rules = {{1, {kPartHat}, -1}, {2, {kPartHat, 6}, -1}};
    cases.push_back({"a reference outside", figureInfo("a"), "Rule 0 of variant v0 names part -2 of 6"});
    // A reference of -1 means none and is accepted, so -2 is the first value below the range.
    cases.back().desc.variants[0].rules = {{4, {kPartHat}, -2}};
    cases.push_back(
        {"a count out of range", figureInfo("a"), "Bad variant counts: 6 parts, -1 materials, 0 decals, 0 rules"});
    // The count is set apart from the list itself, as no list could have -1 entries.
    cases.back().desc.variants[0].materialCount = -1;
    // Nine bytes are missing at the end, so the first of the two variants is still whole. The info
    // is refused all the same, not kept with the variants that could be read.
    cases.push_back({"an end inside a variant", figureInfo("a", 2), "Unexpected end of data", 9});
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = writeCharacterInfoFile(c.desc);
        bytes.resize(bytes.size() - c.cut);
        // Every case uses the same file name, so the disc is mounted again after the file is
        // replaced. This also needs refused infos to stay out of the list: one left there could
        // answer for the next case.
        mDisc.add("data/bad.cib", bytes);
        mDisc.mount();
        String error;
        EXPECT_EQ(get("bad", error), nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(error)), c.error);
        EXPECT_EQ(CCharacterInfoManager::infoCount, 0) << "nothing is listed";
    }
    String error;
    EXPECT_EQ(get("missing", error), nullptr);
    EXPECT_STREQ(error, "Can't open missing.cib");
}

// Unlike the bad data above, these two faults end the program when the info is loaded by name.
// Each EXPECT_DEATH runs its call in a child process, so neither leaves anything in this process's
// list.
TEST_F(CharacterInfoDeathTest, ABadVariantVersionOrAMissingMaterialStopsTheProgram) {
    SCharacterInfoDesc desc = figureInfo("a");
    // The variant's own version, not the one in the info's header.
    desc.variants[0].version = 11;
    addInfo("oldvariant", desc);
    desc = figureInfo("b");
    desc.variants[0].decals = {{"decal_none", "x"}};
    addInfo("nodecal", desc);
    mDisc.mount();
    String error;
    EXPECT_DEATH(get("oldvariant", error), "CCharacterInfoVariant::loadBinary - Bad version 11 should be 12");
    EXPECT_DEATH(get("nodecal", error), "Can't load decal decal_none\\.");
}

// The disc gets 65 files for a list of 64, so the last one asked for finds no room.
TEST_F(CharacterInfoTest, TheManagerFindsInfosByEitherNameAndHoldsSixtyFour) {
    // The file of "oddname" stores "stored": it is found again under both names.
    addInfo("oddname", figureInfo("stored"));
    for (int i = 0; i < kMaxCharacterInfos; ++i) {
        addInfo("info" + std::to_string(i), figureInfo("info" + std::to_string(i)));
    }
    mDisc.mount();
    String error;
    CCharacterInfo* odd = get("oddname", error);
    ASSERT_NE(odd, nullptr) << static_cast<const char*>(error);
    // The lookup ignores case.
    EXPECT_EQ(get("ODDNAME", error), odd);
    // There is no stored.cib on the disc, so this can only succeed through the name kept in the
    // listed info.
    EXPECT_EQ(get("stored", error), odd);
    EXPECT_EQ(CCharacterInfoManager::infoCount, 1) << "loaded once";
    // "oddname" holds slot 0, so info0 to info62 fill the other 63 slots and info63 is the one too
    // many.
    for (int i = 0; i < kMaxCharacterInfos - 1; ++i) {
        ASSERT_NE(get(("info" + std::to_string(i)).c_str(), error), nullptr) << i;
    }
    EXPECT_EQ(get("info63", error), nullptr);
    EXPECT_STREQ(error, "Character info manager is full.  (Size is 64)");
    // The list is searched before the limit matters. With "oddname" in slot 0, info5 sits in slot
    // 6.
    EXPECT_EQ(get("info5", error), CCharacterInfoManager::infoList[6]) << "a listed info is still found";
    CCharacterInfoManager::kill();
    EXPECT_EQ(CCharacterInfoManager::infoCount, 0);
}

TEST_F(CharacterInfoTest, VariantsByIndexAndByName) {
    SCharacterInfoDesc desc = figureInfo("crowd", 3);
    desc.variants[2].variantName = "Random";
    addInfo("crowd", desc);
    mDisc.mount();
    String error;
    CCharacterInfo* info = get("crowd", error);
    ASSERT_NE(info, nullptr);
    // With three variants, 3 is the first index outside and gives null.
    EXPECT_EQ(info->getVariant(3), nullptr);
    EXPECT_EQ(info->getVariant(1), &info->mVariants[1]);
    EXPECT_EQ(info->getVariant("V1"), &info->mVariants[1]);
    EXPECT_EQ(info->getVariant("v9"), nullptr);
    // -1 and "random" in any case draw iRand(0, 2) from the engine generator; the variant
    // called "Random" is only ever drawn.
    for (const char* how : {"-1", "RANDOM", "random"}) {
        for (unsigned seed : {1u, 77u, 123456u}) {
            // The seed is set, the expected number is drawn, and the seed is set again so that
            // getVariant() draws the same number. This holds only while getVariant() takes its
            // choice from the first draw and over the same range; an extra draw before it would
            // fail here.
            gRandomNumber = seed;
            const int expected = iRand(0, 2);
            gRandomNumber = seed;
            // "-1" stands for the overload that takes an index; the other two go through the
            // lookup by name.
            const CCharacterInfoVariant* picked = how[0] == '-' ? info->getVariant(-1) : info->getVariant(how);
            EXPECT_EQ(picked, &info->mVariants[expected]) << how << " " << seed;
        }
    }
}

TEST_F(CharacterInfoTest, AVariantSetsUpItsModelFlagsFirstThenMaterialsAndRules) {
    SCharacterInfoDesc desc = figureInfo("guard");
    SCibVariantDesc& v = desc.variants[0];
    v.parts[kPartTrim].flags = 1; // hidden by its flags
    // The follow rule names kPartTrim as its reference, which is hidden by its flags.
    v.materials = {{"cloth_blue", "cloth_red"}, {"", "ignored"}};
    // Follow: the scarf shows as the hat does; exclude: the hat hides the cap.
    v.rules = {{3, {kPartScarf}, kPartTrim}, {4, {kPartCap}, kPartHat}};
    addInfo("guard", desc);
    mDisc.mount();
    String error;
    CCharacterInfo* info = get("guard", error);
    ASSERT_NE(info, nullptr);
    CDeformableModelInstance instance;
    bind(instance);
    ASSERT_TRUE(info->setupVariantModelInstance(info->getVariant(0), &instance, error))
        << static_cast<const char*>(error);
    // The hull and trim are hidden by their flags. The cap and scarf have flags that show them, so
    // only the rules can hide them: the hat is shown and excludes the cap, and the scarf follows
    // the hidden trim. If the flags were applied after the rules, both would be visible again.
    EXPECT_EQ(shown(instance), (std::vector<bool>{true, false, false, true, false, false}));
    // The entry without a material name adds nothing to the palette, so one material is left of
    // two entries.
    ASSERT_EQ(instance.mMaterialCount, 1);
    EXPECT_STREQ(instance.mMaterialPalette[0]->name, "cloth_blue");

    EXPECT_FALSE(info->setupVariantModelInstance(nullptr, &instance, error));
    EXPECT_FALSE(info->setupVariantModelInstance(info->getVariant(0), nullptr, error));
    CDeformableModelInstance pet;
    bind(pet, kPetModel);
    // A variant only fits the model it was written for. The message gives the instance's model
    // first, then the variant's.
    EXPECT_FALSE(info->getVariant(0)->setupModelInstance(&pet, error));
    EXPECT_STREQ(error, "Model name mismatch props\\pet.dfm - props\\figure.dfm");
    // A variant that was never loaded has neither model nor parts, and both calls must refuse it
    // with a message.
    CCharacterInfoVariant empty;
    EXPECT_FALSE(empty.setupModelInstance(&instance, error));
    EXPECT_STREQ(error, "No model or parts");
    EXPECT_EQ(empty.getKeyPart("hat", error), -1);
    EXPECT_STREQ(error, "Variant  has no parts!");
}

TEST_F(CharacterInfoTest, RandomRulesDrawFromTheEngineGenerator) {
    SCharacterInfoDesc desc = figureInfo("hats");
    desc.variants.push_back(figureVariant("one"));
    // The two variants have the same three parts and differ only in the kind of rule: 2 may leave
    // all of them hidden, 1 may not.
    desc.variants[0].rules = {{2, {kPartHat, kPartCap, kPartScarf}, -1}};
    desc.variants[1].rules = {{1, {kPartHat, kPartCap, kPartScarf}, -1}};
    addInfo("hats", desc);
    mDisc.mount();
    String error;
    CCharacterInfo* info = get("hats", error);
    ASSERT_NE(info, nullptr);
    CDeformableModelInstance instance;
    bind(instance);
    // Kind 2 over three parts shows one of them or none, none in about one case of four.
    int none = 0;
    const int runs = 400;
    for (int i = 0; i < runs; ++i) {
        // The draw is made ahead of time and the generator put back, so the set-up repeats it. The
        // set-up then moves the generator on, which gives the next run another number.
        const unsigned seed = gRandomNumber;
        const int pick = iRand(0, 3);
        gRandomNumber = seed;
        ASSERT_TRUE(info->getVariant(0)->setupModelInstance(&instance, error));
        const std::vector<bool> s = shown(instance);
        const int count = int(s[kPartHat]) + int(s[kPartCap]) + int(s[kPartScarf]);
        // iRand(0, 3) includes both ends: 0, 1 and 2 pick one of the three parts, 3 picks none.
        // Only the number of shown parts is compared, not which one it is.
        ASSERT_EQ(count, pick < 3 ? 1 : 0) << i;
        none += count == 0;
    }
    // Of 400 runs about 100 should show none. The band from 60 to 140 is more than four standard
    // deviations wide on each side, so an even draw hardly ever leaves it.
    EXPECT_GT(none, runs / 4 - 40);
    EXPECT_LT(none, runs / 4 + 40);
    // Kind 1 always shows exactly one.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(info->getVariant(1)->setupModelInstance(&instance, error));
        const std::vector<bool> s = shown(instance);
        EXPECT_EQ(int(s[kPartHat]) + int(s[kPartCap]) + int(s[kPartScarf]), 1);
    }
}

TEST_F(CharacterInfoTest, TheAnimationTableMapsNamesAndAFailedTableKeepsTheInfoListed) {
    SCharacterInfoDesc desc = figureInfo("guard");
    addInfo("guard", desc);
    desc = figureInfo("ghost");
    // The info itself is good and loads; only its model is out of reach, so the failure comes when
    // the animation names are looked up.
    desc.variants[0].modelName = "props\\nothing.dfm";
    addInfo("ghost", desc);
    mDisc.mount();
    // Slot i of the table belongs to name i of this list. An unknown name keeps its slot with -1,
    // so the names after it do not move, and "BOW" is found despite its case.
    const char* names[] = {"dance", "missing", "BOW", "idle"};
    String error;
    CCharacterInfo* info = get("guard", error, names, 4);
    ASSERT_NE(info, nullptr) << static_cast<const char*>(error);
    ASSERT_EQ(info->mNumAnimations, 4);
    EXPECT_EQ(info->getAnimation(0), kAnimDance);
    EXPECT_EQ(info->getAnimation(1), -1);
    EXPECT_EQ(info->getAnimation(2), kAnimBow);
    EXPECT_EQ(info->getAnimation(3), kAnimIdle);
    // Indices outside the table give the same -1 as a name without an animation.
    EXPECT_EQ(info->getAnimation(4), -1);
    EXPECT_EQ(info->getAnimation(-1), -1);

    // The ghost's model cannot load: no table, but the info stays listed for whoever holds it.
    EXPECT_EQ(get("ghost", error, names, 4), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // find() shows what is in the list after get() has returned null for the same name.
    CCharacterInfo* ghost = CCharacterInfoManager::find("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->mNumAnimations, 0);
    EXPECT_EQ(ghost->getAnimation(0), -1);
    // This call asks for no table, so the missing model does not matter.
    EXPECT_EQ(get("ghost", error), ghost) << "without names the listed info is handed out";
    // A second table for the guard replaces the first.
    EXPECT_EQ(get("guard", error, names + 3, 1), info);
    EXPECT_EQ(info->mNumAnimations, 1);
    EXPECT_EQ(info->getAnimation(0), kAnimIdle);
}

TEST_F(CharacterInfoTest, PackageChunksAreLoadedOnceUnderTheirEntryName) {
    // The loader passes a chunk to the handler registered for its type, so this must come before
    // loadPackage().
    addPackageLoadHandler("_cib", CCharacterInfoManager::packageHandler__cib);
    mDisc.mount();
    CPackageWriter package;
    addCharacterInfoChunk(package, "npc\\guard", figureInfo("guard", 2));
    // This one has a single variant, so the two variants found below prove that the first chunk
    // was kept and not overwritten.
    SCharacterInfoDesc other = figureInfo("guard", 1); // the same entry again: skipped
    addCharacterInfoChunk(package, "npc\\guard", other);
    package.addEnd();
    CInStreamMemory stream(package.bytes().data(), int(package.bytes().size()));
    char error[kPackageErrorSize];
    ASSERT_TRUE(loadPackage(stream, error)) << error;
    ASSERT_EQ(CCharacterInfoManager::infoCount, 1);
    EXPECT_EQ(CCharacterInfoManager::infoList[0]->mNumVariants, 2);
    String message;
    // The info stores "guard", and the disc has no npc\\guard.cib. The match must come from the
    // entry name in the package.
    EXPECT_EQ(get("npc\\guard", message), CCharacterInfoManager::infoList[0]);
}

// A chunk the manager cannot use is refused with its reason, which a package's load reports: an
// info or a variant of another version, a decal the disc lacks. Nothing of it stays listed or
// holds a material.
TEST_F(CharacterInfoTest, ABadChunkIsRefusedWithItsReasonAndHoldsNothing) {
    mDisc.mount();
    // The count before any chunk is the mark to return to. A refused chunk must give back whatever
    // materials it had already taken.
    const int materials = CMaterialCache::getUsedCount();
    SCharacterInfoDesc info = figureInfo("bad");
    info.version = 15;
    SCharacterInfoDesc variant = figureInfo("bad");
    variant.variants[0].version = 11;
    SCharacterInfoDesc decal = figureInfo("bad");
    // A good material stands beside the missing decal, so a reference kept after the refusal would
    // show in the count.
    decal.variants[0].materials = {{"cloth_blue", "cloth_red"}};
    decal.variants[0].decals = {{"decal_none", "x"}};
    const struct {
        const char* what;
        SCharacterInfoDesc desc;
        const char* refusal; // its beginning
    } cases[] = {
        {"info version", info,
         "Character info manager - can't load bad: CCharacterInfo::loadBinary - Bad version 15 must be 14"},
        {"variant version", variant,
         "Character info manager - can't load bad: CCharacterInfoVariant::loadBinary - Bad version 11 should be 12"},
        {"missing decal", decal, "Character info manager - can't load bad: Can't load decal decal_none.  "},
    };
    for (const auto& c : cases) {
        const std::string bytes = writeCharacterInfoFile(c.desc);
        CInStreamMemory stream(bytes.data(), int(bytes.size()));
        String refusal;
        // A wrong version in a variant or a missing decal stops the program when loaded by name,
        // but here the handler returns false with a reason. Whether the fault is fatal is left to
        // the code that loads the package.
        EXPECT_FALSE(CCharacterInfoManager::packageHandler__cib(0, "bad", stream, refusal)) << c.what;
        // rfind() from position 0 tests for a beginning only, so the reason may go on after the
        // expected text.
        EXPECT_EQ(std::string(refusal).rfind(c.refusal, 0), 0u) << c.what << ": " << static_cast<const char*>(refusal);
        EXPECT_EQ(CCharacterInfoManager::infoCount, 0) << c.what;
        CMaterialCache::removeUnused(false);
        EXPECT_EQ(CMaterialCache::getUsedCount(), materials) << c.what << ": a material is still held";
    }
}

// Two faults that do stop the program: a refused chunk when the package is loaded by name, with no
// buffer for an error, and a chunk that finds the list full.
TEST_F(CharacterInfoDeathTest, ABadChunkOfAPackageThatMustLoadOrAFullManagerStopsTheProgram) {
    SCharacterInfoDesc bad = figureInfo("bad");
    bad.version = 15;
    CPackageWriter package;
    addCharacterInfoChunk(package, "bad", bad);
    package.addEnd();
    mDisc.add("package/level.pkg", package.bytes());
    mDisc.mount();
    addPackageLoadHandler("_cib", CCharacterInfoManager::packageHandler__cib);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child reads the disc through its worker thread
    EXPECT_DEATH(loadPackage("level.pkg"),
                 "Character info manager - can't load bad: CCharacterInfo::loadBinary - Bad version 15 must be 14");
    const std::string good = writeCharacterInfoFile(figureInfo("good"));
    EXPECT_DEATH(
        {
            String refusal;
            for (int i = 0; i <= kMaxCharacterInfos; ++i) {
                // Each chunk needs a new stream, as the last one has been read. Entry names good0
                // to good64 differ, so no chunk is skipped as already loaded, and the 65th finds
                // all 64 slots taken.
                CInStreamMemory in(good.data(), int(good.size()));
                CCharacterInfoManager::packageHandler__cib(0, ("good" + std::to_string(i)).c_str(), in, refusal);
            }
        },
        "Character info manager is full.  \\(Size is 64\\)");
}

} // namespace
