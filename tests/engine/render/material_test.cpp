// Materials and the material cache: the ".mtb" file and its refusals, the stock materials,
// loading by name with its error texts, the model-stream and package forms, caching and
// selection onto the texture stages, reference counting with its swap removal and the release of
// the textures, the unused-material pass and its report, and a material drawn on the screen.
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/render_switches.h"
#include "platform/gx/gx.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/title/test_title.h"
#include "tools/content/material_writer.h"
#include "tools/content/package_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs materials and their cache against a temporary disc that the fixture fills with one-colour
// textures, five stock materials and a "red" one. The content writers turn an SMaterialAsset into
// bytes, which come back through the cache by name, from a model stream or from a package chunk;
// the tests then check entries, reference counts and error texts. Selection is observed through
// replaced back-end entries or CMini3D's static state, and the picture tests read frame buffer
// pixels. A test that adds files mounts the disc again before loading them. Cache, texture table
// and render state are shared by the whole process, so the tear-down must empty or reset them.
std::string solidTex(uint32_t rgba, int transparency = 0) {
    STexAssetOptions options;
    options.transparency = transparency;
    return makeTexFile(3, {makeTestImage(8, 8, [&](int, int) { return rgba; })}, {}, options);
}

// The smallest useful material: one diffuse texture in layer 0. Selecting a material copies
// uvChannels to materialUVChannels, so a distinct value tells a test which material was selected.
SMaterialAsset diffuseMaterial(const char* texture, int uvChannels = 0x29500) {
    SMaterialAsset m;
    m.diffuse[0] = texture;
    m.uvChannels = uvChannels;
    return m;
}

class MaterialCacheTest : public ::testing::Test {
  protected:
    // The back-end table and texture table come up first, then the disc is filled and mounted. The
    // material cache is left alone, so a test calls init() itself once its own files are in place.
    void SetUp() override {
        String error;
        loadDLL(error);
        APImode = 1;
        initTexture(32);
        mDisc = std::make_unique<CTempDisc>();
        addTexture("white", solidTex(0xFFFFFFFF));
        addTexture("black", solidTex(0x000000FF));
        addTexture("_swatch_gray_000", solidTex(0x808080FF));
        addTexture("red", solidTex(0xFF0000FF));
        addTexture("keyed", solidTex(0x00FF00FF, 1));
        for (const char* name : {"spec0", "spec1", "spec2", "bump0", "bump1", "tenth", "layer1", "layer2"}) {
            addTexture(name, solidTex(0x202020FF));
        }
        // The stock materials, told apart by their coordinate layouts.
        const char* stock[] = {"white_diffuse", "white_self_illuminated", "black", "heinous", "texture_diffuse"};
        // Stock material i gets the layout 0x100 * (i + 1): 0x100 for white diffuse, 0x200 for
        // self-illuminated, 0x300 for black. The selection test recognises them by these values.
        for (int i = 0; i < kStockMaterials; ++i) {
            addMaterial(std::string("stock/") + stock[i], diffuseMaterial(i == 2 ? "black" : "white", 0x100 * (i + 1)));
        }
        addMaterial("red", diffuseMaterial("red"));
        mDisc->mount();
        CMini3D::resetTextureCache();
        CMini3D::removeTextureFromCache(nullptr); // stages may remember slots of an earlier table
        // Several tests search the captured report for the cache's messages, so this channel has
        // to print.
        setChannelStatus(DEBUG_CHANNEL_MATERIAL, CHANNEL_STATUS_PRINT);
        gDiffuseMapFlag = gSpecMapFlag = gBumpMapFlag = 1;
    }
    void TearDown() override {
        // Materials refer to texture slots, so they go before the texture table does.
        dropAllMaterials();
        killTexture();
        mDisc.reset();
        unloadDLL();
        APIDLLresetTextureCache();
        APImode = 0;
        gDiffuseMapFlag = gSpecMapFlag = gBumpMapFlag = 1;
        CMini3D::allowMaterialRenderStateChanges = 0;
        resetDebugChannels();
    }
    // Zeroes the counts first because kill() stops the program when a material is still
    // referenced. A test that failed half way can thus still be cleaned up after.
    static void dropAllMaterials() {
        if (!CMaterialCache::materialCacheInitted) {
            CMaterialCache::materialCacheInitted = true;
        }
        for (int i = 0; i < CMaterialCache::getUsedCount(); ++i) {
            CMaterialCache::getEntry(i)->referenceCount = 0;
        }
        CMaterialCache::kill();
    }
    void addTexture(const char* name, const std::string& bytes) {
        mDisc->add(std::string("art/") + name + ".tex", bytes);
    }
    // Added with forward slashes, while the cache builds and reports its paths with backslashes,
    // as in 'materials\missing.mtb'.
    void addMaterial(const std::string& name, const SMaterialAsset& m) {
        mDisc->add("materials/" + name + ".mtb", makeMtbFile(m));
    }
    void addMaterialBytes(const std::string& name, const std::string& bytes) {
        mDisc->add("materials/" + name + ".mtb", bytes);
    }
    // An unchecked downcast, valid only for materials that came out of the cache and not for a
    // CMaterialGen2 made on the stack.
    static CMaterialCacheEntry* entry(CMaterial* m) { return static_cast<CMaterialCacheEntry*>(m); }
    // Each success takes one reference that the test has to give back, except on stock materials,
    // whose count is fixed. The error text is dropped unless asked for.
    static CMaterial* load(const char* name, String* errorOut = nullptr, int types = kAllGeometryTypes) {
        String error;
        CMaterial* m = CMaterialCache::loadByName(name, types, error);
        if (errorOut) {
            *errorOut = error;
        }
        return m;
    }
    // Declared before the disc, so it is destroyed after it.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
};

