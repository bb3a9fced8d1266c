// The effects' drawing helpers in their least form (see velbin_fx_util.h).
#include "game/screens/velbin_fx_util.h"

void VelbinFXUtil::DrawCamAlignedWSQuad(textureStruct&, const CVector&, const CVector&, float, unsigned int, bool,
                                        bool) {}
