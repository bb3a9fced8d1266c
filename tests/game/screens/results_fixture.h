// For tests of the results panel and the screens that own one: English strings 0 to 259, each
// "t<id>" so that a queued text names its string id, and the queued texts looked up by text. The
// global image set counts as not loaded (its textures are not in the test's cache).
#pragma once

#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/scratch_save_memory.h"

#include <memory>
#include <string>

struct SOverlayText;

class CResultsTest : public CHudWidgetTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The last queued text (of its nine copies, the text itself) that reads `text`; null for none.
    static const SOverlayText* queued(const std::string& text);
    // How many queued texts read `text` (nine for one text with its shadow).
    static int queuedCount(const std::string& text);
    static std::string sid(int id) { return "t" + std::to_string(id); }

  private:
    bool mSavedGlobalsLoaded = false;
    // Saves go to a save memory of the test's own: one an earlier test left full or damaged
    // would hold a save in the console's error dialog, which waits for a press for ever.
    std::unique_ptr<CScratchSaveMemory> mSaveMemory;
};
