// The console device's voices (see wii_voice.h).
#include "engine/media/sound/wii_voice.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/media/sound/wii_sound_device.h"
#include "platform/os/os.h"
#include "platform/os/os_thread.h"

#include <cmath>
#include <cstring>

namespace {

// Plays one sample buffer on one hardware voice. allocate takes the voice and fills the address,
// ADPCM and articulator blocks; the first successful start hands them to the library, after which
// volume and pitch setters change the articulators in place. process then runs each frame, reading
// the hardware cursor to place spatial sound, notice the end and follow a stream's ring. The
// library can take the voice back through voiceCallback, so code that touches mVpb mostly runs
// with interrupts disabled, and a null mVpb means there is no hardware voice to act on.
ProfileTag theAllocateTag("CWiiVoice_allocate");
ProfileTag theSubmitTag("CWiiVoice_submitSampleBuffer");
ProfileTag theVoiceProcessTag("CWiiVoice_process");
ProfileTag theVoiceStartTag("CWiiVoice_start");
ProfileTag theVoiceStopTag("CWiiVoice_stop");
ProfileTag theVoicePauseTag("CWiiVoice_pause");

} // namespace

CWiiVoice::CWiiVoice() {
    // reset leaves the speaker volumes alone, so they need their first values here; later ones
    // outlast release and apply to the next sound too.
    for (float& v : mSpeakerVolumes) {
        v = 0.0f;
    }
    reset();
}

CWiiVoice::~CWiiVoice() {
    release();
}

void CWiiVoice::reset() {
    mModeFlags = 0;
    mStateFlags = 0;
    mVpb = nullptr;
    std::memset(&mAddr, 0, sizeof mAddr);
    std::memset(&mAdpcm, 0, sizeof mAdpcm);
    std::memset(&mAdpcmLoop, 0, sizeof mAdpcmLoop);
    std::memset(&mSound, 0, sizeof mSound);
    std::memset(&mVolumeArt, 0, sizeof mVolumeArt);
    std::memset(&mPitchArt, 0, sizeof mPitchArt);
    std::memset(&m3DArt, 0, sizeof m3DArt);
    std::memset(&mRemoteArt, 0, sizeof mRemoteArt);
    std::memset(&mFaderArt, 0, sizeof mFaderArt);
    mDirty = false;
    mMinDist = 10.0f;
    mMaxDist = 100.0f;
    mPosition = CVector(0.0f, 0.0f, 0.0f);
    mBuffer = nullptr;
    mRingPosition = 0;
    mStreamedNibbles = 0;
    mCurrentBuffer = 0;
    // -1 matches no ring index, so process sets no end until a real buffer number is stored here.
    mFinalBuffer = -1;
    mFinalEnd = 0;
}