TEST_F(MaterialCacheTest, TheFileLoadsFieldByField) {
    SMaterialAsset asset;
    // The loader has to get past the dependency list to reach the names. Each kind of map is set
    // in a different layer, so names read in the wrong order would show up below.
    asset.dependencies = {"source.mat"};
    asset.diffuse[0] = "d0";
    asset.specular[1] = "s1";
    asset.bump[2] = "b2";
    asset.tenth = "t";
    asset.transparency = 1;
    asset.clampMode = 3;
    asset.flags = 0x200001;
    asset.maxSpecularPower = 32.0f;
    asset.embossTexelOffset = 2.5f;
    asset.uvChannels = 0x1500;
    asset.ready = 7;
    asset.transform.uFrames = 4;
    const std::string bytes = makeMtbFile(asset);
    CMaterialGen2 m;
    m.setDefaults();
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(m.loadBinary(stream));
    EXPECT_STREQ(m.diffuseMap[0].name, "d0");
    EXPECT_STREQ(m.specularMap[1].name, "s1");
    EXPECT_STREQ(m.bumpMap[2].name, "b2");
    EXPECT_STREQ(m.tenthMap.name, "t");
    EXPECT_EQ(m.transparency, 1);
    EXPECT_EQ(m.clampMode, 3);
    EXPECT_EQ(m.flags, 0x200001);
    EXPECT_EQ(m.maxSpecularPower, 32.0f);
    EXPECT_EQ(m.embossTexelOffset, 2.5f);
    EXPECT_EQ(m.uvChannels, 0x1500);
    EXPECT_EQ(m.ready, 7);
    EXPECT_EQ(m.transform.uFrames, 4);
    EXPECT_LE(stream.read(&asset.ready, 1), 0) << "the whole file was read";
    EXPECT_FALSE(m.reflectsLight());

    // Only the flags change in the file. The stored transparency is still 1, so reading 8 shows
    // that the flag overrides the stored value, and the same object is loaded twice to show that
    // old values are replaced.
    asset.flags = 0x80000; // vertex alpha forces transparency 8
    const std::string alpha = makeMtbFile(asset);
    CInStreamMemory alphaStream(alpha.data(), int(alpha.size()));
    ASSERT_TRUE(m.loadBinary(alphaStream));
    EXPECT_EQ(m.transparency, 8);
    EXPECT_TRUE(m.reflectsLight());
    EXPECT_EQ(getCurrentCMaterialVersionBinary(EPlatform(0)), 25);
}

TEST_F(MaterialCacheTest, AWrongVersionStops) {
    SMaterialAsset asset;
    // One below the current version, 25, so even the nearest older file is refused.
    asset.version = 24;
    const std::string bytes = makeMtbFile(asset);
    CMaterialGen2 m;
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    EXPECT_DEATH(m.loadBinary(stream), "CMaterialGen2::loadBinary - Wrong version 24");
}

// A material is listed only once its record is read whole: one whose record stops the program
// part way (here its texture transform's version) is not in the cache when the stop reports, by
// any of the three ways in (by name, embedded in a model stream, a package chunk).
TEST_F(MaterialCacheTest, ARecordThatStopsLeavesNoEntryListed) {
    SMaterialAsset bad = diffuseMaterial("red");
    bad.transform.version = 9;
    addMaterial("bad", bad);
    mDisc->mount();
    CMaterialCache::init();
    const std::string embedded = makeEmbeddedMaterial(bad);
    const std::string chunk = makeMtbFile(bad);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child reads the disc through its worker thread
    for (int way = 0; way < 3; ++way) {
        // The hook prints the entry count at the moment of the stop. Five is the stock materials
        // alone; six would mean that the unfinished material was already listed. The threadsafe
        // style runs the test again from its start in the child, so the steps above must be
        // repeatable.
        EXPECT_EXIT(
            {
                setGTFOReportErrorHook(
                    [](const char*, bool) { std::fprintf(stderr, "listed %d\n", CMaterialCache::getUsedCount()); });
                if (way == 0) {
                    String error;
                    CMaterialCache::loadByName("bad", kAllGeometryTypes, error);
                } else {
                    const std::string& bytes = way == 1 ? embedded : chunk;
                    CInStreamMemory stream(bytes.data(), int(bytes.size()));
                    if (way == 1) {
                        CMaterialCache::loadBinary(stream, kAllGeometryTypes);
                    } else {
                        String refusal;
                        CMaterialCache::packageHandler__mat(0, "materials\\bad.mtb", stream, refusal);
                    }
                }
            },
            ::testing::ExitedWithCode(1), "listed 5\n")
            << way;
    }
}

