// Linked actors and speed ramps of the level's movers (see mover_links.h).
#include "game/actors/mover_links.h"

#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstdio>

namespace {

// Keeps a packed list of actors that ride on a mover and holds the helpers for the mover's body,
// drawing and script calls. The list is filled from level handles or one actor at a time by
// script, with each offset and orientation recorded beside the pointer. Placing then works from
// those recorded values and never writes them, so placements must be recorded after filling and
// before the first placing. Loops over linked actors stop at the count; places past it hold null
// pointers.
constexpr unsigned kMoverActorFlags = 0x10A;
constexpr unsigned kFlagHasModel = 0x2;

} // namespace

VelbinMoverLinks::VelbinMoverLinks() {
    for (int i = 0; i < kMaxLinks; ++i) {
        mLinked[i] = nullptr;
        mLinkedOffsets[i] = CVector(0.0f, 0.0f, 0.0f);
        mLinkedOrients[i] = CEulerAngles(0.0f, 0.0f, 0.0f);
    }
}

// Fills in the pointers only; offsets and orientations stay as they were until recordPlacements
// runs. With live handles at 0 and 3 alone, those actors land in places 0 and 1 and the count is
// 2.
void VelbinMoverLinks::fillFromHandles(const CEntityHandle<CActor>* handles) {
    mLinkedCount = 0;
    for (int i = 0; i < kMaxLinks; ++i) {
        if (CActor* actor = handles[i].get()) {
            mLinked[mLinkedCount++] = actor;
        }
    }
    for (int i = mLinkedCount; i < kMaxLinks; ++i) {
        mLinked[i] = nullptr;
    }
}

// The offset is a plain world-space difference, not turned into the mover's frame, so the q later
// given to place is the turn since this moment.
void VelbinMoverLinks::recordPlacements(const CVector& origin) {
    for (int i = 0; i < mLinkedCount; ++i) {
        mLinkedOffsets[i] = mLinked[i]->pos - origin;
        mLinkedOrients[i] = mLinked[i]->orient;
    }
}

// The actor is read here, so it must not be null. There is no test for duplicates: an actor linked
// twice takes two places, and unlink clears both.
bool VelbinMoverLinks::link(CActor* actor, const CVector& origin) {
    if (mLinkedCount >= kMaxLinks) {
        return false;
    }
    mLinked[mLinkedCount] = actor;
    mLinkedOffsets[mLinkedCount] = actor->pos - origin;
    mLinkedOrients[mLinkedCount] = actor->orient;
    ++mLinkedCount;
    return true;
}

bool VelbinMoverLinks::unlink(const CActor* actor) {
    bool found = false;
    // The index stands still after a removal because the next actor has just slid into this place.
    // Unlinking A from A, B, A leaves B, A, steps past B, then removes the second A, ending with a
    // count of 1.
    for (int i = 0; i < mLinkedCount;) {
        if (mLinked[i] != actor) {
            ++i;
            continue;
        }
        found = true;
        for (int j = i; j + 1 < mLinkedCount; ++j) {
            mLinked[j] = mLinked[j + 1];
            mLinkedOffsets[j] = mLinkedOffsets[j + 1];
            mLinkedOrients[j] = mLinkedOrients[j + 1];
        }
        --mLinkedCount;
        mLinked[mLinkedCount] = nullptr;
    }
    return found;
}

void VelbinMoverLinks::place(const CVector& origin, const CVector& along, const CQuat& q, bool snap,
                             bool positionOnly) const {
    for (int i = 0; i < mLinkedCount; ++i) {
        CVector position = origin + along;
        // With snap every linked actor goes to the same point, origin + along.
        if (!snap) {
            position = position + rotateByQuat(q, mLinkedOffsets[i]);
        }
        if (positionOnly) {
            mLinked[i]->setPos(&position, nullptr);
        } else {
            CMatrix orientation;
            // Starts from the recorded orientation, not the actor's present one, so calling this
            // every frame does not pile up turns.
            orientation.fromQuatL2P(euler2quat_L2P(mLinkedOrients[i]) * q);
            mLinked[i]->setPos(&position, &orientation);
        }
    }
}

