// Physics definition files: the format read back as written, versions and references that stop
// the program, damaged files that fail cleanly, the cache by name and by package, and caching
// against the models.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/package_writer.h"
#include "tools/content/physics_def_writer.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file of two definitions: "A" (a lone box) and then "B", whose components name A as their
// chunk, are neighbours, and carry parts of every kind.
SPhysicsFileDesc twoDefinitionFile() {
    // Most tests below change a copy of this description and rely on its indices. With two models,
    // two gib sets and two property entries, the valid indices into each table are 0 and 1.
    SPhysicsFileDesc f;
    f.dependencies = {"src\\crate.max"};
    f.models = {"crate", "bits"};
    // The first set has two gibs and the second none, so an empty set is read back as well.
    f.gibSets = {{{1, 0}, {0, 0}}, {}};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float unit[3] = {1.0f, 1.0f, 1.0f};

    SPhysicsDefinitionDesc a;
    a.name = "A";
    a.propertiesIndex = 1;
    SPhysicsLogicalPartDesc lone;
    lone.mass = boxMass(2.0f, origin, unit);
    // A nonzero marker in a word the loader must not keep; expectMass() expects zeros in the
    // unused words, so copying it through would show.
    lone.mass.unusedWord = 0xDEADBEEF;
    a.logicalParts = {lone};
    a.collisionParts = {SPhysicsCollisionPartDesc()};
    // Part 0 of the models used by the cache tests is their render part, so the collision part is
    // 1.
    a.collisionParts[0].modelCollisionPart = 1;
    a.maxHitPoints = 5.0f;
    a.mass = lone.mass;

    SPhysicsDefinitionDesc b;
    b.name = "Bcde";
    b.propertiesIndex = 0;
    SPhysicsComponentDesc c0;
    c0.kind = 2;
    c0.chunkDefinition = "a"; // found ignoring case
    c0.anchorMode = 1;
    c0.maxHitPoints = 20.0f;
    c0.propertiesIndex = 1;
    c0.coverIndex = 0;
    c0.damageLevels = 3;
    c0.gibSetIndex = 0;
    // Neighbours are component indices within the same definition; the two components name each
    // other.
    c0.neighbours = {1};
    SPhysicsComponentDesc c1;
    c1.kind = 3;
    c1.maxHitPoints = 7.5f;
    c1.neighbours = {0};
    b.components = {c0, c1};
    // Kinds 1 to 5 go to components 1, 0, 1, 0 and -1, the last belonging to none. Mass and centre
    // follow the kind too, so parts loaded in the wrong order would not match.
    for (int kind = 1; kind <= 5; ++kind) {
        SPhysicsLogicalPartDesc p;
        p.kind = kind;
        p.componentIndex = kind == 5 ? -1 : kind % 2;
        p.damageStage = kind == 3 ? 2 : 0;
        const float centre[3] = {float(kind), 0.0f, 0.0f};
        p.mass = boxMass(float(kind), centre, unit);
        p.mass.unusedWord = 0x7F7F7F7F;
        b.logicalParts.push_back(p);
    }
    b.renderParts = {{0, 0, 0}, {4, 1, 0}};
    SPhysicsCollisionPartDesc sphere;
    // Logical part 2 is the one of kind 3, whose component is 3 % 2 = 1. The cache test follows
    // this chain from the sphere to the bounds of component 1.
    sphere.logicalPart = 2;
    sphere.type = 2;
    sphere.centre[0] = 2.0f;
    sphere.modelCollisionPart = 1;
    b.collisionParts = {sphere};
    // The whole is the sum of its parts: 20 + 7.5 = 27.5 hit points, and a mass of 1 + 2 + 3 + 4 +
    // 5 = 15.
    b.maxHitPoints = 27.5f;
    b.mass = boxMass(15.0f, origin, unit);
    b.wholeGibMode = 0;

    f.definitions = {a, b};
    // The two entries fill different fields, so each also carries defaults where the other has
    // values.
    SPhysicsPropertiesDesc p0;
    p0.breakSound = "crash";
    p0.slideSound = "scrape1";
    p0.extraName = "abcd";
    p0.flags = 0x14;
    p0.gibChance = 0.25f;
    SPhysicsPropertiesDesc p1;
    p1.deathEffect = "poof";
    p1.collisionDamageThreshold = 12.0f;
    p1.firstHitThreshold = 10.0f;
    p1.extraFloat3 = 4.0f;
    f.properties = {p0, p1};
    return f;
}

