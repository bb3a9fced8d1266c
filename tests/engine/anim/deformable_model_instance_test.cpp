// Skinned-model instances as far as they are built: the model name they hold.
#include "engine/anim/deformable_model_instance.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DeformableModelInstanceTest, NamesAreHeldUpToWhatTheFieldTakes) {
    CDeformableModelInstance instance;
    EXPECT_STREQ(instance.getModelName(), "");
    instance.setModelName("characters\\keeper.dfm");
    EXPECT_STREQ(instance.getModelName(), "characters\\keeper.dfm");
    const std::string longest(79, 'a');
    instance.setModelName(longest.c_str());
    EXPECT_EQ(instance.getModelName(), longest);
    // A longer name is cut, never written past the field.
    instance.setModelName((std::string(79, 'b') + std::string(200, 'c')).c_str());
    EXPECT_EQ(instance.getModelName(), std::string(79, 'b'));
    instance.setModelName(nullptr);
    EXPECT_STREQ(instance.getModelName(), "");
}

} // namespace
