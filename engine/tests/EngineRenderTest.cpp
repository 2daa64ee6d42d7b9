#include "EnginePatchSupport.h"
#include "FftTestSupport.h"
#include "LoadedEngineLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth::Testing;

using FftTest::Fft;

/** Frequency of the strongest component: Blackman-Harris window, peak bin, Gaussian interpolation. */
double DominantFrequency(const std::vector<float>& x, double rate)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double p = 2.0 * M_PI * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[i] = double(x[i]) * w;
    }
    Fft(a);
    size_t best = 1;
    for (size_t i = 1; i < n / 2; ++i)
    {
        if (std::abs(a[i]) > std::abs(a[best]))
            best = i;
    }
    const double l = std::log(std::abs(a[best - 1]));
    const double c = std::log(std::abs(a[best]));
    const double r = std::log(std::abs(a[best + 1]));
    const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (double(best) + offset) * rate / double(n);
}

class EngineRenderTest : public testing::TestWithParam<float>
{
protected:
    static void SetUpTestSuite() { sLibrary = new LoadedEngineLibrary(FENMAR_PROCESSOR_LIBRARY_PATH); }
    static void TearDownTestSuite()
    {
        delete sLibrary;
        sLibrary = nullptr;
    }
    static LoadedEngineLibrary* sLibrary;
};

LoadedEngineLibrary* EngineRenderTest::sLibrary = nullptr;

TEST_P(EngineRenderTest, Note69SoundsAt440Hertz)
{
    ASSERT_TRUE(sLibrary->IsLoaded()) << sLibrary->GetError();
    FactoryPtr factory(sLibrary->GetFactoryFunction()());
    ASSERT_NE(factory, nullptr);
    ProcessorPtr processor(factory->CreateProcessor());
    ASSERT_NE(processor, nullptr);
    auto& p = static_cast<IProcessor_V5&>(*processor);

    const float rate = GetParam();
    ASSERT_TRUE(p.Init(nullptr));
    const ProcessSetup setup { rate };
    ASSERT_TRUE(p.Setup(&setup));
    SetSimplePatch(p);

    std::array<float, 32> left {};
    std::array<float, 32> right {};
    float* outputs[] = { left.data(), right.data() };
    MIDIPacket note;
    note.status = 0x90;
    note.data1 = 69;
    note.data2 = 100;
    note.length = 3;
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = 32;

    constexpr size_t kAnalysed = 65536;
    const size_t skipBlocks = size_t(rate * 0.1f) / 32; // past the attack
    std::vector<float> signal;
    signal.reserve(kAnalysed);
    for (size_t b = 0; signal.size() < kAnalysed; ++b)
    {
        data.midiIn.count = b == 0 ? 1 : 0;
        data.midiIn.packets = b == 0 ? &note : nullptr;
        ASSERT_TRUE(p.Process(&data));
        if (b >= skipBlocks)
            signal.insert(signal.end(), left.begin(), left.end());
    }
    signal.resize(kAnalysed);
    float peak = 0.0f;
    for (const float v : signal)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_NEAR(DominantFrequency(signal, rate), 440.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(HostRates, EngineRenderTest, testing::Values(48000.0f, 44100.0f, 96000.0f));

} // namespace
