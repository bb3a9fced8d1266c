// The level actors' script natives called on no object: each raises its class and method in the
// native-function error and does nothing.
#include "engine/script/kelvo.h"
#include "game/actors/animated_tag_attachments.h"
#include "game/actors/linear_actuator.h"
#include "game/actors/model_emitter.h"
#include "game/actors/underwater_bubbles.h"
#include "game/actors/velbin_light.h"
#include "game/actors/velbin_pivot.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Calls each native's proxy with a parameter block of zeros, so the object it finds is null, and
// reads the error back from the virtual machine's static code and message. A table pairs every
// proxy with its exact text, and one loop runs the same checks on each row. Both statics are saved
// before the loop and put back after it.
TEST(LevelActorNativesTest, NativesOnNoObjectRaiseTheirMessages) {
    // The proxies share one signature, a pointer to the parameter block, so natives with different
    // arguments fit one table. The text must match to the letter, class and method included.
    const struct {
        void (*proxy)(void*);
        const char* message;
    } cases[] = {
        {VelbinLinearActuator_trigger_proxy, "VelbinLinearActuator::trigger - called on NULL object"},
        {VelbinLinearActuator_stop_proxy, "VelbinLinearActuator::stop - called on NULL object"},
        {VelbinLinearActuator_reset_proxy, "VelbinLinearActuator::reset - called on NULL object"},
        {VelbinLinearActuator_gotoPositionAndDeactivate_proxy,
         "VelbinLinearActuator::gotoPositionAndDeactivate - called on NULL object"},
        {VelbinLinearActuator_unlinkFrom_proxy, "VelbinLinearActuator::unlinkFrom - called on NULL object"},
        {VelbinLinearActuator_linkTo_proxy, "VelbinLinearActuator::linkTo - called on NULL object"},
        {VelbinPivot_kelvoTrigger_proxy, "VelbinPivot::kelvoTrigger - called on NULL object"},
        {VelbinPivot_kelvoHalfPivotTrigger_proxy, "VelbinPivot::kelvoHalfPivotTrigger - called on NULL object"},
        {VelbinPivot_unlinkFrom_proxy, "VelbinPivot::unlinkFrom - called on NULL object"},
        {VelbinPivot_linkTo_proxy, "VelbinPivot::linkTo - called on NULL object"},
        {VelbinLight_activate_proxy, "VelbinLight::activate - called on NULL object"},
        {VelbinModelEmitter_activate_proxy, "VelbinModelEmitter::activate - called on NULL object"},
        {VelbinModelEmitter_deactivate_proxy, "VelbinModelEmitter::deactivate - called on NULL object"},
        {VelbinUnderwaterBubbleEmitter_activate_proxy,
         "VelbinUnderwaterBubbleEmitter::activate - called on NULL object"},
        {VelbinUnderwaterBubbleEmitter_deactivate_proxy,
         "VelbinUnderwaterBubbleEmitter::deactivate - called on NULL object"},
        {VelbinAnimatedTagAttachments_startAnimating_proxy,
         "VelbinAnimatedTagAttachments::startAnimating - called on NULL object"},
        {VelbinAnimatedTagAttachments_stopAnimating_proxy,
         "VelbinAnimatedTagAttachments::stopAnimating - called on NULL object"},
        {VelbinAnimatedTagAttachments_toggleAnimating_proxy,
         "VelbinAnimatedTagAttachments::toggleAnimating - called on NULL object"},
        {VelbinAnimatedTagAttachments_resetAnimation_proxy,
         "VelbinAnimatedTagAttachments::resetAnimation - called on NULL object"},
    };
    // The code and message belong to the whole virtual machine, so a value left here would look
    // like a pending error to whatever runs next.
    const int savedCode = KelvoVirtualMachine::nativeFunctionExceptionCode;
    const String savedMessage = KelvoVirtualMachine::nativeFunctionExceptionMessage;
    for (const auto& c : cases) {
        // The block is new and zeroed for each row, so neither the object word nor an argument can
        // carry over from the row before. The alignment suits the four-byte words read from it.
        alignas(4) unsigned char block[16] = {};
        // Clearing both first means a proxy that raised nothing fails its row instead of passing
        // on the previous row's error.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
        c.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.message;
        // Building a std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage), c.message);
        // The first byte began as zero, so any other value would mean something was written over
        // the start of the block.
        EXPECT_EQ(block[0], 0u) << c.message << ": no result written";
    }
    // The checks in the loop are EXPECTs, which do not leave the function on failure, so the
    // restore is reached either way.
    KelvoVirtualMachine::nativeFunctionExceptionCode = savedCode;
    KelvoVirtualMachine::nativeFunctionExceptionMessage = savedMessage;
}

} // namespace
