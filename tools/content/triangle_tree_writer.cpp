// Triangle tree records (see triangle_tree_writer.h).
#include "tools/content/triangle_tree_writer.h"

#include "engine/ground/math/bbox.h"
#include "tools/content/asset_dependency_writer.h"

#include <algorithm>

namespace {

// Turns a list of triangles into a binary tree record by recursive halving. writeTriangleTree
// starts STreeWriter::node with all triangle indices; a node writes its box, then either a leaf's
// vertices and packed faces or a marker followed by its left and right subtrees. The text collects
// in body while size separately adds up the console size, which is not the length of the written
// record. That size precedes the body in the output, so the tree must be finished before the word
// is written.
void treeI32(std::string& out, int v) {
    appendLittleEndianWord(out, unsigned(v));
}
void treeI16(std::string& out, int v) {
    out.push_back(char(v & 0xff));
    out.push_back(char((unsigned(v) >> 8) & 0xff));
}
void treeVec(std::string& out, const CVector& v) {
    appendLittleEndianVector(out, v);
}
void treeBox(std::string& out, const CBoundingBox3D& b) {
    treeVec(out, b.min);
    treeVec(out, b.max);
}

CBoundingBox3D treeTriangleBox(const std::vector<SSetTriangle>& tris, const std::vector<int>& list) {
    CBoundingBox3D b;
    for (int i : list) {
        b.add(tris[size_t(i)].a);
        b.add(tris[size_t(i)].b);
        b.add(tris[size_t(i)].c);
    }
    return b;
}

// Refers to the caller's triangles without copying them, so they must outlive the writer.
struct STreeWriter {
    const std::vector<SSetTriangle>& tris;
    int maxFaces;
    std::string body;
    unsigned size = 40;

    // Gathers the distinct corners, compared exactly, as well as testing the limits. Sixteen
    // triangles that share no corners have 48 vertices and must be split even though 16 faces are
    // allowed.
    bool leafFits(const std::vector<int>& list, std::vector<CVector>& verts) const {
        if (int(list.size()) > maxFaces) {
            return false;
        }
        verts.clear();
        for (int i : list) {
            for (const CVector* v : {&tris[size_t(i)].a, &tris[size_t(i)].b, &tris[size_t(i)].c}) {
                if (std::find(verts.begin(), verts.end(), *v) == verts.end()) {
                    verts.push_back(*v);
                }
            }
        }
        // Face words give five bits to a vertex index, so 32 is the most a leaf can address.
        return verts.size() <= 32;
    }

    void node(std::vector<int> list) {
        treeBox(body, treeTriangleBox(tris, list));
        std::vector<CVector> verts;
        if (list.size() <= 1 || leafFits(list, verts)) {
            // A list of one skips the test above, so this call is what fills verts for it.
            leafFits(list, verts);
            treeI32(body, 0);
            treeI16(body, int(verts.size()));
            treeI16(body, int(list.size()));
            for (const CVector& v : verts) {
                treeVec(body, v);
            }
            for (int i : list) {
                const SSetTriangle& t = tris[size_t(i)];
                auto at = [&](const CVector& v) {
                    return unsigned(std::find(verts.begin(), verts.end(), v) - verts.begin());
                };
                // Vertex indices take bits 0-4, 5-9 and 10-14, features 15-20, and the part the 11
                // bits from 21 up. Indices 0, 1, 2 with features 63 and part 1 give 0x3F8820.
                unsigned w =
                    at(t.a) | (at(t.b) << 5) | (at(t.c) << 10) | ((t.features & 63u) << 15) | (unsigned(t.part) << 21);
                treeI32(body, int(w));
            }
            size += 12 + 12 * unsigned(verts.size()) + 4 * unsigned(list.size());
            return;
        }
        CBoundingBox3D b = treeTriangleBox(tris, list);
        CVector ext = b.size();
        int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
        auto centre = [&](int i) {
            const SSetTriangle& t = tris[size_t(i)];
            // Indexing from x relies on x, y and z lying next to each other as floats.
            return ((&t.a.x)[axis] + (&t.b.x)[axis] + (&t.c.x)[axis]) / 3.0f;
        };
        // Equal centres keep their input order, so the same triangles give the same tree.
        std::stable_sort(list.begin(), list.end(), [&](int p, int q) { return centre(p) < centre(q); });
        // Splitting by count leaves neither half empty, even when all centres coincide, so the
        // recursion ends: 5 triangles become 2 and 3.
        std::vector<int> left(list.begin(), list.begin() + long(list.size() / 2));
        std::vector<int> right(list.begin() + long(list.size() / 2), list.end());
        treeI32(body, 1);
        size += 80;
        node(left);
        node(right);
    }
};

} // namespace

std::string writeTriangleTree(const std::vector<SSetTriangle>& tris, int maxFaces) {
    std::string out;
    treeI32(out, 3);
    if (tris.empty()) {
        treeI32(out, 0);
        return out;
    }
    STreeWriter w{tris, maxFaces, {}, 40};
    std::vector<int> all(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) {
        all[i] = int(i);
    }
    w.node(all);
    treeI32(out, int(w.size));
    return out + w.body;
}

unsigned treeRecordSize(const std::string& record) {
    unsigned v = 0;
    for (int i = 3; i >= 0; --i) {
        // Reads bytes 7 down to 4, the little-endian word after the version; the record must hold
        // at least 8 bytes. The unsigned cast keeps bytes above 127 from being sign-extended.
        v = (v << 8) | (unsigned char)record[size_t(4 + i)];
    }
    return v;
}
