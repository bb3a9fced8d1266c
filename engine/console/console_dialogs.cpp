// The console's modal dialog, the fatal presentation, the disc-error dialog's drawing and the
// texts needed before the message table exists (see console_dialogs.h).
#include "engine/console/console_dialogs.h"

#include "engine/console/console_services.h"
#include "engine/console/controller_reading.h"
#include "engine/console/home_button.h"
#include "engine/console/logical_controls.h"
#include "engine/console/rom_font.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "platform/os/os.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

namespace {

// Draws the console's modal screens and supplies the texts they need. wiiRunDialog runs its own
// frame loop until a choice is made, reading input through a replaceable set of control callbacks.
// The disc-error screen is split into begin, frame and end callbacks that share the wrapped lines,
// and must run in that order. Fatal stops end in reportError, which either loops on a fixed screen
// or hands the message to OSFatal. installConsoleDialogHooks connects the disc and fatal parts to
// the rest of the engine.
constexpr int kDialogControlMode = 8;
// Logical buttons the dialog reads.
constexpr int kButtonUp = 11;
constexpr int kButtonDown = 12;
constexpr int kButtonUpAlt = 20;
constexpr int kButtonDownAlt = 21;
constexpr int kButtonAccept = 28;

// The dialogs read the logical controls unless a caller (a test) installs its own.
bool latchedPress(int controller, int button) {
    if (button < 0 || button >= kControllerButtons) {
        return false;
    }
    // A negative controller means any of them; the port that answered is not reported back.
    if (controller < 0) {
        int port = -1;
        return wasButtonPressedOnAnyController(button, &port);
    }
    if (controller >= kControllerPorts || !gController[controller].mLatched[button]) {
        return false;
    }
    // Clearing the latch uses up the press, so a second question about the same button gets no
    // until it is latched again.
    gController[controller].mLatched[button] = 0;
    return true;
}

// Starts out with the live controls, so dialogs work without any call to setDialogControls.
SDialogControls ourControls = defaultDialogControls();
std::atomic<int> ourLastAlpha{0};
std::atomic<int> ourFrames{0};  // read by tests from another thread
std::atomic<int> ourDialogs{0}; // dialogs begun; bumped after ourFrames is reset

// ---- Texts -------------------------------------------------------------------------------------

enum ETextGroup {
    eEnglishEurope,
    eEnglishAmerica,
    eFrenchEurope,
    eFrenchCanada,
    eSpanishEurope,
    eSpanishAmerica,
    eItalian,
    eGerman,
    eTextGroups
};

// The first index is the error kind, 0 to 2, and the second an ETextGroup, so the strings in each
// row must stay in the order of that enum. The middle row holds a %s for the disc's title and is a
// format, not finished text.
const char* const kDiscTexts[3][eTextGroups] = {
    {
        "The Disc could not be read. Please refer to the Wii Operations Manual for details.",
        "The Game Disc could not be read. Refer to the Wii Operations Manual for details.",
        "Impossible de lire le disque. Veuillez vous r\u00e9f\u00e9rer au mode d'emploi de la Wii pour plus de "
        "d\u00e9tails.",
        "Impossible de lire le disque de jeu. Consultez le manuel d'op\u00e9ration de la Wii pour plus de "
        "d\u00e9tails.",
        "No se puede leer el disco. Consulta el manual de instrucciones de la consola Wii para obtener m\u00e1s "
        "informaci\u00f3n.",
        "No se puede leer el disco de juego. Consulta el manual de operaciones de Wii para m\u00e1s detalles.",
        "Impossibile leggere il disco. Consulta il manuale di istruzioni della console Wii per maggiori "
        "informazioni.",
        "Die Disc konnte nicht gelesen werden. Weitere Informationen findest du in der Bedienungsanleitung der "
        "Wii-Konsole.",
    },
    {
        "Please insert the %s Disc.",
        "Please insert the %s disc.",
        "Veuillez ins\u00e9rer le disque %s.",
        "Veuillez ins\u00e9rer le disque de %s.",
        "Inserta el disco de %s.",
        "Inserta el disco de\n%s.",
        "Inserisci il disco di %s.",
        "Bitte lege die Disc von\n%s ein.",
    },
    {
        "An error has occurred.\n\nPress the EJECT Button, remove the Disc, and turn off the power to the console. "
        "Please refer to the Wii Operations Manual for details.",
        "An error has occurred.\n\nPress the Eject Button, remove the Game Disc, and turn off the power to the "
        "console. Please read the Wii Operations Manual for further instructions.",
        "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez le disque et \u00e9teignez la console. "
        "Veuillez vous r\u00e9f\u00e9rer au mode d'emploi de la Wii pour plus de d\u00e9tails.",
        "Une erreur s'est produite.\n\nAppuyez sur le bouton d'\u00e9jection, retirez le disque de jeu et "
        "\u00e9teignez la console. Consultez le manuel d'op\u00e9ration de la Wii pour plus de d\u00e9tails.",
        "Se ha producido un error.\n\nPulsa el bot\u00f3n EJECT, extrae el disco y apaga la consola. Consulta el "
        "manual de instrucciones de la consola Wii para obtener m\u00e1s informaci\u00f3n.",
        "Ocurri\u00f3 un error.\n\nOprime el bot\u00f3n de expulsi\u00f3n, retira el disco de juego y apaga la "
        "consola. Consulta el manual de operaciones de Wii para m\u00e1s detalles.",
        "Si \u00e8 verificato un errore.\n\nPremi il pulsante EJECT, rimuovi il disco e spegni la console. "
        "Consulta il manuale di istruzioni della console Wii per maggiori informazioni.",
        "Ein Fehler ist aufgetreten.\n\nDr\u00fccke den EJECT-Knopf, entnimm die Disc und schalte die Konsole "
        "aus. Weitere Informationen findest du in der Bedienungsanleitung der Wii-Konsole.",
    },
};

// Maps language numbers to the eight wordings, several numbers sharing one. A number without a
// case gets the European English text, so the table lookup always has a valid column.
ETextGroup textGroup(int language) {
    switch (language) {
    case 1:
    case 15:
        return eEnglishAmerica;
    case 2:
    case 17:
        return eFrenchEurope;
    case 18:
        return eFrenchCanada;
    case 3:
    case 20:
        return eSpanishEurope;
    case 19:
        return eSpanishAmerica;
    case 4:
        return eItalian;
    case 5:
        return eGerman;
    default:
        return eEnglishEurope;
    }
}

// ---- Input -------------------------------------------------------------------------------------

bool pressed(int controller, int button) {
    // A control set without a pressed callback counts as no button held.
    return ourControls.pressed && ourControls.pressed(controller, button);
}

// A control read at most once a frame: the first question reads (and clears) the latches.
struct SFrameControl {
    int controller;
    int first;
    int second;
    int state = -1; // -1 not read yet
    bool get() {
        if (state < 0) {
            // Both buttons are asked before they are combined. Writing the calls straight into the
            // || would skip the second when the first is down, leaving its latch set to act as
            // another press on a later frame.
            bool a = pressed(controller, first);
            bool b = pressed(controller, second);
            state = a || b;
        }
        return state != 0;
    }
};

void debounceDialogControls() {
    if (ourControls.debounceAll) {
        ourControls.debounceAll();
    }
}

// Puts alpha in the top byte above a 24-bit colour: 255 with 0xFFD700 gives 0xFFFFD700. Alpha must
// be 0 to 255, and rgb must leave the top byte clear.
unsigned withAlpha(int alpha, unsigned rgb) {
    return unsigned(alpha) << 24 | rgb;
}

// ---- Disc-error dialog ---------------------------------------------------------------------------

CStrList* ourDiscLines = nullptr;
float ourDiscLineHeight = 0.0f;

const char* discErrorMessage(int kind) {
    return getErrorMessagePreMessageListInitialization(kind, getCurrentLanguage());
}

void discDialogBegin(const char* message) {
    CMini3D::setValidStates();
    gROMFont->mScale = 1.0f;
    gROMFont->mShadowColor = 0;
    gROMFont->mColor = 0xffffffffu;
    if (gSound) {
        gSound->pause(true, true);
    }
    ourDiscLines = new (std::nothrow) CStrList;
    if (!ourDiscLines) {
        gtfoSourceFile = "gcutil";
        gtfoSourceLine = __LINE__;
        reallyGTFO("Out of memory!");
    }
    wrapText(message, *ourDiscLines, 0.844f * float(PIXX));
    if (ourDiscLines->count() == 0) {
        GTFO("Empty message passed to wiiDVDRetry");
    }
    // Measured after mScale has been set to 1 above; the frame callback reuses this height without
    // measuring again.
    ourDiscLineHeight = gROMFont->leading() * gROMFont->mScale;
    ourFrames = 0;
    ++ourDialogs;
}

void discDialogFrame(const char*) {
    // The quick-clear setting is saved and put back within every frame, so the caller's value
    // holds between frames.
    int quickClear = getQuickClear() ? 1 : 0;
    setQuickClear(1);
    CMini3D::setFog(0, 0, 0, 0.0f, 1.0f, 1.0f);
    CMini3D::clear(3);
    int count = ourDiscLines ? ourDiscLines->count() : 0;
    // Centres a block three lines taller than the text, which puts the text above the middle. With
    // a screen height of 480, lines of 20 and 3 lines of text, top is 0.5 * (480 - 120) = 180.
    float top = 0.5f * (float(PIXY) - ourDiscLineHeight * float(count + 3));
    gROMFont->mColor = 0xffffffffu;
    for (int i = 0; i < count; ++i) {
        gROMFont->drawStringC(0.5f * float(PIXX), top + ourDiscLineHeight * float(i), ourDiscLines->get(i));
    }
    ++ourFrames;
    CMini3D::toggle();
    setQuickClear(quickClear);
}

void discDialogEnd() {
    delete ourDiscLines;
    ourDiscLines = nullptr;
    if (gSound) {
        gSound->pause(false, true);
    }
}

void discFatal(const char* message) {
    // Passing false lets reportError show its fixed disc screen in place of this message when
    // assumeGtfoIsBadDisk is set.
    reportError(message, false);
}

// The stop's own screen text, so the fatal screen reads as it does without the hook.
void fatalStopHook(const char* report, bool isDiscError) {
    // Static, so a stop needs neither heap memory nor 4 KB of stack. A longer report is cut to fit
    // by snprintf, which drops the file and line first as they come last.
    static char screen[4096];
    std::snprintf(screen, sizeof(screen), "FATAL ERROR\n%s\nFile: %s line: %d", report, gtfoSourceFile, gtfoSourceLine);
    reportError(screen, isDiscError);
}

} // namespace