TEST_F(MaterialCacheTest, StockMaterialsArePermanentAndFoundByName) {
    CMaterialCache::init();
    ASSERT_EQ(CMaterialCache::getUsedCount(), kStockMaterials);
    CMaterial* black = CMaterialCache::getStockMaterial(2);
    ASSERT_NE(black, nullptr);
    EXPECT_STREQ(black->name, "stock\\black");
    EXPECT_EQ(load("stock\\black"), black);
    EXPECT_EQ(load("STOCK\\Black"), black) << "names compare ignoring case";
    // The count of a stock material is a fixed marker, not a tally: the two loads above did not
    // raise it and removeReference() does not lower it.
    EXPECT_EQ(entry(black)->referenceCount, kStockMaterialCount);
    CMaterialCache::removeReference(black);
    EXPECT_EQ(entry(black)->referenceCount, kStockMaterialCount);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials);

    // The stock textures are cached with the 2D textures.
    EXPECT_EQ(black->diffuseMap[0].slot, 0);
    // Slot 0 means not cached yet. init() reads only the material files, and their textures wait
    // for this call.
    CMini3D::cache2DTextures();
    EXPECT_GT(black->diffuseMap[0].slot, 0);
    // Succeeds with the five stock materials still listed, since their marker count does not make
    // them leftovers.
    CMaterialCache::kill();
    EXPECT_FALSE(CMaterialCache::materialCacheInitted);
    EXPECT_EQ(CMaterialCache::getUsedCount(), 0);
}

TEST_F(MaterialCacheTest, FailedLoadsLeaveNothingBehindAndCutTheirErrorText) {
    SMaterialAsset full = diffuseMaterial("red");
    const std::string bytes = makeMtbFile(full);
    addMaterialBytes("short", bytes.substr(0, kMtbWordsOffset + 10)); // inside the seven words
    // Loses only the last two bytes, so the reading fails at the very end of the record, after the
    // names and words were accepted.
    addMaterialBytes("shortTransform", bytes.substr(0, bytes.size() - 2));
    const std::string longName(40, 'x');
    // The file does exist under the long name, so the refusal comes from the length and not from a
    // missing file.
    addMaterial(longName, full);
    mDisc->mount();
    CMaterialCache::init();

    struct SCase {
        std::string name;
        const char* error;
    };
    const SCase cases[] = {
        {"missing", "Can't open 'materials\\missing.mtb'"},
        {"short", "Can't read 'materials\\short.mtb'"},
        {"shortTransform", "Can't read 'materials\\shortTransform.mtb'"},
        {longName, "is too long"},
    };
    for (const SCase& c : cases) {
        // A fresh capture for each case, so that the failure line of an earlier case cannot
        // satisfy this one.
        CReportCapture report;
        String error;
        EXPECT_EQ(load(c.name.c_str(), &error), nullptr) << c.name;
        EXPECT_NE(std::strstr(error, c.error), nullptr) << error;
        EXPECT_NE(report.text().find("    **FAILED** "), std::string::npos) << c.name;
        EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials) << c.name << ": the half-made entry is gone";
        EXPECT_TRUE(CMaterialCache::validate());
    }
    {
        String error;
        load(longName.c_str(), &error);
        EXPECT_NE(std::strstr(error, ("materials\\" + longName + ".mtb").c_str()), nullptr) << "names the file";
    }

    // The buffer form cuts the text to the buffer and leaves the bytes after it alone.
    char buffer[40];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(CMaterialCache::loadByName("a_rather_long_missing_material", kAllGeometryTypes, buffer, 32), nullptr);
    EXPECT_EQ(std::strlen(buffer), 31u);
    EXPECT_EQ(std::string(buffer),
              std::string("Can't open 'materials\\a_rather_long_missing_material.mtb'").substr(0, 31));
    EXPECT_EQ(buffer[32], '#');
    char small[16];
    // No size is passed, so the array's own 16 bytes set the limit and 15 characters remain.
    EXPECT_EQ(CMaterialCache::loadByName("missing", kAllGeometryTypes, small), nullptr);
    EXPECT_EQ(std::strlen(small), 15u);

    // Geometry types a material lacks.
    CMaterial* red = load("red");
    ASSERT_NE(red, nullptr);
    // Changed in the cached entry itself. As bits, 3 and the requested 4 have nothing in common,
    // so the load is refused although the material is cached, and the refusal must not leave an
    // extra reference.
    red->geometryTypes = 3;
    String error;
    EXPECT_EQ(load("red", &error, 4), nullptr);
    EXPECT_STREQ(error, "The material 'red' doesn't support the requested geometry types.  (Edit the material to "
                        "enable these geometry types.)");
    EXPECT_EQ(entry(red)->referenceCount, 1);
    CMaterialCache::removeReference(red);
}

