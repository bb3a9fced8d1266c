// The credits and the game-over scene (see credits_screen.h).
#include "game/screens/credits_screen.h"

#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/material_textures.h"
#include "game/screens/front_end_state.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"

#include <cstring>

namespace {

// Seconds on mTime, which restarts when the pictures have been loaded: black clears over the first
// 0.5, white builds from 4.0 to 4.5, and past 4.5 the staff list takes over.
constexpr float kFadeInTime = 0.5f;
constexpr float kFadeOutStart = 4.0f;
constexpr float kSceneEnd = 4.5f;
constexpr float kFlickerTime = 0.06f;
// Units per second along the start direction. kPictureDrift is added to the vertical speed as a
// constant, not an acceleration, so the path is a straight line.
constexpr float kPictureSpeed = 270.0f;
constexpr float kPictureDrift = 50.0f;
constexpr float kSpinSpeed = 450.0f;
constexpr float kFaceGravity = 40.0f;
// Added at each wrap, so the speeds run 25, 505 and, with four passes, 985 and 1465. A pass covers
// 6580 units: about 263 seconds at 25, about 13 at 505.
constexpr float kSecondPassSpeedUp = 480.0f;
constexpr unsigned kCreditsTitleColour = 0xFFFEE63Bu;
constexpr unsigned kHeadingColour = 0xFFFF8E33u;
constexpr unsigned kEntryColour = 0xFFFEE63Bu;
constexpr unsigned kTextShadow = 0xFF531B1Cu;
constexpr const char* kSecondPassText = "T-Vuz";

// Each section's lines: T a section title, H a heading, E an entry.
const char* const kSections[] = {
    "THEHEHEHEEEHEEHEHEHEEHEHEHEHEEEEEEEEHEEEEEEEEE",
    "THEHEHE",
    "THEHEHEHE",
    "THEHEHEHE", // the interim build's has one heading and one entry fewer
    "THEHEHE",
    "THEHEEHEHEHE",
    "THEHEHEHE",
    "THEHE",
    "THEHEHEEHEEEEEEEEHE",
    "THEEHEHEHEEHEEHEHEHEEE",
    "THEHE",
};
const char* const kSectionTitles[] = {
    "Velbin",       "Game Design", "Programming",       "Art",          "Animation",   "Audio",
    "Level Design", "Production",  "Quality Assurance", "Localisation", "With Thanks",
};
const char* const kHeadings[] = {"Direction", "Design", "Engine", "Tools", "Characters",
                                 "Worlds",    "Music",  "Sound",  "Tests", "Support"};
const char* const kEntry = "The Velbin Team";

using Credits = VelbinCreditsScreen;

constexpr int kInterimShortSection = 3;
// Two below kLineCount, because the interim list's short section has seven lines instead of nine.
// Change this together with that section's string.
constexpr int kInterimLineCount = 148;
// The list is built in full for this build too; the lower count just stops the drawing after the
// first 129 lines.
constexpr int kEarlyLineCount = 129;
constexpr int kEarlyPasses = 4;

// Turns the section strings into lines with running offsets. For the opening "THEHE" these are 0,
// 62, 97, 152 and 187: 62 from title to heading, 35 to each entry, 55 to the next heading.
struct SStaffList {
    Credits::Line lines[Credits::kLineCount];
    SStaffList() {
        int n = 0;
        int heading = 0;
        float offset = 0.0f;
        Credits::ELineKind previous = Credits::eEntry;
        for (int section = 0; section < int(sizeof(kSections) / sizeof(kSections[0])); ++section) {
            const bool shortened = isInterimRevision() && section == kInterimShortSection;
            const char* const kinds = shortened ? "THEHEHE" : kSections[section];
            // n counts across all sections and its bound protects the fixed array: letters beyond
            // kLineCount are dropped. The strings and kLineCount have to stay in step.
            for (const char* kind = kinds; *kind && n < Credits::kLineCount; ++kind, ++n) {
                Credits::Line& line = lines[n];
                if (*kind == 'T') {
                    line = {Credits::eSectionTitle, 0.0f, kSectionTitles[section]};
                    // The very first title stays at offset 0. Later titles get a gap of 55, the
                    // second section's 75.
                    if (n > 0) {
                        offset += section == 1 ? 75.0f : 55.0f;
                    }
                } else if (*kind == 'H') {
                    // The heading counter is not reset per section, so the ten names are handed
                    // out in turn across the whole list and then repeat.
                    line = {Credits::eHeading, 0.0f, kHeadings[heading++ % 10]};
                    offset += previous == Credits::eSectionTitle ? 62.0f : 55.0f;
                } else {
                    line = {Credits::eEntry, 0.0f, kEntry};
                    offset += 35.0f;
                }
                line.offset = offset;
                previous = line.kind;
            }
        }
    }
};

// Divides by 2 to the 31st. For a non-negative 31-bit draw this gives 0 to 1, and the largest
// draws round to exactly 1.0 as floats, so do not use it unclamped as an array index factor.
float nextRandom() {
    return float(inlineRand()) / 2147483648.0f;
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void drawGlobal(VelbinGlobalAsset::Image::EName image, const CVector& at, float angle) {
    if (textureStruct* texture = VelbinGlobalAssets::get(image)) {
        DrawQuad(*texture, at.x, at.y, -1.0f, -1.0f, 0xFFFFFFFFu, eHAlignCenter, eVAlignCenter, angle, true);
    }
}

// The loads in update do not have their results checked, so this test decides for each picture
// whether it appears. The scene plays through with whichever ones are there.
void drawIfLoaded(textureStruct& texture, float x, float y, float width, float height, EHAlignment hAlign,
                  EVAlignment vAlign, float angle) {
    if (CMini3D::isTextureLoaded(&texture)) {
        DrawQuad(texture, x, y, width, height, 0xFFFFFFFFu, hAlign, vAlign, angle, true);
    }
}

} // namespace

// Built on the first call and kept for the whole run. The build revision must be set before then,
// since the list's short section is fixed at that moment while lineCount() reads the revision on
// every call.
const VelbinCreditsScreen::Line* VelbinCreditsScreen::lines() {
    static const SStaffList list;
    return list.lines;
}

int VelbinCreditsScreen::lineCount() {
    switch (gBuildRevision) {
    case ERevision::Interim:
        return kInterimLineCount;
    case ERevision::Early:
        return kEarlyLineCount;
    default:
        return kLineCount;
    }
}

int VelbinCreditsScreen::passCount() {
    return isEarlyRevision() ? kEarlyPasses : 2;
}

// Called from a destructor, kill resolves to this class's version and not to a subclass's. It also
// has to cope with running again after an earlier kill.
VelbinCreditsScreen::~VelbinCreditsScreen() {
    kill();
}

// Resets the whole animation state, so a reopened screen starts over. No scene picture is loaded
// here; that waits until a black frame has been drawn.
bool VelbinCreditsScreen::init(unsigned param) {
    initBottomButtons(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiButton), kBackLabelStringId, nullptr, -1,
                      nullptr, -1, 0.0f, false);
    // The 0.8 build rolls the list at once whatever it is opened with.
    mGameOver = param != 0 && !isEarlyRevision();
    mGameOverStage = eWaitForFrame;
    mFlicker = false;
    mFlickerTime = 0.0f;
    mSpinAngle = 0.0f;
    mOverlayColour = 0xFF000000u;
    mPicturePosition = CVector(700.0f, 380.0f, 0.0f);
    // This vector gives only the direction, up and to the left; setLength then scales it to 270,
    // about (-241, -121).
    mPictureVelocity = CVector(-700.0f, -350.0f, 0.0f);
    mPictureVelocity.setLength(kPictureSpeed);
    mTime = 0.0f;
    mScroll = kStartScroll;
    mPass = 0;
    mScrollSpeed = kStartSpeed;
    for (Face& face : mFaces) {
        face = Face();
        // With draws from 0 to 1 the faces start 10 to 630 across and 10 to 470 down, inside the
        // 8-unit margin, so a newly released face does not bounce at once.
        face.mPosition.y = 10.0f + 460.0f * nextRandom();
        face.mPosition.x = 10.0f + 620.0f * nextRandom();
    }
    return true;
}

