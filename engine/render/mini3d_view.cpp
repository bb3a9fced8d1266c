// The renderer's camera, window, zoom, instance stack, conversions and visibility tests (see
// mini3d.h). A frame's camera point of an object point p is p·R + T with R and T from its
// viewMatrix; R carries the zoom in its first two columns.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/xform.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/mini3d_profile.h"
#include "engine/render/vertex_types.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// A side plane of the view volume in unzoomed camera space: unit normal into the volume and
// distance (always 0: the planes pass through the eye).
struct SClipPlane {
    float nx, ny, nz, d;
};
// Written by setViewOrientation and read by checkSphereVis together with the current inverse zoom.
// After a zoom change, setViewOrientation has to run before spheres are tested.
SClipPlane rightClipPlane, leftClipPlane, topClipPlane, botClipPlane;

// The normal is brought to unit length so that a dot product with it is a true distance, which
// checkSphereVis can compare with a radius.
SClipPlane planeThroughEye(float nx, float ny, float nz) {
    CVector n(nx, ny, nz);
    n.normalize();
    return SClipPlane{n.x, n.y, n.z, 0.0f};
}

// p·R for the 3×3 part of a 4×4 row-vector matrix.
CVector rowTimes3x3(const CVector& p, const float m[4][4]) {
    return CVector(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]);
}

// (x, y, z)·IM, the inverse zoomed view rotation: camera axes back to world directions.
CVector timesInverseView(float x, float y, float z) {
    return CVector(x * CMini3D::im1 + y * CMini3D::im4 + z * CMini3D::im7,
                   x * CMini3D::im2 + y * CMini3D::im5 + z * CMini3D::im8,
                   x * CMini3D::im3 + y * CMini3D::im6 + z * CMini3D::im9);
}

CVector cameraPoint(const float* p) {
    const SInstanceFrame& f = *CMini3D::vptr;
    // Subtracting the eye before rotating gives the same point as p·R + T, since T is -(eye·R).
    return rowTimes3x3(CVector(p[0], p[1], p[2]) - f.eye, f.viewMatrix);
}

// Rebuilds the translations of a frame after its rotation or eye changed.
void rebuildTranslations(SInstanceFrame& f) {
    CVector t = rowTimes3x3(f.eye, f.viewMatrix);
    f.viewMatrix[3][0] = -t.x;
    f.viewMatrix[3][1] = -t.y;
    f.viewMatrix[3][2] = -t.z;
    f.viewMatrix[3][3] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        f.viewMatrix[i][3] = 0.0f;
        // Multiplying by the inverse zoom takes the zoom back out, so transformMatrix is the view
        // without zoom: a first column scaled by zoomX = 2 is multiplied by 0.5 here.
        f.transformMatrix[i][0] = f.viewMatrix[i][0] * CMini3D::invAspect1;
        f.transformMatrix[i][1] = f.viewMatrix[i][1] * CMini3D::invAspect2;
        f.transformMatrix[i][2] = f.viewMatrix[i][2];
        f.transformMatrix[i][3] = 0.0f;
    }
    // The translation is computed anew because the first two columns now differ from those of
    // viewMatrix.
    CVector u = rowTimes3x3(f.eye, f.transformMatrix);
    f.transformMatrix[3][0] = -u.x;
    f.transformMatrix[3][1] = -u.y;
    f.transformMatrix[3][2] = -u.z;
    f.transformMatrix[3][3] = 1.0f;
    // Makes the next loadMatrix send this frame, and drops the object, world and light matrices
    // that were built from the old one.
    CMini3D::newMatrixFlag = 1;
    CMini3D::matricesValid = 0;
}

// The next frame up, stopping the program past the fourth push.
SInstanceFrame& pushFrame() {
    // The depth is checked before vptr moves, so the highest frame handed out is number 4,
    // counting the base as 0.
    if (++CMini3D::iptr > 4) {
        GTFO("Matrix overflow");
    }
    return *++CMini3D::vptr;
}

