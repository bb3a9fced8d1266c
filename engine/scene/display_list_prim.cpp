// Debug primitives (see display_list_prims.h): the add operations and the drawing callbacks.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "engine/scene/prim_shapes.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns debug primitive records into display list nodes and draws them when those nodes are
// rendered. addPrim sends a record to the 2D or 3D add operation by its kind, which pairs it with
// the matching drawing callback and a byte count and has addNode2D or addNode copy it into the
// arena. Later the callback casts the node's user data back to the same record type and draws from
// it, so the kind, the callback and the size must agree. CMini3D's render state is global, so
// small scope objects or saved locals put back the colour, poly type, lighting switch and blend
// flag that a callback changes.
constexpr int kPrimLayer = 10000;
// The value is 0x942. Of those bits 0x802 lie in kNodeAnyPass, the transparent and cheap shadow
// caster bits; the unlit and debug bits alone would not keep a node.
constexpr int kPrimFlags = kNodeTransparent | kNodeUnlit | kNodeDebugPrim | kNodeCheapShadowCaster;
const ETextureStage kStage0{0};

// The cast is unchecked: T is right only because the add operation installed this callback for
// that kind. The reference points into the arena, so it must not be kept past the next reset.
template <typename T> const T& record(const SDisplayListCallbackInfo* info) {
    return *static_cast<const T*>(info->node->userData);
}
template <typename T> const T& record(const SDisplayListCallbackInfo2D* info) {
    return *static_cast<const T*>(info->node->userData);
}

// A text record's fixed fields and its text up to and including the terminating zero.
template <typename T> int textRecordSize(const T& prim) {
    // The distance from the start of the record to its text. Copying head plus text works only
    // while mText is the last field of a text record.
    const int head = int(reinterpret_cast<const char*>(prim.mText) - reinterpret_cast<const char*>(&prim));
    // "abc" gives head + 4, and 223 characters in a 224-byte field give head + 224. The arena copy
    // is therefore usually shorter than sizeof(T), so a callback must read it in place and not
    // copy the whole struct.
    return head + int(strnlen(prim.mText, T::kTextSize - 1)) + 1;
}

// Saves the constant colour and the poly type, sets them from a record, and puts both back.
class CPrimState {
  public:
    // A null colour means the constant colour is neither set nor put back; the poly type is
    // handled in both cases. The old values are read in the initialiser list, before the body
    // overwrites them.
    CPrimState(int polyType, const unsigned int* colour)
        : mColour(CMini3D::constantColorARGB), mPolyType(CMini3D::polyFlag), mSetColour(colour != nullptr) {
        CMini3D::setPolyType(polyType);
        if (colour) {
            CMini3D::setARGB(*colour);
        }
    }
    ~CPrimState() {
        if (mSetColour) {
            CMini3D::setARGB(mColour);
        }
        CMini3D::setPolyType(mPolyType);
    }
    CPrimState(const CPrimState&) = delete;
    CPrimState& operator=(const CPrimState&) = delete;

  private:
    uint32_t mColour;
    int mPolyType;
    bool mSetColour;
};

// Lighting off while an unlit shape draws; the saved switch is put back either way.
class CPrimLighting {
  public:
    // The switch is saved even for a lit shape, so a change made by the drawing code itself is
    // undone as well.
    explicit CPrimLighting(bool unlit) : mSaved(CMini3D::useLighting) {
        if (unlit) {
            CMini3D::setLightEnable(0);
        }
    }
    ~CPrimLighting() { CMini3D::setLightEnable(mSaved); }
    CPrimLighting(const CPrimLighting&) = delete;
    CPrimLighting& operator=(const CPrimLighting&) = delete;

  private:
    int mSaved;
};

// Puts the constant colour back at the end of its scope, early returns included. For callbacks
// that leave the poly type alone.
class CSavedColour {
  public:
    CSavedColour() : mColour(CMini3D::constantColorARGB) {}
    ~CSavedColour() { CMini3D::setARGB(mColour); }
    CSavedColour(const CSavedColour&) = delete;
    CSavedColour& operator=(const CSavedColour&) = delete;

