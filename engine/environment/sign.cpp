// Signs (see sign.h).
#include "engine/environment/sign.h"

#include "engine/actors/property_rows.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/font.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/fonts/engine_fonts.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Before the renderer has its scratch buffer the quads are built here.
SD3DLVertex ourVertexSpace[4 * CSign::kMaxQuads];

// The lookup takes a string, so the character is given its own terminator. Null means either that
// no font is loaded or that the font has no such glyph, and both callers then skip the character.
const SCharInfo* glyphOf(char c) {
    const char text[2] = {c, 0};
    return gMatrixFont ? gMatrixFont->getCharInfo(text) : nullptr;
}

// The offset is where the receiver lies in the argument block. It depends on the script signature,
// since a returned string takes the slot at 0 and moves the receiver to 4.
CSign* signSelf(void* block, int offset, const char* method) {
    return static_cast<CSign*>(kelvoArgReceiver(block, offset, int(sizeof(CSign)), "CSign", method));
}

} // namespace

float CSign::maxCharWidth = 0.0f;
float CSign::maxCharHeight = 0.0f;
float CSign::spaceWidth = 0.0f;
float CSign::charScale = 0.0f;
// The pen position and colour are shared by all signs. renderData sets them before its first
// addCharacter call, and they mean nothing between draws.
float CSign::mx = 0.0f;
float CSign::my = 0.0f;
uint32_t CSign::clr = 0;
int CSign::fileVersion = 1;

CEntity* CSign::CreateFunc() {
    return new (std::nothrow) CSign;
}

CSign::CSign()
    : panelWidth(10.0f), panelHeight(1.0f), message{}, scrollX(-3.0f), red(255), green(0), blue(0), scrollPos(0.0f),
      messageWidth(0.0f), messageLength(0) {}

CSign::~CSign() = default;

bool CSign::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    setBoundingBox(
        CBoundingBox3D(CVector(-0.5f * panelWidth, 0.0f, -0.1f), CVector(0.5f * panelWidth, panelHeight, 0.1f)));
    actorFlags |= kActorFlag_Draws | kActorFlag_ProcessCandidate;
    actorFlags &= ~kActorFlag_Collidable;
    if (!gMatrixFont) {
        error = "CSign::setup - the matrix font is not loaded";
        return false;
    }
    maxCharWidth = float(gMatrixFont->maxGlyphWidth) * gMatrixFont->scale;
    maxCharHeight = float(gMatrixFont->maxGlyphHeight) * gMatrixFont->scale;
    spaceWidth = float(gMatrixFont->getSpaceWidth());
    // With a tallest glyph of 20 and a panel 2 high the scale is 0.1, so that glyph just fills the
    // panel. A height of zero gives scale 0 instead of a division by zero; every quad then has no
    // area and is dropped.
    charScale = maxCharHeight > 0.0f ? panelHeight / maxCharHeight : 0.0f;
    // The message property can fill the whole array, so the terminator is forced before strlen
    // runs. Measuring comes last because it needs spaceWidth and charScale.
    message[kMessageSize - 1] = 0;
    measureMessage();
    return true;
}

// The widths added here must match the pen steps in addCharacter, including nothing for a missing
// glyph. renderData places the repeated copies by messageWidth, so a difference would open a gap
// or an overlap between them.
void CSign::measureMessage() {
    messageLength = int(std::strlen(message));
    messageWidth = 0.0f;
    for (int i = 0; i < messageLength; ++i) {
        if (message[i] == ' ') {
            messageWidth += spaceWidth * charScale;
        } else if (const SCharInfo* g = glyphOf(message[i])) {
            messageWidth += float(g->width) * charScale;
        }
    }
}

void CSign::setMessage(const char* text) {
    // Null clears the sign, and longer text is cut to kMessageSize - 1 characters. scrollPos is
    // kept; if the new text is narrower than that, the next process call wraps it to 0.
    std::strncpy(message, text ? text : "", kMessageSize - 1);
    message[kMessageSize - 1] = 0;
    measureMessage();
}