// The stream covers exactly the string's bytes, so a shortened string behaves as a truncated file.
bool load(const std::string& bytes, CPhysicsFile& file, String& error) {
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    return file.loadBinary(in, error);
}

// The description packs the inertia three to a row while the loaded mass keeps four to a row:
// element (1, 2) is inertia[5] in one and I[6] in the other.
void expectMass(const Mass& m, const SPhysicsMassDesc& d, const char* what) {
    EXPECT_EQ(m.mass, d.mass) << what;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.c[i], d.centre[i]) << what;
        EXPECT_EQ(m.pad[i], 0.0f) << what << ": unused words are cleared";
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.I[4 * i + j], d.inertia[3 * i + j]) << what;
        }
    }
    // The centre is stored as four words, and the spare one has to be zero.
    EXPECT_EQ(m.c[3], 0.0f) << what;
}

// Everything the loader keeps of a description, compared field by field.
void expectLoaded(const CPhysicsFile& file, const SPhysicsFileDesc& f) {
    // Each count is asserted before a loop uses it to index the description. A failed ASSERT in a
    // helper returns from the helper only, so the test that called it carries on.
    ASSERT_EQ(file.models.mCount, int(f.models.size()));
    for (int i = 0; i < file.models.mCount; ++i) {
        EXPECT_STREQ(file.models[i].name, f.models[size_t(i)].c_str());
    }
    ASSERT_EQ(file.gibSets.mCount, int(f.gibSets.size()));
    for (int s = 0; s < file.gibSets.mCount; ++s) {
        ASSERT_EQ(file.gibSets[s].gibs.mCount, int(f.gibSets[size_t(s)].size()));
        for (int g = 0; g < file.gibSets[s].gibs.mCount; ++g) {
            EXPECT_EQ(file.gibSets[s].gibs[g].modelIndex, f.gibSets[size_t(s)][size_t(g)].model);
            EXPECT_EQ(file.gibSets[s].gibs[g].modelPartIndex, f.gibSets[size_t(s)][size_t(g)].modelPart);
        }
    }
    const int D = int(f.definitions.size());
    ASSERT_EQ(file.definitions.mCount, D);
    // With two definitions, block 0 is compared with entry 1 and block 1 with entry 0.
    for (int k = 0; k < D; ++k) {
        // The first block is the last entry.
        const CPhysicsObjectDefinition& def = file.definitions[D - 1 - k];
        const SPhysicsDefinitionDesc& d = f.definitions[size_t(k)];
        EXPECT_STREQ(def.name, d.name.c_str());
        // Each definition points back at the file object that holds it, which is how a caller
        // given only a definition reaches the models.
        EXPECT_EQ(def.file, &file);
        EXPECT_EQ(def.propertiesIndex, d.propertiesIndex);
        ASSERT_EQ(def.components.mCount, int(d.components.size()));
        for (int i = 0; i < def.components.mCount; ++i) {
            const CPhysicsObjectComponent& c = def.components[i];
            const SPhysicsComponentDesc& cd = d.components[size_t(i)];
            EXPECT_EQ(c.kind, cd.kind);
            // An empty name must load as a null pointer. Any other name must have been resolved to
            // a definition, compared without case because "a" may refer to "A".
            if (cd.chunkDefinition.empty()) {
                EXPECT_EQ(c.chunkDefinition, nullptr);
            } else {
                ASSERT_NE(c.chunkDefinition, nullptr);
                EXPECT_EQ(strcasecmp(c.chunkDefinition->name, cd.chunkDefinition.c_str()), 0);
            }
            EXPECT_EQ(c.anchorMode, cd.anchorMode);
            EXPECT_EQ(c.maxHitPoints, cd.maxHitPoints);
            EXPECT_EQ(c.propertiesIndex, cd.propertiesIndex);
            EXPECT_EQ(c.coverIndex, cd.coverIndex);
            EXPECT_EQ(c.damageLevels, cd.damageLevels);
            EXPECT_EQ(c.gibSetIndex, cd.gibSetIndex);
            ASSERT_EQ(c.neighbourCount, int(cd.neighbours.size()));
            for (int n = 0; n < c.neighbourCount; ++n) {
                EXPECT_EQ(c.neighbours[n], cd.neighbours[size_t(n)]);
            }
        }
        ASSERT_EQ(def.logicalParts.mCount, int(d.logicalParts.size()));
        for (int i = 0; i < def.logicalParts.mCount; ++i) {
            EXPECT_EQ(def.logicalParts[i].kind, d.logicalParts[size_t(i)].kind);
            EXPECT_EQ(def.logicalParts[i].componentIndex, d.logicalParts[size_t(i)].componentIndex);
            EXPECT_EQ(def.logicalParts[i].damageStage, d.logicalParts[size_t(i)].damageStage);
            expectMass(def.logicalParts[i].mass, d.logicalParts[size_t(i)].mass, "logical part mass");
        }
        ASSERT_EQ(def.renderParts.mCount, int(d.renderParts.size()));
        for (int i = 0; i < def.renderParts.mCount; ++i) {
            EXPECT_EQ(def.renderParts[i].logicalPartIndex, d.renderParts[size_t(i)].logicalPart);
            EXPECT_EQ(def.renderParts[i].modelIndex, d.renderParts[size_t(i)].model);
            EXPECT_EQ(def.renderParts[i].modelPartIndex, d.renderParts[size_t(i)].modelPart);
        }
        ASSERT_EQ(def.collisionParts.mCount, int(d.collisionParts.size()));
        for (int i = 0; i < def.collisionParts.mCount; ++i) {
            const CPhysicsObjectCollisionPart& c = def.collisionParts[i];
            const SPhysicsCollisionPartDesc& cd = d.collisionParts[size_t(i)];
            EXPECT_EQ(c.logicalPartIndex, cd.logicalPart);
            EXPECT_EQ(c.modelIndex, cd.model);
            EXPECT_EQ(c.modelCollisionPartIndex, cd.modelCollisionPart);
            EXPECT_EQ(int(c.geom.type), cd.type);
            EXPECT_EQ(c.geom.centre, CVector(cd.centre[0], cd.centre[1], cd.centre[2]));
            EXPECT_EQ(c.geom.size, CVector(cd.size[0], cd.size[1], cd.size[2]));
            // One element, the middle of the nine, stands for the whole rotation.
            EXPECT_EQ(c.geom.rotation.m4, cd.rotation[4]);
        }
        EXPECT_EQ(def.maxHitPoints, d.maxHitPoints);
        expectMass(def.mass, d.mass, "definition mass");
        EXPECT_EQ(def.wholeGibMode, d.wholeGibMode);
    }
    ASSERT_EQ(file.properties.mCount, int(f.properties.size()));
    for (int i = 0; i < file.properties.mCount; ++i) {
        const CPhysicsObjectProperties& p = file.properties[i];
        const SPhysicsPropertiesDesc& pd = f.properties[size_t(i)];
        // Floats are compared exactly here, since loading should neither convert nor round them.
        EXPECT_EQ(p.gibChance, pd.gibChance);
        EXPECT_STREQ(p.breakSoundName, pd.breakSound.c_str());
        EXPECT_STREQ(p.deathEffectName, pd.deathEffect.c_str());
        EXPECT_STREQ(p.slideSoundName, pd.slideSound.c_str());
        EXPECT_STREQ(p.impactSoundName, pd.impactSound.c_str());
        EXPECT_EQ(p.collisionDamageThreshold, pd.collisionDamageThreshold);
        EXPECT_EQ(p.flags, pd.flags);
        EXPECT_EQ(p.firstHitThreshold, pd.firstHitThreshold);
        EXPECT_STREQ(p.extraName, pd.extraName.c_str());
        EXPECT_EQ(p.extraFloat3, pd.extraFloat3);
    }
}

