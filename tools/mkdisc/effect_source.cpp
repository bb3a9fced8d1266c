// An effect (".qfb", under fx/, where the game caches effects by name) from JSON:
//   {"duration": 0.5, "sortBias": 0, "sound": "PickupHit",
//    "variables": {"spray": {"range": [2, 6]}},
//    "frames": [{"name": "facing", "orient": {"parent": "faceCamera"}},
//               {"name": "above", "child": {"position": [0, 2, 0], "positionFrame": "effect"}}],
//    "modules": [{"type": "particles", "modules": [
//                   {"type": "emitter", "shape": {"sphere": {"radius": 0.5}}, "burst": {"count": 12}},
//                   {"type": "lifetime", "seconds": 0.8},
//                   {"type": "quads", "frame": "facing", "texture": "fx/Spark", "blend": "add"}]}]}
// "duration" is the effect's own length in seconds when a start gives none (0: as long as its
// modules run), "sortBias" moves it in the draw order of see-through things, and "sound", when
// given, adds a module that plays that cue of the sound definitions as the effect starts.
// Every key may be left out: an effect without modules plays nothing, which is what an effect
// the content does not draw yet needs to be, a name the game finds.
//
// "modules" is the effect's tree: each module an object with its "type", the keys its type
// takes, and the keys every module takes: "frame" (a frame's name; "effect" when left out),
// "shape" (an emitter's volume), "region" (the name of a region module that limits it),
// "enabled", "renderKey", "name" (for regions) and "modules" (its children: a particle
// system's parts, a region's volumes). Values the engine reads from variables are given as
// effect_variables.h says. Frames are "effect", "world", "screen", "none", "velocity",
// "faceCamera" or the name of one of the source's "frames", each "child" (placed by
// "position" and "orientation" in "positionFrame" and "orientationFrame") or "orient" (turned
// by "orientation" from "parent"). The types and their keys are in kEffectModuleTypes below.
#include "tools/content/effect_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/effect_variables.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The effect reader's names are fields of 256 bytes with their terminator.
constexpr size_t kEffectLongestName = 255;
// A day: far past any effect's life, and still exact in a float's seconds.
constexpr float kEffectLongestDuration = 86400.0f;
// The effect's module array and a module's child array.
constexpr size_t kEffectMostModules = 96;
constexpr size_t kEffectMostChildren = 32;
// The indexes run from 1 to 95, because entry 0 of the frame array is the effect's own frame, so
// the array holds at most 96 entries.
constexpr size_t kEffectMostFrames = 95; // and the effect's own
constexpr size_t kEffectMostBones = 150;

// The frame names every effect has, by their index in the file.
const std::pair<const char*, int32_t> kEffectSharedFrames[] = {{"effect", 0}, {"screen", -1},   {"world", -2},
                                                               {"none", -3},  {"velocity", -4}, {"faceCamera", -5}};

// What a module type is called in a source, its type id, the keys of its own, and the kinds of
// module it may hold.
enum class EEffectChildren { eNone, eParticleParts, eVolumes };
// One row of the table below. The row decides where a module may stand, which keys it accepts and
// which case of bodyOf() builds it.
struct SEffectModuleType {
    const char* name;
    int32_t type;
    // The keys that every type takes are added in write(). A key listed here but not read in
    // bodyOf() would be accepted and then dropped, and one read there but missing here is refused
    // before bodyOf() runs.
    std::vector<const char*> keys;
    EEffectChildren children;
};
// The ids are also used as plain numbers elsewhere: by isParticlePart() and isVolume(), in the
// parent tests of number(), as the cases of bodyOf() and as an offset into its volume shapes. A
// changed or added id has to be followed through all of these.
const SEffectModuleType kEffectModuleTypes[] = {
    {"particles", 1, {}, EEffectChildren::eParticleParts},
    {"emitter", 2, {"useNormal", "normalSpeed", "rate", "burst"}, EEffectChildren::eNone},
    {"velocity", 3, {"velocity"}, EEffectChildren::eNone},
    {"size", 4, {"width", "height", "aspect"}, EEffectChildren::eNone},
    {"orientation", 5, {"orientation", "mode"}, EEffectChildren::eNone},
    {"spin", 6, {"rate"}, EEffectChildren::eNone},
    {"colour", 7, {"colour"}, EEffectChildren::eNone},
    {"lifetime", 8, {"seconds"}, EEffectChildren::eNone},
    {"acceleration", 9, {"acceleration"}, EEffectChildren::eNone},
    {"drag", 10, {"drag", "bySpeed"}, EEffectChildren::eNone},
    {"attraction", 11, {"strength", "falloff"}, EEffectChildren::eNone},
    {"sizeOverLife", 12, {"scale", "x", "y", "z"}, EEffectChildren::eNone},
    {"colourOverLife", 13, {"keys"}, EEffectChildren::eNone},
    {"animatedTexture", 14, {"play", "framesPerSecond", "frames", "blend", "startFrame"}, EEffectChildren::eNone},
    {"orientWithVelocity", 15, {}, EEffectChildren::eNone},
    {"quads",
     16,
     {"billboard", "billboardToEye", "blend", "sort", "polyFlagBit7", "polyFlagBit6", "texture", "material",
      "roundNormals", "flipU", "flipV", "pivot", "lit"},
     EEffectChildren::eNone},
    {"strip", 17, {"facing", "blend", "texture", "material", "repeat", "scroll", "lit"}, EEffectChildren::eNone},
    {"metaEffect", 18, {"effect", "startAt", "follow"}, EEffectChildren::eNone},
    {"collisionPlane", 19, {"ground", "groundOffset", "kill", "bounce", "contactEffect"}, EEffectChildren::eNone},
    {"models", 20, {"model", "pivot", "lit"}, EEffectChildren::eNone},
    {"animatedModels", 21, {"model", "animation", "pivot", "lit"}, EEffectChildren::eNone},
    {"sound", 22, {"cue"}, EEffectChildren::eNone},
    {"collision", 23, {"kill", "bounce", "contactEffect"}, EEffectChildren::eNone},
    {"skeletalEmitter", 24, {"bones"}, EEffectChildren::eNone},
    {"region", 25, {}, EEffectChildren::eVolumes},
    {"sphereVolume", 26, {"volume"}, EEffectChildren::eNone},
    {"boxVolume", 27, {"volume"}, EEffectChildren::eNone},
    {"cylinderVolume", 28, {"volume"}, EEffectChildren::eNone},
    {"coneVolume", 29, {"volume"}, EEffectChildren::eNone},
};