// Into `to`: R = mᵀ·(from's R), eye = mᵀ·(d), for an object placed by the column-vector m.
void placeFrame(SInstanceFrame& to, const SInstanceFrame& from, const CMatrix& m, const CVector& d) {
    // Reads the matrix as nine consecutive floats in row order. The index k * 3 + i walks down
    // column i, which is what transposes m.
    const float* e = &m.m0;
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = e[0 * 3 + i] * from.viewMatrix[0][j] + e[1 * 3 + i] * from.viewMatrix[1][j] +
                      e[2 * 3 + i] * from.viewMatrix[2][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            to.viewMatrix[i][j] = r[i][j];
        }
    }
    to.eye = m.xformI2B(d);
    rebuildTranslations(to);
}

// Any mode other than 1 counts as perspective.
bool perspective() {
    return CMini3D::projectionMode != 1;
}

} // namespace

// ---- View ---------------------------------------------------------------------------------------

void CMini3D::setViewPosition(const CVector& p) {
    // Only stores the position. The current frame keeps its old eye until setOrigin or
    // setOriginAndInstance takes the new position into account.
    vx = p.x;
    vy = p.y;
    vz = p.z;
}

CVector CMini3D::getViewPosition() {
    return CVector(vx, vy, vz);
}

CEulerAngles CMini3D::getViewOrientation() {
    return CEulerAngles(vp, vh, vb);
}

void CMini3D::getViewOrientation(CMatrix* out) {
    *out = CMatrix(vm1, vm2, vm3, vm4, vm5, vm6, vm7, vm8, vm9);
}

void CMini3D::setViewOrientation(const CEulerAngles& a) {
    setViewOrientation(GenMatrix(a));
}

// Stores the view rotation, puts it with the zoom into the current frame, and derives the inverse,
// the side planes and the back-end projection from it. Zoom, clip distances and projection mode
// therefore have to be set before this call. It writes only the frame vptr points to: above the
// base it would replace an object's rotation and leave the frames below on the old view.
void CMini3D::setViewOrientation(const CMatrix& m) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DsetViewOrientation]);
    CEulerAngles a = m.extractPBH();
    vp = a.pitch;
    vh = a.heading;
    vb = a.bank;
    vm1 = m.m0, vm2 = m.m1, vm3 = m.m2, vm4 = m.m3, vm5 = m.m4, vm6 = m.m5, vm7 = m.m6, vm8 = m.m7, vm9 = m.m8;

    SInstanceFrame& f = *vptr;
    const float* e = &m.m0;
    for (int i = 0; i < 3; ++i) {
        // Scaling x and y by the zoom puts the edges of the view at |x| = z and |y| = z for any
        // field of view. With zoomX = 2 and no rotation, a point at x = 1, z = 2 gets camera x = 2
        // and lies exactly on the right edge.
        f.viewMatrix[i][0] = e[i * 3 + 0] * zoomX;
        f.viewMatrix[i][1] = e[i * 3 + 1] * zoomY;
        f.viewMatrix[i][2] = e[i * 3 + 2];
    }
    const float(&r)[4][4] = f.viewMatrix;
    // The full inverse is needed because the zoom makes the matrix non-orthonormal, so its
    // transpose would not undo it. The determinant contains zoomX · zoomY, so neither zoom may be
    // 0.
    float c00 = r[1][1] * r[2][2] - r[1][2] * r[2][1];
    float c01 = r[1][2] * r[2][0] - r[1][0] * r[2][2];
    float c02 = r[1][0] * r[2][1] - r[1][1] * r[2][0];
    float invDet = 1.0f / (r[0][0] * c00 + r[0][1] * c01 + r[0][2] * c02);
    im1 = c00 * invDet;
    im2 = (r[0][2] * r[2][1] - r[0][1] * r[2][2]) * invDet;
    im3 = (r[0][1] * r[1][2] - r[0][2] * r[1][1]) * invDet;
    im4 = c01 * invDet;
    im5 = (r[0][0] * r[2][2] - r[0][2] * r[2][0]) * invDet;
    im6 = (r[0][2] * r[1][0] - r[0][0] * r[1][2]) * invDet;
    im7 = c02 * invDet;
    im8 = (r[0][1] * r[2][0] - r[0][0] * r[2][1]) * invDet;
    im9 = (r[0][0] * r[1][1] - r[0][1] * r[1][0]) * invDet;
    rebuildTranslations(f);

    // In unzoomed space the right edge is x = z / zoomX. With zoomX = 2 the point x = 1, z = 2
    // gives -1 + 2 · 0.5 = 0 before normalising, so it lies on the plane; points further left are
    // positive, that is, inside.
    rightClipPlane = planeThroughEye(-1.0f, 0.0f, invAspect1);
    leftClipPlane = planeThroughEye(1.0f, 0.0f, invAspect1);
    topClipPlane = planeThroughEye(0.0f, -1.0f, invAspect2);
    botClipPlane = planeThroughEye(0.0f, 1.0f, invAspect2);

    if (pAPIDLLsetProjection && APImode) {
        pAPIDLLsetProjection(projectionMode, zoomX, zoomY, nearClip, farClip);
    }
}

