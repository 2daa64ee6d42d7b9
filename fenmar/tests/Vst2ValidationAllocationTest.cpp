// The VST2 entry on the audio thread allocates nothing once warmed up: not while it renders, not
// while notes start and end, not while the host sets parameters from that thread.
#include "AudioThreadAllocations.h"
#include "Vst2ValidationSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace Halvorn::Fenmar::Testing
{
namespace
{

using Halvorn::Testing::AudioThreadAllocations;
using Vst2ValidationAllocationTest = Vst2ModuleTest;

/** Blocks with notes starting and ending inside them and parameters set between them, all on this thread. */
void PlayAndAutomate(Vst2Effect& effect, int blocks, int blockSize, std::mt19937& random, std::vector<float>& left,
                     std::vector<float>& right, std::vector<Vst2Midi>& midi)
{
    AEffect* record = effect.Get();
    std::uniform_int_distribution<int> parameter(0, record->numParams - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::uniform_int_distribution<int> frame(0, blockSize - 1);
    for (int block = 0; block < blocks; ++block)
    {
        midi.clear();
        const auto note = static_cast<uint8_t>(48 + block % 24);
        if (block % 3 == 0)
            midi.push_back({ { 0x90, note, 100 }, frame(random) });
        if (block % 3 == 2)
            midi.push_back({ { 0x80, static_cast<uint8_t>(note - 2), 0 }, frame(random) });
        if (block % 16 == 5)
            midi.push_back({ { 0xB0, 1, static_cast<uint8_t>(block % 128) }, frame(random) }); // the mod wheel
        if (block % 16 == 9)
            midi.push_back({ { 0xE0, 0, static_cast<uint8_t>(block % 128) }, frame(random) }); // pitch bend
        effect.SendMidi(midi);
        for (int change = 0; change < 3; ++change)
            record->setParameter(record, parameter(random), value(random));
        effect.RenderInto(left.data(), right.data(), blockSize);
    }
}

TEST_F(Vst2ValidationAllocationTest, AudioThreadAllocatesNothingAfterWarmUp)
{
    ASSERT_TRUE(AudioThreadAllocations::WatchModule(FENMAR_VST3_MODULE));
    for (int blockSize : { 1, 64, 511, 4096 })
    {
        std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, blockSize);
        ASSERT_NE(effect, nullptr);
        std::mt19937 random(static_cast<unsigned>(blockSize));
        std::vector<float> left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize));
        std::vector<Vst2Midi> midi;
        midi.reserve(8);
        // The first blocks may still settle what processing needs once.
        const int blocks = blockSize == 1 ? 2000 : 60;
        PlayAndAutomate(*effect, blocks, blockSize, random, left, right, midi);

        AudioThreadAllocations::Begin();
        PlayAndAutomate(*effect, blocks, blockSize, random, left, right, midi);
        const AudioThreadAllocations::Report report = AudioThreadAllocations::End();
        EXPECT_EQ(report.mCount, 0u) << "block " << blockSize << ", first stack:\n"
                                     << (report.mFirstStacks.empty() ? "" : report.mFirstStacks.front());

        // The count sees through the effect's entries: saving the chunk allocates, and is counted.
        AudioThreadAllocations::Begin();
        EXPECT_FALSE(effect->Chunk().empty());
        EXPECT_GT(AudioThreadAllocations::End().mCount, 0u);
    }
}

} // namespace
} // namespace Halvorn::Fenmar::Testing