// A module type of a particle system's parts: everything between the emitter and the skeletal
// emitter but the system itself, the region and its volumes, and the sound.
bool isParticlePart(int32_t type) {
    // Id 22, the sound, falls in the gap between the ranges, so number() refuses a sound inside a
    // particle system and takes it at the top of the effect. Id 1 is outside them too, so systems
    // do not nest.
    return (type >= 2 && type <= 21) || type == 23 || type == 24;
}
// bodyOf() subtracts 26 from these ids to index its table of volume shapes, so the four must stay
// consecutive.
bool isVolume(int32_t type) {
    return type >= 26 && type <= 29;
}

// The fallback stands in for an absent key alone; a key that is present is read with boolean(),
// whatever it holds. The description given to at() can be empty because has() has already found
// the key.
bool flagOf(const CJsonValue& module, const char* key, bool fallback) {
    return module.has(key) ? module.at(key, "").boolean() : fallback;
}

// Reads a name that must be given and must not be empty. The same description `what` serves both
// for a missing key and for an empty text, so it should read as the thing that was expected there.
std::string nameOf(const CJsonValue& module, const char* key, const char* what) {
    const std::string name = module.at(key, what).text(kEffectLongestName);
    if (name.empty()) {
        module.at(key, "").fail(what);
    }
    return name;
}

