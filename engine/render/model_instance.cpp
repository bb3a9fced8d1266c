// Model instances (see model_instance.h) and their text form in level files: the model's name.
#include "engine/render/model_instance.h"

#include "engine/files/text/value_text.h"

#include <cstdio>

CModelInstance::CModelInstance() : name() {}

void CModelInstance::setModelName(const char* modelName) {
    std::snprintf(name, sizeof(name), "%s", modelName ? modelName : "");
}

bool CRWBase::readText_CModelInstance(CInStream& in, CModelInstance* out, String& err) {
    // A name the instance cannot hold is refused rather than cut: a shortened name could name
    // another model.
    char name[kModelInstanceNameSize];
    if (!readText_cstring(in, name, sizeof(name), err)) {
        return false;
    }
    out->setModelName(name);
    return true;
}

bool CRWBase::writeText_CModelInstance(COutStream& out, const CModelInstance* value, String& err) {
    return writeText_cstring(out, value->getModelName(), err);
}
