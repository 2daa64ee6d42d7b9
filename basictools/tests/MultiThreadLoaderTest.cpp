#include "xml_tools/MultiThreadLoader.h"
#include "CaptureStdout.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Halvorn;

namespace
{
/** A loader whose work is a function; counts its calls. */
class FunctionLoader : public MultiThreadLoader
{
public:
    explicit FunctionLoader(std::function<int(const std::string& path, const std::string& argument)> work)
        : mWork(std::move(work))
    {
    }

    std::atomic<int> mCalls { 0 };

protected:
    int DoLoad(const std::string& argument) override
    {
        ++mCalls;
        return mWork(mFilePath, argument);
    }

private:
    std::function<int(const std::string&, const std::string&)> mWork;
};

/** Unique registry paths: the registry lives as long as the process. */
std::string UniquePath(const std::string& name)
{
    static std::atomic<int> counter { 0 };
    return "/loader-test/" + std::to_string(counter++) + "/" + name;
}

/** Blocks until `count` parties have arrived; gives up after a generous while so that a fault cannot hang the run. */
class Rendezvous
{
public:
    explicit Rendezvous(int count) : mCount(count) {}

    bool ArriveAndWait()
    {
        std::unique_lock lock(mMutex);
        if (--mCount <= 0)
            mCondition.notify_all();
        return mCondition.wait_for(lock, std::chrono::seconds(30), [this] { return mCount <= 0; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    int mCount;
};

struct RecordedLines : CLog::Output
{
    std::mutex mutex;
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override
    {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
};
} // namespace

TEST(MultiThreadLoader, OutcomesAreStickyAndZeroIsRetried)
{
    const std::string path = UniquePath("params.xml");
    EXPECT_EQ(MultiThreadLoader::GetLoadState(path), 0);

    int result = 0;
    std::string seenPath;
    std::string seenArgument;
    FunctionLoader loader(
        [&](const std::string& p, const std::string& argument)
        {
            seenPath = p;
            seenArgument = argument;
            return result;
        });
    EXPECT_EQ(loader.LoadOnce(path, "VST3-AU Wrapper"), 0);
    EXPECT_EQ(seenPath, path);
    EXPECT_EQ(seenArgument, "VST3-AU Wrapper");
    EXPECT_EQ(loader.GetFilePath(), path);
    result = 1;
    EXPECT_EQ(loader.Load(path, "again"), 1) << "state 0 is retried";
    result = 2;
    EXPECT_EQ(loader.LoadOnce(path, "other"), 1) << "a success is final, whatever the argument";
    EXPECT_EQ(loader.mCalls, 2);
    EXPECT_EQ(MultiThreadLoader::GetLoadState(path), 1);

    const std::string failing = UniquePath("bad.xml");
    FunctionLoader failer([](const std::string&, const std::string&) { return 2; });
    EXPECT_EQ(failer.LoadOnce(failing, ""), 2);
    EXPECT_EQ(failer.LoadOnce(failing, ""), 2);
    EXPECT_EQ(failer.mCalls, 1);

    // Paths are compared bytewise.
    FunctionLoader other([](const std::string&, const std::string&) { return 1; });
    EXPECT_EQ(other.LoadOnce(failing + "/", ""), 1);
    EXPECT_EQ(other.LoadOnce(path.substr(0, path.size() - 10) + "PARAMS.XML", ""), 1);
    EXPECT_EQ(other.mCalls, 2);
}

TEST(MultiThreadLoader, ExceptionsBecomeFailuresAndAreLogged)
{
    Testing::FreshLogger fresh;
    Testing::CaptureStdout quiet;
    Testing::SwitchConsoleLogOn();
    RecordedLines lines;
    CLog::GetInstance()->SetOutput(&lines);

    const std::string standard = UniquePath("throws.xml");
    FunctionLoader thrower([](const std::string&, const std::string&) -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(thrower.LoadOnce(standard, ""), 2);
    EXPECT_EQ(thrower.LoadOnce(standard, ""), 2);
    EXPECT_EQ(thrower.mCalls, 1);

    const std::string other = UniquePath("throws-int.xml");
    FunctionLoader intThrower([](const std::string&, const std::string&) -> int { throw 42; });
    EXPECT_EQ(intThrower.LoadOnce(other, ""), 2);
    CLog::GetInstance()->SetOutput(nullptr);

    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_NE(lines.lines[0].find("| description | error   | [XML] Error on parse file " + standard + " : boom\n"),
              std::string::npos)
        << lines.lines[0];
    EXPECT_NE(lines.lines[1].find("| [XML] Error on parse file " + other + "\n"), std::string::npos) << lines.lines[1];
}

TEST(MultiThreadLoader, TwoThreadsOnOnePathLoadOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        const std::string path = UniquePath("shared.xml");
        Rendezvous start(2);
        std::atomic<int> calls { 0 };
        auto work = [&](const std::string&, const std::string&)
        {
            ++calls;
            return 1;
        };
        FunctionLoader first(work);
        FunctionLoader second(work);
        int states[2] = { -1, -1 };
        std::thread a(
            [&]
            {
                start.ArriveAndWait();
                states[0] = first.LoadOnce(path, "a");
            });
        std::thread b(
            [&]
            {
                start.ArriveAndWait();
                states[1] = second.LoadOnce(path, "b");
            });
        a.join();
        b.join();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(states[0], 1);
        EXPECT_EQ(states[1], 1);
    }
}

TEST(MultiThreadLoader, DifferentPathsLoadInParallel)
{
    // Each load waits inside its work until the other one is inside its own: only parallel loads meet.
    Rendezvous inside(2);
    std::atomic<int> met { 0 };
    auto work = [&](const std::string&, const std::string&)
    {
        met += inside.ArriveAndWait() ? 1 : 0;
        return 1;
    };
    FunctionLoader first(work);
    FunctionLoader second(work);
    const std::string pathA = UniquePath("a.xml");
    const std::string pathB = UniquePath("b.xml");
    std::thread a([&] { first.LoadOnce(pathA, ""); });
    std::thread b([&] { second.LoadOnce(pathB, ""); });
    a.join();
    b.join();
    EXPECT_EQ(met, 2);
    EXPECT_EQ(MultiThreadLoader::GetLoadState(pathA), 1);
    EXPECT_EQ(MultiThreadLoader::GetLoadState(pathB), 1);
}

TEST(MultiThreadLoader, ALoadMayLoadAnotherPathWhileOthersWaitForIt)
{
    // While A loads, another thread waits for A; A's work then loads B. Waiting for A must not
    // hold the registry, or A could never reach B.
    const std::string pathA = UniquePath("outer.xml");
    const std::string pathB = UniquePath("inner.xml");
    Rendezvous started(2);
    FunctionLoader inner([](const std::string&, const std::string&) { return 1; });
    FunctionLoader outer(
        [&](const std::string&, const std::string&)
        {
            started.ArriveAndWait();
            // Give the waiter a chance to block on A first (ordering help only; the result does not depend on it).
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return inner.LoadOnce(pathB, "");
        });
    FunctionLoader waiter([](const std::string&, const std::string&) { return 2; });

    int waiterState = -1;
    std::thread a([&] { outer.LoadOnce(pathA, ""); });
    std::thread b(
        [&]
        {
            started.ArriveAndWait();
            waiterState = waiter.LoadOnce(pathA, "");
        });
    a.join();
    b.join();
    EXPECT_EQ(waiterState, 1);
    EXPECT_EQ(waiter.mCalls, 0);
    EXPECT_EQ(MultiThreadLoader::GetLoadState(pathB), 1);
}
