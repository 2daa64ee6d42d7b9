#include "ValidationSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

namespace Halvorn::Testing
{

std::unique_ptr<Vst3TestHost::Instance> CreateInstrument(Vst3TestHost& host)
{
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

void QuietOutputStage(Vst3TestHost::Instance& instance, int frames)
{
    ASSERT_TRUE(instance.SetParameter("DAC Resolution", 1.0f));
    instance.Render(frames);
}

std::unique_ptr<Vst3TestHost::Instance> PreparedInstrument(Vst3TestHost& host, double rate, int block)
{
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    if (instance == nullptr)
        return instance;
    instance->Prepare(rate, block);
    QuietOutputStage(*instance, block);
    return instance;
}

void OutputScan::Add(const std::vector<std::vector<float>>& block)
{
    for (const std::vector<float>& channel : block)
        for (const float sample : channel)
        {
            if (!std::isfinite(sample))
            {
                ++mNonFinite;
                continue;
            }
            const float magnitude = std::abs(sample);
            if (magnitude != 0.0f && magnitude < FLT_MIN)
                ++mDenormal;
            mPeak = std::max(mPeak, magnitude);
        }
}

std::string OutputScan::Describe() const
{
    std::ostringstream text;
    text << mNonFinite << " non-finite, " << mDenormal << " denormal, peak " << mPeak;
    return text.str();
}

BlockSizes BlockSizes::Fixed(int size)
{
    return BlockSizes(size, 0, size);
}

BlockSizes BlockSizes::Random(unsigned seed, int largest)
{
    return BlockSizes(0, seed, largest);
}

int BlockSizes::Next()
{
    if (mFixed > 0)
        return mFixed;
    // A small linear congruential generator: the same sizes on every platform and library.
    mState = mState * 1664525u + 1013904223u;
    return 1 + static_cast<int>((mState >> 8) % static_cast<unsigned>(mLargest));
}

std::string BlockSizes::Describe() const
{
    return mFixed > 0 ? "block " + std::to_string(mFixed) : "random blocks up to " + std::to_string(mLargest);
}

std::vector<float> RenderSpan(Vst3TestHost::Instance& instance, double rate, double seconds, BlockSizes& sizes,
                              OutputScan& scan)
{
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<float> left;
    left.reserve(frames + static_cast<size_t>(sizes.Largest()));
    while (left.size() < frames)
    {
        const std::vector<std::vector<float>> block = instance.Render(sizes.Next());
        scan.Add(block);
        left.insert(left.end(), block[0].begin(), block[0].end());
    }
    return left;
}

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

Steinberg::Vst::IEditController* ControllerOf(Vst3TestHost::Instance& instance)
{
    auto* component = static_cast<Steinberg::Vst::IComponent*>(instance.GetComponent());
    Steinberg::Vst::IEditController* controller = nullptr;
    if (component == nullptr || component->queryInterface(Steinberg::Vst::IEditController::iid,
                                                          reinterpret_cast<void**>(&controller)) != Steinberg::kResultOk)
        return nullptr;
    // The component holds the controller as long as the instance lives.
    controller->release();
    return controller;
}

size_t AutomatableParameters::Find(const std::string& name) const
{
    return static_cast<size_t>(std::find(mNames.begin(), mNames.end(), name) - mNames.begin());
}

AutomatableParameters ListAutomatable(Vst3TestHost::Instance& instance)
{
    AutomatableParameters found;
    Steinberg::Vst::IEditController* controller = ControllerOf(instance);
    if (controller == nullptr)
    {
        ADD_FAILURE() << "the component has no edit controller";
        return found;
    }
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        if (controller->getParameterInfo(i, info) != Steinberg::kResultOk ||
            (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) == 0)
            continue;
        found.mIds.push_back(info.id);
        std::string title;
        for (const Steinberg::char16 c : info.title)
        {
            if (c == 0)
                break;
            title.push_back(c < 128 ? static_cast<char>(c) : '?');
        }
        found.mNames.push_back(title);
    }
    // JUCE lists the controller's parameters in the controller's order, automatable or not.
    found.mHostIndices = instance.GetAutomatableParameterIndices();
    bool same = found.mHostIndices.size() == found.mIds.size();
    for (size_t i = 0; same && i < found.mIds.size(); ++i)
        same = instance.GetParameterName(found.mHostIndices[i]) == found.mNames[i];
    if (!same)
    {
        ADD_FAILURE() << "the host lists " << found.mHostIndices.size() << " automatable parameters, the controller "
                      << found.mIds.size() << ", or they differ by name";
        return {};
    }
    return found;
}

std::vector<double> ControllerValues(Steinberg::Vst::IEditController& controller, const std::vector<uint32_t>& ids)
{
    std::vector<double> values;
    values.reserve(ids.size());
    for (const uint32_t id : ids)
        values.push_back(controller.getParamNormalized(id));
    return values;
}

size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t total = 0;
    size_t resident = 0;
    if (!(statm >> total >> resident))
        return 0;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

BackgroundLoop::BackgroundLoop(std::function<void(uint64_t)> step) : mStep(std::move(step))
{
    mThread = std::thread([this] { Run(); });
}

BackgroundLoop::~BackgroundLoop()
{
    Stop();
}

void BackgroundLoop::Run()
{
    try
    {
        for (uint64_t n = 0; !mStop.load(std::memory_order_relaxed); ++n)
        {
            mStep(n);
            mSteps.store(n + 1);
            if (mWaiting.load())
            {
                std::lock_guard lock(mMutex);
                mProgress.notify_all();
            }
        }
    }
    catch (const std::exception& e)
    {
        mError = e.what();
    }
    catch (...)
    {
        mError = "an unknown exception";
    }
    std::lock_guard lock(mMutex);
    mEnded.store(true);
    mProgress.notify_all();
}

bool BackgroundLoop::WaitForSteps(uint64_t steps)
{
    // Generous: a loaded machine slows the loop, it never stops it.
    constexpr auto kLimit = std::chrono::seconds(60);
    std::unique_lock lock(mMutex);
    mWaiting.store(true);
    const bool reached = mProgress.wait_for(lock, kLimit, [&]
                                            { return mSteps.load() >= steps || mEnded.load(); });
    mWaiting.store(false);
    return reached && mSteps.load() >= steps;
}

uint64_t BackgroundLoop::Stop()
{
    mStop.store(true);
    if (mThread.joinable())
        mThread.join();
    return mSteps.load();
}

} // namespace Halvorn::Testing
