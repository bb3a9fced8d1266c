// Definition files read from memory: cloth and rag-doll definitions (the text inside a skeletal
// simulation chunk), the chunk itself as a package hands it over, physics definition files and
// the level set's sky block. Each loads or is refused with its message (left empty), or makes
// its fatal stop; what loads is looked through.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/scene/skybox.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/physics_def_writer.h"
#include "tools/content/skeletal_sim_writer.h"
#include "tools/content/skybox_writer.h"

#include <string>

namespace {

// ---- Cloth and rag-dolls ------------------------------------------------------------------------

void runCloth(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CClothSim cloth;
    String error;
    // A refusal passes only with a message: false with an empty error trips the check.
    if (!cloth.load(in, error)) {
        FUZZ_CHECK(error[0] != 0);
    }
}

// One description serves every cloth seed and the chunk seed, with only the version changing. The
// bones come out as hair0, hair1 and hair2, and collide runs 0, 1, 0.
SClothDesc cloth(int version) {
    SClothDesc c;
    c.version = version;
    for (int i = 0; i < 3; ++i) {
        SClothBoneDesc b;
        b.name = "hair" + std::to_string(i);
        b.boneIndex = i;
        b.collide = i % 2;
        b.tip[2] = 1.0f;
        c.bones.push_back(b);
    }
    SClothCapsuleDesc head;
    head.bone = "head";
    c.capsules = {head};
    SClothLinkDesc link;
    // The link names its ends twice, by index and by bone name. Index 2 and hair2 are both the
    // loop's last bone, so changing the bone count or the name prefix above means changing the
    // link too.
    link.simA = 0;
    link.simB = 2;
    link.boneA = "hair0";
    link.boneB = "hair2";
    link.rest = 0.5f;
    c.links = {link};
    return c;
}

void seedsCloth(FuzzSeeds& out) {
    for (int version : {5, 6, 9, 13, 17}) {
        out.push_back({"version" + std::to_string(version), writeClothFile(cloth(version))});
    }
}

void runRagdoll(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CSoftBodySim sim;
    String error;
    if (!sim.load(in, error)) {
        FUZZ_CHECK(error[0] != 0);
    }
}

void seedsRagdoll(FuzzSeeds& out) {
    for (int version : {1, 4, 7, 8, 11, 13}) {
        SRagdollDesc d;
        d.version = version;
        for (const char* name : {"pelvis", "spine", "head"}) {
            SRagdollBoneDesc b;
            b.name = name;
            d.bones.push_back(b);
        }
        d.links = {{"pelvis", "head"}};
        out.push_back({"version" + std::to_string(version), writeRagdollFile(d)});
    }
}

void runSimChunk(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    String error;
    // The chunk is filed under the name given here and looked up below by the same name, so the
    // two strings must stay equal.
    CSkeletalSimFileCache::packageHandler__jug(0, "fuzz.jug", in, error);
    CInStreamMemory cached;
    // Once the handler has returned, the entry must be there whatever its text was, an empty one
    // included. A chunk that makes the handler stop never gets this far.
    FUZZ_CHECK(CSkeletalSimFileCache::cache("fuzz.jug", cached, error));
    CClothSim cloth;
    // The text is arbitrary, so a refusal is acceptable and the result is ignored. The load comes
    // before the reset, while the entry is still in the cache.
    cloth.load(cached, error);
    CSkeletalSimFileCache::reset();
}

void seedsSimChunk(FuzzSeeds& out) {
    out.push_back({"cloth", writeSkeletalSimChunk(writeClothFile(cloth(17)))});
    out.push_back({"empty", writeSkeletalSimChunk("")});
}

// The cache is static state. A fatal stop in the handler leaves runSimChunk before its own reset,
// so the target carries this one as well.
void resetSimCache() {
    CSkeletalSimFileCache::reset();
}

// ---- Physics definitions ------------------------------------------------------------------------

void runPhysics(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CPhysicsFile file;
    String error;
    if (!file.loadBinary(in, error)) {
        FUZZ_CHECK(error[0] != 0);
        // A refused file must leave nothing half loaded. One sum covers the four arrays, since
        // counts are not negative and it is zero only when each of them is.
        FUZZ_CHECK(file.models.mCount + file.gibSets.mCount + file.definitions.mCount + file.properties.mCount == 0);
        return;
    }
    for (int d = 0; d < file.definitions.mCount; ++d) {
        const CPhysicsObjectDefinition& def = file.definitions[d];
        // Any index will do, not d itself: if a file holds two definitions of one name, the search
        // may return the other one.
        FUZZ_CHECK(file.findObjectByName(def.name) >= 0);
        (void)def.getProperties();
        // The results are thrown away; the calls are made so that the property references read
        // from the file are followed.
        for (int c = 0; c < def.components.mCount; ++c) {
            (void)def.getComponentProperties(c);
        }
    }
}

void seedsPhysics(FuzzSeeds& out) {
    const float size[3] = {1, 2, 3};
    for (int type : {1, 2, 3}) {
        out.push_back({"shape" + std::to_string(type), writePhysicsFile(singleShapeFile("crate", type, size, 4.0f))});
    }
    SPhysicsFileDesc f = singleShapeFile("crate", 1, size, 4.0f);
    f.dependencies = {"src\\crate.max"};
    f.models.push_back("bits");
    f.gibSets = {{{1, 0}, {0, 0}}};
    SPhysicsDefinitionDesc chunk = f.definitions[0];
    chunk.name = "Chunk";
    SPhysicsComponentDesc c;
    c.kind = 2;
    // Definition 0 keeps its name because chunk is a copy, so the component refers to that
    // definition and not to Chunk itself.
    c.chunkDefinition = f.definitions[0].name;
    c.gibSetIndex = 0;
    c.neighbours = {0};
    chunk.components = {c};
    f.definitions.push_back(chunk);
    SPhysicsPropertiesDesc p;
    p.breakSound = "crash";
    f.properties.push_back(p);
    out.push_back({"chunks_and_gibs", writePhysicsFile(f)});
}

// ---- Sky blocks ---------------------------------------------------------------------------------

void runSky(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    String error;
    CStrList warnings;
    if (!gSkyBox.LoadBinary(in, error, warnings)) {
        FUZZ_CHECK(error[0] != 0);
        // The sky box is a global that outlives the run, so a block refused halfway must not leave
        // layers behind for the next input.
        FUZZ_CHECK(gSkyBox.isEmpty());
        return;
    }
    gSkyBox.process(1.0f / 60.0f);
    gSkyBox.reset();
}

void seedsSky(FuzzSeeds& out) {
    SSkyBlockDesc every;
    for (int type = 1; type <= 5; ++type) {
        SSkyLayerDesc layer;
        layer.type = type;
        layer.texture = "sky" + std::to_string(type) + ".tga";
        // Type 4 alone gets stars; the other four layers carry a count of 0.
        layer.starCount = type == 4 ? 20 : 0;
        layer.spinRate[1] = 0.5f;
        every.layers.push_back(layer);
    }
    every.groups[0] = 1;
    out.push_back({"every_kind", writeSkyBlock(every)});
    out.push_back({"empty", writeSkyBlock(SSkyBlockDesc())});
}

void resetSky() {
    gSkyBox.reset();
}

// A chunk of another header version, or one that ends before its text, is meant to stop.
const char* const kSimChunkStops[] = {"Incorrect skeletal sim file package header version", "Error reading file",
                                      nullptr};
// Another version of the file or its properties, a chunk definition it does not have, a
// properties index out of range.
const char* const kPhysicsStops[] = {"Incorrect file version",
                                     "Incorrect base properties file version",
                                     "Incorrect properties file version",
                                     "Can't find object def '",
                                     "Invalid object def '",
                                     FUZZ_DEPENDENCY_STOPS,
                                     nullptr};

const SFuzzTarget kCloth = {"cloth", nullptr, runCloth, seedsCloth, nullptr, nullptr};
const SFuzzTarget kRagdoll = {"ragdoll", nullptr, runRagdoll, seedsRagdoll, nullptr, nullptr};
// This target has both expected stops and a reset because its cache is static. Physics has stops
// too, but loads into a local object and needs no reset.
const SFuzzTarget kSimChunk = {"skeletal_sim_chunk", nullptr,        runSimChunk,
                               seedsSimChunk,        kSimChunkStops, resetSimCache};
const SFuzzTarget kPhysics = {"physics", nullptr, runPhysics, seedsPhysics, kPhysicsStops, nullptr};
const SFuzzTarget kSky = {"sky", nullptr, runSky, seedsSky, nullptr, resetSky};
// Namespace-scope objects in one file are constructed in order of definition, so the targets stand
// above the registrations that take them.
const CFuzzRegistration theCloth(kCloth);
const CFuzzRegistration theRagdoll(kRagdoll);
const CFuzzRegistration theSimChunk(kSimChunk);
const CFuzzRegistration thePhysics(kPhysics);
const CFuzzRegistration theSky(kSky);

} // namespace
