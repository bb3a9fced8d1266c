// Skinned-model instances: the model name they hold.
#include "engine/media/anim/deformable_model_instance.h"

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
    // A longer name is refused, never cut (a cut name could name another model) nor written
    // past the field: the previous name stays.
    instance.setModelName((std::string(79, 'b') + std::string(200, 'c')).c_str());
    EXPECT_EQ(instance.getModelName(), longest);
    instance.setModelName(std::string(80, 'b').c_str());
    EXPECT_EQ(instance.getModelName(), longest);
    instance.setModelName(nullptr);
    EXPECT_STREQ(instance.getModelName(), "");
}

} // namespace
