// Effect body writer (see effect_writer.h).
#include "tools/content/effect_writer.h"

#include "tools/content/asset_dependency_writer.h"
#include "tools/content/package_writer.h"

#include <cstring>
#include <initializer_list>

// Builds effect files from descriptions, with small writers for values, curves, shapes and the
// module base at the bottom and writeEffectFile at the top. The module functions each return a
// type number with a finished body, which the file writer later copies in unchanged. Data is
// appended in order without field tags, so the order of calls and the type numbers are what give
// the bytes their meaning.
void appendEffectInt(std::string& out, int32_t value) {
    appendLittleEndianWord(out, uint32_t(value));
}

void appendEffectFloat(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    appendLittleEndianWord(out, bits);
}

void appendEffectName(std::string& out, const std::string& name) {
    out += name;
    out.push_back('\0');
    // The padding counts from the start of the name, not of out, so alignment holds only if out
    // was aligned before. "smoke" takes 5 + 1 bytes and two more zeros, 8 in all; an empty name
    // takes 4 zeros.
    for (size_t used = name.size() + 1; used % 4 != 0; ++used) {
        out.push_back('\0');
    }
}

// Sets only the constant. The curve's type keeps its default, and writeDynamicFloat writes the
// constant only for type 0.
SDynamicFloatDesc constantCurve(float value) {
    SDynamicFloatDesc curve;
    curve.constant = value;
    return curve;
}

void writeKeyFrameControl(std::string& out, const SKeyFrameControlDesc& curve) {
    appendEffectInt(out, curve.version);
    appendEffectInt(out, curve.type);
    // The count comes from the list, and each key then takes two floats, so three keys add 24
    // bytes after the three head words.
    appendEffectInt(out, int32_t(curve.keys.size()));
    for (const auto& key : curve.keys) {
        appendEffectFloat(out, key.first);
        appendEffectFloat(out, key.second);
    }
}

void writeWaveform(std::string& out, const SWaveformDesc& wave) {
    appendEffectInt(out, wave.version);
    appendEffectInt(out, wave.type);
    appendEffectFloat(out, wave.bias);
    appendEffectFloat(out, wave.amplitude);
    appendEffectFloat(out, wave.frequency);
    appendEffectFloat(out, wave.phaseShift);
}

void writeDynamicFloat(std::string& out, const SDynamicFloatDesc& curve) {
    appendEffectInt(out, curve.version);
    appendEffectInt(out, curve.timeScaled);
    appendEffectInt(out, curve.type);
    // The type decides which one of the three forms follows the head. With another type nothing
    // follows, and values set in the unused forms are left out.
    if (curve.type == 0) {
        appendEffectFloat(out, curve.constant);
    } else if (curve.type == 1) {
        writeKeyFrameControl(out, curve.keyFrames);
    } else if (curve.type == 2) {
        writeWaveform(out, curve.waveform);
    }
}

void writeColorCurve(std::string& out, const SColorCurveDesc& curve) {
    appendEffectInt(out, curve.version);
    appendEffectInt(out, curve.type);
    appendEffectInt(out, int32_t(curve.keys.size()));
    for (const SColorKeyDesc& k : curve.keys) {
        // The time comes first and alpha before red, green and blue, 20 bytes a key.
        for (float f : {k.time, k.a, k.r, k.g, k.b}) {
            appendEffectFloat(out, f);
        }
    }
}

namespace {

// The first n numbers, missing ones as 0.
void putNumbers(std::string& out, const std::vector<float>& numbers, size_t first, size_t n) {
    // Numbers beyond the asked range are left out, so a variable's body keeps its size whatever
    // the length of the list.
    for (size_t i = first; i < first + n; ++i) {
        appendEffectFloat(out, i < numbers.size() ? numbers[i] : 0.0f);
    }
}

void putFlags(std::string& out, const std::vector<int32_t>& flags, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        appendEffectInt(out, i < flags.size() ? flags[i] : 0);
    }
}

