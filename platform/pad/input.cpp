// The scripted input source (see input.h and README.md): a bounded line parser and the
// per-retrace sample producer.
#include "platform/pad/input.h"

#include "platform/os/os_alloc.h"
#include "platform/os/os_reset.h"
#include "platform/pad/kpad.h"
#include "platform/pad/live_input.h"
#include "platform/pad/pad.h"
#include "platform/pad/wpad.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns timed text commands into controller state and into per-retrace samples that a reader
// collects later. Loading parses the whole script into a frame-ordered list before install swaps
// it in, so a rejected script leaves the running one untouched. PlatformInputAdvance catches up
// with the retrace count: for each frame it applies the due commands and then queues a sample for
// each connected remote. Without a script the same state arrays are sampled while live input is
// active. Commands set lasting state, except that a shake ends with the next round of samples.
enum ECommand : uint8_t {
    eSample,
    eConnect,
    eDisconnect,
    eExtension,
    eButtons,
    ePress,
    eRelease,
    eStick,
    eAcc,
    eAccValue,
    eNunchukAcc,
    eNunchukAccValue,
    eShake,
    ePointer,
    ePointerOff,
    eValidity,
    eDistance,
    ePadConnect,
    ePadDisconnect,
    ePadButtons,
    ePadPress,
    ePadRelease,
    ePadStick,
    ePadCStick,
    eResetPress,
    eResetRelease,
    ePower,
};

struct SCommand {
    // Counted from the script's frame 0, not from the video's; ourInputBase makes up the
    // difference.
    uint32_t frame;
    ECommand kind;
    int8_t channel; // remote 0-3 or pad channel 0-3
    uint32_t mask;  // buttons, extension or shake axis
    // Filled from the front: one value for a strength, size or distance, two for a stick or
    // pointer, three for an acceleration.
    float v[3];
};

struct SName {
    const char* name;
    uint32_t bit;
};

const SName kRemoteButtons[] = {
    {"left", KPAD_BUTTON_LEFT}, {"right", KPAD_BUTTON_RIGHT}, {"down", KPAD_BUTTON_DOWN}, {"up", KPAD_BUTTON_UP},
    {"plus", KPAD_BUTTON_PLUS}, {"2", KPAD_BUTTON_2},         {"1", KPAD_BUTTON_1},       {"b", KPAD_BUTTON_B},
    {"a", KPAD_BUTTON_A},       {"minus", KPAD_BUTTON_MINUS}, {"z", KPAD_BUTTON_Z},       {"c", KPAD_BUTTON_C},
    {"home", KPAD_BUTTON_HOME},
};
const SName kPadButtons[] = {
    {"left", PAD_BUTTON_LEFT}, {"right", PAD_BUTTON_RIGHT}, {"down", PAD_BUTTON_DOWN}, {"up", PAD_BUTTON_UP},
    {"z", PAD_TRIGGER_Z},      {"r", PAD_TRIGGER_R},        {"l", PAD_TRIGGER_L},      {"a", PAD_BUTTON_A},
    {"b", PAD_BUTTON_B},       {"x", PAD_BUTTON_X},         {"y", PAD_BUTTON_Y},       {"start", PAD_BUTTON_START},
};
// This table and the next use the bit field for a plain value, a device type or an axis index, not
// for a mask.
const SName kExtensions[] = {{"none", WPAD_DEV_CORE}, {"stick", WPAD_DEV_FREESTYLE}, {"classic", WPAD_DEV_CLASSIC}};
const SName kAxes[] = {{"x", 0}, {"y", 1}, {"z", 2}};

// Counts the terminator, so a line may have 255 characters.
constexpr int kMaxLine = 256;
constexpr int kMaxTokens = 16;
constexpr int kQueueSize = 64; // samples kept per remote between reads
// The acceleration size reported during a shake, whatever strength the script asked for.
constexpr float kShakeValue = 1.0f;
constexpr float kDefaultShake = 2.0f;

std::vector<SCommand>* ourCommands = nullptr; // host-allocated; null without a script
// Index of the first command not yet applied; it moves only forward until install resets it.
size_t ourNext = 0;
uint32_t ourInputBase = 0;  // retrace count of the script's frame 0
uint32_t ourFramesDone = 0; // frames (relative) already applied
// Set by any successful load as well as by PlatformInputStart, so a script loaded by a call is not
// replaced by the one named in the settings.
bool ourInputStarted = false;