TEST_F(MaterialCacheTest, RemovingFromTheMiddleMovesTheLastEntryIntoTheHole) {
    for (const char* name : {"a", "b", "c", "d"}) {
        addMaterial(name, diffuseMaterial("red"));
    }
    mDisc->mount();
    CMaterialCache::init();
    CMaterial* a = load("a");
    CMaterial* b = load("b");
    CMaterial* c = load("c");
    CMaterial* d = load("d");
    ASSERT_TRUE(a && b && c && d);
    // Finds the cached entry despite the capital letter and adds a second reference, so the first
    // removal below must leave the entry in place.
    EXPECT_EQ(load("B"), b);
    EXPECT_EQ(entry(b)->referenceCount, 2);
    CMaterialCache::removeReference(b);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 4) << "one reference left";
    // Read before the last removal, because b must not be used after it. The four entries sit at 5
    // to 8, so b leaves hole 6 and d moves there from 8, with its own cacheIndex updated to match.
    const int hole = entry(b)->cacheIndex;
    CMaterialCache::removeReference(b);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 3);
    EXPECT_EQ(CMaterialCache::getEntry(hole), d);
    EXPECT_EQ(entry(d)->cacheIndex, hole);
    EXPECT_TRUE(CMaterialCache::validate());
    // Null is ignored when removing but stops the program when adding.
    CMaterialCache::removeReference(nullptr);
    EXPECT_DEATH(CMaterialCache::addReference(nullptr),
                 "CMaterialCache::addReference - can't add reference to NULL material!");
    // d was moved above, so its removal works only if its stored index followed it.
    for (CMaterial* m : {a, c, d}) {
        CMaterialCache::removeReference(m);
    }
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials);
}

// What becomes of the textures is the title's policy (the game's is tested with the game): the
// cache hands a material to it once, when the last reference goes, before the material goes.
TEST_F(MaterialCacheTest, ReleasingTheLastReferenceHandsTheMaterialToTheTitle) {
    mDisc->mount();
    CMaterialCache::init();
    CMaterial* red = load("red");
    ASSERT_NE(red, nullptr);
    red->cacheUngracefully();
    ASSERT_EQ(load("red"), red);
    // The title's counter runs on across tests, so only the difference from here counts.
    const int released = gTestTitleReleasedMaterials;
    CMaterialCache::removeReference(red);
    EXPECT_EQ(gTestTitleReleasedMaterials, released) << "another reference remains";
    CMaterialCache::removeReference(red);
    EXPECT_EQ(gTestTitleReleasedMaterials, released + 1);
    // Compares addresses only; red must not be dereferenced once its last reference is gone.
    EXPECT_EQ(gTestTitleLastReleasedMaterial, red);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials) << "the material left the cache";
}

TEST_F(MaterialCacheTest, ModelStreamsCarryNamesOrWholeMaterials) {
    CMaterialCache::init();
    // More data follows the material, as it would in a model. If the loader left padding unread,
    // the next four bytes would not be "tail".
    const std::string named = makeMaterialReference("red") + "tail";
    CInStreamMemory namedStream(named.data(), int(named.size()));
    CMaterial* red = CMaterialCache::loadBinary(namedStream, kAllGeometryTypes);
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->name, "red");
    EXPECT_EQ(entry(red)->referenceCount, 1);
    char tail[4];
    ASSERT_EQ(namedStream.read(tail, 4), 4);
    EXPECT_EQ(std::string(tail, 4), "tail") << "the padding was read";

    SMaterialAsset body = diffuseMaterial("keyed");
    body.flags = 0x80;
    const std::string embedded = makeEmbeddedMaterial(body);
    CInStreamMemory embeddedStream(embedded.data(), int(embedded.size()));
    // An embedded material has no name to look up, so it gets an entry of its own, with an empty
    // name and one reference.
    CMaterial* unnamed = CMaterialCache::loadBinary(embeddedStream, kAllGeometryTypes);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->name, "");
    EXPECT_STREQ(unnamed->diffuseMap[0].name, "keyed");
    EXPECT_EQ(entry(unnamed)->referenceCount, 1);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 2);

    // A record cut short gives null and leaves the cache as it was. A reference to a material that
    // cannot be opened, further down, stops the program instead.
    const std::string cut = embedded.substr(0, embedded.size() - 20);
    CInStreamMemory cutStream(cut.data(), int(cut.size()));
    EXPECT_EQ(CMaterialCache::loadBinary(cutStream, kAllGeometryTypes), nullptr);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 2);
    EXPECT_TRUE(CMaterialCache::validate());

    const std::string missing = makeMaterialReference("nowhere");
    CInStreamMemory missingStream(missing.data(), int(missing.size()));
    // The expected text is a regular expression inside a C++ literal, so four backslashes match
    // the single one in the path.
    EXPECT_DEATH(CMaterialCache::loadBinary(missingStream, kAllGeometryTypes),
                 "Can't cache material 'nowhere'.  Can't open 'materials\\\\nowhere.mtb'");
    CMaterialCache::removeReference(red);
    CMaterialCache::removeReference(unnamed);
}

