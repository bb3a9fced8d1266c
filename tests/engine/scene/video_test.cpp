// Movie playback: the player's choice of back end by extension and its messages, a player
// without a video, and a written movie played the way the game plays one: paced frames drawn
// full screen in their colours, and its sound reaching the WAV output in order.
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/gcvideo.h"
#include "engine/scene/video.h"
#include "platform/ax/ai.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/settings/settings.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/movie_writer.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSamplesPerFrame = 1000; // 32 frames a second: exactly the sound rate

uint8_t red(int f) {
    return uint8_t(f * 50 % 256);
}
uint8_t green(int f) {
    return uint8_t(255 - f * 50 % 256);
}

// Frame f is a colour of its own; the left channel counts 1, 2, 3, ... across the movie and the
// right channel is its negative.
SMovieDesc countingMovie(int frames) {
    SMovieDesc d;
    d.width = 32;
    d.height = 24;
    d.frameRate = 32.0f;
    int next = 1;
    for (int f = 0; f < frames; ++f) {
        SMovieFrameDesc frame{red(f), green(f), 128, {}};
        for (int i = 0; i < kSamplesPerFrame; ++i, ++next) {
            frame.sound.push_back(int16_t(next));
            frame.sound.push_back(int16_t(-next));
        }
        d.frames.push_back(frame);
    }
    return d;
}

bool nearInVideo(int a, int b) {
    return std::abs(a - b) <= 6; // JPEG rounding of a flat colour
}

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bringUpBackEndOnce();
        // Movies are paced by the clock and their sound plays on it: the virtual clock, which
        // the waits below advance, whatever an earlier test left.
        OSSetVirtualTime(true);
        CVideoPlayer::setDefaultVideoFileExtension(".thp");
    }
    void TearDown() override {
        AIHostCloseOutput();
        PlatformOverrideSetting("audio-out", nullptr);
    }
    CTempDisc mDisc;
};

TEST_F(VideoTest, TheExtensionChoosesTheBackEnd) {
    mDisc.add("movies/clip.thp", writeMovie(countingMovie(2)));
    mDisc.add("movies/upper.THP", writeMovie(countingMovie(2)));
    mDisc.mount();
    CVideoPlayer player;
    String error;
    CStrList warnings;

    // A 16-character extension does not fit and leaves ".thp".
    CVideoPlayer::setDefaultVideoFileExtension(".abcdefghijklmno");
    EXPECT_STREQ(CVideoPlayer::defaultFileExt, ".thp");
    // Without an extension the default is added, and backslashes become slashes.
    EXPECT_TRUE(player.open("movies\\clip", error, warnings)) << static_cast<const char*>(error);
    EXPECT_TRUE(player.isValid());
    EXPECT_TRUE(player.open("movies/upper.THP", error, warnings)) << static_cast<const char*>(error);

    struct SCase {
        const char* name;
        const char* defaultExt;
        const char* message;
    } cases[] = {
        {"movies/clip.avi", ".thp", "Unable to open file movies/clip.avi"},
        {"movies/gone", ".thp", "could not open video movies/gone.thp\n"},
        {"movies/clip", "", "No default video file extension set"},
    };
    for (const SCase& c : cases) {
        CVideoPlayer::setDefaultVideoFileExtension(c.defaultExt);
        error.empty();
        EXPECT_FALSE(player.open(c.name, error, warnings)) << c.name;
        EXPECT_STREQ(static_cast<const char*>(error), c.message);
        EXPECT_FALSE(player.isValid()) << "a failed open leaves no video";
    }
}

TEST_F(VideoTest, APlayerWithoutAVideoAnswersEmpty) {
    CVideoPlayer player;
    EXPECT_EQ(player.process(), -1);
    EXPECT_FALSE(player.isValid());
    EXPECT_EQ(player.getTime(), 0.0f);
    EXPECT_EQ(player.getLengthInFrames(), 0u);
    EXPECT_FALSE(player.setVolume(1.0f));
    player.render(); // nothing to draw, nothing to crash
}