// A texture or material of the disc, "fx/Spark", as the engine names it ("fx\Spark").
std::string engineNameOf(const CJsonValue& module, const char* key) {
    std::string name = nameOf(module, key, "the name of a texture or material under art/, such as \"fx/Spark\"");
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// Reads a shape written as an object with exactly one key, the shape's name, whose value holds its
// sizes. {"sphere": {"radius": 0.5}} matches kShapes[2], becomes type 3 and gets all three radii
// set to 0.5. With volumeOnly the shapes a region cannot hold are refused as well.
SShapeDesc shapeOf(const CJsonValue& value, bool volumeOnly) {
    const std::vector<std::string> keys = value.keys();
    // The order is part of the file format: a shape's type id is its place here plus one, and the
    // cases below rely on those ids.
    static const char* const kShapes[] = {"infinite", "point", "sphere", "box", "cylinder", "disk", "cone"};
    int kind = -1;
    // With no key, or with two or more, the search is skipped and `kind` stays -1, so the failure
    // below covers those cases as well as an unknown name.
    if (keys.size() == 1) {
        for (int i = 0; i < 7; ++i) {
            kind = keys[0] == kShapes[i] ? i : kind;
        }
    }
    if (kind < 0) {
        value.fail("one key of \"infinite\", \"point\", \"sphere\", \"box\", \"cylinder\", \"disk\", \"cone\"");
    }
    SShapeDesc shape;
    shape.type = kind + 1;
    const CJsonValue s = value.at(kShapes[kind], "");
    if (!s.isObject()) {
        s.fail("an object of the shape's sizes (it may be empty)");
    }
    // Surface and thickness are common to all the shapes, so they are read before the switch, and
    // each case must list them again among the keys it allows.
    shape.surfaceOnly = flagOf(s, "surface", false) ? 1 : 0;
    shape.thickness = s.numberOr("thickness", 0.0f);
    // Each case names the keys its own shape takes, so a size that belongs to another shape is
    // refused rather than ignored. A size left out takes the default given here, or else the one
    // in SShapeDesc.
    switch (shape.type) {
    case 3:
        s.allowOnly({"surface", "thickness", "radius", "radii", "hemisphere"});
        // "radii" takes precedence: when it is given, "radius" is not read and the sphere is
        // marked as non-uniform, even if the three numbers are equal.
        if (s.has("radii")) {
            shape.nonUniform = 1;
            effectTripleOf(s.at("radii", ""), shape.radii);
        } else {
            shape.radii[0] = shape.radii[1] = shape.radii[2] = s.numberOr("radius", 1.0f);
        }
        shape.hemisphere = flagOf(s, "hemisphere", false) ? 1 : 0;
        break;
    case 4:
        s.allowOnly({"surface", "thickness", "size", "normalAlongZ"});
        // Without "size" the box keeps the size that SShapeDesc starts with.
        if (s.has("size")) {
            effectTripleOf(s.at("size", ""), shape.size);
        }
        shape.normalAlongZ = flagOf(s, "normalAlongZ", false) ? 1 : 0;
        break;
    case 5:
    case 6:
        // Cylinder (5) and disk (6) share the reading below but not their keys: "height" is the
        // cylinder's, "doubleSided" and "scatterNormal" are the disk's. As the foreign keys are
        // refused here, a disk ends up with height 1 and a cylinder with both flags 0.
        s.allowOnly(shape.type == 5 ? std::vector<const char*>{"surface", "thickness", "radius", "radii", "height"}
                                    : std::vector<const char*>{"surface", "thickness", "radius", "radii", "doubleSided",
                                                               "scatterNormal"});
        // The single radius is set first and serves as the default of 1; "radii" then overwrites
        // both axes when it is given.
        shape.radiusX = shape.radiusY = s.numberOr("radius", 1.0f);
        if (s.has("radii")) {
            const std::vector<CJsonValue> radii = s.at("radii", "").items(2);
            // items(2) bounds the list from above, so this test is what catches an empty list or a
            // single number before radii[1] is read.
            if (radii.size() != 2) {
                s.at("radii", "").fail("two radii [x, y]");
            }
            shape.elliptical = 1;
            shape.radiusX = radii[0].number();
            shape.radiusY = radii[1].number();
        }
        shape.height = s.numberOr("height", 1.0f);
        shape.doubleSided = flagOf(s, "doubleSided", false) ? 1 : 0;
        shape.scatterNormal = flagOf(s, "scatterNormal", false) ? 1 : 0;
        break;
    case 7:
        s.allowOnly({"surface", "thickness", "bottom", "top", "height"});
        shape.radiusBottom = s.numberOr("bottom", 1.0f);
        shape.radiusTop = s.numberOr("top", 2.0f);
        shape.height = s.numberOr("height", 1.0f);
        break;
    // Infinite (1) and point (2) have no sizes of their own.
    default:
        s.allowOnly({"surface", "thickness"});
        break;
    }
    // This leaves types 3, 4, 5 and 7, the same four that bodyOf() compares with the volume's
    // module type. A change to one list needs the same change in the other.
    if (volumeOnly && (shape.type < 3 || shape.type == 6)) {
        value.fail("a sphere, box, cylinder or cone, the volumes a region holds");
    }
    return shape;
}

// The source's effect as the writer takes it.
class CEffectSource {
  public:
    // Reads the variables and the frames, so that both are ready before take() walks the modules.
    explicit CEffectSource(const CJsonValue& root);
    // To be called once: it uses up the variables and the modules, and the region names it gathers
    // stay behind in the map.
    SEffectFileDesc take();

  private:
    // Module indices and types are known before any body is written (children and regions
    // may name later modules), so the tree is walked twice: once to number it, once to write.
    void number(const CJsonValue& module, int32_t parentType);
    // Returns the module's index, which the caller puts in its list of children. It must visit
    // modules in the same order as number(), or the indexes would no longer agree with those
    // stored for the regions.
    int32_t write(const CJsonValue& module);
    SModuleBaseDesc baseOf(const CJsonValue& module, int32_t type, std::vector<int32_t> children);
    SEffectModuleDesc bodyOf(const CJsonValue& module, int32_t type, const SModuleBaseDesc& base);
    int32_t frameOf(const CJsonValue& value) const;
    void readFrames(const CJsonValue& frames);
    // The fallbacks in this class follow the kind: -3 for most floats, -4 for vectors, -5 for
    // orientations and -6 for colours. The floats "startFrame", "scroll" and "startAt" use -2
    // instead.
    int32_t variable(const CJsonValue& module, const char* key, EEffectValueKind kind, int32_t fallback);
    SBounceDesc bounceOf(const CJsonValue& module);

    CJsonValue mRoot;
    // Must stay declared before mVariables: members are initialised in the order of their
    // declaration, and mVariables is built from this pointer, which is null when the source has no
    // "variables".
    std::unique_ptr<CJsonValue> mVariablesValue;
    CEffectVariables mVariables;
    // The shared names map to 0 and below, the source's own frames to 1 and above.
    std::map<std::string, int32_t> mFrameIndex;
    // Filled by number() and read by baseOf(), which is why a module may name a region that comes
    // after it in the source.
    std::map<std::string, int32_t> mRegionIndex;
    std::vector<const SEffectModuleType*> mTypes; // by module index
    // Gets its full size between the two walks and is then filled by index, since a module's
    // children are written before the module itself.
    std::vector<SEffectModuleDesc> mModules;
    // Starts with one default entry, the effect's own frame at index 0, which puts the source's
    // first frame at index 1.
    std::vector<SRefFrameDesc> mFrames = {SRefFrameDesc{}};
    // The next module index. Both walks count with it, so it has to go back to 0 between them.
    int32_t mNext = 0;
};

// Finds a module's row by its exact name. The reference points into the static table, so it stays
// valid after the call. For an unknown name the error lists all the types, built from the table so
// that a new row shows up by itself.
const SEffectModuleType& typeOf(const CJsonValue& module) {
    const std::string name = module.at("type", "the module's type").text(kEffectLongestName);
    for (const SEffectModuleType& t : kEffectModuleTypes) {
        if (name == t.name) {
            return t;
        }
    }
    std::string known;
    for (const SEffectModuleType& t : kEffectModuleTypes) {
        known += known.empty() ? std::string("\"") + t.name + "\"" : std::string(", \"") + t.name + "\"";
    }
    // No row is returned after this, so the function relies on fail() not coming back. The lookups
    // of frames and regions rely on the same.
    module.at("type", "").fail("a module type of " + known);
}

std::unique_ptr<CJsonValue> optionalAt(const CJsonValue& root, const char* key) {
    return root.has(key) ? std::make_unique<CJsonValue>(root.at(key, "")) : nullptr;
}

// The shared names go into the map before the source's frames are read, so that readFrames() finds
// them both as parents and as names already taken.
CEffectSource::CEffectSource(const CJsonValue& root)
    : mRoot(root), mVariablesValue(optionalAt(root, "variables")), mVariables(mVariablesValue.get()) {
    for (const auto& [name, index] : kEffectSharedFrames) {
        mFrameIndex[name] = index;
    }
    if (root.has("frames")) {
        readFrames(root.at("frames", ""));
    }
}

// Gives names their indexes in a first pass and builds the frames in a second. In the example at
// the top, "facing" becomes 1 and "above" becomes 2, whichever of them is placed in the other.
void CEffectSource::readFrames(const CJsonValue& frames) {
    const std::vector<CJsonValue> items = frames.items(kEffectMostFrames);
    // Names first: a frame may be placed in a later one.
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string name = nameOf(items[i], "name", "the frame's name");
        // The shared names are in the map already, so this refuses a frame called "world" as well
        // as a name used twice.
        if (mFrameIndex.count(name)) {
            items[i].at("name", "").fail("a frame name of its own, not \"" + name + "\" again");
        }
        // This must equal the place the second pass gives the frame in mFrames: one entry is there
        // from the start, and each item then adds exactly one, in the same order.
        mFrameIndex[name] = int32_t(i + 1);
    }
    for (const CJsonValue& item : items) {
        item.allowOnly({"name", "child", "orient"});
        SRefFrameDesc frame;
        // Equal answers mean that both keys are given or neither is, and each of these is refused.
        if (item.has("child") == item.has("orient")) {
            item.fail("one of \"child\" and \"orient\"");
        }
        if (item.has("child")) {
            const CJsonValue child = item.at("child", "");
            child.allowOnly({"positionFrame", "orientationFrame", "position", "orientation"});
            frame.type = 4;
            // A parent left out is frame 0, the effect's own, and this holds for
            // "orientationFrame" and for the parent of an "orient" frame too.
            frame.positionFrame = child.has("positionFrame") ? frameOf(child.at("positionFrame", "")) : 0;
            frame.orientationFrame = child.has("orientationFrame") ? frameOf(child.at("orientationFrame", "")) : 0;
            frame.position = variable(child, "position", EEffectValueKind::eVector, -4);
            frame.orientation = variable(child, "orientation", EEffectValueKind::eOrient, -5);
        } else {
            const CJsonValue orient = item.at("orient", "");
            orient.allowOnly({"parent", "orientation"});
            frame.type = 5;
            frame.parentFrame = orient.has("parent") ? frameOf(orient.at("parent", "")) : 0;
            frame.orientation = variable(orient, "orientation", EEffectValueKind::eOrient, -5);
        }
        // Index -3 is "none", which frameOf() accepts because a module may use it. A frame may
        // not, so it is refused here. The fields that this kind of frame does not set still hold
        // their defaults from SRefFrameDesc.
        for (int32_t parent : {frame.positionFrame, frame.orientationFrame, frame.parentFrame}) {
            if (parent == -3) {
                item.fail("a frame placed in a frame, not in \"none\"");
            }
        }
        mFrames.push_back(frame);
    }
}

