// The bundle's VST2 entry through the checks of a strict host: rates and block sizes, every
// parameter at its extremes, changes from another thread, suspend and resume, several effects.
#include "Vst2ValidationSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace Halvorn::Fenmar::Testing
{
namespace
{

using Vst2ValidationTest = Vst2ModuleTest;

constexpr float kSoundThreshold = 1e-3f;

void ExpectSoundThenSilence(const Vst2NoteSequence& played, const std::string& where)
{
    EXPECT_TRUE(played.mHeld.mFinite && played.mReleased.mFinite) << where;
    EXPECT_TRUE(played.mHeld.mNoDenormal && played.mReleased.mNoDenormal) << where;
    EXPECT_GT(played.mHeld.mLoudest, kSoundThreshold) << where;
    EXPECT_TRUE(played.mSilentAfterTail) << where;
}

TEST_F(Vst2ValidationTest, NoteSequencePlaysAtEveryRateAndBlockSize)
{
    const float rates[] = { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f };
    const int blocks[] = { 1, 31, 32, 64, 511, 4096 };
    for (float rate : rates)
    {
        std::unique_ptr<Vst2Effect> effect = mModule->Make(rate, 4096);
        ASSERT_NE(effect, nullptr);
        for (int block : blocks)
        {
            // The host announces each block size while the effect is suspended, as hosts do.
            effect->Dispatch(effMainsChanged, 0, 0);
            effect->Dispatch(effSetBlockSize, 0, block);
            effect->Dispatch(effMainsChanged, 0, 1);
            const Vst2NoteSequence played = PlayNoteSequence(*effect, rate, [block] { return block; });
            ExpectSoundThenSilence(played, std::to_string(rate) + " Hz, block " + std::to_string(block));
        }
    }
}

TEST_F(Vst2ValidationTest, NoteSequencePlaysWithSeededRandomBlockSizes)
{
    std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 4096);
    ASSERT_NE(effect, nullptr);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> size(1, 4096);
    for (int run = 0; run < 3; ++run)
    {
        const Vst2NoteSequence played = PlayNoteSequence(*effect, 48000.0f, [&] { return size(random); });
        ExpectSoundThenSilence(played, "run " + std::to_string(run));
    }
}

TEST_F(Vst2ValidationTest, BlocksLongerThanTheAnnouncedSizeArePlayedInPieces)
{
    // Some hosts send more frames than they announced; the effect must neither overrun nor drop notes.
    std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 64);
    ASSERT_NE(effect, nullptr);
    for (int block : { 65, 1000, 4096 })
        ExpectSoundThenSilence(PlayNoteSequence(*effect, 48000.0f, [block] { return block; }),
                               "block " + std::to_string(block) + " after 64 announced");
}

TEST_F(Vst2ValidationTest, EveryParameterAtZeroOneAndRandomWhileNotesAreHeld)
{
    std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 128);
    ASSERT_NE(effect, nullptr);
    AEffect* record = effect->Get();
    ASSERT_GT(record->numParams, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    const struct
    {
        const char* name;
        float value; ///< negative: a random value each time
    } passes[] = { { "zero", 0.0f }, { "one", 1.0f }, { "random", -1.0f } };
    std::vector<float> left(128), right(128);
    for (const auto& pass : passes)
    {
        effect->SendMidi({ { { 0x90, 48, 110 }, 0 }, { { 0x90, 55, 90 }, 3 }, { { 0x90, 72, 64 }, 100 } });
        Vst2Audit audit;
        for (int index = 0; index < record->numParams; ++index)
        {
            record->setParameter(record, index, pass.value >= 0.0f ? pass.value : anyValue(random));
            // A few parameters per block keeps the run short and still lets each change be heard.
            if (index % 4 == 3 || index + 1 == record->numParams)
            {
                effect->RenderInto(left.data(), right.data(), 128);
                audit.Add(left.data(), 128);
                audit.Add(right.data(), 128);
            }
        }
        for (int block = 0; block < 40; ++block)
        {
            effect->RenderInto(left.data(), right.data(), 128);
            audit.Add(left.data(), 128);
            audit.Add(right.data(), 128);
        }
        effect->SendMidi({ { { 0x80, 48, 0 }, 0 }, { { 0x80, 55, 0 }, 0 }, { { 0x80, 72, 0 }, 0 } });
        effect->RenderInto(left.data(), right.data(), 128);
        audit.Add(left.data(), 128);
        EXPECT_TRUE(audit.mFinite) << pass.name;
        EXPECT_TRUE(audit.mNoDenormal) << pass.name;
        for (int index = 0; index < record->numParams; ++index)
        {
            const float value = record->getParameter(record, index);
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << pass.name << ' ' << effect->Text(effGetParamName, index);
        }
    }
}