  private:
    uint32_t mColour;
};

// Fewer than three sides cannot enclose an area, so 0, 2 or a negative count becomes 12, while 3
// stays 3. This lets a record leave mSegments at 0 to ask for the default.
int curvedSegments(int segments) {
    return segments < 3 ? 12 : segments;
}

// The bounds of a shape strung between two points, with grow as the margin around each. The margin
// must be the largest reach of the shape from its axis, or the node could be rejected while part
// of it is in view.
CBoundingBox3D boxOfEnds(const CVector& a, const CVector& b, float grow) {
    CBoundingBox3D box;
    box.add(a, grow);
    box.add(b, grow);
    return box;
}

} // namespace

// ---- Defaults ---------------------------------------------------------------------------------

void CDisplayListPrim_Text2D::setDefaults() {
    mFont = gEdFont;
    mColor = 0xFFFFFFFF;
    mShadowColor = 0;
    mX = 0;
    mY = 0;
    // Only the first byte is cleared. That is enough, because textRecordSize stops at the
    // terminator and copies nothing after it.
    mText[0] = '\0';
}

void CDisplayListPrim_Text3DPos::setDefaults() {
    mFont = gEdFont;
    mColor = 0xFFFFFFFF;
    mShadowColor = 0;
    mOffsetX = 0.0f;
    mOffsetY = 0.0f;
    mBackground = false;
    mText[0] = '\0';
}

void CDisplayListPrim_BoxOutline2D::setDefaults() {
    mX1 = mY1 = mX2 = mY2 = 0;
    mColor = 0xFFFFFFFF;
}

void CDisplayListPrim_Gauge2D::setDefaults() {
    mX1 = mY1 = mX2 = mY2 = 0;
    mValue = 0.0f;
    mFrameColor = 0xFFFFFFFF;
    mBackgroundColor = 0xFF000000;
    mFillColor = 0xFF00FF00;
    mVertical = false;
    // With a range of 0 to 1, mValue is directly the filled fraction. A caller using other units
    // must set both ends of the range.
    mMin = 0.0f;
    mMax = 1.0f;
}

void CDisplayListPrim_Sphere::setDefaults() {
    mRadius = 1.0f;
    mColor = 0xFFFFFFFF;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    // Passed to drawSphere as it is; the replacement of small counts by 12 applies to the
    // cylinders and the cone, not here.
    mDetail = 0;
    mUnlit = true;
    mPolyType = 0xc0;
}

void CDisplayListPrim_BoxSolid3D::setDefaults() {
    // A box of no size at the origin, so the caller has to supply mBox to get a visible solid.
    mBox = CBoundingBox3D(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f));
    mColor = 0xFFFFFFFF;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    // addPrim3D pushes this matrix for every solid box, so it has to be valid even when the caller
    // wants no rotation.
    mOrientation.identity();
    mUnlit = true;
    mPolyType = 0xc0;
}

void CDisplayListPrim_Line3D::setDefaults() {
    mA = CVector(0.0f, 0.0f, 0.0f);
    mB = CVector(0.0f, 0.0f, 0.0f);
    mColor = 0xFFFFFFFF;
    mPolyType = 0xc0;
}

void CDisplayListPrim_Cylinder::setDefaults() {
    mEnd0 = CVector(0.0f, 0.0f, 0.0f);
    mEnd1 = CVector(0.0f, 0.0f, 0.0f);
    mRadius = 0.0f;
    mColor = 0xFFFFFFFF;
    mPolyType = 0xc0;
    mUnlit = true;
    // Zero is turned into 12 by curvedSegments when the cylinder is drawn.
    mSegments = 0;
    mCap0 = true;
    mCap1 = true;
}

void CDisplayListPrim_SimpleMesh::setDefaults() {
    // The vertex and face arrays are left unset. The two zero counts keep both addPrim3D and the
    // callback from reading them.
    mVertexCount = 0;
    mFaceCount = 0;
    mColor = 0xFFFFFFFF;
    mPolyType = 0xc0;
    mOutline = false;
}

