#include "math/FftSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using namespace Halvorn;

namespace
{

/** The textbook DFT in double precision: bins 0 to N/2. */
std::vector<std::complex<double>> NaiveDft(const std::vector<float>& input, size_t length)
{
    std::vector<std::complex<double>> bins(length / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
    {
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < length; ++n)
            sum += static_cast<double>(input[n]) * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * n) / length);
        bins[k] = sum;
    }
    return bins;
}

std::vector<float> Noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = value(random);
    return samples;
}

} // namespace

TEST(FftSetupTest, OrderIsTheFloorOfLog2)
{
    struct Case
    {
        uint64_t size;
        int32_t order;
        uint64_t length;
    };
    const Case cases[] = {
        { 1, 0, 1 },        { 2, 1, 2 },        { 3, 1, 2 },          { 1000, 9, 512 },
        { 1024, 10, 1024 }, { 1025, 10, 1024 }, { 65536, 16, 65536 },
    };
    for (const Case& c : cases)
    {
        RealFFT fft(c.size);
        InitRealFFT(fft);
        EXPECT_EQ(fft.mOrder, c.order) << c.size;
        EXPECT_EQ(GetTransformLength(fft), c.length) << c.size;
        EXPECT_NE(fft.mPlan, nullptr);
    }
    RealFFT none(0);
    InitRealFFT(none);
    EXPECT_EQ(none.mPlan, nullptr);
    EXPECT_EQ(GetTransformLength(none), 0u);
}

TEST(FftSetupTest, MatchesTheNaiveDftInThePackedLayout)
{
    for (uint64_t size : { 2u, 8u, 64u, 1000u, 1024u })
    {
        RealFFT fft(size);
        InitRealFFT(fft);
        const size_t length = GetTransformLength(fft);
        const std::vector<float> input = Noise(length, static_cast<unsigned>(size));
        // The displays allocate N + 4 floats; the two beyond N + 2 must stay untouched.
        std::vector<float> output(length + 4, 12345.0f);
        // An odd offset: the plan must accept buffers without any particular alignment.
        std::vector<float> shifted(length + 1);
        std::copy(input.begin(), input.end(), shifted.begin() + 1);
        ForwardRealFFT(fft, shifted.data() + 1, output.data());

        const std::vector<std::complex<double>> expected = NaiveDft(input, length);
        const double tolerance = 1e-4 * std::sqrt(static_cast<double>(length)) * std::log2(2.0 * length);
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_NEAR(output[2 * k], expected[k].real(), tolerance) << size << " bin " << k;
            EXPECT_NEAR(output[2 * k + 1], expected[k].imag(), tolerance) << size << " bin " << k;
        }
        EXPECT_EQ(output[1], 0.0f) << "imaginary part of bin 0";
        EXPECT_EQ(output[length + 1], 0.0f) << "imaginary part of bin N/2";
        EXPECT_EQ(output[length + 2], 12345.0f);
        EXPECT_EQ(output[length + 3], 12345.0f);
        EXPECT_EQ(shifted[1], input[0]) << "the input is kept";
    }
}

TEST(FftSetupTest, ForwardIsUnscaled)
{
    RealFFT fft(16);
    InitRealFFT(fft);
    std::vector<float> ones(16, 1.0f);
    std::vector<float> output(20, 0.0f);
    ForwardRealFFT(fft, ones.data(), output.data());
    EXPECT_FLOAT_EQ(output[0], 16.0f);
    for (size_t i = 2; i < 18; ++i)
        EXPECT_NEAR(output[i], 0.0f, 1e-5f) << i;
}

TEST(FftSetupTest, InPlaceGivesTheSameResult)
{
    RealFFT fft(256);
    InitRealFFT(fft);
    std::vector<float> buffer = Noise(256, 7);
    buffer.resize(256 + 4, 0.0f);
    std::vector<float> separate(256 + 4, 0.0f);
    ForwardRealFFT(fft, buffer.data(), separate.data());
    ForwardRealFFT(fft, buffer.data(), buffer.data());
    for (size_t i = 0; i < 256 + 2; ++i)
        EXPECT_EQ(buffer[i], separate[i]) << i;
}

TEST(FftSetupTest, RepeatedSetUpReplacesEverything)
{
    // Run under AddressSanitizer, the leak check at exit covers every replaced plan and buffer.
    RealFFT fft(64);
    for (uint64_t size : { 64u, 64u, 4096u, 16u, 0u, 512u, 512u })
    {
        fft.mSize = size;
        InitRealFFT(fft);
        EXPECT_EQ(GetTransformLength(fft), size == 0 ? 0u : size);
    }
    std::vector<float> input = Noise(512, 3);
    std::vector<float> output(516);
    ForwardRealFFT(fft, input.data(), output.data());
    EXPECT_NEAR(output[0], std::accumulate(input.begin(), input.end(), 0.0), 1e-3);
    ReleaseRealFFT(fft);
    EXPECT_EQ(fft.mPlan, nullptr);
    EXPECT_EQ(fft.mWork, nullptr);
    ReleaseRealFFT(fft); // twice is harmless
}

TEST(FftSetupTest, SetUpFromSeveralThreads)
{
    // The planner is shared by the whole process; set-ups on other threads must not corrupt it.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t]
            {
                RealFFT fft;
                for (int i = 0; i < 20; ++i)
                {
                    fft.mSize = uint64_t { 32 } << ((t + i) % 6);
                    InitRealFFT(fft);
                    std::vector<float> input(fft.mSize, 1.0f);
                    std::vector<float> output(fft.mSize + 4);
                    ForwardRealFFT(fft, input.data(), output.data());
                    EXPECT_FLOAT_EQ(output[0], static_cast<float>(fft.mSize));
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
}