// ---- Texts ---------------------------------------------------------------------------------------

const char* getErrorMessagePreMessageListInitialization(int kind, int language) {
    // Any other kind gives null, so callers with an unchecked kind must test the result.
    if (kind < 0 || kind > 2) {
        return nullptr;
    }
    return kDiscTexts[kind][textGroup(language)];
}

const char* getLocalizedProductTitle(int language) {
    switch (language) {
    case 4:
        return "Velbin: Guglie a spirale";
    case 5:
        return "Velbin: Spiralt\u00fcrme";
    case 3:
    case 19:
    case 20:
        return "Velbin: Agujas en espiral";
    default:
        return "Velbin: Spiral Spires";
    }
}

const char* getLocalizedProductTitleInUTF8Encoding() {
    return getLocalizedProductTitle(getCurrentLanguage());
}

const char* getPublisherName() {
    return "Velbin Studios";
}

// ---- Dialog --------------------------------------------------------------------------------------

SDialogControls defaultDialogControls() {
    SDialogControls c;
    c.pressed = latchedPress;
    // The mode callbacks index gController without a range check; wiiRunDialog passes only ports
    // below kControllerPorts.
    c.getMode = [](int port) { return gController[port].mMode; };
    c.setMode = [](int port, int mode) { gController[port].mMode = mode; };
    c.debounceAll = debounceAllControls;
    c.handleHomeButton = wiiHandleHomeButton;
    c.inputCanArrive = controllerInputCanArrive;
    return c;
}