bool CWiiVoice::allocate(CWiiSampleBuffer* buffer, bool stream) {
    ProfileScope profile(theAllocateTag);
    OSInterruptGuard off;
    // Passing this as the context is what lets voiceCallback find its way back to the object.
    mVpb = AXAcquireVoice(AX_PRIORITY_MAX, voiceCallback, this);
    if (!mVpb) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "CWiiVoice::allocate", "Could not allocate hardware voice\n");
        return false;
    }
    mBuffer = buffer;
    const DSPADPCM& h = buffer->mAdpcm;
    if (stream) {
        // Only a stream is linked from its buffer; stop undoes the link, and the buffer does not
        // count as free while it stands.
        buffer->mVoice = this;
        mModeFlags |= kVoiceModeStream;
        uint32_t start, end;
        buffer->getNibbles(&start, &end, true, -1);
        mAddr.loopAddress = mAddr.currentAddress = start;
        mAddr.endAddress = end;
        mAddr.loopFlag = 1;
    } else {
        mModeFlags &= ~kVoiceModeStream;
        uint32_t first;
        buffer->getNibbles(&first, nullptr, false, -1);
        // The header's sa and ea count nibbles from the start of the data: with first at 0x1000,
        // an sa of 2 and an ea of 0x1FF give 0x1002 and 0x11FF.
        mAddr.loopAddress = mAddr.currentAddress = first + h.sa;
        mAddr.endAddress = first + h.ea;
        // Overwrites any earlier choice, so setLoopMode has to be called after allocate to take
        // effect here. The volume and pitch set below follow the same rule.
        mAddr.loopFlag = 0;
    }
    mAddr.format = h.format;
    // Splits the flat list into eight pairs: coef[6] and coef[7] become a[3][0] and a[3][1].
    for (int i = 0; i < 8; ++i) {
        mAdpcm.a[i][0] = h.coef[2 * i];
        mAdpcm.a[i][1] = h.coef[2 * i + 1];
    }
    mAdpcm.gain = h.gain;
    mAdpcm.pred_scale = h.ps;
    mAdpcm.yn1 = h.yn1;
    mAdpcm.yn2 = h.yn2;
    std::memset(&mAdpcmLoop, 0, sizeof mAdpcmLoop);

    AXARTInitArtVolume(&mVolumeArt);
    AXARTInitArtPitch(&mPitchArt);
    AXARTInitArt3D(&m3DArt);
    // The articulator keeps tenths of a dB in the upper 16 bits, so 60 is stored as 3932160.
    mVolumeArt.attenuation = kVoiceFullVolume << 16;
    mPitchArt.cents = int32_t(1200.0f * std::log10(1.0f) / std::log10(2.0f)) << 16;
    m3DArt.hAngle = m3DArt.vAngle = m3DArt.dist = m3DArt.closingSpeed = 0.0f;
    m3DArt.update = 0;
    mStateFlags |= kVoiceAllocated;
    return true;
}

// After voiceCallback has run, mVpb is null and only the reset is left to do. Otherwise stop must
// come before reset, because it needs mBuffer to unlink the buffer, and the sound is removed only
// if start added it.
void CWiiVoice::release() {
    OSInterruptGuard off;
    if (mVpb) {
        stop();
        if (mStateFlags & kVoiceStarted) {
            AXARTRemoveSound(&mSound);
        }
        AXFreeVoice(mVpb);
    }
    reset();
}

bool CWiiVoice::submitSampleBuffer(void* data, int size, bool, void* consumedCallback, void* context) {
    ProfileScope profile(theSubmitTag);
    // The audio hardware reads main memory, not the processor's cache; without the flush it could
    // play stale data.
    DCFlushRange(data, uint32_t(size));
    // Only data at the ring's start matters here, because that is where the loop jumps to; the
    // second buffer is reached by playing straight on.
    if (getStreamMode() && mBuffer && data == mBuffer->mData) {
        // The ring's start skips its first frame's header, so the loop takes its scale from here.
        mAdpcmLoop.loop_pred_scale = *static_cast<const uint8_t*>(data);
        if (mVpb) {
            AXSetVoiceAdpcmLoop(mVpb, &mAdpcmLoop);
        }
    }
    // A null callback keeps the one stored earlier. process calls it when the voice leaves a ring
    // buffer.
    if (consumedCallback && mBuffer) {
        mBuffer->mLoadInfo.mConsumedCallback = reinterpret_cast<void (*)(void*)>(consumedCallback);
        mBuffer->mLoadInfo.mContext = context;
    }
    mStateFlags |= kVoiceSubmitted;
    return true;
}