void CMini3D::setOrigin(const CVector& o) {
    // The eye is kept relative to the origin, so object points can be given relative to that
    // origin too. The frame's rotation is left alone.
    vptr->eye = getViewPosition() - o;
    rebuildTranslations(*vptr);
}

CVector CMini3D::getOrigin() {
    return getViewPosition() - vptr->eye;
}

CVector CMini3D::getViewVector() {
    // The eye in the axes of the current frame, so after instance() it is the eye as seen from the
    // object.
    return vptr->eye;
}

float CMini3D::getPixelAspectRatio() {
    // Off-screen targets are taken to have square pixels, whatever the display's shape.
    if (inCubeMapRender || renderToTextureFlag || inShadowMapRender) {
        return 1.0f;
    }
    float display = 1.3333334f;
    if (wideScreenFlag == 1) {
        display *= 1.3333333f;
    } else if (wideScreenFlag == 2) {
        display *= 0.9f;
    }
    // The shape of the display divided by the shape of its pixel grid: 640 by 480 on a 4:3 display
    // gives 1.3333 · 480 / 640 = 1, and so does 1280 by 720 with wideScreenFlag 1.
    return display * float(PIXY) / float(PIXX);
}

void CMini3D::setZoom(float zoom, EZoomMethod method) {
    float w = winX2 - winX1;
    float h = winY2 - winY1;
    // The shape of the window as it appears on the display. It depends on winX1 to winY2, so
    // setWindow has to come first, with a height other than 0.
    float a = getPixelAspectRatio() * w / h;
    switch (method) {
    case eZoomFixWidth:
        zoomX = zoom;
        zoomY = zoom * a;
        break;
    case eZoomFixHeight:
        zoomY = zoom;
        zoomX = zoom / a;
        break;
    default:
        // Compared in float: a 4:3 window gives exactly the float 4/3 and keeps the zoom.
        if (a > 4.0f / 3.0f) {
            // For windows wider than 4:3 this keeps the vertical view of a 4:3 window and widens
            // the horizontal one. With zoom 1 and a = 16/9, zoomX becomes 0.75 and zoomY 0.75 ·
            // 16/9 = 1.3333, the same zoomY as at 4:3.
            zoom = zoom * (4.0f / 3.0f) / a;
        }
        zoomX = zoom;
        zoomY = zoom * a;
        break;
    }
    invAspect1 = 1.0f / zoomX;
    invAspect2 = 1.0f / zoomY;
}

void CMini3D::setFocalLength(float f, EZoomMethod method) {
    // The factor is 1/18, so a focal length of 18 gives a zoom of 1 and 36 gives 2.
    setZoom(f * 0.0555556f, method);
}

// Sets both zooms directly, without regard to the window's shape. Neither may be 0, since the
// inverses are taken here.
void CMini3D::setZoomValues(float zx, float zy) {
    zoomX = zx;
    zoomY = zy;
    invAspect1 = 1.0f / zx;
    invAspect2 = 1.0f / zy;
}

