#include "Vst2ValidationSupport.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Fenmar::Testing
{

void Vst2Audit::Add(const float* samples, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float sample = samples[i];
        mFinite = mFinite && std::isfinite(sample);
        mNoDenormal = mNoDenormal && std::fpclassify(sample) != FP_SUBNORMAL;
        if (std::isfinite(sample))
            mLoudest = std::max(mLoudest, std::abs(sample));
    }
}

Vst2NoteSequence PlayNoteSequence(Vst2Effect& effect, float sampleRate, const std::function<int()>& nextBlock)
{
    const std::vector<uint8_t> chord = { 60, 64, 67 };
    const auto holdFrames = static_cast<long>(sampleRate * 0.15f);
    const auto silenceFrames = static_cast<long>(sampleRate * 0.05f);
    const auto tailLimit = static_cast<long>(sampleRate * 4.0f);
    std::vector<float> left(8192), right(8192);
    std::vector<Vst2Midi> midi;
    Vst2NoteSequence result;

    long played = 0;
    bool started = false;
    while (played < holdFrames)
    {
        const int frames = nextBlock();
        midi.clear();
        if (!started)
            for (uint8_t note : chord)
                midi.push_back({ { 0x90, note, 100 }, std::min(7, frames - 1) });
        started = true;
        effect.SendMidi(midi);
        effect.RenderInto(left.data(), right.data(), frames);
        result.mHeld.Add(left.data(), frames);
        result.mHeld.Add(right.data(), frames);
        played += frames;
    }

    long released = 0;
    long silentRun = 0;
    bool ended = false;
    while (released < tailLimit && silentRun < silenceFrames)
    {
        const int frames = nextBlock();
        midi.clear();
        if (!ended)
            for (uint8_t note : chord)
                midi.push_back({ { 0x80, note, 0 }, frames / 2 });
        ended = true;
        effect.SendMidi(midi);
        effect.RenderInto(left.data(), right.data(), frames);
        result.mReleased.Add(left.data(), frames);
        result.mReleased.Add(right.data(), frames);
        for (int i = 0; i < frames; ++i)
            silentRun =
                left[static_cast<size_t>(i)] == 0.0f && right[static_cast<size_t>(i)] == 0.0f ? silentRun + 1 : 0;
        released += frames;
    }
    result.mSilentAfterTail = silentRun >= silenceFrames;
    return result;
}

void Vst2ModuleTest::SetUp()
{
    Vst2HostAnswers::Current() = &mHost;
    mModule = std::make_unique<Vst2Module>(FENMAR_VST3_MODULE);
    ASSERT_TRUE(mModule->Loaded()) << mModule->Error();
}

void Vst2ModuleTest::TearDown()
{
    mModule.reset();
    Vst2HostAnswers::Current() = nullptr;
}

} // namespace Halvorn::Fenmar::Testing
