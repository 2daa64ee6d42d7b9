#include "FftSetup.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace Halvorn
{

namespace
{

// FFTW's planner keeps global state: creating and destroying plans must never overlap.
std::mutex& PlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// 2^30 points (4 GiB of floats) is far beyond any spectrum display and keeps the length an int.
constexpr int32_t kMaxOrder = 30;

/** Releases a plan and a work buffer; the caller holds the planner mutex. */
void ReleaseLocked(fftwf_plan plan, float* work) noexcept
{
    if (plan)
        fftwf_destroy_plan(plan);
    if (work)
        fftwf_free(work);
}

} // namespace

RealFFT::~RealFFT()
{
    ReleaseRealFFT(*this);
}

void InitRealFFT(RealFFT& fft) noexcept
{
    std::lock_guard lock(PlannerMutex());
    fftwf_plan oldPlan = fft.mPlan;
    float* oldWork = fft.mWork;
    fft.mPlan = nullptr;
    fft.mWork = nullptr;
    fft.mOrder = -1;

    if (fft.mSize != 0)
    {
        const int32_t order = static_cast<int32_t>(std::log2(static_cast<double>(fft.mSize)));
        if (order <= kMaxOrder)
        {
            const int length = 1 << order;
            const size_t count = static_cast<size_t>(length);
            // The planner needs arrays to look at; with FFTW_ESTIMATE it does not touch their content,
            // and FFTW_UNALIGNED lets the plan run later on the callers' own buffers.
            float* in = static_cast<float*>(fftwf_malloc(sizeof(float) * count));
            float* out = static_cast<float*>(fftwf_malloc(sizeof(float) * (count + 2)));
            float* work = static_cast<float*>(fftwf_malloc(sizeof(float) * count));
            fftwf_plan plan = nullptr;
            if (in && out && work)
                plan = fftwf_plan_dft_r2c_1d(length, in, reinterpret_cast<fftwf_complex*>(out),
                                             FFTW_ESTIMATE | FFTW_UNALIGNED);
            fftwf_free(in);
            fftwf_free(out);
            if (plan)
            {
                fft.mPlan = plan;
                fft.mWork = work;
                fft.mOrder = order;
            }
            else
                fftwf_free(work);
        }
    }
    ReleaseLocked(oldPlan, oldWork);
}

void ReleaseRealFFT(RealFFT& fft) noexcept
{
    if (!fft.mPlan && !fft.mWork)
        return;
    std::lock_guard lock(PlannerMutex());
    ReleaseLocked(fft.mPlan, fft.mWork);
    fft.mPlan = nullptr;
    fft.mWork = nullptr;
    fft.mOrder = -1;
}

uint64_t GetTransformLength(const RealFFT& fft) noexcept
{
    return fft.mPlan ? (uint64_t { 1 } << fft.mOrder) : 0;
}

void ForwardRealFFT(const RealFFT& fft, const float* input, float* output) noexcept
{
    if (!fft.mPlan)
        return;
    float* source = const_cast<float*>(input); // FFTW's signature is not const; an r2c plan keeps the input
    if (input == output)
    {
        // The plan is out-of-place: take the input aside first.
        std::memcpy(fft.mWork, input, sizeof(float) * (size_t { 1 } << fft.mOrder));
        source = fft.mWork;
    }
    fftwf_execute_dft_r2c(fft.mPlan, source, reinterpret_cast<fftwf_complex*>(output));
}

} // namespace Halvorn