void CMini3D::setWindow(float x1, float y1, float x2, float y2) {
    flushAllFonts(); // queued text belongs to the old window
    winX1 = x1 * scale2D;
    winY1 = y1 * scale2D;
    winX2 = x2 * scale2D;
    winY2 = y2 * scale2D;
    // Half sizes and centre map camera -1..1 to the window. For 0..640 by 0..480 they are 320,
    // -240 and centre (320, 240), so x = 1 lands on 640 and y = 1 on 0, the top.
    screenSizeX = (winX2 - winX1) / 2.0f;
    screenSizeY = -(winY2 - winY1) / 2.0f; // camera y up is screen y down
    screenCenterX = winX1 + (winX2 - winX1) / 2.0f;
    screenCenterY = winY1 + (winY2 - winY1) / 2.0f;
    ::winX1 = int(winX1);
    ::winY1 = int(winY1);
    ::winX2 = int(winX2) - 1;
    ::winY2 = int(winY2) - 1;
    if (pAPIDLLsetViewport && APImode) {
        // The integer edges are inclusive, so the size needs the + 1: edges 0 and 639 give a width
        // of 640.
        pAPIDLLsetViewport(::winX1, ::winY1, ::winX2 - ::winX1 + 1, ::winY2 - ::winY1 + 1);
    }
}

void CMini3D::getWindow(float* x1, float* y1, float* x2, float* y2) {
    *x1 = winX1 / scale2D;
    *y1 = winY1 / scale2D;
    *x2 = winX2 / scale2D;
    *y2 = winY2 / scale2D;
}

void CMini3D::setNearFarClippingPlane(float nearPlane, float farPlane) {
    // The visibility tests use the new distances at once, but the back end receives them only with
    // the next setViewOrientation.
    nearClip = nearPlane;
    farClip = farPlane;
}

float CMini3D::getNearClippingPlane() {
    return nearClip;
}

float CMini3D::getFarClippingPlane() {
    return farClip;
}

void CMini3D::setProjectionMode(int mode) {
    projectionMode = mode;
}

void CMini3D::setCustomClipPlaneEnable(int, bool) {
    if (pAPIDLLsetCustomClipPlaneEnable) {
        pAPIDLLsetCustomClipPlaneEnable();
    }
}

void CMini3D::setCustomClipPlane(int, const CVector&, float) {
    if (pAPIDLLsetCustomClipPlane) {
        pAPIDLLsetCustomClipPlane();
    }
}

// ---- Instance stack -----------------------------------------------------------------------------

void CMini3D::instance(const CMatrix& m, const CVector& p) {
    ProfileScope profile(mini3DProfileTags[eTagMini3Dinstance]);
    // Taken before the push, because pushFrame moves vptr to the new frame.
    const SInstanceFrame& from = *vptr;
    SInstanceFrame& to = pushFrame();
    // The position is in the parent frame's axes. With the parent's eye at (10, 0, 0) and p = (4,
    // 0, 0), the eye lies (6, 0, 0) from the object before it is turned into the object's axes.
    placeFrame(to, from, m, from.eye - p);
}

void CMini3D::instance(const CEulerAngles& a, const CVector& p) {
    instance(GenMatrix(a), p);
}

void CMini3D::instance(const CXForm& x) {
    ProfileScope profile(mini3DProfileTags[eTagMini3Dinstance]);
    const SInstanceFrame& from = *vptr;
    SInstanceFrame& to = pushFrame();
    // The rows are taken as orthonormal: the eye is exact for rotations only.
    CVector d = from.eye - CVector(x.X[12], x.X[13], x.X[14]);
    float r[3][3];
    // The rows of the transform are used here as they stand, where placeFrame reads the columns of
    // a CMatrix.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = x.X[i * 4 + 0] * from.viewMatrix[0][j] + x.X[i * 4 + 1] * from.viewMatrix[1][j] +
                      x.X[i * 4 + 2] * from.viewMatrix[2][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            to.viewMatrix[i][j] = r[i][j];
        }
    }
    to.eye = CVector(d.x * x.X[0] + d.y * x.X[1] + d.z * x.X[2], d.x * x.X[4] + d.y * x.X[5] + d.z * x.X[6],
                     d.x * x.X[8] + d.y * x.X[9] + d.z * x.X[10]);
    rebuildTranslations(to);
}

void CMini3D::setOriginAndInstance(const CVector& origin, const CMatrix& m) {
    ProfileScope profile(mini3DProfileTags[eTagCMini3D_setOriginAndInstance]);
    // Always the frame above the base, whatever the depth: the object is placed from the view
    // itself, and repeated calls cannot climb out of the stack.
    iptr = 1;
    vptr = &viewStack[1];
    // Only the rotation is taken from the base frame. The eye comes from the view position, so an
    // earlier setOrigin has no effect on the object.
    placeFrame(viewStack[1], viewStack[0], m, getViewPosition() - origin);
}