void setDialogControls(const SDialogControls& controls) {
    ourControls = controls;
}

int wiiDialogLastAlpha() {
    return ourLastAlpha;
}

int wiiDialogFrames() {
    return ourFrames;
}

int wiiDialogsBegun() {
    return ourDialogs;
}

// Returns the line chosen, 0 to 2. It blocks the caller: each pass reads input, moves the
// selection, draws and shows a frame, and only then checks whether to leave. Controller modes and
// quick clear are changed for the duration and restored after the loop, so a new way out must go
// through that same ending.
int wiiRunDialog(const char* message, const char* choice0, const char* choice1, const char* choice2, int controller,
                 int selection) {
    int modes[kControllerPorts] = {};
    for (int port = 0; port < kControllerPorts; ++port) {
        // Each port's mode is saved before it is replaced. Without a getMode callback the saved
        // value is 0, and that is what the port is given at the end if setMode exists.
        modes[port] = ourControls.getMode ? ourControls.getMode(port) : 0;
        if (ourControls.setMode) {
            ourControls.setMode(port, kDialogControlMode);
        }
    }
    CStrList lines;
    CMini3D::cache2DTextures();
    wrapText(message, lines, 0.844f * float(PIXX));
    if (lines.count() == 0) {
        GTFO("Empty message passed to wiiRunDialog");
    }
    CROMFont& font = *gROMFont;
    font.mScale = 1.0f;
    font.mShadowColor = 0;
    int count = lines.count();
    // One message for each wrapped line, followed by the three choices at count, count + 1 and
    // count + 2.
    CMessage* messages = new (std::nothrow) CMessage[size_t(count + 3)];
    if (!messages) {
        GTFO("Out of memory!");
    }
    for (int i = 0; i < count; ++i) {
        messages[i].setText(lines.get(i));
    }
    const char* choices[3] = {choice0, choice1, choice2};
    // All three slots are filled even for a missing choice; the drawing loop skips a slot whose
    // mText is null.
    for (int j = 0; j < 3; ++j) {
        messages[count + j].setText(choices[j]);
    }
    CMessage prompt;
    char promptText[256];
    std::snprintf(promptText, sizeof(promptText), "%s %s", kWiiAButton, messageLookup("Enter"));
    prompt.setText(promptText);

    float lineHeight = font.leading() * font.mScale;
    int quickClear = getQuickClear() ? 1 : 0;
    setQuickClear(1);
    CMini3D::setFog(0, 0, 0, 0.0f, 1.0f, 1.0f);

    // Only offered lines can be highlighted: one choice has nothing to move to.
    int highest = choice2 ? 2 : choice1 ? 1 : 0;
    // A starting line that is not on offer falls back to the first: with two choices, highest is 1
    // and a selection of 2 becomes 0.
    if (selection < 0 || selection > highest) {
        selection = 0;
    }
    // Drives the fade-in, rising by 0.03 a frame. Text is fully transparent for 13 frames, appears
    // at alpha 107 on the 14th, when level is 0.42, and reaches 255 on the 34th.
    float level = 0.0f;
    ourFrames = 0;
    ++ourDialogs;
    for (;;) {
        // Made afresh on each pass, because the cached answer must last for one frame only.
        SFrameControl next{controller, kButtonDown, kButtonDownAlt};
        SFrameControl previous{controller, kButtonUp, kButtonUpAlt};
        if (choice0 && selection < highest && next.get()) {
            ++selection;
            debounceDialogControls();
        } else if (selection > 0 && previous.get()) {
            --selection;
            debounceDialogControls();
        } else if (selection == 0 && previous.get()) {
            selection = highest;
        } else if (choice0 && selection == highest && next.get()) {
            selection = 0;
        }
        // Read after the selection has moved, so a move and an accept in the same frame choose the
        // new line. It is acted on only after the frame is shown, and it already counts while the
        // text is still transparent.
        bool accept = pressed(controller, kButtonAccept);

        level = std::min(1.0f, level + 0.03f);
        int alpha = level < 0.4f ? 0 : int(255.0f * level);
        ourLastAlpha = alpha;
        if (ourControls.handleHomeButton) {
            ourControls.handleHomeButton(false, false);
        }
        CMini3D::clear(3);
        CMini3D::setAlphaRef(-1);
        font.mColor = withAlpha(alpha, 0xffffff);
        font.drawString(0.08f * float(PIXX), float(PIXY) - lineHeight - 0.1f * float(PIXY), prompt.mText);
        // Centres the text lines, one blank line and three choice lines, with room kept for
        // missing choices. With a height of 480, lines of 20 and 2 text lines, top is 180 and the
        // choices are drawn at 240, 260 and 280.
        float top = 0.5f * (float(PIXY) - lineHeight * float(count + 4));
        for (int i = 0; i < count; ++i) {
            font.drawStringC(0.5f * float(PIXX), top + lineHeight * float(i), messages[i].mText);
        }
        for (int j = 0; j < 3; ++j) {
            if (!messages[count + j].mText) {
                continue;
            }
            font.mColor = withAlpha(alpha, j == selection ? 0xFFD700 : 0xAAAAAA);
            font.drawStringC(0.5f * float(PIXX), top + lineHeight * float(count + 1 + j), messages[count + j].mText);
        }
        ++ourFrames;
        CMini3D::toggle();
        if (accept) {
            break;
        }
        // Shown, but nobody can answer any more: the highlighted line is the answer, so that a
        // save error, say, goes on without saving rather than holding the game for good.
        if (ourControls.inputCanArrive && !ourControls.inputCanArrive()) {
            debugPrintf("wiiRunDialog - no input can answer \"%s\": line %d taken\n", message, selection);
            break;
        }
    }
    setQuickClear(quickClear);
    delete[] messages;
    // Runs after the loop for both ways out, accepted or unanswerable, so no port keeps the
    // dialog's mode.
    for (int port = 0; port < kControllerPorts; ++port) {
        if (ourControls.setMode) {
            ourControls.setMode(port, modes[port]);
        }
    }
    debounceDialogControls();
    prompt.setText(nullptr);
    return selection;
}