TEST(PhysicsFileTest, WrittenFilesReadBackField) {
    // Only A is left after the resize. The gib sets can go too, because the component that used
    // set 0 went with the second definition.
    SPhysicsFileDesc lone = twoDefinitionFile();
    lone.definitions.resize(1);
    lone.gibSets.clear();
    // A file whose tables are all empty must load as well; zero is a valid count.
    SPhysicsFileDesc empty;
    empty.properties.clear();
    // Names of 1 and 24 characters move whatever follows them by different amounts, so a loader
    // that misjudged a name's length would misread the next field.
    SPhysicsFileDesc longNames = twoDefinitionFile();
    longNames.models = {"m", "a_much_longer_model_name"};
    longNames.properties[0].impactSound = "xyz";
    for (const SPhysicsFileDesc* f : {&lone, &empty, &longNames}) {
        CPhysicsFile file;
        String error;
        ASSERT_TRUE(load(writePhysicsFile(*f), file, error)) << static_cast<const char*>(error);
        expectLoaded(file, *f);
    }
}

TEST(PhysicsFileTest, EntryZeroIsTheLastBlockAndEarlierBlocksCanBeChunks) {
    const SPhysicsFileDesc f = twoDefinitionFile();
    CPhysicsFile file;
    String error;
    ASSERT_TRUE(load(writePhysicsFile(f), file, error)) << static_cast<const char*>(error);
    EXPECT_STREQ(file.definitions[0].name, "Bcde");
    // A was written first, so it is entry 1 and already loaded when the component of the later
    // block looks it up. The pointer leads into the same table.
    EXPECT_EQ(file.definitions[0].components[0].chunkDefinition, &file.definitions[1]);
    // The search ignores case and gives an index, or -1 when no name matches.
    EXPECT_EQ(file.findObjectByName("bcDE"), 0);
    EXPECT_EQ(file.findObjectByName("nothing"), -1);
}

