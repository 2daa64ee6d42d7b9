#include "Singleton.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Halvorn;

namespace
{
struct Counted : CRefCountedSingleton<Counted>
{
    static inline std::atomic<int> sConstructed {0};
    static inline std::atomic<int> sDestroyed {0};
    Counted() { ++sConstructed; }
    ~Counted() override { ++sDestroyed; }
    int mValue = 5;
};

struct Plain : CSingleton<Plain>
{
    int mValue = 0;
};
} // namespace

TEST(Singleton, DestroyThenGetBuildsAFreshInstance)
{
    Plain::GetInstance()->mValue = 9;
    EXPECT_EQ(Plain::GetInstance()->mValue, 9);
    Plain::DestroyInstance();
    EXPECT_FALSE(Plain::HasInstance());
    EXPECT_EQ(Plain::GetInstance()->mValue, 0);
    Plain::DestroyInstance();
}

TEST(Singleton, RefCountedLivesWhileRefsExist)
{
    const int constructedBefore = Counted::sConstructed;
    const int destroyedBefore = Counted::sDestroyed;
    {
        Counted::Ref first;
        EXPECT_EQ(first->mValue, 5);
        first->mValue = 8;
        {
            Counted::Ref second = first;
            EXPECT_EQ(second.get(), first.get());
            EXPECT_EQ(Counted::GetRefCount(), 2u);
        }
        EXPECT_EQ(first->mValue, 8) << "still the same instance after the second handle went";
        EXPECT_EQ(Counted::sDestroyed, destroyedBefore);
    }
    EXPECT_EQ(Counted::GetRefCount(), 0u);
    EXPECT_EQ(Counted::sConstructed, constructedBefore + 1);
    EXPECT_EQ(Counted::sDestroyed, destroyedBefore + 1);

    Counted::Ref again;
    EXPECT_EQ(again->mValue, 5) << "the last handle destroyed it; a new one is fresh";
}

TEST(Singleton, RefCountedUnderManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i)
            {
                Counted::Ref ref;
                EXPECT_EQ(ref->mValue, 5);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Counted::GetRefCount(), 0u);
    EXPECT_FALSE(Counted::HasInstance());
}
