// Model instances as far as they are built: the model name they hold.
#include "engine/render/model_instance.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ModelInstanceTest, NamesAreHeldUpToWhatTheFieldTakes) {
    CModelInstance instance;
    EXPECT_STREQ(instance.getModelName(), "");
    instance.setModelName("props\\crate.smf");
    EXPECT_STREQ(instance.getModelName(), "props\\crate.smf");
    const std::string longest(63, 'a');
    instance.setModelName(longest.c_str());
    EXPECT_EQ(instance.getModelName(), longest);
    // A longer name is cut, never written past the field.
    instance.setModelName((std::string(63, 'b') + std::string(200, 'c')).c_str());
    EXPECT_EQ(instance.getModelName(), std::string(63, 'b'));
    instance.setModelName(nullptr);
    EXPECT_STREQ(instance.getModelName(), "");
}

} // namespace