void putCurves(std::string& out, const std::vector<SDynamicFloatDesc>& curves, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // A missing curve is written as a default one, not as a run of zeros, because the length
        // of a curve depends on its type.
        writeDynamicFloat(out, i < curves.size() ? curves[i] : SDynamicFloatDesc());
    }
}

void putRecords(std::string& out, const std::vector<std::pair<float, float>>& records) {
    // The count has to lead, as the number of pairs is not fixed by the variable's type.
    appendEffectInt(out, int32_t(records.size()));
    for (const auto& r : records) {
        appendEffectFloat(out, r.first);
        appendEffectFloat(out, r.second);
    }
}

} // namespace

void writeVariableBody(std::string& out, const SEffectVariableDesc& v) {
    const std::vector<float>& n = v.numbers;
    // The type itself is not written here: writeEffectFile lists the types of all variables before
    // the first body. A case must therefore write exactly the fields its number implies. Type 15,
    // for example, writes six floats and one flag, 28 bytes, even when the description's lists are
    // empty.
    switch (v.type) {
    case 2:
        putNumbers(out, n, 0, 1);
        break;
    case 3:
    case 4:
    case 5:
        putNumbers(out, n, 0, 2);
        break;
    case 6:
    case 7:
        putRecords(out, v.records);
        break;
    case 8:
        // The name goes before the numbers, and its padding to 4 bytes keeps the floats after it
        // in step.
        appendEffectName(out, v.name);
        putNumbers(out, n, 0, 3);
        break;
    case 9:
        putCurves(out, v.curves, 1);
        break;
    case 10:
        putCurves(out, v.curves, 2);
        break;
    case 11:
        putCurves(out, v.curves, 1);
        putNumbers(out, n, 0, 1);
        break;
    case 13:
    case 23:
        putNumbers(out, n, 0, 3);
        break;
    case 14:
    case 25:
        putNumbers(out, n, 0, 6);
        break;
    case 15:
        putNumbers(out, n, 0, 6);
        putFlags(out, v.flags, 1);
        break;
    case 16:
        putNumbers(out, n, 0, 4);
        break;
    case 17:
        putNumbers(out, n, 0, 4);
        putFlags(out, v.flags, 1);
        break;
    case 18:
        appendEffectName(out, v.name);
        putNumbers(out, n, 0, 4);
        break;
    case 19:
        appendEffectInt(out, v.references[0]);
        appendEffectInt(out, v.references[1]);
        break;
    case 20:
        putNumbers(out, n, 0, 3);
        putCurves(out, v.curves, 1);
        break;
    case 21:
    case 26:
        putCurves(out, v.curves, 3);
        break;
    case 24:
        putFlags(out, v.flags, 3);
        break;
    case 28:
        appendEffectInt(out, int32_t(v.colour));
        break;
    case 29:
        writeColorCurve(out, v.colourCurve);
        break;
    case 30:
        appendEffectName(out, v.name);
        putNumbers(out, n, 0, 3);
        break;
    case 31:
        appendEffectName(out, v.name);
        appendEffectInt(out, int32_t(v.colour));
        break;
    default:
        break; // kinds that create nothing have no body
    }
}

void writeFramesBlock(std::string& out, const std::vector<SRefFrameDesc>& frames) {
    appendEffectInt(out, int32_t(frames.size()));
    // All types are written before the first body. A frame of type 4 followed by one of type 5
    // gives the count, the words 4 and 5, then four words and three words: 10 words in all. Frames
    // of other types have only their entry in the type list.
    for (const SRefFrameDesc& f : frames) {
        appendEffectInt(out, f.type);
    }
    for (const SRefFrameDesc& f : frames) {
        if (f.type == 4) {
            appendEffectInt(out, f.positionFrame);
            appendEffectInt(out, f.orientationFrame);
            appendEffectInt(out, f.position);
            appendEffectInt(out, f.orientation);
        } else if (f.type == 5) {
            appendEffectInt(out, f.parentFrame);
            appendEffectInt(out, f.orientation);
            appendEffectInt(out, f.keepFlag);
        }
    }
}