// ---- Adding -----------------------------------------------------------------------------------

void* CDisplayList::addPrim(const CDisplayListPrim& prim) {
    // The object must really be the record type its kind names, since the add operations downcast
    // and copy by that type's size. The result is a CDisplayListNode2D for kinds below 8 and a
    // CDisplayListNode otherwise, so the caller needs the kind to cast it back. A negative kind
    // takes the 2D path and comes back null there.
    if (prim.mKind < 8) {
        return addPrim2D(static_cast<const CDisplayListPrim2D&>(prim), kPrimLayer);
    }
    return addPrim3D(static_cast<const CDisplayListPrim3D&>(prim));
}

// No box is tested here, so a record with a world position is queued even if it turns out to be
// off screen; its callback deals with that. Any kind outside 0 to 7 gives null and adds nothing.
CDisplayListNode2D* CDisplayList::addPrim2D(const CDisplayListPrim2D& prim, int layer) {
    switch (unsigned(prim.mKind)) {
    case CDisplayListPrim_X2D::kKind:
        return addNode2D(CDisplayListPrim_X2D_callback, sizeof(CDisplayListPrim_X2D), &prim, layer);
    case CDisplayListPrim_X3DPos::kKind:
        return addNode2D(CDisplayListPrim_X3DPos_callback, sizeof(CDisplayListPrim_X3DPos), &prim, layer);
    case CDisplayListPrim_Text2D::kKind: {
        // The cast selects the text limit as well as the layout: kTextSize is 224 here and 208 for
        // the projected text below.
        const auto& text = static_cast<const CDisplayListPrim_Text2D&>(prim);
        return addNode2D(CDisplayListPrim_Text2D_callback, textRecordSize(text), &prim, layer);
    }
    case CDisplayListPrim_Text3DPos::kKind: {
        const auto& text = static_cast<const CDisplayListPrim_Text3DPos&>(prim);
        return addNode2D(CDisplayListPrim_Text3DPos_callback, textRecordSize(text), &prim, layer);
    }
    case CDisplayListPrim_BoxOutline2D::kKind:
        return addNode2D(CDisplayListPrim_BoxOutline2D_callback, sizeof(CDisplayListPrim_BoxOutline2D), &prim, layer);
    case CDisplayListPrim_BoxSolid2D::kKind:
        return addNode2D(CDisplayListPrim_BoxSolid2D_callback, sizeof(CDisplayListPrim_BoxSolid2D), &prim, layer);
    case CDisplayListPrim_BoxTextured2D::kKind:
        return addNode2D(CDisplayListPrim_BoxTextured2D_callback, sizeof(CDisplayListPrim_BoxTextured2D), &prim, layer);
    case CDisplayListPrim_Gauge2D::kKind:
        return addNode2D(CDisplayListPrim_Gauge2D_callback, sizeof(CDisplayListPrim_Gauge2D), &prim, layer);
    default:
        return nullptr;
    }
}