// ---- Fatal presentation ------------------------------------------------------------------------

void reportError(const char* message, bool discFallback) {
    // The fixed disc screen replaces the message only when stops are assumed to come from a bad
    // disc and the caller did not ask for its own text with discFallback.
    if (assumeGtfoIsBadDisk && !discFallback) {
        // Broken by hand because each entry is drawn as a single line. Each is also looked up
        // separately in the message table, so changing a line changes its lookup key.
        static const char* const kLines[] = {
            "An error has occurred.",
            "Press the Eject Button, remove the",
            "Game Disc, and turn off the power to",
            "the console. Please read the Wii",
            "Operations Manual for further instructions.",
        };
        gDisableTheDamnResetButton = false;
        // Never returns: the loop has no exit and redraws for good, polling the reset button on
        // every pass.
        for (;;) {
            setQuickClear(1);
            CMini3D::setFog(0, 0, 0, 0.0f, 1.0f, 1.0f);
            CMini3D::clear(3);
            gROMFont->mColor = 0xffffffffu;
            gROMFont->mScale = 1.0f;
            for (int i = 0; i < 5; ++i) {
                // The five lines start at 115 and are 25 apart, so the last is drawn at 215.
                gROMFont->drawString(50.0f, 115.0f + 25.0f * float(i), messageLookup(kLines[i]));
            }
            checkTheDamnResetButton2();
            CMini3D::toggle();
        }
    }
    // Shows the message in white on black and halts the console, so nothing after a call to
    // reportError runs.
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, message);
}

void installConsoleDialogHooks() {
    SDiscErrorDialogHooks hooks;
    hooks.errorMessage = discErrorMessage;
    hooks.productTitle = getLocalizedProductTitleInUTF8Encoding;
    hooks.begin = discDialogBegin;
    hooks.frame = discDialogFrame;
    hooks.end = discDialogEnd;
    hooks.fatal = discFatal;
    // Hands over the complete set at once, after all six callbacks have been filled in.
    setDiscErrorDialogHooks(hooks);
    setGTFOReportErrorHook(fatalStopHook);
}
