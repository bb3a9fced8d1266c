// The disc tool's effect sources: a length, a place in the draw order, a cue, variables, frames and
// a tree of modules become the ".qfb" the effect cache reads, the bytes the content library's
// effect writer writes, and the written disc loads through the program's check. Faulty effects
// fail with one line and leave no disc.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/effect_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The bytes the effect writer writes for an effect of this length and bias, playing `cue` when
// one is named.
std::string effectsFile(float duration, float sortBias, const std::string& cue) {
    // Fields that are not set here keep the defaults of SEffectFileDesc, so a source of "{}"
    // matches the file only when the tool leaves those same defaults alone.
    SEffectFileDesc effect;
    effect.defaultDuration = duration;
    effect.sortBias = sortBias;
    // An empty cue adds no module at all, not a sound module with an empty name. With a cue the
    // one module has index 0, and the effect's own block has to list that index as a child; a
    // module that no block lists would be in the file but outside the tree.
    if (!cue.empty()) {
        effect.modules = {soundEffectModule(SModuleBaseDesc(), cue)};
        effect.effect.children = {0};
    }
    return writeEffectFile(effect);
}

// Three sources go through the tool in one run and come out beside each other. The expected bytes
// come from the same writer, called directly, so what is compared is how the tool turns JSON into
// a description: key names, defaults and units. That the bytes also load is left to
// writeCheckedDisc.
TEST(MkdiscEffectsTest, AnEffectSourceBecomesTheFileItsWriterWrites) {
    // A failed ASSERT returns from the test body before the remove_all at its end, so the scratch
    // folder of such a run stays on disk.
    const fs::path scratch = makeScratchDirectory("mkdisc_effects_");
    // Paths are relative to the source folder, and the disc's name is the source's without
    // ".json": fx/sub/Chime.qfb.json becomes fx/sub/Chime.qfb, folder included. Inside the raw
    // string the two backslashes are JSON's escape for one, so the cue read is fx\Chime, the same
    // text as the C++ literal "fx\\Chime" below.
    const fs::path src = writeLoadableSources(scratch, {
                                                           {"fx/Quiet.qfb.json", "{}"},
                                                           {"fx/Long.qfb.json", R"({"duration": 2.5, "sortBias": -1})"},
                                                           {"fx/sub/Chime.qfb.json", R"({"sound": "fx\\Chime"})"},
                                                       });
    // An ASSERT, because the lookups below use at(), which throws when a file was not written.
    ASSERT_TRUE(writeCheckedDisc(src, scratch));
    const std::map<std::string, std::string> written = discTreeOf(scratch / "disc");
    // Left out, every key is its default: an effect of no module that plays nothing.
    EXPECT_EQ(written.at("fx/Quiet.qfb"), effectsFile(0.0f, 0.0f, ""));
    // A float holds both 2.5 and -1 exactly, so reading them from decimal text cannot round them
    // differently from the literals here, and a comparison byte for byte is fair.
    EXPECT_EQ(written.at("fx/Long.qfb"), effectsFile(2.5f, -1.0f, ""));
    // The cue is the one module, the effect's own block its parent.
    EXPECT_EQ(written.at("fx/sub/Chime.qfb"), effectsFile(0.0f, 0.0f, "fx\\Chime"));
    fs::remove_all(scratch);
}