// Each case picks a local box, a callback, a size and the flags, and a shape with its own
// placement first pushes it on the instance stack. The shared tail then adds the node under that
// instance and pops it again. A new kind needs a case here and a callback reading the same record
// type.
CDisplayListNode* CDisplayList::addPrim3D(const CDisplayListPrim3D& prim) {
    // Remembered so that the tail can return the stack to the caller's level, whether or not the
    // chosen case pushed anything.
    const int depth = instanceDepth;
    CBoundingBox3D box;
    DisplayListCallback callback = nullptr;
    int size = 0;
    int flags = kPrimFlags;
    // 0x902, which is kPrimFlags without 0x40.
    const int lit = kNodeTransparent | kNodeDebugPrim | kNodeCheapShadowCaster; // no unlit bit
    switch (prim.mKind) {
    case CDisplayListPrim_Axis::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Axis&>(prim);
        // The push must come before addNode, which places the node by the current instance. The
        // box can then be given in the shape's own axes.
        instance(p.mPosition, p.mOrientation);
        // Covers only the positive side of each axis: a length of 5 gives a box from (0, 0, 0) to
        // (5, 5, 5).
        box = CBoundingBox3D(CVector(0.0f, 0.0f, 0.0f), CVector(p.mLength, p.mLength, p.mLength));
        callback = CDisplayListPrim_Axis_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_ColoredAxis::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_ColoredAxis&>(prim);
        instance(p.mPosition, p.mOrientation);
        box = CBoundingBox3D(CVector(0.0f, 0.0f, 0.0f), CVector(p.mLength, p.mLength, p.mLength));
        callback = CDisplayListPrim_ColoredAxis_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Sphere::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Sphere&>(prim);
        // A sphere looks the same from every side, so a translation is enough and the record
        // carries no matrix.
        translate(p.mPosition);
        box = CBoundingBox3D(CVector(-p.mRadius, -p.mRadius, -p.mRadius), CVector(p.mRadius, p.mRadius, p.mRadius));
        callback = CDisplayListPrim_Sphere_callback;
        size = sizeof(p);
        flags = p.mUnlit ? kPrimFlags : lit;
        break;
    }
    case CDisplayListPrim_Ellipsoid::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Ellipsoid&>(prim);
        instance(p.mPosition, p.mOrientation);
        // The radii lie along the local axes; the pushed orientation turns the box together with
        // the shape.
        box =
            CBoundingBox3D(CVector(-p.mRadiusX, -p.mRadiusY, -p.mRadiusZ), CVector(p.mRadiusX, p.mRadiusY, p.mRadiusZ));
        callback = CDisplayListPrim_Ellipsoid_callback;
        size = sizeof(p);
        flags = p.mUnlit ? kPrimFlags : lit;
        break;
    }
    case CDisplayListPrim_BoxSolid3D::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_BoxSolid3D&>(prim);
        instance(p.mPosition, p.mOrientation);
        box = p.mBox;
        callback = CDisplayListPrim_BoxSolid3D_callback;
        size = sizeof(p);
        flags = p.mUnlit ? kPrimFlags : lit;
        break;
    }
    case CDisplayListPrim_BoxCorners::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_BoxCorners&>(prim);
        instance(p.mPosition, p.mOrientation);
        box = p.mBox;
        callback = CDisplayListPrim_BoxCorners_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Cross3D::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Cross3D&>(prim);
        // Nothing is pushed for this kind or for the others given by centre or end points: their
        // coordinates are already in the caller's current instance frame.
        box.add(p.mCentre, p.mSize);
        callback = CDisplayListPrim_Cross3D_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Line3D::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Line3D&>(prim);
        box.add(p.mA);
        box.add(p.mB);
        callback = CDisplayListPrim_Line3D_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Circle3D::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Circle3D&>(prim);
        // The radius is used as the margin whatever the normal is, which bounds the circle at any
        // tilt at the price of a looser box.
        box.add(p.mCentre, p.mRadius);
        callback = CDisplayListPrim_Circle3D_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Ellipse3D::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Ellipse3D&>(prim);
        // The longer axis sets the margin: lengths of 3 and 1 give 3.
        box.add(p.mCentre, std::max(p.mAxisA.length(), p.mAxisB.length()));
        callback = CDisplayListPrim_Ellipse3D_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Cylinder::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Cylinder&>(prim);
        box = boxOfEnds(p.mEnd0, p.mEnd1, p.mRadius);
        callback = CDisplayListPrim_Cylinder_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_EllipticCylinder::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_EllipticCylinder&>(prim);
        box = boxOfEnds(p.mEnd0, p.mEnd1, std::max(p.mAxisA.length(), p.mAxisB.length()));
        callback = CDisplayListPrim_EllipticCylinder_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_Cone::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_Cone&>(prim);
        // The wider end decides the margin at both ends, so radii of 0 and 2 grow the box by 2
        // even around the tip.
        box = boxOfEnds(p.mEnd0, p.mEnd1, std::max(p.mRadius0, p.mRadius1));
        callback = CDisplayListPrim_Cone_callback;
        size = sizeof(p);
        break;
    }
    case CDisplayListPrim_SimpleMesh::kKind: {
        const auto& p = static_cast<const CDisplayListPrim_SimpleMesh&>(prim);
        // The same clamp as in the drawing callback, so the box covers exactly the vertices that
        // can be drawn. A count of 150 is taken as 100 and -1 as 0.
        const int count = std::clamp(p.mVertexCount, 0, CDisplayListPrim_SimpleMesh::kMaxVertices);
        for (int i = 0; i < count; ++i) {
            box.add(p.mVertices[i]);
        }
        callback = CDisplayListPrim_SimpleMesh_callback;
        // The whole record is copied, unused vertex and face slots included, so a single triangle
        // takes as much of the arena as a full mesh.
        size = sizeof(p);
        break;
    }
    default:
        // Returning directly keeps the stack balanced, since only a matched case pushes an
        // instance.
        return nullptr;
    }
    // Because size is above zero the record is copied, and the caller's may be a local that dies
    // after this call. The result is null when the box is rejected or the pool is full.
    CDisplayListNode* node = addNode(box, callback, flags, size, &prim);
    // Runs for a null node too; otherwise a rejected primitive would leave its transform on the
    // four-level stack and misplace whatever is added next.
    while (instanceDepth > depth) {
        instanceRestore();
    }
    return node;
}