// Writes the two common fields and then those of the shape's type, but not the type. The caller
// has to store it where it is needed, as writeModuleBase does just before its call.
void writeShapeBody(std::string& out, const SShapeDesc& s) {
    appendEffectInt(out, s.surfaceOnly);
    appendEffectFloat(out, s.thickness);
    switch (s.type) {
    case 3:
        // The flag does not change the layout: all radii are written whether it is set or not.
        appendEffectInt(out, s.nonUniform);
        for (float r : s.radii) {
            appendEffectFloat(out, r);
        }
        appendEffectInt(out, s.hemisphere);
        break;
    case 4:
        for (float e : s.size) {
            appendEffectFloat(out, e);
        }
        appendEffectInt(out, s.normalAlongZ);
        break;
    case 5:
        // Both radii are written here and in type 6, even when the elliptical flag is 0.
        appendEffectInt(out, s.elliptical);
        appendEffectFloat(out, s.radiusX);
        appendEffectFloat(out, s.radiusY);
        appendEffectFloat(out, s.height);
        break;
    case 6:
        appendEffectInt(out, s.elliptical);
        appendEffectFloat(out, s.radiusX);
        appendEffectFloat(out, s.radiusY);
        appendEffectInt(out, s.doubleSided);
        appendEffectInt(out, s.scatterNormal);
        break;
    case 7:
        appendEffectFloat(out, s.radiusBottom);
        appendEffectFloat(out, s.radiusTop);
        appendEffectFloat(out, s.height);
        break;
    default:
        break; // the infinite volume and the point have only the common fields
    }
}

// The part that begins a module's body, also used for the effect itself at the end of the file.
// The fields after the shape move with the shape's size, so they have no fixed offset.
void writeModuleBase(std::string& out, const SModuleBaseDesc& m) {
    appendEffectInt(out, m.frame);
    appendEffectInt(out, m.shape.type);
    // Type -1 means no shape, and the type word then stands alone. Such a base without children
    // takes six words, 24 bytes.
    if (m.shape.type != -1) {
        writeShapeBody(out, m.shape);
    }
    appendEffectInt(out, m.region);
    appendEffectInt(out, m.enabled);
    appendEffectInt(out, m.renderKey);
    appendEffectInt(out, int32_t(m.children.size()));
    for (int32_t child : m.children) {
        appendEffectInt(out, child);
    }
}

void writeShapeModuleBody(std::string& out, const SModuleBaseDesc& module, const SShapeDesc& volume) {
    writeModuleBase(out, module);
    // Only the volume's body is written, without its type, unlike the shape inside the base. The
    // module's type has to tell which fields these are.
    writeShapeBody(out, volume);
}

void writeParticleSystemBody(std::string& out, const SModuleBaseDesc& module, const SParticleSystemDesc& system) {
    writeModuleBase(out, module);
    appendEffectInt(out, system.particleSize);
    // A count of -1 takes the length of the list. Another value changes this word only, and the
    // offsets in the list are still all written, so the count can differ from the data.
    appendEffectInt(out, system.offsetCount == -1 ? int32_t(system.offsets.size()) : system.offsetCount);
    for (int32_t offset : system.offsets) {
        appendEffectInt(out, offset);
    }
}

void writeEmitterBody(std::string& out, const SModuleBaseDesc& module, const SEmitterDesc& e) {
    writeModuleBase(out, module);
    for (int32_t word : {e.useNormal, e.normalSpeed, e.rate, e.burstMode, e.burstCount, e.burstInterval}) {
        appendEffectInt(out, word);
    }
}