SPlatformRemoteState ourRemotes[WPAD_MAX_CONTROLLERS];
SPlatformPadState ourPads[PAD_MAX_CONTROLLERS];
// Chosen by the reader of the samples, not by the script, so resetDevices leaves it alone.
bool ourPointerOn[WPAD_MAX_CONTROLLERS];
bool ourShaking[WPAD_MAX_CONTROLLERS];
float ourShake[WPAD_MAX_CONTROLLERS][3];

// One ring per remote: the oldest sample is at the start index and the next free slot is start
// plus count, modulo the size.
KPADStatus ourInputQueue[WPAD_MAX_CONTROLLERS][kQueueSize];
int ourQueueStart[WPAD_MAX_CONTROLLERS];
int ourQueueCount[WPAD_MAX_CONTROLLERS];
// Buttons held in the previous sample, from which the press and release edges are worked out.
uint32_t ourPrevHold[WPAD_MAX_CONTROLLERS];
KPADVec ourPrevAcc[WPAD_MAX_CONTROLLERS];
KPADVec ourPrevNunchukAcc[WPAD_MAX_CONTROLLERS];

// ---- Parsing ----------------------------------------------------------------------------

struct SParser {
    const char* name;
    int line;
    char* error;
    int errorSize;

    // Returns false in every case, so a parser can report and leave in one statement. Each format
    // must take exactly one string, since one word is what gets passed.
    bool fail(const char* format, const char* word) {
        char reason[256];
        std::snprintf(reason, sizeof(reason), format, word);
        std::snprintf(error, size_t(errorSize), "%s:%d: %s", name, line, reason);
        return false;
    }
};

// The output is written only on a match.
bool lookUp(const SName* names, int count, const char* word, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(names[i].name, word) == 0) {
            *out = names[i].bit;
            return true;
        }
    }
    return false;
}

bool readUnsigned(const char* text, unsigned long long max, unsigned long long* out) {
    // strtoull itself would skip leading blanks and accept a minus sign, wrapping -1 to a huge
    // value, so the first character must be a digit.
    if (!(*text >= '0' && *text <= '9')) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so a leftover value would look like a
    // failure.
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE || *end != 0 || v > max) {
        return false;
    }
    *out = v;
    return true;
}

bool readFloat(const char* text, float lo, float hi, float* out) {
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text, &end);
    // strtof accepts nan and inf, and a NaN would pass both range comparisons, so finiteness is
    // tested separately.
    if (end == text || *end != 0 || errno == ERANGE || !std::isfinite(v) || v < lo || v > hi) {
        return false;
    }
    *out = v;
    return true;
}

// Reads `count` numbers from tokens[first..]; each must lie in lo..hi.
bool readFloats(SParser& p, char** tokens, int tokenCount, int first, int count, float lo, float hi, SCommand& c) {
    // Too many values are refused as well as too few. The message quotes the word just before the
    // first value.
    if (tokenCount != first + count) {
        return p.fail("'%s' needs exactly the values it names", tokens[first - 1]);
    }
    for (int i = 0; i < count; ++i) {
        if (!readFloat(tokens[first + i], lo, hi, &c.v[i])) {
            char range[64];
            std::snprintf(range, sizeof(range), "a number from %g to %g", double(lo), double(hi));
            char word[96];
            // The quoted word is cut to 40 characters so that the range and the closing quote
            // still fit into the message.
            std::snprintf(word, sizeof(word), "%.40s", tokens[first + i]);
            char reason[192];
            std::snprintf(reason, sizeof(reason), "needs %s, not '%s'", range, word);
            // The finished text goes in as an argument, not as the format, because a percent sign
            // in the script's word would otherwise be interpreted.
            return p.fail("%s", reason);
        }
    }
    return true;
}

bool readButtons(SParser& p, const SName* names, int count, char** tokens, int tokenCount, int first, SCommand& c) {
    c.mask = 0;
    if (first == tokenCount) {
        return p.fail("'%s' needs button names", tokens[first - 1]);
    }
    // The word none counts only when it stands alone; next to other names it is looked up as a
    // button and refused.
    if (tokenCount == first + 1 && std::strcmp(tokens[first], "none") == 0) {
        return true;
    }
    for (int i = first; i < tokenCount; ++i) {
        uint32_t bit = 0;
        if (!lookUp(names, count, tokens[i], &bit)) {
            return p.fail("unknown button '%s'", tokens[i]);
        }
        c.mask |= bit;
    }
    return true;
}