TEST_F(VideoTest, AMovieShowsItsFramesFullScreenAndItsSoundInOrder) {
    const int frames = 6;
    mDisc.add("movies/count.thp", writeMovie(countingMovie(frames)));
    mDisc.mount();
    std::string wavPath = mDisc.hostPath("out.wav");
    PlatformOverrideSetting("audio-out", wavPath.c_str());

    CTHPVideo video;
    String error;
    CStrList warnings;
    ASSERT_TRUE(video.open("movies/count.thp", error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(video.mLastFrame, frames - 1);
    GXRenderModeObj* mode = getGXRenderModeObj();
    int points[3][2] = {{1, 1}, {mode->fbWidth / 2, mode->efbHeight / 2}, {mode->fbWidth - 2, mode->efbHeight - 2}};
    int draws = 0;
    int result = 0;
    for (int pass = 0; pass < 100000 && (result = video.process()) != 0; ++pass) {
        if (result == 1) {
            video.render();
            ++draws;
            int f = video.mCurrentFrame;
            for (auto& p : points) {
                uint8_t rgb[3];
                GXHostReadEFB(rgb, p[0], p[1], 1, 1);
                EXPECT_TRUE(nearInVideo(rgb[0], red(f)) && nearInVideo(rgb[1], green(f)) && nearInVideo(rgb[2], 128))
                    << "frame " << f << " at " << p[0] << "," << p[1] << ": " << int(rgb[0]) << " " << int(rgb[1])
                    << " " << int(rgb[2]);
            }
        } else {
            ASSERT_EQ(result, 2);
            OSSleepTicks(OSMicrosecondsToTicks(1000));
        }
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(video.mCurrentFrame, frames - 1) << "over once the last frame is drawn";
    EXPECT_GE(draws, frames - 1);
    EXPECT_FALSE(video.mAudioStarted);
    video.close();
    AIHostCloseOutput();

    std::ifstream in(wavPath, std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(wav.size(), 44u);
    std::vector<int16_t> pcm((wav.size() - 44) / 2);
    std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
    size_t at = 0;
    while (at < pcm.size() && pcm[at] == 0) {
        at += 2;
    }
    // The count runs without a gap or repeat, then only silence follows.
    int expected = 1;
    for (; at < pcm.size() && pcm[at] != 0; at += 2, ++expected) {
        ASSERT_EQ(pcm[at], expected) << "left sample " << at / 2;
        ASSERT_EQ(pcm[at + 1], -expected) << "right sample " << at / 2;
    }
    for (; at < pcm.size(); ++at) {
        ASSERT_EQ(pcm[at], 0) << "after the movie's sound";
    }
    EXPECT_GE(expected - 1, (frames - 2) * kSamplesPerFrame) << "most of the movie's sound was played";
}

TEST_F(VideoTest, AFrameRenderedToATextureFillsItAndTheCallersStateComesBack) {
    SMovieDesc d;
    d.width = 32;
    d.height = 24;
    d.frameRate = 32.0f;
    for (int f = 0; f < 3; ++f) {
        d.frames.push_back(SMovieFrameDesc{200, 40, 90, {}});
    }
    mDisc.add("movies/flat.thp", writeMovie(d));
    mDisc.mount();
    setUpScreenPicture(640, 480); // the renderer reaches the back end's render textures
    gSpecialTextures.clear();
    gSpecialTextures.request(64, 64, 0);
    APIDLLcreateSpecialTextures();

    CVideoPlayer player;
    ASSERT_TRUE(player.open("movies/flat"));
    int result = 0;
    for (int pass = 0; pass < 100000 && (result = player.process()) == 2; ++pass) {
        OSSleepTicks(OSMicrosecondsToTicks(1000));
    }
    ASSERT_EQ(result, 1);

    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::beginScene();
    GXRenderModeObj* mode = getGXRenderModeObj();
    auto middle = [mode]() {
        uint8_t rgb[3];
        GXHostReadEFB(rgb, mode->fbWidth / 2, mode->efbHeight / 2, 1, 1);
        return std::vector<int>{rgb[0], rgb[1], rgb[2]};
    };
    CMini3D::setARGB(0xFF123456u);
    player.renderToTexture(0);
    EXPECT_EQ(CMini3D::renderToTextureFlag, 0);
    EXPECT_EQ(CMini3D::constantColorARGB, 0xFF123456u) << "the caller's colour comes back";
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x2, 640.0f) << "the caller's window comes back";
    EXPECT_EQ(y2, 480.0f);

    // The texture holds the frame: drawn over a grey screen it shows the movie's colour.
    CMini3D::setARGB(0xFF3C3C3Cu);
    CMini3D::clear(0x13);
    const std::vector<int> grey = middle();
    ASSERT_TRUE(nearInVideo(grey[0], 60) && nearInVideo(grey[1], 60));
    CMini3D::setARGB(0xFFFFFFFFu);           // the constant colour tints the drawn texture
    CMini3D::renderRenderTextureToScreen(0); // over the screen's top-left 256 units
    uint8_t rgb[3];
    GXHostReadEFB(rgb, int(100 * scaleX), int(100 * scaleY), 1, 1);
    const std::vector<int> shown{rgb[0], rgb[1], rgb[2]};
    EXPECT_EQ(middle(), grey) << "beside the drawn texture";
    EXPECT_TRUE(nearInVideo(shown[0], 200) && nearInVideo(shown[1], 40) && nearInVideo(shown[2], 90))
        << shown[0] << " " << shown[1] << " " << shown[2];
    CMini3D::endScene();
    player.close();
    APIDLLfreeSpecialTextures();
    gSpecialTextures.clear();
    tearDownScreenPicture();
}

} // namespace