void CMini3D::translate(const CVector& v) {
    const SInstanceFrame& from = *vptr;
    SInstanceFrame& to = pushFrame();
    // The copy carries the rotation over; the translations copied with it are rebuilt once the eye
    // has moved.
    std::memcpy(&to, &from, sizeof(SInstanceFrame));
    to.eye = from.eye - v;
    rebuildTranslations(to);
}

void CMini3D::instanceRestore() {
    if (iptr <= 0) {
        return; // an unpaired pop: the base frame stays
    }
    --iptr;
    --vptr;
    // The frame below is still intact and needs no rebuilding, but the back end and the cached
    // matrices still describe the popped one.
    newMatrixFlag = 1;
    matricesValid = 0;
}

void CMini3D::loadMatrix() {
    if (!newMatrixFlag) {
        return;
    }
    // Cleared even when there is no back end to send to, so repeated calls cost nothing until a
    // frame changes again.
    newMatrixFlag = 0;
    if (pAPIDLLsetTransform && APImode) {
        pAPIDLLsetTransform(vptr);
    }
}

// ---- Projection and visibility ------------------------------------------------------------------

void CMini3D::rotatePoint(const float* p, STVertex* out) {
    CVector c = cameraPoint(p);
    out->x = c.x;
    out->y = c.y;
    out->z = c.z;
    int code = 0;
    if (perspective()) {
        float az = std::fabs(c.z);
        // Bits 1, 2, 4 and 8 mean beyond the right, left, top and bottom edge, and 0x10 means too
        // near. A camera point (3, 0, 2) has az = 2 and gets code 1.
        code = (c.x > az ? 1 : 0) | (c.x < -az ? 2 : 0) | (c.y > az ? 4 : 0) | (c.y < -az ? 8 : 0);
        // The projection is written only for points inside; otherwise rhw, sx and sy keep their
        // previous contents, so look at the code before using them. In a 640 by 480 window the
        // camera point (1, 1, 2) lands at sx = 320 + 320 / 2 = 480 and sy = 240 - 240 / 2 = 120.
        if (c.z > nearClip && code == 0) {
            out->rhw = 1.0f / c.z;
            out->sx = screenCenterX + c.x * screenSizeX / c.z;
            out->sy = screenCenterY + c.y * screenSizeY / c.z;
        }
        if (c.z <= nearClip) {
            code |= 0x10;
        }
    } else {
        code = (c.x > 1.0f ? 1 : 0) | (c.x < -1.0f ? 2 : 0) | (c.y > 1.0f ? 4 : 0) | (c.y < -1.0f ? 8 : 0);
        if (c.z >= nearClip && code == 0) {
            out->rhw = 1.0f / c.z;
            out->sx = screenCenterX + c.x * screenSizeX;
            out->sy = screenCenterY + c.y * screenSizeY;
        }
        if (c.z < nearClip) {
            code |= 0x10;
        }
    }
    out->code = code;
}

void CMini3D::rotatePoint(const float* p, STLVertex* out) {
    // The first seven words of the software vertex are a projected vertex.
    STVertex t;
    // The old values are copied in because the other overload leaves them unset for a clipped
    // point, and they are copied back below in either case.
    t.rhw = out->rhw;
    t.sx = out->sx;
    t.sy = out->sy;
    rotatePoint(p, &t);
    out->x = t.x;
    out->y = t.y;
    out->z = t.z;
    out->rhw = t.rhw;
    out->code = t.code;
    out->sx = t.sx;
    out->sy = t.sy;
}

unsigned char CMini3D::returnCode(const float* p) {
    CVector c = cameraPoint(p);
    int code = 0;
    if (perspective()) {
        // A perspective point exactly at the near distance passes here, while rotatePoint marks it
        // 0x10.
        if (c.z < nearClip) {
            code |= 0x10;
        }
        float az = std::fabs(c.z);
        code |= (c.x > az ? 1 : 0) | (c.x < -az ? 2 : 0) | (c.y > az ? 4 : 0) | (c.y < -az ? 8 : 0);
    } else {
        code = (c.x > 1.0f ? 1 : 0) | (c.x < -1.0f ? 2 : 0) | (c.y > 1.0f ? 4 : 0) | (c.y < -1.0f ? 8 : 0);
        if (c.z < nearClip) {
            code |= 0x10;
        }
    }
    return static_cast<unsigned char>(code);
}