TEST_F(Vst2ValidationTest, ParameterChangesFromASecondThreadWhileTheAudioThreadProcesses)
{
    std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 64);
    ASSERT_NE(effect, nullptr);
    AEffect* record = effect->Get();
    std::atomic<bool> done { false };
    std::atomic<int> changes { 0 };
    std::thread automation(
        [&]
        {
            std::mt19937 random(11);
            std::uniform_int_distribution<int> index(0, record->numParams - 1);
            std::uniform_real_distribution<float> value(0.0f, 1.0f);
            // As many changes as there are parameters at least, then on until the audio side is done.
            while (changes.load() < record->numParams || !done.load())
            {
                const int which = index(random);
                record->setParameter(record, which, value(random));
                (void)record->getParameter(record, which);
                changes.fetch_add(1);
            }
        });
    Vst2Audit audit;
    std::vector<float> left(64), right(64);
    for (int block = 0; block < 400 || changes.load() < record->numParams; ++block)
    {
        if (block % 50 == 0)
            effect->SendMidi({ { { 0x90, static_cast<uint8_t>(48 + block / 50), 100 }, 5 } });
        if (block % 50 == 25)
            effect->SendMidi({ { { 0x80, static_cast<uint8_t>(48 + block / 50), 0 }, 60 } });
        // The mod wheel moves too: its changes reach the controller from the wrapper's own thread
        // while the second thread sets values there.
        if (block % 10 == 3)
            effect->SendMidi({ { { 0xB0, 1, static_cast<uint8_t>(block % 128) }, 10 } });
        effect->RenderInto(left.data(), right.data(), 64);
        audit.Add(left.data(), 64);
        audit.Add(right.data(), 64);
    }
    done.store(true);
    automation.join();
    EXPECT_TRUE(audit.mFinite);
    EXPECT_TRUE(audit.mNoDenormal);
    // The effect still answers its host: its state is built on the plug-in's message thread once
    // the changes queued there are done, and a request gives up after a while; a host asks again.
    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt)
        answered = !effect->Chunk().empty();
    EXPECT_TRUE(answered);
}

/** Upward zero crossings of the left channel per second of a held middle A. */
double PitchOfHeldNote(Vst2Effect& effect, float sampleRate)
{
    const int frames = static_cast<int>(sampleRate * 0.2f);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    effect.SendMidi({ { { 0x90, 69, 100 }, 0 } });
    // The attack settles first; then one stretch is counted.
    for (int i = 0; i < 2; ++i)
        for (int start = 0; start < frames; start += effect.BlockSize())
            effect.RenderInto(left.data() + start, right.data() + start, std::min(effect.BlockSize(), frames - start));
    int crossings = 0;
    for (size_t i = 1; i < left.size(); ++i)
        crossings += left[i - 1] < 0.0f && left[i] >= 0.0f ? 1 : 0;
    effect.SendMidi({ { { 0x80, 69, 0 }, 0 } });
    PlayNoteSequence(effect, sampleRate, [&effect] { return effect.BlockSize(); });
    return crossings / 0.2;
}

TEST_F(Vst2ValidationTest, SuspendResumeAndARateChangeKeepWorking)
{
    std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 256);
    ASSERT_NE(effect, nullptr);
    const auto block = [] { return 256; };
    ExpectSoundThenSilence(PlayNoteSequence(*effect, 48000.0f, block), "first");
    const double pitchAt48k = PitchOfHeldNote(*effect, 48000.0f);
    ASSERT_GT(pitchAt48k, 100.0);

    // Suspended, the effect gives silence and takes notes without harm.
    effect->Dispatch(effMainsChanged, 0, 0);
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    effect->SendMidi({ { { 0x90, 60, 100 }, 0 } });
    effect->RenderInto(left.data(), right.data(), 256);
    EXPECT_EQ(Loudest(left), 0.0f);
    EXPECT_EQ(Loudest(right), 0.0f);
    effect->Dispatch(effMainsChanged, 0, 1);
    ExpectSoundThenSilence(PlayNoteSequence(*effect, 48000.0f, block), "resumed");

    // A new rate while suspended: the same note keeps its pitch.
    effect->Dispatch(effMainsChanged, 0, 0);
    effect->Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    effect->Dispatch(effMainsChanged, 0, 1);
    ExpectSoundThenSilence(PlayNoteSequence(*effect, 96000.0f, block), "at 96 kHz");
    EXPECT_NEAR(PitchOfHeldNote(*effect, 96000.0f), pitchAt48k, pitchAt48k * 0.03);

    // Switched on twice or off twice in a row: no harm.
    effect->Dispatch(effMainsChanged, 0, 1);
    effect->Dispatch(effMainsChanged, 0, 0);
    effect->Dispatch(effMainsChanged, 0, 0);
    effect->Dispatch(effMainsChanged, 0, 1);
    ExpectSoundThenSilence(PlayNoteSequence(*effect, 96000.0f, block), "after repeated switching");
}

TEST_F(Vst2ValidationTest, SeveralEffectsOneAfterAnotherAndTwoAtOnce)
{
    const auto block = [] { return 512; };
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<Vst2Effect> effect = mModule->Make(48000.0f, 512);
        ASSERT_NE(effect, nullptr);
        ExpectSoundThenSilence(PlayNoteSequence(*effect, 48000.0f, block), "round " + std::to_string(round));
    }

    std::unique_ptr<Vst2Effect> first = mModule->Make(44100.0f, 512);
    std::unique_ptr<Vst2Effect> second = mModule->Make(96000.0f, 512);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Each effect on an audio thread of its own, at the same time.
    Vst2NoteSequence playedFirst;
    Vst2NoteSequence playedSecond;
    std::thread other([&] { playedSecond = PlayNoteSequence(*second, 96000.0f, block); });
    playedFirst = PlayNoteSequence(*first, 44100.0f, block);
    other.join();
    ExpectSoundThenSilence(playedFirst, "first of two");
    ExpectSoundThenSilence(playedSecond, "second of two");

    // Closing one leaves the other playing.
    first.reset();
    ExpectSoundThenSilence(PlayNoteSequence(*second, 96000.0f, block), "the one left");
}

} // namespace
} // namespace Halvorn::Fenmar::Testing