// A region with its volume, a particle system in the world whose emitter sits in a frame above
// the effect, whose drag is held to the region and whose quads face the camera, and a cue: each
// module numbered in the order the tree is written, parents before their children, and each
// variable once, in the order the fields name them (the frames' first).
TEST(MkdiscEffectsTest, AModuleTreeBecomesTheFileItsWriterWrites) {
    const fs::path scratch = makeScratchDirectory("mkdisc_effect_tree_");
    // The source mixes values written in place (the burst's 5, the lifetime's 0.5, the frame's
    // position) with values named from "variables". Both end up in one variable table. "speed" is
    // named by the emitter and by the drag yet must take one entry, and "tint" comes last because
    // it is used last, though it is defined second.
    const fs::path src = writeLoadableSources(scratch, {{"fx/Tree.qfb.json", R"({
        "duration": 1.5,
        "variables": {"speed": {"range": [2, 4]}, "tint": "#FF102030"},
        "frames": [{"name": "facing", "orient": {"parent": "faceCamera"}},
                   {"name": "above", "child": {"position": [0, 2, 0], "positionFrame": "world"}}],
        "modules": [
          {"type": "region", "name": "near", "modules": [{"type": "sphereVolume", "volume": {"sphere": {"radius": 3}}}]},
          {"type": "particles", "frame": "world", "modules": [
            {"type": "emitter", "frame": "above", "shape": {"box": {"size": [1, 2, 3]}}, "normalSpeed": "speed",
             "burst": {"count": 5}},
            {"type": "lifetime", "seconds": 0.5},
            {"type": "drag", "drag": "speed", "region": "near"},
            {"type": "colour", "colour": "tint"},
            {"type": "quads", "frame": "facing", "texture": "fx/Spark", "blend": "add"}]},
          {"type": "sound", "cue": "Pop"}]})"}});
    ASSERT_TRUE(writeCheckedDisc(src, scratch));
    const std::map<std::string, std::string> written = discTreeOf(scratch / "disc");

    // From here the expected description is built by hand. Nearly all its links are plain indexes
    // into tree.variables, tree.frames or tree.modules, so moving an entry in one of those lists
    // means renumbering the places that point at it.
    SEffectFileDesc tree;
    tree.defaultDuration = 1.5f;
    // The C++ names follow the source where it has names: "above" here is the position of the
    // frame of that name, while five and half are the numbers written in place. Those two keep the
    // default type, which is the one a plain float gets.
    SEffectVariableDesc above, speed, five, half, tint;
    above.type = 13;
    speed.type = 3;
    tint.type = 28;
    above.numbers = {0.0f, 2.0f, 0.0f};
    speed.numbers = {2.0f, 4.0f};
    five.numbers = {5.0f};
    half.numbers = {0.5f};
    tint.colour = 0xFF102030u;
    // The positions in this list are what the fields below store: above 0, speed 1, five 2, half
    // 3, tint 4. The frame's position comes first even though "speed" is the first entry of the
    // source's "variables".
    tree.variables = {above, speed, five, half, tint};
    // The frame "above" is called placed here, since that name is taken by its position variable.
    // Negative frame numbers are the built-in frames, not indexes: -5 goes with "faceCamera" and
    // -2 with "world". In contrast, placed.position = 0 is an index, that of the variable above.
    SRefFrameDesc facing, placed;
    facing.type = 5;
    facing.parentFrame = -5;
    placed.type = 4;
    placed.positionFrame = -2;
    placed.orientationFrame = 0;
    placed.position = 0;
    // A default frame holds slot 0, so the source's own frames count from 1: facing is 1 and above
    // is 2. Modules that name no frame use 0.
    tree.frames = {SRefFrameDesc{}, facing, placed};
    // Gives the two parts of a module's base that differ between modules here: its frame (an
    // index, or a negative built-in) and the indexes of its children in tree.modules. A shape or a
    // region is set afterwards on the few that have one.
    const auto base = [](int32_t frame, std::vector<int32_t> children) {
        SModuleBaseDesc b;
        b.frame = frame;
        b.children = std::move(children);
        return b;
    };
    SShapeDesc ball, box;
    ball.type = 3;
    // A sphere's single "radius" fills all three radii.
    ball.radii[0] = ball.radii[1] = ball.radii[2] = 3.0f;
    box.type = 4;
    box.size[0] = 1.0f;
    box.size[1] = 2.0f;
    box.size[2] = 3.0f;
    // The emitter's shape belongs to the module's base and not to SEmitterDesc, and frame 2 is the
    // source's "above".
    SModuleBaseDesc emitterBase = base(2, {});
    emitterBase.shape = box;
    SEmitterDesc emitter;
    // These are variable indexes, not amounts: normalSpeed 1 is speed, and burstCount 2 is the
    // variable five, which holds the count of 5. burstMode is set because the source gives a
    // "burst".
    emitter.normalSpeed = 1;
    emitter.burstMode = 1;
    emitter.burstCount = 2;
    SModuleBaseDesc dragBase = base(0, {});
    // The region is stored as a module index: "near" is module 0.
    dragBase.region = 0;
    SQuadRendererDesc quads;
    quads.destBlend = 1;
    // The source's slash becomes the backslash the file uses.
    quads.texture = "fx\\Spark";
    // Numbering goes down into a module before on to the next: the region is 0 and its volume 1,
    // the particle system 2 and its five parts 3 to 7, the sound 8. The variable indexes show here
    // again: the lifetime reads 3 (half), the drag 1 (speed), the colour 4 (tint).
    tree.modules = {regionModule(base(0, {1})),
                    shapeVolumeModule(26, base(0, {}), ball),
                    particleSystemModule(base(-2, {3, 4, 5, 6, 7})),
                    emitterModule(emitterBase, emitter),
                    variableModule(8, base(0, {}), 3),
                    dragModule(dragBase, {1, 0}),
                    variableModule(7, base(0, {}), 4),
                    quadRendererModule(base(1, {}), quads),
                    soundEffectModule(base(0, {}), "Pop")};
    // The top level lists just the modules with no parent module; 1 and 3 to 7 are reached through
    // 0 and 2.
    tree.effect.children = {0, 2, 8};
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both binary strings on a
    // mismatch.
    EXPECT_TRUE(written.at("fx/Tree.qfb") == writeEffectFile(tree)) << "the tree's bytes differ";
    fs::remove_all(scratch);
}

TEST(MkdiscEffectsTest, AFaultyEffectFailsWithOneLineAndLeavesNoDisc) {
    const std::vector<SMkdiscFault> faults = {
        {"fx/a.qfb.json", R"({"duration": -1})",
         "fx/a.qfb.json: key duration: expected a length in seconds from 0 to 86400"},
        {"fx/a.qfb.json", R"({"duration": "long"})", "fx/a.qfb.json: key duration: expected a number, not string"},
        {"fx/a.qfb.json", R"({"sound": ""})", "fx/a.qfb.json: key sound: expected the name of a sound cue"},
        {"fx/a.qfb.json", R"({"sound": 3})", "fx/a.qfb.json: key sound: expected a text in quotes, not number"},
        {"fx/a.qfb.json", R"({"colour": [1, 1, 1, 1]})",
         "fx/a.qfb.json: key colour: expected one of the keys duration, sortBias, sound, variables, frames, modules"},
        // The tree: each module where its kind belongs, with what it needs.
        {"fx/a.qfb.json", R"({"modules": [{"type": "smoke"}]})",
         "fx/a.qfb.json: key modules[0].type: expected a module type of \"particles\", \"emitter\", \"velocity\", "
         "\"size\", \"orientation\", \"spin\", \"colour\", \"lifetime\", \"acceleration\", \"drag\", "
         "\"attraction\", \"sizeOverLife\", \"colourOverLife\", \"animatedTexture\", \"orientWithVelocity\", "
         "\"quads\", \"strip\", \"metaEffect\", \"collisionPlane\", \"models\", \"animatedModels\", \"sound\", "
         "\"collision\", \"skeletalEmitter\", \"region\", \"sphereVolume\", \"boxVolume\", \"cylinderVolume\", "
         "\"coneVolume\""},
        {"fx/a.qfb.json", R"({"modules": [{"type": "lifetime"}]})",
         "fx/a.qfb.json: key modules[0]: expected a particle system's part inside the system's \"modules\""},
        {"fx/a.qfb.json", R"({"modules": [{"type": "particles", "modules": [{"type": "sound", "cue": "a"}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0]: expected a part of a particle system: an emitter, a behaviour, "
         "a collision or a renderer"},
        {"fx/a.qfb.json", R"({"modules": [{"type": "sphereVolume", "volume": {"sphere": {}}}]})",
         "fx/a.qfb.json: key modules[0]: expected a volume inside a region's \"modules\""},
        {"fx/a.qfb.json", R"({"modules": [{"type": "region"}]})",
         "fx/a.qfb.json: key modules[0]: expected a region's \"modules\": the volumes it is made of"},
        {"fx/a.qfb.json", R"({"modules": [{"type": "particles", "modules": [{"type": "emitter", "rate": 3}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0]: expected an emitter's \"shape\", where its particles start"},
        {"fx/a.qfb.json",
         R"({"modules": [{"type": "region", "modules": [{"type": "boxVolume", "volume": {"cone": {}}}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0].volume: expected the shape its type names: a box"},
        {"fx/a.qfb.json", R"({"modules": [{"type": "sound", "cue": "a", "region": "near"}]})",
         "fx/a.qfb.json: key modules[0].region: expected the name of a region module of the effect"},
        {"fx/a.qfb.json", R"({"modules": [{"type": "sound", "cue": "a", "frame": "behind"}]})",
         "fx/a.qfb.json: key modules[0].frame: expected \"effect\", \"world\", \"screen\", \"none\", \"velocity\", "
         "\"faceCamera\" or a frame of the source's \"frames\", not \"behind\""},
        {"fx/a.qfb.json", R"({"frames": [{"name": "up", "orient": {"parent": "none"}}]})",
         "fx/a.qfb.json: key frames[0]: expected a frame placed in a frame, not in \"none\""},
        // Variables: of the kind the field reads, defined once and used.
        {"fx/a.qfb.json",
         R"({"modules": [{"type": "particles", "modules": [{"type": "lifetime", "seconds": "long"}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0].seconds: expected a float: a variable of the source's "
         "\"variables\", not \"long\""},
        {"fx/a.qfb.json",
         R"({"variables": {"up": [0, 1, 0]}, "modules": [{"type": "particles", "modules": [
             {"type": "velocity", "velocity": "up"}, {"type": "lifetime", "seconds": "up"}]}]})",
         "fx/a.qfb.json: key modules[0].modules[1].seconds: expected a float, but \"up\" is a vector"},
        {"fx/a.qfb.json", R"({"variables": {"spare": 1}})",
         "fx/a.qfb.json: key variables.spare: expected a variable some field uses"},
        {"fx/a.qfb.json", R"({"modules": [{"type": "particles", "modules": [{"type": "colour", "colour": "#FF12"}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0].colour: expected a colour \"#AARRGGBB\""},
        {"fx/a.qfb.json",
         R"({"modules": [{"type": "particles", "modules": [{"type": "lifetime", "seconds": {"range": [1]}}]}]})",
         "fx/a.qfb.json: key modules[0].modules[0].seconds.range: expected two numbers"},
        {"fx/a.qfb.json",
         R"({"variables": {"a": "b", "b": "a"}, "modules": [{"type": "particles", "modules": [
             {"type": "lifetime", "seconds": "a"}]}]})",
         "fx/a.qfb.json: key variables.b: expected a variable that does not stand for itself"},
        {"fx/a.qfb.json", "{\"duration\": 1,\n}", "fx/a.qfb.json: line 2: expected well-formed JSON"},
        {"art/a.qfb.json", "{}", "art/a.qfb.json: expected an effect under fx/, where the game reads them"},
    };
    // No fault here needs another source to reach its message, so nothing is put beside them.
    expectEachFaultFails(faults, {});
}

} // namespace
