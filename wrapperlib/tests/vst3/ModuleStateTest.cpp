#include "ModuleState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace Halvorn::WrapperLib
{
namespace
{

TEST(ModuleStateTest, EntriesAreCountedAndTheFirstHandleKept)
{
    ASSERT_EQ(ModuleState::GetEntryCount(), 0);
    EXPECT_FALSE(ModuleState::Exit()); // no entry open

    int first = 0;
    int second = 0;
    EXPECT_TRUE(ModuleState::Enter(&first));
    EXPECT_TRUE(ModuleState::Enter(&second));
    EXPECT_EQ(ModuleState::GetEntryCount(), 2);
    EXPECT_EQ(ModuleState::GetHandle(), &first);

    EXPECT_TRUE(ModuleState::Exit());
    EXPECT_EQ(ModuleState::GetHandle(), &first);
    EXPECT_TRUE(ModuleState::Exit());
    EXPECT_EQ(ModuleState::GetEntryCount(), 0);
    EXPECT_EQ(ModuleState::GetHandle(), nullptr);
    EXPECT_FALSE(ModuleState::Exit());
    EXPECT_EQ(ModuleState::GetEntryCount(), 0);

    // A null handle is accepted.
    EXPECT_TRUE(ModuleState::Enter(nullptr));
    EXPECT_EQ(ModuleState::GetEntryCount(), 1);
    EXPECT_TRUE(ModuleState::Exit());
}

TEST(ModuleStateTest, StartTimeIsTakenBeforeTheTestsAndModulePathIsThisBinary)
{
    const auto start = ModuleState::GetProcessStartTime();
    EXPECT_LE(start, std::chrono::steady_clock::now());
    EXPECT_EQ(ModuleState::GetProcessStartTime(), start);

    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::filesystem::path(ModuleState::GetModulePath()), self);
}

} // namespace
} // namespace Halvorn::WrapperLib