void CSign::process(float dt) {
    // The position stays within 0 to messageWidth, and either end jumps to the other. At speed -3
    // a message 12 wide passes from 12 to 0 in four seconds, then starts again at 12. Both ends
    // show the same picture, shifted by one whole copy. An empty message has width 0 and stays at
    // 0.
    scrollPos += dt * scrollX;
    if (scrollPos > messageWidth) {
        scrollPos = 0.0f;
    }
    if (scrollPos < 0.0f) {
        scrollPos = messageWidth;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------------

void CSign::addToDisplayList(CDisplayList& list) {
    instance(list);
    SRenderData data;
    // The text and scroll values are taken now, but the colour and panel size are read through
    // this pointer when the callback runs, so the sign must still exist then.
    data.sign = this;
    std::memcpy(data.message, message, sizeof(data.message));
    data.scrollPos = scrollPos;
    data.messageWidth = messageWidth;
    data.messageLength = messageLength;
    if (list.addNode(boundingBox, signRenderCallback, kNodeTransparent | kNodeUnlit, int(sizeof(data)), &data)) {
        lastVisibleFrame = gFrameNumber;
    }
    list.instanceRestore();
}

void CSign::signRenderCallback(SDisplayListCallbackInfo* info) {
    const auto* data = static_cast<const SRenderData*>(info->node->userData);
    data->sign->renderData(data);
}

void CSign::addCharacter(char c, SD3DLVertex* verts, int& vertCount, unsigned short* indices, int& triCount) const {
    if (c == ' ') {
        mx += spaceWidth * charScale;
        return;
    }
    // A character the font lacks has no glyph record here: it takes no room and draws nothing.
    const SCharInfo* g = glyphOf(c);
    if (!g) {
        return;
    }
    const float advance = float(g->width) * charScale;
    float x0 = mx, x1 = mx + advance;
    float y0 = my, y1 = my + float(g->height) * charScale;
    float left = g->uMin, top = g->vMin, right = g->uMax, bottom = g->vMax;
    // The pen moves before any rejection, so a character off the panel still pushes the following
    // ones along.
    mx += advance;
    const float edgeL = -0.5f * panelWidth, edgeR = 0.5f * panelWidth;
    // Besides quads wholly outside the panel, this drops those without width or height, which
    // keeps the divisions below from dividing by zero.
    if (x1 <= edgeL || x0 >= edgeR || y1 <= 0.0f || y0 >= panelHeight || x1 <= x0 || y1 <= y0) {
        return;
    }
    if (vertCount + 4 > 4 * kMaxQuads) {
        return; // past the 256th quad of the frame
    }
    if (x0 < edgeL) {
        // The texture edge is moved first because the formula needs the uncut x0. For a quad from
        // -5.5 to -4.5 on a panel starting at -5, half is cut: a left of 0.2 with a right of 0.4
        // becomes 0.3.
        left += (right - left) * (edgeL - x0) / (x1 - x0);
        x0 = edgeL;
    }
    if (x1 > edgeR) {
        right -= (right - left) * (x1 - edgeR) / (x1 - x0);
        x1 = edgeR;
    }
    if (y0 < 0.0f) {
        // The texture's vMax belongs to the lower edge y0 and vMin to the upper edge y1, so a cut
        // from below moves bottom towards top.
        bottom += (top - bottom) * (0.0f - y0) / (y1 - y0);
        y0 = 0.0f;
    }
    if (y1 > panelHeight) {
        top += (bottom - top) * (y1 - panelHeight) / (y1 - y0);
        y1 = panelHeight;
    }
    const int n = vertCount;
    verts[n + 0] = SD3DLVertex{x0, y0, 0.0f, 0, clr, 0, left, bottom};
    verts[n + 1] = SD3DLVertex{x0, y1, 0.0f, 0, clr, 0, left, top};
    verts[n + 2] = SD3DLVertex{x1, y1, 0.0f, 0, clr, 0, right, top};
    verts[n + 3] = SD3DLVertex{x1, y0, 0.0f, 0, clr, 0, right, bottom};
    // Two triangles share the diagonal from n to n + 2: for n = 4 they are 4, 5, 6 and 4, 6, 7.
    const unsigned short tri[6] = {(unsigned short)n, (unsigned short)(n + 1), (unsigned short)(n + 2),
                                   (unsigned short)n, (unsigned short)(n + 2), (unsigned short)(n + 3)};
    std::memcpy(indices + 3 * triCount, tri, sizeof(tri));
    vertCount += 4;
    triCount += 2;
}

void CSign::renderData(const SRenderData* data) const {
    CMini3D::setDefaultMaterialStates();
    // Each component has to lie in 0 to 255, as larger values would spill into the neighbouring
    // channel. Red 255, green 128, blue 0 gives 0xFFFF8000.
    clr = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    my = 0.0f;
    // Three copies are laid end to end, the first starting two widths left of scrollPos. With
    // width 6 and scrollPos 2 they start at -10, -4 and 2 and end at 8, covering a panel from -5
    // to 5. A message at least half as wide as the panel leaves no empty stretch at any scroll
    // position.
    mx = data->scrollPos - 2.0f * data->messageWidth;
    SD3DLVertex* verts =
        CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : ourVertexSpace;
    unsigned short indices[kMaxIndices];
    int vertCount = 0, triCount = 0;
    const int length = data->messageLength;
    // The modulo repeats the text three times. An empty message never enters the loop, so there is
    // no modulo by zero.
    for (int k = 0; k < 3 * length; ++k) {
        addCharacter(data->message[k % length], verts, vertCount, indices, triCount);
    }
    if (triCount == 0) {
        return;
    }
    gMatrixFont->selectTexture(0);
    // These render settings are shared with other drawing, so they are read before the first
    // change and put back after polyList.
    const int alphaRef = CMini3D::alphaRef;
    const int polyFlag = CMini3D::polyFlag;
    const int destBlend = CMini3D::destBlendFlag;
    const int blendFlag = CMini3D::blendFlag;
    CMini3D::blendFlag = 1;
    CMini3D::setDestBlend(0);
    CMini3D::setPolyType(192);
    CMini3D::polyList(verts, vertCount, indices, triCount);
    CMini3D::setAlphaRef(alphaRef);
    CMini3D::setPolyType(polyFlag);
    CMini3D::setDestBlend(destBlend);
    CMini3D::blendFlag = blendFlag;
}

// ---- Script and registration ------------------------------------------------------------------------

// string getMessage()
void CSign_getMessage_proxy(void* block) {
    if (CSign* self = signSelf(block, 4, "getMessage")) {
        // The result goes to offset 0, which is why the receiver is read from 4.
        kelvoSetString(block, 0, self->getMessage());
    }
}

// void setMessage(string text)
void CSign_setMessage_proxy(void* block) {
    if (CSign* self = signSelf(block, 0, "setMessage")) {
        self->setMessage(kelvoArgString(block, 4));
    }
}

ENTITY_CLASS_RECORD(CSign, CActor, &CSign::CreateFunc, &CSign::fileVersion, 1, int(sizeof(CSign)));

// Members are found by offset; the actor classes have no virtual bases.
void CSign::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataCharArray, "Message", "message", ENTITY_MEMBER_OFFSET(CSign, message), kMessageSize},
        {P::eDataFloat, "Scroll speed X", "scrollX", ENTITY_MEMBER_OFFSET(CSign, scrollX), 4},
        {P::eDataInt, "Red", "red", ENTITY_MEMBER_OFFSET(CSign, red), 4},
        {P::eDataInt, "Green", "green", ENTITY_MEMBER_OFFSET(CSign, green), 4},
        {P::eDataInt, "Blue", "blue", ENTITY_MEMBER_OFFSET(CSign, blue), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    static const SKelvoNativeEntry kNatives[] = {
        {"string getMessage()", CSign_getMessage_proxy},
        {"void setMessage(string text)", CSign_setMessage_proxy},
    };
    // Finding getMessage counts as proof that both natives are registered, so running initClass
    // again does not export them twice.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("string CSign::getMessage{@CSign}()")) {
        kelvoExportNatives("CSign", kNatives);
    }
}