TEST_F(MaterialCacheTest, PackageChunksLoadUnreferencedUntilTheUnusedPass) {
    CMaterialCache::init();
    CPackageWriter package;
    SMaterialAsset brick = diffuseMaterial("red");
    brick.clampMode = 2;
    addMaterialChunk(package, "materials\\walls\\brick.mtb", brick);
    // Its texture differs from that of the cached "red", so reading the chunk over the cached
    // material would show in the diffuse name.
    addMaterialChunk(package, "materials\\red.mtb", diffuseMaterial("keyed")); // already cached: skipped
    // A name of 45 characters is too long. The chunk is reported and passed over, and the package
    // as a whole still loads.
    addMaterialChunk(package, "materials\\" + std::string(45, 'n') + ".mtb", brick);
    package.addEnd();
    CMaterial* red = load("red");
    // The handler table is shared, so it is emptied before this test registers its one handler and
    // again after the load.
    clearPackageLoadHandlers();
    addPackageLoadHandler("_mat", CMaterialCache::packageHandler__mat);
    CInStreamMemory stream(package.bytes().data(), int(package.bytes().size()));
    char error[kPackageErrorSize];
    CReportCapture report;
    ASSERT_TRUE(loadPackage(stream, error)) << error;
    clearPackageLoadHandlers();
    EXPECT_NE(report.text().find("is too long"), std::string::npos);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 2) << "red and the brick";
    EXPECT_STREQ(red->diffuseMap[0].name, "red") << "the cached material was not read again";

    // The stock materials fill entries 0 to 4 and red has entry 5, so the brick is entry 6. Its
    // name is the chunk path without the leading folder and the extension.
    CMaterialCacheEntry* brickEntry = CMaterialCache::getEntry(kStockMaterials + 1);
    ASSERT_NE(brickEntry, nullptr);
    EXPECT_STREQ(brickEntry->name, "walls\\brick");
    // Loading from a package claims nothing. Until something loads it by name, the entry belongs
    // to nobody and the unused pass may delete it.
    EXPECT_EQ(brickEntry->referenceCount, 0);
    EXPECT_EQ(brickEntry->clampMode, 2);

    report.clear();
    CMaterialCache::removeUnused(true);
    EXPECT_EQ(CMaterialCache::getUsedCount(), kStockMaterials + 1) << "the unreferenced brick is deleted";
    EXPECT_TRUE(CMaterialCache::validate());
    EXPECT_NE(report.text().find("MATERIAL: Removing unused materials from the cache...\n"), std::string::npos);
    // The six are the five stock materials and red: stock materials count in the total but get no
    // line of their own.
    EXPECT_NE(report.text().find("MATERIAL: 6 materials still in use, left in cache\n"), std::string::npos);
    EXPECT_NE(report.text().find("     red   (x 1)\n"), std::string::npos) << report.text();
    EXPECT_EQ(report.text().find("stock\\"), std::string::npos) << "stock materials are not listed";
    // Only red counts as left over, not the stock five. The stop happens in a child process, so
    // red is still cached here and its reference must be given back.
    EXPECT_DEATH(CMaterialCache::kill(), "1 materials left in the material cache.  See debug output for more info.");
    CMaterialCache::removeReference(red);
}

TEST_F(MaterialCacheTest, CachingSettlesTheTransparency) {
    struct SCase {
        int flags, stored, expected;
    };
    // The "keyed" texture has transparency 1. Without flags the material takes that over, flag
    // 0x80 keeps the stored value, be it 0 or 5, and flag 0x80000 gives 8 whatever the texture
    // says.
    const SCase cases[] = {{0, 0, 1}, {0x80, 0, 0}, {0x80, 5, 5}, {0x80000, 0, 8}};
    for (const SCase& c : cases) {
        CMaterialGen2 m;
        m.diffuseMap[0].setName("keyed");
        m.flags = c.flags;
        m.transparency = c.stored;
        String error;
        CStrList messages;
        ASSERT_TRUE(m.cache(error, messages)) << error;
        EXPECT_EQ(m.transparency, c.expected) << "flags " << c.flags;
    }
    CMaterialGen2 missing;
    missing.diffuseMap[0].setName("nowhere");
    String error;
    CStrList messages;
    // cache() reports a missing texture by its result and an error text, while cacheUngracefully()
    // stops the program for the same cause.
    EXPECT_FALSE(missing.cache(error, messages));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_DEATH(missing.cacheUngracefully(), "Error caching material.");
}

// One call to the back end, either a select or a disable. The test counts calls per stage and does
// not judge their order.
struct SStageCall {
    bool select;
    int stage;
};
// At file scope because the hooks that fill it are lambdas without captures.
std::vector<SStageCall> stageCalls;