// Tokens 0 to 3 are frame, device, channel and command word, and values start at 4, as in "12
// remote 0 stick 0.5 -1". parseLine has already made sure that the first four exist.
bool parseRemote(SParser& p, char** t, int n, SCommand& c) {
    const char* word = t[3];
    constexpr int kButtonCount = int(sizeof(kRemoteButtons) / sizeof(kRemoteButtons[0]));
    if (!std::strcmp(word, "connect") || !std::strcmp(word, "disconnect")) {
        // The comparison above leaves only two possible words, so the first letter tells them
        // apart; the groups below use the same shortcut.
        c.kind = word[0] == 'c' ? eConnect : eDisconnect;
        return n == 4 || p.fail("'%s' takes no value", word);
    }
    if (!std::strcmp(word, "extension")) {
        c.kind = eExtension;
        if (n != 5 || !lookUp(kExtensions, 3, t[4], &c.mask)) {
            return p.fail("'extension' needs none, stick or classic%s", "");
        }
        return true;
    }
    if (!std::strcmp(word, "buttons") || !std::strcmp(word, "press") || !std::strcmp(word, "release")) {
        c.kind = word[0] == 'b' ? eButtons : word[0] == 'p' ? ePress : eRelease;
        return readButtons(p, kRemoteButtons, kButtonCount, t, n, 4, c);
    }
    if (!std::strcmp(word, "stick")) {
        c.kind = eStick;
        return readFloats(p, t, n, 4, 2, -1.0f, 1.0f, c);
    }
    if (!std::strcmp(word, "acc") || !std::strcmp(word, "nunchuk-acc")) {
        c.kind = word[0] == 'a' ? eAcc : eNunchukAcc;
        return readFloats(p, t, n, 4, 3, -8.0f, 8.0f, c);
    }
    if (!std::strcmp(word, "acc-value") || !std::strcmp(word, "nunchuk-acc-value")) {
        c.kind = word[0] == 'a' ? eAccValue : eNunchukAccValue;
        return readFloats(p, t, n, 4, 1, 0.0f, 8.0f, c);
    }
    if (!std::strcmp(word, "shake")) {
        c.kind = eShake;
        if ((n != 5 && n != 6) || !lookUp(kAxes, 3, t[4], &c.mask)) {
            return p.fail("'shake' needs an axis x, y or z and an optional strength%s", "");
        }
        // The default goes in first, and an optional strength then overwrites it.
        c.v[0] = kDefaultShake;
        return n == 5 || readFloats(p, t, n, 5, 1, 0.0f, 8.0f, c);
    }
    if (!std::strcmp(word, "pointer")) {
        // This has to be tested before the numbers are read, since off would fail as a coordinate.
        if (n == 5 && !std::strcmp(t[4], "off")) {
            c.kind = ePointerOff;
            return true;
        }
        c.kind = ePointer;
        return readFloats(p, t, n, 4, 2, -2.0f, 2.0f, c);
    }
    if (!std::strcmp(word, "validity")) {
        c.kind = eValidity;
        // The range check lets 1.5 through, so a second test insists on a whole number.
        return readFloats(p, t, n, 4, 1, 0.0f, 2.0f, c) &&
               (c.v[0] == std::floor(c.v[0]) || p.fail("'validity' needs 0, 1 or 2%s", ""));
    }
    if (!std::strcmp(word, "distance")) {
        c.kind = eDistance;
        return readFloats(p, t, n, 4, 1, 0.0f, 10.0f, c);
    }
    return p.fail("unknown word '%s'", word);
}

