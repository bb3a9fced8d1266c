// The console's own messages: the modal dialog with up to three choices, the last stop of a
// fatal error, and the localized disc-error texts and product title that are needed before
// the message table exists. Drawn with the ROM font (rom_font.h).
#pragma once

// Modal dialog; returns the chosen line (0 to 2, never a line that was not offered).
// `controller` is the port whose input counts, negative for any; `selection` starts highlighted.
int wiiRunDialog(const char* message, const char* choice0, const char* choice1, const char* choice2, int controller,
                 int selection);

// The last stop of a fatal error or a fatal drive error. Does not return.
[[noreturn]] void reportError(const char* message, bool discFallback);

// Kind 0 read error, 1 insert disc (one %s for the product title), 2 fatal error; null for
// another kind. `language` is an engine language value.
const char* getErrorMessagePreMessageListInitialization(int kind, int language);
const char* getLocalizedProductTitleInUTF8Encoding();
// The product title for a language (the insert-disc text and the banner use the current one).
const char* getLocalizedProductTitle(int language);
// The publisher's name: the banner's second line in every language.
const char* getPublisherName();

// The input the dialog reads.
struct SDialogControls {
    // Reads and clears the latch of `button` on `controller` (negative: any controller).
    bool (*pressed)(int controller, int button) = nullptr;
    // The control modes of the eight controllers are saved, set to 8 and restored.
    int (*getMode)(int port) = nullptr;
    void (*setMode)(int port, int mode) = nullptr;
    void (*debounceAll)() = nullptr;
    // The home-button menu's turn, once per frame.
    bool (*handleHomeButton)(bool force, bool respectProhibition) = nullptr;
    // Whether a press can still come; when it answers false the dialog takes the highlighted
    // line instead of waiting for ever. Null: always wait.
    bool (*inputCanArrive)() = nullptr;
};
void setDialogControls(const SDialogControls& controls);
// The controls the dialog reads unless a caller installs its own: the logical controls.
SDialogControls defaultDialogControls();

// What the dialog drew last, for tests: its fade alpha and the highlighted line.
int wiiDialogLastAlpha();
int wiiDialogFrames(); // frames presented by the last (or running) dialog
// Dialogs begun so far. A watcher on another thread reads this first: once it has grown,
// wiiDialogFrames() counts the new dialog's frames, not an earlier one's.
int wiiDialogsBegun();

// Installs the disc-error dialog's drawing and the fatal stop's last stop. Called once at
// start-up (and by tests).
void installConsoleDialogHooks();