void writeSkeletalEmitterBody(std::string& out, const SModuleBaseDesc& module, const SSkeletalEmitterDesc& e) {
    writeModuleBase(out, module);
    // Added as it stands, with no count or padding, so its length shifts the bone count and the
    // bones after it.
    out += e.unnamed;
    // As with the offsets above, -1 means the real number and another value leaves the bones
    // written unchanged.
    appendEffectInt(out, e.boneCount == -1 ? int32_t(e.bones.size()) : e.boneCount);
    for (const SSkeletalBoneDesc& b : e.bones) {
        appendEffectInt(out, b.enabled);
        appendEffectFloat(out, b.size);
        appendEffectFloat(out, b.density);
    }
}

// Ties the type number to the writer of its body. The two travel together because the file stores
// them apart, the types in one list and the bodies after it.
SEffectModuleDesc particleSystemModule(const SModuleBaseDesc& module, const SParticleSystemDesc& system) {
    SEffectModuleDesc m;
    m.type = 1;
    writeParticleSystemBody(m.body, module, system);
    return m;
}

SEffectModuleDesc emitterModule(const SModuleBaseDesc& module, const SEmitterDesc& emitter) {
    SEffectModuleDesc m;
    m.type = 2;
    writeEmitterBody(m.body, module, emitter);
    return m;
}

SEffectModuleDesc skeletalEmitterModule(const SModuleBaseDesc& module, const SSkeletalEmitterDesc& emitter) {
    SEffectModuleDesc m;
    m.type = 24;
    writeSkeletalEmitterBody(m.body, module, emitter);
    return m;
}

// ---- Behaviour, collision, meta-effect and renderer modules --------------------------------

namespace {

// Gives a module whose body already holds the base, so callers only append their own fields. Those
// have to come after it.
SEffectModuleDesc startModule(int32_t type, const SModuleBaseDesc& module) {
    SEffectModuleDesc m;
    m.type = type;
    writeModuleBase(m.body, module);
    return m;
}

// Takes whole numbers only: a float variable in the braces would not compile as int32_t. Float
// fields therefore go through appendEffectFloat in calls of their own, which also splits the runs
// of words around them.
void appendWords(std::string& out, std::initializer_list<int32_t> words) {
    for (int32_t word : words) {
        appendEffectInt(out, word);
    }
}

// The four words shared by the two collision modules, types 19 and 23, which both put the contact
// effect's name after them.
void appendBounce(std::string& out, const SBounceDesc& b) {
    appendWords(out, {b.separate, b.bounce, b.normalBounce, b.tangentBounce});
}

} // namespace

// For module types whose own data is a single variable word. The caller picks the type, and the
// body is the same for each.
SEffectModuleDesc variableModule(int32_t type, const SModuleBaseDesc& module, int32_t variable) {
    SEffectModuleDesc m = startModule(type, module);
    appendEffectInt(m.body, variable);
    return m;
}

SEffectModuleDesc initialSizeModule(const SModuleBaseDesc& module, const SInitialSizeDesc& s) {
    SEffectModuleDesc m = startModule(4, module);
    appendWords(m.body, {s.useAspect, s.aspect, s.sizeX, s.sizeY});
    return m;
}

SEffectModuleDesc initialOrientationModule(const SModuleBaseDesc& module, const SInitialOrientationDesc& o) {
    SEffectModuleDesc m = startModule(5, module);
    appendWords(m.body, {o.orientation, o.mode});
    return m;
}

SEffectModuleDesc dragModule(const SModuleBaseDesc& module, const SVariableAndModeDesc& d) {
    SEffectModuleDesc m = startModule(10, module);
    // The same two words as in attractionModule below; only the type number, 10 or 11, tells the
    // modules apart.
    appendWords(m.body, {d.variable, d.mode});
    return m;
}

SEffectModuleDesc attractionModule(const SModuleBaseDesc& module, const SVariableAndModeDesc& a) {
    SEffectModuleDesc m = startModule(11, module);
    appendWords(m.body, {a.variable, a.mode});
    return m;
}

