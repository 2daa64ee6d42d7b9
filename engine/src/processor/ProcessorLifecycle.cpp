// Processor lifecycle: set-up for a host rate, reset, re-application of the parameters, panic
// and all notes off.
#include "fenmarProcessor.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{
using namespace Halvorn::Processor;

namespace
{
constexpr int32_t kHandlerLogError = 2;
/** The largest host rate the fixed delay lines of the effects hold. */
constexpr float kMaxSampleRate = 768000.0f;
constexpr double kFastSmoothing = 666.6666666666666;
constexpr double kSlowSmoothing = 303.03030303030306;
constexpr double kTwoToThe32 = 4294967296.0;
} // namespace

bool fenmarProcessor::Setup(const ProcessSetup* setup)
{
    if (setup == nullptr)
    {
        return false;
    }
    const float rate = setup->sampleRate;
    // Refuses zero, negative and NaN rates, and rates the effects' fixed lines cannot hold.
    if (!(rate > 0.0f) || rate > kMaxSampleRate)
    {
        if (mHandler != nullptr)
        {
            mHandler->Log("## Fenmar V Processor - Invalid sample rate.", kHandlerLogError);
        }
        return false;
    }
    if (rate == mSampleRate)
    {
        return true;
    }
    mSampleRate = rate;

    // Display clock: about 60 updates a second.
    mDisplayPhase = 0;
    const double step = std::floor(60.0 * kTwoToThe32 / double(rate));
    mDisplayStep = step < 1.0 ? 1u : (step >= kTwoToThe32 ? 0xFFFFFFFFu : uint32_t(step));

    mSequencer.Reset();
    mArpeggiator.Reset();

    mModLevel.SetCoefficient(kFastSmoothing, rate);
    for (ParamSmoother& gain : mOperatorGain)
    {
        gain.SetCoefficient(kFastSmoothing, rate);
    }
    mUnisonDetune.SetCoefficient(kSlowSmoothing, rate);
    for (ParamSmoother& pan : mOperatorPan)
    {
        pan.SetCoefficient(kSlowSmoothing, rate);
    }

    mSynth.AllNotesOff();
    mResampler.SetResamplerRates(SynthEngine::kInternalRate, rate);
    mResampler.ResetResampler(0.0);
    mOutputStage.SetSampleRate(rate);
    mRack->SetSampleRate(rate);

    // The caller learns the new rate through the "OscopeSampleRate" notice.
    PostDataNotice(int32_t(Table::kOscopeSampleRate), Table::kOscopeSampleRateSize, &mSampleRate);

    ReapplyAllParameters();
    // The re-application wrote plain parameter values over what the matrix had applied.
    mMatrix.Invalidate();

    // Snapped with a countdown of 2 so that the first block still hands the landed values over.
    mModLevel.SnapAndRun(2);
    for (ParamSmoother& gain : mOperatorGain)
    {
        gain.SnapAndRun(2);
    }
    mUnisonDetune.SnapAndRun(2);
    for (ParamSmoother& pan : mOperatorPan)
    {
        pan.SnapAndRun(2);
    }
    return true;
}

void fenmarProcessor::ReapplyAllParameters() noexcept
{
    for (uint32_t index = 0; index < Table::kValueCount; ++index)
    {
        ApplyParameter(index, mValues[index]);
    }
}

bool fenmarProcessor::Init(IProcessorHandler* handler)
{
    const int32_t count = GetParameterCount();
    mInfo.mParameterNumber = count;
    mInfo_V4.mParameterNumber = count;
    mInfo_V5.mParameterNumber = count;
    mHandler = handler;
    return Reset();
}

bool fenmarProcessor::Reset()
{
    for (ParamSmoother& gain : mOperatorGain)
    {
        gain.SnapTo(1.0);
    }
    for (ParamSmoother& pan : mOperatorPan)
    {
        pan.SnapTo(0.5);
    }
    mOutputStage.Reset();
    mRack->Reset();
    return true;
}

void fenmarProcessor::Panic() noexcept
{
    mResampler.ResetResampler(0.0);
    mOutputStage.ClearSignalFilters();
    mRack->Panic();
}

void fenmarProcessor::AllNotesOff() noexcept
{
    NoteEventList::ReplaceWithAllNotesOff(mMidiOut);
    mLastKey = 0;
    mKeyFollow = 0.0f;
    mArpeggiator.ClearHeldKeys();
    mSynth.AllNotesOff();
}

} // namespace Ostrand::FenmarSynth
