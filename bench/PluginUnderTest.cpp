#include "PluginUnderTest.h"

#include <algorithm>

namespace Halvorn::Bench
{

namespace
{

constexpr double Item(int index, int count)
{
    return static_cast<double>(index) / static_cast<double>(count - 1);
}

const std::vector<Setting> kSixOperators = {
    { "Op 1 Output Level", Item(99, 100) }, { "Op 2 Output Level", Item(80, 100) },
    { "Op 3 Output Level", Item(99, 100) }, { "Op 4 Output Level", Item(80, 100) },
    { "Op 5 Output Level", Item(80, 100) }, { "Op 6 Output Level", Item(80, 100) },
};

constexpr int kFxTypes = 12;
const std::vector<Setting> kRack = {
    { "FX 1 Type", Item(5, kFxTypes) },  // Reverb
    { "FX 2 Type", Item(2, kFxTypes) },  // Chorus
    { "FX 3 Type", Item(3, kFxTypes) },  // Digital Delay
    { "FX 4 Type", Item(10, kFxTypes) }, // EQ
    { "FX 4 EQ Low Gain", 0.6 },         { "FX 4 EQ Mid Gain", 0.4 }, { "FX 4 EQ High Gain", 0.6 },
};

} // namespace

std::vector<Setting> PresetSettings(bool withRack)
{
    std::vector<Setting> settings = kSixOperators;
    if (withRack)
        settings.insert(settings.end(), kRack.begin(), kRack.end());
    return settings;
}

namespace
{

/**
 * Polyphony is not a host parameter (it is saved with the sound): 32 voices come in as a host
 * restoring a project brings them, through the state chunk, here with the polyphony raised to its
 * top. The chunk is a text archive of name/value pairs whose names carry their length.
 */
bool RaiseToThirtyTwoVoices(const BundleInstrument& instrument, std::string& error)
{
    static const std::string kKey = " 9 Polyphony ";
    std::string chunk;
    if (!instrument.GetState(chunk))
    {
        error = "the instrument gave no state";
        return false;
    }
    const size_t at = chunk.find(kKey);
    if (at == std::string::npos)
    {
        error = "the state holds no polyphony";
        return false;
    }
    const size_t from = at + kKey.size();
    const size_t end = chunk.find(' ', from);
    if (end == std::string::npos)
    {
        error = "the state's polyphony has no end";
        return false;
    }
    chunk = chunk.substr(0, from) + "1" + chunk.substr(end);
    std::string restored;
    if (!instrument.SetState(chunk) || !instrument.GetState(restored) ||
        restored.find(kKey + "1 ") == std::string::npos)
    {
        error = "the instrument did not take 32 voices of polyphony";
        return false;
    }
    return true;
}

} // namespace

int16_t NotePitch(int64_t index)
{
    return static_cast<int16_t>(36 + 2 * index);
}

PluginUnderTest::PluginUnderTest(int64_t voices, bool withRack) : mInstrument(kFrames, kRate), mBlock(kFrames)
{
    mError = mInstrument.mError;
    if (!mError.empty() || !RaiseToThirtyTwoVoices(mInstrument, mError))
        return;
    mInstrument.mProcessor->process(mBlock.mData);
    for (const Setting& setting : PresetSettings(withRack))
    {
        const auto id = mInstrument.FindParamId(setting.mTitle);
        if (!id)
        {
            mError = std::string("no parameter titled ") + setting.mTitle + " among " +
                     std::to_string(mInstrument.ParameterCount()) + " parameters";
            return;
        }
        mBlock.mChanges.Add(*id, setting.mValue);
    }
    mInstrument.mProcessor->process(mBlock.mData);
    mBlock.mChanges.Clear();
    // At rest: one note played and released, its release and the effects' tails run out.
    const int64_t played = std::max<int64_t>(voices, 1);
    for (int64_t voice = 0; voice < played; ++voice)
        mBlock.mEvents.AddNoteOn(NotePitch(voice));
    mInstrument.mProcessor->process(mBlock.mData);
    mBlock.mEvents.Clear();
    for (int32_t i = 0; i < kSettleBlocks; ++i)
        mInstrument.mProcessor->process(mBlock.mData);
    if (mBlock.Peak() == 0.0f)
        mError = "the held notes are silent in the plug-in";
    if (voices == 0)
    {
        mBlock.mEvents.AddNoteOff(NotePitch(0));
        for (int32_t i = 0; i < kTailBlocks; ++i)
        {
            mInstrument.mProcessor->process(mBlock.mData);
            mBlock.mEvents.Clear();
        }
    }
}


void PluginUnderTest::Process()
{
    mInstrument.mProcessor->process(mBlock.mData);
}

} // namespace Halvorn::Bench
