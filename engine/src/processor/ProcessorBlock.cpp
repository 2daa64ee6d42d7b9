// Block processing: transport, MIDI input at sample-accurate positions, the internal-rate loop,
// the resampler, the output stage, the effect rack and the display values.
#include "fenmarProcessor.h"

#include <algorithm>
#include <cstring>

namespace Ostrand::FenmarSynth
{
using namespace Halvorn::Processor;

namespace
{
constexpr uint32_t kLfoPhaseLocal = 6;
constexpr uint32_t kFenmarStateLocal = 12;
constexpr uint32_t kAdsrStateLocal = 20;
constexpr uint32_t kMsegStateLocal = 123;
constexpr uint32_t kMsegSyncStateLocal = 125;
constexpr int32_t kEnvelopeCount = 9;

/** First value index of envelope e: the six operator envelopes, the pitch and two modulation envelopes. */
uint32_t EnvelopeBase(int32_t e) noexcept
{
    using Table = EngineParameterTable;
    return e < 6 ? Table::kOperatorFirst + uint32_t(e) * Table::kOperatorSize + Table::kOperatorEnvelopeLocal
                 : Table::kPitchEnvelopeFirst + uint32_t(e - 6) * Table::kEnvelopeSize;
}
} // namespace

bool fenmarProcessor::Process(ProcessData* data)
{
    if (data == nullptr)
    {
        return true;
    }
    ReadTransport(data->transport);
    const bool usable = data->outputs != nullptr && data->numOutputs == 2 && data->numFrames == uint32_t(kBlockSize) &&
                        data->outputs[0] != nullptr && data->outputs[1] != nullptr;
    if (usable)
    {
        RenderBlock(*data);
        AdvanceDisplayClock(uint32_t(kBlockSize));
    }
    else
    {
        WriteSilence(*data);
        AdvanceDisplayClock(data->numFrames);
    }
    return true;
}

void fenmarProcessor::ReadTransport(const Transport& transport) noexcept
{
    if (transport.tempo != mTempo && transport.tempo > 0.0f)
    {
        mTempo = transport.tempo;
        mSynth.SetTempo(mTempo);
    }
    // Every block: the increments come back from the stored rates before the matrix moves them.
    mSequencer.SetTempo(mTempo);
    mArpeggiator.SetTempo(mTempo);

    if (transport.playing != mPlaying)
    {
        mPlaying = transport.playing;
        if (mPlaying != 0)
        {
            mSequencer.Restart();
            mArpeggiator.Restart();
            mSynth.Envelopes().RestartSyncedMsegs();
            mSynth.Lfos().ResetLfoPhase(0);
            mSynth.Lfos().ResetLfoPhase(1);
        }
    }
}

void fenmarProcessor::RenderBlock(ProcessData& data) noexcept
{
    EvaluateMatrix();

    const MIDIPacket* events = data.midiIn.packets;
    const uint32_t eventCount = events != nullptr ? data.midiIn.count : 0;
    uint32_t next = 0;

    const OutputResampler::InputRequest request = mResampler.ResamplerInputCount(kBlockSize, 2);
    const int32_t n = request.frames;
    float* out = request.write;
    const bool reference = mReferenceControl;
    int32_t s = 0;
    while (s < n && out != nullptr)
    {
        // First sample of a segment: the sequencer ticks before the due events, the arpeggiator after.
        mSequencer.Tick(mSeams);
        const int64_t due = int64_t(s) * kBlockSize / n;
        while (next < eventCount && events[next].sampleOffset <= due)
        {
            ConsumeMidi(events[next++]);
        }
        int32_t end = n;
        if (next < eventCount)
        {
            const int64_t t = events[next].sampleOffset;
            end = int32_t(std::min<int64_t>((t * n + kBlockSize - 1) / kBlockSize, n));
        }
        // Smoothers start only between blocks (parameters, the matrix), never inside a segment:
        // once none moves, the rest of the segment needs no stepping.
        bool smoothing = reference || AnySmootherMoving();
        mArpeggiator.Tick(mSeams, mMidiOut);
        mSynth.RenderSample(out);
        out += 2;
        if (smoothing)
            smoothing = StepSmoothers() || reference;
        ++s;
        if (reference || mSequencer.MayFireGate() || mArpeggiator.IsOn())
        {
            for (; s < end; ++s)
            {
                mSequencer.Tick(mSeams);
                mArpeggiator.Tick(mSeams, mMidiOut);
                mSynth.RenderSample(out);
                out += 2;
                if (smoothing)
                    smoothing = StepSmoothers() || reference;
            }
        }
        else
        {
            // A sequencer that fires no gate acts on nothing inside the segment (its output is
            // read at the next block), and an arpeggiator that is off does nothing: the clock
            // runs ahead for the whole segment.
            mSequencer.AdvanceWithoutGates(end - s);
            while (s < end)
            {
                // Once no smoother moves, stretches where nothing sounds or moves are written
                // whole; the synth hands back each control tick and anything else that may move.
                const int32_t silent = smoothing ? 0 : mSynth.RenderSilence(out, end - s);
                if (silent > 0)
                {
                    s += silent;
                    out += 2 * silent;
                    continue;
                }
                mSynth.RenderSample(out);
                out += 2;
                if (smoothing)
                    smoothing = StepSmoothers();
                ++s;
            }
        }
    }
    while (next < eventCount)
    {
        ConsumeMidi(events[next++]); // offsets beyond the block
    }

    const int32_t produced = std::max(0, mResampler.ResamplerProcess(mResampled.data(), std::max(n, 0), kBlockSize, 2));
    std::fill(mResampled.begin() + 2 * std::min(produced, int32_t(kBlockSize)), mResampled.end(), 0.0f);

    if (data.feedback != nullptr)
    {
        for (uint32_t c = 0; c < data.numFeedback; ++c)
        {
            float* feedback = data.feedback[c];
            if (feedback == nullptr)
                continue;
            for (int32_t i = 0; i < kBlockSize; ++i)
            {
                // One channel carries the mono sum before the output stage; several get silence.
                feedback[i] = data.numFeedback == 1 ? (mResampled[2 * i] + mResampled[2 * i + 1]) * 0.5f : 0.0f;
            }
        }
    }

    float* left = data.outputs[0];
    float* right = data.outputs[1];
    mOutputStage.Process(mResampled.data(), left, right, kBlockSize, !mSynth.DacMode());
    mRack->Process(left, right, kBlockSize, FxContext { mSampleRate, mTempo });
}

void fenmarProcessor::EvaluateMatrix() noexcept
{
    if (mReferenceControl)
    {
        mMatrix.Evaluate();
        return;
    }
    // Parameter changes and set-up (which re-applies every parameter) invalidate the matrix.
    mMatrix.Update();
}

bool fenmarProcessor::AnySmootherMoving() const noexcept
{
    bool moving = mModLevel.IsMoving() || mUnisonDetune.IsMoving();
    for (int32_t k = 0; k < int32_t(Table::kOperatorCount); ++k)
    {
        moving = moving || mOperatorGain[k].IsMoving() || mOperatorPan[k].IsMoving();
    }
    return moving;
}

bool fenmarProcessor::StepSmoothers() noexcept
{
    OperatorBank& ops = mSynth.Operators();
    bool moving = false;
    if (mModLevel.IsMoving())
    {
        ops.SetModLevel(mModLevel.Step());
        moving = moving || mModLevel.IsMoving();
    }
    for (int32_t k = 0; k < int32_t(Table::kOperatorCount); ++k)
    {
        if (mOperatorGain[k].IsMoving())
        {
            ops.SetOperatorGain(k, mOperatorGain[k].Step());
            moving = moving || mOperatorGain[k].IsMoving();
        }
    }
    if (mUnisonDetune.IsMoving())
    {
        mSynth.SetUnisonDetuneSmoothed(float(mUnisonDetune.Step()));
        moving = moving || mUnisonDetune.IsMoving();
    }
    for (int32_t k = 0; k < int32_t(Table::kOperatorCount); ++k)
    {
        if (mOperatorPan[k].IsMoving())
        {
            ops.SetCarrierPan(k, mOperatorPan[k].Step());
            moving = moving || mOperatorPan[k].IsMoving();
        }
    }
    return moving;
}

void fenmarProcessor::ConsumeMidi(const MIDIPacket& event) noexcept
{
    // Channel messages only; the channel itself is ignored.
    if (event.length != 3 || (event.status & 0x80) == 0 || event.data1 >= 128 || event.data2 >= 128)
    {
        return;
    }
    const uint8_t type = event.status & 0xF0;
    const int32_t key = event.data1;
    const int32_t value = event.data2;
    if (type == 0x80 || (type == 0x90 && value == 0))
    {
        if (!mArpeggiator.IsOn())
        {
            mSynth.NoteOff(key);
        }
        mArpeggiator.ReleaseNote(key);
    }
    else if (type == 0xA0)
    {
        mLastKey = key;
        const float pressure = float(value) * 0.007874016f;
        const float before = mKeyPressure[key];
        mKeyPressure[key] = pressure;
        if (pressure >= mMaxKeyPressure)
        {
            mMaxKeyPressure = pressure;
        }
        else if (pressure < before)
        {
            mMaxKeyPressure = *std::max_element(mKeyPressure.begin(), mKeyPressure.end());
        }
    }
    else if (type == 0x90)
    {
        mLastKey = key;
        mKeyFollow = SynthEngine::KeyFollowValue(key);
        mVelocityValue = float(value - 1) * 0.007936508f;
        if (!mArpeggiator.IsOn())
        {
            const int32_t voice = mSynth.NoteOn(key, value, false);
            if (voice >= 0)
            {
                mDisplayVoice = voice;
            }
        }
        mArpeggiator.AddNote(key, value);
        if (!mSequencer.IsFreeRunning())
        {
            // Keys, not voices: with unison one key starts several, and a note only the pedal
            // holds is no key down.
            const int32_t held = mArpeggiator.IsOn() ? mArpeggiator.HeldCount() : mSynth.HeldKeyCount();
            if (held == 1)
            {
                mSequencer.Restart();
            }
        }
    }
}

void fenmarProcessor::AdvanceDisplayClock(uint32_t frames) noexcept
{
    uint32_t added = frames * mDisplayStep;
    if (added == 0)
    {
        added = 0xFFFFFFFFu;
    }
    mDisplayPhase += added;
    if (mDisplayPhase <= added) // wrapped: about 60 times a second
    {
        UpdateDisplay();
    }
}

void fenmarProcessor::UpdateDisplay() noexcept
{
    for (uint32_t lfo = 0; lfo < Table::kLfoCount; ++lfo)
    {
        mValues[Table::kLfoFirst + lfo * Table::kLfoSize + kLfoPhaseLocal] =
            float(mSynth.Lfos().LfoPhase(int32_t(lfo)));
    }
    if (mDisplayVoice >= 0)
    {
        UpdateEnvelopeDisplay();
    }
    mValues[Table::kSeqState] = float(mSequencer.CurrentStep()) * 0.03125f;
    UpdateOscilloscope();
}

void fenmarProcessor::UpdateEnvelopeDisplay() noexcept
{
    const EnvelopeBank& envelopes = mSynth.Envelopes();
    const VoiceEnvelopes& voice = mSynth.Voice(mDisplayVoice).mEnvelopes;
    bool anyRunning = false;
    for (int32_t e = 0; e < kEnvelopeCount; ++e)
    {
        const EnvelopeDisplayState state = e < 6    ? envelopes.GetEnvelopeDisplayState(voice, e)
                                           : e == 6 ? envelopes.GetEnvelopeDisplayState(voice)
                                                    : envelopes.GetEnvelopeDisplayState(e);
        anyRunning = anyRunning || state.mStage != 0;
        const float position = state.mStage != 0 ? float(state.mPosition) : 0.0f;
        const uint32_t base = EnvelopeBase(e);
        if (state.mKind == kEnvClassic)
        {
            mValues[base + kFenmarStateLocal] = float(state.mStage) * 0.2f;
            mValues[base + kFenmarStateLocal + 1] = position;
        }
        else if (state.mKind == kEnvAdsr)
        {
            mValues[base + kAdsrStateLocal] = float(state.mStage) * 0.2f;
            mValues[base + kAdsrStateLocal + 1] = position;
        }
        else
        {
            const uint32_t local = envelopes.IsMsegSynced(e) ? kMsegSyncStateLocal : kMsegStateLocal;
            mValues[base + local] = float(state.mStage) * 0.0625f;
            mValues[base + local + 1] = position;
        }
    }
    if (!anyRunning)
    {
        mDisplayVoice = -1;
    }
}

void fenmarProcessor::UpdateOscilloscope() noexcept
{
    const int32_t voice = mSynth.ScopeVoice();
    if (voice >= 0)
    {
        mScopeVoice = voice;
    }
    if (mScopeVoice < 0)
    {
        return;
    }
    float frequencies[Table::kOperatorCount];
    mSynth.GetVoiceOperatorFrequencies(mScopeVoice, frequencies);
    bool changed = false;
    for (uint32_t k = 0; k < Table::kOperatorCount; ++k)
    {
        frequencies[k] = float(double(frequencies[k]) * SynthEngine::kInternalRate);
        changed = changed || frequencies[k] != mOscopeFreq[k];
    }
    if (changed)
    {
        std::memcpy(mOscopeFreq.data(), frequencies, sizeof(frequencies));
        PostDataNotice(int32_t(Table::kOscopeFreq), Table::kOscopeFreqSize, mOscopeFreq.data());
    }
}

} // namespace Ostrand::FenmarSynth