bool VelbinCreditsScreen::kill() {
    giveBackTexture(mPrinceDefeatedTex);
    giveBackTexture(mBackgroundTex);
    giveBackTexture(mLines1Tex);
    giveBackTexture(mLines2Tex);
    return true;
}

void VelbinCreditsScreen::leave() {
    if (!mOwner) {
        return;
    }
    // The 0.8 build always goes back to the screen it came from.
    if (!isEarlyRevision() && mOwner->screenIsOnStack(eScrMainMenu)) {
        mOwner->jumpToScreen(eScrMainMenu, 0);
    } else {
        mOwner->gotoPrevScreen();
    }
}

void VelbinCreditsScreen::leftSoftButtonPressed(int) {
    leave();
}

// Runs either the game-over scene or the rolling list. The scene returns early, so scroll, passes
// and faces stand still until it has ended.
void VelbinCreditsScreen::update(float dt, bool) {
    if (mGameOver) {
        mTime += dt;
        // Reached once render has drawn a frame and moved the stage on. Resetting mTime afterwards
        // keeps the time spent waiting out of the fade-in.
        if (mGameOverStage == eLoadTextures) {
            // The scene shows what loads.
            cacheNamedTexture(mPrinceDefeatedTex, "PrinceDefeated");
            cacheNamedTexture(mBackgroundTex, "PrinceDefeatedBG");
            cacheNamedTexture(mLines1Tex, "PrinceDefeatedLines1");
            cacheNamedTexture(mLines2Tex, "PrinceDefeatedLines2");
            mGameOverStage = ePlaying;
            mTime = 0.0f;
        } else if (mGameOverStage == ePlaying) {
            if (mTime < kFadeInTime) {
                mOverlayColour = AlphaColor(1.0f - clamp01(mTime / kFadeInTime), 0xFF000000u);
            }
            mFlickerTime += dt;
            // The two line pictures swap once more than 0.06 seconds have gathered; at 60 updates
            // a second that is every fourth one.
            if (mFlickerTime > kFlickerTime) {
                mFlickerTime = 0.0f;
                mFlicker = !mFlicker;
            }
            mPicturePosition += (mPictureVelocity + CVector(0.0f, kPictureDrift, 0.0f)) * dt;
            mSpinAngle += kSpinSpeed * dt;
            if (mTime > kFadeOutStart) {
                // At 4.25 seconds the fraction is 0.25 / 0.5 = 0.5. The clamp holds it at 1 when a
                // frame lands beyond 4.5.
                mOverlayColour =
                    AlphaColor(clamp01((mTime - kFadeOutStart) / (kSceneEnd - kFadeOutStart)), 0xFFFFFFFFu);
            }
            if (mTime > kSceneEnd) {
                mGameOver = false;
            }
        }
        return;
    }

    updateSprites(dt);
    mTime += dt;
    mScroll -= mScrollSpeed * dt;
    if (mScroll < kWrapPosition) {
        mScroll = kStartScroll;
        mScrollSpeed += kSecondPassSpeedUp;
        ++mPass;
    }
    if (mPass >= passCount()) {
        leave();
    }
    // No face is wanted while the scroll is still positive; halfway, at -3050, it is int(65 * 0.5)
    // = 32. In the first pass that means a new face about every 3.75 seconds.
    const int wanted = int(float(kFaceCount) * clamp01(mScroll / kWrapPosition));
    int active = 0;
    for (const Face& face : mFaces) {
        active += face.mActive ? 1 : 0;
    }
    // At most one face is released per update, lowest index first. None is taken away, so after a
    // wrap the faces stay although the wanted number drops back to 0.
    if (active < wanted) {
        for (Face& face : mFaces) {
            if (!face.mActive) {
                face.mActive = true;
                break;
            }
        }
    }
}