TEST_F(MaterialCacheTest, SelectionPutsEachUsedSlotOnItsStage) {
    CMaterialCache::init();
    CMaterialGen2 m;
    m.diffuseMap[0].setName("red");
    m.specularMap[0].setName("spec0");
    m.bumpMap[0].setName("bump0");
    m.tenthMap.setName("tenth");
    m.diffuseMap[1].setName("layer1");
    m.specularMap[1].setName("spec1");
    m.bumpMap[1].setName("bump1");
    m.diffuseMap[2].setName("layer2");
    m.specularMap[2].setName("spec2");
    m.ready = 1;
    m.clampMode = 3;
    m.uvChannels = 0x4321;
    m.cacheUngracefully();
    // In the order the maps are named above: diffuse, specular, bump and tenth of layer 0, then
    // diffuse, specular and bump of layer 1, then diffuse and specular of layer 2. The bump map of
    // layer 2 is unused and so not checked.
    const int allStages[] = {0, 6, 1, 10, 12, 20, 13, 21, 23};

    struct SCase {
        int* flag;
        std::vector<int> disabled;
    };
    // Each switch turns off its kind of map in all the layers that use it. The tenth map on stage
    // 10 has no switch here and stays on in each case.
    const SCase cases[] = {
        {nullptr, {}}, {&gSpecMapFlag, {6, 20, 23}}, {&gDiffuseMapFlag, {0, 12, 21}}, {&gBumpMapFlag, {1, 13}}};
    for (const SCase& c : cases) {
        if (c.flag) {
            *c.flag = 0;
        }
        // A stage that remembers the wanted texture from the previous case could go without a
        // select call, and the count below would be 0.
        CMini3D::removeTextureFromCache(nullptr); // forget what the stages show
        stageCalls.clear();
        pAPIDLLselectTexture = [](int, int stage) {
            stageCalls.push_back({true, stage});
            return 1;
        };
        pAPIDLLdisableTextureStage = [](int stage) { stageCalls.push_back({false, stage}); };
        m.select();
        for (int stage : allStages) {
            bool off = false;
            for (int d : c.disabled) {
                off = off || d == stage;
            }
            int selects = 0, disables = 0;
            for (const SStageCall& call : stageCalls) {
                // Adding a bool counts matches. A stage in use needs exactly one select and no
                // disable, a switched-off one the reverse; a stage left alone would go on showing
                // an older texture.
                selects += call.select && call.stage == stage;
                disables += !call.select && call.stage == stage;
            }
            EXPECT_EQ(selects, off ? 0 : 1) << "stage " << stage;
            EXPECT_EQ(disables, off ? 1 : 0) << "stage " << stage;
            if (!off) {
                EXPECT_EQ(clampModeT[stage], GX_CLAMP) << "stage " << stage;
            }
        }
        EXPECT_EQ(materialUVChannels, 0x4321);
        if (c.flag) {
            *c.flag = 1;
        }
    }
    // Fills the back-end table again, replacing the two hooks installed above.
    String error;
    loadDLL(error);
}

TEST_F(MaterialCacheTest, SelectionSetsBlendingLightingAndCulling) {
    CMaterialCache::init();
    // The stock textures must be cached by now, because selectTransparent() and the two white
    // selections below show stock materials.
    CMini3D::cache2DTextures();
    CMaterialGen2 m;
    // select() stops on a material that is not ready. This one has no textures, so setting the
    // field is enough and cache() is not needed.
    m.ready = 1;
    m.uvChannels = 0x7700;
    CMini3D::blendFlag = 0;
    CMini3D::setARGB(0x80FFFFFFu);
    m.transparency = 1;
    m.select();
    EXPECT_EQ(CMini3D::blendFlag, 1);
    // For transparency 1 the alpha reference shrinks with the constant colour's alpha: 248 * 128 /
    // 255 = 124.5, cut to 124. Transparency 8 sets it to 0 at the same alpha.
    EXPECT_EQ(CMini3D::alphaRef, int(248.0f * (128.0f / 255.0f)));
    m.transparency = 8;
    m.select();
    EXPECT_EQ(CMini3D::alphaRef, 0);
    CMini3D::setARGB(0xFFFFFFFFu);

    CMini3D::allowMaterialRenderStateChanges = 1;
    // The saved values are what select() returns to for a material without special flags: the last
    // checks expect lighting 1, culling 0 and polyFlag 0xC0 again.
    CMini3D::saveLightEnable = 1;
    CMini3D::saveCullMode = 0;
    CMini3D::savePolyType = 0xC0;
    // Transparency is still 8 from above, so this counts as see-through and polyFlag loses the bit
    // 0x80.
    m.flags = CMaterialGen2::kFlagLightingOff | CMaterialGen2::kFlagTwoSided;
    CMini3D::polyFlag = 0xC0;
    m.select();
    EXPECT_EQ(CMini3D::useLighting, 0);
    EXPECT_EQ(CMini3D::cullMode, 2);
    EXPECT_EQ(CMini3D::polyFlag, 0x40) << "a see-through two-sided surface writes no depth";
    // Every kind of see-through two-sided surface, alpha-tested too, drops the depth write; an
    // opaque two-sided one keeps it. All are drawn without culling.
    const struct {
        int transparency;
        int polyFlag;
    } twoSided[] = {{0, 0xC0}, {1, 0x40}, {8, 0x40}};
    for (const auto& c : twoSided) {
        m.transparency = c.transparency;
        m.flags = CMaterialGen2::kFlagTwoSided;
        CMini3D::polyFlag = 0xC0;
        CMini3D::cullMode = 0;
        m.select();
        EXPECT_EQ(CMini3D::polyFlag, c.polyFlag) << "transparency " << c.transparency;
        EXPECT_EQ(CMini3D::cullMode, 2) << "transparency " << c.transparency;
    }
    m.flags = 0;
    m.transparency = 0;
    m.select();
    EXPECT_EQ(CMini3D::useLighting, 1);
    EXPECT_EQ(CMini3D::cullMode, 0);
    EXPECT_EQ(CMini3D::polyFlag, 0xC0);

    // An opaque material selected as transparent shows the stock black one.
    m.selectTransparent();
    EXPECT_EQ(materialUVChannels, 0x300) << "stock black";
    m.transparency = 1;
    m.selectTransparent();
    EXPECT_EQ(materialUVChannels, 0x7700);
    CMini3D::selectWhiteDiffuseMaterial();
    EXPECT_EQ(materialUVChannels, 0x100);
    CMini3D::selectWhiteSelfIlluminatedMaterial();
    EXPECT_EQ(materialUVChannels, 0x200);

    CMaterialGen2 notReady;
    notReady.diffuseMap[0].setName("red");
    // A material without a name is shown by its diffuse texture in brackets. The backslashes keep
    // the brackets literal in the regular expression.
    EXPECT_DEATH(notReady.select(), "Material '\\(red\\)' selected for rendering before being cached.");
}

