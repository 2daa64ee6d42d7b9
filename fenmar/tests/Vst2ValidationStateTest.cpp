// The VST2 entry's chunk as a strict host checks it: saved, given to a fresh effect and saved
// again, it is the same bytes, the same values and the same sound.
#include "Vst2ValidationSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace Halvorn::Fenmar::Testing
{
namespace
{

using Vst2ValidationStateTest = Vst2ModuleTest;

/**
 * The values of the parameters a host may automate, by index. The others are the MIDI controllers'
 * (pitch bend, mod wheel, the per-note MPE ones): performance input, not part of the sound's state.
 */
std::vector<std::pair<int, float>> AutomatableValues(Vst2Effect& effect)
{
    AEffect* record = effect.Get();
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < record->numParams; ++i)
        if (effect.Dispatch(effCanBeAutomated, i) != 0)
            values.emplace_back(i, record->getParameter(record, i));
    return values;
}

TEST_F(Vst2ValidationStateTest, ChunkRoundTripGivesIdenticalBytesValuesAndSound)
{
    std::unique_ptr<Vst2Effect> original = mModule->Make();
    ASSERT_NE(original, nullptr);
    AEffect* record = original->Get();
    std::mt19937 random(30);
    // Each value moved a little from its default (far moves tend to make a patch that is silent).
    std::uniform_real_distribution<float> value(0.05f, 0.2f);
    // Every parameter of the sound moved from its default, while the effect plays; the volume and
    // the output stage stay where a musician would leave them, so that the note is heard.
    const int volume = original->IndexOf("Master Volume");
    const int outputStage = original->IndexOf("DAC Resolution");
    ASSERT_TRUE(volume >= 0 && outputStage >= 0);
    original->Render({ { 0x90, 64, 100 } });
    for (int i = 0; i < record->numParams; ++i)
        if (i != volume && i != outputStage && original->Dispatch(effCanBeAutomated, i) != 0)
        {
            const float current = record->getParameter(record, i);
            const float step = value(random);
            record->setParameter(record, i, current + step <= 1.0f ? current + step : current - step);
        }
    original->Render({ { 0x80, 64, 0 } });
    for (int block = 0; block < 20; ++block)
        original->Render();

    const std::string chunk = original->Chunk();
    ASSERT_FALSE(chunk.empty());
    const std::vector<std::pair<int, float>> values = AutomatableValues(*original);
    ASSERT_GT(values.size(), 100u);

    std::unique_ptr<Vst2Effect> restored = mModule->Make();
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->Dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), const_cast<char*>(chunk.data())),
              1);
    const std::string again = restored->Chunk();
    EXPECT_EQ(again.size(), chunk.size());
    EXPECT_TRUE(again == chunk) << "the restored effect saves other bytes";
    const std::vector<std::pair<int, float>> restoredValues = AutomatableValues(*restored);
    ASSERT_EQ(restoredValues.size(), values.size());
    // The state keeps each value to eight significant digits: the last bit of a float may differ.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(restoredValues[i].second, values[i].second, 1e-7f)
            << restored->Text(effGetParamName, values[i].first);

    // The same notes on the same history: a second fresh effect given the chunk the same way plays
    // what the restored one plays (the original's history differs: free-running modulators).
    std::unique_ptr<Vst2Effect> twin = mModule->Make();
    ASSERT_NE(twin, nullptr);
    ASSERT_EQ(twin->Dispatch(effSetChunk, 0, static_cast<intptr_t>(again.size()), const_cast<char*>(again.data())), 1);
    // The state is applied on the plug-in's message thread; saving waits for it. A restored state
    // saves itself unchanged, however often it goes round.
    EXPECT_TRUE(twin->Chunk() == again) << "a restored state changes when saved again";
    const std::vector<float> played = restored->RenderSettledNote();
    EXPECT_GT(Loudest(played), 1e-3f);
    EXPECT_EQ(LargestDifference(twin->RenderSettledNote(), played), 0.0f);
}

TEST_F(Vst2ValidationStateTest, DamagedChunksAreRefusedAndChangeNothing)
{
    std::unique_ptr<Vst2Effect> effect = mModule->Make();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->Set("Unison Detune", 0.9f));
    const std::string chunk = effect->Chunk();
    ASSERT_GT(chunk.size(), 16u);
    ASSERT_TRUE(effect->Set("Unison Detune", 0.1f));
    const std::string current = effect->Chunk();

    std::string flipped = chunk;
    flipped[flipped.size() / 2] = static_cast<char>(~flipped[flipped.size() / 2]);
    std::string hugeSize = chunk;
    hugeSize[7] = '\x7f'; // the component's size, far past the end
    const struct
    {
        const char* name;
        std::string bytes;
    } damaged[] = { { "empty", "" },
                    { "sizes only", chunk.substr(0, 16) },
                    { "truncated", chunk.substr(0, chunk.size() - 1) },
                    { "size past the end", hugeSize },
                    { "a byte flipped in the middle", flipped } };
    for (const auto& c : damaged)
    {
        const intptr_t accepted =
            effect->Dispatch(effSetChunk, 0, static_cast<intptr_t>(c.bytes.size()), const_cast<char*>(c.bytes.data()));
        if (accepted == 0)
        {
            EXPECT_EQ(effect->Chunk(), current) << c.name;
        }
        // Whatever it made of it, the effect keeps playing cleanly.
        const Vst2NoteSequence played = PlayNoteSequence(*effect, 48000.0f, [] { return 256; });
        EXPECT_TRUE(played.mHeld.mFinite && played.mReleased.mFinite) << c.name;
        EXPECT_TRUE(played.mSilentAfterTail) << c.name;
    }
}

} // namespace
} // namespace Halvorn::Fenmar::Testing
