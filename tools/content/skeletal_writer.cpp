// Skeletal asset writers (see skeletal_writer.h).
#include "tools/content/skeletal_writer.h"

#include "engine/ground/strings/string_utils.h"
#include "tools/content/asset_dependency_writer.h"

#include <cstring>

namespace {

// Serialises skeletons, animations and skinned models into strings, field after field, with
// nothing seeking back. Counts therefore precede their records, and data whose size must be stored
// first is built in a separate string. The shared put helpers write little-endian values and
// fixed-size names. Count overrides alter only the stored number, never the records that follow. A
// model file is its padded header followed by the packet data in the order of the packet headers.
void skelPutInt(std::string& out, int32_t v) {
    appendLittleEndianWord(out, uint32_t(v));
}
void skelPutFloat(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    appendLittleEndianWord(out, v);
}
// Keeps the low 16 bits, low byte first: -2 becomes FE FF.
void putShort(std::string& out, int v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
// Pads with zeros or cuts to exactly `size` bytes. Text that fills the field leaves no terminating
// zero, unlike a shorter one.
void putField(std::string& out, const std::string& text, size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    out += field;
}
void putEmptyUserData(std::string& out) {
    skelPutInt(out, 1); // version
    skelPutInt(out, 0); // items
}

int keyWords(int kind) {
    // Indexed by key kind, so `kind` must be 0 to 10. The zeros for kinds 0 and 1 are not used by
    // writeKeyList, which writes those as floats before it gets here.
    static const int words[11] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 4, 3};
    return words[kind];
}

} // namespace

std::string writeSkeletonFile(const SSkeletonDesc& s) {
    std::string out;
    skelPutInt(out, s.version);
    appendDependencyList(out, {});
    skelPutInt(out, s.boneCountOverride >= 0 ? s.boneCountOverride : int32_t(s.bones.size()));
    for (size_t i = 0; i < s.bones.size(); ++i) {
        const SBoneDesc& b = s.bones[i];
        putField(out, b.name, 24);
        // The hash covers the whole name, even when the field above kept only its first 24 bytes.
        skelPutInt(out, int32_t(computeStringHashIgnoreCase(b.name.c_str(), 0)));
        skelPutInt(out, b.parent);
        skelPutInt(out, b.mirror);
        for (float f : b.axes) {
            skelPutFloat(out, f);
        }
        // A non-negative value is written as given; a negative one asks for the index to be worked
        // out from the parents.
        int32_t last = b.lastDescendant;
        if (last < 0) {
            // The subtree runs while bones descend from this one.
            last = int32_t(i);
            // Assumes a subtree is stored without gaps. With parents -1, 0, 1, 0, bone 1 ends at 2
            // and bone 0 at 3; a leaf writes its own index.
            for (size_t j = i + 1; j < s.bones.size(); ++j) {
                int p = s.bones[j].parent;
                // Bounded: a damaged description may hold a parent loop.
                for (size_t steps = 0; p > int(i) && p < int(s.bones.size()) && steps < s.bones.size(); ++steps) {
                    // Climbs from the candidate's parent until it is at or below `i`, or out of
                    // range. Stopping exactly at `i` means the candidate descends from it.
                    p = s.bones[size_t(p)].parent;
                }
                // The first bone outside the subtree ends the run, so a descendant stored after it
                // is not counted.
                if (p != int(i)) {
                    break;
                }
                last = int32_t(j);
            }
        }
        skelPutInt(out, last);
    }
    // `endAfterField` cuts the file short at a section's end: 4 after the bones, 6 after the
    // ranges, 8 after the variables, 10 after the animations. Other values write everything.
    if (s.endAfterField == 4) {
        return out;
    }
    skelPutInt(out, int32_t(s.ranges.size()));
    for (const std::string& r : s.ranges) {
        putField(out, r, 16);
    }
    if (s.endAfterField == 6) {
        return out;
    }
    skelPutInt(out, int32_t(s.vars.size()));
    for (const SVarDefDesc& v : s.vars) {
        putField(out, v.name, 24);
        skelPutFloat(out, v.defaultValue);
        skelPutInt(out, v.flagA);
        skelPutInt(out, v.flagB);
        skelPutFloat(out, v.min);
        skelPutFloat(out, v.max);
    }
    if (s.endAfterField == 8) {
        return out;
    }
    skelPutInt(out, int32_t(s.animations.size()));
    for (const SAnimationDesc& a : s.animations) {
        putField(out, a.name, 64);
        putField(out, a.fileName, 128);
        skelPutFloat(out, a.fps);
        skelPutInt(out, a.frames);
        skelPutFloat(out, a.tweenTime);
        skelPutFloat(out, a.nextTweenTime);
        skelPutFloat(out, a.nextFrame);
        skelPutInt(out, a.nextAnimation);
        skelPutInt(out, a.flags);
        skelPutInt(out, int32_t(a.soundCues.size()));
        for (const std::string& cue : a.soundCues) {
            putField(out, cue, 64);
            // Only the cue's name comes from the description; the rest is constant, and each cue
            // takes 100 bytes.
            skelPutFloat(out, 1.0f);
            skelPutInt(out, -1);
            putField(out, "", 24);
            skelPutInt(out, 0);
        }
        skelPutInt(out, int32_t(a.effects.size()));
        for (const SAnimEffectDesc& effect : a.effects) {
            putField(out, effect.name, 32);
            skelPutFloat(out, effect.probability);
            skelPutInt(out, effect.bone);
            putField(out, effect.tag, 28);
        }
        skelPutInt(out, int32_t(a.events.size()));
        for (const SAnimEventDesc& e : a.events) {
            putShort(out, e.frame);
            putShort(out, e.type);
            skelPutInt(out, e.index);
            // An event and a range below each end in an 8-byte empty user-data block; dropping it
            // would shift every field that follows.
            putEmptyUserData(out);
        }
        skelPutInt(out, int32_t(a.ints.size()));
        for (int32_t v : a.ints) {
            skelPutInt(out, v);
        }
        skelPutInt(out, int32_t(a.ranges.size()));
        for (const SAnimRangeDesc& r : a.ranges) {
            skelPutInt(out, r.range);
            skelPutFloat(out, r.start);
            skelPutFloat(out, r.end);
            putEmptyUserData(out);
        }
        // The flag tells whether node fields follow. When it is 0 nothing stands in for them, and
        // the next animation starts at once.
        skelPutInt(out, a.blendNode ? 1 : 0);
        if (a.blendNode) {
            for (int32_t n : a.nodeAnims) {
                skelPutInt(out, n);
            }
            skelPutInt(out, a.nodeType);
            skelPutInt(out, a.nodeVar);
        }
    }
    if (s.endAfterField == 10) {
        return out;
    }
    skelPutInt(out, s.headBone);
    skelPutInt(out, s.eyeBones[0]);
    skelPutInt(out, s.eyeBones[1]);
    return out;
}