// Needs the whole name map, so it is called after the first pass of readFrames() at the earliest.
// The names are matched exactly, including upper and lower case.
int32_t CEffectSource::frameOf(const CJsonValue& value) const {
    const std::string name = value.text(kEffectLongestName);
    auto found = mFrameIndex.find(name);
    if (found == mFrameIndex.end()) {
        value.fail("\"effect\", \"world\", \"screen\", \"none\", \"velocity\", \"faceCamera\" or a frame of "
                   "the source's \"frames\", not \"" +
                   name + "\"");
    }
    return found->second;
}

// Turns a value that a key holds into a reference to a variable, or gives the fallback index when
// the key is absent. The references go through mVariables, so its contents may be taken only after
// the last call of this.
int32_t CEffectSource::variable(const CJsonValue& module, const char* key, EEffectValueKind kind, int32_t fallback) {
    return module.has(key) ? mVariables.reference(module.at(key, ""), kind) : fallback;
}

// The first walk: checks that a module stands where its type may stand, gives it the next index
// and notes a region's name, then does the same for its children. A parentType of 0 means the top
// of the effect.
void CEffectSource::number(const CJsonValue& module, int32_t parentType) {
    const SEffectModuleType& type = typeOf(module);
    const bool inSystem = parentType == 1, inRegion = parentType == 25;
    // Both tests work in both directions: a system holds nothing but parts and parts stand nowhere
    // else, and the same goes for regions and volumes. An emitter at the top fails because
    // inSystem is false while isParticlePart(2) is true. A system in a system and a region in a
    // region fail too, so the tree is at most two levels deep.
    if (inSystem != isParticlePart(type.type) || inRegion != isVolume(type.type)) {
        if (inSystem) {
            module.fail("a part of a particle system: an emitter, a behaviour, a collision or a renderer");
        }
        if (inRegion) {
            module.fail("a volume of a region: \"sphereVolume\", \"boxVolume\", \"cylinderVolume\" or \"coneVolume\"");
        }
        module.fail(isVolume(type.type) ? "a volume inside a region's \"modules\""
                                        : "a particle system's part inside the system's \"modules\"");
    }
    // Tested before the index is taken, so the highest index is 95.
    if (size_t(mNext) >= kEffectMostModules) {
        module.fail("at most 96 modules in an effect");
    }
    // A module takes its index before its children do. The example at the top gives the particle
    // system 0, its emitter 1, the lifetime 2 and the quads 3.
    const int32_t index = mNext++;
    mTypes.push_back(&type);
    if (module.has("name")) {
        const std::string name = nameOf(module, "name", "the module's name");
        if (type.type != 25) {
            module.at("name", "").fail("a name only on a region, which other modules name");
        }
        // emplace() leaves an existing entry alone and reports it, so a second region of the same
        // name is refused instead of replacing the first.
        if (!mRegionIndex.emplace(name, index).second) {
            module.at("name", "").fail("a region name of its own, not \"" + name + "\" again");
        }
    }
    if (module.has("modules")) {
        // This asks just whether the type may hold modules at all. Which ones it may hold is
        // tested when number() is called for each child with this module's type.
        if (type.children == EEffectChildren::eNone) {
            module.at("modules", "").fail("no modules: only particle systems and regions hold modules");
        }
        for (const CJsonValue& child : module.at("modules", "").items(kEffectMostChildren)) {
            number(child, type.type);
        }
    }
}