TEST(MaterialTest, EqualityByNameOrByEveryParameter) {
    CMaterialGen2 a, b;
    // The names differ in case only, and the unnamed materials must still be equal. The bias set
    // below lies deep in the transform and has to match as well.
    a.diffuseMap[0].setName("Rock");
    b.diffuseMap[0].setName("rock");
    a.transform.controllers[1].bias = 5.0f;
    b.transform.controllers[1].bias = 5.0f;
    EXPECT_TRUE(a == b);
    // Each edit changes one parameter, so a comparison that forgets a field fails under that
    // field's label.
    const struct {
        const char* what;
        void (*edit)(CMaterialGen2&);
    } differences[] = {
        {"texture", [](CMaterialGen2& m) { m.bumpMap[1].setName("x"); }},
        {"transparency", [](CMaterialGen2& m) { m.transparency = 1; }},
        {"clamp", [](CMaterialGen2& m) { m.clampMode = 1; }},
        {"flags", [](CMaterialGen2& m) { m.flags = 1; }},
        {"specular", [](CMaterialGen2& m) { m.maxSpecularPower = 1; }},
        {"emboss", [](CMaterialGen2& m) { m.embossTexelOffset = 1; }},
        {"channels", [](CMaterialGen2& m) { m.uvChannels = 1; }},
        {"transform", [](CMaterialGen2& m) { m.transform.vFrames = 2; }},
    };
    for (const auto& d : differences) {
        // A new copy each time, so that edits do not add up and hide a forgotten field.
        CMaterialGen2 c = b;
        d.edit(c);
        EXPECT_FALSE(a == c) << d.what;
    }
    // Named materials compare by name alone.
    CMaterialGen2 named = a, other = b;
    std::strcpy(named.name, "Cliff");
    std::strcpy(other.name, "cliff");
    // Differing flags must not matter once both materials have names.
    other.flags = 9;
    EXPECT_TRUE(named == other);
    std::strcpy(other.name, "cliffs");
    EXPECT_FALSE(named == other);
    EXPECT_FALSE(named == b) << "one named, one not";
    EXPECT_STREQ(static_cast<const char*>(named.getDisplayName()), "Cliff");
    // Without a name of its own, a material is displayed as its first diffuse texture in brackets.
    EXPECT_STREQ(static_cast<const char*>(a.getDisplayName()), "(Rock)");
}

// Pictures through the whole renderer: CMini3D's 2D rectangles and a material on a screen quad.
// The frame buffer row that shows the centre of screen row y (the frame buffer may have fewer
// lines than the 480 of the screen).
int efbY(int y) {
    return int((float(y) + 0.5f) * scaleY);
}

