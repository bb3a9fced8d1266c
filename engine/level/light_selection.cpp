// What a pass makes of the lights (declared in engine/render/render_context.h): a light's shadow
// method, and the per-node choice of lights:
// the room's ambient, averaged with its lighting probes, the level set's lights of the room and
// the dynamic lights of the frame, each by how strongly it reaches the node's sphere; then the
// chosen lights loaded into the renderer's slots, with the title's pool lights after them.
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int SRenderOptions::getLightShadowMethod(const CBasicLightInfo* light) const {
    if (!light->lightSetFlag && !light->lightActorFlag) {
        return 0;
    }
    if (!light->castSetShadows && !light->castActorShadows) {
        return 0;
    }
    if (light->lightType > 2) {
        return 0;
    }
    switch (int(lightingMode)) {
    case 0:
        return lightingPath == 2 ? 3 : 1;
    case 3:
        return 1;
    default:
        return 0;
    }
}

bool SGen2SimpleLightContext::attenuation(const CBasicLightInfo& light, const CVector& pos, float radius, float* out) {
    float a = 0.0f;
    const int type = light.lightType;
    if (type == eLightSpot || type == eLightOmni || type == eLightProjectedOmni || type == eLightFakeSpot) {
        const float x = (pos - light.position).length() - light.innerFalloff;
        if (x < 0.0f) {
            a = 1.0f;
        } else {
            if (x > light.fallOff + radius) {
                return false;
            }
            a = light.fallOff <= light.innerFalloff ? 0.0f : (light.fallOff - x) / (light.fallOff - light.innerFalloff);
            if (a <= 0.0f) {
                return false;
            }
        }
        if (type != eLightOmni) {
            const CVector p = pos * light.worldToLight;
            float z = p.z;
            if (z <= 0.0f) {
                if (type != eLightProjectedOmni) {
                    return false;
                }
                z = std::fabs(z);
            }
            if (std::fabs(p.x) > z || std::fabs(p.y) > z) {
                return false;
            }
            const float aspect = light.aspect < 1.0f ? light.aspect : 1.0f;
            const float u = p.x / z, v = aspect * p.y / z;
            a *= 1.0f - std::sqrt(u * u + v * v);
        }
    } else if (type == eLightDirectional) {
        CVector c = pos;
        c.x = std::fmin(std::fmax(c.x, light.worldBounds.min.x), light.worldBounds.max.x);
        c.y = std::fmin(std::fmax(c.y, light.worldBounds.min.y), light.worldBounds.max.y);
        c.z = std::fmin(std::fmax(c.z, light.worldBounds.min.z), light.worldBounds.max.z);
        if ((c - pos).length() > radius) {
            return false;
        }
        a = 1.0f;
        const float cs[3] = {c.x, c.y, c.z};
        const float ls[3] = {light.position.x, light.position.y, light.position.z};
        const float boxFalloff[3] = {light.halfSize.x, light.halfSize.y, light.halfSize.z};
        for (int k = 0; k < 3; ++k) {
            if (boxFalloff[k] > 0.0f) {
                a *= 1.0f - std::fabs(cs[k] - ls[k]) / boxFalloff[k];
            }
        }
    }
    *out = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    return true;
}

void SGen2SimpleLightContext::setup(const CVector& pos, float radius, int room, CDisplayList& list, bool forSetGeometry,
                                    bool forShadow) {
    const SRenderOptions& options = list.renderOptions;
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    if (options.fullBright) {
        count = -2;
        return;
    }
    if (int(options.lightingMode) == 2) {
        count = -1;
        return;
    }
    count = 0;
    const CRoom* inRoom = room >= 0 && room < gPortalSet->mNumRooms ? gPortalSet->mRooms[room] : nullptr;
    if (!forShadow) {
        gPortalSet->getAmbientForRoom(room, &ambient[0], &ambient[1], &ambient[2]);
        if (options.probeAmbient && !forSetGeometry && inRoom && inRoom->mNumLightingProbes > 0) {
            // The probes' colours are averaged with the room's own ambient in the sum.
            const int probes = std::min(int(inRoom->mNumLightingProbes), kRoomMaxProbes);
            for (int i = 0; i < probes; ++i) {
                const int index = inRoom->mLightingProbeIndices[i];
                if (index < 0 || index >= gPortalSet->mNumLightingProbes) {
                    continue;
                }
                const CLightingProbe& probe = gPortalSet->mLightingProbes[index];
                const uint32_t c = probe.sampleAmbient(probe.mPos - pos);
                ambient[0] += float((c >> 16) & 0xFF) / 255.0f;
                ambient[1] += float((c >> 8) & 0xFF) / 255.0f;
                ambient[2] += float(c & 0xFF) / 255.0f;
            }
            for (float& channel : ambient) {
                channel /= float(inRoom->mNumLightingProbes);
            }
        }
    }
    if (inRoom) {
        // Indices come from the level file: one past the set's lights is skipped, not read.
        const int lights = std::min(int(inRoom->mNumLights), kRoomMaxLights);
        for (int i = 0; i < lights; ++i) {
            const int index = inRoom->mLightIndices[i];
            if (index < 0 || index >= kMaxSetLights || index >= gPortalSet->mNumLights) {
                continue;
            }
            CPortalLight& light = gPortalSet->mLights[index];
            if ((!forSetGeometry && !light.lightActorFlag) || (forSetGeometry && !light.lightSetFlag) ||
                (forShadow && !light.castActorShadows)) {
                continue;
            }
            float a;
            if (attenuation(light, pos, radius, &a)) {
                insert(&light, uint8_t(255.0f * a), false);
            }
        }
    }
    // The display list's sun would come here, in front at priority 255; nothing defines its
    // switch, its direction or which rooms it reaches (the set file carries none of them), so
    // there is no sun to offer.
    if (forSetGeometry) {
        return;
    }
    for (int i = 0; i < gDynamicLightQueue->mCount; ++i) {
        CDynamicLightInfo& light = gDynamicLightQueue->mLights[i];
        if (!light.lightActorFlag || (forShadow && !light.castActorShadows) || light.lightType != eLightOmni) {
            continue;
        }
        float a;
        if (attenuation(light, pos, radius, &a)) {
            insert(&light, uint8_t(255.0f * a), false);
        }
    }
}