float CMini3D::rotateZ(const float* p) {
    return cameraPoint(p).z;
}

float CMini3D::getPixelHeight(float size, const float* p) {
    float h = 240.0f * size * zoomY;
    if (!perspective()) {
        return h;
    }
    // Without a point, the depth of the current frame's own origin is used.
    float z = p ? cameraPoint(p).z : vptr->viewMatrix[3][2];
    // Holding the depth at nearClip or more avoids dividing by zero or by a negative depth. A size
    // of 2 with zoomY = 1 at depth 4 gives 240 · 2 / 4 = 120.
    return h / (z > nearClip ? z : nearClip);
}

bool CMini3D::checkSphereVis(const float* centre, float radius) {
    const SInstanceFrame& f = *vptr;
    CVector c = rowTimes3x3(CVector(centre[0], centre[1], centre[2]) - f.eye, f.viewMatrix);
    if (c.z + radius < nearClip || c.z - radius > farClip) {
        return false;
    }
    // Takes the zoom out again, because the radius is a true length and zoomed x and y are
    // stretched.
    float x = c.x * invAspect1, y = c.y * invAspect2;
    for (const SClipPlane* pl : {&rightClipPlane, &leftClipPlane, &topClipPlane, &botClipPlane}) {
        // The sphere is rejected only when it lies wholly behind one plane. With zoomX = 1, a
        // centre at x = 3, z = 1 is 1.41 outside the right plane, so radius 1 is rejected and
        // radius 2 is kept. Near a corner, a sphere outside the view can still pass.
        if (pl->nx * x + pl->ny * y + pl->nz * c.z + pl->d < -radius) {
            return false;
        }
    }
    return true;
}

bool CMini3D::setClipping(const CVector& min, const CVector& max) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DsetClipping]);
    const SInstanceFrame& f = *vptr;
    clipFlag = 0;
    int all = 0xff;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes max x, min y and max z.
        CVector corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        CVector c =
            rowTimes3x3(corner, f.viewMatrix) + CVector(f.viewMatrix[3][0], f.viewMatrix[3][1], f.viewMatrix[3][2]);
        // These tests use z itself, not |z| as rotatePoint does, so each bit describes one flat
        // half-space. That is what lets a bit shared by the eight corners prove the whole box
        // outside.
        int code = (c.z < nearClip ? 0x10 : 0) | (c.z > farClip ? 0x20 : 0) | (c.x > c.z ? 1 : 0) |
                   (c.x < -c.z ? 2 : 0) | (c.y > c.z ? 4 : 0) | (c.y < -c.z ? 8 : 0);
        // clipFlag gathers the planes that some corner is beyond, and all keeps those that every
        // corner is beyond. Four corners with code 1 and four with 0 give clipFlag = 1 and all =
        // 0: visible, but crossing the right edge.
        clipFlag |= code;
        all &= code;
    }
    if (all != 0) {
        return false; // every corner outside one and the same plane
    }
    if (pAPIDLLenableClipping && APImode) {
        pAPIDLLenableClipping(clipFlag);
    }
    return true;
}

bool CMini3D::setClippingWithFog(const CVector& min, const CVector& max) {
    return setClipping(min, max);
}

// ---- Conversions --------------------------------------------------------------------------------

void CMini3D::screenToWorld(const float* screen, float* world) {
    float x = (screen[0] - screenCenterX) / screenSizeX;
    float y = (screen[1] - screenCenterY) / screenSizeY;
    if (perspective()) {
        // screen[2] is the camera depth, which undoes the division made in projecting. In a 640 by
        // 480 window, sx = 480 at depth 2 gives 0.5 · 2 = 1.
        x *= screen[2];
        y *= screen[2];
    }
    CVector w = timesInverseView(x, y, screen[2]) + getViewPosition();
    world[0] = w.x;
    world[1] = w.y;
    world[2] = w.z;
}

