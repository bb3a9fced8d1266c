// Level light pool (see light_pool.h).
#include "game/actors/light_pool.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/mini3d.h"
#include "engine/scene/dynamic_light.h"

#include <algorithm>

// The static pool keeps its records in the first `count` entries and null in the rest, which add
// and remove preserve together. It stores pointers without owning them, so a light must be removed
// or the pool cleared before its record goes away.
CBasicLightInfo* VelbinLightPool::lights[VelbinLightPool::kEntries] = {};
int8_t VelbinLightPool::count = 0;

void VelbinLightPool::clear() {
    count = 0;
    std::fill(lights, lights + kEntries, nullptr);
}

void VelbinLightPool::add(CBasicLightInfo* light) {
    // A straight compare against every entry: a light processed twice in a step enters once.
    for (CBasicLightInfo* entry : lights) {
        if (entry == light) {
            return;
        }
    }
    // With 6 lights the seventh goes to index 6 and `count` becomes 7; the next would need 7 + 1 <
    // 8 and is refused.
    if (count + 1 < kEntries) {
        lights[count] = light;
        ++count;
    } else {
        debugPrintf(">>> !! Too Many Velbin Lights !! <<< \n");
    }
}

void VelbinLightPool::remove(const CBasicLightInfo* light) {
    for (int i = 0; i < count; ++i) {
        if (lights[i] == light) {
            // Removing A from A, B, C leaves C, B. When the match is the last entry it is copied
            // onto itself and then cleared.
            lights[i] = lights[count - 1];
            lights[count - 1] = nullptr;
            --count;
            return;
        }
    }
}

void VelbinLightPool::setMini3DLightsFromPool(char& slot) {
    // A caller that filled up to slot 2 and has three lights here gets slots 3, 4 and 5, and
    // `slot` ends at 6.
    ++slot;
    for (int i = 0; i < count; ++i) {
        CBasicLightInfo* light = lights[i];
        if (slot >= kHardwareSlots) {
            debugPrintf("!! Too Many Lights! Velbin Light Ignored!  !! \n");
            continue;
        }
        light->precomputeStuff();
        const float intensity = light->intensity;
        // The mask drops the higher channels left by the shift. A byte of 255 at intensity 3 would
        // give 3.0 and is capped at 2.0.
        auto channel = [intensity](unsigned byte) { return std::min(float(byte & 0xFFu) / 255.0f * intensity, 2.0f); };
        CMini3D::setLightColor(channel(light->color >> 16), channel(light->color >> 8), channel(light->color), slot);
        CMini3D::setLightVector(light->orientation.getBodyZAxisInInertialSpace(), slot);
        ++slot;
    }
}