bool parsePad(SParser& p, char** t, int n, SCommand& c) {
    const char* word = t[3];
    constexpr int kButtonCount = int(sizeof(kPadButtons) / sizeof(kPadButtons[0]));
    if (!std::strcmp(word, "connect") || !std::strcmp(word, "disconnect")) {
        c.kind = word[0] == 'c' ? ePadConnect : ePadDisconnect;
        return n == 4 || p.fail("'%s' takes no value", word);
    }
    if (!std::strcmp(word, "buttons") || !std::strcmp(word, "press") || !std::strcmp(word, "release")) {
        c.kind = word[0] == 'b' ? ePadButtons : word[0] == 'p' ? ePadPress : ePadRelease;
        return readButtons(p, kPadButtons, kButtonCount, t, n, 4, c);
    }
    if (!std::strcmp(word, "stick") || !std::strcmp(word, "cstick")) {
        c.kind = word[0] == 's' ? ePadStick : ePadCStick;
        // These bounds are those of int8_t, which lets padAxis narrow the value without overflow.
        return readFloats(p, t, n, 4, 2, -128.0f, 127.0f, c);
    }
    return p.fail("unknown word '%s'", word);
}

// One line: "<frame> <device> ..." or blank or a comment.
bool parseLine(SParser& p, char* line, uint32_t previousFrame, std::vector<SCommand>& out) {
    char* tokens[kMaxTokens];
    int n = 0;
    // strtok writes terminators into the text, so the line must be the caller's own writable copy.
    for (char* s = std::strtok(line, " \t\r\n"); s; s = std::strtok(nullptr, " \t\r\n")) {
        // A comment starts only at the beginning of a word; a # inside a word stays part of it.
        // The test precedes the word limit, so a long comment does not count against it.
        if (s[0] == '#') {
            break;
        }
        if (n == kMaxTokens) {
            return p.fail("more than %s words", "16");
        }
        tokens[n++] = s;
    }
    if (n == 0) {
        return true;
    }
    SCommand c{};
    unsigned long long frame = 0;
    if (!readUnsigned(tokens[0], 0xffffffffull, &frame)) {
        return p.fail("a line starts with its frame number, not '%s'", tokens[0]);
    }
    // PlatformInputAdvance walks the list with one forward index, so frames may not go back. Equal
    // frames are allowed and run in written order.
    if (frame < previousFrame) {
        return p.fail("frame %s comes before an earlier line's frame", tokens[0]);
    }
    c.frame = uint32_t(frame);
    if (n < 2) {
        return p.fail("frame %s names nothing", tokens[0]);
    }
    const char* device = tokens[1];
    if (!std::strcmp(device, "sample") || !std::strcmp(device, "power")) {
        c.kind = device[0] == 's' ? eSample : ePower;
        if (n != 2) {
            return p.fail("'%s' takes no value", device);
        }
    } else if (!std::strcmp(device, "reset")) {
        if (n != 3 || (std::strcmp(tokens[2], "press") && std::strcmp(tokens[2], "release"))) {
            return p.fail("'reset' needs press or release%s", "");
        }
        c.kind = tokens[2][0] == 'p' ? eResetPress : eResetRelease;
    } else if (!std::strcmp(device, "remote") || !std::strcmp(device, "pad")) {
        bool remote = device[0] == 'r';
        unsigned long long channel = 0;
        // The limit of 99 only bounds the conversion; the real channel ranges are tested beside
        // it.
        if (n < 3 || !readUnsigned(tokens[2], 99, &channel) || (remote && channel > 3) ||
            (!remote && (channel < 4 || channel > 7))) {
            return p.fail(remote ? "remote channel must be 0 to 3, not '%s'" : "pad port must be 4 to 7, not '%s'",
                          n < 3 ? "" : tokens[2]);
        }
        if (n < 4) {
            return p.fail("'%s' needs a word after its channel", device);
        }
        // Both devices use array indexes 0 to 3 from here on: pad port 5 becomes channel 1.
        c.channel = int8_t(remote ? channel : channel - 4);
        if (!(remote ? parseRemote(p, tokens, n, c) : parsePad(p, tokens, n, c))) {
            return false;
        }
    } else {
        return p.fail("unknown word '%s'", device);
    }
    // Growing the vector may allocate, and that memory has to come from the host's allocator, not
    // from the engine's heaps.
    OSHostAllocScope host;
    out.push_back(c);
    return true;
}

// ---- Samples ----------------------------------------------------------------------------