// ---- Screen-space drawing ---------------------------------------------------------------------

void CDisplayListPrim_X2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_X2D>(info);
    CSavedColour saved;
    CMini3D::setARGB(p.mColor);
    drawAnX(p.mX, p.mY, p.mSize);
}

void CDisplayListPrim_X3DPos_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_X3DPos>(info);
    CSavedColour saved;
    CMini3D::setARGB(p.mColor);
    drawAnX3D(p.mPosition, p.mSize);
}

void CDisplayListPrim_Text2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_Text2D>(info);
    // A record without a font draws nothing.
    if (p.mFont) {
        p.mFont->drawText(p.mX, p.mY, p.mColor, p.mShadowColor, p.mText);
    }
}

void CDisplayListPrim_Text3DPos_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_Text3DPos>(info);
    const float position[3] = {p.mPosition.x, p.mPosition.y, p.mPosition.z};
    STVertex projected;
    // Projected when drawn and not when added, so the text is placed by the transform in force at
    // that moment.
    CMini3D::rotatePoint(position, &projected);
    // A nonzero code drops the label whole, background included. The font test has to come before
    // the measuring below, which calls through the pointer.
    if (projected.code != 0 || !p.mFont) {
        return;
    }
    // The offset is in pixels and is added before the conversion, which drops the fraction: 100.4
    // + 2.5 gives 102.
    const int x = int(projected.sx + p.mOffsetX);
    const int y = int(projected.sy + p.mOffsetY);
    if (p.mBackground) {
        // Scoped to this block, so the constant colour is back before the text is drawn.
        CSavedColour saved;
        CMini3D::setARGB(0xFF000000u);
        const int w = p.mFont->getTextWidth(p.mText);
        const int h = p.mFont->getTextHeight(p.mText);
        // A margin of 5 pixels on each side: text at (100, 50) that is 40 wide and 10 high gets a
        // box from (95, 45) to (145, 65). It is filled first so that the text lies on top.
        CMini3D::boxFill(x - 5, y - 5, x + w + 5, y + h + 5);
    }
    p.mFont->drawText(x, y, p.mColor, p.mShadowColor, p.mText);
}

void CDisplayListPrim_BoxOutline2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_BoxOutline2D>(info);
    CSavedColour saved;
    CMini3D::setARGB(p.mColor);
    CMini3D::boxOutline(p.mX1, p.mY1, p.mX2, p.mY2);
}