SSkeletonDesc chainSkeletonDesc(int count) {
    SSkeletonDesc s;
    for (int i = 0; i < count; ++i) {
        SBoneDesc b;
        b.name = "bone" + std::to_string(i);
        // Bone 0 gets parent -1 and is the root; a count of 3 gives parents -1, 0, 1. A count of 0
        // or less gives no bones.
        b.parent = i - 1;
        s.bones.push_back(b);
    }
    return s;
}

std::string writeKeyList(const SKeyListDesc& list) {
    std::string out;
    for (const SKeyDesc& k : list.keys) {
        // Kinds 0 and 1 take 16 bytes a key: a 32-bit frame and three floats. The others use a
        // 16-bit frame and as many 16-bit values as keyWords gives.
        if (list.kind <= 1) {
            skelPutInt(out, k.frame);
            for (int i = 0; i < 3; ++i) {
                skelPutFloat(out, k.v[i]);
            }
            continue;
        }
        putShort(out, k.frame);
        for (int i = 0; i < keyWords(list.kind); ++i) {
            // The fraction is dropped toward zero, not rounded, so values must already be scaled
            // to the 16-bit range.
            putShort(out, int(k.v[i]));
        }
    }
    // Pads the list, not each key: three keys of kind 5 take 6 bytes each, and 18 becomes 20. An
    // empty list stays empty.
    while (out.size() % 4 != 0) {
        out.push_back('\0');
    }
    return out;
}

std::string writeAnimationFile(const SAnimFileDesc& f) {
    // Built first because its byte size is stored ahead of it. The order here (tracks, root
    // motion, root rotation, tags) must match that of the counts written after the keys, since no
    // offsets are stored.
    std::string keys;
    for (const STrackDesc& t : f.tracks) {
        keys += writeKeyList(t.keys);
    }
    keys += writeKeyList(f.rootMotion);
    keys += writeKeyList(f.rootRotation);
    for (const STagDesc& t : f.tags) {
        keys += writeKeyList(t.position) + writeKeyList(t.rotation) + writeKeyList(t.scale);
    }
    auto count = [](const SKeyListDesc& l) { return l.countOverride >= 0 ? l.countOverride : int32_t(l.keys.size()); };
    std::string out;
    skelPutInt(out, f.version);
    // Version 5 adds one zero word here and version 4 two more below, so a version 5 header has
    // all three.
    if (f.version >= 5) {
        skelPutInt(out, 0);
    }
    skelPutInt(out, f.frames);
    skelPutInt(out, int32_t(f.tracks.size()));
    skelPutInt(out, int32_t(f.tags.size()));
    if (f.version >= 4) {
        skelPutInt(out, 0);
        skelPutInt(out, 0);
    }
    skelPutInt(out, f.keyDataSizeOverride >= 0 ? f.keyDataSizeOverride : int32_t(keys.size()));
    out += keys;
    for (const STrackDesc& t : f.tracks) {
        putField(out, t.bone, 24);
        skelPutInt(out, t.keys.kind);
        skelPutInt(out, count(t.keys));
    }
    skelPutInt(out, count(f.rootMotion));
    skelPutInt(out, count(f.rootRotation));
    for (const STagDesc& t : f.tags) {
        putField(out, t.name, 24);
        putField(out, t.bone, 24);
        skelPutInt(out, count(t.position));
        skelPutInt(out, count(t.rotation));
        skelPutInt(out, count(t.scale));
    }
    return out;
}