SEffectModuleDesc sizeMultiplierModule(const SModuleBaseDesc& module, const SSizeMultiplierDesc& s) {
    SEffectModuleDesc m = startModule(12, module);
    appendWords(m.body, {s.x, s.y, s.z});
    return m;
}

SEffectModuleDesc colorModule(const SModuleBaseDesc& module, const SColorCurveDesc& curve) {
    SEffectModuleDesc m = startModule(13, module);
    writeColorCurve(m.body, curve);
    return m;
}

SEffectModuleDesc animatedTextureModule(const SModuleBaseDesc& module, const SAnimatedTextureDesc& a) {
    SEffectModuleDesc m = startModule(14, module);
    appendEffectInt(m.body, a.playMode);
    // The float stands between whole words, which is why this body needs three calls to keep its
    // order.
    appendEffectFloat(m.body, a.frameRate);
    appendWords(m.body, {a.frameCount, a.blendFrames, a.startFrame});
    return m;
}

// Has no fields of its own, so the body ends with the base.
SEffectModuleDesc orientWithVelocityModule(const SModuleBaseDesc& module) {
    return startModule(15, module);
}

SEffectModuleDesc quadRendererModule(const SModuleBaseDesc& module, const SQuadRendererDesc& q) {
    SEffectModuleDesc m = startModule(16, module);
    appendWords(m.body, {q.billboardAxis, q.billboardStyle, q.destBlend, q.sortMode, q.polyFlagBit7, q.polyFlagBit6});
    // The texture and material names are both written whatever useMaterial says. An unused empty
    // name still takes its 4 zero bytes, which keeps the following fields in place.
    appendEffectName(m.body, q.texture);
    appendEffectInt(m.body, q.useMaterial);
    appendEffectName(m.body, q.material);
    appendEffectInt(m.body, q.roundNormals);
    appendEffectFloat(m.body, q.flipUChance);
    appendEffectFloat(m.body, q.flipVChance);
    appendWords(m.body, {q.pivot, q.lit});
    return m;
}

SEffectModuleDesc stripRendererModule(const SModuleBaseDesc& module, const SStripRendererDesc& s) {
    SEffectModuleDesc m = startModule(17, module);
    appendWords(m.body, {s.facing, s.destBlend});
    appendEffectName(m.body, s.texture);
    appendEffectInt(m.body, s.useMaterial);
    appendEffectName(m.body, s.material);
    // Splits the words around it because it is a float; the names before it are padded, so it
    // stays on a 4-byte step from the start of the texture name.
    appendEffectFloat(m.body, s.textureRepeat);
    appendWords(m.body, {s.textureScroll, s.lit});
    return m;
}

SEffectModuleDesc metaEffectModule(const SModuleBaseDesc& module, const SMetaEffectDesc& meta) {
    SEffectModuleDesc m = startModule(18, module);
    // The effect is referred to by name and not embedded, so its own data is not part of this
    // body.
    appendEffectName(m.body, meta.effect);
    appendWords(m.body, {meta.startAt, meta.follow});
    return m;
}

SEffectModuleDesc collisionPlaneModule(const SModuleBaseDesc& module, const SCollisionPlaneDesc& p) {
    SEffectModuleDesc m = startModule(19, module);
    appendEffectInt(m.body, p.groundPlane);
    appendEffectFloat(m.body, p.groundOffset);
    // The kill flag and the bounce words are both written, whichever of them is in use.
    appendEffectInt(m.body, p.kill);
    appendBounce(m.body, p.bounce);
    appendEffectName(m.body, p.contactEffect);
    return m;
}

SEffectModuleDesc modelRendererModule(const SModuleBaseDesc& module, const SModelRendererDesc& model) {
    SEffectModuleDesc m = startModule(20, module);
    appendEffectName(m.body, model.model);
    appendWords(m.body, {model.pivot, model.lit});
    return m;
}