void CDisplayListPrim_BoxSolid2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_BoxSolid2D>(info);
    // The scope objects do not cover the blend flag, so it is saved by hand; a return added before
    // the last line would leave blending switched on.
    const int blend = CMini3D::blendFlag;
    CMini3D::blendFlag = 1;
    {
        CSavedColour saved;
        CMini3D::setARGB(p.mColor);
        // The second corner is exclusive in the record: 10 to 20 is passed on as 10 to 19.
        // Fractions are cut off before the 1 is taken away.
        CMini3D::boxFill(int(p.mX1), int(p.mY1), int(p.mX2) - 1, int(p.mY2) - 1);
    }
    CMini3D::blendFlag = blend;
}

void CDisplayListPrim_BoxTextured2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_BoxTextured2D>(info);
    const int blend = CMini3D::blendFlag;
    CMini3D::blendFlag = 1;
    SD3DTLVertex local[4];
    // Uses the shared temporary vertex buffer when there is one and the four local vertices
    // otherwise. The shared contents are overwritten, so nothing else may be relying on them
    // during this call.
    SD3DTLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DTLVertex*>(CMini3D::tempVertexBuffer) : local;
    // The corners run around the rectangle from (x1, y1), the order that both mU and mV and the
    // index list below depend on.
    const float xs[4] = {p.mX1, p.mX2, p.mX2, p.mX1};
    const float ys[4] = {p.mY1, p.mY1, p.mY2, p.mY2};
    for (int i = 0; i < 4; ++i) {
        v[i] = SD3DTLVertex{xs[i], ys[i], p.mZ, p.mRhw, p.mColor, 0, p.mU[i], p.mV[i]};
    }
    // Comes before the alpha reference, clamp and texture calls, so that setting the defaults
    // cannot undo them.
    CMini3D::setDefaultMaterialStates();
    if (CMini3D::getTextureTransparency(p.mTexture) == 1) {
        // Scales the threshold with the constant alpha: 0.5 gives 124. That alpha is whatever is
        // current, because this callback puts mColor in the vertices and does not set the constant
        // colour.
        CMini3D::setAlphaRef(int(248.0f * CMini3D::constantColorA));
    }
    CMini3D::setTextureClamp(p.mClampMode, kStage0);
    CMini3D::texture(p.mTexture, kStage0);
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    static const unsigned short kIndices[6] = {0, 1, 2, 0, 2, 3};
    CMini3D::polyList(v, 4, kIndices, 2);
    // The reference goes back to 0, not to a saved value, so later drawing does not inherit this
    // texture's threshold.
    CMini3D::setAlphaRef(0);
    CMini3D::blendFlag = blend;
}

void CDisplayListPrim_Gauge2D_callback(SDisplayListCallbackInfo2D* info) {
    const auto& p = record<CDisplayListPrim_Gauge2D>(info);
    CSavedColour saved;
    // The fill area lies one pixel inside the frame, so neither the background nor the bar covers
    // the outline.
    const int left = p.mX1 + 1, top = p.mY1 + 1, right = p.mX2 - 1, bottom = p.mY2 - 1;
    CMini3D::setARGB(p.mFrameColor);
    CMini3D::boxOutline(p.mX1, p.mY1, p.mX2, p.mY2);
    CMini3D::setARGB(p.mBackgroundColor);
    CMini3D::boxFill(left, top, right, bottom);
    float t = (p.mValue - p.mMin) / (p.mMax - p.mMin);
    // An empty range with the value on it is 0 / 0. The clamp would let NaN through, and
    // converting it to int below is undefined, so it counts as empty. A value above an empty range
    // divides to infinity and clamps to full.
    if (std::isnan(t)) {
        t = 0.0f;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= 0.0f) {
        return;
    }
    CMini3D::setARGB(p.mFillColor);
    if (p.mVertical) {
        // Rounded to the nearest pixel. A bar of less than half a pixel becomes 0 and is skipped.
        const int h = int(std::floor(0.5f + t * float(bottom - top)));
        if (h > 0) {
            CMini3D::boxFill(left, top, right, top + h);
        }
    } else {
        // Corners at x 0 and 100 leave an interior from 1 to 99, 98 wide; t = 0.25 gives 24.5,
        // rounded to 25, so the fill runs from 1 to 26.
        const int w = int(std::floor(0.5f + t * float(right - left)));
        if (w > 0) {
            CMini3D::boxFill(left, top, left + w, bottom);
        }
    }
}

