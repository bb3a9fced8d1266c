// Bone-simulation definition writers (see skeletal_sim_writer.h).
#include "tools/content/skeletal_sim_writer.h"

#include <cstdio>

namespace {

// Writes cloth and rag-doll definitions as text whose fields, their order and their line breaks
// depend on the version number. CLines collects comma-joined values in a pending line until end()
// moves it to the text, while line() adds a finished line at once. Pending values must therefore
// be ended before line() is called, or they land after it. The chunk writer then puts a binary
// header before such a text.
class CLines {
  public:
    void line(const std::string& text) { mText += text + "\n"; }
    // Values joined by commas: floats printed exactly enough to read back bit for bit.
    CLines& f(float v) { return add(fmt("%.9g", double(v))); }
    CLines& d(int32_t v) { return add(fmt("%d", v)); }
    void end() {
        mText += mPending + "\n";
        mPending.clear();
    }
    const std::string& text() const { return mText; }

  private:
    // The `auto` parameter makes this a template, so a double and an int32_t each reach snprintf
    // with the type their format expects.
    static std::string fmt(const char* format, auto v) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), format, v);
        return buf;
    }
    CLines& add(const std::string& v) {
        // The comma goes before every value but the first, so a line never starts or ends with
        // one.
        mPending += (mPending.empty() ? "" : ",") + v;
        return *this;
    }
    std::string mText, mPending;
};

// Below version 8 a record starts with the bone index and its fields are not in order of
// introduction; from version 8 the index is gone and later versions only append values.
void clothBone(CLines& out, const SClothBoneDesc& b, int v) {
    out.line(b.name);
    if (v < 8) {
        out.d(b.boneIndex).f(b.spring).f(b.damping);
        if (v >= 3) {
            out.f(b.gravity);
        }
        if (v >= 5) {
            out.f(b.inertia);
        }
        if (v >= 6) {
            out.d(b.collide);
        }
        // The tip came in at version 4 but stands after inertia and collide. Version 4 writes
        // index, spring, damping, gravity, tip; version 6 puts inertia and collide before the tip.
        // Moving this block up would break versions 5 to 7.
        if (v >= 4) {
            out.f(b.tip[0]).f(b.tip[1]).f(b.tip[2]);
        }
        if (v == 7) {
            out.d(b.reserved);
        }
        out.end();
        return;
    }
    // These eight values and the reserved one below make up the whole line for versions 8 and 9;
    // version 17 reaches 20 values.
    out.f(b.spring).f(b.damping).f(b.gravity).f(b.inertia).d(b.collide).f(b.tip[0]).f(b.tip[1]).f(b.tip[2]);
    out.d(b.reserved);
    if (v >= 10) {
        out.f(b.tipRadius);
    }
    if (v >= 11) {
        out.f(b.pitchMin).f(b.pitchMax).f(b.headingMin).f(b.headingMax).f(b.groundFriction).f(b.reservedFloat);
    }
    if (v >= 12) {
        out.d(b.limitAngles);
    }
    if (v >= 14) {
        out.d(b.collideSegment).f(b.segmentRadius);
    }
    if (v >= 17) {
        out.d(b.useVerlet);
    }
    out.end();
}

// Same number format as CLines::f, for lines assembled by hand: 0.1f becomes 0.100000001.
std::string g(float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.9g", double(v));
    return buf;
}

} // namespace

std::string writeClothFile(const SClothDesc& c) {
    const int v = c.version;
    CLines out;
    out.line("// cloth definition");
    out.d(v).end();
    out.line("// bones");
    // The override replaces only the count; all bones in the list still follow, so count and
    // records can disagree.
    out.d(c.boneCountOverride >= 0 ? c.boneCountOverride : int32_t(c.bones.size())).end();
    out.line("// name, spring, damping, gravity, ...");
    for (const SClothBoneDesc& b : c.bones) {
        clothBone(out, b, v);
    }
    if (v >= 6) {
        out.line("// collision capsules");
        // From version 6 the count is written even when the list is empty, as 0.
        out.d(int32_t(c.capsules.size())).end();
        for (const SClothCapsuleDesc& k : c.capsules) {
            // Assembled by hand because the quoted name and the spaces between groups are not
            // something f() and d() produce. A default capsule on hip reads "hip",0.25,0.25,
            // 0,0,0, 0,0,0, 0.
            out.line("\"" + k.bone + "\"," + g(k.radiusX) + "," + g(k.radiusY) + ", " + g(k.offset[0]) + "," +
                     g(k.offset[1]) + "," + g(k.offset[2]) + ", " + g(k.pitch) + "," + g(k.bank) + "," + g(k.heading) +
                     ", " + g(k.lengthOverride));
        }
    }
    if (v >= 9) {
        out.line("// links");
        out.d(int32_t(c.links.size())).end();
        for (const SClothLinkDesc& l : c.links) {
            // Up to version 12 a link names its ends by number, from 13 on by quoted bone name;
            // the description's other pair is ignored.
            if (v <= 12) {
                out.d(l.simA).d(l.simB).f(l.rest).end();
            } else {
                out.line("\"" + l.boneA + "\",\"" + l.boneB + "\"," + g(l.rest));
            }
        }
    }
    if (v >= 15) {
        out.line("// reserved");
        out.d(c.reserved).end();
    }
    if (v >= 16) {
        out.line("// link scale");
        out.f(c.linkScale).end();
    }
    return out.text();
}