TEST(PhysicsFileTest, StringsArePaddedOnlyWhereTheFormatPadsThem) {
    // The length with its terminator is rounded up to a multiple of four: 3 + 1 = 4 stays 4, 4 + 1
    // = 5 becomes 8, and an empty string's single byte becomes 4.
    EXPECT_EQ(paddedString("abc").size(), 4u);
    EXPECT_EQ(paddedString("abcd").size(), 8u);
    EXPECT_EQ(paddedString("").size(), 4u);
    // A chunk definition name of 3 characters adds 3 bytes to its component: 4 instead of the
    // terminator alone.
    SPhysicsFileDesc f = twoDefinitionFile();
    f.definitions[1].components[0].chunkDefinition = "";
    const size_t without = writePhysicsFile(f).size();
    // The definition is renamed so that the reference below still resolves. "A" and "Abc" both
    // take four bytes when padded, so the rename itself adds nothing to the size.
    f.definitions[0].name = "Abc";
    f.definitions[1].components[0].chunkDefinition = "abc";
    const std::string bytes = writePhysicsFile(f);
    EXPECT_EQ(bytes.size(), without + 3);
    CPhysicsFile file;
    String error;
    ASSERT_TRUE(load(bytes, file, error)) << static_cast<const char*>(error);
    expectLoaded(file, f);
}

TEST(PhysicsFileTest, BadIndicesAndCountsFailNamingTheField) {
    // Each case spoils a field of a good description, which the writer puts down unchecked, and
    // gives the exact message the load must leave.
    struct SCase {
        const char* message;
        std::function<void(SPhysicsFileDesc&)> damage;
    };
    // Several of the bad indices are the first one past the end, such as 2 with two properties or
    // 5 with five logical parts, to catch a check that is off by one. In the case of 28 neighbours
    // each index is a valid 0, so only the count can be at fault.
    const SCase cases[] = {
        {"Invalid component properties index 2",
         [](SPhysicsFileDesc& f) { f.definitions[1].components[0].propertiesIndex = 2; }},
        {"Invalid component gib set index 5",
         [](SPhysicsFileDesc& f) { f.definitions[1].components[1].gibSetIndex = 5; }},
        {"Invalid component neighbour 2", [](SPhysicsFileDesc& f) { f.definitions[1].components[1].neighbours = {2}; }},
        {"Bad component neighbour count 28 (limit 27)",
         [](SPhysicsFileDesc& f) { f.definitions[1].components[1].neighbours.assign(28, 0); }},
        {"Invalid logical part component index 2",
         [](SPhysicsFileDesc& f) { f.definitions[1].logicalParts[0].componentIndex = 2; }},
        {"Invalid render part logical part index 5",
         [](SPhysicsFileDesc& f) { f.definitions[1].renderParts[0].logicalPart = 5; }},
        {"Invalid render part model index 2", [](SPhysicsFileDesc& f) { f.definitions[1].renderParts[1].model = 2; }},
        {"Invalid collision part logical part index -1",
         [](SPhysicsFileDesc& f) { f.definitions[0].collisionParts[0].logicalPart = -1; }},
        {"Invalid model index '7' for model 'Bcde'.",
         [](SPhysicsFileDesc& f) { f.definitions[1].collisionParts[0].model = 7; }},
        {"Invalid gib model index 2", [](SPhysicsFileDesc& f) { f.gibSets[0][1].model = 2; }},
    };
    for (const SCase& c : cases) {
        // Every case starts from a fresh description, so the damage does not add up.
        SPhysicsFileDesc f = twoDefinitionFile();
        c.damage(f);
        CPhysicsFile file;
        String error;
        EXPECT_FALSE(load(writePhysicsFile(f), file, error)) << c.message;
        EXPECT_STREQ(error, c.message);
    }
    // A count word that no file could hold.
    std::string bytes = writePhysicsFile(SPhysicsFileDesc());
    // In an empty file the model count is the word 16 bytes from the end, with twelve bytes after
    // it.
    const size_t modelCount = bytes.size() - 16;
    // The fourth byte is the highest in little-endian order, so 0x80 there makes the count
    // 0x80000000, which is -2147483648 as a signed int.
    bytes[modelCount + 3] = char(0x80);
    CPhysicsFile file;
    String error;
    EXPECT_FALSE(load(bytes, file, error));
    EXPECT_STREQ(error, "Bad model count -2147483648 (limit 4096)");
    // One within the table's limit, but more than the twelve bytes after it could name.
    bytes[modelCount + 3] = 0;
    // 4000 is 0x0FA0, stored as 0xA0 and then 0x0F. It is under the fixed limit of 4096, but the
    // loader also allows for the bytes left: at four or more for each model, twelve bytes hold at
    // most 12 / 4 = 3.
    bytes[modelCount + 1] = char(4000 >> 8);
    bytes[modelCount] = char(4000 & 0xff);
    // The same file object and error string are used again after a failed load, so the second
    // message must replace the first.
    EXPECT_FALSE(load(bytes, file, error));
    EXPECT_STREQ(error, "Bad model count 4000 (limit 3)");
}