SEffectModuleDesc deformableModelRendererModule(const SModuleBaseDesc& module, const SModelRendererDesc& model) {
    SEffectModuleDesc m = startModule(21, module);
    appendEffectName(m.body, model.model);
    // This name is the one difference in layout from type 20, where the pivot follows the model
    // name directly. The animation field is not written for type 20.
    appendEffectName(m.body, model.animation);
    appendWords(m.body, {model.pivot, model.lit});
    return m;
}

SEffectModuleDesc collisionModule(const SModuleBaseDesc& module, const SCollisionDesc& c) {
    SEffectModuleDesc m = startModule(23, module);
    // Starts with a name where the plane module has its ground flag and offset; from the kill flag
    // on, the two layouts are the same.
    appendEffectName(m.body, c.name);
    appendEffectInt(m.body, c.kill);
    appendBounce(m.body, c.bounce);
    appendEffectName(m.body, c.contactEffect);
    return m;
}

// Like orientWithVelocityModule, only the base: the type number alone sets it apart.
SEffectModuleDesc regionModule(const SModuleBaseDesc& module) {
    return startModule(25, module);
}

// Does not use startModule, because writeShapeModuleBody writes the base itself and it would then
// stand in the body twice. The type must suit volume.type, whose number is not stored for the
// volume.
SEffectModuleDesc shapeVolumeModule(int32_t type, const SModuleBaseDesc& module, const SShapeDesc& volume) {
    SEffectModuleDesc m;
    m.type = type;
    writeShapeModuleBody(m.body, module, volume);
    return m;
}

// Writes the base itself, so it has to be given a body that does not hold one yet.
void writeSoundEffectBody(std::string& out, const SModuleBaseDesc& module, const std::string& cueName) {
    writeModuleBase(out, module);
    appendEffectName(out, cueName);
}

SEffectModuleDesc soundEffectModule(const SModuleBaseDesc& module, const std::string& cueName) {
    SEffectModuleDesc m;
    m.type = 22;
    writeSoundEffectBody(m.body, module, cueName);
    return m;
}

std::string writeEffectFile(const SEffectFileDesc& e) {
    std::string out;
    appendEffectInt(out, e.version);
    // Pads to a multiple of 4 from the file's start: with no names the list ends at 4 + 16 + 1 =
    // 21 and is filled to 24. The words after it thus start aligned.
    appendDependencyList(out, e.dependencies);
    appendEffectFloat(out, e.defaultDuration);
    appendEffectFloat(out, e.sortBias);
    appendEffectInt(out, int32_t(e.variables.size()));
    // Types first, bodies after, both in list order, since a body carries no type or length of its
    // own.
    for (const SEffectVariableDesc& v : e.variables) {
        appendEffectInt(out, v.type);
    }
    for (const SEffectVariableDesc& v : e.variables) {
        writeVariableBody(out, v);
    }
    writeFramesBlock(out, e.frames);
    // With a moduleCount other than -1 the stored count may differ from the types and bodies
    // below, which still follow the list.
    appendEffectInt(out, e.moduleCount == -1 ? int32_t(e.modules.size()) : e.moduleCount);
    for (const SEffectModuleDesc& m : e.modules) {
        appendEffectInt(out, m.type);
    }
    for (const SEffectModuleDesc& m : e.modules) {
        // Copied without a check against the type, so a module built by hand must hold the whole
        // body, base included, that its type calls for.
        out += m.body;
    }
    // The effect's own base comes last, after the modules. It has no type word in front, as its
    // place at the end marks it.
    writeModuleBase(out, e.effect);
    return out;
}

// The name is used as given, without a change of case or slashes: "fire" gives "fx/fire.qfb". The
// chunk below takes the bare name instead.
std::string effectFilePath(const std::string& name) {
    return "fx/" + name + ".qfb";
}

void addEffectChunk(CPackageWriter& package, const std::string& name, const SEffectFileDesc& effect) {
    package.addChunk("_qfx", name, writeEffectFile(effect));
}