// Fills what all module types have in common. It runs in the second walk, when the regions are all
// numbered and the children have their indexes.
SModuleBaseDesc CEffectSource::baseOf(const CJsonValue& module, int32_t type, std::vector<int32_t> children) {
    SModuleBaseDesc base;
    base.frame = module.has("frame") ? frameOf(module.at("frame", "")) : 0;
    if (module.has("shape")) {
        base.shape = shapeOf(module.at("shape", ""), false);
    } else if (type == 2) {
        module.fail("an emitter's \"shape\", where its particles start");
    }
    if (module.has("region")) {
        const CJsonValue region = module.at("region", "");
        auto found = mRegionIndex.find(region.text(kEffectLongestName));
        if (found == mRegionIndex.end()) {
            region.fail("the name of a region module of the effect");
        }
        base.region = found->second;
    }
    base.enabled = flagOf(module, "enabled", true) ? 1 : 0;
    base.renderKey = module.has("renderKey") ? module.at("renderKey", "").integer(-1000000, 1000000) : 1;
    base.children = std::move(children);
    return base;
}

// Reads a bounce given either as one value or as an object with "normal" and "tangent". Without
// the key the defaults of SBounceDesc stand.
SBounceDesc CEffectSource::bounceOf(const CJsonValue& module) {
    SBounceDesc bounce;
    if (!module.has("bounce")) {
        return bounce;
    }
    const CJsonValue b = module.at("bounce", "");
    // The value may be an object in either form, so the two key names decide. {"range": [0, 1]}
    // has neither and is read as one variable, while {"normal": 0.5} sets `separate` and leaves
    // the tangent at its fallback of -3.
    if (b.isObject() && (b.has("normal") || b.has("tangent"))) {
        b.allowOnly({"normal", "tangent"});
        bounce.separate = 1;
        bounce.normalBounce = variable(b, "normal", EEffectValueKind::eFloat, -3);
        bounce.tangentBounce = variable(b, "tangent", EEffectValueKind::eFloat, -3);
    } else {
        bounce.bounce = mVariables.reference(b, EEffectValueKind::eFloat);
    }
    return bounce;
}