// ---- World-space drawing ----------------------------------------------------------------------

void CDisplayListPrim_Axis_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Axis>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    // Only the length is passed. The record's position and orientation already went into the node
    // through the instance pushed by addPrim3D.
    drawAxis(p.mLength);
}

void CDisplayListPrim_ColoredAxis_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_ColoredAxis>(info);
    // The record has no colour of its own, so the constant colour is left out of the save.
    CPrimState state(p.mPolyType, nullptr);
    drawColoredAxis(p.mLength);
}

void CDisplayListPrim_Sphere_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Sphere>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    // Declared after the state object and so destroyed first: lighting is put back, then the
    // colour and poly type.
    CPrimLighting lighting(p.mUnlit);
    drawSphere(p.mRadius, p.mDetail);
}

void CDisplayListPrim_Ellipsoid_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Ellipsoid>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    CPrimLighting lighting(p.mUnlit);
    drawEllipsoid(p.mRadiusX, p.mRadiusY, p.mRadiusZ, p.mSegments);
}

void CDisplayListPrim_BoxSolid3D_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_BoxSolid3D>(info);
    // Called ahead of the state object, so the values saved and later put back are the ones in
    // force after this call.
    CMini3D::setDefaultMaterialStates();
    CPrimState state(p.mPolyType, &p.mColor);
    CPrimLighting lighting(p.mUnlit);
    drawBoxSolid(p.mBox);
}

void CDisplayListPrim_Cross3D_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Cross3D>(info);
    CPrimState state(p.mPolyType, nullptr);
    // The colour travels as an argument here, which is why the state object is given none.
    draw3DCross(p.mCentre, p.mSize, p.mColor);
}

void CDisplayListPrim_Line3D_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Line3D>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    CMini3D::line(p.mA, p.mB);
}

void CDisplayListPrim_Circle3D_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Circle3D>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    drawCircle(p.mCentre, p.mNormal, p.mRadius, p.mTolerance);
}

void CDisplayListPrim_Ellipse3D_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Ellipse3D>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    drawEllipse(p.mCentre, p.mAxisA, p.mAxisB, p.mTolerance);
}

void CDisplayListPrim_BoxCorners_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_BoxCorners>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    drawBoxCorners(p.mBox);
}

void CDisplayListPrim_Cylinder_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Cylinder>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    // Lighting is chosen by the last argument, so no CPrimLighting is needed; the elliptic
    // cylinder and the cone do the same.
    drawCylinder(p.mEnd0, p.mEnd1, p.mRadius, p.mCap0, p.mCap1, curvedSegments(p.mSegments), !p.mUnlit);
}

void CDisplayListPrim_EllipticCylinder_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_EllipticCylinder>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    drawElliptalCylinder(p.mEnd0, p.mEnd1, p.mAxisA, p.mAxisB, p.mCap0, p.mCap1, curvedSegments(p.mSegments),
                         !p.mUnlit);
}

void CDisplayListPrim_Cone_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_Cone>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    drawCone(p.mEnd0, p.mEnd1, p.mRadius0, p.mRadius1, p.mCap0, p.mCap1, curvedSegments(p.mSegments), !p.mUnlit);
}

