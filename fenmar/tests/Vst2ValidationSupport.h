#pragma once

#include "Vst2TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Halvorn::Fenmar::Testing
{

/** What a stretch of rendering showed. */
struct Vst2Audit
{
    bool mFinite = true;
    bool mNoDenormal = true;
    float mLoudest = 0.0f;

    /** Takes `frames` more samples into account. */
    void Add(const float* samples, int frames);
};

/** What one note sequence (a chord held, then released) showed. */
struct Vst2NoteSequence
{
    Vst2Audit mHeld;
    Vst2Audit mReleased;
    /** The release tail ended in digital silence that lasted. */
    bool mSilentAfterTail = false;
};

/**
 * Plays a chord for about 0.15 s, releases it and renders until the output has stayed digitally
 * silent for 50 ms (at most 4 s), in blocks whose sizes `nextBlock` gives (each at most the effect's
 * largest). The notes start and end inside a block, wherever the block size allows.
 */
Vst2NoteSequence PlayNoteSequence(Vst2Effect& effect, float sampleRate, const std::function<int()>& nextBlock);

/** The bundle's module opened for each test, with the test host's answers current. */
class Vst2ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Vst2HostAnswers mHost;
    std::unique_ptr<Vst2Module> mModule;
};

} // namespace Halvorn::Fenmar::Testing