// Every cut ends in the record reader's message, and nothing of the file is left half-read.
TEST(PhysicsFileTest, EveryTruncationFailsCleanly) {
    const std::string bytes = writePhysicsFile(twoDefinitionFile());
    // Cuts inside the dependency list are that reader's own fatal stop; every later cut fails.
    const size_t listEnd = (12 + 16 + std::string("src\\crate.max").size() + 1 + 16 + 1 + 3) & ~size_t(3);
    // The dependency list comes to 12 + 16 + 14 + 16 + 1 = 59 bytes, rounded up to 60, so the cuts
    // run from 60 to one byte short of the whole file.
    for (size_t n = listEnd; n < bytes.size(); ++n) {
        CPhysicsFile file;
        String error;
        EXPECT_FALSE(load(bytes.substr(0, n), file, error)) << n;
        const std::string message(error);
        // Two endings are right: a read that ran out of bytes, or a count refused because too few
        // bytes were left for its entries.
        EXPECT_TRUE(message == "Unexpected end of file" ||
                    (message.rfind("Bad ", 0) == 0 && message.find(" count ") != std::string::npos))
            << n << ": " << message;
        // The four counts are added up, so a zero sum shows that none of the tables kept an entry.
        EXPECT_EQ(file.models.mCount + file.gibSets.mCount + file.definitions.mCount + file.properties.mCount, 0) << n;
    }
}

// Runs fn(start, report) in a child process, where report(i) notes that item i begins: whether
// the child ended by exit (and with what code), the last item begun, and what it wrote to
// standard error besides the notes.
struct SChildResult {
    // False when a signal ended the child; the code is then -1.
    bool exited;
    int code;
    // One less than the starting item when no note arrived.
    int lastBegun;
    std::string err;
};
// The parent reads the pipe to its end before it waits for the child. Waiting first could leave
// both stuck, the child blocked on a full pipe and the parent on the child. A note is a line of
// "@" and a number.
SChildResult runInChild(const std::function<void(int)>& fn, int start) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {false, -1, -1, "pipe failed"};
    }
    // Flushed before the fork, because text still buffered would be copied into the child and
    // might be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Descriptor 2 becomes the pipe's write end, so the notes, a fatal stop's message and a
        // sanitizer's report all reach the parent.
        dup2(fds[1], 2);
        close(fds[0]);
        fn(start);
        // Leaves without running the exit handlers or flushing the buffers that were copied from
        // the parent's test run.
        _exit(0);
    }
    // The parent has to close its own copy of the write end; read() reports the end of the data
    // only once no writer is left.
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) {
        out.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only if the child exited, so it is taken only then.
    SChildResult r = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, start - 1, ""};
    size_t at = 0;
    for (size_t next; (next = out.find('\n', at)) != std::string::npos; at = next + 1) {
        const std::string line = out.substr(at, next - at);
        // A line "@17" sets lastBegun to 17, and later notes overwrite earlier ones. Other lines
        // are kept as the report.
        if (line.size() > 1 && line[0] == '@') {
            r.lastBegun = std::atoi(line.c_str() + 1);
        } else {
            r.err += line + "\n";
        }
    }
    // Adds what came after the last newline, such as a message that was not finished with one.
    r.err += out.substr(at);
    return r;
}