float distance3(const KPADVec& a, const KPADVec& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Builds one sample from the current state and appends it to the remote's ring. Each call uses up
// the button edges and acceleration differences since the last one, so the number of calls shapes
// what a reader sees.
void produceSample(int ch) {
    const SPlatformRemoteState& r = ourRemotes[ch];
    KPADStatus s{};
    s.hold = r.hold;
    // With 0x3 held before and 0x6 held now, the press mask is 0x4 and the release mask 0x1.
    s.trig = r.hold & ~ourPrevHold[ch];
    s.release = ourPrevHold[ch] & ~r.hold;
    ourPrevHold[ch] = r.hold;
    s.acc = {r.acc[0], r.acc[1], r.acc[2]};
    s.acc_value = r.accValue;
    // Replaces the acceleration before the speed is computed, so a shake shows as a jump in this
    // sample and as a jump back in the next.
    if (ourShaking[ch]) {
        s.acc = {ourShake[ch][0], ourShake[ch][1], ourShake[ch][2]};
        s.acc_value = kShakeValue;
    }
    s.acc_speed = distance3(s.acc, ourPrevAcc[ch]);
    ourPrevAcc[ch] = s.acc;
    // Otherwise position, distance and validity stay zero from the initialiser, as for a pointer
    // that sees nothing.
    if (ourPointerOn[ch] && r.validity > 0) {
        s.pos = {r.pointer[0], r.pointer[1]};
        s.dist = r.distance;
        s.dpd_valid_fg = int8_t(r.validity);
    }
    s.dev_type = r.extension;
    s.wpad_err = WPAD_ERR_NONE;
    // Only the part that belongs to the attached extension is filled; with none attached, both are
    // left alone.
    if (r.extension == WPAD_DEV_FREESTYLE) {
        s.ex_status.fs.stick = {r.stick[0], r.stick[1]};
        s.ex_status.fs.acc = {r.nunchukAcc[0], r.nunchukAcc[1], r.nunchukAcc[2]};
        s.ex_status.fs.acc_value = r.nunchukAccValue;
        s.ex_status.fs.acc_speed = distance3(s.ex_status.fs.acc, ourPrevNunchukAcc[ch]);
        ourPrevNunchukAcc[ch] = s.ex_status.fs.acc;
    } else if (r.extension == WPAD_DEV_CLASSIC) {
        s.ex_status.cl.lstick = {r.stick[0], r.stick[1]};
    }
    // A reader that falls behind loses old samples and keeps the latest 64.
    if (ourQueueCount[ch] == kQueueSize) { // the oldest goes
        ourQueueStart[ch] = (ourQueueStart[ch] + 1) % kQueueSize;
        --ourQueueCount[ch];
    }
    // With the start at 60 and 10 samples queued, the new one goes to slot 70 % 64 = 6.
    ourInputQueue[ch][(ourQueueStart[ch] + ourQueueCount[ch]) % kQueueSize] = s;
    ++ourQueueCount[ch];
}

void produceSamples() {
    for (int ch = 0; ch < WPAD_MAX_CONTROLLERS; ++ch) {
        if (ourRemotes[ch].connected) {
            produceSample(ch);
        }
        // Cleared for unconnected remotes too, so a shake aimed at one is not kept until it
        // connects.
        ourShaking[ch] = false;
    }
}

// Shared by remotes and pads, which have their own command kinds. A kind that is neither set nor
// press counts as a release, so callers must pass only their three button commands.
void setStateBit(uint32_t& state, uint32_t mask, ECommand kind, ECommand set, ECommand press) {
    if (kind == set) {
        state = mask;
    } else if (kind == press) {
        state |= mask;
    } else {
        state &= ~mask;
    }
}

int8_t padAxis(float v) {
    // Rounds to the nearest integer with halves away from zero, so 2.5 becomes 3.
    return int8_t(std::lround(v));
}

void apply(const SCommand& c) {
    // Both references are formed before the kind is known, so the index is held within the arrays
    // even for commands that do not use it.
    SPlatformRemoteState& r = ourRemotes[c.channel >= 0 && c.channel < 4 ? c.channel : 0];
    SPlatformPadState& pad = ourPads[c.channel >= 0 && c.channel < 4 ? c.channel : 0];
    switch (c.kind) {
    case eSample:
        // Adds a round of samples in the middle of a frame, on top of the one at its end. A press
        // and a release with this between them in one frame still yield both edges.
        produceSamples();
        break;
    case eConnect:
        // Goes through the public call because connecting also resets the edge state and ignores a
        // remote that is already connected.
        PlatformInputConnectRemote(c.channel);
        break;
    case eDisconnect:
        PlatformInputDisconnectRemote(c.channel);
        break;
    case eExtension:
        r.extension = c.mask;
        break;
    case eButtons:
    case ePress:
    case eRelease:
        setStateBit(r.hold, c.mask, c.kind, eButtons, ePress);
        break;
    case eStick:
        r.stick[0] = c.v[0];
        r.stick[1] = c.v[1];
        break;
    case eAcc:
        std::memcpy(r.acc, c.v, sizeof(r.acc));
        break;
    case eAccValue:
        r.accValue = c.v[0];
        break;
    case eNunchukAcc:
        std::memcpy(r.nunchukAcc, c.v, sizeof(r.nunchukAcc));
        break;
    case eNunchukAccValue:
        r.nunchukAccValue = c.v[0];
        break;
    case eShake:
        PlatformInputShake(c.channel, int(c.mask), c.v[0]);
        break;
    case ePointer:
        r.pointer[0] = c.v[0];
        r.pointer[1] = c.v[1];
        // Placing the pointer makes it visible, but a validity of 2 set earlier is kept.
        if (r.validity == 0) {
            r.validity = 1;
        }
        break;
    case ePointerOff:
        // The position is kept, so a later validity command brings the pointer back where it was.
        r.validity = 0;
        break;
    case eValidity:
        r.validity = int(c.v[0]);
        break;
    case eDistance:
        r.distance = c.v[0];
        break;
    case ePadConnect:
        pad.connected = true;
        break;
    case ePadDisconnect:
        // Unplugging also forgets buttons and sticks, whereas connecting keeps what was set
        // beforehand.
        pad = SPlatformPadState{};
        break;
    case ePadButtons:
    case ePadPress:
    case ePadRelease: {
        // setStateBit works on 32 bits, so the 16-bit field goes through a copy.
        uint32_t state = pad.buttons;
        setStateBit(state, c.mask, c.kind, ePadButtons, ePadPress);
        pad.buttons = uint16_t(state);
        break;
    }
    case ePadStick:
        pad.stick[0] = padAxis(c.v[0]);
        pad.stick[1] = padAxis(c.v[1]);
        break;
    case ePadCStick:
        pad.cstick[0] = padAxis(c.v[0]);
        pad.cstick[1] = padAxis(c.v[1]);
        break;
    case eResetPress:
        // Reset and power bypass the samples: a registered callback can run inside this call,
        // before the frame's remaining commands.
        PlatformSetResetButton(true);
        break;
    case eResetRelease:
        PlatformSetResetButton(false);
        break;
    case ePower:
        PlatformPressPowerButton();
        break;
    }
}

// Returns both device kinds to their defaults and empties the rings, so nothing held or queued
// under one script leaks into the next.
void resetDevices() {
    for (int ch = 0; ch < 4; ++ch) {
        ourRemotes[ch] = SPlatformRemoteState{};
        ourPads[ch] = SPlatformPadState{};
        ourShaking[ch] = false;
        ourQueueStart[ch] = ourQueueCount[ch] = 0;
        ourPrevHold[ch] = 0;
        ourPrevAcc[ch] = ourPrevNunchukAcc[ch] = KPADVec{0, 0, 0};
    }
}

// Takes ownership of the list; null means that no script is active. The result is true in every
// case, which lets loadText pass it on as its own.
bool install(std::vector<SCommand>* commands, uint32_t base) {
    OSHostAllocScope host;
    delete ourCommands;
    ourCommands = commands;
    ourNext = 0;
    ourInputBase = base;
    ourFramesDone = 0;
    resetDevices();
    return true;
}

} // namespace