std::string writeSkinnedModelHeader(const SSkinnedModelDesc& m) {
    std::string out;
    for (int32_t v : m.versions) {
        skelPutInt(out, v);
    }
    appendDependencyList(out, {});
    skelPutInt(out, m.lodCount);
    skelPutInt(out, m.partCountOverride >= 0 ? m.partCountOverride : int32_t(m.parts.size()));
    skelPutInt(out, m.boneCount);
    skelPutInt(out, m.materialCountOverride >= 0 ? m.materialCountOverride : int32_t(m.materials.size()));
    skelPutInt(out, int32_t(m.tags.size()));
    skelPutInt(out, int32_t(m.palettes.size()));
    skelPutInt(out, int32_t(m.morphNames.size()));
    for (int i = 0; i < m.lodCount; ++i) {
        skelPutInt(out, 1);
        skelPutInt(out, 0);
    }
    putField(out, m.skeleton, 128);
    for (const SSkinnedPartDesc& p : m.parts) {
        // No padding follows the 30-byte name, so an odd number of parts shifts all later fields
        // by two bytes against a 4-byte grid.
        putField(out, p.name, 30);
        skelPutInt(out, p.bone);
        for (float f : p.box) {
            skelPutFloat(out, f);
        }
    }
    for (const SSkinnedTagDesc& t : m.tags) {
        putField(out, t.name, 24);
        skelPutInt(out, t.bone);
        for (float f : t.offset) {
            skelPutFloat(out, f);
        }
    }
    for (const SMaterialDesc& material : m.materials) {
        // Receives the offset at which its own bytes will start, so the references must be
        // appended one at a time, after everything before them is in `out`.
        out += writeMaterialReference(material, out.size());
    }
    // The per-bone tables are separate runs, each with `boneCount` entries. A bone without a home
    // position gets zeros, and surplus entries are ignored.
    for (int b = 0; b < m.boneCount; ++b) {
        for (int i = 0; i < 3; ++i) {
            skelPutFloat(out, size_t(b) < m.boneHome.size() ? m.boneHome[size_t(b)][size_t(i)] : 0.0f);
        }
    }
    for (int b = 0; b < m.boneCount; ++b) {
        for (int i = 0; i < 6; ++i) {
            skelPutFloat(out, i < 3 ? -1.0f : 1.0f);
        }
    }
    for (int b = 0; b < m.boneCount; ++b) {
        skelPutInt(out, 0);
    }
    for (int b = 0; b < m.boneCount; ++b) {
        // Bones beyond the end of the list get -1.
        skelPutInt(out, size_t(b) < m.firstChild.size() ? m.firstChild[size_t(b)] : -1);
    }
    for (const std::vector<int32_t>& palette : m.palettes) {
        skelPutInt(out, int32_t(palette.size()));
        for (int32_t bone : palette) {
            skelPutInt(out, bone);
        }
    }
    for (const std::string& name : m.morphNames) {
        putField(out, name, 64);
    }
    // Every level of detail repeats the same packet list.
    for (int l = 0; l < m.lodCount; ++l) {
        skelPutInt(out, int32_t(m.packets.size()));
        for (const SBonePacketDesc& p : m.packets) {
            skelPutInt(out, p.version);
            skelPutInt(out, p.material);
            skelPutInt(out, p.palette);
            skelPutInt(out, int32_t(p.show.size()));
            // The 16-bit entries are not padded, so an odd count leaves the next 32-bit field two
            // bytes off.
            for (int16_t v : p.show) {
                putShort(out, v);
            }
            skelPutInt(out, int32_t(p.hide.size()));
            for (int16_t v : p.hide) {
                putShort(out, v);
            }
            out += writeRenderPacketHeader(p.packet);
        }
    }
    // Rounds the header up to 16 bytes (100 becomes 112), so packet data appended to it starts on
    // a 16-byte boundary.
    while (out.size() % 16 != 0) {
        out.push_back('\0');
    }
    return out;
}

std::string writeSkinnedModelFile(const SSkinnedModelDesc& m) {
    std::string out = writeSkinnedModelHeader(m);
    // Same loops as the headers: two levels of three packets give six headers, then six data
    // blocks in that order.
    for (int l = 0; l < m.lodCount; ++l) {
        for (const SBonePacketDesc& p : m.packets) {
            out += writeRenderPacketData(p.packet);
        }
    }
    return out;
}
