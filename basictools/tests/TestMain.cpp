// Test entry shared by every test executable: HOME and XDG_DATA_HOME point at a private
// temporary folder, so no test ever reads or writes the real user's files.
#include "TestFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Halvorn::Testing::IsolateUserFolders();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    Halvorn::Testing::RemoveIsolatedUserFolders();
    return result;
}
