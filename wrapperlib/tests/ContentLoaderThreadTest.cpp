// Loads on several threads: one read per path, parallel reads of different descriptions.

#include "DescriptionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::kMandatory;

class ContentLoaderThreadTest : public testing::Test, public Testing::DescriptionLoadTest
{
};

std::string DescriptionOf(const std::string& instance, int paramCount)
{
    std::string text = R"(<rootnode version="1.0.0"><processor instance=")" + instance +
                       R"(" libname="engine" libpath="/opt/fenmar"/><vst>)";
    text += R"(<block name="P" nbblock=")" + std::to_string(paramCount) + R"("><param name=""/></block>)";
    return text + "</vst><internal>" + kMandatory + "</internal></rootnode>";
}

TEST_F(ContentLoaderThreadTest, TwoThreadsLoadingOnePathReadItOnce)
{
    const std::string path = WriteDescription(DescriptionOf("Main", 300));
    std::atomic<int> results[2] {};
    auto load = [&](int index)
    {
        ContentLoader loader(kInstrument, true);
        results[index] = loader.Load(path, "host");
    };
    std::thread first(load, 0);
    std::thread second(load, 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0].load(), MultiThreadLoader::kLoaded);
    EXPECT_EQ(results[1].load(), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Descriptors().GetVstParamCount(), 300u + 2174u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetCount(), 1u);
    EXPECT_EQ(mLog.Messages("description", "notice").size(), 1u);
}

TEST_F(ContentLoaderThreadTest, DescriptionsOfDifferentPathsLoadSideBySide)
{
    constexpr int kLoads = 4;
    std::vector<std::string> paths;
    for (int i = 0; i < kLoads; ++i)
        paths.push_back(WriteDescription(DescriptionOf("Engine" + std::to_string(i), 50 + i)));

    std::atomic<bool> loading { true };
    std::atomic<size_t> seenMain { 0 };
    // A reader walks the processor list while the loads add to it.
    std::thread reader(
        [&]
        {
            const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
            while (loading.load())
            {
                for (size_t i = 0; i < processors.GetCount(); ++i)
                    seenMain += processors.Get(i).mIsMain ? 1 : 0;
            }
        });
    std::vector<std::thread> loaders;
    std::atomic<int> loaded { 0 };
    for (int i = 0; i < kLoads; ++i)
    {
        loaders.emplace_back(
            [&, i]
            {
                ContentLoader loader(kInstrument + static_cast<uint32_t>(i), true);
                loaded += loader.Load(paths[static_cast<size_t>(i)], "host") == MultiThreadLoader::kLoaded ? 1 : 0;
            });
    }
    for (std::thread& thread : loaders)
        thread.join();
    loading = false;
    reader.join();

    EXPECT_EQ(loaded.load(), kLoads);
    const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetCount(), static_cast<size_t>(kLoads));
    for (int i = 0; i < kLoads; ++i)
    {
        EXPECT_EQ(processors.Get(static_cast<size_t>(i)).mProcessorId, i);
        const ProcessorDescriptor* own = processors.FindByInstanceName("Engine" + std::to_string(i));
        ASSERT_NE(own, nullptr);
        // Each description's parameters go to its own processor.
        EXPECT_EQ(Param("P1", kInstrument + static_cast<uint32_t>(i)).mProcessorId,
                  static_cast<uint32_t>(own->mProcessorId));
        EXPECT_EQ(Descriptors(kInstrument + static_cast<uint32_t>(i)).GetVstParamCount(),
                  static_cast<size_t>(50 + i) + 2174u);
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