TEST(PhysicsFileTest, FlippedBitsFailCleanly) {
    const std::string bytes = writePhysicsFile(twoDefinitionFile());
    const int count = int(bytes.size());
    // One child loads the damaged files in turn; a fatal stop ends it, and the next child goes on
    // after the file that stopped it.
    auto loadFrom = [&bytes, count](int start) {
        for (int at = start; at < count; ++at) {
            // The note is written and flushed before the load, so that a stop inside the load can
            // be traced to its byte.
            std::fprintf(stderr, "@%d\n", at);
            std::fflush(stderr);
            std::string damaged = bytes;
            // Flips one bit in each byte, the bit moving along with the position: byte 10 has bit
            // 10 % 8 = 2 flipped, an exclusive or with 4.
            damaged[size_t(at)] = char(damaged[size_t(at)] ^ (1 << (at % 8)));
            CPhysicsFile file;
            String error;
            // The result is not checked, because a flipped bit in a float, say, can still give a
            // file that loads.
            load(damaged, file, error);
        }
    };
    int refused = 0;
    // The loop header has no step, because the body sets the next start. If a child stops at byte
    // 3, the next begins at byte 4, so each byte gets its turn.
    for (int start = 0; start < count;) {
        const SChildResult r = runInChild(loadFrom, start);
        // Either every load ran to its end (accepted or refused) or a fatal stop ended one with
        // its report; a crash or a sanitizer finding is neither.
        ASSERT_TRUE(r.exited && (r.code == 0 || r.code == 1)) << "byte " << r.lastBegun << ": " << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << "byte " << r.lastBegun << ": " << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << "byte " << r.lastBegun << ": " << r.err;
        // Code 0 means the child went through all the remaining bytes, so nothing is left to try.
        if (r.code == 0) {
            break;
        }
        // The loop moves on only if the child began at least one item; without this check the same
        // start could repeat for ever.
        ASSERT_GE(r.lastBegun, start);
        ++refused;
        start = r.lastBegun + 1;
    }
    EXPECT_GT(refused, 0); // the version words at least stop the program
}

using PhysicsFileDeathTest = ::testing::Test;