void CMini3D::screenToRay(float sx, float sy, CVector* origin, CVector* direction) {
    float nx = (sx - screenCenterX) / screenSizeX;
    float ny = (sy - screenCenterY) / screenSizeY;
    // In perspective the rays share the eye as origin and differ in direction; otherwise they are
    // parallel and the origin moves with the pixel.
    if (perspective()) {
        *origin = getViewPosition();
        *direction = timesInverseView(nx, ny, 1.0f);
    } else {
        *origin = timesInverseView(nx, ny, 0.0f) + getViewPosition();
        *direction = timesInverseView(0.0f, 0.0f, 1.0f);
    }
    // The inverse view also contains the inverse zoom, so the direction does not come out at unit
    // length.
    direction->normalize();
}

float* CMini3D::getObjectToWorldMatrix() {
    // matricesValid has one bit per cached matrix, and a change of frame clears them all. The
    // returned pointer leads to shared storage that is rewritten after such a change, so copy the
    // matrix to keep it.
    if (!(matricesValid & 1)) {
        float(&m)[4][4] = objectToWorld4x4;
        if (iptr == 0) {
            // The base frame has no object rotation, so only the origin remains: a view position
            // of (10, 0, 0) with an eye of (6, 0, 0) puts it at (4, 0, 0).
            CVector t = getViewPosition() - vptr->eye;
            const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t.x, t.y, t.z, 1}};
            std::memcpy(m, rows, sizeof(rows));
        } else {
            const SInstanceFrame& f = *vptr;
            for (int i = 0; i < 4; ++i) {
                // Multiplying the frame by the inverse view cancels the camera rotation and zoom,
                // leaving the object's own rotation. This holds only while the frame was built
                // from the view that im1 to im9 were computed for.
                CVector r = timesInverseView(f.viewMatrix[i][0], f.viewMatrix[i][1], f.viewMatrix[i][2]);
                if (i == 3) {
                    // The translation row has so far given the object's position relative to the
                    // eye, in world axes; adding the view position makes it absolute.
                    r += getViewPosition();
                }
                m[i][0] = r.x;
                m[i][1] = r.y;
                m[i][2] = r.z;
                m[i][3] = i == 3 ? 1.0f : 0.0f;
            }
        }
        matricesValid |= 1;
    }
    return &objectToWorld4x4[0][0];
}

float* CMini3D::getWorldToObjectMatrix() {
    if (!(matricesValid & 2)) {
        if (iptr == 0) {
            CVector t = vptr->eye - getViewPosition();
            const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t.x, t.y, t.z, 1}};
            std::memcpy(worldToObject4x4, rows, sizeof(rows));
        } else {
            // An instanced frame gets the general inverse, and the call also fills the
            // object-to-world matrix if it is stale.
            invertMatrix(&worldToObject4x4[0][0], getObjectToWorldMatrix());
        }
        matricesValid |= 2;
    }
    return &worldToObject4x4[0][0];
}

float* CMini3D::getObjectToLightMatrixWithProjection() {
    if (!(matricesValid & 8)) {
        // Points are row vectors, so the matrices apply from left to right: object to world, then
        // world to light.
        matrixMult(&objectToLightWithProjection4x4[0][0], getObjectToWorldMatrix(),
                   &worldToLightWithProjection4x4[0][0]);
        matricesValid |= 8;
    }
    return &objectToLightWithProjection4x4[0][0];
}

void CMini3D::setWorldToLightMatrix(float* worldToLight, float* projection, float nearPlane, float farPlane) {
    // Light-space x and y to texture coordinates 0..1 with w = z, depth to 0..1 between the planes.
    float range = farPlane - nearPlane;
    // With planes at 1 and 5, a light-space depth of 3 gives 3 / 4 - 1 / 4 = 0.5. Used when no
    // projection is passed; the two planes must differ.
    const float fallback[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 1.0f / range, 1, 0, 0, -nearPlane / range,
                                0};
    matrixMult(&worldToLightWithProjection4x4[0][0], worldToLight, projection ? projection : fallback);
    // Bits 1 and 2 stay set, because the object and world matrices do not depend on the light.
    matricesValid &= ~(4 | 8);
}

void CMini3D::getOrientationForCubeMapFace(int face, CMatrix* out) {
    // The face indexes the table directly, so the caller has to pass a valid face number.
    out->setupToLookInDirection(cubeFaceDirectionTable[face]);
}
