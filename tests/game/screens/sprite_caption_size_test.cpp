// The font size of a sprite frame's caption by its string id, at the revision the program is
// linked at: the revisions number their strings differently.
#include "game/ui/sprite.h"
#include "tests/support/at_revision.h"

#include <gtest/gtest.h>

namespace {

TEST(SpriteCaptionSize, FollowsEachRevisionsStringNumbers) {
    const struct {
        int id;
        float release, interim, early; // 0: the text's default 6.0
    } cases[] = {
        {14, 5.0f, 5.0f, 5.0f},  {15, 5.0f, 5.0f, 4.5f}, {16, 5.0f, 5.0f, 4.5f},  {17, 4.5f, 4.5f, 4.5f},
        {20, 4.5f, 4.5f, 4.5f},  {21, 4.5f, 4.5f, 5.0f}, {22, 4.5f, 4.5f, 5.0f},  {23, 5.0f, 5.0f, 5.0f},
        {48, 5.0f, 5.0f, 0.0f},  {52, 0.0f, 0.0f, 5.0f}, {338, 5.0f, 5.0f, 5.0f}, {339, 4.5f, 5.0f, 5.0f},
        {340, 5.0f, 5.0f, 5.0f}, {-1, 5.0f, 5.0f, 5.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sprite::captionFontSize(c.id), atRevision(c.release, c.interim, c.early)) << "string " << c.id;
    }
}

} // namespace