// The second walk: refuses unknown keys, writes the children, then builds the module with their
// indexes and stores it in its own slot.
int32_t CEffectSource::write(const CJsonValue& module) {
    const SEffectModuleType& type = typeOf(module);
    std::vector<const char*> keys = {"type", "frame", "shape", "region", "enabled", "renderKey", "name", "modules"};
    keys.insert(keys.end(), type.keys.begin(), type.keys.end());
    module.allowOnly(keys);
    // Taken before the children are written, as in number(), so that both walks give a module the
    // same index.
    const int32_t index = mNext++;
    std::vector<int32_t> children;
    if (module.has("modules")) {
        for (const CJsonValue& child : module.at("modules", "").items(kEffectMostChildren)) {
            children.push_back(write(child));
        }
    }
    // A missing "modules" and an empty list are both refused for a region. A particle system
    // without parts passes.
    if (type.type == 25 && children.empty()) {
        module.fail("a region's \"modules\": the volumes it is made of");
    }
    const SModuleBaseDesc base = baseOf(module, type.type, std::move(children));
    mModules[size_t(index)] = bodyOf(module, type.type, base);
    return index;
}

// Builds the body for a type id from the keys of the module. write() has already refused the keys
// that the type does not take, so the cases need not look for strays.
SEffectModuleDesc CEffectSource::bodyOf(const CJsonValue& m, int32_t type, const SModuleBaseDesc& base) {
    using K = EEffectValueKind;
    const auto blendOf = [&m]() {
        return m.has("blend") ? m.at("blend", "").choice({"alpha", "add", "multiply", "invert", "opaque", "subtract"})
                              : 0;
    };
    switch (type) {
    case 1:
        return particleSystemModule(base);
    case 2: {
        SEmitterDesc e;
        // Giving "normalSpeed" switches the use of the normal on by itself. An explicit
        // "useNormal" overrides that, so false together with a speed stays off.
        e.useNormal = flagOf(m, "useNormal", m.has("normalSpeed")) ? 1 : 0;
        e.normalSpeed = variable(m, "normalSpeed", K::eFloat, -3);
        e.rate = variable(m, "rate", K::eFloat, -3);
        // A burst does not replace "rate": both are read, and both may be given. Without "burst"
        // the burst fields keep the defaults of SEmitterDesc.
        if (m.has("burst")) {
            const CJsonValue burst = m.at("burst", "");
            burst.allowOnly({"count", "interval"});
            e.burstMode = 1;
            e.burstCount = variable(burst, "count", K::eFloat, -3);
            e.burstInterval = variable(burst, "interval", K::eFloat, -3);
        }
        return emitterModule(base, e);
    }
    case 3:
        return variableModule(3, base, variable(m, "velocity", K::eVector, -4));
    case 4: {
        SInitialSizeDesc s;
        s.sizeX = variable(m, "width", K::eFloat, -3);
        // A given "height" wins over "aspect": the aspect is still stored, but useAspect is 0.
        // With "width" alone the size uses the aspect at its fallback.
        s.useAspect = m.has("height") ? 0 : 1;
        s.sizeY = variable(m, "height", K::eFloat, -3);
        s.aspect = variable(m, "aspect", K::eFloat, -3);
        return initialSizeModule(base, s);
    }
    case 5: {
        SInitialOrientationDesc o;
        o.orientation = variable(m, "orientation", K::eOrient, -5);
        o.mode = m.has("mode") ? m.at("mode", "").choice({"given", "inEffect", "alongVelocity"}) : 0;
        return initialOrientationModule(base, o);
    }
    case 6:
        // A spin's "rate" is an orientation, unlike the emitter's key of the same name, which is a
        // single number.
        return variableModule(6, base, variable(m, "rate", K::eOrient, -5));
    case 7:
        return variableModule(7, base, variable(m, "colour", K::eColour, -6));
    case 8:
        return variableModule(8, base, variable(m, "seconds", K::eFloat, -3));
    case 9:
        return variableModule(9, base, variable(m, "acceleration", K::eVector, -4));
    case 10:
        return dragModule(base, {variable(m, "drag", K::eFloat, -3), flagOf(m, "bySpeed", false) ? 1 : 0});
    case 11:
        return attractionModule(base,
                                {variable(m, "strength", K::eFloat, -3),
                                 m.has("falloff") ? m.at("falloff", "").choice({"none", "distance", "square"}) : 0});
    case 12: {
        // "scale" is one variable for all three axes; "x", "y" and "z" one each.
        if (m.has("scale")) {
            // The two forms exclude each other, even if just one axis is given next to "scale".
            if (m.has("x") || m.has("y") || m.has("z")) {
                m.fail("either \"scale\" or \"x\", \"y\" and \"z\"");
            }
            const int32_t scale = variable(m, "scale", K::eFloat, -3);
            return sizeMultiplierModule(base, {scale, scale, scale});
        }
        // An axis left out gets the fallback of -3, so the three need not be given together.
        return sizeMultiplierModule(
            base, {variable(m, "x", K::eFloat, -3), variable(m, "y", K::eFloat, -3), variable(m, "z", K::eFloat, -3)});
    }
    case 13:
        return colorModule(base, effectColourCurveOf(m.at("keys", "the colours over the particle's life")));
    case 14: {
        SAnimatedTextureDesc a;
        a.playMode = m.has("play") ? m.at("play", "").choice({"once", "loop", "pingPong"}) : 0;
        a.frameRate = m.numberOr("framesPerSecond", 1.0f);
        a.frameCount = m.has("frames") ? m.at("frames", "").integer(1, 1024) : 4;
        a.blendFrames = flagOf(m, "blend", false) ? 1 : 0;
        a.startFrame = variable(m, "startFrame", K::eFloat, -2);
        return animatedTextureModule(base, a);
    }
    case 15:
        return orientWithVelocityModule(base);
    case 16: {
        SQuadRendererDesc q;
        q.billboardAxis = m.has("billboard") ? m.at("billboard", "").choice({"none", "right", "up"}) : 0;
        q.billboardStyle = flagOf(m, "billboardToEye", false) ? 1 : 0;
        q.destBlend = blendOf();
        q.sortMode = m.has("sort") ? m.at("sort", "").choice({"none", "backToFront", "frontToBack"}) : 0;
        q.polyFlagBit7 = flagOf(m, "polyFlagBit7", false) ? 1 : 0;
        // This flag is on unless the source turns it off, unlike the other flags of the quads.
        q.polyFlagBit6 = flagOf(m, "polyFlagBit6", true) ? 1 : 0;
        // A material takes the place of the texture: "texture" is then allowed but not read.
        // Without a material the texture must be given. The strip below follows the same rule.
        if (m.has("material")) {
            q.useMaterial = 1;
            q.material = nameOf(m, "material", "a material's name");
        } else {
            q.texture = engineNameOf(m, "texture");
        }
        q.roundNormals = flagOf(m, "roundNormals", false) ? 1 : 0;
        q.flipUChance = m.numberOr("flipU", 0.0f);
        q.flipVChance = m.numberOr("flipV", 0.0f);
        q.pivot = variable(m, "pivot", K::eVector, -4);
        q.lit = flagOf(m, "lit", false) ? 1 : 0;
        return quadRendererModule(base, q);
    }
    case 17: {
        SStripRendererDesc s;
        s.facing = m.has("facing") ? m.at("facing", "").choice({"particle", "camera", "eye"}) : 0;
        s.destBlend = blendOf();
        if (m.has("material")) {
            s.useMaterial = 1;
            s.material = nameOf(m, "material", "a material's name");
        } else {
            s.texture = engineNameOf(m, "texture");
        }
        s.textureRepeat = m.numberOr("repeat", 1.0f);
        s.textureScroll = variable(m, "scroll", K::eFloat, -2);
        s.lit = flagOf(m, "lit", false) ? 1 : 0;
        return stripRendererModule(base, s);
    }
    case 18:
        // An effect carried by a particle follows it unless "follow" is false.
        return metaEffectModule(base, {nameOf(m, "effect", "the name of the effect each particle carries"),
                                       variable(m, "startAt", K::eFloat, -2), flagOf(m, "follow", true) ? 1 : 0});
    case 19: {
        SCollisionPlaneDesc p;
        p.groundPlane = flagOf(m, "ground", false) ? 1 : 0;
        p.groundOffset = m.numberOr("groundOffset", 0.0f);
        p.kill = flagOf(m, "kill", false) ? 1 : 0;
        p.bounce = bounceOf(m);
        p.contactEffect = m.has("contactEffect") ? nameOf(m, "contactEffect", "an effect's name") : "";
        return collisionPlaneModule(base, p);
    }
    // The two kinds of model share their keys except for "animation", which the table gives to
    // type 21 alone, so write() has refused it for type 20 before this point.
    case 20:
    case 21: {
        SModelRendererDesc r;
        r.model = nameOf(m, "model", "the model's name");
        if (type == 21) {
            // The fallback is the four letters NULL as a text, not a null pointer.
            r.animation = m.has("animation") ? nameOf(m, "animation", "an animation's name") : "NULL";
        }
        r.pivot = variable(m, "pivot", K::eVector, -4);
        r.lit = flagOf(m, "lit", false) ? 1 : 0;
        return type == 20 ? modelRendererModule(base, r) : deformableModelRendererModule(base, r);
    }
    case 22:
        return soundEffectModule(base, nameOf(m, "cue", "the name of a sound cue"));
    case 23: {
        SCollisionDesc c;
        c.kill = flagOf(m, "kill", false) ? 1 : 0;
        c.bounce = bounceOf(m);
        c.contactEffect = m.has("contactEffect") ? nameOf(m, "contactEffect", "an effect's name") : "";
        return collisionModule(base, c);
    }
    case 24: {
        SSkeletalEmitterDesc s;
        // An entry has no key that names its bone, so its place in the list is what tells it
        // apart. An empty object keeps such a place, with the bone enabled, size 1 and density 10.
        for (const CJsonValue& bone : m.at("bones", "the bones' entries").items(kEffectMostBones)) {
            bone.allowOnly({"enabled", "size", "density"});
            s.bones.push_back(
                {flagOf(bone, "enabled", true) ? 1 : 0, bone.numberOr("size", 1.0f), bone.numberOr("density", 10.0f)});
        }
        return skeletalEmitterModule(base, s);
    }
    case 25:
        return regionModule(base);
    // Types 26 to 29 are the ones left over. A new type in the table needs a case of its own
    // above: type 30 would land here and read index 4 of a table of four.
    default: {
        const SShapeDesc volume = shapeOf(m.at("volume", "the volume's shape"), true);
        static const int32_t kVolumeShape[] = {3, 4, 5, 7}; // types 26 to 29
        // A "cylinderVolume" has type 28, so index 2 gives shape 5, the cylinder. Any other shape
        // under its "volume" is refused, though a region could hold it.
        if (volume.type != kVolumeShape[type - 26]) {
            m.at("volume", "")
                .fail(std::string("the shape its type names: a ") + (type == 26   ? "sphere"
                                                                     : type == 27 ? "box"
                                                                     : type == 28 ? "cylinder"
                                                                                  : "cone"));
        }
        return shapeVolumeModule(type, base, volume);
    }
    }
}