// Faces move one after another, so a later face already sees the new positions of earlier ones.
// Each step changes only its own face.
void VelbinCreditsScreen::updateSprites(float dt) {
    for (int i = 0; i < kFaceCount; ++i) {
        Face& face = mFaces[i];
        if (!face.mActive) {
            continue;
        }
        face.mVelocity += CVector(0.0f, kFaceGravity, 0.0f) * dt;
        face.mPosition += face.mVelocity * dt;
        face.mAngle += face.mSpin * dt;
        // Drawn for every active face, hit or not, so the random sequence advances by two per
        // face. The nudge ends up 0.1 long and keeps bounces from repeating exactly.
        const float a = nextRandom();
        const float b = nextRandom();
        CVector nudge(b, a, 0.0f);
        nudge.normalize();
        nudge *= 0.1f;

        bool hit = false;
        CVector normal(0.0f, 0.0f, 0.0f);
        if (face.mPosition.x < kMargin) {
            normal = CVector(1.0f, 0.0f, 0.0f);
            hit = true;
        }
        if (face.mPosition.x > 640.0f - kMargin) {
            normal = CVector(-1.0f, 0.0f, 0.0f);
            hit = true;
        }
        // The reflection below gives the same result for a normal and its opposite, so its sign
        // does not matter. In a corner this later test replaces the sideways normal, and only the
        // vertical speed is turned.
        if (face.mPosition.y < kMargin) {
            normal = CVector(0.0f, -1.0f, 0.0f);
            hit = true;
        }
        if (face.mPosition.y > 480.0f - kMargin) {
            normal = CVector(0.0f, 1.0f, 0.0f);
            hit = true;
        }
        if (hit) {
            // Mirrors the velocity without loss: (30, 40) at the bottom edge has a dot product of
            // 40 and becomes (30, -40), plus the nudge.
            face.mVelocity = face.mVelocity - normal * (2.0f * (face.mVelocity * normal)) + nudge;
            face.mSpin += -6.0f + 12.0f * nextRandom();
        }
        // Puts the face one unit inside the margin. Left beyond it, the face would count as hit
        // again next time and could be turned back outward.
        if (face.mPosition.x < kMargin) {
            face.mPosition.x = kMargin + 1.0f;
        }
        if (face.mPosition.x > 640.0f - kMargin) {
            face.mPosition.x = 640.0f - kMargin - 1.0f;
        }
        if (face.mPosition.y < kMargin) {
            face.mPosition.y = kMargin + 1.0f;
        }
        if (face.mPosition.y > 480.0f - kMargin) {
            face.mPosition.y = 480.0f - kMargin - 1.0f;
        }

        for (int j = 0; j < kFaceCount; ++j) {
            const Face& other = mFaces[j];
            if (j == i || !other.mActive) {
                continue;
            }
            CVector d = face.mPosition - other.mPosition;
            if (d.length() >= kFaceSpacing) {
                continue;
            }
            // The face keeps its speed but heads straight away from its neighbour, whose own
            // velocity is left for its own turn in the loop.
            const float speed = face.mVelocity.length();
            CVector away = d;
            away.normalize();
            face.mVelocity = away * speed;
            // Moves the face halfway to the wanted spacing: at a distance of 10 the new one is 5 +
            // 8 = 13. This comes after the edge clamps, so a face pushed over an edge is caught in
            // the next update.
            face.mPosition = other.mPosition + d / 2.0f + away * (kFaceSpacing / 2.0f);
        }
    }
}

