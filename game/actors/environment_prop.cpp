// The environment's backdrop (see environment_prop.h).
#include "game/actors/environment_prop.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/actors/thrown_hammer_hits.h"
#include "game/core/asset_sets.h"

#include <new>

namespace {

// Set-up assigns this over the actor's flags as a whole, so whatever the base set-up left in them
// does not survive.
constexpr unsigned kBackdropActorFlags = 1;
constexpr float kBehindEverything = -15000.0f;
ProfileTag profileTag_VelbinEnvironmentProp_addToDisplayList("VelbinEnvironmentProp_addToDisplayList");

// Null while no environment is loaded. The model is looked up again at each use and no pointer is
// kept in the actor, so both callers test the result.
CModel* backdrop() {
    return VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Background);
}

} // namespace

ENTITY_CLASS_RECORD(VelbinEnvironmentProp, VelbinActor, &VelbinEnvironmentProp::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinEnvironmentProp)));
ENTITY_CLASS_REGISTRATION(VelbinEnvironmentProp);

CEntity* VelbinEnvironmentProp::CreateFunc() {
    return new (std::nothrow) VelbinEnvironmentProp;
}

// The tower test comes first, so outside a tower level nothing of the actor has been set up when
// this returns false.
bool VelbinEnvironmentProp::setup(String& error, CStrList& warnings) {
    if (!currentTowerInPlay()) {
        debugPrintf("***SETUP FAILURE*** No VelbinTower found!\n");
        return false;
    }
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kBackdropActorFlags;
    // Without a loaded environment there is no backdrop to take the box of or to draw.
    if (const CModel* model = backdrop()) {
        setBoundingBox(model->getBoundingBox());
    }
    return true;
}

void VelbinEnvironmentProp::addToDisplayList(CDisplayList& list) {
    ProfileScope scope(profileTag_VelbinEnvironmentProp_addToDisplayList);
    const CModel* model = backdrop();
    if (!model) {
        return;
    }
    // The transform goes on before the box test because the box is in the model's own space. The
    // early return above stands before it, so each instance call is matched by the restore at the
    // end, also when the box test fails.
    list.instance(pos, bodyMatrix);
    if (list.checkBox(model->getBoundingBox(), model->getDisplayListFlags(nullptr)) & kNodeAnyPass) {
        SModelRenderOptions options;
        options.setDefaults();
        // The result is tested because the model may add no node. The bias goes on the node itself
        // and so affects this model alone.
        if (CDisplayListNode* node = model->addToDisplayList(list, nullptr, options)) {
            node->sortBias = kBehindEverything;
        }
    }
    list.instanceRestore();
}