// Runs the two walks and gathers the result. The order matters: the whole tree is numbered before
// anything is written, the sound's module is added after the walks, and the variables are taken
// last because writing still refers to them.
SEffectFileDesc CEffectSource::take() {
    SEffectFileDesc effect;
    effect.defaultDuration = mRoot.numberOr("duration", 0.0f);
    // Written as a negated range so that a value that is not a number fails as well. An absent
    // "duration" gives 0 and passes, so the key is known to be there when the error looks it up.
    if (!(effect.defaultDuration >= 0.0f && effect.defaultDuration <= kEffectLongestDuration)) {
        mRoot.at("duration", "").fail("a length in seconds from 0 to 86400");
    }
    effect.sortBias = mRoot.numberOr("sortBias", 0.0f);
    std::vector<CJsonValue> top;
    if (mRoot.has("modules")) {
        top = mRoot.at("modules", "").items(kEffectMostChildren);
    }
    for (const CJsonValue& module : top) {
        number(module, 0);
    }
    // The slots must exist before the second walk, which fills them by index.
    mModules.resize(size_t(mNext));
    mNext = 0;
    for (const CJsonValue& module : top) {
        effect.effect.children.push_back(write(module));
    }
    if (mRoot.has("sound")) {
        const std::string cue = mRoot.at("sound", "").text(kEffectLongestName);
        if (cue.empty()) {
            mRoot.at("sound", "").fail("the name of a sound cue");
        }
        // The sound takes one more place both among the modules and at the top. The walks may have
        // filled either to its limit, so 96 modules or 32 at the top leave no room, while 95 and
        // 31 do.
        if (mModules.size() >= kEffectMostModules || top.size() >= kEffectMostChildren) {
            mRoot.at("sound", "").fail("room for the cue's module: at most 96 modules, 32 at the top");
        }
        // The size before the module is added is the index it will get: 4 in the example at the
        // top. Coming last, it leaves the indexes already handed out unchanged.
        effect.effect.children.push_back(int32_t(mModules.size()));
        mModules.push_back(soundEffectModule(SModuleBaseDesc(), cue));
    }
    effect.variables = mVariables.take();
    effect.frames = mFrames;
    effect.modules = std::move(mModules);
    return effect;
}

} // namespace

// Turns one JSON source into one file of the disc at discPath. The first error ends the
// conversion, so no partly built effect is returned.
std::vector<SDiscFile> convertEffect(const std::string& source, const std::string& discPath, const std::string& text) {
    // rfind() with position 0 can match at the very start alone, which makes this a test of the
    // prefix. It comes before the parsing, so a wrong path is reported even if the JSON is broken.
    if (discPath.rfind("fx/", 0) != 0) {
        throw CSourceError(source, "", "an effect under fx/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    // This covers the keys of the outermost object. The frames, modules and shapes test their own
    // keys as they are read.
    root.allowOnly({"duration", "sortBias", "sound", "variables", "frames", "modules"});
    CEffectSource effect(root);
    return {{discPath, writeEffectFile(effect.take())}};
}