void VelbinCreditsScreen::render() {
    if (mGameOver) {
        renderGameOver();
        return;
    }
    if (textureStruct* wallpaper = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiWallpaper)) {
        // Ten strips of 64 fill the 640-unit width.
        for (int k = 0; k < 10; ++k) {
            DrawQuad(*wallpaper, 64.0f * float(k), 0.0f, 64.0f, 480.0f, 0xFFFFFFFFu, eHAlignLeft, eVAlignTop, 0.0f,
                     true);
        }
    }
    static const VelbinGlobalAsset::Image::EName kFaces[] = {
        VelbinGlobalAsset::Image::SpriteGirlFront, VelbinGlobalAsset::Image::SpritePibbetFront,
        VelbinGlobalAsset::Image::SpritePrinceFront, VelbinGlobalAsset::Image::SpriteVelmfessorFront,
        VelbinGlobalAsset::Image::SpriteVelmFront};
    for (int i = 0; i < kFaceCount; ++i) {
        if (mFaces[i].mActive) {
            drawGlobal(mPass >= passCount() - 1 ? VelbinGlobalAsset::Image::Rex000 : kFaces[i % 5], mFaces[i].mPosition,
                       mFaces[i].mAngle);
        }
    }
    renderCreditsText();
}

void VelbinCreditsScreen::renderCreditsText() {
    const Line* staff = lines();
    const int count = lineCount();
    for (int n = 0; n < count; ++n) {
        const Line& line = staff[n];
        const float y = mScroll + line.offset;
        const bool title = line.kind == eSectionTitle;
        // Half-height allowed beyond the screen before a line is skipped: at y = -11 a title is
        // still drawn, a heading or entry is not.
        const float band = title ? 12.0f : 10.0f;
        // The 0.8 build draws every line, far off the screen too.
        if (!isEarlyRevision() && (y < -band || y > 480.0f + band)) {
            continue;
        }
        const unsigned colour = title ? kCreditsTitleColour : (line.kind == eHeading ? kHeadingColour : kEntryColour);
        DrawUnlocalizedTextWithShadow(gRomanFont, mPass == passCount() - 1 ? kSecondPassText : line.text, 320.0f, y,
                                      colour, kTextShadow, title ? 6.0f : 5.0f, eAnchorCentre, 2);
    }
}

// Also drives the stages: until the pictures are loaded it draws just the opaque black overlay and
// asks update to load them. The overlay goes last so that the fades cover every picture.
void VelbinCreditsScreen::renderGameOver() {
    if (mGameOverStage == ePlaying) {
        // A picture that did not load is left out: drawing it would stop the game.
        drawIfLoaded(mBackgroundTex, 0.0f, 0.0f, 640.0f, 480.0f, eHAlignLeft, eVAlignTop, 0.0f);
        drawIfLoaded(mFlicker ? mLines1Tex : mLines2Tex, 0.0f, 0.0f, 640.0f, 480.0f, eHAlignLeft, eVAlignTop, 0.0f);
        drawIfLoaded(mPrinceDefeatedTex, mPicturePosition.x, mPicturePosition.y, -1.0f, -1.0f, eHAlignCenter,
                     eVAlignCenter, mSpinAngle);
    } else {
        mGameOverStage = eLoadTextures; // loaded by the next update, after a first frame
    }
    DrawRect(0.0f, 0.0f, 640.0f, 480.0f, mOverlayColour, ePolyBlendAlpha);
}