TEST(PhysicsFileDeathTest, WrongVersionsAndMissingReferencesStop) {
    // These faults end the program with code 1 instead of returning false with an error, so each
    // load has to run in a child process.
    struct SCase {
        const char* message;
        std::function<void(SPhysicsFileDesc&)> damage;
    };
    const SCase cases[] = {
        {"Incorrect file version 5 - current version is 6", [](SPhysicsFileDesc& f) { f.version = 5; }},
        {"Incorrect base properties file version 0 - current version is 1",
         [](SPhysicsFileDesc& f) { f.basePropertiesVersion = 0; }},
        {"Incorrect properties file version 2 - current version is 1",
         [](SPhysicsFileDesc& f) { f.propertiesVersion = 2; }},
        // A component may only name a definition whose block came earlier.
        {"Can't find object def 'B' referenced by object 'A'",
         [](SPhysicsFileDesc& f) {
             // B's own reference is dropped, which leaves the one from A forward to B as the only
             // reference in the file.
             f.definitions[1].components[0].chunkDefinition = "";
             f.definitions[0].name = "A";
             f.definitions[1].name = "B";
             SPhysicsComponentDesc c;
             c.chunkDefinition = "B";
             f.definitions[0].components = {c};
             f.definitions[0].logicalParts[0].kind = 5;
         }},
        {"Invalid object def 'A' properties index '3'",
         [](SPhysicsFileDesc& f) { f.definitions[0].propertiesIndex = 3; }},
    };
    for (const SCase& c : cases) {
        SPhysicsFileDesc f = twoDefinitionFile();
        c.damage(f);
        const std::string bytes = writePhysicsFile(f);
        // If the load returned, the child would exit with 0 and fail the expected code of 1. The
        // message is matched as a regular expression against the child's standard error.
        EXPECT_EXIT(
            {
                CPhysicsFile file;
                String error;
                load(bytes, file, error);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// ---- The cache -------------------------------------------------------------------------------

class PhysicsManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disc = std::make_unique<CTempDisc>();
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float unit[3] = {1.0f, 1.0f, 1.0f};
        const float big[3] = {2.0f, 1.0f, 1.0f};
        // The two model files carry the names that twoDefinitionFile() lists, so caching
        // crate.phys2b finds them both. Their collision shapes differ: a box two units long in x,
        // and a unit hull.
        disc->add("models/crate.smb",
                  writeModelFile(collisionPartsModel({{"body_box", boxCollisionMesh(origin, big)}})));
        disc->add("models/bits.smb",
                  writeModelFile(collisionPartsModel({{"hull_convex", boxCollisionMesh(origin, unit)}})));
        disc->add("physics/crate.phys2b", writePhysicsFile(twoDefinitionFile()));
        disc->mount();
        // The model cache has to be running before a test asks for a physics file, because caching
        // one also loads its models.
        CModelCache::init();
    }
    // Released in the reverse order of use: the physics files refer to cached models, so they go
    // before the model cache, and the disc goes last.
    void TearDown() override {
        resetPhysicsManager();
        CModelCache::kill();
        disc.reset();
    }
    // Declared ahead of disc, so C++ destroys it after disc.
    CFileSystemReset fileSystem;
    std::unique_ptr<CTempDisc> disc;
    String error;
    CStrList warnings;
};

TEST_F(PhysicsManagerTest, FilesAreLoadedOnceAndFoundIgnoringCase) {
    // The request says .phys2 while the file on the disc is .phys2b. A request by file name gives
    // entry 0, which is the last block written, hence "Bcde" below.
    const CPhysicsObjectDefinition* def = getPhysicsObjectDefinition("crate.phys2", error, warnings);
    ASSERT_NE(def, nullptr) << static_cast<const char*>(error);
    EXPECT_STREQ(def->name, "Bcde");
    EXPECT_EQ(physicsFileCacheCount, 1);
    // The same pointer and an unchanged count show that the second request was answered from the
    // cache.
    EXPECT_EQ(getPhysicsObjectDefinition("CRATE.PHYS2", error, warnings), def);
    EXPECT_EQ(physicsFileCacheCount, 1);
    // Caching loaded the models, worked out the boxes and made chunk lists for the gibs' models.
    const CPhysicsFile& file = *def->file;
    ASSERT_NE(file.models[0].model, nullptr);
    EXPECT_NE(file.models[0].chunkList, nullptr);
    EXPECT_NE(file.models[1].chunkList, nullptr);
    // The whole flag word is compared, so each part must have just the one bit: part 2 carries
    // only the sphere, and part 0 only a render part.
    EXPECT_EQ(def->logicalParts[2].flags, kLogicalPartHasCollision);
    EXPECT_EQ(def->logicalParts[0].flags, kLogicalPartHasRender);
    EXPECT_NEAR(def->logicalParts[2].bounds.min.x, 1.5f, 1e-5f); // the unit sphere part about x = 2
    // The definition ends where the sphere does, at 2 + 0.5 = 2.5, although the mass centres of
    // its logical parts run out to x = 5.
    EXPECT_NEAR(def->bounds.max.x, 2.5f, 1e-5f);
    EXPECT_NEAR(def->components[1].bounds.max.x, 2.5f, 1e-5f); // the sphere's logical part is component 1's
    EXPECT_EQ(getPhysicsObjectDefinition("missing", error, warnings), nullptr);
    EXPECT_STREQ(error, "Can't open 'missing.phys2b'");
    // A request that failed must not take up a place in the cache.
    EXPECT_EQ(physicsFileCacheCount, 1);
}

TEST_F(PhysicsManagerTest, ConvexPartsTakeTheirHullFromTheModel) {
    SPhysicsFileDesc f = twoDefinitionFile();
    // A's collision part is turned into a hull taken from model 1, "bits", whose part 1 is the
    // convex mesh.
    f.definitions[0].collisionParts[0].type = 6;
    f.definitions[0].collisionParts[0].model = 1;
    disc->add("physics/hull.phys2b", writePhysicsFile(f));
    f.definitions[0].collisionParts[0].modelCollisionPart = 0; // the model's render part
    disc->add("physics/badhull.phys2b", writePhysicsFile(f));
    // Mounted again for the two files added since SetUp.
    disc->mount();
    CPhysicsFile* file = getPhysicsFile("hull", error, warnings);
    ASSERT_NE(file, nullptr) << static_cast<const char*>(error);
    // A is entry 1 because it was written first.
    const SGeomInfo& g = file->definitions[1].collisionParts[0].geom;
    // The hull is a box: 8 corners, and 6 faces of 2 triangles each make 12.
    EXPECT_EQ(g.hullVertexCount, 8);
    EXPECT_EQ(g.hullTriangleCount, 12);
    EXPECT_NE(g.hullVertices, nullptr);
    EXPECT_EQ(getPhysicsFile("badhull", error, warnings), nullptr);
    EXPECT_STREQ(error, "Invalid collision part handle 0 for part");
    // Only "hull" is kept; the refused file leaves no entry.
    EXPECT_EQ(physicsFileCacheCount, 1);
}

TEST_F(PhysicsManagerTest, AFullCacheRefusesNewNames) {
    ASSERT_NE(getPhysicsFile("crate", error, warnings), nullptr);
    // The remaining places are filled directly, with names that differ from the ones asked for
    // below. The count goes up with each entry, so list and count agree throughout: with crate in
    // place 0, i runs from 1 to 255.
    for (int i = physicsFileCacheCount; i < kMaxPhysicsFileCacheEntries; ++i) {
        physicsFileCacheList[i] = new CPhysicsFile;
        physicsFileCacheList[i]->name = FastStringf("dummy%d", i);
        physicsFileCacheCount = i + 1;
    }
    // The disc has no file called "another", yet the message is about the full cache, so that
    // check comes before the file is opened.
    EXPECT_EQ(getPhysicsFile("another", error, warnings), nullptr);
    EXPECT_STREQ(error, "Physics object definition cache is full. (256 definitions).");
    EXPECT_NE(getPhysicsFile("Crate", error, warnings), nullptr); // a cached name is still found
}

TEST_F(PhysicsManagerTest, PackageChunksAreCachedOnceUnderTheirName) {
    const std::string bytes = writePhysicsFile(twoDefinitionFile());
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String refusal;
    // The entry's name comes from the call and not from the bytes, and nothing is looked up under
    // that name on the disc.
    EXPECT_TRUE(packageHandler_phy2(int(bytes.size()), "fromPackage", in, refusal));
    ASSERT_EQ(physicsFileCacheCount, 1);
    EXPECT_STREQ(physicsFileCacheList[0]->name, "fromPackage");
    // A second chunk for the name is not read at all: even nonsense is left alone.
    const std::string junk(16, '\xFF');
    CInStreamMemory junkIn(junk.data(), int(junk.size()));
    EXPECT_TRUE(packageHandler_phy2(int(junk.size()), "FROMPACKAGE", junkIn, refusal));
    // The position is still 0, so nothing was read. The name matched without regard to case, and
    // the handler still reports success for the duplicate.
    EXPECT_EQ(junkIn.tell(), 0);
    EXPECT_EQ(physicsFileCacheCount, 1);
    // TearDown calls this again on the emptied cache, so a second reset has to do no harm.
    resetPhysicsManager();
    EXPECT_EQ(physicsFileCacheCount, 0);
    EXPECT_EQ(physicsFileCacheList[0], nullptr);
}

TEST_F(PhysicsManagerTest, APackageChunkThatCannotBeCachedStops) {
    // Loading the models needs the disc's worker thread, which a forked child lacks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SPhysicsFileDesc f = twoDefinitionFile();
    // The disc has no such model, so the bytes themselves load and the failure comes from the
    // caching that follows.
    f.models[1] = "nosuchmodel";
    const std::string bytes = writePhysicsFile(f);
    // In the threadsafe style the child runs this test again from its start, SetUp included, and
    // so has a mounted disc and worker thread of its own.
    EXPECT_EXIT(
        {
            CInStreamMemory in(bytes.data(), int(bytes.size()));
            String refusal;
            packageHandler_phy2(int(bytes.size()), "broken", in, refusal);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Can't cache physics object broken: ");
}

TEST(PhysicsPropertiesTest, DefaultsMakeCollisionsHarmlessAndEmptyNamesCacheNothing) {
    CSoundCueSetup cues({"scrape"});
    CPhysicsObjectProperties p;
    // With a threshold this large and a scale of 0, a collision neither reaches the limit nor adds
    // damage by default.
    EXPECT_EQ(p.collisionDamageThreshold, 1e30f);
    EXPECT_EQ(p.collisionDamageScale, 0.0f);
    EXPECT_EQ(p.gravityScale, 1.0f);
    // 10 is binary 1010, so bits 1 and 3 are set by default.
    EXPECT_EQ(p.flags, 10u);
    EXPECT_EQ(p.extraFloat3, -1.0f);
    String error;
    CStrList warnings;
    // An empty name is not an error: caching succeeds, gives no warning and leaves the cue unset.
    EXPECT_TRUE(p.cache(error, warnings));
    EXPECT_EQ(warnings.count(), 0);
    EXPECT_FALSE(static_cast<bool>(p.breakSound));
    p.slideSoundName = "scrape";
    EXPECT_TRUE(p.cache(error, warnings));
    EXPECT_TRUE(static_cast<bool>(p.slideSound));
    // Restoring the defaults also drops what cache() had obtained, not just the names and numbers.
    p.setDefaults();
    EXPECT_FALSE(static_cast<bool>(p.slideSound)); // the cue is released
}

} // namespace