bool CWiiVoice::start() {
    ProfileScope profile(theVoiceStartTag);
    OSInterruptGuard off;
    if (!mVpb || !mBuffer) {
        return false;
    }
    const bool stream = getStreamMode();
    // Returns true although nothing plays yet: a stream waits for its first submission, other
    // sounds for their load. This function does not retry, so start must be called again once the
    // data is there.
    if ((stream && !(mStateFlags & kVoiceSubmitted)) || (!stream && !(mBuffer->mState & kSampleBufferLoaded))) {
        mStateFlags |= kVoiceStartPending;
        return true;
    }
    if (!stream) {
        submitSampleBuffer(mBuffer->mData, mBuffer->mSize, false, nullptr, nullptr);
    }
    // Setup happens once. Later calls only set the voice running, so speaker volumes changed after
    // the first start no longer alter the routing.
    if (!(mStateFlags & kVoiceStarted)) {
        // The volumes act as switches here: 0, 0.5, 0, 0, 1 sets bit 28 for remote 1 and the main
        // bit, whatever the size of the values above zero.
        for (int i = 0; i < 4; ++i) {
            if (mSpeakerVolumes[i] > 0.0f) {
                mModeFlags |= 1u << (kVoiceModeRemoteShift + i);
            }
        }
        if (mSpeakerVolumes[4] > 0.0f) {
            mModeFlags |= kVoiceModeMain;
        } else {
            mModeFlags &= ~kVoiceModeMain;
        }
        AXARTInitSound(&mSound, mVpb, uint32_t(mBuffer->mFormat.mSampleRate));
        AXSetVoiceAddr(mVpb, &mAddr);
        AXSetVoiceAdpcm(mVpb, &mAdpcm);
        AXSetVoiceType(mVpb, stream ? AX_PB_TYPE_STREAM : AX_PB_TYPE_NORMAL);
        AXARTAddArticulator(&mSound, &mVolumeArt.art);
        AXARTAddArticulator(&mSound, &mPitchArt.art);
        if (getSpatialMode()) {
            AXARTAddArticulator(&mSound, &m3DArt.art);
            // Makes the first process call place the sound even if neither it nor a listener
            // moves.
            mDirty = true;
        }
        if (mModeFlags & kVoiceModeRemoteMask) {
            AXSetVoiceRmtOn(mVpb, 1);
            AXPBRMTMIX mix;
            std::memset(&mix, 0, sizeof mix);
            for (int n = 0; n < 4; ++n) {
                if (mModeFlags & (1u << (kVoiceModeRemoteShift + n))) {
                    mix.words[4 * n] = 0x8000;     // main send, byte 8n
                    mix.words[4 * n + 2] = 0x8000; // auxiliary send, byte 8n + 4
                }
            }
            AXSetVoiceRmtMix(mVpb, &mix);
            AXARTInitArtRmt(&mRemoteArt);
            mRemoteArt.on = 1;
            AXARTAddArticulator(&mSound, &mRemoteArt.art);
        }
        // A voice meant only for remotes is pulled down to -90.4 dB on the main output by the
        // fader.
        if (!(mModeFlags & kVoiceModeMain)) {
            AXARTInitArtFader(&mFaderArt);
            mFaderArt.attenuation = kVoiceSilence << 16;
            AXARTAddArticulator(&mSound, &mFaderArt.art);
        }
        AXARTAddSound(&mSound);
    }
    AXSetVoiceState(mVpb, AX_PB_STATE_RUN);
    mStateFlags |= kVoiceStarted;
    mStateFlags &= ~(kVoiceStartPending | kVoicePaused);
    return true;
}

// Also called from voiceCallback with mVpb already null; the buffer must still be unlinked then.
// kVoiceStarted stays set, which tells release that there is a sound to remove.
bool CWiiVoice::stop() {
    ProfileScope profile(theVoiceStopTag);
    OSInterruptGuard off;
    if (mVpb) {
        AXSetVoiceState(mVpb, AX_PB_STATE_STOP);
    }
    if (mBuffer && mBuffer->mVoice == this) {
        mBuffer->mVoice = nullptr;
    }
    mStateFlags |= kVoiceStopped;
    mStateFlags &= ~kVoicePaused;
    return true;
}

bool CWiiVoice::pause(bool pause) {
    ProfileScope profile(theVoicePauseTag);
    if (!mVpb) {
        return false;
    }
    // A stopped voice accepts the call but ignores it, so unpausing cannot set it running again.
    if (mStateFlags & kVoiceStopped) {
        return true;
    }
    if (pause && (mStateFlags & kVoiceStarted) && !(mStateFlags & kVoicePaused)) {
        AXSetVoiceState(mVpb, AX_PB_STATE_STOP);
        mStateFlags |= kVoicePaused;
    } else if (!pause && (mStateFlags & kVoicePaused)) {
        AXSetVoiceState(mVpb, AX_PB_STATE_RUN);
        mStateFlags &= ~kVoicePaused;
    }
    return true;
}