namespace {

// Parses and installs a script; frame 0 is the retrace count now when `fromNow`, else retrace 0
// (the program's script, read before video start-up).
bool loadText(const char* text, const char* name, char* error, int errorSize, bool fromNow) {
    std::vector<SCommand>* commands = nullptr;
    {
        OSHostAllocScope host;
        commands = new std::vector<SCommand>();
    }
    SParser p{name, 0, error, errorSize};
    uint32_t previousFrame = 0;
    const char* at = text;
    bool ok = true;
    while (ok && *at) {
        // Counted before parsing, so reported lines start at 1.
        ++p.line;
        const char* end = std::strchr(at, '\n');
        size_t length = end ? size_t(end - at) : std::strlen(at);
        // Tested before the copy below, which would otherwise overrun the line buffer.
        if (length >= size_t(kMaxLine)) {
            ok = p.fail("line longer than %s characters", "255");
            break;
        }
        char line[kMaxLine];
        std::memcpy(line, at, length);
        line[length] = 0;
        ok = parseLine(p, line, previousFrame, *commands);
        // Blank and comment lines add no command, so the previous frame is taken from the last one
        // stored.
        if (ok && !commands->empty()) {
            previousFrame = commands->back().frame;
        }
        // A last line without a newline leaves the pointer on the terminator, which ends the loop.
        at = end ? end + 1 : at + length;
    }
    if (!ok) {
        OSHostAllocScope host;
        delete commands;
        return false;
    }
    ourInputStarted = true;
    // A script loaded by a call at retrace 300 runs its frame 10 at retrace 310; the one from the
    // settings would run it at retrace 10.
    return install(commands, fromNow ? VIGetRetraceCount() : 0);
}

bool loadFile(const char* path, char* error, int errorSize, bool fromNow) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::snprintf(error, size_t(errorSize), "%s:0: cannot be read", path);
        return false;
    }
    std::vector<char> bytes;
    {
        OSHostAllocScope host;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // Ends the text for the parser and keeps the vector from being empty when the file is.
        bytes.push_back(0);
    }
    std::fclose(f);
    // A NUL inside the file would end the text early: refuse it with its line.
    size_t textLength = std::strlen(bytes.data());
    // strlen stops at the first zero byte, so the sizes agree only when that byte is the one
    // appended above.
    if (textLength + 1 != bytes.size()) {
        int line = 1;
        for (size_t i = 0; i < textLength; ++i) {
            line += bytes[i] == '\n';
        }
        std::snprintf(error, size_t(errorSize), "%s:%d: a NUL byte", path, line);
        OSHostAllocScope host;
        // Gives up the storage while the scope is open. The scope object is destroyed before the
        // vector, so the vector's own destructor would run outside it.
        std::vector<char>().swap(bytes);
        return false;
    }
    bool ok = loadText(bytes.data(), path, error, errorSize, fromNow);
    OSHostAllocScope host;
    std::vector<char>().swap(bytes);
    return ok;
}

