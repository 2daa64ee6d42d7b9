#include "lfo/LfoState.h"

#include "tables/LfoTables.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{

constexpr double kInternalRate = 49094.8;

} // namespace

void LfoState::SetWave(int32_t wave) noexcept
{
    mWave = wave < kLfoTriangle ? kLfoTriangle : (wave > kLfoSampleAndHold ? kLfoSampleAndHold : wave);
}

void LfoState::SetRate(int32_t rate) noexcept
{
    rate = rate < 0 ? 0 : (rate > 99 ? 99 : rate);
    const int32_t scaled = rate * 165;
    const int32_t a = scaled >> 6;
    // Two ranges: a gentle slope for slow rates, a steeper one above.
    const int32_t factor = scaled < 10240 ? 11 : ((a - 160) >> 2) + 11;
    mRateIncrement = (a > 1 ? a : 1) * factor;
}

void LfoState::SetSyncLength(int32_t index) noexcept
{
    index = index < 0 ? 0 : (index > 16 ? 16 : index);
    const double bars = index <= 7 ? 8.0 - index : 1.0 / LfoSyncTable[index - 8];
    SetSyncLength(bars, kInternalRate);
}

void LfoState::SetSyncLength(double bars, double sampleRate) noexcept
{
    // One cycle per `bars` bars of four beats: per sample and per beat-per-minute.
    mSyncIncrement = bars > 0.0 && sampleRate > 0.0 ? (1.0 / 240.0) / (bars * sampleRate) : 0.0;
}

void LfoState::SetDelay(int32_t delay) noexcept
{
    delay = delay < 0 ? 0 : (delay > 99 ? 99 : delay);
    mDelayOn = delay != 0 ? 1 : 0;
    const int32_t e = 99 - delay;
    mDelayIncrement = (16 + (e & 15)) << ((e >> 4) + 2);
}

void LfoState::ResetPhase() noexcept
{
    mSyncPhase = 0.0;
    mPhase = 0x7FFF;
}

void LfoState::NoteStart() noexcept
{
    if (mDelayOn != 0)
    {
        mDelayCounter = 0;
        mDelayRamp = 0;
    }
    if (mKeySync != 0)
        ResetPhase();
}

int32_t LfoState::AdvanceSyncPhase(float tempo) noexcept
{
    if (mSync == 0)
        return 0;
    const double before = mSyncPhase;
    const double step = mSyncIncrement * tempo;
    double phase = before + step;
    // Taking off the whole part only where there is one: strictly between 0 and 1 the
    // subtraction of 0 would give the phase back unchanged.
    if (!(phase > 0.0 && phase < 1.0))
        phase -= std::floor(phase);
    mSyncPhase = phase;
    if (phase < step)
        mWrapped = 1;
    return (static_cast<int32_t>(before * 65536.0) & 0xFFFF) ^ 0x8000;
}

void LfoState::Tick(int32_t syncValue) noexcept
{
    const bool wrapped = mWrapped != 0;
    mWrapped = 0;

    mDelayCounter += mDelayIncrement;
    if (mDelayCounter > 0xFFFF)
    {
        mDelayCounter = 0xFFFF;
        const int32_t grow = mDelayIncrement >> 8;
        mDelayRamp += grow > 1 ? grow : 1;
        if (mDelayRamp > 255)
            mDelayRamp = 255;
    }

    const int32_t old = mPhase;
    mPhase = (mPhase + mRateIncrement) & 0xFFFF;
    const int32_t p = (mSync != 0 ? syncValue : mPhase) & 0xFFFF;
    const int32_t f = static_cast<int16_t>(static_cast<uint16_t>(p));

    switch (mWave)
    {
    case kLfoTriangle:
        mValue = ((f >> 7) ^ (f < 0 ? -1 : 0) ^ 0x80) & 0xFF;
        break;
    case kLfoSawDown:
        mValue = 255 - (p >> 8);
        break;
    case kLfoSawUp:
        mValue = p >> 8;
        break;
    case kLfoSquare:
        mValue = f >= 0 ? 127 : 128;
        break;
    case kLfoSine:
    {
        int32_t g = (p >> 8) & 63;
        if (p & 0x4000)
            g ^= 63;
        mValue = LfoSineTable[g];
        if (f < 0)
            mValue ^= 0xFF;
        break;
    }
    default:
    {
        const bool draw = mSync != 0 ? wrapped : (old < 0x8000 && mPhase >= 0x8000);
        if (draw)
        {
            mSampleAndHold = (mSampleAndHold * 179 + 17) & 0xFF;
            mValue = mSampleAndHold;
        }
        break;
    }
    }
}

float LfoState::Output(bool bipolar) const noexcept
{
    const float ramp = static_cast<float>(mDelayRamp);
    if (bipolar)
        return mDepthFactor * static_cast<float>(Bipolar()) * ramp * 3.0637257e-05f;
    const float u = static_cast<float>(mValue ^ 0x80);
    return 1.0f + mDepthFactor * (((u - 255.0f) * ramp + 65025.0f) * 3.07574e-05f - 2.0f);
}

double LfoState::Phase() const noexcept
{
    if (mSync != 0)
        return mSyncPhase;
    return static_cast<double>((mPhase + 0x8000) & 0xFFFF) / 65536.0;
}

} // namespace Ostrand::FenmarSynth
