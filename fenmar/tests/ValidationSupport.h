#pragma once

#include "Vst3TestHost.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg::Vst
{
class IEditController;
} // namespace Steinberg::Vst

namespace Halvorn::Testing
{

/** The sample rates a host may run the instrument at. */
inline const std::vector<double> kValidationRates = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

/** Block sizes hosts use, the odd and the extreme ones included. */
inline const std::vector<int> kValidationBlocks = { 1, 31, 32, 64, 511, 4096 };

#ifndef FENMAR_STRESS_SHARE
#define FENMAR_STRESS_SHARE 1
#endif
/**
 * The repeated scenarios of the stress suite run 1/kStressShare of their seeds and rounds: all of
 * them in a plain build, a fifth under the sanitizers, which make every step several times slower.
 */
constexpr unsigned kStressShare = FENMAR_STRESS_SHARE;

/** Below this (-100 dB) a sample counts as silent, once the output stage's analogue noise is off. */
constexpr float kValidationSilence = 1e-5f;

/** Creates and initialises the instrument in `host`; null (and a test failure) when the host cannot. */
std::unique_ptr<Vst3TestHost::Instance> CreateInstrument(Vst3TestHost& host);

/**
 * Switches the output stage's faint analogue noise and hum off ("DAC Resolution" on) as the host's
 * automation does and renders one block of `frames` to carry it, so that silence is digital silence.
 */
void QuietOutputStage(Vst3TestHost::Instance& instance, int frames);

/** CreateInstrument, prepared for `rate` and `block` with its output stage quiet; null when the host cannot. */
std::unique_ptr<Vst3TestHost::Instance> PreparedInstrument(Vst3TestHost& host, double rate, int block);

/** What a stretch of output held that no host accepts: non-finite and denormal samples, and its peak. */
struct OutputScan
{
    size_t mNonFinite = 0;
    /** Non-zero samples smaller than the smallest normal float: slow on many CPUs, never wanted. */
    size_t mDenormal = 0;
    float mPeak = 0.0f;

    /** Adds the samples of every channel of a block. */
    void Add(const std::vector<std::vector<float>>& block);
    /** The scan's findings as a trace text. */
    std::string Describe() const;
    /** No non-finite and no denormal sample. */
    bool IsClean() const { return mNonFinite == 0 && mDenormal == 0; }
};

/**
 * Answers block sizes to render with: the same size every time, or seeded random sizes in 1..4096.
 * Not thread-safe; one per render loop.
 */
class BlockSizes
{
public:
    /** Always `size`. */
    static BlockSizes Fixed(int size);
    /** Seeded random sizes in 1..`largest`, the same sequence for the same seed. */
    static BlockSizes Random(unsigned seed, int largest);

    int Next();
    /** The largest size Next answers (what the host prepares for). */
    int Largest() const { return mLargest; }
    std::string Describe() const;

private:
    BlockSizes(int fixed, unsigned seed, int largest) : mFixed(fixed), mState(seed), mLargest(largest) {}

    int mFixed; ///< 0 for random sizes
    unsigned mState;
    int mLargest;
};

/**
 * Renders about `seconds` of output in blocks from `sizes` (the last block is not cut short) and
 * adds each block to `scan`; answers the left channel.
 */
std::vector<float> RenderSpan(Vst3TestHost::Instance& instance, double rate, double seconds, BlockSizes& sizes,
                              OutputScan& scan);

/** The largest absolute sample of `samples`. */
float Peak(const std::vector<float>& samples);

/**
 * The edit controller of `instance` (the same object as its component), as a host that talks to
 * it directly holds it; the instance keeps it. Null when the component has none.
 */
Steinberg::Vst::IEditController* ControllerOf(Vst3TestHost::Instance& instance);

/**
 * The parameters a host may automate, seen both ways: the host's index (JUCE's parameter list)
 * and the edit controller's id of each, in the controller's order, with the controller's title.
 */
struct AutomatableParameters
{
    std::vector<int> mHostIndices;
    std::vector<uint32_t> mIds;
    std::vector<std::string> mNames;

    size_t Size() const { return mIds.size(); }
    /** The position of the parameter titled `name`; Size() when there is none. */
    size_t Find(const std::string& name) const;
};

/**
 * The automatable parameters of `instance`. Empty, with a test failure, when the host's list and
 * the controller's do not name the same parameters in the same order. Host's message thread.
 */
AutomatableParameters ListAutomatable(Vst3TestHost::Instance& instance);

/** What the edit controller answers for each of `ids` (getParamNormalized), as a host's display reads it. */
std::vector<double> ControllerValues(Steinberg::Vst::IEditController& controller, const std::vector<uint32_t>& ids);

/** The resident set size of this process in bytes (/proc/self/statm); 0 when it cannot be read. */
size_t ResidentBytes();

/**
 * Runs `step(n)` for n = 0, 1, 2, ... on a thread of its own, as fast as it goes, until Stop. What
 * the step throws ends the loop and is kept for the test thread to report: gtest assertions stay
 * on the test thread.
 */
class BackgroundLoop
{
public:
    explicit BackgroundLoop(std::function<void(uint64_t)> step);
    ~BackgroundLoop();
    BackgroundLoop(const BackgroundLoop&) = delete;
    BackgroundLoop& operator=(const BackgroundLoop&) = delete;

    /** Blocks until the loop has run at least `steps` steps or has ended; false when it ended first. */
    bool WaitForSteps(uint64_t steps);
    /** Ends the loop after its current step and joins the thread; answers the number of steps run. */
    uint64_t Stop();
    /** What a step threw; empty when none did. Call after Stop. */
    const std::string& Error() const { return mError; }

private:
    void Run();

    std::function<void(uint64_t)> mStep;
    std::mutex mMutex;
    std::condition_variable mProgress;
    std::atomic<bool> mWaiting { false };
    std::atomic<bool> mStop { false };
    std::atomic<bool> mEnded { false };
    std::atomic<uint64_t> mSteps { 0 };
    std::string mError;
    std::thread mThread;
};

} // namespace Halvorn::Testing