namespace {

// The room whose lights reach a drawn node. A node whose origin dips just out of every room (a
// character's feet a hair under the floor) takes the room its centre, a radius higher, is in;
// one outside every room is lit without a room's lights rather than stopping the game.
int lightingRoomForNode(const SDisplayListCallbackInfo& info) {
    const CVector& at = info.node->position;
    int room = gPortalSet->findRoomForPoint(at);
    if (room < 0) {
        room = gPortalSet->findRoomForPoint(at + CVector(0.0f, info.node->radius, 0.0f));
    }
    return room;
}

} // namespace

void SGen2SimpleLightContext::setupForNode(SDisplayListCallbackInfo& info) {
    setup(info.node->position, info.node->radius, lightingRoomForNode(info), *info.displayList, false, false);
}

void SGen2SimpleLightContext::setupForShadowNode(SDisplayListCallbackInfo& info) {
    setup(info.node->position, info.node->radius, lightingRoomForNode(info), *info.displayList, false, true);
}

void SGen2SimpleLightContext::setRenderState(const CVector& pos, bool extraLight) {
    if (count == -2) {
        return;
    }
    if (count == -1) {
        CMini3D::setLightEnable(0);
        return;
    }
    int n = count;
    if (extraLight && count + 1 > kMaxLights) {
        n = kMaxLights - 1;
    }
    for (int i = 0; i < n; ++i) {
        const CBasicLightInfo& light = *lights[i];
        CVector direction;
        if (light.lightType == eLightDirectional) {
            direction = light.orientation.getBodyZAxisInInertialSpace();
        } else {
            direction = pos - light.position;
            if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
                direction = CVector(0.0f, -1.0f, 0.0f);
            } else {
                direction.normalize();
            }
        }
        CMini3D::setLightVector(direction, i);
        const float s = priority[i] / 255.0f;
        float channel[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned byte = (light.color >> (16 - 8 * c)) & 0xFF;
            channel[c] = std::fmin((1.0f / 255.0f) * s * float(byte) * light.intensity, 2.0f);
        }
        CMini3D::setLightColor(channel[0], channel[1], channel[2], i);
    }
    if (extraLight) {
        CVector fill = orient2Delta(CEulerAngles(-0.75f, 3.881813f, 0.0f));
        CMatrix view;
        CMini3D::getViewOrientation(&view);
        fill = view.xformB2I(fill);
        fill.normalize();
        CMini3D::setLightVector(fill, n);
        CMini3D::setLightColor(1.0f, 1.0f, 200.0f / 255.0f, n);
    } else if (n < kMaxLights) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, n);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), n);
    }
    // The pool's lights go after the list's without joining it: a level-set part keeps its
    // context for the level and applies it every frame, and a list that grew by the pool's slots
    // each time would soon name lights it never listed.
    char slot = char(count);
    addPoolLights(slot);
    for (int i = slot; i < kMaxLights; ++i) {
        CMini3D::setLightColor(0.0f, 0.0f, 0.0f, i);
        CMini3D::setLightVector(CVector(0.0f, 0.0f, 0.0f), i);
    }
    CMini3D::setAmbientLight(ambient[0], ambient[1], ambient[2]);
    CMini3D::setLightEnable(1);
}
