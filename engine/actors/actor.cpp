// CActor (see actor.h).
#include "engine/actors/actor.h"

#include "engine/actors/level_actors.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/scene/display_list.h"

namespace {

// Adds the model once per pass through `add` (options, first pass) and reports each node.
template <typename Add>
CDisplayListNode* addTwoPasses(CDisplayList& list, DfmDisplayListCallback callback, void* userData, Add add) {
    // Each pass fills the same options object, so whatever setDefaults chose holds for both nodes;
    // only the two draw switches differ between them.
    SDeformableModelRenderOptions options;
    options.setDefaults();
    // Tells the caller of a node, but only when the list gave one and a callback was passed. The
    // const is cast away from userData so the callback may edit the snapshot before it is drawn.
    auto report = [&](CDisplayListNode* node) {
        if (node && callback) {
            callback(list, node, static_cast<SDeformableModelDisplayListData*>(const_cast<void*>(node->userData)),
                     userData);
        }
    };
    options.drawOpaque = true;
    options.drawTranslucent = false;
    CDisplayListNode* first = add(options, true);
    report(first);
    options.drawOpaque = false;
    options.drawTranslucent = true;
    CDisplayListNode* second = add(options, false);
    report(second);
    // The link needs both nodes. When only one pass yields a node, that node is returned unlinked,
    // and when neither does the result is null.
    if (first && second) {
        first->linkedNode = second;
    }
    return first ? first : second;
}

} // namespace

ENTITY_CLASS_RECORD(CActor, CActorBase, nullptr, &CActor::fileVersion, 1, int(sizeof(CActor)));
int CActor::fileVersion = 1;

CEntityClassType* CActor::getClassType() const {
    return &registryEntry;
}

CActor::~CActor() {
    forgetCollisionNotifyActor(this); // the frame's queue may still name it
    // Run here while the object is still a CActor, as the list and BSP functions are handed a
    // CActor pointer; the base destructor calls it again.
    releaseLinks();
}

int CActor::getDeadState() {
    return 1;
}

bool CActor::isSoftBodyActive() {
    return false;
}

bool CActor::canSpawn() {
    return false;
}

// Does nothing to match canSpawn's false; a class that can spawn overrides the two together.
void CActor::spawn(const CVector&, const CEulerAngles&) {}

bool CActor::canCarryMe() {
    return false;
}

CDisplayListNode* CActor::addDfmInstanceToDisplayList(CDisplayList& list, CDeformableModelInstance* dfm,
                                                      DfmDisplayListCallback callback, void* userData) {
    return addTwoPasses(list, callback, userData, [&](const SDeformableModelRenderOptions& options, bool) {
        return dfm->addToDisplayList(list, options);
    });
}

CDisplayListNode* CActor::addDfmInstanceToDisplayListNoTrivialReject(CDisplayList& list, CDeformableModelInstance* dfm,
                                                                     DfmDisplayListCallback callback, void* userData) {
    const int flags = dfm->getDisplayListFlags();
    return addTwoPasses(list, callback, userData, [&](const SDeformableModelRenderOptions& options, bool first) {
        // The shadow flag goes on the first pass alone, and only if the model's flags include
        // kNodeOpaque, so the translucent node is not given it here.
        const int shadow = first && (flags & kNodeOpaque) ? kNodeCastsShadows : 0;
        return dfm->addToDisplayListNoTrivialReject(list, flags | shadow, options);
    });
}

ENTITY_CLASS_REGISTRATION(CActor);