void addMoverChildRows(CEntityClassType& type, unsigned offset) {
    // The rows keep pointers to their texts: one lasting copy for every class that adds them.
    static char labels[VelbinMoverLinks::kMaxLinks][12];
    // Labels count from 1 and keys from 0. The longest texts, "Child 50" and "hChild49", need 9
    // bytes with the terminator, and a repeated call writes the same texts again.
    static char keys[VelbinMoverLinks::kMaxLinks][12];
    for (int i = 0; i < VelbinMoverLinks::kMaxLinks; ++i) {
        std::snprintf(labels[i], sizeof(labels[i]), "Child %d", i + 1);
        std::snprintf(keys[i], sizeof(keys[i]), "hChild%d", i);
        type.add(CEntityProperty::eDataActorHandle, labels[i], keys[i],
                 offset + unsigned(i * int(sizeof(CEntityHandle<CActor>))), true, int(sizeof(CEntityHandle<CActor>)));
    }
}

float moverRampSpeed(int32_t rampType, float f, float minSpeed, float maxSpeed) {
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    // g runs from -1 through 0 at mid-travel to 1, so its square is 1 at both ends. For speeds 2
    // to 10 at f = 0.25, g is -0.5 and g * g is 0.25: type 3 gives 8, type 4 gives 4.
    const float g = 2.0f * f - 1.0f;
    switch (rampType) {
    case 0:
        return maxSpeed;
    case 1:
        return minSpeed * (1.0f - f) + maxSpeed * f;
    case 2:
        return maxSpeed * (1.0f - f) + minSpeed * f;
    case 3:
        return maxSpeed - g * g * (maxSpeed - minSpeed);
    case 4:
        return minSpeed + g * g * (maxSpeed - minSpeed);
    default:
        return 0.0f;
    }
}

CVector rotateByQuat(const CQuat& q, const CVector& v) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m.xformB2I(v);
}

// The model flag and the model's box are set only once caching has succeeded; a mover without a
// model name keeps the 10-ft box and still succeeds.
bool setUpMoverBody(CActor& mover, CModelInstance& model, String& error, CStrList& warnings) {
    mover.actorFlags = kMoverActorFlags;
    mover.setBoundingBox(CBoundingBox3D(CVector(-5.0f, -5.0f, -5.0f), CVector(5.0f, 5.0f, 5.0f)));
    if (model.getModelName()[0] != '\0') {
        if (!model.cache(error, warnings, true)) {
            return false;
        }
        mover.setBoundingBox(model.getBoundingBox());
        mover.actorFlags |= kFlagHasModel;
    }
    return true;
}

void addMoverModelToDisplayList(const CActor& mover, const CModelInstance& model, CDisplayList& list) {
    if (model.getModelName()[0] == '\0' || !model.getModelPtr()) {
        return;
    }
    // The box test comes after the mover's placement is applied because the box is in the model's
    // own frame. The restore at the end must run for a culled model too, or the placement would
    // stay on the list for whatever is drawn next.
    mover.instance(list);
    // One box test decides, and the node keeps the flags it passed with.
    const int flags = list.checkBox(model.getBoundingBox(), model.getDisplayListFlags());
    if (flags & kNodeAnyPass) {
        SModelRenderOptions options;
        options.setDefaults();
        model.addToDisplayListNoTrivialReject(list, flags, options);
    }
    list.instanceRestore();
}

void releaseMoverHandles(CEntityHandle<CActor>* handles) {
    for (int i = 0; i < VelbinMoverLinks::kMaxLinks; ++i) {
        handles[i] = CEntityHandle<CActor>();
    }
}

// The argument block holds the bool result at offset 0 and the actor at offset 8. The result is
// written only when a link is tried; a full list gives false.
void moverLinkToNative(void* block, VelbinMoverLinks* links, const CVector& origin, const char* className) {
    if (!links) {
        return;
    }
    CActor* actor = kelvoArgPointer<CActor>(block, 8);
    if (!actor) {
        char message[96];
        std::snprintf(message, sizeof(message), "%s::linkTo - called with a NULL actor", className);
        KelvoVirtualMachine::nativeFunctionException(message, eKelvoNativeException);
        return;
    }
    kelvoSetBool(block, 0, links->link(actor, origin));
}

// A null actor needs no test here: no place below the count holds null, so unlink finds nothing
// and returns false.
void moverUnlinkFromNative(void* block, VelbinMoverLinks* links) {
    if (links) {
        kelvoSetBool(block, 0, links->unlink(kelvoArgPointer<CActor>(block, 8)));
    }
}