std::string writeRagdollFile(const SRagdollDesc& r) {
    const int v = r.version;
    CLines out;
    out.line("// rag-doll definition");
    out.d(v).end();
    out.line("// bones");
    out.d(r.boneCountOverride >= 0 ? r.boneCountOverride : int32_t(r.bones.size())).end();
    out.line("// bone records");
    for (const SRagdollBoneDesc& b : r.bones) {
        out.line(b.name);
        if (v < 2) {
            // Fields 1-5, 9-10 and 15-17 are not read.
            out.f(1).f(2).f(3).f(4).d(5).f(b.tip[0]).f(b.tip[1]).f(b.tip[2]).d(9).f(10);
            out.f(b.stops[0]).f(b.stops[1]).f(b.stops[2]).f(b.stops[3]).f(15).f(16).d(17);
            out.f(b.size[0]).f(b.size[1]).f(b.size[2]).end();
            continue;
        }
        // Versions 2 to 6 keep one line per bone: 14 values in version 2, then 15, 18, 19 and 20.
        // Only the first four stops fit this form.
        if (v <= 6) {
            out.f(b.tip[0]).f(b.tip[1]).f(b.tip[2]).d(0).f(b.stops[0]).f(b.stops[1]).f(b.stops[2]).f(b.stops[3]);
            out.f(b.bodyOffset[0]).f(b.bodyOffset[1]).f(b.bodyOffset[2]).f(b.size[0]).f(b.size[1]).f(b.size[2]);
            if (v >= 3) {
                out.f(b.weight);
            }
            if (v >= 4) {
                out.d(b.jointType).d(b.hingeAxis).f(0);
            }
            if (v >= 5) {
                out.d(b.shape);
            }
            if (v >= 6) {
                out.f(0);
            }
            out.end();
            continue;
        }
        out.line("// tip");
        out.f(b.tip[0]).f(b.tip[1]).f(b.tip[2]).end();
        // From version 7 all six stops are written, a pair to a line: k = 2 writes stops[4] and
        // stops[5].
        for (int k = 0; k < 3; ++k) {
            out.line("// stops");
            out.f(b.stops[2 * k]).f(b.stops[2 * k + 1]).end();
        }
        out.line("// body offset");
        out.f(b.bodyOffset[0]).f(b.bodyOffset[1]).f(b.bodyOffset[2]).end();
        out.line("// size");
        out.f(b.size[0]).f(b.size[1]).f(b.size[2]).end();
        out.line("// weight");
        out.f(b.weight).end();
        out.line("// joint");
        out.d(b.jointType).d(b.hingeAxis);
        // Only version 7 has this extra zero on the joint line and the unused line below; version
        // 8 drops both.
        if (v == 7) {
            out.f(0);
        }
        out.end();
        out.line("// shape");
        out.d(b.shape).end();
        if (v == 7) {
            out.line("// unused");
            out.f(0).end();
        }
        if (v >= 10) {
            out.line("// pinned");
            out.d(b.pinned).end();
        }
        if (v >= 11) {
            out.line("// locked motor");
            out.d(b.lockedMotor).end();
        }
        if (v >= 13) {
            out.line("// fixed joint");
            out.f(b.fixedParams[0]).f(b.fixedParams[1]).end();
        }
    }
    // The links come once, after all bone records, each bone name on a line of its own and without
    // quotes.
    if (v >= 12) {
        out.line("// links");
        out.d(r.linkCountOverride >= 0 ? r.linkCountOverride : int32_t(r.links.size())).end();
        out.line("// link records");
        for (const auto& l : r.links) {
            out.line("// bone A");
            out.line(l.first);
            out.line("// bone B");
            out.line(l.second);
        }
    }
    return out.text();
}

std::string writeSkeletalSimChunk(const std::string& text, uint32_t version, int64_t sizeOverride) {
    std::string out;
    // Words go out least significant byte first, so a size of 5 is stored as 05 00 00 00.
    auto word = [&out](uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            out += char((w >> (8 * i)) & 0xFF);
        }
    };
    word(version);
    // The override is 64 bits wide so that -1 can mean none while any 32-bit size, 0xFFFFFFFF
    // included, can still be stored.
    word(uint32_t(sizeOverride >= 0 ? sizeOverride : int64_t(text.size())));
    out += text;
    return out;
}

SRagdollDesc ragdollDescOf(std::initializer_list<const char*> bones) {
    SRagdollDesc doll;
    for (const char* name : bones) {
        SRagdollBoneDesc b;
        b.name = name;
        doll.bones.push_back(b);
    }
    return doll;
}