// Without a script, the live devices while the window is open: one sample per retrace passed
// (no more than the queue keeps).
uint32_t ourLiveRetrace = 0;
void advanceLive(uint32_t count) {
    if (!PlatformLiveInputUpdate()) {
        // Keeps the mark current while live input is off, so no samples are owed for that time
        // once it comes on.
        ourLiveRetrace = count;
        return;
    }
    uint32_t passed = count - ourLiveRetrace;
    ourLiveRetrace = count;
    // After a gap of 100 retraces only 64 samples are made, since earlier ones would be pushed out
    // of the ring anyway.
    for (uint32_t i = 0; i < passed && i < uint32_t(kQueueSize); ++i) {
        produceSamples();
    }
    // Several updates can fall within one retrace; the live side is told only when samples were
    // really taken.
    if (passed > 0) {
        PlatformLiveInputSampled();
    }
}

} // namespace

bool PlatformInputLoadText(const char* text, const char* name, char* error, int errorSize) {
    return loadText(text, name, error, errorSize, true);
}

bool PlatformInputLoadFile(const char* path, char* error, int errorSize) {
    return loadFile(path, error, errorSize, true);
}

void PlatformInputStart() {
    if (ourInputStarted) {
        return;
    }
    // Set before the setting is read, so a missing setting is not looked up again on each advance.
    ourInputStarted = true;
    const char* path = PlatformGetSetting("input");
    if (!path) {
        return;
    }
    char error[512];
    if (!loadFile(path, error, sizeof(error), false)) {
        std::fflush(stdout);
        std::fprintf(stderr, "input file %s\n", error);
        // _Exit does not flush the streams, so both are flushed by hand.
        std::fflush(stderr);
        std::_Exit(2); // as a malformed setting ends the program: nothing has started yet
    }
}

void PlatformInputClear() {
    PlatformLiveInputStop();
    // Drops the script and resets the devices, while the pointer switches keep their setting.
    install(nullptr, 0);
    ourInputStarted = false; // the next library call reads the setting again
}

