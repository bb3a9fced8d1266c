// Skinned model instances (see deformable_model_instance.h) and their text form in level
// files: the model's name.
#include "engine/anim/deformable_model_instance.h"

#include "engine/files/text/value_text.h"

#include <cstdio>

CDeformableModelInstance::CDeformableModelInstance() : mModelName() {}

CDeformableModelInstance::~CDeformableModelInstance() {}

void CDeformableModelInstance::setModelName(const char* name) {
    std::snprintf(mModelName, sizeof(mModelName), "%s", name ? name : "");
}

bool CRWBase::readText_CDFMInstance(CInStream& in, CDeformableModelInstance* out, String& err) {
    // A name the instance cannot hold is refused rather than cut: a shortened name could name
    // another model.
    char name[kDeformableModelNameSize];
    if (!readText_cstring(in, name, sizeof(name), err)) {
        return false;
    }
    out->setModelName(name);
    return true;
}

bool CRWBase::writeText_CDFMInstance(COutStream& out, const CDeformableModelInstance* value, String& err) {
    return writeText_cstring(out, value->getModelName(), err);
}