bool CWiiVoice::setLoopMode(bool loop) {
    mModeFlags = loop ? mModeFlags | kVoiceModeLoop : mModeFlags & ~kVoiceModeLoop;
    if (getStreamMode()) {
        return true; // the ring loops until the stream knows its end
    }
    // start copies mAddr to the hardware once, so after that the loop flag has to be changed on
    // the voice itself.
    if (mStateFlags & kVoiceStarted) {
        AXSetVoiceLoop(mVpb, loop ? 1 : 0);
    } else {
        mAddr.loopFlag = loop ? 1 : 0;
    }
    return true;
}

bool CWiiVoice::setSpatialMode(bool spatial) {
    // start reads this flag when it decides whether to attach the 3D articulator, so it should be
    // set before the first start.
    mModeFlags = spatial ? mModeFlags | kVoiceModeSpatial : mModeFlags & ~kVoiceModeSpatial;
    return true;
}

bool CWiiVoice::setVolume(float volume) {
    OSInterruptGuard off;
    int attenuation;
    if (volume <= 0.0f) {
        attenuation = kVoiceSilence;
    } else if (volume >= 1.0f) {
        attenuation = kVoiceFullVolume;
    } else {
        // 0.5 gives 100 * -0.301, cut to -30, which is 3.0 dB down. Zero is handled above because
        // it has no logarithm.
        attenuation = int(10.0f * (10.0f * std::log10(volume)));
    }
    mVolumeArt.attenuation = attenuation << 16;
    return true;
}

bool CWiiVoice::setFrequency(float frequency) {
    OSInterruptGuard off;
    int cents;
    if (frequency <= 1.0f / 64.0f) {
        cents = -kVoicePitchLimit;
    } else if (frequency >= 64.0f) {
        cents = kVoicePitchLimit;
    } else {
        // The frequency is a ratio to the normal rate: 1.5 gives 701 cents after truncation. The
        // limits match, as 64 is six octaves of 1200 cents, or 7200.
        cents = int(1200.0f * std::log10(frequency) / std::log10(2.0f));
    }
    mPitchArt.cents = cents << 16;
    return true;
}

bool CWiiVoice::setPosition(const CVector& position) {
    mPosition = position;
    mDirty = true;
    return true;
}

bool CWiiVoice::setMinMaxDist(float minDist, float maxDist) {
    // A refused pair leaves the old distances in place. Keeping the minimum strictly below the
    // maximum keeps the divisor in spatialize above zero.
    if (minDist < 0.0f || maxDist < 0.0f || minDist >= maxDist) {
        return false;
    }
    mMinDist = minDist;
    mMaxDist = maxDist;
    mDirty = true;
    return true;
}

bool CWiiVoice::setSpeakerVolumes(const float* volumes, int) {
    // Copies five floats whatever the count says, so the array must hold at least five.
    std::memcpy(mSpeakerVolumes, volumes, sizeof mSpeakerVolumes);
    return true;
}

int CWiiVoice::getPlaybackPosition() {
    if (!mBuffer) {
        return 0;
    }
    return mBuffer->mFormat.bytesToSamples((mStreamedNibbles + mRingPosition) / 2, -1);
}

