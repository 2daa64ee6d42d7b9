#include "PathUtils.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Halvorn
{

std::string GetParentFolder(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\'))
        --end;
    if (end == 0)
        return {};
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash);
}

std::string GetLastPathComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return path;
    return path.substr(0, dot);
}

std::string GetExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

std::string RemoveLibPrefix(const std::string& name)
{
    if (name.compare(0, 3, "lib") == 0)
        return name.substr(3);
    return name;
}

std::string GetHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;

    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr
        && result->pw_dir != nullptr)
        return result->pw_dir;
    return "~";
}

std::string GetXdgDataHome()
{
    // The XDG rules ignore a relative value.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    {
        std::string path = xdg;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    return GetHomeFolder() + "/.local/share";
}

std::string CanonicalPathOrSame(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

bool CreateFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);

    const std::string parent = GetParentFolder(path);
    if (!parent.empty() && parent != path)
        CreateFolders(parent, mode);

    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool GetStandardFolderPath(int index, std::string& out)
{
    // The one place that gives each standard folder its Linux value.
    switch (index)
    {
        case kProgramDataFolder:
        case kDocumentsFolder:
            out = GetXdgDataHome() + "/";
            return true;
        case kUnusedFolder1:
        case kUnusedFolder2:
            out.clear();
            return true;
        case kDesktopFolder:
            out = GetXdgDataHome() + "/Halvorn/logs/";
            CreateFolders(out, 0755);
            return true;
        case kDownloadsFolder:
            out = GetHomeFolder() + "/Downloads/";
            return true;
        case kHomeFolder:
            out = GetHomeFolder() + "/";
            return true;
        case kRootFolder:
            out = "/";
            return true;
        default:
            return false;
    }
}

std::string GetUserTempFolder()
{
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/')
        base = tmp;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    const std::string folder = base + "/halvorn-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    // Never trust a folder somebody else made (or a link planted) under that name.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder + "/";
}

size_t Utf8PrefixLength(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the sequence that was cut.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void SetCurrentThreadName(const char* name, size_t length)
{
    if (name == nullptr)
        return;
    constexpr size_t kMaxThreadNameBytes = 15; // the kernel keeps 16 bytes with the terminating zero
    const size_t keep = Utf8PrefixLength(name, length, kMaxThreadNameBytes);
    const std::string shortName(name, keep);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

static std::array<std::string, 128> MakeNoteNames()
{
    static const char* const letters[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::array<std::string, 128> names;
    for (int note = 0; note < 128; ++note)
        names[static_cast<size_t>(note)] = std::string(letters[note % 12]) + std::to_string(note / 12 - 2);
    return names;
}

const std::array<std::string, 128> NoteNames = MakeNoteNames();

bool WriteAllToDescriptor(int fd, std::string_view content)
{
    size_t written = 0;
    while (written < content.size())
    {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace Halvorn