void PlatformInputAdvance() {
    PlatformInputStart();
    uint32_t count = VIGetRetraceCount();
    if (!ourCommands) {
        advanceLive(count);
        return;
    }
    PlatformLiveInputStop(); // a script wins over live input
    if (count < ourInputBase) {
        return; // the video was restarted under the script: its frame 0 has not come again yet
    }
    uint32_t now = count - ourInputBase;
    // ourFramesDone is the next frame to run, so a second call in the same retrace does nothing,
    // while a call three retraces later runs three frames with their samples.
    while (ourFramesDone <= now) {
        // Equality is enough, because the list is in frame order and the outer loop visits each
        // frame number in turn.
        while (ourNext < ourCommands->size() && (*ourCommands)[ourNext].frame == ourFramesDone) {
            apply((*ourCommands)[ourNext++]);
        }
        // Comes after the frame's commands, so a change shows in the sample of its own frame.
        produceSamples();
        // Without this stop the counter would wrap to 0 at the last possible frame and the loop
        // would never end.
        if (ourFramesDone == 0xffffffffu) {
            break;
        }
        ++ourFramesDone;
    }
}

bool PlatformInputHasPendingLines() {
    // Turns false once the last command has been applied, though the state it left stays in force.
    return ourCommands && ourNext < ourCommands->size();
}

// The channel is not checked here or in the next three accessors; it must be 0 to 3.
const SPlatformRemoteState& PlatformInputRemote(int channel) {
    return ourRemotes[channel];
}

const SPlatformPadState& PlatformInputPad(int channel) {
    return ourPads[channel];
}

// Writable access to the same record that scripts change, so a write shows in the next sample
// made.
SPlatformRemoteState& PlatformInputLiveRemote(int channel) {
    return ourRemotes[channel];
}

SPlatformPadState& PlatformInputLivePad(int channel) {
    return ourPads[channel];
}

void PlatformInputConnectRemote(int channel) {
    // Connecting again changes nothing; clearing the previous buttons a second time would report
    // held ones as newly pressed.
    if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS || ourRemotes[channel].connected) {
        return;
    }
    ourRemotes[channel].connected = true;
    // Buttons already held when the remote connects show as pressed in its first sample.
    ourPrevHold[channel] = 0;
}

void PlatformInputShake(int channel, int axis, float value) {
    if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS || axis < 0 || axis > 2) {
        return;
    }
    // The first shake starts from the current acceleration, so axes not named keep their values:
    // (0, -1, 0) shaken by 2 on x gives (2, -1, 0). A second call before the sample adds its axis
    // to the same shake.
    if (!ourShaking[channel]) {
        std::memcpy(ourShake[channel], ourRemotes[channel].acc, sizeof(ourRemotes[channel].acc));
        ourShaking[channel] = true;
    }
    ourShake[channel][axis] = value;
}

void PlatformInputDisconnectRemote(int channel) {
    if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS) {
        return;
    }
    ourRemotes[channel] = SPlatformRemoteState{};
    // Samples not yet read go too, so a reader gets nothing more from the removed remote.
    ourQueueStart[channel] = ourQueueCount[channel] = 0;
    ourPrevHold[channel] = 0;
}

// Hands out the newest samples in time order and empties the ring, even when the reader took fewer
// than were queued. With 10 queued and room for 4, it skips 6 and returns the last 4.
int PlatformInputTakeSamples(int channel, KPADStatus* out, int max) {
    int n = ourQueueCount[channel] < max ? ourQueueCount[channel] : max;
    int skip = ourQueueCount[channel] - n; // older samples than the reader has room for go
    for (int i = 0; i < n; ++i) {
        out[i] = ourInputQueue[channel][(ourQueueStart[channel] + skip + i) % kQueueSize];
    }
    ourQueueStart[channel] = ourQueueCount[channel] = 0;
    return n;
}

// Discards samples but not device state or previous buttons, so a button still held gives no
// second press afterwards.
void PlatformInputDropSamples() {
    for (int ch = 0; ch < WPAD_MAX_CONTROLLERS; ++ch) {
        ourQueueStart[ch] = ourQueueCount[ch] = 0;
    }
}

void PlatformInputSetPointerEnabled(int channel, bool on) {
    // Takes effect with the next sample made; those already queued keep their pointer data.
    ourPointerOn[channel] = on;
}