// Averages the sound's offset over the enabled listeners in range, each measured in that
// listener's own axes, and turns the mean into angles and a distance. With no listener in range
// the distance stays at its far end, 1.
void CWiiVoice::spatialize() {
    const CWiiSoundDevice& device = wiiSoundDevice;
    const int rangeSq = int(mMaxDist * mMaxDist);
    CVector sum(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (int i = 0; i < device.mListenerCount && i < kMaxListeners; ++i) {
        const SSoundListener& l = device.mListeners[i];
        if (!l.mEnabled) {
            continue;
        }
        CVector d = mPosition - l.mPosition;
        if (d.lengthSq() > float(rangeSq)) {
            continue;
        }
        ++count;
        sum +=
            CVector(d * l.mOrientation.getBodyXAxisInInertialSpace(), d * l.mOrientation.getBodyYAxisInInertialSpace(),
                    d * l.mOrientation.getBodyZAxisInInertialSpace());
    }
    float t = 1.0f;
    CVector direction(0.0f, 0.0f, 0.0f);
    if (count > 0) {
        direction = sum / float(count);
        const float length = direction.length();
        if (length <= mMinDist) {
            t = 0.0f;
        } else if (length >= mMaxDist) {
            t = 1.0f;
        } else {
            // With distances 10 and 100, a length of 55 gives 45 / 90 = 0.5, stored below as 0.25
            // after squaring.
            t = (length - mMinDist) / (mMaxDist - mMinDist);
        }
    }
    if (t <= 0.0f) {
        t = 0.01f;
    }
    const CEulerAngles angles = delta2Orient(direction);
    {
        OSInterruptGuard off;
        m3DArt.hAngle = angles.heading;
        m3DArt.vAngle = angles.pitch;
        m3DArt.dist = t * t;
        m3DArt.closingSpeed = 0.0f;
        m3DArt.update = 1;
    }
    mDirty = false;
}

void CWiiVoice::process(float) {
    ProfileScope profile(theVoiceProcessTag);
    OSInterruptGuard off;
    // The paused check must come before the state check below: pause stops the hardware voice too,
    // and would otherwise be taken for the end of the sound.
    if (!mVpb || !(mStateFlags & kVoiceStarted) || (mStateFlags & kVoicePaused)) {
        return;
    }
    uint32_t first;
    mBuffer->getNibbles(&first, nullptr, false, -1);
    mRingPosition = int(mVpb->pb.addr.currentAddress - first);
    if (mVpb->pb.state == AX_PB_STATE_STOP) {
        mStateFlags |= kVoiceStopped;
        return;
    }
    if (getSpatialMode() && (mDirty || wiiSoundDevice.mListenerChanged)) {
        spatialize();
    }
    if (!getStreamMode()) {
        return;
    }
    uint32_t start, end;
    mBuffer->getNibbles(&start, &end, true, mCurrentBuffer);
    const uint32_t cursor = mVpb->pb.addr.currentAddress;
    // One crossing is handled per call, so process must run more often than a buffer lasts: 32768
    // bytes are 4096 frames of 14 samples, about 1.8 s at 32 kHz.
    if (cursor >= start && cursor <= end) {
        return;
    }
    // The voice has left the ring buffer it was in.
    SSampleAsyncLoadInfo& info = mBuffer->mLoadInfo;
    // Runs before the index moves, so mCurrentBuffer still names the buffer just left, and a final
    // buffer set by the callback is honoured below.
    if (info.mConsumedCallback && info.mContext) {
        info.mConsumedCallback(info.mContext);
    }
    const int ringBuffers = mBuffer->mSize > kStreamingBufferSize ? 2 : 1;
    mCurrentBuffer = (mCurrentBuffer + 1) % ringBuffers;
    // The end is applied only on entering the final buffer; with looping off any sooner, a voice
    // in buffer 1 could not wrap round to a final buffer 0.
    if (mCurrentBuffer == mFinalBuffer) {
        endAt(mFinalEnd);
        mFinalBuffer = -1;
        mFinalEnd = 0;
    }
    mStreamedNibbles += 2 * kStreamingBufferSize;
    // Wraps at the length of the whole sound: with 100000 bytes, the fourth crossing reaches
    // 262144 nibbles, which becomes 62144.
    if (info.mTotalBytes > 0 && mStreamedNibbles >= 2 * info.mTotalBytes) {
        mStreamedNibbles -= 2 * info.mTotalBytes;
    }
}

void CWiiVoice::endAt(uint32_t endNibble) {
    OSInterruptGuard off;
    if (mVpb && (mStateFlags & kVoiceStarted)) {
        AXSetVoiceEndAddr(mVpb, endNibble);
        AXSetVoiceLoop(mVpb, 0);
    } else {
        // Not started yet: the address block it will start with ends there.
        mAddr.endAddress = endNibble;
        mAddr.loopFlag = 0;
    }
}

void CWiiVoice::voiceCallback(AXVPB* vpb) {
    CWiiVoice* voice = static_cast<CWiiVoice*>(vpb->userContext);
    if (!voice) {
        return;
    }
    if (voice->mStateFlags & kVoiceStarted) {
        AXARTRemoveSound(&voice->mSound);
    }
    // Cleared before stop, so that stop leaves the lost hardware voice alone and a later release
    // neither frees it nor removes the sound a second time.
    voice->mVpb = nullptr;
    voice->stop();
}
