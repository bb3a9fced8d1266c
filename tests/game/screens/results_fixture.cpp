// The results tests' fixture (see results_fixture.h).
#include "tests/game/screens/results_fixture.h"

#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "game/core/asset_sets.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "tools/content/ui_file_writer.h"

#include <cstring>

// The string file has to be on the mounted disc before Velbin::Text.init() runs, and the font is
// set only once the texts have loaded. If init() fails, the ASSERT leaves SetUp at once, with no
// font set.
void CResultsTest::SetUp() {
    CHudWidgetTest::SetUp();
    mSaveMemory = std::make_unique<CScratchSaveMemory>();
    mSavedGlobalsLoaded = gGlobalAssets.mLoaded;
    gGlobalAssets.mLoaded = false;
    STestStringMap map;
    for (int i = 0; i < 260; ++i) {
        map.strings.push_back({"S" + std::to_string(i), sid(i)});
    }
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(map));
    mScene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
}

// Undoes SetUp in reverse, with the base fixture last.
void CResultsTest::TearDown() {
    Velbin::Text.kill();
    killMessage();
    gGlobalAssets.mLoaded = mSavedGlobalsLoaded;
    mSaveMemory.reset();
    CHudWidgetTest::TearDown();
}

const SOverlayText* CResultsTest::queued(const std::string& text) {
    // Overwriting this at each match makes the last one win. The pointer goes into the overlay's
    // own list, so it is good only until that list is refilled.
    const SOverlayText* found = nullptr;
    for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
        if (text == gVelbinOverlay->mTexts[i].text) {
            found = &gVelbinOverlay->mTexts[i];
        }
    }
    return found;
}

int CResultsTest::queuedCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
        n += text == gVelbinOverlay->mTexts[i].text ? 1 : 0;
    }
    return n;
}