// Adds a working renderer to the cache fixture, so its tests can draw and read pixels back. Each
// test skips itself when the host has no graphics context.
class ScreenPictureTest : public MaterialCacheTest {
  protected:
    // The back end comes up before the base fixture installs tables on top of it. The disc is
    // mounted again after "tan" is added, and init() follows because it reads the stock materials
    // from the disc.
    void SetUp() override {
        bringUpBackEndOnce();
        APIDLLsetColorWriteEnable(1); // colour and alpha written
        resetRenderStateMemory();     // the GPU was set up afresh
        MaterialCacheTest::SetUp();
        addTexture("tan", solidTex(0xC86432FF));
        SMaterialAsset tan = diffuseMaterial("tan");
        tan.flags = CMaterialGen2::kFlagVertexColor; // screen vertices carry their colour, white here
        addMaterial("tan", tan);
        mDisc->mount();
        CMaterialCache::init();
        CMini3D::cache2DTextures();
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        CMini3D::setValidStates();
        CMini3D::z2d = 3.0f;
        clearWholeEFB();
        GXInvalidateTexAll(); // earlier tests' texels may have lain where these now lie
    }
};

TEST_F(ScreenPictureTest, ABoxFillColoursExactlyItsPixelsAndPutsTheStateBack) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    CMini3D::setARGB(0xFF00FF00u);
    // Distinct starting values for the state a fill may change, compared again right after it.
    CMini3D::polyFlag = 0xC0;
    CMini3D::basePolyFlag = 0x205;
    // Both corners are inclusive, so equal corners mean one pixel and not an empty box.
    CMini3D::boxFill(10, 20, 10, 20);
    EXPECT_EQ(CMini3D::polyFlag, 0xC0);
    EXPECT_EQ(CMini3D::basePolyFlag, 0x205);
    EXPECT_EQ(CMini3D::constantColorARGB, 0xFF00FF00u);
    EXPECT_EQ(gOpacity, 255);
    // Exactly one pixel of the frame buffer, where the screen pixel's centre falls.
    int lit = 0;
    // Scans the neighbourhood as well, so a fill that spills into the next column or row raises
    // the count.
    for (int y = efbY(16); y <= efbY(24); ++y) {
        for (int x = 6; x <= 14; ++x) {
            const SRGBPixel p = readEFBPixel(x, y);
            if (p.g > 128) {
                ++lit;
                EXPECT_EQ(x, 10);
                EXPECT_EQ(y, efbY(20));
                EXPECT_EQ(p.r, 0);
            }
        }
    }
    EXPECT_EQ(lit, 1);

    // The outline: a two-pixel frame inside the box, the middle left alone.
    clearWholeEFB();
    CMini3D::setARGB(0xFFFF0000u);
    CMini3D::boxOutline(100, 100, 119, 109);
    // The box covers columns 100 to 119 and rows 100 to 109. A two-pixel frame lights columns 100,
    // 101, 118 and 119 and rows 100, 101, 108 and 109, so column 102, column 117 and row 102 are
    // the first dark ones inside, and column 120 lies outside.
    const struct {
        int x, y;
        bool lit;
    } pixels[] = {{100, 100, true}, {119, 109, true},  {101, 105, true},  {118, 105, true},  {110, 101, true},
                  {110, 108, true}, {102, 105, false}, {117, 105, false}, {110, 102, false}, {120, 105, false}};
    for (const auto& p : pixels) {
        EXPECT_EQ(readEFBPixel(p.x, efbY(p.y)).r > 128, p.lit) << p.x << "," << p.y;
    }
}

TEST_F(ScreenPictureTest, AMaterialOnAQuadShowsItsDiffuseTextureTimesItsColour) {
    if (!GXHostHasContext()) {
        GTEST_SKIP() << "no EGL context on this host";
    }
    CMaterial* tan = load("tan");
    ASSERT_NE(tan, nullptr);
    tan->cacheUngracefully();
    GXInvalidateTexAll(); // the box test's texels may have lain where these now lie
    // Only green is reduced, to 128 of 255, so the effect of the constant colour shows in one
    // channel while red and blue keep the texture's values.
    CMini3D::setARGB(0xFFFF80FFu);
    tan->select();
    CMini3D::polyFlag = 0;
    const float z = CMini3D::getNext2DZ();
    const float xs[4] = {40, 80, 80, 40}, ys[4] = {40, 40, 80, 80};
    SD3DTLVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // The vertex colour is white so that it changes nothing in the product. All corners sample
        // the middle of the texture, and rhw is the reciprocal of the depth.
        v[i] = SD3DTLVertex{xs[i], ys[i], z, 1.0f / z, 0xFFFFFFFF, 0, 0.5f, 0.5f};
    }
    CMini3D::quadList(kSD3DTLVertexDesc, v, 4);
    const SRGBPixel p = readEFBPixel(60, efbY(60));
    // The texel is 200, 100, 50. Times the constant colour, green becomes 100 * 128 / 255 = 50 and
    // the others stay; the margin of 3 allows for rounding.
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100 * 128 / 255, 3);
    EXPECT_NEAR(p.b, 50, 3);
    EXPECT_EQ(readEFBPixel(90, efbY(60)).r, 0) << "nothing beside the quad";
    // polyFlag is static, so the value is put back for the tests that follow.
    CMini3D::polyFlag = 0xC0;
    CMaterialCache::removeReference(tan);
}

} // namespace
