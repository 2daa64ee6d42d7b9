#include "AccessibilityState.h"

#include "PathUtils.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace Halvorn::WrapperLib
{

namespace
{
std::atomic<bool> gAccessibilityOn { false };
} // namespace

std::optional<bool> AccessibilityState::Read(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open())
        return std::nullopt;
    std::string line;
    std::getline(file, line);
    return line == "1";
}

bool AccessibilityState::Write(const std::string& path, bool on)
{
    SetOn(on);
    const std::string folder = GetParentFolder(path);
    if (!folder.empty() && !CreateFolders(folder))
        return false;
    // Written beside the file and renamed over it: an interrupted write never leaves a half file.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = WriteAllToDescriptor(fd, on ? "1" : "0") && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool AccessibilityState::IsOn()
{
    return gAccessibilityOn.load();
}

void AccessibilityState::SetOn(bool on)
{
    gAccessibilityOn.store(on);
}

} // namespace Halvorn::WrapperLib
