// Concurrency of the logger; meaningful under ThreadSanitizer (-DFENMAR_SANITIZE=thread).
#include "CaptureStdout.h"
#include "Log.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Halvorn;

namespace
{
struct CountingOutput : CLog::Output
{
    std::atomic<int> count {0};
    void WriteLine(const std::string&) override { count.fetch_add(1, std::memory_order_relaxed); }
};
} // namespace

class LogThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
    Testing::CaptureStdout mCapture; // keeps the thousands of lines off the console
};

TEST_F(LogThreadTest, NewCategoriesFromManyThreads)
{
    CLog* log = Testing::SwitchConsoleLogOn();
    constexpr int kThreads = 8;
    constexpr int kCategoriesPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([log, t] {
            for (int i = 0; i < kCategoriesPerThread; ++i)
            {
                // Half the names are shared between threads, half are private.
                const std::string name = (i % 2 == 0) ? "shared" + std::to_string(i) : "t" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_TRUE(log->IsEnabled(name, CLog::kError));
                EXPECT_FALSE(log->IsEnabled(name, CLog::kInfo));
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(log->GetCategoryCount(), size_t(kCategoriesPerThread / 2 + kThreads * kCategoriesPerThread / 2));
}

TEST_F(LogThreadTest, LoggingDuringConfigurationLoads)
{
    CLog* log = Testing::SwitchConsoleLogOn();
    std::atomic<bool> stop {false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([log, &stop, t] {
            int i = 0;
            while (!stop.load())
                log->LogIfEnabled("cat" + std::to_string((t + i++) % 5), CLog::kError, "line ", i);
        });

    for (int load = 0; load < 200; ++load)
    {
        CLog::Config config;
        config.mLogInRelease = true;
        config.mOutputColors = (load % 2) == 0;
        config.mCsvFormat = (load % 3) == 0;
        config.mCategories["cat0"] = static_cast<CLog::Level>(load % CLog::kLevelCount);
        log->InstallConfig(std::move(config));
        log->SetCategoryLevel("cat1", CLog::kDebug);
    }
    stop.store(true);
    for (auto& writer : writers)
        writer.join();
    EXPECT_TRUE(log->IsLoggingOn());
}

TEST_F(LogThreadTest, RemovingTheReceiverWhileLogging)
{
    CLog* log = Testing::SwitchConsoleLogOn();
    std::atomic<bool> stop {false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([log, &stop] {
            while (!stop.load())
                log->LogIfEnabled("gui", CLog::kError, "to the view");
        });

    for (int round = 0; round < 200; ++round)
    {
        auto output = std::make_unique<CountingOutput>();
        log->SetOutput(output.get());
        std::this_thread::yield();
        log->RemoveOutput(output.get());
        // Destroying the receiver right after removal must be safe: no thread is still inside it.
    }
    stop.store(true);
    for (auto& writer : writers)
        writer.join();
}

TEST_F(LogThreadTest, SingletonCreatedOnceUnderRace)
{
    std::vector<std::thread> threads;
    std::vector<CLog*> seen(16, nullptr);
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = CLog::GetInstance(); });
    for (auto& thread : threads)
        thread.join();
    for (CLog* instance : seen)
        EXPECT_EQ(instance, seen[0]);
}