// Faces whose vertex count or indices fall outside the record are skipped whole: the record
// comes from debug code that builds it by hand, and a bad index would read past the vertices.
void CDisplayListPrim_SimpleMesh_callback(SDisplayListCallbackInfo* info) {
    const auto& p = record<CDisplayListPrim_SimpleMesh>(info);
    CPrimState state(p.mPolyType, &p.mColor);
    const int count = std::clamp(p.mVertexCount, 0, CDisplayListPrim_SimpleMesh::kMaxVertices);
    const int* data = p.mFaceData;
    const int dataEnd = CDisplayListPrim_SimpleMesh::kMaxFaceData;

    // The usable faces, as offsets of their vertex counts in the face data.
    int faces[CDisplayListPrim_SimpleMesh::kMaxFaceData];
    // Each face takes at least one slot of the face data, its count, so faces can never need more
    // than kMaxFaceData entries.
    int faceCount = 0;
    int triangles = 0;
    // Faces vary in length and can only be found by walking from the start. The data 3, 0, 1, 2,
    // 4, 0, 1, 2, 3 with a face count of 2 and at least four vertices gives offsets 0 and 4 and 1
    // + 2 = 3 triangles.
    for (int f = 0, at = 0; f < p.mFaceCount && at < dataEnd; ++f) {
        const int n = data[at];
        // A face must end inside the array: at offset 398 a count of 3 would need 402 slots of
        // 400. Without a usable count the start of the next face is unknown, hence a break and not
        // a skip.
        if (n < 0 || at + 1 + n > dataEnd) {
            break; // the rest of the face data cannot be walked
        }
        bool inRange = true;
        for (int k = 0; k < n; ++k) {
            // Compared with the clamped count, since only that many vertices are copied to the
            // buffer.
            inRange = inRange && data[at + 1 + k] >= 0 && data[at + 1 + k] < count;
        }
        if (inRange) {
            faces[faceCount++] = at;
            // A polygon of n corners makes n - 2 triangles; one with fewer than three adds none
            // but stays in the list for the outline.
            triangles += std::max(n - 2, 0);
        }
        // Steps over a rejected face as well, so the next one is still read from its own count.
        at += 1 + n;
    }

    // At least one element is requested, so a null result means that memory ran out and not that
    // the mesh is empty.
    auto* vertices = static_cast<SD3DLVertex*>(ourMalloc(int(sizeof(SD3DLVertex)) * std::max(count, 1)));
    auto* indices = static_cast<unsigned short*>(ourMalloc(int(sizeof(unsigned short)) * 3 * std::max(triangles, 1)));
    if (!vertices || !indices) {
        GTFO("CDisplayListPrim_SimpleMesh_callback - Out of memory");
    }
    for (int i = 0; i < count; ++i) {
        const CVector& v = p.mVertices[i];
        // The constant colour is the record's mColor at this point, set by the state object above.
        vertices[i] = SD3DLVertex{v.x, v.y, v.z, 0, CMini3D::constantColorARGB, 0, 0.5f, 0.5f};
    }
    int used = 0;
    for (int f = 0; f < faceCount; ++f) {
        const int n = data[faces[f]];
        const int* idx = data + faces[f] + 1;
        // Splits each face into a fan around its first corner: 5, 6, 7, 8 becomes 5, 6, 7 and 5,
        // 7, 8. This suits convex faces. It must write exactly the three indices per triangle
        // counted in the first pass, which sized the buffer.
        for (int k = 1; k + 1 < n; ++k) {
            indices[used++] = static_cast<unsigned short>(idx[0]);
            indices[used++] = static_cast<unsigned short>(idx[k]);
            indices[used++] = static_cast<unsigned short>(idx[k + 1]);
        }
    }
    CMini3D::setDefaultMaterialStates();
    CMini3D::selectWhiteTexture(kStage0);
    CMini3D::polyList(vertices, count, indices, triangles);
    // Drawn after the fill, from the record's own vertices and with its own colour.
    if (p.mOutline) {
        for (int f = 0; f < faceCount; ++f) {
            const int n = data[faces[f]];
            const int* idx = data + faces[f] + 1;
            for (int k = 0; k < n; ++k) {
                // The remainder joins the last corner back to the first, closing the loop.
                drawLine(p.mVertices[idx[k]], p.mVertices[idx[(k + 1) % n]], p.mOutlineColor);
            }
        }
    }
    // Both buffers belong to this one call; a return added above would have to free them too.
    ourFree(vertices);
    ourFree(indices);
}
