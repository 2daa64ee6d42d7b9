#include "TestFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace Halvorn::Testing
{

namespace
{
std::string& HomeStorage()
{
    static std::string home;
    return home;
}
} // namespace

void IsolateUserFolders()
{
    if (!HomeStorage().empty())
        return;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fenmar-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create the test home folder");
    HomeStorage() = pattern;
    const std::string dataHome = pattern + "/.local/share";
    std::filesystem::create_directories(dataHome);
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

void RemoveIsolatedUserFolders()
{
    if (HomeStorage().empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(HomeStorage(), error);
    HomeStorage().clear();
}

const std::string& IsolatedHome()
{
    IsolateUserFolders();
    return HomeStorage();
}

std::string MakeTempFolder(const std::string& prefix)
{
    std::string pattern = IsolatedHome() + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

void WriteTextFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace Halvorn::Testing
